#pragma once

// Internal to browser/: how pages that do not say how their text is encoded
// (no charset in the HTTP header, no BOM, no <meta>) are read.

#include <string>
#include <string_view>

typedef struct _WebKitSettings WebKitSettings;

namespace vesko {

// The encoding such a page is read in, judged from all of its bytes: UTF-8
// where they are valid UTF-8 with some non-ASCII in them, GB18030 (the
// superset of GBK and GB2312) otherwise.
std::string_view unlabeled_page_encoding(std::string_view bytes);

// Sets the view up to read unlabeled pages as GB18030; what a page declares
// always holds.
void apply_page_encoding(WebKitSettings* settings);

// Before the view opens `uri`: a page from a local file is judged by its
// bytes, which can be read beforehand without side effects; a page from the
// network is read as GB18030.
void choose_page_encoding(WebKitSettings* settings, const std::string& uri);

} // namespace vesko
