// Whatever is typed into the Address box and sent with Enter: the window
// neither crashes nor hangs, the text is read as an address, a refusal or
// words to search for, and the status bar settles on "就绪".

#include "tests/support/reliability_window.h"
#include "tests/support/scratch_folder.h"

#include <glibmm/convert.h>

namespace vesko::test {
namespace {

enum class Outcome {
    Loads,     // the page of that title is shown
    Searched,  // the words were searched for: the box ends with this search address
    ErrorPage, // the pane's error page
    Settles,   // the engine decides (a page or its error): the window only has to settle
    Nothing,   // blank: nothing happens
    Desktop,   // for the desktop's programs: no navigation, the status bar tells that none takes it
};

struct Typed {
    std::string what;
    std::string text;
    Outcome outcome;
    std::string expected = {};
    bool past_the_box = false; // text the box cannot hold: handed to the pane as the box would hand it
};

class AddressInputTest : public WindowOnEngine {};

TEST_F(AddressInputTest, EveryKindOfTextSettlesAndTheWindowAnswers)
{
    server.add_page("/page", "<title>页面</title>");
    server.add_page("/v6", "<title>六</title>");
    server.add_page("/页面", "<title>中文路径</title>");
    server.add_page("/search", "<title>搜索</title>");
    ScratchFolder folder;
    write_file(folder.file("local.html"), "<meta charset='utf-8'><title>本地</title><p>local</p>");

    const std::string port = std::to_string(server.port());
    const std::string search = server.url("/search?q=");
    std::string megabyte;
    while (megabyte.size() < (1u << 20))
        megabyte += "字 ";
    std::string many_labels;
    for (int i = 0; i < 2000; ++i)
        many_labels += i ? ".a" : "a";

    const std::vector<Typed> rows = {
        {"blanks", " \t　 ", Outcome::Nothing},
        {"a megabyte of words", megabyte, Outcome::Settles},
        {"control characters", "a\x01" "b\x1b[31m\x7f", Outcome::Searched, search + "a%01b%1B%5B31m%7F"},
        {"a NUL byte", std::string("nul\0byte", 8), Outcome::Searched, search + "nul%00byte", true},
        {"line breaks inside an address", "127.0.0.1:" + port + "/pa\nge\t", Outcome::Loads, "页面"},
        {"invalid percent escapes", "http://127.0.0.1:" + port + "/%zz%E4%", Outcome::Settles},
        {"a host of 2000 labels", many_labels + "/x", Outcome::ErrorPage},
        {"Chinese words", "你好 世界", Outcome::Searched, search + "你好%20世界"}, // shown decoded
        {"a Chinese path", "127.0.0.1:" + port + "/页面", Outcome::Loads, "中文路径"},
        // Our server by its IPv4-mapped address, where the machine speaks IPv6.
        {"an IPv6 literal", "[::ffff:127.0.0.1]:" + port + "/v6", Outcome::Settles},
        {"an IPv6 literal with a scheme", "http://[::ffff:127.0.0.1]:" + port + "/v6", Outcome::Settles},
        {"an unclosed IPv6 literal", "http://[::ffff:127.0.0.1", Outcome::ErrorPage},
        {"brackets that are no IPv6 literal", "[zz::1]/x", Outcome::Searched, search + "%5Bzz%3A%3A1%5D%2Fx"},
        {"a script address", "javascript:document.title='ran'", Outcome::ErrorPage},
        {"a script address split by a tab", "java\tscript:document.title='ran'", Outcome::ErrorPage},
        {"the root folder", "file:///", Outcome::Settles},
        {"a local page", Glib::filename_to_uri(folder.file("local.html")), Outcome::Loads, "本地"},
        {"an unknown scheme", "vesko-unknown:thing", Outcome::Desktop},
        {"about:blank", "about:blank", Outcome::Settles},
    };

    for (const Typed& row : rows) {
        SCOPED_TRACE(row.what);
        const std::size_t events_before = events.size();
        const int completed_before = completed;
        if (row.past_the_box) {
            window->address_box().set_text("");
            pane().set_url(row.text);
        } else {
            type_and_enter(row.text);
        }
        if (row.outcome == Outcome::Nothing || row.outcome == Outcome::Desktop) {
            run_loop_for(300ms);
            EXPECT_EQ(events.size(), events_before);
        } else {
            ASSERT_TRUE(settled_after(completed_before, 30s)) << shortened(message());
        }
        switch (row.outcome) {
        case Outcome::Loads:
            EXPECT_TRUE(wait_for_caption(row.expected)) << caption();
            break;
        case Outcome::Searched:
            EXPECT_EQ(window->address_box().get_text(), row.expected);
            EXPECT_TRUE(wait_for_caption("搜索")) << caption();
            break;
        case Outcome::ErrorPage:
            EXPECT_TRUE(wait_for_caption("无法打开网页")) << caption();
            EXPECT_NE(page_text().find("无法打开以下地址"), std::string::npos);
            EXPECT_NE(probe::page_title(pane()), "ran");
            break;
        case Outcome::Desktop:
            EXPECT_EQ(message(), "没有可以打开 “" + row.text + "” 的程序");
            break;
        case Outcome::Settles:
        case Outcome::Nothing:
            break;
        }
        EXPECT_LT(typing_delay(), 1s);
    }
}

// GtkEntry holds at most 65,535 characters and drops the rest without a sign.
// After a page at a longer address (a search for a long pasted text, or a page
// that sends itself there) the box shows the beginning of the address; Enter
// in the untouched box still opens the page's whole address, and once the
// box has been edited, what it holds.
TEST_F(AddressInputTest, EnterInTheUntouchedBoxOpensAnAddressLongerThanItCanHold)
{
    server.add_page("/long", "<title>长地址</title><script>"
                             "if (!location.search) location.href = '/long?' + 'a'.repeat(100000);</script>");
    type_and_enter(server.url("/long"));
    ASSERT_TRUE(wait_until([&] {
        return !events.empty() && events.back().starts_with("complete ") && events.back().size() > 100000 &&
               message() == "就绪" && !probe::is_loading(pane());
    }));
    const std::string address = pane().url();
    const std::string shown = window->address_box().get_text();
    EXPECT_LT(shown.size(), address.size());
    EXPECT_TRUE(address.starts_with(shown)) << shown.size();

    int before = completed;
    send_key(*window, GDK_KEY_Return);
    ASSERT_TRUE(settled_after(before));
    EXPECT_EQ(pane().url(), address);

    window->address_box().set_text(shown.substr(0, shown.size() - 1));
    before = completed;
    send_key(*window, GDK_KEY_Return);
    ASSERT_TRUE(settled_after(before));
    EXPECT_EQ(pane().url(), address.substr(0, shown.size() - 1));
}

} // namespace
} // namespace vesko::test
