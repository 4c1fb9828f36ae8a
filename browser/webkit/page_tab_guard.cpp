#include "browser/webkit/page_tab_guard.h"

#include <gdk/gdkkeysyms.h>

namespace vesko {

namespace {

bool is_tab(guint keyval)
{
    return keyval == GDK_KEY_Tab || keyval == GDK_KEY_ISO_Left_Tab || keyval == GDK_KEY_KP_Tab;
}

} // namespace

PageTabGuard::PageTabGuard(GtkWidget* page) : m_page(page)
{
    m_hierarchy_handler = g_signal_connect(page, "hierarchy-changed", G_CALLBACK(&PageTabGuard::on_hierarchy_changed), this);
    watch_window();
}

PageTabGuard::~PageTabGuard()
{
    stop_watching_window();
    g_signal_handler_disconnect(m_page, m_hierarchy_handler);
}

void PageTabGuard::watch_window()
{
    stop_watching_window();
    GtkWidget* toplevel = gtk_widget_get_toplevel(m_page);
    if (!GTK_IS_WINDOW(toplevel))
        return;
    m_window = toplevel;
    g_object_add_weak_pointer(G_OBJECT(m_window), reinterpret_cast<gpointer*>(&m_window));
    // Connected before the window's own handling, which hands the key to the
    // focused control and then moves the focus by it.
    m_key_press_handler =
        g_signal_connect(m_window, "key-press-event", G_CALLBACK(&PageTabGuard::on_window_key_press), this);
}

void PageTabGuard::stop_watching_window()
{
    m_given_to_page.reset();
    if (!m_window)
        return;
    g_signal_handler_disconnect(m_window, m_key_press_handler);
    g_object_remove_weak_pointer(G_OBJECT(m_window), reinterpret_cast<gpointer*>(&m_window));
    m_window = nullptr;
}

bool PageTabGuard::window_key_press(const GdkEventKey& event)
{
    if (!is_tab(event.keyval))
        return false;
    const KeyPress press{event.time, event.keyval, static_cast<guint>(event.state), event.hardware_keycode};
    if (gtk_widget_has_focus(m_page)) {
        m_given_to_page = press;
        return false;
    }
    // A press made up inside the program carries no time and cannot be told
    // from the next one: it always goes on.
    if (event.time != GDK_CURRENT_TIME && m_given_to_page == press) {
        m_given_to_page.reset();
        return true;
    }
    return false;
}

void PageTabGuard::on_hierarchy_changed(GtkWidget*, GtkWidget*, gpointer self)
{
    static_cast<PageTabGuard*>(self)->watch_window();
}

gboolean PageTabGuard::on_window_key_press(GtkWidget*, GdkEventKey* event, gpointer self)
{
    return static_cast<PageTabGuard*>(self)->window_key_press(*event);
}

} // namespace vesko
