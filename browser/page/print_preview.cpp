/*
 * Builds the preview window: a button bar above a scrolled column with one drawing area per PDF
 * page. Each area's size is its page's size in points times the zoom, and Poppler renders the page
 * when GTK draws that area. Both show_page and scrolling set m_current, and update_label then
 * refreshes the labels and whether Previous and Next can be used. The PDF file is removed in the
 * destructor.
 */
#include "browser/page/print_preview.h"

#include "browser/page/poppler_library.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/accelgroup.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/drawingarea.h>
#include <gdkmm/screen.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cmath>

namespace vesko {

namespace {
// Zoom buttons multiply or divide by zoom_step within these limits: from 0.75, zooming out gives
// 0.6, 0.48, 0.384, 0.3072, then 0.25 instead of 0.24576.
constexpr double min_zoom = 0.25;
constexpr double max_zoom = 4.0;
constexpr double zoom_step = 1.25;
// Points (1/72 in) to pixels at 100 %.
constexpr double pixels_per_point = 96.0 / 72.0;
// A page across at three quarters of its size, as tall as the screen allows.
constexpr double initial_zoom = 0.75;
constexpr int default_width = 720;
constexpr int tallest_default_height = 800;
constexpr int shortest_default_height = 300;
constexpr int screen_height_kept_free = 80; // for the desktop's panels
} // namespace

PrintPreviewWindow::PrintPreviewWindow(Gtk::Window* parent, std::string pdf_path, std::function<void()> print)
    : m_path(std::move(pdf_path)), m_print_again(std::move(print)), m_zoom(initial_zoom)
{
    set_title("打印预览");
    // Screen height less the panels, at most 800 and at least 300: a 768-pixel screen gives 688, a
    // 1080-pixel one 800.
    int height = tallest_default_height;
    if (auto screen = Gdk::Screen::get_default())
        height = std::min(height, screen->get_height() - screen_height_kept_free);
    set_default_size(default_width, std::max(height, shortest_default_height));
    if (parent)
        set_transient_for(*parent);
    property_destroy_with_parent() = true;

    // A file that cannot be read leaves no document; the window says so.
    m_poppler = poppler_library();
    // page_count, resize_pages and draw_page use the library only when a document exists.
    if (const GCharPtr uri{g_filename_to_uri(m_path.c_str(), nullptr, nullptr)}; uri && m_poppler)
        m_document = GObjectPtr<PopplerDocument>::adopt(m_poppler->document_new_from_file(uri.get(), nullptr, nullptr));

    build_bar();
    build_page_area();
    m_layout.pack_start(m_bar, Gtk::PACK_SHRINK);
    m_layout.pack_start(m_scroller, Gtk::PACK_EXPAND_WIDGET);
    add(m_layout);
    update_label();
    show_all_children();
}

void PrintPreviewWindow::build_bar()
{
    m_bar.set_border_width(4);
    m_bar.pack_start(m_previous, Gtk::PACK_SHRINK);
    m_bar.pack_start(m_next, Gtk::PACK_SHRINK);
    m_bar.pack_start(m_page_label, Gtk::PACK_SHRINK, 8);
    m_bar.pack_start(m_zoom_out, Gtk::PACK_SHRINK);
    m_bar.pack_start(m_zoom_label, Gtk::PACK_SHRINK);
    m_bar.pack_start(m_zoom_in, Gtk::PACK_SHRINK);
    m_bar.pack_end(m_close, Gtk::PACK_SHRINK);
    m_bar.pack_end(m_print, Gtk::PACK_SHRINK);

    m_previous.signal_clicked().connect([this] { show_page(m_current - 1); });
    m_next.signal_clicked().connect([this] { show_page(m_current + 1); });
    m_zoom_in.signal_clicked().connect([this] { set_zoom(m_zoom * zoom_step); });
    m_zoom_out.signal_clicked().connect([this] { set_zoom(m_zoom / zoom_step); });
    m_print.signal_clicked().connect([this] {
        if (m_print_again)
            m_print_again();
    });
    m_close.signal_clicked().connect([this] { close(); });
    // Esc closes the preview, as it closes other windows of the kind.
    auto keys = Gtk::AccelGroup::create();
    add_accel_group(keys);
    m_close.add_accelerator("clicked", keys, GDK_KEY_Escape, Gdk::ModifierType(0), Gtk::AccelFlags(0));
}

void PrintPreviewWindow::build_page_area()
{
    m_scroller.add(m_pages);
    m_pages.set_border_width(12);
    m_pages.set_halign(Gtk::ALIGN_CENTER);
    m_scroller.get_vadjustment()->signal_value_changed().connect(sigc::mem_fun(*this, &PrintPreviewWindow::on_scrolled));
    // With no document, no page areas are made, so m_page_widgets stays empty and resizing and
    // scrolling find nothing to do.
    if (!m_document) {
        auto* message = Gtk::manage(new Gtk::Label("无法显示打印预览：打印的文件无法读取。"));
        m_pages.pack_start(*message, Gtk::PACK_SHRINK);
        for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&m_previous, &m_next, &m_zoom_in, &m_zoom_out})
            w->set_sensitive(false);
        return;
    }
    for (int i = 0; i < page_count(); ++i) {
        auto* area = Gtk::manage(new Gtk::DrawingArea());
        area->signal_draw().connect([this, i](const Cairo::RefPtr<Cairo::Context>& cr) { return draw_page(cr, i); });
        m_pages.pack_start(*area, Gtk::PACK_SHRINK);
        m_page_widgets.push_back(area);
    }
    resize_pages();
}

