/*
 * Tests the wording and arithmetic behind download progress. Sizes and speeds use decimal units
 * with a no-break space before the unit. An estimate of seconds left needs both a known total and
 * a positive speed. TransferRate turns samples of bytes so far and seconds elapsed into a speed
 * that follows recent seconds rather than the whole download.
 */
#include "browser/rules/download_progress.h"

#include <gtest/gtest.h>

#include <utility>

namespace vesko {
namespace {

TEST(DownloadProgress, SizesSayWhatHasComeAndOfHowMuch)
{
    // GLib keeps a number and its unit together with a no-break space.
    EXPECT_EQ(received_text(0, 0), "0 字节");
    // A total of 0 means unknown, so only what has come is shown. With a total of 2000, 2000 /
    // 1000 gives 2.0 kB.
    EXPECT_EQ(received_text(999, 2000), "999 字节，共 2.0\u00a0kB");
    EXPECT_EQ(received_text(1500000, 0), "1.5\u00a0MB");
    EXPECT_EQ(received_text(1500000, 3400000), "1.5\u00a0MB，共 3.4\u00a0MB");
    EXPECT_EQ(exact_size_text(300000), "300.0\u00a0kB（300000 字节）");
    EXPECT_EQ(speed_text(std::nullopt), "—");
    EXPECT_EQ(speed_text(341200.4), "341.2\u00a0kB/秒");
}

TEST(DownloadProgress, TimeLeftIsToldInTheLargestUnitsThatMatter)
{
    // Seconds are rounded up (7.2 gives 8). From 60 on the text is minutes and seconds (200 gives
    // 3 and 20). With hours, seconds are dropped: 7500 = 2 × 3600 + 300 gives 2 hours 5 minutes.
    // Missing, negative and infinite values read 未知.
    const std::pair<std::optional<double>, std::string> cases[] = {
        {std::nullopt, "未知"}, {-1.0, "未知"},           {0.0, "约 0 秒"},
        {7.2, "约 8 秒"},       {59.0, "约 59 秒"},       {60.0, "约 1 分 0 秒"},
        {200.0, "约 3 分 20 秒"}, {7500.0, "约 2 小时 5 分"}, {1.0 / 0.0, "未知"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(time_left_text(seconds), text) << (seconds ? *seconds : -99);
}

TEST(DownloadProgress, SecondsLeftNeedTheWholeAndASpeed)
{
    EXPECT_EQ(seconds_left(100, 0, 10.0), std::nullopt);
    EXPECT_EQ(seconds_left(100, 1000, std::nullopt), std::nullopt);
    EXPECT_EQ(seconds_left(100, 1000, 0.0), std::nullopt);
    // The arguments are bytes received, total and speed: (1000 − 100) / 90 gives 10 seconds.
    EXPECT_EQ(seconds_left(100, 1000, 90.0), 10.0);
    EXPECT_EQ(seconds_left(1200, 1000, 90.0), 0.0); // more than told: nothing left to wait for
}

TEST(TransferRate, FollowsTheLastFewSeconds)
{
    TransferRate rate;
    EXPECT_EQ(rate.bytes_per_second(), std::nullopt);
    rate.add(0, 0.0);
    rate.add(500, 0.5);
    EXPECT_EQ(rate.bytes_per_second(), std::nullopt); // too soon to tell
    // At 1000 bytes each second, any span of these samples gives exactly 1000.
    for (int second = 1; second <= 10; ++second)
        rate.add(static_cast<std::uint64_t>(second) * 1000, second);
    EXPECT_DOUBLE_EQ(*rate.bytes_per_second(), 1000.0);
    // The connection stalls: the speed falls as the seconds go by.
    rate.add(10000, 12.0);
    const double stalled = *rate.bytes_per_second();
    EXPECT_LT(stalled, 1000.0);
    rate.add(10000, 20.0);
    EXPECT_LT(*rate.bytes_per_second(), stalled);
}

} // namespace
} // namespace vesko
