// The merging steps of duplicate removal: collinear lines, circles and arcs
// on one circle, and the redundant vertices of lightweight polylines. Lines
// and circles are grouped by sorting, never by comparing every pair, so that
// a space of a million lines is cleaned in one pass of sorts.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "work.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::overkill::detail {

using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::EntityKind;

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// ---- collinear lines ----

// The half-turn window of line directions: a line and the same line drawn
// the other way round get one angle. It starts at an odd angle so that no
// common direction (0, 90°, 45°) lies on its edge, where tiny differences
// would put two equal directions half a turn apart.
constexpr double kWindowLow = -1.234567;
constexpr double kWindowHigh = 1.9070256535897931; // kWindowLow + π

struct LineRec {
    Vec2 dir;   // unit, turned into the window
    Vec2 start; // as drawn
    Vec2 end;
    std::size_t cand = 0;
    double angle = 0.0;
    double z = 0.0; // the start's elevation
    double length = 0.0;
    std::uint32_t prop = 0;
};

std::vector<LineRec> ok_line_records(const Work& work) {
    std::vector<LineRec> recs;
    for (std::size_t i = 0; i < work.cands.size(); ++i) {
        if (!work.live(i)) continue;
        const auto* l = work.cands[i].kind().get<zendral_model::Line>();
        if (l == nullptr) continue;
        if (!std::isfinite(l->a.x) || !std::isfinite(l->a.y) || !std::isfinite(l->a.z) ||
            !std::isfinite(l->b.x) || !std::isfinite(l->b.y) || !std::isfinite(l->b.z))
            continue;
        if (!(std::abs(l->b.z - l->a.z) <= work.w)) continue;
        const Vec2 start = l->a.xy();
        const Vec2 end = l->b.xy();
        const Vec2 d = end - start;
        const double length = std::hypot(d.x, d.y);
        if (!(length > work.w) || !std::isfinite(length)) continue;
        LineRec r;
        r.dir = Vec2{d.x / length, d.y / length};
        r.angle = std::atan2(r.dir.y, r.dir.x);
        if (r.angle < kWindowLow) {
            r.angle += std::numbers::pi;
            r.dir = Vec2{-r.dir.x, -r.dir.y};
        } else if (r.angle >= kWindowHigh) {
            r.angle -= std::numbers::pi;
            r.dir = Vec2{-r.dir.x, -r.dir.y};
        }
        r.start = start;
        r.end = end;
        r.cand = i;
        r.z = l->a.z;
        r.length = length;
        r.prop = work.cands[i].prop;
        recs.push_back(r);
    }
    return recs;
}

double ok_dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

struct Interval {
    double lo = 0.0;
    double hi = 0.0;
    std::size_t cand = 0;
    const LineRec* rec = nullptr;
};

// A grown survivor as a line on the reference, in the direction it was drawn.
void ok_finish_line(Work& work, const LineRec& ref, const Interval& s) {
    const Vec2 p_lo = ref.start + ref.dir * s.lo;
    const Vec2 p_hi = ref.start + ref.dir * s.hi;
    const bool backwards = ok_dot(s.rec->end - s.rec->start, ref.dir) < 0.0;
    const Vec2 a = backwards ? p_hi : p_lo;
    const Vec2 b = backwards ? p_lo : p_hi;
    const auto* old = work.cands[s.cand].kind().get<zendral_model::Line>();
    work.replaced.insert_or_assign(
        s.cand, EntityKind{zendral_model::Line{{a.x, a.y, old->a.z}, {b.x, b.y, old->b.z}}});
}

