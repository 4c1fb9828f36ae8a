// The pane's side of the engine's signals: each C callback casts its user
// data back to the pane, runs one member, and lets no exception into GLib.

#include "browser/webkit/webkit_browser_pane.h"

#include "browser/rules/address_display.h"
#include "browser/page/engine_services.h"
#include "browser/rules/error_page.h"
#include "browser/webkit/page_encoding.h"
#include "browser/progress.h"
#include "browser/rules/refused_ports.h"
#include "browser/web_process/messages.h"

#include <glibmm/main.h>

#include <cstring>
#include <exception>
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

LoadFailure classify(const GError* error)
{
    if (error->domain == G_RESOLVER_ERROR)
        return LoadFailure::HostNotFound;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
        case G_IO_ERROR_CONNECTION_REFUSED: return LoadFailure::ConnectionRefused;
        case G_IO_ERROR_TIMED_OUT: return LoadFailure::TimedOut;
        case G_IO_ERROR_HOST_NOT_FOUND: return LoadFailure::HostNotFound;
        default: break;
        }
    }
    if (error->domain == G_TLS_ERROR)
        return LoadFailure::Certificate;
    if (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL)
        return LoadFailure::UnsupportedScheme;
    if (error->domain == WEBKIT_POLICY_ERROR && error->code == WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT)
        return LoadFailure::ConnectionRefused;
    // The network process reports most transport failures with its own codes;
    // its message still tells them apart.
    const std::string message = to_string(error->message);
    auto contains = [&](const char* word) { return message.find(word) != std::string::npos; };
    if (contains("resolve") || contains("Resolving") || contains("not known"))
        return LoadFailure::HostNotFound;
    if (contains("refused"))
        return LoadFailure::ConnectionRefused;
    if (contains("timed out") || contains("Timeout"))
        return LoadFailure::TimedOut;
    return LoadFailure::Other;
}

// Runs a member from a C callback without letting an exception unwind into GLib.
template <class F>
void guarded(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        g_warning("browser pane handler: %s", e.what());
    } catch (...) {
        g_warning("browser pane handler: unknown exception");
    }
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
        // Set before the engine goes on: it reads the setting when the page's
        // first bytes arrive.
        if (webkit_response_policy_decision_is_main_frame_main_resource(response_decision))
            choose_page_encoding(webkit_web_view_get_settings(m_view.get()),
                                 to_string(webkit_uri_response_get_uri(response)));
        return false;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return false;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const std::string address = to_string(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    const bool asked_here = std::exchange(m_requested_load, std::string()) == address; // the process is taking loads
    const bool asked_again = std::exchange(m_requested_again, std::string()) == address;

    raise_before_navigate(address);
    m_announced_address = address;
    // A jump to the part already shown changes not even the view's address:
    // it is ready as soon as it has been decided on.
    const WebKitNavigationType kind = webkit_navigation_action_get_navigation_type(action);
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

void WebKitBrowserPane::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self)
{
    guarded([&] { static_cast<WebKitBrowserPane*>(self)->load_changed(event); });
}

void WebKitBrowserPane::load_changed(WebKitLoadEvent event)
{
    if (event == WEBKIT_LOAD_STARTED) {
        m_loading = true;
        m_announced_address.clear();
        m_error_page_replaces_load = false;
        m_download_unsettled = false;
        m_ready_after_download = false;
        return;
    }
    if (event == WEBKIT_LOAD_COMMITTED)
        m_services.https_first.end(to_string(webkit_web_view_get_uri(m_view.get())));
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    m_loading = false;
    // The engine ends a failed load as it ends any other; the error page
    // shown in its place is what finishes it for the window, once.
    if (std::exchange(m_error_page_replaces_load, false))
        return;
    m_showing_error_page = false;
    if (m_download_unsettled) {
        m_ready_after_download = true;
        return;
    }
    raise_document_complete(to_string(webkit_web_view_get_uri(m_view.get())));
}

void WebKitBrowserPane::begin_download(WebKitPolicyDecision* decision, WebKitURIResponse* response)
{
    // The page stays as it was. Until the user has said where the file goes,
    // the status bar tells of the download, not "就绪" for a page that did
    // not change; the load is complete once the download has its window.
    m_download_unsettled = true;
    m_status_text = "正在下载 “" + display_address(to_string(webkit_uri_response_get_uri(response))) + "”";
    signal_status_text_change().emit();
    webkit_policy_decision_download(decision);
}

