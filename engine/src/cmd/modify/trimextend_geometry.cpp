// The geometry of one trim or one extension: the edge pieces of a space, the
// cuts on lines, circles, arcs and polylines, the nearest boundary ahead of
// an end, and the change to the drawing once the result is known.
#include <algorithm>
#include <cmath>
#include <compare>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cmd/draw/curve_edits.hpp"
#include "cmd/draw/curve_params.hpp"
#include "cmd/draw/curves.hpp"
#include "cmd/modify/trimextend.hpp"
#include "tilted_plane.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_engine/assoc/assoc.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/snap/snap.hpp"
#include "zendral_geom/intersect.hpp"
#include "zendral_model/entity_ops.hpp"

namespace zendral_engine::cmd::trimextend {

using zendral_base::fail;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Prim;
using zendral_geom::norm_angle;
using zendral_geom::Segment;
using zendral_geom::Vec2;
using zendral_geom::Vec3;
namespace intersect = zendral_geom::intersect;

namespace {

constexpr double kTau = zendral_geom::kTau;
// Where the whole-circle arc stops short of 2π, so that it reads as a sweep
// rather than as a full turn of no length.
constexpr double kFullCircleEnd = 6.283185307178586;


EngineError message(UserText said) {
    return EngineError::message(std::move(said));
}

// Sorting by the total order of doubles, as every list of cut positions is.
void sort_total(std::vector<double>& values) {
    std::sort(values.begin(), values.end(),
              [](double a, double b) { return std::strong_order(a, b) < 0; });
}

Vec3 flat(Vec2 p) {
    return {p.x, p.y, 0.0};
}

double line_param(Vec2 a, Vec2 b, Vec2 p) {
    const Vec2 d = b - a;
    const double dd = d.dot(d);
    return dd <= 1e-18 ? 0.0 : (p - a).dot(d) / dd;
}

// Every crossing of the object piece with the edges, edge by edge.
template <class F>
void each_crossing(const Segment& piece, std::span<const Segment> edges, F&& f) {
    for (const Segment& edge : edges)
        for (Vec2 q : intersect::intersect_segments_ext(piece, edge, false)) f(q);
}

// The largest value below `at` and the smallest above it, in a sorted list.
std::pair<std::optional<double>, std::optional<double>> around(const std::vector<double>& sorted,
                                                               double at) {
    std::optional<double> lo;
    std::optional<double> hi;
    for (double v : sorted) {
        if (v < at) lo = v;
        if (v > at && !hi) hi = v;
    }
    return {lo, hi};
}

// The open polyline every piece of a trim or extension is made into: the
// source's widths, elevation and linetype generation are not carried over.
EntityKind open_polyline(std::vector<zendral_geom::PolyVertex> vertices) {
    zendral_model::LwPolyline p;
    p.vertices = std::move(vertices);
    return EntityKind{std::move(p)};
}

// ---- Edges ----

// The pieces of an open polyline edge run out at its ends: a straight first
// or last piece is lengthened outwards, an arc there becomes its circle.
std::vector<Segment> extended_polyline(const zendral_model::LwPolyline& p) {
    std::vector<Segment> segs = zendral_geom::Polyline{p.vertices, false}.segments();
    if (segs.empty()) return segs;
    const auto widen = [](Segment& s, bool at_start) {
        if (const zendral_geom::Line* l = s.as_line()) {
            const Vec2 u = l->dir();
            s = at_start ? Segment::line(l->start - u * kRunOut, l->end)
                         : Segment::line(l->start, l->end + u * kRunOut);
        } else {
            const zendral_geom::Arc& a = s.as_arc()->arc;
            s = full_circle(a.center, a.radius);
        }
    };
    widen(segs.front(), true);
    widen(segs.back(), false);
    return segs;
}

// The widened form of an edge under implied extension, or none for the kinds
// that stay as they are.
std::optional<std::vector<Segment>> widened(const EntityKind& kind) {
    if (const auto* l = kind.get<zendral_model::Line>()) {
        const Vec2 a = l->a.xy();
        const Vec2 b = l->b.xy();
        const Vec2 u = (b - a).unit();
        return std::vector<Segment>{Segment::line(a - u * kRunOut, b + u * kRunOut)};
    }
    if (const auto* a = kind.get<zendral_model::Arc>()) {
        return std::vector<Segment>{full_circle(a->center.xy(), std::fabs(a->radius))};
    }
    if (const auto* p = kind.get<zendral_model::LwPolyline>(); p && !p->closed) {
        return extended_polyline(*p);
    }
    return std::nullopt;
}

// ---- Trims of the kinds handled here ----

std::vector<EntityKind> trim_line(const zendral_model::Line& line, std::span<const Segment> edges,
                                  Vec2 pick, std::optional<EngineError>& error) {
    const Vec2 a = line.a.xy();
    const Vec2 b = line.b.xy();
    const Vec2 d = b - a;
    std::vector<double> cuts;
    each_crossing(Segment::line(a, b), edges, [&](Vec2 q) {
        const double t = line_param(a, b, q);
        if (t > 1e-9 && t < 0.999999999) cuts.push_back(t);
    });
    sort_total(cuts);
    const double w = std::clamp(line_param(a, b, pick), 0.0, 1.0);
    const auto [lo_cut, hi_cut] = around(cuts, w);
    const double lo = lo_cut.value_or(0.0);
    const double hi = hi_cut.value_or(1.0);
    if (lo == 0.0 && hi == 1.0) {
        error = message(UserText("Object does not intersect a cutting edge."));
        return {};
    }
    std::vector<EntityKind> pieces;
    if (lo > 0.0) pieces.push_back(EntityKind{zendral_model::Line{flat(a), flat(a + d * lo)}});
    if (hi < 1.0) pieces.push_back(EntityKind{zendral_model::Line{flat(a + d * hi), flat(b)}});
    return pieces;
}

EntityKind arc_piece(Vec2 c, double r, double start, double end) {
    return EntityKind{zendral_model::Arc{flat(c), r, start, end}};
}

std::vector<EntityKind> trim_circle(const zendral_model::Circle& circle,
                                    std::span<const Segment> edges, Vec2 pick,
                                    std::optional<EngineError>& error) {
    const Vec2 c = circle.center.xy();
    const double r = std::fabs(circle.radius);
    std::vector<double> found;
    each_crossing(full_circle(c, r), edges, [&](Vec2 q) { found.push_back((q - c).angle()); });
    sort_total(found);
    std::vector<double> angles;
    for (double a : found)
        if (angles.empty() || std::fabs(a - angles.back()) > 1e-9) angles.push_back(a);
    if (angles.size() < 2) {
        error = message(UserText("Circle must intersect cutting edges at two or more points."));
        return {};
    }

    const double h = (pick - c).angle();
    const std::size_t n = angles.size();
    std::optional<EntityKind> kept;
    for (std::size_t i = 1; i <= n; ++i) {
        const double o = angles[i - 1];
        const double w = angles[i % n];
        const double g = norm_angle(w - o);
        const double j = norm_angle(h - o);
        const double bound = g <= 1e-9 ? kTau + 1e-12 : g + 1e-12;
        // The pick lies on the arc from o to w: the rest of the circle stays.
        if (j <= bound || kTau - j < 1e-12) kept = arc_piece(c, r, norm_angle(w), norm_angle(o));
    }
    if (!kept) return {};
    return {std::move(*kept)};
}

std::vector<EntityKind> trim_arc(const zendral_model::Arc& arc, std::span<const Segment> edges,
                                 Vec2 pick, std::optional<EngineError>& error) {
    const Vec2 c = arc.center.xy();
    const double r = std::fabs(arc.radius);
    const double s = norm_angle(arc.start);
    const double e = norm_angle(arc.end);
    double sweep = norm_angle(e - s);
    if (sweep <= 1e-9) sweep = kTau;
    const auto offset = [&](Vec2 q) { return norm_angle((q - c).angle() - s); };

    std::vector<double> cuts;
    each_crossing(Segment::arc({c, r, s, e}, true), edges, [&](Vec2 q) {
        const double x = offset(q);
        if (x > 1e-9 && x < sweep - 1e-9) cuts.push_back(x);
    });
    sort_total(cuts);
    // A pick in the arc's gap counts as lying at its end.
    const double p = std::min(offset(pick), sweep);
    const auto [lo_cut, hi_cut] = around(cuts, p);
    const double lo = lo_cut.value_or(0.0);
    const double hi = hi_cut.value_or(sweep);
    if (lo == 0.0 && hi == sweep) {
        error = message(UserText("Object does not intersect a cutting edge."));
        return {};
    }
    std::vector<EntityKind> pieces;
    if (lo > 0.0) pieces.push_back(arc_piece(c, r, s, norm_angle(s + lo)));
    if (hi < sweep) pieces.push_back(arc_piece(c, r, norm_angle(s + hi), e));
    return pieces;
}

// ---- Extensions ----

// The nearest edge point strictly ahead of `m` along `u`.
std::optional<Vec2> nearest_ahead(Vec2 m, Vec2 u, std::span<const Segment> edges) {
    std::optional<Vec2> best;
    double best_d = 0.0;
    each_crossing(Segment::line(m, m + u * kRunOut), edges, [&](Vec2 q) {
        if ((q - m).dot(u) <= 1e-9) return;
        const double dist = q.dist(m);
        if (!best || dist < best_d) {
            best = q;
            best_d = dist;
        }
    });
    return best;
}

EngineResult<EntityKind> extend_line(const zendral_model::Line& line, std::span<const Segment> edges,
                                     Vec2 pick) {
    Vec2 a = line.a.xy();
    Vec2 b = line.b.xy();
    const bool end_moves = pick.dist(a) > pick.dist(b);
    Vec2& m = end_moves ? b : a;
    const Vec2 f = end_moves ? a : b;
    const auto hit = nearest_ahead(m, (m - f).unit(), edges);
    if (!hit) return fail(message(UserText("Object does not intersect an edge.")));
    m = *hit;
    return EntityKind{zendral_model::Line{flat(a), flat(b)}};
}

EngineResult<EntityKind> extend_arc(const zendral_model::Arc& arc, std::span<const Segment> edges,
                                    Vec2 pick) {
    const Vec2 c = arc.center.xy();
    const double r = std::fabs(arc.radius);
    const double f = norm_angle(arc.start);
    const double g = norm_angle(arc.end);
    const double sweep = norm_angle(g - f);
    const double bound = sweep <= 1e-9 ? kTau + 1e-12 : sweep + 1e-12;

    std::vector<double> angles;
    each_crossing(full_circle(c, r), edges, [&](Vec2 q) {
        const double a = (q - c).angle();
        const double l = norm_angle(a - f);
        // Points on the arc itself bound nothing.
        if (l <= bound || kTau - l < 1e-12) return;
        angles.push_back(a);
    });

    const bool end_moves = pick.dist(Vec2::polar(c, r, f)) > pick.dist(Vec2::polar(c, r, g));
    std::optional<double> best;
    double best_key = 0.0;
    for (double a : angles) {
        double key = end_moves ? norm_angle(a - g) : norm_angle(f - a);
        if (key <= 1e-9) key = kTau;
        if (!best || key < best_key) {
            best = a;
            best_key = key;
        }
    }
    if (!best) return fail(message(UserText("Object does not intersect an edge.")));
    const double to = norm_angle(*best);
    return end_moves ? arc_piece(c, r, f, to) : arc_piece(c, r, to, g);
}

EngineResult<EntityKind> extend_polyline(const zendral_model::LwPolyline& p,
                                         std::span<const Segment> edges, Vec2 pick) {
    std::vector<zendral_geom::PolyVertex> vertices = p.vertices;
    const std::size_t n = vertices.size();
    const bool last_moves = pick.dist(vertices.front().p) > pick.dist(vertices.back().p);
    const std::size_t moving = last_moves ? n - 1 : 0;
    const std::size_t neighbour = last_moves ? n - 2 : 1;
    // Along the chord of the end piece; its bulge plays no part.
    const Vec2 m = vertices[moving].p;
    const auto hit = nearest_ahead(m, (m - vertices[neighbour].p).unit(), edges);
    if (!hit) return fail(message(UserText("Object does not intersect an edge.")));
    vertices[moving].p = *hit;
    return open_polyline(std::move(vertices));
}

// What trim and extend both start with: the checks, the entity and its edges.
struct Target {
    zendral_model::Entity entity;
    std::vector<Segment> edges;
};

EngineResult<Target> target(const Session& session, Handle object, const EdgeSet& edges) {
    if (curves::is_locked(session, object)) return fail(message(UserText("The object is on a locked layer.")));
    auto entity = curves::entity(session, object);
    if (!entity) return fail(entity.error());
    if (modify::in_tilted_plane(*entity)) return fail(modify::tilted_plane_error());
    auto segs = edge_segments(session, edges, object);
    if (!segs) return fail(segs.error());
    return Target{std::move(*entity), std::move(*segs)};
}

} // namespace

Segment full_circle(Vec2 center, double radius) {
    return Segment::arc({center, radius, 0.0, kFullCircleEnd}, true);
}

std::vector<Segment> prim_to_segments(const Prim& prim) {
    const auto chords = [](const std::vector<Vec2>& points) {
        std::vector<Segment> out;
        for (std::size_t i = 0; i + 1 < points.size(); ++i)
            out.push_back(Segment::line(points[i], points[i + 1]));
        return out;
    };
    return prim.visit(
        zendral_base::Overloaded{
            [](const Prim::Seg& s) { return std::vector<Segment>{s}; },
            [](const Prim::Circle& c) {
                return std::vector<Segment>{full_circle(c.center, std::fabs(c.radius))};
            },
            [&](const Prim::Ellipse& e) {
                std::vector<Vec2> points;
                e.tessellate(1e-4 * e.major.len(), points);
                return chords(points);
            },
            [&](const Prim::Spline& s) { return chords(s.tessellate(1e-4)); },
            // A ray cuts on both sides of its base point, like a construction line.
            [](const Prim::Ray& r) {
                return std::vector<Segment>{
                    Segment::line(r.base - r.dir * kRunOut, r.base + r.dir * kRunOut)};
            },
            [](const Prim::Fill& f) {
                std::vector<Segment> out;
                const std::size_t n = f.outline.size();
                for (std::size_t i = 0; i < n; ++i)
                    out.push_back(Segment::line(f.outline[i], f.outline[(i + 1) % n]));
                return out;
            },
            [](const Prim::Point&) { return std::vector<Segment>{}; },
        });
}

EngineResult<std::vector<Segment>> edge_segments(const Session& session, const EdgeSet& edges,
                                                 Handle object) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const zendral_model::Drawing& drawing = *(*state)->drawing;
    // The edges are what the user sees in the space they work in, wherever
    // the object lies; its pieces go to that space too.
    const zendral_model::Space space = session.space();
    const zendral_model::EntityStore* store = drawing.space(space);
    if (!store) return fail(EngineError::no_document());

