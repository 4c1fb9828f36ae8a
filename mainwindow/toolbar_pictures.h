#pragma once

#include "mainwindow/window_description.h"

#include <gdkmm/pixbuf.h>

namespace vesko {

// A toolbar picture, normal (grey) or hot (colour); empty for None.
Glib::RefPtr<Gdk::Pixbuf> toolbar_picture(description::ToolbarPicture picture, bool hot);

} // namespace vesko
