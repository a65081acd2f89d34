// The corner of two lines: where they meet, which ends are kept, the new ends
// for a fillet of a radius or a chamfer, and the arc or line that joins them.
#include <algorithm>
#include <cmath>

#include "cmd/draw/curves.hpp"
#include "cmd/modify/fillet.hpp"
#include "cmd/modify/fillet_curves.hpp"
#include "cmd/modify/fillet_pline.hpp"
#include "tilted_plane.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/intersect.hpp"

namespace zendral_engine::cmd::modify {

using zendral_base::fail;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_geom::Vec2;

namespace {

constexpr double kPi = zendral_geom::kPi;

EngineError chamfer_lines() {
    return EngineError::message(UserText("CHAMFER works on lines (and polylines with the Polyline "
                                         "option); it cannot chamfer arcs, circles, ellipses or "
                                         "splines."));
}

EngineError message(UserText said) {
    return EngineError::message(std::move(said));
}

// The corner of two lines and the side of it where each was picked.
struct Corner {
    Vec2 v;      // where the infinite lines meet
    Vec2 k1, k2; // the kept ends
    Vec2 u1, u2; // unit directions from v towards the kept ends (zero when at v)
};

// The end of a line on the side of v where it was picked: the start when
// (p − v)·(start − v) ≥ (p − v)·(end − v).
Vec2 kept_end(Vec2 v, Vec2 start, Vec2 end, Vec2 pick) {
    const Vec2 d = pick - v;
    return d.dot(start - v) >= d.dot(end - v) ? start : end;
}

EngineResult<Corner> corner_of(const zendral_model::Line& a, Vec2 p1, const zendral_model::Line& b,
                               Vec2 p2) {
    const Vec2 a1 = a.a.xy(), a2 = a.b.xy(), b1 = b.a.xy(), b2 = b.b.xy();
    const auto cross = zendral_geom::intersect::line_line_infinite(a1, a2, b1, b2);
    if (!cross) return fail(message(UserText("Lines are parallel.")));
    Corner c;
    c.v = cross->point;
    c.k1 = kept_end(c.v, a1, a2, p1);
    c.k2 = kept_end(c.v, b1, b2, p2);
    c.u1 = (c.k1 - c.v).unit();
    c.u2 = (c.k2 - c.v).unit();
    return c;
}

double clamped_dot(Vec2 u1, Vec2 u2) {
    return std::clamp(u1.dot(u2), -1.0, 1.0);
}

zendral_model::Line flat_line(Vec2 a, Vec2 b) {
    return zendral_model::Line{{a.x, a.y, 0.0}, {b.x, b.y, 0.0}};
}

// What the corner becomes: the new ends and the arc or line between them.
struct Cut {
    Vec2 n1, n2;
    std::optional<EntityKind> joint;
};

EngineResult<Cut> fillet_cut(const Corner& c, double r) {
    if (r <= 1e-12) return Cut{c.v, c.v, std::nullopt};
    const double h = std::acos(clamped_dot(c.u1, c.u2)) / 2.0;
    const double s = std::sin(h);
    if (std::abs(s) < 1e-12) return fail(message(UserText("Lines are parallel.")));
    const double t = r / std::tan(h);
    Cut out{c.v + c.u1 * t, c.v + c.u2 * t, std::nullopt};
    const Vec2 w = (c.u1 + c.u2).unit();
    const Vec2 centre = c.v + w * (r / s);
    // The arc is the counter-clockwise sweep of at most π between the two
    // tangent points, which lies inside the corner.
    const double a1 = (out.n1 - centre).angle();
    const double a2 = (out.n2 - centre).angle();
    const double m = zendral_geom::norm_angle(a2 - a1);
    const bool reverse = !std::isfinite(a2 - a1) || m <= 1e-9 || m > kPi;
    zendral_model::Arc arc;
    arc.center = {centre.x, centre.y, 0.0};
    arc.radius = std::abs(r);
    arc.start = reverse ? a2 : a1;
    arc.end = reverse ? a1 : a2;
    out.joint = EntityKind{arc};
    return out;
}

Cut chamfer_line(const Corner& c, double d1, double d2) {
    Cut out{c.v + c.u1 * d1, c.v + c.u2 * d2, std::nullopt};
    if (out.n1.dist(out.n2) > 1e-12) out.joint = EntityKind{flat_line(out.n1, out.n2)};
    return out;
}

} // namespace

EngineResult<std::pair<double, double>> ChamferCut::distances(Vec2 u1, Vec2 u2) const {
    if (const auto* d = std::get_if<Distances>(&v)) return std::pair{d->d1, d->d2};
    const auto& la = std::get<LengthAngle>(v);
    const double theta = std::acos(clamped_dot(u1, u2));
    if (la.angle + theta >= 3.141592652589793) return fail(message(UserText("The chamfer angle does not fit this corner.")));
    const double s = std::sin(la.angle + theta);
    if (std::abs(s) < 1e-12) return fail(message(UserText("The chamfer angle does not fit this corner.")));
    const double d2 = la.length * std::sin(la.angle) / s;
    if (!std::isfinite(d2) || d2 < 0.0) return fail(message(UserText("The chamfer angle does not fit this corner.")));
    return std::pair{la.length, d2};
}

EngineResult<ChamferCut> chamfer_cut(const Session& session) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const zendral_model::Header& h = (*state)->drawing->header;
    if (h.i64("CHAMMODE", 0) == 1)
        return ChamferCut{ChamferCut::LengthAngle{h.f64("CHAMFERC", 0.0), h.f64("CHAMFERD", 0.0)}};
    return ChamferCut{ChamferCut::Distances{h.f64("CHAMFERA", 0.0), h.f64("CHAMFERB", 0.0)}};
}

