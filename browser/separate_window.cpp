/*
 * A top-level window around a pane whose web view a page opened. It stays hidden until the view's
 * "ready-to-show", then takes the page's asked-for geometry. A close from the page or from the
 * window manager only hides it and emits m_closed, leaving its end to the owner.
 */
#include "browser/separate_window.h"

#include "browser/display_text.h"
#include "browser/pane_addresses.h"

namespace vesko {

namespace {
constexpr int default_width = 800;
constexpr int default_height = 600;
} // namespace

SeparateWindow::SeparateWindow(EngineServices& services, WebKitWebView* view, const WebKitBrowserPane& opener)
    : m_pane(std::make_unique<WebKitBrowserPane>(services, view, opener))
{
    set_title(std::string(program_caption));
    set_default_size(default_width, default_height);
    add(m_pane->widget());
    m_pane->widget().show();
    m_pane->signal_title_change().connect([this] { set_title(displayable_caption(m_pane->caption())); });
    m_ready_handler = g_signal_connect(view, "ready-to-show", G_CALLBACK(&SeparateWindow::on_ready_to_show), this);
    m_close_handler = g_signal_connect(view, "close", G_CALLBACK(&SeparateWindow::on_close), this);
    // Runs before the default handler (false), and on_delete returns true so GTK does not destroy
    // the window itself.
    signal_delete_event().connect(sigc::mem_fun(*this, &SeparateWindow::on_delete), false);
}

SeparateWindow::~SeparateWindow()
{
    WebKitWebView* view = m_pane->view();
    // Both handlers carry `this`, so they go before the window does; m_pane, and with it the view,
    // still lives here because members end after this body.
    g_signal_handler_disconnect(view, m_ready_handler);
    g_signal_handler_disconnect(view, m_close_handler);
    // Takes the pane's widget out of the window before m_pane is destroyed.
    remove();
}

void SeparateWindow::on_ready_to_show(WebKitWebView* view, gpointer self)
{
    auto* window = static_cast<SeparateWindow*>(self);
    // The page's window features give the size (and place) where it asked for them.
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &geometry);
    // A zero side means the page gave no size, so the default of 800 by 600 stays.
    if (geometry.width > 0 && geometry.height > 0)
        window->set_default_size(geometry.width, geometry.height);
    // An origin of (0, 0) counts as no place given, so the window manager places the window.
    if (geometry.x > 0 || geometry.y > 0)
        window->move(geometry.x, geometry.y);
    window->show();
}

void SeparateWindow::on_close(WebKitWebView*, gpointer self)
{
    static_cast<SeparateWindow*>(self)->close_window();
}

bool SeparateWindow::on_delete(GdkEventAny*)
{
    close_window();
    return true;
}

void SeparateWindow::close_window()
{
    hide();
    m_closed.emit();
}

} // namespace vesko
