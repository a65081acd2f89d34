#include "zendral_render/raster.hpp"

#include <cairo.h>
#include <libdeflate.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "zendral_render/clip.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_render/segment_repeats.hpp"

namespace zendral_render::raster {

namespace {

bool positive_finite(double v) {
    return std::isfinite(v) && v > 0.0;
}

// Sizes are rounded half away from zero and clamped in floating point first, so
// that huge or non-finite requests cannot overflow the conversion.
std::uint32_t clamp_side(double v) {
    if (std::isnan(v)) return 16;
    const double r = std::round(v);
    return static_cast<std::uint32_t>(std::clamp(r, 16.0, static_cast<double>(kMaxWindowSide)));
}

// Owns a Cairo object for the length of one render.
struct SurfaceGuard {
    cairo_surface_t* s;
    ~SurfaceGuard() { cairo_surface_destroy(s); }
};
struct ContextGuard {
    cairo_t* c;
    ~ContextGuard() { cairo_destroy(c); }
};

// A drawing point in pixels; the values are single precision, kept in doubles
// for Cairo.
struct Px {
    double x;
    double y;
};

// `top` is the first image row of the band being painted; moving by whole
// pixels after the rounding keeps the coordinates of every band exact.
struct Mapper {
    double cx, cy, scale, half_w, half_h, top;
    Px operator()(Vec2 p) const {
        return {static_cast<float>(half_w + (p.x - cx) * scale),
                static_cast<double>(static_cast<float>(half_h - (p.y - cy) * scale)) - top};
    }
};

bool finite(Px p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Cairo keeps coordinates in 24.8 fixed point, which wraps a few million pixels
// out; everything handed to it is first cut to this box around the image.
// The margin keeps the cut ends (and their caps and joins) out of sight.
struct Guard {
    double x0, y0, x1, y1;
    bool inside(Px p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

// Liang–Barsky: the part of a→b inside the guard, as parameters on the segment.
bool clip_segment(const Guard& g, Px a, Px b, double& t0, double& t1) {
    t0 = 0.0;
    t1 = 1.0;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - g.x0, g.x1 - a.x, a.y - g.y0, g.y1 - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0.0) {
            if (r > t1) return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0) return false;
            t1 = std::min(t1, r);
        }
    }
    return t0 <= t1;
}

Px lerp(Px a, Px b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// Subpaths of mapped points, in the order they are handed to Cairo.
struct Path {
    std::vector<Px> pts;
    std::vector<std::uint32_t> starts; // first point of each subpath

    void clear() {
        pts.clear();
        starts.clear();
    }
    void move_to(Px p) {
        starts.push_back(static_cast<std::uint32_t>(pts.size()));
        pts.push_back(p);
    }
    void line_to(Px p) { pts.push_back(p); }
    // The points of subpath k.
    std::span<const Px> subpath(std::size_t k) const {
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : pts.size();
        return std::span<const Px>(pts).subspan(starts[k], end - starts[k]);
    }
};

// The same calls to Cairo as building the path straight into it.
void emit(cairo_t* cr, const Path& path) {
    for (std::size_t k = 0; k < path.starts.size(); ++k) {
        const std::span<const Px> sub = path.subpath(k);
        cairo_move_to(cr, sub[0].x, sub[0].y);
        for (std::size_t i = 1; i < sub.size(); ++i) cairo_line_to(cr, sub[i].x, sub[i].y);
    }
}

// The path's vertices after mapping: segments are cut to the guard, leaving a
// gap where they run out of it.
struct PathSink {
    Path& out;
    const Guard& g;
    bool down = false; // the path's current point is `prev`
    bool have_prev = false;
    bool prev_in = false;
    Px prev{};

    void to(Px q) {
        const bool in = g.inside(q);
        if (!have_prev) {
            if (in) out.move_to(q);
            down = in;
        } else if (prev_in && in) {
            out.line_to(q);
        } else {
            double t0 = 0.0;
            double t1 = 1.0;
            if (clip_segment(g, prev, q, t0, t1)) {
                if (!down || t0 > 0.0) {
                    const Px a = lerp(prev, q, t0);
                    out.move_to(a);
                }
                const Px b = in ? q : lerp(prev, q, t1);
                out.line_to(b);
                down = in;
            } else {
                down = false;
            }
        }
        prev = q;
        prev_in = in;
        have_prev = true;
    }
    void lift() { have_prev = down = false; }
};

// Finely tessellated curves give vertices far closer than a pixel, and the
// rasteriser's time grows with every one of them. Vertices are dropped while
// every dropped one stays within kThinPx of the segment that replaces them
// (a cone of allowed directions from the last kept vertex, narrowed by each
// dropped one), so the picture moves by no more than Cairo's own flattening
// tolerance. Corners and reversals are always kept.
constexpr double kThinPx = 0.1;

struct Thinner {
    bool have_anchor = false;
    Px anchor{};
    bool have_last = false; // a vertex dropped so far, emitted when the run ends
    Px last{};
    double reach = 0.0; // farthest distance from the anchor among dropped vertices
    bool have_cone = false;
    double lo_x = 0, lo_y = 0, hi_x = 0, hi_y = 0; // clockwise and counter-clockwise bounds

    void restart(Px p) {
        anchor = p;
        have_anchor = true;
        have_last = have_cone = false;
        reach = 0.0;
    }

    void push(Px p, PathSink& out) {
        if (!have_anchor) {
            out.to(p);
            restart(p);
            return;
        }
        const double vx = p.x - anchor.x;
        const double vy = p.y - anchor.y;
        const double d = std::sqrt(vx * vx + vy * vy);
        if (d <= kThinPx) {
            // Within the tolerance of the anchor: no direction to keep.
            last = p;
            have_last = true;
            reach = std::max(reach, d);
            return;
        }
        const bool turned_back = d < reach - kThinPx;
        const bool outside =
            have_cone && (lo_x * vy - lo_y * vx < 0.0 || vx * hi_y - vy * hi_x < 0.0);
        if (turned_back || outside) {
            out.to(last);
            restart(last);
            push(p, out);
            return;
        }
        // The directions from the anchor that pass within the tolerance of p.
        const double s = kThinPx / d;
        const double c = std::sqrt(1.0 - s * s);
        const double ux = vx / d;
        const double uy = vy / d;
        const double left_x = ux * c - uy * s, left_y = ux * s + uy * c;
        const double right_x = ux * c + uy * s, right_y = -ux * s + uy * c;
        if (!have_cone) {
            lo_x = right_x, lo_y = right_y, hi_x = left_x, hi_y = left_y;
            have_cone = true;
        } else {
            if (lo_x * right_y - lo_y * right_x > 0.0) lo_x = right_x, lo_y = right_y;
            if (hi_x * left_y - hi_y * left_x < 0.0) hi_x = left_x, hi_y = left_y;
        }
        last = p;
        have_last = true;
        reach = std::max(reach, d);
    }

    // Ends the run: the last vertex is always kept.
    void flush(PathSink& out) {
        if (have_last) out.to(last);
        have_anchor = have_last = have_cone = false;
        reach = 0.0;
    }
};

// One open path through the points, into `out`. Non-finite points break the path.
void add_polyline(Path& out, std::span<const Vec2> pts, const Mapper& map, const Guard& g) {
    out.clear();
    PathSink sink{out, g};
    // A line has nothing to thin: the thinning keeps both its ends as they
    // come, the path it gives without the thinning's work.
    if (pts.size() == 2) {
        for (const Vec2& v : pts)
            if (const Px q = map(v); finite(q)) sink.to(q);
        return;
    }
    Thinner thin;
    for (const Vec2& v : pts) {
        const Px q = map(v);
        if (!finite(q)) {
            thin.flush(sink);
            sink.lift();
            continue;
        }
        thin.push(q, sink);
    }
    thin.flush(sink);
}

// What a band has painted so far, read back so that strokes which would change
// nothing are left out. An opaque colour painted over a pixel that already
// holds exactly that colour leaves it as it was, whatever the coverage: the
// blend rounds c·a + c·(1 − a) back to c. A million lines across a sheet soon
// fill a band with ink; from then on each costs a read of its pixels rather
// than a stroke. Every test here errs on the side of painting: any pixel a
// stroke may touch counts.
struct Painted {
    const std::uint32_t* px = nullptr; // Cairo's native ARGB words
    std::size_t pitch = 0;             // words per row
    int w = 0;
    int h = 0;

    // Blocks of kBlock × kBlock pixels known to hold one word, so that a stroke
    // over a filled area is checked a block at a time, and big blocks of
    // kPer × kPer of them, so that a long line over a filled sheet is checked
    // a big block at a time. Whatever is painted makes the blocks it may reach
    // unknown again.
    static constexpr int kBlock = 8;
    static constexpr int kPer = 8;
    static constexpr int kBig = kBlock * kPer;
    enum : std::uint8_t { kUnknown, kUniform, kMixed };
    struct Level {
        int side = 0; // pixels
        int w = 0;    // blocks across and down
        int h = 0;
        std::vector<std::uint32_t> word;
        std::vector<std::uint8_t> state;
        Level(int block_side, int width, int height)
            : side(block_side), w((width + side - 1) / side), h((height + side - 1) / side),
              word(std::size_t(w) * h, 0), state(std::size_t(w) * h, kUnknown) {}
        // Forgets the blocks that reach pixels x0..x1, y0..y1.
        void forget(double x0, double y0, double x1, double y1) {
            const double side = this->side;
            const double cx0 = std::clamp(std::floor(x0 / side), 0.0, w - 1.0);
            const double cx1 = std::clamp(std::floor(x1 / side), 0.0, w - 1.0);
            const double cy0 = std::clamp(std::floor(y0 / side), 0.0, h - 1.0);
            const double cy1 = std::clamp(std::floor(y1 / side), 0.0, h - 1.0);
            for (auto y = static_cast<int>(cy0); y <= static_cast<int>(cy1); ++y)
                std::fill_n(state.begin() + std::ptrdiff_t(y) * w + static_cast<int>(cx0),
                            static_cast<int>(cx1) - static_cast<int>(cx0) + 1, kUnknown);
        }
    };
    Level small;
    Level big;

    Painted(const std::uint32_t* data, std::size_t words_per_row, int width, int height)
        : px(data), pitch(words_per_row), w(width), h(height), small(kBlock, width, height),
          big(kBig, width, height) {}

    // A paint within the pixel box [x0, x1] × [y0, y1] is about to happen or
    // has happened; a box with a NaN side counts as the whole surface.
    void touched(double x0, double y0, double x1, double y1) {
        if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1))
            x0 = y0 = -1.0, x1 = w, y1 = h;
        if (x1 < 0.0 || y1 < 0.0 || x0 >= w || y0 >= h) return;
        small.forget(x0, y0, x1, y1);
        big.forget(x0, y0, x1, y1);
    }

