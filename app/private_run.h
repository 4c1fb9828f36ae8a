#pragma once

#include <string>

namespace vesko {

// What the toolkit and the engine's libraries would otherwise leave in the
// user's folders during a run — GSettings, the recent-files list, GStreamer's
// plugin registry, Mesa's shader cache — kept in memory or in a temporary
// folder of the run's own, which goes with the run.
class PrivateRun {
public:
    // Before the toolkit starts: the environment is changed here, which is
    // only safe while the program has one thread.
    PrivateRun();
    ~PrivateRun();
    PrivateRun(const PrivateRun&) = delete;
    PrivateRun& operator=(const PrivateRun&) = delete;

    // Once the toolkit has its settings, before any dialog is shown.
    static void keep_recent_files_off_disk();

    // The run's own folder; empty when none could be made.
    const std::string& folder() const { return m_folder; }

private:
    std::string m_folder;
};

} // namespace vesko
