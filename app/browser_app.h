#pragma once

#include "browser/web_engine.h"
#include "mainwindow/main_window.h"
#include "mainwindow/window_description.h"

#include <string>

namespace vesko {

// The addresses of the window description: Home, Search and the search query.
PaneAddresses described_addresses();

// Makes the Main window's pane on the engine with these addresses, opening
// the address the window asks for first. The program and the tests that run
// the window on the real engine make their panes with it.
MainWindow::PaneFactory engine_pane_factory(WebEngine& engine, PaneAddresses addresses);

// Starts the browser with its Main window opening `initial_address` and
// returns when the Main window has gone. Separate browser windows that pages
// opened do not keep it running.
int run_browser(const std::string& initial_address);

} // namespace vesko