    // The most coverage a stroke of opaque colour c may give a pixel holding
    // v and leave it as it is, kept per pair: the same few come up along every
    // line end. The last pair is kept apart (0, 0 to begin with: 255).
    std::uint64_t limit_key = 0;
    int limit = 255;
    std::unordered_map<std::uint64_t, int> limits;
    int unchanged_up_to(std::uint32_t v, std::uint32_t c);

    // Block k of the small level, at (x, y), looked at when unknown.
    void know_small(std::size_t k, int x, int y) {
        const int x1 = std::min(w, (x + 1) * kBlock);
        const int y1 = std::min(h, (y + 1) * kBlock);
        const std::uint32_t first = px[std::size_t(y) * kBlock * pitch + x * kBlock];
        bool same = true;
        for (int j = y * kBlock; same && j < y1; ++j)
            for (int i = x * kBlock; i < x1; ++i)
                if (px[std::size_t(j) * pitch + i] != first) {
                    same = false;
                    break;
                }
        small.word[k] = first;
        small.state[k] = same ? kUniform : kMixed;
    }

    // Whether every pixel of block (x, y) holds c.
    bool block_is(int x, int y, std::uint32_t c) {
        const std::size_t k = std::size_t(y) * small.w + x;
        if (small.state[k] == kUnknown) know_small(k, x, y);
        return small.state[k] == kUniform && small.word[k] == c;
    }

