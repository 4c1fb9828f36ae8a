// The real save dialog the pane asks through, answered from the loop, and the
// print preview's keys.

#include "browser/pane_dialogs.h"
#include "browser/print_preview.h"
#include "tests/support/main_loop.h"
#include "tests/support/scratch_folder.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/filechooserdialog.h>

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

} // namespace
} // namespace vesko
