// The page's keys, the mouse's back and forward buttons, Ctrl with the wheel
// and links clicked with Ctrl, Shift or the middle button, on the real
// engine, in the Main window and in a separate window, seen where the user
// sees them: the page shown, the status bar, Back and Forward, the text-size
// items, the address, the Find box.

#include "browser/find_box.h"
#include "mainwindow/page_keys.h"
#include "tests/support/engine_window_fixture.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesko {
namespace {

// What pressing a key row should cause. check_row switches on it to choose what to check.
enum class Effect {
    Refresh,
    RefreshBypassingCache,
    Back,
    Forward,
    Home,
    FocusAddress,
    Find,
    TextSizeUp,
    TextSizeDown,
};

struct KeyRow {
    const char* name;
    guint keyval;
    GdkModifierType state;
    Effect effect;
};


// Several keys share an effect. Rows whose keyval is an uppercase letter or plus are sent with
// ctrl_shift, as those keys are typed.
const KeyRow key_rows[] = {
    {"F5", GDK_KEY_F5, no_modifier, Effect::Refresh},
    {"Ctrl+R", GDK_KEY_r, GDK_CONTROL_MASK, Effect::Refresh},
    {"Ctrl+F5", GDK_KEY_F5, GDK_CONTROL_MASK, Effect::RefreshBypassingCache},
    {"Ctrl+Shift+R", GDK_KEY_R, ctrl_shift, Effect::RefreshBypassingCache},
    {"Alt+Left", GDK_KEY_Left, GDK_MOD1_MASK, Effect::Back},
    {"Backspace", GDK_KEY_BackSpace, no_modifier, Effect::Back},
    {"Alt+Right", GDK_KEY_Right, GDK_MOD1_MASK, Effect::Forward},
    {"Shift+Backspace", GDK_KEY_BackSpace, GDK_SHIFT_MASK, Effect::Forward},
    {"Alt+Home", GDK_KEY_Home, GDK_MOD1_MASK, Effect::Home},
    {"Ctrl+L", GDK_KEY_l, GDK_CONTROL_MASK, Effect::FocusAddress},
    {"Alt+D", GDK_KEY_d, GDK_MOD1_MASK, Effect::FocusAddress},
    {"F6", GDK_KEY_F6, no_modifier, Effect::FocusAddress},
    {"Ctrl+F", GDK_KEY_f, GDK_CONTROL_MASK, Effect::Find},
    {"Ctrl+plus", GDK_KEY_plus, ctrl_shift, Effect::TextSizeUp},
    {"Ctrl+minus", GDK_KEY_minus, GDK_CONTROL_MASK, Effect::TextSizeDown},
};

// A browser window under test: the Main window, or a separate one.
struct Subject {
    Gtk::Window* window;
    BrowserPane* pane;
    // True for the Main window, which alone is checked for its status bar, toolbar, menus and
    // address box.
    bool main;
};

class PageInputTest : public test::EngineWindowTest {
protected:
    // Registers /home before the engine starts. The Home rows expect a page titled "home".
    void before_start() override { server.add_page("/home", "<title>home</title>"); }

    Subject main_window() { return {window.get(), &pane(), true}; }

    // A separate window, opened as Open in new window opens one.
    Subject separate_window()
    {
        // separate_window(0) is then taken as the new one, so exactly one separate window must
        // exist.
        const std::string first = new_page();
        pane().navigate_in_target(server.url("/" + first), std::string(description::new_window_target));
        EXPECT_TRUE(test::wait_until([&] { return engine->separate_window_count() == 1; }));
        Subject s{engine->separate_window(0), engine->separate_window_pane(0), false};
        EXPECT_TRUE(s.window && shows(s, first));
        return s;
    }

    // A page of its own for each load; its title is its path's name.
    std::string new_page()
    {
        // Titles run p1, p2, ... so every load has a page not seen before. The 3000px body makes
        // the page taller than the pane.
        const std::string title = "p" + std::to_string(++m_pages);
        server.add_page("/" + title, "<title>" + title + "</title><body style='height:3000px'>" + title);
        return title;
    }

    bool shows(const Subject& s, const std::string& title)
    {
        // The Main window also waits for its status bar to say 就绪, so its own controls have caught
        // up with the load. Waits are capped at 20 seconds.
        const bool shown = test::wait_until(
            [&] {
                return probe::page_title(*s.pane) == title && !probe::is_loading(*s.pane) &&
                       (!s.main || message() == "就绪");
            },
            std::chrono::seconds(20));
        test::flush_events();
        return shown;
    }

    bool open(const Subject& s, const std::string& title)
    {
        s.pane->set_url(server.url("/" + title));
        return shows(s, title);
    }

