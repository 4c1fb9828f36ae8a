// Addresses the engine cannot show, or shows under another address: those
// the desktop opens (mailto: and the like), a PDF in the engine's viewer, a
// path of this machine, a page without a title, an address with a password.
// Run with a desktop of the test's own (tests/engine/desktop/), whose only
// program takes mailto: addresses and writes them to $VESKO_TEST_HANDOFF.

#include "tests/support/engine_window_fixture.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace vesko {
namespace {

// A PDF of one page, as small as the format allows.
std::string tiny_pdf()
{
    const std::string stream = "BT /F1 24 Tf 40 100 Td (Hello PDF) Tj ET";
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < std::size(objects); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

class DesktopAddressesTest : public test::EngineWindowTest {
protected:
    std::string handed_over()
    {
        std::ifstream file(g_getenv("VESKO_TEST_HANDOFF"));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

};

TEST_F(DesktopAddressesTest, MailtoAndOtherSchemesGoToTheDesktopAndThePageStays)
{
    ASSERT_NE(g_getenv("VESKO_TEST_HANDOFF"), nullptr) << "run through ctest, with the test's desktop";
    g_remove(g_getenv("VESKO_TEST_HANDOFF"));
    server.add_page("/links", "<title>链接</title><body style='margin:0'>"
                              "<a href='mailto:someone@example.com' style='display:block;height:50px'>邮件</a>"
                              "<a href='vesko-nobody:x' style='display:block;height:50px'>无人</a></body>");
    type_and_enter(server.url("/links"));
    ASSERT_TRUE(wait_ready_with_title("链接"));
    const std::string address = window->address_box().get_text();

    click_page_at(20, 25);
    ASSERT_TRUE(test::wait_until([&] { return handed_over() == "mailto:someone@example.com"; })) << handed_over();
    click_page_at(20, 75);
    ASSERT_TRUE(test::wait_until([&] { return message() == "没有可以打开 “vesko-nobody:x” 的程序"; })) << message();
    EXPECT_EQ(window->address_box().get_text(), address);
    type_and_enter("mailto:other@example.com");
    ASSERT_TRUE(test::wait_until([&] { return handed_over() == "mailto:other@example.com"; })) << handed_over();

    EXPECT_EQ(caption(), "链接");
    EXPECT_EQ(probe::page_title(pane()), "链接");

    // A page does not start the desktop's programs by itself.
    g_remove(g_getenv("VESKO_TEST_HANDOFF"));
    server.add_page("/script", "<title>脚本</title><script>onload = () => { location = 'mailto:x@example.com'; }</script>");
    type_and_enter(server.url("/script"));
    ASSERT_TRUE(wait_ready_with_title("脚本"));
    test::run_loop_for(std::chrono::milliseconds(500));
    EXPECT_EQ(handed_over(), "");
}

TEST_F(DesktopAddressesTest, APdfShowsItsOwnAddressAndName)
{
    test::Response pdf;
    pdf.content_type = "application/pdf";
    pdf.body = tiny_pdf();
    server.add("/report.pdf", pdf);
    server.add_page("/start", "<title>开始</title><a href='/report.pdf'>pdf</a>");
    type_and_enter(server.url("/start"));
    ASSERT_TRUE(wait_ready_with_title("开始"));
    ASSERT_TRUE(probe::evaluate(pane(), "document.querySelector('a').click(); true").has_value());
    ASSERT_TRUE(wait_ready_with_title("report.pdf"));
    // The viewer's own document comes later and is no page of the user's.
    test::run_loop_for(std::chrono::milliseconds(800));
    EXPECT_EQ(window->address_box().get_text(), server.url("/report.pdf"));
    EXPECT_EQ(caption(), "report.pdf");
}

TEST_F(DesktopAddressesTest, APathTypedOpensTheFileAndAnUntitledPageIsCalledByItsAddress)
{
    char* folder = g_dir_make_tmp("vesko-path-XXXXXX", nullptr);
    ASSERT_NE(folder, nullptr);
    const std::string file = std::string(folder) + "/文档.html";
    ASSERT_TRUE(g_file_set_contents(file.c_str(), "<title>本地文档</title><p>本地</p>", -1, nullptr));
    type_and_enter(file);
    EXPECT_TRUE(wait_ready_with_title("本地文档"));
    EXPECT_EQ(window->address_box().get_text(), "file://" + file);

    // From a page with a title to a text without one: the caption follows.
    test::Response text;
    text.content_type = "text/plain; charset=utf-8";
    text.body = "纯文本";
    server.add("/plain.txt", text);
    server.add_page("/titled", "<title>有标题</title><a href='/plain.txt'>文本</a>");
    type_and_enter(server.url("/titled"));
    ASSERT_TRUE(wait_ready_with_title("有标题"));
    ASSERT_TRUE(probe::evaluate(pane(), "document.querySelector('a').click(); true").has_value());
    EXPECT_TRUE(wait_ready_with_title(server.url("/plain.txt")));

    // A password typed into an address is not shown.
    server.add_page("/private", "<title>私人</title>");
    const std::string with_password = "http://user:secret@127.0.0.1:" + std::to_string(server.port()) + "/private";
    type_and_enter(with_password);
    ASSERT_TRUE(wait_ready_with_title("私人"));
    EXPECT_EQ(window->address_box().get_text(), "http://user@127.0.0.1:" + std::to_string(server.port()) + "/private");

    g_remove(file.c_str());
    g_rmdir(folder);
    g_free(folder);
}

} // namespace
} // namespace vesko
