// Downloads on the real engine, each with its own window, from a server that
// sends its answers as the test says.

#include "browser/downloads/download_window.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/streaming_server.h"

namespace vesko {
namespace {

using test::ScratchFolder;

constexpr std::size_t part_size = 100000;

// Bytes no transfer could pass unchanged by accident.
std::string part(int index)
{
    std::string bytes(part_size, '\0');
    for (std::size_t i = 0; i < part_size; ++i)
        bytes[i] = static_cast<char>((i * 7919 + static_cast<std::size_t>(index) * 31) & 0xff);
    return bytes;
}

class DownloadWindowTest : public test::EngineTest {
protected:
    // Serves `path` as an attachment of `parts` parts (its length told when
    // `tell_length`), starts downloading it into `folder` as `name` and sends
    // the first part (the engine looks at the first bytes before it decides
    // what the answer is).
    void start(const std::string& path, const std::string& name, int parts, bool tell_length = true)
    {
        streaming.add(path, "application/octet-stream",
                      tell_length ? std::optional<std::size_t>(part_size * static_cast<std::size_t>(parts))
                                  : std::nullopt,
                      "Content-Disposition: attachment; filename=\"" + name + "\"");
        dialogs->download_answers.push_back(folder.file(name));
        pane->set_url(streaming.url(path));
        ASSERT_TRUE(test::wait_until([&] { return streaming.requested(path); }, std::chrono::seconds(20)));
        streaming.send(path, part(0));
    }

    // The window of the download whose file is `name`, once it is there.
    DownloadWindow* window_of(const std::string& name)
    {
        DownloadWindow* found = nullptr;
        test::wait_until(
            [&] {
                for (std::size_t i = 0; i < engine->download_count(); ++i) {
                    DownloadWindow* w = engine->download_window(i);
                    if (w && w->get_title().find(name) != std::string::npos)
                        found = w;
                }
                return found != nullptr;
            },
            std::chrono::seconds(20));
        return found;
    }

    // Sends part `index` of `path` (the first went with the start) and waits
    // until its window has it all.
    bool send_part(const std::string& path, DownloadWindow* window, int index)
    {
        if (index > 0)
            streaming.send(path, part(index));
        const std::uint64_t expected = part_size * static_cast<std::uint64_t>(index + 1);
        return test::wait_until([&] { return window->received() >= expected; }, std::chrono::seconds(20));
    }

    bool wait_state(DownloadWindow* window, DownloadWindow::State state)
    {
        return test::wait_until([&] { return window->state() == state; }, std::chrono::seconds(20));
    }

    // Nothing in the folder, and nothing comes back while the engine settles.
    bool folder_stays_empty()
    {
        if (!test::wait_until([&] { return test::list_folder(folder.path()).empty(); }, std::chrono::seconds(20)))
            return false;
        test::run_loop_for(std::chrono::milliseconds(300));
        return test::list_folder(folder.path()).empty();
    }

    test::StreamingServer streaming;
    ScratchFolder folder;
};

TEST_F(DownloadWindowTest, ASlowDownloadShowsRisingProgressAndEndsDoneWithTheExactBytes)
{
    start("/slow.bin", "慢 file.bin", 3);
    DownloadWindow* window = window_of("慢 file.bin");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->get_visible());

    double last_fraction = window->fraction();
    for (int index = 0; index < 2; ++index) {
        ASSERT_TRUE(send_part("/slow.bin", window, index));
        EXPECT_TRUE(test::wait_until([&] { return window->fraction() > last_fraction; }));
        last_fraction = window->fraction();
        EXPECT_EQ(window->total(), 3 * part_size);
        EXPECT_EQ(window->state(), DownloadWindow::State::Running);
        // Under its own name only once complete.
        EXPECT_FALSE(test::file_exists(folder.file("慢 file.bin")));
    }
    streaming.send("/slow.bin", part(2));
    streaming.close("/slow.bin");
    ASSERT_TRUE(wait_state(window, DownloadWindow::State::Done));

    EXPECT_EQ(window->received(), 3 * part_size);
    EXPECT_DOUBLE_EQ(window->fraction(), 1.0);
    EXPECT_EQ(window->status(), "下载完毕");
    EXPECT_TRUE(window->open_folder_button().get_visible());
    EXPECT_TRUE(window->close_button().get_visible());
    EXPECT_FALSE(window->cancel_button().get_visible());
    EXPECT_EQ(test::list_folder(folder.path()), std::vector<std::string>{"慢 file.bin"});
    EXPECT_EQ(test::read_file(folder.file("慢 file.bin")), part(0) + part(1) + part(2));

