#include "app/browser_app.h"

#include "app/private_run.h"
#include "browser/startup_marks.h"
#include "browser/webkit/chinese_session.h"

#include <glib-unix.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <csignal>
#include <vector>

namespace vesko {

namespace {

// Ended from outside (the session closing, a terminal hanging up, kill):
// the run still ends as the Exit command ends it, tidying up after itself.
std::vector<guint> quit_on_signals(Glib::MainLoop& loop)
{
    std::vector<guint> sources;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sources.push_back(g_unix_signal_add(
            signal,
            [](gpointer data) -> gboolean {
                static_cast<Glib::MainLoop*>(data)->quit();
                return G_SOURCE_CONTINUE;
            },
            &loop));
    }
    return sources;
}

} // namespace

PaneAddresses described_addresses()
{
    return {{},
            std::string(description::home_address),
            std::string(description::search_address),
            std::string(description::search_query_prefix)};
}

MainWindow::PaneFactory engine_pane_factory(WebEngine& engine, PaneAddresses addresses)
{
    return [&engine, addresses = std::move(addresses)](const std::string& initial) {
        PaneAddresses a = addresses;
        a.initial = initial;
        return engine.create_pane(a);
    };
}

int run_browser(const std::string& initial_address)
{
    startup_mark("main");
    use_chinese_session();
    startup_mark("chinese session");
    // Next, while the program has one thread; its folder goes last.
    const PrivateRun private_run;
    startup_mark("private folder");
    // GTK is started by hand, not as a GtkApplication: every start is a
    // window of its own, so the application would have nothing to do but
    // register itself on the session bus before the window (3 to 16 ms)
    // and, when shut down, write the desktop's recent-files list back over
    // the user's file, whatever the program did (emptying it when recent
    // files are off). The name in the window's class is the program's own.
    gtk_init(nullptr, nullptr);
    Gtk::Main::init_gtkmm_internals();
    PrivateRun::keep_recent_files_off_disk();
    startup_mark("toolkit");

    auto loop = Glib::MainLoop::create();
    const std::vector<guint> signal_sources = quit_on_signals(*loop.get());
    {
        WebEngine engine;
        startup_mark("engine context");
        MainWindow window(engine_pane_factory(engine, described_addresses()), initial_address);
        startup_mark("window built");
        window.signal_hide().connect([&] { loop->quit(); });
        startup_mark_first_draw(window.gobj(), "window drawn");
        window.start();
        startup_mark("window shown");
        loop->run();
    }
    for (guint source : signal_sources)
        g_source_remove(source);
    return 0;
}

} // namespace vesko
