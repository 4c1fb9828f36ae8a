// Windows and processes: a page's request for a window, loads sent to a
// window or frame by name, and the page's process ending.

#include "browser/webkit/webkit_browser_pane.h"

#include "browser/webkit/pane_callbacks.h"
#include "browser/page/engine_services.h"
#include "browser/rules/address_reading.h"

#include <glibmm/main.h>

#include <optional>
#include <utility>

namespace vesko {

void WebKitBrowserPane::navigate_in_target(const std::string& address, const std::string& target_name)
{
    const TypedAddress typed = read_typed_address(address, m_addresses.search_query);
    switch (typed.kind) {
    case TypedAddress::Kind::Nothing:
        open_in_target("about:blank", target_name);
        break;
    case TypedAddress::Kind::Load:
        try_https_first(typed);
        open_in_target(typed.address, target_name);
        break;
    case TypedAddress::Kind::Refuse:
        if (typed.reason == TypedAddress::RefuseReason::UnsupportedScheme) {
            hand_to_desktop(typed.address);
            break;
        }
        // Never handed to a window by name: a script address would run in
        // whatever page bears it.
        m_services.dialogs().tell_failure(nullptr, "无法打开该地址：" + typed.address);
        break;
    }
}

void WebKitBrowserPane::open_in_target(const std::string& address, const std::string& target_name)
{
    m_services.expect_targeted_load(address);
    // The open runs in the page: a page whose script never ends would never
    // run it, and the window would never come.
    if (!webkit_web_view_get_is_web_process_responsive(m_view.get()))
        end_stuck_process_then_open({address, target_name});
    else
        send_open({address, target_name}, true);
}

void WebKitBrowserPane::send_open(const TargetedOpen& open, bool watched)
{
    // The engine's own targeting finds a frame or window of that name, or
    // opens a new one. The call runs in a world of ours, where the page's
    // scripts cannot replace window.open, and the address and the name travel
    // as values, never as script text.
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&arguments, "{sv}", "address", g_variant_new_string(open.address.c_str()));
    g_variant_builder_add(&arguments, "{sv}", "name", g_variant_new_string(open.target_name.c_str()));
    static constexpr const char* body = "window.open(address, name); return true;";
    // The engine copies the values before it returns; the reference is ours.
    const GVariantPtr values(g_variant_ref_sink(g_variant_builder_end(&arguments)));
    const unsigned serial = ++m_open_serial;
    m_open_watch.disconnect();
    m_unanswered_open.reset();
    if (watched) {
        m_unanswered_open = open;
        // Longer than the engine waits before it calls a page unresponsive.
        static constexpr unsigned answer_bound_ms = 5000;
        m_open_watch = Glib::signal_timeout().connect(
            [this] {
                if (std::optional<TargetedOpen> unanswered = std::exchange(m_unanswered_open, std::nullopt))
                    end_stuck_process_then_open(*unanswered);
                return false;
            },
            answer_bound_ms);
    }
    webkit_web_view_call_async_javascript_function(m_view.get(), body, -1, values.get(), "vesko-targeting", nullptr,
                                                   nullptr, &WebKitBrowserPane::on_open_answered,
                                                   GUINT_TO_POINTER(serial));
}

void WebKitBrowserPane::on_open_answered(GObject* view, GAsyncResult* result, gpointer serial)
{
    GError* error = nullptr;
    if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error))
        g_object_unref(value);
    g_clear_error(&error);
    // The pane may have gone meanwhile; the view says whose it is.
    auto* pane = static_cast<WebKitBrowserPane*>(g_object_get_data(view, pane_key));
    if (pane && pane->m_open_serial == GPOINTER_TO_UINT(serial)) {
        pane->m_open_watch.disconnect();
        pane->m_unanswered_open.reset();
    }
}

void WebKitBrowserPane::end_stuck_process_then_open(const TargetedOpen& open)
{
    // As Stop does for such a page: the page is lost with its process, and
    // the window opens from the page that takes its place.
    m_open_after_termination = open;
    webkit_web_view_terminate_web_process(m_view.get());
}

void WebKitBrowserPane::drop_window_name()
{
    // The engine closes a page after the window has gone, and until then a
    // page's window.open() by name still finds it: the load would go to a
    // page nobody sees, and Open in new window would seem to do nothing.
    // Sent before the view is let go of, so it runs before the page closes.
    webkit_web_view_evaluate_javascript(m_view.get(), "window.name = ''; true", -1, "vesko-targeting", nullptr,
                                        nullptr, nullptr, nullptr);
}

void WebKitBrowserPane::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer self)
{
    auto* pane = static_cast<WebKitBrowserPane*>(self);
    std::string address = to_string(webkit_web_view_get_uri(view));
    pane->m_loading = false;
    // Ended on purpose to load something else: that load, not the crash page.
    std::string next = std::exchange(pane->m_load_after_termination, std::string());
    // An open the ended process was given, or was ended for, goes to the new one.
    std::optional<TargetedOpen> open = std::exchange(pane->m_open_after_termination, std::nullopt);
    if (!open)
        open = std::exchange(pane->m_unanswered_open, std::nullopt);
    pane->m_unanswered_open.reset();
    pane->m_open_watch.disconnect();
    // The engine is still tidying up after its process; the next page is
    // loaded from the loop, in a new process.
    Glib::signal_idle().connect_once(sigc::track_obj(
        [pane, address, next, open] {
            guarded([&] {
                pane->m_services.web_process_ended();
                pane->m_showing_error_page = false;
                if (!next.empty())
                    webkit_web_view_load_uri(pane->m_view.get(), next.c_str());
                else
                    pane->show_error_page(LoadFailure::ProcessGone, address, {});
                // Not watched: the new process may take a while to start.
                if (open)
                    pane->send_open(*open, false);
            });
        },
        pane->m_alive));
}

gboolean WebKitBrowserPane::on_user_input(GtkWidget*, GdkEvent*, gpointer self)
{
    ++static_cast<WebKitBrowserPane*>(self)->m_input_serial;
    return FALSE;
}

GtkWidget* WebKitBrowserPane::on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self)
{
    // A page's request for a window that the engine's popup rules let through
    // opens a separate browser window; at the user's click or key, one for
    // each, as other browsers allow: a handler that opens twenty windows
    // opens one. Open in new window is the user's own and always opens.
    auto* pane = static_cast<WebKitBrowserPane*>(self);
    const std::string address = to_string(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    if (webkit_navigation_action_is_user_gesture(action) && !pane->m_services.expects_targeted_load(address)) {
        if (pane->m_input_serial == pane->m_window_input_serial) {
            pane->m_status_text = "已阻止此网页多开的窗口";
            guarded([&] { pane->signal_status_text_change().emit(); });
            return nullptr;
        }
        pane->m_window_input_serial = pane->m_input_serial;
    }
    auto* created = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(view));
    guarded([&] { pane->m_create_window.emit(created); });
    return GTK_WIDGET(created);
}

} // namespace vesko
