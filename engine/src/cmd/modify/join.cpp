// JOIN: chaining pieces end to end, and the three joins built on that: the
// new polyline of lines, arcs and polylines, the merged arcs of one ellipse,
// and the spline through everything else.
#include "cmd/modify/join.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/draw/curves.hpp"
#include "cmd/modify/select_then.hpp"
#include "cmd/objectedit/edit_helpers.hpp"
#include "join_chain.hpp"
#include "zendral_engine/assoc/assoc.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::norm_angle;
using zendral_geom::Segment;
using zendral_geom::Spline;
using zendral_geom::Vec2;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::KindId;

namespace {

constexpr double kTurn = 6.283185307179586;
constexpr double kPi = 3.141592653589793;


// The counter-clockwise sweep from `start` to `end`, a whole turn when it
// is 1e-9 or less.
double sweep_between(double start, double end) {
    // Going from 3π/2 to π/2, the difference is -π, which norm_angle brings to π. Equal angles, or
    // 0 to 2π, come out near zero and are read as a full turn, not as an empty arc.
    const double sweep = norm_angle(end - start);
    return sweep <= 1e-9 ? kTurn : sweep;
}

// The listed entities that exist, each once, in list order (copies).
std::vector<Entity> listed(const Session& session, std::span<const Handle> handles) {
    const zendral_model::Drawing& d = *session.docs[session.current].drawing;
    std::unordered_set<std::uint64_t> seen;
    std::vector<Entity> out;
    for (Handle h : handles) {
        // A handle given twice would otherwise bring its pieces twice, and a line could then be
        // chained to its own duplicate.
        if (!seen.insert(h.value).second) continue;
        // A handle with no entity is skipped without an error, so the result may be shorter than
        // the list, or empty. The copies stay readable after the joins remove the originals, which
        // join_polyline relies on for properties and point numbers.
        if (const zendral_model::EntityPtr* e = d.entity(h)) out.push_back(**e);
    }
    return out;
}

// One locked object stops the whole join, even if it would not have connected to the others.
bool any_locked(const Session& session, const std::vector<Entity>& entities) {
    return std::any_of(entities.begin(), entities.end(),
                       [&](const Entity& e) { return curves::is_locked(session, e.handle); });
}

// Whether a piece was left out of the chain although its entity joined.
template <class Piece>
bool partly_joined(const join_chain::Chained<Piece>& c) {
    // The joins remove or replace whole entities, so a leftover piece of a joined polyline would
    // vanish from the drawing. Callers refuse the join when this is true.
    return std::any_of(c.left.begin(), c.left.end(), [&](const join_chain::Tagged<Piece>& t) {
        return c.joined.count(t.handle.value) > 0;
    });
}

// A path segment of the polyline join, with the points of its entity at its
// two ends: the vertex numbers of a polyline, 0 and 1 for the start and end
// of a line or an arc.
struct JoinSegment {
    Segment segment;
    Handle handle;
    std::size_t first = 0, second = 0;

