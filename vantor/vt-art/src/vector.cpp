/*
 * Computes the mark's outlines and the timing of its animation, and draws the result. header_frame
 * turns a time into stroke and fill progress per shape, plus fade, spin and sweep. Mark::paint
 * takes each outline from Geometry::points, scales it to the screen, fills it with ear-clipped
 * triangles and strokes the share that partial_path returns. Outlines from close end with a copy
 * of their first point, so open_ring removes it before ear_clip runs.
 */
#include "vt_art/vector.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "vt_splash/color.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_ui/chrome/theme.hpp"

namespace vt_art {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSame = 1e-7; // points closer than this are one point
// Tolerance on cross products, which are twice a triangle's area. An ear has to exceed it, while a
// point may lie slightly outside an edge and still block one.
constexpr double kEar = 1e-10;

double cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

double dist(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

double smoothstep(double u) {
    return u * u * (3.0 - 2.0 * u);
}

// The outline without its closing point.
std::vector<Vec2> open_ring(const std::vector<Vec2>& outline) {
    std::vector<Vec2> ring = outline;
    if (ring.size() >= 2 && dist(ring.front(), ring.back()) < kSame) ring.pop_back();
    return ring;
}

// Index triples into `ring`; empty when the ring cannot be clipped.
std::vector<std::array<std::size_t, 3>> ear_clip(const std::vector<Vec2>& ring) {
    std::vector<std::array<std::size_t, 3>> tris;
    const std::size_t n = ring.size();
    if (n < 3) return tris;
    double area = 0.0;
    // Shoelace sum, twice the signed area. Just its sign is used: multiplying later cross products
    // by it lets one set of tests serve both winding directions.
    for (std::size_t k = 0; k < n; ++k) area += cross(ring[k], ring[(k + 1) % n]);
    const double sign = area >= 0.0 ? 1.0 : -1.0;

    std::vector<std::size_t> left(n);
    for (std::size_t k = 0; k < n; ++k) left[k] = k;
    const auto inside = [&](Vec2 a, Vec2 b, Vec2 c, Vec2 v) {
        return sign * cross(b - a, v - a) >= -kEar && sign * cross(c - b, v - b) >= -kEar &&
               sign * cross(a - c, v - c) >= -kEar;
    };
    while (left.size() > 3) {
        const std::size_t m = left.size();
        bool clipped = false;
        // Stops after one clip, because erasing from left makes m and the neighbours stale; the
        // search then restarts at the first remaining vertex.
        for (std::size_t k = 0; k < m && !clipped; ++k) {
            const std::size_t p = left[(k + m - 1) % m];
            const std::size_t i = left[k];
            const std::size_t q = left[(k + 1) % m];
            if (cross(ring[i] - ring[p], ring[q] - ring[p]) * sign <= kEar) continue;
            bool blocked = false;
            for (std::size_t o : left) {
                if (o == p || o == i || o == q) continue;
                if (inside(ring[p], ring[i], ring[q], ring[o])) {
                    blocked = true;
                    break;
                }
            }
            if (blocked) continue;
            tris.push_back({p, i, q});
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(k));
            clipped = true;
        }
        // No ear is left, as when all points lie on one line. The triangles found so far are
        // dropped, so callers get a full set of n - 2 triangles or none.
        if (!clipped) return {};
    }
    tris.push_back({left[0], left[1], left[2]});
    return tris;
}

ImVec2 iv(Vec2 p) {
    return ImVec2(static_cast<float>(p.x), static_cast<float>(p.y));
}

} // namespace

