// The grid with its axes, and the tracking feedback: the acquired points,
// the dotted tracking paths through the tracked point and their label box.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <tuple>
#include <variant>

#include "zendral_engine/snap/snap_iso.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_ui/canvas/canvas_overlays.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::canvas {

namespace {

namespace tracking = zendral_engine::snap::tracking;

// Grid lines closer than this on the screen are thinned out.
constexpr double kMinGridGap = 8.0;
constexpr double kThinFactor = 5.0;
constexpr int kMaxThinning = 40;
// Lines per direction past which no grid is drawn.
constexpr double kMaxGridLines = 2000.0;
// Tracking paths reach this many view heights from the tracked point.
constexpr double kReachHeights = 4.0;
// Points of a tracking arc: 48 steps to either side of the tracked point.
constexpr int kArcHalfSteps = 48;
constexpr double kDotSpacing = 6.0;
constexpr float kDotRadius = 1.0f;
constexpr float kLabelSize = 11.5f;
constexpr Color32 kLabelInk{32, 32, 32, 255};
constexpr Color32 kLabelFill{244, 244, 244, 255};

// The spacing multiplied by 5 until neighbouring lines (`gap` screen points
// per unit of spacing apart) are at least 8 points apart, at most 40 times.
double thinned(double spacing, double gap) {
    for (int i = 0; i < kMaxThinning && spacing * gap < kMinGridGap; ++i) spacing *= kThinFactor;
    return spacing;
}

bool is_major(double c, double major) {
    const double q = c / major;
    const double r = std::round(q); // halves away from zero
    return c == major * r || std::abs(q - r) < 1e-6;
}

double angle_of(Vec2 v) {
    double a = std::atan2(v.y, v.x);
    if (!std::isfinite(a)) return 0.0;
    if (a < 0.0) a += 2.0 * std::numbers::pi;
    return a;
}

Vec2 position(const tracking::Acquired& a) {
    return std::visit([](const auto& v) { return v.point; }, a.v);
}

} // namespace

void draw_axes(Shapes& out, const ViewMap& view, const theme::Tokens& tokens) {
    const Rect& r = view.rect;
    const Vec2 o = view.to_screen({0.0, 0.0});
    if (o.y >= r.min_y && o.y <= r.max_y) {
        out.push_back(Segment{{r.min_x, o.y}, {r.max_x, o.y}, 1.0f, tokens.axis_x});
    }
    if (o.x >= r.min_x && o.x <= r.max_x) {
        out.push_back(Segment{{o.x, r.min_y}, {o.x, r.max_y}, 1.0f, tokens.axis_y});
    }
}

void draw_rect_grid(Shapes& out, const ViewMap& view, double spacing, std::uint32_t major,
                    const theme::Tokens& tokens) {
    if (!std::isfinite(spacing) || !std::isfinite(view.scale) || !(view.scale > 0.0)) return;
    const double u = thinned(std::max(spacing, 1e-12), view.scale);
    const Bounds2 vis = view.visible();
    const double x0 = std::floor(vis.min.x / u), x1 = std::ceil(vis.max.x / u);
    const double y0 = std::floor(vis.min.y / u), y1 = std::ceil(vis.max.y / u);
    // Also refuses ranges that are not numbers.
    if (!(x1 - x0 <= kMaxGridLines - 1.0) || !(y1 - y0 <= kMaxGridLines - 1.0)) return;
    const double m = std::max<std::uint32_t>(major, 1) * u;
    const Rect& r = view.rect;
    // The lines are counted, not stepped through by their index: far from
    // the origin an index plus one is the same number again. There the
    // coordinates of neighbouring lines can be one number as well; such a
    // line is drawn once.
    const auto lines = [&](double first, double last, const auto& draw) {
        const auto n = static_cast<int>(last - first);
        double previous = std::numeric_limits<double>::quiet_NaN();
        for (int i = 0; i <= n; ++i) {
            const double c = (first + i) * u;
            if (c == previous) continue;
            previous = c;
            draw(c, is_major(c, m) ? tokens.grid_major : tokens.grid_minor);
        }
    };
    // Each line lies on the nearest whole point: a one-pixel line through a
    // row's or column's pixel centres is drawn crisp and as a one-pixel
    // rectangle (`pixel_line`), where a line between two rows is smeared over
    // both and costs a rasteriser on the processor three pixels' shading for
    // each of its pixels (the grid of a full canvas was half of a whole
    // frame's cost). No line moves by more than half a point.
    lines(x0, x1, [&](double c, Color32 ink) {
        const double x = std::round(view.to_screen({c, 0.0}).x);
        out.push_back(Segment{{x, r.min_y}, {x, r.max_y}, 1.0f, ink});
    });
    lines(y0, y1, [&](double c, Color32 ink) {
        const double y = std::round(view.to_screen({0.0, c}).y);
        out.push_back(Segment{{r.min_x, y}, {r.max_x, y}, 1.0f, ink});
    });
}

