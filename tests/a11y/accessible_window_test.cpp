// The real browser as a screen reader reads it: its accessible tree through
// AT-SPI, from a process of its own, as Orca does. Run by session.sh, which
// provides the accessibility bus and a window manager.

#include "mainwindow/window_description.h"
#include "tests/a11y/atspi_reader.h"
#include "tests/a11y/window_manager_hints.h"
#include "tests/support/main_loop.h"
#include "tests/support/test_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace vesko {
namespace {

using test::Accessible;

// The name GTK gives an item whose caption marks its mnemonic with "&".
std::string shown_caption(std::string_view caption)
{
    std::string out(caption);
    out.erase(std::remove(out.begin(), out.end(), '&'), out.end());
    return out;
}

class AccessibleWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(atspi_init(), 2); // 1: already set up by an earlier test
        const char* shell = std::getenv("VESKO_SHELL");
        ASSERT_NE(shell, nullptr) << "VESKO_SHELL names the browser to start";
        server.add_page("/", "<html><head><title>无障碍</title></head><body><p>页</p></body></html>");
        const std::string address = server.url("/");
        const char* argv[] = {shell, address.c_str(), nullptr};
        // The browser talks to the accessibility bus, whatever the tests around it do.
        gchar** environment = g_environ_unsetenv(g_get_environ(), "NO_AT_BRIDGE");
        const bool spawned = g_spawn_async(nullptr, const_cast<char**>(argv), environment, G_SPAWN_DO_NOT_REAP_CHILD,
                                           nullptr, nullptr, &pid, nullptr);
        g_strfreev(environment);
        ASSERT_TRUE(spawned);
        g_child_watch_add(pid, [](GPid, int, gpointer ended) { *static_cast<bool*>(ended) = true; }, &ended);
        ASSERT_TRUE(test::wait_until([&] { return (app = test::application_of(pid)) != nullptr; },
                                     std::chrono::seconds(30)));
        frame = test::find(app.get(), [](AtspiAccessible* n) { return test::role_of(n) == ATSPI_ROLE_FRAME; });
        ASSERT_TRUE(frame);
        // The first page is there once the status bar says so.
        ASSERT_TRUE(test::wait_until([&] { return status_texts() == std::vector<std::string>{"当前状态:", "就绪"}; },
                                     std::chrono::seconds(30)))
            << testing::PrintToString(status_texts());
    }

    void TearDown() override
    {
        if (pid) {
            kill(pid, SIGTERM);
            test::wait_until([&] { return ended; });
            g_spawn_close_pid(pid);
        }
    }

    // The texts of the status bar's parts, as "read the status bar" finds them.
    std::vector<std::string> status_texts()
    {
        std::vector<std::string> texts;
        Accessible bar = test::find(frame.get(), [](AtspiAccessible* n) { return test::role_of(n) == ATSPI_ROLE_STATUS_BAR; });
        if (!bar)
            return texts;
        test::find(bar.get(), [&](AtspiAccessible* n) {
            if (test::role_of(n) == ATSPI_ROLE_LABEL)
                texts.push_back(test::text_of(n));
            return false;
        });
        return texts;
    }

    Accessible find_in_window(AtspiRole role, const std::string& name) { return test::find(frame.get(), role, name); }

    // The roles of the node's ancestors up to the window.
    std::vector<AtspiRole> ancestry(AtspiAccessible* node)
    {
        std::vector<AtspiRole> roles;
        for (Accessible up = test::parent_of(node); up && test::role_of(up.get()) != ATSPI_ROLE_APPLICATION;
             up = test::parent_of(up.get()))
            roles.push_back(test::role_of(up.get()));
        return roles;
    }

    test::TestServer server;
    GPid pid = 0;
    bool ended = false;
    Accessible app;
    Accessible frame;
};

struct ExpectedControl {
    AtspiRole role;
    const char* name;
    AtspiRole inside; // the role of an ancestor it sits in
    bool sensitive;
};

