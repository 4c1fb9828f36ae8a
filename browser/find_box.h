#pragma once

// The Find box: a small window of a browser window's own, beside its page,
// that looks for text in that page. It stays open while the user goes on in
// the page, until Esc or 取消 closes it and hands the keyboard back to the
// page.

#include "browser/page_find.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/frame.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/window.h>

namespace vesko {

class FindBox : public Gtk::Window {
public:
    FindBox(Gtk::Window& owner, Gtk::Widget& page, PageFind& find);

    // Shows the box, or brings it forward, with the keyboard in its text and
    // the text selected.
    void open();
    // The next match in the box's direction, or the other way with
    // `reverse`; opens the box instead while it has no text.
    void find_next(bool reverse = false);
    // Closes the box: the page's highlights go and the page has the keyboard.
    void close_box();

    Gtk::Entry& text() { return m_text; }
    Gtk::CheckButton& whole_word() { return m_whole_word; }
    Gtk::CheckButton& match_case() { return m_match_case; }
    Gtk::RadioButton& up() { return m_up; }
    Gtk::RadioButton& down() { return m_down; }
    Gtk::Button& find_button() { return m_find; }
    Gtk::Button& cancel_button() { return m_cancel; }
    // What the last find said: empty, or that nothing was found.
    std::string message() const { return m_message.get_text(); }

private:
    void lay_out();
    void place_beside_owner();
    void on_found(bool found);
    bool on_key_press(GdkEventKey* event);

    Gtk::Window& m_owner;
    Gtk::Widget& m_page;
    PageFind& m_find_in_page;
    std::string m_asked; // the text of the find not answered yet

    Gtk::Grid m_grid;
    Gtk::Label m_text_label{"查找内容"};
    Gtk::Entry m_text;
    Gtk::Button m_find{"查找下一个"};
    Gtk::CheckButton m_whole_word{"全字匹配"};
    Gtk::CheckButton m_match_case{"区分大小写"};
    Gtk::Frame m_direction{"方向"};
    Gtk::Box m_direction_row{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::RadioButton m_up{"向上"};
    Gtk::RadioButton m_down{"向下"};
    Gtk::Button m_cancel{"取消"};
    Gtk::Label m_message;
};

} // namespace vesko
