/*
 * Builds the menu bar from the description's flat list of menu rows, where the rows after a row
 * that have a greater level form its submenu, and keeps each row's checked, disabled and hidden
 * state, which the widgets mirror. fill walks the rows recursively, using submenu_end to find each
 * submenu's span. make_item wires each item's activation to choose, which rewrites the widget from
 * the stored state before calling the owner's callback. The setters go through set_flag, which may
 * first swap a plain item for a check item. popup_submenu builds a temporary menu from the same
 * rows and blocks in a nested main loop until that menu closes.
 */
#include "mainwindow/main_menu.h"

#include "mainwindow/mnemonic.h"

#include <atkmm/object.h>
#include <atkmm/relation.h>
#include <gtkmm/accelkey.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/separatormenuitem.h>
#include <glibmm/main.h>

#include <algorithm>

namespace vesko {

namespace {

bool is_separator(const description::MenuRow& r)
{
    return r.caption == description::menu_separator;
}

// The text sizes are one group of choices, of which at most one is checked.
bool is_choice(const description::MenuRow& r)
{
    return r.action.kind == description::ActionKind::SetTextSize;
}

// Exposed as the radio items they behave as, each a member of the group,
// while they keep their check mark: nothing is chosen at start, which a GTK
// radio group cannot show.
void group_choices(const std::vector<Gtk::MenuItem*>& choices)
{
    // Each choice gets the radio role and a member-of relation to every choice in the list, itself
    // included.
    for (Gtk::MenuItem* item : choices) {
        Glib::RefPtr<Atk::Object> accessible = item->get_accessible();
        accessible->set_role(Atk::ROLE_RADIO_MENU_ITEM);
        for (Gtk::MenuItem* member : choices)
            accessible->add_relationship(Atk::RELATION_MEMBER_OF, member->get_accessible());
    }
}

} // namespace

void MenuBarHolder::get_preferred_width_vfunc(int& minimum, int& natural) const
{
    Gtk::Bin::get_preferred_width_vfunc(minimum, natural);
    // The child's widths are measured, but a minimum of 0 is reported, so the window can shrink
    // below the bar; on_size_allocate still gives the bar its own minimum.
    minimum = 0;
}

void MenuBarHolder::on_size_allocate(Gtk::Allocation& allocation)
{
    set_allocation(allocation);
    Gtk::Widget* bar = get_child();
    if (!bar || !bar->get_visible())
        return;
    int minimum = 0;
    int natural = 0;
    bar->get_preferred_width(minimum, natural);
    Gtk::Allocation whole = allocation;
    // If the window offers 300 pixels and the bar needs 420, the bar is given 420 from the
    // holder's origin.
    whole.set_width(std::max(allocation.get_width(), minimum));
    bar->size_allocate(whole);
}

std::string gtk_accelerator(std::string_view shortcut)
{
    // "Ctrl+O" → "<Control>o"; the key is the part after the last "+".
    std::string out;
    std::string_view rest = shortcut;
    // A trailing "+" is kept as the key: for "Ctrl++", the first pass takes "Ctrl" and leaves "+",
    // and the test 1 < 1 then stops the loop.
    for (std::size_t plus = rest.find('+'); plus != std::string_view::npos && plus + 1 < rest.size();
         plus = rest.find('+')) {
        const std::string_view mod = rest.substr(0, plus);
        if (mod == "Ctrl")
            out += "<Control>";
        else if (mod == "Shift")
            out += "<Shift>";
        else if (mod == "Alt")
            out += "<Alt>";
        // An unknown modifier adds nothing, but it is still dropped from the key.
        rest.remove_prefix(plus + 1);
    }
    // Only ASCII capitals are lowered: "Ctrl+O" gives "<Control>o" and "F5" gives "f5".
    for (char c : rest)
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

MainMenu::MainMenu(Gtk::Window& owner, Gtk::MenuBar& bar, Activate on_activate)
    : m_owner(owner), m_accels(Gtk::AccelGroup::create()), m_on_activate(std::move(on_activate))
{
    // Attached to the window, so shortcuts fire while no menu is open.
    owner.add_accel_group(m_accels);
    for (const description::MenuRow& r : description::menu) {
        m_state.push_back({r.checked, r.disabled, r.hidden});
        // Other rows get a check item only once they are first checked, through make_checkable.
        m_checkable.push_back(is_choice(r) || r.checked);
    }
    // fill stores bar items by row index, so the vector must be sized first.
    m_items.assign(description::menu.size(), nullptr);
    fill(bar, 0, static_cast<int>(description::menu.size()), true);
    // Each submenu's toplevel window is realized now instead of when the submenu first opens.
    for (Gtk::MenuItem* item : m_items) {
        if (item && item->get_submenu())
            gtk_widget_realize(GTK_WIDGET(item->get_submenu()->get_toplevel()->gobj()));
    }
}

int MainMenu::find(std::string_view caption)
{
    for (std::size_t i = 0; i < description::menu.size(); ++i) {
        // Separators are skipped even if the caption matches. The first matching row wins.
        if (description::menu[i].caption == caption && !is_separator(description::menu[i]))
            return static_cast<int>(i);
    }
    return -1;
}

int MainMenu::submenu_end(int row)
{
    // With levels [0,1,2,1,0], submenu_end(0) is 4, and both submenu_end(1) and submenu_end(2) are
    // 3.
    const int level = description::menu[index(row)].level;
    int end = row + 1;
    while (end < static_cast<int>(description::menu.size()) && description::menu[index(end)].level > level)
        ++end;
    return end;
}

void MainMenu::fill(Gtk::MenuShell& shell, int begin, int end, bool for_bar)
{
    std::vector<Gtk::MenuItem*> choices;
    for (int row = begin; row < end;) {
        const description::MenuRow& r = description::menu[index(row)];
        const int sub_end = submenu_end(row);
        Gtk::MenuItem* widget = nullptr;
        if (is_separator(r)) {
            widget = Gtk::manage(new Gtk::SeparatorMenuItem());
        } else if (sub_end > row + 1 || r.level == 0) {
            widget = Gtk::manage(new Gtk::MenuItem(gtk_mnemonic(r.caption), true));
            auto* submenu = Gtk::manage(new Gtk::Menu());
            fill(*submenu, row + 1, sub_end, for_bar);
            widget->set_submenu(*submenu);
        } else {
            widget = make_item(row, for_bar);
            if (is_choice(r))
                choices.push_back(widget);
        }
        // Popup items are never stored, so m_items keeps the bar's widgets for set_flag and
        // choose.
        if (for_bar)
            m_items[index(row)] = widget;
        apply(*widget, row);
        shell.append(*widget);
        // A separator advances one row; any other row skips its whole submenu span.
        row = is_separator(r) ? row + 1 : sub_end;
    }
    // Radio grouping spans only the text-size choices within this one shell.
    group_choices(choices);
}

Gtk::MenuItem* MainMenu::make_item(int row, bool for_bar)
{
    const description::MenuRow& r = description::menu[index(row)];
    // GTK toggles a check item by itself when chosen, so the state is set
    // from ours afterwards.
    Gtk::MenuItem* item = carries_check_mark(row) ? Gtk::manage(new Gtk::CheckMenuItem(gtk_mnemonic(r.caption), true))
                                                 : Gtk::manage(new Gtk::MenuItem(gtk_mnemonic(r.caption), true));
    item->signal_activate().connect([this, row] { choose(row); });
    // Only bar items register shortcuts, so a popup's items add no second accelerator to m_accels.
    if (for_bar && !r.shortcut.empty()) {
        guint key = 0;
        GdkModifierType mods{};
        gtk_accelerator_parse(gtk_accelerator(r.shortcut).c_str(), &key, &mods);
        // An accelerator string GTK cannot parse leaves key at 0, and no shortcut is added.
        if (key != 0)
            item->add_accelerator("activate", m_accels, key, static_cast<Gdk::ModifierType>(mods), Gtk::ACCEL_VISIBLE);
    }
    return item;
}

bool MainMenu::carries_check_mark(int row) const
{
    return m_checkable[index(row)];
}

void MainMenu::make_checkable(int row)
{
    m_checkable[index(row)] = true;
    Gtk::MenuItem* plain = m_items[index(row)];
    // A row not yet placed in a shell has only its flag set; it gets a check item whenever
    // make_item next builds it.
    auto* shell = plain ? dynamic_cast<Gtk::MenuShell*>(plain->get_parent()) : nullptr;
    if (!shell)
        return;
    const std::vector<Gtk::Widget*> siblings = shell->get_children();
    // The check item is inserted at the plain item's position before the plain item is removed, so
    // the order of the siblings is kept.
    const auto position = std::find(siblings.begin(), siblings.end(), plain) - siblings.begin();
    Gtk::MenuItem* check = make_item(row, true);
    m_items[index(row)] = check;
    shell->insert(*check, static_cast<int>(position));
    shell->remove(*plain); // managed: it goes
}

void MainMenu::show_state(Gtk::MenuShell& shell, int begin, int end)
{
    // show_all() shows every item; hide again those whose row says so.
    std::vector<Gtk::Widget*> children = shell.get_children();
    std::size_t i = 0;
    // Children are matched to rows in the order fill appended them, stepping over submenu spans in
    // the same way fill does.
    for (int row = begin; row < end && i < children.size(); ++i) {
        const bool separator = is_separator(description::menu[index(row)]);
        if (auto* item = dynamic_cast<Gtk::MenuItem*>(children[i])) {
            item->set_visible(!m_state[index(row)].hidden);
            if (!separator && item->get_submenu())
                show_state(*item->get_submenu(), row + 1, submenu_end(row));
        }
        row = separator ? row + 1 : submenu_end(row);
    }
}

void MainMenu::show_all_state(Gtk::MenuBar& bar)
{
    show_state(bar, 0, static_cast<int>(description::menu.size()));
}

void MainMenu::apply(Gtk::MenuItem& widget, int row)
{
    const State& s = m_state[index(row)];
    // set_active emits activate when the state changes; while m_applying is set, choose ignores
    // that emission.
    m_applying = true;
    if (auto* check = dynamic_cast<Gtk::CheckMenuItem*>(&widget))
        check->set_active(s.checked);
    widget.set_sensitive(!s.disabled);
    widget.set_visible(!s.hidden);
    m_applying = false;
}

void MainMenu::choose(int row)
{
    if (m_applying)
        return;
    // Undo the toolkit's own toggle: the check mark is ours to set.
    if (Gtk::MenuItem* w = m_items[index(row)])
        apply(*w, row);
    // A disabled row still has its state rewritten, but its action is not run.
    if (m_state[index(row)].disabled)
        return;
    m_on_activate(description::menu[index(row)].action);
}

void MainMenu::set_checked(int row, bool checked)
{
    set_flag(row, &State::checked, checked);
}

void MainMenu::set_disabled(int row, bool disabled)
{
    set_flag(row, &State::disabled, disabled);
}

void MainMenu::set_hidden(int row, bool hidden)
{
    set_flag(row, &State::hidden, hidden);
}

void MainMenu::set_flag(int row, bool State::*flag, bool value)
{
    if (!valid(row))
        return;
    // Checking a row that cannot show a check mark swaps its widget first. Unchecking it never
    // swaps the widget back.
    if (flag == &State::checked && value && !carries_check_mark(row))
        make_checkable(row);
    m_state[index(row)].*flag = value;
    // Shown at once in the menu bar; popups are built from the state when they open.
    if (Gtk::MenuItem* w = m_items[index(row)])
        apply(*w, row);
}

namespace {

// GTK grabs the pointer and the keyboard for a popup by the event that asked
// for it. A popup asked for with no event under way (an assistive
// technology's action on the toolbar's arrow, say) is given a press of the
// pointer now, on `window`.
GdkEvent* popup_trigger(GdkWindow* window)
{
    // gtk_get_current_event returns a copy, which the caller frees in both cases.
    if (GdkEvent* current = gtk_get_current_event())
        return current;
    GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
    // gdk_event_free drops a reference to the event's window, so one is taken here.
    press->button.window = GDK_WINDOW(g_object_ref(window));
    press->button.time = GDK_CURRENT_TIME;
    gdk_event_set_device(press, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window))));
    return press;
}

} // namespace