    std::vector<Segment> out;
    for (const zendral_model::EntityPtr& e : *store) {
        if (e->handle == object || !drawing.is_visible(*e)) continue;
        if (edges.handles && std::find(edges.handles->begin(), edges.handles->end(), e->handle) ==
                                 edges.handles->end())
            continue;
        // A tilted plane cuts where it is seen from above; it is not
        // widened, its outline there being no line or arc of its own.
        const std::optional<zendral_geom::Mat3> plane = zendral_model::entity_plane_map(*e);
        if (edges.extend && !plane) {
            if (auto wide = widened(e->kind)) {
                out.insert(out.end(), wide->begin(), wide->end());
                continue;
            }
        }
        for (const Prim& prim : e->kind.prims()) {
            std::vector<Segment> segs =
                prim_to_segments(plane ? snap::xform_prim(prim, *plane) : prim);
            out.insert(out.end(), segs.begin(), segs.end());
        }
    }
    return out;
}

EngineResult<std::vector<EntityKind>> trim_polyline(const zendral_model::LwPolyline& polyline,
                                                    std::span<const Segment> edges, Vec2 pick) {
    const std::vector<Segment> segs =
        zendral_geom::Polyline{polyline.vertices, polyline.closed}.segments();
    double total = 0.0;
    std::vector<double> cuts;
    double pick_at = 0.0;
    double best = std::numeric_limits<double>::infinity();
    for (const Segment& s : segs) {
        const double length = modify::segment_length(s);
        each_crossing(s, edges,
                      [&](Vec2 q) { cuts.push_back(total + modify::param_on(s, q) * length); });
        Vec2 closest;
        if (const zendral_geom::ArcPiece* a = s.as_arc()) {
            closest = a->arc.closest(pick);
        } else {
            const zendral_geom::Line& l = *s.as_line();
            closest = l.start +
                      (l.end - l.start) * std::clamp(line_param(l.start, l.end, pick), 0.0, 1.0);
        }
        if (const double d = closest.dist(pick); d < best) {
            best = d;
            pick_at = total + modify::param_on(s, closest) * length;
        }
        total += length;
    }

    std::erase_if(cuts, [&](double d) { return !(d > 1e-9 && d < total - 1e-9); });
    if (cuts.empty()) return fail(message(UserText("Object does not intersect a cutting edge.")));
    sort_total(cuts);
    auto [lo, hi] = around(cuts, pick_at);

    std::vector<std::vector<zendral_geom::PolyVertex>> pieces;
    if (!polyline.closed) {
        if (lo) pieces.push_back(modify::sub_polyline(segs, 0.0, *lo));
        if (hi) pieces.push_back(modify::sub_polyline(segs, *hi, total));
    } else {
        // One piece runs forwards from the first cut after the pick round to
        // the last cut before it, over the first vertex when that lies between.
        if (!lo) lo = cuts.back() - total;
        if (!hi) hi = cuts.front() + total;
        std::vector<Segment> twice = segs;
        twice.insert(twice.end(), segs.begin(), segs.end());
        const double from = *hi > total ? *hi - total : *hi;
        double to = *hi > total ? *lo : *lo + total;
        if (to <= from + 1e-9) to += total;
        pieces.push_back(modify::sub_polyline(twice, from, to));
    }

    std::vector<EntityKind> out;
    for (auto& vertices : pieces)
        if (vertices.size() >= 2) out.push_back(open_polyline(std::move(vertices)));
    return out;
}

