/*
 * Finds where the program's own files live: under the build tree when the running program sits
 * inside it, otherwise under the prefix two folders above the program.
 */
#include "browser/webkit/program_folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vesko {

namespace fs = std::filesystem;

std::string program_folder(std::string_view relative)
{
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    const fs::path build_tree(VESKO_BUILD_TREE);
    // tree_end reaches the tree's end only when every component of the build tree leads the
    // program's path.
    const auto [tree_end, unused] = std::mismatch(build_tree.begin(), build_tree.end(), program.begin(), program.end());
    // For example, /usr/bin/vesko gives /usr as the prefix.
    const fs::path prefix = tree_end == build_tree.end() ? build_tree : program.parent_path().parent_path();
    return (prefix / relative).string();
}

} // namespace vesko
