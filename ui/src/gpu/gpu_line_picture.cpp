// Thin-line meshes drawn into pixels on the processor, for a stand-in's
// first picture (see gpu_line_picture.hpp).
#include "zendral_ui/gpu/gpu_line_picture.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace zendral_ui::gpu {

namespace {

constexpr int kMaxSide = 16'384;
constexpr std::size_t kSegmentBytes = 2 * kLineStride;
constexpr std::size_t kGrain = 8192; // elements per task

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

// The picture is drawn band by band of rows, each band on one core with
// the elements that reach it in mesh order, so that a later element simply
// overwrites an earlier one, as the pipelines' blending of opaque colours
// leaves them. A band fits in the cache, where writing pixels in mesh order
// straight across the picture would miss it at nearly every pixel.
constexpr int kBandRows = 16;

// Rows [lo, hi) of the target, in GL's count from the bottom.
struct Rows {
    int lo = 0;
    int hi = 0;
};

void put(std::uint8_t* pixels, const PixelRect& r, std::size_t col, std::size_t row,
         std::uint32_t rgba) {
    std::memcpy(pixels + 4 * (row * static_cast<std::size_t>(r.width) + col), &rgba, 4);
}

// Within this many pixels of the target's origin, a segment's walk is
// exact to far less than a pixel, and the rows and columns it reaches can be
// told from its ends.
constexpr double kNear = 16'777'216.0;

bool near(WindowPoint a, WindowPoint b) {
    return std::max({std::abs(a.x), std::abs(a.y), std::abs(b.x), std::abs(b.y)}) <= kNear;
}

// The rows a segment from `a` to `b` may light, at least (a row more each
// side than its ends reach, for rounding); empty when it lights none.
Rows segment_rows(const PixelRect& r, WindowPoint a, WindowPoint b) {
    if (!(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y)))
        return {};
    // Far away, the rows the walk computes may stray from its ends by more
    // than a row: such a segment is offered every row.
    if (!near(a, b)) return {r.y, r.y + r.height};
    const double lo = std::max(std::floor(std::min(a.y, b.y)) - 1.0, static_cast<double>(r.y));
    const double hi =
        std::min(std::floor(std::max(a.y, b.y)) + 2.0, static_cast<double>(r.y + r.height));
    if (!(lo < hi)) return {};
    return {static_cast<int>(lo), static_cast<int>(hi)};
}

// One pixel per column a mostly horizontal segment crosses (per row for a
// mostly vertical one): the pixels whose centre column lies in [a, b), at
// the row the segment passes that centre; only those in the rows `band`.
// A segment of no length draws nothing, as in GL.
void draw_segment(std::uint8_t* pixels, const PixelRect& r, Rows band, WindowPoint a, WindowPoint b,
                  std::uint32_t rgba) {
    if (!(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y)))
        return;
    const bool along_x = std::abs(b.x - a.x) >= std::abs(b.y - a.y);
    if (!along_x) { // the same walk with the axes swapped
        std::swap(a.x, a.y);
        std::swap(b.x, b.y);
    }
    if (a.x == b.x) return;
    if (a.x > b.x) std::swap(a, b);
    // Along x the band bounds the minor axis, else the major one.
    const int major_lo = along_x ? r.x : band.lo;
    const int major_hi = along_x ? r.x + r.width : band.hi;
    const int minor_lo = along_x ? band.lo : r.x;
    const int minor_hi = along_x ? band.hi : r.x + r.width;
    // Clamped before the cast, so far points never overflow an int.
    double lo = std::max(std::ceil(a.x - 0.5), static_cast<double>(major_lo));
    double hi = std::min(std::ceil(b.x - 0.5), static_cast<double>(major_hi));
    if (!(lo < hi)) return;
    const double slope = (b.y - a.y) / (b.x - a.x);
    if (along_x && slope != 0.0 && near(a, b)) {
        // The columns where the segment is within a row of the band; each
        // pixel is still tested below, so this only skips columns.
        const double at_lo = a.x + (band.lo - 1.0 - a.y) / slope;
        const double at_hi = a.x + (band.hi + 1.0 - a.y) / slope;
        lo = std::max(lo, std::floor(std::min(at_lo, at_hi)) - 1.0);
        hi = std::min(hi, std::ceil(std::max(at_lo, at_hi)) + 1.0);
        if (!(lo < hi)) return;
    }
    const int end = static_cast<int>(hi);
    for (int i = static_cast<int>(lo); i < end; ++i) {
        const double m = std::floor(a.y + (i + 0.5 - a.x) * slope);
        if (!(m >= minor_lo && m < minor_hi)) continue;
        const int n = static_cast<int>(m);
        const int col = along_x ? i : n;
        const int row = along_x ? n : i;
        put(pixels, r, static_cast<std::size_t>(col - r.x), static_cast<std::size_t>(row - r.y),
            rgba);
    }
}

