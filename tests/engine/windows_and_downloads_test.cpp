// Separate browser windows, named targets, and downloads on the real engine.

#include "browser/browser_command.h"
#include "mainwindow/window_description.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/web_processes.h"

#include <gtkmm/container.h>
#include <gtkmm/entry.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

namespace vesko {
namespace {

using test::ScratchFolder;

class WindowsTest : public test::EngineTest {
protected:
    bool wait_windows(std::size_t n)
    {
        return test::wait_until([&] { return engine->separate_window_count() == n; }, std::chrono::seconds(20));
    }
    bool wait_separate_title(std::size_t index, const std::string& title)
    {
        return test::wait_until(
            [&] {
                BrowserPane* p = engine->separate_window_pane(index);
                return p && probe::page_title(*p) == title;
            },
            std::chrono::seconds(20));
    }
    // From the page /start, Open in new window opens /first under "abc";
    // /second is there to open next.
    bool open_first_in_abc()
    {
        server.add_page("/start", "<title>start</title>");
        server.add_page("/first", "<title>first</title>");
        server.add_page("/second", "<title>second</title>");
        if (!load(server.url("/start")))
            return false;
        pane->navigate_in_target(server.url("/first"), "abc");
        return wait_windows(1) && wait_separate_title(0, "first");
    }
};

TEST_F(WindowsTest, TwoNavigationsInTargetAbcShareOneNewWindow)
{
    ASSERT_TRUE(open_first_in_abc());
    // The window's caption follows its page.
    ASSERT_TRUE(test::wait_until([&] { return engine->separate_window(0)->get_title() == "first"; }));
    EXPECT_TRUE(engine->separate_window(0)->get_visible());

    pane->navigate_in_target(server.url("/second"), "abc");
    ASSERT_TRUE(wait_separate_title(0, "second"));
    EXPECT_EQ(engine->separate_window_count(), 1u);
    EXPECT_EQ(probe::page_title(*pane), "start"); // the Main window's page stays
}

TEST_F(WindowsTest, AFrameNamedAbcTakesTheLoadInstead)
{
    server.add_page("/framed", "<title>framed</title><iframe name='abc' src='/inner'></iframe>");
    server.add_page("/inner", "<p>inner</p>");
    server.add_page("/into-frame", "<title>in frame</title>");
    ASSERT_TRUE(load(server.url("/framed")));
    ASSERT_TRUE(test::wait_until([&] { return server.request_count("/inner") == 1; }));

    pane->navigate_in_target(server.url("/into-frame"), "abc");
    ASSERT_TRUE(test::wait_until([&] {
        return probe::evaluate(*pane, "frames['abc'].document.title").value_or("") == "in frame";
    }));
    EXPECT_EQ(engine->separate_window_count(), 0u);
}

TEST_F(WindowsTest, AnAddressWithQuotesAndScriptTagsIsOnlyAnAddress)
{
    server.add_page("/start", "<title>start</title>");
    ASSERT_TRUE(load(server.url("/start")));
    // Were the address spliced into script, this would set the opener's title.
    const std::string hostile = server.url("/x\"');document.title='pwned';//</script><script>document.title='pwned'</script>");
    pane->navigate_in_target(hostile, "abc");
    ASSERT_TRUE(wait_windows(1));
    // The server is asked for that address, quotes and tags and all.
    ASSERT_TRUE(test::wait_until([&] {
        for (const std::string& path : server.requests()) {
            if (path.rfind("/x", 0) == 0 && path.find("script") != std::string::npos)
                return true;
        }
        return false;
    }));
    test::run_loop_for(std::chrono::milliseconds(200));
    EXPECT_EQ(probe::page_title(*pane), "start");

    // A page that redefines window.open cannot catch the call either.
    server.add_page("/trap", "<title>trap</title><script>window.open = function() { document.title = 'caught'; };</script>");
    server.add_page("/free", "<title>free</title>");
    ASSERT_TRUE(load(server.url("/trap")));
    pane->navigate_in_target(server.url("/free"), "abc");
    ASSERT_TRUE(wait_separate_title(0, "free"));
    EXPECT_EQ(probe::page_title(*pane), "trap");
}

TEST_F(WindowsTest, AScriptAddressIsNeverHandedToANamedWindow)
{
    server.add_page("/start", "<title>start</title>");
    ASSERT_TRUE(load(server.url("/start")));
    pane->navigate_in_target("javascript:document.title='ran'", "abc");
    test::run_loop_for(std::chrono::milliseconds(300));
    EXPECT_EQ(engine->separate_window_count(), 0u);
    EXPECT_EQ(probe::page_title(*pane), "start");
    EXPECT_EQ(dialogs->failures.size(), 1u);
}

TEST_F(WindowsTest, ALinkWithTargetBlankOpensAWindowThatItsPageCanClose)
{
    server.add_page("/links", "<title>links</title><body style='margin:0'>"
                              "<a href='/popup' target='_blank' style='display:block;width:300px;height:100px'>open</a>");
    server.add_page("/popup", "<title>popup</title><button id='b' onclick='window.close()'>close</button>");
    ASSERT_TRUE(load(server.url("/links")));

    // A real click, so that the engine's popup rules see a user gesture.
    GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(pane->widget().gobj()));
    Gtk::Allocation a = pane->widget().get_allocation();
    const int x = (pane->widget().get_has_window() ? 0 : a.get_x()) + 50;
    const int y = (pane->widget().get_has_window() ? 0 : a.get_y()) + 50;
    test::click_in_window(target, x, y);

