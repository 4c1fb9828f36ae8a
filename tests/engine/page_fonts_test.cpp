// The fonts a page's text is drawn with in the Chinese session. Latin text
// and its punctuation take the fonts an English session gives them (the CJK
// font's full-width apostrophe drew "don’t" as "don’ t"), whether the page
// says lang="en" or nothing; emoji take the colour font, each sequence whole.
// Han characters keep their SC forms: chinese_engine_test.cpp.

#include "tests/support/engine_fixture.h"

#include <fontconfig/fontconfig.h>
#include <gdkmm/pixbuf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vesko {
namespace {

using PageFontsTest = test::EngineTest;

// The family fontconfig gives `family` for English text, whatever the
// process's own language ("und" keeps fontconfig from adding it).
std::string english_family(const std::string& family)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcLangSet* languages = FcLangSetCreate();
    FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>("en"));
    FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>("und"));
    FcPatternAddLangSet(pattern, FC_LANG, languages);
    FcLangSetDestroy(languages);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    std::string name;
    FcChar8* value = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch)
        name = reinterpret_cast<const char*>(value);
    if (match)
        FcPatternDestroy(match);
    return name;
}

double width_of(BrowserPane& pane, const std::string& id)
{
    const std::string width =
        probe::evaluate(pane, "document.getElementById('" + id + "').getBoundingClientRect().width").value_or("0");
    return std::strtod(width.c_str(), nullptr);
}

TEST_F(PageFontsTest, LatinTextTakesTheFontsOfAnEnglishSession)
{
    struct Case {
        std::string css;    // the page's font-family, if any
        std::string family; // what fontconfig matches in English for the font drawn
    };
    const std::vector<Case> cases = {
        {"", "sans-serif"},
        {"sans-serif", "sans-serif"},
        {"serif", "serif"},
        {"monospace", "monospace"},
        // A family not installed falls through to the next, as it does in an
        // English session; Python's documentation asks for this list.
        {"'No Such Font', serif", "serif"},
        {"'Lucida Grande', Arial, sans-serif", "Arial"},
    };
    constexpr double size = 40; // px
    for (const char* root : {"<html lang='en'>", "<html>"}) {
        std::string page = std::string(root) + "<body>";
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const std::string style = "font-size:" + std::to_string(size) + "px;white-space:pre;";
            const std::string css = cases[i].css.empty() ? "" : "font-family:" + cases[i].css + ";";
            const std::string named = "font-family:'" + english_family(cases[i].family) + "';";
            const std::string n = std::to_string(i);
            page += "<p><span id='page" + n + "' style=\"" + style + css + "\">don’t</span> <span id='bare" + n +
                    "' style=\"" + style + css + "\">dont</span> <span id='named" + n + "' style=\"" + style +
                    named + "\">don’t</span></p>";
        }
        server.add_page("/latin", page + "</body></html>");
        ASSERT_TRUE(load(server.url("/latin")));
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const std::string n = std::to_string(i);
            SCOPED_TRACE(std::string(root) + " font-family: " + cases[i].css);
            const double word = width_of(*pane, "page" + n);
            ASSERT_GT(word, 0);
            EXPECT_NEAR(word, width_of(*pane, "named" + n), 0.01) << english_family(cases[i].family);
            // The apostrophe of a Latin font, not a CJK font's full-width one
            // (a monospace font's is as wide as its letters).
            EXPECT_LT(word - width_of(*pane, "bare" + n), size * 0.8);
        }
    }
}

// The page's pixels inside the element.
Glib::RefPtr<Gdk::Pixbuf> shot_of(BrowserPane& pane, const std::string& id)
{
    const std::string rect =
        probe::evaluate(pane, "(r => [r.left, r.top, r.width, r.height].map(Math.round).join(' '))("
                              "document.getElementById('" + id + "').getBoundingClientRect())")
            .value_or("");
    int left = 0, top = 0, width = 0, height = 0;
    if (std::sscanf(rect.c_str(), "%d %d %d %d", &left, &top, &width, &height) != 4 || width <= 0 || height <= 0)
        return {};
    Gtk::Widget& view = pane.widget();
    const Gtk::Allocation a = view.get_allocation();
    const int x = view.get_has_window() ? 0 : a.get_x();
    const int y = view.get_has_window() ? 0 : a.get_y();
    return Gdk::Pixbuf::create(view.get_window(), x + left, y + top, width, height);
}

// Text here is blue on white, so whatever a font without colours draws (a
// glyph, or the empty box of a missing one) is a blend of the two, with all
// the blue there is; a colour font's glyph has colours of its own.
int own_coloured_pixels(const Glib::RefPtr<Gdk::Pixbuf>& shot)
{
    int count = 0;
    for (int r = 0; r < shot->get_height(); ++r) {
        const guint8* row = shot->get_pixels() + r * shot->get_rowstride();
        for (int c = 0; c < shot->get_width(); ++c) {
            if (row[c * shot->get_n_channels() + 2] < 192)
                ++count;
        }
    }
    return count;
}

TEST_F(PageFontsTest, EmojiAreDrawnByAColourFontEachSequenceAsOne)
{
    // A face, a flag (two regional indicators), a family joined by ZWJs, a
    // heart made an emoji by its variation selector, a thumb with a skin
    // tone: none of them in the Latin and CJK fonts.
    const std::vector<std::string> emoji = {"🤣", "🇨🇳", "👨‍👩‍👧", "❤️", "👍🏽"};
    std::string page = "<html lang='en'><body style='margin:0;background:#fff;color:#00f;font-size:48px'>";
    for (std::size_t i = 0; i < emoji.size(); ++i)
        page += "<span id='e" + std::to_string(i) + "'>" + emoji[i] + "</span> ";
    server.add_page("/emoji", page + "</body></html>");
    ASSERT_TRUE(load(server.url("/emoji")));

    const double one = width_of(*pane, "e0");
    ASSERT_GT(one, 0);
    for (std::size_t i = 0; i < emoji.size(); ++i) {
        const std::string id = "e" + std::to_string(i);
        SCOPED_TRACE(emoji[i]);
        // A sequence the font does not join is drawn as its parts, side by side.
        EXPECT_NEAR(width_of(*pane, id), one, one / 4);
        int coloured = 0;
        EXPECT_TRUE(test::wait_until([&] {
            const Glib::RefPtr<Gdk::Pixbuf> shot = shot_of(*pane, id);
            coloured = shot ? own_coloured_pixels(shot) : 0;
            return coloured > 200;
        })) << coloured << " pixels of the glyph's own colours";
    }
}

} // namespace
} // namespace vesko
