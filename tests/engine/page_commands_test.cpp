// Save As, Print, Print Preview and Page Setup on the real engine, the dialogs
// answered by the test.

#include "tests/support/engine_fixture.h"
#include "browser/gobject_ptr.h"
#include "browser/page/print_preview.h"
#include "tests/support/scratch_folder.h"

#include <glib/gstdio.h>
#include <glibmm/convert.h>
#include <poppler.h>

namespace vesko {
namespace {

using test::ScratchFolder;

// A 1 x 1 PNG, red.
// (Split where a hex escape would swallow the letter after it.)
const std::string tiny_png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0\x90wS\xde\0\0\0\x0cIDATx\x9c"
                           "c\xf8\xcf\xc0\0\0\x03\x01\x01\0\xc9\xfe\x92\xef\0\0\0\0IEND\xae"
                           "B`\x82",
                           69);

// The page size of a PDF's first page, in points, and its text.
struct PdfFacts {
    // Zero means the file could not be opened as a PDF (missing, still being written, or broken),
    // so print_to polls with pages > 0 to decide the printout is finished.
    int pages = 0;
    double width = 0;
    double height = 0;
    std::string text;
};

// Poppler opens by URI, so the path is converted first. On any failure every field is left at zero
// or empty rather than failing, which lets callers poll a file that does not exist yet. Only the
// first page's size and text are read.
PdfFacts read_pdf(const std::string& path)
{
    PdfFacts facts;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    PopplerDocument* doc = poppler_document_new_from_file(uri, nullptr, nullptr);
    g_free(uri);
    // A file that is absent or not yet a whole PDF ends here with pages still 0.
    if (!doc)
        return facts;
    facts.pages = poppler_document_get_n_pages(doc);
    // Without a first page, width, height and text keep their zero and empty values.
    if (PopplerPage* page = poppler_document_get_page(doc, 0)) {
        poppler_page_get_size(page, &facts.width, &facts.height);
        gchar* text = poppler_page_get_text(page);
        // A page with no text layer may give null, which becomes an empty string.
        facts.text = text ? text : "";
        g_free(text);
        // The page is released before the document that it came from.
        g_object_unref(page);
    }
    g_object_unref(doc);
    return facts;
}

// The text of each page of a PDF.
std::vector<std::string> pdf_page_texts(const std::string& path)
{
    // Unlike read_pdf, this reads every page, and the owning wrappers free the URI, document,
    // pages and strings at the end of each scope. An unreadable file gives an empty vector,
    // because the loop tests doc first.
    std::vector<std::string> texts;
    const GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    const auto doc = GObjectPtr<PopplerDocument>::adopt(poppler_document_new_from_file(uri.get(), nullptr, nullptr));
    for (int i = 0; doc && i < poppler_document_get_n_pages(doc.get()); ++i) {
        const auto page = GObjectPtr<PopplerPage>::adopt(poppler_document_get_page(doc.get(), i));
        const GCharPtr text(poppler_page_get_text(page.get()));
        // A page with null text still adds an entry, so index i of the result is always page i + 1
        // of the document.
        texts.emplace_back(text ? text.get() : "");
    }
    return texts;
}

// The preview window the engine keeps, found among the toplevels.
PrintPreviewWindow* open_preview()
{
    // Returns the first preview window among the toplevels, or null if there is none; callers
    // first wait for preview_count() to reach 1.
    for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
        if (auto* p = dynamic_cast<PrintPreviewWindow*>(w))
            return p;
    }
    return nullptr;
}

class PageCommandsTest : public test::EngineTest {
protected:
    // The image is registered before the page that refers to it, so it can be fetched while the
    // page loads. An ASSERT failing here leaves only this helper, and the test goes on after it.
    void load_sample()
    {
        test::Response picture;
        picture.content_type = "image/png";
        picture.body = tiny_png;
        server.add("/pic.png", picture);
        server.add_page("/sample", sample_html);
        ASSERT_TRUE(load(server.url("/sample")));
        // The slash in the title is what the save tests expect to become an underscore in the
        // proposed file name.
        ASSERT_TRUE(wait_for_title("保存 测试/页"));
    }