// One group of lines on (nearly) one line: measured along its longest line,
// swept from the lowest start up.
void ok_collinear(Work& work, const std::vector<LineRec>& recs,
                  const std::vector<std::size_t>& group) {
    const double w = work.w;
    std::size_t r = group.front();
    for (std::size_t k : group)
        if (total_key(recs[k].length) >= total_key(recs[r].length)) r = k;
    const LineRec& ref = recs[r];
    const Vec2 n{-ref.dir.y, ref.dir.x};

    std::vector<Interval> intervals;
    for (std::size_t k : group) {
        const LineRec& q = recs[k];
        if (!(std::abs(ok_dot(n, q.start - ref.start)) <= w) ||
            !(std::abs(ok_dot(n, q.end - ref.start)) <= w) || !(std::abs(q.z - ref.z) <= w))
            continue;
        const double ts = ok_dot(ref.dir, q.start - ref.start);
        const double te = ok_dot(ref.dir, q.end - ref.start);
        intervals.push_back({std::min(ts, te), std::max(ts, te), q.cand, &q});
    }
    if (intervals.size() < 2) return;
    std::stable_sort(intervals.begin(), intervals.end(), [](const Interval& a, const Interval& b) {
        const auto ka = total_key(a.lo), kb = total_key(b.lo);
        return ka != kb ? ka < kb : a.cand < b.cand;
    });

    Interval survivor = intervals.front();
    bool grown = false;
    for (std::size_t k = 1; k < intervals.size(); ++k) {
        const Interval& next = intervals[k];
        bool combine = false;
        if (next.hi <= survivor.hi + w) {
            combine = true; // it lies within
        } else if (next.lo < survivor.hi - w) {
            combine = work.opts.partialOverlap;
        } else if (next.lo <= survivor.hi + w) {
            combine = work.opts.endToEnd;
        }
        if (combine) {
            if (next.hi > survivor.hi) {
                survivor.hi = next.hi;
                grown = true;
            }
            work.removed[next.cand] = 1;
            ++work.report.overlapping;
        } else {
            if (grown) ok_finish_line(work, ref, survivor);
            survivor = next;
            grown = false;
        }
    }
    if (grown) ok_finish_line(work, ref, survivor);
}

// Lines of one direction run, grouped by their offset from the run's first.
void ok_same_direction(Work& work, const std::vector<LineRec>& recs,
                       const std::vector<std::size_t>& run) {
    const LineRec& first = recs[run.front()];
    std::vector<std::pair<double, std::size_t>> offsets;
    offsets.reserve(run.size());
    for (std::size_t k : run) {
        const LineRec& q = recs[k];
        offsets.emplace_back((q.start.y - first.start.y) * q.dir.x -
                                 (q.start.x - first.start.x) * q.dir.y,
                             k);
    }
    std::stable_sort(offsets.begin(), offsets.end(), [](const auto& a, const auto& b) {
        return total_key(a.first) < total_key(b.first);
    });
    std::vector<std::size_t> group;
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        if (k > 0 && !(offsets[k].first - offsets[k - 1].first <= 2.0 * work.w)) {
            if (group.size() > 1) ok_collinear(work, recs, group);
            group.clear();
        }
        group.push_back(offsets[k].second);
    }
    if (group.size() > 1) ok_collinear(work, recs, group);
}

// ---- circles and arcs ----

// The remainder of x by a full turn in [0, 2π); 0 for a non-finite x.
double ok_norm(double x) {
    if (!std::isfinite(x)) return 0.0;
    double r = std::fmod(x, kTwoPi);
    if (r < 0.0) r += kTwoPi;
    if (r >= kTwoPi) r = 0.0;
    return r;
}

struct CircleKey {
    std::uint32_t prop = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t radius = 0;
    std::int64_t z = 0;
    friend auto operator<=>(const CircleKey&, const CircleKey&) = default;
};

struct ArcSpan {
    double lo = 0.0;
    double hi = 0.0;
    std::size_t cand = 0;
    bool grown = false;
};

void ok_finish_arc(Work& work, const ArcSpan& span, double tolerance) {
    const auto* old = work.cands[span.cand].kind().get<zendral_model::Arc>();
    if (span.hi - span.lo >= kTwoPi - tolerance) {
        work.replaced.insert_or_assign(span.cand,
                                       EntityKind{zendral_model::Circle{old->center, old->radius}});
    } else {
        work.replaced.insert_or_assign(
            span.cand, EntityKind{zendral_model::Arc{old->center, old->radius, ok_norm(span.lo),
                                                     ok_norm(span.hi)}});
    }
}

