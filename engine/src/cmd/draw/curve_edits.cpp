// Ellipses and splines cut at edges, lengthened to edges, and cut back to a
// fillet's tangent points.
#include "cmd/draw/curve_edits.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <string>
#include <utility>

#include "cmd/modify/trimextend.hpp"
#include "cmd/objectedit/edit_helpers.hpp"
#include "zendral_engine/cmd/draw/chain.hpp"
#include "zendral_geom/intersect.hpp"

namespace zendral_engine::cmd::objectedit::curve_edits {

using zendral_base::fail;
using zendral_model::EntityKind;
using zendral_geom::norm_angle;
using zendral_geom::Segment;
using zendral_geom::Spline;
using zendral_geom::Vec2;
namespace intersect = zendral_geom::intersect;

namespace {

constexpr double kTau = zendral_geom::kTau;
constexpr double kRunOut = trimextend::kRunOut;


void sort_total(std::vector<double>& values) {
    // Plain `<` is not a valid ordering for `std::sort` once a NaN is among the values.
    // `std::strong_order` ranks every double, NaN included, so the sort stays well defined.
    std::sort(values.begin(), values.end(),
              [](double a, double b) { return std::strong_order(a, b) < 0; });
}

// Sorted values without those that lie within 1e-9 of the last one kept.
std::vector<double> distinct(std::vector<double> values) {
    // The distance is measured from the last value kept, not from the last one seen, so a chain of
    // close values does not collapse into one: of 0, 0.6e-9 and 1.2e-9 the first and the third
    // stay.
    sort_total(values);
    std::vector<double> out;
    for (double v : values)
        if (out.empty() || std::fabs(v - out.back()) > 1e-9) out.push_back(v);
    return out;
}

// The largest value below `at` and the smallest above it, in a sorted list.
std::pair<std::optional<double>, std::optional<double>> around(std::span<const double> sorted,
                                                               double at) {
    // Both comparisons are strict, so a value equal to `at` is passed over: {1, 3, 5} around 3
    // gives 1 and 5. A missing neighbour stays empty, and callers put the end of the curve in its
    // place.
    std::optional<double> lo;
    std::optional<double> hi;
    for (double v : sorted) {
        if (v < at) lo = v;
        if (v > at && !hi) hi = v;
    }
    return {lo, hi};
}

// Which side of an edge a point lies on: the signed distance from the edge's
// infinite line, or from the circle of an arc edge.
double edge_side(const Segment& edge, Vec2 p) {
    // Negative inside the circle, positive outside, zero on it.
    if (const zendral_geom::ArcPiece* a = edge.as_arc()) return p.dist(a->arc.center) - a->arc.radius;
    const zendral_geom::Line& l = *edge.as_line();
    const Vec2 d = l.end - l.start;
    // The cross product divided by the edge's length is the distance from its line: for (0, 0) to
    // (2, 0) and the point (1, 3) it is 6 / 2 = 3. The lower bound on the length keeps an edge of
    // no length from dividing by zero.
    return d.cross(p - l.start) / std::max(d.len(), 1e-300);
}

// The parameters where the curve crosses the edges: every chord between two
// consecutive samples is cut against every edge, and a hit on a chord whose
// ends lie on opposite sides of the edge is refined on the curve by bisection;
// other hits keep their position along the chord.
template <class Point>
std::vector<double> sampled_cuts(std::span<const double> t, const Point& point,
                                 std::span<const Segment> edges) {
    std::vector<double> cuts;
    if (edges.empty() || t.size() < 2) return cuts;
    std::vector<Vec2> p;
    p.reserve(t.size());
    // The curve is evaluated once per sample, since neighbouring chords share their end points.
    for (double ti : t) p.push_back(point(ti));

    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        const Vec2 a = p[i];
        const Vec2 d = p[i + 1] - a;
        const double dd = d.dot(d);
        const Segment chord = Segment::line(a, p[i + 1]);
        for (const Segment& edge : edges) {
            const std::vector<Vec2> hits = intersect::intersect_segments_ext(chord, edge, false);
            if (hits.empty()) continue;
            std::optional<double> refined;
            double f_lo = edge_side(edge, a);
            const double f_hi = edge_side(edge, p[i + 1]);
            // Bisection needs a change of sign between the chord's ends. A chord can also meet an
            // arc edge twice with both ends outside the circle, and then there is no single root
            // to close in on. A zero at either end counts as a change and the search converges to
            // that end.
            if (std::isfinite(f_lo) && std::isfinite(f_hi) && f_lo * f_hi <= 0.0) {
                double lo = t[i];
                double hi = t[i + 1];
                // Sixty halvings shrink the bracket to the limits of double precision. `f_lo`
                // moves along with `lo`, so the sign test always compares the middle with the
                // current lower end.
                for (int step = 0; step < 60; ++step) {
                    const double m = (lo + hi) / 2.0;
                    const double f_m = edge_side(edge, point(m));
                    if (f_lo * f_m <= 0.0) {
                        hi = m;
                    } else {
                        lo = m;
                        f_lo = f_m;
                    }
                }
                refined = (lo + hi) / 2.0;
            }
            for (Vec2 q : hits) {
                // Each hit on a refined chord adds the same parameter, and a crossing exactly at a
                // sample can be found by both chords that meet there. The result may therefore
                // hold duplicates and callers must cope with them.
                if (refined) {
                    cuts.push_back(*refined);
                    continue;
                }
                // The hit is projected onto the chord and its share of the length carried over to
                // the parameter: a hit a quarter of the way along a chord from t = 1 to t = 2
                // gives 1.25. A chord of no length uses its start.
                const double tau = dd <= 1e-18 ? 0.0 : (q - a).dot(d) / dd;
                cuts.push_back(t[i] + std::clamp(tau, 0.0, 1.0) * (t[i + 1] - t[i]));
            }
        }
    }
    return cuts;
}

// --- Ellipses ---

zendral_geom::Ellipse plane_ellipse(const zendral_model::Ellipse& e) {
    return {e.center.xy(), e.major.xy(), e.ratio, e.start, e.end};
}

// A whole ellipse: a sweep that is not finite, vanishes or is a full turn.
bool is_full(const zendral_model::Ellipse& e) {
    const double sweep = norm_angle(e.end - e.start);
    return sweep <= 1e-9 || kTau - sweep < 1e-9;
}

// The ellipse parameter of the point, found in the ellipse's own axes.
double ellipse_param(const zendral_geom::Ellipse& e, Vec2 q) {
    const double a = e.major.len();
    // An ellipse with no major axis has no direction to measure from, so every point gets
    // parameter 0.
    if (a < 1e-9) return 0.0;
    const Vec2 u = e.major * (1.0 / a);
    const Vec2 v = q - e.center;
    // The parameter is not the polar angle, because each axis is scaled by its own half length
    // first. With half axes 2 and 1, the point (1, 1) gives atan2(1, 0.5), about 63 degrees and
    // not 45. The point need not lie on the ellipse.
    return norm_angle(std::atan2(u.cross(v) / std::max(a * e.ratio, 1e-9), u.dot(v) / a));
}

// The same ellipse, flat, between new parameters.
EntityKind ellipse_piece(const zendral_model::Ellipse& e, double start, double end) {
    zendral_model::Ellipse out = e;
    out.center.z = 0.0;
    out.major.z = 0.0;
    out.start = start;
    out.end = end;
    return EntityKind{out};
}

std::vector<double> ellipse_cuts(const zendral_geom::Ellipse& g, double start, double sweep,
                                 std::span<const Segment> edges) {
    const std::vector<double> samples = ellipse_samples(start, sweep);
    std::vector<double> cuts =
        sampled_cuts(samples, [&](double t) { return g.point_at(t); }, edges);
    // The samples run on from `start` and can pass a full turn, so the cuts are brought back into
    // one turn before callers compare them.
    for (double& c : cuts) c = norm_angle(c);
    return cuts;
}

// --- Splines ---

EntityKind open_spline(Spline s) {
    // A part of a closed spline has two ends, so the flag inherited from the source must go.
    s.closed = false;
    return EntityKind{std::move(s)};
}

// The fillet's cut of an elliptical arc: the arc rule of `trim_for_fillet`
// with ellipse parameters in place of angles.
FilletCut fillet_elliptical_arc(const zendral_model::Ellipse& e, Vec2 pick, double param) {
    const zendral_geom::Ellipse g = plane_ellipse(e);
    const double s = norm_angle(e.start);
    const double end = norm_angle(e.end);
    const double w = norm_angle(end - s);
    const double u = norm_angle(param);
    const Vec2 ahead = g.derivative(u).unit();

    // Both branches return a direction that points along the curve away from the piece that stays:
    // forward when the start is kept, backward when the end is kept.
    if (fillet_keeps_start(s, w, end, u, norm_angle(ellipse_param(g, pick))))
        return Reshaped{ellipse_piece(e, s, u), ahead};
    return Reshaped{ellipse_piece(e, u, end), -ahead};
}

FilletCut fillet_open_spline(const Spline& s, Vec2 pick, double param) {
    const std::size_t n = s.control.size();
    // The domain of a spline runs from knot number `degree` to knot number `n`, the count of
    // control points: with degree 3 and 5 control points from knots[3] to knots[5]. The size tests
    // keep a short knot list from being read past its end.
    const double t0 = s.degree < s.knots.size() ? s.knots[s.degree] : 0.0;
    const double t1 = n < s.knots.size() ? s.knots[n] : 1.0;
    // A spline is only ever cut, never lengthened.
    const bool keeps_start = curves::spline_param_of(s, pick) <= param;
    auto piece = keeps_start ? s.sub_between(t0, param) : s.sub_between(param, t1);
    if (!piece) return Unsupported{};
    const Vec2 ahead = s.unit_tangent(param);
    return Reshaped{open_spline(std::move(*piece)), keeps_start ? ahead : -ahead};
}

} // namespace

