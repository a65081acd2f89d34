// The picture of a mesh of thin lines drawn on the processor, on every core,
// for a canvas whose GL runs on the processor too.
//
// A rasteriser on the processor spends most of a large drawing's first frame
// setting up and binning its lines one by one on the calling thread. A
// stand-in's first picture needs none of that exactness: its lines are drawn
// here straight into pixels, one pixel per column (or row) they cross, in
// the pixel space the line pipeline maps the mesh into, and the picture is
// handed to GL whole. Lines later in the mesh lie over earlier ones, as the
// pipeline's blending of opaque colours leaves them. A frame that counts as
// settled never comes from here.
//
//   const std::array<float, 20> u = gpu::view_uniform(cb, w, h, ppp, linear);
//   if (auto pixels = gpu::line_picture(mesh, u, {x, y, width, height}))
//       glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA,
//                       GL_UNSIGNED_BYTE, pixels->data());
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "zendral_ui/gpu/gpu_mesh.hpp"

namespace zendral_ui::gpu {

// A rectangle of target pixels, counted from the bottom-left as GL counts
// them.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The bytes of a picture. Not a vector, which would clear them all on the
// calling thread before they are drawn: each band of rows is cleared by the
// core that draws it, which also takes the kernel's clearing of their fresh
// pages across the cores.
class LinePixels {
  public:
    explicit LinePixels(std::size_t size)
        : bytes_(std::make_unique_for_overwrite<std::uint8_t[]>(size)), size_(size) {}
    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }

  private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_ = 0;
};

// The premultiplied RGBA bytes of `rect` (rows from the bottom up, each
// `rect.width` pixels), clear where no line passes, with the lines of
// `mesh` drawn in the view uniform `view` (as `view_uniform` gives it), and
// its quads over them, which must be squares (specks and points). None when
// the picture could not be what the pipelines draw: the mesh holds fills or
// cuts, a quad that is not a square, a line or quad that is not opaque or a
// line not of one colour, the view writes linear colour or dashes, or the
// rectangle is empty or larger than 16,384 pixels either way.
std::optional<LinePixels> line_picture(const MeshData& mesh, const std::array<float, 20>& view,
                                       PixelRect rect);

} // namespace zendral_ui::gpu