TEST_F(AccessibleWindowTest, EveryControlHasTheRoleAndNameAScreenReaderReads)
{
    const ExpectedControl controls[] = {
        {ATSPI_ROLE_MENU_BAR, "", ATSPI_ROLE_FRAME, true},
        {ATSPI_ROLE_TOOL_BAR, "工具条", ATSPI_ROLE_FRAME, true},
        {ATSPI_ROLE_PUSH_BUTTON, "首页", ATSPI_ROLE_TOOL_BAR, true},
        {ATSPI_ROLE_PUSH_BUTTON, "后退", ATSPI_ROLE_TOOL_BAR, false},
        {ATSPI_ROLE_PUSH_BUTTON, "前进", ATSPI_ROLE_TOOL_BAR, false},
        {ATSPI_ROLE_PUSH_BUTTON, "停止", ATSPI_ROLE_TOOL_BAR, true},
        {ATSPI_ROLE_PUSH_BUTTON, "刷新", ATSPI_ROLE_TOOL_BAR, true},
        {ATSPI_ROLE_PUSH_BUTTON, "字体", ATSPI_ROLE_TOOL_BAR, true},
        {ATSPI_ROLE_PUSH_BUTTON, "打开字体菜单", ATSPI_ROLE_TOOL_BAR, true},
        {ATSPI_ROLE_PUSH_BUTTON, "打印", ATSPI_ROLE_TOOL_BAR, true},
        {ATSPI_ROLE_TEXT, "地址:", ATSPI_ROLE_FRAME, true},
        {ATSPI_ROLE_LABEL, "地址:", ATSPI_ROLE_FRAME, true},
        {ATSPI_ROLE_STATUS_BAR, "状态条", ATSPI_ROLE_FRAME, true},
        {ATSPI_ROLE_LABEL, "当前状态:", ATSPI_ROLE_STATUS_BAR, true},
    };
    for (const ExpectedControl& c : controls) {
        SCOPED_TRACE(c.name);
        Accessible node = find_in_window(c.role, c.name);
        ASSERT_TRUE(node) << atspi_role_get_name(c.role);
        const std::vector<AtspiRole> up = ancestry(node.get());
        EXPECT_NE(std::find(up.begin(), up.end(), c.inside), up.end());
        EXPECT_EQ(test::has_state(node.get(), ATSPI_STATE_SENSITIVE), c.sensitive);
        // Nothing stands between the window and its menu bar but the layout.
        EXPECT_EQ(std::find(up.begin(), up.end(), ATSPI_ROLE_SCROLL_PANE), up.end());
    }

    // The Address box and its label point at each other; the box reads its address.
    Accessible box = find_in_window(ATSPI_ROLE_TEXT, "地址:");
    ASSERT_TRUE(box);
    EXPECT_EQ(test::related(box.get(), ATSPI_RELATION_LABELLED_BY), std::vector<std::string>{"地址:"});
    EXPECT_EQ(test::text_of(box.get()), server.url("/"));
    EXPECT_TRUE(test::wait_until([&] { return test::has_state(box.get(), ATSPI_STATE_FOCUSED); }));
    Accessible label = find_in_window(ATSPI_ROLE_LABEL, "地址:");
    EXPECT_EQ(test::related(label.get(), ATSPI_RELATION_LABEL_FOR), std::vector<std::string>{"地址:"});

    // The pane is named, and holds the page as the engine shows it.
    Accessible pane = test::find(frame.get(), [](AtspiAccessible* n) { return test::name_of(n) == "超文本浏览框"; });
    ASSERT_TRUE(pane);
    EXPECT_TRUE(test::find(pane.get(), ATSPI_ROLE_DOCUMENT_WEB, "无障碍"));
}

// A point of a node's place on the screen: its centre, or near its top left
// corner for a document that may reach below the window.
std::pair<int, int> point_in(AtspiAccessible* node, bool near_corner)
{
    AtspiComponent* component = atspi_accessible_get_component_iface(node);
    if (!component)
        return {-1, -1};
    AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
    g_object_unref(component);
    if (!r)
        return {-1, -1};
    const std::pair<int, int> point = near_corner ? std::pair{r->x + 10, r->y + 10}
                                                  : std::pair{r->x + r->width / 2, r->y + r->height / 2};
    g_free(r);
    return point;
}