    ASSERT_TRUE(wait_windows(1));
    ASSERT_TRUE(wait_separate_title(0, "popup"));
    EXPECT_EQ(probe::page_title(*pane), "links");

    BrowserPane* popup = engine->separate_window_pane(0);
    bool freed = false;
    probe::watch_view_freed(*popup, &freed);
    ASSERT_TRUE(probe::evaluate(*popup, "document.getElementById('b').click(); true").has_value());
    ASSERT_TRUE(wait_windows(0));
    // The closed window's view goes with it, and with the view its hold on
    // the web process it last ran in.
    EXPECT_TRUE(test::wait_until([&] { return freed; }, std::chrono::seconds(2)));
}

TEST_F(WindowsTest, WindowFeaturesSizeTheWindow)
{
    server.add_page("/start", "<title>start</title>");
    server.add_page("/small", "<title>small</title>");
    ASSERT_TRUE(load(server.url("/start")));
    ASSERT_TRUE(probe::evaluate(*pane, "window.open('/small', 'w', 'width=320,height=240'); true").has_value());
    ASSERT_TRUE(wait_windows(1));
    ASSERT_TRUE(wait_separate_title(0, "small"));
    ASSERT_TRUE(test::wait_until([&] { return engine->separate_window(0)->get_visible(); }));
    int w = 0, h = 0;
    engine->separate_window(0)->get_default_size(w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
}

// The line above the page that says where a separate window's page is.
Gtk::Entry* address_line(Gtk::Widget& widget)
{
    if (auto* entry = dynamic_cast<Gtk::Entry*>(&widget))
        return entry;
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (Gtk::Entry* found = address_line(*child))
                return found;
        }
    }
    return nullptr;
}

