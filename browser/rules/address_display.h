#pragma once

#include <string>

namespace vesko {

// An address as people read it in the Address box, the status bar and a
// caption: percent-escaped UTF-8 after the host is shown as its characters and
// an internationalised host name in its own script. What would mislead or
// change the address when shown decoded stays as the engine wrote it: every
// escaped ASCII byte ("%20", "%2F", "%25"), bytes that are not UTF-8,
// invisible, blank and direction-changing characters, look-alikes of "/", "?",
// "#", "%" and "\", and host labels that mix scripts or read as plain ASCII
// while they are not. A password in the address is left out. Typed back, the
// text shown opens the same address (but for a password).
// Linear in the length of the address, whatever it holds.
std::string display_address(const std::string& uri);

// The last step of the address's path as display_address() shows it: the name
// of the file it names ("报告.pdf"). Empty where the path ends in "/".
std::string display_file_name(const std::string& uri);

} // namespace vesko
