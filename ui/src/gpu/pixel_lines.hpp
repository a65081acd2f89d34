// Draws the runs of one-pixel rectangles that `pixel_rects_as_lines` hands
// the renderer as GL lines, inside the toolkit's renderer pass: its blending
// stays as the toolkit set it, so a line blends exactly as the rectangle's
// shading would.
//
//   if (drawer.ready(whole_frame))
//       gpu::pixel_rects_as_lines(data, atlas, white_uv, drawer.ties(),
//                                 &gpu::PixelLineDrawer::draw, &drawer, 4);
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "gpu/frame_picture.hpp"

struct ImDrawList;
struct ImDrawCmd;

namespace zendral_ui::gpu {

class PixelLineDrawer {
  public:
    PixelLineDrawer() = default;
    PixelLineDrawer(const PixelLineDrawer&) = delete;
    PixelLineDrawer& operator=(const PixelLineDrawer&) = delete;
    // Its GL objects go with it: dropped while their context is current.
    ~PixelLineDrawer();

    // Whether it can draw in the current context. Its program is built, and
    // the GL's rule for pixel centres on an edge found by drawing a probe
    // into a corner of the bound framebuffer and reading it back, on the
    // first call that `may_start` (a frame about to clear that corner); a
    // context that cannot do either keeps the rectangles as they are.
    bool ready(bool may_start);
    // The GL's rule, once ready.
    const EdgeTies& ties() const { return ties_; }

    // The renderer's callback for a run; the command's data is the drawer.
    static void draw(const ImDrawList* list, const ImDrawCmd* cmd);

  private:
    void draw_run(const ImDrawList& list, const ImDrawCmd& cmd);
    bool start();
    std::optional<EdgeTies> probe_ties();

    bool tried_ = false;
    bool ready_ = false;
    EdgeTies ties_;
    std::uint32_t program_ = 0;
    std::uint32_t vao_ = 0;
    std::uint32_t buffer_ = 0;
    int size_at_ = -1; // the framebuffer size uniform
    std::vector<PixelLine> lines_;
    std::vector<std::uint8_t> vertices_;
};

} // namespace zendral_ui::gpu
