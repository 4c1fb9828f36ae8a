#include "browser/webkit/separate_window.h"

#include "browser/rules/address_display.h"
#include "browser/rules/display_text.h"
#include "browser/page/engine_services.h"
#include "browser/pane_addresses.h"

#include <atkmm/object.h>

namespace vesko {

namespace {
constexpr int default_width = 800;
constexpr int default_height = 600;
} // namespace

SeparateWindow::SeparateWindow(EngineServices& services, WebKitWebView* view, const WebKitBrowserPane& opener)
    : m_services(services), m_pane(std::make_unique<WebKitBrowserPane>(services, view, opener))
{
    set_title(std::string(program_caption));
    set_icon_name(std::string(program_icon_name));
    set_default_size(default_width, default_height);
    // Read, selected and copied, never typed into: the page's address is not
    // the user's to change here.
    m_address_line.set_editable(false);
    m_address_line.get_accessible()->set_name("地址");
    m_layout.pack_start(m_address_line, Gtk::PACK_SHRINK);
    m_layout.pack_start(m_pane->widget(), Gtk::PACK_EXPAND_WIDGET);
    add(m_layout);
    m_layout.show_all();
    // The keyboard goes to the page, as in any browser window.
    set_focus(m_pane->widget());
    m_pane->signal_title_change().connect([this] { set_title(displayable_caption(m_pane->caption())); });
    m_pane->signal_before_navigate().connect(sigc::mem_fun(*this, &SeparateWindow::on_pane_before_navigate));
    // A page that fills the screen has it to itself.
    m_pane->signal_page_fullscreen().connect([this](bool on) { m_address_line.set_visible(!on); });
    m_ready_handler = g_signal_connect(view, "ready-to-show", G_CALLBACK(&SeparateWindow::on_ready_to_show), this);
    m_close_handler = g_signal_connect(view, "close", G_CALLBACK(&SeparateWindow::on_close), this);
    // The view's address follows links, redirects, history steps and the
    // page's own history.pushState().
    m_uri_handler = g_signal_connect(view, "notify::uri", G_CALLBACK(&SeparateWindow::on_uri_notify), this);
    signal_delete_event().connect(sigc::mem_fun(*this, &SeparateWindow::on_delete), false);
    m_page_input = std::make_unique<PageInput>(*this, m_pane->widget(), [this](PageKey key) { on_page_key(key); });
}

SeparateWindow::~SeparateWindow()
{
    WebKitWebView* view = m_pane->view();
    for (gulong handler : {m_ready_handler, m_close_handler, m_uri_handler})
        g_signal_handler_disconnect(view, handler);
    // The view is destroyed (with the pane, next) where it is, in the
    // window: taken out of it first, the engine would keep its record of the
    // page's web process, and that process's sandbox helpers, until the
    // program ends, even after the process had died. The window lets go of
    // it as its focus first.
    unset_focus();
}

void SeparateWindow::on_uri_notify(WebKitWebView* view, GParamSpec*, gpointer self)
{
    auto* window = static_cast<SeparateWindow*>(self);
    window->m_address_line.set_text(displayable_text(display_address(to_string(webkit_web_view_get_uri(view))),
                                                     max_caption_chars));
}

void SeparateWindow::on_pane_before_navigate()
{
    // Open in new window loads into a window that may lie behind the Main
    // window; it comes to the front, or it seems nothing happened. A window
    // not shown yet is shown when its page is ready.
    if (m_services.take_targeted_load(m_pane->url()) && get_visible())
        present();
}

void SeparateWindow::on_ready_to_show(WebKitWebView* view, gpointer self)
{
    auto* window = static_cast<SeparateWindow*>(self);
    // The page's window features give the size (and place) where it asked for them.
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &geometry);
    if (geometry.width > 0 && geometry.height > 0)
        window->set_default_size(geometry.width, geometry.height);
    if (geometry.x > 0 || geometry.y > 0)
        window->move(geometry.x, geometry.y);
    window->present();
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
    m_pane->drop_window_name();
    hide();
    m_closed.emit();
}

} // namespace vesko
