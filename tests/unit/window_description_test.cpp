/*
 * Checks the main window's static description tables against the rules the window code relies on.
 * Controls have unique names and sit at the positions the resize rule reads, and each can be named
 * by a screen reader. Menu rows nest one level at a time. The toolbar and status bar have a fixed
 * shape. action_is_valid is the shared rule for an action's argument, applied to both menu rows
 * and toolbar buttons.
 */
#include "mainwindow/window_description.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vesko {
namespace {

using namespace description;

// A browser command's argument must index the command list, from 0 to browser_command_count − 1. A
// text size takes one of five values, 0 to 4, and any other kind must carry 0.
bool action_is_valid(const Action& a)
{
    switch (a.kind) {
    case ActionKind::BrowserCommand:
        return a.argument >= 0 && a.argument < browser_command_count;
    case ActionKind::SetTextSize:
        return a.argument >= 0 && a.argument <= 4;
    default:
        return a.argument == 0;
    }
}

TEST(WindowDescription, ControlsAreUniqueAndPlacedAsTheWindowExpects)
{
    std::set<std::string_view> names;
    // insert reports false for a name already seen, so a duplicate name fails here.
    for (const Control& c : controls)
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
    EXPECT_EQ(controls.size(), 6u);
    // The resize rule reads these fixed positions.
    EXPECT_EQ(control(browser_pane_name).left, 10);
    EXPECT_EQ(control(browser_pane_name).top, 33);
    EXPECT_EQ(control(address_box_name).left, 439);
    EXPECT_EQ(control(address_box_name).text, initial_address);
    EXPECT_EQ(control(toolbar_name).dock, Dock::Top);
    EXPECT_EQ(control(status_bar_name).dock, Dock::Bottom);
    EXPECT_EQ(control(email_label_name).text.substr(0, std::string_view("我的邮箱：").size()), "我的邮箱：");
    EXPECT_NE(control(email_label_name).text.find("@example."), std::string_view::npos);
}

TEST(WindowDescription, EveryControlHasSomethingAScreenReaderCallsIt)
{
    for (const Control& c : controls) {
        // A control counts as named when it is a label with text, points at a control of Label
        // kind, or has its own accessible name.
        const bool labelled = !c.labelled_by.empty();
        if (labelled) {
            EXPECT_EQ(control(c.labelled_by).kind, ControlKind::Label) << c.name;
        }
        // The Address box's text is what it holds, not what it is.
        const bool own_text = !c.text.empty() && c.kind == ControlKind::Label;
        EXPECT_TRUE(own_text || labelled || !c.accessible_name.empty()) << c.name;
    }
    EXPECT_EQ(control(address_box_name).labelled_by, address_label_name);
}

TEST(WindowDescription, MenuRowsNestAndNameRealActions)
{
    std::set<std::string_view> captions;
    // One counter per text size 0 to 4, each of which must be set by exactly one menu row.
    int text_size_items[5] = {};
    int level = 0;
    for (const MenuRow& r : menu) {
        EXPECT_LE(r.level, level + 1) << r.caption; // a submenu opens one level at a time
        level = r.level;
        EXPECT_TRUE(action_is_valid(r.action)) << r.caption;
        // Only Ctrl+O and Ctrl+P may appear as shortcuts.
        EXPECT_TRUE(r.shortcut.empty() || r.shortcut == "Ctrl+O" || r.shortcut == "Ctrl+P") << r.caption;
        // Separators may repeat, but any other caption must appear once.
        if (r.caption != menu_separator) {
            EXPECT_TRUE(captions.insert(r.caption).second) << "caption twice: " << r.caption;
        }
        if (r.action.kind == ActionKind::SetTextSize)
            ++text_size_items[r.action.argument];
        EXPECT_FALSE(r.hidden);
    }
    for (int count : text_size_items)
        EXPECT_EQ(count, 1);
    EXPECT_EQ(menu.front().level, 0);
}

TEST(WindowDescription, ToolbarAndStatusParts)
{
    ASSERT_EQ(toolbar.size(), 9u);
    for (std::size_t i = 0; i < toolbar.size(); ++i) {
        const ToolbarButton& b = toolbar[i];
        EXPECT_TRUE(action_is_valid(b.action)) << i;
        // Separators sit at indices 5 and 8 only, and a button lacks a picture exactly when it is
        // a separator.
        EXPECT_EQ(b.style == ButtonStyle::Separator, i == 5 || i == 8) << i;
        EXPECT_EQ(b.picture == ToolbarPicture::None, b.style == ButtonStyle::Separator) << i;
    }
    // The history buttons and items are found in the tables, and start disabled.
    ASSERT_GE(back_button, 0);
    ASSERT_GE(forward_button, 0);
    EXPECT_TRUE(toolbar[static_cast<std::size_t>(back_button)].disabled);
    EXPECT_TRUE(toolbar[static_cast<std::size_t>(forward_button)].disabled);
    EXPECT_EQ(back_item, "&B.后退");
    EXPECT_EQ(forward_item, "&F.前进");
    ASSERT_EQ(status_parts.size(), 2u);
    EXPECT_EQ(status_parts[0].width, 60);
    EXPECT_EQ(status_parts[1].width, -1);
}

} // namespace
} // namespace vesko
