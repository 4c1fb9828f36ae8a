#pragma once

// The menu the engine builds for a right click on the page, edited before it
// is shown.

#include <webkit2/webkit2.h>

namespace vesko {

class PageEncoding;

// The view's "context-menu" handler, connected with the page's PageEncoding:
// edits the engine's menu, adds the encoding submenu for the page itself, and
// lets the engine show it, unless nothing is left of it.
gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event, WebKitHitTestResult* hit,
                         gpointer encoding);

// Appends 编码: 自动检测 (checked while the choice is the program's), then
// the encodings offered, the one the page is read in shown as chosen.
void add_encoding_menu(WebKitContextMenu* menu, PageEncoding& encoding);

// Takes out the items (in submenus too) whose label the engine's catalogue
// leaves untranslated, such as "Copy Link with Highlight", which no stock
// action can make again with a Chinese label, and the separators that leaves
// at an end or doubled.
void keep_chinese_items(WebKitContextMenu* menu);

} // namespace vesko