EngineResult<std::vector<EntityKind>> trim_other(const EntityKind& kind,
                                                 std::span<const Segment> edges, Vec2 pick) {
    if (const auto* e = kind.get<zendral_model::Ellipse>())
        return objectedit::curve_edits::trim_ellipse(*e, edges, pick);
    if (const auto* s = kind.get<zendral_geom::Spline>())
        return objectedit::curve_edits::trim_spline(*s, edges, pick);
    return fail(message(UserText("Cannot trim that object.")));
}

EngineResult<EntityKind> extend_other(const EntityKind& kind, std::span<const Segment> edges,
                                      Vec2 pick) {
    if (const auto* e = kind.get<zendral_model::Ellipse>())
        return objectedit::curve_edits::extend_ellipse(*e, edges, pick);
    if (const auto* s = kind.get<zendral_geom::Spline>())
        return objectedit::curve_edits::extend_spline(*s, edges, pick);
    return fail(message(UserText("Cannot extend that object.")));
}

EngineResult<std::vector<Handle>> trim(Session& session, Handle object, const EdgeSet& edges,
                                       Vec2 pick) {
    auto t = target(session, object, edges);
    if (!t) return fail(t.error());
    const EntityKind& kind = t->entity.kind;

    std::optional<EngineError> error;
    std::vector<EntityKind> pieces;
    if (const auto* l = kind.get<zendral_model::Line>()) {
        pieces = trim_line(*l, t->edges, pick, error);
    } else if (const auto* c = kind.get<zendral_model::Circle>()) {
        pieces = trim_circle(*c, t->edges, pick, error);
    } else if (const auto* a = kind.get<zendral_model::Arc>()) {
        pieces = trim_arc(*a, t->edges, pick, error);
    } else {
        auto r = kind.get<zendral_model::LwPolyline>()
                     ? trim_polyline(*kind.get<zendral_model::LwPolyline>(), t->edges, pick)
                     : trim_other(kind, t->edges, pick);
        if (!r) return fail(r.error());
        pieces = std::move(*r);
    }
    if (error) return fail(std::move(*error));

    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    zendral_model::Drawing& d = **drawing;
    // Every piece needs a handle of its own; they are taken before anything
    // changes.
    const std::optional<zendral_model::NewHandles> handles = d.take_handles(pieces.size());
    if (!handles) return fail(message(UserText("no handle is left for a new entity")));
    // The pieces go to the space the user works in, wherever the object was;
    // a current layout that is not there takes none (their handles stay used).
    const zendral_model::Space space = session.space();
    d.remove_entity(object);
    std::vector<Handle> added;
    zendral_model::EntityStore* store = d.space_mut(space);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (!store) continue;
        store->push(zendral_model::Entity{(*handles)[k], t->entity.common, std::move(pieces[k])});
        added.push_back((*handles)[k]);
    }
    // Ties to the object's points follow them onto the pieces; those on the
    // part trimmed away are dropped, and a hatch it bounded is bounded by
    // the pieces.
    const assoc::Renumbering moved = assoc::renumbering_onto(d, object, kind, added);
    assoc::renumber(d, {&moved, 1});
    return added;
}

EngineResult<void> extend(Session& session, Handle object, const EdgeSet& edges, Vec2 pick) {
    auto t = target(session, object, edges);
    if (!t) return fail(t.error());
    const EntityKind& kind = t->entity.kind;

    EngineResult<EntityKind> changed = [&]() -> EngineResult<EntityKind> {
        if (const auto* l = kind.get<zendral_model::Line>()) return extend_line(*l, t->edges, pick);
        if (const auto* a = kind.get<zendral_model::Arc>()) return extend_arc(*a, t->edges, pick);
        if (const auto* p = kind.get<zendral_model::LwPolyline>();
            p && !p->closed && p->vertices.size() >= 2)
            return extend_polyline(*p, t->edges, pick);
        return extend_other(kind, t->edges, pick);
    }();
    if (!changed) return fail(changed.error());

    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    auto done = (*drawing)->modify_entity(
        object, [&](zendral_model::Entity& e) { e.kind = std::move(*changed); });
    if (!done) return fail(EngineError(done.error()));
    return {};
}

} // namespace zendral_engine::cmd::trimextend
