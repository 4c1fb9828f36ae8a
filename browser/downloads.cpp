/*
 * Follows each download the engine starts through a heap-allocated Job. on_started connects the
 * download's decide-destination, failed and finished signals to that Job; decide-destination asks
 * the user for a target and points the engine at a temporary file made beside it; failed marks the
 * job and deletes that file; finished frees the Job and renames the temporary file onto the target
 * only when nothing failed. m_active counts the jobs between start and finish.
 */
#include "browser/downloads.h"

#include "browser/file_names.h"
#include "browser/gobject_ptr.h"
#include "browser/pane_dialogs.h"
#include "browser/save_folder.h"
#include "browser/temporary_file.h"

#include <gtkmm/window.h>
#include <glib/gstdio.h>

namespace vesko {

struct Downloads::Job {
    Downloads* owner;
    GObjectPtr<WebKitDownload> download;
    std::string temporary;
    std::string target;
    // Set by on_failed and read by on_finished, which then leaves the target untouched.
    bool failed = false;
};

Downloads::Downloads(WebKitWebContext* context, PaneDialogs& dialogs, SaveFolder& folder)
    : m_context(context), m_dialogs(dialogs), m_folder(folder)
{
    // The handler id is kept so the destructor can disconnect it; otherwise a later download would
    // call back into a destroyed object.
    m_started_handler = g_signal_connect(context, "download-started", G_CALLBACK(&Downloads::on_started), this);
}

Downloads::~Downloads()
{
    g_signal_handler_disconnect(m_context, m_started_handler);
}

void Downloads::on_started(WebKitWebContext*, WebKitDownload* download, gpointer self)
{
    auto* owner = static_cast<Downloads*>(self);
    auto job = std::make_unique<Job>(Job{owner, GObjectPtr<WebKitDownload>::retain(download), {}, {}});
    ++owner->m_active;
    g_signal_connect(download, "decide-destination", G_CALLBACK(&Downloads::on_decide_destination), job.get());
    g_signal_connect(download, "failed", G_CALLBACK(&Downloads::on_failed), job.get());
    // on_finished, which comes last whatever happens, takes the job back.
    g_signal_connect(download, "finished", G_CALLBACK(&Downloads::on_finished), job.release());
}

gboolean Downloads::on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data)
{
    auto* job = static_cast<Job*>(data);
    Gtk::Window* parent = nullptr;
    if (WebKitWebView* view = webkit_download_get_web_view(download)) {
        GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
        if (top && GTK_IS_WINDOW(top))
            parent = Glib::wrap(GTK_WINDOW(top));
    }
    // The suggestion may be null; the basename drops any folder part, so "a/b/report.pdf" is
    // offered as "report.pdf".
    const GCharPtr base(suggested ? g_path_get_basename(suggested) : nullptr);
    const std::string name = file_name_for_download(to_string(base.get()));
    const std::optional<std::string> target =
        job->owner->m_dialogs.ask_download_target(parent, job->owner->m_folder.current(), name);
    if (target)
        job->owner->m_folder.remember_file(*target);
    if (target)
        job->temporary = make_temporary_beside(*target);
    // Either the user declined, which needs no message, or the temporary file could not be made.
    // Returning TRUE keeps other handlers from choosing a destination.
    if (!target || job->temporary.empty()) {
        if (target)
            job->owner->m_dialogs.tell_failure(parent, "无法保存下载的文件：" + *target);
        webkit_download_cancel(download);
        return TRUE;
    }
    job->target = *target;
    // The temporary file is ours already: the engine writes over it.
    webkit_download_set_allow_overwrite(download, TRUE);
    // The engine takes its destination as a URI, not a local path.
    const GCharPtr uri(g_filename_to_uri(job->temporary.c_str(), nullptr, nullptr));
    webkit_download_set_destination(download, uri.get());
    return TRUE;
}

void Downloads::on_failed(WebKitDownload*, GError* error, gpointer data)
{
    auto* job = static_cast<Job*>(data);
    job->failed = true;
    if (!job->temporary.empty())
        g_unlink(job->temporary.c_str());
    // A user's cancel, or a failure before any target was chosen (target still empty), shows no
    // message.
    if (!g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER) && !job->target.empty())
        job->owner->m_dialogs.tell_failure(nullptr, std::string("下载失败：") + (error ? error->message : "") + "（" +
                                                        job->target + "）");
}

void Downloads::on_finished(WebKitDownload* download, gpointer data)
{
    // Comes after a failure too; only a complete download takes its name.
    std::unique_ptr<Job> job(static_cast<Job*>(data));
    // All three handlers carry this job as their data, so they are all dropped before it is freed.
    g_signal_handlers_disconnect_by_data(download, job.get());
    --job->owner->m_active;
    // An empty temporary name means no destination was ever set, as when the user declined.
    if (job->failed || job->temporary.empty())
        return;
    // When the move onto the target name fails, the temporary file is deleted so nothing is left
    // behind.
    if (g_rename(job->temporary.c_str(), job->target.c_str()) != 0) {
        g_unlink(job->temporary.c_str());
        job->owner->m_dialogs.tell_failure(nullptr, "无法保存下载的文件：" + job->target);
    }
}

} // namespace vesko
