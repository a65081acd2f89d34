// Multiline styles and the geometry of multilines: element lines, cuts, caps,
// joints and fill, all derived from the style copy that the multiline keeps.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

#include "zendral_base/utf8.hpp"
#include "zendral_model/entity/mline.hpp"

namespace zendral_model {

using zendral_geom::Arc;
using zendral_geom::norm_angle;
using zendral_geom::Segment;

namespace {

constexpr double kMaxOffset = 1e12;
constexpr std::size_t kMaxElements = 16;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kMinCapAngle = 0.17453292519943295; // 10°
constexpr double kMaxCapAngle = 2.9670597283903604;  // 170°

// A key whose integer order is the total order of doubles: −NaN < −∞ < … < −0
// < +0 < … < +∞ < +NaN.
std::int64_t total_key(double v) {
    const auto bits = std::bit_cast<std::int64_t>(v);
    return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

// Largest first in the total order; used with stable sorts.
bool total_greater(double a, double b) {
    return total_key(a) > total_key(b);
}

double sanitized_cap_angle(double a) {
    if (!std::isfinite(a)) return kHalfPi;
    return std::clamp(a, kMinCapAngle, kMaxCapAngle);
}

// The vertex indices of the band's ends and the cap data that go with them.
struct End {
    std::size_t vertex;
    const MLineCaps* caps;
    bool at_start;
};

} // namespace

// ---- Styles ----

MLineStyle MLineStyle::default_style() {
    return MLineStyle{};
}

MLineStyle MLineStyle::sanitized() const {
    MLineStyle out = *this;
    std::vector<MLineElement> kept;
    for (const MLineElement& e : elements) {
        if (std::isfinite(e.offset) && std::fabs(e.offset) < kMaxOffset) kept.push_back(e);
    }
    // The limit applies in stored order, before sorting.
    if (kept.size() > kMaxElements) kept.resize(kMaxElements);
    if (kept.empty()) {
        kept.push_back(MLineElement{0.0, Color::ByLayer{}, "ByLayer"});
    } else {
        std::stable_sort(kept.begin(), kept.end(),
                         [](const MLineElement& a, const MLineElement& b) {
                             return total_greater(a.offset, b.offset);
                         });
    }
    out.elements = std::move(kept);
    out.startCaps.angle = sanitized_cap_angle(startCaps.angle);
    out.endCaps.angle = sanitized_cap_angle(endCaps.angle);
    return out;
}

const MLineStyle* find_mline_style(const std::vector<MLineStyle>& styles, std::string_view name) {
    const std::string_view wanted = zendral_base::utf8::trim(name);
    for (const MLineStyle& s : styles) {
        if (zendral_base::utf8::ascii_iequal(s.name, wanted)) return &s;
    }
    return nullptr;
}

MLineStyle current_mline_style(const std::vector<MLineStyle>& styles,
                               std::optional<std::string_view> cmlstyle) {
    const std::string_view wanted = cmlstyle ? *cmlstyle : std::string_view("STANDARD");
    return current_mline_style(find_mline_style(styles, wanted),
                               find_mline_style(styles, "STANDARD"));
}

MLineStyle current_mline_style(const MLineStyle* named, const MLineStyle* standard) {
    if (named) return *named;
    if (standard) return *standard;
    return MLineStyle::default_style();
}

// ---- Multilines ----

MLine MLine::make(const MLineStyle& style, const std::vector<Vec2>& points, bool closed,
                  MLineJust justification, double scale) {
    MLine m;
    m.style = style.name;
    m.def = style;
    m.scale = scale;
    m.justification = justification;
    m.closed = closed;
    m.vertices.reserve(points.size());
    for (const Vec2& p : points) m.vertices.push_back(MLineVertex{Vec3{p.x, p.y, 0.0}, {}});
    return m;
}

std::vector<Vec2> MLine::directions() const {
    const std::size_t n = vertices.size();
    const std::size_t segs = n < 2 ? 0 : (closed ? n : n - 1);
    std::vector<Vec2> out;
    out.reserve(segs);
    for (std::size_t j = 0; j < segs; ++j) {
        const Vec2 d = vertices[(j + 1) % n].p.xy() - vertices[j].p.xy();
        const double len = d.len();
        out.push_back(len > 1e-9 ? d / len : Vec2{});
    }
    return out;
}

std::vector<Vec2> MLine::miters() const {
    const std::size_t n = vertices.size();
    const std::vector<Vec2> dirs = directions();
    const std::size_t segs = dirs.size();
    if (segs == 0) return std::vector<Vec2>(n, Vec2{0.0, 1.0});

    const auto present = [](Vec2 d) { return d.x != 0.0 || d.y != 0.0; };
    // First present direction scanning from `from`, cyclically, in steps of
    // +1 (up) or −1 (down); (1, 0) when none is present.
    const auto scan = [&](std::size_t from, bool up) {
        for (std::size_t k = 0; k < segs; ++k) {
            const std::size_t idx = up ? (from + k) % segs : (from + segs - k) % segs;
            if (present(dirs[idx])) return dirs[idx];
        }
        return Vec2{1.0, 0.0};
    };
    // The direction turned counter-clockwise by the cap angle, so that the
    // element points at an open end lie on a line at that angle to the path.
    const auto end_miter = [](Vec2 d, double a) {
        const double s = std::sin(a), c = std::cos(a);
        if (std::fabs(s) < 1e-6) return Vec2{-d.y, d.x};
        return Vec2{(d.x * c - d.y * s) / s, (d.x * s + d.y * c) / s};
    };

    std::vector<Vec2> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!closed && i == 0) {
            // Scanning upward from 0 over all segments never wraps past the end.
            out.push_back(end_miter(scan(0, true), def.startCaps.angle));
            continue;
        }
        if (!closed && i == n - 1) {
            out.push_back(end_miter(scan(segs - 1, false), zendral_geom::kPi - def.endCaps.angle));
            continue;
        }
        const Vec2 prev = scan((i + segs - 1) % segs, false);
        const Vec2 next = scan(i % segs, true);
        const Vec2 v{-(prev.y + next.y), prev.x + next.x};
        const double vl = v.len();
        if (!(vl > 1e-9)) {
            // The path turns back on itself: no bisector, so keep the normal
            // of the incoming segment.
            out.push_back(Vec2{-prev.y, prev.x});
            continue;
        }
        const Vec2 u = v / vl;
        const double c = prev.x * u.y - prev.y * u.x;
        out.push_back(u / std::max(c, 0.05));
    }
    return out;
}

