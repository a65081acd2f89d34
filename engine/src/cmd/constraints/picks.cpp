// Resolving picks (a handle with a part name or a point) into the references
// each slot of a constraint kind wants.
#include "cmd/constraints/picks.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include <nlohmann/json.hpp>

#include "zendral_constraints/model.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::cmd::constraints {

using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::ConstraintKind;
using zendral_model::ConstraintType;
using zendral_model::EntityKind;
using zendral_model::GeomRef;
using zendral_model::Handle;
using zendral_model::Sub;
using zendral_model::SubKind;

namespace {

constexpr double kTurn = 2.0 * std::numbers::pi;

// An angle in [0, 2π); a non-finite one counts as 0.
double reduce(double a) {
    if (!std::isfinite(a)) return 0.0;
    // `fmod` keeps the sign of its first operand, so a negative angle needs one more turn: -π/2
    // stays -π/2 here and becomes 3π/2 on the next line.
    double r = std::fmod(a, kTurn);
    if (r < 0.0) r += kTurn;
    // A tiny negative angle such as -1e-20 plus a full turn rounds to exactly 2π, which would
    // break the half-open range, so it becomes 0.
    return r >= kTurn ? 0.0 : r;
}

// The kinds that `resolve` accepts at all; it asks this before it looks at the hint, so other
// kinds fail with a message of their own.
bool constrainable(const EntityKind& k) {
    switch (k.id()) {
    case zendral_model::KindId::Line:
    case zendral_model::KindId::Point:
    case zendral_model::KindId::Circle:
    case zendral_model::KindId::Arc:
    case zendral_model::KindId::Ellipse:
    case zendral_model::KindId::LwPolyline:
    case zendral_model::KindId::Spline:
    case zendral_model::KindId::Insert:
        return true;
    default:
        return false;
    }
}

bool finite(Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The part that stands for the object itself when it has no straight parts.
std::optional<Sub> object_part(const EntityKind& k) {
    switch (k.id()) {
    case zendral_model::KindId::Point:
    case zendral_model::KindId::Circle:
    case zendral_model::KindId::Arc:
    case zendral_model::KindId::Ellipse:
    case zendral_model::KindId::Spline:
    case zendral_model::KindId::Insert:
        return Sub{};
    default:
        // A polyline ends up here when it has fewer than two vertices and so no segment; `resolve`
        // then reports that the object cannot be used.
        return std::nullopt;
    }
}

// How far from a characteristic point a pick may lie and still mean it,
// relative to the object's size.
double reference_size(const EntityKind& k) {
    if (const auto* l = k.get<zendral_model::Line>()) return l->a.xy().dist(l->b.xy());
    if (const auto* c = k.get<zendral_model::Circle>()) return c->radius;
    if (const auto* a = k.get<zendral_model::Arc>()) return a->radius;
    if (const auto* e = k.get<zendral_model::Ellipse>()) return e->major.xy().len();
    if (const auto* p = k.get<zendral_model::LwPolyline>()) {
        // The longest edge between neighbouring vertices sets the size. Edges with a NaN length
        // are skipped, and an empty or single-vertex list gives 0.
        double longest = 0.0;
        for (std::size_t i = 1; i < p->vertices.size(); ++i) {
            const double d = p->vertices[i - 1].p.dist(p->vertices[i].p);
            if (!std::isnan(d)) longest = std::max(longest, d);
        }
        return longest;
    }
    if (const auto* s = k.get<zendral_geom::Spline>())
        return s->control.empty() ? 0.0 : s->control.front().dist(s->control.back());
    // Points and block references have no size here, so the reach in `resolve` falls back to the
    // pick tolerance alone.
    return 0.0;
}

// Projects p onto the line through a and b and clamps the foot to the segment. For a = (0, 0), b =
// (10, 0) and p = (12, 3), t is 120 / 100 = 1.2, clamped to 1, so the distance is measured to b
// and is about 3.6 instead of 3.
double segment_distance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 d = b - a;
    const double len2 = d.dot(d);
    // A segment shorter than about 1e-9 is treated as the point a, which avoids dividing by zero.
    // The negated comparison also sends a NaN length this way.
    if (!(len2 > 1e-18)) return p.dist(a);
    const double t = std::clamp((p - a).dot(d) / len2, 0.0, 1.0);
    return p.dist(a + d * t);
}

// The nearest point with finite coordinates; the earlier one on a tie.
std::optional<std::pair<Sub, double>> nearest(const std::vector<std::pair<Sub, Vec2>>& points,
                                              Vec2 p) {
    std::optional<std::pair<Sub, double>> best;
    for (const auto& [sub, q] : points) {
        // A NaN distance stored as the first best could never be beaten, since every comparison
        // with NaN is false, so such points must be dropped before measuring.
        if (!finite(q)) continue;
        const double d = p.dist(q);
        if (!best || d < best->second) best = std::pair{sub, d};
    }
    return best;
}

// The object as a whole or its straight part nearest the pick.
std::optional<Sub> object_choice(const EntityKind& k, std::optional<Vec2> p) {
    const auto parts = line_parts(k);
    if (parts.empty()) return object_part(k);
    // Without a pick point nothing can be measured, so the first piece stands for the object: a
    // polyline gives its first segment.
    if (!p || parts.size() == 1) return std::get<0>(parts.front());
    std::size_t best = 0;
    // If every distance is NaN, no comparison succeeds and `best` stays at 0, which is a valid
    // index because the list is not empty here.
    double best_d = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const double d = segment_distance(*p, std::get<1>(parts[i]), std::get<2>(parts[i]));
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return std::get<0>(parts[best]);
}

// A line is referenced as a whole and a polyline by segment, so both kinds count. A circle is also
// referenced as a whole, which is why callers must test for straight pieces of the object as well.
bool straight(SubKind kind) {
    return kind == SubKind::whole || kind == SubKind::segment;
}

} // namespace

