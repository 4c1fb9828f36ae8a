#pragma once

#include <string>

namespace vesko {

// True for an http or https address whose port is one browsers will not
// connect to: ports of other services that a page could otherwise reach
// (1, 25, 6000 ... the "bad ports" of the Fetch standard). The engine ends
// such a load on a blank page without reporting a failure, so the pane shows
// its error page itself.
bool uses_refused_port(const std::string& address);

} // namespace vesko
