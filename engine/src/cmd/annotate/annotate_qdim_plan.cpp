// Quick dimension planning: the points and circles of the selected objects,
// and the dimensions of one layout built from them.
#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <numbers>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate.hpp"
#include "cmd/annotate/annotate_qdim.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity_ops.hpp"

namespace zendral_engine::cmd::annotate::qdim {

using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::DimKind;
using zendral_model::EntityKind;
using zendral_model::Handle;

namespace {

// Breaks the selected objects down into points and circles and builds the dimension records of one
// layout from them, without changing the drawing. Radius and Diameter use the circles alone. The
// other layouts choose an axis, sort the points along it and merge those that measure the same,
// and then place the dimensions at the picked position or in rows stacked outward from it. The
// records are copied from one base record, so a run has a single style. The caller collects first,
// may edit the points, and then plans.
constexpr std::string_view kQdim = "qdim";
// Axis coordinates closer than this are one dimension point.
constexpr double kQdimMerge = 1e-9;
// Row spacing when the style gives none that is usable; not scaled.
constexpr double kQdimFallbackSpacing = 0.38;

struct QdimModeName {
    Mode::Value value;
    std::string_view keyword;
    std::string_view word;
};
// Rows must stay in the order of Mode::Value, because keyword() and word() index the table by it.
// The first letters must stay distinct as well, since parse() accepts a single letter and the
// first matching row wins.
constexpr std::array<QdimModeName, 6> kQdimModes{{
    {Mode::Continuous, "Continuous", "continuous"},
    {Mode::Staggered, "Staggered", "staggered"},
    {Mode::Baseline, "Baseline", "baseline"},
    {Mode::Ordinate, "Ordinate", "ordinate"},
    {Mode::Radius, "Radius", "radius"},
    {Mode::Diameter, "Diameter", "diameter"},
}};

// Shared by the limit on collected points in geometry() and the limit on distinct points in
// plan().
EngineError qdim_too_many_points() {
    return bad(kQdim, "at most " + std::to_string(kMaxDistinct) + " distinct points per call");
}

bool qdim_positive(double v) {
    return std::isfinite(v) && v > 0.0;
}

// The distance between rows of staggered and baseline dimensions: the current
// style's (with the drawing's overrides) baseline spacing times its scale, the
// scale falling back to DIMSCALE and then 1.
EngineResult<double> qdim_row_spacing(const Session& session) {
    const zendral_model::Drawing* d = drawing_of(session);
    if (!d) return fail(EngineError::no_document());
    // A style name that the drawing does not hold gives a default style; the drawing's overrides
    // apply in both cases.
    const zendral_model::DimStyle* named = d->dim_style(style(session));
    const zendral_model::DimStyle st =
        (named ? *named : zendral_model::DimStyle{}).with_overrides(d->dim_overrides());
    double scale = 1.0;
    // With a style scale of 0, a DIMSCALE of 2 and a baseline spacing of 0.5, the rows lie 1.0
    // apart.
    if (qdim_positive(st.scale)) {
        scale = st.scale;
    } else if (const auto* v = d->header.get("DIMSCALE")) {
        if (const auto s = v->as_f64(); s && qdim_positive(*s)) scale = *s;
    }
    const double spacing = st.baselineSpacing * scale;
    // Tests the product, so a zero or negative spacing and an overflow all end in the fallback.
    // The result is therefore always positive, and rows never coincide or run inward.
    return qdim_positive(spacing) ? spacing : kQdimFallbackSpacing;
}

// The coordinate that is measured: y for upright dimension lines, x for level ones.
double qdim_axis(Vec2 p, bool vertical) {
    return vertical ? p.y : p.x;
}

// Whether distance d beats the best so far: a NaN never does, and any number
// beats a NaN.
bool qdim_closer(double d, double best) {
    // Without the second half, a NaN distance at the first point would stay the best for good, as
    // no comparison with NaN is true.
    return d < best || (!std::isnan(d) && std::isnan(best));
}

// Every dimension of a run starts from one record, so that the style and the
// drawing's overrides are read once, not once per dimension.
struct QdimBuilder {
    zendral_model::Dimension base;

