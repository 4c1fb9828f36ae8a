#pragma once

// Internal to browser/: a browser window that a page opened, showing its web
// view with the same care as the Main window's pane (error pages, no dialogs
// of the page's own while silent), captioned by its page's title. Above the
// page, a line that cannot be edited shows where the page really is, whatever
// its title says.

#include "browser/find_box.h"
#include "browser/page_keys.h"
#include "browser/webkit/webkit_browser_pane.h"

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <memory>

namespace vesko {

class SeparateWindow : public Gtk::Window {
public:
    SeparateWindow(EngineServices& services, WebKitWebView* view, const WebKitBrowserPane& opener);
    ~SeparateWindow() override;

    WebKitBrowserPane& pane() { return *m_pane; }
    Gtk::Entry& address_line() { return m_address_line; }

    // The user or the page closed the window; it is hidden already, and its
    // owner ends it.
    sigc::signal<void()>& signal_closed() { return m_closed; }

private:
    static void on_ready_to_show(WebKitWebView* view, gpointer self);
    static void on_close(WebKitWebView* view, gpointer self);
    static void on_uri_notify(WebKitWebView* view, GParamSpec*, gpointer self);
    void on_pane_before_navigate();
    bool on_delete(GdkEventAny*);
    void close_window();
    // What a key, a mouse button or the wheel asks of the window (separate_window_keys.cpp).
    void on_page_key(PageKey key);
    FindBox& find_box();

    EngineServices& m_services;
    Gtk::Box m_layout{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Entry m_address_line;
    std::unique_ptr<WebKitBrowserPane> m_pane;
    std::unique_ptr<PageInput> m_page_input;
    std::unique_ptr<FindBox> m_find_box; // made when first asked for
    gulong m_ready_handler = 0;
    gulong m_close_handler = 0;
    gulong m_uri_handler = 0;
    sigc::signal<void()> m_closed;
};

} // namespace vesko
