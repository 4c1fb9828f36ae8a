// Enter in the Address box, the Open in new window command with the Input
// dialog, and the About box.

#include "mainwindow/dialogs.h"
#include "tests/support/window_fixture.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/messagedialog.h>

namespace vesko {
namespace {

using AddressEntryTest = test::WindowTest;

TEST_F(AddressEntryTest, EnterWritesExactlyWhatTheBoxHolds)
{
    build_and_start();
    // Each text (empty, padded with spaces, non-ASCII, a script URL) must reach set_url byte for
    // byte, so the box neither trims nor filters what it sends. The log is cleared every round, so
    // each expectation sees only that one Enter.
    for (const std::string text : {"", "  127.0.0.1:8080/x  ", "天气 预报", "javascript:alert(1)"}) {
        window->address_box().set_text(text);
        fake->log.clear();
        test::send_key(*window, GDK_KEY_Return);
        EXPECT_EQ(fake->log, std::vector<std::string>{"set_url [" + text + "]"}) << text;
        // After Enter the keyboard stays in the box, and the text is left as it was typed.
        EXPECT_TRUE(window->address_box().has_focus());
        EXPECT_EQ(window->address_box().get_text(), text);
    }
    // The keypad's Enter must act as Enter too: exactly one logged call, whatever text the last
    // round left in the box.
    fake->log.clear();
    test::send_key(*window, GDK_KEY_KP_Enter);
    EXPECT_EQ(fake->log.size(), 1u);
}

TEST_F(AddressEntryTest, OtherCharactersOnlyEdit)
{
    build_and_start();
    // Starting from an empty box makes the three typed keys the whole text, "a1b".
    window->address_box().set_text("");
    for (guint key : {GDK_KEY_a, GDK_KEY_1, GDK_KEY_b})
        test::send_key(*window, key);
    EXPECT_TRUE(fake->log.empty());
    EXPECT_EQ(window->address_box().get_text(), "a1b");
    // The handler itself ignores every code but 13.
    for (int code : {0, 10, 12, 14, -13, 97})
        window->on_address_box_char(code);
    // The codes near 13 (10, 12, 14) and its negative show that the handler compares for 13
    // exactly, not by a range or by sign.
    EXPECT_TRUE(fake->log.empty());
}

// Pixels of the box drawn in the selection's colour: bluish, not grey.
int selection_pixels(Gtk::Entry& box)
{
    // The box is rendered offscreen at its allocated size, so the count reflects what GTK would
    // paint now, including styling that depends on the focus.
    const int width = box.get_allocated_width();
    const int height = box.get_allocated_height();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width, height);
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(box.gobj()), cr->cobj());
    surface->flush();
    int count = 0;
    const unsigned char* data = surface->get_data();
    for (int y = 0; y < height; ++y) {
        // Rows are stepped by the surface's stride rather than width × 4, since Cairo may pad each
        // row. Each pixel is a native-endian 32-bit word with red in bits 16–23 and blue in the
        // low byte.
        const auto* row = reinterpret_cast<const guint32*>(data + y * surface->get_stride());
        for (int x = 0; x < width; ++x) {
            const int red = (row[x] >> 16) & 0xff;
            const int blue = row[x] & 0xff;
            // A pixel counts when blue exceeds red by more than 60. For example, R=53 and B=228
            // counts, while a grey with R=B=200 gives 0 and does not.
            count += blue - red > 60 ? 1 : 0;
        }
    }
    return count;
}

