// Pages that say how their text is encoded, and pages that do not, as the
// pane reads them from a loopback server.

#include "tests/support/engine_fixture.h"
#include "tests/support/sample_prose.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/streaming_server.h"

#include <glibmm/convert.h>
#include <gtest/gtest.h>

#include <string>

namespace vesko {
namespace {

class PageEncodingTest : public test::EngineTest {
protected:
    // Reads document.title through the probe. A failed evaluation gives "?", so it matches no
    // expected title except a literal "?".
    std::string title() { return probe::evaluate(*pane, "document.title").value_or("?"); }
    // As the engine names it, in capitals: it gives the default encoding as it was set.
    std::string characters()
    {
        // An evaluation that yields nothing becomes the empty string, which matches none of the
        // names the tests expect.
        return Glib::ustring(probe::evaluate(*pane, "document.characterSet").value_or("")).uppercase();
    }
    // The caption was told only the page's own title, or its address while
    // it had none: never the title as a wrong encoding read it.
    void expect_titles_since(std::size_t first_event, const std::string& title, const std::string& address)
    {
        // Only events recorded from first_event on are looked at, so captions from earlier loads
        // in the same test do not count.
        for (std::size_t i = first_event; i < recorder->events.size(); ++i) {
            const std::string& e = recorder->events[i];
            // rfind with position 0 tests for the "title " prefix. Other kinds of event are
            // skipped. For example, "title 中文" passes for the title 中文, and so does "title "
            // followed by the page's address.
            if (e.rfind("title ", 0) == 0) {
                EXPECT_TRUE(e == "title " + title || e == "title " + address) << e;
            }
        }
    }
};

// Turns UTF-8 text into the bytes of the named encoding. Glib::convert throws Glib::ConvertError
// for a character the target cannot hold, so each case's text must be representable there.
std::string in(const std::string& utf8, const char* encoding) { return Glib::convert(utf8, encoding, "UTF-8"); }

// A line of ordinary Chinese prose, as any older Chinese page has.
const std::string prose = "这是一段普通的简体中文正文，用来看浏览器是否把每一个汉字都读对了。";

// One page served under "/" + name. The title and text are what the pane should show after
// decoding. In the broken-text test an empty title means the title is not checked.
struct Case {
    const char* name;
    std::string content_type;
    std::string body; // bytes as the server sends them
    std::string title;
    std::string text;
};

// The path is "/" + the case's name, so each name in a table must differ from the others for its
// page to be the one loaded.
void serve(test::TestServer& server, const Case& c)
{
    test::Response r;
    r.content_type = c.content_type;
    r.body = c.body;
    server.add(std::string("/") + c.name, r);
}

// Each page declares its encoding by a byte order mark, a <meta> or the Content-Type header. The
// decoded title and text must match, and the server must be asked exactly once, so no second
// reading takes place.
TEST_F(PageEncodingTest, WhatAPageFromTheNetworkDeclaresIsObeyedAndReadOnce)
{
    const std::string page = "<html><head><title>中文网页标题</title></head><body><p>" + prose + "</p></body></html>";
    const std::string latin = "<title>café crème</title><p>déjà vu</p>";
    // In "meta-gbk-utf8-bytes" the expected title is the UTF-8 bytes of 文中 decoded as GBK, which
    // Glib::convert("文中", "UTF-8", "GBK") produces. In "latin1-utf8-bytes" the bytes C3 A9 read as
    // ISO-8859-1 give "Ã" and "©". In "header-wins" the body is GBK bytes that claim UTF-8 in
    // their <meta>.
    const Case cases[] = {
        {"bom", "text/html", "\xEF\xBB\xBF<title>中文</title><p>字</p>", "中文", "字"},
        {"meta-utf8", "text/html", "<meta charset=utf-8><title>标题</title><p>字</p>", "标题", "字"},
        // A <meta> is obeyed even where the bytes say otherwise.
        {"meta-gbk-utf8-bytes", "text/html", "<meta http-equiv=Content-Type content='text/html; charset=gbk'>"
                                             "<title>文中</title><p>x</p>", Glib::convert("文中", "UTF-8", "GBK"), "x"},
        {"header-utf8", "text/html; charset=utf-8", page, "中文网页标题", prose},
        // Obeyed even where the bytes would read as UTF-8 or GB18030.
        {"latin1", "text/html; charset=ISO-8859-1", in(latin, "ISO-8859-1"), "café crème", "déjà vu"},
        {"latin1-utf8-bytes", "text/html; charset=ISO-8859-1", "<title>\xC3\xA9</title><p>x</p>", "Ã©", "x"},
        // The header wins over the page's own <meta>, as the engine has it.
        {"header-wins", "text/html; charset=GBK", in("<meta charset=utf-8><title>标题</title><p>字</p>", "GBK"),
         "标题", "字"},
    };
    // All pages are registered before the first load, so the server answers every path in the
    // second loop.
    for (const Case& c : cases)
        serve(server, c);
    for (const Case& c : cases) {
        ASSERT_TRUE(load(server.url(std::string("/") + c.name))) << c.name;
        EXPECT_EQ(title(), c.title) << c.name;
        EXPECT_EQ(page_text(), c.text) << c.name;
        // A count above 1 would mean the engine asked again to re-read a page whose encoding it
        // had been told.
        EXPECT_EQ(server.request_count(std::string("/") + c.name), 1) << c.name;
    }
}

using test::french_prose;
using test::japanese_prose;
using test::traditional_prose;

TEST_F(PageEncodingTest, AnUnlabeledPageIsReadInWhatItsBytesSayAsOnePage)
{
    // gets is 1 where the encoding ends as GB18030 and 2 where the bytes called for another
    // encoding. So a page first read as GB18030 and found to be something else is requested a
    // second time.
    struct Unlabeled {
        const char* name;
        std::string body; // bytes as the server sends them, with no charset anywhere
        std::string title;
        const char* encoding; // document.characterSet
        int gets;             // a page read again is asked for again: the engine keeps no copy to read
    };
    const auto html = [](const std::string& title, const std::string& text) {
        return "<html><head><title>" + title + "</title></head><body><p>" + text + "</p></body></html>";
    };
    // The loop stops once the page reaches 3072 bytes, so the first non-ASCII byte comes only
    // after at least three kilobytes of ASCII. The expected UTF-8 with two requests shows that
    // detection still catches it.
    std::string late_utf8 = "<html><head><title>late</title></head><body>";
    while (late_utf8.size() < 3 * 1024)
        late_utf8 += "<p>Nothing but ASCII in the first three kilobytes of this page.</p>";
    late_utf8 += "<p>" + prose + "</p></body></html>";
    const Unlabeled cases[] = {
        {"utf8", html("中文网页标题", prose), "中文网页标题", "UTF-8", 2},
        {"utf8-short", "<title>中文</title>", "中文", "UTF-8", 2},
        {"utf8-late", late_utf8, "late", "UTF-8", 2},
        {"gbk", in(html("中文网页标题", prose), "GBK"), "中文网页标题", "GB18030", 1},
        {"gbk-short", in("<title>中文</title><p>中文</p>", "GBK"), "中文", "GB18030", 1},
        {"gb18030", in("<title>生僻字𠀀</title><p>𠀀</p>", "GB18030"), "生僻字𠀀", "GB18030", 1},
        {"big5", in(html("中文網頁", traditional_prose), "BIG5"), "中文網頁", "BIG5", 2},
        {"shift-jis", in(html("日本語のページ", japanese_prose), "SHIFT_JIS"), "日本語のページ", "SHIFT_JIS", 2},
        {"windows-1252", in(html("Café", french_prose), "WINDOWS-1252"), "Café", "WINDOWS-1252", 2},
        {"ascii", "<title>plain</title><p>words</p>", "plain", "GB18030", 1},
        {"text", prose, "", "UTF-8", 2},
    };
    for (const Unlabeled& c : cases) {
        test::Response r;
        // Only the "text" case is served as text/plain. Its title is empty, so the check below
        // compares the page text with the prose instead.
        r.content_type = std::string(c.name) == "text" ? "text/plain" : "text/html";
        r.body = c.body;
        server.add(std::string("/") + c.name, r);
    }
    // Counts the loads made so far. Since pages++ compares before it increments, the first page
    // expects 0 back entries, the second 1, and so on. A page that is requested twice must still
    // add only one entry.
    unsigned pages = 0;
    for (const Unlabeled& c : cases) {
        const std::string path = std::string("/") + c.name;
        // Snapshots of the event index and the completion count, so the checks below look only at
        // this load.
        const std::size_t first_event = recorder->events.size();
        const int completed = recorder->completed;
        ASSERT_TRUE(load(server.url(path))) << c.name;
        // Leaves time for any further request and its events to arrive before counts are compared.
        test::run_loop_for(std::chrono::milliseconds(300));
        EXPECT_EQ(characters(), Glib::ustring(c.encoding).uppercase()) << c.name;
        if (!c.title.empty())
            EXPECT_EQ(title(), c.title) << c.name;
        else
            EXPECT_EQ(page_text(), prose) << c.name;
        EXPECT_EQ(server.request_count(path), c.gets) << c.name;
        // One page for the window: complete once, its title never garbled,
        // one entry in the history.
        EXPECT_EQ(recorder->completed, completed + 1) << c.name;
        if (!c.title.empty()) {
            SCOPED_TRACE(c.name);
            // The address is accepted because the caption may show it before the title arrives.
            expect_titles_since(first_event, c.title, server.url(path));
        }
        EXPECT_EQ(probe::history_lengths(*pane).back, pages++) << c.name;
    }
}

// The first reading is cut off and the page requested again while its first response is still
// open. The window must see one completion, the UTF-8 title only and no extra history entry.
TEST_F(PageEncodingTest, APageWhoseFirstBytesTellIsReadAgainBeforeItsEndAsOnePage)
{
    // The first reading is still coming when the bytes it has tell UTF-8: it
    // is dropped, and the window hears of the second reading alone.
    test::StreamingServer streaming;
    streaming.add("/slow", "text/html", std::nullopt);
    std::string first = "<html><head><title>中文网页标题</title></head><body>";
    // The title is already Chinese, so the first three kilobytes contain enough non-ASCII for the
    // bytes to tell UTF-8.
    while (first.size() < 3 * 1024)
        first += "<p>" + prose + "</p>";
    const std::string rest = "<p>完</p></body></html>";
    const std::size_t first_event = recorder->events.size();
    const int completed = recorder->completed;
    pane->set_url(streaming.url("/slow"));
    // Nothing is sent until the engine has asked, so the bytes go into the first reading's
    // response.
    ASSERT_TRUE(test::wait_until([&] { return streaming.requested("/slow"); }));
    streaming.send("/slow", first);
    // The first response is never closed. This second request comes while the first reading is
    // still under way.
    ASSERT_TRUE(test::wait_until([&] { return streaming.request_count("/slow") == 2; }));
    // The second response gets the whole page and is closed. The first never gets the rest.
    streaming.send("/slow", first + rest);
    streaming.close("/slow");
    ASSERT_TRUE(test::wait_until([&] { return recorder->completed > completed && !probe::is_loading(*pane); }));
    test::run_loop_for(std::chrono::milliseconds(300));
    EXPECT_EQ(recorder->completed, completed + 1);
    EXPECT_EQ(characters(), "UTF-8");
    EXPECT_EQ(title(), "中文网页标题");
    expect_titles_since(first_event, "中文网页标题", streaming.url("/slow"));
    // Zero back entries: the dropped first reading left nothing in the history.
    EXPECT_EQ(probe::history_lengths(*pane).back, 0u);
}

TEST_F(PageEncodingTest, AnUnlabeledPageStoppedBeforeItsBytesTellIsNotReadAgain)
{
    test::StreamingServer streaming;
    streaming.add("/stopped", "text/html", std::nullopt);
    std::string first = "<html><head><title>stopped</title></head><body>";
    while (first.size() < 3 * 1024)
        first += "<p>Nothing but ASCII in the first three kilobytes of this page.</p>";
    const int completed = recorder->completed;
    pane->set_url(streaming.url("/stopped"));
    ASSERT_TRUE(test::wait_until([&] { return streaming.requested("/stopped"); }));
    // Too little beyond ASCII to tell from the first bytes; the whole would
    // tell Big5.
    streaming.send("/stopped", first + "<p>" + in(traditional_prose, "BIG5"));
    test::run_loop_for(std::chrono::milliseconds(300));
    pane->exec(static_cast<int>(BrowserCommand::Stop));
    ASSERT_TRUE(test::wait_until([&] { return recorder->completed > completed && !probe::is_loading(*pane); }));
    // A re-read started after Stop would have this time to reach the server before the count is
    // checked.
    test::run_loop_for(std::chrono::milliseconds(500));
    // One request: stopping the page ended it without a second reading.
    EXPECT_EQ(streaming.request_count("/stopped"), 1);
    EXPECT_EQ(recorder->completed, completed + 1);
}

TEST_F(PageEncodingTest, APostedFormsUnlabeledAnswerIsPostedAgainOnlyWhenTheUserSaysSo)
{
    server.add_page("/form", "<title>表单</title><form method='post' action='/answer'>"
                             "<input name='item' value='书'><button id='send'>提交</button></form>");
    test::Response answer;
    answer.content_type = "text/html";
    answer.body = "<title>已收到</title><p>" + prose + "</p>"; // UTF-8, declared nowhere
    server.add("/answer", answer);
    ASSERT_TRUE(load(server.url("/form")));
    const int before = recorder->completed;
    // The click is made by script on the button. The form posts item=书 to /answer.
    ASSERT_TRUE(probe::evaluate(*pane, "document.getElementById('send').click(); true").has_value());
    ASSERT_TRUE(test::wait_until([&] { return recorder->completed > before && !probe::is_loading(*pane); }));
    test::run_loop_for(std::chrono::milliseconds(300));
    EXPECT_EQ(server.post_count("/answer"), 1);
    // Equal post and request counts of 1 show the answer was neither posted again nor fetched by
    // GET to re-read it.
    EXPECT_EQ(server.request_count("/answer"), 1);
    // The UTF-8 answer is shown as GB18030, as it was read the first time.
    EXPECT_EQ(characters(), "GB18030"); // as it came

    // Choosing UTF-8 asks first; no: nothing is sent.
    probe::context_submenu(*pane, 300, 200, "编码", "Unicode (UTF-8)");
    // No true has been queued in confirm_answers yet, and the post count below stays 1.
    ASSERT_TRUE(test::wait_until([&] { return dialogs->questions.size() == 1; }));
    test::run_loop_for(std::chrono::milliseconds(300));
    EXPECT_EQ(server.post_count("/answer"), 1);
    // The queued true answers the next question, so the form is posted again: two posts and two
    // questions in all.
    dialogs->confirm_answers.push_back(true);
    probe::context_submenu(*pane, 300, 200, "编码", "Unicode (UTF-8)");
    ASSERT_TRUE(test::wait_until([&] { return title() == "已收到"; })) << title();
    EXPECT_EQ(server.post_count("/answer"), 2);
    EXPECT_EQ(dialogs->questions.size(), 2u);
}

TEST_F(PageEncodingTest, TheEncodingMenuReadsThePageInTheChosenEncodingUntilAutomaticIsChosen)
{
    test::Response gbk;
    gbk.content_type = "text/html";
    gbk.body = in("<title>中文网页标题</title><p>" + prose + "</p>", "GBK");
    server.add("/gbk", gbk);
    server.add("/other", gbk);
    ASSERT_TRUE(load(server.url("/gbk")));
    test::run_loop_for(std::chrono::milliseconds(200));
    std::vector<probe::MenuEntry> menu = probe::context_submenu(*pane, 300, 200, "编码");
    // Seven entries, in the order of labels: automatic first, then one per encoding.
    ASSERT_EQ(menu.size(), 7u);
    const char* labels[] = {"自动检测", "Unicode (UTF-8)", "简体中文 (GB18030)", "繁体中文 (Big5)",
                            "日文 (Shift_JIS)", "韩文 (EUC-KR)", "西欧 (Windows-1252)"};
    for (std::size_t i = 0; i < menu.size(); ++i)
        EXPECT_EQ(menu[i].label, labels[i]);
    // States come back as the strings "true" and "false". Index 0 is automatic and index 2 is
    // GB18030, the encoding in use.
    for (std::size_t i = 0; i < menu.size(); ++i) // automatic, and the one in use
        EXPECT_EQ(menu[i].state, i == 0 || i == 2 ? "true" : "false") << menu[i].label;

    probe::context_submenu(*pane, 300, 200, "编码", "繁体中文 (Big5)");
    ASSERT_TRUE(test::wait_until([&] { return characters() == "BIG5" && !probe::is_loading(*pane); }));
    test::run_loop_for(std::chrono::milliseconds(200));
    menu = probe::context_submenu(*pane, 300, 200, "编码");
    for (std::size_t i = 0; i < menu.size(); ++i)
        EXPECT_EQ(menu[i].state, i == 3 ? "true" : "false") << menu[i].label;
    // Refresh keeps the choice; another page starts from the rule again.
    pane->exec(static_cast<int>(BrowserCommand::Refresh));
    test::run_loop_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(test::wait_until([&] { return !probe::is_loading(*pane); }));
    EXPECT_EQ(characters(), "BIG5");
    // /other serves the same GBK bytes. Reading it as GB18030 shows the Big5 choice did not carry
    // over to a new page.
    ASSERT_TRUE(load(server.url("/other")));
    EXPECT_EQ(characters(), "GB18030");
    EXPECT_EQ(title(), "中文网页标题");

    probe::context_submenu(*pane, 300, 200, "编码", "Unicode (UTF-8)");
    ASSERT_TRUE(test::wait_until([&] { return characters() == "UTF-8" && !probe::is_loading(*pane); }));
    probe::context_submenu(*pane, 300, 200, "编码", "自动检测");
    // Choosing automatic again re-reads the page by the rule, back to GB18030.
    ASSERT_TRUE(test::wait_until([&] { return characters() == "GB18030" && !probe::is_loading(*pane); }));
    EXPECT_EQ(title(), "中文网页标题");
    // One back entry, for /gbk: the menu re-readings and the refresh added none.
    EXPECT_EQ(probe::history_lengths(*pane).back, 1u);
}

TEST_F(PageEncodingTest, LocalFilesAreJudgedByAllTheirBytes)
{
    test::ScratchFolder folder;
    std::string almost_utf8 = "<title>长页</title><p>";
    // About a megabyte of valid UTF-8, so only its last byte decides.
    while (almost_utf8.size() < 1024 * 1024)
        almost_utf8 += prose;
    struct FileCase {
        const char* name;
        std::string bytes;
        std::string title;
        const char* encoding;
    };
    const FileCase cases[] = {
        {"utf8.html", "<title>中文</title><p>字</p>", "中文", "UTF-8"},
        {"gbk.html", in("<title>中文</title><p>字</p>", "GBK"), "中文", "GB18030"},
        {"gb18030.html", in("<title>𠀀</title>", "GB18030"), "𠀀", "GB18030"},
        {"ascii.html", "<title>plain</title><p>words</p>", "plain", "GB18030"},
        {"meta-gbk.html", in("<meta charset=gbk><title>标题</title>", "GBK"), "标题", "GBK"},
        // Valid UTF-8 for a megabyte but for its last byte: not UTF-8.
        {"almost-utf8.html", almost_utf8 + "\xE4", Glib::convert("长页", "UTF-8", "GB18030"), "GB18030"},
    };
    for (const FileCase& c : cases) {
        test::write_file(folder.file(c.name), c.bytes);
        ASSERT_TRUE(load(Glib::filename_to_uri(folder.file(c.name)))) << c.name;
        EXPECT_EQ(title(), c.title) << c.name;
        // Both sides are uppercased, so the engine's spelling of the name cannot matter.
        EXPECT_EQ(probe::evaluate(*pane, "document.characterSet.toUpperCase()").value_or(""), Glib::ustring(c.encoding).uppercase()) << c.name;
    }
}

TEST_F(PageEncodingTest, BrokenTextIsShownAsFarAsItGoesAndThePaneAnswers)
{
    // GBK text followed by the lone byte D6, which starts a two-byte GBK character that never
    // ends.
    const std::string lead_only = in("<title>截断</title><p>" + prose + "</p>", "GBK") + "\xD6";
    std::string almost_utf8 = "<title>长页</title><p>";
    while (almost_utf8.size() < 1024 * 1024)
        almost_utf8 += prose;
    // E4 B8 is the first two bytes of a three-byte UTF-8 sequence.
    almost_utf8 += "\xE4\xB8"; // the last character cut short
    // "lying" declares UTF-8 over GBK bytes. "truncated" and "long" carry no charset. An empty
    // title means only the load is checked.
    const Case cases[] = {
        {"lying", "text/html; charset=utf-8", in("<title>谎称</title><p>字</p>", "GBK"), "", ""},
        {"truncated", "text/html", lead_only, "截断", ""},
        {"long", "text/html", almost_utf8, "", ""},
    };
    for (const Case& c : cases)
        serve(server, c);
    for (const Case& c : cases) {
        ASSERT_TRUE(load(server.url(std::string("/") + c.name))) << c.name;
        if (!c.title.empty()) {
            EXPECT_EQ(title(), c.title) << c.name;
        }
    }
    // The page that lied shows replacement characters, not nothing.
    ASSERT_TRUE(load(server.url("/lying")));
    // EF BF BD is U+FFFD, the replacement character in UTF-8.
    EXPECT_NE(title().find("\xEF\xBF\xBD"), std::string::npos);
    // The pane still runs script after all three pages.
    EXPECT_EQ(probe::evaluate(*pane, "1 + 1").value_or(""), "2");
}

} // namespace
} // namespace vesko
