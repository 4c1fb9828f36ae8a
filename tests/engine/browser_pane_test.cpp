// The pane on the real engine against a loopback server.

#include "tests/support/engine_fixture.h"
#include "tests/support/self_signed_certificate.h"

#include <algorithm>

namespace vesko {
namespace {

using test::EngineTest;

TEST_F(EngineTest, APageLoadReportsNavigateProgressTitleAndCompleteInOrder)
{
    server.add_page("/page", "<html><head><title>第一页</title></head><body>你好</body></html>");
    ASSERT_TRUE(load(server.url("/page")));

    const auto& ev = recorder->events;
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.front(), "navigate " + server.url("/page"));
    // Complete ends the load: nothing but the title (see below) comes after it.
    auto last_not_title = std::find_if(ev.rbegin(), ev.rend(), [](const std::string& e) { return e.rfind("title ", 0) != 0; });
    ASSERT_NE(last_not_title, ev.rend());
    EXPECT_EQ(*last_not_title, "complete " + server.url("/page"));
    // The engine reports the title as soon as it has parsed it, which may be
    // just before or just after the load finishes.
    ASSERT_TRUE(test::wait_until([&] { return recorder->has("title 第一页"); }));
    EXPECT_GT(recorder->index_of("title 第一页"), 0);
    EXPECT_EQ(recorder->with_prefix("complete "), std::vector<std::string>{"complete " + server.url("/page")});
    const auto progress = recorder->with_prefix("progress ");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), "progress 100");
    EXPECT_EQ(pane->url(), server.url("/page"));
    EXPECT_EQ(pane->caption(), "第一页");
}

