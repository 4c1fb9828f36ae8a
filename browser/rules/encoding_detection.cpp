#include "browser/rules/encoding_detection.h"

#include "browser/rules/text_encoding.h"

#include <glib.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

namespace vesko {

namespace {

constexpr std::size_t prescan_length = 1024;

// ICU's detector reads this much at most; its statistics settle long before.
constexpr std::size_t detected_length = 256 * 1024;

// From the first bytes only, a legacy encoding is judged once this many
// bytes beyond ASCII have come: fewer let a short run of symbols decide.
constexpr std::size_t enough_non_ascii = 512;

bool is_ascii_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = g_ascii_tolower(c);
    return out;
}

// One attribute of a tag, read from `at` (the prescan's "get an attribute").
// Returns false at the tag's end or the text's.
bool next_attribute(std::string_view text, std::size_t& at, std::string& name, std::string& value)
{
    name.clear();
    value.clear();
    while (at < text.size() && (is_ascii_space(static_cast<unsigned char>(text[at])) || text[at] == '/'))
        ++at;
    if (at >= text.size() || text[at] == '>')
        return false;
    while (at < text.size()) {
        const auto c = static_cast<unsigned char>(text[at]);
        if ((c == '=' && !name.empty()) || is_ascii_space(c) || c == '/' || c == '>')
            break;
        name += g_ascii_tolower(static_cast<char>(c));
        ++at;
    }
    while (at < text.size() && is_ascii_space(static_cast<unsigned char>(text[at])))
        ++at;
    if (at >= text.size() || text[at] != '=')
        return true; // an attribute without a value
    ++at;
    while (at < text.size() && is_ascii_space(static_cast<unsigned char>(text[at])))
        ++at;
    if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
        const char quote = text[at++];
        const std::size_t end = text.find(quote, at);
        value = lowered(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        at = end == std::string_view::npos ? text.size() : end + 1;
        return true;
    }
    while (at < text.size() && !is_ascii_space(static_cast<unsigned char>(text[at])) && text[at] != '>')
        value += g_ascii_tolower(text[at++]);
    return true;
}

// The charset a Content-Type's value names ("text/html; charset=gbk"), if
// any, as the prescan reads it: up to a quote, a space or a semicolon.
std::string charset_in_content(std::string_view content)
{
    for (std::size_t at = content.find("charset"); at != std::string_view::npos;
         at = content.find("charset", at + 1)) {
        std::size_t i = at + 7;
        while (i < content.size() && is_ascii_space(static_cast<unsigned char>(content[i])))
            ++i;
        if (i >= content.size() || content[i] != '=')
            continue;
        ++i;
        while (i < content.size() && is_ascii_space(static_cast<unsigned char>(content[i])))
            ++i;
        const char quote = i < content.size() && (content[i] == '"' || content[i] == '\'') ? content[i++] : '\0';
        std::string label;
        while (i < content.size() && content[i] != quote && content[i] != ';' &&
               (quote || !is_ascii_space(static_cast<unsigned char>(content[i]))))
            label += content[i++];
        return label;
    }
    return {};
}

// The encoding the <meta> tag whose attributes start at `at` declares, if any.
std::string meta_declared_encoding(std::string_view text, std::size_t& at)
{
    bool pragma = false;
    std::string content_charset;
    std::string charset;
    std::string name;
    std::string value;
    while (next_attribute(text, at, name, value)) {
        if (name == "http-equiv" && value == "content-type")
            pragma = true;
        else if (name == "content" && content_charset.empty())
            content_charset = charset_in_content(value);
        else if (name == "charset" && charset.empty())
            charset = value;
    }
    return !charset.empty() ? charset : pragma ? content_charset : std::string();
}

// The shape of the bytes read as GB18030, without decoding them.
struct Gb18030Shape {
    bool valid = true;
    std::size_t double_byte = 0;
    std::size_t common = 0;    // two-byte characters in GB2312's area, symbols and hanzi
    std::size_t four_byte = 0; // only GB18030 has these: digits as the second byte
};

// A character cut short at the end is not held against the bytes: a page
// whose last bytes were lost is still in its encoding.
Gb18030Shape gb18030_shape(std::string_view text)
{
    Gb18030Shape shape;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = byte(i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead == 0x80 || lead == 0xFF) {
            shape.valid = false;
            return shape;
        }
        if (i + 1 >= text.size())
            break; // cut short
        const unsigned char second = byte(i + 1);
        if (second >= 0x30 && second <= 0x39) {
            if (i + 3 >= text.size())
                break;
            if (byte(i + 2) < 0x81 || byte(i + 2) > 0xFE || byte(i + 3) < 0x30 || byte(i + 3) > 0x39) {
                shape.valid = false;
                return shape;
            }
            ++shape.four_byte;
            i += 4;
            continue;
        }
        if (second < 0x40 || second == 0x7F || second == 0xFF) {
            shape.valid = false;
            return shape;
        }
        ++shape.double_byte;
        if (lead >= 0xA1 && lead <= 0xF7 && second >= 0xA1)
            ++shape.common;
        i += 2;
    }
    return shape;
}

