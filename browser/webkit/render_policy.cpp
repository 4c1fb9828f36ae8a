#include "browser/webkit/render_policy.h"

#include "browser/rules/render_nodes.h"

#include <webkit2/webkit2.h>

namespace vesko {

namespace {

// The engine's own switch for its renderer; it offers no call for it, and
// reads it once, when its first view is made.
constexpr const char* dmabuf_renderer_off = "WEBKIT_DISABLE_DMABUF_RENDERER";

const RenderChoice& machine_render_choice()
{
    static const RenderChoice choice = render_choice(machine_has_drawing_gpu());
    return choice;
}

} // namespace

void apply_engine_render_choice(const RenderChoice& choice)
{
    // Written, or removed, by the program itself: whatever the session held,
    // the renderer is this machine's choice.
    if (choice.dmabuf_renderer)
        g_unsetenv(dmabuf_renderer_off);
    else
        g_setenv(dmabuf_renderer_off, "1", TRUE);
    if (!choice.overlay_scrollbars)
        if (GtkSettings* gtk = gtk_settings_get_default())
            g_object_set(gtk, "gtk-overlay-scrolling", FALSE, nullptr);
}

void apply_engine_render_policy()
{
    apply_engine_render_choice(machine_render_choice());
}

void apply_render_policy(WebKitSettings* settings)
{
    if (!machine_render_choice().accelerated)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

} // namespace vesko