    window->close_button().clicked();
    ASSERT_TRUE(test::wait_until([&] { return engine->download_count() == 0; }));
    EXPECT_EQ(test::list_folder(folder.path()), std::vector<std::string>{"慢 file.bin"});
}

TEST_F(DownloadWindowTest, AFastDownloadRetitlesItsWindowAFewTimesAndShowsTheEndAtOnce)
{
    // 20 MB sent as fast as the loopback takes it: the engine tells of it in
    // thousands of pieces.
    constexpr int parts = 200;
    start("/fast.bin", "fast.bin", parts);
    DownloadWindow* window = window_of("fast.bin");
    ASSERT_NE(window, nullptr);
    int titles = 0;
    window->property_title().signal_changed().connect([&] { ++titles; });
    for (int index = 1; index < parts; ++index)
        streaming.send("/fast.bin", part(index));
    streaming.close("/fast.bin");
    ASSERT_TRUE(test::wait_until([&] { return window->state() != DownloadWindow::State::Running; },
                                 std::chrono::seconds(60)));
    // The end is shown as it comes, not at the next redraw.
    EXPECT_EQ(window->state(), DownloadWindow::State::Done);
    EXPECT_EQ(window->get_title(), "下载完毕 — fast.bin");
    EXPECT_EQ(window->status(), "下载完毕");
    EXPECT_DOUBLE_EQ(window->fraction(), 1.0);
    EXPECT_EQ(window->received(), parts * part_size);
    // A hundred percentages in thousands of pieces: drawn as they came, each
    // would have been a title.
    EXPECT_LE(titles, 50);
    EXPECT_EQ(test::read_file(folder.file("fast.bin")).size(), parts * part_size);
}

TEST_F(DownloadWindowTest, TwoDownloadsAtOnceHaveAWindowEach)
{
    start("/one.bin", "one.bin", 2);
    DownloadWindow* one = window_of("one.bin");
    start("/two.bin", "two.bin", 2, false);
    DownloadWindow* two = window_of("two.bin");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    ASSERT_NE(one, two);

    ASSERT_TRUE(send_part("/two.bin", two, 0));
    ASSERT_TRUE(send_part("/one.bin", one, 0));
    ASSERT_TRUE(send_part("/one.bin", one, 1));
    streaming.close("/one.bin");
    ASSERT_TRUE(wait_state(one, DownloadWindow::State::Done));
    EXPECT_EQ(two->state(), DownloadWindow::State::Running);
    EXPECT_EQ(two->total(), 0u); // not told: only what has come is shown

    ASSERT_TRUE(send_part("/two.bin", two, 1));
    streaming.close("/two.bin"); // the end of a body of unknown length
    ASSERT_TRUE(wait_state(two, DownloadWindow::State::Done));
    EXPECT_EQ(two->received(), 2 * part_size);
    EXPECT_EQ(test::read_file(folder.file("one.bin")), part(0) + part(1));
    EXPECT_EQ(test::read_file(folder.file("two.bin")), part(0) + part(1));
}

TEST_F(DownloadWindowTest, CancelMidWayLeavesNoFile)
{
    start("/cancel.bin", "cancel.bin", 3);
    DownloadWindow* window = window_of("cancel.bin");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(send_part("/cancel.bin", window, 0));
    window->cancel_button().clicked();
    ASSERT_TRUE(test::wait_until([&] { return engine->download_count() == 0; }));
    EXPECT_TRUE(folder_stays_empty());
    EXPECT_TRUE(dialogs->failures.empty());
}

TEST_F(DownloadWindowTest, AServerThatHangsUpMidWayEndsInAFailureAndNoFile)
{
    start("/cut.bin", "cut.bin", 3);
    DownloadWindow* window = window_of("cut.bin");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(send_part("/cut.bin", window, 0));
    streaming.close("/cut.bin");
    ASSERT_TRUE(wait_state(window, DownloadWindow::State::Failed));
    // The engine takes the end of the connection for the end of the file;
    // the length the server told says otherwise.
    EXPECT_EQ(window->status().rfind("下载失败：网络连接中断", 0), 0u) << window->status();
    EXPECT_TRUE(window->close_button().get_visible());
    EXPECT_FALSE(window->open_folder_button().get_visible());
    EXPECT_TRUE(folder_stays_empty());
}

TEST_F(DownloadWindowTest, AFolderThatTakesNoFileIsSaidAtOnce)
{
    folder.make_read_only();
    start("/nowhere.bin", "nowhere.bin", 2);
    DownloadWindow* window = window_of("nowhere.bin");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(wait_state(window, DownloadWindow::State::Failed));
    EXPECT_EQ(window->status(), "下载失败：无法在这个文件夹中保存文件");
    EXPECT_TRUE(folder_stays_empty());
}

TEST_F(DownloadWindowTest, EndingTheEngineMidWayAsksNothingAndLeavesNoFile)
{
    start("/left.bin", "left.bin", 3);
    DownloadWindow* window = window_of("left.bin");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(send_part("/left.bin", window, 0));
    // What closing the Main window does: the pane goes, then the engine.
    this->window.remove();
    recorder.reset();
    pane.reset();
    engine.reset();
    EXPECT_TRUE(folder_stays_empty());
}

} // namespace
} // namespace vesko
