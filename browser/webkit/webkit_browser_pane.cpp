#include "browser/webkit/webkit_browser_pane.h"

#include "browser/rules/address_display.h"
#include "browser/rules/address_reading.h"
#include "browser/page/engine_services.h"
#include "browser/rules/error_page.h"
#include "browser/page/page_commands.h"
#include "browser/startup_marks.h"
#include "browser/webkit/context_menu.h"
#include "browser/webkit/input_method.h"
#include "browser/webkit/page_fonts.h"
#include "browser/webkit/render_policy.h"
#include "browser/zoom.h"

#include <glibmm/main.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <utility>

namespace vesko {

WebKitBrowserPane::WebKitBrowserPane(EngineServices& services, PaneAddresses addresses)
    : m_services(services), m_addresses(std::move(addresses))
{
    m_view = GObjectPtr<WebKitWebView>::retain(WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(services.context())));
    init_view();

    set_offline(true);
    set_silent(true);
    set_font_size(initial_text_size_level);

    if (!m_addresses.initial.empty()) {
        set_url(m_addresses.initial);
        startup_mark("page asked of the engine");
    }
}

WebKitBrowserPane::WebKitBrowserPane(EngineServices& services, WebKitWebView* related_view,
                                     const WebKitBrowserPane& opener)
    : m_services(services), m_addresses(opener.m_addresses)
{
    // The engine made the view and loads it itself; it behaves as its opener does.
    m_view = GObjectPtr<WebKitWebView>::retain(related_view);
    init_view();
    set_offline(opener.m_offline);
    set_silent(opener.m_silent);
    set_font_size(opener.m_font_size);
}

WebKitBrowserPane::~WebKitBrowserPane()
{
    m_downloads_settled.disconnect();
    m_open_watch.disconnect();
    WebKitWebView* view = m_view.get();
    g_object_set_data(G_OBJECT(view), pane_key, nullptr);
    for (gulong id : m_view_handlers)
        g_signal_handler_disconnect(view, id);
    if (m_back_forward_handler)
        g_signal_handler_disconnect(webkit_web_view_get_back_forward_list(view), m_back_forward_handler);
    webkit_web_view_stop_loading(view);
    m_tab_guard.reset();
    // Destroyed, not just released: whatever still holds the view (its
    // container, the engine's bookkeeping for a shown view) lets go of it.
    gtk_widget_destroy(GTK_WIDGET(view));
}

