/*
 * Turns chosen drawing entities into one flat vector of numbers and reads geometry back out of any
 * vector laid out the same way. A build step gives each supported entity a slot, a run of
 * consecutive values whose order depends on its kind, and keeps beside the vector what it does not
 * hold, such as spline knots and block points. The queries take a vector x and compute points,
 * lines, circles or end tangents from it without touching the drawing, so trial values can be
 * examined freely. Writing back compares x with the values stored at build time and changes the
 * entities that moved. The model has to be built first, and x must keep its layout, because values
 * are found purely by offset.
 */
#include "zendral_constraints/model.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <variant>

#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/insert.hpp"

namespace zendral_constraints::model {

namespace zm = zendral_model;
using zendral_geom::kPi;
using zendral_geom::kTau;
using zendral_geom::norm_angle;
using zm::SubKind;

namespace {

// The counter-clockwise sweep from start to end in [0, 2π).
double sweep_of(double start, double end) {
    return norm_angle(end - start);
}

// The angle halfway along a sweep; a vanishing sweep stands for a full turn.
double mid_angle(double start, double end) {
    // The result is not wrapped: from 3π/2 to π/2 the sweep is π and the middle comes out as 2π.
    // That is enough for the callers here, which pass it on to trigonometry.
    const double sweep = sweep_of(start, end);
    return sweep <= 1e-9 ? start + kPi : start + sweep / 2.0;
}

// Reads the pair at x[i] and x[i + 1] without a bounds check, so the caller must already know that
// the slot lies inside x; slot_in establishes this for the queries.
Vec2 at2(std::span<const double> x, std::size_t i) {
    return {x[i], x[i + 1]};
}

// Turns counter-clockwise by r radians. This is the inverse of the turn that append_unknowns
// applies when it stores the local points of a block reference.
Vec2 rotate(Vec2 v, double r) {
    const double c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// An empty span counts as finite.
bool all_finite(std::span<const double> v) {
    return std::all_of(v.begin(), v.end(), [](double d) { return std::isfinite(d); });
}

// Whether a control-point spline's first (or last) degree + 1 knots coincide.
bool clamped_both(const zendral_geom::Spline& s) {
    // Needs a non-empty knot vector with at least degree + 1 entries, or the indexing below runs
    // out of range. The caller reaches this only for splines that passed is_valid().
    const auto& k = s.knots;
    const std::size_t p = s.degree;
    double largest = 0.0;
    for (double v : k) largest = std::max(largest, std::abs(v));
    // The tolerance grows with the knots: with knots up to 1000 it is 1e-9, and it never drops
    // below 1e-12.
    const double tol = 1e-12 * std::max(1.0, largest);
    for (std::size_t i = 0; i <= p; ++i)
        if (std::abs(k[i] - k[0]) > tol) return false;
    // For degree 3 and the eight knots 0 0 0 0 1 1 1 1 this starts at index 4 and covers the last
    // four.
    for (std::size_t i = k.size() - p - 1; i < k.size(); ++i)
        if (std::abs(k[i] - k.back()) > tol) return false;
    return true;
}

// The points of one entity of a block, in block coordinates.
void block_entity_points(const zm::Entity& e, std::vector<Vec2>& out) {
    const auto& kind = e.kind;
    if (const auto* l = kind.get<zm::Line>()) {
        out.push_back({l->a.x, l->a.y});
        out.push_back({l->b.x, l->b.y});
    } else if (const auto* p = kind.get<zm::Point>()) {
        out.push_back({p->p.x, p->p.y});
    } else if (const auto* c = kind.get<zm::Circle>()) {
        out.push_back({c->center.x, c->center.y});
    } else if (const auto* el = kind.get<zm::Ellipse>()) {
        out.push_back({el->center.x, el->center.y});
    } else if (const auto* a = kind.get<zm::Arc>()) {
        const Vec2 centre{a->center.x, a->center.y};
        const double r = std::abs(a->radius);
        // The order start, end, centre matters: a point's place in the list becomes the vertex
        // index by which a reference names it.
        out.push_back(Vec2::polar(centre, r, norm_angle(a->start)));
        out.push_back(Vec2::polar(centre, r, norm_angle(a->end)));
        out.push_back(centre);
    } else if (const auto* pl = kind.get<zm::LwPolyline>()) {
        // Copying stops at the cap because rigid_points would cut off the excess anyway.
        const std::size_t n = std::min(pl->vertices.size(), MAX_RIGID_POINTS);
        for (std::size_t i = 0; i < n; ++i) out.push_back(pl->vertices[i].p);
    } else if (const auto* ins = kind.get<zm::Insert>()) {
        // A nested block reference gives just its insertion point and its block is not opened, so
        // blocks that contain each other cannot cause endless recursion.
        out.push_back({ins->insert.x, ins->insert.y});
    }
}

// Appends the unknowns of one entity and gives its slot kind; nothing for
// an unsupported or broken entity. `room` is how many values may still be
// appended, so that a huge entity is refused before it is copied.
std::optional<SlotKind> append_unknowns(const zm::Drawing& drawing, const zm::Entity& e,
                                        std::size_t room, std::vector<double>& v,
                                        std::optional<zendral_geom::Spline>& spline_copy,
                                        std::vector<Vec2>& rigid_local) {
    const auto& kind = e.kind;
    if (const auto* l = kind.get<zm::Line>()) {
        // The order of the values pushed in each branch is the slot's layout. The queries,
        // lock_indices, update_entity and slot_size use the same fixed offsets, so a change here
        // has to be made in all of them.
        v.insert(v.end(), {l->a.x, l->a.y, l->b.x, l->b.y});
        return slot::Line{};
    }
    if (const auto* p = kind.get<zm::Point>()) {
        v.insert(v.end(), {p->p.x, p->p.y});
        return slot::Point{};
    }
    if (const auto* c = kind.get<zm::Circle>()) {
        v.insert(v.end(), {c->center.x, c->center.y, c->radius});
        return slot::Circle{};
    }
    if (const auto* a = kind.get<zm::Arc>()) {
        v.insert(v.end(), {a->center.x, a->center.y, a->radius, a->start, a->end});
        return slot::Arc{};
    }
    if (const auto* el = kind.get<zm::Ellipse>()) {
        const double sweep = sweep_of(el->start, el->end);
        // A sweep near 0 or near 2π means a full ellipse. From 0 to 2π the normalised sweep is 0,
        // so the slot gets five values; from 0 to π it gets seven, with the two angles last.
        const bool arc = sweep > 1e-9 && std::abs(sweep - kTau) >= 1e-9;
        v.insert(v.end(), {el->center.x, el->center.y, el->major.x, el->major.y, el->ratio});
        if (arc) v.insert(v.end(), {el->start, el->end});
        return slot::Ellipse{arc};
    }
    if (const auto* pl = kind.get<zm::LwPolyline>()) {
        const std::size_t n = pl->vertices.size();
        // Both checks come before the copy. A polyline of 100 vertices needs 200 values and is
        // refused when room is 199.
        if (n < 2 || 2 * n > room) return std::nullopt;
        for (const auto& vx : pl->vertices) v.insert(v.end(), {vx.p.x, vx.p.y});
        return slot::Polyline{pl->closed, static_cast<std::uint32_t>(n)};
    }
    if (const auto* s = kind.get<zendral_geom::Spline>()) {
        // With at least two fit points and zero tolerance the fit points become the unknowns and
        // the curve is fitted anew from them; otherwise the control points are used.
        const bool fit = s->fit.size() >= 2 && s->fit_opts.tolerance == 0.0;
        // A control-point spline must be valid here, which clamped_both below relies on. A fitted
        // one is checked later, in Model::spline, after fitting.
        if (!fit && !s->is_valid()) return std::nullopt;
        const auto& points = fit ? s->fit : s->control;
        if (points.size() < 2 || points.size() > MAX_SPLINE_POINTS || 2 * points.size() > room)
            return std::nullopt;
        for (const auto& p : points) v.insert(v.end(), {p.x, p.y});
        // Set when the first and last stored points are also the curve's own ends, as holds for an
        // open fitted curve or a clamped one. Only then can start and end be read straight from
        // the vector.
        const bool ends = !s->closed && (fit || clamped_both(*s));
        spline_copy = *s;
        return slot::Spline{fit, ends, static_cast<std::uint32_t>(points.size())};
    }
    if (const auto* ins = kind.get<zm::Insert>()) {
        const Vec2 origin{ins->insert.x, ins->insert.y};
        const double r = ins->rotation;
        const double c = std::cos(r), s = std::sin(r);
        for (const Vec2 p : rigid_points(drawing, *ins)) {
            const Vec2 d = p - origin;
            // Undoes the reference's rotation, so that rotate() and the origin restore the point.
            // With origin (10, 0), rotation π/2 and p = (10, 2), d is (0, 2) and the local point
            // (2, 0); turning it by π/2 and adding the origin gives (10, 2) again. Anything else
            // the placement did stays baked into the local point.
            rigid_local.push_back({d.x * c + d.y * s, d.y * c - d.x * s});
        }
        // A block reference moves as a whole: three unknowns, however many points it carries. An
        // unresolved block gives no points, yet the reference still gets its slot.
        v.insert(v.end(), {origin.x, origin.y, r});
        return slot::Rigid{static_cast<std::uint32_t>(rigid_local.size())};
    }
    return std::nullopt;
}

} // namespace

// Gives the block's points as this reference places them in the drawing, in the order of the
// block's entities. The result is empty if the block cannot be found.
std::vector<Vec2> rigid_points(const zm::Drawing& drawing, const zm::Insert& insert) {
    std::vector<Vec2> out;
    const auto* block = drawing.block(insert.block);
    if (!block || !*block) return out;
    const auto& def = **block;
    const auto placement = insert.transform(Vec2{def.base.x, def.base.y});
    std::vector<Vec2> local;
    for (const auto& e : def.entities.iter()) {
        local.clear();
        block_entity_points(*e, local);
        for (const Vec2 p : local) {
            const Vec2 q = placement.apply(p);
            // Dropping a non-finite point shifts the index of the points after it, so indices are
            // positions in this filtered list and not in the block.
            if (q.is_finite()) out.push_back(q);
        }
        // The cap is tested after each entity, so the list may overshoot by one entity's points
        // before it is trimmed.
        if (out.size() >= MAX_RIGID_POINTS) {
            out.resize(MAX_RIGID_POINTS);
            break;
        }
    }
    return out;
}

// Lays out the entities in the order of the handles. Repeated handles, handles that resolve to no
// entity, and entities that are unsupported, too large or not finite are left out without an
// error; queries for those left out then find no slot and return nothing.
Model Model::build(const zm::Drawing& drawing, const std::vector<Handle>& handles) {
    Model m;
    for (const Handle h : handles) {
        if (m.index.contains(h)) continue;
        const auto* entity = drawing.entity(h);
        if (!entity || !*entity) continue;
        // Marks where this entity's values begin, for the slot's offset and for rolling back. It
        // never exceeds MAX_UNKNOWNS, since larger results are undone below, so the subtraction
        // for room cannot wrap.
        const std::size_t before = m.initial.size();
        std::optional<zendral_geom::Spline> spline_copy;
        std::vector<Vec2> rigid_local;
        const auto kind = append_unknowns(drawing, **entity, MAX_UNKNOWNS - before, m.initial,
                                          spline_copy, rigid_local);
        // Taken only after the append, which may have reallocated the vector.
        const std::span<const double> added(m.initial.data() + before, m.initial.size() - before);
        // Polylines and splines check room before copying, but the small fixed-size kinds do not,
        // so the limit is tested again here for all of them.
        if (!kind || m.initial.size() > MAX_UNKNOWNS || !all_finite(added)) {
            // Removes the partly added values so that the kept slots stay contiguous.
            m.initial.resize(before);
            continue;
        }
        // Must run before the push_back: the current size of slots is the index the new slot is
        // about to get.
        m.index.emplace(h, m.slots.size());
        m.slots.push_back({*kind, h, static_cast<std::uint32_t>(before),
                           static_cast<std::uint32_t>(m.initial.size() - before)});
        // The copy supplies what the unknowns lack, such as knots, fit options and the closed
        // flag, when Model::spline rebuilds the curve.
        if (spline_copy) m.splines.emplace(h, std::move(*spline_copy));
        if (std::holds_alternative<slot::Rigid>(*kind)) m.rigid.emplace(h, std::move(rigid_local));
    }
    return m;
}

// The pointer leads into the slots vector, so it holds only as long as that vector is not changed;
// it is null for a handle without a slot.
const Slot* Model::slot_of(Handle h) const {
    const auto it = index.find(h);
    return it == index.end() ? nullptr : &slots[it->second];
}

namespace {

// The slot of a reference when its values lie inside x.
const Slot* slot_in(const Model& m, std::span<const double> x, Handle h) {
    const Slot* s = m.slot_of(h);
    // The offset is widened before the addition so that the sum cannot wrap in 32 bits. A null
    // result also covers an x too short for the slot, which lets callers index by layout without
    // further checks.
    if (!s || std::size_t{s->at} + s->len > x.size()) return nullptr;
    return s;
}

} // namespace

// Computes the point a reference names from the values in x. A part that the slot's kind does not
// have, or an index out of range, gives nothing.
std::optional<Vec2> Model::point(std::span<const double> x, const GeomRef& ref) const {
    const Slot* s = slot_in(*this, x, ref.handle);
    if (!s) return std::nullopt;
    const std::size_t o = s->at;
    const SubKind sub = ref.sub.kind;
    const std::uint32_t i = ref.sub.index;
    return std::visit(
        [&](const auto& k) -> std::optional<Vec2> {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, slot::Line>) {
                const Vec2 a = at2(x, o), b = at2(x, o + 2);
                if (sub == SubKind::start) return a;
                if (sub == SubKind::end) return b;
                if (sub == SubKind::mid) return a.mid(b);
            } else if constexpr (std::is_same_v<K, slot::Circle>) {
                if (sub == SubKind::center) return at2(x, o);
            } else if constexpr (std::is_same_v<K, slot::Arc>) {
                const Vec2 c = at2(x, o);
                const double r = x[o + 2], a0 = x[o + 3], a1 = x[o + 4];
                if (sub == SubKind::start) return Vec2::polar(c, r, a0);
                if (sub == SubKind::end) return Vec2::polar(c, r, a1);
                if (sub == SubKind::mid) return Vec2::polar(c, r, mid_angle(a0, a1));
                if (sub == SubKind::center) return c;
            } else if constexpr (std::is_same_v<K, slot::Polyline>) {
                if (sub == SubKind::start) return at2(x, o);
                // The last stored vertex is the end, for closed polylines as well. The build
                // refuses polylines of fewer than two vertices, so the subtraction cannot wrap.
                if (sub == SubKind::end) return at2(x, o + 2 * (k.vertices - 1));
                if (sub == SubKind::vertex && i < k.vertices) return at2(x, o + 2 * std::size_t{i});
            } else if constexpr (std::is_same_v<K, slot::Point>) {
                if (sub == SubKind::whole || sub == SubKind::start || sub == SubKind::center)
                    return at2(x, o);
            } else if constexpr (std::is_same_v<K, slot::Ellipse>) {
                const Vec2 c = at2(x, o), M = at2(x, o + 2);
                const double ratio = x[o + 4];
                const Vec2 minor = ratio * M.perp();
                // Here t is the ellipse's parameter and not the polar angle: t = 0 gives the end
                // of M and t = π/2 the end of the minor axis.
                const auto param = [&](double t) { return c + std::cos(t) * M + std::sin(t) * minor; };
                if (sub == SubKind::center) return c;
                // The four axis ends are available for elliptical arcs too, even where the drawn
                // part does not reach them.
                if (sub == SubKind::vertex) {
                    switch (i) {
                    case 0: return c + M;
                    case 1: return c + minor;
                    case 2: return c - M;
                    case 3: return c - minor;
                    default: return std::nullopt;
                    }
                }
                // A full ellipse stores five values, so reading offsets 5 and 6 would pick up the
                // next slot's numbers or run past the vector.
                if (!k.arc) return std::nullopt;
                const double t0 = x[o + 5], t1 = x[o + 6];
                if (sub == SubKind::start) return param(t0);
                if (sub == SubKind::end) return param(t1);
                if (sub == SubKind::mid) return param(mid_angle(t0, t1));
            } else if constexpr (std::is_same_v<K, slot::Spline>) {
                // Without this flag the first control point need not lie on the curve, so no start
                // is offered; the stored points remain reachable as vertices.
                if (sub == SubKind::start && k.ends) return at2(x, o);
                if (sub == SubKind::end && k.ends) return at2(x, o + 2 * (k.points - 1));
                if (sub == SubKind::vertex && i < k.points) return at2(x, o + 2 * std::size_t{i});
            } else if constexpr (std::is_same_v<K, slot::Rigid>) {
                const Vec2 origin = at2(x, o);
                if (sub == SubKind::whole || sub == SubKind::start || sub == SubKind::center)
                    return origin;
                if (sub == SubKind::vertex) {
                    const auto it = rigid.find(ref.handle);
                    if (it == rigid.end() || i >= it->second.size()) return std::nullopt;
                    // The local points are fixed at build time; only origin and rotation come from
                    // x, which keeps the block's shape rigid.
                    return origin + rotate(it->second[i], x[o + 2]);
                }
            }
            return std::nullopt;
        },
        s->kind);
}

// Gives the two end points of something straight: a line, one polyline segment, or a whole
// polyline that has exactly two vertices.
std::optional<std::pair<Vec2, Vec2>> Model::line(std::span<const double> x,
                                                 const GeomRef& ref) const {
    const Slot* s = slot_in(*this, x, ref.handle);
    if (!s) return std::nullopt;
    const std::size_t o = s->at;
    if (std::holds_alternative<slot::Line>(s->kind)) {
        if (ref.sub.kind != SubKind::whole) return std::nullopt;
        return std::pair{at2(x, o), at2(x, o + 2)};
    }
    const auto* pl = std::get_if<slot::Polyline>(&s->kind);
    if (!pl) return std::nullopt;
    const std::size_t n = pl->vertices;
    if (ref.sub.kind == SubKind::whole) {
        if (n != 2) return std::nullopt;
        return std::pair{at2(x, o), at2(x, o + 2)};
    }
    if (ref.sub.kind != SubKind::segment) return std::nullopt;
    const std::size_t i = ref.sub.index;
    if (i + 1 < n) return std::pair{at2(x, o + 2 * i), at2(x, o + 2 * i + 2)};
    // The closing segment runs from the last vertex back to the first: with four vertices, index 3
    // joins vertices 3 and 0. Two vertices have no closing segment, since it would retrace the
    // only one.
    if (i + 1 == n && pl->closed && n >= 3) return std::pair{at2(x, o + 2 * i), at2(x, o)};
    return std::nullopt;
}

std::optional<std::pair<Vec2, double>> Model::circle(std::span<const double> x,
                                                     const GeomRef& ref) const {
    const Slot* s = slot_in(*this, x, ref.handle);
    if (!s || ref.sub.kind != SubKind::whole) return std::nullopt;
    if (!std::holds_alternative<slot::Circle>(s->kind) && !std::holds_alternative<slot::Arc>(s->kind))
        return std::nullopt;
    // Circle and arc both keep the radius at offset 2. It is returned as it stands in x and may be
    // negative; update_entity makes it positive when writing.
    return std::pair{at2(x, s->at), x[s->at + 2]};
}

// From 350° to 10° the sweep is 20°, in radians. Equal angles mean a full turn, matching
// mid_angle.
std::optional<double> Model::arc_sweep(std::span<const double> x, const GeomRef& ref) const {
    const Slot* s = slot_in(*this, x, ref.handle);
    if (!s || ref.sub.kind != SubKind::whole || !std::holds_alternative<slot::Arc>(s->kind))
        return std::nullopt;
    const double sweep = sweep_of(x[s->at + 3], x[s->at + 4]);
    return sweep <= 1e-9 ? kTau : sweep;
}

std::optional<curves::Ell> Model::ellipse(std::span<const double> x, const GeomRef& ref) const {
    const Slot* s = slot_in(*this, x, ref.handle);
    if (!s || ref.sub.kind != SubKind::whole) return std::nullopt;
    const auto* k = std::get_if<slot::Ellipse>(&s->kind);
    if (!k) return std::nullopt;
    const std::size_t o = s->at;
    // A full ellipse has no stored angles and gets the range 0 to 2π; an arc's own angles replace
    // it below.
    curves::Ell e{at2(x, o), at2(x, o + 2), x[o + 4], 0.0, kTau, k->arc};
    if (k->arc) {
        e.start = x[o + 5];
        e.end = x[o + 6];
    }
    return e;
}

// Gives one representative point for ellipses, splines and block references; other kinds have
// none. For an ellipse it is the same point as vertex 1, the end of the minor axis.
std::optional<Vec2> Model::anchor(std::span<const double> x, const GeomRef& ref) const {
    const Slot* s = slot_in(*this, x, ref.handle);
    if (!s) return std::nullopt;
    const std::size_t o = s->at;
    if (std::holds_alternative<slot::Ellipse>(s->kind))
        return at2(x, o) + x[o + 4] * at2(x, o + 2).perp();
    if (const auto* k = std::get_if<slot::Spline>(&s->kind))
        return at2(x, o + 2 * std::size_t{k->points / 2});
    if (std::holds_alternative<slot::Rigid>(s->kind)) return at2(x, o);
    return std::nullopt;
}

// Rebuilds the full curve from the point values in x and the copy kept at build time. Fit points
// lead to a new fit, while control points are swapped into the copy and its other data stay.
std::optional<zendral_geom::Spline> Model::spline(std::span<const double> x,
                                                  const Slot& slot) const {
    const auto* k = std::get_if<slot::Spline>(&slot.kind);
    // The slot arrives directly and not through slot_in, so its range in x has to be checked here.
    if (!k || std::size_t{slot.at} + 2 * std::size_t{k->points} > x.size()) return std::nullopt;
    const auto stored = splines.find(slot.handle);
    if (stored == splines.end()) return std::nullopt;
    std::vector<Vec2> points(k->points);
    for (std::size_t i = 0; i < points.size(); ++i) points[i] = at2(x, slot.at + 2 * i);
    if (k->fit) {
        // Points that collapsed (fewer than two distinct) fit no valid curve.
        auto fitted = zendral_geom::Spline::fit_with(points, stored->second.closed,
                                                     stored->second.fit_opts);
        if (!fitted.is_valid()) return std::nullopt;
        return fitted;
    }
    // The stored knots suit one number of control points only.
    if (points.size() != stored->second.control.size()) return std::nullopt;
    zendral_geom::Spline out = stored->second;
    out.control = std::move(points);
    return out;
}

// Gives a point, a tangent direction and the curvature at one end of the referenced piece. The
// flag at_end chooses the end; a start or end in the reference only helps to find the piece, so
// the start of a line with at_end set still yields its second point.
std::optional<curves::Frame> Model::end_frame(std::span<const double> x, const GeomRef& ref,
                                              bool at_end) const {
    const Slot* s = slot_in(*this, x, ref.handle);
    if (!s) return std::nullopt;
    GeomRef r = ref;
    bool straight = false;
    if (std::holds_alternative<slot::Line>(s->kind)) {
        straight = true;
        if (r.sub.kind == SubKind::start || r.sub.kind == SubKind::end) r.sub = {SubKind::whole, 0};
    } else if (const auto* pl = std::get_if<slot::Polyline>(&s->kind)) {
        straight = true;
        // A polyline's start stands for its first segment and, if it is open, its end for the
        // last: with four vertices that is segment 2, between vertices 2 and 3.
        if (r.sub.kind == SubKind::start) {
            r.sub = {SubKind::segment, 0};
        } else if (r.sub.kind == SubKind::end && !pl->closed) {
            if (pl->vertices < 2) return std::nullopt;
            r.sub = {SubKind::segment, pl->vertices - 2};
        }
    }
    if (straight) {
        // When line() finds nothing, control falls through the curved cases, none of which match a
        // line or polyline, to the final empty result.
        if (const auto ab = line(x, r)) {
            const auto [a, b] = *ab;
            const double length = (b - a).len();
            // Rejects a length that is zero or not finite before the division, so the direction is
            // a usable unit vector. It points from a to b at both ends.
            if (!std::isfinite(length) || length <= 1e-300) return std::nullopt;
            return curves::Frame{at_end ? b : a, (b - a) / length, 0.0};
        }
    }
    const SubKind sub = ref.sub.kind;
    if (sub != SubKind::whole && sub != SubKind::start && sub != SubKind::end) return std::nullopt;
    const std::size_t o = s->at;
    if (std::holds_alternative<slot::Arc>(s->kind)) {
        const double r0 = x[o + 2];
        if (!std::isfinite(r0) || std::abs(r0) <= 1e-300) return std::nullopt;
        const double a = at_end ? x[o + 4] : x[o + 3];
        const double c = std::cos(a), sn = std::sin(a);
        const Vec2 point = at2(x, o) + r0 * Vec2{c, sn};
        // The tangent is the derivative by angle divided by the radius's magnitude. With radius 2
        // at angle 0 the point is the centre plus (2, 0), the tangent (0, 1) and the curvature
        // 0.5. At a magnitude of 1e-9 or less the tangent is the zero vector, which callers must
        // expect.
        const Vec2 tangent =
            std::abs(r0) > 1e-9 ? Vec2{-r0 * sn, r0 * c} / std::abs(r0) : Vec2{};
        return curves::Frame{point, tangent, 1.0 / r0};
    }
    if (const auto* k = std::get_if<slot::Ellipse>(&s->kind)) {
        // A full ellipse has no ends.
        if (!k->arc) return std::nullopt;
        // The reference is rewritten to the whole object because ellipse() refuses a start or end.
        const auto e = ellipse(x, {ref.handle, {SubKind::whole, 0}});
        if (!e) return std::nullopt;
        return e->frame(at_end ? e->end : e->start);
    }
    if (const auto* k = std::get_if<slot::Spline>(&s->kind)) {
        if (!k->ends) return std::nullopt;
        const auto sp = spline(x, *s);
        if (!sp) return std::nullopt;
        return curves::spline_end(*sp, at_end);
    }
    return std::nullopt;
}

bool Model::is_spline(const GeomRef& ref) const {
    const Slot* s = slot_of(ref.handle);
    return s && std::holds_alternative<slot::Spline>(s->kind);
}

// Returns positions in the whole vector, not offsets within the slot, of the unknowns that
// directly hold the referenced part. Positions that are computed, such as arc ends, midpoints or
// ellipse vertices, have no unknowns of their own and give nothing.
std::optional<std::vector<std::size_t>> Model::lock_indices(const GeomRef& ref) const {
    const Slot* s = slot_of(ref.handle);
    if (!s) return std::nullopt;
    const std::size_t at = s->at;
    const auto rel = [at](std::initializer_list<std::size_t> offsets) {
        std::vector<std::size_t> out;
        for (const std::size_t o : offsets) out.push_back(at + o);
        return std::optional{out};
    };
    const std::size_t i = ref.sub.index;
    const auto* pl = std::get_if<slot::Polyline>(&s->kind);
    const auto* sp = std::get_if<slot::Spline>(&s->kind);
    // Stays 0 for kinds without a point list, which makes the index tests below fail for them.
    const std::size_t n = pl ? pl->vertices : sp ? sp->points : 0;
    switch (ref.sub.kind) {
    case SubKind::whole: {
        // Covers every value of the slot, including radii, angles and a block reference's
        // rotation.
        std::vector<std::size_t> all(s->len);
        for (std::size_t k = 0; k < all.size(); ++k) all[k] = at + k;
        return all;
    }
    case SubKind::start:
        if (std::holds_alternative<slot::Line>(s->kind) || pl ||
            std::holds_alternative<slot::Rigid>(s->kind) || (sp && sp->ends))
            return rel({0, 1});
        return std::nullopt;
    case SubKind::end:
        if (std::holds_alternative<slot::Line>(s->kind)) return rel({2, 3});
        // With four points this gives offsets 6 and 7, the last pair.
        if ((pl || (sp && sp->ends)) && n >= 1) return rel({2 * n - 2, 2 * n - 1});
        return std::nullopt;
    case SubKind::center:
        if (std::holds_alternative<slot::Circle>(s->kind) ||
            std::holds_alternative<slot::Arc>(s->kind) ||
            std::holds_alternative<slot::Ellipse>(s->kind) ||
            std::holds_alternative<slot::Rigid>(s->kind))
            return rel({0, 1});
        return std::nullopt;
    case SubKind::vertex:
        if ((pl || sp) && i < n) return rel({2 * i, 2 * i + 1});
        return std::nullopt;
    case SubKind::segment:
        if (!pl) return std::nullopt;
        if (i + 1 < n) return rel({2 * i, 2 * i + 1, 2 * i + 2, 2 * i + 3});
        // The closing segment wraps to the first vertex: for three vertices and index 2 the
        // offsets are 4, 5, 0 and 1.
        if (i + 1 == n && n > 2 && pl->closed) return rel({2 * i, 2 * i + 1, 0, 1});
        return std::nullopt;
    case SubKind::mid: return std::nullopt;
    }
    return std::nullopt;
}

namespace {

// Writes a slot's values into its entity; false when the kinds differ.
void update_entity(zm::Entity& e, const SlotKind& kind, std::span<const double> v,
                   const std::optional<zendral_geom::Spline>& spline) {
    // Each branch asks the entity for the expected kind again, so an entity that has become
    // another kind since the build stays untouched.
    auto& k = e.kind;
    std::visit(
        [&](const auto& sk) {
            using K = std::decay_t<decltype(sk)>;
            if constexpr (std::is_same_v<K, slot::Line>) {
                if (auto* l = k.get<zm::Line>()) {
                    l->a.x = v[0], l->a.y = v[1], l->b.x = v[2], l->b.y = v[3];
                }
            } else if constexpr (std::is_same_v<K, slot::Point>) {
                if (auto* p = k.get<zm::Point>()) p->p.x = v[0], p->p.y = v[1];
            } else if constexpr (std::is_same_v<K, slot::Circle>) {
                if (auto* c = k.get<zm::Circle>()) {
                    c->center.x = v[0], c->center.y = v[1];
                    // The sign of a radius has no meaning for a circle, and the lower bound keeps
                    // the stored radius above zero.
                    c->radius = std::max(std::abs(v[2]), 1e-12);
                }
            } else if constexpr (std::is_same_v<K, slot::Arc>) {
                if (auto* a = k.get<zm::Arc>()) {
                    a->center.x = v[0], a->center.y = v[1];
                    a->radius = std::max(std::abs(v[2]), 1e-12);
                    // A negative radius draws each end on the far side of the centre.
                    const double turn = v[2] < 0 ? kPi : 0.0;
                    // With radius -2 and angle 0 the point lies at the centre plus (-2, 0), which
                    // is radius 2 at angle π. Adding π to both angles therefore keeps the drawn
                    // arc.
                    a->start = norm_angle(v[3] + turn);
                    a->end = norm_angle(v[4] + turn);
                }
            } else if constexpr (std::is_same_v<K, slot::Ellipse>) {
                auto* el = k.get<zm::Ellipse>();
                if (!el) return;
                Vec2 major{v[2], v[3]};
                double ratio = std::abs(v[4]);
                const bool arc = sk.arc && v.size() >= 7;
                // A full ellipse has no angles in its slot, so the entity's own are read and later
                // left alone.
                double start = arc ? v[5] : el->start;
                double end = arc ? v[6] : el->end;
                if (ratio > 1.0) {
                    // The minor axis became the longer one: swap, keeping the drawn curve.
                    major = ratio * major.perp();
                    ratio = 1.0 / ratio;
                    // After the swap the parameter counts from the old minor axis, a quarter turn
                    // on. With major length 2 and ratio 1.5 the new major length is 3 and the
                    // ratio 2/3, and the point formerly at π/2 is now at 0.
                    if (arc) start -= kPi / 2, end -= kPi / 2;
                }
                // Comes before the first assignment so that a vanished major axis leaves the
                // entity whole and not half updated. The negated comparison also rejects NaN.
                if (!(major.len() > 1e-12)) return;
                el->center.x = v[0], el->center.y = v[1];
                el->major.x = major.x, el->major.y = major.y;
                el->ratio = std::clamp(ratio, 1e-9, 1.0);
                if (arc) el->start = norm_angle(start), el->end = norm_angle(end);
            } else if constexpr (std::is_same_v<K, slot::Polyline>) {
                auto* pl = k.get<zm::LwPolyline>();
                // The values hold exactly sk.vertices pairs, so a polyline whose vertex count has
                // changed since the build must not be indexed with them.
                if (!pl || pl->vertices.size() != sk.vertices) return;
                for (std::size_t i = 0; i < pl->vertices.size(); ++i)
                    pl->vertices[i].p = {v[2 * i], v[2 * i + 1]};
            } else if constexpr (std::is_same_v<K, slot::Spline>) {
                auto* s = k.get<zendral_geom::Spline>();
                if (s && spline) *s = *spline;
            } else if constexpr (std::is_same_v<K, slot::Rigid>) {
                if (auto* ins = k.get<zm::Insert>()) {
                    ins->insert.x = v[0], ins->insert.y = v[1];
                    // The rotation in x may have grown past a full turn and is brought back into
                    // the normal range here.
                    ins->rotation = norm_angle(v[2]);
                }
            }
        },
        kind);
}

} // namespace

// Stores the values of x in the drawing and returns the handles that were modified successfully.
// Objects that did not move are not touched or reported.
std::vector<Handle> Model::write_back(zm::Drawing& drawing, std::span<const double> x) const {
    std::vector<Handle> written;
    for (const Slot& s : slots) {
        const std::size_t end = std::size_t{s.at} + s.len;
        if (end > initial.size() || end > x.size()) continue;
        const std::span<const double> now = x.subspan(s.at, s.len);
        // One bad value skips the whole slot, so an entity never receives a mix of old and new
        // values.
        if (!all_finite(now)) continue;
        double largest = 0.0;
        for (std::size_t i = s.at; i < end; ++i) largest = std::max(largest, std::abs(initial[i]));
        // The tolerance is relative to the slot's largest starting value: at 1000 it is 1e-10. It
        // keeps rounding noise from counting as an edit, and it applies to coordinates, angles and
        // ratios alike.
        const double tol = 1e-13 * std::max(1.0, largest);
        bool changed = false;
        for (std::size_t i = 0; i < s.len && !changed; ++i)
            changed = !(std::abs(now[i] - initial[s.at + i]) <= tol);
        if (!changed) continue;
        // Empty for other kinds as well, which is why the next check looks at the slot's kind
        // before skipping.
        const auto sp = spline(x, s);
        // A spline whose new points make no valid curve is left as it was.
        if (std::holds_alternative<slot::Spline>(s.kind) && !sp) continue;
        const auto done = drawing.modify_entity(
            s.handle, [&](zm::Entity& e) { update_entity(e, s.kind, now, sp); });
        if (done.ok()) written.push_back(s.handle);
    }
    return written;
}

// Lists the distinct points by which an entity can be referenced, by trying the possible parts on
// a model built from it alone. An entity that gets no slot yields an empty list.
std::vector<std::pair<Sub, Vec2>> ref_points(const zm::Drawing& drawing, Handle handle) {
    std::vector<std::pair<Sub, Vec2>> out;
    const Model m = Model::build(drawing, {handle});
    const Slot* s = m.slot_of(handle);
    if (!s) return out;
    const auto add = [&](Sub sub) {
        const auto p = m.point(m.initial, {handle, sub});
        if (!p) return;
        // The first name found for a position wins, by exact comparison. For an open polyline with
        // three distinct vertices, vertices 0 and 2 are already listed as start and end, so the
        // later loop adds only vertex 1.
        for (const auto& [_, q] : out)
            if (q == *p) return;
        out.emplace_back(sub, *p);
    };
    for (const SubKind k :
         {SubKind::whole, SubKind::center, SubKind::start, SubKind::end, SubKind::mid})
        add({k, 0});
    const std::uint32_t n = std::visit(
        [](const auto& k) -> std::uint32_t {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, slot::Polyline>) return k.vertices;
            else if constexpr (std::is_same_v<K, slot::Spline> || std::is_same_v<K, slot::Rigid>)
                return k.points;
            else if constexpr (std::is_same_v<K, slot::Ellipse>) return 4;
            else return 0;
        },
        s->kind);
    for (std::uint32_t i = 0; i < n; ++i) add({SubKind::vertex, i});
    return out;
}

