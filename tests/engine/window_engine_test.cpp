// The whole window on the real engine, as a user drives it: typing an
// address, watching the status bar, the menu's text sizes, Back and Forward.

#include "browser/page/print_preview.h"
#include "tests/support/engine_window_fixture.h"
#include "tests/support/scratch_folder.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/convert.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace vesko {
namespace {

using WindowEngineTest = test::EngineWindowTest;

// Typed without a scheme, the text is opened as given; once ready the box shows
// server.url("/page"), so the window, not the typist, supplies the scheme, and the single request
// shows the address was fetched once.
TEST_F(WindowEngineTest, TypingALoopbackAddressWithoutSchemeLoadsIt)
{
    server.add_page("/page", "<html><head><title>回环页面</title></head><body>内容</body></html>");
    const std::string typed = "127.0.0.1:" + std::to_string(server.port()) + "/page";
    type_and_enter(typed);
    // The box keeps what was typed until the page is ready.
    EXPECT_EQ(window->address_box().get_text(), typed);
    ASSERT_TRUE(wait_ready_with_title("回环页面"));
    EXPECT_EQ(window->address_box().get_text(), server.url("/page"));
    EXPECT_EQ(server.request_count("/page"), 1);
}

TEST_F(WindowEngineTest, TypedWordsBecomeASearch)
{
    server.add_page("/search", "<title>搜索结果</title>");
    // Two words with a space between are not an address, so they go to the search page this server
    // answers at /search, with the words in q.
    type_and_enter("天气 预报");
    ASSERT_TRUE(wait_ready_with_title("搜索结果"));
    // Shown decoded but for the space, which would end the address.
    EXPECT_EQ(window->address_box().get_text(), server.url("/search?q=天气%20预报"));
}

TEST_F(WindowEngineTest, ATypedScriptGivesAnErrorPage)
{
    // (Other schemes the engine cannot show go to the desktop: desktop_addresses_test.cpp.)
    for (const std::string text : {"javascript:document.title='ran'", "JavaScript:void 0"}) {
        // Both spellings, lower and mixed case, must be refused; the wait needs the ready message
        // and the error title together before the body is read.
        type_and_enter(text);
        ASSERT_TRUE(test::wait_until([&] { return message() == "就绪" && window->get_title() == "无法打开网页"; }))
            << text;
        EXPECT_NE(probe::evaluate(pane(), "document.body.innerText").value_or("").find("无法打开以下地址"),
                  std::string::npos);
    }
    // Nothing typed, nothing done.
    type_and_enter("   ");
    // Blank text starts nothing that could be waited for, so the loop just runs 200 ms and the
    // error page from before must still be there.
    test::run_loop_for(std::chrono::milliseconds(200));
    EXPECT_EQ(window->get_title(), "无法打开网页");
}

TEST_F(WindowEngineTest, ASlowPageReportsWhereItGoesAndHowFarItIs)
{
    // The 600 ms delay keeps the load open long enough for progress signals to arrive before the
    // page does.
    server.add_slow_page("/slow", "<title>慢</title><p>slow</p>", std::chrono::milliseconds(600));
    std::vector<std::string> messages;
    // Each navigate and progress signal appends what the status bar shows at that moment, so
    // front() is the message from the navigation itself.
    sigc::connection recorder = pane().signal_before_navigate().connect([&] { messages.push_back(message()); });
    sigc::connection progress = pane().signal_progress_change().connect([&](int) { messages.push_back(message()); });
    type_and_enter(server.url("/slow"));
    ASSERT_TRUE(wait_ready_with_title("慢"));
    recorder.disconnect();
    progress.disconnect();
    // The window's handlers ran before ours, so each entry is the message it showed.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "正在转向 “" + server.url("/slow") + "”");
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.rfind("已经载入 ", 0) == 0; }));
    EXPECT_EQ(message(), "就绪");
}

TEST_F(WindowEngineTest, AFailedLoadGoesFromWhereItGoesToReadyOnce)
{
    // A server built and destroyed in the inner scope leaves a port number that nothing listens
    // on, so the load below fails.
    int closed_port = 0;
    {
        test::TestServer gone;
        closed_port = gone.port();
    }
    const std::string address = "http://127.0.0.1:" + std::to_string(closed_port) + "/nothing";
    std::vector<std::string> messages;
    auto record = [&] { messages.push_back(message()); };
    sigc::connection navigate = pane().signal_before_navigate().connect(record);
    sigc::connection progress = pane().signal_progress_change().connect([&](int) { record(); });
    sigc::connection ready = pane().signal_document_complete().connect(record);
    type_and_enter(address);
    ASSERT_TRUE(wait_ready_with_title("无法打开网页"));
    // A further 300 ms after ready lets a late progress message or a second ready be recorded, and
    // either would fail the back() check.
    test::run_loop_for(std::chrono::milliseconds(300));
    navigate.disconnect();
    progress.disconnect();
    ready.disconnect();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages.front(), "正在转向 “" + address + "”");
    EXPECT_EQ(messages.back(), "就绪");
    // Between the first and last entries only progress messages may appear, so ready comes once,
    // at the end.
    EXPECT_TRUE(std::all_of(messages.begin() + 1, messages.end() - 1,
                            [](const std::string& m) { return m.rfind("已经载入 ", 0) == 0; }))
        << testing::PrintToString(messages);
    // After the failure the box still holds the address that could not be opened.
    EXPECT_EQ(window->address_box().get_text(), address);
}

