// The page's keys, mouse buttons and Ctrl with the wheel in the Main window,
// with a fake pane: each runs the action the menu or the toolbar would, and
// only while the page has the focus. The Find box's texts and what it asks.

#include "mainwindow/page_keys.h"
#include "tests/support/window_fixture.h"

#include <gdk/gdkkeysyms.h>

#include <string>
#include <vector>

namespace vesko {
namespace {

using Log = std::vector<std::string>;

// A key with its modifiers and the exact engine calls expected while the page has the focus; an
// empty list means that no action may run.
struct KeyCase {
    const char* name;
    guint keyval;
    GdkModifierType state;
    Log calls;
};

const GdkModifierType ctrl_alt = GdkModifierType(GDK_CONTROL_MASK | GDK_MOD1_MASK);

// Caps Lock with an uppercase R must act as Ctrl+R, while Shift with R reloads bypassing the
// cache, so Lock must be told apart from Shift. The set_font_size values 3 and 1 assume the size
// of 2 that each round sets.
const KeyCase key_cases[] = {
    {"F5", GDK_KEY_F5, no_modifier, {"exec 4"}},
    {"Ctrl+R", GDK_KEY_r, GDK_CONTROL_MASK, {"exec 4"}},
    {"Ctrl+R with Caps Lock", GDK_KEY_R, GdkModifierType(GDK_CONTROL_MASK | GDK_LOCK_MASK), {"exec 4"}},
    {"Ctrl+F5", GDK_KEY_F5, GDK_CONTROL_MASK, {"reload_bypassing_cache"}},
    {"Ctrl+Shift+R", GDK_KEY_R, ctrl_shift, {"reload_bypassing_cache"}},
    {"Alt+Left", GDK_KEY_Left, GDK_MOD1_MASK, {"exec 1"}},
    {"Backspace", GDK_KEY_BackSpace, no_modifier, {"exec 1"}},
    {"Alt+Right", GDK_KEY_Right, GDK_MOD1_MASK, {"exec 0"}},
    {"Shift+Backspace", GDK_KEY_BackSpace, GDK_SHIFT_MASK, {"exec 0"}},
    {"Alt+Home", GDK_KEY_Home, GDK_MOD1_MASK, {"exec 2"}},
    {"Ctrl+plus", GDK_KEY_plus, ctrl_shift, {"set_font_size 3"}},
    {"Ctrl+equal", GDK_KEY_equal, GDK_CONTROL_MASK, {"set_font_size 3"}},
    {"Ctrl+keypad plus", GDK_KEY_KP_Add, GDK_CONTROL_MASK, {"set_font_size 3"}},
    {"Ctrl+minus", GDK_KEY_minus, GDK_CONTROL_MASK, {"set_font_size 1"}},
    {"Ctrl+keypad minus", GDK_KEY_KP_Subtract, GDK_CONTROL_MASK, {"set_font_size 1"}},
    // Separate windows only.
    {"Ctrl+W", GDK_KEY_w, GDK_CONTROL_MASK, {}},
    // Near misses.
    {"Ctrl+Alt+Left", GDK_KEY_Left, ctrl_alt, {}},
    {"Shift+F5", GDK_KEY_F5, GDK_SHIFT_MASK, {}},
    {"R", GDK_KEY_r, no_modifier, {}},
    {"Ctrl+Alt+minus", GDK_KEY_minus, ctrl_alt, {}},
};

class PageKeysTest : public test::WindowTest {
protected:
    void SetUp() override { build_and_start(); }

