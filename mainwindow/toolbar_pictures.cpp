/*
 * Maps each toolbar picture to its pair of compiled-in XPM arrays, grey and hot, and decodes the
 * requested one into a pixbuf. xpm_of picks the pair, and toolbar_picture chooses a version and
 * decodes it on every call, returning an empty pointer for None.
 */
#include "mainwindow/toolbar_pictures.h"

// The pictures are kept as XPM source, 16 colours each, and compiled in.
#include "data/toolbar/back.xpm"
#include "data/toolbar/back_hot.xpm"
#include "data/toolbar/font.xpm"
#include "data/toolbar/font_hot.xpm"
#include "data/toolbar/forward.xpm"
#include "data/toolbar/forward_hot.xpm"
#include "data/toolbar/home.xpm"
#include "data/toolbar/home_hot.xpm"
#include "data/toolbar/print.xpm"
#include "data/toolbar/print_hot.xpm"
#include "data/toolbar/refresh.xpm"
#include "data/toolbar/refresh_hot.xpm"
#include "data/toolbar/stop.xpm"
#include "data/toolbar/stop_hot.xpm"

namespace vesko {

namespace {

// Both pointers are null together for None; otherwise both are set.
struct Picture {
    const char* const* normal;
    const char* const* hot;
};

Picture xpm_of(description::ToolbarPicture picture)
{
    using description::ToolbarPicture;
    switch (picture) {
    case ToolbarPicture::Back: return {back_xpm, back_hot_xpm};
    case ToolbarPicture::Forward: return {forward_xpm, forward_hot_xpm};
    case ToolbarPicture::Stop: return {stop_xpm, stop_hot_xpm};
    case ToolbarPicture::Refresh: return {refresh_xpm, refresh_hot_xpm};
    case ToolbarPicture::Home: return {home_xpm, home_hot_xpm};
    case ToolbarPicture::Print: return {print_xpm, print_hot_xpm};
    case ToolbarPicture::Font: return {font_xpm, font_hot_xpm};
    // None, or any value outside the listed cases, falls through to the null pair below.
    case ToolbarPicture::None: break;
    }
    return {nullptr, nullptr};
}

} // namespace

Glib::RefPtr<Gdk::Pixbuf> toolbar_picture(description::ToolbarPicture picture, bool hot)
{
    const Picture p = xpm_of(picture);
    // Testing only normal is enough, because each case sets both pointers or neither.
    if (!p.normal)
        return {};
    return Gdk::Pixbuf::create_from_xpm_data(hot ? p.hot : p.normal);
}

} // namespace vesko
