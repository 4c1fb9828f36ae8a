#pragma once

// The whole Main window on the real engine, its addresses on a loopback
// server, driven as a user drives it: typing into the Address box, pressing
// Enter, waiting for the page. Needs a display.

#include "tests/support/pane_probe.h"
#include "app/browser_app.h"
#include "tests/support/fake_pane_dialogs.h"
#include "tests/support/main_loop.h"
#include "tests/support/test_engine.h"
#include "tests/support/test_server.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace vesko::test {

class EngineWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        engine = engine_with_fake_dialogs(dialogs);
        window = std::make_unique<MainWindow>(engine_pane_factory(*engine, loopback_addresses(server)), "");
        before_start();
        window->start();
        ASSERT_TRUE(wait_until([&] { return window->get_mapped() && window->client_width() > 1; }));
    }

    void TearDown() override
    {
        window.reset();
        engine.reset();
    }

    // Runs once the window is built, before it starts.
    virtual void before_start() {}

    BrowserPane& pane() { return window->pane(); }
    std::string caption() { return window->get_title(); }
    std::string message() { return window->status_bar().part_text(description::status_message_part); }

    // Types into the Address box and presses Enter, as the user does.
    void type_and_enter(const std::string& text)
    {
        window->address_box().grab_focus();
        window->address_box().set_text(text);
        send_key(*window, GDK_KEY_Return);
    }

    // A real click on the page at (x, y) of the view, so that the engine sees
    // the user's gesture.
    void click_page_at(int x, int y)
    {
        Gtk::Widget& view = pane().widget();
        const Gtk::Allocation a = view.get_allocation();
        click_in_window(gtk_widget_get_window(GTK_WIDGET(view.gobj())), (view.get_has_window() ? 0 : a.get_x()) + x,
                        (view.get_has_window() ? 0 : a.get_y()) + y);
    }

    // The window says "就绪", shows the title and the engine has stopped. The
    // Address box follows "就绪" on the loop's next turn.
    bool wait_ready_with_title(const std::string& title,
                               std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        const bool ready = wait_until(
            [&] { return message() == "就绪" && caption() == title && !probe::is_loading(pane()); }, timeout);
        flush_events();
        return ready;
    }

    TestServer server;
    FakePaneDialogs* dialogs = nullptr;
    std::unique_ptr<WebEngine> engine;
    std::unique_ptr<MainWindow> window;
};

} // namespace vesko::test
