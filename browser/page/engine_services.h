#pragma once

// Internal to browser/: what every pane of one engine uses — the engine
// context, the dialogs, the page setup chosen for this run, the downloads and
// the print previews. The engine owns it; panes use it and own nothing of it.

#include "browser/downloads/downloads.h"
#include "browser/rules/https_first.h"
#include "browser/owned_windows.h"
#include "browser/pane_dialogs.h"
#include "browser/page/print_preview.h"
#include "browser/downloads/save_folder.h"

#include <webkit2/webkit2.h>

#include <memory>

namespace vesko {

class SandboxFolders;

class EngineServices {
public:
    EngineServices(WebKitWebContext* context, std::unique_ptr<PaneDialogs> dialogs,
                   const SandboxFolders& sandbox_folders);
    EngineServices(const EngineServices&) = delete;
    EngineServices& operator=(const EngineServices&) = delete;

    WebKitWebContext* context() const { return m_context; }
    PaneDialogs& dialogs() { return *m_dialogs; }

    // Kept for the rest of the run, never saved.
    Glib::RefPtr<Gtk::PageSetup> page_setup;
    Glib::RefPtr<Gtk::PrintSettings> print_settings;
    SaveFolder save_folder;
    HttpsFirstTries https_first;

    // Kept until the user closes it.
    void add_preview(std::unique_ptr<PrintPreviewWindow> preview);
    std::size_t preview_count() const { return m_previews.size(); }
    PrintPreviewWindow* preview(std::size_t index) { return m_previews.at(index); }

    Downloads& downloads() { return m_downloads; }

    // Open in new window asked for `address` by name: the window that takes
    // that load comes to the front (once).
    void expect_targeted_load(const std::string& address) { m_targeted_load = comparable_address(address); }
    bool expects_targeted_load(const std::string& address) const
    {
        return !m_targeted_load.empty() && comparable_address(address) == m_targeted_load;
    }
    bool take_targeted_load(const std::string& address)
    {
        if (m_targeted_load.empty() || comparable_address(address) != m_targeted_load)
            return false;
        m_targeted_load.clear();
        return true;
    }

    // A web process has ended: the sandbox's folder for it goes.
    void web_process_ended() const;

private:
    WebKitWebContext* m_context;
    std::unique_ptr<PaneDialogs> m_dialogs;
    const SandboxFolders& m_sandbox_folders;
    std::string m_targeted_load;
    Downloads m_downloads;
    OwnedWindows<PrintPreviewWindow> m_previews; // last: their Print still reaches the dialogs
};

} // namespace vesko