// How far the bytes go before a UTF-8 character cut short at their end.
std::size_t without_cut_utf8_tail(std::string_view text)
{
    const std::size_t from = text.size() < 3 ? 0 : text.size() - 3;
    for (std::size_t i = text.size(); i > from; --i) {
        const auto c = static_cast<unsigned char>(text[i - 1]);
        if (c < 0x80)
            return text.size();
        if (c >= 0xC0) {
            const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            return text.size() - (i - 1) < length ? i - 1 : text.size();
        }
    }
    return text.size();
}

struct DetectorDeleter {
    void operator()(UCharsetDetector* detector) const { ucsdet_close(detector); }
};

// ICU's confidence (0–100) in each encoding it considers, by its name.
std::map<std::string, int> detector_confidences(std::string_view text)
{
    std::map<std::string, int> confidences;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, DetectorDeleter> detector(ucsdet_open(&status));
    if (U_FAILURE(status))
        return confidences;
    ucsdet_enableInputFilter(detector.get(), true); // markup says nothing of the text
    const std::string_view read = text.substr(0, detected_length);
    ucsdet_setText(detector.get(), read.data(), static_cast<int32_t>(read.size()), &status);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
    if (U_FAILURE(status))
        return confidences;
    for (int32_t i = 0; i < count; ++i) {
        UErrorCode match_status = U_ZERO_ERROR;
        const char* name = ucsdet_getName(matches[i], &match_status);
        const int confidence = ucsdet_getConfidence(matches[i], &match_status);
        if (U_SUCCESS(match_status) && name)
            confidences.emplace(name, confidence); // the best for a name comes first
    }
    return confidences;
}

// The engine's name for an encoding ICU's detector may answer, or "" for
// those a page is not read in (UTF-16 and UTF-32 without a mark, EBCDIC,
// the ISO-2022 forms). ICU names them as the engine does, but for the two
// Latin sets that browsers read as their Windows supersets.
std::string engine_name(const std::string& detected)
{
    static const std::set<std::string, std::less<>> read = {
        "Big5",       "Shift_JIS",  "EUC-JP",       "EUC-KR",       "GB18030",      "ISO-8859-2",
        "ISO-8859-5", "ISO-8859-6", "ISO-8859-7",   "ISO-8859-8",   "ISO-8859-8-I", "KOI8-R",
        "windows-1250", "windows-1251", "windows-1252", "windows-1253", "windows-1254", "windows-1255",
        "windows-1256",
    };
    if (detected == "ISO-8859-1")
        return "windows-1252";
    if (detected == "ISO-8859-9")
        return "windows-1254";
    return read.count(detected) ? detected : std::string();
}

} // namespace

bool starts_with_byte_order_mark(std::string_view bytes)
{
    return bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFE\xFF") || bytes.starts_with("\xFF\xFE");
}

std::optional<std::string> prescan_declared_encoding(std::string_view bytes)
{
    const std::string_view text = bytes.substr(0, prescan_length);
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != '<') {
            ++at;
            continue;
        }
        if (text.substr(at).starts_with("<!--")) {
            const std::size_t end = text.find("-->", at + 2);
            if (end == std::string_view::npos)
                return std::nullopt;
            at = end + 3;
            continue;
        }
        if (at + 5 < text.size() && g_ascii_strncasecmp(text.data() + at, "<meta", 5) == 0 &&
            (is_ascii_space(static_cast<unsigned char>(text[at + 5])) || text[at + 5] == '/')) {
            at += 5;
            if (std::string label = meta_declared_encoding(text, at); !label.empty())
                return label;
            continue;
        }
        const bool letter_follows = at + 1 < text.size() && g_ascii_isalpha(text[at + 1]);
        const bool end_tag = at + 2 < text.size() && text[at + 1] == '/' && g_ascii_isalpha(text[at + 2]);
        if (letter_follows || end_tag) {
            // Another tag: its attributes are stepped over, quotes and all.
            at += end_tag ? 2 : 1;
            while (at < text.size() && !is_ascii_space(static_cast<unsigned char>(text[at])) && text[at] != '>')
                ++at;
            std::string name;
            std::string value;
            while (next_attribute(text, at, name, value)) {
            }
            ++at;
            continue;
        }
        if (at + 1 < text.size() && (text[at + 1] == '!' || text[at + 1] == '/' || text[at + 1] == '?')) {
            const std::size_t end = text.find('>', at + 1);
            if (end == std::string_view::npos)
                return std::nullopt;
            at = end + 1;
            continue;
        }
        ++at;
    }
    return std::nullopt;
}

