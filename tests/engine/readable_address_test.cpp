// What the Address box, the status bar and the caption show of an address
// with Chinese in it, and that the text shown, typed back, opens the same page.

#include "tests/support/engine_window_fixture.h"

#include <gtest/gtest.h>

namespace vesko {
namespace {

using ReadableAddressTest = test::EngineWindowTest;

TEST_F(ReadableAddressTest, TheBoxShowsChineseAndWhatItShowsOpensTheSamePage)
{
    // Decoded where safe; the space, the escaped "/", GBK bytes and a
    // direction override stay escaped.
    server.add_page("/中文.html", "<title>中文地址</title>"); // the server reads the path decoded
    const std::string sent = server.url("/%E4%B8%AD%E6%96%87.html?q=%E4%B8%AD%20x%2F%D6%D0#%E6%96%87%E2%80%AE");
    const std::string shown = server.url("/中文.html?q=中%20x%2F%D6%D0#文%E2%80%AE");

    type_and_enter(sent);
    ASSERT_TRUE(wait_ready_with_title("中文地址"));
    EXPECT_EQ(window->address_box().get_text(), shown);
    const std::string href = probe::evaluate(pane(), "location.href").value_or("");
    EXPECT_EQ(href, sent);

    // Typed back as shown, to the letter.
    probe::evaluate(pane(), "document.title = '改'");
    ASSERT_TRUE(test::wait_until([&] { return caption() == "改"; }));
    type_and_enter(window->address_box().get_text());
    ASSERT_TRUE(wait_ready_with_title("中文地址"));
    EXPECT_EQ(probe::evaluate(pane(), "location.href").value_or(""), href);
    EXPECT_EQ(window->address_box().get_text(), shown);
    EXPECT_EQ(server.request_count("/中文.html"), 2);
}

TEST_F(ReadableAddressTest, APageWithoutATitleIsCaptionedByItsReadableAddress)
{
    server.add_page("/titled", "<title>有标题</title>");
    server.add_page("/无题", "<body>没有标题</body>");
    type_and_enter(server.url("/titled"));
    ASSERT_TRUE(wait_ready_with_title("有标题"));
    type_and_enter(server.url("/%E6%97%A0%E9%A2%98"));
    ASSERT_TRUE(test::wait_until([&] { return message() == "就绪" && caption() == server.url("/无题"); }))
        << caption();
}

} // namespace
} // namespace vesko
