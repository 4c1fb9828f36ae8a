#include "browser/rules/address_display.h"

#include <unicode/uchar.h>
#include <unicode/uidna.h>
#include <unicode/uspoof.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string_view>

namespace vesko {

namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
int hex_value(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }
bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_scheme_char(char c) { return is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// Characters that read as a delimiter of the address, or as the padlock of a
// secure page, although they are none: shown decoded, "a／b" would pass for a
// path of two steps and "？" for the start of a query.
constexpr std::array<UChar32, 33> look_alikes = {
    0x0337, 0x0338, 0x2044, 0x2215, 0x2571, 0x27CB, 0x29F5, 0x29F8, 0x29F9, 0x2AFB, 0x2AFD, // slashes
    0x3033, 0xFE68, 0xFF0F, 0xFF3C,                                                       // slashes
    0x0294, 0x0241, 0xFE16, 0xFE56, 0xFF1F,                                               // question marks
    0xFE5F, 0xFF03, 0x066A, 0xFE6A, 0xFF05, 0x2052,                                       // '#', '%'
    0x2800,                                                                                // a blank braille cell
    0x1F50F, 0x1F510, 0x1F511, 0x1F512, 0x1F513, 0x1F6E1,                                 // locks and a shield
};

bool is_shown_decoded(UChar32 c)
{
    switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR: // bidi marks and overrides, zero-width joiners, BOM
    case U_UNASSIGNED:
    case U_PRIVATE_USE_CHAR:
    case U_SURROGATE:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
        return false;
    default:
        break;
    }
    if (u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) || u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
        return false; // Hangul fillers, variation selectors and the like draw as nothing
    return std::find(look_alikes.begin(), look_alikes.end(), c) == look_alikes.end();
}

// The byte of the escape "%XY" at `at`, if there is one.
std::optional<unsigned char> escaped_byte(std::string_view text, std::size_t at)
{
    if (at + 2 >= text.size() || text[at] != '%' || !is_hex_digit(text[at + 1]) || !is_hex_digit(text[at + 2]))
        return std::nullopt;
    return static_cast<unsigned char>(hex_value(text[at + 1]) * 16 + hex_value(text[at + 2]));
}

struct DecodedChar {
    UChar32 code_point;
    std::size_t escapes; // how many "%XY" it took
};

// The UTF-8 character (RFC 3629: no overlong forms, no surrogates, nothing
// past U+10FFFF) whose escaped bytes start at `at`; ASCII does not count.
std::optional<DecodedChar> escaped_char(std::string_view text, std::size_t at)
{
    const auto lead = escaped_byte(text, at);
    if (!lead || *lead < 0xC2 || *lead > 0xF4)
        return std::nullopt;
    const std::size_t length = *lead < 0xE0 ? 2 : *lead < 0xF0 ? 3 : 4;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (*lead == 0xE0) low = 0xA0;
    if (*lead == 0xED) high = 0x9F;
    if (*lead == 0xF0) low = 0x90;
    if (*lead == 0xF4) high = 0x8F;
    UChar32 code_point = *lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = escaped_byte(text, at + 3 * k);
        if (!next || *next < (k == 1 ? low : 0x80) || *next > (k == 1 ? high : 0xBF))
            return std::nullopt;
        code_point = (code_point << 6) | (*next & 0x3F);
    }
    return DecodedChar{code_point, length};
}

void append_utf8(std::string& out, UChar32 c)
{
    if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (c & 0x3F));
}

// Path, query and fragment with the escapes people can read decoded. Escaped
// ASCII stays escaped: "%2F" is not "/" to a server, and "%20" would leave a
// space that ends the address when it is copied.
void append_decoded_rest(std::string& out, std::string_view rest)
{
    std::size_t i = 0;
    while (i < rest.size()) {
        const auto decoded = rest[i] == '%' ? escaped_char(rest, i) : std::nullopt;
        if (decoded && is_shown_decoded(decoded->code_point)) {
            append_utf8(out, decoded->code_point);
            i += 3 * decoded->escapes;
        } else {
            out += rest[i++];
        }
    }
}

struct SpoofCheckerCloser {
    void operator()(USpoofChecker* checker) const { uspoof_close(checker); }
};
struct IdnaCloser {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// The rules of the big browsers for a host label shown in Unicode: one script,
// or Latin with the scripts written beside it in East Asia (moderately
// restrictive), only characters recommended for identifiers, no invisible
// ones, digits of one system.
const USpoofChecker* spoof_checker()
{
    static const std::unique_ptr<USpoofChecker, SpoofCheckerCloser> checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<USpoofChecker, SpoofCheckerCloser> opened(uspoof_open(&status));
        if (U_FAILURE(status))
            return std::unique_ptr<USpoofChecker, SpoofCheckerCloser>();
        uspoof_setChecks(opened.get(), USPOOF_RESTRICTION_LEVEL | USPOOF_INVISIBLE | USPOOF_MIXED_NUMBERS | USPOOF_CHAR_LIMIT, &status);
        uspoof_setRestrictionLevel(opened.get(), USPOOF_MODERATELY_RESTRICTIVE);
        uspoof_setAllowedChars(opened.get(), uspoof_getRecommendedSet(&status), &status);
        if (U_FAILURE(status))
            return std::unique_ptr<USpoofChecker, SpoofCheckerCloser>();
        return opened;
    }();
    return checker.get();
}

const UIDNA* idna()
{
    static const std::unique_ptr<UIDNA, IdnaCloser> opened = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* idna = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_UNICODE | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ, &status);
        return std::unique_ptr<UIDNA, IdnaCloser>(U_SUCCESS(status) ? idna : nullptr);
    }();
    return opened.get();
}