void draw_iso_grid(Shapes& out, const ViewMap& view, double spacing, std::uint32_t major,
                   Vec2 base, double angle, const theme::Tokens& tokens) {
    if (!std::isfinite(spacing) || !std::isfinite(view.scale) || !(view.scale > 0.0)) return;
    // Neighbouring parallel lines of the isometric grid lie cos 30° of the
    // spacing apart.
    const double u = thinned(std::max(spacing, 1e-12), 0.866 * view.scale);
    for (const auto& line :
         zendral_engine::snap::iso::grid_lines(view.visible(), major, u, base, angle)) {
        out.push_back(Segment{view.to_screen(line.start), view.to_screen(line.end), 1.0f,
                              line.major ? tokens.grid_major : tokens.grid_minor});
    }
}

void draw_grid(Shapes& out, const zendral_engine::Session& session, const ViewMap& view,
               const theme::Tokens& tokens) {
    const zendral_engine::Settings set = session.drafting_settings();
    if (set.gridmode) {
        if (set.isodraft) {
            Vec2 base{0.0, 0.0};
            double angle = 0.0;
            if (session.has_document() && session.docs[session.current].drawing) {
                std::tie(base, angle) =
                    zendral_engine::snap::grid_frame(*session.docs[session.current].drawing);
            }
            draw_iso_grid(out, view, set.gridunit.y, set.gridmajor, base, angle, tokens);
        } else {
            const double spacing = set.gridunit.x == 0.0 ? set.snapunit.x : set.gridunit.x;
            draw_rect_grid(out, view, spacing, set.gridmajor, tokens);
        }
    }
    draw_axes(out, view, tokens);
}

std::vector<Vec2> circle_arc(Vec2 centre, double radius, Vec2 point, double reach) {
    const double start = angle_of(point - centre);
    const double half = std::min(reach / radius, std::numbers::pi);
    std::vector<Vec2> pts;
    pts.reserve(2 * kArcHalfSteps + 1);
    for (int i = 0; i <= 2 * kArcHalfSteps; ++i) {
        const double t = start - half + i * half / kArcHalfSteps;
        pts.push_back(centre + Vec2{radius * std::cos(t), radius * std::sin(t)});
    }
    return pts;
}

std::vector<Vec2> ellipse_arc(Vec2 centre, Vec2 major, double ratio, Vec2 point, double reach) {
    const double len = major.len();
    const Vec2 perp = major.perp();
    double start = 0.0;
    if (len >= 1e-9 && std::isfinite(len)) {
        const Vec2 d = point - centre;
        const double along = d.dot(major) / len;
        const double across = d.dot(perp) / len;
        start = angle_of({along / len, across / std::max(len * ratio, 1e-9)});
    }
    const double half = std::min(reach / (std::min(ratio, 1.0) * len), std::numbers::pi);
    std::vector<Vec2> pts;
    pts.reserve(2 * kArcHalfSteps + 1);
    for (int i = 0; i <= 2 * kArcHalfSteps; ++i) {
        const double t = start - half + i * half / kArcHalfSteps;
        pts.push_back(centre + major * std::cos(t) + perp * (std::sin(t) * ratio));
    }
    return pts;
}

std::vector<Vec2> track_path_points(const tracking::PathShape& shape, Vec2 p, double reach) {
    if (const auto* line = shape.get<tracking::PathShape::Line>()) {
        return {p - line->dir * reach, p + line->dir * reach};
    }
    if (const auto* ray = shape.get<tracking::PathShape::Ray>()) {
        double back = (p - ray->origin).dot(ray->dir);
        back = std::isfinite(back) ? std::clamp(back, 0.0, reach) : 0.0;
        return {p - ray->dir * back, p + ray->dir * reach};
    }
    if (const auto* c = shape.get<tracking::PathShape::Circle>()) {
        return circle_arc(c->centre, c->radius, p, reach);
    }
    if (const auto* e = shape.get<tracking::PathShape::Ellipse>()) {
        return ellipse_arc(e->centre, e->major, e->ratio, p, reach);
    }
    return {};
}

