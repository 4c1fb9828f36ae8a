/*
 * Drives the default GLib main context for tests and feeds hand-built input events into GTK.
 * wait_until is the polling loop the other waits build on. send_key, click_in_window,
 * scroll_in_window and hover fill in GdkEvents, attach the default seat's keyboard or pointer, and
 * pass them to the main event dispatch (or the display queue), as real input would go. Each event
 * is freed after dispatch, which also drops the window reference taken while filling it in.
 */
#include "tests/support/main_loop.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>

#include <algorithm>

namespace vesko::test {

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    // Steady clock, so a change of wall-clock time cannot stretch or cut the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto context = Glib::MainContext::get_default();
    while (!done()) {
        // Checked only after done() fails, so a condition already true returns true even with a
        // zero timeout.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Wake at least every 10 ms so that the deadline is noticed.
        auto wake = Glib::signal_timeout().connect([] { return false; }, 10);
        context->iteration(true);
        // Removed in case another source woke the loop first, so unused timers do not pile up.
        wake.disconnect();
    }
    return true;
}

void run_loop_for(std::chrono::milliseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    // The outer timeout is the duration plus one second, so wait_until cannot give up before the
    // deadline passes. The result is ignored.
    wait_until([&] { return std::chrono::steady_clock::now() >= deadline; }, duration + std::chrono::seconds(1));
}

void flush_events()
{
    auto context = Glib::MainContext::get_default();
    // Capped at 1000 iterations so a source that keeps itself pending cannot make this spin
    // forever.
    for (int i = 0; i < 1000 && context->pending(); ++i)
        context->iteration(false);
}

void send_key(Gtk::Window& window, guint keyval, GdkModifierType state, bool queued)
{
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window.gobj()));
    GdkDisplay* display = gdk_window ? gdk_window_get_display(gdk_window) : gdk_display_get_default();
    GdkKeymapKey* keys = nullptr;
    gint n_keys = 0;
    guint16 keycode = 0;
    // Uses the first hardware keycode for the keyval. It stays 0 when the keymap has none.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &n_keys) && n_keys > 0)
        keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);

    // Stamped like a keyboard's, one millisecond apart at least, so that a
    // press can be told from the next one.
    static guint32 last_time = 0;
    // Milliseconds from monotonic time, never less than the previous stamp plus one. Example: two
    // calls in the same millisecond 5000 get 5000 and 5001. last_time is shared by all calls,
    // whatever the window.
    const guint32 press_time = std::max(static_cast<guint32>(g_get_monotonic_time() / 1000), last_time + 1);
    last_time = press_time;
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        // The event holds its own window reference, released by gdk_event_free.
        event->key.window = gdk_window ? GDK_WINDOW(g_object_ref(gdk_window)) : nullptr;
        event->key.send_event = TRUE;
        event->key.time = press_time;
        event->key.state = state;
        event->key.keyval = keyval;
        event->key.hardware_keycode = keycode;
        event->key.length = 0;
        // An allocated empty string with length 0, freed with the event.
        event->key.string = g_strdup("");
        GdkSeat* seat = gdk_display_get_default_seat(display);
        // A keyboard device is set because handlers and grabs may ask the event for its device.
        gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
        // Through the main event dispatch, so that grabs (an open menu, a
        // modal dialog) see the key first, as with a real keyboard.
        if (queued)
            gdk_event_put(event);
        else
            gtk_main_do_event(event);
        // Freed in both branches, so the queued path relies on gdk_event_put taking its own copy.
        gdk_event_free(event);
    }
}

namespace {

// Puts a pointer event at (x, y) in the window.
template <class Event>
void place(Event& event, GdkWindow* target, double x, double y)
{
    int origin_x = 0;
    int origin_y = 0;
    // Root coordinates are the window's screen origin plus the local point. Example: origin (100,
    // 50) and (10, 20) give root (110, 70).
    gdk_window_get_origin(target, &origin_x, &origin_y);
    event.window = GDK_WINDOW(g_object_ref(target));
    event.x = x;
    event.y = y;
    event.x_root = origin_x + x;
    event.y_root = origin_y + y;
}

// Hands a pointer event to the main event dispatch, and frees it.
void dispatch_pointer_event(GdkEvent* event, GdkWindow* target)
{
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(target))));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

} // namespace

void click_in_window(GdkWindow* target, double x, double y, bool release, guint button, GdkModifierType state)
{
    // Enter and motion come before the press, so widgets that track the pointer see it arrive
    // before the click.
    for (GdkEventType type : {GDK_ENTER_NOTIFY, GDK_MOTION_NOTIFY, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        // Release is the last type, so a break skips only it.
        if (type == GDK_BUTTON_RELEASE && !release)
            break;
        GdkEvent* event = gdk_event_new(type);
        if (type == GDK_ENTER_NOTIFY) {
            place(event->crossing, target, x, y);
            event->crossing.mode = GDK_CROSSING_NORMAL;
            event->crossing.detail = GDK_NOTIFY_ANCESTOR;
        } else if (type == GDK_MOTION_NOTIFY) {
            place(event->motion, target, x, y);
            event->motion.time = GDK_CURRENT_TIME;
            event->motion.state = state;
        } else {
            place(event->button, target, x, y);
            event->button.time = GDK_CURRENT_TIME;
            event->button.button = button;
            event->button.state = state;
            // A release carries its own button as held, as real ones do. Example: button 3 adds
            // GDK_BUTTON1_MASK << 2, that is GDK_BUTTON3_MASK. Buttons above 5 have no mask.
            if (type == GDK_BUTTON_RELEASE && button <= 5)
                event->button.state |= GDK_BUTTON1_MASK << (button - 1);
        }
        dispatch_pointer_event(event, target);
    }
}

void scroll_in_window(GdkWindow* target, double x, double y, GdkScrollDirection direction, GdkModifierType state)
{
    GdkEvent* event = gdk_event_new(GDK_SCROLL);
    place(event->scroll, target, x, y);
    event->scroll.time = GDK_CURRENT_TIME;
    event->scroll.state = state;
    event->scroll.direction = direction;
    dispatch_pointer_event(event, target);
}

void hover(Gtk::Button& button, bool leave)
{
    // The button's event window is where it receives pointer events, so coordinates are relative
    // to it.
    GdkWindow* target = gtk_button_get_event_window(button.gobj());
    GdkEvent* event = gdk_event_new(leave ? GDK_LEAVE_NOTIFY : GDK_ENTER_NOTIFY);
    event->crossing.window = GDK_WINDOW(g_object_ref(target));
    event->crossing.x = button.get_allocated_width() / 2.0;
    event->crossing.y = button.get_allocated_height() / 2.0;
    event->crossing.mode = GDK_CROSSING_NORMAL;
    event->crossing.detail = GDK_NOTIFY_ANCESTOR;
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(target))));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

void press_button(Gtk::Button& button, bool release)
{
    // The middle of the button's allocation, relative to its event window.
    click_in_window(gtk_button_get_event_window(button.gobj()), button.get_allocated_width() / 2.0,
                    button.get_allocated_height() / 2.0, release);
}

bool show_and_wait(Gtk::Window& window)
{
    window.show();
    // Width must exceed 1, so a window mapped before it has its real size does not count as ready.
    return wait_until([&] { return window.get_mapped() && window.get_allocated_width() > 1; });
}

} // namespace vesko::test