    // Whether every pixel of big block (x, y) holds c, read from its blocks.
    bool big_is(int x, int y, std::uint32_t c) {
        const std::size_t k = std::size_t(y) * big.w + x;
        if (big.state[k] == kUnknown) {
            const auto known = [&](int i, int j) -> std::size_t {
                const std::size_t b = std::size_t(j) * small.w + i;
                if (small.state[b] == kUnknown) know_small(b, i, j);
                return b;
            };
            const std::uint32_t first = small.word[known(x * kPer, y * kPer)];
            bool same = true;
            for (int j = y * kPer; same && j < std::min(small.h, (y + 1) * kPer); ++j)
                for (int i = x * kPer; i < std::min(small.w, (x + 1) * kPer); ++i) {
                    const std::size_t b = known(i, j);
                    if (small.state[b] != kUniform || small.word[b] != first) {
                        same = false;
                        break;
                    }
                }
            big.word[k] = first;
            big.state[k] = same ? kUniform : kMixed;
        }
        return big.state[k] == kUniform && big.word[k] == c;
    }
};

// Beyond half the stroke width: Cairo's fixed point and the polygon of its
// round pen stay well within this.
constexpr double kReachSlack = 1.0 / 32.0;

// The pixels a segment's stroke of half width `r` may touch, as lines of
// pixels across its major axis: columns, or rows for a steep segment.
struct Reach {
    bool steep = false;
    double ax = 0, ay = 0, bx = 0, by = 0; // major axis first, ax <= bx
    double k = 0;                          // slope along the major axis
    double r = 0;
    int minor_n = 0; // pixels across the minor axis
    int i0 = 0;      // first and last line that may be touched, within the
    int i1 = -1;     // surface; none when i0 > i1
};

Reach reach_of(Px a, Px b, double r, const Painted& p) {
    Reach s;
    s.steep = std::abs(b.y - a.y) > std::abs(b.x - a.x);
    if (s.steep) {
        std::swap(a.x, a.y);
        std::swap(b.x, b.y);
    }
    if (a.x > b.x) std::swap(a, b);
    s.ax = a.x, s.ay = a.y, s.bx = b.x, s.by = b.y;
    s.k = b.x > a.x ? (b.y - a.y) / (b.x - a.x) : 0.0;
    s.r = r;
    const int major_n = s.steep ? p.h : p.w;
    s.minor_n = s.steep ? p.w : p.h;
    // A pixel is touched only where the stroke covers part of its area.
    const double lo = std::max(std::floor(a.x - r), 0.0);
    const double hi = std::min(std::ceil(b.x + r) - 1.0, major_n - 1.0);
    if (lo <= hi) {
        s.i0 = static_cast<int>(lo);
        s.i1 = static_cast<int>(hi);
    }
    return s;
}

// The pixels across the minor axis that the stroke may touch in lines i..j:
// those within r of the segment's points within r of the lines. Empty when
// lo > hi.
struct Across {
    double lo;
    double hi;
};
Across across(const Reach& s, int i, int j) {
    const double xa = std::clamp(i - s.r, s.ax, s.bx);
    const double xb = std::clamp(j + 1.0 + s.r, s.ax, s.bx);
    double ya = s.ay + s.k * (xa - s.ax);
    double yb = s.ay + s.k * (xb - s.ax);
    if (ya > yb) std::swap(ya, yb);
    return {std::max(std::floor(ya - s.r), 0.0),
            std::min(std::ceil(yb + s.r) - 1.0, s.minor_n - 1.0)};
}

// Whether every pixel of line i that the stroke may touch holds `c`.
bool line_covered(const Painted& p, const Reach& s, int i, std::uint32_t c) {
    const auto [lo, hi] = across(s, i, i);
    if (!(lo <= hi)) return true;
    const auto at = static_cast<std::size_t>(i);
    for (auto j = static_cast<std::size_t>(lo); j <= static_cast<std::size_t>(hi); ++j) {
        const std::uint32_t v = s.steep ? p.px[at * p.pitch + j] : p.px[j * p.pitch + at];
        if (v != c) return false;
    }
    return true;
}

// Whether lines i..j, all in one block of `side` pixels along the major axis,
// are covered, read a block at a time; false says nothing of single lines.
template <int side>
bool blocks_covered(Painted& p, const Reach& s, int i, int j, std::uint32_t c) {
    const auto [lo, hi] = across(s, i, j);
    if (!(lo <= hi)) return true;
    const int along = i / side;
    const auto holds = [&](int x, int y) {
        if constexpr (side == Painted::kBig)
            return p.big_is(x, y, c);
        else
            return p.block_is(x, y, c);
    };
    for (int m = static_cast<int>(lo) / side; m <= static_cast<int>(hi) / side; ++m)
        if (!(s.steep ? holds(m, along) : holds(along, m))) return false;
    return true;
}

// The first line of from..to that holds another colour than c, or to + 1.
int first_exposed(Painted& p, const Reach& s, int from, int to, std::uint32_t c) {
    int i = from;
    while (i <= to) {
        const int big_end = std::min(to, (i / Painted::kBig + 1) * Painted::kBig - 1);
        // Big blocks only for lines that cross some: a short one checks its few
        // blocks sooner than a big block painted over is looked at again. A
        // band is one big block high: a line across it needs no reach.
        const bool big_covered =
            to - from >= Painted::kBig &&
            (!s.steep && p.h <= Painted::kBig ? p.big_is(i / Painted::kBig, 0, c)
                                              : blocks_covered<Painted::kBig>(p, s, i, big_end, c));
        if (!big_covered) {
            for (int b = i; b <= big_end;) {
                const int end = std::min(big_end, (b / Painted::kBlock + 1) * Painted::kBlock - 1);
                if (!blocks_covered<Painted::kBlock>(p, s, b, end, c))
                    for (int k = b; k <= end; ++k)
                        if (!line_covered(p, s, k, c)) return k;
                b = end + 1;
            }
        }
        i = big_end + 1;
    }
    return to + 1;
}

// A round-capped segment's stroke as Cairo's anti-aliasing rasteriser sees it:
// every polygon it strokes lies within `r` of a–b, once the pen's half width
// is grown by the slack of Cairo's fixed point.
struct Capsule {
    Px a, b;
    double r;
    // The guard keeps both ends within a few million pixels: no overflow.
    double len = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
    double ex = len > 0.0 ? (b.x - a.x) / len : 0.0; // a to b, unit length
    double ey = len > 0.0 ? (b.y - a.y) / len : 0.0;
    double top = std::min(a.y, b.y) - r; // the rows it spans
    double bottom = std::max(a.y, b.y) + r;
    // 1 / ex and -1 / ey, 0 where the direction has no such part.
    double inv_ex = std::abs(ex) < 1e-12 ? 0.0 : 1.0 / ex;
    double inv_ney = std::abs(ey) < 1e-12 ? 0.0 : -1.0 / ey;
};

// Beyond half the stroke width for the coverage bound: the 24.8 fixed point
// moves the segment's ends and the polygon's corners by under 1/256 each.
constexpr double kCoverageSlack = 1.0 / 128.0;

struct Chord {
    double lo = 1.0, hi = 0.0; // empty when lo > hi
    void add(double a, double b) {
        if (a > b) return;
        if (lo > hi) {
            lo = a, hi = b;
            return;
        }
        lo = std::min(lo, a), hi = std::max(hi, b);
    }
};

// Where the horizontal line at height y crosses the capsule: the union of
// its two end discs and the band between them, one interval as the capsule
// is convex.
Chord chord_at(const Capsule& c, double y) {
    Chord out;
    if (y < c.top || y > c.bottom) return out;
    const auto disc = [&](Px p) {
        const double dy = y - p.y;
        const double q = c.r * c.r - dy * dy;
        if (q < 0.0) return;
        const double h = std::sqrt(q);
        out.add(p.x - h, p.x + h);
    };
    disc(c.a);
    disc(c.b);
    if (c.len > 0.0) {
        // The band: 0 <= along <= len and |across| <= r, each linear in x.
        double lo = -std::numeric_limits<double>::infinity();
        double hi = std::numeric_limits<double>::infinity();
        // from <= k·x + c0 <= to, with inv = 1 / k (0 when k is 0).
        const auto within = [&](double inv, double c0, double from, double to) {
            if (inv == 0.0) {
                if (c0 < from || c0 > to) lo = 1.0, hi = 0.0;
                return;
            }
            double x0 = (from - c0) * inv, x1 = (to - c0) * inv;
            if (x0 > x1) std::swap(x0, x1);
            lo = std::max(lo, x0), hi = std::min(hi, x1);
        };
        const double dy = y - c.a.y;
        within(c.inv_ex, dy * c.ey, 0.0, c.len);
        within(c.inv_ney, dy * c.ex, -c.r, c.r);
        if (lo <= hi) out.add(c.a.x + lo, c.a.x + hi);
    }
    return out;
}

// No coverage bound is below this, the slack of rounding alone (see `level`
// below): a pixel that less coverage changes is never settled by one.
constexpr int kLeastBound = 3;

// Whether the coverage, out of 255, that Cairo's anti-aliasing rasteriser
// gives image pixel (x, y) for the stroke of `c` is at most `limit`. The
// rasteriser either works a pixel row out exactly or samples it at 15 rows,
// each at one height inside its fifteenth; either way no fifteenth counts
// more than the widest the capsule is within that fifteenth and the pixel's
// column. That width is read from the capsule's chords at the fifteenth's two
// edges and, where its leftmost or rightmost point lies inside, that point.
// The widest over the whole pixel is tried first, as it bounds them all.
bool coverage_at_most(const Capsule& c, int x, int y, int limit) {
    constexpr int kRows = 15;
    if (limit < kLeastBound) return false;
    const Px left = c.a.x <= c.b.x ? c.a : c.b;
    const Px right = c.a.x <= c.b.x ? c.b : c.a;
    // The chords at the fifteenths' edges, as they are needed.
    std::array<Chord, kRows + 1> chords;
    std::array<bool, kRows + 1> known{};
    const auto chord = [&](int k) -> const Chord& {
        if (!known[k]) chords[k] = chord_at(c, y + k / double{kRows}), known[k] = true;
        return chords[k];
    };
    // The widest the capsule is within the column between edges k0 and k1.
    const auto widest = [&](int k0, int k1) {
        const double y0 = y + k0 / double{kRows};
        const double y1 = y + k1 / double{kRows};
        Chord in = chord(k0);
        in.add(chord(k1).lo, chord(k1).hi);
        if (left.y >= y0 && left.y <= y1) in.add(left.x - c.r, left.x - c.r);
        if (right.y >= y0 && right.y <= y1) in.add(right.x + c.r, right.x + c.r);
        return in.lo <= in.hi ? std::max(0.0, std::min(in.hi, x + 1.0) - std::max(in.lo, x + 0.0))
                              : 0.0;
    };
    // Each fifteenth's ends are rounded to 1/256 of a pixel, the area to the
    // nearest level, and the rows of a band's top are stepped from there:
    // a level or two.
    const auto level = [](double area) {
        return std::min(255.0, std::ceil((area + 1.0 / 256.0) * 255.0) + 2.0);
    };
    // The whole pixel, then thirds and fifteenths: a coarser split bounds a
    // finer one, and most pixels are settled by a coarse one.
    for (const int step : {kRows, kRows / 3, 1}) {
        double sum = 0.0;
        for (int k = 0; k < kRows; k += step) sum += widest(k, k + step) * step;
        if (level(sum / kRows) <= limit) return true;
    }
    return false;
}

// x·a/255 rounded to the nearest, as Cairo's compositing rounds it.
std::uint32_t mul_255(std::uint32_t x, std::uint32_t a) {
    const std::uint32_t t = x * a + 128;
    return (t + (t >> 8)) >> 8;
}

// Whether opaque `c` painted over pixel `v` with coverage m leaves every
// channel of it as it is.
bool unchanged_by(std::uint32_t v, std::uint32_t c, std::uint32_t m) {
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t cc = (c >> shift) & 0xFF;
        const std::uint32_t vc = (v >> shift) & 0xFF;
        if (std::min<std::uint32_t>(255, mul_255(cc, m) + mul_255(vc, 255 - m)) != vc) return false;
    }
    return true;
}

// The most coverage with which opaque `c` painted over pixel `v` leaves it
// as it is: 255 when v == c, else below.
int unchanged_limit(std::uint32_t v, std::uint32_t c) {
    for (std::uint32_t m = 1; m <= 255; ++m)
        if (!unchanged_by(v, c, m)) return static_cast<int>(m) - 1;
    return 255;
}

// Whether coverage below the least bound already changes pixel v: most
// pixels a line meets are told apart so, before any is weighed.
bool changed_below_least(std::uint32_t v, std::uint32_t c) {
    for (std::uint32_t m = 1; m <= std::uint32_t{kLeastBound}; ++m)
        if (!unchanged_by(v, c, m)) return true;
    return false;
}

int Painted::unchanged_up_to(std::uint32_t v, std::uint32_t c) {
    const std::uint64_t key = std::uint64_t{v} << 32 | c;
    if (key == limit_key) return limit;
    const auto [at, added] = limits.try_emplace(key, 0);
    if (added) at->second = unchanged_limit(v, c);
    limit_key = key;
    limit = at->second;
    return limit;
}

// Whether every pixel of line i that the stroke of `cap` may touch either
// holds `c` or gets too little coverage to change: a pixel a level short of
// the ink where only the round ends of lines reach stays so however many
// lines end there. Each pixel weighed spends one of `budget`; none left
// counts as a change, so that a line over many such pixels costs no more
// than painting it.
bool line_unchanged(Painted& p, const Reach& s, int i, std::uint32_t c, const Capsule& cap,
                    int& budget) {
    const auto [lo, hi] = across(s, i, i);
    if (!(lo <= hi)) return true;
    const auto x_of = [&](int j) { return s.steep ? j : i; };
    const auto y_of = [&](int j) { return s.steep ? i : j; };
    const auto at = [&](int j) {
        return p.px[std::size_t(y_of(j)) * p.pitch + std::size_t(x_of(j))];
    };
    // A pixel the least coverage changes settles it without weighing any.
    for (auto j = static_cast<int>(lo); j <= static_cast<int>(hi); ++j)
        if (at(j) != c && changed_below_least(at(j), c)) return false;
    for (auto j = static_cast<int>(lo); j <= static_cast<int>(hi); ++j) {
        const std::uint32_t v = at(j);
        if (v == c) continue;
        if (--budget < 0 || !coverage_at_most(cap, x_of(j), y_of(j), p.unchanged_up_to(v, c)))
            return false;
    }
    return true;
}