void WebKitBrowserPane::init_view()
{
    WebKitWebView* view = m_view.get();
    gtk_widget_set_name(GTK_WIDGET(view), "超文本浏览框1");

    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_zoom_text_only(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    apply_render_policy(settings);
    m_encoding = std::make_unique<PageEncoding>(
        view, [this](bool resend) { read_page_again(resend); },
        [this] {
            GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(m_view.get()));
            return m_services.dialogs().confirm(
                GTK_IS_WINDOW(top) ? Glib::wrap(GTK_WINDOW(top)) : nullptr,
                "此网页是提交表单的结果。要以另一种编码重新显示，就要再次发送表单，可能重复提交（例如重复下单）。",
                "再次发送");
        });
    apply_page_fonts(view);
    WebKitInputMethodContext* input_method = new_input_method_context(view);
    webkit_web_view_set_input_method_context(view, input_method);
    g_object_unref(input_method);

    g_object_set_data(G_OBJECT(view), pane_key, this);
    auto connect = [&](const char* signal, GCallback callback) {
        m_view_handlers.push_back(g_signal_connect(view, signal, callback, this));
    };
    connect("decide-policy", G_CALLBACK(&WebKitBrowserPane::on_decide_policy));
    connect("load-changed", G_CALLBACK(&WebKitBrowserPane::on_load_changed));
    connect("user-message-received", G_CALLBACK(&WebKitBrowserPane::on_user_message));
    connect("load-failed", G_CALLBACK(&WebKitBrowserPane::on_load_failed));
    connect("load-failed-with-tls-errors", G_CALLBACK(&WebKitBrowserPane::on_load_failed_with_tls_errors));
    connect("notify::estimated-load-progress", G_CALLBACK(&WebKitBrowserPane::on_progress_notify));
    connect("notify::title", G_CALLBACK(&WebKitBrowserPane::on_title_notify));
    connect("notify::uri", G_CALLBACK(&WebKitBrowserPane::on_uri_notify));
    connect("resource-load-started", G_CALLBACK(&WebKitBrowserPane::on_resource_load_started));
    connect("mouse-target-changed", G_CALLBACK(&WebKitBrowserPane::on_mouse_target_changed));
    connect("script-dialog", G_CALLBACK(&WebKitBrowserPane::on_script_dialog));
    connect("authenticate", G_CALLBACK(&WebKitBrowserPane::on_authenticate));
    connect("web-process-terminated", G_CALLBACK(&WebKitBrowserPane::on_web_process_terminated));
    connect("create", G_CALLBACK(&WebKitBrowserPane::on_create));
    connect("notify::is-web-process-responsive", G_CALLBACK(&WebKitBrowserPane::on_responsive_notify));
    m_view_handlers.push_back(g_signal_connect(view, "context-menu", G_CALLBACK(&on_context_menu), m_encoding.get()));
    connect("button-press-event", G_CALLBACK(&WebKitBrowserPane::on_user_input));
    connect("key-press-event", G_CALLBACK(&WebKitBrowserPane::on_user_input));
    connect("enter-fullscreen", G_CALLBACK(&WebKitBrowserPane::on_enter_fullscreen));
    connect("leave-fullscreen", G_CALLBACK(&WebKitBrowserPane::on_leave_fullscreen));

    m_downloads_settled = m_services.downloads().signal_settled().connect(
        sigc::mem_fun(*this, &WebKitBrowserPane::download_settled));
    m_back_forward_handler = g_signal_connect(webkit_web_view_get_back_forward_list(view), "changed",
                                              G_CALLBACK(&WebKitBrowserPane::on_back_forward_changed), this);
    m_tab_guard.emplace(GTK_WIDGET(view));
}

Gtk::Widget& WebKitBrowserPane::widget()
{
    return *Glib::wrap(GTK_WIDGET(m_view.get()));
}

void WebKitBrowserPane::exec(int command)
{
    if (command < 0 || command >= browser_command_count)
        return; // not one of the ten
    const auto which = static_cast<BrowserCommand>(command);
    if (!run_page_command(m_services, m_view.get(), which))
        go(which);
}

void WebKitBrowserPane::go(BrowserCommand command)
{
    WebKitWebView* view = m_view.get();
    switch (command) {
    case BrowserCommand::Forward:
        if (WebKitBackForwardListItem* item =
                webkit_back_forward_list_get_forward_item(webkit_web_view_get_back_forward_list(view))) {
            m_requested_again = to_string(webkit_back_forward_list_item_get_uri(item));
            webkit_web_view_go_forward(view);
        }
        break;
    case BrowserCommand::Back:
        if (WebKitBackForwardListItem* item =
                webkit_back_forward_list_get_back_item(webkit_web_view_get_back_forward_list(view))) {
            m_requested_again = to_string(webkit_back_forward_list_item_get_uri(item));
            webkit_web_view_go_back(view);
        }
        break;
    case BrowserCommand::Home:
        load(m_addresses.home);
        break;
    case BrowserCommand::Search:
        load(m_addresses.search);
        break;
    case BrowserCommand::Refresh:
        // On an error page this tries the address that failed, not the page.
        if (const gchar* uri = webkit_web_view_get_uri(view)) {
            m_requested_again = uri;
            m_refresh_asked = true;
            webkit_web_view_reload(view);
        }
        break;
    case BrowserCommand::Stop:
        // A page whose script never ends stops only with its process.
        if (!webkit_web_view_get_is_web_process_responsive(view))
            webkit_web_view_terminate_web_process(view);
        else
            webkit_web_view_stop_loading(view);
        break;
    default:
        break;
    }
}

void WebKitBrowserPane::read_page_again(bool resend)
{
    // As Refresh does, except that a posted form goes again only where the
    // user has agreed to it.
    if (const gchar* uri = webkit_web_view_get_uri(m_view.get())) {
        if (resend)
            m_requested_again = uri;
        webkit_web_view_reload(m_view.get());
    }
}

