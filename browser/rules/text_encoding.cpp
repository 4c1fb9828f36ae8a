/*
 * Checks UTF-8 one sequence at a time and uses that check to choose the encoding of a page that
 * names none.
 */
#include "browser/rules/text_encoding.h"

#include <algorithm>

namespace vesko {

bool is_valid_utf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // After E0 the second byte starts at A0, which rules out overlong three-byte forms;
            // after ED it stops at 9F, which rules out surrogates.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // Likewise F0 needs at least 90 (no overlong four-byte forms) and F4 at most 8F
            // (nothing past U+10FFFF).
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            // Bare continuation bytes 80-BF, the overlong leads C0 and C1, and F5 and above fail
            // here.
            return false;
        }
        // A sequence cut off by the end fails: a lone E4 as the last byte needs 3 bytes but has 1.
        if (text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}

std::string_view unlabeled_page_encoding(std::string_view bytes)
{
    const bool non_ascii =
        std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    // Bytes that are all ASCII give GB18030, whose single bytes below 80 are ASCII, so such a page
    // reads the same either way.
    return non_ascii && is_valid_utf8(bytes) ? "UTF-8" : "GB18030";
}

} // namespace vesko