namespace {

// The size of an object as its slot's values give it: a line's length, the
// radius of a circle or an arc, the shorter axis of an ellipse, the extent
// of a polyline's vertices or a spline's points; none for points and block
// references, which have no size to lose. `scale` gets the largest
// coordinate seen, the measure of what counts as nothing.
std::optional<double> slot_size(const Slot& slot, std::span<const double> x,
                                double& scale) {
    if (std::size_t{slot.at} + slot.len > x.size()) {
        return std::nullopt;
    }
    const std::span<const double> v = x.subspan(slot.at, slot.len);
    // Takes in the slot's values of every sort, angles included, and only ever raises scale, so
    // calls for the old and the new values can share one variable.
    for (double value : v) {
        scale = std::max(scale, std::abs(value));
    }
    // The diagonal of the box around the first `count` points.
    const auto extent = [&](std::size_t count) -> std::optional<double> {
        // Limits the count to the pairs present, so the box never reads past the slot.
        count = std::min(count, v.size() / 2);
        if (count == 0) {
            return std::nullopt;
        }
        double lo_x = v[0], hi_x = v[0], lo_y = v[1], hi_y = v[1];
        for (std::size_t i = 1; i < count; ++i) {
            lo_x = std::min(lo_x, v[2 * i]);
            hi_x = std::max(hi_x, v[2 * i]);
            lo_y = std::min(lo_y, v[2 * i + 1]);
            hi_y = std::max(hi_y, v[2 * i + 1]);
        }
        return std::hypot(hi_x - lo_x, hi_y - lo_y);
    };
    return std::visit(
        [&](const auto& kind) -> std::optional<double> {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, slot::Line>) {
                if (v.size() < 4) return std::nullopt;
                return std::hypot(v[2] - v[0], v[3] - v[1]);
            } else if constexpr (std::is_same_v<K, slot::Circle> ||
                                 std::is_same_v<K, slot::Arc>) {
                if (v.size() < 3) return std::nullopt;
                return std::abs(v[2]);
            } else if constexpr (std::is_same_v<K, slot::Ellipse>) {
                if (v.size() < 5) return std::nullopt;
                const double major = std::hypot(v[2], v[3]);
                // During solving the ratio may exceed 1, so both axes are compared: length 2 and
                // ratio 1.5 give axes 2 and 3, and the size is 2.
                return std::min(major, major * std::abs(v[4]));
            } else if constexpr (std::is_same_v<K, slot::Polyline>) {
                return extent(kind.vertices);
            } else if constexpr (std::is_same_v<K, slot::Spline>) {
                return extent(kind.points);
            } else {
                return std::nullopt;
            }
        },
        slot.kind);
}

} // namespace

// Returns the first object, in slot order, that had a size at build time and has practically none
// in x.
std::optional<Handle> collapsed_object(const Model& m, std::span<const double> x) {
    constexpr double kNothing = 1e-9; // relative to the drawing's coordinates
    for (const Slot& slot : m.slots) {
        // Starting at 1 keeps the threshold from shrinking to zero for drawings close to the
        // origin.
        double scale = 1.0;
        const auto before = slot_size(slot, m.initial, scale);
        const auto after = slot_size(slot, x, scale);
        if (!before || !after || !std::isfinite(*after)) {
            continue;
        }
        const double nothing = kNothing * scale;
        // Both sizes are held against the same threshold. With coordinates up to 1000 it is 1e-6,
        // so a line shrinking from 5 to 1e-7 is reported, while one that was already that short is
        // not.
        if (*before > nothing && *after <= nothing) {
            return slot.handle;
        }
    }
    return std::nullopt;
}

} // namespace zendral_constraints::model
