// A download's window on its own, told by the test what the download does.

#include "browser/downloads/download_window.h"
#include "tests/support/main_loop.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

namespace vesko {
namespace {

// What the window asked of its owner.
struct Asked {
    int cancel = 0;
    int finished_with = 0;
};

class DownloadWindowUiTest : public testing::Test {
protected:
    void SetUp() override
    {
        window.signal_cancel().connect([this] { ++asked.cancel; });
        window.signal_finished_with().connect([this] { ++asked.finished_with; });
        ASSERT_TRUE(test::show_and_wait(window));
    }

    DownloadWindow window{"/tmp/下载/报告 v1.2.pdf", "http://127.0.0.1:1/%E6%8A%A5%E5%91%8A.pdf"};
    Asked asked;
};

TEST_F(DownloadWindowUiTest, TellsWhatComesFromWhereAndHowFar)
{
    EXPECT_EQ(window.get_title(), "正在下载 — 报告 v1.2.pdf");
    window.show_progress(250000, 1000000, 1.0);
    window.show_progress(500000, 1000000, 2.0);
    // The latest news is drawn.
    EXPECT_TRUE(test::wait_until([&] { return window.get_title() == "已完成 50 % — 报告 v1.2.pdf"; }));
    EXPECT_DOUBLE_EQ(window.fraction(), 0.5);
    EXPECT_EQ(window.status(), "正在下载…");
    EXPECT_EQ(window.get_focus(), &window.cancel_button());
    EXPECT_FALSE(window.close_button().get_visible());

    window.show_done(1000000, 4.0);
    EXPECT_EQ(window.get_title(), "下载完毕 — 报告 v1.2.pdf");
    EXPECT_EQ(window.status(), "下载完毕");
    EXPECT_TRUE(window.open_folder_button().get_visible());
    // Late news of a download that has ended changes nothing.
    window.show_progress(10, 1000000, 5.0);
    EXPECT_EQ(window.received(), 1000000u);
    EXPECT_DOUBLE_EQ(window.fraction(), 1.0);
}

TEST_F(DownloadWindowUiTest, AFastDownloadIsRetitledAFewTimesAndShowsItsEndAtOnce)
{
    // Every title is handed to the window manager: what a fast download cost
    // the desktop.
    int titles = 0;
    window.property_title().signal_changed().connect([&] { ++titles; });
    // News of 100 MB in 10 kB pieces, each in a turn of the loop of its own as
    // the engine brings it, the percentage rising with every hundredth.
    constexpr std::uint64_t total = 100'000'000;
    constexpr std::uint64_t piece = 10'000;
    auto bring = [&](std::uint64_t from, std::uint64_t to) {
        for (std::uint64_t received = from; received <= to; received += piece) {
            window.show_progress(received, total, static_cast<double>(received) / 1e8);
            test::flush_events();
        }
    };
    bring(piece, total / 2);
    EXPECT_TRUE(test::wait_until([&] { return window.get_title() == "已完成 50 % — 报告 v1.2.pdf"; }));
    bring(total / 2 + piece, total - piece);
    window.show_done(total, 1.0);
    EXPECT_EQ(window.get_title(), "下载完毕 — 报告 v1.2.pdf");
    EXPECT_EQ(window.status(), "下载完毕");
    EXPECT_DOUBLE_EQ(window.fraction(), 1.0);
    // A hundred percentages in 10,000 pieces; drawn as they came, each would
    // have been a title.
    EXPECT_LE(titles, 50);

    // News that waited to be drawn is older than the end and stays undrawn.
    const int at_end = titles;
    test::run_loop_for(std::chrono::milliseconds(600));
    EXPECT_EQ(titles, at_end);
    EXPECT_EQ(window.get_title(), "下载完毕 — 报告 v1.2.pdf");
}

TEST_F(DownloadWindowUiTest, ClosingOrEscWhileRunningCancelsAfterTheEndOnlyCloses)
{
    window.close(); // the close box
    test::flush_events();
    EXPECT_EQ(asked.cancel, 1);
    EXPECT_EQ(asked.finished_with, 1);

    test::send_key(window, GDK_KEY_Escape);
    EXPECT_EQ(asked.cancel, 2);

    window.show_failure("网络连接中断");
    EXPECT_EQ(window.status(), "下载失败：网络连接中断");
    EXPECT_FALSE(window.cancel_button().get_visible());
    test::send_key(window, GDK_KEY_Escape);
    window.close_button().clicked();
    EXPECT_EQ(asked.cancel, 2);
    EXPECT_EQ(asked.finished_with, 4);
}

} // namespace
} // namespace vesko
