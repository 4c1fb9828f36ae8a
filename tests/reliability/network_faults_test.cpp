// Servers that go wrong: one that never answers, ones that stop halfway, one
// whose certificate nobody trusts, one that asks for a password. Each load
// ends, and the window says so.

#include "tests/support/reliability_window.h"
#include "tests/support/self_signed_certificate.h"

#include <functional>

namespace vesko::test {
namespace {

class NetworkFaultsTest : public WindowOnEngine {
protected:
    void press_stop() { press_button(*window->toolbar().picture_part(3)); }
};

TEST_F(NetworkFaultsTest, StopEndsTheLoadOfAServerThatNeverAnswers)
{
    RawSocketServer mute;
    server.add_page("/next", "<title>下一页</title>");
    type_and_enter(mute.url("/never"));
    ASSERT_TRUE(wait_until([&] { return mute.requests() >= 1; }));
    run_loop_for(300ms);
    EXPECT_TRUE(probe::is_loading(pane()));
    EXPECT_EQ(message(), "正在转向 “" + mute.url("/never") + "”");
    EXPECT_LT(typing_delay(), 1s);

    const int before = completed;
    press_stop();
    ASSERT_TRUE(settled_after(before, 5s));
    EXPECT_FALSE(probe::is_loading(pane()));

    ASSERT_TRUE(enter_and_settle(server.url("/next")));
    EXPECT_TRUE(wait_for_caption("下一页")) << caption();
}

TEST_F(NetworkFaultsTest, AnAnswerCutOffHalfwayEndsTheLoad)
{
    struct Cut {
        const char* what;
        std::string reply;
    };
    const std::vector<Cut> cuts = {
        {"in the status line", "HTTP/1.1 20"},
        {"in the headers", "HTTP/1.1 200 OK\r\nContent-Type: text/ht"},
        {"in the body", "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 100000\r\n\r\n"
                        "<title>一半</title><p>开头"},
        {"in a chunk", "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nTransfer-Encoding: chunked\r\n\r\n"
                       "1000\r\n<title>分块</title><p>开头"},
        {"with no HTTP at all", "这不是 HTTP\r\n\r\n"},
    };
    server.add_page("/next", "<title>下一页</title>");
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.what);
        RawSocketServer half(cut.reply);
        ASSERT_TRUE(enter_and_settle(half.url("/half")));
        EXPECT_GE(half.requests(), 1);
        // The pane's error page for that address, even where part of the
        // page had come.
        EXPECT_TRUE(wait_for_caption("无法打开网页")) << caption();
        EXPECT_NE(page_text().find(half.url("/half")), std::string::npos) << page_text();
        EXPECT_LT(typing_delay(), 1s);
        // Stop on a load that has ended changes nothing.
        const int before = completed;
        press_stop();
        run_loop_for(200ms);
        EXPECT_EQ(completed, before);
        EXPECT_EQ(message(), "就绪");
    }
    ASSERT_TRUE(enter_and_settle(server.url("/next")));
    EXPECT_TRUE(wait_for_caption("下一页")) << caption();
}

