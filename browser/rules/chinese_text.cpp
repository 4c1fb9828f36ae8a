/*
 * Decides in one pass over the UTF-8 characters, using GLib, whether text reads as Chinese. It
 * needs a Han character, and it fails on two Latin words that stand outside curly quotes with only
 * spaces between them.
 */
#include "browser/rules/chinese_text.h"

#include <glib.h>

namespace vesko {

namespace {

bool is_latin_letter(gunichar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

bool reads_as_chinese(const std::string& text)
{
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return false;
    bool han = false;
    int quoted = 0;
    bool in_word = false;     // within a run of Latin letters
    bool word_before = false; // a word ended, and only spaces have come since
    for (const char* p = text.c_str();; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (g_unichar_get_script(c) == G_UNICODE_SCRIPT_HAN)
            han = true;
        if (c == U'“')
            ++quoted;
        else if (c == U'”' && quoted > 0)
            --quoted;
        if (is_latin_letter(c) && quoted == 0) {
            in_word = true;
            continue;
        }
        if (in_word) {
            if (word_before)
                return false;
            // The closing NUL also ends a word, so "打开 Hello World" fails when "World" closes at
            // the end. A word ended by a comma or a Han character does not start a pair.
            word_before = c == ' ';
        } else if (c != ' ') {
            word_before = false;
        }
        in_word = false;
        if (c == 0)
            break;
    }
    return han;
}

} // namespace vesko