TEST_F(WindowEngineTest, ADownloadTellsOfItselfUntilItHasAPlaceThenThePageIsReady)
{
    server.add_page("/page", "<title>page</title><a id='get' href='/file.bin'>get</a>");
    test::Response file;
    file.content_type = "application/octet-stream";
    file.body = std::string(5000, 'x');
    file.headers["Content-Disposition"] = "attachment; filename=\"file.bin\"";
    server.add("/file.bin", file);
    type_and_enter(server.url("/page"));
    ASSERT_TRUE(wait_ready_with_title("page"));

    test::ScratchFolder folder;
    const std::string downloading = "正在下载 “" + server.url("/file.bin") + "”";
    std::vector<std::string> ready_messages;
    // Connected after the page was ready, so only the two downloads can add to it.
    sigc::connection ready = pane().signal_document_complete().connect([&] { ready_messages.push_back(message()); });
    // Typed into the box, then as a link the page follows.
    for (bool typed : {true, false}) {
        std::string while_asked;
        // while_asking runs when the window asks where to save and records the status bar at that
        // moment; download_answers gives the path each ask receives, in order.
        dialogs->while_asking = [&] { while_asked = message(); };
        dialogs->download_answers.push_back(folder.file(typed ? "typed.bin" : "clicked.bin"));
        if (typed)
            type_and_enter(server.url("/file.bin"));
        else
            ASSERT_TRUE(probe::evaluate(pane(), "document.getElementById('get').click(); true").has_value());
        // Up to 20 s for both: the save place was asked for and the status bar is back to ready.
        ASSERT_TRUE(test::wait_until([&] { return !while_asked.empty() && message() == "就绪"; }, std::chrono::seconds(20)));
        // Pending events are handled first, so the box and caption are checked in their settled
        // state.
        test::flush_events();
        EXPECT_EQ(while_asked, downloading) << typed;
        // The page is the one it was, and the box says so.
        EXPECT_EQ(window->address_box().get_text(), server.url("/page")) << typed;
        EXPECT_EQ(caption(), "page");
    }
    ready.disconnect();
    // Each download ends with exactly one document-complete, showing ready.
    EXPECT_EQ(ready_messages, (std::vector<std::string>{"就绪", "就绪"}));
}

TEST_F(WindowEngineTest, APageWithFramesIsReadyForEachFrameAndEndsWithThePagesAddress)
{
    server.add_page("/framed", "<title>框架</title><iframe src='/f1'></iframe><iframe src='/f2'></iframe>");
    server.add_page("/f1", "<p>one</p>");
    server.add_page("/f2", "<p>two</p>");
    // Connected after the window's handler, so each entry is what it showed.
    std::vector<std::string> shown;
    sigc::connection ready = pane().signal_document_complete().connect([&] { shown.push_back(message() + " " + pane().url()); });
    type_and_enter(server.url("/framed"));
    ASSERT_TRUE(wait_ready_with_title("框架"));
    // 200 ms more, so a frame finishing late is still counted.
    test::run_loop_for(std::chrono::milliseconds(200));
    ready.disconnect();
    // Three completes: one per frame and one for the page.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown.back(), "就绪 " + server.url("/framed"));
    // The frames may finish in either order, so only the first two entries are sorted; the page's
    // own entry must stay last.
    std::sort(shown.begin(), shown.end() - 1);
    EXPECT_EQ(shown[0], "就绪 " + server.url("/f1"));
    EXPECT_EQ(shown[1], "就绪 " + server.url("/f2"));
    EXPECT_EQ(window->address_box().get_text(), server.url("/framed"));
}

TEST_F(WindowEngineTest, HoveringALinkShowsItsAddress)
{
    server.add_page("/links", "<title>链接</title><body style='margin:0'>"
                              "<a id='a' href='/%E7%9B%AE%E6%A0%87' style='display:block;width:200px;height:60px'>去</a></body>");
    type_and_enter(server.url("/links"));
    ASSERT_TRUE(wait_ready_with_title("链接"));

    Gtk::Widget& view = pane().widget();
    int ox = 0, oy = 0;
    view.get_window()->get_origin(ox, oy);
    Gtk::Allocation a = view.get_allocation();
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    GdkScreen* screen = gdk_screen_get_default();
    // The origin is the view's window; its allocation may be offset inside it.
    const int left = ox + (view.get_has_window() ? 0 : a.get_x());
    const int top = oy + (view.get_has_window() ? 0 : a.get_y());

    // (50, 30) lies inside the 200 by 60 link at the page's top-left, since the body has no
    // margin.
    gdk_device_warp(pointer, screen, left + 50, top + 30);
    // Shown as people read it.
    ASSERT_TRUE(test::wait_until([&] { return message() == server.url("/目标"); })) << message();
    // (100, 200) is below the 60-pixel-high link, so the status bar must clear.
    gdk_device_warp(pointer, screen, left + 100, top + 200);
    ASSERT_TRUE(test::wait_until([&] { return message().empty(); })) << message();
}

