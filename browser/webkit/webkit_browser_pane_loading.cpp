// A load's course as the engine reports it: start, commit, progress,
// completion of the page and its frames, failure and the error page,
// a load that becomes a download.

#include "browser/webkit/webkit_browser_pane.h"

#include "browser/webkit/pane_callbacks.h"
#include "browser/webkit/load_failures.h"
#include "browser/rules/address_display.h"
#include "browser/rules/address_reading.h"
#include "browser/page/engine_services.h"
#include "browser/rules/error_page.h"
#include "browser/progress.h"
#include "browser/web_process/messages.h"

#include <string>
#include <utility>

namespace vesko {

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
    if (event == WEBKIT_LOAD_COMMITTED) {
        m_services.https_first.end(to_string(webkit_web_view_get_uri(m_view.get())));
        m_encoding->committed();
    }
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    m_loading = false;
    // A reading stopped to read the page again in another encoding: the
    // window hears of the page once, when that reading is done.
    if (m_encoding->take_stopped_reading())
        return;
    // The engine ends a failed load as it ends any other; the error page
    // shown in its place is what finishes it for the window, once.
    if (std::exchange(m_error_page_replaces_load, false))
        return;
    m_showing_error_page = false;
    if (m_download_unsettled) {
        m_ready_after_download = true;
        return;
    }
    // Once the page's bytes have been judged, if it declares no encoding.
    m_encoding->finished([this] {
        // The engine tells of no title where the new page has none: the
        // caption would go on naming the page before.
        if (std::exchange(m_title_held, false) || to_string(webkit_web_view_get_title(m_view.get())).empty())
            raise_title_change();
        raise_document_complete(to_string(webkit_web_view_get_uri(m_view.get())));
    });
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
    // The engine's PDF viewer is a document of its own inside the PDF's page.
    if (!engine_shows_address(address) || address.rfind("webkit-pdfjs-viewer:", 0) == 0)
        return TRUE;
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
    m_encoding->failed();
    // The engine's listing of a folder, refused for the pane's own.
    if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) &&
        show_folder_listing(address)) {
        m_error_page_replaces_load = true;
        return true;
    }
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
            : classify_load_failure(error);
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

} // namespace vesko
