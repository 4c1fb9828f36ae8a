#pragma once

// What the user's hands do in a browser window's page beyond what the page
// itself takes: keys, the mouse's back and forward buttons, Ctrl with the
// wheel. The Main window and the separate windows share the table; each says
// what each key does there.

#include <gdk/gdk.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>
#include <sigc++/connection.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace vesko {

enum class PageKey {
    Refresh,
    RefreshBypassingCache,
    Back,
    Forward,
    Home,
    FocusAddress, // the window's address, its text selected
    Find,
    FindNext,
    FindPrevious,
    TextSizeUp,
    TextSizeDown,
    CloseWindow,
};

enum class KeyTurn {
    // Offered to the page first; only a key the page leaves reaches the window.
    AfterPage,
    // Taken before the page sees it: the engine itself uses the key (Alt with
    // an arrow scrolls) whenever the page does not, so the page would never
    // leave it.
    BeforePage,
};

struct PageKeyBinding {
    guint keyval; // letters in lower case
    GdkModifierType modifiers; // exactly these of Ctrl, Shift and Alt are held
    bool any_shift; // Shift may be held or not (where a layout needs it for the key)
    PageKey key;
    KeyTurn turn = KeyTurn::AfterPage;
};

inline constexpr GdkModifierType no_modifier = GdkModifierType(0);
inline constexpr GdkModifierType ctrl = GDK_CONTROL_MASK;
inline constexpr GdkModifierType shift = GDK_SHIFT_MASK;
inline constexpr GdkModifierType alt = GDK_MOD1_MASK;
inline constexpr GdkModifierType ctrl_shift = GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK);

inline constexpr std::array<PageKeyBinding, 21> page_key_bindings = {{
    {GDK_KEY_F5, no_modifier, false, PageKey::Refresh},
    {GDK_KEY_r, ctrl, false, PageKey::Refresh},
    {GDK_KEY_F5, ctrl, false, PageKey::RefreshBypassingCache},
    {GDK_KEY_r, ctrl_shift, false, PageKey::RefreshBypassingCache},
    {GDK_KEY_Left, alt, false, PageKey::Back, KeyTurn::BeforePage},
    {GDK_KEY_BackSpace, no_modifier, false, PageKey::Back},
    {GDK_KEY_Right, alt, false, PageKey::Forward, KeyTurn::BeforePage},
    {GDK_KEY_BackSpace, shift, false, PageKey::Forward},
    {GDK_KEY_Home, alt, false, PageKey::Home},
    {GDK_KEY_l, ctrl, false, PageKey::FocusAddress},
    {GDK_KEY_d, alt, false, PageKey::FocusAddress},
    {GDK_KEY_F6, no_modifier, false, PageKey::FocusAddress},
    {GDK_KEY_f, ctrl, false, PageKey::Find},
    {GDK_KEY_F3, no_modifier, false, PageKey::FindNext},
    {GDK_KEY_F3, shift, false, PageKey::FindPrevious},
    // "+" needs Shift on most layouts, "=" shares its key.
    {GDK_KEY_plus, ctrl, true, PageKey::TextSizeUp},
    {GDK_KEY_equal, ctrl, true, PageKey::TextSizeUp},
    {GDK_KEY_KP_Add, ctrl, false, PageKey::TextSizeUp},
    {GDK_KEY_minus, ctrl, true, PageKey::TextSizeDown},
    {GDK_KEY_KP_Subtract, ctrl, false, PageKey::TextSizeDown},
    {GDK_KEY_w, ctrl, false, PageKey::CloseWindow},
}};

// What a key pressed with that state does at that turn, if anything.
std::optional<PageKey> page_key_of(guint keyval, guint state, KeyTurn turn);
// What a mouse button does, if anything: the back (8) and forward (9) buttons.
std::optional<PageKey> page_button_of(guint button);

// Watches a window's page for the keys, buttons and wheel turns above while
// the page has the focus (the buttons and the wheel: while over it), and
// hands each to `run`.
class PageInput {
public:
    using Run = std::function<void(PageKey)>;
    PageInput(Gtk::Window& window, Gtk::Widget& page, Run run);
    ~PageInput();
    PageInput(const PageInput&) = delete;
    PageInput& operator=(const PageInput&) = delete;

private:
    bool on_key_press(GdkEventKey* event, KeyTurn turn);
    bool on_button_press(GdkEventButton* event);
    bool on_scroll(GdkEventScroll* event);

    Gtk::Window& m_window;
    Gtk::Widget& m_page;
    Run m_run;
    std::vector<sigc::connection> m_connections;
    double m_wheel_turned = 0; // with Ctrl, in wheel steps, less than one step
};

} // namespace vesko
