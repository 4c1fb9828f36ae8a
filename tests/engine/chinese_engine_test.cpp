// The engine's side of a Chinese session: Han characters on a page that names
// no language are drawn in their Simplified Chinese forms, as on a page that
// says lang="zh-CN" (a page that says lang="ja" keeps the Japanese forms), and
// the engine's own menu speaks Chinese in an English session.

#include "tests/support/engine_fixture.h"

#include <gdkmm/pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vesko {
namespace {

using ChineseEngineTest = test::EngineTest;

constexpr int cell = 96; // pixels a side, one character in each

// What the view shows in the cell at `left` (page pixels from the top left).
std::string cell_pixels(Gtk::Widget& view, int left)
{
    const Gtk::Allocation a = view.get_allocation();
    const int x = view.get_has_window() ? 0 : a.get_x();
    const int y = view.get_has_window() ? 0 : a.get_y();
    Glib::RefPtr<Gdk::Pixbuf> shot = Gdk::Pixbuf::create(view.get_window(), x + left, y, cell, cell);
    if (!shot)
        return {};
    std::string pixels;
    const int row = shot->get_width() * shot->get_n_channels();
    for (int r = 0; r < shot->get_height(); ++r)
        pixels.append(reinterpret_cast<const char*>(shot->get_pixels() + r * shot->get_rowstride()), row);
    return pixels;
}

// Black text on white: some pixel is dark once the character is drawn.
bool has_ink(const std::string& pixels)
{
    return std::any_of(pixels.begin(), pixels.end(), [](char c) { return static_cast<unsigned char>(c) < 0x40; });
}

TEST_F(ChineseEngineTest, HanWithoutALanguageTakesTheSimplifiedChineseForms)
{
    // 直, 骨 and 角 differ visibly between the SC and the JP forms.
    std::string page = "<html><body style='margin:0;background:#fff'>";
    const char* languages[] = {"", " lang='zh-CN'", " lang='ja'"};
    for (int i = 0; i < 3; ++i)
        page += "<div" + std::string(languages[i]) + " style='position:absolute;top:0;left:" + std::to_string(i * cell) +
                "px;width:" + std::to_string(cell) + "px;height:" + std::to_string(cell) +
                "px;font:64px sans-serif;line-height:96px;color:#000'>直骨角</div>";
    page += "</body></html>";
    // Each cell is cut to its width, so the first character alone is compared
    // in full; the others still tell if a fallback differs.
    server.add_page("/han", page);
    ASSERT_TRUE(load(server.url("/han")));

    std::string none, simplified, japanese;
    ASSERT_TRUE(test::wait_until([&] {
        none = cell_pixels(pane->widget(), 0);
        simplified = cell_pixels(pane->widget(), cell);
        japanese = cell_pixels(pane->widget(), 2 * cell);
        return has_ink(none) && has_ink(simplified) && has_ink(japanese);
    }));
    // Compared as booleans: a failure must not print a cell's pixels.
    EXPECT_TRUE(none == simplified);
    EXPECT_FALSE(none == japanese);
}

TEST_F(ChineseEngineTest, TheEnginesOwnMenuIsChinese)
{
    server.add_page("/menu", "<title>菜单</title><body style='height:400px'>右键</body>");
    ASSERT_TRUE(load(server.url("/menu")));
    const std::vector<std::string> labels = probe::context_menu_labels(*pane, 50, 50);
    ASSERT_FALSE(labels.empty());
    // Back, Forward, Stop, Reload as the web process names them.
    EXPECT_NE(std::find(labels.begin(), labels.end(), "重新加载(_R)"), labels.end()) << labels.back();
}

} // namespace
} // namespace vesko
