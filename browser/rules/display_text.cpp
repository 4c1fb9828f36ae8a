/*
 * Repairs invalid UTF-8 with GLib and cuts overlong text on a character boundary.
 */
#include "browser/rules/display_text.h"

#include "browser/gobject_ptr.h"

namespace vesko {

std::string displayable_text(const std::string& text, std::size_t max_chars)
{
    const GCharPtr valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
    std::string out(valid.get());
    if (static_cast<std::size_t>(g_utf8_strlen(out.c_str(), -1)) > max_chars) {
        // The offset counts characters: with max_chars 2, "报告书" keeps 6 bytes and becomes "报告…".
        const char* end = g_utf8_offset_to_pointer(out.c_str(), static_cast<glong>(max_chars));
        out.resize(static_cast<std::size_t>(end - out.c_str()));
        out += "…";
    }
    return out;
}

} // namespace vesko
