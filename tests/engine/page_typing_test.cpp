// Typing into a field of the page, on the real engine in the whole window,
// under each of the input methods GTK may choose where no framework runs:
// the X input method (GTK's choice for a Chinese session when no framework is
// installed), GTK's own, and the default for the session. What is typed must
// reach the field, and the page must go on being drawn on the screen.

#include "tests/support/engine_window_fixture.h"

#include <gdk/gdkkeysyms.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace vesko {
namespace {

// A field that takes the focus by itself, over a block whose colour the
// field's input changes: red until something is typed, green after.
constexpr const char* typing_page =
    "<title>字段</title><body style='margin:0'>"
    "<input id='field' autofocus style='font-size:20px'>"
    "<div id='block' style='height:300px;background:rgb(255,0,0)'></div>"
    "<script>field.oninput = () => { block.style.background = 'rgb(0,160,0)'; document.title = field.value; };"
    "</script></body>";

struct Colour {
    int red, green, blue;
};

class PageTypingTest : public test::EngineWindowTest, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        // GTK picks its input method once, when the first field asks for one.
        if (*GetParam())
            g_setenv("GTK_IM_MODULE", GetParam(), TRUE);
        else
            g_unsetenv("GTK_IM_MODULE");
        test::EngineWindowTest::SetUp();
    }

    // The colour the screen itself shows, read back from the X server, at the
    // middle of the page's block (100 pixels below the page's top).
    Colour screen_colour_in_block()
    {
        Gtk::Widget& view = pane().widget();
        int x = 0, y = 0;
        view.translate_coordinates(*window, view.get_allocated_width() / 2, 100, x, y);
        int origin_x = 0, origin_y = 0;
        gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(window->gobj())), &origin_x, &origin_y);
        GdkPixbuf* pixel = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), origin_x + x, origin_y + y, 1, 1);
        if (!pixel)
            return {-1, -1, -1};
        const guchar* p = gdk_pixbuf_get_pixels(pixel);
        const Colour colour{p[0], p[1], p[2]};
        g_object_unref(pixel);
        return colour;
    }

    bool screen_shows(Colour wanted)
    {
        return test::wait_until([&] {
            const Colour c = screen_colour_in_block();
            return std::abs(c.red - wanted.red) < 16 && std::abs(c.green - wanted.green) < 16 &&
                   std::abs(c.blue - wanted.blue) < 16;
        });
    }
};

TEST_P(PageTypingTest, WhatIsTypedReachesTheFieldAndThePageIsDrawnAgain)
{
    server.add_page("/field", typing_page);
    type_and_enter(server.url("/field"));
    ASSERT_TRUE(wait_ready_with_title("字段"));
    EXPECT_TRUE(screen_shows({255, 0, 0})) << "the page with a focused field is not drawn";

    pane().widget().grab_focus();
    for (guint key : {GDK_KEY_a, GDK_KEY_b, GDK_KEY_c})
        test::send_key(*window, key);
    ASSERT_TRUE(test::wait_until([&] { return probe::page_title(pane()) == "abc"; }))
        << "the field holds " << probe::evaluate(pane(), "field.value").value_or("?");
    EXPECT_TRUE(screen_shows({0, 160, 0})) << "the page is not drawn again after typing";

    // And the next page too.
    server.add_page("/next", "<title>下一页</title><body style='margin:0'>"
                             "<div style='height:300px;background:rgb(0,0,255)'></div></body>");
    type_and_enter(server.url("/next"));
    ASSERT_TRUE(wait_ready_with_title("下一页"));
    EXPECT_TRUE(screen_shows({0, 0, 255})) << "a later page is not drawn";
}

INSTANTIATE_TEST_SUITE_P(InputMethods, PageTypingTest, testing::Values("xim", "gtk-im-context-simple", ""),
                         [](const testing::TestParamInfo<const char*>& info) {
                             const std::string name = info.param;
                             if (name == "xim")
                                 return std::string("XInputMethod");
                             if (name.empty())
                                 return std::string("SessionDefault");
                             return std::string("GtkSimple");
                         });

} // namespace
} // namespace vesko
