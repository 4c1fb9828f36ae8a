#pragma once

// The parts of the module the engine loads into each web process; each
// connects itself to the extension once, when the module is loaded.

#include <webkit2/webkit-web-extension.h>

namespace vesko::web_process {

// Frees the pages the user has left (memory_reducer.cpp).
void start_memory_reducer(WebKitWebExtension* extension);

// Tells the page's view when each of its frames has loaded (frame_reports.cpp).
void start_frame_reports(WebKitWebExtension* extension);

} // namespace vesko::web_process
