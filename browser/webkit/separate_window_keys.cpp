// The page's keys in a separate window: the Main window's, without its menus
// and status bar, plus Ctrl+W, which closes the window.

#include "browser/webkit/separate_window.h"

namespace vesko {

void SeparateWindow::on_page_key(PageKey key)
{
    BrowserPane& pane = *m_pane;
    switch (key) {
    case PageKey::Refresh:
        pane.exec(BrowserCommand::Refresh);
        break;
    case PageKey::RefreshBypassingCache:
        pane.reload_bypassing_cache();
        break;
    case PageKey::Back:
        pane.exec(BrowserCommand::Back);
        break;
    case PageKey::Forward:
        pane.exec(BrowserCommand::Forward);
        break;
    case PageKey::Home:
        pane.exec(BrowserCommand::Home);
        break;
    case PageKey::FocusAddress:
        m_address_line.grab_focus();
        m_address_line.select_region(0, -1);
        break;
    case PageKey::Find:
        find_box().open();
        break;
    case PageKey::FindNext:
    case PageKey::FindPrevious:
        find_box().find_next(key == PageKey::FindPrevious);
        break;
    case PageKey::TextSizeUp:
    case PageKey::TextSizeDown:
        // The pane keeps the level within its five.
        pane.set_font_size(pane.font_size() + (key == PageKey::TextSizeUp ? 1 : -1));
        break;
    case PageKey::CloseWindow:
        close_window();
        break;
    }
}

FindBox& SeparateWindow::find_box()
{
    if (!m_find_box)
        m_find_box = std::make_unique<FindBox>(*this, m_pane->widget(), m_pane->page_find());
    return *m_find_box;
}

} // namespace vesko
