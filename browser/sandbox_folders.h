#pragma once

// Internal to browser/: the folders the engine's sandbox leaves behind.

#include <string>
#include <vector>

namespace vesko {

// For every sandboxed process it starts, the engine makes a folder
// "webkit-PID-N" (PID being the program's own) under ".flatpak" in the
// user's runtime folder (the cache folder where there is none), where desktop
// portals look the process up, and never removes it. These remove the
// program's own folders once their process has ended, and all of them when
// the engine has gone; other programs' folders are left alone, and so are
// folders on the way there that were already present.
class SandboxFolders {
public:
    // Before the engine starts its first process.
    SandboxFolders();
    // After the engine has gone: its processes end with the program.
    ~SandboxFolders();
    SandboxFolders(const SandboxFolders&) = delete;
    SandboxFolders& operator=(const SandboxFolders&) = delete;

    // Removes this program's folders whose process has ended.
    void sweep() const;

private:
    std::vector<std::string> own_folders() const;

    std::string m_parent;              // ".../.flatpak"
    std::vector<std::string> m_made;   // it and its ancestors missing at the start, innermost first
};

} // namespace vesko
