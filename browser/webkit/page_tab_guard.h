#pragma once

// Internal to browser/: used by the pane on WebKitGTK.

#include <gtk/gtk.h>

#include <optional>

namespace vesko {

// The engine lets the page use Tab and Shift+Tab first. When the page has no
// element left to go to, the engine moves the keyboard focus on to the next
// control of the window itself, and may then still report the key as unused,
// so that the window moves the focus a second time: straight back into the
// page, where the user stays trapped. This guard, attached to the widget
// showing the page, lets each such press move the focus once: a press the
// page was given that comes back after the page has already handed the focus
// on is dropped.
class PageTabGuard {
public:
    explicit PageTabGuard(GtkWidget* page);
    ~PageTabGuard();
    PageTabGuard(const PageTabGuard&) = delete;
    PageTabGuard& operator=(const PageTabGuard&) = delete;

private:
    // One press of a key, as the display server stamped it.
    struct KeyPress {
        guint32 time;
        guint keyval;
        guint state;
        guint16 keycode;
        bool operator==(const KeyPress&) const = default;
    };

    void watch_window();
    void stop_watching_window();
    bool window_key_press(const GdkEventKey& event);

    static void on_hierarchy_changed(GtkWidget*, GtkWidget*, gpointer self);
    static gboolean on_window_key_press(GtkWidget*, GdkEventKey* event, gpointer self);

    GtkWidget* m_page;
    gulong m_hierarchy_handler = 0;
    GtkWidget* m_window = nullptr; // weak
    gulong m_key_press_handler = 0;
    std::optional<KeyPress> m_given_to_page;
};

} // namespace vesko
