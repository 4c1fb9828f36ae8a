/*
 * Creates an empty hidden file with a unique name in the target's folder and returns its path, so
 * that a download can be written there and later renamed over the target.
 */
#include "browser/downloads/temporary_file.h"

#include "browser/rules/file_names.h"
#include "browser/gobject_ptr.h"

#include <glib/gstdio.h>

#include <unistd.h>

namespace vesko {

std::string make_temporary_beside(const std::string& target)
{
    const GCharPtr folder(g_path_get_dirname(target.c_str()));
    const GCharPtr name(g_path_get_basename(target.c_str()));
    // Hidden, and named after the target as far as a name's limit allows.
    constexpr std::string_view prefix = ".", suffix = ".XXXXXX.part";
    // The name is passed through cut_to_bytes so that prefix, name and suffix together stay within
    // max_file_name_bytes; a target /d/a.zip gives the pattern /d/.a.zip.XXXXXX.part, whose six
    // X's g_mkstemp replaces in place.
    std::string pattern = std::string(folder.get()) + G_DIR_SEPARATOR_S + std::string(prefix) +
                          cut_to_bytes(name.get(), max_file_name_bytes - prefix.size() - suffix.size()) +
                          std::string(suffix);
    const int fd = g_mkstemp(pattern.data());
    if (fd < 0)
        return {};
    // Only the reserved name is needed: the descriptor is closed and the empty file stays.
    close(fd);
    return pattern;
}

} // namespace vesko
