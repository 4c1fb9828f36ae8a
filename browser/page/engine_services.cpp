/*
 * Builds the services shared by one engine's panes, relays the end of a web process to the sandbox
 * folders, and keeps each print preview until it is hidden.
 */
#include "browser/page/engine_services.h"

#include "browser/sandbox_folders.h"

namespace vesko {

// Members are built in declaration order, so m_dialogs and save_folder exist before m_downloads
// takes references to them.
EngineServices::EngineServices(WebKitWebContext* context, std::unique_ptr<PaneDialogs> dialogs,
                               const SandboxFolders& sandbox_folders)
    : m_context(context), m_dialogs(std::move(dialogs)), m_sandbox_folders(sandbox_folders),
      m_downloads(context, *m_dialogs, save_folder)
{
}

void EngineServices::web_process_ended() const
{
    m_sandbox_folders.sweep();
}

void EngineServices::add_preview(std::unique_ptr<PrintPreviewWindow> preview)
{
    // Removal is deferred with destroy_later because the hide signal is emitted from inside the
    // preview itself.
    PrintPreviewWindow& added = m_previews.add(std::move(preview));
    // A closed preview goes at once, and with it its temporary file.
    added.signal_hide().connect([this, &added] { m_previews.destroy_later(&added); });
}

} // namespace vesko