TEST_F(WindowsTest, ASeparateWindowShowsWhereItsPageIsAfterALinkARedirectBackAndPushState)
{
    server.add_page("/start", "<title>start</title>");
    // A page may call itself anything; the line tells where it is.
    server.add_page("/first", "<title>银行登录</title><a id='link' href='/second'>next</a>");
    server.add_page("/second", "<title>second</title>");
    test::Response redirect;
    redirect.status = 302;
    redirect.headers["Location"] = "/landed";
    server.add("/redirect", redirect);
    server.add_page("/landed", "<title>landed</title>");
    ASSERT_TRUE(load(server.url("/start")));

    pane->navigate_in_target(server.url("/first"), "abc");
    ASSERT_TRUE(wait_windows(1));
    Gtk::Window& window = *engine->separate_window(0);
    BrowserPane& popup = *engine->separate_window_pane(0);
    Gtk::Entry* line = address_line(window);
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->get_editable());
    EXPECT_EQ(window.get_icon_name(), std::string(description::window.icon_name));
    auto shows = [&](const std::string& address) {
        return test::wait_until([&] { return line->get_text() == address; }, std::chrono::seconds(20));
    };
    ASSERT_TRUE(shows(server.url("/first")));

    ASSERT_TRUE(probe::evaluate(popup, "document.getElementById('link').click(); true").has_value());
    ASSERT_TRUE(shows(server.url("/second")));
    ASSERT_TRUE(probe::evaluate(popup, "location.href = '/redirect'; true").has_value());
    ASSERT_TRUE(shows(server.url("/landed")));
    // The line follows the redirect before the page has come: Back before
    // then would leave the page that is still current, /second, for /first.
    ASSERT_TRUE(test::wait_until([&] { return !probe::is_loading(popup); }, std::chrono::seconds(20)));
    popup.exec(static_cast<int>(BrowserCommand::Back));
    ASSERT_TRUE(shows(server.url("/second")));
    // Shown decoded for reading, as the Address box shows it.
    ASSERT_TRUE(probe::evaluate(popup, "history.pushState({}, '', '/pushed/%E4%B8%AD%E6%96%87?q=1'); true").has_value());
    EXPECT_TRUE(shows(server.url("/pushed/中文?q=1")));
}

// The user closes the window; Open in new window, at once, opens a new one:
// the engine's closing page, which it drops only later, no longer answers to
// the name.
TEST_F(WindowsTest, OpenInNewWindowAfterItsWindowWasClosedOpensANewOne)
{
    ASSERT_TRUE(open_first_in_abc());
    engine->separate_window(0)->close();
    ASSERT_TRUE(wait_windows(0));
    pane->navigate_in_target(server.url("/second"), "abc");
    ASSERT_TRUE(wait_windows(1));
    EXPECT_TRUE(wait_separate_title(0, "second"));
    EXPECT_TRUE(engine->separate_window(0)->get_visible());
}

// The open runs in the page, and a page whose script never ends never runs
// it: once the page has not answered for a while, its process is ended, as
// Stop would, and the window opens from the page that takes its place.
TEST_F(WindowsTest, OpenInNewWindowFromAPageWhoseScriptNeverEndsOpensIt)
{
    server.add_page("/busy", "<title>忙</title><script>"
                             "onload = function () { setTimeout(function () { for (;;) {} }, 0); };</script>");
    server.add_page("/first", "<title>first</title>");
    ASSERT_TRUE(load(server.url("/busy")));
    ASSERT_TRUE(test::wait_until([&] { return !probe::evaluate(*pane, "1", std::chrono::milliseconds(500)); }));

    pane->navigate_in_target(server.url("/first"), "abc");
    ASSERT_TRUE(wait_windows(1));
    EXPECT_TRUE(wait_separate_title(0, "first"));
    EXPECT_EQ(server.request_count("/first"), 1);
    // The stuck page is gone for the page that tells so, which answers.
    EXPECT_TRUE(test::wait_until([&] { return page_text().find("意外终止") != std::string::npos; }));
}

TEST_F(WindowsTest, OpenInNewWindowAgainBringsItsWindowToTheFront)
{
    ASSERT_TRUE(open_first_in_abc());
    Gtk::Window& separate = *engine->separate_window(0);
    ASSERT_TRUE(test::wait_until([&] { return separate.is_active(); }));

    // The user goes back to the first window; the separate one is behind it.
    window.present();
    ASSERT_TRUE(test::wait_until([&] { return window.is_active() && !separate.is_active(); }));

    pane->navigate_in_target(server.url("/second"), "abc");
    ASSERT_TRUE(wait_separate_title(0, "second"));
    EXPECT_TRUE(test::wait_until([&] { return separate.is_active(); }));
    EXPECT_EQ(engine->separate_window_count(), 1u);
}

