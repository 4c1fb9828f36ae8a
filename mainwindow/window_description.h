#pragma once

// The Main window, described as data: its own properties, its controls in
// stacking order, and the status bar's parts. The widgets are built from these
// tables; changing a caption or a geometry is a one-line change here.

#include "browser/browser_command.h"
#include "browser/pane_addresses.h"

#include <array>
#include <string_view>

namespace vesko::description {

// --- addresses and texts ---------------------------------------------------

// The Address box's initial text and the pane's first page: a web portal's front page.
inline constexpr std::string_view initial_address = "https://www.hao123.com/";
inline constexpr std::string_view home_address = "https://www.hao123.com/";
inline constexpr std::string_view search_address = "https://www.baidu.com/";
// Text typed into the Address box that is no address is searched for here.
inline constexpr std::string_view search_query_prefix = "https://www.baidu.com/s?wd=";

// The About box: a title and two lines, the author and a contact number (a
// placeholder that reaches nobody).
inline constexpr std::string_view about_title = "====";
inline constexpr std::string_view about_text = "作者：Vesko浏览器开发组\n\n联系电话：000-0000-0000";

// The target name under which the Open in new window command opens its address.
inline constexpr std::string_view new_window_target = "abc";

// --- the Input dialog --------------------------------------------------------
// Positions and sizes in dialog units: a quarter of the dialog font's average
// character width across, an eighth of its character height down.

struct DialogItem {
    int left;
    int top;
    int width;
    int height;
    std::string_view text;
};

struct InputDialogLayout {
    std::string_view title;
    int width;
    int height;
    std::string_view font_family; // the Song face; a Song/Ming style CJK face stands in where missing
    int font_points;
    DialogItem prompt_frame;
    DialogItem prompt;
    DialogItem field;
    DialogItem confirm; // the default button
    DialogItem cancel;
};

inline constexpr InputDialogLayout input_dialog = {
    // title, width, height, font family, font points
    "打开新网页", 252, 92, "宋体", 9,
    // prompt frame, prompt, field, confirm, cancel: left, top, width, height, text
    {7, 7, 238, 35, ""},
    {12, 11, 229, 27, "请输入欲跳转到的地址:"},
    {7, 45, 238, 12, ""},
    {63, 66, 55, 19, "确认输入(&O)"},
    {134, 66, 55, 19, "取消(&C)"},
};

// --- the window ------------------------------------------------------------

struct WindowProperties {
    std::string_view caption;
    int outer_width;
    int outer_height;
    std::string_view icon_name;
};

inline constexpr WindowProperties window = {program_caption, 649, 447, program_icon_name};

// --- the controls ----------------------------------------------------------

enum class ControlKind { Label, AddressBox, StatusBar, BrowserPane, Toolbar };

// Docked controls are placed by the window along an edge at full client width;
// their stored left, top and width are replaced by the docking.
enum class Dock { None, Top, Bottom };

struct Control {
    std::string_view name;
    ControlKind kind;
    int left;
    int top;
    int width;
    int height;
    bool tab_stop;
    Dock dock;
    std::string_view text;
    // What a screen reader calls a control that shows no text of its own;
    // empty where its text or its label names it.
    std::string_view accessible_name;
    // The control whose text labels this one, if any.
    std::string_view labelled_by;
};

inline constexpr std::string_view email_label_name = "标签2";
inline constexpr std::string_view address_label_name = "标签1";
inline constexpr std::string_view address_box_name = "地址编辑框";
inline constexpr std::string_view status_bar_name = "状态条1";
inline constexpr std::string_view browser_pane_name = "超文本浏览框1";
inline constexpr std::string_view toolbar_name = "工具条1";

// In stacking order, the first row topmost. The Address box's text is the
// initial address. The e-mail address is a reserved example domain.
inline constexpr std::array<Control, 6> controls = {{
    // name, kind, left, top, width, height, tab stop, dock, text, accessible name, labelled by
    {email_label_name, ControlKind::Label, 240, 8, 160, 24, false, Dock::None, "我的邮箱：ve@example.com", "", ""},
    {address_label_name, ControlKind::Label, 399, 5, 34, 20, false, Dock::None, "地址:", "", ""},
    {address_box_name, ControlKind::AddressBox, 439, 5, 200, 20, true, Dock::None, initial_address, "",
     address_label_name},
    {status_bar_name, ControlKind::StatusBar, 0, 0, 0, 20, false, Dock::Bottom, "", "状态条", ""},
    {browser_pane_name, ControlKind::BrowserPane, 10, 33, 558, 295, true, Dock::None, "", "超文本浏览框", ""},
    {toolbar_name, ControlKind::Toolbar, 0, 0, 0, 28, false, Dock::Top, "", "工具条", ""},
}};

constexpr const Control& control(std::string_view name)
{
    for (const Control& c : controls) {
        if (c.name == name)
            return c;
    }
    throw "no such control"; // a compile-time error where used in a constant expression
}

// --- actions -----------------------------------------------------------------
// What a menu item, a toolbar button or a key does. One dispatcher in the Main
// window runs them.

enum class ActionKind {
    None,            // submenus and separators
    BrowserCommand,  // argument: the command, 0..9
    SetTextSize,     // argument: the level, 0..4
    OpenInNewWindow,
    About,
    Exit,
    // Named by keys only; no menu item or button runs these.
    RefreshBypassingCache,
    StepTextSize,    // argument: +1 one level larger, -1 one smaller, through Set text size
    FocusAddressBox, // its text selected
    Find,            // argument: 0 opens the Find box, +1 the next match, -1 the one before
};

struct Action {
    ActionKind kind = ActionKind::None;
    int argument = 0;
    constexpr bool operator==(const Action&) const = default;
};

namespace act {
constexpr Action none{};
constexpr Action command(BrowserCommand c) { return {ActionKind::BrowserCommand, static_cast<int>(c)}; }
constexpr Action text_size(int level) { return {ActionKind::SetTextSize, level}; }
constexpr Action open_in_new_window{ActionKind::OpenInNewWindow, 0};
constexpr Action about{ActionKind::About, 0};
constexpr Action exit{ActionKind::Exit, 0};
constexpr Action refresh_bypassing_cache{ActionKind::RefreshBypassingCache, 0};
constexpr Action step_text_size(int step) { return {ActionKind::StepTextSize, step}; }
constexpr Action focus_address_box{ActionKind::FocusAddressBox, 0};
constexpr Action find{ActionKind::Find, 0};
constexpr Action find_next{ActionKind::Find, 1};
constexpr Action find_previous{ActionKind::Find, -1};
} // namespace act

// The first row of a table (the menu, the toolbar) that runs the action; -1
// where none does.
template <class Row, std::size_t size>
constexpr int row_of(const std::array<Row, size>& table, const Action& action)
{
    for (std::size_t row = 0; row < size; ++row) {
        if (table[row].action == action)
            return static_cast<int>(row);
    }
    return -1;
}

// --- the menu bar ------------------------------------------------------------
// Level 0 is a title in the menu bar; an item followed by items of a greater
// level is a submenu holding them. "-" is a separator. Captions mark their
// mnemonic with "&". Every item starts enabled, unchecked and shown unless
// its row says otherwise.

struct MenuRow {
    std::string_view caption;
    int level = 0;
    std::string_view shortcut = ""; // "", "Ctrl+O" or "Ctrl+P"
    bool checked = false;
    bool disabled = false;
    bool hidden = false;
    Action action = act::none;
};

inline constexpr std::string_view menu_separator = "-";
inline constexpr std::string_view text_size_menu = "&T.字体";

inline constexpr std::array<MenuRow, 26> menu = {{
    {.caption = "&F.文件"},
    {.caption = "&O.在新窗口中打开", .level = 1, .shortcut = "Ctrl+O", .action = act::open_in_new_window},
    {.caption = "&A.另存为", .level = 1, .action = act::command(BrowserCommand::SaveAs)},
    {.caption = menu_separator, .level = 1},
    {.caption = "&P.打印", .level = 1, .shortcut = "Ctrl+P", .action = act::command(BrowserCommand::Print)},
    {.caption = "&V.打印预览", .level = 1, .action = act::command(BrowserCommand::PrintPreview)},
    {.caption = "&U.页面设置", .level = 1, .action = act::command(BrowserCommand::PageSetup)},
    {.caption = menu_separator, .level = 1},
    {.caption = "&X.退出", .level = 1, .action = act::exit},
    {.caption = "&V.浏览"},
    {.caption = "&F.前进", .level = 1, .disabled = true, .action = act::command(BrowserCommand::Forward)},
    {.caption = "&B.后退", .level = 1, .disabled = true, .action = act::command(BrowserCommand::Back)},
    {.caption = "&H.到首页", .level = 1, .action = act::command(BrowserCommand::Home)},
    {.caption = "&S.到搜索页", .level = 1, .action = act::command(BrowserCommand::Search)},
    {.caption = menu_separator, .level = 1},
    {.caption = "&R.刷新", .level = 1, .action = act::command(BrowserCommand::Refresh)},
    {.caption = "&S.停止", .level = 1, .action = act::command(BrowserCommand::Stop)},
    {.caption = menu_separator, .level = 1},
    {.caption = text_size_menu, .level = 1},
    {.caption = "&G.最大", .level = 2, .action = act::text_size(4)},
    {.caption = "&L.较大", .level = 2, .action = act::text_size(3)},
    {.caption = "&M.中等", .level = 2, .action = act::text_size(2)},
    {.caption = "&S.较小", .level = 2, .action = act::text_size(1)},
    {.caption = "&A.最小", .level = 2, .action = act::text_size(0)},
    {.caption = "&A.关于"},
    {.caption = "&A.关于Vesko浏览器", .level = 1, .action = act::about},
}};

constexpr int menu_row(const Action& action) { return row_of(menu, action); }

// The items the history turns on and off.
inline constexpr std::string_view forward_item = menu[menu_row(act::command(BrowserCommand::Forward))].caption;
inline constexpr std::string_view back_item = menu[menu_row(act::command(BrowserCommand::Back))].caption;

// --- the toolbar -------------------------------------------------------------

// Each picture comes in a grey and a colour (hot) version: Back a left arrow,
// Forward a right arrow, Stop a stop sign, Refresh a page with circular
// arrows, Home a house, Print a printer, Font the letter A.
enum class ToolbarPicture { None, Back, Forward, Stop, Refresh, Home, Print, Font };

enum class ButtonStyle { Button, Separator, DropDown };

struct ToolbarButton {
    ToolbarPicture picture = ToolbarPicture::None;
    std::string_view tooltip = "";
    ButtonStyle style = ButtonStyle::Button;
    bool disabled = false;
    Action action = act::none; // of a click on the button (on a drop-down: on its picture part)
};

// What a screen reader calls the arrow part of a drop-down button: the one
// drop-down button opens the Text size menu.
inline constexpr std::string_view dropdown_arrow_name = "打开字体菜单";

inline constexpr std::array<ToolbarButton, 9> toolbar = {{
    {.picture = ToolbarPicture::Home, .tooltip = "首页", .action = act::command(BrowserCommand::Home)},
    {.picture = ToolbarPicture::Back, .tooltip = "后退", .disabled = true,
     .action = act::command(BrowserCommand::Back)},
    {.picture = ToolbarPicture::Forward, .tooltip = "前进", .disabled = true,
     .action = act::command(BrowserCommand::Forward)},
    {.picture = ToolbarPicture::Stop, .tooltip = "停止", .action = act::command(BrowserCommand::Stop)},
    {.picture = ToolbarPicture::Refresh, .tooltip = "刷新", .action = act::command(BrowserCommand::Refresh)},
    {.style = ButtonStyle::Separator},
    {.picture = ToolbarPicture::Font, .tooltip = "字体", .style = ButtonStyle::DropDown,
     .action = act::text_size(2)},
    {.picture = ToolbarPicture::Print, .tooltip = "打印", .action = act::command(BrowserCommand::Print)},
    {.style = ButtonStyle::Separator},
}};

constexpr int toolbar_button(const Action& action) { return row_of(toolbar, action); }

// The buttons the history turns on and off.
inline constexpr int back_button = toolbar_button(act::command(BrowserCommand::Back));
inline constexpr int forward_button = toolbar_button(act::command(BrowserCommand::Forward));

// --- the status bar --------------------------------------------------------

struct StatusPart {
    int width; // -1: the rest of the bar
    std::string_view text;
};

inline constexpr int status_label_part = 0;
inline constexpr int status_message_part = 1;

inline constexpr std::array<StatusPart, 2> status_parts = {{
    {60, "当前状态:"},
    {-1, ""},
}};

} // namespace vesko::description