    void press(const Subject& s, guint keyval, GdkModifierType state)
    {
        // The key must reach the page itself. The assertion stops the row if focus stayed
        // elsewhere, such as in the address box.
        s.pane->widget().grab_focus();
        ASSERT_EQ(s.window->get_focus(), &s.pane->widget());
        test::send_key(*s.window, keyval, state, true);
    }

    // Back and Forward as the toolbar and the menu show them.
    void expect_history_buttons(bool back, bool forward)
    {
        // Each button is checked both on the toolbar and as a menu item, so the two must agree.
        EXPECT_EQ(window->toolbar().button_widget(description::back_button)->is_sensitive(), back);
        EXPECT_EQ(!window->menu().disabled(description::menu_row(description::act::command(BrowserCommand::Back))),
                  back);
        EXPECT_EQ(window->toolbar().button_widget(description::forward_button)->is_sensitive(), forward);
        EXPECT_EQ(
            !window->menu().disabled(description::menu_row(description::act::command(BrowserCommand::Forward))),
            forward);
    }

    bool text_size_checked(int level)
    {
        return window->menu().checked(description::menu_row(description::act::text_size(level)));
    }

    // The Find box that belongs to the window, if shown.
    static FindBox* shown_find_box(Gtk::Window& owner)
    {
        // The Find box is a toplevel of its own. Only one transient for this window and mapped
        // counts as shown.
        for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
            auto* box = dynamic_cast<FindBox*>(w);
            if (box && box->get_transient_for() == &owner && box->get_mapped())
                return box;
        }
        return nullptr;
    }

    // Presses the row's key on the page and checks that the window did what
    // the row says, as it does for the same command from the menu.
    void check_row(const Subject& s, const KeyRow& row);

    int m_pages = 0;
};

// Two fresh pages give Back somewhere to go. For Forward the pane goes back first so Forward has
// an entry. Text size is set to 2 so the size keys must reach 3 or 1.
void PageInputTest::check_row(const Subject& s, const KeyRow& row)
{
    SCOPED_TRACE(row.name);
    const std::string first = new_page();
    const std::string second = new_page();
    ASSERT_TRUE(open(s, first));
    ASSERT_TRUE(open(s, second));
    if (row.effect == Effect::Forward) {
        s.pane->exec(BrowserCommand::Back);
        ASSERT_TRUE(shows(s, first));
    }
    if (s.main)
        window->set_text_size(2);
    else
        s.pane->set_font_size(2);
    std::vector<std::string> told; // what the status bar said at each navigation
    struct Recorder {
        sigc::connection connection;
        ~Recorder() { connection.disconnect(); }
    } recorder{s.pane->signal_before_navigate().connect([&] { told.push_back(message()); })};
    // The baseline count lets a refresh be seen as exactly one more request.
    const int requests = server.request_count("/" + second);

    press(s, row.keyval, row.state);
    switch (row.effect) {
    case Effect::Refresh:
    case Effect::RefreshBypassingCache:
        ASSERT_TRUE(test::wait_until([&] { return server.request_count("/" + second) == requests + 1; }));
        ASSERT_TRUE(shows(s, second));
        // Past the caches, the request says so.
        EXPECT_EQ(server.last_request_header("/" + second, "Cache-Control") == "no-cache",
                  row.effect == Effect::RefreshBypassingCache);
        if (s.main) {
            // A single navigation, announced in the status bar with the page's address.
            EXPECT_EQ(told, std::vector<std::string>{"正在转向 “" + server.url("/" + second) + "”"});
        }
        break;
    case Effect::Back:
        ASSERT_TRUE(shows(s, first));
        if (s.main) {
            // Back stays enabled only if history is left behind the first page. Earlier rows add
            // entries, so this is read from the pane, not assumed.
            expect_history_buttons(probe::history_lengths(*s.pane).back > 0, true);
            EXPECT_EQ(window->address_box().get_text(), server.url("/" + first));
        }
        break;
    case Effect::Forward:
        ASSERT_TRUE(shows(s, second));
        if (s.main)
            expect_history_buttons(true, false);
        break;
    case Effect::Home:
        ASSERT_TRUE(shows(s, "home"));
        break;
    case Effect::FocusAddress: {
        // Any entry counts for a separate window. The Main window's must be its address box.
        ASSERT_TRUE(test::wait_until([&] { return dynamic_cast<Gtk::Entry*>(s.window->get_focus()) != nullptr; }));
        auto* entry = dynamic_cast<Gtk::Entry*>(s.window->get_focus());
        int start = -1;
        int end = -1;
        entry->get_selection_bounds(start, end);
        EXPECT_EQ(entry->get_text(), server.url("/" + second));
        // The whole address is selected, from 0 to its length, so typing replaces it.
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, static_cast<int>(entry->get_text_length()));
        if (s.main) {
            EXPECT_EQ(entry, &window->address_box());
        }
        break;
    }
    case Effect::Find: {
        ASSERT_TRUE(test::wait_until([&] { return shown_find_box(*s.window) != nullptr; }));
        FindBox& box = *shown_find_box(*s.window);
        EXPECT_EQ(box.get_focus(), &box.text());
        // Escape hides the box and must return focus to the page.
        test::send_key(box, GDK_KEY_Escape);
        EXPECT_FALSE(box.get_visible());
        EXPECT_EQ(s.window->get_focus(), &s.pane->widget());
        break;
    }
    case Effect::TextSizeUp:
    case Effect::TextSizeDown: {
        const bool up = row.effect == Effect::TextSizeUp;
        ASSERT_TRUE(test::wait_until([&] { return s.pane->font_size() == (up ? 3 : 1); }));
        // Level 3 maps to zoom 1.25 and level 1 to 0.875.
        EXPECT_DOUBLE_EQ(probe::zoom_level(*s.pane), up ? 1.25 : 0.875);
        if (s.main) {
            // Exactly one of the five text-size items, levels 0 to 4, is checked: the new level.
            for (int level = 0; level <= 4; ++level)
                EXPECT_EQ(text_size_checked(level), level == (up ? 3 : 1)) << level;
        }
        break;
    }
    }
    // Nothing else happened: the window is there, no other window opened.
    test::flush_events();
    EXPECT_TRUE(s.window->get_visible());
    // The Main window opens no separate window; a separate window's test keeps its one.
    EXPECT_EQ(engine->separate_window_count(), s.main ? 0u : 1u);
}

