#include "browser/engine_services.h"

namespace vesko {

EngineServices::EngineServices(WebKitWebContext* context, std::unique_ptr<PaneDialogs> dialogs)
    : m_context(context), m_dialogs(std::move(dialogs)), m_downloads(context, *m_dialogs, save_folder)
{
}

void EngineServices::add_preview(std::unique_ptr<PrintPreviewWindow> preview)
{
    PrintPreviewWindow& added = m_previews.add(std::move(preview));
    // A closed preview goes at once, and with it its temporary file.
    added.signal_hide().connect([this, &added] { m_previews.destroy_later(&added); });
}

} // namespace vesko