    explicit QdimBuilder(const Session& session) {
        EntityKind kind = dim(session, DimKind{}, "", {}, {}, {}, {}, {});
        base = std::move(*kind.get<zendral_model::Dimension>());
    }
    // Copies the base record and replaces only the kind and the four points, which are all put at
    // z = 0.
    EntityKind make(DimKind kind, Vec2 defpt, Vec2 p13, Vec2 p14, Vec2 p15) const {
        zendral_model::Dimension d = base;
        d.kind = kind;
        d.defpt = {defpt.x, defpt.y, 0.0};
        d.p13 = {p13.x, p13.y, 0.0};
        d.p14 = {p14.x, p14.y, 0.0};
        d.p15 = {p15.x, p15.y, 0.0};
        return EntityKind{zendral_model::Boxed<zendral_model::Dimension>(std::move(d))};
    }
    EntityKind linear(bool vertical, Vec2 defpt, Vec2 p13, Vec2 p14) const {
        // The rotation is that of the dimension line in radians, a quarter turn for vertical.
        const double rotation = vertical ? std::numbers::pi / 2.0 : 0.0;
        return make(DimKind{DimKind::Linear{rotation}}, defpt, p13, p14, {});
    }
};

std::vector<EntityKind> qdim_radial(const QdimBuilder& build, std::span<const Circle> circles,
                                    Vec2 at, bool diameter) {
    // Pointing at 45° when the position gives no direction.
    constexpr Vec2 kDiagonal{0.7071067811865476, 0.7071067811865475};
    std::vector<EntityKind> out;
    // Circles past the limit are dropped without an error, unlike points, which fail the run.
    const std::size_t n = std::min(circles.size(), kMaxCircles);
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 c = circles[i].center;
        const double r = circles[i].radius;
        const Vec2 d = at - c;
        const double len = d.len();
        // With centre (0, 0), radius 2 and position (6, 8), the length is 10, the direction (0.6,
        // 0.8) and the point on the circle (1.2, 1.6). A diameter starts at the opposite point
        // (-1.2, -1.6), a radius at the centre.
        Vec2 u = len > 1e-9 ? d * (1.0 / len) : Vec2{0.0, 0.0};
        // Catches a position on the centre and also infinite input, where infinity times zero
        // gives NaN.
        if (!u.is_finite() || (u.x == 0.0 && u.y == 0.0)) u = kDiagonal;
        const Vec2 on = c + u * r;
        if (diameter)
            out.push_back(build.make(DimKind{DimKind::Diameter{}}, c - u * r, {}, {}, on));
        else
            out.push_back(build.make(DimKind{DimKind::Radius{}}, c, {}, {}, on));
    }
    return out;
}

} // namespace

// --- Mode ---

std::optional<Mode> Mode::parse(std::string_view text) {
    const std::string_view t = zendral_base::utf8::trim(text);
    for (const QdimModeName& m : kQdimModes) {
        if (zendral_base::utf8::ascii_iequal(t, m.word) ||
            zendral_base::utf8::ascii_iequal(t, m.word.substr(0, 1)))
            return Mode{m.value};
    }
    return std::nullopt;
}

std::string_view Mode::keyword() const {
    return kQdimModes[value].keyword;
}

std::string_view Mode::word() const {
    return kQdimModes[value].word;
}

// --- Collecting ---

EngineResult<Geometry> geometry(const Session& session, std::span<const Handle> handles) {
    const zendral_model::Drawing* d = drawing_of(session);
    if (!d) return fail(EngineError::no_document());
    Geometry out;
    bool overflow = false;
    const auto push = [&](Vec2 p) {
        out.points.push_back(p);
        // A lambda cannot return from the enclosing function, so it raises a flag that is tested
        // after each primitive. A primitive adds at most two points, so the list overshoots the
        // limit by two at most.
        if (out.points.size() > kMaxCollected) overflow = true;
    };
    for (const Handle h : handles) {
        const zendral_model::EntityPtr* e = d->entity(h);
        if (!e) continue;
        // Works on primitives rather than entity types, so whatever breaks down into segments,
        // circles or points takes part. Shared end points are collected once per segment and
        // merged later by plan().
        for (const zendral_model::Prim& prim : (*e)->kind.prims()) {
            if (const auto* seg = prim.get<zendral_model::Prim::Seg>()) {
                push(seg->start());
                push(seg->end());
                // An arc piece offers its two ends as points and its circle for radial layouts,
                // but not its centre as a point. A full circle does offer its centre.
                if (const auto* piece = seg->as_arc())
                    out.circles.push_back({piece->arc.center, piece->arc.radius});
            } else if (const auto* circle = prim.get<zendral_model::Prim::Circle>()) {
                push(circle->center);
                out.circles.push_back({circle->center, circle->radius});
            } else if (const auto* point = prim.get<zendral_model::Prim::Point>()) {
                push(point->p);
            }
            if (overflow) return fail(qdim_too_many_points());
        }
    }
    return out;
}