// Each frame's document raises Navigate and, once loaded, Ready with its own
// address; the page raises Ready last. Sibling frames may finish in any order.
TEST_F(EngineTest, EveryFrameIsReadyWithItsOwnAddressAndThePageLast)
{
    for (int frames : {2, 20}) {
        SCOPED_TRACE(std::to_string(frames) + " frames");
        const std::string prefix = "/set" + std::to_string(frames);
        std::string page = "<html><body>";
        std::vector<std::string> expected;
        for (int i = 0; i < frames; ++i) {
            const std::string path = prefix + "/frame" + std::to_string(i);
            page += "<iframe src='" + path + "'></iframe>";
            server.add_page(path, "<p>" + std::to_string(i) + "</p>");
            expected.push_back("complete " + server.url(path));
        }
        server.add_page(prefix, page + "</body></html>");
        recorder->events.clear();
        ASSERT_TRUE(load(server.url(prefix)));
        test::run_loop_for(std::chrono::milliseconds(200)); // no Ready after the page's

        std::vector<std::string> completes = recorder->with_prefix("complete ");
        ASSERT_EQ(completes.size(), expected.size() + 1);
        EXPECT_EQ(completes.back(), "complete " + server.url(prefix));
        completes.pop_back();
        std::sort(completes.begin(), completes.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(completes, expected);
        for (const std::string& complete : expected) {
            const std::string navigate = "navigate " + complete.substr(std::string("complete ").size());
            EXPECT_LT(recorder->index_of(navigate), recorder->index_of(complete)) << navigate;
        }
    }
}

// A frame within a frame is ready before the frame that holds it; a frame
// that loads again later is ready again on its own; a load event that the
// page's script dispatches itself is no Ready.
TEST_F(EngineTest, NestedAndLaterFrameLoadsAreReadyInTheirTurn)
{
    server.add_page("/outer", "<p>outer</p><iframe src='/inner'></iframe>");
    server.add_page("/inner", "<p>inner</p>");
    server.add_page("/next", "<p>next</p>");
    server.add_page("/nested",
                    "<iframe name='held' src='/outer'></iframe>"
                    "<script>addEventListener('load', () => frames[0].dispatchEvent(new Event('load')));</script>");
    ASSERT_TRUE(load(server.url("/nested")));
    test::run_loop_for(std::chrono::milliseconds(200));
    EXPECT_EQ(recorder->with_prefix("complete "),
              (std::vector<std::string>{"complete " + server.url("/inner"), "complete " + server.url("/outer"),
                                        "complete " + server.url("/nested")}));

    recorder->events.clear();
    ASSERT_TRUE(probe::evaluate(*pane, "frames[0].location = '/next'; true").has_value());
    ASSERT_TRUE(test::wait_until([&] { return recorder->has("complete " + server.url("/next")); }));
    test::run_loop_for(std::chrono::milliseconds(200));
    EXPECT_EQ(recorder->with_prefix("complete "), std::vector<std::string>{"complete " + server.url("/next")});
}

// A frame whose later load fails shows no error page of its own and the page
// does not load again, so the engine tells of no end: the failure is the
// frame's Ready, and the window does not stand at "正在转向" for good.
TEST_F(EngineTest, AFrameWhoseLaterLoadFailsIsReadyAnyway)
{
    int closed_port = 0;
    {
        test::TestServer gone;
        closed_port = gone.port();
    }
    const std::string unreachable = "http://127.0.0.1:" + std::to_string(closed_port) + "/gone";
    server.add_page("/inner", "<p>inner</p>");
    server.add_page("/holder", "<title>holder</title><iframe src='/inner'></iframe>");
    ASSERT_TRUE(load(server.url("/holder")));
    test::run_loop_for(std::chrono::milliseconds(200));

    recorder->events.clear();
    ASSERT_TRUE(probe::evaluate(*pane, "frames[0].location = '" + unreachable + "'; true").has_value());
    ASSERT_TRUE(test::wait_until([&] { return recorder->has("complete " + unreachable); }));
    test::run_loop_for(std::chrono::milliseconds(300));
    EXPECT_EQ(recorder->with_prefix("complete "), std::vector<std::string>{"complete " + unreachable});
    EXPECT_GE(recorder->index_of("navigate " + unreachable), 0);
    EXPECT_LT(recorder->index_of("navigate " + unreachable), recorder->index_of("complete " + unreachable));
    // The page is still the one the frame was in.
    EXPECT_EQ(pane->url(), server.url("/holder"));
}

TEST_F(EngineTest, BackAndForwardFollowTheHistory)
{
    server.add_page("/1", "<title>1</title>");
    server.add_page("/2", "<title>2</title>");
    ASSERT_TRUE(load(server.url("/1")));
    EXPECT_FALSE(recorder->has("command 1 1"));
    ASSERT_TRUE(load(server.url("/2")));
    EXPECT_TRUE(recorder->has("command 1 1"));

    recorder->events.clear();
    pane->exec(BrowserCommand::Back);
    ASSERT_TRUE(wait_for_title("1"));
    ASSERT_TRUE(test::wait_until([&] { return recorder->has("command 0 1") && recorder->has("command 1 0"); }));

    pane->exec(BrowserCommand::Forward);
    ASSERT_TRUE(wait_for_title("2"));
    ASSERT_TRUE(test::wait_until([&] { return recorder->has("command 0 0"); }));
}

// A jump to a part of the page loads nothing, yet it was announced as a
// navigation: it is ready at once with the part's address. (Back between
// parts announces nothing, and leaves nothing announced unanswered.)
TEST_F(EngineTest, AJumpWithinThePageIsReadyWithThePartsAddress)
{
    server.add_page("/parts", "<title>部分</title><a id='go' href='#part'>go</a>"
                              "<div style='height:3000px'></div><p id='part'>part</p><p id='end'>end</p>");
    ASSERT_TRUE(load(server.url("/parts")));
    struct Jump {
        const char* what;
        std::string script;
        std::string address; // empty: none announced
    };
    const std::vector<Jump> jumps = {
        {"a click on a link", "document.getElementById('go').click()", server.url("/parts#part")},
        {"the same link again", "document.getElementById('go').click()", server.url("/parts#part")},
        {"a script", "location.hash = 'end'", server.url("/parts#end")},
        {"Back", "history.back()", ""},
    };
    for (const Jump& jump : jumps) {
        SCOPED_TRACE(jump.what);
        recorder->events.clear();
        probe::evaluate(*pane, jump.script + "; 1");
        if (!jump.address.empty()) {
            ASSERT_TRUE(test::wait_until([&] { return recorder->has("complete " + jump.address); }));
            EXPECT_LT(recorder->index_of("navigate " + jump.address), recorder->index_of("complete " + jump.address));
        }
        test::run_loop_for(std::chrono::milliseconds(300));
        const auto navigates = recorder->with_prefix("navigate ");
        EXPECT_EQ(navigates.size(), recorder->with_prefix("complete ").size());
        EXPECT_EQ(server.request_count("/parts"), 1);
    }
}

TEST_F(EngineTest, HomeSearchRefreshAndStop)
{
    server.add_page("/home", "<title>home</title>");
    server.add_page("/search", "<title>search</title>");
    pane->exec(BrowserCommand::Home);
    ASSERT_TRUE(wait_for_title("home"));
    pane->exec(BrowserCommand::Search);
    ASSERT_TRUE(wait_for_title("search"));
    pane->exec(BrowserCommand::Refresh);
    ASSERT_TRUE(test::wait_until([&] { return server.request_count("/search") == 2; }));

    server.add_slow_page("/slow", "<title>slow</title>", std::chrono::seconds(30));
    pane->set_url(server.url("/slow"));
    ASSERT_TRUE(test::wait_until([&] { return server.request_count("/slow") == 1; }));
    pane->exec(BrowserCommand::Stop);
    ASSERT_TRUE(test::wait_until([&] { return !probe::is_loading(*pane); }));
    EXPECT_NE(probe::page_title(*pane), "slow");
    // Commands outside the list, and those with nothing to do, are ignored.
    for (int command : {-1, 10, 1000})
        pane->exec(command);
}

TEST_F(EngineTest, LargestTextSizeEnlargesTextAndSurvivesNavigation)
{
    const std::string page = "<body><span id='t' style='font-size:16px'>文字 width probe</span></body>";
    server.add_page("/text", page);
    server.add_page("/text2", page);
    const std::string measure = "document.getElementById('t').getBoundingClientRect().width";
    ASSERT_TRUE(load(server.url("/text")));
    const double normal = std::stod(probe::evaluate(*pane, measure).value_or("0"));
    ASSERT_GT(normal, 0.0);

    pane->set_font_size(4);
    EXPECT_EQ(pane->font_size(), 4);
    ASSERT_TRUE(test::wait_until([&] { return std::stod(probe::evaluate(*pane, measure).value_or("0")) > normal * 1.3; }));

    ASSERT_TRUE(load(server.url("/text2")));
    EXPECT_GT(std::stod(probe::evaluate(*pane, measure).value_or("0")), normal * 1.3);

    pane->set_font_size(99);
    EXPECT_EQ(pane->font_size(), 4);
    pane->set_font_size(-7);
    EXPECT_EQ(pane->font_size(), 0);
}

TEST_F(EngineTest, OfflineKeepsLoadsFromTheNetwork)
{
    server.add_page("/net", "<title>net</title>");
    pane->set_offline(true);
    EXPECT_TRUE(pane->offline());
    ASSERT_TRUE(load(server.url("/net")));
    EXPECT_EQ(server.request_count("/net"), 0);
    EXPECT_NE(page_text().find("脱机"), std::string::npos);

    pane->set_offline(false);
    ASSERT_TRUE(load(server.url("/net")));
    EXPECT_EQ(server.request_count("/net"), 1);
    EXPECT_TRUE(wait_for_title("net"));
}

TEST_F(EngineTest, SilentAnswersScriptDialogsWithoutShowingThem)
{
    ASSERT_TRUE(pane->silent());
    server.add_page("/dialogs", "<script>alert('a'); var c = confirm('c'); var p = prompt('p', 'x');"
                                "document.title = 'after ' + c + ' ' + p;</script>");
    ASSERT_TRUE(load(server.url("/dialogs")));
    EXPECT_TRUE(wait_for_title("after false null"));
}

TEST_F(EngineTest, ASelfSignedCertificateIsRefused)
{
    test::TestServer https(self_signed_pem);
    https.add_page("/secret", "<title>secret</title><img src='/image.png'>");
    ASSERT_TRUE(load(https.url("/secret")));
    EXPECT_NE(probe::page_title(*pane), "secret");
    EXPECT_NE(page_text().find("证书"), std::string::npos);
    EXPECT_EQ(https.request_count("/image.png"), 0);
    EXPECT_EQ(recorder->with_prefix("complete ").back(), "complete " + https.url("/secret"));
}

TEST_F(EngineTest, AnUnreachableAddressShowsTheChineseErrorPage)
{
    int closed_port = 0;
    {
        test::TestServer gone;
        closed_port = gone.port();
    }
    server.add_page("/before", "<title>before</title><p>the page before</p>");
    // A port the engine refuses to connect to (1, tcpmux) fails before any
    // connection, and the error page may not be shown under its address.
    for (const std::string& address :
         {"http://127.0.0.1:" + std::to_string(closed_port) + "/nothing", std::string("http://127.0.0.1:1/")}) {
        SCOPED_TRACE(address);
        ASSERT_TRUE(load(server.url("/before")));
        ASSERT_TRUE(load(address));
        ASSERT_TRUE(test::wait_until([&] { return page_text().find("无法打开以下地址") != std::string::npos; }));
        const std::string text = page_text();
        EXPECT_NE(text.find(address), std::string::npos);
        EXPECT_NE(text.find("拒绝了连接"), std::string::npos);
        EXPECT_EQ(text.find("the page before"), std::string::npos);
        EXPECT_EQ(pane->url(), address);
        // The load still ends with a complete, so the window settles.
        EXPECT_EQ(recorder->with_prefix("complete ").back(), "complete " + address);
        // The error page is a page like any other: it can be saved and printed.
        EXPECT_TRUE(probe::has_document(*pane));
    }
}

// An address refused before it loads (a port such as 1, which the engine
// would refuse again without a failure and leave a blank page; any address
// while offline): Refresh, Back and Forward to its error page show the error
// page again, under its address, in the history entry that was there.
TEST_F(EngineTest, ARefusedAddressGoneToAgainShowsItsErrorPageAgain)
{
    server.add_page("/before", "<title>before</title><p>the page before</p>");
    struct Refusal {
        const char* what;
        std::string address;
        const char* told;
        bool offline = false;
    };
    const Refusal refusals[] = {
        {"a port the engine refuses", "http://127.0.0.1:1/", "拒绝了连接"},
        {"offline", server.url("/away"), "脱机", true},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        const auto shows_error_page = [&] {
            return test::wait_until([&] {
                return page_text().find(refusal.told) != std::string::npos && pane->url() == refusal.address &&
                       !probe::is_loading(*pane);
            });
        };
        ASSERT_TRUE(load(server.url("/before")));
        pane->set_offline(refusal.offline);
        ASSERT_TRUE(load(refusal.address));
        ASSERT_TRUE(shows_error_page());

        const auto again = [&](BrowserCommand command, const char* what) {
            SCOPED_TRACE(what);
            recorder->completed = 0;
            pane->exec(command);
            EXPECT_TRUE(test::wait_until([&] { return recorder->completed > 0; }));
            EXPECT_TRUE(shows_error_page()) << page_text();
            EXPECT_EQ(recorder->with_prefix("complete ").back(), "complete " + refusal.address);
            EXPECT_TRUE(probe::has_document(*pane));
        };
        again(BrowserCommand::Refresh, "Refresh");
        again(BrowserCommand::Refresh, "Refresh again");
        pane->set_offline(false);
        pane->exec(BrowserCommand::Back); // the entry before, not a second error page
        ASSERT_TRUE(wait_for_title("before"));
        pane->set_offline(refusal.offline);
        again(BrowserCommand::Forward, "Forward");
        pane->set_offline(false);
        pane->exec(BrowserCommand::Back);
        ASSERT_TRUE(wait_for_title("before"));
    }
}

// However a load fails, the error page shown in its place finishes it: one
// Ready, with the address asked for, after everything else the load raised.
TEST_F(EngineTest, AFailedLoadIsReadyOnce)
{
    int closed_port = 0;
    {
        test::TestServer gone;
        closed_port = gone.port();
    }
    test::TestServer https(self_signed_pem);
    https.add_page("/secret", "<title>secret</title>");
    struct Failure {
        const char* what;
        std::string address;
        bool offline = false;
    };
    const Failure failures[] = {
        {"connection refused", "http://127.0.0.1:" + std::to_string(closed_port) + "/nothing"},
        {"certificate refused", https.url("/secret")},
        {"script address", "javascript:void(0)"},
        {"offline", server.url("/away"), true},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.what);
        pane->set_offline(failure.offline);
        recorder->events.clear();
        pane->set_url(failure.address);
        ASSERT_TRUE(test::wait_until([&] { return recorder->completed && !probe::is_loading(*pane); },
                                     std::chrono::seconds(20)));
        test::run_loop_for(std::chrono::milliseconds(300)); // a second Ready would come by now
        const auto& ev = recorder->events;
        EXPECT_EQ(recorder->with_prefix("complete "), std::vector<std::string>{"complete " + failure.address});
        EXPECT_EQ(ev.front(), "navigate " + failure.address);
        const auto after = std::find(ev.begin(), ev.end(), "complete " + failure.address);
        EXPECT_TRUE(std::all_of(after + 1, ev.end(), [](const std::string& e) { return e.rfind("title ", 0) == 0; }));
        recorder->completed = 0;
    }
}