    Gtk::Widget& page() { return fake->widget(); }
    void focus_page()
    {
        page().grab_focus();
        // The ASSERT makes sure the page really took the focus, since these keys act only then.
        ASSERT_EQ(window->get_focus(), &page());
    }
    bool checked(int level)
    {
        return window->menu().checked(description::menu_row(description::act::text_size(level)));
    }
    bool address_box_focused_and_selected()
    {
        int start = -1;
        int end = -1;
        window->address_box().get_selection_bounds(start, end);
        // True only when the box holds the focus and the selection runs from 0 to the full text
        // length.
        return window->get_focus() == &window->address_box() && start == 0 &&
               end == static_cast<int>(window->address_box().get_text_length());
    }
};

TEST_F(PageKeysTest, KeysInThePageRunTheirCommands)
{
    for (const KeyCase& c : key_cases) {
        SCOPED_TRACE(c.name);
        // Resetting to size 2 every round makes the plus and minus cases expect 3 and 1, whatever
        // earlier cases did.
        fake->font_size_value = 2;
        fake->log.clear();
        focus_page();
        test::send_key(*window, c.keyval, c.state);
        EXPECT_EQ(fake->log, c.calls);
        // No key in the table may close the Main window, Ctrl+W included.
        EXPECT_TRUE(window->get_visible());
    }
}

TEST_F(PageKeysTest, KeysElsewhereAreLeftToTheControlThatHasThem)
{
    for (const KeyCase& c : key_cases) {
        SCOPED_TRACE(c.name);
        fake->log.clear();
        // With the address box focused, even F5 and Ctrl+R must log nothing.
        window->address_box().grab_focus();
        test::send_key(*window, c.keyval, c.state);
        EXPECT_EQ(fake->log, Log{});
    }
}

TEST_F(PageKeysTest, TextSizeKeysGoThroughSetTextSizeAndStopAtTheEnds)
{
    EXPECT_FALSE(checked(2)); // nothing checked before the first Set text size
    struct Step {
        guint keyval;
        int font_size; // afterwards
    } steps[] = {{GDK_KEY_plus, 3}, {GDK_KEY_plus, 4}, {GDK_KEY_plus, 4}, {GDK_KEY_minus, 3}, {GDK_KEY_minus, 2},
                 {GDK_KEY_minus, 1}, {GDK_KEY_minus, 0}, {GDK_KEY_minus, 0}};
    for (const Step& s : steps) {
        focus_page();
        test::send_key(*window, s.keyval, GDK_CONTROL_MASK);
        EXPECT_EQ(fake->font_size_value, s.font_size);
        for (int level = 0; level <= 4; ++level)
            EXPECT_EQ(checked(level), level == s.font_size) << level;
    }
}

TEST_F(PageKeysTest, AddressKeysSelectTheWholeAddress)
{
    for (const auto& [keyval, state] : {std::pair{GDK_KEY_l, GDK_CONTROL_MASK}, std::pair{GDK_KEY_d, GDK_MOD1_MASK},
                                        std::pair{GDK_KEY_F6, no_modifier}}) {
        SCOPED_TRACE(gdk_keyval_name(keyval));
        // The selection is emptied first, so a full selection afterwards can only come from the
        // key.
        window->address_box().select_region(0, 0);
        focus_page();
        test::send_key(*window, keyval, state);
        EXPECT_TRUE(address_box_focused_and_selected());
    }
}

TEST_F(PageKeysTest, MouseBackAndForwardButtonsAndCtrlWheelOverThePage)
{
    // Button and scroll events are enabled on the page so that the synthetic ones sent to its
    // GdkWindow are delivered.
    page().add_events(Gdk::BUTTON_PRESS_MASK | Gdk::SCROLL_MASK);
    GdkWindow* target = page().get_window()->gobj();
    // Buttons 8 and 9 go back and forward, and Ctrl with the wheel changes the size by one from 2.
    // The wheel alone and the middle button must do nothing.
    const struct {
        const char* name;
        std::function<void()> act;
        Log calls;
    } cases[] = {
        {"button 8", [&] { test::click_in_window(target, 5, 5, true, 8); }, {"exec 1"}},
        {"button 9", [&] { test::click_in_window(target, 5, 5, true, 9); }, {"exec 0"}},
        {"Ctrl+wheel up", [&] { test::scroll_in_window(target, 5, 5, GDK_SCROLL_UP, GDK_CONTROL_MASK); },
         {"set_font_size 3"}},
        {"Ctrl+wheel down", [&] { test::scroll_in_window(target, 5, 5, GDK_SCROLL_DOWN, GDK_CONTROL_MASK); },
         {"set_font_size 1"}},
        {"wheel alone", [&] { test::scroll_in_window(target, 5, 5, GDK_SCROLL_UP); }, {}},
        {"button 2", [&] { test::click_in_window(target, 5, 5, true, 2); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake->font_size_value = 2;
        fake->log.clear();
        c.act();
        EXPECT_EQ(fake->log, c.calls);
    }
}

TEST_F(PageKeysTest, TheMainWindowNamesAnActionForEveryKeyButCtrlW)
{
    for (const PageKeyBinding& b : page_key_bindings) {
        const description::Action action = page_key_action(b.key);
        // Every binding except CloseWindow must map to an action, and CloseWindow must map to
        // none.
        EXPECT_EQ(action == description::act::none, b.key == PageKey::CloseWindow) << b.keyval;
    }
}

// --- the Find box ------------------------------------------------------------------

class FindBoxTest : public PageKeysTest {
protected:
    FindBox& box() { return window->find_box(); }
    // The queries the fake page has received, in order.
    std::vector<FindQuery>& asked() { return fake->find.queries; }
    void press_in_box(guint keyval, GdkModifierType state = no_modifier) { test::send_key(box(), keyval, state); }
    void open_by_key()
    {
        focus_page();
        test::send_key(*window, GDK_KEY_f, GDK_CONTROL_MASK);
        // The box is opened from the page with Ctrl+F, then the test waits until it is mapped.
        ASSERT_TRUE(test::wait_until([&] { return box().get_mapped(); }));
    }
};

TEST_F(FindBoxTest, CtrlFOpensTheBoxInChineseWithTheKeyboardInItsText)
{
    open_by_key();
    EXPECT_EQ(box().get_focus(), &box().text());
    EXPECT_EQ(box().get_transient_for(), window.get());
    std::vector<std::string> texts;
    for (Gtk::Widget* w : std::vector<Gtk::Widget*>{&box().find_button(), &box().cancel_button(), &box().whole_word(),
                                                    &box().match_case(), &box().up(), &box().down()})
        texts.push_back(dynamic_cast<Gtk::Button*>(w)->get_label());
    EXPECT_EQ(texts,
              (std::vector<std::string>{"查找下一个", "取消", "全字匹配", "区分大小写", "向上", "向下"}));
    // The label that names the text field as its mnemonic target must read 查找内容.
    auto* label = dynamic_cast<Gtk::Label*>(box().text().list_mnemonic_labels().front());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->get_text(), "查找内容");
    // Down, whole words off, any case: as the box first comes.
    EXPECT_TRUE(box().down().get_active());
    EXPECT_FALSE(box().whole_word().get_active());
    EXPECT_FALSE(box().match_case().get_active());
    EXPECT_FALSE(box().find_button().is_sensitive()); // nothing to look for yet
}

TEST_F(FindBoxTest, AsksThePageWithTheChosenOptionsAndF3GoesOnBothWays)
{
    open_by_key();
    box().text().set_text("苹果");
    EXPECT_TRUE(box().find_button().is_sensitive());
    // Enter presses 查找下一个, which shows itself pressed a moment first.
    press_in_box(GDK_KEY_Return);
    // Enter's press is delayed, so this waits for the single query.
    ASSERT_TRUE(test::wait_until([&] { return asked().size() == 1; }));
    // The fourth field follows the direction: false with 向下 as the box opens, true once 向上 is
    // chosen. Shift+F3 flips it, and the middle two fields are true once both options are set.
    EXPECT_EQ(asked().back(), (FindQuery{"苹果", false, false, false}));

    box().whole_word().set_active(true);
    box().match_case().set_active(true);
    box().up().set_active(true);
    box().find_button().clicked();
    EXPECT_EQ(asked().back(), (FindQuery{"苹果", true, true, true}));
    press_in_box(GDK_KEY_F3);
    EXPECT_EQ(asked().back(), (FindQuery{"苹果", true, true, true}));
    press_in_box(GDK_KEY_F3, GDK_SHIFT_MASK);
    EXPECT_EQ(asked().back(), (FindQuery{"苹果", true, true, false}));
    // From the page too, in the box's direction and against it.
    focus_page();
    test::send_key(*window, GDK_KEY_F3);
    EXPECT_EQ(asked().back(), (FindQuery{"苹果", true, true, true}));
    test::send_key(*window, GDK_KEY_F3, GDK_SHIFT_MASK);
    EXPECT_EQ(asked().back(), (FindQuery{"苹果", true, true, false}));
    // Six queries: Enter, the click, F3 and Shift+F3 in the box, then both again from the page.
    EXPECT_EQ(asked().size(), 6u);
}

TEST_F(FindBoxTest, SaysWhenThereIsNoMatchUntilOneIsFound)
{
    open_by_key();
    box().text().set_text("香蕉");
    box().find_button().clicked();
    // found(false) stands for the page's answer to the search for 香蕉.
    fake->find.signal_found().emit(false);
    EXPECT_EQ(box().message(), "找不到 “香蕉”");
    box().text().set_text("苹果"); // the answer names what was asked
    fake->find.signal_found().emit(false);
    EXPECT_EQ(box().message(), "找不到 “香蕉”");
    box().find_button().clicked();
    // A new search clears the message before its answer arrives.
    EXPECT_EQ(box().message(), "");
    fake->find.signal_found().emit(true);
    EXPECT_EQ(box().message(), "");
}

TEST_F(FindBoxTest, EscAndCancelCloseTheBoxAndGiveThePageTheKeyboard)
{
    for (const char* how : {"Esc", "取消", "close box"}) {
        SCOPED_TRACE(how);
        open_by_key();
        // The end count is taken before closing, so each way of closing must add exactly one.
        const int ended = fake->find.ended;
        if (how == std::string("Esc"))
            press_in_box(GDK_KEY_Escape);
        else if (how == std::string("取消"))
            box().cancel_button().clicked();
        else
            box().close();
        EXPECT_TRUE(test::wait_until([&] { return !box().get_visible(); }));
        EXPECT_EQ(fake->find.ended, ended + 1);
        // Whichever way the box closes, the keyboard goes back to the page.
        EXPECT_EQ(window->get_focus(), &page());
        // Esc closed the box, not the Main window.
        test::flush_events();
        EXPECT_TRUE(window->get_visible());
    }
}

TEST_F(FindBoxTest, F3WithNothingToLookForOpensTheBox)
{
    focus_page();
    // With nothing to look for, F3 opens the box and sends no query.
    test::send_key(*window, GDK_KEY_F3);
    ASSERT_TRUE(test::wait_until([&] { return box().get_mapped(); }));
    EXPECT_TRUE(asked().empty());
    // Nothing found with the box closed: the box opens to say so.
    box().text().set_text("梨");
    box().cancel_button().clicked();
    // Cancel keeps the text, so F3 from the page now searches with the box closed.
    test::send_key(*window, GDK_KEY_F3);
    ASSERT_EQ(asked().size(), 1u);
    EXPECT_FALSE(box().get_visible());
    fake->find.signal_found().emit(false);
    // A not-found answer reopens the box, which names the text that was asked for.
    EXPECT_TRUE(box().get_visible());
    EXPECT_EQ(box().message(), "找不到 “梨”");
}

} // namespace
} // namespace vesko
