#pragma once

// Internal to browser/: whether this machine has a GPU that draws, read from
// the kernel's description of its render nodes.

#include <string>
#include <vector>

namespace vesko {

// One DRM render node (/dev/dri/renderD*) as the kernel describes it.
struct RenderNode {
    std::string driver;      // kernel driver, e.g. "i915", "amdgpu", "virtio_gpu", "vgem"
    bool usable = false;     // the device file can be opened for reading and writing
    bool virtio_3d = false;  // virtio_gpu only: the host offers 3D (virgl)
};

// True when one of the nodes is a GPU that can draw. Without one, the graphics
// library draws in software (llvmpipe), and the engine's accelerated path then
// only costs: on a two-core machine under Xvfb the first frame came 0.4-0.5 s
// after the page's onload instead of right after it, and the page's process
// took some 60 MiB more.
bool has_drawing_gpu(const std::vector<RenderNode>& nodes);

// How the engine draws for the whole run, decided by whether the machine has a
// GPU that draws.
struct RenderChoice {
    // Pages may be composited by the GPU (the engine decides per page); else never.
    bool accelerated = true;
    // The window shows the page's frames through the engine's DMA-BUF renderer.
    // Without a GPU it only costs: at the first view it sets up EGL and
    // compiles GL shaders in software in the window's process, before the page
    // is even asked for (some 30-40 ms of CPU there, and the page asked for and
    // ready 0.1-0.15 s later on a loaded two-core machine). Off, frames come
    // through shared memory, as they do anyway when nothing is accelerated.
    bool dmabuf_renderer = true;
    // GTK's overlay scrollbars; see apply_engine_render_policy().
    bool overlay_scrollbars = true;

    bool operator==(const RenderChoice&) const = default;
};

RenderChoice render_choice(bool drawing_gpu);

// The render nodes of this machine, read from /dev/dri and /sys/class/drm.
std::vector<RenderNode> machine_render_nodes();

// Whether this machine has a GPU that draws; looked at once per run.
bool machine_has_drawing_gpu();

} // namespace vesko
