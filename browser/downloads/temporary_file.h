#pragma once

// Internal to browser/: files that become the user's only once complete.

#include <string>

namespace vesko {

// A temporary file's path beside `target`, made (empty) so that the name is
// ours; empty when the folder takes no new file. Written there and renamed
// over the target, a file is never seen half-written under its name.
std::string make_temporary_beside(const std::string& target);

} // namespace vesko
