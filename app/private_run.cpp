#include "app/private_run.h"

#include "browser/gobject_ptr.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <system_error>

namespace vesko {

namespace {

// Their libraries read these once, when they first need them; the engine's
// web processes inherit them and see the run's folder in their sandbox (it
// opens the registry's folder to them).
void keep_library_caches_in(const std::string& folder)
{
    const std::string registry = folder + "/gstreamer-registry.bin";
    g_setenv("GST_REGISTRY", registry.c_str(), TRUE);
    g_setenv("GST_REGISTRY_1_0", registry.c_str(), TRUE);
    g_setenv("MESA_SHADER_CACHE_DIR", (folder + "/mesa-shader-cache").c_str(), TRUE);
}

// Without a folder of its own the run keeps no such cache at all: a path
// below /dev/null can be neither read nor made, whoever runs the program.
void keep_no_library_caches()
{
    g_setenv("GST_REGISTRY", "/dev/null/gstreamer-registry.bin", TRUE);
    g_setenv("GST_REGISTRY_1_0", "/dev/null/gstreamer-registry.bin", TRUE);
    g_setenv("MESA_SHADER_CACHE_DISABLE", "true", TRUE);
}

} // namespace

PrivateRun::PrivateRun()
{
    // GIO's own variable, set for this program before GIO's first use: what
    // GTK's dialogs remember (the file chooser's folder, size and sorting)
    // lives in memory and ends with the run, and dconf is never opened.
    g_setenv("GSETTINGS_BACKEND", "memory", TRUE);

    if (const GCharPtr made{g_dir_make_tmp("vesko-XXXXXX", nullptr)}) {
        m_folder = made.get();
        keep_library_caches_in(m_folder);
    } else {
        keep_no_library_caches();
    }
}

PrivateRun::~PrivateRun()
{
    if (m_folder.empty())
        return;
    // remove_all follows no symbolic link: only what lies in the folder goes.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void PrivateRun::keep_recent_files_off_disk()
{
    // GTK's switch for recent files keeps the list empty by writing an empty
    // list over the user's recently-used.xbel, which every program of the
    // desktop shares, each time a file is added. So the list is never written
    // at all (the manager's handler of its own changes, which writes it,
    // goes), and the switch stops anything from being added in memory.
    auto* manager_class = static_cast<GtkRecentManagerClass*>(g_type_class_ref(GTK_TYPE_RECENT_MANAGER));
    manager_class->changed = nullptr;
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_set(settings, "gtk-recent-files-enabled", FALSE, nullptr);
}

} // namespace vesko