TEST_F(AddressEntryTest, TheSelectionIsHiddenWhileTheBoxHasNoFocus)
{
    build_and_start();
    Gtk::Entry& box = window->address_box();
    // The whole text is selected (-1 reaches the end) while the box still holds the focus that
    // build_and_start left it with.
    box.select_region(0, -1);
    ASSERT_TRUE(box.has_focus());
    EXPECT_GT(selection_pixels(box), 0);

    // Moving the focus to the pane must hide the highlight without clearing the selection.
    window->pane().widget().grab_focus();
    EXPECT_EQ(selection_pixels(box), 0);
    // Kept, and shown again with the focus.
    int start = 0;
    int end = 0;
    EXPECT_TRUE(box.get_selection_bounds(start, end));
    // This returns the focus without GTK's usual select-all, so any highlight seen afterwards
    // comes from the kept selection.
    box.grab_focus_without_selecting();
    EXPECT_GT(selection_pixels(box), 0);
}

TEST_F(AddressEntryTest, OpenInNewWindowNavigatesTheAnswerInTargetAbc)
{
    build_and_start();
    // There are four answers for four commands, but only three calls are logged. An empty string
    // is still passed on with target abc, while nullopt sends nothing.
    dialogs->answers = {std::string("http://127.0.0.1/a"), std::string(""), std::nullopt,
                        std::string("http://127.0.0.1/b")};
    for (int i = 0; i < 4; ++i)
        window->open_in_new_window_command();
    EXPECT_EQ(fake->log, (std::vector<std::string>{"navigate_in_target [http://127.0.0.1/a] [abc]",
                                                   "navigate_in_target [] [abc]",
                                                   "navigate_in_target [http://127.0.0.1/b] [abc]"}));
    // The fake dialogs record whether they were given the Main window as their owner.
    EXPECT_TRUE(dialogs->owner_was_main_window);
    window->about_command();
    EXPECT_EQ(dialogs->abouts, 1);
}

class InputDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        owner.set_default_size(649, 447);
        ASSERT_TRUE(test::show_and_wait(owner));
        // Both windows are shown and waited for before any test runs, so keys and clicks reach a
        // mapped dialog.
        dialog = std::make_unique<InputDialog>(owner);
        dialog->signal_response().connect([this](int r) { response = r; });
        ASSERT_TRUE(test::show_and_wait(*dialog));
    }

    // A button activated from the keyboard shows itself pressed for a moment
    // before it clicks, and Esc closes through a queued event.
    bool responded() { return test::wait_until([&] { return response.has_value(); }, std::chrono::seconds(3)); }

    Gtk::Window owner;
    std::unique_ptr<InputDialog> dialog;
    // Stays empty until the dialog emits a response; tests reset it between steps so that a wait
    // cannot be satisfied by an earlier answer.
    std::optional<int> response;
};

TEST_F(InputDialogTest, IsLaidOutAsDescribed)
{
    EXPECT_EQ(dialog->get_title(), "打开新网页");
    EXPECT_TRUE(dialog->get_modal());
    EXPECT_EQ(dialog->get_transient_for(), &owner);
    EXPECT_FALSE(dialog->get_resizable());
    EXPECT_EQ(dialog->prompt().get_text(), "请输入欲跳转到的地址:");
    EXPECT_EQ(dialog->prompt_frame().get_shadow_type(), Gtk::SHADOW_IN);
    EXPECT_EQ(dialog->confirm_button().get_label(), "确认输入(_O)");
    EXPECT_TRUE(dialog->confirm_button().get_use_underline());
    EXPECT_EQ(dialog->cancel_button().get_label(), "取消(_C)");
    EXPECT_TRUE(dialog->confirm_button().has_default());
    EXPECT_TRUE(dialog->field().is_focus());
    EXPECT_EQ(dialog->field().get_text(), "");

    // Positions follow dialog units of the dialog's font.
    const double ux = dialog->unit_x();
    const double uy = dialog->unit_y();
    ASSERT_GT(ux, 1.0);
    ASSERT_GT(uy, 1.0);
    // A size matches when it lies within one pixel of units × unit. For example, with ux = 1.75,
    // 238 units expect 416.5 px, so 416 or 417 pass.
    auto near = [](int px, double units, double unit) { return std::abs(px - units * unit) <= 1.0; };
    Gtk::Allocation field = dialog->field().get_allocation();
    Gtk::Allocation confirm = dialog->confirm_button().get_allocation();
    Gtk::Allocation cancel = dialog->cancel_button().get_allocation();
    EXPECT_TRUE(near(field.get_width(), 238, ux)) << field.get_width();
    EXPECT_TRUE(near(confirm.get_width(), 55, ux)) << confirm.get_width();
    // The buttons' horizontal distance is checked as a difference, 134 − 63 = 71 units, so it does
    // not depend on where the content starts.
    EXPECT_TRUE(near(cancel.get_x() - confirm.get_x(), 134 - 63, ux));
    // The vertical gap from the field to the confirm button is 66 − 45 = 21 units, measured in
    // unit_y.
    EXPECT_TRUE(near(confirm.get_y() - field.get_y(), 66 - 45, uy));
    EXPECT_EQ(InputDialog::font_family(), "Noto Serif CJK SC");
}

