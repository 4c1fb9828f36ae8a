// What a page may not do behind the user's back: have its posted form sent
// again by Refresh or by its own script, or open a crowd of windows from one
// click.

#include "tests/support/engine_window_fixture.h"

#include <gtest/gtest.h>

namespace vesko {
namespace {

using FormsAndPopupsTest = test::EngineWindowTest;

TEST_F(FormsAndPopupsTest, APostedFormIsNeverPostedAgainButBackAndForwardStillWork)
{
    server.add_page("/order", "<title>下单</title><form method='post' action='/placed'>"
                              "<input name='item' value='书'><button id='send'>提交</button></form>");
    server.add_page("/placed", "<title>已下单</title><p>谢谢</p>");
    server.add_page("/later", "<title>之后</title>");
    type_and_enter(server.url("/order"));
    ASSERT_TRUE(wait_ready_with_title("下单"));
    ASSERT_TRUE(probe::evaluate(pane(), "document.getElementById('send').click(); true").has_value());
    ASSERT_TRUE(wait_ready_with_title("已下单"));
    ASSERT_EQ(server.post_count("/placed"), 1);

    const std::string not_sent = "此网页是提交表单的结果，为免重复提交，没有再次发送";
    pane().exec(static_cast<int>(BrowserCommand::Refresh));
    ASSERT_TRUE(test::wait_until([&] { return message() == not_sent; })) << message();
    test::run_loop_for(std::chrono::milliseconds(300));
    EXPECT_EQ(server.post_count("/placed"), 1);
    EXPECT_EQ(caption(), "已下单");

    // Away and back again through the history: the answer shows, not posted again.
    type_and_enter(server.url("/later"));
    ASSERT_TRUE(wait_ready_with_title("之后"));
    pane().exec(static_cast<int>(BrowserCommand::Back));
    EXPECT_TRUE(test::wait_until([&] { return caption() == "已下单"; }));
    EXPECT_EQ(server.post_count("/placed"), 1);
}

TEST_F(FormsAndPopupsTest, OneClickOpensOneWindowHoweverManyThePageAsksFor)
{
    server.add_page("/crowd", "<title>多窗</title><body style='margin:0'>"
                              "<button style='width:300px;height:100px' onclick='"
                              "for (let i = 0; i < 20; ++i) window.open(\"/w\" + i);'>打开</button></body>");
    for (int i = 0; i < 20; ++i)
        server.add_page("/w" + std::to_string(i), "<title>窗</title>");
    type_and_enter(server.url("/crowd"));
    ASSERT_TRUE(wait_ready_with_title("多窗"));

    click_page_at(50, 50);
    ASSERT_TRUE(test::wait_until([&] { return engine->separate_window_count() == 1; }));
    EXPECT_TRUE(test::wait_until([&] { return message() == "已阻止此网页多开的窗口"; })) << message();
    test::run_loop_for(std::chrono::milliseconds(500));
    EXPECT_EQ(engine->separate_window_count(), 1u);

    // The next click is the user's again.
    click_page_at(50, 50);
    EXPECT_TRUE(test::wait_until([&] { return engine->separate_window_count() == 2; }));
    test::run_loop_for(std::chrono::milliseconds(300));
    EXPECT_EQ(engine->separate_window_count(), 2u);
}

} // namespace
} // namespace vesko