// Pixels weighed at most along one segment: its two ends need a few each.
constexpr int kWeighedPerSegment = 32;

// Whether the stroke of a path may still change a pixel: false when every
// pixel it may touch already holds `c`, or, for a lone anti-aliased segment,
// cannot change with the coverage it may get. (Painting only the part of a
// line that may change pixels, through a clip, would not do: Cairo cuts the
// stroke's edges at the clip, which moves its anti-aliased edges by a level
// or more.)
bool exposed(Painted& p, const Path& path, double width, std::uint32_t c, bool anti_alias) {
    const double r = width / 2.0 + kReachSlack;
    const bool segment = anti_alias && path.starts.size() == 1 && path.pts.size() == 2;
    for (std::size_t k = 0; k < path.starts.size(); ++k) {
        const std::span<const Px> sub = path.subpath(k);
        // A lone point counts as a dot.
        const std::size_t segments = sub.size() > 1 ? sub.size() - 1 : 1;
        for (std::size_t i = 0; i < segments; ++i) {
            const Reach s = reach_of(sub[i], sub[std::min(i + 1, sub.size() - 1)], r, p);
            int line = first_exposed(p, s, s.i0, s.i1, c);
            if (!segment) {
                if (line <= s.i1) return true;
                continue;
            }
            const Capsule cap{sub[0], sub[1], width / 2.0 + kCoverageSlack};
            int budget = kWeighedPerSegment;
            for (; line <= s.i1; line = first_exposed(p, s, line + 1, s.i1, c))
                if (!line_unchanged(p, s, line, c, cap, budget)) return true;
        }
    }
    return false;
}

// The pixel box of a path's points grown by `margin`.
void touched_by(Painted& p, const Path& path, double margin) {
    if (path.pts.empty()) return;
    double x0 = path.pts[0].x, x1 = x0, y0 = path.pts[0].y, y1 = y0;
    for (const Px& q : path.pts) {
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    p.touched(x0 - margin, y0 - margin, x1 + margin, y1 + margin);
}

// Every complete triple as a closed subpath; triangles that reach out of the
// guard are cut to it, those with a non-finite corner are left out.
void add_triangles(cairo_t* cr, std::span<const Vec2> tris, const Mapper& map, const Guard& g) {
    for (std::size_t i = 0; i + 3 <= tris.size(); i += 3) {
        const Px a = map(tris[i]);
        const Px b = map(tris[i + 1]);
        const Px c = map(tris[i + 2]);
        if (!finite(a) || !finite(b) || !finite(c)) continue;
        if (g.inside(a) && g.inside(b) && g.inside(c)) {
            cairo_move_to(cr, a.x, a.y);
            cairo_line_to(cr, b.x, b.y);
            cairo_line_to(cr, c.x, c.y);
            cairo_close_path(cr);
            continue;
        }
        if ((a.x < g.x0 && b.x < g.x0 && c.x < g.x0) || (a.x > g.x1 && b.x > g.x1 && c.x > g.x1) ||
            (a.y < g.y0 && b.y < g.y0 && c.y < g.y0) || (a.y > g.y1 && b.y > g.y1 && c.y > g.y1))
            continue;
        const Vec2 corners[3] = {{a.x, a.y}, {b.x, b.y}, {c.x, c.y}};
        const std::vector<Vec2> cut =
            clip::clip_polygon(corners, Bounds2{{g.x0, g.y0}, {g.x1, g.y1}});
        if (cut.size() < 3) continue;
        cairo_move_to(cr, cut[0].x, cut[0].y);
        for (std::size_t k = 1; k < cut.size(); ++k) cairo_line_to(cr, cut[k].x, cut[k].y);
        cairo_close_path(cr);
    }
}

// ⌊((100 − t) × 255 + 50) / 100⌋ with t capped at 90.
double alpha_of(std::uint8_t transparency) {
    const int t = std::min<int>(transparency, 90);
    return ((100 - t) * 255 + 50) / 100 / 255.0;
}

// Cairo's premultiplied native-endian ARGB words, rewritten in place as
// straight RGBA bytes. A picture's background is opaque, so every word is
// opaque or empty, and for those straight and premultiplied are one: the
// rewrite is the exchange of red and blue, in a loop without branches that
// the compiler vectorises (a branch per pixel cost a whole picture some
// milliseconds). A word of partial alpha, should one come, is divided out
// after.
void to_rgba(std::span<std::uint8_t> px) {
    const std::size_t n = px.size() / 4;
    std::uint8_t* p = px.data();
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t partial = 0;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint32_t w;
            std::memcpy(&w, p + 4 * i, 4);
            partial |= static_cast<std::uint32_t>((w >> 24) - 1u < 254u);
            // Bytes B G R A become R G B A.
            w = (w & 0xFF00FF00u) | ((w >> 16) & 0xFFu) | ((w & 0xFFu) << 16);
            std::memcpy(p + 4 * i, &w, 4);
        }
        if (partial == 0) return;
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            std::uint32_t w;
            std::memcpy(&w, p + 4 * i, 4);
            p[4 * i] = static_cast<std::uint8_t>(w >> 16);
            p[4 * i + 1] = static_cast<std::uint8_t>(w >> 8);
            p[4 * i + 2] = static_cast<std::uint8_t>(w);
            p[4 * i + 3] = static_cast<std::uint8_t>(w >> 24);
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t* q = p + 4 * i;
        const std::uint32_t a = q[3];
        if (a == 0 || a == 255) continue;
        for (int c = 0; c < 3; ++c)
            q[c] = static_cast<std::uint8_t>(std::min<std::uint32_t>((q[c] * 255u + a / 2) / a, 255));
    }
}

// Rows are painted in bands of this many, side by side on worker threads. A
// band's surface wraps its rows of the shared image and coordinates are moved
// by whole pixels, so the picture is the one a single surface gives (up to a
// level or two of 255 where Cairo steps an anti-aliased edge from a band's top).
constexpr std::uint32_t kBandRows = 64;

// What every band needs to know, worked out once.
struct Scene {
    const DisplayList& list;
    const View& view;
    const RasterOptions& o;
    Bounds2 window; // the drawing window the image shows
    bool window_ok = false;
    double ink = 0.0; // grey level of foreground primitives
    // Per primitive, the pixel rows it may touch; y0 > y1 when it paints nothing.
    std::vector<std::pair<float, float>> rows;
    // Per primitive, whether it is a polyline far smaller than a pixel.
    std::vector<std::uint8_t> tiny;
    // The primitives each band paints, in list order: for every run of
    // kListRun primitives, one list per band (run * bands + band), so that a
    // band visits only what reaches its rows rather than the whole list.
    // (A list's primitives are counted in 32 bits, as its points are.)
    std::vector<std::vector<std::uint32_t>> band_prims;
};

// Primitives sorted into their bands together, on one thread.
constexpr std::size_t kListRun = 16384;

// Whether primitive rows [r0, r1] reach the rows of the band at y0, of
// height h (its first and last row both count).
bool reaches_band(std::pair<float, float> rows, std::uint32_t y0, std::uint32_t h) {
    const auto [r0, r1] = rows;
    const float top = static_cast<float>(y0);
    const float bottom = static_cast<float>(y0 + h);
    return r0 <= r1 && !(r1 < top) && !(r0 > bottom);
}

bool is_triangles(std::uint8_t kind) {
    return kind == kTris || kind == kMask;
}

std::span<const Vec2> run_of(const DisplayList& list, const DPrim& d) {
    const std::vector<Vec2>& source = is_triangles(d.kind) ? list.tris : list.points;
    const std::uint64_t end = std::uint64_t{d.first} + d.count;
    if (end > source.size()) return {};
    return std::span<const Vec2>(source).subspan(d.first, d.count);
}

// Stroke width of a polyline in pixels.
double polyline_px(const DPrim& d, const RasterOptions& o) {
    if (o.lw_px_per_mm > 0.0f && d.width > 0.0f)
        return std::max(o.line_px, d.width * o.lw_px_per_mm);
    return o.line_px;
}

// A polyline whose vertices all lie within this many pixels each way covers
// little more than a dot of its stroke width.
constexpr double kTinyPx = 0.5;

// Dots stroked together at most: Cairo's rasteriser slows down more than
// linearly with the number of small shapes in one path.
constexpr std::size_t kTinyRun = 256;

// Below this many tiny polylines in the list, painting them one by one costs
// little and keeps their exact picture.
constexpr std::size_t kTinyFrom = 10'000;

// Set by tests to paint every primitive on its own, as a reference.
std::atomic<bool> g_merge_tiny = true;
std::atomic<bool> g_skip_covered = true;
std::atomic<std::uint64_t> g_strokes = 0;
std::atomic<std::uint64_t> g_fills = 0;
std::atomic<std::uint64_t> g_sources = 0;

