// Test entry for suites that need GTK (run under Xvfb): sets the process up
// in Chinese as the program does, initialises gtkmm and makes GLib criticals
// fatal, so that a misuse of the toolkit fails the test.

#include "browser/webkit/chinese_session.h"

#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/settings.h>

int main(int argc, char** argv)
{
    vesko::use_chinese_session();
    testing::InitGoogleTest(&argc, argv);
    // Like the program, the tests keep no settings on disk: what the file
    // chooser remembers stays in memory.
    g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
    Gtk::Main kit(argc, argv);
    // The tests print to files only: the machine's printers (and the system
    // bus that finding them needs) are none of their business.
    Gtk::Settings::get_default()->property_gtk_print_backends() = "file";
    g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR));
    // So are the toolkit's warnings about how it is used. Those of the
    // engine's own libraries, about the machine (no accessibility bus, say),
    // are not the program's doing.
    for (const char* domain : {"Gtk", "Gdk", "GLib", "GLib-GObject", "GLib-GIO", "gtkmm", "glibmm"})
        g_log_set_fatal_mask(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR));
    return RUN_ALL_TESTS();
}
