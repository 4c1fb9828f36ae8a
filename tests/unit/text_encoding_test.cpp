#include "browser/rules/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace vesko {
namespace {

TEST(UnlabeledPageEncoding, Utf8OnlyWhereAllTheBytesAreUtf8WithSomethingBeyondAscii)
{
    struct Case {
        std::string bytes;
        std::string_view encoding;
    };
    const Case cases[] = {
        {"", "GB18030"},
        {"<p>plain</p>", "GB18030"},               // nothing tells, and a Chinese form would send GBK
        {"<p>\xE4\xB8\xAD</p>", "UTF-8"},         // 中
        {"\xF0\xA0\x80\x80", "UTF-8"},             // outside the BMP
        {"<p>\xD6\xD0\xCE\xC4</p>", "GB18030"},   // 中文 in GBK
        {"\x95\x32\x82\x36", "GB18030"},           // a four-byte GB18030 character
        {"\xE4\xB8\xAD\xE4\xB8", "GB18030"},       // cut short at the end
        {"\xC0\xAF", "GB18030"},                   // overlong
        {"\xED\xA0\x80", "GB18030"},               // a surrogate
        {std::string("\xE4\xB8\xAD\0x", 5), "UTF-8"}, // a NUL is still UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(unlabeled_page_encoding(c.bytes), c.encoding) << c.bytes;
}

} // namespace
} // namespace vesko
