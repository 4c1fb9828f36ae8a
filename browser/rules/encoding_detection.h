#pragma once

// What a page's own bytes say about how its text is encoded, for pages that
// declare nothing. The bytes come from the network: any length, any content.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vesko {

// A byte-order mark (UTF-8, UTF-16 either way) at the start.
bool starts_with_byte_order_mark(std::string_view bytes);

// The encoding the first 1024 bytes of an HTML document declare with
// <meta charset=…> or <meta http-equiv="Content-Type" content="…charset=…">,
// as the HTML prescan finds it (comments and other tags are stepped over):
// its label as written, in lower case.
std::optional<std::string> prescan_declared_encoding(std::string_view bytes);

// The encoding the bytes of a page that declares none are in, by the engine's
// name for it:
//   - valid UTF-8 with something beyond ASCII: "UTF-8";
//   - else GB18030 where the bytes read as GB18030 and look like Chinese
//     text (nearly all of their two-byte characters in GB2312's common
//     area, and no other CJK encoding's statistics doing better);
//   - else what ICU's detector finds among the legacy encodings a page may
//     still be in (Big5, Shift_JIS, EUC-JP, EUC-KR, windows-125x, ISO-8859-x,
//     KOI8-R), ISO-8859-1 given as windows-1252 as browsers read it;
//   - else "GB18030".
// `complete` says whether these are all of the page's bytes or the first of
// them; from the first only, nullopt until they are enough to tell (a
// character cut short at their end is not held against them). Nothing beyond
// ASCII: nullopt, for every encoding reads the page the same.
std::optional<std::string> detect_page_encoding(std::string_view bytes, bool complete);

// The choices the page's context menu offers: the caption, and the engine's
// name for the encoding ("" for going back to the automatic choice).
struct EncodingChoice {
    const char* caption;
    const char* encoding;
};
inline constexpr std::array<EncodingChoice, 7> encoding_choices{{
    {"自动检测", ""},
    {"Unicode (UTF-8)", "UTF-8"},
    {"简体中文 (GB18030)", "GB18030"},
    {"繁体中文 (Big5)", "Big5"},
    {"日文 (Shift_JIS)", "Shift_JIS"},
    {"韩文 (EUC-KR)", "EUC-KR"},
    {"西欧 (Windows-1252)", "windows-1252"},
}};

// Which of the choices above an encoding's label ("gb2312", "UTF-8",
// "latin1") is read as: GBK and GB2312 as GB18030, which reads them alike,
// Latin-1 and ASCII as windows-1252, as browsers read them; "" for one that
// is none of them.
std::string menu_encoding(std::string_view label);

} // namespace vesko