    // The point numbers swap along with the geometry, so `first` still names the entity's point at
    // the start of the segment. joined_points depends on this for pieces the chain has turned
    // round.
    JoinSegment reversed() const { return {segment.reversed(), handle, second, first}; }
};

// The path segments an entity brings to a polyline join.
std::vector<JoinSegment> segments_of(const Entity& entity) {
    const EntityKind& kind = entity.kind;
    const Handle h = entity.handle;
    if (const auto* line = kind.get<zendral_model::Line>()) {
        // The z values are dropped here, so whether two ends meet is decided in the xy plane.
        const Vec2 a = line->a.xy(), b = line->b.xy();
        if (a.dist(b) <= 1e-12) return {};
        return {{Segment::line(a, b), h, 0, 1}};
    }
    if (const auto* arc = kind.get<zendral_model::Arc>()) {
        const zendral_geom::Arc piece{arc->center.xy(), std::abs(arc->radius),
                                      norm_angle(arc->start), norm_angle(arc->end)};
        // An arc of no length, or one that closes on itself, is no segment
        // between two vertices.
        const double sweep = norm_angle(piece.end - piece.start);
        if (sweep <= 1e-9 || piece.radius * sweep <= 1e-12) return {};
        return {{Segment::arc(piece, true), h, 0, 1}};
    }
    std::vector<JoinSegment> out;
    // A closed polyline has no free end, so it brings no segments, and neither does an entity of a
    // kind not handled above. Such entities stay in the drawing when the others are joined.
    if (const auto* pl = kind.get<zendral_model::LwPolyline>(); pl && !pl->closed) {
        // Pair by pair, as the whole list would give them (coinciding
        // vertices give no segment), so that each knows its vertices.
        for (std::size_t i = 0; i + 1 < pl->vertices.size(); ++i) {
            // If vertices 1 and 2 of four coincide, pairs 0-1 and 2-3 still give segments. When
            // those two follow each other in the chain, points 1 and 2 both settle on the new
            // vertex between them.
            const zendral_geom::Polyline pair{{pl->vertices[i], pl->vertices[i + 1]}, false};
            for (Segment& s : pair.segments()) out.push_back({std::move(s), h, i, i + 1});
        }
    }
    return out;
}

// Ties to the points of the joined entities move to the vertices of the new
// polyline; a hatch bounded by them is bounded by the polyline.
std::vector<assoc::Renumbering> joined_points(const std::vector<Entity>& entities,
                                              const join_chain::Chained<JoinSegment>& c,
                                              Handle made, std::size_t vertex_count) {
    std::vector<assoc::Renumbering> out;
    // Each entity is listed once, so it has one renumbering.
    std::unordered_map<std::uint64_t, std::size_t> of_entity;
    for (const Entity& e : entities) {
        if (c.joined.count(e.handle.value) == 0) continue;
        // The index is taken before the push below, so it is the position this entity's
        // renumbering gets in `out`.
        of_entity.emplace(e.handle.value, out.size());
        out.push_back(assoc::renumbering_of(e.handle, e.kind));
        out.back().outline = {made};
    }
    // Vertex j starts piece j and ends piece j - 1; a closed chain's last
    // piece ends at vertex 0.
    const auto settle = [&](Handle h, std::size_t point, std::size_t vertex) {
        const auto found = of_entity.find(h.value);
        if (found == of_entity.end()) return;
        assoc::Renumbering& r = out[found->second];
        // The first home found for a point is kept. An inner vertex of a joined polyline comes up
        // twice, as the end of one piece and the start of the next, and points that no piece
        // touches stay as renumbering_of left them.
        if (point < r.points.size() && !r.points[point].now) {
            r.points[point].now = assoc::PointHome{
                made,
                zendral_model::AssocSnap{zendral_model::AssocSnap::Vertex{vertex % vertex_count}}};
        }
    };
    for (std::size_t j = 0; j < c.pieces.size(); ++j) {
        // For a line turned round as piece 2, `first` is 1 and `second` is 0, so its end point
        // goes to vertex 2 and its start point to vertex 3.
        settle(c.pieces[j].handle, c.pieces[j].first, j);
        settle(c.pieces[j].handle, c.pieces[j].second, j + 1);
    }
    return out;
}

EngineResult<Handle> join_polyline(Session& session, const std::vector<Entity>& entities) {
    std::vector<join_chain::Tagged<JoinSegment>> segments;
    for (const Entity& e : entities) {
        for (JoinSegment& s : segments_of(e)) {
            // The ends are read before the segment is moved into the list, and the chaining works
            // from these two points.
            const Vec2 a = s.segment.start(), b = s.segment.end();
            segments.push_back({e.handle, std::move(s), a, b});
        }
    }
    if (segments.size() < 2) return fail(objectedit::other(UserText("Select at least two objects to join.")));
    // The new polyline goes where the object it starts from is.
    const Handle first = segments.front().handle;
    const join_chain::Chained<JoinSegment> c =
        join_chain::chain(std::move(segments), [](const JoinSegment& s) { return s.reversed(); });
    if (c.pieces.size() < 2) return fail(objectedit::other(UserText("Objects are not connected.")));
    if (partly_joined(c)) return fail(objectedit::other(UserText("Only part of a polyline connects; join it whole or explode it first.")));

    zendral_model::LwPolyline pl;
    // When the chain returns to its start, the closing edge runs from the last vertex to vertex 0
    // with the last piece's bulge. That is why the end point is added below for an open chain
    // alone; adding it here too would repeat the first vertex.
    pl.closed = c.start.dist(c.end) <= join_chain::kMeet;
    for (const JoinSegment& js : c.pieces) {
        const Segment& s = js.segment;
        double bulge = 0.0;
        if (const zendral_geom::ArcPiece* a = s.as_arc()) {
            // A bulge is the tangent of a quarter of the sweep: a half circle gives tan(π/4) = 1
            // and a quarter circle about 0.414. A clockwise piece gets the negative value, and a
            // straight one keeps 0.
            bulge = std::tan(sweep_between(a->arc.start, a->arc.end) / 4.0);
            if (!a->forward) bulge = -bulge;
        }
        pl.vertices.push_back({s.start(), bulge, 0.0, 0.0});
    }
    if (!pl.closed) pl.vertices.push_back(zendral_geom::PolyVertex::make(c.end));

    // The old entities are removed before the new one is added, and adding or renumbering can
    // still fail. The steps therefore run as one all_or_nothing unit.
    return all_or_nothing(session, [&]() -> EngineResult<Handle> {
        auto d = session.doc_mut();
        if (!d) return fail(d.error());
        // The space is looked up before the removals, since the entity it is read from may be
        // among those removed.
        const std::optional<zendral_model::Space> space = (*d)->space_of(first);
        if (!space) return fail(objectedit::other(UserText("no such object")));
        // A store shifts what follows a removed entity, so the pieces go from
        // the newest handle back: entities drawn one after another then leave
        // from the end of their chunk.
        std::vector<Handle> gone;
        gone.reserve(c.joined.size());
        for (const Entity& e : entities)
            if (c.joined.count(e.handle.value) > 0) gone.push_back(e.handle);
        std::sort(gone.begin(), gone.end(), [](Handle a, Handle b) { return a.value > b.value; });
        for (Handle h : gone) (*d)->remove_entity(h);
        // The first object listed gives the properties, whether it joined or not.
        const std::size_t vertex_count = pl.vertices.size();
        auto made = objectedit::push_entity(session, *space, entities.front().common,
                                            EntityKind{std::move(pl)});
        if (!made) return fail(made.error());
        // This waits until the polyline exists, since the ties need its handle. The removed
        // entities' points are read from the copies in `entities`.
        const std::vector<assoc::Renumbering> moved =
            joined_points(entities, c, *made, vertex_count);
        if (auto r = objectedit::renumber(session, moved); !r) return fail(r.error());
        session.set_selection({});
        return *made;
    });
}

} // namespace