// Rows run in order on the same pane, so history and text size carry from row to row. Each row
// sets what it needs first.
TEST_F(PageInputTest, TheMainWindowsPageTakesTheKeys)
{
    for (const KeyRow& row : key_rows)
        check_row(main_window(), row);
    // The menus are as they were: the keys name no item of theirs.
    EXPECT_EQ(window->menu_bar().get_children().size(), 3u);
}

TEST_F(PageInputTest, ASeparateWindowsPageTakesTheKeysAndCtrlWClosesIt)
{
    const Subject s = separate_window();
    // All rows run in the one separate window, which stays open for each.
    for (const KeyRow& row : key_rows)
        check_row(s, row);
    // After the rows, Ctrl+W must close that window and leave the Main window open.
    press(s, GDK_KEY_w, GDK_CONTROL_MASK);
    EXPECT_TRUE(test::wait_until([&] { return engine->separate_window_count() == 0; }));
    EXPECT_TRUE(window->get_visible()); // the Main window stays
}

TEST_F(PageInputTest, KeysThePageUsesStayThePages)
{
    const Subject s = main_window();
    const std::string before = new_page();
    ASSERT_TRUE(open(s, before));
    server.add_page("/own", "<title>own</title><body><input id='field' value='abc'>"
                            "<script>addEventListener('keydown', e => {"
                            "  if (e.ctrlKey && e.key === 'f') { e.preventDefault(); document.title = 'own find'; }"
                            "});</script>");
    ASSERT_TRUE(open(s, "own"));

    // Backspace in a field deletes there, and goes nowhere.
    ASSERT_EQ(probe::evaluate(*s.pane, "const f = document.getElementById('field');"
                                       "f.focus(); f.setSelectionRange(3, 3); document.activeElement.id"),
              "field");
    press(s, GDK_KEY_BackSpace, no_modifier);
    EXPECT_TRUE(test::wait_until(
        [&] { return probe::evaluate(*s.pane, "document.getElementById('field').value") == "ab"; }));
    // A page that takes Ctrl+F for itself has it; the Find box stays shut.
    press(s, GDK_KEY_f, GDK_CONTROL_MASK);
    EXPECT_TRUE(test::wait_until([&] { return probe::page_title(*s.pane) == "own find"; }));
    test::run_loop_for(std::chrono::milliseconds(300));
    // After 300 ms the Find box must still not have shown, since the page cancelled the key.
    EXPECT_EQ(shown_find_box(*window), nullptr);
    EXPECT_EQ(probe::page_title(*s.pane), "own find");
    // One back entry, for the page before: Backspace in the field did not navigate.
    EXPECT_EQ(probe::history_lengths(*s.pane).back, 1u);
    // Out of the field, Backspace is the window's again.
    ASSERT_TRUE(probe::evaluate(*s.pane, "document.activeElement.blur(); true").has_value());
    // With no field focused, Backspace goes back to that page.
    press(s, GDK_KEY_BackSpace, no_modifier);
    EXPECT_TRUE(shows(s, before));
}

