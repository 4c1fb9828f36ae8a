// The real program through one session of a user: Save As in both formats,
// Print to a file, Print Preview, Page Setup, a download, a crash of the
// page's process, then Exit. Its own GTK dialogs are answered as the user
// answers them (the file chooser, the print and page setup dialogs). What
// the run leaves behind is judged by no_trace.sh, which starts it.
//
//   no_trace_session BASE_ADDRESS SAVE_FOLDER

#include "app/browser_app.h"
#include "mainwindow/main_window.h"
#include "tests/support/main_loop.h"
#include "tests/support/web_processes.h"

#include <gdk/gdkkeysyms.h>
#include <glib/gstdio.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using vesko::MainWindow;
using Clock = std::chrono::steady_clock;

// Generous: several helpers build and test on the same two cores.
constexpr auto step_timeout = std::chrono::seconds(90);
constexpr guint poll_ms = 50;

std::string g_base;
std::string g_saved;

MainWindow* main_window()
{
    for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
        if (auto* main = dynamic_cast<MainWindow*>(w))
            return main;
    }
    return nullptr;
}

// The visible toplevel window of that GTK type, if any.
GtkWidget* visible_window_of_type(GType type)
{
    GList* all = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* l = all; l && !found; l = l->next) {
        if (G_TYPE_CHECK_INSTANCE_TYPE(l->data, type) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
            found = GTK_WIDGET(l->data);
    }
    g_list_free(all);
    return found;
}

GtkWidget* visible_window_titled(const char* title)
{
    GList* all = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* l = all; l && !found; l = l->next) {
        if (gtk_widget_get_visible(GTK_WIDGET(l->data)) && g_strcmp0(gtk_window_get_title(GTK_WINDOW(l->data)), title) == 0)
            found = GTK_WIDGET(l->data);
    }
    g_list_free(all);
    return found;
}

long file_size(const std::string& path)
{
    GStatBuf st;
    return g_stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

bool page_ready(const char* title)
{
    MainWindow* w = main_window();
    return w && w->get_mapped() && w->get_title() == title &&
           w->status_bar().part_text(vesko::description::status_message_part) == "就绪";
}

// Chooses a menu item as the user does. From an idle of its own: the
// command may run a modal dialog, whose loop must not hold up the steps.
void choose_menu_item(const char* caption)
{
    const std::string chosen = caption;
    Glib::signal_idle().connect_once([chosen] {
        if (MainWindow* w = main_window())
            gtk_menu_item_activate(GTK_MENU_ITEM(w->menu().item(vesko::MainMenu::find(chosen))->gobj()));
    });
}

// Types the server's address of `path` into the Address box and presses Enter.
bool type_address(const std::string& path)
{
    MainWindow* w = main_window();
    w->address_box().set_text(g_base + path);
    w->address_box().grab_focus();
    vesko::test::send_key(*w, GDK_KEY_Return);
    return true;
}

void click_response(GtkWidget* dialog, int response)
{
    gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response)));
}

// Answers the file chooser that is up with `name` in the save folder, under
// the filter whose name holds `filter_word` (any, when empty).
bool answer_file_chooser(const std::string& name, const char* filter_word)
{
    GtkWidget* dialog = visible_window_of_type(GTK_TYPE_FILE_CHOOSER_DIALOG);
    if (!dialog)
        return false;
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    for (GSList* f = filters; f && *filter_word; f = f->next) {
        if (std::string(gtk_file_filter_get_name(GTK_FILE_FILTER(f->data))).find(filter_word) != std::string::npos)
            gtk_file_chooser_set_filter(chooser, GTK_FILE_FILTER(f->data));
    }
    g_slist_free(filters);
    // The chooser takes a folder in its own time; Save is pressed once it
    // shows the folder and the name, as the user would see them.
    gchar* folder = gtk_file_chooser_get_current_folder(chooser);
    const bool in_folder = g_strcmp0(folder, g_saved.c_str()) == 0;
    g_free(folder);
    if (!in_folder) {
        gtk_file_chooser_set_current_folder(chooser, g_saved.c_str());
        return false;
    }
    gchar* current = gtk_file_chooser_get_current_name(chooser);
    const bool named = name == current;
    g_free(current);
    if (!named) {
        gtk_file_chooser_set_current_name(chooser, name.c_str());
        return false;
    }
    click_response(dialog, GTK_RESPONSE_ACCEPT);
    return true;
}