// --- The curve joins ---

namespace objectedit::curve_edits {

namespace {

// Joins arcs of one ellipse: the first ellipse spans everything the arcs
// cover, closing over every gap but the largest. None when they are not all
// arcs of the first one.
std::optional<zendral_model::Ellipse> merged_ellipse(const std::vector<Entity>& entities) {
    // The caller must pass at least one entity, all of them ellipses; the pointers here and in the
    // loop are used unchecked.
    const zendral_model::Ellipse& first = *entities.front().kind.get<zendral_model::Ellipse>();
    std::vector<ArcInterval> intervals;
    for (const Entity& e : entities) {
        const zendral_model::Ellipse& el = *e.kind.get<zendral_model::Ellipse>();
        const std::optional<double> offset = same_ellipse(first, el);
        if (!offset) return std::nullopt;
        // Each interval is expressed in the first ellipse's own parameter. For an arc whose major
        // axis points the opposite way, the offset is π, so its start of 0 becomes π.
        intervals.push_back({el.start + *offset, sweep_between(el.start, el.end)});
    }
    const std::vector<ArcGap> gaps = merge_arcs(intervals);
    zendral_model::Ellipse out = first;
    // No gap means the arcs cover the full turn together, so the result is a whole ellipse.
    if (gaps.empty()) {
        out.start = 0.0;
        out.end = kTurn;
        return out;
    }
    const ArcGap* largest = &gaps.front();
    for (const ArcGap& g : gaps)
        if (g.to - g.from >= largest->to - largest->from) largest = &g;
    // The merged arc begins where the open gap ends and ends where it begins, so the arcs above
    // give 0 to 3. The gaps are measured from the first arc's start, which is added back here.
    out.start = norm_angle(largest->to + first.start);
    out.end = norm_angle(largest->from + first.start);
    return out;
}

EngineResult<Handle> join_splines(Session& session, const std::vector<Entity>& entities) {
    std::vector<join_chain::Tagged<Spline>> pieces;
    for (const Entity& e : entities) {
        for (Spline& s : spline_pieces(e.kind)) {
            const auto [a, b] = ends(s);
            pieces.push_back({e.handle, std::move(s), a, b});
        }
    }
    if (pieces.empty()) return fail(objectedit::other(UserText("Select at least two objects to join.")));
    // The entity of the first piece takes the joined spline.
    const Handle survivor = pieces.front().handle;
    const join_chain::Chained<Spline> c =
        join_chain::chain(std::move(pieces), [](const Spline& s) { return s.reversed(); });
    if (c.pieces.size() < 2) return fail(objectedit::other(UserText("Objects are not connected end to end.")));
    if (partly_joined(c)) return fail(objectedit::other(UserText("Only part of a polyline connects; join it whole or explode it first.")));

    // The pieces are added one at a time in chain order, each to the spline built so far. A single
    // failure refuses the join before the drawing has been touched.
    Spline joined = c.pieces.front();
    for (std::size_t i = 1; i < c.pieces.size(); ++i) {
        std::optional<Spline> next = Spline::joined(joined, c.pieces[i]);
        if (!next) return fail(objectedit::other(UserText("Cannot join these objects into a spline.")));
        joined = std::move(*next);
    }
    const auto [a, b] = ends(joined);
    // The ends are measured on the finished spline, so a chain that comes back to its start yields
    // a closed one.
    joined.closed = a.dist(b) <= join_chain::kMeet;

    return all_or_nothing(session, [&]() -> EngineResult<Handle> {
        // Unlike join_polyline, which adds a new entity, this replaces the geometry of an existing
        // one, so the handle returned is one from the list.
        auto set = objectedit::set_kind(
            session, survivor, EntityKind{zendral_model::Boxed<Spline>(std::move(joined))});
        if (!set) return fail(set.error());
        auto d = session.doc_mut();
        if (!d) return fail(d.error());
        // Listed objects that did not connect are left in the drawing.
        for (const Entity& e : entities)
            if (e.handle != survivor && c.joined.count(e.handle.value) > 0)
                (*d)->remove_entity(e.handle);
        session.set_selection({});
        return survivor;
    });
}

} // namespace

EngineResult<std::optional<Handle>> join_curves(Session& session, std::span<const Handle> handles) {
    if (!session.has_document()) return fail(EngineError::no_document());
    const std::vector<Entity> entities = listed(session, handles);
    const auto curve = [](const Entity& e) {
        return e.kind.id() == KindId::Spline || e.kind.id() == KindId::Ellipse;
    };
    // An empty optional is not a failure: it tells join that no spline or ellipse is listed, and
    // that the polyline join should be tried. An empty list ends up here too.
    if (std::none_of(entities.begin(), entities.end(), curve)) return std::optional<Handle>();
    if (any_locked(session, entities)) return fail(objectedit::other(UserText("An object is on a locked layer.")));

    const bool all_ellipses =
        entities.size() >= 2 && std::all_of(entities.begin(), entities.end(), [](const Entity& e) {
            return e.kind.id() == KindId::Ellipse;
        });
    if (all_ellipses) {
        if (std::optional<zendral_model::Ellipse> merged = merged_ellipse(entities)) {
            return all_or_nothing(session, [&]() -> EngineResult<std::optional<Handle>> {
                const Handle first = entities.front().handle;
                auto set = objectedit::set_kind(session, first, EntityKind{std::move(*merged)});
                if (!set) return fail(set.error());
                auto d = session.doc_mut();
                if (!d) return fail(d.error());
                // merged_ellipse gives a result only if every listed arc lies on the first
                // ellipse, so all the others are covered and can go.
                for (std::size_t i = 1; i < entities.size(); ++i)
                    (*d)->remove_entity(entities[i].handle);
                session.set_selection({});
                return std::optional<Handle>(first);
            });
        }
    }
    // Ellipses that do not share one shape also come here, so arcs of two different ellipses can
    // still be joined end to end as a spline.
    auto joined = join_splines(session, entities);
    if (!joined) return fail(joined.error());
    return std::optional<Handle>(*joined);
}

// The result is the angle to add to a parameter of `b` to get the parameter of the same point on
// `a`, or none when the shapes differ. It is not normalised; merge_arcs does that.
std::optional<double> same_ellipse(const zendral_model::Ellipse& a,
                                   const zendral_model::Ellipse& b) {
    const Vec2 ma = a.major.xy(), mb = b.major.xy();
    // The tolerance grows with the size of the ellipse but has a floor: a major axis of 500 allows
    // 0.0005, one of 0.2 allows 0.000001.
    const double tol = std::max(ma.len(), 1.0) * 1e-6;
    if (a.center.xy().dist(b.center.xy()) > tol || std::abs(a.ratio - b.ratio) > 1e-9 ||
        std::abs(ma.len() - mb.len()) > tol)
        return std::nullopt;
    if (std::abs(a.ratio - 1.0) > 1e-9) {
        if ((ma - mb).len() <= tol) return 0.0;
        // With the major axis reversed, the minor one reverses too, so parameter t on `b` is the
        // point at t + π on `a`.
        if ((ma + mb).len() <= tol) return kPi;
        return std::nullopt;
    }
    // A circle drawn as an ellipse: any two axes describe it, turned by the
    // angle between them.
    return mb.angle() - ma.angle();
}

std::vector<Spline> spline_pieces(const EntityKind& kind) {
    std::vector<Spline> out;
    // The curve is centre + u·cos(t) + v·sin(t), starting at `start`; a negative sweep runs it
    // backwards. An arc that cannot be made into a spline is left out without an error.
    const auto conic = [&](Vec2 centre, Vec2 u, Vec2 v, double start, double sweep) {
        if (std::optional<Spline> s = Spline::from_conic_arc(centre, u, v, start, sweep))
            out.push_back(std::move(*s));
    };
    if (const auto* line = kind.get<zendral_model::Line>()) {
        const Vec2 a = line->a.xy(), b = line->b.xy();
        if (a.dist(b) > 1e-12) out.push_back(Spline::from_line(1, a, b));
    } else if (const auto* arc = kind.get<zendral_model::Arc>()) {
        const double r = std::abs(arc->radius);
        conic(arc->center.xy(), {r, 0.0}, {0.0, r}, arc->start,
              sweep_between(arc->start, arc->end));
    } else if (const auto* el = kind.get<zendral_model::Ellipse>()) {
        const double sweep = norm_angle(el->end - el->start);
        // A whole ellipse has no ends to join at.
        if (sweep > 1e-9 && sweep < kTurn - 1e-9) {
            const Vec2 major = el->major.xy();
            conic(el->center.xy(), major, major.perp() * el->ratio, el->start, sweep);
            // `out` was empty before this branch, so the last element is the arc just added. It is
            // marked open because its two ends are what the chain connects.
            if (!out.empty()) out.back().closed = false;
        }
    } else if (const auto* pl = kind.get<zendral_model::LwPolyline>(); pl && !pl->closed) {
        // Each segment becomes a piece of its own under the same handle, which is how
        // partly_joined can notice a polyline that connects only in part.
        for (const Segment& s : zendral_geom::Polyline{pl->vertices, false}.segments()) {
            if (const zendral_geom::Line* l = s.as_line()) {
                if (l->start.dist(l->end) > 1e-12)
                    out.push_back(Spline::from_line(1, l->start, l->end));
                continue;
            }
            const zendral_geom::ArcPiece& a = *s.as_arc();
            const double sweep = a.arc.sweep();
            if (sweep * a.arc.radius <= 1e-12) continue;
            const Vec2 u{a.arc.radius, 0.0}, v{0.0, a.arc.radius};
            if (a.forward) {
                conic(a.arc.center, u, v, a.arc.start, sweep);
            } else {
                // A clockwise arc is traced from its stored end back to its stored start, so
                // pieces keep the polyline's direction. Stored as 0 to π/2, it starts at π/2 and
                // sweeps -π/2.
                conic(a.arc.center, u, v, a.arc.end, -sweep);
            }
        }
    } else if (const auto* spline = kind.get<Spline>(); spline && !spline->closed) {
        // A spline that is not clamped need not begin or end at its outer control points, so the
        // clamped form is what gets joined. A closed spline brings nothing.
        if (std::optional<Spline> clamped = spline->clamped()) out.push_back(std::move(*clamped));
    }
    return out;
}

std::pair<Vec2, Vec2> ends(const Spline& spline) {
    const std::size_t n = spline.control.size();
    // The valid parameter range runs from knot `degree` to knot `n`. A cubic with four control
    // points and knots 0 0 0 0 1 1 1 1 gives 0 and 1; those values also stand in when the knot
    // list is too short.
    const double t0 = spline.degree < spline.knots.size() ? spline.knots[spline.degree] : 0.0;
    const double t1 = n < spline.knots.size() ? spline.knots[n] : 1.0;
    return {spline.eval(t0), spline.eval(t1)};
}

std::vector<ArcGap> merge_arcs(std::span<const ArcInterval> intervals) {
    std::vector<ArcGap> gaps;
    if (intervals.empty()) return gaps;
    // Positions are measured from the first interval's start, which becomes 0, and the returned
    // gaps use the same scale.
    const double origin = intervals.front().start;
    std::vector<ArcInterval> sorted;
    for (const ArcInterval& i : intervals)
        sorted.push_back({norm_angle(i.start - origin), i.sweep});
    std::stable_sort(sorted.begin(), sorted.end(), [](const ArcInterval& a, const ArcInterval& b) {
        // A total order keeps the comparison valid for the sort even if an angle is not a number,
        // where a plain less-than would not.
        return std::strong_order(a.start, b.start) < 0;
    });

    std::optional<double> reach;
    for (const ArcInterval& i : sorted) {
        if (reach && i.start > *reach + 1e-9) gaps.push_back({*reach, i.start});
        // The maximum matters when one arc contains another: after 0 to 3, an arc from 1 to 1.5
        // must not pull the reach back to 1.5.
        reach = reach ? std::max(*reach, i.start + i.sweep) : i.start + i.sweep;
    }
    if (*reach < kTurn - 1e-9) {
        gaps.push_back({*reach, kTurn});
    } else if (*reach > kTurn) {
        // What runs past the full turn covers the beginning again.
        const double wrapped = *reach - kTurn;
        // With arcs 0 to 1 and 5 to 8, the reach is 8, so 1.717 is covered again at the beginning
        // and the gap 1 to 5 shrinks to 1.717 to 5. A gap covered completely ends up with no
        // positive length and is erased below.
        for (ArcGap& g : gaps) g.from = std::max(g.from, wrapped);
        std::erase_if(gaps, [](const ArcGap& g) { return g.to - g.from <= 1e-9; });
    }
    return gaps;
}

} // namespace objectedit::curve_edits

