#include "browser/rules/download_progress.h"

#include "browser/gobject_ptr.h"

#include <glib.h>

#include <cmath>

namespace vesko {

namespace {

// The speed is measured over this much of the recent past.
constexpr double rate_window_seconds = 5.0;
// Less than this is too short to tell a speed from.
constexpr double min_rate_seconds = 1.0;

// GLib's sizes are decimal ("kB" is a thousand bytes).
constexpr std::uint64_t bytes_per_kilobyte = 1000;

constexpr long seconds_per_minute = 60;
constexpr long seconds_per_hour = 60 * seconds_per_minute;

} // namespace

std::string size_text(std::uint64_t bytes)
{
    // GLib writes the larger units; bytes it would write in the language of
    // the machine, not of the window.
    if (bytes < bytes_per_kilobyte)
        return std::to_string(bytes) + " 字节";
    return GCharPtr(g_format_size(bytes)).get();
}

std::string received_text(std::uint64_t received, std::uint64_t total)
{
    if (total == 0)
        return size_text(received);
    return size_text(received) + "，共 " + size_text(total);
}

std::string exact_size_text(std::uint64_t bytes)
{
    return size_text(bytes) + "（" + std::to_string(bytes) + " 字节）";
}

std::string speed_text(std::optional<double> bytes_per_second)
{
    if (!bytes_per_second)
        return "—";
    return size_text(static_cast<std::uint64_t>(std::llround(*bytes_per_second))) + "/秒";
}

std::string time_left_text(std::optional<double> seconds)
{
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0)
        return "未知";
    const long whole = std::lround(std::ceil(*seconds));
    if (whole < seconds_per_minute)
        return "约 " + std::to_string(whole) + " 秒";
    if (whole < seconds_per_hour)
        return "约 " + std::to_string(whole / seconds_per_minute) + " 分 " + std::to_string(whole % seconds_per_minute) +
               " 秒";
    return "约 " + std::to_string(whole / seconds_per_hour) + " 小时 " +
           std::to_string(whole % seconds_per_hour / seconds_per_minute) + " 分";
}

std::optional<double> seconds_left(std::uint64_t received, std::uint64_t total, std::optional<double> bytes_per_second)
{
    if (total == 0 || !bytes_per_second || *bytes_per_second <= 0)
        return std::nullopt;
    if (received >= total)
        return 0.0;
    return static_cast<double>(total - received) / *bytes_per_second;
}

void TransferRate::add(std::uint64_t received, double seconds)
{
    m_samples.push_back({received, seconds});
    // Keep one sample older than the window, so that the window is covered.
    while (m_samples.size() > 2 && m_samples[1].seconds <= seconds - rate_window_seconds)
        m_samples.pop_front();
}

std::optional<double> TransferRate::bytes_per_second() const
{
    if (m_samples.size() < 2)
        return std::nullopt;
    const Sample& first = m_samples.front();
    const Sample& last = m_samples.back();
    const double span = last.seconds - first.seconds;
    if (span < min_rate_seconds || last.received < first.received)
        return std::nullopt;
    return static_cast<double>(last.received - first.received) / span;
}

} // namespace vesko
