#pragma once

// Internal to browser/: style sheets of the program's own for a view's pages.

#include <webkit2/webkit2.h>

namespace vesko {

// Adds `css` as a user style sheet to the view's content manager, once per
// manager under `name`: related views share their opener's manager, and
// whatever it holds stays there for every page they show.
inline void add_user_style_once(WebKitWebView* view, const char* name, const char* css)
{
    const GQuark given = g_quark_from_string(name);
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    if (g_object_get_qdata(G_OBJECT(manager), given))
        return;
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(css, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                              WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(manager, sheet);
    webkit_user_style_sheet_unref(sheet);
    g_object_set_qdata(G_OBJECT(manager), given, GINT_TO_POINTER(1));
}

} // namespace vesko