void WebKitBrowserPane::download_settled(WebKitWebView* view)
{
    if (view != m_view.get() || !std::exchange(m_download_unsettled, false))
        return;
    guarded([&] {
        // The download tells of itself in its own window from now on.
        m_status_text.clear();
        signal_status_text_change().emit();
        if (std::exchange(m_ready_after_download, false))
            raise_document_complete(to_string(webkit_web_view_get_uri(m_view.get())));
    });
}

void WebKitBrowserPane::raise_document_complete(std::string address)
{
    m_event_url = std::move(address);
    signal_document_complete().emit();
    m_event_url.reset();
}

gboolean WebKitBrowserPane::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer self)
{
    // A frame's document is complete (see web_process/frame_reports.cpp); the
    // page's own completion comes later, as the engine's load-finished.
    if (g_strcmp0(webkit_user_message_get_name(message), web_process::frame_complete_message) != 0)
        return FALSE;
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING))
        return TRUE;
    std::string address = g_variant_get_string(parameters, nullptr);
    guarded([&] { static_cast<WebKitBrowserPane*>(self)->raise_document_complete(std::move(address)); });
    return TRUE;
}

gboolean WebKitBrowserPane::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error,
                                           gpointer self)
{
    gboolean handled = FALSE;
    guarded([&] { handled = static_cast<WebKitBrowserPane*>(self)->load_failed(to_string(failing_uri), error); });
    return handled;
}

bool WebKitBrowserPane::load_failed(const std::string& address, const GError* error)
{
    // A stopped or replaced load, or one turned into a download, is no failure.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
        g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD))
        return false;
    if (m_showing_error_page)
        return false; // never an error page for the error page
    // A secure connection the network layer gave up on is, as often as not,
    // a certificate the engine would not accept.
    const LoadFailure failure =
        g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) && g_str_has_prefix(address.c_str(), "https:")
            ? LoadFailure::SecureConnection
            : classify(error);
    // The http load, not the failed try, finishes it for the window.
    if (!fall_back_to_http(address, failure))
        show_error_page(failure, address, to_string(error->message));
    m_error_page_replaces_load = true;
    return true;
}

bool WebKitBrowserPane::fall_back_to_http(const std::string& address, LoadFailure failure)
{
    // A host that cannot be found would not be found over http either.
    if (failure == LoadFailure::HostNotFound) {
        m_services.https_first.end(address);
        return false;
    }
    const std::optional<std::string> http = m_services.https_first.fall_back(address);
    if (!http)
        return false;
    load(*http);
    return true;
}

gboolean WebKitBrowserPane::on_load_failed_with_tls_errors(WebKitWebView*, gchar* failing_uri, GTlsCertificate*,
                                                           GTlsCertificateFlags, gpointer self)
{
    // Never accepted, whatever Silent says: the page is refused and our error
    // page (or, for a typed host name tried over https, its http address)
    // takes its place.
    guarded([&] {
        auto* pane = static_cast<WebKitBrowserPane*>(self);
        const std::string address = to_string(failing_uri);
        if (!pane->fall_back_to_http(address, LoadFailure::Certificate))
            pane->show_error_page(LoadFailure::Certificate, address, {});
        pane->m_error_page_replaces_load = true;
    });
    return TRUE;
}

void WebKitBrowserPane::on_progress_notify(WebKitWebView* view, GParamSpec*, gpointer self)
{
    auto* pane = static_cast<WebKitBrowserPane*>(self);
    // The engine resets its estimate before a navigation has even been
    // decided on; progress is only news while a load is under way.
    if (!pane->m_loading)
        return;
    const double fraction = webkit_web_view_get_estimated_load_progress(view);
    guarded([&] { pane->signal_progress_change().emit(progress_percent(fraction)); });
}

