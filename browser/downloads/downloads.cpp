#include "browser/downloads/downloads.h"

#include "browser/rules/download_progress.h"
#include "browser/downloads/download_name.h"
#include "browser/downloads/download_window.h"
#include "browser/rules/file_names.h"
#include "browser/gobject_ptr.h"
#include "browser/pane_dialogs.h"
#include "browser/downloads/save_folder.h"
#include "browser/downloads/temporary_file.h"

#include <glibmm/main.h>
#include <gtkmm/window.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <chrono>

namespace vesko {

namespace {

// How often a running download's window is brought up to date when no data
// comes, so that a stalled download shows its speed falling.
constexpr auto refresh_interval = std::chrono::seconds(1);

Gtk::Window* parent_of(WebKitDownload* download)
{
    WebKitWebView* view = webkit_download_get_web_view(download);
    GtkWidget* top = view ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
    return top && GTK_IS_WINDOW(top) ? Glib::wrap(GTK_WINDOW(top)) : nullptr;
}

// Why a download failed, in the user's words, with the engine's own.
std::string failure_reason(const GError* error)
{
    std::string reason;
    if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION))
        reason = "无法写入文件";
    else if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_NETWORK))
        reason = "网络连接中断";
    else
        reason = "下载出错";
    if (error && error->message && *error->message)
        reason += "（" + std::string(error->message) + "）";
    return reason;
}

// The engine ends a download whose server hung up before the length it told
// as if it were complete; it is not. Empty when nothing is missing or the
// length cannot be compared (an encoded body's length is not the file's).
std::string cut_short_text(WebKitDownload* download)
{
    WebKitURIResponse* response = webkit_download_get_response(download);
    if (!response)
        return {};
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* encoding = headers ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
    if (encoding && g_ascii_strcasecmp(encoding, "identity") != 0)
        return {};
    const std::uint64_t told = webkit_uri_response_get_content_length(response);
    const std::uint64_t received = webkit_download_get_received_data_length(download);
    if (told == 0 || received >= told)
        return {};
    return "网络连接中断（只收到 " + received_text(received, told) + "）";
}

} // namespace

// One download, from the engine's first word until the user is done with its
// window.
struct Downloads::Job {
    Job(Downloads& owner, WebKitDownload* download)
        : owner(owner), download(GObjectPtr<WebKitDownload>::retain(download))
    {
    }

    Downloads& owner;
    GObjectPtr<WebKitDownload> download;
    std::string temporary; // ours until the download is complete
    std::string target;
    std::unique_ptr<DownloadWindow> window;
    sigc::connection refresh;
    bool ended = false;     // the engine has said its last word
    bool cancelled = false; // asked of the engine, which answers later
    bool done_with = false; // the user has closed the window
    bool failed = false;
    bool settled = false;

    ~Job()
    {
        refresh.disconnect();
        g_signal_handlers_disconnect_by_data(download.get(), this);
        // Still running when the user or the program is done with it: stopped,
        // and nothing of it is left.
        cancel();
        if (!temporary.empty())
            g_unlink(temporary.c_str());
    }

    // Once: the engine ends a cancelled download in its own time, with
    // "failed" and then "finished".
    void cancel()
    {
        if (!ended && !std::exchange(cancelled, true))
            webkit_download_cancel(download.get());
    }

    void settle()
    {
        if (std::exchange(settled, true))
            return;
        owner.m_settled.emit(webkit_download_get_web_view(download.get()));
    }

    void decide_destination(const char* suggested);
    void start_window();
    void show_progress();
    void fail(const GError* error);
    void finish();
};

void Downloads::Job::decide_destination(const char* suggested)
{
    const GCharPtr base(suggested ? g_path_get_basename(suggested) : nullptr);
    const std::string proposed = proposed_download_name(download.get(), to_string(base.get()));
    const std::optional<std::string> chosen = owner.m_dialogs.ask_download_target(
        parent_of(download.get()), owner.m_folder.current(), file_name_for_download(proposed));
    if (!chosen) {
        cancel();
        settle();
        return;
    }
    owner.m_folder.remember_file(*chosen);
    target = *chosen;
    temporary = make_temporary_beside(target);
    start_window();
    settle();
    if (temporary.empty()) {
        window->show_failure("无法在这个文件夹中保存文件");
        cancel();
        return;
    }
    // The temporary file is ours already: the engine writes over it.
    webkit_download_set_allow_overwrite(download.get(), TRUE);
    const GCharPtr uri(g_filename_to_uri(temporary.c_str(), nullptr, nullptr));
    webkit_download_set_destination(download.get(), uri.get());
}

