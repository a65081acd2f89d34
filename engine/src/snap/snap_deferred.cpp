// Deferred tangent and perpendicular snaps: the line that satisfies two
// point arguments when one or both are curves waiting for the other end.
#include <cmath>

#include "zendral_engine/snap/snap.hpp"

namespace zendral_engine::snap {

namespace {

using zendral_geom::Circle;

bool finite(Vec2 p) {
    return p.is_finite();
}

// Applied to the results of unit(): a zero or non-finite vector gives no direction, and the
// callers then offer no candidate.
bool unusable(Vec2 u) {
    return !finite(u) || (u.x == 0.0 && u.y == 0.0);
}

// The foot of q on the infinite line through a and b.
Vec2 foot(Vec2 a, Vec2 b, Vec2 q) {
    const Vec2 ab = b - a;
    const double l2 = ab.dot(ab);
    // s is not clamped, so the foot may lie beyond the segment: for (0,0)–(4,0) and q = (6,3) it
    // is 24 / 16 = 1.5, giving (6,0). When a and b coincide the foot is a.
    const double s = l2 <= 1e-18 ? 0.0 : (q - a).dot(ab) / l2;
    return a + ab * s;
}

const DeferredCircle* as_circle(const DeferredSnap& d) {
    return std::get_if<DeferredCircle>(&d.curve);
}
const DeferredSegment* as_line(const DeferredSnap& d) {
    return std::get_if<DeferredSegment>(&d.curve);
}

std::vector<EndPair> swapped(std::vector<EndPair> pairs) {
    for (EndPair& p : pairs) std::swap(p.first, p.second);
    return pairs;
}

// The candidate ends on a deferred curve for the line to the plain point m.
std::vector<Vec2> ends_to_point(const DeferredSnap& a, Vec2 m) {
    std::vector<Vec2> out;
    if (a.snap == kPerpendicular) {
        if (const DeferredSegment* l = as_line(a)) {
            if (!unusable((l->end - l->start).unit())) out.push_back(foot(l->start, l->end, m));
        } else if (const DeferredCircle* c = as_circle(a)) {
            // A line that meets a circle at a right angle runs through its centre, so the
            // candidates are the near and the far crossing.
            const Vec2 u = (m - c->center).unit();
            // From the centre every radius is perpendicular, so the pick decides which circle
            // point is used.
            if (u.x == 0.0 && u.y == 0.0) {
                out.push_back(Circle{c->center, std::abs(c->radius)}.closest(a.pick));
            } else {
                out.push_back(c->center + u * c->radius);
                out.push_back(c->center - u * c->radius);
            }
        }
    } else if (a.snap == kTangent) {
        // A deferred tangent on a segment adds nothing, and the empty list becomes no result in
        // pick_best.
        if (const DeferredCircle* c = as_circle(a))
            out = Circle{c->center, std::abs(c->radius)}.tangent_points(m);
    }
    return out;
}

} // namespace

// Takes the pair whose ends lie nearest to where the user picked, by the sum of both distances;
// without pick_b only the first end counts. Pairs that are non-finite or no longer than 1e-9 are
// dropped, and the earlier pair wins a tie.
std::optional<EndPair> pick_best(std::span<const EndPair> pairs, Vec2 pick_a,
                                 std::optional<Vec2> pick_b) {
    std::optional<EndPair> best;
    double best_score = 0.0;
    for (const EndPair& pr : pairs) {
        if (!finite(pr.first) || !finite(pr.second) || !((pr.first - pr.second).len() > 1e-9))
            continue;
        double score = (pr.first - pick_a).len();
        if (pick_b) score += (pr.second - *pick_b).len();
        if (!std::isfinite(score)) continue;
        if (!best || score < best_score) best = pr, best_score = score;
    }
    return best;
}

// The two kinds of "nothing" differ. No value means this order of arguments is not handled, and
// resolve_deferred tries the other order; an empty list means the case is handled but has no
// solution, and no retry follows.
std::optional<std::vector<EndPair>> deferred_pairs(const DeferredSnap& a, const DeferredSnap& b) {
    const bool a_per = a.snap == kPerpendicular, b_per = b.snap == kPerpendicular;
    const bool a_tan = a.snap == kTangent, b_tan = b.snap == kTangent;
    std::vector<EndPair> out;
    if (a_per && as_line(a)) {
        if (!(b_per && as_line(b))) return std::nullopt;
        const DeferredSegment& l1 = *as_line(a);
        const DeferredSegment& l2 = *as_line(b);
        const Vec2 u1 = (l1.end - l1.start).unit(), u2 = (l2.end - l2.start).unit();
        if (unusable(u1) || unusable(u2)) return out;
        // Two lines share a perpendicular only when they are parallel. The cross product of the
        // unit directions is the sine of the angle between them.
        if (!(std::abs(u1.x * u2.y - u1.y * u2.x) <= 1e-9)) return out;
        // Parallel lines have endlessly many common perpendiculars, so the pick on the first line
        // fixes which one is meant.
        const Vec2 p1 = foot(l1.start, l1.end, a.pick);
        out.emplace_back(p1, foot(l2.start, l2.end, p1));
        return out;
    }
    if (a_per && as_circle(a)) {
        const DeferredCircle& c = *as_circle(a);
        // A circle with a tangent at the other end is solved in the tangent branch below, reached
        // when the arguments are exchanged.
        if (!b_per) return std::nullopt;
        if (const DeferredSegment* l = as_line(b)) {
            const Vec2 w = (l->end - l->start).unit();
            if (unusable(w)) return out;
            const Vec2 f = foot(l->start, l->end, c.center);
            // With the circle at the origin, radius 2, and the line y = 5, f is (0, 5) and d is
            // (0, 2), so the ends are (0, 2) and (0, -2). A line through the centre gives no
            // direction to f, so the line's own direction is turned a quarter instead.
            const Vec2 d = (f - c.center).len() > 1e-9 ? (f - c.center).unit() * c.radius
                                                       : Vec2{-w.y, w.x} * c.radius;
            out.emplace_back(c.center + d, f);
            out.emplace_back(c.center - d, f);
            return out;
        }
        if (const DeferredCircle* cb = as_circle(b)) {
            // A line perpendicular to both circles passes through both centres. Concentric circles
            // leave no direction and give an empty list.
            const Vec2 v = (cb->center - c.center).unit();
            if (unusable(v)) return out;
            const Vec2 a1 = c.center + v * c.radius, a2 = c.center - v * c.radius;
            const Vec2 b1 = cb->center + v * cb->radius, b2 = cb->center - v * cb->radius;
            out = {{a1, b1}, {a1, b2}, {a2, b1}, {a2, b2}};
            return out;
        }
        return std::nullopt;
    }
    if (a_tan && as_circle(a)) {
        const DeferredCircle& c = *as_circle(a);
        if (b_per) {
            if (const DeferredSegment* l = as_line(b)) {
                const Vec2 w = (l->end - l->start).unit();
                if (unusable(w)) return out;
                // A tangent at right angles to the segment touches the circle where the radius
                // runs parallel to the segment. For a horizontal segment and radius 3 at the
                // origin these are (3, 0) and (-3, 0).
                const Vec2 t1 = c.center + w * c.radius, t2 = c.center - w * c.radius;
                out.emplace_back(t1, foot(l->start, l->end, t1));
                out.emplace_back(t2, foot(l->start, l->end, t2));
                return out;
            }
            if (const DeferredCircle* cb = as_circle(b)) {
                // Being perpendicular to the second circle means passing through its centre, so
                // the tangents are drawn from that centre.
                for (Vec2 t : Circle{c.center, std::abs(c.radius)}.tangent_points(cb->center)) {
                    const Vec2 u = (t - cb->center).unit();
                    out.emplace_back(t, cb->center + u * cb->radius);
                    out.emplace_back(t, cb->center - u * cb->radius);
                }
                return out;
            }
            return std::nullopt;
        }
        if (b_tan) {
            if (const DeferredCircle* cb = as_circle(b)) {
                out = Circle{c.center, std::abs(c.radius)}.common_tangents(
                    Circle{cb->center, std::abs(cb->radius)});
                return out;
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// The pair keeps the order of the arguments, whichever order solved it.
std::optional<EndPair> resolve_deferred(const PointArg& first, const PointArg& second) {
    const Vec2* p1 = std::get_if<Vec2>(&first);
    const Vec2* p2 = std::get_if<Vec2>(&second);
    if (p1 && p2) {
        if (!finite(*p1) || !finite(*p2)) return std::nullopt;
        return EndPair{*p1, *p2};
    }
    if (p1) {
        // Recurses once at most: after the exchange the first argument is the deferred one.
        std::optional<EndPair> r = resolve_deferred(second, first);
        if (r) std::swap(r->first, r->second);
        return r;
    }
    const DeferredSnap& a = std::get<DeferredSnap>(first);
    if (p2) {
        const Vec2 m = *p2;
        if (!finite(m)) return std::nullopt;
        std::vector<EndPair> pairs;
        for (Vec2 q : ends_to_point(a, m)) pairs.emplace_back(q, m);
        return pick_best(pairs, a.pick, std::nullopt);
    }
    const DeferredSnap& b = std::get<DeferredSnap>(second);
    std::optional<std::vector<EndPair>> pairs = deferred_pairs(a, b);
    if (!pairs) {
        // The exchanged call puts b's ends first, so the pairs are swapped back before they are
        // scored against a.pick and b.pick.
        pairs = deferred_pairs(b, a);
        if (!pairs) return std::nullopt;
        pairs = swapped(std::move(*pairs));
    }
    return pick_best(*pairs, a.pick, b.pick);
}

} // namespace zendral_engine::snap
