#pragma once

#include <string>

namespace vesko {

// The engine's network process passes on its own messages and those of the
// libraries under it (libsoup, GLib, glib-networking, GnuTLS, the C library)
// in English, whatever the program's language. This puts such a message in
// the program's language through those libraries' own catalogues, also when it
// is one library's message with another's reason after it ("Error resolving
// “x”: Name or service not known"); a message no catalogue knows comes back as
// it was.
std::string message_in_program_language(const std::string& message);

} // namespace vesko
