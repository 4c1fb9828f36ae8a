#pragma once

// What a pane is told when it is made, and the program's own name. Read by
// the pane, by the engine's windows and dialogs, and by the window
// description, so that each is written once.

#include <string>
#include <string_view>

namespace vesko {

// The program's name: the caption of its windows and of its own dialogs
// until a page gives a window a title.
inline constexpr std::string_view program_caption = "Vesko浏览器";
// The name of the program's icon, which every window of it shows.
inline constexpr std::string_view program_icon_name = "vesko";

// The fixed addresses a pane works with.
struct PaneAddresses {
    std::string initial;      // opened at creation unless empty
    std::string home;         // Home command
    std::string search;       // Search command
    std::string search_query; // typed words are appended to it, encoded
};

} // namespace vesko
