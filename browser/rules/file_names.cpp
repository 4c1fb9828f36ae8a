#include "browser/rules/file_names.h"

#include "browser/gobject_ptr.h"

#include <glib.h>

namespace vesko {

namespace {

constexpr std::size_t max_name_bytes = max_file_name_bytes - file_name_reserve_bytes;
// A download's extension longer than this is taken for part of its name.
constexpr std::size_t max_extension_bytes = 16;

bool is_forbidden(gunichar c)
{
    // '/' and NUL are all Linux forbids; the rest trip up the file systems of
    // other systems that saved files are often copied to.
    return c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
           c == '<' || c == '>' || c == '|';
}

// The text with forbidden characters and white space replaced, and neither
// dots nor spaces at the start (a leading dot hides a file) or spaces at the end.
std::string clean(const std::string& text)
{
    GCharPtr valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
    std::string out;
    char pending = 0; // a separator waiting for the next kept character
    for (const gchar* p = valid.get(); *p; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        const bool space = g_unichar_isspace(c);
        const bool forbidden = !space && is_forbidden(c);
        if (space || forbidden) {
            if (pending != '_')
                pending = forbidden ? '_' : ' ';
            continue;
        }
        if (out.empty() && c == '.') {
            pending = 0;
            continue;
        }
        if (pending && !(out.empty() && pending == ' '))
            out += pending;
        pending = 0;
        char buffer[6];
        out.append(buffer, static_cast<std::size_t>(g_unichar_to_utf8(c, buffer)));
    }
    if (pending == '_')
        out += pending;
    return out;
}

bool ends_with_ignoring_case(const std::string& text, std::string_view ending)
{
    return text.size() > ending.size() &&
           g_ascii_strncasecmp(text.c_str() + text.size() - ending.size(), ending.data(), ending.size()) == 0;
}

constexpr std::string_view replacement_character = "\xef\xbf\xbd"; // U+FFFD

bool is_ascii(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// What is left readable of a name whose bytes were lost: its ASCII, with
// "下载" for a name nothing else is left of but an extension.
std::string surviving_ascii(std::string_view text)
{
    std::string kept;
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x80)
            kept += c;
    }
    const std::size_t start = kept.find_first_not_of(' ');
    kept.erase(0, start == std::string::npos ? kept.size() : start);
    return kept.empty() || kept.front() == '.' ? "下载" + kept : kept;
}

} // namespace

std::string readable_disposition_name(std::string_view value)
{
    const std::string text(value);
    const auto size = static_cast<gssize>(text.size());
    if (!g_utf8_validate(text.data(), size, nullptr)) {
        // A name GB18030 cannot read either is left for clean() to make valid.
        const GCharPtr read(g_convert(text.data(), size, "UTF-8", "GB18030", nullptr, nullptr, nullptr));
        return read ? std::string(read.get()) : text;
    }
    // Bytes that are not UTF-8 are replaced, one U+FFFD each, by the
    // engine's HTTP library before the program sees them; what came through
    // unchanged beside them may be pieces of those bytes that happen to make
    // UTF-8.
    if (text.find(replacement_character) != std::string::npos)
        return surviving_ascii(text);
    if (is_ascii(text) && text.find('%') != std::string::npos) {
        // Not decoded: a bad escape, an escaped NUL, or bytes that are not UTF-8.
        const GCharPtr decoded(g_uri_unescape_string(text.c_str(), nullptr));
        if (decoded && g_utf8_validate(decoded.get(), -1, nullptr))
            return decoded.get();
    }
    return text;
}

std::string cut_to_bytes(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    const gchar* start = text.c_str();
    const gchar* end = g_utf8_find_prev_char(start, start + limit + 1);
    std::string cut(start, end ? static_cast<std::size_t>(end - start) : 0);
    // A cut must not leave a space at the end either.
    while (!cut.empty() && cut.back() == ' ')
        cut.pop_back();
    return cut;
}

std::string file_name_from_title(const std::string& title)
{
    const std::string name = cut_to_bytes(clean(title), max_name_bytes);
    return name.empty() ? "网页" : name;
}

std::string file_name_for_download(const std::string& suggested)
{
    std::string name = clean(suggested);
    if (name.size() > max_name_bytes) {
        const std::size_t dot = name.rfind('.');
        const bool has_extension = dot != std::string::npos && dot > 0 && name.size() - dot <= max_extension_bytes;
        const std::string extension = has_extension ? name.substr(dot) : std::string();
        name = cut_to_bytes(name.substr(0, name.size() - extension.size()), max_name_bytes - extension.size()) +
               extension;
    }
    return name.empty() ? "下载" : name;
}

std::string with_extension(const std::string& name, std::string_view extension,
                           std::span<const std::string_view> ours)
{
    for (std::string_view known : ours) {
        if (ends_with_ignoring_case(name, known))
            return name.substr(0, name.size() - known.size()) + std::string(extension);
    }
    return name + std::string(extension);
}

} // namespace vesko
