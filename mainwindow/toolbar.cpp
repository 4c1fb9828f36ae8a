/*
 * Lays out flat picture buttons from the window description in rows that wrap to the strip's
 * width, as a container with no window of its own. Each description row becomes one Button record
 * holding its widgets, state flags and two pictures; add_button_state and remove_button_state
 * change the flags, and apply_state carries them to sensitivity, visibility and picture. Hover
 * changes swap the picture through update_picture, clicks go out through signal_button_clicked,
 * and a press on a drop-down arrow goes out with a screen point through signal_dropdown_clicked.
 * lay_out serves both the size requests and the allocation, so both see the same rows.
 */
#include "mainwindow/toolbar.h"

#include "mainwindow/toolbar_pictures.h"

#include <atkmm/object.h>
#include <gtkmm/arrow.h>
#include <gtkmm/separator.h>

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

namespace vesko {

Toolbar::Toolbar()
{
    // Without its own window the toolbar draws on its parent's and receives its allocation in the
    // parent's coordinates, which on_size_allocate adds to each place.
    set_has_window(false);
    set_name(std::string(description::toolbar_name));
    get_style_context()->add_class("vesko-toolbar");
    set_can_focus(false);
    get_accessible()->set_role(Atk::ROLE_TOOL_BAR);
    get_accessible()->set_name(std::string(description::control(description::toolbar_name).accessible_name));

    m_buttons.reserve(description::toolbar.size());
    for (std::size_t i = 0; i < description::toolbar.size(); ++i)
        build(static_cast<int>(i), description::toolbar[i]);
    show_all_children();
}

namespace {

// A flat part of a toolbar button that never takes the focus, and the name a
// screen reader gives it.
Gtk::Button* make_flat_button(std::string_view tooltip, std::string_view accessible_name)
{
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_can_focus(false);
    button->set_focus_on_click(false);
    button->get_style_context()->add_class("vesko-tool");
    button->set_tooltip_text(std::string(tooltip));
    button->get_accessible()->set_name(std::string(accessible_name));
    return button;
}

} // namespace

void Toolbar::build(int index, const description::ToolbarButton& row)
{
    Button b;
    b.style = row.style;
    b.state = row.disabled ? state_disabled : 0;
    // A separator has no picture or arrow, so image stays null and update_picture leaves it alone.
    if (row.style == description::ButtonStyle::Separator) {
        auto* separator = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_VERTICAL));
        separator->get_style_context()->add_class("vesko-tool-separator");
        b.whole = separator;
    } else {
        build_picture_part(b, index, row);
        b.whole = b.picture;
        if (row.style == description::ButtonStyle::DropDown)
            b.whole = build_arrow_part(b, index, row);
        // The handler finds the Button by index because b is a local copy pushed into m_buttons
        // below; a hover change on either part re-evaluates the whole button's picture.
        for (Gtk::Button* part : {b.picture, b.arrow}) {
            if (part)
                part->signal_state_flags_changed().connect([this, index](Gtk::StateFlags) {
                    update_picture(m_buttons[static_cast<std::size_t>(index)]);
                });
        }
    }
    m_buttons.push_back(b);
    // Parented only after the record is stored, and apply_state then runs on the stored copy, the
    // one later handlers find.
    b.whole->set_parent(*this);
    apply_state(m_buttons.back());
}

void Toolbar::build_picture_part(Button& b, int index, const description::ToolbarButton& row)
{
    b.normal = toolbar_picture(row.picture, false);
    b.hot = toolbar_picture(row.picture, true);
    b.image = Gtk::manage(new Gtk::Image(b.normal));
    // The tooltip is all a picture button says of itself.
    b.picture = make_flat_button(row.tooltip, row.tooltip);
    b.picture->add(*b.image);
    b.picture->signal_clicked().connect([this, index] {
        // Only a button the user can press raises the event.
        if (button_widget(index)->is_sensitive() && (button_state(index) & state_disabled) == 0)
            m_button_clicked.emit(index);
    });
}