void MainMenu::popup_submenu(int row, int x, int y)
{
    // Only one popup can be open at a time, and a call made while one is open does nothing.
    if (!valid(row) || m_open_popup)
        return;
    const int end = submenu_end(row);
    if (end == row + 1)
        return;

    // Its items are managed children of this stack object, so they are destroyed when the function
    // returns.
    Gtk::Menu popup;
    fill(popup, row + 1, end, false);
    popup.attach_to_widget(m_owner);
    popup.show_all();
    // show_all made the hidden rows visible; show_state hides them again.
    show_state(popup, row + 1, end);

    // The point is on the screen; the menu is placed relative to the owner's window.
    Glib::RefPtr<Gdk::Window> window = m_owner.get_window();
    int ox = 0;
    int oy = 0;
    if (window)
        window->get_origin(ox, oy);
    auto loop = Glib::MainLoop::create();
    // Closing the menu ends the nested loop below, which is what makes this call block.
    popup.signal_deactivate().connect([&] { loop->quit(); });
    m_open_popup = &popup;
    if (window) {
        GdkEvent* trigger = popup_trigger(window->gobj());
        // With screen point (500, 300) and window origin (100, 80), the 1×1 rectangle is placed at
        // (400, 220) in window coordinates.
        popup.popup_at_rect(window, Gdk::Rectangle(x - ox, y - oy, 1, 1), Gdk::GRAVITY_NORTH_WEST,
                            Gdk::GRAVITY_NORTH_WEST, trigger);
        gdk_event_free(trigger);
    }
    // If the popup did not appear, no loop is run and the call returns at once.
    if (popup.get_visible())
        loop->run();
    m_open_popup = nullptr;
    popup.detach();
}

} // namespace vesko
