#pragma once

// The page commands, with no toolkit in sight, so that the window
// description's tables can name them.

namespace vesko {

// The ten page commands, numbered as BrowserPane::exec(int) takes them.
enum class BrowserCommand : int {
    Forward = 0,
    Back = 1,
    Home = 2,
    Search = 3,
    Refresh = 4,
    Stop = 5,
    SaveAs = 6,
    Print = 7,
    PrintPreview = 8,
    PageSetup = 9,
};

inline constexpr int browser_command_count = 10;

} // namespace vesko