std::vector<double> ellipse_samples(double start, double sweep) {
    std::vector<double> t;
    t.reserve(721);
    // Both ends are included, hence 721 values for 720 steps; over a full turn a step is half a
    // degree. The values are not normalised, so that they keep rising: start 5 with sweep 3 runs
    // from 5 to 8.
    for (int i = 0; i <= 720; ++i) t.push_back(start + sweep * i / 720.0);
    return t;
}

EngineResult<std::vector<EntityKind>> trim_ellipse(const zendral_model::Ellipse& ellipse,
                                                   std::span<const Segment> edges, Vec2 pick) {
    const zendral_geom::Ellipse g = plane_ellipse(ellipse);
    double sweep = norm_angle(ellipse.end - ellipse.start);
    // Equal start and end parameters stand for the whole ellipse, so a vanishing sweep is sampled
    // as a full turn.
    if (sweep <= 1e-9) sweep = kTau;
    std::vector<double> cuts = ellipse_cuts(g, ellipse.start, sweep, edges);
    const double h = ellipse_param(g, pick);

    if (is_full(ellipse)) {
        cuts = distinct(std::move(cuts));
        if (cuts.size() < 2) return fail(other(UserText("Ellipse must intersect cutting edges at two or more points.")));
        const std::size_t n = cuts.size();
        // Walks the arcs between neighbouring cuts, the last one running over the seam back to the
        // first cut. With cuts at 1 and 3, a pick at 2 lies in the first arc and the piece from 3
        // round to 1 stays; a pick at 4 lies in the second arc and the piece from 1 to 3 stays.
        for (std::size_t i = 1; i <= n; ++i) {
            const double o = cuts[i - 1];
            const double w = cuts[i % n];
            const double gap = norm_angle(w - o);
            const double j = norm_angle(h - o);
            const double bound = gap <= 1e-9 ? kTau + 1e-12 : gap + 1e-12;
            // The pick lies between o and w: the rest of the ellipse stays.
            if (j <= bound || kTau - j < 1e-12) return std::vector{ellipse_piece(ellipse, w, o)};
        }
        return fail(other(UserText("Object does not intersect a cutting edge.")));
    }

    // Cuts are measured from the arc's start, so an arc that passes through parameter 0 still has
    // them in rising order. Cuts outside the arc or at its very ends are dropped, as they would
    // leave nothing to separate.
    std::vector<double> offsets;
    for (double c : cuts) {
        const double x = norm_angle(c - ellipse.start);
        if (x > 1e-9 && x < sweep - 1e-9) offsets.push_back(x);
    }
    sort_total(offsets);
    // A pick in the gap counts as lying at the arc's end.
    const double e = std::min(norm_angle(h - ellipse.start), sweep);
    const auto [lo_cut, hi_cut] = around(offsets, e);
    const double lo = lo_cut.value_or(0.0);
    const double hi = hi_cut.value_or(sweep);
    // Exact comparison is enough: the offsets kept lie more than 1e-9 inside both ends, so
    // equality means that no cut was found on either side.
    if (lo == 0.0 && hi == sweep) return fail(other(UserText("Object does not intersect a cutting edge.")));
    std::vector<EntityKind> pieces;
    // An arc from 0 to 3 with cuts at 1 and 2 and a pick at 1.5 leaves 0 to 1 and 2 to 3. A pick
    // at 2.5 has no cut after it, so only 0 to 2 stays.
    if (lo > 0.0)
        pieces.push_back(ellipse_piece(ellipse, ellipse.start, norm_angle(ellipse.start + lo)));
    if (hi < sweep)
        pieces.push_back(ellipse_piece(ellipse, norm_angle(ellipse.start + hi), ellipse.end));
    return pieces;
}

