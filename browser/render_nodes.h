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

// The render nodes of this machine, read from /dev/dri and /sys/class/drm.
std::vector<RenderNode> machine_render_nodes();

// Whether this machine has a GPU that draws; looked at once per run.
bool machine_has_drawing_gpu();

} // namespace vesko
