/*
 * Turns a wide polyline into triangles in two stages: sample_segments walks the segments and
 * records samples along the centre line, then neighbouring samples are joined into quads. The
 * solid and the dashed stroke share that sampling. dashed cuts each path at the distances that
 * linetype::ranges gives and calls at to make samples at the cuts. The binary searches need
 * distances that never fall along a path, which summing chord lengths provides and joining paths
 * keeps up by shifting them. No state outlives a call.
 */
#include "wide.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "linetype.hpp"
#include "zendral_geom/curve.hpp"

namespace zendral_render {

using wide::Sample;
using zendral_geom::Segment;
using zendral_geom::Vec2;

namespace {

// Below this an interval is a dot.
constexpr double kDotLength = 1e-12;
// Neighbouring samples closer than this along the path are not interpolated.
constexpr double kSameDistance = 1e-15;

using Path = std::vector<Sample>;

// The segment from vertex i to the next one. Every vertex pair gives one,
// even a zero-length pair, so that segment k keeps vertex k's widths.
Segment segment_at(const zendral_model::LwPolyline& pl, std::size_t i) {
    const auto& v = pl.vertices[i];
    // The modulo matters only for the closing segment, where the last vertex wraps to vertex 0.
    const Vec2 next = pl.vertices[(i + 1) % pl.vertices.size()].p;
    if (auto arc = zendral_geom::bulge_to_arc(v.p, next, v.bulge)) return Segment{*arc};
    return Segment::line(v.p, next);
}

// The samples of each segment in order, one path per segment; segments
// that tessellate to fewer than two points give no path.
std::vector<Path> sample_segments(const zendral_model::LwPolyline& pl, double tolerance) {
    const std::size_t n = pl.vertices.size();
    // Four vertices give four segments when closed and three when open. Zero is tested first
    // because n - 1 is unsigned and would wrap to a huge count.
    const std::size_t count = n == 0 ? 0 : (pl.closed ? n : n - 1);
    std::vector<Path> paths;
    std::vector<Vec2> pts;
    for (std::size_t k = 0; k < count; ++k) {
        pts.clear();
        segment_at(pl, k).tessellate(tolerance, pts);
        const std::size_t m = pts.size();
        // Two points are the least that give a direction, and m - 1 divides below.
        if (m < 2) continue;
        const bool constant = pl.const_width > 0.0;
        const double w0 = constant ? pl.const_width : pl.vertices[k].start_width;
        const double w1 = constant ? pl.const_width : pl.vertices[k].end_width;
        Path path;
        path.reserve(m);
        double dist = 0.0;
        for (std::size_t j = 0; j < m; ++j) {
            if (j > 0) dist += pts[j - 1].dist(pts[j]);
            // Each sample looks along the chord ahead; the last has none and takes the chord
            // behind it.
            const Vec2 dir =
                j + 1 < m ? (pts[j + 1] - pts[j]).unit() : (pts[j] - pts[j - 1]).unit();
            // Width runs with the sample index, not with the length: from 2 to 4 over five points,
            // j = 2 gives f = 0.5 and a half width of 1.5.
            const double f = static_cast<double>(j) / static_cast<double>(m - 1);
            path.push_back({pts[j], dir, (w0 + (w1 - w0) * f) / 2.0, dist});
        }
        paths.push_back(std::move(path));
    }
    return paths;
}

void quad(std::vector<Vec2>& out, const Sample& a, const Sample& b) {
    const Vec2 la = a.left(), ra = a.right(), lb = b.left(), rb = b.right();
    out.insert(out.end(), {la, ra, rb, la, rb, lb});
}

void strip(std::vector<Vec2>& out, const Path& path) {
    for (std::size_t i = 1; i < path.size(); ++i) quad(out, path[i - 1], path[i]);
}

} // namespace

namespace fill {

std::vector<Vec2> wide_polyline(const zendral_model::LwPolyline& pl, double tolerance) {
    std::vector<Vec2> out;
    for (const Path& path : sample_segments(pl, tolerance)) strip(out, path);
    return out;
}

} // namespace fill

namespace wide {

std::optional<Sample> at(const std::vector<Sample>& path, double x) {
    if (path.empty()) return std::nullopt;
    // Every comparison with NaN is false, so the search would run to the end and give the last
    // sample.
    if (std::isnan(x)) return path.front();
    // Finds the first sample beyond x; the one before it starts the interval. Of several samples
    // at the same distance, the last one counts.
    const auto after = std::upper_bound(path.begin(), path.end(), x,
                                        [](double v, const Sample& s) { return v < s.distance; });
    const std::size_t i =
        after == path.begin() ? 0 : static_cast<std::size_t>(after - path.begin()) - 1;
    if (i + 1 >= path.size()) return path[i];
    const Sample& a = path[i];
    const Sample& b = path[i + 1];
    const double span = b.distance - a.distance;
    if (span <= kSameDistance) return a;
    const double t = std::clamp((x - a.distance) / span, 0.0, 1.0);
    // With half widths 1 and 3 at distances 0 and 10, x = 2.5 gives t = 0.25 and a half width of
    // 1.5.
    return Sample{a.position + (b.position - a.position) * t, (b.position - a.position).unit(),
                  a.half_width + (b.half_width - a.half_width) * t, x};
}

Dashed dashed(const zendral_model::LwPolyline& pl, const zendral_model::Linetype& lt, double tolerance,
              double scale, double min_pattern) {
    std::vector<Path> paths = sample_segments(pl, tolerance);
    if (pl.plinegen && paths.size() >= 2) {
        Path joined = std::move(paths.front());
        for (std::size_t k = 1; k < paths.size(); ++k) {
            // Each path counts from 0, so it is shifted by the length so far: paths of 5 and 3
            // join into one running 0 to 8.
            const double base = joined.back().distance;
            for (Sample s : paths[k]) {
                s.distance += base;
                joined.push_back(s);
            }
        }
        paths.assign(1, std::move(joined));
    }

    Dashed out;
    for (const Path& path : paths) {
        const double total = path.back().distance;
        // When ranges gives no value, one span covers the whole path and the stroke comes out
        // solid.
        const auto spans = linetype::ranges(total, lt, scale, min_pattern)
                               .value_or(std::vector<std::pair<double, double>>{{0.0, total}});
        for (const auto& [a, b] : spans) {
            if (b - a <= kDotLength) {
                const auto s = at(path, a);
                if (!s) continue;
                if (s->half_width > 0.0) {
                    out.pieces.push_back({s->left(), s->right()});
                } else {
                    out.pieces.push_back({s->position});
                }
                continue;
            }
            const auto sa = at(path, a);
            const auto sb = at(path, b);
            if (!sa || !sb) continue;
            // The samples strictly inside (a, b) keep the strip on the curve and
            // around corners.
            const auto by_dist = [](const Sample& s, double v) { return s.distance < v; };
            // Both searches leave out samples at a and b themselves, since sa and sb stand there.
            // With samples at 0, 5 and 10, a dash from 2 to 7 gives the quads 2 to 5 and 5 to 7.
            auto first = std::upper_bound(path.begin(), path.end(), a,
                                          [](double v, const Sample& s) { return v < s.distance; });
            const auto last = std::lower_bound(first, path.end(), b, by_dist);
            Sample prev = *sa;
            for (; first != last; ++first) {
                quad(out.triangles, prev, *first);
                prev = *first;
            }
            quad(out.triangles, prev, *sb);
            // Tested after a whole dash, so the list can end somewhat above the limit; what was
            // gathered is returned.
            if (out.triangles.size() > kMaxTriangleVertices) return out;
        }
    }
    return out;
}

} // namespace wide

} // namespace zendral_render
