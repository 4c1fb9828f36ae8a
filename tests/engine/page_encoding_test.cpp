// Pages that say how their text is encoded, and pages that do not, as the
// pane reads them from a loopback server.

#include "tests/support/engine_fixture.h"
#include "tests/support/scratch_folder.h"

#include <glibmm/convert.h>
#include <gtest/gtest.h>

#include <string>

namespace vesko {
namespace {

class PageEncodingTest : public test::EngineTest {
protected:
    std::string title() { return probe::evaluate(*pane, "document.title").value_or("?"); }
};

std::string in(const std::string& utf8, const char* encoding) { return Glib::convert(utf8, encoding, "UTF-8"); }

// A line of ordinary Chinese prose, as any older Chinese page has.
const std::string prose = "这是一段普通的简体中文正文，用来看浏览器是否把每一个汉字都读对了。";

struct Case {
    const char* name;
    std::string content_type;
    std::string body; // bytes as the server sends them
    std::string title;
    std::string text;
};

void serve(test::TestServer& server, const Case& c)
{
    test::Response r;
    r.content_type = c.content_type;
    r.body = c.body;
    server.add(std::string("/") + c.name, r);
}

TEST_F(PageEncodingTest, PagesFromTheNetworkAreReadAsDeclaredOrElseAsGb18030)
{
    const std::string page = "<html><head><title>中文网页标题</title></head><body><p>" + prose + "</p></body></html>";
    const std::string latin = "<title>café crème</title><p>déjà vu</p>";
    const Case cases[] = {
        {"gbk", "text/html", in(page, "GBK"), "中文网页标题", prose},
        {"gbk-short", "text/html", in("<title>中文网页标题</title><p>中文</p>", "GBK"), "中文网页标题", "中文"},
        {"gb18030", "text/html", in("<title>生僻字𠀀</title><p>𠀀</p>", "GB18030"), "生僻字𠀀", "𠀀"}, // four bytes
        {"ascii", "text/html", "<title>plain</title><p>words</p>", "plain", "words"},
        {"bom", "text/html", "\xEF\xBB\xBF<title>中文</title><p>字</p>", "中文", "字"},
        {"meta-utf8", "text/html", "<meta charset=utf-8><title>标题</title><p>字</p>", "标题", "字"},
        {"header-utf8", "text/html; charset=utf-8", page, "中文网页标题", prose},
        // Obeyed even where the bytes would read as UTF-8 or GB18030.
        {"latin1", "text/html; charset=ISO-8859-1", in(latin, "ISO-8859-1"), "café crème", "déjà vu"},
        {"latin1-utf8-bytes", "text/html; charset=ISO-8859-1", "<title>\xC3\xA9</title><p>x</p>", "Ã©", "x"},
        // The header wins over the page's own <meta>, as the engine has it.
        {"header-wins", "text/html; charset=GBK", in("<meta charset=utf-8><title>标题</title><p>字</p>", "GBK"),
         "标题", "字"},
    };
    for (const Case& c : cases)
        serve(server, c);
    for (const Case& c : cases) {
        ASSERT_TRUE(load(server.url(std::string("/") + c.name))) << c.name;
        EXPECT_EQ(title(), c.title) << c.name;
        EXPECT_EQ(page_text(), c.text) << c.name;
    }
}

TEST_F(PageEncodingTest, LocalFilesAreJudgedByAllTheirBytes)
{
    test::ScratchFolder folder;
    std::string almost_utf8 = "<title>长页</title><p>";
    while (almost_utf8.size() < 1024 * 1024)
        almost_utf8 += prose;
    struct FileCase {
        const char* name;
        std::string bytes;
        std::string title;
        const char* encoding;
    };
    const FileCase cases[] = {
        {"utf8.html", "<title>中文</title><p>字</p>", "中文", "UTF-8"},
        {"gbk.html", in("<title>中文</title><p>字</p>", "GBK"), "中文", "GB18030"},
        {"gb18030.html", in("<title>𠀀</title>", "GB18030"), "𠀀", "GB18030"},
        {"ascii.html", "<title>plain</title><p>words</p>", "plain", "GB18030"},
        {"meta-gbk.html", in("<meta charset=gbk><title>标题</title>", "GBK"), "标题", "GBK"},
        // Valid UTF-8 for a megabyte but for its last byte: not UTF-8.
        {"almost-utf8.html", almost_utf8 + "\xE4", Glib::convert("长页", "UTF-8", "GB18030"), "GB18030"},
    };
    for (const FileCase& c : cases) {
        test::write_file(folder.file(c.name), c.bytes);
        ASSERT_TRUE(load(Glib::filename_to_uri(folder.file(c.name)))) << c.name;
        EXPECT_EQ(title(), c.title) << c.name;
        EXPECT_EQ(probe::evaluate(*pane, "document.characterSet.toUpperCase()").value_or(""), c.encoding) << c.name;
    }
}

TEST_F(PageEncodingTest, BrokenTextIsShownAsFarAsItGoesAndThePaneAnswers)
{
    const std::string lead_only = in("<title>截断</title><p>" + prose + "</p>", "GBK") + "\xD6";
    std::string almost_utf8 = "<title>长页</title><p>";
    while (almost_utf8.size() < 1024 * 1024)
        almost_utf8 += prose;
    almost_utf8 += "\xE4\xB8"; // the last character cut short
    const Case cases[] = {
        {"lying", "text/html; charset=utf-8", in("<title>谎称</title><p>字</p>", "GBK"), "", ""},
        {"truncated", "text/html", lead_only, "截断", ""},
        {"long", "text/html", almost_utf8, "", ""},
    };
    for (const Case& c : cases)
        serve(server, c);
    for (const Case& c : cases) {
        ASSERT_TRUE(load(server.url(std::string("/") + c.name))) << c.name;
        if (!c.title.empty()) {
            EXPECT_EQ(title(), c.title) << c.name;
        }
    }
    // The page that lied shows replacement characters, not nothing.
    ASSERT_TRUE(load(server.url("/lying")));
    EXPECT_NE(title().find("\xEF\xBF\xBD"), std::string::npos);
    EXPECT_EQ(probe::evaluate(*pane, "1 + 1").value_or(""), "2");
}

} // namespace
} // namespace vesko