EngineResult<Hint> hint_param(std::string_view cmd, const nlohmann::json& args,
                              std::string_view key) {
    const nlohmann::json* v = member(args, key);
    // The empty hint matters later: `build_refs` looks for it to join closest points, and
    // `resolve` then picks a default part.
    if (v == nullptr || v->is_null()) return Hint{};
    if (v->is_string()) {
        const auto& text = v->get_ref<const std::string&>();
        if (auto sub = Sub::parse(text)) return Hint{*sub};
        if (auto p = point_value(*v)) return Hint{*p};
        return fail(bad(cmd, "`" + std::string(key) + "`: unknown point `" + text + "`"));
    }
    if (auto p = point_value(*v)) return Hint{*p};
    return fail(bad(cmd, "`" + std::string(key) + "` must be a point name or [x, y]"));
}

// The length of the list is also the number of picks the kind needs, and its order is the order of
// the references that `build_refs` returns.
std::vector<Want> slots(const ConstraintKind& kind, std::size_t picks) {
    switch (kind.type) {
    case ConstraintType::coincident:
        return {Want::PointOrObject, Want::PointOrObject};
    case ConstraintType::collinear:
    case ConstraintType::parallel:
    case ConstraintType::perpendicular:
        return {Want::Line, Want::Line};
    case ConstraintType::concentric:
        return {Want::Curved, Want::Curved};
    case ConstraintType::fix:
        return {Want::PointOrObject};
    case ConstraintType::horizontal:
    case ConstraintType::vertical:
        // One pick levels a single object, while two picks align two points, so the count has to
        // be known before the wants can be chosen.
        if (picks < 2) return {Want::LineOrEllipse};
        return {Want::Point, Want::Point};
    case ConstraintType::tangent:
    case ConstraintType::smooth:
    case ConstraintType::equal:
        return {Want::Any, Want::Any};
    case ConstraintType::symmetric:
        return {Want::Any, Want::Any, Want::Line};
    default:
        return {}; // the dimensional kinds choose their own
    }
}

double pick_tolerance(const Session& session) {
    // With a PICKBOX of 3 and a pixel size of 0.2 the result is 3 × 0.2 × 1.5 = 0.9. A PICKBOX of
    // 0 still leaves one and a half pixels.
    return std::max(session.settings.pickbox, 1.0) * session.pixel_size() * 1.5;
}

zendral_base::Result<std::vector<GeomRef>>
build_refs(const Session& session, const ConstraintKind& kind, const std::vector<Pick>& picks) {
    auto state = session.state();
    if (!state) return fail(std::string("no active document"));
    const zendral_model::Drawing& drawing = *(*state)->drawing;
    const std::vector<Want> wants = slots(kind, picks.size());
    // The loop below indexes `picks` by slot, so too few picks must be refused before it runs.
    if (picks.size() < wants.size())
        return fail(std::string(kind.name()) + " needs " + std::to_string(wants.size()) +
                    " object(s)");
    // Only when neither pick says where it points are the two objects considered together. If one
    // has a hint, each pick is resolved on its own below.
    if (kind.type == ConstraintType::coincident && picks.size() == 2 &&
        std::holds_alternative<std::monostate>(picks[0].hint) &&
        std::holds_alternative<std::monostate>(picks[1].hint)) {
        auto pair = closest_points(drawing, picks[0].handle, picks[1].handle);
        if (!pair) return fail(std::string("Select two points"));
        return std::vector<GeomRef>{pair->first, pair->second};
    }
    const double tol = pick_tolerance(session);
    std::vector<GeomRef> refs;
    refs.reserve(wants.size());
    for (std::size_t i = 0; i < wants.size(); ++i) {
        auto ref = resolve(drawing, picks[i].handle, picks[i].hint, wants[i], tol);
        // The first pick that does not fit ends the whole request, so a caller never receives a
        // partial list.
        if (!ref) return fail(ref.error());
        refs.push_back(*ref);
    }
    return refs;
}

