#include "browser/page/page_commands.h"

#include "browser/page/engine_services.h"
#include "browser/rules/file_names.h"
#include "browser/gobject_ptr.h"
#include "browser/page/print_preview.h"
#include "browser/page/user_style.h"

#include <gtkmm/window.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <memory>
#include <utility>

namespace vesko {

namespace {

Gtk::Window* parent_of(WebKitWebView* view)
{
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (!top || !GTK_IS_WINDOW(top))
        return nullptr;
    return Glib::wrap(GTK_WINDOW(top));
}

std::string failure_text(const char* what, const GError* error)
{
    std::string text = what;
    if (error && error->message) {
        text += "：";
        text += error->message;
    }
    return text;
}

// One save in flight. The page is gathered in memory, then written with
// g_file_set_contents(): to a temporary file beside the target, renamed over
// it only when complete, and removed again when anything fails, so a failed
// save leaves no file and never damages the one it would have replaced.
struct SaveJob {
    EngineServices* services;
    GObjectPtr<WebKitWebView> view;
    std::string target;
    GObjectPtr<GOutputStream> memory;

    void write(const void* data, gsize length)
    {
        GErrorOut error;
        if (!g_file_set_contents(target.c_str(), static_cast<const gchar*>(data), static_cast<gssize>(length),
                                 error.out()))
            fail(error.get());
    }
    void fail(const GError* error)
    {
        services->dialogs().tell_failure(parent_of(view.get()), failure_text("无法保存网页", error));
    }
};

void on_mhtml_gathered(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<SaveJob> job(static_cast<SaveJob*>(data));
    GErrorOut error;
    if (g_output_stream_splice_finish(G_OUTPUT_STREAM(source), result, error.out()) < 0) {
        job->fail(error.get());
        return;
    }
    auto* memory = G_MEMORY_OUTPUT_STREAM(job->memory.get());
    job->write(g_memory_output_stream_get_data(memory), g_memory_output_stream_get_data_size(memory));
}

void on_mhtml_ready(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<SaveJob> job(static_cast<SaveJob*>(data));
    GErrorOut error;
    const auto stream =
        GObjectPtr<GInputStream>::adopt(webkit_web_view_save_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
    if (!stream) {
        job->fail(error.get());
        return;
    }
    job->memory = GObjectPtr<GOutputStream>::adopt(g_memory_output_stream_new_resizable());
    GOutputStream* memory = job->memory.get();
    // on_mhtml_gathered takes the job back.
    g_output_stream_splice_async(memory, stream.get(),
                                 static_cast<GOutputStreamSpliceFlags>(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE |
                                                                       G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
                                 G_PRIORITY_DEFAULT, nullptr, on_mhtml_gathered, job.release());
}

void on_main_resource_data(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<SaveJob> job(static_cast<SaveJob*>(data));
    GErrorOut error;
    gsize length = 0;
    const std::unique_ptr<guchar, GFreeDeleter> bytes(
        webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result, &length, error.out()));
    if (!bytes) {
        job->fail(error.get());
        return;
    }
    job->write(bytes.get(), length);
}

// A print operation kept alive until the engine has finished with it.
struct PrintJob {
    GObjectPtr<WebKitPrintOperation> operation;
    EngineServices* services;
    std::string pdf; // for a preview: the file printed to
    GObjectPtr<WebKitWebView> view;
    bool failed = false;
};

GObjectPtr<WebKitPrintOperation> new_operation(EngineServices& services, WebKitWebView* view)
{
    auto op = GObjectPtr<WebKitPrintOperation>::adopt(webkit_print_operation_new(view));
    if (services.page_setup)
        webkit_print_operation_set_page_setup(op.get(), services.page_setup->gobj());
    if (services.print_settings)
        webkit_print_operation_set_print_settings(op.get(), services.print_settings->gobj());
    return op;
}

void on_print_failed(WebKitPrintOperation*, GError* error, gpointer data)
{
    auto* job = static_cast<PrintJob*>(data);
    job->failed = true;
    job->services->dialogs().tell_failure(parent_of(job->view.get()),
                                          failure_text(job->pdf.empty() ? "无法打印网页" : "无法打印预览", error));
}

void on_print_finished(WebKitPrintOperation*, gpointer data)
{
    std::unique_ptr<PrintJob> job(static_cast<PrintJob*>(data));
    if (job->pdf.empty())
        return;
    if (job->failed) {
        g_unlink(job->pdf.c_str());
        return;
    }
    EngineServices* services = job->services;
    // The preview's Print prints the same page, which it keeps until it closes.
    auto view = std::make_shared<GObjectPtr<WebKitWebView>>(std::move(job->view));
    auto preview = std::make_unique<PrintPreviewWindow>(parent_of(view->get()), job->pdf, [services, view] {
        print_page(*services, view->get());
    });
    preview->show();
    services->add_preview(std::move(preview));
}

// Print to a file proposes the page's title in the folder of the last save,
// not GTK's "output.pdf" in the folder the program was started from: the
// settings of the run with that file in them.
Glib::RefPtr<Gtk::PrintSettings> propose_print_file(EngineServices& services, WebKitWebView* view)
{
    const auto settings = services.print_settings
                              ? Glib::wrap(gtk_print_settings_copy(services.print_settings->gobj()))
                              : Gtk::PrintSettings::create();
    const std::string name = file_name_from_title(to_string(webkit_web_view_get_title(view))) + ".pdf";
    const GCharPtr path(g_build_filename(services.save_folder.current().c_str(), name.c_str(), nullptr));
    if (const GCharPtr uri{g_filename_to_uri(path.get(), nullptr, nullptr)})
        settings->set(GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
    return settings;
}

// A file the user printed to elsewhere than proposed sets the folder for the
// next save.
void remember_print_file(EngineServices& services, const std::string& proposed_uri)
{
    if (!services.print_settings)
        return;
    const std::string uri = services.print_settings->get(GTK_PRINT_SETTINGS_OUTPUT_URI);
    if (uri.empty() || uri == proposed_uri)
        return;
    if (const GCharPtr path{g_filename_from_uri(uri.c_str(), nullptr, nullptr)})
        services.save_folder.remember_file(path.get());
}

// A page may leave parts of itself unlaid and unpainted until they are
// scrolled into view (content-visibility), and a print scrolls nothing: those
// parts would come out as blank pages. Whatever the page says for the screen,
// its print shows all it holds. Given to the view's content manager before its
// first print and kept there; being for print only, it leaves the screen as
// the page made it. The engine applies it before the print that follows, both
// going to the web process in turn.
void print_everything(WebKitWebView* view)
{
    add_user_style_once(view, "vesko-print-everything",
                        "@media print { * { content-visibility: visible !important } }");
}

// The job owns the operation. Once it is released, on_print_finished takes
// it back when the engine has finished.
std::unique_ptr<PrintJob> start_job(EngineServices& services, WebKitWebView* view, std::string pdf)
{
    print_everything(view);
    auto job = std::make_unique<PrintJob>(
        PrintJob{new_operation(services, view), &services, std::move(pdf), GObjectPtr<WebKitWebView>::retain(view)});
    g_signal_connect(job->operation.get(), "failed", G_CALLBACK(on_print_failed), job.get());
    g_signal_connect(job->operation.get(), "finished", G_CALLBACK(on_print_finished), job.get());
    return job;
}

} // namespace

bool has_document(WebKitWebView* view)
{
    return webkit_web_view_get_uri(view) && webkit_web_view_get_main_resource(view);
}

void save_page_as(EngineServices& services, WebKitWebView* view)
{
    if (!has_document(view))
        return;
    const std::optional<SaveTarget> target = services.dialogs().ask_save_target(
        parent_of(view), services.save_folder.current(), file_name_from_title(to_string(webkit_web_view_get_title(view))));
    if (!target)
        return;
    services.save_folder.remember_file(target->path);
    auto job = std::make_unique<SaveJob>(SaveJob{&services, GObjectPtr<WebKitWebView>::retain(view), target->path, {}});
    // The callback takes the job back.
    if (target->format == SaveFormat::CompletePage)
        webkit_web_view_save(view, WEBKIT_SAVE_MODE_MHTML, nullptr, on_mhtml_ready, job.release());
    else
        webkit_web_resource_get_data(webkit_web_view_get_main_resource(view), nullptr, on_main_resource_data,
                                     job.release());
}

void print_page(EngineServices& services, WebKitWebView* view)
{
    if (!has_document(view))
        return;
    // Held while the dialog runs its own loop, in which the page may close.
    auto held = GObjectPtr<WebKitWebView>::retain(view);
    const Glib::RefPtr<Gtk::PrintSettings> proposal = propose_print_file(services, view);
    const std::optional<PrintChoice> choice = services.dialogs().ask_print(parent_of(view), proposal, services.page_setup);
    if (!choice || !choice->settings || !has_document(view))
        return; // cancelled: nothing is printed, nor reported
    // What the user chose stays for the rest of the run.
    services.print_settings = choice->settings;
    if (choice->page_setup)
        services.page_setup = choice->page_setup;
    remember_print_file(services, proposal->get(GTK_PRINT_SETTINGS_OUTPUT_URI));
    std::unique_ptr<PrintJob> job = start_job(services, view, {});
    // The job ends in on_print_finished().
    webkit_print_operation_print(job.release()->operation.get());
}

void preview_page(EngineServices& services, WebKitWebView* view)
{
    if (!has_document(view))
        return;
    GCharOut path;
    GErrorOut error;
    const int fd = g_file_open_tmp("vesko-preview-XXXXXX.pdf", path.out(), error.out());
    if (fd < 0) {
        services.dialogs().tell_failure(parent_of(view), failure_text("无法打印预览", error.get()));
        return;
    }
    close(fd);
    const GCharPtr uri(g_filename_to_uri(path.get(), nullptr, nullptr));

    // Printed to a file with the page setup of the run, then shown.
    const auto settings = GObjectPtr<GtkPrintSettings>::adopt(
        services.print_settings ? gtk_print_settings_copy(services.print_settings->gobj()) : gtk_print_settings_new());
    gtk_print_settings_set_printer(settings.get(), file_printer_name().c_str());
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());

    std::unique_ptr<PrintJob> job = start_job(services, view, path.get());
    WebKitPrintOperation* op = job->operation.get();
    webkit_print_operation_set_print_settings(op, settings.get());
    job.release();
    webkit_print_operation_print(op);
}

void set_up_page(EngineServices& services, WebKitWebView* view)
{
    if (!has_document(view))
        return;
    if (!services.print_settings)
        services.print_settings = Gtk::PrintSettings::create();
    if (Glib::RefPtr<Gtk::PageSetup> chosen =
            services.dialogs().ask_page_setup(parent_of(view), services.page_setup, services.print_settings))
        services.page_setup = chosen;
}

bool run_page_command(EngineServices& services, WebKitWebView* view, BrowserCommand command)
{
    using PageCommand = void (*)(EngineServices&, WebKitWebView*);
    static constexpr std::pair<BrowserCommand, PageCommand> page_commands[] = {
        {BrowserCommand::SaveAs, save_page_as},
        {BrowserCommand::Print, print_page},
        {BrowserCommand::PrintPreview, preview_page},
        {BrowserCommand::PageSetup, set_up_page},
    };
    for (const auto& [which, run] : page_commands) {
        if (which == command) {
            run(services, view);
            return true;
        }
    }
    return false;
}

} // namespace vesko
