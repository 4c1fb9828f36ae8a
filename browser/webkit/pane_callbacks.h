#pragma once

// Internal to the pane's sources: running a member from the engine's C
// callbacks.

#include <glib.h>

#include <exception>

namespace vesko {

// Runs a member from a C callback without letting an exception unwind into GLib.
template <class F>
void guarded(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        g_warning("browser pane handler: %s", e.what());
    } catch (...) {
        g_warning("browser pane handler: unknown exception");
    }
}

} // namespace vesko
