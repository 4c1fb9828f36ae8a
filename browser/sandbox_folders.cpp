/*
 * Removes the engine's per-process sandbox folders that belong to this program, under the runtime
 * folder's ".flatpak". The constructor notes which folders on the way to ".flatpak" are missing,
 * so that the destructor can remove them again once empty. own_folders finds "webkit-<own
 * pid>-<digits>" entries; sweep removes those whose process is gone, and the destructor removes
 * all of them.
 */
#include "browser/sandbox_folders.h"

#include "browser/gobject_ptr.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <unistd.h>

namespace vesko {

namespace {

constexpr const char* info_file = "bwrapinfo.json";

// The sandbox's process as bwrap reports it; 0 while it has not reported yet.
long child_pid(const std::string& folder)
{
    gchar* contents = nullptr;
    const std::string path = folder + "/" + info_file;
    if (!g_file_get_contents(path.c_str(), &contents, nullptr, nullptr))
        return 0;
    const GCharPtr held(contents);
    // A plain search for the key, not a JSON parser; a file without the key, or not yet written,
    // gives 0.
    const char* key = std::strstr(contents, "\"child-pid\"");
    if (!key)
        return 0;
    const char* colon = std::strchr(key, ':');
    return colon ? std::strtol(colon + 1, nullptr, 10) : 0;
}

bool has_ended(long pid)
{
    // Signal 0 only checks that the process exists, and ESRCH means it is gone. Pid 0 or any other
    // failure, such as EPERM, keeps the folder.
    return pid > 0 && kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH;
}

void remove_folder(const std::string& folder)
{
    // The info file goes first because g_rmdir removes only an empty folder; a folder holding
    // anything else stays.
    g_unlink((folder + "/" + info_file).c_str());
    g_rmdir(folder.c_str());
}

} // namespace

SandboxFolders::SandboxFolders()
    : m_parent(std::string(g_get_user_runtime_dir()) + "/.flatpak")
{
    const std::string runtime = g_get_user_runtime_dir();
    // Walks up from ".flatpak" while each folder is missing, stopping at the runtime folder
    // itself.
    for (std::string folder = m_parent; !g_file_test(folder.c_str(), G_FILE_TEST_EXISTS);) {
        m_made.push_back(folder);
        if (folder == runtime)
            break;
        GCharPtr up(g_path_get_dirname(folder.c_str()));
        folder = up.get();
    }
}

SandboxFolders::~SandboxFolders()
{
    for (const std::string& folder : own_folders())
        remove_folder(folder);
    // Only what is empty goes: anything another program put there stays.
    for (const std::string& folder : m_made)
        g_rmdir(folder.c_str());
}

void SandboxFolders::sweep() const
{
    for (const std::string& folder : own_folders()) {
        if (has_ended(child_pid(folder)))
            remove_folder(folder);
    }
}

std::vector<std::string> SandboxFolders::own_folders() const
{
    std::vector<std::string> folders;
    GDir* dir = g_dir_open(m_parent.c_str(), 0, nullptr);
    if (!dir)
        return folders;
    const std::string prefix = "webkit-" + std::to_string(getpid()) + "-";
    while (const char* name = g_dir_read_name(dir)) {
        const std::string_view entry(name);
        // With pid 42, "webkit-42-3" matches, while "webkit-42-" (no digits) and "webkit-421-3" do
        // not.
        if (entry.size() > prefix.size() && entry.starts_with(prefix) &&
            entry.find_first_not_of("0123456789", prefix.size()) == std::string_view::npos)
            folders.push_back(m_parent + "/" + name);
    }
    g_dir_close(dir);
    return folders;
}

} // namespace vesko