PrintPreviewWindow::~PrintPreviewWindow()
{
    // The PDF is deleted even when it could not be read.
    if (!m_path.empty())
        g_unlink(m_path.c_str());
}

int PrintPreviewWindow::page_count() const
{
    return m_document ? m_poppler->document_get_n_pages(m_document.get()) : 0;
}

void PrintPreviewWindow::show_page(int index)
{
    // With no document page_count is 0, so every index is rejected.
    if (index < 0 || index >= page_count())
        return;
    m_current = index;
    // Scroll the page's top into view; drawing follows.
    Gtk::Widget* page = m_page_widgets[static_cast<std::size_t>(index)];
    int x = 0;
    int y = 0;
    // Setting the value fires on_scrolled, whose one-pixel tolerance keeps this page current.
    if (page->translate_coordinates(m_pages, 0, 0, x, y))
        m_scroller.get_vadjustment()->set_value(y);
    update_label();
}

void PrintPreviewWindow::set_zoom(double zoom)
{
    m_zoom = std::clamp(zoom, min_zoom, max_zoom);
    resize_pages();
    update_label();
}

void PrintPreviewWindow::resize_pages()
{
    for (int i = 0; i < static_cast<int>(m_page_widgets.size()); ++i) {
        // A page Poppler cannot return gets a 0 × 0 size request.
        const auto page = GObjectPtr<PopplerPage>::adopt(m_poppler->document_get_page(m_document.get(), i));
        double w = 0;
        double h = 0;
        if (page)
            m_poppler->page_get_size(page.get(), &w, &h);
        m_page_widgets[static_cast<std::size_t>(i)]->set_size_request(
            static_cast<int>(std::lround(w * pixels_per_point * m_zoom)),
            static_cast<int>(std::lround(h * pixels_per_point * m_zoom)));
    }
}

bool PrintPreviewWindow::draw_page(const Cairo::RefPtr<Cairo::Context>& cr, int index)
{
    const auto page = GObjectPtr<PopplerPage>::adopt(m_poppler->document_get_page(m_document.get(), index));
    if (!page)
        return true;
    ++m_rendered;
    // At the initial zoom, one point is one pixel: an A4 page of 595 × 842 points is drawn as 595
    // × 842 pixels.
    const double scale = pixels_per_point * m_zoom;
    double w = 0;
    double h = 0;
    m_poppler->page_get_size(page.get(), &w, &h);
    cr->set_source_rgb(1, 1, 1);
    cr->rectangle(0, 0, w * scale, h * scale);
    cr->fill();
    cr->save();
    cr->scale(scale, scale);
    m_poppler->page_render(page.get(), cr->cobj());
    cr->restore();
    cr->set_source_rgb(0.5, 0.5, 0.5);
    cr->set_line_width(1);
    // Offset by half a pixel so the one-pixel border covers whole pixels inside the area.
    cr->rectangle(0.5, 0.5, w * scale - 1, h * scale - 1);
    cr->stroke();
    return true;
}

void PrintPreviewWindow::on_scrolled()
{
    // The page whose area holds the top of the view is the current one.
    const double top = m_scroller.get_vadjustment()->get_value();
    // Searched from the last page up: the first whose top is at or above the view's top plus one
    // pixel is current. With pages at 12 and 1100 and the view at 500, page 0 is chosen; if no
    // page qualifies, m_current stays as it was.
    for (int i = static_cast<int>(m_page_widgets.size()) - 1; i >= 0; --i) {
        int x = 0;
        int y = 0;
        if (m_page_widgets[static_cast<std::size_t>(i)]->translate_coordinates(m_pages, 0, 0, x, y) && y <= top + 1) {
            if (m_current != i) {
                m_current = i;
                update_label();
            }
            return;
        }
    }
}

void PrintPreviewWindow::update_label()
{
    const int count = page_count();
    m_page_label.set_text(count > 0 ? "第 " + std::to_string(m_current + 1) + " 页，共 " + std::to_string(count) + " 页"
                                    : "没有可显示的页");
    // Rounded to a whole percentage: 0.9375, one zoom-in from 0.75, reads 94 %.
    m_zoom_label.set_text(std::to_string(static_cast<int>(std::lround(m_zoom * 100))) + " %");
    m_previous.set_sensitive(m_current > 0);
    m_next.set_sensitive(m_current + 1 < count);
}

std::string file_printer_name()
{
    // Looked up in GTK's own translation domain, so it matches the printer name GTK gives under
    // the current locale.
    return g_dgettext("gtk30", "Print to File");
}

} // namespace vesko