std::vector<double> MLine::offsets() const {
    double r = 0.0;
    if (justification == MLineJust::top) {
        r = -kMaxOffset;
        for (const MLineElement& e : def.elements) {
            if (!std::isnan(e.offset)) r = std::max(r, e.offset);
        }
    } else if (justification == MLineJust::bottom) {
        r = kMaxOffset;
        for (const MLineElement& e : def.elements) {
            if (!std::isnan(e.offset)) r = std::min(r, e.offset);
        }
    }
    const double s = std::isfinite(scale) ? scale : 1.0;
    std::vector<double> out;
    out.reserve(def.elements.size());
    for (const MLineElement& e : def.elements) out.push_back((e.offset - r) * s);
    return out;
}

MLineGeometry MLine::geometry() const {
    MLineGeometry g;
    const std::size_t n = vertices.size();
    if (n < 2) return g;
    for (const MLineVertex& v : vertices) {
        if (!std::isfinite(v.p.x) || !std::isfinite(v.p.y)) return g;
    }

    const std::vector<Vec2> dirs = directions();
    const std::vector<Vec2> mit = miters();
    const std::vector<double> off = offsets();
    const std::size_t segs = dirs.size();
    const std::size_t k = off.size();
    const auto at = [&](std::size_t i, std::size_t e) {
        return vertices[i].p.xy() + mit[i] * off[e];
    };

    // Element lines, segment by segment, elements in stored order, with the
    // gaps that the cuts of the segment's first vertex leave.
    struct Interval {
        double lo;
        double hi;
    };
    std::vector<Interval> cuts;
    for (std::size_t j = 0; j < segs; ++j) {
        const std::size_t j1 = (j + 1) % n;
        for (std::size_t e = 0; e < k; ++e) {
            const Vec2 a = at(j, e), b = at(j1, e);
            const double len = (b - a).len();
            if (!(len > 1e-12)) continue;
            cuts.clear();
            for (const MLineCut& c : vertices[j].cuts) {
                if (c.element != e || !std::isfinite(c.start) || !std::isfinite(c.end)) continue;
                const double lo = std::max(std::min(c.start, c.end), 0.0);
                const double hi = std::min(std::max(c.start, c.end), len);
                if (lo < hi) cuts.push_back({lo, hi});
            }
            std::stable_sort(cuts.begin(), cuts.end(), [](const Interval& x, const Interval& y) {
                return total_key(x.lo) < total_key(y.lo);
            });
            const Vec2 t = (b - a) / len;
            double cursor = 0.0;
            for (const Interval& c : cuts) {
                if (c.lo > cursor + 1e-12)
                    g.element_lines.push_back({e, a + t * cursor, a + t * c.lo});
                cursor = std::max(cursor, c.hi);
            }
            if (len > cursor + 1e-12) g.element_lines.push_back({e, a + t * cursor, a + t * len});
        }
    }
    if (k == 0) return g;

    // Elements from leftmost (largest scaled offset) to rightmost.
    std::vector<std::size_t> order(k);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return total_greater(off[x], off[y]); });
    const std::size_t first = order.front(), last = order.back();

    if (!closed) {
        std::vector<End> ends;
        if (!noStartCaps) ends.push_back({0, &def.startCaps, true});
        if (!noEndCaps) ends.push_back({n - 1, &def.endCaps, false});
        for (const End& end : ends) {
            const MLineCaps& caps = *end.caps;
            if (caps.line && k >= 2)
                g.cross_segments.push_back(
                    Segment::line(at(end.vertex, first), at(end.vertex, last)));
            for (std::size_t l = 0; l < k / 2; ++l) {
                if (l == 0 ? !caps.outerArc : !caps.innerArcs) continue;
                const Vec2 q1 = at(end.vertex, order[l]);
                const Vec2 q2 = at(end.vertex, order[k - 1 - l]);
                const double r = (q1 - q2).len() / 2.0;
                if (!(r > 1e-12)) continue;
                const Vec2 m = q1.mid(q2);
                const double a1 = norm_angle(std::atan2(q1.y - m.y, q1.x - m.x));
                const double a2 = norm_angle(std::atan2(q2.y - m.y, q2.x - m.x));
                // Both run from q1 to q2; the half circle bulges out of the band.
                if (end.at_start) {
                    g.cross_segments.push_back(Segment::arc(Arc{m, r, a1, a2}, true));
                } else {
                    g.cross_segments.push_back(Segment::arc(Arc{m, r, a2, a1}, false));
                }
            }
        }
    }

    if (def.joints && k >= 2) {
        const std::size_t from = closed ? 0 : 1;
        const std::size_t to = closed ? n : n - 1;
        for (std::size_t i = from; i < to; ++i)
            g.cross_segments.push_back(Segment::line(at(i, first), at(i, last)));
    }

    if (def.fill) {
        const auto ring = [&](std::size_t e) {
            std::vector<Vec2> pts;
            pts.reserve(n);
            for (std::size_t i = 0; i < n; ++i) pts.push_back(at(i, e));
            return pts;
        };
        if (closed) {
            g.fill_polygons.push_back(ring(first));
            g.fill_polygons.push_back(ring(last));
        } else {
            std::vector<Vec2> outline = ring(first);
            const std::vector<Vec2> back = ring(last);
            outline.insert(outline.end(), back.rbegin(), back.rend());
            g.fill_polygons.push_back(std::move(outline));
        }
    }
    return g;
}

std::vector<Segment> MLine::segments() const {
    MLineGeometry g = geometry();
    std::vector<Segment> out;
    out.reserve(g.element_lines.size() + g.cross_segments.size());
    for (const MLineElementLine& l : g.element_lines) out.push_back(Segment::line(l.start, l.end));
    out.insert(out.end(), g.cross_segments.begin(), g.cross_segments.end());
    return out;
}

} // namespace zendral_model
