#pragma once

// The page's keys in the Main window: each names an action, which the
// window's one dispatcher runs as it runs a menu item's or a button's.

#include "browser/page_keys.h"
#include "mainwindow/window_description.h"

namespace vesko {

// What the key does in the Main window; none where it does nothing here
// (Ctrl+W closes separate windows only).
description::Action page_key_action(PageKey key);

} // namespace vesko
