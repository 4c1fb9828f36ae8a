#pragma once

// A look inside a real pane, for engine tests: what a user would see on the
// page, and ways to make the engine fail on purpose. Not part of the program.

#include "browser/browser_pane.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vesko::probe {

// Runs a script in the page and returns its result as text (numbers and
// booleans converted as JavaScript would); nothing on error or timeout.
std::optional<std::string> evaluate(BrowserPane& pane, const std::string& script,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Ends the pane's web process, as a crash would.
void terminate_web_process(BrowserPane& pane);

// The title of the page as the engine has it.
std::string page_title(BrowserPane& pane);

// True while the engine is loading.
bool is_loading(BrowserPane& pane);

// True when the pane shows a document that Save As and Print can take.
bool has_document(BrowserPane& pane);

// The engine's current text zoom factor.
double zoom_level(BrowserPane& pane);

// Sets *freed once the pane's web view has been finalized.
void watch_view_freed(BrowserPane& pane, bool* freed);

// How many pages the engine's history holds behind and ahead of the current one.
struct HistoryLengths {
    unsigned back = 0;
    unsigned forward = 0;
};
HistoryLengths history_lengths(BrowserPane& pane);

// How many full collections of the script heap the pane's web process has
// run for pages left behind; nothing when the process does not answer (the
// module that runs them is not loaded there).
std::optional<unsigned> web_process_collections(BrowserPane& pane);

// Right-clicks the page at (x, y) and returns the labels of the menu the
// engine builds for it, without showing it; empty when no menu comes within
// the timeout.
std::vector<std::string> context_menu_labels(BrowserPane& pane, int x, int y,
                                             std::chrono::milliseconds timeout = std::chrono::seconds(10));

// One item of a context submenu: its label as shown, and the state of its action as
// text ("true"/"false" for a check item; for a choice among several, the
// value chosen).
struct MenuEntry {
    std::string label;
    std::string state;
};

// Right-clicks the page at (x, y), finds the submenu labelled `submenu` in
// the menu the engine builds, and returns its items; where `activate` names
// one of them, activates it (with `parameter` as its target, if not empty)
// as a click on it would. Nothing is shown.
std::vector<MenuEntry> context_submenu(BrowserPane& pane, int x, int y, const std::string& submenu,
                                       const std::string& activate = {}, const std::string& parameter = {});

// Trusts the certificate (PEM) for that host name, on the pane's engine only.
void trust_certificate_for_host(BrowserPane& pane, const std::string& pem, const std::string& host);

// Sends every load of the pane's engine through the proxy ("http://HOST:PORT").
void use_proxy(BrowserPane& pane, const std::string& proxy);

} // namespace vesko::probe
