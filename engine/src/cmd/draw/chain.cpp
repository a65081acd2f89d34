/*
 * Turns an entity into an ordered run of line and arc segments in the XY plane and answers
 * questions about length, position and direction along it. Chain::of builds the run; the other
 * Chain methods only read it, and all their distances come from segment_len, so they agree with
 * each other. Ellipses and splines become chords, so their lengths are those of the chord path.
 * The free functions measure the distance to an entity, find the end of the last open curve,
 * locate a point on a spline, reverse polylines and compute bulges.
 */
#include "zendral_engine/cmd/draw/chain.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cmd/draw/curves.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity_ops.hpp"

namespace zendral_engine::cmd::curves {

using zendral_model::EntityKind;
using zendral_geom::Arc;
using zendral_geom::ArcPiece;
using zendral_geom::kPi;
using zendral_geom::kTau;
using zendral_geom::Line;
using zendral_geom::norm_angle;
using zendral_geom::PolyVertex;
using zendral_geom::Segment;
using zendral_geom::Vec2;

namespace {

// Stands for "nothing to measure": every finite distance is smaller, so it also serves as the
// starting value of the minimum searches.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Consecutive points joined by line segments; a pair 1e-15 apart or closer
// gives no segment.
std::vector<Segment> joined(const std::vector<Vec2>& points) {
    std::vector<Segment> out;
    // Written as i + 1 < size because size() - 1 would wrap round for an empty list.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        if (points[i].dist(points[i + 1]) > 1e-15)
            out.push_back(Segment::line(points[i], points[i + 1]));
    }
    return out;
}

// An arc's length is radius times sweep whichever way it is travelled, so `forward` is not
// consulted. Radius 2 with a sweep of pi/2 gives about 3.14.
double segment_len(const Segment& s) {
    if (const Line* l = s.as_line()) return l->start.dist(l->end);
    const Arc& a = s.as_arc()->arc;
    return a.radius * a.sweep();
}

// Projects p onto the line and clamps the result to the segment. With a = (0,0), b = (10,0) and p
// = (12,3), t is 120 / 100 = 1.2, clamped to 1, which gives (10,0). A segment of length 1e-9 or
// less counts as its first point, which avoids dividing by almost zero.
Vec2 closest_on_line(Vec2 a, Vec2 b, Vec2 p) {
    const Vec2 d = b - a;
    const double dd = d.dot(d);
    const double t = dd <= 1e-18 ? 0.0 : std::clamp((p - a).dot(d) / dd, 0.0, 1.0);
    return a + d * t;
}

double distance_to(const zendral_model::Prim& prim, Vec2 p) {
    using zendral_model::Prim;
    return prim.visit(zendral_base::Overloaded{
                          [&](const Prim::Seg& s) {
                              if (const ArcPiece* a = s.as_arc()) return a->arc.closest(p).dist(p);
                              const Line& l = *s.as_line();
                              return closest_on_line(l.start, l.end, p).dist(p);
                          },
                          [&](const Prim::Circle& c) {
                              const Vec2 v = p - c.center;
                              const double len = v.len();
                              // At the centre no direction is defined, so the point at angle 0
                              // stands in; every point of the circle is equally far from there.
                              const Vec2 q = len < 1e-9 ? c.center + Vec2{c.radius, 0.0}
                                                        : c.center + v * (c.radius / len);
                              return q.dist(p);
                          },
                          [&](const Prim::Ellipse& e) { return e.closest(p).dist(p); },
                          [&](const Prim::Spline& s) {
                              const std::vector<Vec2> pts = s.tessellate(0.001);
                              // A single point has no chord to measure to, so such a spline never
                              // wins a nearest search.
                              if (pts.size() < 2) return kInf;
                              double best = kInf;
                              for (std::size_t i = 0; i + 1 < pts.size(); ++i)
                                  best = std::min(best,
                                                  closest_on_line(pts[i], pts[i + 1], p).dist(p));
                              return best;
                          },
                          [&](const Prim::Point& pt) { return pt.p.dist(p); },
                          [&](const Prim::Ray& r) {
                              // Rays are measured to their whole supporting line.
                              const double dd = r.dir.dot(r.dir);
                              // `dir` need not have unit length because the projection is divided
                              // by its square. t is left unclamped, so points behind the base
                              // count as well.
                              const double t = dd <= 1e-18 ? 0.0 : (p - r.base).dot(r.dir) / dd;
                              return (r.base + r.dir * t).dist(p);
                          },
                          [&](const Prim::Fill& f) {
                              // A fill is measured to its border only: a point deep inside gets
                              // its distance to the nearest edge, not zero. The modulo below
                              // closes the ring from the last point to the first.
                              const std::vector<Vec2>& ring = f.outline;
                              if (ring.empty()) return kInf;
                              if (ring.size() == 1) return ring.front().dist(p);
                              double best = kInf;
                              for (std::size_t i = 0; i < ring.size(); ++i) {
                                  const Vec2 a = ring[i];
                                  const Vec2 b = ring[(i + 1) % ring.size()];
                                  best = std::min(best, closest_on_line(a, b, p).dist(p));
                              }
                              return best;
                          },
                      });
}

} // namespace

