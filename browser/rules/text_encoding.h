#pragma once

#include <string_view>

namespace vesko {

// RFC 3629: no overlong forms, no surrogates, nothing past U+10FFFF, no
// sequence cut short.
bool is_valid_utf8(std::string_view text);

// The encoding a page that does not say how its text is encoded (no charset
// in the HTTP header, no BOM, no <meta>) is read in, judged from all of its
// bytes: UTF-8 where they are valid UTF-8 with some non-ASCII in them,
// GB18030 (the superset of GBK and GB2312) otherwise.
std::string_view unlabeled_page_encoding(std::string_view bytes);

} // namespace vesko