// The source patterns a band has made, by paint; released with the band.
struct BandPatterns {
    std::unordered_map<std::uint64_t, cairo_pattern_t*> by_key;
    BandPatterns() = default;
    BandPatterns(const BandPatterns&) = delete;
    BandPatterns& operator=(const BandPatterns&) = delete;
    ~BandPatterns() {
        for (const auto& [key, pattern] : by_key) cairo_pattern_destroy(pattern);
    }
};

// Whether a polyline whose points span `box` is far smaller than a pixel.
bool tiny_box(const Bounds2& box, double scale) {
    return box.is_valid() && box.width() * scale < kTinyPx && box.height() * scale < kTinyPx;
}

bool tiny_polyline(const Scene& sc, const DPrim& d) {
    if (d.kind != kPolyline) return false;
    return tiny_box(Bounds2::from_points(run_of(sc.list, d)), sc.view.scale);
}

// A tiny polyline as the dot of its stroke width Cairo would draw for it,
// centred on its box rounded to a quarter pixel. An opaque dot already painted
// at that place in the same run is not painted again. False when nothing is
// added.
bool dot_of(std::span<const Vec2> run, const Mapper& map, const Guard& g, const DPrim& d,
            std::unordered_set<std::uint64_t>& seen, cairo_t* cr) {
    const Bounds2 box = Bounds2::from_points(run);
    const Px c = map(box.center());
    if (!finite(c) || !g.inside(c)) return false;
    const double qx = std::round(c.x * 4.0);
    const double qy = std::round(c.y * 4.0);
    if (d.transparency == 0) {
        // The guard keeps both within a few million.
        const auto ix = static_cast<std::uint32_t>(static_cast<std::int32_t>(qx));
        const auto iy = static_cast<std::uint32_t>(static_cast<std::int32_t>(qy));
        if (!seen.insert(std::uint64_t{ix} << 32 | iy).second) return false;
    }
    // A zero-length segment: its round caps make the dot.
    cairo_move_to(cr, qx / 4.0, qy / 4.0);
    cairo_line_to(cr, qx / 4.0, qy / 4.0);
    return true;
}

// The rows a primitive may touch, and the culling of polylines by the window.
std::pair<float, float> rows_of(const Scene& sc, const DPrim& d) {
    constexpr std::pair<float, float> none{1.0f, 0.0f};
    constexpr float inf = std::numeric_limits<float>::infinity();
    const std::span<const Vec2> run = run_of(sc.list, d);
    const auto y_of = [&](double y) {
        return sc.view.height / 2.0 - (y - sc.view.center.y) * sc.view.scale;
    };
    const auto span_of = [&](const Bounds2& box, double margin) -> std::pair<float, float> {
        if (box.is_empty()) return none;
        const double a = y_of(box.max.y) - margin;
        const double b = y_of(box.min.y) + margin;
        if (std::isnan(a) || std::isnan(b)) return {-inf, inf};
        return {static_cast<float>(std::min(a, b)), static_cast<float>(std::max(a, b))};
    };
    switch (d.kind) {
    case kXLine:
    case kRay:
        return run.size() >= 2 && sc.window_ok ? std::pair{-inf, inf} : none;
    case kPolyline: {
        if (run.size() < 2 || !sc.window_ok) return none;
        const Bounds2 box = Bounds2::from_points(run);
        const Bounds2& w = sc.window;
        if (box.is_empty() || box.max.x < w.min.x || box.min.x > w.max.x || box.max.y < w.min.y ||
            box.min.y > w.max.y)
            return none;
        const double width = polyline_px(d, sc.o);
        if (!std::isfinite(width)) return none;
        return span_of(box, 2.0 * std::abs(width) + 4.0);
    }
    case kTris:
    case kMask:
        return run.size() >= 3 ? span_of(Bounds2::from_points(run), 4.0) : none;
    case kPoint:
        return run.empty() ? none : span_of(Bounds2::from_points(run.first(1)), 4.0);
    default:
        return none;
    }
}

// What tells two lines' paint apart: colour or the contrast ink,
// transparency and stroke width.
std::uint64_t line_paint(const DPrim& d, double width) {
    const auto w = static_cast<std::uint64_t>(std::llround(std::min(width, 1e6) * 1024.0));
    const std::uint64_t color =
        d.fg ? 0x1000000u
             : (std::uint64_t{d.rgb[0]} << 16 | std::uint64_t{d.rgb[1]} << 8 | d.rgb[2]);
    return w << 32 | std::uint64_t{d.transparency} << 25 | color;
}

// Whether hypot(dx, dy) >= 1, the square root taken only near 1.
bool at_least_a_pixel(double dx, double dy) {
    const double d2 = dx * dx + dy * dy;
    if (d2 > 1.01) return true;
    if (!(d2 > 0.99)) return false;
    return std::hypot(dx, dy) >= 1.0;
}

// One band's painting: the rows y0 .. y0 + band_h of the image, through its
// own Cairo context. Everything that carries from one primitive to the next
// (the open run of dots, the lines just painted, the source, what the pixels
// hold) is kept here, so a list painted in pieces, each after the one
// before, paints what the list joined paints at once.
class BandPainter {
  public:
    BandPainter(cairo_t* cr, const View& view, const RasterOptions& o, double ink,
                std::uint32_t y0, std::uint32_t band_h)
        : cr_(cr), view_(view), o_(o), ink_(ink), band_h_(band_h),
          map_{view.center.x, view.center.y, view.scale, view.width / 2.0, view.height / 2.0,
               static_cast<double>(y0)},
          fill_guard_(guard(2.0)), target_(cairo_get_target(cr)),
          painted_{reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(target_)),
                   static_cast<std::size_t>(cairo_image_surface_get_stride(target_)) / 4,
                   cairo_image_surface_get_width(target_), cairo_image_surface_get_height(target_)},
          skip_covered_(g_skip_covered.load() && painted_.px != nullptr) {
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_set_miter_limit(cr, 4.0);
        cairo_set_antialias(cr, o.anti_alias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    }
    BandPainter(const BandPainter&) = delete;
    BandPainter& operator=(const BandPainter&) = delete;

    // Paints `prims` of the scene's list: those that reach the band's rows,
    // in list order.
    void paint(const Scene& sc, std::span<const std::uint32_t> prims);
    // Strokes the open run of dots and counts what the band painted.
    void finish() {
        end_batch();
        g_strokes.fetch_add(strokes_, std::memory_order_relaxed);
        g_fills.fetch_add(fills_, std::memory_order_relaxed);
        g_sources.fetch_add(made_, std::memory_order_relaxed);
        strokes_ = fills_ = made_ = 0;
    }

  private:
    Guard guard(double margin) const {
        return Guard{-margin, -margin, view_.width + margin, band_h_ + margin};
    }
    void stroke() {
        cairo_stroke(cr_);
        ++strokes_;
    }
    void fill() {
        cairo_fill(cr_);
        ++fills_;
    }
    // A source is set only when it differs from the one before, and each
    // paint's pattern is made once per band and kept: Cairo takes a new
    // pattern from a pool shared by every thread, and bands painted side by
    // side that make one for each change of colour spend much of their time
    // waiting on each other there. A kept pattern is the one
    // cairo_set_source_rgba would make, so the pixels are the same.
    void set_source(const DPrim& d) {
        const std::uint64_t key = d.kind == kMask ? std::uint64_t{1} << 40
                                  : d.fg          ? std::uint64_t{2} << 40 | d.transparency
                                         : std::uint64_t{4} << 40 | std::uint64_t{d.rgb[0]} << 24 |
                                               std::uint64_t{d.rgb[1]} << 16 |
                                               std::uint64_t{d.rgb[2]} << 8 | d.transparency;
        if (key == source_) return;
        source_ = key;
        cairo_pattern_t*& kept = patterns_.by_key[key];
        if (kept == nullptr) {
            const zendral_color::Rgb bg = o_.background;
            if (d.kind == kMask) {
                kept = cairo_pattern_create_rgb(bg.r / 255.0, bg.g / 255.0, bg.b / 255.0);
            } else if (d.fg) {
                kept = cairo_pattern_create_rgba(ink_, ink_, ink_, alpha_of(d.transparency));
            } else {
                kept = cairo_pattern_create_rgba(d.rgb[0] / 255.0, d.rgb[1] / 255.0,
                                                 d.rgb[2] / 255.0, alpha_of(d.transparency));
            }
            ++made_;
        }
        cairo_set_source(cr_, kept);
    }
    // The word an opaque polyline's colour becomes in the band's pixels.
    std::uint32_t opaque_word(const DPrim& d) const {
        if (d.fg) return ink_ > 0.5 ? 0xFFFFFFFFu : 0xFF000000u;
        return 0xFF000000u | std::uint32_t{d.rgb[0]} << 16 | std::uint32_t{d.rgb[1]} << 8 |
               d.rgb[2];
    }
    bool same_paint(const DPrim& a, const DPrim& b, double width) const {
        return a.fg == b.fg && a.transparency == b.transparency && width == batch_width_ &&
               (a.fg || a.rgb == b.rgb);
    }
    void end_batch() {
        if (!batch_) return;
        stroke();
        batch_.reset();
    }

    static constexpr std::uint64_t kNoSource = ~std::uint64_t{0};

    cairo_t* cr_;
    const View& view_;
    const RasterOptions& o_;
    double ink_;
    std::uint32_t band_h_;
    Mapper map_;
    Guard fill_guard_;
    std::uint64_t strokes_ = 0;
    std::uint64_t fills_ = 0;
    std::uint64_t made_ = 0;
    std::uint64_t source_ = kNoSource;
    BandPatterns patterns_;
    // The band's pixels as painted so far.
    cairo_surface_t* target_;
    Painted painted_;
    bool skip_covered_;
    Path path_; // the polyline being painted, reused

    // A drawing of hundreds of thousands of sub-pixel polylines (deep block
    // arrays seen whole) costs seconds stroked one by one. Each becomes a dot,
    // and a run of consecutive ones with the same colour, transparency and
    // width is stroked in a few paths, repeats skipped; any other primitive
    // ends the run, so the order of painting is kept. Within a run,
    // overlapping dots are covered once rather than blended over each other.
    // The run's first polyline is kept by value: a piece of a list may be
    // gone before the run ends in the next.
    std::optional<DPrim> batch_;
    double batch_width_ = 0.0;
    std::size_t batch_size_ = 0;
    std::unordered_set<std::uint64_t> seen_; // dots painted in the current run
    // Lines painted since anything else, so that a line repeated a hair
    // apart (many references of one block) is stroked once.
    SegmentRepeats repeats_;
};

