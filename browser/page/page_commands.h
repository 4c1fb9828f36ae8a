#pragma once

// Internal to browser/: Save As, Print, Print Preview and Page Setup for a
// web view. Each does nothing where the view holds no document.

#include "browser/browser_command.h"

#include <webkit2/webkit2.h>

#include <string>

namespace vesko {

class EngineServices;

bool has_document(WebKitWebView* view);

void save_page_as(EngineServices& services, WebKitWebView* view);
void print_page(EngineServices& services, WebKitWebView* view);
void preview_page(EngineServices& services, WebKitWebView* view);
void set_up_page(EngineServices& services, WebKitWebView* view);

// Runs Save As, Print, Print Preview or Page Setup; false for any other command.
bool run_page_command(EngineServices& services, WebKitWebView* view, BrowserCommand command);

} // namespace vesko