std::optional<std::size_t> nearest(std::span<const Vec2> points, Vec2 p, double tolerance) {
    std::optional<std::size_t> best;
    double best_distance = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // hypot does not overflow on large coordinates the way a sum of squares can.
        const double distance = std::hypot(points[i].x - p.x, points[i].y - p.y);
        if (!(distance <= tolerance)) continue; // a NaN distance never qualifies
        // The strict comparison keeps the earlier point when two are equally far.
        if (!best || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

// --- Planning ---

EngineResult<std::vector<EntityKind>> plan(const Session& session, std::span<const Vec2> points,
                                           std::span<const Circle> circles, Vec2 at, Mode mode,
                                           Orientation orientation, std::optional<Vec2> datum) {
    // Radial layouts return before any point is looked at, so orientation and datum have no effect
    // on them and an empty point list is fine.
    if (mode == Mode::Radius || mode == Mode::Diameter) {
        std::vector<EntityKind> out =
            qdim_radial(QdimBuilder(session), circles, at, mode == Mode::Diameter);
        if (out.empty())
            return fail(bad(kQdim, "select circles or arcs for radius or diameter dimensions"));
        return out;
    }

    const zendral_geom::Bounds2 bounds = zendral_geom::Bounds2::from_points(points);
    bool vertical = orientation == Orientation::Vertical;
    if (orientation == Orientation::Open) {
        // Beside the objects and level with them: the dimension lines stand upright.
        const bool beside = !bounds.is_empty() && (at.x < bounds.min.x || at.x > bounds.max.x);
        const bool level = !bounds.is_empty() && at.y >= bounds.min.y && at.y <= bounds.max.y;
        // For objects spanning (0, 0) to (10, 4), a position of (15, 2) gives vertical. Both (15,
        // 9), beside but not level, and (5, 2), inside, give horizontal.
        vertical = beside && level;
    }

    std::vector<Vec2> sorted(points.begin(), points.end());
    std::stable_sort(sorted.begin(), sorted.end(), [vertical](Vec2 a, Vec2 b) {
        // A plain less-than is not a valid sort order once a NaN is present; strong_order ranks
        // every value. The stable sort keeps points of equal coordinate in their given order,
        // which decides the one that survives the merge.
        return std::strong_order(qdim_axis(a, vertical), qdim_axis(b, vertical)) < 0;
    });
    // Points stacked across the axis measure the same: the first of each
    // group stands for all of them.
    std::vector<Vec2> distinct;
    distinct.reserve(sorted.size());
    for (const Vec2 p : sorted) {
        // Compares with the last point kept, not the last one seen, so a chain of close points
        // cannot melt into one. Of 0, 0.6e-9 and 1.2e-9 the second is dropped and the third kept.
        if (!distinct.empty() &&
            std::abs(qdim_axis(p, vertical) - qdim_axis(distinct.back(), vertical)) < kQdimMerge)
            continue;
        distinct.push_back(p);
    }
    const std::size_t n = distinct.size();

    constexpr std::string_view kTwoPoints = "select objects with at least two distinct points";
    // A single point can only be an ordinate.
    if (n == 1 && mode != Mode::Ordinate) return fail(bad(kQdim, kTwoPoints));
    // Counts the points after merging, so any number of shared ends costs nothing here.
    if (n > kMaxDistinct) return fail(qdim_too_many_points());
    if (mode == Mode::Ordinate && n == 0)
        return fail(bad(kQdim, "select objects with points to dimension"));
    if (mode != Mode::Ordinate && n < 2) return fail(bad(kQdim, kTwoPoints));

    const QdimBuilder build(session);
    std::vector<EntityKind> out;
    if (mode == Mode::Ordinate) {
        // Without a datum, ordinates are measured from the drawing's origin.
        const Vec2 origin = datum.value_or(Vec2{0.0, 0.0});
        out.reserve(n);
        for (const Vec2 p : distinct) {
            // The leader end keeps the point's measured coordinate and takes the other from the
            // position, which makes the leader straight and lines up all the ends. Point (3, 1)
            // with position (5, 8) gives (3, 8) when horizontal.
            const Vec2 leader = vertical ? Vec2{at.x, p.y} : Vec2{p.x, at.y};
            out.push_back(build.make(DimKind{DimKind::Ordinate{!vertical}}, origin, p, leader, {}));
        }
        return out;
    }

    auto spacing = qdim_row_spacing(session);
    if (!spacing) return fail(spacing.error());
    // Rows stack from the position outward, away from the objects' centre.
    const Vec2 centre = bounds.center();
    // A position exactly level with the centre counts as above it, or as right of it, so the
    // direction is never zero.
    const Vec2 side = vertical ? Vec2{at.x >= centre.x ? 1.0 : -1.0, 0.0}
                               : Vec2{0.0, at.y >= centre.y ? 1.0 : -1.0};
    // Row 0 lies on the picked position. With position (5, 8) above the centre and a spacing of
    // 0.5, row 2 passes through (5, 9).
    const auto row = [&](std::size_t k) { return at + side * (static_cast<double>(k) * *spacing); };

    switch (mode.value) {
    case Mode::Continuous:
        // The checks above guarantee n >= 2 here, so the unsigned subtraction cannot wrap.
        out.reserve(n - 1);
        for (std::size_t i = 0; i + 1 < n; ++i)
            out.push_back(build.linear(vertical, at, distinct[i], distinct[i + 1]));
        break;
    case Mode::Staggered:
        // Innermost pair on the position line, the two extremes outermost.
        out.reserve(n / 2);
        // The index walks from the middle down to 0 while the row number rises. Five points give
        // the pairs (1, 3) on row 0 and (0, 4) on row 1, and the middle point gets no dimension;
        // four points give (1, 2) and (0, 3).
        for (std::size_t i = n / 2, k = 0; i-- > 0; ++k)
            out.push_back(build.linear(vertical, row(k), distinct[i], distinct[n - 1 - i]));
        break;
    case Mode::Baseline: {
        // Without a datum the base is the first sorted point, the leftmost or the lowest one.
        std::size_t base = 0;
        if (datum) {
            // The datum need not lie on a point. The nearest distinct point by true distance, not
            // by distance along the axis, becomes the base.
            double best = distinct[0].dist(*datum);
            for (std::size_t i = 1; i < n; ++i) {
                const double d = distinct[i].dist(*datum);
                if (qdim_closer(d, best)) {
                    base = i;
                    best = d;
                }
            }
        }
        const Vec2 b = distinct[base];
        const double b_axis = qdim_axis(b, vertical);
        std::vector<Vec2> rest;
        rest.reserve(n - 1);
        for (const Vec2 p : distinct)
            if (!(std::abs(qdim_axis(p, vertical) - b_axis) <= kQdimMerge)) rest.push_back(p);
        // Shorter dimensions get the inner rows, whichever side of the base they run to. With axis
        // values 0, 4 and 10 and base 4, the distances are 4 and 6, so 4 to 0 takes row 0 and 4 to
        // 10 takes row 1. On equal distances the lower side comes first.
        std::stable_sort(rest.begin(), rest.end(), [&](Vec2 p, Vec2 q) {
            return std::strong_order(std::abs(qdim_axis(p, vertical) - b_axis),
                                     std::abs(qdim_axis(q, vertical) - b_axis)) < 0;
        });
        out.reserve(rest.size());
        for (std::size_t k = 0; k < rest.size(); ++k)
            out.push_back(build.linear(vertical, row(k), b, rest[k]));
        break;
    }
    // Listed so that the switch names every layout; these three have already returned by now.
    case Mode::Ordinate:
    case Mode::Radius:
    case Mode::Diameter:
        break; // handled above
    }
    return out;
}

} // namespace zendral_engine::cmd::annotate::qdim
