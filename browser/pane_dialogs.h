#pragma once

// The questions the pane asks the user: where to save a page or a download,
// the page setup, the print dialog, and whether to go on. The real ones are GTK dialogs; tests
// answer them instead.

#include <gtkmm/pagesetup.h>
#include <gtkmm/printsettings.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>

namespace vesko {

enum class SaveFormat {
    CompletePage, // the page with its pictures and styles, as one MHTML file
    HtmlOnly,     // the page's own HTML, exactly as it was received
};

struct SaveTarget {
    std::string path;
    SaveFormat format = SaveFormat::CompletePage;
};

struct PrintChoice {
    Glib::RefPtr<Gtk::PrintSettings> settings; // the printer's name among them
    Glib::RefPtr<Gtk::PageSetup> page_setup;
};

class PaneDialogs {
public:
    virtual ~PaneDialogs() = default;

    // Where to save the page, starting in `folder` with `suggested_name` and
    // the extension of the format; nothing when cancelled. The dialog has
    // asked before overwriting a file.
    virtual std::optional<SaveTarget> ask_save_target(Gtk::Window* parent, const std::string& folder,
                                                      const std::string& suggested_name) = 0;

    // Where to save a download, starting in `folder`; nothing when cancelled.
    virtual std::optional<std::string> ask_download_target(Gtk::Window* parent, const std::string& folder,
                                                           const std::string& suggested_name) = 0;

    // The page setup chosen, starting from `current`; nothing when cancelled.
    virtual Glib::RefPtr<Gtk::PageSetup> ask_page_setup(Gtk::Window* parent,
                                                        const Glib::RefPtr<Gtk::PageSetup>& current,
                                                        const Glib::RefPtr<Gtk::PrintSettings>& settings) = 0;

    // Tells the user that something they asked for failed, and why.
    virtual void tell_failure(Gtk::Window* parent, const std::string& message) = 0;

    // Asks whether to go on with something that cannot be undone: true for
    // the button `go_on`, false for 取消 or closing the dialog.
    virtual bool confirm(Gtk::Window* parent, const std::string& question, const std::string& go_on) = 0;

    // The print dialog, starting from the settings and the page setup of the
    // run (either may be null): the printer, its settings and the page setup
    // chosen; nothing when cancelled.
    virtual std::optional<PrintChoice> ask_print(Gtk::Window* parent, const Glib::RefPtr<Gtk::PrintSettings>& settings,
                                                 const Glib::RefPtr<Gtk::PageSetup>& page_setup) = 0;
};

// The GTK dialogs, in Chinese.
std::unique_ptr<PaneDialogs> make_gtk_pane_dialogs();

} // namespace vesko
