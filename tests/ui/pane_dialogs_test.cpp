// The real save and print dialogs the pane asks through, answered from the
// loop, and the print preview's keys.

#include "browser/pane_dialogs.h"
#include "browser/page/print_preview.h"
#include "tests/support/main_loop.h"
#include "tests/support/scratch_folder.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/convert.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/printunixdialog.h>

namespace vesko {
namespace {

Gtk::FileChooserDialog* open_file_chooser()
{
    for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
        if (auto* chooser = dynamic_cast<Gtk::FileChooserDialog*>(w); chooser && chooser->get_visible())
            return chooser;
    }
    return nullptr;
}

TEST(SaveDialogTest, OffersBothTypesInChineseAndFollowsTheTypeWithTheExtension)
{
    auto dialogs = make_gtk_pane_dialogs();
    test::ScratchFolder folder;
    std::string starting_folder;
    std::string title;
    std::vector<std::string> filters;
    std::string first_name;
    std::string html_name;
    bool confirms_overwrite = false;
    // Looked at once the chooser has read its folder, which takes longer
    // under the Chinese locale and on a loaded machine.
    const gint64 give_up = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    Glib::signal_timeout().connect([&] {
        Gtk::FileChooserDialog* chooser = open_file_chooser();
        if (!chooser || (chooser->get_current_folder().empty() && g_get_monotonic_time() < give_up))
            return true;
        title = chooser->get_title();
        for (const auto& f : chooser->list_filters())
            filters.push_back(f->get_name());
        first_name = chooser->get_current_name();
        starting_folder = chooser->get_current_folder();
        confirms_overwrite = chooser->get_do_overwrite_confirmation();
        chooser->set_filter(chooser->list_filters()[1]);
        html_name = chooser->get_current_name();
        chooser->response(Gtk::RESPONSE_CANCEL);
        return false;
    }, 50);
    EXPECT_FALSE(dialogs->ask_save_target(nullptr, folder.path(), "Python 3.11.2 文档").has_value());
    EXPECT_EQ(title, "另存为");
    EXPECT_EQ(filters, (std::vector<std::string>{"网页，全部 (*.mht)", "网页，仅 HTML (*.html)"}));
    EXPECT_EQ(first_name, "Python 3.11.2 文档.mht");
    EXPECT_EQ(html_name, "Python 3.11.2 文档.html");
    EXPECT_EQ(starting_folder, folder.path());
    EXPECT_TRUE(confirms_overwrite);
}

TEST(PrintPreviewTest, EscClosesIt)
{
    test::ScratchFolder folder;
    PrintPreviewWindow preview(nullptr, folder.file("unreadable.pdf"), {});
    // Wherever the focus is in it.
    for (Gtk::Widget* focus :
         {static_cast<Gtk::Widget*>(&preview.print_button()), static_cast<Gtk::Widget*>(&preview.close_button())}) {
        ASSERT_TRUE(test::show_and_wait(preview));
        focus->grab_focus();
        test::send_key(preview, GDK_KEY_Escape);
        EXPECT_TRUE(test::wait_until([&] { return !preview.get_visible(); }));
    }
}

Gtk::PrintUnixDialog* open_print_dialog()
{
    for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
        if (auto* dialog = dynamic_cast<Gtk::PrintUnixDialog*>(w); dialog && dialog->get_visible())
            return dialog;
    }
    return nullptr;
}

GtkWidget* find_notebook(GtkWidget* widget)
{
    if (GTK_IS_NOTEBOOK(widget))
        return widget;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer out) {
                auto* found = static_cast<GtkWidget**>(out);
                if (!*found)
                    *found = find_notebook(child);
            },
            &found);
    }
    return found;
}

// As a screen reader does: each tab's name is asked again whenever its state
// changes, up to its last change as the dialog goes. Returns the tabs watched.
int watch_tabs_as_a_screen_reader(Gtk::Widget& dialog)
{
    GtkWidget* notebook = find_notebook(GTK_WIDGET(dialog.gobj()));
    if (!notebook)
        return 0;
    AtkObject* tabs = gtk_widget_get_accessible(notebook);
    const int count = atk_object_get_n_accessible_children(tabs);
    for (int i = 0; i < count; ++i) {
        AtkObject* tab = atk_object_ref_accessible_child(tabs, i);
        g_signal_connect(tab, "state-change",
                         G_CALLBACK(+[](AtkObject* changed, gchar*, gboolean) { atk_object_get_name(changed); }), nullptr);
        g_object_unref(tab); // the notebook's accessible keeps it
    }
    return count;
}

// The print dialog starts from the printer and settings it is given and answers
// with what was chosen; closing it while a screen reader watches its tabs
// logs nothing (a critical would end this test).
TEST(PrintDialogTest, StartsFromTheRunsPrinterAndClosesQuietlyUnderAScreenReader)
{
    auto dialogs = make_gtk_pane_dialogs();
    test::ScratchFolder folder;
    const std::string proposed = Glib::filename_to_uri(folder.file("网页.pdf"));
    // The file printer goes by GTK's own name for it, in the language of the
    // session.
    const std::string file_printer = g_dgettext("gtk30", "Print to File");
    auto settings = Gtk::PrintSettings::create();
    settings->set_printer(file_printer);
    settings->set(GTK_PRINT_SETTINGS_OUTPUT_URI, proposed);
    std::string title;
    int tabs = 0;
    int waits = 0;
    constexpr int most_waits = 200; // 20 s for the printers to be listed
    Glib::signal_timeout().connect([&] {
        Gtk::PrintUnixDialog* dialog = open_print_dialog();
        if (!dialog)
            return ++waits < most_waits;
        if (!dialog->get_selected_printer() && ++waits < most_waits)
            return true;
        title = dialog->get_title();
        tabs = watch_tabs_as_a_screen_reader(*dialog);
        dialog->response(Gtk::RESPONSE_OK);
        return false;
    }, 100);
    const std::optional<PrintChoice> choice = dialogs->ask_print(nullptr, settings, {});
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(title, "打印");
    EXPECT_GE(tabs, 2);
    ASSERT_TRUE(choice->settings);
    EXPECT_EQ(choice->settings->get_printer(), file_printer);
    EXPECT_EQ(choice->settings->get(GTK_PRINT_SETTINGS_OUTPUT_URI), proposed);
    EXPECT_TRUE(choice->page_setup);
}

} // namespace
} // namespace vesko
