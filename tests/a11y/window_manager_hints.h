#pragma once

#include <string>
#include <vector>

namespace vesko::test {

// What the window manager lets the user do with the top-level window of that
// title (_NET_WM_ALLOWED_ACTIONS, as atom names); empty while it has not
// taken the window on yet.
std::vector<std::string> allowed_actions(const std::string& title);

// The frame the window asks for (_MOTIF_WM_HINTS): its functions and
// decorations, as Motif numbers them.
struct FrameHints {
    unsigned long functions = 0;
    unsigned long decorations = 0;
};
FrameHints frame_hints(const std::string& title);

// The window's state as the window manager keeps it (_NET_WM_STATE).
std::vector<std::string> window_state(const std::string& title);

// Asks the window manager to minimise the window, as its minimise box does,
// then to keep it above the others: once it is kept above (_NET_WM_STATE_ABOVE),
// the window manager has handled the minimising.
bool request_minimise(const std::string& title);

} // namespace vesko::test
