#include "browser/pane_dialogs.h"

#include "browser/rules/file_names.h"
#include "browser/gobject_ptr.h"
#include "browser/pane_addresses.h"

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/printunixdialog.h>
#include <gtk/gtk.h>


namespace vesko {

namespace {

// The extensions the save dialog gives; changing the type swaps one for another.
constexpr std::string_view complete_extension = ".mht";
constexpr std::string_view html_extension = ".html";
constexpr std::string_view page_extensions[] = {".mht", ".mhtml", ".html", ".htm"};

// Called on a dialog about to be destroyed, and on every widget in it, its
// own inner ones too. As a dialog goes, its notebook takes out its pages one
// by one, and GTK's accessible for each tab then asks the notebook for the
// label of a page it no longer holds: with an assistive technology listening
// (a screen reader), GTK logs a critical warning for every tab, seven for the
// print dialog. It asks only while the tabs are shown.
void hide_tabs(GtkWidget* widget, gpointer)
{
    if (GTK_IS_NOTEBOOK(widget))
        gtk_notebook_set_show_tabs(GTK_NOTEBOOK(widget), FALSE);
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), hide_tabs, nullptr);
}

// A save dialog in Chinese that asks before it overwrites a file.
class SaveDialog : public Gtk::FileChooserDialog {
public:
    SaveDialog(const char* title, Gtk::Window* parent, const std::string& folder)
        : Gtk::FileChooserDialog(title, Gtk::FILE_CHOOSER_ACTION_SAVE)
    {
        if (parent)
            set_transient_for(*parent);
        add_button("取消(_C)", Gtk::RESPONSE_CANCEL);
        add_button("保存(_S)", Gtk::RESPONSE_ACCEPT);
        set_default_response(Gtk::RESPONSE_ACCEPT);
        set_do_overwrite_confirmation(true);
        set_local_only(true);
        set_current_folder(folder);
    }
};

class GtkPaneDialogs final : public PaneDialogs {
public:
    std::optional<SaveTarget> ask_save_target(Gtk::Window* parent, const std::string& folder,
                                              const std::string& suggested_name) override
    {
        SaveDialog dialog("另存为", parent, folder);

        auto complete = Gtk::FileFilter::create();
        complete->set_name("网页，全部 (*.mht)");
        complete->add_pattern("*.mht");
        complete->add_pattern("*.mhtml");
        auto html = Gtk::FileFilter::create();
        html->set_name("网页，仅 HTML (*.html)");
        html->add_pattern("*.html");
        html->add_pattern("*.htm");
        dialog.add_filter(complete);
        dialog.add_filter(html);
        dialog.set_filter(complete);
        dialog.set_current_name(with_extension(suggested_name, complete_extension, page_extensions));
        // Changing the type changes the proposed name's extension with it.
        dialog.property_filter().signal_changed().connect([&] {
            const bool is_html = dialog.get_filter() == html;
            dialog.set_current_name(with_extension(dialog.get_current_name(),
                                                   is_html ? html_extension : complete_extension, page_extensions));
        });

        if (dialog.run() != Gtk::RESPONSE_ACCEPT)
            return std::nullopt;
        const std::string path = dialog.get_filename();
        if (path.empty())
            return std::nullopt;
        return SaveTarget{path, dialog.get_filter() == html ? SaveFormat::HtmlOnly : SaveFormat::CompletePage};
    }

    std::optional<std::string> ask_download_target(Gtk::Window* parent, const std::string& folder,
                                                   const std::string& suggested_name) override
    {
        SaveDialog dialog("保存下载的文件", parent, folder);
        dialog.set_current_name(suggested_name);
        if (dialog.run() != Gtk::RESPONSE_ACCEPT)
            return std::nullopt;
        const std::string path = dialog.get_filename();
        if (path.empty())
            return std::nullopt;
        return path;
    }

    void tell_failure(Gtk::Window* parent, const std::string& message) override
    {
        Gtk::MessageDialog dialog(message, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
        dialog.set_title(std::string(program_caption));
        if (parent)
            dialog.set_transient_for(*parent);
        dialog.run();
    }

    bool confirm(Gtk::Window* parent, const std::string& question, const std::string& go_on) override
    {
        Gtk::MessageDialog dialog(question, false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
        dialog.set_title(std::string(program_caption));
        dialog.add_button("取消", Gtk::RESPONSE_CANCEL);
        dialog.add_button(go_on, Gtk::RESPONSE_OK);
        dialog.set_default_response(Gtk::RESPONSE_CANCEL); // Return does not send anything by itself
        if (parent)
            dialog.set_transient_for(*parent);
        return dialog.run() == Gtk::RESPONSE_OK;
    }

    Glib::RefPtr<Gtk::PageSetup> ask_page_setup(Gtk::Window* parent, const Glib::RefPtr<Gtk::PageSetup>& current,
                                                const Glib::RefPtr<Gtk::PrintSettings>& settings) override
    {
        // When cancelled, GTK's dialog answers with the setup it started from,
        // which changes nothing.
        GtkPageSetup* chosen = gtk_print_run_page_setup_dialog(parent ? parent->gobj() : nullptr,
                                                               current ? current->gobj() : nullptr,
                                                               settings ? settings->gobj() : nullptr);
        return Glib::wrap(chosen);
    }

    std::optional<PrintChoice> ask_print(Gtk::Window* parent, const Glib::RefPtr<Gtk::PrintSettings>& settings,
                                         const Glib::RefPtr<Gtk::PageSetup>& page_setup) override
    {
        Gtk::PrintUnixDialog dialog("打印");
        if (parent)
            dialog.set_transient_for(*parent);
        // The engine lays the pages out itself, so these are offered whatever
        // the printer can do.
        dialog.set_manual_capabilities(Gtk::PRINT_CAPABILITY_PAGE_SET | Gtk::PRINT_CAPABILITY_COPIES |
                                       Gtk::PRINT_CAPABILITY_COLLATE | Gtk::PRINT_CAPABILITY_REVERSE |
                                       Gtk::PRINT_CAPABILITY_SCALE | Gtk::PRINT_CAPABILITY_NUMBER_UP |
                                       Gtk::PRINT_CAPABILITY_NUMBER_UP_LAYOUT);
        dialog.set_settings(settings ? settings : Gtk::PrintSettings::create());
        if (page_setup)
            dialog.set_page_setup(page_setup);
        dialog.set_embed_page_setup(true);
        std::optional<PrintChoice> choice;
        if (dialog.run() == Gtk::RESPONSE_OK)
            choice = PrintChoice{dialog.get_settings(), dialog.get_page_setup()};
        dialog.hide();
        hide_tabs(GTK_WIDGET(dialog.gobj()), nullptr);
        return choice;
    }
};

} // namespace

std::unique_ptr<PaneDialogs> make_gtk_pane_dialogs()
{
    return std::make_unique<GtkPaneDialogs>();
}

} // namespace vesko