// --- Chain ---

std::optional<Chain> Chain::of(const EntityKind& kind) {
    // Each branch fills `segments` and, where it applies, `closed`. Kinds without a branch leave
    // the list empty and so give nothing, as does a line whose ends share x and y, such as (1,1,0)
    // to (1,1,9).
    Chain chain;
    kind.visit(zendral_base::Overloaded{
        [&](const zendral_model::Line& l) {
            chain.segments = joined({l.a.xy(), l.b.xy()});
        },
        [&](const zendral_model::Circle& c) {
            const double r = std::fabs(c.radius);
            const Vec2 o = c.center.xy();
            // Two half circles are used because one arc with equal start and end angles could not
            // be told from an empty one. The run starts at angle 0 and goes counter-clockwise:
            // radius 5 about the origin goes from (5,0) through (-5,0) and back.
            chain.segments = {Segment::arc(Arc{o, r, 0.0, kPi}, true),
                              Segment::arc(Arc{o, r, kPi, 0.0}, true)};
            chain.closed = true;
        },
        [&](const zendral_model::Arc& a) {
            chain.segments = {Segment::arc(
                Arc{a.center.xy(), std::fabs(a.radius), norm_angle(a.start), norm_angle(a.end)},
                true)};
        },
        [&](const zendral_model::Ellipse& e) {
            const zendral_geom::Ellipse g{e.center.xy(), e.major.xy(), e.ratio, e.start, e.end};
            std::vector<Vec2> pts;
            // The tolerance grows with the ellipse, so small and large ones are cut equally finely
            // in proportion: a major axis vector of length 50 gives 0.005.
            g.tessellate(1e-4 * g.major.len(), pts);
            chain.segments = joined(pts);
            const double sweep = norm_angle(e.end - e.start);
            // A full turn can normalise to 0 or, through rounding, to just under a full circle, so
            // both ends of the range count as closed.
            chain.closed = sweep <= 1e-9 || std::fabs(sweep - kTau) <= 1e-9;
        },
        [&](const zendral_model::LwPolyline& pl) {
            chain.segments = zendral_geom::Polyline{pl.vertices, pl.closed}.segments();
            chain.closed = pl.closed;
        },
        [&](const zendral_model::Polyline3d& pl) {
            std::vector<Vec2> pts;
            for (const zendral_geom::Vec3& p : pl.points) pts.push_back(p.xy());
            // joined only links neighbours, so the first point is repeated at the end to produce
            // the closing segment.
            if (pl.closed && !pts.empty()) pts.push_back(pts.front());
            chain.segments = joined(pts);
            chain.closed = pl.closed;
        },
        [&](const zendral_geom::Spline& s) {
            chain.segments = joined(s.tessellate(1e-4));
            chain.closed = s.closed;
        },
        [](const auto&) {},
    });
    if (chain.segments.empty()) return std::nullopt;
    return chain;
}