void dotted_path(Shapes& out, std::span<const Vec2> points, Color32 color, const Rect& clip) {
    if (points.empty()) return;
    // Dots outside the clip rectangle are not made, but they keep their place
    // in the spacing.
    const Rect near{clip.min_x - 2.0f, clip.min_y - 2.0f, clip.max_x + 2.0f, clip.max_y + 2.0f};
    const auto dot = [&](Vec2 p) {
        if (near.contains(p)) out.push_back(Circle{p, kDotRadius, 1.0f, color, true});
    };
    double next = 0.0; // distance along the current segment of the next dot
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Vec2 a = points[i], b = points[i + 1];
        const double len = (b - a).len();
        if (!std::isfinite(len)) return;
        // A segment far outside the clip rectangle is stepped over at once.
        const Bounds2 box{{std::min(a.x, b.x), std::min(a.y, b.y)},
                          {std::max(a.x, b.x), std::max(a.y, b.y)}};
        const bool away = box.max.x < near.min_x || box.min.x > near.max_x ||
                          box.max.y < near.min_y || box.min.y > near.max_y;
        if (away) {
            if (next <= len) next += (std::floor((len - next) / kDotSpacing) + 1.0) * kDotSpacing;
        } else {
            const Vec2 dir = len > 0.0 ? (b - a) / len : Vec2{0.0, 0.0};
            for (; next <= len; next += kDotSpacing) dot(a + dir * next);
        }
        next -= len;
    }
    if (points.size() == 1) dot(points.front());
}

std::string tracking_label(const tracking::Path& path, Vec2 point) {
    const Vec2 d = point - path.anchor;
    const std::string distance = zendral_engine::units::format_distance(d.len(), 2, 4);
    double deg = std::round(std::atan2(d.y, d.x) * 57.29577951308232);
    if (!std::isfinite(deg)) deg = 0.0;
    deg = std::fmod(deg, 360.0);
    if (deg < 0.0) deg += 360.0;
    const std::string angle = std::to_string(static_cast<int>(deg));
    // The placeholders are filled in by name, so a translation may reorder
    // them.
    if (path.label == "Polar")
        return i18n::format("Polar: {distance} < {angle}°", {{"distance", distance}, {"angle", angle}});
    return i18n::format("{name}: {distance} < {angle}°",
                        {{"name", path.label}, {"distance", distance}, {"angle", angle}});
}

void draw_tracking(Shapes& out, const ViewMap& view, std::span<const tracking::Acquired> acquired,
                   const std::optional<tracking::Track>& track, const theme::Tokens& tokens,
                   const TextMeasure& measure) {
    const Color32 ink = tokens.tracking_point;
    for (const tracking::Acquired& a : acquired) {
        const Vec2 s = view.to_screen(position(a));
        if (!s.is_finite()) continue;
        if (a.get<tracking::Acquired::Parallel>() != nullptr) {
            out.push_back(Segment{s + Vec2{-5, 3}, s + Vec2{-1, -5}, 1.0f, ink});
            out.push_back(Segment{s + Vec2{1, 3}, s + Vec2{5, -5}, 1.0f, ink});
        } else {
            out.push_back(Segment{s + Vec2{-4, 0}, s + Vec2{4, 0}, 1.0f, ink});
            out.push_back(Segment{s + Vec2{0, -4}, s + Vec2{0, 4}, 1.0f, ink});
        }
    }
    if (!track || !track->point.is_finite()) return;
    const Vec2 p = track->point;
    const double reach = kReachHeights * view.rect.height() / view.scale;
    std::vector<std::string> labels;
    for (const tracking::Path& path : track->paths) {
        const std::vector<Vec2> world = track_path_points(path.shape, p, reach);
        std::vector<Vec2> screen;
        screen.reserve(world.size());
        for (const Vec2& w : world) screen.push_back(view.to_screen(w));
        dotted_path(out, screen, ink, view.rect);
        labels.push_back(tracking_label(path, p));
    }
    if (track->label) labels.emplace_back(*track->label);

    const Vec2 s = view.to_screen(p);
    if (track->label || track->paths.size() >= 2) {
        out.push_back(Segment{s + Vec2{-4, -4}, s + Vec2{4, 4}, 1.0f, ink});
        out.push_back(Segment{s + Vec2{4, -4}, s + Vec2{-4, 4}, 1.0f, ink});
    }
    if (labels.empty()) return;
    std::string text;
    for (const std::string& l : labels) {
        if (!text.empty()) text += ", ";
        text += l;
    }
    const Vec2 size = measure ? measure(text, kLabelSize) : Vec2{0.0, 0.0};
    const Vec2 corner = s + Vec2{16, 18};
    out.push_back(FilledRect{corner, corner + size + Vec2{8, 4}, kLabelFill, 2.0f});
    out.push_back(Text{corner + Vec2{4, 2}, kLabelSize, kLabelInk, std::move(text)});
}

} // namespace zendral_ui::canvas
