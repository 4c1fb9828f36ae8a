/*
 * Tests how page bytes are mapped to an encoding name. One detector takes a whole or partial page
 * and gives no answer for pure ASCII, or while more bytes are needed. A prescan reads charset
 * declarations from the first 1024 bytes. Labels are mapped onto the menu's encodings, and byte
 * order marks are recognised. Sample pages are written in UTF-8 and converted with GLib's
 * g_convert into each legacy encoding, using prose from the test support header.
 */
#include "browser/rules/encoding_detection.h"
#include "tests/support/sample_prose.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vesko {
namespace {

std::string in(const std::string& utf8, const char* encoding)
{
    gsize length = 0;
    // The string is built with the returned length, not up to a NUL, so converted bytes are kept
    // whole. A failed conversion is reported as a test failure.
    gchar* converted = g_convert(utf8.data(), static_cast<gssize>(utf8.size()), encoding, "UTF-8", nullptr,
                                 &length, nullptr);
    EXPECT_NE(converted, nullptr) << encoding;
    std::string out(converted ? converted : "", length);
    g_free(converted);
    return out;
}

std::string page(const std::string& title, const std::string& text)
{
    return "<!DOCTYPE html><html><head><title>" + title + "</title></head><body><p>" + text + "</p></body></html>";
}

const std::string& simplified = test::simplified_prose;
const std::string& traditional = test::traditional_prose;
const std::string& japanese = test::japanese_prose;
const std::string& korean = test::korean_prose;
const std::string& french = test::french_prose;

TEST(PageEncodingDetection, EachEncodingIsFoundFromAWholePage)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> encoding;
    };
    // 3 × 1024 = 3072 bytes of ASCII come before the first non-ASCII character, so deciding from a
    // short prefix would miss it.
    std::string late_utf8 = "<title>late</title>";
    while (late_utf8.size() < 3 * 1024)
        late_utf8 += "<p>nothing but ASCII here</p>";
    late_utf8 += "<p>中文</p>";
    // GBK input is reported as GB18030, which contains it. A page with nothing beyond ASCII gets
    // no answer at all.
    const Case cases[] = {
        {"ascii", page("plain", "words"), std::nullopt},
        {"utf-8", page("中文网页", simplified), "UTF-8"},
        {"utf-8 after 3 KB", late_utf8, "UTF-8"},
        {"utf-8 four bytes", page("𠀀", "😀"), "UTF-8"},
        {"gbk", in(page("中文网页", simplified), "GBK"), "GB18030"},
        {"gbk short", in(page("中文", "中文"), "GBK"), "GB18030"},
        {"gb18030 four bytes", in(page("生僻字𠀀", "𠀀"), "GB18030"), "GB18030"},
        {"big5", in(page("中文網頁", traditional), "BIG5"), "Big5"},
        {"shift_jis", in(page("日本語", japanese), "SHIFT_JIS"), "Shift_JIS"},
        {"euc-jp", in(page("日本語", japanese), "EUC-JP"), "EUC-JP"},
        {"euc-kr", in(page("한국어", korean + korean), "EUC-KR"), "EUC-KR"},
        {"windows-1252", in(page("Café", french), "WINDOWS-1252"), "windows-1252"},
        // Broken GBK (a lead byte at the end) is still taken for Chinese:
        // the engine shows what it can of it.
        {"gbk cut short", in(page("中文网页", simplified), "GBK") + "\xD6", "GB18030"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detect_page_encoding(c.bytes, true), c.encoding) << c.name;
}

