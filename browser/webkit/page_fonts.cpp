#include "browser/webkit/page_fonts.h"

#include "browser/page/user_style.h"

namespace vesko {

// The engine matches a page's font families in the process's language, which
// the Chinese session makes English (chinese_session.cpp), but a character
// those fonts lack in the language of its text: a document that names none
// is given Chinese here, so its Han characters take the SC font and forms,
// while a page or element that names its language keeps it.
void apply_page_fonts(WebKitWebView* view)
{
    add_user_style_once(view, "vesko-page-fonts", ":root:not([lang]) { -webkit-locale: \"zh-CN\" }");
}

} // namespace vesko