    // Prints with the file printer into `pdf`, as chosen in the print
    // dialog, and waits for the file.
    bool print_to(const std::string& pdf)
    {
        auto settings = Gtk::PrintSettings::create();
        settings->set_printer(file_printer_name());
        settings->set(GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        settings->set(GTK_PRINT_SETTINGS_OUTPUT_URI, Glib::filename_to_uri(pdf));
        dialogs->print_settings = settings;
        pane->exec(BrowserCommand::Print);
        // Printing finishes asynchronously, so this polls for up to 30 s until the file parses
        // with at least one page.
        return test::wait_until([&] { return read_pdf(pdf).pages > 0; }, std::chrono::seconds(30));
    }

    // Waits until nothing in the folder but `name` is left (the temporary file
    // is gone) and `name` is there.
    bool wait_saved(const ScratchFolder& folder, const std::string& name)
    {
        // Comparing the whole listing with {name} checks two things at once: the target is there,
        // and no temporary or partial file is left beside it.
        return test::wait_until([&] { return test::list_folder(folder.path()) == std::vector<std::string>{name}; },
                                std::chrono::seconds(20));
    }

    // Bytes a browser must not change: CRLF, non-ASCII, a NUL-free odd layout.
    const std::string sample_html = "<html><head><meta charset='utf-8'><title>保存 测试/页</title></head>\r\n"
                                    "<body>MHTML probe text 中文<img src='/pic.png'>\r\n\t</body></html>\r\n";
};

TEST_F(PageCommandsTest, SaveAsCompletePageWritesMhtmlWithTheImage)
{
    load_sample();
    ScratchFolder folder;
    // One queued answer is consumed by one SaveAs; a command with nothing queued counts as
    // cancelled.
    dialogs->save_answers.push_back(SaveTarget{folder.file("page.mht"), SaveFormat::CompletePage});
    pane->exec(BrowserCommand::SaveAs);
    ASSERT_TRUE(wait_saved(folder, "page.mht"));
    const std::string mhtml = test::read_file(folder.file("page.mht"));
    EXPECT_NE(mhtml.find("MHTML probe text"), std::string::npos);
    // The image must appear in the archive under its full URL and its content type, not only the
    // page text.
    EXPECT_NE(mhtml.find(server.url("/pic.png")), std::string::npos);
    EXPECT_NE(mhtml.find("image/png"), std::string::npos);
    // The name proposed comes from the title, with no folder separator in it.
    EXPECT_EQ(dialogs->suggested_save_names, std::vector<std::string>{"保存 测试_页"});
    EXPECT_TRUE(dialogs->failures.empty());
}

TEST_F(PageCommandsTest, SaveAsHtmlOnlyKeepsTheBytesAsReceived)
{
    load_sample();
    ScratchFolder folder;
    // The existing file must be replaced by exactly the served bytes, CRLF and tabs included, with
    // no temporary file left over.
    test::write_file(folder.file("page.html"), "old contents");
    dialogs->save_answers.push_back(SaveTarget{folder.file("page.html"), SaveFormat::HtmlOnly});
    pane->exec(BrowserCommand::SaveAs);
    ASSERT_TRUE(test::wait_until([&] { return test::read_file(folder.file("page.html")) == sample_html; }));
    ASSERT_TRUE(wait_saved(folder, "page.html"));
}

TEST_F(PageCommandsTest, AFailedSaveLeavesNoFileAndTheOldOneAsItWas)
{
    load_sample();
    ScratchFolder folder;
    test::write_file(folder.file("keep.mht"), "precious");
    // Each format below queues two targets: overwriting keep.mht and creating new.mht. Both must
    // fail in the read-only folder.
    folder.make_read_only();
    for (SaveFormat format : {SaveFormat::CompletePage, SaveFormat::HtmlOnly}) {
        dialogs->save_answers.push_back(SaveTarget{folder.file("keep.mht"), format});
        dialogs->save_answers.push_back(SaveTarget{folder.file("new.mht"), format});
        pane->exec(BrowserCommand::SaveAs);
        pane->exec(BrowserCommand::SaveAs);
    }
    // A failed save has no completion to wait for, so the test runs the loop for a fixed time
    // before it checks that nothing changed.
    test::run_loop_for(std::chrono::milliseconds(300));
    EXPECT_EQ(test::list_folder(folder.path()), std::vector<std::string>{"keep.mht"});
    EXPECT_EQ(test::read_file(folder.file("keep.mht")), "precious");
    // Two formats times two targets gives 4 failures.
    EXPECT_EQ(dialogs->failures.size(), 4u); // the user is told each time

    // A folder that is not there fails the same way.
    dialogs->save_answers.push_back(SaveTarget{folder.file("missing/x.mht"), SaveFormat::CompletePage});
    // The failure count rises asynchronously, so the fifth is awaited rather than checked at once.
    pane->exec(BrowserCommand::SaveAs);
    EXPECT_TRUE(test::wait_until([&] { return dialogs->failures.size() == 5u; }));
}

TEST_F(PageCommandsTest, CancellingSaveAsWritesNothing)
{
    load_sample();
    pane->exec(BrowserCommand::SaveAs); // nothing queued: cancelled
    // The dialog was still opened once and given a name, even though it was answered with cancel.
    EXPECT_EQ(dialogs->suggested_save_names.size(), 1u);
    EXPECT_TRUE(dialogs->failures.empty());
}

// Where save dialogs start when the user has chosen nothing yet this run.
std::string default_save_folder()
{
    // Falls back to the home folder when the Downloads folder is unset or is not a directory.
    const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return downloads && g_file_test(downloads, G_FILE_TEST_IS_DIR) ? downloads : g_get_home_dir();
}

// Three dialogs are opened in turn. The cancelled first one and the second both start in the
// default folder, and the third starts where the second one saved.
TEST_F(PageCommandsTest, SaveDialogsStartInTheDownloadFolderThenInTheLastOneChosen)
{
    load_sample();
    pane->exec(BrowserCommand::SaveAs); // cancelled: nothing to remember
    ScratchFolder folder;
    dialogs->save_answers.push_back(SaveTarget{folder.file("page.mht"), SaveFormat::CompletePage});
    pane->exec(BrowserCommand::SaveAs);
    ASSERT_TRUE(wait_saved(folder, "page.mht"));
    pane->exec(BrowserCommand::SaveAs);

    const GCharPtr working_folder(g_get_current_dir());
    ASSERT_EQ(dialogs->folders_asked.size(), 3u);
    EXPECT_EQ(dialogs->folders_asked[0], default_save_folder());
    // The start folder must not depend on the process's current directory.
    EXPECT_NE(dialogs->folders_asked[0], working_folder.get());
    EXPECT_EQ(dialogs->folders_asked[1], default_save_folder());
    EXPECT_EQ(dialogs->folders_asked[2], folder.path());
}

TEST_F(PageCommandsTest, WithoutADocumentTheCommandsDoNothing)
{
    // The raw command numbers 6 to 9 are sent before any page is loaded. The checks below require
    // that no save, page setup or print dialog and no preview follow.
    for (int command : {6, 7, 8, 9})
        pane->exec(command);
    test::run_loop_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(dialogs->suggested_save_names.empty());
    EXPECT_EQ(dialogs->page_setups_asked, 0);
    EXPECT_EQ(dialogs->prints_asked, 0);
    EXPECT_EQ(engine->preview_count(), 0u);
}

TEST_F(PageCommandsTest, PrintUsesThePageSetupChosenInPageSetup)
{
    load_sample();
    // This becomes the answer to the Page Setup dialog, and the later Print must use it without
    // being given it again.
    auto a5_landscape = Gtk::PageSetup::create();
    a5_landscape->set_paper_size(Gtk::PaperSize(GTK_PAPER_NAME_A5));
    a5_landscape->set_orientation(Gtk::PAGE_ORIENTATION_LANDSCAPE);
    dialogs->page_setup_answer = a5_landscape;
    pane->exec(BrowserCommand::PageSetup);
    EXPECT_EQ(dialogs->page_setups_asked, 1);

    ScratchFolder folder;
    ASSERT_TRUE(print_to(folder.file("out.pdf")));
    const PdfFacts pdf = read_pdf(folder.file("out.pdf"));
    // A5 is 148 x 210 mm: 419.5 x 595.3 points, here the long side across.
    EXPECT_NEAR(pdf.width, 595.3, 2.0);
    EXPECT_NEAR(pdf.height, 419.5, 2.0);
    EXPECT_NE(pdf.text.find("MHTML probe text"), std::string::npos);
}

TEST_F(PageCommandsTest, PrintPreviewShowsEveryPageAndRemovesItsFileWhenClosed)
{
    std::string long_page = "<title>长</title>";
    // About 400 paragraphs make the preview run past 5 pages, so lazy drawing can be seen.
    for (int i = 0; i < 400; ++i)
        long_page += "<p>line " + std::to_string(i) + "</p>";
    server.add_page("/long", long_page);
    ASSERT_TRUE(load(server.url("/long")));

    pane->exec(BrowserCommand::PrintPreview);
    // The preview opens asynchronously and may take up to 30 s.
    ASSERT_TRUE(test::wait_until([&] { return engine->preview_count() == 1; }, std::chrono::seconds(30)));
    PrintPreviewWindow* preview = open_preview();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->loaded());
    // The path is kept so that the file's removal can be checked after the window closes.
    const std::string pdf = preview->pdf_path();
    EXPECT_TRUE(test::file_exists(pdf));
    EXPECT_EQ(preview->page_count(), read_pdf(pdf).pages);
    EXPECT_GT(preview->page_count(), 5);
    EXPECT_EQ(preview->page_label().get_text(), "第 1 页，共 " + std::to_string(preview->page_count()) + " 页");
    // Pages are drawn lazily, so at least one must be drawn before the count is compared with the
    // total.
    ASSERT_TRUE(test::wait_until([&] { return preview->rendered_pages() > 0; }));
    // Only what is in view is drawn.
    EXPECT_LT(preview->rendered_pages(), preview->page_count());

