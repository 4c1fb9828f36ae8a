#include "browser/rules/address_reading.h"
#include "browser/rules/https_first.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace vesko {
namespace {

using Kind = TypedAddress::Kind;
using Reason = TypedAddress::RefuseReason;

const std::string prefix = "https://www.baidu.com/s?wd=";

struct ReadingCase {
    std::string typed;
    TypedAddress expected;
};

ReadingCase nothing(std::string typed) { return {std::move(typed), {}}; }
ReadingCase loads(std::string typed, std::string address) { return {std::move(typed), {Kind::Load, std::move(address), Reason::None, {}}}; }
// A host name: https first, http when no secure connection can be made.
ReadingCase secure_first(std::string typed, const std::string& rest)
{
    return {std::move(typed), {Kind::Load, "https://" + rest, Reason::None, "http://" + rest}};
}
ReadingCase searches(std::string typed, std::string encoded) { return loads(std::move(typed), prefix + encoded); }
ReadingCase refuses(std::string typed, std::string address, Reason reason)
{
    return {std::move(typed), {Kind::Refuse, std::move(address), reason, {}}};
}

class TypedAddressTest : public testing::TestWithParam<ReadingCase> {};

TEST_P(TypedAddressTest, TextIsReadAsAddressRefusalOrSearch)
{
    const ReadingCase& c = GetParam();
    const TypedAddress read = read_typed_address(c.typed, prefix);
    EXPECT_EQ(read.kind, c.expected.kind) << c.typed;
    EXPECT_EQ(read.address, c.expected.address) << c.typed;
    EXPECT_EQ(read.reason, c.expected.reason) << c.typed;
    EXPECT_EQ(read.fallback, c.expected.fallback) << c.typed;
}

const std::string u3000 = "\xE3\x80\x80";
const std::string long_label(300, 'a');

INSTANTIATE_TEST_SUITE_P(
    Table, TypedAddressTest,
    testing::Values(
        // Blank text does nothing, whatever spaces it is made of.
        nothing(""), nothing(" \t\r\n "), nothing(u3000 + u3000 + " " + u3000),
        secure_first("  example.com" + u3000 + " \t", "example.com"),
        loads(u3000 + " http://example.com/ \r\n", "http://example.com/"),
        // Tabs and line breaks inside are dropped, as the engine's parser would.
        secure_first("exam\r\nple.com", "example.com"),
        refuses("java\tscript:alert(1)", "javascript:alert(1)", Reason::Script),
        searches("wrapped\nwords here", "wrappedwords%20here"),
        // Other control characters make the text words, encoded harmless.
        searches(std::string("a\0b.com", 7), "a%00b.com"), searches("\x1B[31mred", "%1B%5B31mred"),
        searches("example.com\x7F", "example.com%7F"),
        searches(std::string("javascript:\0alert(1)", 20), "javascript%3A%00alert%281%29"),
        // Schemes the engine shows load as typed.
        loads("http://example.com", "http://example.com"),
        loads("HTTPS://Example.com/a?b=1#c", "HTTPS://Example.com/a?b=1#c"),
        loads("http://user@[::1]:8080/", "http://user@[::1]:8080/"), loads("about:blank", "about:blank"),
        loads("ABOUT:blank", "ABOUT:blank"), loads("file:///tmp/x", "file:///tmp/x"),
        loads("data:text/html,<p>你好 世界</p>", "data:text/html,<p>你好 世界</p>"),
        // ... but http and https need a host.
        refuses("http://", "http://", Reason::Malformed), refuses("http:///x", "http:///x", Reason::Malformed),
        refuses("https:example.com", "https:example.com", Reason::Malformed),
        refuses("http://:8080/", "http://:8080/", Reason::Malformed),
        refuses("http://[]/", "http://[]/", Reason::Malformed),
        refuses("http://exa mple.com/", "http://exa mple.com/", Reason::Malformed),
        refuses("http:8080", "http:8080", Reason::Malformed),
        // Typed scripts are refused in any case, with spaces or a port-like tail.
        refuses("javascript:alert(1)", "javascript:alert(1)", Reason::Script),
        refuses("  JAVASCRIPT:alert(1)  ", "JAVASCRIPT:alert(1)", Reason::Script),
        refuses("JavaScript:void 0", "JavaScript:void 0", Reason::Script),
        refuses("javascript:1", "javascript:1", Reason::Script),
        // Other schemes are not the engine's (the pane hands them to the
        // desktop), unless they are a host with a port or words.
        refuses("mailto:someone@example.com", "mailto:someone@example.com", Reason::UnsupportedScheme),
        refuses("ftp://ftp.example.com/pub", "ftp://ftp.example.com/pub", Reason::UnsupportedScheme),
        refuses("view-source:http://example.com", "view-source:http://example.com", Reason::UnsupportedScheme),
        refuses("unknown-scheme:x", "unknown-scheme:x", Reason::UnsupportedScheme),
        refuses("web+app.v2:thing", "web+app.v2:thing", Reason::UnsupportedScheme),
        searches("Re: 会议", "Re%3A%20%E4%BC%9A%E8%AE%AE"),
        // Host names, with or without port and path, try https first.
        secure_first("example.com", "example.com"), secure_first("www.example.com/path?q=1", "www.example.com/path?q=1"),
        secure_first("example.com:8080/x", "example.com:8080/x"), secure_first("a-b.example:443", "a-b.example:443"),
        secure_first("中文.example", "中文.example"), secure_first("example.com.", "example.com."),
        secure_first(long_label + ".com", long_label + ".com"), secure_first("1.example", "1.example"),
        // Addresses by number and this machine go to http at once; a typed
        // scheme is obeyed.
        loads("127.0.0.1:8080", "http://127.0.0.1:8080"), loads("192.168.0.1", "http://192.168.0.1"),
        loads("10.1/x", "http://10.1/x"), loads("localhost", "http://localhost"),
        loads("LocalHost:3000", "http://LocalHost:3000"), loads("localhost:3000/x", "http://localhost:3000/x"),
        loads("localhost:65535?q", "http://localhost:65535?q"), loads("[::1]:8080", "http://[::1]:8080"),
        loads("[::1]", "http://[::1]"), loads("[2001:db8::1]/x", "http://[2001:db8::1]/x"),
        // Almost hosts are words.
        searches("example.", "example."), searches(".com", ".com"), searches("localhost:0", "localhost%3A0"),
        searches("localhost:65536", "localhost%3A65536"), searches("localhost:", "localhost%3A"),
        searches("[::1]:x", "%5B%3A%3A1%5D%3Ax"), searches("[::1]x", "%5B%3A%3A1%5Dx"),
        searches("someone@example.com", "someone%40example.com"), searches("1+1=2.5", "1%2B1%3D2.5"),
        searches("example.com/a b", "example.com%2Fa%20b"), searches("mailto:", "mailto%3A"),
        // Words.
        searches("hello", "hello"), searches("你好", "%E4%BD%A0%E5%A5%BD"),
        searches("天气 预报", "%E5%A4%A9%E6%B0%94%20%E9%A2%84%E6%8A%A5"),
        searches("天气" + u3000 + "预报", "%E5%A4%A9%E6%B0%94%E3%80%80%E9%A2%84%E6%8A%A5"),
        searches("what is 1.5 kg?", "what%20is%201.5%20kg%3F"), searches("C++ & 100%", "C%2B%2B%20%26%20100%25")));

TEST(TypedAddress, BytesThatAreNotUtf8AreOnlyEverSearchedFor)
{
    const struct {
        std::string typed;
        std::string encoded;
    } cases[] = {
        {"\xFF\xFE", "%FF%FE"},
        {"example\xC0.com", "example%C0.com"},
        {"http://example.com/\xFF", "http%3A%2F%2Fexample.com%2F%FF"},
        {"javascript:\x80", "javascript%3A%80"},
        {"\xE4\xBD", "%E4%BD"},             // cut short
        {"\xC0\xAF.com", "%C0%AF.com"},     // overlong '/'
        {"\xED\xA0\x80.cn", "%ED%A0%80.cn"}, // a surrogate
    };
    for (const auto& c : cases) {
        const TypedAddress read = read_typed_address(c.typed, prefix);
        EXPECT_EQ(read.kind, Kind::Load) << c.encoded;
        EXPECT_EQ(read.address, prefix + c.encoded);
    }
}

TEST(TypedAddress, AMegabyteOfTextIsReadWhole)
{
    constexpr std::size_t megabyte = 1 << 20;
    const std::string word(megabyte, 'x');
    EXPECT_EQ(read_typed_address(word, prefix), (TypedAddress{Kind::Load, prefix + word, Reason::None, {}}));

    std::string words;
    while (words.size() < megabyte)
        words += "天气 ";
    const TypedAddress searched = read_typed_address(words, prefix);
    EXPECT_EQ(searched.kind, Kind::Load);
    EXPECT_TRUE(searched.address.starts_with(prefix + "%E5%A4%A9%E6%B0%94%20"));
    EXPECT_TRUE(searched.address.ends_with("%E5%A4%A9%E6%B0%94")); // the last space trimmed

    std::string host;
    while (host.size() < megabyte)
        host += "a.";
    host += "cn";
    EXPECT_EQ(read_typed_address(host, prefix), (TypedAddress{Kind::Load, "https://" + host, Reason::None, "http://" + host}));

    // Shapes that a careless reading would walk again and again.
    EXPECT_EQ(read_typed_address(std::string(megabyte, ':'), prefix).kind, Kind::Load);
    EXPECT_EQ(read_typed_address(std::string(megabyte, '['), prefix).kind, Kind::Load);
    EXPECT_EQ(read_typed_address("localhost:" + std::string(megabyte, '0') + "80", prefix),
              (TypedAddress{Kind::Load, "http://localhost:" + std::string(megabyte, '0') + "80", Reason::None, {}}));
    std::string blank;
    while (blank.size() < megabyte)
        blank += u3000 + " ";
    EXPECT_EQ(read_typed_address(blank, prefix).kind, Kind::Nothing);
}

TEST(HttpsFirstTries, ATryIsFoundUnderTheAddressTheEngineReportsAndFallsBackOnce)
{
    HttpsFirstTries tries;
    const TypedAddress typed = read_typed_address("中文.Example:8443", prefix);
    tries.add(typed.address, typed.fallback);
    tries.add("https://connected.example", "http://connected.example");
    tries.end("https://connected.example/");

    // As the engine writes it back: the host in ASCII, a path of "/".
    EXPECT_EQ(tries.fall_back("https://xn--fiq228c.example:8443/"), "http://中文.Example:8443");
    EXPECT_EQ(tries.fall_back("https://xn--fiq228c.example:8443/"), std::nullopt);
    EXPECT_EQ(tries.fall_back("https://connected.example/"), std::nullopt);
    EXPECT_EQ(tries.fall_back("https://never.example/"), std::nullopt);
}

TEST(TypedAddress, OnlyTheEnginesOwnSchemesAreShownByIt)
{
    for (const char* shown : {"http://a.cn/", "HTTPS://a.cn", "file:///tmp/x", "data:text/plain,x", "about:blank",
                              "blob:http://a.cn/1", "webkit-pdfjs-viewer://pdfjs/web/viewer.html", " http://a.cn"})
        EXPECT_TRUE(engine_shows_address(shown)) << shown;
    for (const char* desktop : {"mailto:a@b.cn", "ftp://a.cn/", "tel:+86100", "view-source:http://a.cn", "magnet:?x",
                                "vesko-unknown:x", "", "a.cn/x", "/tmp/x"})
        EXPECT_FALSE(engine_shows_address(desktop)) << desktop;
}

TEST(TypedAddress, APathOfThisMachineIsReadUnderTheHomeFolder)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/home/李/文档.html", "/home/李/文档.html"},
        {"  /tmp/a b/  ", "/tmp/a b/"},
        {"~", "/home/李"},
        {"~/下载/x.txt", "/home/李/下载/x.txt"},
        {"~other/x", ""}, // another user's home is not looked up
        {"example.com/x", ""},
        {"file:///tmp/x", ""},
        {"天气 预报", ""},
    };
    for (const auto& [text, path] : cases)
        EXPECT_EQ(typed_local_path(text, "/home/李"), path) << text;
    EXPECT_EQ(typed_local_path("~/x", ""), "");
}

TEST(UrlEncodeQueryValue, KeepsOnlyUnreservedBytes)
{
    const std::string unreserved = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string encoded = url_encode_query_value(byte);
        if (unreserved.find(byte) != std::string::npos) {
            EXPECT_EQ(encoded, byte);
        } else {
            char expected[4];
            std::snprintf(expected, sizeof expected, "%%%02X", static_cast<unsigned>(b));
            EXPECT_EQ(encoded, expected) << b;
        }
    }
}

} // namespace
} // namespace vesko