void BandPainter::paint(const Scene& sc, std::span<const std::uint32_t> prims) {
    const DisplayList& list = sc.list;
    cairo_t* cr = cr_;
    const Mapper& map = map_;
    for (const std::uint32_t i : prims) {
        const DPrim& d = list.prims[i];
        const std::span<const Vec2> run = run_of(list, d);

        // Anything but a polyline stroked whole may paint anywhere near its
        // points (lines that run to infinity anywhere at all).
        if (skip_covered_ && (d.kind != kPolyline || sc.tiny[i])) {
            if (d.kind == kXLine || d.kind == kRay) {
                const double all = std::numeric_limits<double>::quiet_NaN();
                painted_.touched(all, all, all, all);
            } else {
                const Bounds2 box = Bounds2::from_points(run);
                const Px a = map(box.min);
                const Px b = map(box.max);
                const double m = 2.0 * std::max(0.0, polyline_px(d, o_)) + 4.0;
                painted_.touched(std::min(a.x, b.x) - m, std::min(a.y, b.y) - m,
                                 std::max(a.x, b.x) + m, std::max(a.y, b.y) + m);
            }
        }

        if (sc.tiny[i]) {
            repeats_.reset();
            const double width = std::max(0.0, polyline_px(d, o_));
            const Guard g = guard(2.0 * width + 4.0);
            if (!batch_ || !same_paint(*batch_, d, width) || batch_size_ >= kTinyRun) {
                if (!batch_ || !same_paint(*batch_, d, width)) forget(seen_);
                end_batch();
                set_source(d);
                cairo_new_path(cr);
                cairo_set_line_width(cr, width);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                batch_ = d;
                batch_width_ = width;
                batch_size_ = 0;
            }
            if (dot_of(run, map, g, d, seen_, cr)) ++batch_size_;
            continue;
        }
        end_batch();
        const bool line = d.kind == kPolyline && run.size() == 2;
        if (!line) repeats_.reset();
        set_source(d);

        switch (d.kind) {
        case kXLine:
        case kRay: {
            const Vec2 p = run[0];
            const Vec2 dir = run[1];
            if (!p.is_finite() || !dir.is_finite() || !(o_.line_px > 0.0f)) break;
            const Bounds2& w = sc.window;
            const double reach = p.dist(w.center()) + 2.0 * (w.width() + w.height());
            // Only the part near the window is handed on: exactly the pixels of
            // the whole segment, without coordinates far out of range.
            const double pad = (o_.line_px + 4.0) / view_.scale;
            const Bounds2 near{{w.min.x - pad, w.min.y - pad}, {w.max.x + pad, w.max.y + pad}};
            const auto t = clip::clip_params(near, p, dir, d.kind == kRay ? 0.0 : -reach, reach);
            if (!t) break;
            const Px a = map(p + dir * t->first);
            const Px b = map(p + dir * t->second);
            if (!finite(a) || !finite(b)) break;
            cairo_new_path(cr);
            cairo_move_to(cr, a.x, a.y);
            cairo_line_to(cr, b.x, b.y);
            cairo_set_line_width(cr, o_.line_px);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
            stroke();
            break;
        }
        case kPolyline: {
            const double width = std::max(0.0, polyline_px(d, o_));
            if (line) {
                // Under a pixel long, repeats blend into a darker dot that
                // skipping them would lighten; they are painted as they come.
                const Px a = map(run[0]);
                const Px b = map(run[1]);
                if (!at_least_a_pixel(b.x - a.x, b.y - a.y))
                    repeats_.reset();
                else if (!repeats_.take(a.x, a.y, b.x, b.y, line_paint(d, width),
                                        d.transparency == 0))
                    break;
            }
            // Beyond the margin no cap or mitred join (limit 4) can reach back in.
            const Guard g = guard(2.0 * width + 4.0);
            add_polyline(path_, run, map, g);
            if (skip_covered_ && d.transparency == 0) {
                cairo_surface_flush(target_);
                if (!exposed(painted_, path_, width, opaque_word(d), o_.anti_alias)) break;
            }
            if (skip_covered_) touched_by(painted_, path_, width + 2.0);
            cairo_new_path(cr);
            emit(cr, path_);
            cairo_set_line_width(cr, width);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            stroke();
            break;
        }
        case kTris:
        case kMask:
            cairo_new_path(cr);
            add_triangles(cr, run, map, fill_guard_);
            fill();
            break;
        case kPoint: {
            const Px c = map(run[0]);
            if (!finite(c)) break;
            const double x0 = c.x - 0.5;
            const double y = c.y - 0.5;
            if (x0 + 1.5 < 0.0 || y + 1.5 < 0.0 || x0 > view_.width || y > band_h_) break;
            cairo_new_path(cr);
            cairo_rectangle(cr, x0, y, 1.5, 1.5);
            fill();
            break;
        }
        default:
            break;
        }
    }
}

// A PNG's pixel rows, deflated band by band on the thread that finished the
// band, while its rows are still in cache. Each band's rows are one piece of
// the image's zlib stream: a fresh raw deflate stream ended by a sync flush
// (an empty stored block, which leaves it byte-aligned and not final), the
// last band's ended as final instead. Such pieces joined in order are one
// valid deflate stream: none refers back into the rows before its own.
struct PngPiece {
    std::vector<std::uint8_t> chunk; // the piece's IDAT chunk, without its CRC
    std::uint32_t crc = 0;           // of the chunk's type and data so far
    std::uint32_t adler = 1;         // of the piece's filtered rows
    std::size_t filtered = 0;        // bytes of filtered rows
    bool ok = false;
};

// PNG's numbers are big-endian.
void put_u32(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v >> 24);
    at[1] = static_cast<std::uint8_t>(v >> 16);
    at[2] = static_cast<std::uint8_t>(v >> 8);
    at[3] = static_cast<std::uint8_t>(v);
}

// The zlib header: deflate with a 32 KiB window, the fastest level.
constexpr std::array<std::uint8_t, 2> kZlibHeader{0x78, 0x01};