void WebKitBrowserPane::on_title_notify(WebKitWebView* view, GParamSpec*, gpointer self)
{
    auto* pane = static_cast<WebKitBrowserPane*>(self);
    guarded([&] {
        // A page without a title (or one whose title has not come yet) is
        // called by its address.
        std::string title = to_string(webkit_web_view_get_title(view));
        pane->m_event_caption = title.empty() ? display_address(to_string(webkit_web_view_get_uri(view))) : title;
        pane->signal_title_change().emit();
        pane->m_event_caption.reset();
    });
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

void WebKitBrowserPane::on_resource_load_started(WebKitWebView* view, WebKitWebResource* resource,
                                                 WebKitURIRequest* request, gpointer self)
{
    // A frame's new document that fails to come ends no load of the page's,
    // and the engine shows no error page in a frame: without its failure,
    // "正在转向" would stand for good. The page's own failures are the
    // engine's load-failed; its pictures and scripts were never announced.
    auto* pane = static_cast<WebKitBrowserPane*>(self);
    if (pane->m_loading || pane->m_announced_address.empty() ||
        pane->m_announced_address != to_string(webkit_uri_request_get_uri(request)))
        return;
    // Held by the view, which may outlive the pane: the handler finds the
    // pane, if there still is one, through the view.
    g_signal_connect_object(resource, "failed", G_CALLBACK(&WebKitBrowserPane::on_resource_failed), view,
                            G_CONNECT_DEFAULT);
}

void WebKitBrowserPane::on_resource_failed(WebKitWebResource* resource, GError*, gpointer view)
{
    auto* pane = static_cast<WebKitBrowserPane*>(g_object_get_data(G_OBJECT(view), pane_key));
    if (!pane)
        return;
    std::string address = to_string(webkit_web_resource_get_uri(resource));
    guarded([&] { pane->frame_load_failed(address); });
}

void WebKitBrowserPane::frame_load_failed(const std::string& address)
{
    // Gone on to something else meanwhile: that tells of its own end.
    if (m_loading || m_announced_address != address)
        return;
    m_announced_address.clear();
    // A frame's load that became a download is ready once the download has
    // its place.
    if (m_download_unsettled) {
        m_ready_after_download = true;
        return;
    }
    raise_document_complete(address);
}

void WebKitBrowserPane::on_mouse_target_changed(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer self)
{
    auto* pane = static_cast<WebKitBrowserPane*>(self);
    std::string text = webkit_hit_test_result_context_is_link(hit)
                           ? display_address(to_string(webkit_hit_test_result_get_link_uri(hit)))
                           : std::string();
    if (text == pane->m_status_text)
        return;
    pane->m_status_text = std::move(text);
    guarded([&] { pane->signal_status_text_change().emit(); });
}

gboolean WebKitBrowserPane::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self)
{
    auto* pane = static_cast<WebKitBrowserPane*>(self);
    if (!pane->m_silent)
        return FALSE; // the engine's own dialog
    // Answered without showing anything: a confirm or prompt is declined, and a
    // page that asks before being left may be left.
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
        break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
        break;
    default:
        break;
    }
    return TRUE;
}

gboolean WebKitBrowserPane::on_authenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer self)
{
    auto* pane = static_cast<WebKitBrowserPane*>(self);
    if (!pane->m_silent)
        return FALSE;
    // Go on without credentials: the load ends with the server's own page
    // for those who may not enter, and no dialog is shown.
    webkit_authentication_request_authenticate(request, nullptr);
    return TRUE;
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

GtkWidget* WebKitBrowserPane::on_create(WebKitWebView* view, WebKitNavigationAction*, gpointer self)
{
    // A page's request for a window that the engine's popup rules let through
    // is never refused: it opens a separate browser window.
    auto* pane = static_cast<WebKitBrowserPane*>(self);
    auto* created = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(view));
    guarded([&] { pane->m_create_window.emit(created); });
    return GTK_WIDGET(created);
}

void WebKitBrowserPane::on_back_forward_changed(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                                                gpointer self)
{
    guarded([&] { static_cast<WebKitBrowserPane*>(self)->update_command_state(); });
}

void WebKitBrowserPane::update_command_state()
{
    const bool can_forward = webkit_web_view_can_go_forward(m_view.get());
    const bool can_back = webkit_web_view_can_go_back(m_view.get());
    if (can_forward != m_can_go_forward) {
        m_can_go_forward = can_forward;
        signal_command_state_change().emit(0, can_forward ? 1 : 0);
    }
    if (can_back != m_can_go_back) {
        m_can_go_back = can_back;
        signal_command_state_change().emit(1, can_back ? 1 : 0);
    }
}

} // namespace vesko