std::string menu_encoding(std::string_view label)
{
    static const std::map<std::string, std::string, std::less<>> labels = {
        {"utf-8", "UTF-8"},          {"utf8", "UTF-8"},          {"unicode-1-1-utf-8", "UTF-8"},
        {"gb18030", "GB18030"},      {"gbk", "GB18030"},         {"gb2312", "GB18030"},
        {"x-gbk", "GB18030"},        {"chinese", "GB18030"},     {"csgb2312", "GB18030"},
        {"gb_2312", "GB18030"},      {"gb_2312-80", "GB18030"},  {"iso-ir-58", "GB18030"},
        {"big5", "Big5"},            {"big5-hkscs", "Big5"},     {"cn-big5", "Big5"},
        {"csbig5", "Big5"},          {"x-x-big5", "Big5"},       {"shift_jis", "Shift_JIS"},
        {"shift-jis", "Shift_JIS"},  {"sjis", "Shift_JIS"},      {"x-sjis", "Shift_JIS"},
        {"ms_kanji", "Shift_JIS"},   {"csshiftjis", "Shift_JIS"}, {"windows-31j", "Shift_JIS"},
        {"euc-kr", "EUC-KR"},        {"cseuckr", "EUC-KR"},      {"korean", "EUC-KR"},
        {"ks_c_5601-1987", "EUC-KR"}, {"windows-949", "EUC-KR"}, {"windows-1252", "windows-1252"},
        {"iso-8859-1", "windows-1252"}, {"latin1", "windows-1252"}, {"l1", "windows-1252"},
        {"us-ascii", "windows-1252"}, {"ascii", "windows-1252"}, {"cp1252", "windows-1252"},
        {"x-cp1252", "windows-1252"}, {"iso_8859-1", "windows-1252"}, {"cp819", "windows-1252"},
    };
    std::string key;
    for (char c : label)
        if (!is_ascii_space(static_cast<unsigned char>(c)))
            key += g_ascii_tolower(c);
    const auto it = labels.find(key);
    return it == labels.end() ? std::string() : it->second;
}

std::optional<std::string> detect_page_encoding(std::string_view bytes, bool complete)
{
    const std::size_t non_ascii = static_cast<std::size_t>(
        std::count_if(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
    if (non_ascii == 0)
        return std::nullopt;
    if (is_valid_utf8(complete ? bytes : bytes.substr(0, without_cut_utf8_tail(bytes))))
        return "UTF-8";
    if (!complete && non_ascii < enough_non_ascii)
        return std::nullopt;

    const std::map<std::string, int> confidences = detector_confidences(bytes);
    const auto confidence = [&](const std::string& name) {
        const auto it = confidences.find(name);
        return it == confidences.end() ? -1 : it->second;
    };
    // Simplified Chinese in GBK or GB18030 has nearly all of its characters in
    // GB2312's area. Korean in EUC-KR and Japanese in EUC-JP have theirs
    // there too, and ICU's statistics of each language's common characters
    // tell them apart; on short text they cannot, and GB18030 is taken.
    const Gb18030Shape shape = gb18030_shape(bytes);
    const std::size_t characters = shape.double_byte + shape.four_byte;
    const bool looks_chinese = shape.valid && characters > 0 && 10 * (shape.common + shape.four_byte) >= 8 * characters;
    const int gb18030 = confidence("GB18030");
    const bool rival = std::any_of(confidences.begin(), confidences.end(), [&](const auto& entry) {
        return (entry.first == "Big5" || entry.first == "EUC-KR" || entry.first == "EUC-JP" ||
                entry.first == "Shift_JIS") &&
               entry.second > gb18030;
    });
    if (looks_chinese && !rival)
        return "GB18030";

    // The best of the rest, GB18030 only where nothing does better: the bytes
    // have already been found not to look like Chinese in it.
    std::string best;
    int best_confidence = 0;
    for (const auto& [name, value] : confidences) {
        const std::string engine = engine_name(name);
        if (engine.empty() || value < 10)
            continue;
        const bool better = value > best_confidence || (value == best_confidence && best == "GB18030");
        if (best.empty() || better) {
            best = engine;
            best_confidence = value;
        }
    }
    return best.empty() ? std::string("GB18030") : best;
}

} // namespace vesko