// --- JOIN ---

namespace modify {

EngineResult<Handle> join(Session& session, std::span<const Handle> handles) {
    auto curves_joined = objectedit::curve_edits::join_curves(session, handles);
    if (!curves_joined) return fail(curves_joined.error());
    // A line listed with an elliptical arc therefore becomes part of a spline, while lines and
    // circular arcs alone go on to the polyline join.
    if (*curves_joined) return **curves_joined;
    if (!session.has_document()) return fail(EngineError::no_document());
    const std::vector<Entity> entities = listed(session, handles);
    if (any_locked(session, entities)) return fail(objectedit::other(UserText("An object is on a locked layer.")));
    return join_polyline(session, entities);
}

EngineResult<JsonValue> run_join(Session& session, const json& args) {
    auto handles = targets(args, session.selection());
    if (!handles) return fail(handles.error());
    auto joined = join(session, *handles);
    if (!joined) return fail(joined.error());
    return JsonValue(json{{"handle", joined->hex()}});
}

void join_and_report(Session& session, std::span<const Handle> targets) {
    auto joined = join(session, targets);
    if (!joined) {
        session.echo_text(joined.error());
        return;
    }
    const zendral_model::Drawing& d = *session.docs[session.current].drawing;
    // This must run after the join. A spline or ellipse keeps the handle of a listed object, which
    // still exists, so the result itself is counted; a new polyline is not in the list, and there
    // the removed objects make up the count.
    const auto gone = std::count_if(targets.begin(), targets.end(), [&](Handle h) {
        return h == *joined || d.entity(h) == nullptr;
    });
    const zendral_model::EntityPtr* result = d.entity(*joined);
    // join returns just a handle, so the kind of the resulting entity decides which message is
    // shown.
    const KindId kind = result ? (*result)->kind.id() : KindId::LwPolyline;
    const std::vector<UserText::Value> n{{"n", std::to_string(gone)}};
    session.echo(kind == KindId::Spline    ? UserText("{n} objects joined into 1 spline", n)
                 : kind == KindId::Ellipse ? UserText("{n} objects joined into 1 ellipse", n)
                                           : UserText("{n} objects joined into 1 polyline", n));
}

EngineResult<std::unique_ptr<Interactive>> start_join(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<SelectThen>(ThenOp::Join));
}

} // namespace modify

} // namespace zendral_engine::cmd
