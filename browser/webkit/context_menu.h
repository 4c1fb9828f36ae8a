#pragma once

// The menu the engine builds for a right click on the page, edited before it
// is shown.

#include <webkit2/webkit2.h>

namespace vesko {

// The view's "context-menu" handler: edits the engine's menu and lets the
// engine show it, unless nothing is left of it.
gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event, WebKitHitTestResult* hit,
                         gpointer pane);

// Takes out the items (in submenus too) whose label the engine's catalogue
// leaves untranslated, such as "Copy Link with Highlight", which no stock
// action can make again with a Chinese label, and the separators that leaves
// at an end or doubled.
void keep_chinese_items(WebKitContextMenu* menu);

} // namespace vesko