// One group of circles and arcs with one centre and radius.
void ok_one_circle(Work& work, const std::vector<std::size_t>& members) {
    const auto circle_of = [&](std::size_t i) {
        return work.cands[i].kind().get<zendral_model::Circle>();
    };
    const auto kept = std::find_if(members.begin(), members.end(),
                                   [&](std::size_t i) { return circle_of(i) != nullptr; });
    if (kept != members.end()) {
        for (std::size_t i : members) {
            if (i == *kept) continue;
            work.removed[i] = 1;
            ++(circle_of(i) ? work.report.duplicates : work.report.overlapping);
        }
        return;
    }

    std::vector<ArcSpan> spans;
    spans.reserve(members.size());
    double radius = 0.0;
    for (std::size_t i : members) {
        const auto* a = work.cands[i].kind().get<zendral_model::Arc>();
        const double lo = ok_norm(a->start);
        double sweep = ok_norm(a->end - a->start);
        if (sweep <= 1e-9) sweep = kTwoPi; // ends that coincide: a full turn
        spans.push_back({lo, lo + sweep, i, false});
        radius = a->radius;
    }
    const double tol = std::min(work.w / radius, 1.0);
    std::stable_sort(spans.begin(), spans.end(), [](const ArcSpan& a, const ArcSpan& b) {
        const auto ka = total_key(a.lo), kb = total_key(b.lo);
        return ka != kb ? ka < kb : a.cand < b.cand;
    });

    const auto absorb = [&](ArcSpan& into, const ArcSpan& next, bool allowed) {
        if (!allowed) return false;
        into.hi = next.hi;
        into.grown = true;
        work.removed[next.cand] = 1;
        ++work.report.overlapping;
        return true;
    };
    std::vector<ArcSpan> list{spans.front()};
    for (std::size_t k = 1; k < spans.size(); ++k) {
        const ArcSpan& next = spans[k];
        ArcSpan& last = list.back();
        bool taken = false;
        if (next.hi <= last.hi + tol) {
            work.removed[next.cand] = 1;
            ++work.report.overlapping;
            taken = true;
        } else if (next.lo < last.hi - tol) {
            taken = absorb(last, next, work.opts.partialOverlap);
        } else if (next.lo <= last.hi + tol) {
            taken = absorb(last, next, work.opts.endToEnd);
        }
        if (!taken) list.push_back(next);
    }

    // Across the zero angle: the first arc may continue the last one.
    if (list.size() >= 2) {
        const ArcSpan first = list.front();
        ArcSpan& last = list.back();
        const double e = last.hi - kTwoPi;
        bool combine = false;
        if (first.hi <= e + tol) {
            combine = true;
        } else if (first.lo < e - tol) {
            combine = work.opts.partialOverlap;
        } else if (first.lo <= e + tol) {
            combine = work.opts.endToEnd;
        }
        if (combine) {
            work.removed[first.cand] = 1;
            ++work.report.overlapping;
            if (first.hi > e + tol) {
                last.hi = first.hi + kTwoPi;
                last.grown = true;
            }
            list.erase(list.begin());
        }
    }
    for (const ArcSpan& span : list)
        if (span.grown) ok_finish_arc(work, span, tol);
}

// ---- polylines ----

double ok_distance(Vec2 a, Vec2 b) { return std::hypot(b.x - a.x, b.y - a.y); }

bool ok_plain(const PolyVertex& v) {
    return v.bulge == 0.0 && v.start_width == 0.0 && v.end_width == 0.0;
}

// Whether b can go from the straight run a, b, c.
bool ok_on_run(const PolyVertex& a, const PolyVertex& b, const PolyVertex& c, double w) {
    const Vec2 ac = c.p - a.p;
    const Vec2 ab = b.p - a.p;
    const double span = std::hypot(ac.x, ac.y);
    if (!(span > w)) return false;
    if (!(std::abs(ac.x * ab.y - ac.y * ab.x) / span <= w)) return false;
    if (!(ok_dot(ab, ac) > 0.0) || !(ok_dot(c.p - b.p, ac) > 0.0)) return false;
    return ok_plain(a) && ok_plain(b);
}

} // namespace

void merge_lines(Work& work) {
    std::vector<LineRec> recs = ok_line_records(work);
    if (recs.size() < 2) return;
    double shortest = recs.front().length;
    for (const LineRec& r : recs) shortest = std::min(shortest, r.length);
    const double dir_tol = std::min(0.01, std::max(1e-12, 2.0 * work.w / shortest));

    // Sorted by property and angle, equal ones in record order: the keys sit
    // side by side, so that the sort does not chase the records.
    struct Order {
        std::int64_t angle;
        std::uint32_t prop;
        std::uint32_t rec;
    };
    std::vector<Order> order(recs.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = {total_key(recs[i].angle), recs[i].prop, static_cast<std::uint32_t>(i)};
    std::sort(order.begin(), order.end(), [](const Order& a, const Order& b) {
        if (a.prop != b.prop) return a.prop < b.prop;
        if (a.angle != b.angle) return a.angle < b.angle;
        return a.rec < b.rec;
    });
    // Runs of one property in which each angle follows the one before within
    // the tolerance (chained, so a run's ends may differ by more).
    std::vector<std::size_t> run;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k > 0) {
            const LineRec& prev = recs[order[k - 1].rec];
            const LineRec& cur = recs[order[k].rec];
            if (cur.prop != prev.prop || !(cur.angle - prev.angle <= dir_tol)) {
                if (run.size() > 1) ok_same_direction(work, recs, run);
                run.clear();
            }
        }
        run.push_back(order[k].rec);
    }
    if (run.size() > 1) ok_same_direction(work, recs, run);
}

