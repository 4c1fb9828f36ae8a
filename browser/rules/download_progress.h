#pragma once

// What a download's window says about its progress: sizes, speed and the
// time left, in Chinese. Pure rules: the caller brings the clock.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace vesko {

// "1.2 MB": the desktop's way of writing a size.
std::string size_text(std::uint64_t bytes);

// "1.2 MB，共 3.4 MB", or only what has come when the whole is unknown (0).
std::string received_text(std::uint64_t received, std::uint64_t total);

// The size of a finished file, exactly: "300.0 kB（300000 字节）".
std::string exact_size_text(std::uint64_t bytes);

// "341.2 kB/秒"; "—" before anything can be said.
std::string speed_text(std::optional<double> bytes_per_second);

// "约 8 秒", "约 3 分 20 秒", "约 2 小时 5 分"; "未知" when it cannot be told.
std::string time_left_text(std::optional<double> seconds);

// Seconds still to go at `bytes_per_second`; nothing while the whole or the
// speed is unknown.
std::optional<double> seconds_left(std::uint64_t received, std::uint64_t total, std::optional<double> bytes_per_second);

// The speed over the last few seconds, so that it follows the connection
// without jumping at every packet.
class TransferRate {
public:
    // `received` bytes in all at `seconds` since the start.
    void add(std::uint64_t received, double seconds);
    // Nothing until a second's worth has been seen.
    std::optional<double> bytes_per_second() const;

private:
    struct Sample {
        std::uint64_t received;
        double seconds;
    };
    std::deque<Sample> m_samples;
};

} // namespace vesko