TEST_F(EngineTest, AfterTheWebProcessDiesTheNextNavigationLoads)
{
    server.add_page("/before", "<title>before</title>");
    server.add_page("/after", "<title>after</title>");
    ASSERT_TRUE(load(server.url("/before")));

    const int completed = recorder->completed;
    probe::terminate_web_process(*pane);
    ASSERT_TRUE(test::wait_until([&] { return recorder->completed > completed; }));
    ASSERT_TRUE(test::wait_until([&] { return page_text().find("意外终止") != std::string::npos; }));

    ASSERT_TRUE(load(server.url("/after")));
    EXPECT_TRUE(wait_for_title("after"));

    // Refresh from an error page retries the page itself.
    probe::terminate_web_process(*pane);
    ASSERT_TRUE(test::wait_until([&] { return page_text().find("意外终止") != std::string::npos; }));
    pane->exec(BrowserCommand::Refresh);
    ASSERT_TRUE(wait_for_title("after"));
    EXPECT_EQ(server.request_count("/after"), 2);

    // So does opening the same address again.
    probe::terminate_web_process(*pane);
    ASSERT_TRUE(test::wait_until([&] { return page_text().find("意外终止") != std::string::npos; }));
    ASSERT_TRUE(load(server.url("/after")));
    ASSERT_TRUE(wait_for_title("after"));
    EXPECT_EQ(server.request_count("/after"), 3);
}