Gtk::Widget* Toolbar::build_arrow_part(Button& b, int index, const description::ToolbarButton& row)
{
    b.arrow = make_flat_button(row.tooltip, description::dropdown_arrow_name);
    b.arrow->add(*Gtk::manage(new Gtk::Arrow(Gtk::ARROW_DOWN, Gtk::SHADOW_NONE)));
    b.arrow->get_style_context()->add_class("vesko-tool-arrow");
    // Connected before the default handler, so this press is taken before the arrow button's own
    // press handling, and returning true ends it there.
    b.arrow->signal_button_press_event().connect([this, index](GdkEventButton* e) { return on_arrow_press(e, index); },
                                                 false);
    // Both parts side by side make the whole button.
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    box->pack_start(*b.picture, Gtk::PACK_SHRINK);
    box->pack_start(*b.arrow, Gtk::PACK_SHRINK);
    box->get_style_context()->add_class("vesko-tool-dropdown");
    return box;
}

void Toolbar::add_button_state(int index, int flags)
{
    if (index < 0 || index >= button_count())
        return;
    Button& b = m_buttons[static_cast<std::size_t>(index)];
    // Flags combine: adding state_disabled leaves state_hidden as it was.
    b.state |= flags;
    apply_state(b);
}

void Toolbar::remove_button_state(int index, int flags)
{
    if (index < 0 || index >= button_count())
        return;
    Button& b = m_buttons[static_cast<std::size_t>(index)];
    b.state &= ~flags;
    apply_state(b);
}

int Toolbar::button_state(int index) const
{
    if (index < 0 || index >= button_count())
        return 0;
    return m_buttons[static_cast<std::size_t>(index)].state;
}

void Toolbar::apply_state(Button& b)
{
    // A disabled button is greyed by the toolkit and raises nothing.
    b.whole->set_sensitive((b.state & state_disabled) == 0);
    // A hidden button still gets a place in lay_out, with zero width and height.
    b.whole->set_visible((b.state & state_hidden) == 0);
    update_picture(b);
}

void Toolbar::update_picture(Button& b)
{
    if (!b.image)
        return;
    auto under_pointer = [](Gtk::Button* part) {
        // Prelight is the toolkit's hover flag; a desensitised part never counts as hot.
        return part && part->is_sensitive() && (part->get_state_flags() & Gtk::STATE_FLAG_PRELIGHT);
    };
    const bool hot = under_pointer(b.picture) || under_pointer(b.arrow);
    // The image is set only when hot changes, so repeated state changes with the same hover result
    // leave it untouched.
    if (hot == b.showing_hot)
        return;
    b.showing_hot = hot;
    b.image->set(hot ? b.hot : b.normal);
}

bool Toolbar::on_arrow_press(GdkEventButton* event, int index)
{
    if (event->type != GDK_BUTTON_PRESS || event->button != 1)
        return false;
    Gtk::Widget* whole = m_buttons[static_cast<std::size_t>(index)].whole;
    Gtk::Widget* toplevel = whole->get_toplevel();
    int x = 0;
    int y = 0;
    int ox = 0;
    int oy = 0;
    // No toplevel, no realised window or no translation: the press is left to the button.
    if (!toplevel || !toplevel->get_window() || !whole->translate_coordinates(*toplevel, 0, 0, x, y))
        return false;
    toplevel->get_window()->get_origin(ox, oy);
    // Example: window origin at (100, 200) and the button at (40, 30) in it, 24 px high, give the
    // point (140, 256).
    m_dropdown_clicked.emit(index, ox + x, oy + y + whole->get_allocated_height() + 2);
    return true;
}

int Toolbar::lay_out(int width, std::vector<Gdk::Rectangle>* places) const
{
    // Rows start at indent from the left and below the divider.
    int x = indent;
    int y = divider;
    int row_height = 0;
    std::size_t row_start = 0;
    // Every button of a row gets the row's height, so separators reach across it.
    auto end_row = [&](std::size_t end) {
        if (places) {
            for (std::size_t i = row_start; i < end; ++i)
                (*places)[i].set_height(row_height);
        }
        row_start = end;
    };
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const Button& b = m_buttons[i];
        int min_w = 0;
        int nat_w = 0;
        int min_h = 0;
        int nat_h = 0;
        if (b.whole->get_visible()) {
            b.whole->get_preferred_width(min_w, nat_w);
            b.whole->get_preferred_height(min_h, nat_h);
        }
        // A button that does not fit goes on in a further row; each row holds one at least.
        if (x > indent && x + nat_w > width) {
            end_row(i);
            x = indent;
            y += row_height;
            row_height = 0;
        }
        if (places)
            places->emplace_back(x, y, nat_w, nat_h);
        x += nat_w;
        row_height = std::max(row_height, nat_h);
    }
    end_row(m_buttons.size());
    return y + row_height;
}

