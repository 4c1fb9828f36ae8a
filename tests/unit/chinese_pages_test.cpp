// The pages the browser writes itself, the error page and the folder listing,
// and the check that keeps English off the screen.

#include "browser/rules/chinese_text.h"
#include "browser/rules/error_page.h"
#include "browser/rules/folder_listing.h"
#include "browser/rules/library_messages.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace vesko {
namespace {

// The text a person sees on the page: no markup, no style sheet.
std::string visible_text(const std::string& html)
{
    // Copies each character outside tags. Entities such as &lt; are not decoded, so a test that
    // searches this text for an escaped name still finds it. A lone '>' outside a tag is dropped.
    std::string text;
    bool in_tag = false;
    for (std::size_t i = 0; i < html.size(); ++i) {
        // A style block is skipped by jumping to its closing tag. The '<' there then opens a tag
        // as usual, so the closing tag is dropped too. A block that never closes ends the text at
        // that point.
        if (html.compare(i, 7, "<style>") == 0) {
            i = html.find("</style>", i);
            if (i == std::string::npos)
                break;
        }
        if (html[i] == '<')
            in_tag = true;
        else if (html[i] == '>')
            in_tag = false;
        else if (!in_tag)
            text += html[i];
    }
    return text;
}

TEST(ChineseText, EnglishLeftUntranslatedIsToldFromChinese)
{
    // Each text is paired with whether it should count as Chinese. Han text still counts when it
    // carries paths, protocol names, mnemonic markers or a quoted name. Any English sentence, text
    // without Han, empty text and bytes that are not UTF-8 do not count.
    const std::pair<const char*, bool> cases[] = {
        {"重新加载(_R)", true},
        {"_LRM 从左至右标志", true},
        {"解析“nohost.invalid”时出错：未知的名称或服务", true},
        {"打开文件 /tmp/a.html 时出错：没有那个文件或目录", true},
        {"无法解析 HTTP 响应", true},
        {"打开目录“/tmp/my old files”时出错：权限不够", true}, // a name in quotes is not a sentence
        {"Copy Link with Highlight", false},
        {"解析“nohost.invalid”时出错：Name or service not known", false},
        {"FTP URLs are disabled", false},
        {"Connection", false}, // no Han
        {"", false},
        {"\xff\xfe 中文", false},
    };
    for (const auto& [text, chinese] : cases)
        EXPECT_EQ(reads_as_chinese(text), chinese) << text;
}

// Each integer from 0 through Other is cast to a LoadFailure, so every kind is covered only while
// the kinds are numbered from 0 without gaps and Other is the last.
TEST(ErrorPage, EveryFailureIsExplainedInChinese)
{
    for (int kind = 0; kind <= static_cast<int>(LoadFailure::Other); ++kind) {
        const auto failure = static_cast<LoadFailure>(kind);
        // The engine detail is empty, so only the page's own wording is judged, as a reader sees
        // it once tags and style are stripped.
        const std::string text = visible_text(error_page_html(failure, "http://127.0.0.1:1/", ""));
        EXPECT_TRUE(reads_as_chinese(text)) << text;
        EXPECT_TRUE(reads_as_chinese(load_failure_headline(failure)));
    }
    // Each kind in its own words.
    EXPECT_NE(visible_text(error_page_html(LoadFailure::ConnectionLost, "http://a.test/", "")),
              visible_text(error_page_html(LoadFailure::BadResponse, "http://a.test/", "")));
    EXPECT_NE(visible_text(error_page_html(LoadFailure::FileNotFound, "file:///x", "")),
              visible_text(error_page_html(LoadFailure::HostNotFound, "file:///x", "")));
}

TEST(ErrorPage, TheAddressReadsAsInTheAddressBox)
{
    const std::string html =
        error_page_html(LoadFailure::HostNotFound, "http://127.0.0.1:8/search?q=%E4%B8%AD%E6%96%87&x=%20", "");
    // Percent escapes of UTF-8 in the address are shown as their characters, while %20 stays
    // escaped and the & between parameters is written as &amp; in the markup.
    EXPECT_NE(html.find("http://127.0.0.1:8/search?q=中文&amp;x=%20"), std::string::npos) << html;
}

TEST(ErrorPage, TheEnginesDetailIsShownOnlyInChinese)
{
    const std::string english = "Error resolving “nohost.invalid”: Name or service not known";
    // The unit tests run in the C locale: nothing translates the detail.
    EXPECT_EQ(error_page_html(LoadFailure::HostNotFound, "http://nohost.invalid/", english)
                  .find("Name or service"),
              std::string::npos);
    // A detail already in Chinese appears after 详细信息：, with its < and > escaped, so markup inside
    // a detail stays text.
    const std::string chinese = error_page_html(LoadFailure::HostNotFound, "http://nohost.invalid/",
                                                "解析“<b>”时出错：未知的名称或服务");
    EXPECT_NE(chinese.find("详细信息：解析“&lt;b&gt;”时出错：未知的名称或服务"), std::string::npos) << chinese;
}

// The process in a Chinese session for the time of a test, as the program is.
class ChineseLocale {
public:
    // The current locale's name is copied into a string first, because the pointer setlocale
    // returns may be overwritten by the next setlocale call.
    ChineseLocale() : m_before(std::setlocale(LC_ALL, nullptr))
    {
        // LANGUAGE is the variable gettext reads for its message languages. It is set even when
        // the locale below is missing.
        g_setenv("LANGUAGE", "zh_CN", TRUE);
        m_ok = std::setlocale(LC_ALL, "zh_CN.UTF-8") != nullptr;
    }
    ~ChineseLocale()
    {
        // Removes LANGUAGE and returns to the saved locale, so the tests that follow run in the
        // locale the process started with.
        g_unsetenv("LANGUAGE");
        std::setlocale(LC_ALL, m_before.c_str());
    }
    bool ok() const { return m_ok; }

private:
    std::string m_before;
    bool m_ok = false;
};

TEST(LibraryMessages, TheEnginesEnglishComesInTheLibrariesOwnChinese)
{
    // The destructor also runs when GTEST_SKIP returns early, so the locale is restored on skip.
    const ChineseLocale chinese;
    if (!chinese.ok())
        GTEST_SKIP() << "no zh_CN.UTF-8 locale on this machine";
    // A message known to a catalogue comes back translated, and one no catalogue knows comes back
    // unchanged. A known frame around an unknown reason has only its frame translated.
    const std::pair<const char*, const char*> cases[] = {
        // GLib's message around the C library's reason
        {"Error resolving “nohost.invalid”: Name or service not known", "解析“nohost.invalid”时出错：未知的名称或服务"},
        {"Could not connect to 127.0.0.1: Connection refused", "无法连接到 127.0.0.1：拒绝连接"},
        {"Could not connect to ::1: Connection refused", "无法连接到 ::1：拒绝连接"},
        {"Error opening file /nonexistent/x.html: No such file or directory",
         "打开文件 /nonexistent/x.html 时出错：没有那个文件或目录"},
        // libsoup's, glib-networking's around GnuTLS's, the engine's own
        {"Connection terminated unexpectedly", "连接异常终止"},
        {"Could not parse HTTP response", "无法解析 HTTP 响应"},
        {"Peer failed to perform TLS handshake: The TLS connection was non-properly terminated.",
         "执行 TLS 握手失败：TLS 链接非正常地终止了。"},
        {"The URL can’t be shown", "该 URL 无法显示"},
        // No catalogue has these: they stay as they are, and off the page.
        {"FTP URLs are disabled", "FTP URLs are disabled"},
        {"Load cannot follow more than 20 redirections", "Load cannot follow more than 20 redirections"},
        {"Error resolving “x”: something new", "解析“x”时出错：something new"},
    };
    for (const auto& [english, translated] : cases)
        EXPECT_EQ(message_in_program_language(english), translated) << english;
    EXPECT_EQ(message_in_program_language(""), "");
}

// Entries are out of order, mix folders and files, use digit runs of different lengths, and
// include a name holding every HTML special character. Folders carry a size of 4096 that the page
// must not show.
FolderListing sample_folder()
{
    FolderListing listing;
    listing.path = "/home/李雷/文档/";
    listing.parent_address = "file:///home/%E6%9D%8E%E9%9B%B7/";
    listing.entries = {
        {"b.txt", "file:///home/x/b.txt", false, 512, 1709647620},
        {"第10章", "file:///home/x/%E7%AC%AC10", true, 4096, 0},
        {"a<b>&\"'.html", "file:///home/x/a%3Cb%3E&'.html", false, 1500000, 1709647620},
        {"第2章", "file:///home/x/%E7%AC%AC2", true, 4096, 0},
    };
    return listing;
}

TEST(FolderListing, FoldersComeFirstThenFilesEachInNameOrder)
{
    const std::string text = visible_text(folder_listing_html(sample_folder(), "+08:00"));
    // Bytewise "第10章" would sort before "第2章". Expecting 2 before 10 means digit runs compare by
    // value. Folder names appear with a trailing slash.
    const std::size_t order[] = {text.find("第2章/"), text.find("第10章/"), text.find("a&lt;b&gt;"), text.find("b.txt")};
    for (std::size_t i = 0; i < std::size(order); ++i) {
        // Stops at the first missing name, because comparing npos positions would say nothing
        // about order.
        ASSERT_NE(order[i], std::string::npos) << i << text;
        if (i > 0) {
            EXPECT_LT(order[i - 1], order[i]) << i;
        }
    }
}

TEST(FolderListing, SaysEverythingInChineseWithChineseDatesAndSizes)
{
    const std::string html = folder_listing_html(sample_folder(), "+08:00");
    const std::string text = visible_text(html);
    EXPECT_TRUE(reads_as_chinese(text)) << text;
    // Sizes use decimal units: 512 stays in bytes, and 1500000 / 1000000 gives 1.5 MB. By the same
    // rule a folder's 4096 would read 4.1 kB, which must not appear.
    for (const char* words : {"/home/李雷/文档/ 的内容", "上一级文件夹", "名称", "大小", "修改时间", "512 字节",
                              "1.5\u00a0MB", "2024年3月5日 22:07"})
        EXPECT_NE(text.find(words), std::string::npos) << words;
    EXPECT_NE(html.find("href=\"file:///home/%E6%9D%8E%E9%9B%B7/\""), std::string::npos);
    // A folder's own size says nothing about what it holds.
    EXPECT_EQ(text.find("4.1"), std::string::npos);
    EXPECT_EQ(listing_time_text(0, "+00:00"), "1970年1月1日 00:00");

    FolderListing empty;
    empty.path = "/";
    // A listing with a path and no entries shows the empty-folder message. folder_listing_html can
    // also be called without the offset argument.
    EXPECT_NE(visible_text(folder_listing_html(empty)).find("此文件夹是空的"), std::string::npos);
}

TEST(FolderListing, NamesAndAddressesCannotChangeTheMarkup)
{
    const std::string html = folder_listing_html(sample_folder(), "+08:00");
    EXPECT_NE(html.find(">a&lt;b&gt;&amp;&quot;&#39;.html</a>"), std::string::npos) << html;
    // In the href the percent escapes are kept, and only & and ' need entities there.
    EXPECT_NE(html.find("href=\"file:///home/x/a%3Cb%3E&amp;&#39;.html\""), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    // The page runs nothing, whatever a name holds.
    EXPECT_NE(html.find("default-src 'none'"), std::string::npos);
}

} // namespace
} // namespace vesko
