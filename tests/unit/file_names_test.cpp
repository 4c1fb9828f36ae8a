#include "browser/rules/file_names.h"

#include <gtest/gtest.h>
#include <glib.h>

#include <string_view>
#include <utility>

namespace vesko {
namespace {

std::string repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The longest a proposed name may be and still take ".mhtml" and the
// temporary file's suffix (".XXXXXX") within the file system's limit.
constexpr std::size_t longest_fitting_name = max_file_name_bytes - 6 - 7;

TEST(FileNameFromTitle, KeepsTheWholeTitleButWhatAFileNameCannotHold)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Built-in Types — Python 3.11.2 documentation", "Built-in Types — Python 3.11.2 documentation"},
        {"新闻 - 首页", "新闻 - 首页"},
        {"v1.2.3.", "v1.2.3."},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"path / to // page", "path_to_page"},
        {"What?", "What_"},
        {"/etc/passwd", "_etc_passwd"},
        {"  spaced \t out  ", "spaced out"},
        {"tab\there\r\nnew line", "tab here new line"},
        {".hidden", "hidden"},
        {" . .. x", "x"},
        {"", "网页"},
        {"...", "网页"},
        {" \t ", "网页"},
        {std::string("ctl\x01\x7f") + "x", "ctl_x"},
        {"bad \xff utf8", "bad \xef\xbf\xbd utf8"},
    };
    for (const auto& [title, name] : cases)
        EXPECT_EQ(file_name_from_title(title), name) << title;
}

TEST(FileNameFromTitle, ALongTitleIsCutBetweenCharactersToFitTheFileSystem)
{
    for (const std::string& piece : {std::string("x"), std::string("中"), std::string("𝄞"), std::string("ab ")}) {
        const std::string title = repeat(piece, 300);
        const std::string name = file_name_from_title(title);
        EXPECT_LE(name.size(), longest_fitting_name) << piece;
        EXPECT_GE(name.size(), 200u) << piece;
        EXPECT_TRUE(g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) << piece;
        EXPECT_EQ(title.rfind(name, 0), 0u) << piece; // the title's own start
        EXPECT_NE(name.back(), ' ') << piece;
    }
}

TEST(FileNameForDownload, KeepsTheExtensionWhenItMustCut)
{
    const std::pair<std::string, std::string> cases[] = {
        {"数据 file.bin", "数据 file.bin"},
        {"report.final.v2.pdf", "report.final.v2.pdf"},
        {"a/b:c.txt", "a_b_c.txt"},
        {".bashrc", "bashrc"},
        {"", "下载"},
    };
    for (const auto& [suggested, name] : cases)
        EXPECT_EQ(file_name_for_download(suggested), name) << suggested;

    for (const std::string& extension : {std::string(".tar.gz"), std::string(".gz"), std::string()}) {
        const std::string name = file_name_for_download(repeat("长", 100) + extension);
        EXPECT_LE(name.size(), longest_fitting_name) << extension;
        EXPECT_GE(name.size(), 200u) << extension;
        EXPECT_EQ(name.rfind("长长", 0), 0u) << extension;
        EXPECT_TRUE(g_str_has_suffix(name.c_str(), extension.empty() ? "长" : ".gz")) << extension;
    }
}

// A server's filename parameter as it arrives (filename*=UTF-8'' comes
// decoded already), and the name the user is offered.
TEST(FileNameForDownload, ReadsTheNamesOfOlderChineseServers)
{
    const std::pair<std::string, std::string> cases[] = {
        {"\xbc\xbe\xb6\xc8\xb1\xa8\xb8\xe6 2024.txt", "季度报告 2024.txt"}, // raw GBK
        {"%E5%AD%A3%E5%BA%A6%E6%8A%A5%E5%91%8A%202024.txt", "季度报告 2024.txt"},
        {"季度报告 2024.txt", "季度报告 2024.txt"},
        {"report%5Ffinal.txt", "report_final.txt"},
        {"a%2Fb.txt", "a_b.txt"},
        // Escapes that do not make UTF-8, or are not escapes, stay as they came.
        {"%BC%BE%B6%C8.txt", "%BC%BE%B6%C8.txt"},
        {"100%.txt", "100%.txt"},
        {"%00.txt", "%00.txt"},
        {"季度 %E6%8A%A5.txt", "季度 %E6%8A%A5.txt"},
        // Neither UTF-8 nor GB18030.
        {"\x80 x.txt", "\xef\xbf\xbd x.txt"},
        // Raw GBK as the engine hands it over: each byte that is not UTF-8
        // made U+FFFD, a pair that happens to be UTF-8 left as it was.
        {"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xc8\xb1\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd 2024.txt", "2024.txt"},
        {"\xef\xbf\xbd\xef\xbf\xbd.txt", "下载.txt"},
        {"\xef\xbf\xbd\xef\xbf\xbd", "下载"},
    };
    for (const auto& [value, name] : cases)
        EXPECT_EQ(file_name_for_download(readable_disposition_name(value)), name) << value;
}

TEST(WithExtension, ReplacesOnlyOurOwnExtension)
{
    constexpr std::string_view ours[] = {".mht", ".mhtml", ".html", ".htm"};
    const std::pair<std::string, std::string> cases[] = {
        {"Python 3.11.2 documentation", "Python 3.11.2 documentation.html"},
        {"page.mht", "page.html"},
        {"page.MHTML", "page.html"},
        {"page.htm", "page.html"},
        {"archive.tar", "archive.tar.html"},
        {".mht", ".mht.html"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(with_extension(name, ".html", ours), expected) << name;
}

} // namespace
} // namespace vesko