// The rows a square centred on `c`, `side` pixels wide, lights.
Rows square_rows(const PixelRect& r, WindowPoint c, double side) {
    if (!(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(side) && side > 0.0)) return {};
    const double h = side / 2.0;
    const double lo = std::max(std::ceil(c.y - h - 0.5), static_cast<double>(r.y));
    const double hi = std::min(std::ceil(c.y + h - 0.5), static_cast<double>(r.y + r.height));
    if (!(lo < hi)) return {};
    return {static_cast<int>(lo), static_cast<int>(hi)};
}

// A square centred on `c`, `side` pixels wide: the pixels whose centres lie
// in it, as the quad pipeline fills the two triangles of a speck; only those
// in the rows `band`.
void draw_square(std::uint8_t* pixels, const PixelRect& r, Rows band, WindowPoint c, double side,
                 std::uint32_t rgba) {
    const Rows rows = square_rows(r, c, side);
    const int y_lo = std::max(rows.lo, band.lo);
    const int y_hi = std::min(rows.hi, band.hi);
    if (!(y_lo < y_hi)) return;
    const double h = side / 2.0;
    const double x_lo = std::max(std::ceil(c.x - h - 0.5), static_cast<double>(r.x));
    const double x_hi = std::min(std::ceil(c.x + h - 0.5), static_cast<double>(r.x + r.width));
    if (!(x_lo < x_hi)) return;
    for (int j = y_lo; j < y_hi; ++j) {
        for (int i = static_cast<int>(x_lo); i < static_cast<int>(x_hi); ++i) {
            put(pixels, r, static_cast<std::size_t>(i - r.x), static_cast<std::size_t>(j - r.y),
                rgba);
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

// An element as a band draws it: a segment's two mesh points, or a quad's
// centre and width.
struct Placed {
    std::array<float, 4> at{};
    std::uint32_t rgba = 0;
    std::uint32_t quad = 0;
};

// The elements that reach each band, in drawing order, as one array of
// their numbers with each band's part after the one before. When the
// elements reach so many bands each that the array would outgrow the mesh
// (long lines across the picture), none is made and each band looks at
// every element of the mesh instead. (Copies of the elements in place of
// their numbers would let a band read them in a row, but writing that much
// fresh memory costs more than it saves.)
struct BandLists {
    std::unique_ptr<std::uint32_t[]> elements; // every one written by `band_lists`
    std::vector<std::size_t> start;            // band k: [start[k], start[k + 1])
    bool scan = false;
};

constexpr std::size_t kMostReachPerElement = 4;

// Each element's first band and last band + 1.
using Reach = std::span<const std::array<std::uint16_t, 2>>;

BandLists band_lists(Reach reach, std::size_t bands) {
    BandLists out;
    const std::size_t n = reach.size();
    if (n >= std::numeric_limits<std::uint32_t>::max()) {
        out.scan = true;
        return out;
    }
    // Counted per piece of the elements, then placed at the piece's place in
    // each band, so that every band keeps the elements' order.
    const std::size_t piece = std::max<std::size_t>(kGrain, (n + 255) / 256);
    const std::size_t pieces = (n + piece - 1) / piece;
    std::vector<std::size_t> at(pieces * bands, 0);
    tbb::parallel_for(std::size_t{0}, pieces, [&](std::size_t p) {
        std::size_t* count = at.data() + p * bands;
        for (std::size_t e = p * piece, end = std::min(n, e + piece); e < end; ++e) {
            for (std::size_t k = reach[e][0]; k < reach[e][1]; ++k) ++count[k];
        }
    });
    std::size_t total = 0;
    out.start.resize(bands + 1);
    for (std::size_t k = 0; k < bands; ++k) {
        out.start[k] = total;
        for (std::size_t p = 0; p < pieces; ++p) {
            const std::size_t c = at[p * bands + k];
            at[p * bands + k] = total;
            total += c;
        }
    }
    out.start[bands] = total;
    if (total > kMostReachPerElement * n + bands) {
        out.scan = true;
        return out;
    }
    // Left unset until the pieces write it, so that the fresh memory is
    // first touched on every core rather than cleared on this one.
    out.elements = std::make_unique_for_overwrite<std::uint32_t[]>(total);
    tbb::parallel_for(std::size_t{0}, pieces, [&](std::size_t p) {
        std::size_t* next = at.data() + p * bands;
        for (std::size_t e = p * piece, end = std::min(n, e + piece); e < end; ++e) {
            for (std::size_t k = reach[e][0]; k < reach[e][1]; ++k) {
                out.elements[next[k]++] = static_cast<std::uint32_t>(e);
            }
        }
    });
    return out;
}

// How many elements ahead of the one drawn a band asks for the mesh bytes of
// the next: its elements lie apart in the mesh, each a miss of the cache.
constexpr std::size_t kAhead = 16;

// Calls `f` with each element that reaches band `k`, in drawing order;
// `fetch` is told of the ones to come.
template <class Place, class Fetch, class F>
void for_band(const BandLists& lists, Reach reach, std::size_t k, const Place& place,
              const Fetch& fetch, F&& f) {
    if (!lists.scan) {
        const std::size_t end = lists.start[k + 1];
        for (std::size_t i = lists.start[k]; i < end; ++i) {
            if (i + kAhead < end) fetch(lists.elements[i + kAhead]);
            f(place(lists.elements[i]));
        }
        return;
    }
    for (std::size_t e = 0; e < reach.size(); ++e) {
        if (reach[e][0] <= k && k < reach[e][1]) f(place(e));
    }
}

} // namespace

std::optional<LinePixels> line_picture(const MeshData& mesh, const std::array<float, 20>& view,
                                       PixelRect rect) {
    // Without fills and cuts the pipelines draw every line, then every quad.
    if (!mesh.fills.empty() || !mesh.cuts.empty()) return std::nullopt;
    if (view[3] > 0.5f || view[9] > 0.0f) return std::nullopt; // linear colour, dashes
    if (rect.width <= 0 || rect.height <= 0 || rect.width > kMaxSide || rect.height > kMaxSide)
        return std::nullopt;
    const std::size_t segments = mesh.lines.size() / kSegmentBytes;
    const std::size_t quads = mesh.quads.size() / kQuadStride;
    // Elements are numbered in drawing order: every segment, then every quad.
    const std::size_t elements = segments + quads;
    const double pixels_per_point = view[8];
    const auto place = [&](std::size_t e) {
        Placed p;
        if (e < segments) {
            const std::uint8_t* v = mesh.lines.data() + e * kSegmentBytes;
            p.at = {f32_at(v), f32_at(v + 4), f32_at(v + kLineStride), f32_at(v + kLineStride + 4)};
            p.rgba = u32_at(v + 8);
        } else {
            const std::uint8_t* v = mesh.quads.data() + (e - segments) * kQuadStride;
            p.at = {f32_at(v), f32_at(v + 4), f32_at(v + 20), 0.0f};
            p.rgba = u32_at(v + 16);
            p.quad = 1;
        }
        return p;
    };
    const auto fetch = [&](std::size_t e) {
        __builtin_prefetch(e < segments ? mesh.lines.data() + e * kSegmentBytes
                                        : mesh.quads.data() + (e - segments) * kQuadStride);
    };
    const auto segment_at = [&](const Placed& p, WindowPoint& a, WindowPoint& b) {
        a = window_of(view, p.at[0], p.at[1]);
        b = window_of(view, p.at[2], p.at[3]);
    };
    const auto quad_at = [&](const Placed& p, WindowPoint& c, double& side) {
        c = window_of(view, p.at[0], p.at[1]);
        side = p.at[2] * pixels_per_point;
    };

    // First the rows each element may light, and whether the pipelines would
    // draw it as this does.
    const auto bands = static_cast<std::size_t>((rect.height + kBandRows - 1) / kBandRows);
    // Every element's is written below (or the picture refused); unset
    // until then, for the same reason as the band lists.
    const auto reached = std::make_unique_for_overwrite<std::array<std::uint16_t, 2>[]>(elements);
    const Reach reach(reached.get(), elements);
    std::atomic<bool> refused{false};
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, elements, kGrain),
        [&](const tbb::blocked_range<std::size_t>& range) {
            for (std::size_t e = range.begin(); e != range.end(); ++e) {
                Rows rows;
                const Placed p = place(e);
                if (e < segments) {
                    const std::uint8_t* v = mesh.lines.data() + e * kSegmentBytes;
                    WindowPoint a, b;
                    segment_at(p, a, b);
                    // Alpha is the fourth byte, the high one as read here.
                    if (p.rgba != u32_at(v + kLineStride + 8) || (p.rgba >> 24) != 0xFF) {
                        refused.store(true, std::memory_order_relaxed);
                        return;
                    }
                    rows = segment_rows(rect, a, b);
                } else {
                    const std::uint8_t* v = mesh.quads.data() + (e - segments) * kQuadStride;
                    // Only squares, specks and points: both ends the same
                    // bytes (a point that is not a number is then skipped as
                    // a line's is).
                    WindowPoint c;
                    double side = 0.0;
                    quad_at(p, c, side);
                    if (std::memcmp(v, v + 8, 8) != 0 || (p.rgba >> 24) != 0xFF) {
                        refused.store(true, std::memory_order_relaxed);
                        return;
                    }
                    rows = square_rows(rect, c, side);
                }
                std::array<std::uint16_t, 2> band{0, 0};
                if (rows.lo < rows.hi) {
                    band = {static_cast<std::uint16_t>((rows.lo - rect.y) / kBandRows),
                            static_cast<std::uint16_t>((rows.hi - 1 - rect.y) / kBandRows + 1)};
                }
                reached[e] = band;
            }
        });
    if (refused.load()) return std::nullopt;

    // Then each band's elements, in order, and the band drawn.
    const auto row_bytes = static_cast<std::size_t>(rect.width) * 4;
    LinePixels pixels(row_bytes * static_cast<std::size_t>(rect.height));
    const BandLists lists = band_lists(reach, bands);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, bands, 1),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                          for (std::size_t k = r.begin(); k != r.end(); ++k) {
                              const int lo = rect.y + static_cast<int>(k) * kBandRows;
                              const Rows band{lo, std::min(lo + kBandRows, rect.y + rect.height)};
                              std::memset(pixels.data() +
                                              row_bytes * static_cast<std::size_t>(lo - rect.y),
                                          0, row_bytes * static_cast<std::size_t>(band.hi - lo));
                              for_band(lists, reach, k, place, fetch, [&](const Placed& p) {
                                  if (p.quad == 0) {
                                      WindowPoint a, b;
                                      segment_at(p, a, b);
                                      draw_segment(pixels.data(), rect, band, a, b, p.rgba);
                                  } else {
                                      WindowPoint c;
                                      double side = 0.0;
                                      quad_at(p, c, side);
                                      draw_square(pixels.data(), rect, band, c, side, p.rgba);
                                  }
                              });
                          }
                      });
    return pixels;
}

} // namespace zendral_ui::gpu
