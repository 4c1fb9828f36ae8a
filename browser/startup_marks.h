#pragma once

// The moments of the program's start-up, for the benchmark's own build
// (configured with VESKO_STARTUP_MARKS=ON, as scripts/bench does): each is
// written to standard error as "vesko-startup MICROSECONDS CPU STEP", the
// moment on the monotonic clock the benchmark's driver reads too, and the CPU
// time the marking process has spent so far (its threads together, in
// microseconds), so that the driver can tell where the time before the first
// frame goes, and how much of it was work rather than waiting. In every other
// build a mark is nothing at all.

#ifdef VESKO_STARTUP_MARKS
#include <glib.h>
#include <glib-object.h>

#include <cstdio>
#include <ctime>
#endif

namespace vesko {

#ifdef VESKO_STARTUP_MARKS
inline void startup_mark(const char* step)
{
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::fprintf(stderr, "vesko-startup %lld %lld %s\n", static_cast<long long>(g_get_monotonic_time()),
                 static_cast<long long>(cpu.tv_sec) * 1000000LL + cpu.tv_nsec / 1000, step);
}

// Marks the first time `object` (a widget) emits "draw".
inline void startup_mark_first_draw(gpointer object, const char* step)
{
    struct First {
        static gboolean drawn(gpointer widget, gpointer, gpointer step)
        {
            startup_mark(static_cast<const char*>(step));
            g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(&First::drawn), step);
            return FALSE;
        }
    };
    g_signal_connect(object, "draw", G_CALLBACK(&First::drawn), const_cast<char*>(step));
}
#else
inline void startup_mark(const char*) {}
inline void startup_mark_first_draw(void*, const char*) {}
#endif

} // namespace vesko
