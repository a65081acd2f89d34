// Display lists to pixels and PNG: the system's one raster output (PNG export,
// plot preview, the PNG plotter and the control channel's screenshots).
//
//   View v = View::fit(list.bounds, 800, 600, 0.05);
//   auto png = render_png(list, v, {1.0f, 0.0f, {33, 40, 48}, true});
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "zendral_color/color.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_render {

struct DisplayList;

namespace raster {

using zendral_geom::Bounds2;
using zendral_geom::Vec2;

inline constexpr std::uint32_t kMaxSide = 16384;      // render
inline constexpr std::uint32_t kMaxWindowSide = 8192; // View::of_window

struct View {
    Vec2 center;        // drawing point at the image centre
    double scale = 1.0; // pixels per drawing unit
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    // The bounds centred, scaled to fill the image less the margin fraction.
    static View fit(const Bounds2& bounds, std::uint32_t width, std::uint32_t height,
                    double margin);
    // The window exactly; a missing side follows the window's aspect, 1600
    // wide when neither is given; sides clamped to 16..8192.
    static View of_window(const Bounds2& window, std::optional<std::uint32_t> width,
                          std::optional<std::uint32_t> height);
};

struct RasterOptions {
    float line_px = 1.0f;      // base line width in pixels
    float lw_px_per_mm = 0.0f; // pixels per millimetre of lineweight; 0 ignores lineweights
    zendral_color::Rgb background{33, 40, 48};
    bool anti_alias = true;
};

// Straight (not premultiplied) 8-bit RGBA, rows top to bottom.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// None when a side is 0 or above kMaxSide.
std::optional<Image> render(const DisplayList& list, const View& view,
                            const RasterOptions& options);
// The image as PNG file bytes; none when `render` gives none or encoding fails.
std::optional<std::vector<std::uint8_t>> render_png(const DisplayList& list, const View& view,
                                                    const RasterOptions& options);

// The PNG file bytes `render_png` writes for the list of the pieces joined in
// order, painted a few pieces at a time so that the whole list is never held:
// `pieces` calls `paint` with each run of pieces in turn (a piece's
// primitives index its own points) and may drop them once it returns; false
// from it, like a failed paint, gives none. `polyline_boxes` holds the box of
// every polyline of all the pieces (see `polyline_boxes`), in any order: how
// many of them are far under a pixel decides, as for the joined list,
// whether those are painted as merged dots.
using PaintPieces = std::function<void(std::span<const DisplayList* const> pieces)>;
std::optional<std::vector<std::uint8_t>>
render_png_in_pieces(const View& view, const RasterOptions& options,
                     std::span<const Bounds2> polyline_boxes,
                     const std::function<bool(const PaintPieces& paint)>& pieces);
// Appends the box of the points of each polyline of `list`, in list order.
void polyline_boxes(const DisplayList& list, std::vector<Bounds2>& out);

// For tests and benchmarks: what painting costs, and switches back to painting
// each primitive on its own and whole, to compare pictures with.
namespace detail {
struct PaintCounts {
    std::uint64_t strokes = 0; // Cairo stroke calls since the program started
    std::uint64_t fills = 0;   // Cairo fill calls since the program started
    std::uint64_t sources = 0; // source patterns made since the program started
};
PaintCounts paint_counts();
// On by default: runs of polylines far smaller than a pixel are stroked together.
void set_merge_tiny(bool on);
// On by default: an opaque polyline is not stroked where every pixel it may
// touch already holds its colour (which leaves the picture as it is).
void set_skip_covered(bool on);
// The PNG file bytes `render_png` writes for a finished image, encoded
// alone; none when the image's size and bytes disagree.
std::optional<std::vector<std::uint8_t>> encode(const Image& img);
} // namespace detail

} // namespace raster
} // namespace zendral_render
