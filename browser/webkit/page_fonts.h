#pragma once

// Internal to browser/: the language a page's text is drawn in where the page
// names none.

typedef struct _WebKitWebView WebKitWebView;

namespace vesko {

// Han characters in a page that names no language take the Simplified
// Chinese forms, as if the page said lang="zh-CN"; the fonts of Latin text
// stay those of an English session. Once for the view's content manager
// (which the separate windows it opens share).
void apply_page_fonts(WebKitWebView* view);

} // namespace vesko