// Rows y0 .. y0 + rows of the image, each filtered against its left
// neighbour and run-length coded: drawings (wide plain areas, thin strokes)
// compress about as well as with the default settings, several times faster.
// The first piece carries the zlib header; the last ends the stream.
PngPiece deflate_rows(const Image& img, std::uint32_t y0, std::uint32_t rows) {
    PngPiece piece;
    const bool first = y0 == 0;
    const bool last = y0 + rows == img.height;
    const std::size_t stride = std::size_t{img.width} * 4;
    std::vector<std::uint8_t> filtered;
    try {
        filtered.resize((stride + 1) * rows);
    } catch (const std::bad_alloc&) {
        return piece;
    }
    for (std::uint32_t r = 0; r < rows; ++r) {
        const std::uint8_t* src = img.rgba.data() + (std::size_t{y0} + r) * stride;
        std::uint8_t* dst = filtered.data() + (stride + 1) * r;
        dst[0] = 1; // PNG filter type Sub
        std::memcpy(dst + 1, src, std::min<std::size_t>(4, stride));
        for (std::size_t i = 4; i < stride; ++i)
            dst[1 + i] = static_cast<std::uint8_t>(src[i] - src[i - 4]);
    }
    piece.filtered = filtered.size();
    piece.adler =
        static_cast<std::uint32_t>(libdeflate_adler32(1, filtered.data(), filtered.size()));

    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) return piece;
    struct End {
        z_stream& z;
        ~End() { deflateEnd(&z); }
    } end{z};
    // Length, type and (first) the zlib header, then the deflated rows.
    const std::size_t head = 8 + (first ? kZlibHeader.size() : 0);
    try {
        piece.chunk.resize(head + deflateBound(&z, filtered.size()) + 16);
    } catch (const std::bad_alloc&) {
        return piece;
    }
    const std::array<std::uint8_t, 4> type{'I', 'D', 'A', 'T'};
    std::copy(type.begin(), type.end(), piece.chunk.begin() + 4);
    if (first) std::copy(kZlibHeader.begin(), kZlibHeader.end(), piece.chunk.begin() + 8);
    z.next_in = filtered.data();
    z.avail_in = static_cast<uInt>(filtered.size());
    std::size_t written = head;
    for (;;) {
        z.next_out = piece.chunk.data() + written;
        z.avail_out = static_cast<uInt>(piece.chunk.size() - written);
        const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        written = piece.chunk.size() - z.avail_out;
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) return piece;
        // Room left over: a flush is complete, while the end is not.
        if (z.avail_out != 0) {
            if (last) return piece;
            break;
        }
        try {
            piece.chunk.resize(piece.chunk.size() * 2);
        } catch (const std::bad_alloc&) {
            return piece;
        }
    }
    piece.chunk.resize(written);
    put_u32(piece.chunk.data(), static_cast<std::uint32_t>(written - 8));
    piece.crc = static_cast<std::uint32_t>(
        libdeflate_crc32(0, piece.chunk.data() + 4, piece.chunk.size() - 4));
    piece.ok = true;
    return piece;
}

// The deflated pieces of an image's rows, one for each band, filled in by
// whichever threads finish the bands.
struct PngPieces {
    std::vector<PngPiece> piece;
};

// A whole chunk: length, type, data and CRC.
void append_chunk(std::vector<std::uint8_t>& out, const char* type,
                  std::span<const std::uint8_t> data) {
    const std::size_t at = out.size();
    out.resize(at + 12 + data.size());
    put_u32(out.data() + at, static_cast<std::uint32_t>(data.size()));
    std::memcpy(out.data() + at + 4, type, 4);
    std::copy(data.begin(), data.end(), out.begin() + static_cast<std::ptrdiff_t>(at) + 8);
    put_u32(out.data() + at + 8 + data.size(),
            static_cast<std::uint32_t>(
                libdeflate_crc32(0, out.data() + at + 4, 4 + data.size())));
}

// The PNG file of an 8-bit RGBA image whose rows are deflated in `pieces`
// (their chunks emptied into it); none when a piece failed or memory ran out.
std::optional<std::vector<std::uint8_t>> png_file(const Image& img, PngPieces& pieces) {
    std::size_t size = 8 + 25 + 4 + 12;
    std::uint32_t adler = 1;
    for (const PngPiece& p : pieces.piece) {
        if (!p.ok) return std::nullopt;
        size += p.chunk.size() + 4;
        adler = static_cast<std::uint32_t>(
            adler32_combine(adler, p.adler, static_cast<z_off_t>(p.filtered)));
    }
    std::vector<std::uint8_t> out;
    try {
        out.reserve(size);
        constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        out.assign(signature.begin(), signature.end());
        // Deflate, adaptive filtering and no interlace are the zeros at the end.
        std::array<std::uint8_t, 13> ihdr{};
        put_u32(ihdr.data(), img.width);
        put_u32(ihdr.data() + 4, img.height);
        ihdr[8] = 8; // bits per channel
        ihdr[9] = 6; // RGBA
        append_chunk(out, "IHDR", ihdr);
        for (std::size_t i = 0; i < pieces.piece.size(); ++i) {
            PngPiece& p = pieces.piece[i];
            std::uint32_t crc = p.crc;
            if (i + 1 == pieces.piece.size()) {
                // The stream's Adler-32 closes the last chunk's data.
                std::array<std::uint8_t, 4> tail{};
                put_u32(tail.data(), adler);
                p.chunk.insert(p.chunk.end(), tail.begin(), tail.end());
                put_u32(p.chunk.data(), static_cast<std::uint32_t>(p.chunk.size() - 8));
                crc = static_cast<std::uint32_t>(libdeflate_crc32(crc, tail.data(), tail.size()));
            }
            out.insert(out.end(), p.chunk.begin(), p.chunk.end());
            const std::size_t at = out.size();
            out.resize(at + 4);
            put_u32(out.data() + at, crc);
            std::vector<std::uint8_t>().swap(p.chunk);
        }
        append_chunk(out, "IEND", {});
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return out;
}

// How a list's polylines far smaller than a pixel are judged: by the count
// of them in the list itself, or as already decided for a list given in
// pieces.
enum class TinyRule : std::uint8_t { ByThisList, Merge, Keep };

// An image painted band by band from a list given whole or in pieces, each
// band on a worker thread and deflated there once finished.
class Painting {
  public:
    Painting(Image& img, const View& view, const RasterOptions& o)
        : img_(img), view_(view), o_(o), bands_((view.height + kBandRows - 1) / kBandRows) {
        const double half_w = view.width / 2.0 / view.scale;
        const double half_h = view.height / 2.0 / view.scale;
        window_ = {{view.center.x - half_w, view.center.y - half_h},
                   {view.center.x + half_w, view.center.y + half_h}};
        window_ok_ = window_.is_valid() && std::isfinite(half_w) && std::isfinite(half_h);
        const zendral_color::Rgb bg = o.background;
        const double luma = (0.2126 * bg.r + 0.7152 * bg.g + 0.0722 * bg.b) / 255.0;
        ink_ = luma < 0.5 ? 1.0 : 0.0;

        const int stride = static_cast<int>(view.width) * 4;
        band_.resize(bands_);
        tbb::parallel_for(std::uint32_t{0}, bands_, [&](std::uint32_t b) {
            const std::uint32_t y0 = b * kBandRows;
            auto band = std::make_unique<Band>();
            band->surface.s = cairo_image_surface_create_for_data(
                img.rgba.data() + std::size_t{y0} * stride, CAIRO_FORMAT_ARGB32,
                static_cast<int>(view.width), static_cast<int>(band_height(b)), stride);
            band->context.c = cairo_create(band->surface.s);
            cairo_t* cr = band->context.c;
            if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) {
                cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                cairo_set_source_rgb(cr, bg.r / 255.0, bg.g / 255.0, bg.b / 255.0);
                cairo_paint(cr);
                cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
                band->painter.emplace(cr, view, o, ink_, y0, band_height(b));
            } else {
                ok_ = false;
            }
            band_[b] = std::move(band);
        });
    }

    // Paints `lists` over what is painted, one after another, as the list of
    // all of them joined in order would be painted.
    void add(std::span<const DisplayList* const> lists, TinyRule rule) {
        if (!ok_) return;
        std::vector<Scene> scenes;
        scenes.reserve(lists.size());
        for (const DisplayList* list : lists) scenes.push_back(scene_of(*list, rule));
        // The bands holding the most are started first, each thread taking the
        // next band from that order when it is free: bands cost very
        // different amounts (lines across a sheet crowd its middle rows), and
        // one left for last would keep the rest waiting.
        std::vector<std::pair<std::size_t, std::uint32_t>> load(bands_);
        for (std::uint32_t b = 0; b < bands_; ++b) load[b] = {0, b};
        for (const Scene& sc : scenes)
            for (std::size_t i = 0; i < sc.band_prims.size(); ++i)
                load[i % bands_].first += sc.band_prims[i].size();
        std::stable_sort(load.begin(), load.end(),
                         [](const auto& x, const auto& y) { return x.first > y.first; });
        std::atomic<std::uint32_t> next{0};
        tbb::parallel_for(
            std::uint32_t{0}, bands_,
            [&](std::uint32_t) {
                const std::uint32_t b = load[next.fetch_add(1)].second;
                BandPainter& painter = *band_[b]->painter;
                std::vector<std::uint32_t> prims;
                for (const Scene& sc : scenes) {
                    prims.clear();
                    const std::size_t runs = sc.band_prims.size() / bands_;
                    for (std::size_t run = 0; run < runs; ++run) {
                        const std::vector<std::uint32_t>& listed =
                            sc.band_prims[run * bands_ + b];
                        prims.insert(prims.end(), listed.begin(), listed.end());
                    }
                    painter.paint(sc, prims);
                }
            },
            tbb::simple_partitioner());
    }

    // Ends every band's painting and turns its rows into straight RGBA,
    // deflating them into `png` (when given) while they are in cache. False
    // when Cairo failed anywhere.
    bool finish(PngPieces* png) {
        const int stride = static_cast<int>(view_.width) * 4;
        std::atomic<bool> ok{ok_.load()};
        if (png) png->piece.resize(bands_);
        tbb::parallel_for(std::uint32_t{0}, bands_, [&](std::uint32_t b) {
            Band& band = *band_[b];
            if (!band.painter) return;
            band.painter->finish();
            if (cairo_status(band.context.c) != CAIRO_STATUS_SUCCESS) ok = false;
            cairo_surface_flush(band.surface.s);
            // Straight RGBA for the band's rows while they are still in cache.
            const std::uint32_t y0 = b * kBandRows;
            to_rgba(std::span(img_.rgba).subspan(std::size_t{y0} * stride,
                                                 std::size_t{band_height(b)} * stride));
            if (png) png->piece[b] = deflate_rows(img_, y0, band_height(b));
        });
        return ok;
    }

  private:
    struct Band {
        SurfaceGuard surface{nullptr};
        ContextGuard context{nullptr};
        std::optional<BandPainter> painter; // destroyed before the context it paints with
    };

    std::uint32_t band_height(std::uint32_t b) const {
        return std::min(kBandRows, view_.height - b * kBandRows);
    }

    // Which rows each primitive reaches, and so which bands paint it.
    Scene scene_of(const DisplayList& list, TinyRule rule) const {
        Scene sc{list, view_, o_, window_, window_ok_, ink_, {}, {}, {}};
        const std::size_t n = list.prims.size();
        sc.rows.resize(n);
        sc.tiny.resize(n);
        const std::size_t runs = (n + kListRun - 1) / kListRun;
        sc.band_prims.resize(runs * bands_);
        const bool merge = rule != TinyRule::Keep && g_merge_tiny.load();
        const std::uint32_t bands = bands_;
        tbb::parallel_for(std::size_t{0}, runs, [&](std::size_t run) {
            const std::size_t end = std::min(n, (run + 1) * kListRun);
            for (std::size_t i = run * kListRun; i != end; ++i) {
                sc.rows[i] = rows_of(sc, list.prims[i]);
                sc.tiny[i] = merge && tiny_polyline(sc, list.prims[i]);
                const auto [r0, r1] = sc.rows[i];
                if (!(r0 <= r1)) continue;
                // The bands around the rows' own, each tested as painting it
                // would: a primitive on a band's edge belongs to both.
                const double last = bands - 1.0;
                const double lo = std::clamp(std::floor(r0 / double{kBandRows}) - 1.0, 0.0, last);
                const double hi = std::clamp(std::floor(r1 / double{kBandRows}) + 1.0, 0.0, last);
                for (auto b = static_cast<std::uint32_t>(lo); b <= static_cast<std::uint32_t>(hi);
                     ++b) {
                    if (reaches_band(sc.rows[i], b * kBandRows, band_height(b)))
                        sc.band_prims[run * bands + b].push_back(static_cast<std::uint32_t>(i));
                }
            }
        });
        if (rule == TinyRule::ByThisList && merge &&
            std::count(sc.tiny.begin(), sc.tiny.end(), 1) < std::ptrdiff_t{kTinyFrom})
            std::fill(sc.tiny.begin(), sc.tiny.end(), 0);
        return sc;
    }

    Image& img_;
    const View& view_;
    const RasterOptions& o_;
    std::uint32_t bands_;
    Bounds2 window_;
    bool window_ok_ = false;
    double ink_ = 0.0;
    std::atomic<bool> ok_ = true;
    std::vector<std::unique_ptr<Band>> band_;
};