// Works in three steps: find the object and refuse unsupported kinds, choose a part from the hint,
// then check that part against the slot. The check comes last because a named part skips the
// geometric choice and still has to fit.
zendral_base::Result<GeomRef> resolve(const zendral_model::Drawing& drawing, Handle handle,
                                      const Hint& hint, Want want, double tol) {
    const zendral_model::EntityPtr* found = drawing.entity(handle);
    // The lookup can give no entry or an entry that holds no entity, and both count as a missing
    // object.
    if (found == nullptr || !*found) return fail("no such object " + handle.hex());
    const EntityKind& k = (*found)->kind;
    if (!constrainable(k))
        return fail(std::string(k.type_name()) + " objects cannot be constrained");

    std::optional<Sub> sub;
    if (const auto* named = std::get_if<Sub>(&hint)) {
        sub = *named;
    } else if (const auto* p = std::get_if<Vec2>(&hint)) {
        if (want == Want::Point) {
            if (auto q = nearest(object_points(drawing, handle, k), *p)) sub = q->first;
        } else if (want == Want::PointOrObject) {
            const auto q = nearest(object_points(drawing, handle, k), *p);
            // The reach grows with the object. For a line of length 100 and a tolerance of 0.9 it
            // is max(1.8, 15) = 15: a click 10 from the start means the start point, while one 30
            // along is 20 from the midpoint and means the whole line. The absolute value allows
            // for a negative radius.
            double reach = std::max(2.0 * tol, 0.15 * std::abs(reference_size(k)));
            if (std::isnan(reach)) reach = 2.0 * tol;
            if (q && q->second <= reach)
                sub = q->first;
            else
                sub = object_choice(k, *p);
        } else {
            sub = object_choice(k, *p);
        }
    } else if (want == Want::Point) {
        const auto points = object_points(drawing, handle, k);
        if (!points.empty()) sub = points.front().first;
    } else {
        // Without a hint a PointOrObject slot takes the object and not a point, so fixing a line
        // by handle alone refers to the whole line.
        sub = object_choice(k, std::nullopt);
    }
    // Still empty when the object offers no usable point for a Point slot, or no whole part and no
    // segment for the others.
    if (!sub) return fail("cannot use this " + std::string(k.type_name()) + " here");

    const bool has_straight = !line_parts(k).empty();
    const bool is_ellipse = k.id() == zendral_model::KindId::Ellipse;
    switch (want) {
    case Want::Curved:
        // Only the object's kind is tested, so a named part such as the centre of an arc is
        // accepted too.
        if (k.id() != zendral_model::KindId::Circle && k.id() != zendral_model::KindId::Arc &&
            !is_ellipse)
            return fail(std::string("Select an arc, circle or ellipse"));
        break;
    case Want::LineOrEllipse:
        // An ellipse qualifies only as a whole; a pick that names one of its points is refused.
        if (!(has_straight && straight(sub->kind)) && !(is_ellipse && sub->kind == SubKind::whole))
            return fail(std::string("Select a line, polyline segment or ellipse"));
        break;
    case Want::Line:
        if (!(has_straight && straight(sub->kind)))
            return fail(std::string("Select a line or polyline segment"));
        break;
    case Want::Point:
    case Want::Any:
    case Want::PointOrObject:
        break;
    }
    return GeomRef{handle, *sub};
}

std::optional<std::pair<GeomRef, GeomRef>> closest_points(const zendral_model::Drawing& drawing,
                                                          Handle a, Handle b) {
    const zendral_model::EntityPtr* ea = drawing.entity(a);
    const zendral_model::EntityPtr* eb = drawing.entity(b);
    if (ea == nullptr || eb == nullptr || !*ea || !*eb) return std::nullopt;
    // Midpoints are not where two objects meet.
    auto ends = [&](Handle h, const EntityKind& k) {
        auto points = object_points(drawing, h, k);
        std::erase_if(points, [](const auto& e) { return e.first.kind == SubKind::mid; });
        // Every point of one object is compared with every point of the other, so this limit keeps
        // the work to at most a million distances.
        if (points.size() > 1000) points.resize(1000);
        return points;
    };
    const auto pa = ends(a, (*ea)->kind);
    const auto pb = ends(b, (*eb)->kind);
    std::optional<std::pair<Sub, Sub>> best;
    double best_d = std::numeric_limits<double>::infinity();
    for (const auto& [sa, qa] : pa)
        for (const auto& [sb, qb] : pb) {
            const double d = qa.dist(qb);
            // The strict comparison keeps the earliest pair on a tie, so the result is repeatable
            // for the same drawing.
            if (std::isfinite(d) && d < best_d) {
                best_d = d;
                best = std::pair{sa, sb};
            }
        }
    if (!best) return std::nullopt;
    return std::pair{GeomRef{a, best->first}, GeomRef{b, best->second}};
}

