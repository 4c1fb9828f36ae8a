#include "browser/downloads/download_window.h"

#include "browser/rules/address_display.h"
#include "browser/rules/display_text.h"
#include "browser/gobject_ptr.h"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <utility>

namespace vesko {

namespace {

constexpr int window_width = 460;
constexpr int spacing = 6;
constexpr int border = 12;
// A value longer than this is shortened in the middle; the whole of it is in
// the tooltip.
constexpr int value_width_chars = 48;
// Past this an address is no use to read in a window.
constexpr std::size_t max_shown_chars = 2048;
// A fast download brings news thousands of times a second. Each new title is
// work for the window manager too, which fell a minute behind the download
// when every one was drawn; a few times a second is as often as anyone reads.
constexpr unsigned redraw_interval_ms = 250;

void set_value(Gtk::Label& label, const std::string& text)
{
    label.set_text(text);
    label.set_tooltip_text(text);
}

} // namespace

DownloadWindow::DownloadWindow(const std::string& target, const std::string& source) : m_target(target)
{
    m_file_name = GCharPtr(g_filename_display_basename(target.c_str())).get();
    set_caption("正在下载");
    set_default_size(window_width, -1);
    set_resizable(false);
    set_border_width(border);
    m_layout.set_spacing(spacing);
    build_facts(target, source);
    build_progress();
    build_buttons();
    add(m_layout);
    // The window itself shows when its owner presents it.
    m_layout.show_all();
    m_open_folder_button.hide();
    m_close_button.hide();
    // The clock starts at nothing received; the first news is drawn at once.
    m_rate.add(0, 0);
    draw_progress();
    m_status.set_text("正在下载…");
    // On the button, not on the first label that can be selected, which would
    // show its whole text selected.
    m_cancel_button.grab_focus();
}

void DownloadWindow::build_facts(const std::string& target, const std::string& source)
{
    m_name.set_markup("<b>" + Glib::Markup::escape_text(displayable_text(m_file_name, max_shown_chars)) + "</b>");
    m_name.set_halign(Gtk::ALIGN_START);
    m_name.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
    m_name.set_max_width_chars(value_width_chars);
    m_name.set_selectable(true);
    m_layout.pack_start(m_name, Gtk::PACK_SHRINK);

    m_facts.set_row_spacing(spacing / 2);
    m_facts.set_column_spacing(spacing * 2);
    add_row(0, "来自：", m_source);
    add_row(1, "保存到：", m_folder);
    add_row(2, "已接收：", m_received_label);
    add_row(3, "速度：", m_speed);
    add_row(4, "剩余时间：", m_time_left);
    set_value(m_source, displayable_text(display_address(source), max_shown_chars));
    set_value(m_folder, GCharPtr(g_filename_display_name(GCharPtr(g_path_get_dirname(target.c_str())).get())).get());
    m_layout.pack_start(m_facts, Gtk::PACK_SHRINK);
}

void DownloadWindow::build_progress()
{
    m_progress.set_show_text(true);
    m_progress.get_accessible()->set_name("下载进度");
    m_layout.pack_start(m_progress, Gtk::PACK_SHRINK);
    m_status.set_halign(Gtk::ALIGN_START);
    m_status.set_line_wrap(true);
    m_status.set_max_width_chars(value_width_chars);
    m_status.set_selectable(true);
    m_layout.pack_start(m_status, Gtk::PACK_SHRINK);
}

void DownloadWindow::build_buttons()
{
    m_buttons.set_layout(Gtk::BUTTONBOX_END);
    m_buttons.set_spacing(spacing);
    m_buttons.pack_start(m_open_folder_button);
    m_buttons.pack_start(m_cancel_button);
    m_buttons.pack_start(m_close_button);
    m_layout.pack_end(m_buttons, Gtk::PACK_SHRINK);
    m_cancel_button.signal_clicked().connect(sigc::mem_fun(*this, &DownloadWindow::on_cancel_clicked));
    m_close_button.signal_clicked().connect([this] { m_finished_with.emit(); });
    m_open_folder_button.signal_clicked().connect(sigc::mem_fun(*this, &DownloadWindow::on_open_folder_clicked));
}

void DownloadWindow::add_row(int row, const char* caption, Gtk::Label& value)
{
    auto* name = Gtk::manage(new Gtk::Label(caption));
    name->set_halign(Gtk::ALIGN_END);
    value.set_halign(Gtk::ALIGN_START);
    value.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
    value.set_max_width_chars(value_width_chars);
    value.set_hexpand(true);
    // A screen reader reads the value under its caption.
    name->set_mnemonic_widget(value);
    m_facts.attach(*name, 0, row);
    m_facts.attach(value, 1, row);
}

void DownloadWindow::set_caption(const std::string& lead)
{
    // GTK hands every title it is given to the window manager, changed or not.
    const std::string title = lead + " — " + displayable_text(m_file_name, max_shown_chars);
    if (title != get_title())
        set_title(title);
}

void DownloadWindow::show_progress(std::uint64_t received, std::uint64_t total, double seconds)
{
    if (m_state != State::Running)
        return;
    m_received = received;
    m_total = total;
    m_rate.add(received, seconds);
    if (m_redraw.connected()) {
        m_news = true;
        return;
    }
    draw_progress();
    m_redraw = Glib::signal_timeout().connect(sigc::mem_fun(*this, &DownloadWindow::on_redraw), redraw_interval_ms);
}

bool DownloadWindow::on_redraw()
{
    // Once a turn passes with no news, the next news is drawn at once again.
    if (!std::exchange(m_news, false))
        return false;
    draw_progress();
    return true;
}

void DownloadWindow::draw_progress()
{
    const std::optional<double> rate = m_rate.bytes_per_second();
    m_received_label.set_text(received_text(m_received, m_total));
    m_speed.set_text(speed_text(rate));
    m_time_left.set_text(time_left_text(seconds_left(m_received, m_total, rate)));
    if (m_total > 0) {
        const double fraction = std::min(1.0, static_cast<double>(m_received) / static_cast<double>(m_total));
        m_progress.set_fraction(fraction);
        m_progress.set_text(std::to_string(static_cast<int>(fraction * 100)) + " %");
        set_caption("已完成 " + std::to_string(static_cast<int>(fraction * 100)) + " %");
    } else {
        // The whole is unknown: the bar only shows that something comes.
        if (m_received > 0)
            m_progress.pulse();
        m_progress.set_text(size_text(m_received));
    }
}

void DownloadWindow::show_done(std::uint64_t bytes, double seconds)
{
    m_received = bytes;
    m_total = bytes;
    m_progress.set_fraction(1.0);
    m_progress.set_text("100 %");
    m_received_label.set_text(exact_size_text(bytes));
    // The speed of the whole download, now that it is over.
    if (seconds > 0)
        m_speed.set_text(speed_text(static_cast<double>(bytes) / seconds));
    m_time_left.set_text("—");
    show_ended(State::Done, "下载完毕");
    m_open_folder_button.show();
    m_close_button.grab_focus();
}

void DownloadWindow::show_failure(const std::string& reason)
{
    m_time_left.set_text("—");
    m_speed.set_text("—");
    show_ended(State::Failed, "下载失败：" + reason);
}

void DownloadWindow::show_ended(State state, const std::string& status)
{
    // News still waiting to be drawn is older than the end.
    m_redraw.disconnect();
    m_news = false;
    m_state = state;
    m_status.set_text(status);
    set_caption(state == State::Done ? "下载完毕" : "下载失败");
    m_cancel_button.hide();
    m_close_button.show();
    m_close_button.set_can_default(true);
    m_close_button.grab_default();
}

void DownloadWindow::on_cancel_clicked()
{
    m_cancel.emit();
    m_finished_with.emit();
}

void DownloadWindow::on_open_folder_clicked()
{
    // The desktop's own file manager, through GIO.
    const GCharPtr folder(g_path_get_dirname(m_target.c_str()));
    const GCharPtr uri(g_filename_to_uri(folder.get(), nullptr, nullptr));
    GErrorOut error;
    if (!uri || !gtk_show_uri_on_window(gobj(), uri.get(), GDK_CURRENT_TIME, error.out()))
        m_status.set_text(std::string("无法打开文件夹：") + (error ? error.get()->message : folder.get()));
}

bool DownloadWindow::on_key_press_event(GdkEventKey* event)
{
    // Esc leaves the window as its close box does.
    if (event->keyval == GDK_KEY_Escape && (event->state & gtk_accelerator_get_default_mod_mask()) == 0)
        return on_delete_event(nullptr);
    return Gtk::Window::on_key_press_event(event);
}

bool DownloadWindow::on_delete_event(GdkEventAny*)
{
    // Closing the window of a running download cancels it, as Cancel does.
    if (m_state == State::Running)
        on_cancel_clicked();
    else
        m_finished_with.emit();
    return true;
}

} // namespace vesko
