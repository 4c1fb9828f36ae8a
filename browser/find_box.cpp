#include "browser/find_box.h"

#include "browser/page_keys.h"

#include <gdk/gdkkeysyms.h>
#include <gdkmm/display.h>
#include <gdkmm/monitor.h>

#include <algorithm>

namespace vesko {

FindBox::FindBox(Gtk::Window& owner, Gtk::Widget& page, PageFind& find)
    : m_owner(owner), m_page(page), m_find_in_page(find)
{
    set_title("查找");
    set_transient_for(owner);
    set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
    set_skip_taskbar_hint(true);
    set_resizable(false);
    lay_out();

    m_text.set_activates_default(true);
    m_text.signal_changed().connect([this] { m_find.set_sensitive(!m_text.get_text().empty()); });
    m_find.set_sensitive(false);
    m_find.signal_clicked().connect([this] { find_next(); });
    m_cancel.signal_clicked().connect(sigc::mem_fun(*this, &FindBox::close_box));
    m_find_in_page.signal_found().connect(sigc::mem_fun(*this, &FindBox::on_found));
    signal_key_press_event().connect(sigc::mem_fun(*this, &FindBox::on_key_press), false);
    // Asked for before the box was on the screen, the keyboard may not have
    // come (a desktop without a window manager gives it to no window that
    // is not shown yet): asked again once it is.
    signal_map_event().connect(
        [this](GdkEventAny*) {
            present();
            return false;
        },
        false);
    signal_delete_event().connect(
        [this](GdkEventAny*) {
            close_box();
            return true; // kept for the next time, with its text and choices
        },
        false);
}

void FindBox::lay_out()
{
    m_grid.set_border_width(10);
    m_grid.set_row_spacing(6);
    m_grid.set_column_spacing(8);

    m_text_label.set_xalign(0.0f);
    m_text_label.set_mnemonic_widget(m_text);
    m_text.set_width_chars(24);
    m_text.set_hexpand(true);
    m_grid.attach(m_text_label, 0, 0);
    m_grid.attach(m_text, 1, 0);
    m_grid.attach(m_find, 2, 0);

    m_grid.attach(m_whole_word, 0, 1);
    m_grid.attach(m_match_case, 0, 2);
    Gtk::RadioButton::Group group = m_up.get_group();
    m_down.set_group(group);
    m_down.set_active(true);
    m_direction_row.set_border_width(4);
    m_direction_row.pack_start(m_up, Gtk::PACK_SHRINK);
    m_direction_row.pack_start(m_down, Gtk::PACK_SHRINK);
    m_direction.add(m_direction_row);
    m_direction.set_valign(Gtk::ALIGN_START);
    m_grid.attach(m_direction, 1, 1, 1, 2);
    m_cancel.set_valign(Gtk::ALIGN_START);
    m_grid.attach(m_cancel, 2, 1);

    m_message.set_xalign(0.0f);
    m_message.set_ellipsize(Pango::ELLIPSIZE_END);
    m_grid.attach(m_message, 0, 3, 3, 1);

    m_find.set_can_default(true);
    add(m_grid);
    m_grid.show_all();
    set_default(m_find);
}

void FindBox::place_beside_owner()
{
    // Beside the window, where it hides none of the page: below it, else to
    // its right, else above it. On a screen the window fills, over the
    // page's lower right corner: a match found is brought to the middle.
    Glib::RefPtr<Gdk::Window> owner = m_owner.get_window();
    if (!owner)
        return;
    Gdk::Rectangle frame;
    owner->get_frame_extents(frame);
    Gdk::Rectangle screen;
    owner->get_display()->get_monitor_at_window(owner)->get_workarea(screen);
    Gtk::Requisition least;
    Gtk::Requisition box;
    get_preferred_size(least, box);
    constexpr int gap = 8;
    const int left = frame.get_x();
    const int top = frame.get_y();
    const int right = left + frame.get_width();
    const int bottom = top + frame.get_height();
    int x = right - box.width;
    int y = bottom + gap;
    if (y + box.height > screen.get_y() + screen.get_height()) {
        if (right + gap + box.width <= screen.get_x() + screen.get_width()) {
            x = right + gap;
            y = top;
        } else if (top - gap - box.height >= screen.get_y()) {
            y = top - gap - box.height;
        } else {
            x = right - box.width - 3 * gap;
            y = bottom - box.height - 6 * gap;
        }
    }
    move(std::clamp(x, screen.get_x(), std::max(screen.get_x(), screen.get_x() + screen.get_width() - box.width)),
         std::max(y, screen.get_y()));
}

void FindBox::open()
{
    if (!get_visible())
        place_beside_owner();
    present();
    m_text.grab_focus();
    m_text.select_region(0, -1);
}

void FindBox::find_next(bool reverse)
{
    const std::string text = m_text.get_text();
    if (text.empty()) {
        open();
        return;
    }
    m_asked = text;
    m_message.set_text("");
    m_find_in_page.find({text, m_whole_word.get_active(), m_match_case.get_active(), m_up.get_active() != reverse});
}

void FindBox::close_box()
{
    m_find_in_page.end_find();
    m_message.set_text("");
    hide();
    m_owner.present();
    m_page.grab_focus();
}

void FindBox::on_found(bool found)
{
    if (found) {
        m_message.set_text("");
        return;
    }
    m_message.set_text("找不到 “" + m_asked + "”");
    // Asked for from the page (F3) with the box closed: the box tells.
    if (!get_visible())
        open();
}

bool FindBox::on_key_press(GdkEventKey* event)
{
    if (event->keyval == GDK_KEY_Escape && (event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK)) == 0) {
        close_box();
        return true;
    }
    // The page's find keys work here too, before the box's own handling.
    const std::optional<PageKey> key = page_key_of(event->keyval, event->state, KeyTurn::AfterPage);
    if (key == PageKey::Find)
        open();
    else if (key == PageKey::FindNext || key == PageKey::FindPrevious)
        find_next(key == PageKey::FindPrevious);
    else
        return false;
    return true;
}

} // namespace vesko
