#pragma once

#include <string>

namespace vesko {

// True when a person reads the text as Chinese: it has Han characters and no
// English phrase (two Latin words in a row) outside “quotation marks”, where
// a host name or a file's name may stand. Texts that a library did not
// translate fail, so that nothing English reaches the screen.
bool reads_as_chinese(const std::string& text);

} // namespace vesko