// Fills the image with the background and paints the list over it, band by
// band, deflating each band into `png` (when given). False when Cairo fails.
bool paint(Image& img, const DisplayList& list, const View& view, const RasterOptions& o,
           PngPieces* png) {
    Painting painting(img, view, o);
    const DisplayList* lists[] = {&list};
    painting.add(lists, TinyRule::ByThisList);
    return painting.finish(png);
}

} // namespace

namespace detail {

PaintCounts paint_counts() {
    return {g_strokes.load(), g_fills.load(), g_sources.load()};
}

void set_merge_tiny(bool on) {
    g_merge_tiny = on;
}

void set_skip_covered(bool on) {
    g_skip_covered = on;
}

std::optional<std::vector<std::uint8_t>> encode(const Image& img) {
    if (img.width == 0 || img.height == 0 ||
        img.rgba.size() != std::size_t{img.width} * img.height * 4)
        return std::nullopt;
    // The pieces of the painted image's bands, deflated side by side.
    PngPieces pieces;
    const std::uint32_t bands = (img.height + kBandRows - 1) / kBandRows;
    pieces.piece.resize(bands);
    tbb::parallel_for(std::uint32_t{0}, bands, [&](std::uint32_t b) {
        const std::uint32_t y0 = b * kBandRows;
        pieces.piece[b] = deflate_rows(img, y0, std::min(kBandRows, img.height - y0));
    });
    return png_file(img, pieces);
}

} // namespace detail

View View::fit(const Bounds2& bounds, std::uint32_t width, std::uint32_t height, double margin) {
    View v;
    v.width = width;
    v.height = height;
    if (!bounds.is_valid()) return v;
    v.scale = (1.0 - margin) * std::min(width / std::max(bounds.width(), 1e-9),
                                        height / std::max(bounds.height(), 1e-9));
    if (!positive_finite(v.scale)) v.scale = 1.0;
    v.center = bounds.center();
    return v;
}

View View::of_window(const Bounds2& window, std::optional<std::uint32_t> width,
                     std::optional<std::uint32_t> height) {
    const bool valid = window.is_valid();
    const double ww = window.width();
    const double wh = window.height();
    double aspect = valid && ww > 1e-12 && wh > 1e-12 ? ww / wh : 1.0;
    // Two infinite sides have no ratio.
    if (std::isnan(aspect)) aspect = 1.0;

    View v;
    if (width && height) {
        v.width = clamp_side(*width);
        v.height = clamp_side(*height);
    } else if (width) {
        v.width = clamp_side(*width);
        v.height = clamp_side(*width / aspect);
    } else if (height) {
        v.width = clamp_side(aspect * *height);
        v.height = clamp_side(*height);
    } else {
        v.width = clamp_side(1600);
        v.height = clamp_side(1600 / aspect);
    }
    if (!valid) return v;
    v.scale = std::min(v.width / std::max(ww, 1e-9), v.height / std::max(wh, 1e-9));
    if (!positive_finite(v.scale)) v.scale = 1.0;
    v.center = window.center();
    return v;
}

namespace {

// The image the view paints, its bytes not yet set; none when it cannot be had.
std::optional<Image> blank_image(const View& view) {
    if (view.width < 1 || view.width > kMaxSide || view.height < 1 || view.height > kMaxSide)
        return std::nullopt;

    Image img;
    img.width = view.width;
    img.height = view.height;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, view.width);
    if (stride != static_cast<int>(view.width) * 4) return std::nullopt;
    try {
        img.rgba.resize(std::size_t{view.width} * view.height * 4);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return img;
}

} // namespace

std::optional<Image> render(const DisplayList& list, const View& view,
                            const RasterOptions& options) {
    std::optional<Image> img = blank_image(view);
    if (!img) return std::nullopt;
    // Cairo paints straight into the image's bytes; they are converted in place.
    if (!paint(*img, list, view, options, nullptr)) return std::nullopt;
    return img;
}

namespace {

// The PNG file bytes of the image `paint` paints (false when it fails), each
// band's rows deflated as soon as the band is painted.
std::optional<std::vector<std::uint8_t>>
png_of(const View& view, const std::function<bool(Image&, PngPieces&)>& paint) {
    std::optional<Image> img = blank_image(view);
    if (!img) return std::nullopt;
    PngPieces pieces;
    if (!paint(*img, pieces)) return std::nullopt;
    return png_file(*img, pieces);
}

} // namespace

std::optional<std::vector<std::uint8_t>> render_png(const DisplayList& list, const View& view,
                                                    const RasterOptions& options) {
    return png_of(view, [&](Image& img, PngPieces& png) {
        return paint(img, list, view, options, &png);
    });
}

std::optional<std::vector<std::uint8_t>>
render_png_in_pieces(const View& view, const RasterOptions& options,
                     std::span<const Bounds2> polyline_boxes,
                     const std::function<bool(const PaintPieces& paint)>& pieces) {
    // The list joined would merge its tiny polylines only when it holds
    // enough of them.
    std::size_t tiny = 0;
    for (const Bounds2& box : polyline_boxes) tiny += tiny_box(box, view.scale) ? 1 : 0;
    const TinyRule rule = tiny >= kTinyFrom ? TinyRule::Merge : TinyRule::Keep;
    return png_of(view, [&](Image& img, PngPieces& png) {
        Painting painting(img, view, options);
        const bool given = pieces([&](std::span<const DisplayList* const> lists) {
            painting.add(lists, rule);
        });
        const bool painted = painting.finish(&png);
        return given && painted;
    });
}

void polyline_boxes(const DisplayList& list, std::vector<Bounds2>& out) {
    for (const DPrim& d : list.prims)
        if (d.kind == kPolyline) out.push_back(Bounds2::from_points(run_of(list, d)));
}

} // namespace zendral_render::raster