TEST_F(NetworkFaultsTest, ASelfSignedServerIsRefusedAndItsPageNeverShownSilentOrNot)
{
    server.add_page("/plain", "<title>普通</title>");
    for (bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent" : "not silent");
        TestServer https(self_signed_pem);
        https.add_page("/secret", "<title>机密</title><link rel='stylesheet' href='/style.css'>"
                                  "<script src='/app.js'></script><p>机密内容</p><img src='/pic.png'>");
        pane().set_silent(silent);
        ASSERT_TRUE(enter_and_settle(server.url("/plain")));
        ASSERT_TRUE(enter_and_settle(https.url("/secret")));
        // The pane's error page in place of the page (which one: see the
        // disabled test below).
        ASSERT_TRUE(wait_until([&] { return page_text().find("无法打开以下地址") != std::string::npos; }));
        EXPECT_EQ(page_text().find("机密内容"), std::string::npos);
        EXPECT_NE(probe::page_title(pane()), "机密");
        EXPECT_EQ(window->address_box().get_text(), https.url("/secret"));
        EXPECT_EQ(dialogs_in_sight(), 0);

        // Asked for again at once, and refreshed: refused as before.
        const std::vector<std::function<void()>> again = {
            [&] { type_and_enter(https.url("/secret")); },
            [&] { press_button(*window->toolbar().picture_part(4)); }, // 刷新
        };
        for (const auto& ask : again) {
            const int before = completed;
            ask();
            ASSERT_TRUE(settled_after(before));
            EXPECT_EQ(page_text().find("机密内容"), std::string::npos);
            EXPECT_NE(probe::page_title(pane()), "机密");
        }
        run_loop_for(300ms);
        // Refused in the handshake: not even the page was asked for.
        EXPECT_TRUE(https.requests().empty()) << https.requests().front();
    }

    // A picture from such a server on a plain page fails alone.
    TestServer https(self_signed_pem);
    server.add_page("/with-picture", "<title>有图</title><p>普通内容</p><img src='" + https.url("/pic.png") + "'>");
    ASSERT_TRUE(enter_and_settle(server.url("/with-picture")));
    EXPECT_TRUE(wait_for_caption("有图")) << caption();
    EXPECT_NE(page_text().find("普通内容"), std::string::npos);
    run_loop_for(300ms);
    EXPECT_TRUE(https.requests().empty());
}

// Now and then the engine gives up on such a server as a cancelled
// connection instead of reporting its certificate; the page says the
// connection is not secure either way.
TEST_F(NetworkFaultsTest, EverySelfSignedServerGetsTheCertificatePage)
{
    server.add_page("/plain", "<title>普通</title>");
    for (int visit = 0; visit < 40; ++visit) {
        SCOPED_TRACE("visit " + std::to_string(visit));
        TestServer https(self_signed_pem);
        https.add_page("/secret", "<title>机密</title>");
        ASSERT_TRUE(enter_and_settle(server.url("/plain")));
        ASSERT_TRUE(enter_and_settle(https.url("/secret")));
        ASSERT_TRUE(wait_until([&] { return page_text().find("无法打开以下地址") != std::string::npos; }));
        EXPECT_TRUE(wait_for_caption("连接不安全", 2s)) << caption();
        EXPECT_NE(page_text().find("证书"), std::string::npos) << page_text();
    }
}

Response asks_for_a_password()
{
    Response login;
    login.status = 401;
    login.body = "<title>未授权</title><p>需要登录</p>";
    login.headers["WWW-Authenticate"] = "Basic realm=\"x\"";
    return login;
}

TEST_F(NetworkFaultsTest, AuthenticationWhileSilentShowsNoDialogAndTheLoadEnds)
{
    server.add("/private", asks_for_a_password());
    ASSERT_TRUE(pane().silent());
    ASSERT_TRUE(enter_and_settle(server.url("/private")));
    run_loop_for(300ms);
    EXPECT_EQ(dialogs_in_sight(), 0);
    EXPECT_EQ(server.request_count("/private"), 1);
    EXPECT_FALSE(probe::is_loading(pane()));
    EXPECT_LT(typing_delay(), 1s);

    // The same look finds the engine's password dialog once Silent is off.
    pane().set_silent(false);
    type_and_enter(server.url("/private"));
    ASSERT_TRUE(wait_until([&] { return dialogs_in_sight() > 0; }));
}

// While silent, a request for a password goes on without one, so the load
// ends with the server's own page and no dialog.
TEST_F(NetworkFaultsTest, AuthenticationWhileSilentEndsWithTheServersOwnPage)
{
    server.add("/private", asks_for_a_password());
    ASSERT_TRUE(enter_and_settle(server.url("/private")));
    EXPECT_TRUE(wait_for_caption("未授权")) << caption();
    EXPECT_EQ(page_text(), "需要登录");
    EXPECT_EQ(window->address_box().get_text(), server.url("/private"));
    EXPECT_EQ(dialogs_in_sight(), 0);
}

} // namespace
} // namespace vesko::test