TEST(PageEncodingDetection, TheFirstBytesDecideOnlyWhenTheyAreEnough)
{
    const std::string utf8 = page("中文网页", simplified);
    // A character cut in two by the end of what has come is no fault.
    const std::size_t inside = utf8.find("中") + 1;
    // With false, more bytes may follow, so a prefix ending one byte into 中 still counts as UTF-8.
    EXPECT_EQ(detect_page_encoding(utf8.substr(0, inside), false), "UTF-8");
    EXPECT_NE(detect_page_encoding(utf8.substr(0, inside), true), "UTF-8"); // but at the end it is
    EXPECT_EQ(detect_page_encoding("<html><head><title>", false), std::nullopt);

    std::string gbk = in(page("中文网页", simplified), "GBK");
    EXPECT_EQ(detect_page_encoding(gbk, false), std::nullopt); // a short page: wait for its end
    // Doubling the GBK prose until it reaches 4096 bytes gives enough to decide before the end,
    // even with an unfinished lead byte last.
    std::string long_gbk = in(simplified, "GBK");
    while (long_gbk.size() < 4096)
        long_gbk += long_gbk;
    EXPECT_EQ(detect_page_encoding(long_gbk + "\xD6", false), "GB18030");
}

TEST(PageEncodingDetection, ThePrescanFindsDeclarationsInTheFirst1024Bytes)
{
    struct Case {
        std::string head;
        std::optional<std::string> declared;
    };
    // Names and values match in any case, and the result is lowercased. A charset inside a content
    // value counts only alongside http-equiv. Comments, attribute values, tags merely starting
    // with meta, and empty or unterminated values give nothing.
    const Case cases[] = {
        {"<meta charset=utf-8>", "utf-8"},
        {"<META CHARSET='GBK'>", "gbk"},
        {"<meta name=x charset=\"big5\"/>", "big5"},
        {"<meta http-equiv=Content-Type content=\"text/html; charset=gb2312\">", "gb2312"},
        {"<meta content='text/html;charset=\"shift_jis\"' http-equiv='content-type'>", "shift_jis"},
        {"<meta http-equiv=content-type content=text/html>", std::nullopt},
        {"<meta content=\"text/html; charset=gbk\">", std::nullopt}, // no http-equiv
        {"<meta charset=>", std::nullopt},
        {"<!-- <meta charset=utf-8> -->", std::nullopt},
        {"<div title='<meta charset=utf-8>'>", std::nullopt},
        {"<metadata charset=utf-8>", std::nullopt},
        {"<title>无</title>", std::nullopt},
        {std::string(1020, ' ') + "<meta charset=utf-8>", std::nullopt}, // past the first 1024 bytes
        {"<meta charset", std::nullopt},
        {"<!--", std::nullopt},
        {"<meta http-equiv='content-type' content='charset=\"\"'>", std::nullopt},
    };
    // Every head follows the 12 bytes of <html><head>, so the long case's meta starts at byte 12 +
    // 1020 = 1032, past the limit.
    for (const Case& c : cases)
        EXPECT_EQ(prescan_declared_encoding("<html><head>" + c.head + "</head>"), c.declared) << c.head;
}

TEST(PageEncodingDetection, LabelsAreReadAsTheMenusEncodings)
{
    // Labels are trimmed and matched in any case, and aliases collapse to the menu's names. A
    // label the menu lacks, or an empty one, maps to an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"UTF-8", "UTF-8"},        {"utf8", "UTF-8"},         {"gb2312", "GB18030"}, {" GBK ", "GB18030"},
        {"big5", "Big5"},          {"x-sjis", "Shift_JIS"},   {"euc-kr", "EUC-KR"},  {"iso-8859-1", "windows-1252"},
        {"us-ascii", "windows-1252"}, {"koi8-r", ""},         {"", ""},
    };
    for (const auto& [label, encoding] : cases)
        EXPECT_EQ(menu_encoding(label), encoding) << label;
}

TEST(PageEncodingDetection, ByteOrderMarks)
{
    // The UTF-8, UTF-16 little-endian and big-endian marks count only at the very start and only
    // when complete.
    EXPECT_TRUE(starts_with_byte_order_mark("\xEF\xBB\xBF<p>"));
    EXPECT_TRUE(starts_with_byte_order_mark("\xFF\xFE<\0"));
    EXPECT_TRUE(starts_with_byte_order_mark("\xFE\xFF\0<"));
    EXPECT_FALSE(starts_with_byte_order_mark("<p>\xEF\xBB\xBF"));
    EXPECT_FALSE(starts_with_byte_order_mark("\xEF\xBB"));
}

} // namespace
} // namespace vesko