TEST_F(WindowEngineTest, TheLargestTextSizeFromTheMenuEnlargesThePage)
{
    server.add_page("/text", "<title>文字</title><span id='t' style='font-size:16px'>字号 probe</span>");
    type_and_enter(server.url("/text"));
    ASSERT_TRUE(wait_ready_with_title("文字"));
    const std::string measure = "document.getElementById('t').getBoundingClientRect().width";
    // An evaluation that fails reads as 0 here.
    const double before = std::stod(probe::evaluate(pane(), measure).value_or("0"));
    window->menu().item(MainMenu::find("&G.最大"))->activate();
    // The largest size from the menu is stored as 4.
    EXPECT_EQ(pane().font_size(), 4);
    // The span must widen by more than 30 percent: 100 px before must become over 130.
    ASSERT_TRUE(test::wait_until(
        [&] { return std::stod(probe::evaluate(pane(), measure).value_or("0")) > before * 1.3; }));
}

TEST_F(WindowEngineTest, BackAndForwardFollowTheHistoryOnToolbarAndMenu)
{
    server.add_page("/one", "<title>一</title>");
    server.add_page("/two", "<title>二</title>");
    Toolbar& bar = window->toolbar();
    MainMenu& menu = window->menu();
    const int back_row = MainMenu::find("&B.后退");
    const int forward_row = MainMenu::find("&F.前进");
    // Each side is true only when the toolbar button and the menu row are both enabled, so one
    // lagging behind the other reads as off.
    auto state = [&] {
        return std::make_pair(bar.button_widget(1)->is_sensitive() && !menu.disabled(back_row),
                              bar.button_widget(2)->is_sensitive() && !menu.disabled(forward_row));
    };
    type_and_enter(server.url("/one"));
    ASSERT_TRUE(wait_ready_with_title("一"));
    // The first page has no history either way.
    EXPECT_EQ(state(), std::make_pair(false, false));
    type_and_enter(server.url("/two"));
    ASSERT_TRUE(wait_ready_with_title("二"));
    // Waited for, since the buttons may change after the title does.
    ASSERT_TRUE(test::wait_until([&] { return state() == std::make_pair(true, false); }));

    test::press_button(*bar.picture_part(1)); // Back, as the user clicks it
    ASSERT_TRUE(wait_ready_with_title("一"));
    ASSERT_TRUE(test::wait_until([&] { return state() == std::make_pair(false, true); }));

    menu.item(forward_row)->activate();
    ASSERT_TRUE(wait_ready_with_title("二"));
    ASSERT_TRUE(test::wait_until([&] { return state() == std::make_pair(true, false); }));
}

TEST_F(WindowEngineTest, CtrlPPrintsEvenWithTheFocusInThePage)
{
    server.add_page("/page", "<title>打印</title><body>print probe<input id='i' autofocus></body>");
    type_and_enter(server.url("/page"));
    ASSERT_TRUE(wait_ready_with_title("打印"));
    test::ScratchFolder folder;
    auto settings = Gtk::PrintSettings::create();
    // The print goes to the file printer as a PDF in the scratch folder, with no dialog shown.
    settings->set_printer(file_printer_name());
    settings->set(GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    settings->set(GTK_PRINT_SETTINGS_OUTPUT_URI, Glib::filename_to_uri(folder.file("out.pdf")));
    dialogs->print_settings = settings;

    pane().widget().grab_focus();
    ASSERT_TRUE(pane().widget().has_focus());
    // Ctrl+P is sent to the window while the page holds the focus.
    test::send_key(*window, GDK_KEY_p, GDK_CONTROL_MASK);
    // A file beginning with %PDF shows the print ran; up to 30 s.
    ASSERT_TRUE(test::wait_until([&] { return test::read_file(folder.file("out.pdf")).rfind("%PDF", 0) == 0; },
                                 std::chrono::seconds(30)));
}

TEST_F(WindowEngineTest, TheWebViewGoesWithTheWindow)
{
    server.add_page("/page", "<title>页</title>");
    type_and_enter(server.url("/page"));
    ASSERT_TRUE(wait_ready_with_title("页"));
    bool freed = false;
    // freed turns true once the pane's view is freed.
    probe::watch_view_freed(pane(), &freed);
    // Resetting the pointer destroys the window.
    window.reset();
    // 200 ms for the view's release to follow the window's.
    test::run_loop_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(freed);
}

} // namespace
} // namespace vesko