Gtk::SizeRequestMode Toolbar::get_request_mode_vfunc() const
{
    return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void Toolbar::get_preferred_width_vfunc(int& minimum, int& natural) const
{
    // The strip is as wide as the window makes it; its buttons then wrap.
    minimum = 0;
    natural = 0;
}

void Toolbar::get_preferred_height_vfunc(int& minimum, int& natural) const
{
    // Halved so that x + nat_w in lay_out cannot overflow; the result is the height of one
    // unwrapped row.
    minimum = natural = lay_out(std::numeric_limits<int>::max() / 2, nullptr);
}

void Toolbar::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const
{
    minimum = natural = lay_out(width, nullptr);
}

void Toolbar::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const
{
    get_preferred_width_vfunc(minimum, natural);
}

void Toolbar::on_size_allocate(Gtk::Allocation& allocation)
{
    // places gets one rectangle per button, in m_buttons order, so it is indexed alongside them.
    set_allocation(allocation);
    std::vector<Gdk::Rectangle> places;
    lay_out(allocation.get_width(), &places);
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        Gtk::Allocation a(allocation.get_x() + places[i].get_x(), allocation.get_y() + places[i].get_y(),
                          places[i].get_width(), places[i].get_height());
        m_buttons[i].whole->size_allocate(a);
    }
}

bool Toolbar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr)
{
    const int w = get_allocated_width();
    const int h = get_allocated_height();
    get_style_context()->render_background(cr, 0, 0, w, h);
    // The divider along the top edge: a shadow line over a light one.
    cr->set_line_width(1.0);
    cr->set_source_rgb(0.63, 0.63, 0.63);
    // Half-pixel y values centre each 1 px line on a pixel row, filling rows 0 and 1, the two
    // pixels the divider constant reserves.
    cr->move_to(0, 0.5);
    cr->line_to(w, 0.5);
    cr->stroke();
    cr->set_source_rgb(1.0, 1.0, 1.0);
    cr->move_to(0, 1.5);
    cr->line_to(w, 1.5);
    cr->stroke();
    // Chained last so the buttons draw over the background and divider.
    return Gtk::Container::on_draw(cr);
}

void Toolbar::forall_vfunc(gboolean, GtkCallback callback, gpointer callback_data)
{
    // A snapshot, so the callbacks never iterate m_buttons itself; include_internals is ignored
    // because the button widgets are all the toolbar reports.
    std::vector<Gtk::Widget*> widgets;
    for (const Button& b : m_buttons)
        widgets.push_back(b.whole);
    for (Gtk::Widget* w : widgets)
        callback(w->gobj(), callback_data);
}

void Toolbar::on_remove(Gtk::Widget* child)
{
    // Buttons leave only when the toolbar goes.
    if (child)
        child->unparent();
}

bool Toolbar::shows_hot_picture(int index) const
{
    if (index < 0 || index >= button_count())
        return false;
    return m_buttons[static_cast<std::size_t>(index)].showing_hot;
}

Gtk::Widget* Toolbar::button_widget(int index)
{
    return index >= 0 && index < button_count() ? m_buttons[static_cast<std::size_t>(index)].whole : nullptr;
}

Gtk::Button* Toolbar::picture_part(int index)
{
    return index >= 0 && index < button_count() ? m_buttons[static_cast<std::size_t>(index)].picture : nullptr;
}

// Outside the buttons each accessor returns null, and the arrow part is null too for any button
// that is not a drop-down.
Gtk::Button* Toolbar::arrow_part(int index)
{
    return index >= 0 && index < button_count() ? m_buttons[static_cast<std::size_t>(index)].arrow : nullptr;
}

} // namespace vesko