std::optional<Vec2> Chain::start() const {
    if (segments.empty()) return std::nullopt;
    return segments.front().start();
}

std::optional<Vec2> Chain::end() const {
    if (segments.empty()) return std::nullopt;
    return segments.back().end();
}

double Chain::len() const {
    double total = 0.0;
    for (const Segment& s : segments) total += segment_len(s);
    return total;
}

// An arc's bulge is the tangent of a quarter of its sweep, positive when run counter-clockwise; a
// half circle gives tan(pi/4) = 1. Each segment contributes its start, so an open chain needs one
// more vertex for its final end. A closed one does not: a circle comes out as two vertices of
// bulge 1.
std::vector<PolyVertex> Chain::vertices() const {
    std::vector<PolyVertex> out;
    for (const Segment& s : segments) {
        double bulge = 0.0;
        if (const ArcPiece* a = s.as_arc()) {
            const double q = a->arc.sweep() / 4.0;
            bulge = a->forward ? std::tan(q) : std::tan(-q);
        }
        out.push_back({s.start(), bulge, 0.0, 0.0});
    }
    if (!closed && !segments.empty()) out.push_back(PolyVertex::make(segments.back().end()));
    return out;
}

// Walks the segments until the distance falls inside one. With lengths 3 and 4, distance 5 lands
// in the second at t = (5 - 3) / 4 = 0.5. A distance on a joint, here 3, belongs to the earlier
// segment and takes its tangent. Negative distances clamp to the start, and those beyond the
// length give the end.
std::optional<PointDir> Chain::at_length(double distance) const {
    if (segments.empty()) return std::nullopt;
    double before = 0.0;
    for (const Segment& s : segments) {
        const double h = segment_len(s);
        const double after = before + h;
        // Segments of zero length are passed over, since the division by h below would fail on
        // them.
        if (h > 0.0 && distance <= after + 1e-12) {
            const double t = std::clamp((distance - before) / h, 0.0, 1.0);
            return PointDir{s.at(t), s.tangent(t)};
        }
        before = after;
    }
    const Segment& last = segments.back();
    return PointDir{last.end(), last.tangent(1.0)};
}

// Serves ascending distances in a single pass over the segments by keeping its place between them.
// The output has one entry per distance, in the order given, unless the chain is empty.
std::vector<PointDir> Chain::at_lengths(std::span<const double> distances) const {
    std::vector<PointDir> out;
    if (segments.empty()) return out;
    out.reserve(distances.size());
    // The walk keeps the sums of at_length (`before`, `after`) so that every
    // point comes out bit for bit as at_length would give it.
    std::size_t i = 0;
    double before = 0.0;
    double previous = -std::numeric_limits<double>::infinity();
    for (const double d : distances) {
        // The walk cannot go back, so a smaller distance is looked up from the start by at_length,
        // leaving `i`, `before` and `previous` untouched for the next one. The negated test also
        // sends a NaN this way.
        if (!(d >= previous)) {
            if (std::optional<PointDir> p = at_length(d)) out.push_back(*p);
            continue;
        }
        previous = d;
        // The loop stops on the segment that holds d without stepping past it, so the next
        // distance can use it again. With lengths 3 and 4 and distances 1, 2, 5, the first two
        // stay on segment 0; the third moves to segment 1 with before = 3.
        for (; i < segments.size(); ++i) {
            const double h = segment_len(segments[i]);
            const double after = before + h;
            if (h > 0.0 && d <= after + 1e-12) break;
            before = after;
        }
        // Once the walk has run off the end, `i` stays there and every later, larger distance also
        // gives the end point.
        if (i == segments.size()) {
            const Segment& last = segments.back();
            out.push_back({last.end(), last.tangent(1.0)});
            continue;
        }
        const Segment& s = segments[i];
        const double h = segment_len(s);
        const double t = std::clamp((d - before) / h, 0.0, 1.0);
        out.push_back({s.at(t), s.tangent(t)});
    }
    return out;
}

