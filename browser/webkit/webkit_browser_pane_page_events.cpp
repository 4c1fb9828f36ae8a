// What the page tells while it is shown: its title, the link under the
// pointer, its dialogs and requests for credentials, the history's state.

#include "browser/webkit/webkit_browser_pane.h"

#include "browser/webkit/pane_callbacks.h"
#include "browser/rules/address_display.h"

#include <utility>

namespace vesko {

void WebKitBrowserPane::on_title_notify(WebKitWebView*, GParamSpec*, gpointer self)
{
    auto* pane = static_cast<WebKitBrowserPane*>(self);
    // A title beyond ASCII may read wrong until the page's encoding is
    // settled: the caption waits, rather than show it garbled for a moment.
    const char* title = webkit_web_view_get_title(pane->m_view.get());
    if (pane->m_encoding->may_read_again() && title && !g_str_is_ascii(title)) {
        pane->m_title_held = true;
        return;
    }
    guarded([&] { pane->raise_title_change(); });
}

void WebKitBrowserPane::raise_title_change()
{
    m_event_caption = caption();
    signal_title_change().emit();
    m_event_caption.reset();
}

// A page without a title (or one whose title has not come yet) is called by
// its address; a PDF, which the engine's own viewer shows, by its file's name.
std::string WebKitBrowserPane::untitled_caption() const
{
    const std::string address = to_string(webkit_web_view_get_uri(m_view.get()));
    WebKitWebResource* resource = webkit_web_view_get_main_resource(m_view.get());
    WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
    if (response && g_strcmp0(webkit_uri_response_get_mime_type(response), "application/pdf") == 0)
        if (std::string name = display_file_name(address); !name.empty())
            return name;
    return display_address(address);
}

void WebKitBrowserPane::on_mouse_target_changed(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer self)
{
    auto* pane = static_cast<WebKitBrowserPane*>(self);
    std::string text = webkit_hit_test_result_context_is_link(hit)
                           ? display_address(to_string(webkit_hit_test_result_get_link_uri(hit)))
                           : std::string();
    // Only a change of link is news: what the status bar said meanwhile (a
    // link that nothing could open, say) stays until the pointer moves on.
    if (text == pane->m_hovered_link)
        return;
    pane->m_hovered_link = text;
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

// The window gives the page the whole screen, without its bars; the engine
// then makes the window fill the screen (and gives it back) itself.
gboolean WebKitBrowserPane::on_enter_fullscreen(WebKitWebView*, gpointer self)
{
    guarded([&] { static_cast<WebKitBrowserPane*>(self)->signal_page_fullscreen().emit(true); });
    return FALSE;
}

gboolean WebKitBrowserPane::on_leave_fullscreen(WebKitWebView*, gpointer self)
{
    guarded([&] { static_cast<WebKitBrowserPane*>(self)->signal_page_fullscreen().emit(false); });
    return FALSE;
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