TEST_F(EngineTest, TheWebProcessCollectsWhatThePagesLeftBehindOnceQuiet)
{
    server.add_page("/1", "<title>1</title>");
    server.add_page("/2", "<title>2</title>");
    // Ten pages, each sending the user on to the next as soon as it is read.
    for (int i = 0; i < 10; ++i) {
        const std::string next = i < 9 ? "/chain" + std::to_string(i + 1) : "/2";
        server.add_page("/chain" + std::to_string(i),
                        "<script>addEventListener('DOMContentLoaded', () => location.replace('" + next +
                            "'))</script>");
    }

    // The first page leaves nothing behind.
    ASSERT_TRUE(load(server.url("/1")));
    test::run_loop_for(std::chrono::milliseconds(600));
    ASSERT_EQ(probe::web_process_collections(*pane), 0u);

    // Leaving it: one collection once the next page is quiet.
    ASSERT_TRUE(load(server.url("/2")));
    ASSERT_TRUE(test::wait_until([&] { return probe::web_process_collections(*pane) == 1u; }));
    test::run_loop_for(std::chrono::milliseconds(600));
    EXPECT_EQ(probe::web_process_collections(*pane), 1u);

    // Pages in quick succession are not each followed by a collection.
    pane->set_url(server.url("/chain0"));
    ASSERT_TRUE(test::wait_until([&] { return server.request_count("/2") == 2; }));
    ASSERT_TRUE(test::wait_until([&] { return probe::web_process_collections(*pane) >= 2u; }));
    test::run_loop_for(std::chrono::milliseconds(600));
    const std::optional<unsigned> after_chain = probe::web_process_collections(*pane);
    ASSERT_TRUE(after_chain);
    // One for each page left would make 1 + 11.
    EXPECT_LT(*after_chain, 12u);
}

} // namespace
} // namespace vesko