EngineResult<Spline> trim_closed_spline(const Spline& spline, std::span<const double> cuts,
                                        double pick_param) {
    // The cuts must arrive sorted and distinct, as `trim_spline` prepares them: the first and last
    // are read as the extremes, and a duplicate would count as a second crossing.
    if (cuts.size() < 2) return fail(other(UserText("Spline must intersect cutting edges at two or more points.")));
    const double t0 = spline.lo();
    const double t1 = spline.hi();
    const double first = cuts.front();
    const double last = cuts.back();
    std::optional<Spline> piece;
    if (pick_param > first && pick_param < last) {
        // The pick lies between two cuts: what stays runs from the cut after
        // it over the seam round to the cut before it.
        const auto [f, g] = around(cuts, pick_param);
        if (const auto whole = spline.clamped()) {
            const auto after = whole->sub_between(*g, t1);
            const auto before = whole->sub_between(t0, *f);
            if (after && before) piece = Spline::joined(*after, *before);
        }
    } else {
        // The pick lies on the stretch that crosses the seam, so that stretch goes and everything
        // from the first to the last cut stays in one piece.
        piece = spline.sub_between(first, last);
    }
    if (!piece) return fail(other(UserText("Cannot trim that spline.")));
    piece->closed = false;
    return std::move(*piece);
}