std::vector<std::pair<Sub, Vec2>> object_points(const zendral_model::Drawing& drawing,
                                                Handle handle, const EntityKind& entity) {
    // The order of the entries matters: `resolve` takes the first one when a Point slot has no
    // hint, and `nearest` keeps the earlier one on a tie.
    std::vector<std::pair<Sub, Vec2>> out;
    if (const auto* l = entity.get<zendral_model::Line>()) {
        out.push_back({Sub{SubKind::start}, l->a.xy()});
        out.push_back({Sub{SubKind::end}, l->b.xy()});
        out.push_back({Sub{SubKind::mid}, l->a.xy().mid(l->b.xy())});
    } else if (const auto* p = entity.get<zendral_model::Point>()) {
        out.push_back({Sub{}, p->p.xy()});
    } else if (const auto* c = entity.get<zendral_model::Circle>()) {
        out.push_back({Sub{SubKind::center}, c->center.xy()});
    } else if (const auto* a = entity.get<zendral_model::Arc>()) {
        const double start = reduce(a->start);
        // The second `reduce` handles arcs that cross angle 0. From 270° to 90° the difference is
        // -180°, which becomes a sweep of 180°, so the midpoint lies at 360°, the same direction
        // as 0°.
        const double sweep = reduce(reduce(a->end) - start);
        // Equal start and end angles are read as a full turn and not as an empty arc, so the
        // midpoint goes to the opposite side.
        const double mid = sweep <= 1e-9 ? start + std::numbers::pi : start + sweep / 2.0;
        const Vec2 c = a->center.xy();
        const double r = std::abs(a->radius);
        auto at = [&](double angle) { return c + Vec2{std::cos(angle), std::sin(angle)} * r; };
        out.push_back({Sub{SubKind::start}, at(start)});
        out.push_back({Sub{SubKind::end}, at(reduce(a->end))});
        out.push_back({Sub{SubKind::mid}, at(mid)});
        out.push_back({Sub{SubKind::center}, c});
    } else if (const auto* pl = entity.get<zendral_model::LwPolyline>()) {
        const std::size_t n = std::min(pl->vertices.size(), kMaxPolylineVertices);
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            out.push_back({Sub{SubKind::vertex, static_cast<std::uint32_t>(i)}, pl->vertices[i].p});
    } else if (entity.id() == zendral_model::KindId::Ellipse ||
               entity.id() == zendral_model::KindId::Spline ||
               entity.id() == zendral_model::KindId::Insert) {
        out = zendral_constraints::model::ref_points(drawing, handle);
    }
    return out;
}

std::vector<std::tuple<Sub, Vec2, Vec2>> line_parts(const EntityKind& entity) {
    std::vector<std::tuple<Sub, Vec2, Vec2>> out;
    if (const auto* l = entity.get<zendral_model::Line>()) {
        out.emplace_back(Sub{}, l->a.xy(), l->b.xy());
    } else if (const auto* pl = entity.get<zendral_model::LwPolyline>()) {
        const std::size_t n = pl->vertices.size();
        const std::size_t m = std::min(n, kMaxPolylineVertices);
        // Without this return, `m - 1` below would wrap round to a huge unsigned count for an
        // empty polyline.
        if (m == 0) return out;
        // Four vertices give four segments when closed and three when open. With two vertices a
        // closing segment would only repeat the first one backwards, so it is left out.
        const std::size_t count = pl->closed && n > 2 ? m : m - 1;
        out.reserve(count);
        // The index stored in each part is that of the segment's start vertex; the modulo takes
        // effect only for the closing segment, whose end is vertex 0.
        for (std::size_t i = 0; i < count; ++i)
            out.emplace_back(Sub{SubKind::segment, static_cast<std::uint32_t>(i)},
                             pl->vertices[i].p, pl->vertices[(i + 1) % m].p);
    }
    return out;
}

} // namespace zendral_engine::cmd::constraints