// What mouse review reads under a point: asked of the window, then of what
// it answers, down to the deepest object.
Accessible under_point(AtspiAccessible* frame, int x, int y)
{
    Accessible node(static_cast<AtspiAccessible*>(g_object_ref(frame)));
    for (int depth = 0; depth < 32; ++depth) {
        AtspiComponent* component = atspi_accessible_get_component_iface(node.get());
        if (!component)
            break;
        AtspiAccessible* below = atspi_component_get_accessible_at_point(component, x, y, ATSPI_COORD_TYPE_SCREEN, nullptr);
        g_object_unref(component);
        if (!below || below == node.get()) {
            if (below)
                g_object_unref(below);
            break;
        }
        node.reset(below);
    }
    return node;
}

// The node itself and its ancestors, as "role name", up to the window.
std::vector<std::string> lineage(AtspiAccessible* node)
{
    std::vector<std::string> out;
    Accessible up(static_cast<AtspiAccessible*>(g_object_ref(node)));
    while (up && test::role_of(up.get()) != ATSPI_ROLE_FRAME) {
        out.push_back(std::string(atspi_role_get_name(test::role_of(up.get()))) + " " + test::name_of(up.get()));
        up = test::parent_of(up.get());
    }
    return out;
}

TEST_F(AccessibleWindowTest, UnderThePointerIsTheControlDrawnThere)
{
    // The Address box lies on the toolbar, and the page's object claims the
    // whole client area: neither may stand for what is drawn over it.
    struct Case {
        Accessible control;
        std::string read; // "role name" of the control
        bool near_corner = false;
    };
    Accessible document = test::find(frame.get(), ATSPI_ROLE_DOCUMENT_WEB, "无障碍");
    ASSERT_TRUE(document);
    Case cases[] = {
        {find_in_window(ATSPI_ROLE_PUSH_BUTTON, "首页"), "push button 首页"},
        {find_in_window(ATSPI_ROLE_TEXT, "地址:"), "text 地址:"},
        {find_in_window(ATSPI_ROLE_LABEL, "就绪"), "label 就绪"},
        {std::move(document), "filler 超文本浏览框", true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.read);
        ASSERT_TRUE(c.control);
        const auto [x, y] = point_in(c.control.get(), c.near_corner);
        Accessible read = under_point(frame.get(), x, y);
        ASSERT_TRUE(read);
        const std::vector<std::string> up = lineage(read.get());
        EXPECT_NE(std::find(up.begin(), up.end(), c.read), up.end()) << testing::PrintToString(up);
    }
}

// One line per item as a screen reader meets it: level, role, name, state.
std::string item_line(int level, AtspiRole role, const std::string& name, bool sensitive, bool checked)
{
    std::string line = std::to_string(level) + " " + atspi_role_get_name(role) + " " + name;
    if (!sensitive)
        line += " disabled";
    if (checked)
        line += " checked";
    return line;
}

void read_menus(AtspiAccessible* shell, int level, std::vector<std::string>& out)
{
    for (Accessible& item : test::children_of(shell)) {
        const AtspiRole role = test::role_of(item.get());
        out.push_back(item_line(level, role, test::name_of(item.get()),
                                test::has_state(item.get(), ATSPI_STATE_SENSITIVE),
                                test::has_state(item.get(), ATSPI_STATE_CHECKED)));
        if (role == ATSPI_ROLE_MENU)
            read_menus(item.get(), level + 1, out);
    }
}

