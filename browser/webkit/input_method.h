#pragma once

// Internal to browser/: the input method the pane's view types through.

#include <webkit2/webkit2.h>

namespace vesko {

// GTK's input method (the framework the desktop offers, else GTK's own
// choice for the locale) for the page's fields, in place of the engine's own
// wrapper of it, which gets two things wrong:
// - it hands the input method the view's own window, and GTK's X input
//   method (GTK's choice for a Chinese locale without a framework) then makes
//   that window a native X window, on which the engine's shared-memory frames
//   are never drawn again: the page freezes at the first key typed into it;
// - it gives the caret to the input method in the toplevel window's
//   coordinates, the page's scroll counted in, against the view's own window:
//   the candidate list of a framework stood below and right of the caret by
//   the view's place in its window and by the page's scroll.
// Here the input method works in the view's toplevel window, where the
// engine's caret belongs once the page's scroll is taken out.
// The view holds the returned reference.
WebKitInputMethodContext* new_input_method_context(WebKitWebView* view);

} // namespace vesko