EngineResult<std::vector<EntityKind>> trim_spline(const Spline& spline,
                                                  std::span<const Segment> edges, Vec2 pick) {
    if (!spline.is_valid()) return fail(other(UserText("Invalid spline.")));
    const double t0 = spline.lo();
    const double t1 = spline.hi();
    std::vector<double> samples;
    samples.reserve(513);
    for (int i = 0; i <= 512; ++i) samples.push_back(t0 + (t1 - t0) * i / 512.0);
    std::vector<double> cuts =
        sampled_cuts(samples, [&](double t) { return spline.eval(t); }, edges);
    // Cuts at the very ends of the domain cut nothing off.
    const double margin = 1e-9 * (t1 - t0);
    std::erase_if(cuts, [&](double c) { return !(c > t0 + margin && c < t1 - margin); });
    cuts = distinct(std::move(cuts));
    const double w = curves::spline_param_of(spline, pick);

    if (spline.closed) {
        auto piece = trim_closed_spline(spline, cuts, w);
        if (!piece) return fail(piece.error());
        return std::vector{open_spline(std::move(*piece))};
    }

    const auto [lo_cut, hi_cut] = around(cuts, w);
    const double lo = lo_cut.value_or(t0);
    const double hi = hi_cut.value_or(t1);
    // Cuts near the ends were removed above, so these equalities hold only when the pick has no
    // cut on either side.
    if (lo == t0 && hi == t1) return fail(other(UserText("Object does not intersect a cutting edge.")));
    std::vector<EntityKind> pieces;
    // A piece that should stay but cannot be cut out refuses the whole trim,
    // rather than losing that part of the curve.
    for (const auto& [from, to] : {std::pair{t0, lo}, std::pair{hi, t1}}) {
        // A side without a cut gives an empty range and is skipped: on a domain from 0 to 10 with
        // cuts at 3 and 7, a pick at 9 leaves only 0 to 7.
        if (!(to > from)) continue;
        auto part = spline.sub_between(from, to);
        if (!part) return fail(other(UserText("Cannot trim that spline.")));
        pieces.push_back(open_spline(std::move(*part)));
    }
    return pieces;
}