HeaderFrame header_frame(std::size_t n, bool reduce_motion, double x) {
    HeaderFrame f;
    if (reduce_motion) {
        f.stroke.assign(n, 1.0f);
        f.fill.assign(n, 1.0f);
        f.fade = 1.0f;
        f.spin = 0.0f;
        f.sweep = 0.5f;
        return f;
    }
    // NaN, infinite and negative times count as the start; fmod of an infinity would otherwise put
    // NaN into spin and sweep.
    if (!(std::isfinite(x) && x > 0.0)) x = 0.0;
    f.stroke.resize(n);
    f.fill.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Place in the order, from 0 to 1, which delays the last shape by 0.3. A lone shape gets
        // 0, avoiding 0 / 0.
        const double s = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
        f.stroke[i] = static_cast<float>(std::clamp((x - 0.3 * s) / 0.9, 0.0, 1.0));
        // A fill begins as its own stroke ends and lasts 0.55: the first runs from 0.9 to 1.45,
        // the last from 1.2 to 1.75, when the mark is complete.
        f.fill[i] =
            static_cast<float>(smoothstep(std::clamp((x - 0.9 - 0.3 * s) / 0.55, 0.0, 1.0)));
    }
    f.fade = static_cast<float>(std::min(x / 0.6, 1.0));
    // One turn per 64 units of x, so 16 gives a quarter turn. The wrap goes from a full turn to
    // none, which looks the same.
    f.spin = static_cast<float>(2.0 * kPi * std::fmod(x, 64.0) / 64.0);
    f.sweep = static_cast<float>(std::fmod(x, 4.0) / 4.0);
    return f;
}