TEST_F(PageInputTest, MouseBackAndForwardButtonsAndCtrlWithTheWheel)
{
    for (const Subject& s : {main_window(), separate_window()}) {
        SCOPED_TRACE(s.main ? "Main window" : "separate window");
        const std::string first = new_page();
        const std::string second = new_page();
        ASSERT_TRUE(open(s, first));
        ASSERT_TRUE(open(s, second));
        Gtk::Widget& page = s.pane->widget();
        GdkWindow* target = page.get_window()->gobj();
        Gtk::Allocation a = page.get_allocation();
        // A widget without its own GdkWindow sits at its allocation's offset inside its parent's
        // window. Adding 50 puts the point inside the page.
        const int x = (page.get_has_window() ? 0 : a.get_x()) + 50;
        const int y = (page.get_has_window() ? 0 : a.get_y()) + 50;

        // Buttons 8 and 9 are the mouse's back and forward buttons.
        test::click_in_window(target, x, y, true, 8);
        ASSERT_TRUE(shows(s, first));
        test::click_in_window(target, x, y, true, 9);
        ASSERT_TRUE(shows(s, second));

        const int level = s.pane->font_size();
        test::scroll_in_window(target, x, y, GDK_SCROLL_UP, GDK_CONTROL_MASK);
        // Ctrl+wheel up raises the level by one, to at most 4. From 2 it goes to 3; two steps down
        // then give 1. From 4 it stays 4, then falls to 2.
        EXPECT_EQ(s.pane->font_size(), std::min(level + 1, 4));
        test::scroll_in_window(target, x, y, GDK_SCROLL_DOWN, GDK_CONTROL_MASK);
        test::scroll_in_window(target, x, y, GDK_SCROLL_DOWN, GDK_CONTROL_MASK);
        EXPECT_EQ(s.pane->font_size(), std::max(std::min(level + 1, 4) - 2, 0));
        if (s.main) {
            EXPECT_TRUE(text_size_checked(s.pane->font_size()));
        }
        // The wheel alone scrolls the page, the text stays.
        const int after = s.pane->font_size();
        // Without Ctrl the wheel must leave the text size as it was.
        test::scroll_in_window(target, x, y, GDK_SCROLL_DOWN);
        EXPECT_EQ(s.pane->font_size(), after);
    }
}

TEST_F(PageInputTest, CtrlShiftAndMiddleClicksOnALinkOpenItInASeparateWindow)
{
    const Subject s = main_window();
    server.add_page("/links", "<title>links</title><body style='margin:0'>"
                              "<a href='/target' style='display:block;width:300px;height:100px'>go</a>");
    server.add_page("/target", "<title>target</title>");
    ASSERT_TRUE(open(s, "links"));
    Gtk::Widget& page = s.pane->widget();
    Gtk::Allocation a = page.get_allocation();
    const int x = (page.get_has_window() ? 0 : a.get_x()) + 50;
    const int y = (page.get_has_window() ? 0 : a.get_y()) + 50;
    const struct {
        const char* name;
        guint button;
        GdkModifierType state;
    } clicks[] = {
        {"Ctrl+click", 1, GDK_CONTROL_MASK}, {"Shift+click", 1, GDK_SHIFT_MASK}, {"middle click", 2, no_modifier}};
    std::size_t opened = 0;
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.name);
        test::click_in_window(page.get_window()->gobj(), x, y, true, c.button, c.state);
        // Each click must open exactly one more separate window. opened then indexes the newest.
        ASSERT_TRUE(test::wait_until([&] { return engine->separate_window_count() == opened + 1; }));
        ++opened;
        BrowserPane& opened_pane = *engine->separate_window_pane(opened - 1);
        EXPECT_TRUE(test::wait_until([&] { return probe::page_title(opened_pane) == "target"; }));
        EXPECT_TRUE(test::wait_until([&] { return engine->separate_window(opened - 1)->get_visible(); }));
        // The page stays where it was.
        EXPECT_EQ(probe::page_title(*s.pane), "links");
        // The Main window's first page here is /links, so it has no back entry: the clicks did not
        // navigate it.
        EXPECT_EQ(probe::history_lengths(*s.pane).back, 0u);
    }
    // One request per window, three in all.
    EXPECT_EQ(server.request_count("/target"), 3);
    // A plain click still goes there in place.
    test::click_in_window(page.get_window()->gobj(), x, y);
    EXPECT_TRUE(shows(s, "target"));
    EXPECT_EQ(engine->separate_window_count(), 3u);
}

} // namespace
} // namespace vesko