// --- Stand-alone helpers ---

double kind_distance(const EntityKind& kind, Vec2 point) {
    // An entity without primitives keeps the infinite distance.
    double best = kInf;
    for (const zendral_model::Prim& prim : kind.prims()) {
        const double d = distance_to(prim, point);
        if (d < best) best = d; // a NaN leaves the minimum alone
    }
    return best;
}

// Looks only in the session's current space and returns the end point with the direction of travel
// there. Entities that give no answer, such as circles, closed polylines and zero-length lines,
// are passed over, so a line followed by a circle still yields the line's end.
std::optional<PointDir> last_curve_end(const Session& session) {
    auto state = session.state();
    if (!state) return std::nullopt;
    const zendral_model::EntityStore* store = (*state)->drawing->space(session.space());
    if (!store) return std::nullopt;
    // The store only walks forwards: the last entity that answers wins.
    std::optional<PointDir> found;
    for (const zendral_model::EntityPtr& e : store->iter()) {
        std::optional<PointDir> end = e->kind.visit(zendral_base::Overloaded{
            [](const zendral_model::Line& l) -> std::optional<PointDir> {
                const Vec2 u = (l.b.xy() - l.a.xy()).unit();
                if (u.x == 0.0 && u.y == 0.0) return std::nullopt;
                return PointDir{l.b.xy(), u};
            },
            [](const zendral_model::LwPolyline& pl) -> std::optional<PointDir> {
                if (pl.closed) return std::nullopt;
                const std::vector<Segment> segs =
                    zendral_geom::Polyline{pl.vertices, false}.segments();
                if (segs.empty()) return std::nullopt;
                return PointDir{segs.back().end(), segs.back().tangent(1.0)};
            },
            [](const zendral_model::Arc& a) -> std::optional<PointDir> {
                const double e = norm_angle(a.end);
                const Vec2 p = Vec2::polar(a.center.xy(), std::fabs(a.radius), e);
                // The counter-clockwise tangent, a quarter turn ahead of the radius: an arc ending
                // at angle 0 leaves straight up, along (0, 1).
                return PointDir{p, Vec2{-std::sin(e), std::cos(e)}};
            },
            [](const auto&) -> std::optional<PointDir> { return std::nullopt; },
        });
        if (end) found = end;
    }
    return found;
}

// Finds the parameter of the nearest point in two stages, because the distance along a spline can
// have several minima. An even scan of 401 samples picks the right dip, then a narrowing search
// refines it. The result stays within the spline's parameter range.
double spline_param_of(const zendral_geom::Spline& spline, Vec2 point) {
    const std::vector<double>& knots = spline.knots;
    const std::size_t n = spline.control.size();
    // The valid range runs from the knot at index `degree` to the knot at index n. Too short a
    // knot list falls back to 0 and 1 instead of reading past its end.
    const double u0 = spline.degree < knots.size() ? knots[spline.degree] : 0.0;
    const double u1 = n < knots.size() ? knots[n] : 1.0;
    const auto dist = [&](double u) { return spline.eval(u).dist(point); };

    constexpr int kSamples = 400;
    double best_u = u0;
    double best_d = kInf;
    for (int i = 0; i <= kSamples; ++i) {
        const double u = u0 + ((u1 - u0) * i) / kSamples;
        const double d = dist(u);
        // The strict comparison keeps the first of equally near samples, so a point on the seam of
        // a closed spline tends to the start parameter.
        if (d < best_d) {
            best_d = d;
            best_u = u;
        }
    }
    const double step = (u1 - u0) / kSamples;
    // The true minimum may lie on either side of the best sample, so the bracket takes one step
    // each way, cut off at the ends of the range. For a range of 0 to 4 the step is 0.01.
    double lo = std::max(best_u - step, u0);
    double hi = std::min(best_u + step, u1);
    // Each round drops the outer third on the worse side, leaving two thirds of the bracket; 60
    // rounds shrink it to about 3e-11 of its width.
    for (int round = 0; round < 60; ++round) {
        const double r = (hi - lo) / 3.0;
        const double m1 = lo + r;
        const double m2 = hi - r;
        if (dist(m1) < dist(m2)) {
            hi = m2;
        } else {
            lo = m1;
        }
    }
    return (lo + hi) / 2.0;
}

