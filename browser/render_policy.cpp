/*
 * Falls back from the engine's accelerated drawing when the machine has no GPU that draws:
 * hardware acceleration is turned off in each view's settings, and overlay scrolling is turned off
 * in GTK's defaults.
 */
#include "browser/render_policy.h"

#include "browser/render_nodes.h"

#include <webkit2/webkit2.h>

namespace vesko {

void apply_engine_render_policy()
{
    if (machine_has_drawing_gpu())
        return;
    if (GtkSettings* gtk = gtk_settings_get_default())
        g_object_set(gtk, "gtk-overlay-scrolling", FALSE, nullptr);
}

void apply_render_policy(WebKitSettings* settings)
{
    if (!machine_has_drawing_gpu())
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

} // namespace vesko