TEST_F(InputDialogTest, EnterConfirmsWithTheFieldsText)
{
    dialog->field().set_text("http://127.0.0.1:8080/");
    // Return goes to the dialog while the field has the focus; OK is expected because the confirm
    // button is the default.
    test::send_key(*dialog, GDK_KEY_Return);
    ASSERT_TRUE(responded());
    EXPECT_EQ(*response, Gtk::RESPONSE_OK);
}

TEST_F(InputDialogTest, AltOConfirmsAltCCancels)
{
    // Alt+O and Alt+C are the underlined mnemonics of the two buttons.
    test::send_key(*dialog, GDK_KEY_o, GDK_MOD1_MASK);
    ASSERT_TRUE(responded());
    EXPECT_EQ(*response, Gtk::RESPONSE_OK);
    response.reset();
    test::send_key(*dialog, GDK_KEY_c, GDK_MOD1_MASK);
    ASSERT_TRUE(responded());
    EXPECT_EQ(*response, Gtk::RESPONSE_CANCEL);
}

TEST_F(InputDialogTest, EscAndTheButtonsEndItAsTheyShould)
{
    test::send_key(*dialog, GDK_KEY_Escape);
    ASSERT_TRUE(responded());
    EXPECT_NE(*response, Gtk::RESPONSE_OK);
    response.reset();
    dialog->cancel_button().clicked();
    // clicked() answers at once, so no wait is needed. value_or(0) turns a missing response into a
    // mismatch with both CANCEL and OK.
    EXPECT_EQ(response.value_or(0), Gtk::RESPONSE_CANCEL);
    response.reset();
    dialog->confirm_button().clicked();
    EXPECT_EQ(response.value_or(0), Gtk::RESPONSE_OK);
}

TEST(AboutBoxTest, HasATitleTwoLinesOneButtonAndNoIcon)
{
    AboutBox box;
    EXPECT_EQ(box.get_title(), "====");
    EXPECT_EQ(box.property_message_type().get_value(), Gtk::MESSAGE_OTHER);
    EXPECT_EQ(box.get_transient_for(), nullptr);
    EXPECT_TRUE(box.get_modal());
    EXPECT_EQ(std::string(box.property_text().get_value()), std::string(description::about_text));
    const std::string text = box.property_text().get_value();
    const std::size_t gap = text.find("\n\n");
    ASSERT_NE(gap, std::string::npos);
    // From the blank line on, no further newline may appear, so a single line follows the gap.
    EXPECT_EQ(text.find('\n', gap + 2), std::string::npos); // exactly two lines
    EXPECT_NE(text.find("作者"), std::string::npos);
    EXPECT_NE(text.find("电话"), std::string::npos);

    int buttons = 0;
    // Only Gtk::Button children of the action area are counted, so other widgets there do not
    // change the count.
    box.get_action_area()->foreach([&](Gtk::Widget& w) { buttons += dynamic_cast<Gtk::Button*>(&w) ? 1 : 0; });
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(box.get_image(), nullptr);
}

} // namespace
} // namespace vesko
