#include "browser/rules/address_display.h"

#include <gtest/gtest.h>

#include <string>

namespace vesko {
namespace {

struct Case {
    const char* uri;
    const char* shown;
};

template <std::size_t N>
void expect_all_shown(const Case (&cases)[N])
{
    for (const Case& c : cases)
        EXPECT_EQ(display_address(c.uri), c.shown) << c.uri;
}

TEST(AddressDisplay, DecodesUtf8InPathQueryAndFragment)
{
    const Case cases[] = {
        {"http://127.0.0.1:8080/%E4%B8%AD%E6%96%87.html", "http://127.0.0.1:8080/中文.html"},
        {"http://a.cn/s?wd=%E4%B8%AD#%E6%96%87", "http://a.cn/s?wd=中#文"},
        {"http://a.cn/%e4%b8%ad", "http://a.cn/中"},                       // lower-case hex
        {"http://a.cn/%F0%A0%80%80", "http://a.cn/𠀀"},                    // four bytes, outside the BMP
        {"http://a.cn/%C3%A9t%C3%A9", "http://a.cn/été"},
        {"file:///home/%E7%94%A8%E6%88%B7/a.html", "file:///home/用户/a.html"},
        {"data:text/plain,%E4%B8%AD", "data:text/plain,中"},
        {"about:blank", "about:blank"},
        {"", ""},
        {"http://a.cn/%", "http://a.cn/%"},
        {"http://a.cn/%E4%B8%AD%", "http://a.cn/中%"},
        {"http://[::1]:8080/%E4%B8%AD", "http://[::1]:8080/中"},
        {"http://[::1/%E4%B8%AD", "http://[::1/中"}, // no closing bracket
        {"http://user:pw@a.cn:81/%E4%B8%AD", "http://user@a.cn:81/中"}, // never the password
        {"not an address \xE4\xB8\xAD %E4%B8%AD", "not an address 中 中"},
    };
    expect_all_shown(cases);
}

TEST(AddressDisplay, LeavesOutThePasswordAndKeepsTheRest)
{
    const std::pair<std::string, std::string> cases[] = {
        {"http://user:secret@a.cn/", "http://user@a.cn/"},
        {"https://:secret@a.cn/x", "https://@a.cn/x"},
        {"ftp://user:p%40ss:word@a.cn/", "ftp://user@a.cn/"},
        {"http://user@a.cn/?to=x:y@z", "http://user@a.cn/?to=x:y@z"}, // no password, an '@' in the query
        {"http://a.cn:8080/a@b:c", "http://a.cn:8080/a@b:c"},
        {"mailto:user:x@a.cn", "mailto:user:x@a.cn"}, // no authority, nothing to hide
    };
    for (const auto& [uri, shown] : cases)
        EXPECT_EQ(display_address(uri), shown) << uri;
}

TEST(AddressDisplay, FileNameIsThePathsLastStepAsShown)
{
    const std::pair<std::string, std::string> cases[] = {
        {"http://127.0.0.1:8080/docs/%E6%8A%A5%E5%91%8A.pdf", "报告.pdf"},
        {"http://a.cn/r.pdf?download=1#page=2", "r.pdf"},
        {"http://a.cn/folder/", ""},
        {"http://a.cn", ""},
        {"file:///tmp/a%20b.pdf", "a%20b.pdf"},
    };
    for (const auto& [uri, name] : cases)
        EXPECT_EQ(display_file_name(uri), name) << uri;
}

TEST(AddressDisplay, KeepsEscapedWhatWouldMisleadOrChangeTheAddress)
{
    const Case cases[] = {
        // escaped ASCII is never decoded: a server tells "%2F" from "/"
        {"http://a.cn/a%20b%2Fc%3Fd%23e%25f%41", "http://a.cn/a%20b%2Fc%3Fd%23e%25f%41"},
        {"http://a.cn/%00%0A%7F", "http://a.cn/%00%0A%7F"},
        // not UTF-8: GBK bytes, truncated, overlong, a surrogate, past U+10FFFF
        {"http://a.cn/s?q=%D6%D0%CE%C4", "http://a.cn/s?q=%D6%D0%CE%C4"},
        {"http://a.cn/%E4%B8", "http://a.cn/%E4%B8"},
        {"http://a.cn/%E4%B8%AD%E4", "http://a.cn/中%E4"},
        {"http://a.cn/%E4%B8%E4%B8%AD", "http://a.cn/%E4%B8中"},
        {"http://a.cn/%C0%AF%E0%80%AF", "http://a.cn/%C0%AF%E0%80%AF"},
        {"http://a.cn/%ED%A0%80", "http://a.cn/%ED%A0%80"},
        {"http://a.cn/%F4%90%80%80", "http://a.cn/%F4%90%80%80"},
        {"http://a.cn/%E4%B8%41", "http://a.cn/%E4%B8%41"},
        // direction marks and overrides, invisible and blank characters
        {"http://a.cn/%E2%80%AEfdp.exe", "http://a.cn/%E2%80%AEfdp.exe"},
        {"http://a.cn/%E2%80%8F%E2%81%A6%D8%9C", "http://a.cn/%E2%80%8F%E2%81%A6%D8%9C"},
        {"http://a.cn/a%E2%80%8Bb%EF%BB%BF", "http://a.cn/a%E2%80%8Bb%EF%BB%BF"},
        {"http://a.cn/a%C2%A0b%E3%80%80c%E2%80%A8", "http://a.cn/a%C2%A0b%E3%80%80c%E2%80%A8"},
        {"http://a.cn/%E3%85%A4%EF%BE%A0%E2%A0%80%EF%B8%8F", "http://a.cn/%E3%85%A4%EF%BE%A0%E2%A0%80%EF%B8%8F"},
        {"http://a.cn/%C2%85%EE%80%80", "http://a.cn/%C2%85%EE%80%80"}, // a C1 control, private use
        // look-alikes of the address's own delimiters, and of the padlock
        {"http://a.cn/bank.cn%E2%88%95login", "http://a.cn/bank.cn%E2%88%95login"},
        {"http://a.cn/a%EF%BC%8Fb%E2%81%84c%CC%B8", "http://a.cn/a%EF%BC%8Fb%E2%81%84c%CC%B8"},
        {"http://a.cn/a%EF%BC%9Fb%EF%BC%83c%EF%BC%85", "http://a.cn/a%EF%BC%9Fb%EF%BC%83c%EF%BC%85"},
        {"http://a.cn/%F0%9F%94%92", "http://a.cn/%F0%9F%94%92"},
        // a harmless character beside one kept escaped is still decoded
        {"http://a.cn/%E4%B8%AD%E2%80%AE%E6%96%87", "http://a.cn/中%E2%80%AE文"},
    };
    expect_all_shown(cases);
}

TEST(AddressDisplay, ShowsInternationalHostsInUnicodeUnlessTheyCouldImitateAnother)
{
    const Case cases[] = {
        {"http://xn--fiqs8s/", "http://中国/"},
        {"http://XN--FIQS8S.cn/", "http://中国.cn/"},
        {"http://xn--fsqu00a.xn--0zwm56d/%E4%B8%AD", "http://例子.测试/中"},
        {"https://xn--mnchen-3ya.de:8443/", "https://münchen.de:8443/"},
        {"http://xn--abc-u68do18h.com/", "http://中文abc.com/"}, // Latin with Han
        {"http://user@xn--fiqs8s.com:8080/x", "http://user@中国.com:8080/x"},
        {"http://xn--e1afmkfd.xn--p1ai/", "http://пример.рф/"},
        // mixed scripts: a Cyrillic "а" among Latin letters, Greek with Latin
        {"http://xn--pple-43d.com/", "http://xn--pple-43d.com/"},
        {"http://xn--ypal-zld3g.com/", "http://xn--ypal-zld3g.com/"},
        // all Cyrillic but drawn as "apple"; a dotless i drawn as "ibm"
        {"http://xn--80ak6aa92e.com/", "http://xn--80ak6aa92e.com/"},
        {"http://xn--bm-gpa.com/", "http://xn--bm-gpa.com/"},
        // one bad label does not take the good ones with it
        {"http://xn--80ak6aa92e.xn--fiqs8s.cn/", "http://xn--80ak6aa92e.中国.cn/"},
        // not punycode at all, or broken punycode
        {"http://xn--.com/", "http://xn--.com/"},
        {"http://xn--zz-!.com/", "http://xn--zz-!.com/"},
        {"http://axn--fiqs8s.com/", "http://axn--fiqs8s.com/"},
        {"http://xn--fiqs8s./", "http://中国./"},
        {"http://./", "http://./"},
        {"http://:80/", "http://:80/"},
    };
    expect_all_shown(cases);
}

TEST(AddressDisplay, HugeAddressesAreShownWhole)
{
    std::string labels = "http://";
    for (int i = 0; i < 2000; ++i)
        labels += "xn--fiqs8s.";
    labels += "cn/";
    const std::string shown_labels = display_address(labels);
    EXPECT_EQ(shown_labels.size(), labels.size() - 2000 * (std::string("xn--fiqs8s").size() - std::string("中国").size()));

    std::string escapes = "http://a.cn/";
    for (int i = 0; i < 100000 / 3; ++i)
        escapes += "%E4%B8%AD";
    escapes += "%E4";
    const std::string shown_escapes = display_address(escapes);
    EXPECT_EQ(shown_escapes.size(), std::string("http://a.cn/").size() + (100000 / 3) * 3 + 3);
    EXPECT_TRUE(shown_escapes.ends_with("中%E4"));
}

} // namespace
} // namespace vesko
