#include "app/browser_app.h"

#include "browser/chinese_session.h"

#include <gtkmm/application.h>

#include <memory>

namespace vesko {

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
    use_chinese_session();
    // Not unique: every start is a window of its own, and no session bus is needed.
    auto app = Gtk::Application::create("org.vesko.Browser", Gio::APPLICATION_NON_UNIQUE);

    std::unique_ptr<WebEngine> engine;
    std::unique_ptr<MainWindow> window;
    app->signal_activate().connect([&] {
        if (window)
            return;
        engine = std::make_unique<WebEngine>();
        window = std::make_unique<MainWindow>(engine_pane_factory(*engine, described_addresses()), initial_address);
        app->add_window(*window);
        window->start();
    });
    const int status = app->run();
    window.reset();
    engine.reset();
    return status;
}

} // namespace vesko
