#pragma once

// Internal to browser/: how pages that do not say how their text is encoded
// (no charset in the HTTP header, no BOM, no <meta>) are read.

#include <string>

typedef struct _WebKitSettings WebKitSettings;

namespace vesko {

// Sets the view up to read unlabeled pages as GB18030; what a page declares
// always holds.
void apply_page_encoding(WebKitSettings* settings);

// Before the view opens `uri`: a page from a local file is judged by its
// bytes, which can be read beforehand without side effects; a page from the
// network is read as GB18030.
void choose_page_encoding(WebKitSettings* settings, const std::string& uri);

} // namespace vesko
