/*
 * Turns the page's keys into window actions through a fixed table, and carries out the actions
 * only those keys reach: run_action sends StepTextSize, FocusAddressBox and Find here. A key
 * missing from the table yields the empty action, which run_action ignores.
 */
#include "mainwindow/page_keys.h"

#include "mainwindow/main_window.h"

#include <algorithm>
#include <array>

namespace vesko {

namespace {

namespace act = description::act;

struct KeyAction {
    PageKey key;
    description::Action action;
};

// Searched front to back by page_key_action, so only a key's first row counts.
constexpr std::array<KeyAction, 11> key_actions = {{
    {PageKey::Refresh, act::command(BrowserCommand::Refresh)},
    {PageKey::RefreshBypassingCache, act::refresh_bypassing_cache},
    {PageKey::Back, act::command(BrowserCommand::Back)},
    {PageKey::Forward, act::command(BrowserCommand::Forward)},
    {PageKey::Home, act::command(BrowserCommand::Home)},
    {PageKey::FocusAddress, act::focus_address_box},
    {PageKey::Find, act::find},
    {PageKey::FindNext, act::find_next},
    {PageKey::FindPrevious, act::find_previous},
    {PageKey::TextSizeUp, act::step_text_size(1)},
    {PageKey::TextSizeDown, act::step_text_size(-1)},
}};

} // namespace

description::Action page_key_action(PageKey key)
{
    for (const KeyAction& k : key_actions) {
        if (k.key == key)
            return k.action;
    }
    return act::none;
}

// --- the actions only keys name ------------------------------------------------

void MainWindow::step_text_size(int step)
{
    // Clamped to the level range: at the top level a step of +1 sets the top level again, which
    // still resets the menu's check marks.
    set_text_size(std::clamp(m_pane->font_size() + step, min_text_size_level, max_text_size_level));
}

void MainWindow::focus_address_box()
{
    write_page_texts(); // the page's latest address is what gets selected
    m_address_box.grab_focus();
    // Start 0 and end -1 select the whole text.
    m_address_box.select_region(0, -1);
}

FindBox& MainWindow::find_box()
{
    // Made on first use, bound to the pane's widget and its page find.
    if (!m_find_box)
        m_find_box = std::make_unique<FindBox>(*this, m_pane->widget(), m_pane->page_find());
    return *m_find_box;
}

void MainWindow::find_command(int step)
{
    if (step == 0)
        find_box().open();
    else
        find_box().find_next(step < 0);
}

} // namespace vesko
