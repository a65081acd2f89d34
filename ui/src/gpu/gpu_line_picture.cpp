// Thin-line meshes drawn into pixels on the processor, for a stand-in's
// first picture (see gpu_line_picture.hpp).
#include "zendral_ui/gpu/gpu_line_picture.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

namespace zendral_ui::gpu {

namespace {

constexpr int kMaxSide = 16'384;
constexpr std::size_t kSegmentBytes = 2 * kLineStride;
constexpr std::size_t kGrain = 8192; // segments per task

struct WindowPoint {
    double x = 0.0;
    double y = 0.0;
};

// Where the line pipeline's vertex stage puts a mesh point, in window pixels
// (y up, as GL counts rows); worked in floats as the stage works.
WindowPoint window_of(const std::array<float, 20>& v, float px, float py) {
    const float qx = v[12] * px + v[14] * py + v[16];
    const float qy = v[13] * px + v[15] * py + v[17];
    const float wx = (qx + v[0]) * v[2];
    const float wy = (qy + v[1]) * v[2];
    const float device_y = v[5] - wy; // device pixels run down
    return {static_cast<double>(v[4] + wx), static_cast<double>(v[7]) - device_y};
}

// Each cell holds the segment number plus one in its high half and that
// segment's colour in its low half, so that the largest value is the colour
// of the last segment drawn there: the cells can be written from every core
// in any order.
void put(std::uint64_t& cell, std::uint64_t value) {
    std::atomic_ref<std::uint64_t> a(cell);
    std::uint64_t seen = a.load(std::memory_order_relaxed);
    while (seen < value && !a.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {}
}

// One pixel per column a mostly horizontal segment crosses (per row for a
// mostly vertical one): the pixels whose centre column lies in [a, b), at
// the row the segment passes that centre. A segment of no length draws
// nothing, as in GL.
void draw_segment(std::vector<std::uint64_t>& cells, const PixelRect& r, WindowPoint a,
                  WindowPoint b, std::uint64_t value) {
    if (!(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y)))
        return;
    const bool along_x = std::abs(b.x - a.x) >= std::abs(b.y - a.y);
    if (!along_x) { // the same walk with the axes swapped
        std::swap(a.x, a.y);
        std::swap(b.x, b.y);
    }
    if (a.x == b.x) return;
    if (a.x > b.x) std::swap(a, b);
    const int major_lo = along_x ? r.x : r.y;
    const int major_n = along_x ? r.width : r.height;
    const int minor_lo = along_x ? r.y : r.x;
    const int minor_n = along_x ? r.height : r.width;
    // Clamped before the cast, so far points never overflow an int.
    const double lo = std::max(std::ceil(a.x - 0.5), static_cast<double>(major_lo));
    const double hi = std::min(std::ceil(b.x - 0.5), static_cast<double>(major_lo + major_n));
    if (!(lo < hi)) return;
    const double slope = (b.y - a.y) / (b.x - a.x);
    const int end = static_cast<int>(hi);
    for (int i = static_cast<int>(lo); i < end; ++i) {
        const double m = std::floor(a.y + (i + 0.5 - a.x) * slope) - minor_lo;
        if (!(m >= 0.0 && m < minor_n)) continue;
        const auto j = static_cast<std::size_t>(m);
        const auto k = static_cast<std::size_t>(i - major_lo);
        const std::size_t cell = along_x ? j * static_cast<std::size_t>(r.width) + k
                                         : k * static_cast<std::size_t>(r.width) + j;
        put(cells[cell], value);
    }
}

// A square centred on `c`, `side` pixels wide: the pixels whose centres lie
// in it, as the quad pipeline fills the two triangles of a speck.
void draw_square(std::vector<std::uint64_t>& cells, const PixelRect& r, WindowPoint c, double side,
                 std::uint64_t value) {
    if (!(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(side) && side > 0.0)) return;
    const double h = side / 2.0;
    const double x_lo = std::max(std::ceil(c.x - h - 0.5), static_cast<double>(r.x));
    const double x_hi = std::min(std::ceil(c.x + h - 0.5), static_cast<double>(r.x + r.width));
    const double y_lo = std::max(std::ceil(c.y - h - 0.5), static_cast<double>(r.y));
    const double y_hi = std::min(std::ceil(c.y + h - 0.5), static_cast<double>(r.y + r.height));
    if (!(x_lo < x_hi && y_lo < y_hi)) return;
    for (int j = static_cast<int>(y_lo); j < static_cast<int>(y_hi); ++j) {
        const std::size_t row =
            static_cast<std::size_t>(j - r.y) * static_cast<std::size_t>(r.width);
        for (int i = static_cast<int>(x_lo); i < static_cast<int>(x_hi); ++i) {
            put(cells[row + static_cast<std::size_t>(i - r.x)], value);
        }
    }
}

float f32_at(const std::uint8_t* p) {
    float v = 0.0f;
    std::memcpy(&v, p, 4);
    return v;
}

std::uint32_t u32_at(const std::uint8_t* p) {
    std::uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

std::optional<std::vector<std::uint8_t>>
line_picture(const MeshData& mesh, const std::array<float, 20>& view, PixelRect rect) {
    // Without fills and cuts the pipelines draw every line, then every quad.
    if (!mesh.fills.empty() || !mesh.cuts.empty()) return std::nullopt;
    if (view[3] > 0.5f || view[9] > 0.0f) return std::nullopt; // linear colour, dashes
    if (rect.width <= 0 || rect.height <= 0 || rect.width > kMaxSide || rect.height > kMaxSide)
        return std::nullopt;
    const std::size_t segments = mesh.lines.size() / kSegmentBytes;
    const std::size_t quads = mesh.quads.size() / kQuadStride;
    std::vector<std::uint64_t> cells(static_cast<std::size_t>(rect.width) *
                                     static_cast<std::size_t>(rect.height));
    std::atomic<bool> refused{false};
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, segments, kGrain),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                          for (std::size_t s = range.begin(); s != range.end(); ++s) {
                              const std::uint8_t* v = mesh.lines.data() + s * kSegmentBytes;
                              const std::uint32_t rgba = u32_at(v + 8);
                              // Alpha is the fourth byte, the high one as read here.
                              if (rgba != u32_at(v + kLineStride + 8) || (rgba >> 24) != 0xFF) {
                                  refused.store(true, std::memory_order_relaxed);
                                  return;
                              }
                              const WindowPoint a = window_of(view, f32_at(v), f32_at(v + 4));
                              const WindowPoint b = window_of(view, f32_at(v + kLineStride),
                                                              f32_at(v + kLineStride + 4));
                              draw_segment(cells, rect, a, b, (std::uint64_t{s} + 1) << 32 | rgba);
                          }
                      });
    // Quads are drawn after every line, so they come after every segment in
    // the cells' order.
    const double pixels_per_point = view[8];
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, quads, kGrain),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                          for (std::size_t q = range.begin(); q != range.end(); ++q) {
                              const std::uint8_t* v = mesh.quads.data() + q * kQuadStride;
                              const std::uint32_t rgba = u32_at(v + 16);
                              // Only squares, specks and points: both ends
                              // the same bytes (a point that is not a number
                              // is then skipped as a line's is).
                              if (std::memcmp(v, v + 8, 8) != 0 || (rgba >> 24) != 0xFF) {
                                  refused.store(true, std::memory_order_relaxed);
                                  return;
                              }
                              const double side = f32_at(v + 20) * pixels_per_point;
                              const std::uint64_t order = segments + q + 1;
                              draw_square(cells, rect, window_of(view, f32_at(v), f32_at(v + 4)),
                                          side, order << 32 | rgba);
                          }
                      });
    if (refused.load()) return std::nullopt;
    std::vector<std::uint8_t> pixels(cells.size() * 4);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, cells.size(), 1 << 16),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                          for (std::size_t i = range.begin(); i != range.end(); ++i) {
                              const auto rgba = static_cast<std::uint32_t>(cells[i]);
                              std::memcpy(pixels.data() + 4 * i, &rgba, 4);
                          }
                      });
    return pixels;
}

} // namespace zendral_ui::gpu