// The engine starts a D-Bus proxy beside each web process, and only with a
// session bus: this one has its own.
class WindowsWithSessionBusTest : public WindowsTest {
protected:
    void SetUp() override
    {
        const std::string address = "unix:path=" + bus_folder.path() + "/bus";
        const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--nopidfile", nullptr, nullptr};
        const std::string address_argument = "--address=" + address;
        argv[4] = address_argument.c_str();
        GError* error = nullptr;
        ASSERT_TRUE(g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                  &bus, &error))
            << (error ? error->message : "");
        ASSERT_TRUE(test::wait_until([&] { return std::filesystem::exists(bus_folder.path() + "/bus"); }));
        if (const char* before = g_getenv("DBUS_SESSION_BUS_ADDRESS"))
            bus_before = before;
        g_setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), TRUE);
        WindowsTest::SetUp();
    }
    void TearDown() override
    {
        WindowsTest::TearDown();
        if (bus > 0)
            kill(bus, SIGTERM);
        // The tests after this one, in the same process, meet the bus they had.
        if (bus_before)
            g_setenv("DBUS_SESSION_BUS_ADDRESS", bus_before->c_str(), TRUE);
        else
            g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    std::size_t count(std::string_view program) { return test::processes_below_us(program).size(); }

    ScratchFolder bus_folder;
    GPid bus = 0;
    std::optional<std::string> bus_before;
};

// The page's process was killed after a window of its page had been opened
// and closed: the engine keeps no record of the dead process, and with it
// nothing of the process's sandbox helpers.
TEST_F(WindowsWithSessionBusTest, AKilledProcessLeavesNoHelperAfterASeparateWindowWasClosed)
{
    ASSERT_TRUE(open_first_in_abc());
    ASSERT_EQ(count("WebKitWebProcess"), 1u);
    ASSERT_EQ(count("xdg-dbus-proxy"), 1u);
    engine->separate_window(0)->close();
    ASSERT_TRUE(wait_windows(0));
    test::run_loop_for(std::chrono::milliseconds(300));

    for (int round = 0; round < 2; ++round) {
        for (pid_t pid : test::web_process_pids())
            ASSERT_EQ(kill(pid, SIGKILL), 0) << g_strerror(errno);
        ASSERT_TRUE(test::wait_until([&] { return page_text().find("意外终止") != std::string::npos; }));
        ASSERT_TRUE(load(server.url("/second")));
    }
    EXPECT_EQ(count("WebKitWebProcess"), 1u);
    EXPECT_TRUE(test::wait_until([&] { return count("xdg-dbus-proxy") == 1; }, std::chrono::seconds(5)))
        << count("xdg-dbus-proxy") << " D-Bus proxies for one web process";
}

class DownloadsTest : public test::EngineTest {};

TEST_F(DownloadsTest, ADownloadIsSavedByteForByte)
{
    std::string bytes;
    for (int i = 0; i < 300000; ++i)
        bytes += static_cast<char>((i * 7919) & 0xff);
    test::Response file;
    file.content_type = "application/octet-stream";
    file.body = bytes;
    file.headers["Content-Disposition"] = "attachment; filename=\"数据 file.bin\"";
    server.add("/file.bin", file);

    ScratchFolder folder;
    dialogs->download_answers.push_back(folder.file("saved.bin"));
    pane->set_url(server.url("/file.bin"));
    ASSERT_TRUE(test::wait_until(
        [&] { return test::list_folder(folder.path()) == std::vector<std::string>{"saved.bin"} &&
                     test::read_file(folder.file("saved.bin")).size() == bytes.size(); },
        std::chrono::seconds(20)));
    EXPECT_EQ(test::read_file(folder.file("saved.bin")), bytes);
    EXPECT_EQ(dialogs->suggested_download_names, std::vector<std::string>{"数据 file.bin"});
}

TEST_F(DownloadsTest, ATypeTheEngineCannotShowIsDownloadedAndCancellingLeavesNothing)
{
    test::Response archive;
    archive.content_type = "application/x-vesko-unknown";
    archive.body = "not for showing";
    server.add("/thing", archive);
    server.add_page("/page", "<title>page</title>");
    ASSERT_TRUE(load(server.url("/page")));

    ScratchFolder folder;
    pane->set_url(server.url("/thing")); // nothing queued: the user cancels
    ASSERT_TRUE(test::wait_until([&] { return dialogs->suggested_download_names.size() == 1; }));
    test::run_loop_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(test::list_folder(folder.path()).empty());
    EXPECT_TRUE(dialogs->failures.empty());
    // The page the user was on stays.
    EXPECT_EQ(probe::page_title(*pane), "page");
}

} // namespace
} // namespace vesko
