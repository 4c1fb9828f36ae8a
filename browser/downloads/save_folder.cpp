/*
 * Picks the folder a save dialog opens in, falling back at each call from the last remembered
 * folder to the user's download folder to the home folder.
 */
#include "browser/downloads/save_folder.h"

#include "browser/gobject_ptr.h"

#include <glib.h>

namespace vesko {

namespace {

bool is_folder(const char* path)
{
    // A null or empty path counts as no folder, so an unset m_last or download folder falls
    // through.
    return path && *path && g_file_test(path, G_FILE_TEST_IS_DIR);
}

} // namespace

std::string SaveFolder::current() const
{
    // A folder removed since is passed over.
    if (is_folder(m_last.c_str()))
        return m_last;
    if (const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); is_folder(downloads))
        return downloads;
    return g_get_home_dir();
}

void SaveFolder::remember_file(const std::string& path)
{
    // A relative path would name a folder relative to wherever the program started, so it is not
    // remembered.
    if (!g_path_is_absolute(path.c_str()))
        return;
    m_last = GCharPtr(g_path_get_dirname(path.c_str())).get();
}

} // namespace vesko