void Downloads::Job::start_window()
{
    const char* source = webkit_uri_request_get_uri(webkit_download_get_request(download.get()));
    window = std::make_unique<DownloadWindow>(target, to_string(source));
    window->signal_cancel().connect([this] { cancel(); });
    window->signal_finished_with().connect([this] {
        window->hide();
        done_with = true;
        // A running download goes once the engine has ended it.
        if (ended)
            owner.remove_later(this);
        else
            cancel();
    });
    refresh = Glib::signal_timeout().connect_seconds(
        [this] {
            show_progress();
            return true;
        },
        static_cast<unsigned>(refresh_interval.count()));
    window->present();
}

void Downloads::Job::show_progress()
{
    if (!window || ended)
        return;
    WebKitURIResponse* response = webkit_download_get_response(download.get());
    window->show_progress(webkit_download_get_received_data_length(download.get()),
                          response ? webkit_uri_response_get_content_length(response) : 0,
                          webkit_download_get_elapsed_time(download.get()));
}

void Downloads::Job::fail(const GError* error)
{
    failed = true;
    if (!temporary.empty())
        g_unlink(temporary.c_str());
    temporary.clear();
    // Cancelled by the user: the window has gone already, or never came.
    if (window && !g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
        window->show_failure(failure_reason(error));
}

void Downloads::Job::finish()
{
    // Comes after a failure too; only a complete download takes its name.
    ended = true;
    refresh.disconnect();
    settle();
    if (!window || done_with) {
        owner.remove_later(this);
        return;
    }
    if (failed || temporary.empty())
        return;
    if (const std::string cut = cut_short_text(download.get()); !cut.empty()) {
        g_unlink(temporary.c_str());
        temporary.clear();
        window->show_failure(cut);
        return;
    }
    if (g_rename(temporary.c_str(), target.c_str()) != 0) {
        window->show_failure("无法保存文件：" + std::string(g_strerror(errno)));
        return; // the temporary file goes with the job
    }
    temporary.clear();
    window->show_done(webkit_download_get_received_data_length(download.get()),
                      webkit_download_get_elapsed_time(download.get()));
}

Downloads::Downloads(WebKitWebContext* context, PaneDialogs& dialogs, SaveFolder& folder)
    : m_context(context), m_dialogs(dialogs), m_folder(folder)
{
    m_started_handler = g_signal_connect(context, "download-started", G_CALLBACK(&Downloads::on_started), this);
}

Downloads::~Downloads()
{
    g_signal_handler_disconnect(m_context, m_started_handler);
    m_jobs.clear();
}

DownloadWindow* Downloads::window(std::size_t index) const
{
    return index < m_jobs.size() ? m_jobs[index]->window.get() : nullptr;
}

void Downloads::on_started(WebKitWebContext*, WebKitDownload* download, gpointer self)
{
    auto* owner = static_cast<Downloads*>(self);
    auto job = std::make_unique<Job>(*owner, download);
    Job* raw = job.get();
    owner->m_jobs.push_back(std::move(job));
    g_signal_connect(download, "decide-destination",
                     G_CALLBACK(+[](WebKitDownload*, gchar* suggested, gpointer j) -> gboolean {
                         static_cast<Job*>(j)->decide_destination(suggested);
                         return TRUE;
                     }),
                     raw);
    g_signal_connect(download, "received-data",
                     G_CALLBACK(+[](WebKitDownload*, guint64, gpointer j) { static_cast<Job*>(j)->show_progress(); }),
                     raw);
    g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload*, GError* error, gpointer j) {
                         static_cast<Job*>(j)->fail(error);
                     }),
                     raw);
    g_signal_connect(download, "finished",
                     G_CALLBACK(+[](WebKitDownload*, gpointer j) { static_cast<Job*>(j)->finish(); }), raw);
}

void Downloads::remove_later(Job* job)
{
    // From the loop: the job's own window or signal may be asking.
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this, job] {
            std::erase_if(m_jobs, [job](const std::unique_ptr<Job>& j) { return j.get() == job; });
        },
        m_alive));
}

} // namespace vesko
