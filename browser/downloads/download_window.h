#pragma once

// One download's own window: which file, from where, how far it has got, how
// fast and how long it still takes, with Cancel while it runs and, once the
// file is complete, "打开文件夹" and Close. Plain gtkmm: the engine's side
// (downloads.cpp) tells it what happens.

#include "browser/rules/download_progress.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <string>

namespace vesko {

class DownloadWindow : public Gtk::Window {
public:
    enum class State { Running, Done, Failed };

    // `target` is the file the download becomes; `source` its address.
    DownloadWindow(const std::string& target, const std::string& source);

    // `received` bytes of `total` (0 when unknown) at `seconds` since the start.
    // The window shows the latest of these a few times a second at most.
    void show_progress(std::uint64_t received, std::uint64_t total, double seconds);
    // The file is complete under its name, `bytes` long, after `seconds`:
    // shown at once, as is a failure.
    void show_done(std::uint64_t bytes, double seconds);
    // The download ended without a file; `reason` says why.
    void show_failure(const std::string& reason);

    // Cancel pressed, or the window closed (its close box, Esc), while the
    // download runs.
    sigc::signal<void()>& signal_cancel() { return m_cancel; }
    // The user is done with the window (Close, the close box, or Cancel).
    sigc::signal<void()>& signal_finished_with() { return m_finished_with; }

    State state() const { return m_state; }
    // The latest news, shown or still to be.
    std::uint64_t received() const { return m_received; }
    std::uint64_t total() const { return m_total; }
    double fraction() const { return m_progress.get_fraction(); }
    std::string status() const { return m_status.get_text(); }
    Gtk::Button& cancel_button() { return m_cancel_button; }
    Gtk::Button& close_button() { return m_close_button; }
    Gtk::Button& open_folder_button() { return m_open_folder_button; }

private:
    void build_facts(const std::string& target, const std::string& source);
    void build_progress();
    void build_buttons();
    void add_row(int row, const char* caption, Gtk::Label& value);
    void draw_progress();
    bool on_redraw();
    void show_ended(State state, const std::string& status);
    void set_caption(const std::string& lead);
    void on_cancel_clicked();
    void on_open_folder_clicked();
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_delete_event(GdkEventAny* event) override;

    std::string m_target;
    std::string m_file_name;
    State m_state = State::Running;
    std::uint64_t m_received = 0;
    std::uint64_t m_total = 0;
    TransferRate m_rate;
    // Progress is drawn at once, then at most once per interval while more
    // comes; the latest news waits for the next turn.
    sigc::connection m_redraw;
    bool m_news = false;

    Gtk::Box m_layout{Gtk::ORIENTATION_VERTICAL};
    Gtk::Label m_name;
    Gtk::Grid m_facts;
    Gtk::Label m_source;
    Gtk::Label m_folder;
    Gtk::Label m_received_label;
    Gtk::Label m_speed;
    Gtk::Label m_time_left;
    Gtk::ProgressBar m_progress;
    Gtk::Label m_status;
    Gtk::ButtonBox m_buttons;
    Gtk::Button m_open_folder_button{"打开文件夹(_F)", true};
    Gtk::Button m_cancel_button{"取消(_C)", true};
    Gtk::Button m_close_button{"关闭(_L)", true};

    sigc::signal<void()> m_cancel;
    sigc::signal<void()> m_finished_with;
};

} // namespace vesko