EngineResult<std::optional<Handle>> fillet_corner(Session& session, Handle h1, Handle h2,
                                                  const std::optional<ChamferCut>& cut, bool trim,
                                                  Vec2 p1, Vec2 p2, double radius) {
    auto e1 = curves::entity(session, h1);
    if (!e1) return fail(e1.error());
    auto e2 = curves::entity(session, h2);
    if (!e2) return fail(e2.error());
    if (in_tilted_plane(*e1) || in_tilted_plane(*e2)) return fail(tilted_plane_error());

    const auto* pl1 = e1->kind.get<zendral_model::LwPolyline>();
    const auto* pl2 = e2->kind.get<zendral_model::LwPolyline>();
    const auto* l1 = e1->kind.get<zendral_model::Line>();
    const auto* l2 = e2->kind.get<zendral_model::Line>();
    if (pl1 || pl2) {
        if (curves::is_locked(session, h1) || curves::is_locked(session, h2))
            return fail(message(UserText("The object is on a locked layer.")));
        namespace pline = objectedit::fillet_pline;
        if (pl1 && h1 == h2)
            return pline::same_polyline(session, h1, *pl1, cut, trim, p1, p2, radius);
        if (pl1 && l2)
            return pline::polyline_and_line(session, {*pl1, h1, p1},
                                            {l2->a.xy(), l2->b.xy(), h2, p2}, true, cut, radius,
                                            trim);
        if (l1 && pl2)
            return pline::polyline_and_line(session, {*pl2, h2, p2},
                                            {l1->a.xy(), l1->b.xy(), h1, p1}, false, cut, radius,
                                            trim);
        return fail(message(UserText("A polyline fillets or chamfers with a line, or with another segment of itself.")));
    }

    std::optional<Corner> corner;
    std::optional<std::pair<double, double>> chamfer;
    if (cut) {
        if (!l1 || !l2) return fail(chamfer_lines());
        auto c = corner_of(*l1, p1, *l2, p2);
        if (!c) return fail(c.error());
        auto d = cut->distances(c->u1, c->u2);
        if (!d) return fail(d.error());
        corner = *c;
        chamfer = *d;
    }
    if (curves::is_locked(session, h1) || curves::is_locked(session, h2))
        return fail(message(UserText("The object is on a locked layer.")));
    if (!l1 || !l2) {
        if (cut) return fail(chamfer_lines());
        // Without trimming the objects keep their geometry; only the arc is added.
        auto fillet = objectedit::curve_fillet(session, h1, h2, p1, p2, radius);
        if (!fillet) return fail(fillet.error());
        if (!trim) fillet->first = fillet->second = std::nullopt;
        return objectedit::apply_fillet(session, std::move(*fillet));
    }
    if (!corner) {
        auto c = corner_of(*l1, p1, *l2, p2);
        if (!c) return fail(c.error());
        corner = *c;
    }

    EngineResult<Cut> made =
        chamfer ? EngineResult<Cut>(chamfer_line(*corner, chamfer->first, chamfer->second))
                : fillet_cut(*corner, radius);
    if (!made) return fail(made.error());

    // Nothing to trim and nothing to add: the drawing is not touched at all.
    if (!trim && !made->joint) return std::optional<Handle>{};
    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    zendral_model::Drawing& d = **drawing;
    // The arc or chamfer line is drawn where the user works, which need not
    // be the space that holds the two lines; a current layout that is not
    // there refuses it before the lines change.
    const zendral_model::Space space = session.space();
    if (made->joint && !d.space(space)) return fail(message(UserText("no such space")));
    // Without trimming the two objects are left exactly as they were, so
    // rewriting them is skipped rather than undone afterwards.
    if (trim) {
        const std::pair<Handle, zendral_model::Line> rewrites[] = {
            {h1, flat_line(corner->k1, made->n1)}, {h2, flat_line(corner->k2, made->n2)}};
        for (const auto& [h, line] : rewrites) {
            auto changed = d.modify_entity(h, [&](zendral_model::Entity& e) { e.kind = {line}; });
            if (!changed) return fail(EngineError(changed.error()));
        }
    }
    if (!made->joint) return std::optional<Handle>{};
    auto added = d.add(space, e1->common, std::move(*made->joint));
    if (!added) return fail(EngineError(added.error()));
    return std::optional<Handle>{*added};
}

} // namespace zendral_engine::cmd::modify
