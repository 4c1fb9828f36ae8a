#include "browser/rules/render_nodes.h"
#include "browser/webkit/render_policy.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

namespace vesko {
namespace {

constexpr const char* dmabuf_renderer_off = "WEBKIT_DISABLE_DMABUF_RENDERER";

gboolean overlay_scrolling()
{
    gboolean on = TRUE;
    g_object_get(gtk_settings_get_default(), "gtk-overlay-scrolling", &on, nullptr);
    return on;
}

// The renderer is the program's choice for the machine, whatever the session
// said: the engine's switch is written without a GPU and removed with one.
TEST(RenderChoiceTest, TheEngineIsToldTheRendererOfTheMachine)
{
    g_setenv(dmabuf_renderer_off, "1", TRUE);
    apply_engine_render_choice(render_choice(true));
    EXPECT_EQ(g_getenv(dmabuf_renderer_off), nullptr);
    EXPECT_TRUE(overlay_scrolling());

    apply_engine_render_choice(render_choice(false));
    EXPECT_STREQ(g_getenv(dmabuf_renderer_off), "1");
    EXPECT_FALSE(overlay_scrolling());
}

} // namespace
} // namespace vesko
