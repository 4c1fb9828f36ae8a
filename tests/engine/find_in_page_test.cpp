// The Find box on the real engine: the match found is selected and scrolled
// into view, the options and the direction choose which, F3 and Shift+F3 go
// on, "找不到" when there is none, Esc hands the page the keyboard again.

#include "browser/find_box.h"
#include "browser/page_keys.h"
#include "tests/support/engine_window_fixture.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesko {
namespace {

// Each match stands in an element of its own, so that the selection tells
// which one was found.
constexpr const char* fruit_page = "<title>fruit</title><body>"
                                   "<p id='pie'>apple pie</p>"
                                   "<p id='pineapple'>Pineapple</p>"
                                   "<p id='sauce'>applesauce</p>"
                                   "<p id='shout'>APPLE!</p>"
                                   "<p id='han'>苹果和苹果树</p>"
                                   "<div style='height:4000px'></div>"
                                   "<p id='far'>far below</p>";

class FindInPageTest : public test::EngineWindowTest {
protected:
    void SetUp() override
    {
        EngineWindowTest::SetUp();
        server.add_page("/fruit", fruit_page);
        type_and_enter(server.url("/fruit"));
        ASSERT_TRUE(wait_ready_with_title("fruit"));
        pane().widget().grab_focus();
        test::send_key(*window, GDK_KEY_f, GDK_CONTROL_MASK, true);
        ASSERT_TRUE(test::wait_until([&] { return box().get_mapped(); }));
        m_counting = pane().page_find().signal_found().connect([this](bool) { ++m_answers; });
    }

    FindBox& box() { return window->find_box(); }

    // Where the page's selection is: the element holding it, where in it,
    // and its text.
    std::string selection()
    {
        return probe::evaluate(pane(), "(s => s.rangeCount ? s.anchorNode.parentElement.id + ' ' + s.anchorOffset + "
                                       "' ' + s.toString() : '')(getSelection())")
            .value_or("?");
    }

    // Presses 查找下一个, or with `key` that key in the box, and waits for the
    // page's answer: where the match is, or what the box says.
    std::string find(guint key = 0, GdkModifierType state = GdkModifierType(0))
    {
        const int before = m_answers;
        if (key)
            test::send_key(box(), key, state);
        else
            box().find_button().clicked();
        if (!test::wait_until([&] { return m_answers > before; }))
            return "no answer";
        return box().message().empty() ? selection() : box().message();
    }

    void TearDown() override
    {
        m_counting.disconnect();
        EngineWindowTest::TearDown();
    }

    int m_answers = 0; // the page's answers to the box
    sigc::connection m_counting;
};

TEST_F(FindInPageTest, FindsInTurnGoesRoundAndBackWithTheOptions)
{
    box().text().set_text("apple");
    struct Step {
        const char* what;
        std::function<void()> choose;
        guint key;
        GdkModifierType state;
        std::string found;
    };
        const std::vector<Step> steps = {
        {"any case, down", [] {}, 0, no_modifier, "pie 0 apple"},
        {"next", [] {}, 0, no_modifier, "pineapple 4 apple"},
        {"F3", [] {}, GDK_KEY_F3, no_modifier, "sauce 0 apple"},
        {"F3 again", [] {}, GDK_KEY_F3, no_modifier, "shout 0 APPLE"},
        {"round the end", [] {}, GDK_KEY_F3, no_modifier, "pie 0 apple"},
        {"Shift+F3 round the start", [] {}, GDK_KEY_F3, GDK_SHIFT_MASK, "shout 0 APPLE"},
        {"whole words", [&] { box().whole_word().set_active(true); }, 0, no_modifier, "pie 0 apple"},
        {"whole words again, past applesauce", [] {}, 0, no_modifier, "shout 0 APPLE"},
        {"up, past applesauce", [&] { box().up().set_active(true); }, 0, no_modifier, "pie 0 apple"},
        {"case", [&] { box().text().set_text("APPLE"); box().match_case().set_active(true); }, 0, no_modifier,
         "shout 0 APPLE"},
        {"case, down", [&] { box().down().set_active(true); box().whole_word().set_active(false); }, 0, no_modifier,
         "shout 0 APPLE"},
        {"Han", [&] { box().text().set_text("苹果"); }, 0, no_modifier, "han 0 苹果"},
        {"Han again", [] {}, GDK_KEY_F3, no_modifier, "han 3 苹果"},
        {"none", [&] { box().text().set_text("banana"); }, 0, no_modifier, "找不到 “banana”"},
        {"none as a whole word", [&] { box().text().set_text("appl"); box().whole_word().set_active(true); },
         0, no_modifier, "找不到 “appl”"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.choose();
        EXPECT_EQ(find(s.key, s.state), s.found);
    }
}

TEST_F(FindInPageTest, TheMatchIsScrolledIntoViewAndEscGivesThePageTheKeyboard)
{
    ASSERT_EQ(probe::evaluate(pane(), "scrollY"), "0");
    box().text().set_text("far");
    EXPECT_EQ(find(), "far 0 far");
    EXPECT_TRUE(test::wait_until([&] { return std::stoi(probe::evaluate(pane(), "scrollY").value_or("0")) > 3000; }));

    test::send_key(box(), GDK_KEY_Escape);
    EXPECT_FALSE(box().get_visible());
    EXPECT_EQ(window->get_focus(), &pane().widget());
    // Esc in the box closed the box only.
    test::run_loop_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(window->get_visible());
    // The match stays selected; F3 from the page goes on from it.
    EXPECT_EQ(selection(), "far 0 far");
    box().text().set_text("apple");
    test::send_key(*window, GDK_KEY_F3, GdkModifierType(0), true);
    EXPECT_TRUE(test::wait_until([&] { return selection() == "pie 0 apple"; }));
    EXPECT_FALSE(box().get_visible());
}

} // namespace
} // namespace vesko
