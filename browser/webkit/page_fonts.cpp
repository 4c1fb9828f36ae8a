#include "browser/webkit/page_fonts.h"

#include <webkit2/webkit2.h>

namespace vesko {

// The engine matches a page's font families in the process's language, which
// the Chinese session makes English (chinese_session.cpp), but a character
// those fonts lack in the language of its text: a document that names none
// is given Chinese here, so its Han characters take the SC font and forms,
// while a page or element that names its language keeps it.
void apply_page_fonts(WebKitWebView* view)
{
    static const GQuark given = g_quark_from_static_string("vesko-page-fonts");
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    if (g_object_get_qdata(G_OBJECT(manager), given))
        return;
    WebKitUserStyleSheet* sheet =
        webkit_user_style_sheet_new(":root:not([lang]) { -webkit-locale: \"zh-CN\" }",
                                    WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(manager, sheet);
    webkit_user_style_sheet_unref(sheet);
    g_object_set_qdata(G_OBJECT(manager), given, GINT_TO_POINTER(1));
}

} // namespace vesko
