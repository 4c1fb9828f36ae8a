// The pane's part in deciding on navigations: what may load, what is
// refused with an error page, what is saved instead of shown.

#include "browser/webkit/webkit_browser_pane.h"

#include "browser/webkit/pane_callbacks.h"
#include "browser/rules/address_display.h"
#include "browser/rules/address_reading.h"
#include "browser/rules/refused_ports.h"

#include <glibmm/main.h>

#include <cstring>
#include <optional>
#include <utility>

namespace vesko {

namespace {

// Schemes whose pages come from this machine and so load while offline.
bool is_local_scheme(const std::string& uri)
{
    for (const char* scheme : {"about:", "data:", "file:", "blob:"}) {
        if (g_ascii_strncasecmp(uri.c_str(), scheme, std::strlen(scheme)) == 0)
            return true;
    }
    return false;
}

} // namespace

void WebKitBrowserPane::on_responsive_notify(WebKitWebView* view, GParamSpec*, gpointer self)
{
    auto* pane = static_cast<WebKitBrowserPane*>(self);
    if (webkit_web_view_get_is_web_process_responsive(view) || pane->m_requested_load.empty())
        return;
    pane->m_load_after_termination = std::exchange(pane->m_requested_load, std::string());
    webkit_web_view_terminate_web_process(view);
}

gboolean WebKitBrowserPane::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                             WebKitPolicyDecisionType type, gpointer self)
{
    gboolean handled = FALSE;
    guarded([&] { handled = static_cast<WebKitBrowserPane*>(self)->decide_policy(decision, type); });
    return handled;
}

bool WebKitBrowserPane::decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // What the engine cannot show, or what the server hands over as an
        // attachment, is saved instead.
        auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
        SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
        const char* disposition = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
        const bool attachment = disposition && g_ascii_strncasecmp(disposition, "attachment", 10) == 0;
        if (attachment || !webkit_response_policy_decision_is_mime_type_supported(response_decision)) {
            begin_download(decision, response);
            return true;
        }
        // A folder of this machine is shown as the pane's own listing.
        if (webkit_response_policy_decision_is_main_frame_main_resource(response_decision) &&
            refuse_folder_listing(decision, response))
            return true;
        // Before the engine goes on: it reads the default encoding when the
        // page's first bytes arrive.
        if (webkit_response_policy_decision_is_main_frame_main_resource(response_decision))
            m_encoding->response(response);
        return false;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return false;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && open_link_in_new_window(decision, action))
        return true;
    const std::string address = to_string(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    // mailto:, ftp: and the like are the desktop's, and the page stays; only
    // at the user's click, so that no page starts programs by itself.
    if (!engine_shows_address(address)) {
        webkit_policy_decision_ignore(decision);
        if (webkit_navigation_action_is_user_gesture(action))
            Glib::signal_idle().connect_once(
                sigc::track_obj([this, address] { guarded([&] { hand_to_desktop(address); }); }, m_alive));
        return true;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return false;
    const bool asked_here = std::exchange(m_requested_load, std::string()) == address; // the process is taking loads
    const bool asked_again = std::exchange(m_requested_again, std::string()) == address;
    const bool refreshing = std::exchange(m_refresh_asked, false);
    const WebKitNavigationType kind = webkit_navigation_action_get_navigation_type(action);
    // The answer to a posted form is never posted again, by Refresh or by the
    // page's own script: a second order or message is too easily sent by
    // mistake. Back and Forward show it from the cache, as they did.
    if (kind == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED && (refreshing || !asked_again)) {
        webkit_policy_decision_ignore(decision);
        m_status_text = "此网页是提交表单的结果，为免重复提交，没有再次发送";
        signal_status_text_change().emit();
        return true;
    }

    m_encoding->navigation(address, g_strcmp0(webkit_uri_request_get_http_method(
                                                  webkit_navigation_action_get_request(action)),
                                              SOUP_METHOD_POST) == 0);
    raise_before_navigate(address);
    m_announced_address = address;
    // A jump to the part already shown changes not even the view's address:
    // it is ready as soon as it has been decided on.
    if (address.find('#') != std::string::npos && address == to_string(webkit_web_view_get_uri(m_view.get())) &&
        kind != WEBKIT_NAVIGATION_TYPE_RELOAD && kind != WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED &&
        kind != WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED)
        Glib::signal_idle().connect_once(sigc::track_obj(
            [this, address] {
                if (m_loading || m_announced_address != address)
                    return;
                m_announced_address.clear();
                guarded([&] { raise_document_complete(address); });
            },
            m_alive));

    // Offline, nothing goes to the network. An address typed or opened here
    // with a port the engine will not connect to, or its error page gone to
    // again by Back, Forward or Refresh, would leave a blank page under the
    // old one's picture and no failure to tell of: the refusal is told as the
    // engine's own would be. (A frame's navigation also comes
    // here, and the engine gives no way to tell it from the page's: a page's
    // own links to such ports are left to the engine.)
    std::optional<LoadFailure> refused;
    if (m_offline && !is_local_scheme(address))
        refused = LoadFailure::Offline;
    else if ((asked_here || asked_again) && uses_refused_port(address))
        refused = LoadFailure::ConnectionRefused;
    if (refused && !m_showing_error_page) {
        webkit_policy_decision_ignore(decision);
        // Shown from the loop: the engine is still inside its decision.
        Glib::signal_idle().connect_once(
            sigc::track_obj([this, address, failure = *refused] {
                show_error_page(failure, address, {}, ErrorPageFor::RefusedLoad);
            }, m_alive));
        return true;
    }
    return false;
}

void WebKitBrowserPane::hand_to_desktop(const std::string& address)
{
    // GIO's own launch, which tells at once whether a program took the
    // address (GTK's call may hand it on and report success regardless).
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_view.get()));
    const GObjectPtr<GdkAppLaunchContext> context =
        GObjectPtr<GdkAppLaunchContext>::adopt(gdk_display_get_app_launch_context(display));
    gdk_app_launch_context_set_timestamp(context.get(), gtk_get_current_event_time());
    if (g_app_info_launch_default_for_uri(address.c_str(), G_APP_LAUNCH_CONTEXT(context.get()), nullptr))
        return;
    // Said over the link's own address, which the pointer still shows.
    m_hovered_link = display_address(address);
    m_status_text = "没有可以打开 “" + m_hovered_link + "” 的程序";
    signal_status_text_change().emit();
}

void WebKitBrowserPane::on_uri_notify(WebKitWebView* view, GParamSpec*, gpointer self)
{
    // A navigation to a part of the same document (a link to "#part", Back or
    // Forward between parts) loads nothing: the engine only moves the view
    // and its address. Without this, "正在转向" would stand for good.
    auto* pane = static_cast<WebKitBrowserPane*>(self);
    std::string address = to_string(webkit_web_view_get_uri(view));
    if (pane->m_loading || webkit_web_view_is_loading(view) || pane->m_announced_address.empty() ||
        address != pane->m_announced_address)
        return;
    pane->m_announced_address.clear();
    guarded([&] { pane->raise_document_complete(std::move(address)); });
}

} // namespace vesko
