/*
 * Finds the circles of a given radius that touch two curves. Such a centre lies at that distance
 * from both, so it is a crossing of the two offset curves. tangent_circles fixes a search region
 * and parameter ranges, samples the offsets into runs of points, crosses the runs as polylines,
 * and refines the resulting parameter pairs with Newton's method on the exact offsets. Candidates
 * are bare parameters, so refinement must use the same signed distances as the sampling. A radius
 * of zero looks for crossings of the curves themselves.
 */
#include "zendral_geom/fillet.hpp"

#include "zendral_base/overloaded.hpp"
#include <algorithm>
#include <cmath>

namespace zendral_geom::fillet {

using zendral_base::Overloaded;
namespace {

// Below this a denominator counts as zero.
constexpr double kTinyDen = 1e-300;

// Segments per chunk when crossings are pre-filtered by boxes.
constexpr std::size_t kChunk = 16;
// A pair of runs stops adding candidates past this many.
constexpr std::size_t kMaxCandidates = 512;
// tangent_circles returns as soon as it has this many distinct fits.
constexpr std::size_t kMaxFits = 64;
// Running out of steps is no failure in itself: the last parameters are returned and the caller's
// distance test decides.
constexpr int kNewtonSteps = 40;

// The derivative of the point with respect to the parameter.
Vec2 tangent_at(const TanCurve& c, double t) {
    return std::visit(Overloaded{
                          [](const TanCurve::Line& l) { return l.b - l.a; },
                          [&](const TanCurve::Circle& ci) {
                              return Vec2{-std::sin(t), std::cos(t)} * ci.radius;
                          },
                          [&](const Ellipse& e) { return e.derivative(t); },
                          [&](const Spline& s) { return s.derivative(t); },
                      },
                      c.shape);
}

// The box the curve occupies, for sizing the search region.
Bounds2 curve_box(const TanCurve& c) {
    return std::visit(Overloaded{
                          [](const TanCurve::Line& l) {
                              const Vec2 pts[] = {l.a, l.b};
                              return Bounds2::from_points(pts);
                          },
                          [](const TanCurve::Circle& ci) {
                              const Vec2 r{ci.radius, ci.radius};
                              const Vec2 pts[] = {ci.center - r, ci.center + r};
                              return Bounds2::from_points(pts);
                          },
                          [](const Ellipse& e) {
                              // The stored start and end are ignored here, in line with range(),
                              // which searches a full turn.
                              Ellipse whole = e;
                              whole.start = 0.0;
                              whole.end = kTau;
                              return whole.bounds();
                          },
                          [](const Spline& s) { return Bounds2::from_points(s.control); },
                      },
                      c.shape);
}

// The offset of a line is straight, so one interval is exact. Circles and ellipses get half-degree
// steps. A spline with 10 control points would get 160 intervals and is raised to 256, while one
// with 100 gets 1600.
std::size_t interval_count(const TanCurve& c) {
    return std::visit(Overloaded{
                          [](const TanCurve::Line&) -> std::size_t { return 1; },
                          [](const TanCurve::Circle&) -> std::size_t { return 720; },
                          [](const Ellipse&) -> std::size_t { return 720; },
                          [](const Spline& s) {
                              return std::clamp<std::size_t>(16 * s.control.size(), 256, 2048);
                          },
                      },
                      c.shape);
}

// `first` is the index of the chunk's first point in its run; scan_pair derives the chunk's end
// from it with the same kChunk.
struct ChunkBox {
    std::size_t first = 0;
    Bounds2 box;
};

// Boxes over every 16 segments of a run, grown a little so that crossings
// exactly on a box edge are not lost.
std::vector<ChunkBox> chunk_boxes(const SampleRun& run) {
    std::vector<ChunkBox> chunks;
    if (run.size() < 2) return chunks;
    for (std::size_t first = 0; first + 1 < run.size(); first += kChunk) {
        // Neighbouring chunks share a point so that no segment falls between them. A run of 40
        // points gives chunks starting at 0, 16 and 32, the last covering points 32 to 39.
        const std::size_t last = std::min(first + kChunk, run.size() - 1);
        Bounds2 box;
        for (std::size_t i = first; i <= last; ++i) box.add(run[i].second);
        if (!box.is_empty()) {
            box.min -= Vec2{1e-9, 1e-9};
            box.max += Vec2{1e-9, 1e-9};
        }
        chunks.push_back({first, box});
    }
    return chunks;
}

bool boxes_overlap(const Bounds2& a, const Bounds2& b) {
    return !a.is_empty() && !b.is_empty() && a.min.x <= b.max.x && b.min.x <= a.max.x &&
           a.min.y <= b.max.y && b.min.y <= a.max.y;
}

// The slack keeps crossings at a joint between segments from being lost to rounding. Both segments
// may then report the same crossing, which tangent_circles removes as a duplicate.
bool within_segment(double s) {
    return s >= -1e-9 && s <= 1.000000001;
}

// Scans one pair of runs; false when the candidate limit stopped the scan.
bool scan_pair(const SampleRun& ra, const std::vector<ChunkBox>& ca, const SampleRun& rb,
               const std::vector<ChunkBox>& cb, std::vector<Candidate>& out) {
    for (const ChunkBox& ka : ca) {
        for (const ChunkBox& kb : cb) {
            if (!boxes_overlap(ka.box, kb.box)) continue;
            // An exclusive bound on segment starts, since segment i also reads point i + 1.
            const std::size_t end_a = std::min(ka.first + kChunk, ra.size() - 1);
            const std::size_t end_b = std::min(kb.first + kChunk, rb.size() - 1);
            for (std::size_t i = ka.first; i < end_a; ++i) {
                const auto& [ta0, p0] = ra[i];
                const auto& [ta1, p1] = ra[i + 1];
                const Vec2 da = p1 - p0;
                for (std::size_t j = kb.first; j < end_b; ++j) {
                    const auto& [tb0, q0] = rb[j];
                    const auto& [tb1, q1] = rb[j + 1];
                    const Vec2 db = q1 - q0;
                    const Vec2 w = q0 - p0;
                    const double den = da.cross(db);
                    if (std::abs(den) <= kTinyDen) continue; // parallel
                    // Solves p0 + s·da = q0 + u·db. With p0 = (0,0), da = (2,0), q0 = (1,−1) and
                    // db = (0,2), den is 4 and both s and u are 0.5, which is the point (1,0).
                    const double s = w.cross(db) / den;
                    const double u = w.cross(da) / den;
                    if (!within_segment(s) || !within_segment(u)) continue;
                    // Tested before the append, so the candidate that finds the list full is still
                    // stored and the list can reach 513. The list is shared by all pairs of runs,
                    // so after that a further pair adds at most one.
                    const bool full = out.size() >= kMaxCandidates;
                    // Interpolates the curve parameters between the samples. Clamping removes the
                    // slack again, so a candidate stays inside its sample interval.
                    out.emplace_back(ta0 + std::clamp(s, 0.0, 1.0) * (ta1 - ta0),
                                     tb0 + std::clamp(u, 0.0, 1.0) * (tb1 - tb0));
                    if (full) return false;
                }
            }
        }
    }
    return true;
}

// The parameter kept inside a bounded curve's interval.
double keep_in(double t, const ParamRange& r) {
    return r.bounded ? std::clamp(t, r.t0, r.t1) : t;
}

// The derivative of the offset curve by central differences; none when a
// neighbouring offset does not exist or the step collapses at a bound.
std::optional<Vec2> offset_slope(const TanCurve& c, double t, double d, double h,
                                 const ParamRange& r) {
    const double lo = keep_in(t - h, r);
    const double hi = keep_in(t + h, r);
    // At the end of a bounded curve one side is clamped and this becomes a one-sided difference,
    // which is why the slope is divided by the real distance hi − lo and not by 2h.
    if (!(hi - lo > 0.0)) return std::nullopt;
    const auto p_lo = c.offset(lo, d);
    const auto p_hi = c.offset(hi, d);
    if (!p_lo || !p_hi) return std::nullopt;
    return (*p_hi - *p_lo) / (hi - lo);
}

// Parameter steps for the slopes of each curve, then three distances: `length` accepts a fit, the
// much smaller `converge` ends Newton early, and the larger `duplicate` merges repeated fits.
struct Tolerances {
    double h_a = 0.0;
    double h_b = 0.0;
    double length = 0.0;
    double converge = 0.0;
    double duplicate = 0.0;
};

// Newton's method on (tA, tB) so that the two offsets meet. Returns the
// refined parameters, or none when the candidate has to be dropped.
std::optional<Candidate> refine(const TanCurve& a, const TanCurve& b, Candidate c, double da,
                                double db, const ParamRange& ra, const ParamRange& rb,
                                const Tolerances& tol) {
    auto [ta, tb] = c;
    for (int step = 0; step < kNewtonSteps; ++step) {
        const auto pa = a.offset(ta, da);
        const auto pb = b.offset(tb, db);
        // Newton may step to where an offset does not exist, such as a point without a tangent
        // direction; the candidate is then given up.
        if (!pa || !pb) return std::nullopt;
        const Vec2 e = *pa - *pb;
        if (e.len() <= tol.converge) break;
        const auto ja = offset_slope(a, ta, da, tol.h_a, ra);
        if (!ja) return std::nullopt;
        const auto jb = offset_slope(b, tb, db, tol.h_b, rb);
        if (!jb) return std::nullopt;
        // Zero when the offsets run parallel here. The loop then stops but keeps its parameters,
        // since offsets that merely touch may already be close enough for the caller's test.
        const double det = ja->y * jb->x - ja->x * jb->y;
        if (std::abs(det) <= kTinyDen) break;
        // Solves JA·ΔtA − JB·ΔtB = −e.
        const double step_a = (jb->y * e.x - jb->x * e.y) / det;
        // With ja = (1,0), jb = (0,1) and e = (−3,−4), det is −1 and the steps are 3 and −4. That
        // moves A by (3,0) and B by (0,−4), which closes the gap exactly for straight offsets.
        const double step_b = (ja->y * e.x - ja->x * e.y) / det;
        if (!std::isfinite(step_a) || !std::isfinite(step_b)) return std::nullopt;
        // Clamping applies to splines only, the one shape whose range is bounded. Other curves may
        // leave the sampled range: a line goes on and a circle or ellipse repeats.
        ta = keep_in(ta + step_a, ra);
        tb = keep_in(tb + step_b, rb);
    }
    return Candidate{ta, tb};
}

bool near(Vec2 p, Vec2 q, double tol) {
    return p.dist(q) <= tol;
}

} // namespace

Vec2 TanCurve::point(double t) const {
    return std::visit(Overloaded{
                          [&](const Line& l) { return l.a + (l.b - l.a) * t; },
                          [&](const Circle& c) { return Vec2::polar(c.center, c.radius, t); },
                          [&](const Ellipse& e) { return e.point_at(t); },
                          [&](const Spline& s) { return s.eval(t); },
                      },
                      shape);
}

// Gives the parameters to sample, or none for a degenerate shape. Only lines depend on the region,
// as they are treated as infinite.
std::optional<ParamRange> TanCurve::range(const Bounds2& region) const {
    return std::visit(Overloaded{
                          [&](const Line& l) -> std::optional<ParamRange> {
                              const Vec2 e = l.b - l.a;
                              const double ee = e.dot(e);
                              if (!(ee > kTinyDen) || !std::isfinite(ee)) return std::nullopt;
                              const Vec2 corners[] = {region.min,
                                                      {region.max.x, region.min.y},
                                                      {region.min.x, region.max.y},
                                                      region.max};
                              double t0 = 0.0, t1 = 0.0;
                              for (std::size_t i = 0; i < 4; ++i) {
                                  // Projects a corner onto the line, where 0 is l.a and 1 is l.b.
                                  // For a line from (0,0) to (10,0) and a region from x = −5 to
                                  // 20, the range becomes −0.5 to 2.
                                  const double t = (corners[i] - l.a).dot(e) / ee;
                                  if (!std::isfinite(t)) return std::nullopt;
                                  t0 = i == 0 ? t : std::min(t0, t);
                                  t1 = i == 0 ? t : std::max(t1, t);
                              }
                              if (!(t0 < t1)) return std::nullopt;
                              return ParamRange{t0, t1, false};
                          },
                          [](const Circle& c) -> std::optional<ParamRange> {
                              if (!(c.radius > kTinyDen) || !std::isfinite(c.radius))
                                  return std::nullopt;
                              return ParamRange{0.0, kTau, false};
                          },
                          [](const Ellipse& e) -> std::optional<ParamRange> {
                              if (!(e.major.len() > kTinyDen)) return std::nullopt;
                              if (!(e.ratio > 0.0) || !std::isfinite(e.ratio)) return std::nullopt;
                              return ParamRange{0.0, kTau, false};
                          },
                          [](const Spline& s) -> std::optional<ParamRange> {
                              if (!s.is_valid()) return std::nullopt;
                              // A spline is defined between these two knots, not over the whole
                              // knot vector. is_valid() has to come first, before the knots are
                              // indexed.
                              const double t0 = s.knots[s.degree];
                              const double t1 = s.knots[s.control.size()];
                              if (!std::isfinite(t0) || !(t0 < t1)) return std::nullopt;
                              return ParamRange{t0, t1, true};
                          },
                      },
                      shape);
}

// A positive d moves the point to the left of the direction of increasing t. On a circle that is
// towards the centre: radius 10 with d = 2 traces radius 8, and d = −2 traces radius 12. With d
// zero no tangent is needed, so points where the derivative vanishes still count.
std::optional<Vec2> TanCurve::offset(double t, double d) const {
    Vec2 p = point(t);
    if (d != 0.0) {
        const Vec2 tan = tangent_at(*this, t);
        const double len = tan.len();
        if (len <= kUnitEps) return std::nullopt;
        p += Vec2{-tan.y, tan.x} * (d / len);
    }
    if (!p.is_finite()) return std::nullopt;
    return p;
}

// Samples n + 1 evenly spaced parameters and starts a new run wherever the offset does not exist,
// so no segment bridges a gap. An isolated point forms no segment and is dropped.
std::vector<SampleRun> sample(const TanCurve& curve, double t0, double t1, double d) {
    const std::size_t n = interval_count(curve);
    std::vector<SampleRun> runs;
    SampleRun run;
    const auto close_run = [&] {
        if (run.size() >= 2) runs.push_back(std::move(run));
        // Also required after the move, which leaves the vector in an unspecified state.
        run.clear();
    };
    for (std::size_t i = 0; i <= n; ++i) {
        const double t = t0 + static_cast<double>(i) * (t1 - t0) / static_cast<double>(n);
        if (const auto p = curve.offset(t, d)) {
            run.emplace_back(t, *p);
        } else {
            close_run();
        }
    }
    // The last run has no gap after it to close it.
    close_run();
    return runs;
}

std::vector<Candidate> crossings(const std::vector<SampleRun>& runs_a,
                                 const std::vector<SampleRun>& runs_b) {
    std::vector<Candidate> out;
    // Boxes for the second curve are built once and reused for each run of the first. chunks_b[k]
    // must stay in step with runs_b[k].
    std::vector<std::vector<ChunkBox>> chunks_b;
    chunks_b.reserve(runs_b.size());
    for (const SampleRun& rb : runs_b) chunks_b.push_back(chunk_boxes(rb));
    for (const SampleRun& ra : runs_a) {
        const auto chunks_a = chunk_boxes(ra);
        for (std::size_t k = 0; k < runs_b.size(); ++k) {
            scan_pair(ra, chunks_a, runs_b[k], chunks_b[k], out);
        }
    }
    return out;
}

// Returns fits in the order found, grouped by side combination. The list is empty for a negative
// or non-finite radius, an unusable box or a degenerate curve.
std::vector<CornerFit> tangent_circles(const TanCurve& a, const TanCurve& b,
                                       std::span<const Vec2> picks, double radius) {
    std::vector<CornerFit> fits;
    if (!std::isfinite(radius) || radius < 0.0) return fits;
    if (radius == 0.0) radius = 0.0; // negative zero behaves as zero

    // The picks only enlarge the search region; they neither filter nor sort the fits, so choosing
    // among them is up to the caller.
    Bounds2 box = Bounds2::from_points(picks);
    box.merge(curve_box(a));
    box.merge(curve_box(b));
    if (box.is_empty() || !std::isfinite(box.width()) || !std::isfinite(box.height())) return fits;

    // The region reaches a quarter of the drawing's size plus room for the
    // circle beyond the curves' own boxes.
    const double size = std::max({box.width(), box.height(), radius});
    Bounds2 region = box;
    // A size of 100 with radius 10 grows the box by 25 + 20 = 45 on each side. The circle's
    // diameter is included because a fit can lie wholly outside the boxes.
    const double grow = std::max(size, 1e-9) * 0.25 + 2.0 * radius;
    region.min -= Vec2{grow, grow};
    region.max += Vec2{grow, grow};

    const auto range_a = a.range(region);
    const auto range_b = b.range(region);
    if (!range_a || !range_b) return fits;

    Tolerances tol;
    tol.h_a = std::max((range_a->t1 - range_a->t0) * 1e-7, 1e-12);
    tol.h_b = std::max((range_b->t1 - range_b->t0) * 1e-7, 1e-12);
    // For a size of 100 this accepts gaps up to 1e-7, stops Newton at 1e-13 and merges fits within
    // 1e-4. Sizes below 1 are treated as 1.
    tol.length = std::max(size, 1.0) * 1e-9;
    tol.converge = tol.length * 1e-6;
    tol.duplicate = tol.length * 1000.0;

    // The centre may lie on either side of each curve, which makes four sign combinations. At
    // radius zero they would all repeat the same crossings, so one pass is enough.
    static constexpr std::pair<double, double> kSides[] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    static constexpr std::pair<double, double> kOnCurve[] = {{0, 0}};
    const std::span<const std::pair<double, double>> sides =
        radius > 0.0 ? std::span<const std::pair<double, double>>(kSides)
                     : std::span<const std::pair<double, double>>(kOnCurve);

    for (const auto& [side_a, side_b] : sides) {
        const double da = side_a * radius;
        const double db = side_b * radius;
        const auto runs_a = sample(a, range_a->t0, range_a->t1, da);
        const auto runs_b = sample(b, range_b->t0, range_b->t1, db);
        for (const Candidate& c : crossings(runs_a, runs_b)) {
            const auto refined = refine(a, b, c, da, db, *range_a, *range_b, tol);
            if (!refined) continue;
            const auto [ta, tb] = *refined;
            if (!std::isfinite(ta) || !std::isfinite(tb)) continue;
            const auto pa = a.offset(ta, da);
            const auto pb = b.offset(tb, db);
            // Refinement can end without converging, so the offsets are evaluated again and must
            // really meet.
            if (!pa || !pb || !(pa->dist(*pb) <= tol.length)) continue;

            const CornerFit fit{a.point(ta), b.point(tb), *pa, ta, tb};
            // The centre and both touching points must agree. Circles that share a centre but
            // touch a curve at different places remain separate fits.
            const bool duplicate = std::any_of(fits.begin(), fits.end(), [&](const CornerFit& f) {
                return near(f.center, fit.center, tol.duplicate) &&
                       near(f.point_a, fit.point_a, tol.duplicate) &&
                       near(f.point_b, fit.point_b, tol.duplicate);
            });
            if (!duplicate) fits.push_back(fit);
            if (fits.size() >= kMaxFits) return fits;
        }
    }
    return fits;
}

} // namespace zendral_geom::fillet
