#pragma once

#include <string>
#include <string_view>

namespace vesko {

// A folder of the program's own files under `relative` (lib/vesko/...).
// Installed, they sit at a fixed place beside the program (bin/ and lib/
// under one prefix, whatever the prefix); a program run from its build tree
// uses the files built with it. Empty when the program cannot tell where it
// is.
std::string program_folder(std::string_view relative);

} // namespace vesko
