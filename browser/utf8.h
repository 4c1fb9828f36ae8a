#pragma once

#include <string_view>

namespace vesko {

// RFC 3629: no overlong forms, no surrogates, nothing past U+10FFFF, no
// sequence cut short.
bool is_valid_utf8(std::string_view text);

} // namespace vesko
