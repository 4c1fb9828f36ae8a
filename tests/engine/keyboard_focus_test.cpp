// Tab and Shift+Tab between the Address box and the page, on the real engine:
// the page may use them first, but each press moves the focus once and the
// focus always comes back out of the page.

#include "tests/support/engine_window_fixture.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <string>

namespace vesko {
namespace {

struct FocusPage {
    const char* name;
    const char* html;
    int focusable; // elements that take the focus by Tab
};

constexpr FocusPage focus_pages[] = {
    {"no focusable element", "<title>页</title><body><p>只有文字</p></body>", 0},
    {"two links", "<title>页</title><body><a id='one' href='/a'>一</a> <a id='two' href='/b'>二</a></body>", 2},
};

struct TabKey {
    const char* name;
    guint keyval;
    GdkModifierType state;
};

constexpr TabKey tab_keys[] = {
    {"Tab", GDK_KEY_Tab, GdkModifierType(0)},
    {"Shift+Tab", GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK},
};

class KeyboardFocusTest : public test::EngineWindowTest {
protected:
    // Where the focus is: the Address box, or the page and its focused element.
    std::string focus_state()
    {
        if (window->address_box().has_focus())
            return "Address box";
        if (!pane().widget().has_focus())
            return "elsewhere";
        const char* script = "document.activeElement ? document.activeElement.id || document.activeElement.tagName : ''";
        return "page " + probe::evaluate(pane(), script).value_or("?");
    }

    // Presses the key as the keyboard does; true once the focus has moved.
    // The page answers the key later than it is pressed; a script run in the
    // page after it answers only once the page has finished with the key, so
    // a second move of the focus by the same press has happened by then.
    bool press_and_wait_for_move(const TabKey& key)
    {
        const std::string before = focus_state();
        test::send_key(*window, key.keyval, key.state, true);
        const bool moved = test::wait_until([&] { return focus_state() != before; });
        probe::evaluate(pane(), "0");
        test::flush_events();
        return moved;
    }
};

TEST_F(KeyboardFocusTest, TabAndShiftTabEnterThePageAndAlwaysComeBackOut)
{
    for (const FocusPage& page : focus_pages) {
        SCOPED_TRACE(page.name);
        server.add_page("/page", page.html);
        type_and_enter(server.url("/page"));
        ASSERT_TRUE(wait_ready_with_title("页"));
        // Twice each, so that a page that has handed the focus on once is entered again.
        for (const TabKey& key : {tab_keys[0], tab_keys[1], tab_keys[0], tab_keys[1]}) {
            SCOPED_TRACE(key.name);
            window->address_box().grab_focus();
            ASSERT_TRUE(press_and_wait_for_move(key));
            std::string trail = focus_state();
            ASSERT_TRUE(pane().widget().has_focus()) << trail;
            for (int i = 0; i <= page.focusable && !window->address_box().has_focus(); ++i) {
                EXPECT_TRUE(press_and_wait_for_move(key)) << "stuck at " << trail;
                trail += " > " + focus_state();
            }
            EXPECT_TRUE(window->address_box().has_focus()) << trail;
        }
    }
}

} // namespace
} // namespace vesko