void merge_circles(Work& work) {
    const double s = work.step;
    constexpr double kLimit = 1e15;
    std::vector<std::pair<CircleKey, std::size_t>> keyed;
    for (std::size_t i = 0; i < work.cands.size(); ++i) {
        if (!work.live(i)) continue;
        const EntityKind& kind = work.cands[i].kind();
        zendral_model::Vec3 c;
        double radius = 0.0;
        if (const auto* circle = kind.get<zendral_model::Circle>()) {
            c = circle->center;
            radius = circle->radius;
        } else if (const auto* arc = kind.get<zendral_model::Arc>()) {
            c = arc->center;
            radius = arc->radius;
        } else {
            continue;
        }
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) ||
            !std::isfinite(radius) || !(radius > work.w))
            continue;
        // Too far out for the key's grid: left alone.
        if (!(std::abs(c.x / s) <= kLimit) || !(std::abs(c.y / s) <= kLimit) ||
            !(radius / s <= kLimit) || !(std::abs(c.z / s) <= kLimit))
            continue;
        keyed.push_back({CircleKey{work.cands[i].prop, std::llround(c.x / s), std::llround(c.y / s),
                                   std::llround(radius / s), std::llround(c.z / s)},
                         i});
    }
    // Sorting by key gathers each group, its members in candidate order, and
    // visits the groups in ascending key order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::size_t> members;
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        if (k > 0 && keyed[k].first != keyed[k - 1].first) {
            if (members.size() > 1) ok_one_circle(work, members);
            members.clear();
        }
        members.push_back(keyed[k].second);
    }
    if (members.size() > 1) ok_one_circle(work, members);
}

void reduce_polylines(Work& work) {
    const double w = work.w;
    for (std::size_t i = 0; i < work.cands.size(); ++i) {
        if (!work.live(i)) continue;
        const auto* pl = work.cands[i].kind().get<zendral_model::LwPolyline>();
        if (pl == nullptr) continue;
        const std::vector<PolyVertex>& v = pl->vertices;
        const std::size_t least = pl->closed ? 3 : 2;
        if (v.size() <= least) continue;
        std::size_t count = v.size();

        // Vertices on their successor: the first of them takes over the
        // segment that leaves the last. Kept in one pass, never by erasing
        // from the middle, so that a long run of repeats costs no more than
        // the list.
        std::vector<PolyVertex> once;
        once.reserve(v.size());
        once.push_back(v.front());
        for (std::size_t k = 1; k < v.size(); ++k) {
            if (count > least && ok_distance(once.back().p, v[k].p) <= w) {
                once.back().bulge = v[k].bulge;
                once.back().end_width = v[k].end_width;
                --count;
                continue;
            }
            once.push_back(v[k]);
        }
        if (pl->closed && count > least && once.size() >= 2 &&
            ok_distance(once.back().p, once.front().p) <= w) {
            once.pop_back();
            --count;
        }

        // Vertices on the straight run through their neighbours; the seam of
        // a closed polyline is not looked at.
        std::vector<PolyVertex> kept;
        kept.reserve(once.size());
        kept.push_back(once.front());
        if (once.size() >= 2) {
            PolyVertex middle = once[1];
            for (std::size_t k = 2; k < once.size(); ++k) {
                if (count > least && ok_on_run(kept.back(), middle, once[k], w)) {
                    --count;
                } else {
                    kept.push_back(middle);
                }
                middle = once[k];
            }
            kept.push_back(middle);
        }

        const std::size_t dropped = v.size() - kept.size();
        if (dropped == 0) continue;
        zendral_model::LwPolyline reduced = *pl;
        reduced.vertices = std::move(kept);
        work.replaced.insert_or_assign(i, EntityKind{std::move(reduced)});
        work.report.segments += dropped;
    }
}

} // namespace zendral_engine::cmd::overkill::detail