std::string WebKitBrowserPane::url() const
{
    return display_address(m_event_url ? *m_event_url : to_string(webkit_web_view_get_uri(m_view.get())));
}

void WebKitBrowserPane::set_url(const std::string& text)
{
    // A file or folder of this machine, typed as its path, opens.
    if (const std::string path = typed_local_path(text, to_string(g_get_home_dir()));
        !path.empty() && g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
        if (const GCharPtr uri{g_filename_to_uri(path.c_str(), nullptr, nullptr)}) {
            load(uri.get());
            return;
        }
    }
    const TypedAddress typed = read_typed_address(text, m_addresses.search_query);
    switch (typed.kind) {
    case TypedAddress::Kind::Nothing:
        break;
    case TypedAddress::Kind::Load:
        try_https_first(typed);
        load(typed.address);
        break;
    case TypedAddress::Kind::Refuse:
        if (typed.reason == TypedAddress::RefuseReason::UnsupportedScheme) {
            hand_to_desktop(typed.address);
            break;
        }
        // Reported like a navigation, so that the window tells where it was
        // asked to go before the error page settles it.
        raise_before_navigate(typed.address);
        show_error_page(typed.reason == TypedAddress::RefuseReason::Script ? LoadFailure::TypedScript
                        : typed.reason == TypedAddress::RefuseReason::Malformed ? LoadFailure::Malformed
                                                                                : LoadFailure::UnsupportedScheme,
                        typed.address, {});
        break;
    }
}

void WebKitBrowserPane::try_https_first(const TypedAddress& typed)
{
    if (!typed.fallback.empty())
        m_services.https_first.add(typed.address, typed.fallback);
}

void WebKitBrowserPane::load(const std::string& address)
{
    WebKitWebView* view = m_view.get();
    if (!webkit_web_view_get_is_web_process_responsive(view)) {
        // The page's process is stuck (a script that never ends, say) and
        // would never take the load: end it, and load in a new one.
        m_load_after_termination = address;
        webkit_web_view_terminate_web_process(view);
        return;
    }
    // Kept until the engine decides on it: should the process turn out to be
    // stuck before then, the load goes to a new one.
    m_requested_load = address;
    webkit_web_view_load_uri(view, address.c_str());
}

std::string WebKitBrowserPane::status_text() const
{
    return m_status_text;
}

std::string WebKitBrowserPane::caption() const
{
    if (m_event_caption)
        return *m_event_caption;
    std::string title = to_string(webkit_web_view_get_title(m_view.get()));
    return title.empty() ? untitled_caption() : title;
}

int WebKitBrowserPane::font_size() const
{
    return m_font_size;
}

void WebKitBrowserPane::set_font_size(int level)
{
    m_font_size = clamp_text_size_level(level);
    webkit_web_view_set_zoom_level(m_view.get(), text_zoom_factor(m_font_size));
}

bool WebKitBrowserPane::offline() const
{
    return m_offline;
}

void WebKitBrowserPane::set_offline(bool offline)
{
    m_offline = offline;
}

bool WebKitBrowserPane::silent() const
{
    return m_silent;
}

void WebKitBrowserPane::set_silent(bool silent)
{
    m_silent = silent;
}

void WebKitBrowserPane::show_error_page(LoadFailure failure, const std::string& address, const std::string& detail,
                                        ErrorPageFor what)
{
    m_showing_error_page = true;
    const std::string html = error_page_html(failure, address, detail);
    // Shown in place of the address, which stays the page's address: Refresh
    // tries it again. In place of a load that was never let start, the page
    // is based on the address too, so that the engine takes it for the
    // history entry already there when that entry is the address (Refresh,
    // Back, Forward) instead of adding one.
    const char* base = what == ErrorPageFor::RefusedLoad ? address.c_str() : nullptr;
    webkit_web_view_load_alternate_html(m_view.get(), html.c_str(), address.c_str(), base);
}

void WebKitBrowserPane::raise_before_navigate(const std::string& address)
{
    m_event_url = address;
    signal_before_navigate().emit();
    m_event_url.reset();
}

} // namespace vesko
