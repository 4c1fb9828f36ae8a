#pragma once

// Internal to browser/: what pages hand over as downloads. Each one asks where
// to go, shows its own window while it comes in, is written under a temporary
// name beside its target, and takes the target's name only when complete; a
// cancelled or failed download, or one still running when the engine goes,
// leaves nothing behind.

#include <sigc++/signal.h>
#include <sigc++/trackable.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <vector>

namespace vesko {

class DownloadWindow;
class PaneDialogs;
class SaveFolder;

class Downloads {
public:
    Downloads(WebKitWebContext* context, PaneDialogs& dialogs, SaveFolder& folder);
    ~Downloads();
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;

    // Downloads not yet done with: running, or ended with a window still open.
    std::size_t count() const { return m_jobs.size(); }
    // The window of a download; null before the user has said where it goes.
    DownloadWindow* window(std::size_t index) const;

    // A download that `view`'s page started has been given its place, or has
    // ended before it was.
    sigc::signal<void(WebKitWebView*)>& signal_settled() { return m_settled; }

    struct Job;

private:
    static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
    void remove_later(Job* job);

    WebKitWebContext* m_context;
    PaneDialogs& m_dialogs;
    SaveFolder& m_folder;
    gulong m_started_handler = 0;
    std::vector<std::unique_ptr<Job>> m_jobs;
    sigc::signal<void(WebKitWebView*)> m_settled;
    sigc::trackable m_alive; // ends callbacks queued on the loop with the downloads
};

} // namespace vesko
