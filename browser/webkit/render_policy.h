#pragma once

// Internal to browser/: how the engine draws pages on this machine.

typedef struct _WebKitSettings WebKitSettings;

namespace vesko {

struct RenderChoice;

// What holds for every view of the run; called before the engine's first use.
// Without a GPU, page scrollbars are classic ones: overlay scrollbars fade in
// and out after every load and scroll, and each frame of that is painted by
// the CPU in the web process and copied to the window, for some 1-2 % of a
// core in the seconds after a page has loaded.
void apply_engine_render_policy();

// The part of it for a given choice (apply_engine_render_policy() gives the
// machine's).
void apply_engine_render_choice(const RenderChoice& choice);

// Sets the hardware acceleration policy of a view's settings for this machine:
// the engine's own choice where there is a GPU, never accelerated where there
// is none.
void apply_render_policy(WebKitSettings* settings);

} // namespace vesko
