// What the browser shows in the engine's place, in Chinese whatever the
// engine's network process writes: the error page, a folder of this machine,
// the menu for selected text.

#include "browser/gobject_ptr.h"
#include "browser/rules/chinese_text.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/scratch_folder.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <utime.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vesko {
namespace {

using EnginePagesTest = test::EngineTest;

TEST_F(EnginePagesTest, AFailedLoadIsExplainedInChineseUnderItsReadableAddress)
{
    int closed_port = 0;
    {
        test::TestServer gone;
        closed_port = gone.port();
    }
    const std::string origin = "http://127.0.0.1:" + std::to_string(closed_port);
    const std::string readable = origin + "/搜索?q=中文";
    ASSERT_TRUE(load(origin + "/%E6%90%9C%E7%B4%A2?q=%E4%B8%AD%E6%96%87"));
    ASSERT_TRUE(test::wait_until([&] { return page_text().find("无法打开以下地址") != std::string::npos; }));
    const std::string text = page_text();
    EXPECT_NE(text.find(readable), std::string::npos) << text;
    // The engine's "Could not connect to …: Connection refused", in the
    // words of GLib and the C library.
    EXPECT_NE(text.find("无法连接到 127.0.0.1：拒绝连接"), std::string::npos) << text;
    EXPECT_TRUE(reads_as_chinese(text)) << text;
    EXPECT_EQ(pane->url(), readable);
}

// A folder with a subfolder and two files, changed at a fixed time.
class ListedFolder {
public:
    ListedFolder()
    {
        test::write_file(m_folder.file("说明.txt"), std::string(100, 'x'));
        test::write_file(m_folder.file("a&b.html"), "<title>文件页</title><p>文件的内容</p>");
        g_mkdir(m_sub.c_str(), 0700);
        const utimbuf noon{1710504000, 1710504000}; // 2024-03-15 12:00 UTC: the 15th in any time zone
        for (const std::string& path : {m_folder.file("说明.txt"), m_folder.file("a&b.html"), m_sub})
            utime(path.c_str(), &noon);
    }
    ~ListedFolder() { g_rmdir(m_sub.c_str()); }

    std::string address() const { return GCharPtr(g_filename_to_uri(m_folder.path().c_str(), nullptr, nullptr)).get(); }
    const std::string& path() const { return m_folder.path(); }

private:
    test::ScratchFolder m_folder;
    std::string m_sub = m_folder.file("子文件夹");
};

TEST_F(EnginePagesTest, AFolderIsListedInChineseAndBrowsedAsPages)
{
    const ListedFolder folder;
    ASSERT_TRUE(load(folder.address()));
    ASSERT_TRUE(test::wait_until([&] { return page_text().find("说明.txt") != std::string::npos; }));
    std::string text = page_text();
    EXPECT_TRUE(reads_as_chinese(text)) << text;
    for (const char* words : {"名称", "大小", "修改时间", "上一级文件夹", "100 字节", "2024年3月15日"})
        EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
    EXPECT_LT(text.find("子文件夹/"), text.find("a&b.html")); // folders first
    // Under the folder's own address, as any page.
    EXPECT_EQ(pane->url(), folder.address());
    EXPECT_EQ(probe::page_title(*pane), folder.path() + "/ 的内容");
    EXPECT_EQ(recorder->with_prefix("complete ").back(), "complete " + folder.address());

    auto click = [&](const std::string& name) {
        const int before = recorder->completed;
        probe::evaluate(*pane, "[...document.links].find(a => a.textContent == '" + name + "').click(); true");
        return test::wait_until([&] { return recorder->completed > before && !probe::is_loading(*pane); });
    };
    // Each listing in its own history entry, gone to again by Back, Forward
    // and Refresh.
    const auto shows = [&](const std::string& address, const char* words, unsigned back, unsigned forward) {
        EXPECT_TRUE(test::wait_until([&] {
            return page_text().find(words) != std::string::npos && page_text().find("上一级文件夹") != std::string::npos &&
                   !probe::is_loading(*pane);
        })) << page_text();
        EXPECT_EQ(pane->url(), address);
        const probe::HistoryLengths lengths = probe::history_lengths(*pane);
        EXPECT_EQ(lengths.back, back);
        EXPECT_EQ(lengths.forward, forward);
    };
    const std::string sub = folder.address() + "/子文件夹";
    ASSERT_TRUE(click("子文件夹/"));
    shows(sub, "此文件夹是空的", 1, 0);
    const auto again = [&](BrowserCommand command) {
        const int before = recorder->completed;
        pane->exec(command);
        EXPECT_TRUE(test::wait_until([&] { return recorder->completed > before; }));
    };
    again(BrowserCommand::Back);
    shows(folder.address(), "说明.txt", 0, 1);
    again(BrowserCommand::Forward);
    shows(sub, "此文件夹是空的", 1, 0);
    again(BrowserCommand::Refresh);
    shows(sub, "此文件夹是空的", 1, 0);
    again(BrowserCommand::Back);
    shows(folder.address(), "说明.txt", 0, 1);

    // Its files open as pages of their own.
    ASSERT_TRUE(click("a&b.html"));
    EXPECT_TRUE(wait_for_title("文件页"));
}

TEST_F(EnginePagesTest, TheMenuForSelectedTextIsAllChinese)
{
    server.add_page("/select", "<body style='margin:0'><p id=t style='font-size:30px;margin:0'>选中的文字</p></body>");
    ASSERT_TRUE(load(server.url("/select")));
    probe::evaluate(*pane, "getSelection().selectAllChildren(document.getElementById('t')); true");
    const std::vector<std::string> labels = probe::context_menu_labels(*pane, 20, 15);
    ASSERT_FALSE(labels.empty());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "复制(_C)"), labels.end());
    for (const std::string& label : labels)
        EXPECT_TRUE(reads_as_chinese(label)) << label;
}

} // namespace
} // namespace vesko
