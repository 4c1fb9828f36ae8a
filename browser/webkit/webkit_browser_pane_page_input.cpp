// What the user's keys and clicks in the page ask of the pane beyond the
// window's commands: a refresh past the caches, finding text, and links
// opened in a new window by Ctrl, Shift or the middle button.

#include "browser/webkit/webkit_browser_pane.h"

#include "browser/page/engine_services.h"
#include "browser/webkit/pane_callbacks.h"
#include "browser/webkit/webkit_page_find.h"

#include <glibmm/main.h>

namespace vesko {

void WebKitBrowserPane::reload_bypassing_cache()
{
    // As Refresh: on an error page, the address that failed.
    WebKitWebView* view = m_view.get();
    if (const gchar* uri = webkit_web_view_get_uri(view)) {
        m_requested_again = uri;
        webkit_web_view_reload_bypass_cache(view);
    }
}

PageFind& WebKitBrowserPane::page_find()
{
    if (!m_find)
        m_find = std::make_unique<WebKitPageFind>(m_view.get());
    return *m_find;
}

bool WebKitBrowserPane::open_link_in_new_window(WebKitPolicyDecision* decision, WebKitNavigationAction* action)
{
    if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED)
        return false;
    const guint button = webkit_navigation_action_get_mouse_button(action);
    const guint modifiers = webkit_navigation_action_get_modifiers(action);
    const bool elsewhere = button == GDK_BUTTON_MIDDLE ||
                           (button == GDK_BUTTON_PRIMARY && (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)));
    if (!elsewhere)
        return false;
    const std::string address = to_string(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    // Other schemes (mailto: and the like) go where a plain click sends them.
    if (!g_str_has_prefix(address.c_str(), "http:") && !g_str_has_prefix(address.c_str(), "https:") &&
        !g_str_has_prefix(address.c_str(), "file:"))
        return false;
    // The page stays. The link opens as the context menu's "open in new
    // window" opens one: the engine makes the window, and the window the
    // program gives every such page shows it.
    webkit_policy_decision_ignore(decision);
    // From the loop: the engine is still inside its decision.
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this, address] {
            guarded([&] {
                m_services.expect_targeted_load(address);
                send_open({address, "_blank"}, false);
            });
        },
        m_alive));
    return true;
}

} // namespace vesko
