// GTK's own texts in Chinese although the tests run in an English session
// (see tests/CMakeLists.txt): the process is set up as the program sets
// itself up.

#include "mainwindow/dialogs.h"

#include <glibmm/datetime.h>
#include <gtest/gtest.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/label.h>

#include <string>
#include <vector>

namespace vesko {
namespace {

// Every label text under `widget`, buttons' own included.
void collect_texts(Gtk::Widget& widget, std::vector<std::string>& texts)
{
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget))
        texts.push_back(label->get_text());
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children())
            collect_texts(*child, texts);
    }
}

bool has_text(const std::vector<std::string>& texts, const std::string& part)
{
    for (const std::string& t : texts) {
        if (t.find(part) != std::string::npos)
            return true;
    }
    return false;
}

TEST(ChineseSessionTest, GtksOwnButtonsLabelsDatesAndGlyphsAreChinese)
{
    AboutBox about;
    std::vector<std::string> about_texts;
    collect_texts(*about.get_action_area(), about_texts);
    EXPECT_TRUE(has_text(about_texts, "确定")) << (about_texts.empty() ? "" : about_texts.front());

    Gtk::FileChooserDialog chooser("保存网页", Gtk::FILE_CHOOSER_ACTION_SAVE);
    std::vector<std::string> chooser_texts;
    collect_texts(chooser, chooser_texts);
    EXPECT_TRUE(has_text(chooser_texts, "名称")); // GTK's "Name:" beside the file name
    EXPECT_FALSE(has_text(chooser_texts, "Name"));

    // The interface's own text is laid out as Simplified Chinese, so its Han
    // characters take the SC forms of the CJK font.
    EXPECT_EQ(about.get_pango_context()->get_language().get_string(), "zh-cn");

    // The file chooser's dates come from the C library's zh_CN locale.
    EXPECT_EQ(Glib::DateTime::create_utc(1970, 1, 1, 0, 0, 0).format("%A"), "星期四");
}

} // namespace
} // namespace vesko