namespace vector {

std::vector<Vec2> close(const std::vector<Vec2>& points) {
    std::vector<Vec2> kept;
    kept.reserve(points.size() + 1);
    for (const Vec2& p : points) {
        if (kept.empty() || dist(p, kept.back()) >= kSame) kept.push_back(p);
    }
    if (kept.empty()) return kept;
    while (kept.size() > 1 && dist(kept.back(), kept.front()) < kSame) kept.pop_back();
    kept.push_back(kept.front());
    return kept;
}

std::vector<Vec2> Geometry::points() const {
    return std::visit(
        zendral_base::Overloaded{
            [](const RoundedRect& r) {
                const double w = r.max.x - r.min.x;
                const double h = r.max.y - r.min.y;
                // At most half the shorter side, so the arcs can't overlap: radius 9 in a 4 by 2
                // rectangle becomes 1. The inner max keeps clamp's upper bound from falling below
                // 0 when the corners are swapped.
                const double rad = std::clamp(r.radius, 0.0, std::max(0.0, std::min(w, h) * 0.5));
                // Corner centres, clockwise from the upper right (y downwards),
                // with the angle each quarter arc starts at.
                const std::array<std::pair<Vec2, double>, 4> corners{{
                    {{r.max.x - rad, r.min.y + rad}, -90.0},
                    {{r.max.x - rad, r.max.y - rad}, 0.0},
                    {{r.min.x + rad, r.max.y - rad}, 90.0},
                    {{r.min.x + rad, r.min.y + rad}, 180.0},
                }};
                const Vec2 centre{(r.min.x + r.max.x) * 0.5, (r.min.y + r.max.y) * 0.5};
                const double c = std::cos(r.angle);
                const double s = std::sin(r.angle);
                std::vector<Vec2> pts;
                pts.reserve(44);
                for (const auto& [at, from] : corners) {
                    // Eleven points include both ends of the quarter, so the straight sides arise
                    // between one arc and the next. With radius 0 each arc is one point repeated,
                    // and close reduces the 44 to four corners plus the closing point.
                    for (int k = 0; k <= 10; ++k) {
                        const double a = (from + 9.0 * k) * kPi / 180.0;
                        const Vec2 p{at.x + rad * std::cos(a), at.y + rad * std::sin(a)};
                        const Vec2 d = p - centre;
                        pts.push_back({centre.x + d.x * c - d.y * s, centre.y + d.x * s + d.y * c});
                    }
                }
                return close(pts);
            },
            [](const Circle& ci) {
                std::vector<Vec2> pts;
                pts.reserve(64);
                for (int k = 0; k < 64; ++k) {
                    const double a = (-90.0 + k * 360.0 / 64.0) * kPi / 180.0;
                    pts.push_back({ci.centre.x + ci.radius * std::cos(a),
                                   ci.centre.y + ci.radius * std::sin(a)});
                }
                return close(pts);
            },
            [](const Polygon& p) { return close(p.points); },
            [](const Polyline& p) { return p.points; },
        },
        shape);
}

std::vector<std::array<Vec2, 3>> triangulate(const std::vector<Vec2>& outline) {
    const std::vector<Vec2> ring = open_ring(outline);
    std::vector<std::array<Vec2, 3>> out;
    for (const auto& t : ear_clip(ring)) out.push_back({ring[t[0]], ring[t[1]], ring[t[2]]});
    return out;
}

// On the unit square (0,0), (1,0), (1,1), (0,1), closed, progress 0.6 leaves 2.4 to walk: two
// whole sides, then 0.4 of the third, ending at (0.6, 1). Progress 0 yields the start twice when
// the first segment has a length.
std::vector<Vec2> partial_path(const std::vector<Vec2>& outline, double progress) {
    std::vector<Vec2> path;
    if (outline.empty()) return path;
    double total = 0.0;
    for (std::size_t k = 1; k < outline.size(); ++k) total += dist(outline[k - 1], outline[k]);
    double remaining = std::clamp(progress, 0.0, 1.0) * total;
    path.push_back(outline.front());
    for (std::size_t k = 1; k < outline.size(); ++k) {
        const double len = dist(outline[k - 1], outline[k]);
        if (len <= remaining) {
            path.push_back(outline[k]);
            remaining -= len;
            continue;
        }
        const double f = len > 0.0 ? remaining / len : 0.0;
        path.push_back(outline[k - 1] + (outline[k] - outline[k - 1]) * f);
        break;
    }
    return path;
}

void Mark::paint(ImDrawList& dl, const Rect& rect, const HeaderFrame& frame, float opacity) const {
    const double w = rect.width();
    const double h = rect.height();
    // Written as negated comparisons so that a NaN size or opacity returns here too.
    if (!(w > 0.0 && h > 0.0) || !(opacity > 0.0f)) return;
    const double side = std::min(w, h);
    const bool dark = zendral_ui::theme::ACTIVE == zendral_ui::theme::Theme::Dark;
    const auto to_screen = [&](Vec2 p) { return Vec2{rect.min_x + p.x * w, rect.min_y + p.y * h}; };

    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const MarkShape& shape = shapes[i];
        std::vector<Vec2> outline = shape.geometry.points();
        for (Vec2& p : outline) p = to_screen(p);
        const vt_splash::Rgb rgb{shape.colour.r, shape.colour.g, shape.colour.b};

        const bool polyline = std::holds_alternative<Polyline>(shape.geometry.shape);
        // A polyline isn't closed, so it gets no fill whatever its flag says. The fill precedes
        // the stroke, which lands on top.
        if (shape.fill && !polyline && i < frame.fill.size()) {
            double k = frame.fill[i] * shape.opacity * opacity;
            if (dark) k *= 0.96;
            const std::vector<Vec2> ring = open_ring(outline);
            const auto tris = k > 0.0 ? ear_clip(ring) : std::vector<std::array<std::size_t, 3>>{};
            if (!tris.empty() && ring.size() < 65536) {
                const ImU32 col = vt_splash::toolkit_color(
                    vt_splash::premultiply(rgb, static_cast<float>(k), shape.colour.a));
                const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
                const auto base = static_cast<unsigned>(dl._VtxCurrentIdx);
                // The counts must match the writes below: one vertex per ring point and three
                // indices per triangle.
                dl.PrimReserve(static_cast<int>(tris.size() * 3), static_cast<int>(ring.size()));
                for (const Vec2& p : ring) dl.PrimWriteVtx(iv(p), uv, col);
                for (const auto& t : tris) {
                    for (std::size_t v : t) dl.PrimWriteIdx(static_cast<ImDrawIdx>(base + v));
                }
            }
        }

        if (i < frame.stroke.size() && frame.stroke[i] > 0.0f) {
            const std::vector<Vec2> path = partial_path(outline, frame.stroke[i]);
            const float k = static_cast<float>(shape.opacity) * opacity * (dark ? 0.95f : 0.9f);
            const zendral_ui::Color32 c = vt_splash::premultiply(rgb, k, shape.colour.a);
            if (path.size() >= 2 && c.a != 0) {
                std::vector<ImVec2> pts;
                pts.reserve(path.size());
                for (const Vec2& p : path) pts.push_back(iv(p));
                // The floor keeps thin strokes visible on small marks: 2/256 of a side of 64 would
                // be 0.5 and is drawn at 0.8.
                const float width = static_cast<float>(std::max(0.8, shape.stroke_width * side));
                // Left open, because a finished outline already ends on its first point and
                // closing a partial one would draw a line back to the start.
                dl.AddPolyline(pts.data(), static_cast<int>(pts.size()),
                               vt_splash::toolkit_color(c), ImDrawFlags_None, width);
            }
        }
    }
}

} // namespace vector

} // namespace vt_art