std::vector<std::string> expected_menus(int checked_level)
{
    std::vector<std::string> lines;
    for (std::size_t row = 0; row < description::menu.size(); ++row) {
        const description::MenuRow& r = description::menu[row];
        const bool opens_menu = r.level == 0 || (row + 1 < description::menu.size() && description::menu[row + 1].level > r.level);
        AtspiRole role = ATSPI_ROLE_MENU_ITEM;
        if (r.caption == description::menu_separator)
            role = ATSPI_ROLE_SEPARATOR;
        else if (opens_menu)
            role = ATSPI_ROLE_MENU;
        else if (r.action.kind == description::ActionKind::SetTextSize)
            role = ATSPI_ROLE_RADIO_MENU_ITEM;
        const std::string name = role == ATSPI_ROLE_SEPARATOR ? "" : shown_caption(r.caption);
        lines.push_back(item_line(r.level, role, name, !r.disabled, r.action == description::act::text_size(checked_level)));
    }
    return lines;
}

TEST_F(AccessibleWindowTest, MenuItemsAreCommandsAndOneGroupOfTextSizes)
{
    Accessible bar = test::find(frame.get(), [](AtspiAccessible* n) { return test::role_of(n) == ATSPI_ROLE_MENU_BAR; });
    ASSERT_TRUE(bar);
    auto menus = [&] {
        std::vector<std::string> lines;
        read_menus(bar.get(), 0, lines);
        return lines;
    };
    // Nothing checked at start.
    EXPECT_EQ(menus(), expected_menus(-1));

    // The five text sizes are one group.
    const std::vector<std::string> group = {"G.最大", "L.较大", "M.中等", "S.较小", "A.最小"};
    for (const std::string& name : group) {
        Accessible item = test::find(bar.get(), ATSPI_ROLE_RADIO_MENU_ITEM, name);
        ASSERT_TRUE(item) << name;
        EXPECT_EQ(test::related(item.get(), ATSPI_RELATION_MEMBER_OF), group) << name;
    }

    // Chosen through the screen reader: from the menu, then by the toolbar's Text size button.
    struct Choice {
        AtspiRole role;
        const char* name;
        int level;
    } choices[] = {{ATSPI_ROLE_RADIO_MENU_ITEM, "L.较大", 3}, {ATSPI_ROLE_PUSH_BUTTON, "字体", 2}};
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.name);
        Accessible node = find_in_window(c.role, c.name);
        ASSERT_TRUE(node);
        ASSERT_TRUE(test::do_action(node.get()));
        EXPECT_TRUE(test::wait_until([&] { return menus() == expected_menus(c.level); }))
            << testing::PrintToString(menus());
    }
}

// Motif's frame hints, as the window manager reads them.
constexpr unsigned long motif_move = 1ul << 2;
constexpr unsigned long motif_close = 1ul << 5;
constexpr unsigned long motif_border = 1ul << 1;
constexpr unsigned long motif_menu = 1ul << 4;
constexpr unsigned long motif_title = 1ul << 3;

// Presses keys as the keyboard does, into the window that has the focus.
bool press_keys(const std::string& keys)
{
    const std::string command = "xdotool key --clearmodifiers " + keys;
    gint status = 1;
    return g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, &status, nullptr) && status == 0;
}

// A dialog the user opens by keyboard: found by its role and title, read,
// checked for its frame, and closed by its button through the screen reader.
struct DialogCase {
    const char* title;
    AtspiRole role;
    const char* menu;         // the menu to open first by its mnemonic, if any
    const char* keys;         // then these keys
    const char* close_button; // empty: the only button
};