    preview->show_page(2);
    EXPECT_EQ(preview->current_page(), 2);
    preview->set_zoom(2.0);
    EXPECT_DOUBLE_EQ(preview->zoom(), 2.0);

    // Closing through the button must both drop the engine's preview count to 0 and delete the
    // temporary PDF.
    preview->close_button().clicked();
    ASSERT_TRUE(test::wait_until([&] { return engine->preview_count() == 0; }));
    EXPECT_FALSE(test::file_exists(pdf));
}

TEST_F(PageCommandsTest, PrintToAFileProposesTheTitleInTheSaveFolder)
{
    load_sample();
    ScratchFolder folder;
    dialogs->save_answers.push_back(SaveTarget{folder.file("page.mht"), SaveFormat::CompletePage});
    // The SaveAs sets this run's last-chosen folder; the Print below gives no output URI, so the
    // engine picks the file.
    pane->exec(BrowserCommand::SaveAs);
    ASSERT_TRUE(wait_saved(folder, "page.mht"));

    // The user picks the file printer and keeps the file name proposed.
    auto settings = Gtk::PrintSettings::create();
    settings->set_printer(file_printer_name());
    settings->set(GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    dialogs->print_settings = settings;
    pane->exec(BrowserCommand::Print);
    // The expected file is the sanitized title ("/" replaced by "_") plus .pdf, placed in the
    // folder chosen by the SaveAs.
    const std::string pdf = folder.file("保存 测试_页.pdf");
    ASSERT_TRUE(test::wait_until([&] { return read_pdf(pdf).pages == 1; }, std::chrono::seconds(20)));
    EXPECT_NE(read_pdf(pdf).text.find("MHTML probe text"), std::string::npos);
}

// Long documents leave their sections unlaid until they come into view
// (content-visibility: auto), holding each one's place with a guessed height.
TEST_F(PageCommandsTest, PrintAndPreviewHoldEverySectionOfThePageNotOnlyWhatIsOnScreen)
{
    // Eight sections of 40 lines each, with 5000px placeholders, make the page far longer than the
    // view, so most sections are never laid out on screen.
    constexpr int sections = 8;
    std::string html = "<title>分节</title><style>section{content-visibility:auto;"
                       "contain-intrinsic-size:1px auto 5000px}</style>";
    for (int i = 0; i < sections; ++i) {
        html += "<section><h2>section-" + std::to_string(i) + " begins</h2>";
        for (int line = 0; line < 40; ++line)
            html += "<p>line " + std::to_string(line) + "</p>";
        html += "<p>section-" + std::to_string(i) + " ends</p></section>";
    }
    server.add_page("/sections", html);
    ASSERT_TRUE(load(server.url("/sections")));

    ScratchFolder folder;
    // Both the printed file and the preview's PDF are checked by the same loop.
    ASSERT_TRUE(print_to(folder.file("out.pdf")));
    pane->exec(BrowserCommand::PrintPreview);
    ASSERT_TRUE(test::wait_until([&] { return engine->preview_count() == 1; }, std::chrono::seconds(30)));
    ASSERT_NE(open_preview(), nullptr);

    for (const std::string& pdf : {folder.file("out.pdf"), open_preview()->pdf_path()}) {
        SCOPED_TRACE(pdf);
        const std::vector<std::string> pages = pdf_page_texts(pdf);
        ASSERT_GT(pages.size(), 2u);
        std::string all;
        std::vector<std::size_t> blank;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            // A page without "line" counts as blank; its number is recorded 1-based for the
            // failure message.
            if (pages[i].find("line") == std::string::npos)
                blank.push_back(i + 1);
            all += pages[i];
        }
        EXPECT_EQ(blank, std::vector<std::size_t>{}) << "of " << pages.size() << " pages";
        for (int i = 0; i < sections; ++i) {
            EXPECT_NE(all.find("section-" + std::to_string(i) + " begins"), std::string::npos) << i;
            EXPECT_NE(all.find("section-" + std::to_string(i) + " ends"), std::string::npos) << i;
        }
        // The last section's end marker must be on the final page, so nothing after it is cut off
        // or padded with empty pages.
        EXPECT_NE(pages.back().find("section-" + std::to_string(sections - 1) + " ends"), std::string::npos);
    }
    // On screen the page stays as it made itself.
    EXPECT_EQ(probe::evaluate(*pane, "getComputedStyle(document.querySelector('section')).contentVisibility"),
              "auto");
}

} // namespace
} // namespace vesko