bool is_ace_label(std::string_view label)
{
    return label.size() > 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' && label[2] == '-' && label[3] == '-';
}

// The Unicode form of an ASCII-compatible label, if it decodes cleanly.
std::optional<std::string> unicode_label(std::string_view label)
{
    const UIDNA* converter = idna();
    if (!converter)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    std::string out(label.size() * 4, '\0'); // each ASCII letter of punycode yields at most one character
    const int32_t length = uidna_labelToUnicodeUTF8(converter, label.data(), static_cast<int32_t>(label.size()),
                                                    out.data(), static_cast<int32_t>(out.size()), &info, &status);
    if (U_FAILURE(status) || info.errors != 0)
        return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
}

bool is_plain_ascii_label(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

// "аррӏе" in Cyrillic letters draws as "apple": a label whose skeleton is
// plain ASCII imitates an ASCII host, unless the top-level domain is written
// in a script of its own, where such labels are what the reader expects.
bool imitates_ascii(const USpoofChecker* checker, const std::string& label, bool unicode_top_level)
{
    if (unicode_top_level)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    std::string skeleton(label.size() * 4 + 16, '\0');
    const int32_t length = uspoof_getSkeletonUTF8(checker, 0, label.data(), static_cast<int32_t>(label.size()),
                                                  skeleton.data(), static_cast<int32_t>(skeleton.size()), &status);
    if (U_FAILURE(status))
        return true;
    skeleton.resize(static_cast<std::size_t>(length));
    return is_plain_ascii_label(skeleton);
}

bool is_safe_label(const std::string& label, bool unicode_top_level)
{
    const USpoofChecker* checker = spoof_checker();
    if (!checker)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t failed = uspoof_check2UTF8(checker, label.data(), static_cast<int32_t>(label.size()), nullptr, &status);
    return U_SUCCESS(status) && failed == 0 && !imitates_ascii(checker, label, unicode_top_level);
}

std::string display_host(std::string_view host)
{
    if (host.empty() || host.front() == '[') // an IPv6 literal
        return std::string(host);
    const std::size_t last_dot = host.find_last_of('.', host.size() - 2); // a final dot ends no label
    const std::string_view top_level = host.substr(last_dot == std::string_view::npos ? 0 : last_dot + 1);
    const bool unicode_top_level = is_ace_label(top_level) && unicode_label(top_level.substr(0, top_level.find('.')));

    std::string shown;
    shown.reserve(host.size());
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(host.find('.', start), host.size());
        const std::string_view label = host.substr(start, end - start);
        const auto unicode = is_ace_label(label) ? unicode_label(label) : std::nullopt;
        if (unicode && is_safe_label(*unicode, unicode_top_level))
            shown += *unicode;
        else
            shown += label;
        if (end == host.size())
            return shown;
        shown += '.';
        start = end + 1;
    }
}

struct AddressParts {
    std::string_view before_host; // scheme, "//" and user information
    std::string_view host;
    std::string_view rest; // port, path, query and fragment
};

// Splits "scheme://user@host:port/path?query#fragment"; an address without an
// authority ("about:blank", "data:...") has everything in `rest`.
AddressParts split(std::string_view uri)
{
    const auto scheme_end = std::find_if_not(uri.begin(), uri.end(), is_scheme_char);
    if (uri.empty() || !is_alpha(uri.front()) || scheme_end == uri.end() || *scheme_end != ':'
        || !uri.substr(static_cast<std::size_t>(scheme_end - uri.begin()) + 1).starts_with("//"))
        return {{}, {}, uri};
    const std::size_t authority = static_cast<std::size_t>(scheme_end - uri.begin()) + 3;
    const std::size_t authority_end = std::min(uri.find_first_of("/?#", authority), uri.size());
    const std::size_t at = uri.rfind('@', authority_end - 1);
    const std::size_t host = at != std::string_view::npos && at >= authority ? at + 1 : authority;
    const bool literal = host < authority_end && uri[host] == '[';
    const std::size_t host_end = std::min(literal ? uri.find(']', host) : uri.find(':', host), authority_end);
    return {uri.substr(0, host), uri.substr(host, host_end - host), uri.substr(host_end)};
}

// "scheme://user:password@" without its password: nobody looking over the
// user's shoulder reads it from the Address box or the status bar.
std::string_view without_password(std::string_view before_host, std::string& kept)
{
    const std::size_t authority = before_host.find("//");
    const std::size_t at = before_host.rfind('@');
    if (authority == std::string_view::npos || at == std::string_view::npos)
        return before_host;
    const std::size_t colon = before_host.find(':', authority + 2);
    if (colon == std::string_view::npos || colon > at)
        return before_host;
    kept.assign(before_host.substr(0, colon));
    kept += before_host.substr(at);
    return kept;
}

} // namespace

std::string display_address(const std::string& uri)
{
    const AddressParts parts = split(uri);
    std::string user_only;
    std::string shown(without_password(parts.before_host, user_only));
    shown.reserve(uri.size());
    shown += display_host(parts.host);
    append_decoded_rest(shown, parts.rest);
    return shown;
}

std::string display_file_name(const std::string& uri)
{
    const std::string shown = display_address(uri);
    const std::size_t authority = shown.find("//");
    const std::size_t path = authority == std::string::npos ? 0 : shown.find('/', authority + 2);
    const std::size_t end = std::min(shown.find_first_of("?#"), shown.size());
    const std::size_t slash = path == std::string::npos || path >= end ? std::string::npos : shown.rfind('/', end - 1);
    if (slash == std::string::npos || slash + 1 >= end)
        return {};
    return shown.substr(slash + 1, end - slash - 1);
}

} // namespace vesko
