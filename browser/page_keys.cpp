#include "browser/page_keys.h"

#include <cmath>

namespace vesko {

std::optional<PageKey> page_key_of(guint keyval, guint state, KeyTurn turn)
{
    // Caps Lock, Num Lock and the rest say nothing about the key.
    const guint held = state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK);
    const guint key = gdk_keyval_to_lower(keyval);
    for (const PageKeyBinding& b : page_key_bindings) {
        const guint compared = b.any_shift ? held & ~guint(GDK_SHIFT_MASK) : held;
        if (b.keyval == key && guint(b.modifiers) == compared && b.turn == turn)
            return b.key;
    }
    return std::nullopt;
}

std::optional<PageKey> page_button_of(guint button)
{
    switch (button) {
    case 8:
        return PageKey::Back;
    case 9:
        return PageKey::Forward;
    default:
        return std::nullopt;
    }
}

PageInput::PageInput(Gtk::Window& window, Gtk::Widget& page, Run run)
    : m_window(window), m_page(page), m_run(std::move(run))
{
    // Before the window's own handling: the page never sees these.
    m_connections.push_back(window.signal_key_press_event().connect(
        [this](GdkEventKey* event) { return on_key_press(event, KeyTurn::BeforePage); }, false));
    // After it: the engine offers each key to the page and hands the window
    // again, as a new press, only the keys the page did not use (a field's
    // Backspace, a page's own Ctrl+F stay the page's). Menu shortcuts have
    // been seen by then.
    m_connections.push_back(window.signal_key_press_event().connect(
        [this](GdkEventKey* event) { return on_key_press(event, KeyTurn::AfterPage); }, true));
    // Before the engine's own handling, which would hand them to the page.
    m_connections.push_back(page.signal_button_press_event().connect(
        sigc::mem_fun(*this, &PageInput::on_button_press), false));
    m_connections.push_back(page.signal_scroll_event().connect(sigc::mem_fun(*this, &PageInput::on_scroll), false));
}

PageInput::~PageInput()
{
    for (sigc::connection& c : m_connections)
        c.disconnect();
}

bool PageInput::on_key_press(GdkEventKey* event, KeyTurn turn)
{
    if (m_window.get_focus() != &m_page)
        return false;
    const std::optional<PageKey> key = page_key_of(event->keyval, event->state, turn);
    if (!key)
        return false;
    m_run(*key);
    return true;
}

bool PageInput::on_button_press(GdkEventButton* event)
{
    if (event->type != GDK_BUTTON_PRESS)
        return false;
    const std::optional<PageKey> key = page_button_of(event->button);
    if (!key)
        return false;
    m_run(*key);
    return true;
}

bool PageInput::on_scroll(GdkEventScroll* event)
{
    const guint held = event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK);
    if (held != GDK_CONTROL_MASK) {
        m_wheel_turned = 0;
        return false;
    }
    // Up, away from the user, makes the text larger.
    double steps = 0;
    switch (event->direction) {
    case GDK_SCROLL_UP:
        steps = 1;
        break;
    case GDK_SCROLL_DOWN:
        steps = -1;
        break;
    case GDK_SCROLL_SMOOTH:
        // A touchpad turns in fractions of a step; a wheel's notch is one.
        m_wheel_turned -= event->delta_y;
        steps = std::trunc(m_wheel_turned);
        m_wheel_turned -= steps;
        break;
    default:
        return true; // sideways: nothing, and no sideways scroll with Ctrl either
    }
    for (; steps >= 1; --steps)
        m_run(PageKey::TextSizeUp);
    for (; steps <= -1; ++steps)
        m_run(PageKey::TextSizeDown);
    return true;
}

} // namespace vesko