EngineResult<EntityKind> extend_ellipse(const zendral_model::Ellipse& ellipse,
                                        std::span<const Segment> edges, Vec2 pick) {
    if (is_full(ellipse)) return fail(other(UserText("Cannot extend a closed ellipse.")));
    const zendral_geom::Ellipse g = plane_ellipse(ellipse);
    // The end nearer to the pick is the one that moves. At equal distances the start moves,
    // whereas `extend_spline` then moves the end.
    const double d_start = pick.dist(g.point_at(ellipse.start));
    const double d_end = pick.dist(g.point_at(ellipse.end));

    const double sweep = norm_angle(ellipse.end - ellipse.start);
    const double on_bound = sweep <= 1e-9 ? kTau + 1e-12 : sweep + 1e-12;
    std::vector<double> off_arc;
    // The edges are cut against the whole ellipse, not just the arc, because the new end has to
    // lie on the part that is not drawn yet.
    for (double c : ellipse_cuts(g, 0.0, kTau, edges)) {
        // A crossing of the arc itself bounds nothing.
        const double l = norm_angle(c - ellipse.start);
        if (l <= on_bound || kTau - l < 1e-12) continue;
        off_arc.push_back(c);
    }

    const bool end_moves = d_start > d_end;
    std::optional<double> best;
    double best_key = 0.0;
    for (double c : off_arc) {
        // The key is how far the moving end must travel away from the arc, and the shortest way
        // wins. For an arc from 0 to 1 with crossings at 2 and 4, the end moves to 2 (1 against
        // 3), while the start moves back to 4 (about 2.28 against 4.28).
        double key = end_moves ? norm_angle(c - ellipse.end) : norm_angle(ellipse.start - c);
        // A crossing where the end already lies would need no movement; counting it as a full turn
        // makes it the last choice.
        if (key <= 1e-9) key = kTau;
        if (!best || key < best_key) {
            best = c;
            best_key = key;
        }
    }
    if (!best) return fail(other(UserText("Object does not intersect an edge.")));
    return end_moves ? ellipse_piece(ellipse, ellipse.start, *best)
                     : ellipse_piece(ellipse, *best, ellipse.end);
}

EngineResult<EntityKind> extend_spline(const Spline& spline, std::span<const Segment> edges,
                                       Vec2 pick) {
    if (spline.closed) return fail(other(UserText("Cannot extend a closed spline.")));
    if (!spline.is_valid()) return fail(other(UserText("Invalid spline.")));
    const double t0 = spline.lo();
    const double t1 = spline.hi();
    // A tie lengthens the end.
    const bool at_end = pick.dist(spline.eval(t0)) >= pick.dist(spline.eval(t1));
    const Vec2 from = spline.eval(at_end ? t1 : t0);
    // The tangent at the start points into the curve, so it is turned round to make `dir` point
    // outward at either end.
    const Vec2 dir = at_end ? spline.unit_tangent(t1) : -spline.unit_tangent(t0);
    if (dir == Vec2{}) return fail(other(UserText("The spline has no direction at that end.")));

    std::optional<double> best;
    const Segment ray = Segment::line(from, from + dir * kRunOut);
    for (const Segment& edge : edges) {
        for (Vec2 q : intersect::intersect_segments_ext(ray, edge, false)) {
            // `dir` has unit length, so the projection is the distance from the end to the hit,
            // which `extended` takes below. Hits within 1e-9 are left out, as the end already
            // touches that edge.
            const double key = (q - from).dot(dir);
            if (key > 1e-9 && (!best || key < *best)) best = key;
        }
    }
    if (!best) return fail(other(UserText("Object does not intersect an edge.")));
    auto longer = spline.extended(at_end, *best);
    if (!longer) return fail(other(UserText("Cannot extend that spline.")));
    return EntityKind{std::move(*longer)};
}

