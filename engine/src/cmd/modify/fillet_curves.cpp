// The fillet of two objects that are not both lines: lines, arcs and circles
// through the tangent-circle construction of circles and infinite lines, any
// pair with an ellipse or a spline through the numeric solver; then both
// objects cut back to the tangent points and the arc that joins them.
#include "cmd/modify/fillet_curves.hpp"

#include <cmath>
#include <utility>

#include "../all_or_nothing.hpp"
#include "cmd/draw/curve_edits.hpp"
#include "cmd/draw/curves.hpp"
#include "cmd/draw/tangent.hpp"
#include "cmd/objectedit/edit_helpers.hpp"
#include "tilted_plane.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/intersect.hpp"

namespace zendral_engine::cmd::objectedit {

using zendral_base::fail;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_geom::norm_angle;
using zendral_geom::Vec2;
using curves::TanObj;

// One text for two refusals: circle_route gives it for a kind it has no construction for,
// assemble_fillet when either cut comes back Unsupported.
UserText fillet_kinds() {
    return UserText("Fillet works on lines, arcs, circles, elliptical arcs and splines (and "
                    "polylines with the Polyline option).");
}

namespace {

constexpr double kTau = zendral_geom::kTau;
constexpr double kPi = zendral_geom::kPi;


// Cuts and arcs built through this helper lie at z = 0, whatever height the source points had;
// curve_fillet refuses tilted objects beforehand.
zendral_geom::Vec3 flat(Vec2 p) {
    return {p.x, p.y, 0.0};
}

// The arc of the circle from t1 to t2 that turns the way the kept parts of the
// objects run into it; with neither object cut, the shorter way round.
zendral_model::Arc fillet_arc(const zendral_geom::Circle& circle, Vec2 t1, Vec2 t2,
                              std::optional<Vec2> o1, std::optional<Vec2> o2) {
    const Vec2 c = circle.center;
    const double a1 = (t1 - c).angle();
    const double a2 = (t2 - c).angle();
    bool ccw;
    // o1 is the direction in which the first object runs out of its kept part at t1, so the sign
    // of the cross product tells which way round the centre the arc carries on. With centre (2,
    // 2), t1 = (2, 0) and a line arriving in direction (-1, 0), the cross product of (0, -2) and
    // (-1, 0) is -2: the arc turns clockwise.
    if (o1) {
        ccw = (t1 - c).cross(*o1) > 0.0;
    } else if (o2) {
        // Arriving at t2 the arc runs on into the second object.
        ccw = (t2 - c).cross(*o2) < 0.0;
    } else {
        // Neither object gives a direction when both are circles, or when a line already ends at
        // its tangent point.
        const double m = norm_angle(a2 - a1);
        ccw = m > 1e-9 && m <= kPi;
    }
    // An arc is stored as a counter-clockwise sweep from start to end, so a clockwise turn is
    // written with its two angles swapped.
    return zendral_model::Arc{flat(c), std::fabs(circle.radius), ccw ? a1 : a2, ccw ? a2 : a1};
}

// Where two lines or circles meet nearest the picks (both taken whole).
std::optional<Vec2> corner_point(const TanObj& a, const TanObj& b, Vec2 p1, Vec2 p2) {
    namespace intersect = zendral_geom::intersect;
    using Line = TanObj::Line;
    using Circle = TanObj::Circle;
    // Serves both mixed pairs below; the order of the two objects does not matter, since only the
    // set of meeting points is used.
    const auto line_circle = [](const Line& l, const Circle& c) {
        std::vector<Vec2> out;
        for (const auto& hit : intersect::line_circle({l.a, l.b}, {c.center, c.radius}))
            out.push_back(hit.point);
        return out;
    };
    const std::vector<Vec2> points = std::visit(
        zendral_base::Overloaded{
            [](const Line& l, const Line& m) {
                const auto x = intersect::line_line_infinite(l.a, l.b, m.a, m.b);
                return x ? std::vector<Vec2>{x->point} : std::vector<Vec2>{};
            },
            [](const Circle& c, const Circle& d) {
                return intersect::circle_circle({c.center, c.radius}, {d.center, d.radius});
            },
            [&](const Line& l, const Circle& c) { return line_circle(l, c); },
            [&](const Circle& c, const Line& l) { return line_circle(l, c); },
        },
        a.v, b.v);

    // The smallest sum of distances to the two picks wins, the earlier point on a tie. For the
    // line y = 0, a circle of radius 5 about the origin and picks (4, 1) and (4, 3), the point (5,
    // 0) scores about 4.6 and (-5, 0) about 18.5. No meeting point gives none, which circle_route
    // reports as an error.
    std::optional<Vec2> best;
    double best_score = 0.0;
    for (Vec2 x : points) {
        const double score = x.dist(p1) + x.dist(p2);
        if (!best || score < best_score) {
            best = x;
            best_score = score;
        }
    }
    return best;
}

// Lines, arcs and circles: the circle of the radius tangent to both, or for a
// radius of 0 (or less) the point where they meet.
EngineResult<CurveFillet> circle_route(const EntityKind& k1, const EntityKind& k2, bool same,
                                       Vec2 p1, Vec2 p2, double r) {
    const auto round = [](const EntityKind& k) {
        return k.get<zendral_model::Line>() || k.get<zendral_model::Circle>() ||
               k.get<zendral_model::Arc>();
    };
    // Tested before from_kind, so a kind outside these three is refused even if from_kind could
    // make something of it.
    if (!round(k1) || !round(k2)) return fail(other(fillet_kinds()));
    const auto o1 = TanObj::from_kind(k1, p1);
    const auto o2 = TanObj::from_kind(k2, p2);
    if (!o1 || !o2) return fail(other(fillet_kinds()));
    if (same) return fail(other(UserText("Cannot fillet an object to itself.")));

    Vec2 t1;
    Vec2 t2;
    std::optional<zendral_geom::Circle> circle;
    if (r <= 1e-12) {
        const auto x = corner_point(*o1, *o2, p1, p2);
        if (!x) return fail(other(UserText("The objects do not intersect.")));
        // Both objects are cut or extended to the same point; circle stays empty, and that is what
        // tells assemble_fillet to add no arc.
        t1 = t2 = *x;
    } else {
        circle = curves::ttr(*o1, p1, *o2, p2, r);
        if (!circle) return fail(other(UserText("Radius is too large.")));
        t1 = o1->touch(circle->center, circle->radius);
        t2 = o2->touch(circle->center, circle->radius);
    }
    return assemble_fillet(trim_for_fillet(k1, p1, t1), trim_for_fillet(k2, p2, t2), circle, t1,
                           t2);
}

// Cuts or extends the line to t and keeps its direction from start to end. For the line (0, 0) to
// (10, 0), pick (8, 0) and t = (3, 0), the products are -15 for the start and 35 for the end, so
// the end stays: the result is (3, 0) to (10, 0), outgoing direction (-1, 0).
FilletCut trim_line(const zendral_model::Line& line, Vec2 pick, Vec2 t) {
    const Vec2 s = line.a.xy();
    const Vec2 e = line.b.xy();
    // The end on the picked side of t stays (the start on a tie).
    const bool keeps_start = (s - t).dot(pick - t) >= (e - t).dot(pick - t);
    const Vec2 kept = keeps_start ? s : e;
    // With t on the kept end the cut line would have no length and no outgoing direction, so the
    // line is left alone and fillet_arc has to take its turn from the other object.
    if (t.dist(kept) <= 1e-9) return Unchanged{};
    const zendral_model::Line out =
        keeps_start ? zendral_model::Line{flat(s), flat(t)} : zendral_model::Line{flat(t), flat(e)};
    return Reshaped{EntityKind{out}, (t - kept).unit()};
}

FilletCut trim_arc(const zendral_model::Arc& arc, Vec2 pick, Vec2 t) {
    const Vec2 c = arc.center.xy();
    const double s = norm_angle(arc.start);
    const double e = norm_angle(arc.end);
    // The counter-clockwise sweep, normalised so that an arc passing angle zero still counts
    // right: from 350° to 20° it is 30°.
    const double w = norm_angle(e - s);
    const double u = (t - c).angle();
    const Vec2 ccw = (t - c).unit().perp();

    const bool keeps_start =
        curve_edits::fillet_keeps_start(s, w, e, norm_angle(u), norm_angle((pick - c).angle()));
    const double r = std::fabs(arc.radius);
    // The kept part runs counter-clockwise into t when it comes from the start, and clockwise when
    // it comes from the end, hence the opposite sign below. An arc from 0° to 90° with t at 60°
    // becomes 0° to 60° or 60° to 90°.
    if (keeps_start) return Reshaped{EntityKind{zendral_model::Arc{flat(c), r, s, u}}, ccw};
    return Reshaped{EntityKind{zendral_model::Arc{flat(c), r, u, e}}, -ccw};
}

} // namespace

// A circle has no ends to cut back and stays whole. Kinds without a rule here yield Unsupported
// rather than an error, and assemble_fillet turns that into the refusal.
FilletCut trim_for_fillet(const EntityKind& kind, Vec2 pick, Vec2 t) {
    if (const auto* l = kind.get<zendral_model::Line>()) return trim_line(*l, pick, t);
    if (kind.get<zendral_model::Circle>()) return Unchanged{};
    if (const auto* a = kind.get<zendral_model::Arc>()) return trim_arc(*a, pick, t);
    return Unsupported{};
}

// An empty first or second in the result means that object keeps its geometry. The handles, common
// properties and space are not set here; curve_fillet fills them in afterwards.
EngineResult<CurveFillet> assemble_fillet(FilletCut first, FilletCut second,
                                          std::optional<zendral_geom::Circle> circle, Vec2 t1,
                                          Vec2 t2) {
    if (std::holds_alternative<Unsupported>(first) || std::holds_alternative<Unsupported>(second))
        return fail(other(fillet_kinds()));
    CurveFillet out;
    std::optional<Vec2> o1;
    std::optional<Vec2> o2;
    if (auto* cut = std::get_if<Reshaped>(&first)) {
        out.first = std::move(cut->kind);
        o1 = cut->outgoing;
    }
    if (auto* cut = std::get_if<Reshaped>(&second)) {
        out.second = std::move(cut->kind);
        o2 = cut->outgoing;
    }
    if (circle) out.arc = EntityKind{fillet_arc(*circle, t1, t2, o1, o2)};
    return out;
}

// Only computes, changing nothing in the drawing; apply_fillet does the writing. This split lets
// fillet_corner drop the two cuts in between when it must not trim.
EngineResult<CurveFillet> curve_fillet(const Session& session, Handle h1, Handle h2, Vec2 p1,
                                       Vec2 p2, double r) {
    if (curves::is_locked(session, h1) || curves::is_locked(session, h2))
        return fail(other(UserText("The object is on a locked layer.")));
    auto e1 = curves::entity(session, h1);
    if (!e1) return fail(e1.error());
    auto e2 = curves::entity(session, h2);
    if (!e2) return fail(e2.error());
    if (modify::in_tilted_plane(*e1) || modify::in_tilted_plane(*e2))
        return fail(modify::tilted_plane_error());

    const auto curvy = [](const EntityKind& k) {
        return k.get<zendral_model::Ellipse>() || k.get<zendral_geom::Spline>();
    };
    EngineResult<CurveFillet> made = [&]() -> EngineResult<CurveFillet> {
        // One ellipse or spline is enough to send the pair to the numeric solver.
        if (!curvy(e1->kind) && !curvy(e2->kind))
            return circle_route(e1->kind, e2->kind, h1 == h2, p1, p2, r);
        if (h1 == h2) return fail(other(UserText("Cannot fillet an object to itself.")));
        // Stricter than circle_route, which treats a negative radius like zero: here negative,
        // infinite and NaN radii are all refused before the solver runs.
        if (!(r == 0.0 || (std::isfinite(r) && r > 0.0)))
            return fail(other(UserText("The fillet radius must be zero or more.")));
        return curve_edits::fillet_curvy(e1->kind, e2->kind, p1, p2, r);
    }();
    if (!made) return fail(made.error());

    auto state = session.state();
    if (!state) return fail(state.error());
    made->h1 = h1;
    made->h2 = h2;
    made->common = e1->common;
    // The arc goes where the first object is, whatever space is current.
    made->space = (*state)->drawing->space_of(h1).value_or(session.space());
    return made;
}

EngineResult<std::optional<Handle>> apply_fillet(Session& session, CurveFillet fillet) {
    // Up to three writes follow one another, and the second or third can fail when the first
    // object has already been rewritten, so they run as one unit.
    return all_or_nothing(session, [&]() -> EngineResult<std::optional<Handle>> {
        if (fillet.first) {
            auto done = set_kind(session, fillet.h1, std::move(*fillet.first));
            if (!done) return fail(done.error());
        }
        if (fillet.second) {
            auto done = set_kind(session, fillet.h2, std::move(*fillet.second));
            if (!done) return fail(done.error());
        }
        // Success without a handle: any cuts made above stay, as for a corner of radius zero.
        if (!fillet.arc) return std::optional<Handle>{};
        auto added = push_entity(session, fillet.space, fillet.common, std::move(*fillet.arc));
        if (!added) return fail(added.error());
        return std::optional<Handle>{*added};
    });
}

// The trimming form of the command in one call; an error while computing returns before anything
// is written.
EngineResult<std::optional<Handle>> fillet_curves(Session& session, Handle h1, Handle h2, Vec2 p1,
                                                  Vec2 p2, double r) {
    auto fillet = curve_fillet(session, h1, h2, p1, p2, r);
    if (!fillet) return fail(fillet.error());
    return apply_fillet(session, std::move(*fillet));
}

} // namespace zendral_engine::cmd::objectedit
