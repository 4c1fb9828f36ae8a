// A page that asks for the whole screen gets it without the window's bars,
// and the window comes back exactly as it was when the page gives it back.

#include "tests/support/engine_window_fixture.h"

#include <gtest/gtest.h>

namespace vesko {
namespace {

class PageFullscreenTest : public test::EngineWindowTest {
protected:
    // The bars a user sees: the menu bar and every control beside the page.
    std::vector<Gtk::Widget*> bars()
    {
        return {&window->menu_bar(), &window->toolbar(), &window->address_box(), &window->status_bar()};
    }

    static bool shown(Gtk::Widget* w) { return w->get_is_drawable(); }
};

TEST_F(PageFullscreenTest, ThePageFillsTheWindowAloneAndTheBarsComeBackAsTheyWere)
{
    server.add_page("/video", "<title>全屏</title><body style='margin:0'>"
                              "<button id='go' style='width:300px;height:100px'"
                              " onclick='document.documentElement.requestFullscreen()'>全屏</button></body>");
    type_and_enter(server.url("/video"));
    ASSERT_TRUE(wait_ready_with_title("全屏"));
    const Gdk::Rectangle page_before = window->control_rect("超文本浏览框1");
    for (Gtk::Widget* bar : bars())
        ASSERT_TRUE(shown(bar));

    // The page may ask only at the user's own key or click.
    Gtk::Widget& view = pane().widget();
    ASSERT_TRUE(probe::evaluate(pane(), "document.getElementById('go').focus(); true").has_value());
    view.grab_focus();
    test::send_key(*window, GDK_KEY_Return);
    ASSERT_TRUE(test::wait_until([&] { return probe::evaluate(pane(), "!!document.fullscreenElement") == "true"; }));
    ASSERT_TRUE(test::wait_until([&] {
        const Gtk::Allocation page = view.get_allocation();
        return page.get_width() == window->get_allocated_width() && page.get_height() == window->get_allocated_height();
    })) << "the page does not fill the window";
    for (Gtk::Widget* bar : bars())
        EXPECT_FALSE(shown(bar));

    ASSERT_TRUE(probe::evaluate(pane(), "document.exitFullscreen(); true").has_value());
    ASSERT_TRUE(test::wait_until([&] {
        return shown(&window->status_bar()) && view.get_allocation().get_height() < window->get_allocated_height();
    }));
    test::flush_events();
    for (Gtk::Widget* bar : bars())
        EXPECT_TRUE(shown(bar));
    const Gdk::Rectangle page_after = window->control_rect("超文本浏览框1");
    EXPECT_EQ(page_after.get_x(), page_before.get_x());
    EXPECT_EQ(page_after.get_y(), page_before.get_y());
    EXPECT_EQ(page_after.get_width(), page_before.get_width());
    EXPECT_EQ(page_after.get_height(), page_before.get_height());
    EXPECT_EQ(caption(), "全屏");
}

} // namespace
} // namespace vesko