// Picks "Print to File" with a file in the save folder, once the dialog has
// found that printer, and prints.
bool answer_print_dialog(const std::string& name)
{
    GtkWidget* dialog = visible_window_of_type(GTK_TYPE_PRINT_UNIX_DIALOG);
    if (!dialog)
        return false;
    // Told once: the dialog selects the printer when it has found it.
    static GtkWidget* told = nullptr;
    if (dialog != told) {
        told = dialog;
        GtkPrintSettings* settings = gtk_print_settings_new();
        // The printer is called by its name in the session's language.
        gtk_print_settings_set_printer(settings, g_dgettext("gtk30", "Print to File"));
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        gchar* uri = g_filename_to_uri((g_saved + "/" + name).c_str(), nullptr, nullptr);
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        g_free(uri);
        gtk_print_unix_dialog_set_settings(GTK_PRINT_UNIX_DIALOG(dialog), settings);
        g_object_unref(settings);
        return false;
    }
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(dialog));
    if (!printer || !gtk_printer_is_virtual(printer))
        return false;
    click_response(dialog, GTK_RESPONSE_OK);
    return true;
}

struct Step {
    const char* what;
    std::function<bool()> done; // runs until it holds
};

std::vector<Step> session()
{
    const std::string saved = g_saved;
    return {
        {"the page shows", [] { return page_ready("会话"); }},
        {"Save As, complete page", [] { choose_menu_item("&A.另存为"); return true; }},
        {"its file chooser answered", [] { return answer_file_chooser("page.mht", "全部"); }},
        {"the page saved whole", [saved] { return file_size(saved + "/page.mht") > 0; }},
        {"Save As, HTML only", [] { choose_menu_item("&A.另存为"); return true; }},
        {"its file chooser answered", [] { return answer_file_chooser("page.html", "HTML"); }},
        {"the page's HTML saved", [saved] { return file_size(saved + "/page.html") > 0; }},
        {"Page Setup", [] { choose_menu_item("&U.页面设置"); return true; }},
        {"its dialog answered", [] {
             GtkWidget* d = visible_window_of_type(GTK_TYPE_PAGE_SETUP_UNIX_DIALOG);
             if (d)
                 click_response(d, GTK_RESPONSE_OK);
             return d != nullptr;
         }},
        {"Print", [] { choose_menu_item("&P.打印"); return true; }},
        {"its dialog answered with Print to File", [] { return answer_print_dialog("printed.pdf"); }},
        {"the page printed to its file", [saved] {
             return file_size(saved + "/printed.pdf") > 0 && !visible_window_of_type(GTK_TYPE_PRINT_UNIX_DIALOG);
         }},
        {"Print Preview", [] { choose_menu_item("&V.打印预览"); return true; }},
        {"the preview shows", [] { return visible_window_titled("打印预览") != nullptr; }},
        {"the preview closed", [] {
             if (GtkWidget* preview = visible_window_titled("打印预览"))
                 gtk_window_close(GTK_WINDOW(preview));
             return visible_window_titled("打印预览") == nullptr;
         }},
        {"a download asked for", [] { return type_address("/download"); }},
        {"its file chooser answered", [] { return answer_file_chooser("download.bin", ""); }},
        {"the download saved", [saved] { return file_size(saved + "/download.bin") == 256 * 64; }},
        {"the page's process crashes", [] {
             const std::vector<pid_t> pids = vesko::test::web_process_pids();
             for (pid_t pid : pids)
                 kill(pid, SIGKILL);
             return !pids.empty();
         }},
        {"the crash page shows", [] { return page_ready("网页已崩溃"); }},
        {"a page after the crash", [] { return type_address("/after"); }},
        {"it shows", [] { return page_ready("之后"); }},
        {"Exit", [] { choose_menu_item("&X.退出"); return true; }},
    };
}

class Driver {
public:
    Driver() : m_steps(session()) { Glib::signal_timeout().connect([this] { return advance(); }, poll_ms); }

private:
    bool advance()
    {
        const auto now = Clock::now();
        if (m_index == 0 && m_started == Clock::time_point{})
            m_started = now;
        while (m_index < m_steps.size() && m_steps[m_index].done()) {
            std::printf("ok: %s\n", m_steps[m_index].what);
            ++m_index;
            m_started = now;
        }
        if (m_index == m_steps.size())
            return false;
        if (now - m_started > step_timeout) {
            std::printf("FAILED: %s did not happen; windows shown:\n", m_steps[m_index].what);
            for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
                if (w->get_visible())
                    std::printf("  %s\n", w->get_title().c_str());
            }
            // A modal dialog may be holding the loop: no tidy end to wait for.
            std::fflush(stdout);
            std::_Exit(1);
        }
        return true;
    }

    std::vector<Step> m_steps;
    std::size_t m_index = 0;
    Clock::time_point m_started{};
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: no_trace_session BASE_ADDRESS SAVE_FOLDER\n");
        return 2;
    }
    g_base = argv[1];
    g_saved = argv[2];
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Only GLib's loop here: the program itself must be the first to use GIO.
    Driver* driver = nullptr;
    g_idle_add_once([](gpointer d) { *static_cast<Driver**>(d) = new Driver(); }, &driver);
    const int status = vesko::run_browser(g_base + "/session");
    delete driver;
    return status;
}