TEST_F(AccessibleWindowTest, DialogsHaveAFixedFrameAndSayWhatTheyAsk)
{
    const DialogCase dialogs[] = {
        {"打开新网页", ATSPI_ROLE_DIALOG, "", "ctrl+o", "取消(C)"},
        {"====", ATSPI_ROLE_ALERT, "A.关于", "a", ""},
    };
    for (const DialogCase& d : dialogs) {
        SCOPED_TRACE(d.title);
        // Keys go to the active window: the Main window, once it has the focus back.
        ASSERT_TRUE(test::wait_until([&] { return test::has_state(frame.get(), ATSPI_STATE_ACTIVE); }));
        if (*d.menu) {
            Accessible menu = find_in_window(ATSPI_ROLE_MENU, d.menu);
            ASSERT_TRUE(menu);
            ASSERT_TRUE(press_keys("alt+" + std::string(1, d.menu[0] - 'A' + 'a')));
            ASSERT_TRUE(test::wait_until([&] { return test::has_state(menu.get(), ATSPI_STATE_SELECTED); }));
        }
        ASSERT_TRUE(press_keys(d.keys));
        Accessible dialog;
        ASSERT_TRUE(test::wait_until([&] { return (dialog = test::find(app.get(), d.role, d.title)) != nullptr; }));

        if (d.role == ATSPI_ROLE_DIALOG) {
            // The field is named and labelled by its prompt, and has the focus.
            const std::string prompt = std::string(description::input_dialog.prompt.text);
            Accessible field = test::find(dialog.get(), ATSPI_ROLE_TEXT, prompt);
            ASSERT_TRUE(field);
            EXPECT_EQ(test::related(field.get(), ATSPI_RELATION_LABELLED_BY), std::vector<std::string>{prompt});
            // Once the window manager has made the dialog the active window.
            EXPECT_TRUE(test::wait_until([&] { return test::has_state(field.get(), ATSPI_STATE_FOCUSED); }));
            EXPECT_TRUE(test::find(dialog.get(), ATSPI_ROLE_PUSH_BUTTON, "确认输入(O)"));
        } else {
            EXPECT_TRUE(test::find(dialog.get(), [](AtspiAccessible* n) {
                return test::role_of(n) == ATSPI_ROLE_LABEL && test::text_of(n) == description::about_text;
            }));
        }
        // The frame asked for: moved and closed, nothing else; a title, a border and the window menu.
        const test::FrameHints hints = test::frame_hints(d.title);
        EXPECT_EQ(hints.functions, motif_move | motif_close);
        EXPECT_EQ(hints.decorations, motif_border | motif_title | motif_menu);
        std::vector<std::string> actions;
        ASSERT_TRUE(test::wait_until([&] { return !(actions = test::allowed_actions(d.title)).empty(); }));
        auto allows = [&](const char* action) { return std::find(actions.begin(), actions.end(), action) != actions.end(); };
        EXPECT_TRUE(allows("_NET_WM_ACTION_CLOSE")) << testing::PrintToString(actions);
        EXPECT_TRUE(allows("_NET_WM_ACTION_MOVE"));
        for (const char* refused : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
            EXPECT_FALSE(allows(refused)) << refused;
        // This window manager keeps a minimise box on dialogs whatever they
        // ask; minimised, the dialog comes back with the Main window.
        if (allows("_NET_WM_ACTION_MINIMIZE")) {
            ASSERT_TRUE(test::request_minimise(d.title));
            auto shown = [&](const std::string& title) {
                const std::vector<std::string> state = test::window_state(title);
                return std::find(state.begin(), state.end(), "_NET_WM_STATE_HIDDEN") == state.end();
            };
            const std::string main_title = test::name_of(frame.get());
            ASSERT_TRUE(test::wait_until([&] {
                const std::vector<std::string> state = test::window_state(d.title);
                return std::find(state.begin(), state.end(), "_NET_WM_STATE_ABOVE") != state.end();
            }));
            EXPECT_TRUE(test::wait_until([&] { return shown(d.title) && shown(main_title); }))
                << testing::PrintToString(test::window_state(main_title));
        }

        Accessible button = test::find(dialog.get(), [&](AtspiAccessible* n) {
            return test::role_of(n) == ATSPI_ROLE_PUSH_BUTTON && (!*d.close_button || test::name_of(n) == d.close_button);
        });
        ASSERT_TRUE(button);
        ASSERT_TRUE(test::do_action(button.get()));
        EXPECT_TRUE(test::wait_until([&] { return !test::find(app.get(), d.role, d.title); }));
    }
}

} // namespace
} // namespace vesko
