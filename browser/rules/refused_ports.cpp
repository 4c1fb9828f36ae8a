/*
 * Decides whether an address would make an http or https load go to one of the refused ports,
 * using GLib's URI parser; any other scheme, and an address that does not parse, is never refused.
 */
#include "browser/rules/refused_ports.h"

#include "browser/gobject_ptr.h"

#include <glib.h>

#include <algorithm>
#include <array>

namespace vesko {

bool uses_refused_port(const std::string& address)
{
    // The Fetch standard's bad ports, in order.
    static constexpr std::array<int, 80> refused = {
        1,    7,    9,    11,   13,   15,   17,   19,   20,   21,   22,   23,   25,   37,   42,   43,
        53,   69,   77,   79,   87,   95,   101,  102,  103,  104,  109,  110,  111,  113,  115,  117,
        119,  123,  135,  137,  139,  143,  161,  179,  389,  427,  465,  512,  513,  514,  515,  526,
        530,  531,  532,  540,  548,  554,  556,  563,  587,  601,  636,  989,  990,  993,  995,  1719,
        1720, 1723, 2049, 3659, 4045, 5060, 5061, 6000, 6566, 6665, 6666, 6667, 6668, 6669, 6697, 10080};
    // G_URI_FLAGS_ENCODED keeps percent-escapes as they stand, so the parse checks only the
    // address's shape.
    const GUriPtr uri(g_uri_parse(address.c_str(), G_URI_FLAGS_ENCODED, nullptr));
    if (!uri)
        return false;
    const char* scheme = g_uri_get_scheme(uri.get());
    const bool web = g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0;
    // binary_search needs the table in ascending order. g_uri_get_port gives -1 when the address
    // names no port, and no entry is -1, so a default port is never refused.
    return web && std::binary_search(refused.begin(), refused.end(), g_uri_get_port(uri.get()));
}

} // namespace vesko