// Gives the curve on which tangent points are searched, or none for kinds this search does not
// handle, lines of no length and invalid splines. Arcs and elliptical arcs stand in as their whole
// circle or ellipse, so a tangent point may fall outside the drawn part; `fillet_keeps_start` then
// decides which end is lengthened to it.
std::optional<zendral_geom::fillet::TanCurve> tan_curve(const EntityKind& kind) {
    using zendral_geom::fillet::TanCurve;
    if (const auto* l = kind.get<zendral_model::Line>()) {
        if (l->a.xy().dist(l->b.xy()) <= 1e-12) return std::nullopt;
        return TanCurve{TanCurve::Line{l->a.xy(), l->b.xy()}};
    }
    if (const auto* c = kind.get<zendral_model::Circle>())
        return TanCurve{TanCurve::Circle{c->center.xy(), std::fabs(c->radius)}};
    if (const auto* a = kind.get<zendral_model::Arc>())
        return TanCurve{TanCurve::Circle{a->center.xy(), std::fabs(a->radius)}};
    if (const auto* e = kind.get<zendral_model::Ellipse>())
        return TanCurve{zendral_geom::Ellipse{e->center.xy(), e->major.xy(), e->ratio, 0.0, kTau}};
    if (const auto* s = kind.get<Spline>(); s && s->is_valid()) return TanCurve{*s};
    return std::nullopt;
}

// Tells whether the piece from the start to `at` stays (true) or the one from `at` to the end. On
// the arc the pick decides: with start 0, sweep 3 and `at` 2, a pick at 1 keeps the start and a
// pick at 2.5 keeps the end.
bool fillet_keeps_start(double start, double sweep, double end, double at, double picked) {
    const double f = norm_angle(at - start);
    const double on_bound = sweep <= 1e-9 ? kTau + 1e-12 : sweep + 1e-12;
    if (f <= on_bound || kTau - f < 1e-12) {
        const double from_start = norm_angle(picked - start);
        const double bound = f <= 1e-9 ? kTau + 1e-12 : f + 1e-12;
        return from_start <= bound || kTau - from_start < 1e-12;
    }
    // Beyond the arc: lengthened at the end it lies nearer to.
    double past_end = norm_angle(at - end);
    double before_start = norm_angle(start - at);
    if (past_end <= 1e-9) past_end = kTau;
    if (before_start <= 1e-9) before_start = kTau;
    return past_end <= before_start;
}

// Curves without ends stay whole, as the fillet has no end to shorten. Ellipses and splines are
// cut by `param`, the tangent point's place on the curve; other kinds go to `trim_for_fillet`,
// which works from the point `t` instead.
FilletCut fillet_trim(const EntityKind& kind, Vec2 pick, double param, Vec2 t) {
    if (const auto* e = kind.get<zendral_model::Ellipse>()) {
        if (is_full(*e)) return Unchanged{};
        return fillet_elliptical_arc(*e, pick, param);
    }
    if (const auto* s = kind.get<Spline>()) {
        if (s->closed) return Unchanged{};
        return fillet_open_spline(*s, pick, param);
    }
    return trim_for_fillet(kind, pick, t);
}

EngineResult<CurveFillet> fillet_curvy(const EntityKind& first, const EntityKind& second, Vec2 p1,
                                       Vec2 p2, double r) {
    const auto a = tan_curve(first);
    const auto b = tan_curve(second);
    if (!a || !b) return fail(other(fillet_kinds()));
    const Vec2 picks[] = {p1, p2};
    std::optional<zendral_geom::fillet::CornerFit> best;
    double best_score = 0.0;
    for (const auto& fit : zendral_geom::fillet::tangent_circles(*a, *b, picks, r)) {
        // Several circles can touch both curves, so the one whose tangent points lie closest to
        // the two picks is taken: distances 1 and 2 (sum 3) beat 0 and 4. On a tie the first one
        // found stays.
        const double score = fit.point_a.dist(p1) + fit.point_b.dist(p2);
        // A NaN score kept as the first best would never be replaced, because every comparison
        // with it is false.
        if (!std::isfinite(score)) continue;
        if (!best || score < best_score) {
            best = fit;
            best_score = score;
        }
    }
    if (!best)
        return fail(other(r > 0.0 ? UserText("No fillet of that radius fits these objects.")
                                  : UserText("The objects do not intersect.")));
    std::optional<zendral_geom::Circle> circle;
    // With radius 0 the two curves are only brought to a common corner, so no circle is handed on
    // and the optional stays empty.
    if (r > 0.0) circle = zendral_geom::Circle{best->center, std::fabs(r)};
    return assemble_fillet(fillet_trim(first, p1, best->param_a, best->point_a),
                           fillet_trim(second, p2, best->param_b, best->point_b), circle,
                           best->point_a, best->point_b);
}

} // namespace zendral_engine::cmd::objectedit::curve_edits
