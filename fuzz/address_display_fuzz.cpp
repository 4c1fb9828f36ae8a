// Feeds arbitrary addresses to their display for reading and checks what the
// user would see: an address the engine wrote (ASCII) is shown as UTF-8 with
// no invisible or direction-changing character decoded into it, and what is
// shown encodes back to the very address, less its password.

#include "browser/rules/address_display.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* what, std::string_view uri, std::string_view shown)
{
    std::fprintf(stderr, "address display: %s\n  uri: %.*s\n  shown: %.*s\n", what, static_cast<int>(uri.size()),
                 uri.data(), static_cast<int>(shown.size()), shown.data());
    std::abort();
}

bool is_ascii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Escapes may be written in either case; the encoder writes upper case.
std::string with_upper_escapes(std::string_view text)
{
    std::string out(text);
    for (std::size_t i = 0; i + 2 < out.size(); ++i)
        if (out[i] == '%') {
            out[i + 1] = upper(out[i + 1]);
            out[i + 2] = upper(out[i + 2]);
        }
    return out;
}

// What the engine makes of the shown text's characters when it is typed back:
// each byte of UTF-8 percent-escaped.
std::string encoded(std::string_view shown)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    return out;
}

bool has_ace_label(std::string_view text)
{
    for (std::size_t i = 0; i + 4 <= text.size(); ++i)
        if ((text[i] | 0x20) == 'x' && (text[i + 1] | 0x20) == 'n' && text[i + 2] == '-' && text[i + 3] == '-')
            return true;
    return false;
}

bool is_scheme_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

// "scheme://user:password@host..." as "scheme://user@host...": the password is
// never shown.
std::string without_password(std::string_view uri)
{
    std::size_t scheme_end = 0;
    while (scheme_end < uri.size() && is_scheme_char(uri[scheme_end]))
        ++scheme_end;
    const bool alpha_first = !uri.empty() && ((uri[0] | 0x20) >= 'a' && (uri[0] | 0x20) <= 'z');
    if (!alpha_first || uri.substr(scheme_end, 3) != "://")
        return std::string(uri);
    const std::size_t authority = scheme_end + 3;
    const std::size_t end = std::min(uri.find_first_of("/?#", authority), uri.size());
    const std::size_t at = end > authority ? uri.rfind('@', end - 1) : std::string_view::npos;
    if (at == std::string_view::npos || at < authority)
        return std::string(uri);
    const std::size_t colon = uri.find(':', authority);
    if (colon == std::string_view::npos || colon > at)
        return std::string(uri);
    return std::string(uri.substr(0, colon)) + std::string(uri.substr(at));
}

void check(std::string_view uri)
{
    const std::string shown = vesko::display_address(std::string(uri));
    if (shown.size() > 4 * uri.size() + 16)
        fail("shown text longer than the address can explain", uri, shown);
    if (!is_ascii(uri))
        return; // not what the engine writes; shown as it came
    // Direction overrides and isolates, zero-width characters, line and
    // paragraph separators, the BOM: never decoded into view.
    for (std::string_view hidden : {"\xE2\x80\xAA", "\xE2\x80\xAB", "\xE2\x80\xAC", "\xE2\x80\xAD", "\xE2\x80\xAE",
                                    "\xE2\x81\xA6", "\xE2\x81\xA7", "\xE2\x81\xA8", "\xE2\x81\xA9", "\xE2\x80\x8B",
                                    "\xE2\x80\x8E", "\xE2\x80\x8F", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xEF\xBB\xBF"})
        if (shown.find(hidden) != std::string::npos)
            fail("an invisible or direction-changing character decoded", uri, shown);
    for (std::size_t i = 0; i + 1 < shown.size(); ++i)
        if (static_cast<unsigned char>(shown[i]) == 0xC2 && static_cast<unsigned char>(shown[i + 1]) < 0xA0)
            fail("a C1 control decoded", uri, shown);
    // Hosts aside (their Unicode form goes back through IDNA), the shown text
    // encodes back to the address without its password.
    if (!has_ace_label(uri) && with_upper_escapes(encoded(shown)) != with_upper_escapes(without_password(uri)))
        fail("shown text does not encode back to the address", uri, shown);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    check(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
