/*
 * Scans /proc for live processes whose first argument ends with a given program name and that
 * descend from the current process. processes_below_us reads the parent and state of each numeric
 * entry from its stat file and argv[0] from its cmdline, building a child-to-parent map, then
 * keeps only those matches whose chain of parents reaches getpid(). web_process_pids applies this
 * to WebKitWebProcess.
 */
#include "tests/support/web_processes.h"

#include <glib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

namespace vesko::test {

namespace {

// "pid (command) state ppid ...": the command may hold anything, so read from
// its closing parenthesis. False for a process that has ended.
bool read_parent(const std::string& pid_name, pid_t& ppid)
{
    // A process that ended before this read leaves stat empty, so no ')' is found and the result
    // is false.
    std::ifstream stat_file("/proc/" + pid_name + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    long parent = 0;
    rest >> state >> parent;
    ppid = static_cast<pid_t>(parent);
    // A state of Z or X counts as ended.
    return state != "Z" && state != "X";
}

bool runs(const std::string& pid_name, std::string_view program)
{
    std::ifstream cmdline_file("/proc/" + pid_name + "/cmdline");
    std::string argv0;
    // argv[0] ends at the first NUL, and the name matches as a suffix, so
    // "/usr/lib/x/WebKitWebProcess" matches "WebKitWebProcess".
    std::getline(cmdline_file, argv0, '\0');
    return argv0.size() >= program.size() &&
           argv0.compare(argv0.size() - program.size(), program.size(), program) == 0;
}

bool descends_from(pid_t pid, pid_t ancestor, const std::map<pid_t, pid_t>& parent)
{
    // The climb stops after 16 steps, at pid 1, or at a parent missing from the map; the process
    // itself is never counted as its own ancestor.
    for (int depth = 0; depth < 16 && pid > 1; ++depth) {
        auto it = parent.find(pid);
        if (it == parent.end())
            return false;
        pid = it->second;
        if (pid == ancestor)
            return true;
    }
    return false;
}

} // namespace

std::vector<pid_t> web_process_pids()
{
    return processes_below_us("WebKitWebProcess");
}

std::vector<pid_t> processes_below_us(std::string_view program)
{
    std::map<pid_t, pid_t> parent;
    std::vector<pid_t> web;
    GDir* proc = g_dir_open("/proc", 0, nullptr);
    if (!proc)
        return web;
    while (const char* name = g_dir_read_name(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(name, &end, 10);
        pid_t ppid = 0;
        // Entries that are not all digits, such as "self", and processes that have ended are left
        // out.
        if (*end != '\0' || pid <= 0 || !read_parent(name, ppid))
            continue;
        parent[static_cast<pid_t>(pid)] = ppid;
        if (runs(name, program))
            web.push_back(static_cast<pid_t>(pid));
    }
    g_dir_close(proc);
    // Filtering waits until the map is complete, since a parent may be listed after its child.
    std::erase_if(web, [&](pid_t pid) { return !descends_from(pid, getpid(), parent); });
    return web;
}

} // namespace vesko::test