// Bulge and widths belong to the piece that starts at a vertex, so they cannot simply move along
// with its point. The bulge changes sign because the same arc now turns the other way, and the two
// widths trade places.
std::vector<PolyVertex> reverse_vertices(std::span<const PolyVertex> vertices, bool closed) {
    const std::size_t n = vertices.size();
    // Fewer than two vertices have no piece to turn, and returning here also keeps n - 1 and the
    // modulo below valid for an empty list.
    if (n < 2) return {vertices.begin(), vertices.end()};
    std::vector<PolyVertex> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i].p = vertices[n - 1 - i].p;
        if (i == n - 1 && !closed) continue; // the old first vertex ends the path
        // Output i starts the piece that old vertex j started, run backwards.
        const PolyVertex& from = vertices[(2 * n - 2 - i) % n];
        out[i].bulge = -from.bulge;
        out[i].start_width = from.end_width;
        out[i].end_width = from.start_width;
    }
    return out;
}

zendral_model::LwPolyline reverse_polyline(const zendral_model::LwPolyline& polyline) {
    zendral_model::LwPolyline out = polyline;
    const bool framed = polyline.framed();
    const bool fitted = polyline.curve_fitted();
    out.vertices = reverse_vertices(polyline.vertices, polyline.closed);
    if (framed) out.frame = reverse_vertices(polyline.frame, polyline.closed);
    if (fitted) {
        // The vertices come in the opposite order, each at its place: so do
        // their marks, and the curve passes each the other way.
        out.curve_fit.assign(polyline.curve_fit.rbegin(), polyline.curve_fit.rend());
        // Opposite travel means half a turn added, brought back into range: 0.5 becomes about
        // 3.64. Vertices without a tangent stay without one.
        for (zendral_model::CurveFitVertex& f : out.curve_fit)
            if (f.tangent) f.tangent = zendral_geom::norm_angle(*f.tangent + zendral_geom::kPi);
    }
    // Comes last, once the vertices, the frame and the fit marks are all in the new order.
    if (framed || fitted) out.tie_frame();
    return out;
}

// Gives the bulge of the arc from `first` to `last` by way of `through`, or 0, a straight piece,
// when the points define no arc. From (1,0) through (0,1) to (-1,0) the sweep is pi and the bulge
// is 1; with the ends exchanged it is -1.
double bulge_through(Vec2 first, Vec2 through, Vec2 last) {
    const std::optional<Arc> arc = Arc::from_3_points(first, through, last);
    if (!arc) return 0.0;
    const double sweep = arc->sweep();
    const double tolerance = std::max(arc->radius, 1.0) * 1e-6;
    // The arc runs counter-clockwise, so starting at `first` means a positive bulge; otherwise it
    // starts at `last` and the path runs clockwise. The tolerance grows with the radius, and an
    // infinite one is refused because it would match any start point.
    if (std::isfinite(tolerance) && arc->start_point().dist(first) <= tolerance)
        return std::tan(sweep / 4.0);
    return std::tan(-sweep / 4.0);
}

} // namespace zendral_engine::cmd::curves

namespace zendral_engine::cmd::draw2 {

// Fetches the entity and builds its chain. Kinds that Chain::of does not handle and curves without
// any length give the same message.
EngineResult<curves::Chain> chain_of(const Session& session, zendral_model::Handle handle) {
    auto entity = curves::entity(session, handle);
    if (!entity) return zendral_base::fail(entity.error());
    std::optional<curves::Chain> chain = curves::Chain::of(entity->kind);
    if (!chain)
        return zendral_base::fail(EngineError::message(UserText("Cannot divide/measure that object.")));
    // Moves the segment list out of the optional instead of copying it.
    return *std::move(chain);
}

} // namespace zendral_engine::cmd::draw2
