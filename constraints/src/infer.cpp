/*
 * Proposes geometric constraints for relations that already hold, within tolerances, between
 * objects of a drawing. Handles are flattened into lists of points, lines and circles, which are
 * then compared pair by pair, and a capped sink collects the proposals. One entry point takes a
 * plain selection. The other takes objects placed among neighbours: it keeps proposals that touch
 * a placed object, then adds points lying on other objects and right angles where a line ends on
 * another. List order matters, because caps cut from the tail and the later pass expects
 * coincident proposals in front.
 */
#include "zendral_constraints/infer.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_constraints::inference {

namespace zm = zendral_model;
using zendral_geom::kPi;
using zendral_geom::kTau;
using zendral_geom::norm_angle;
using zm::ConstraintKind;
using zm::ConstraintType;
using zm::Sub;
using zm::SubKind;

namespace {

bool finite(Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

Vec2 xy(const zendral_geom::Vec3& v) {
    return {v.x, v.y};
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// An empty type list means no restriction.
bool enabled(const InferOptions& o, ConstraintType t) {
    if (o.types.empty()) return true;
    const std::string_view name = ConstraintKind{t}.name();
    return std::any_of(o.types.begin(), o.types.end(),
                       [&](const std::string& s) { return same_ignoring_case(s, name); });
}

// Infinity and NaN both give `otherwise`: std::clamp would pass NaN on and turn infinity into a
// limit.
double clamp_or(double v, double lo, double hi, double otherwise) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : otherwise;
}

Constraint proposal(ConstraintType t, std::vector<GeomRef> refs) {
    Constraint c;
    c.kind = ConstraintKind{t};
    c.refs = std::move(refs);
    return c;
}

double length(const GeoLine& l) {
    return (l.end - l.start).len();
}

// Projection parameter of p onto the segment (0 for a degenerate segment).
double project(Vec2 p, Vec2 a, Vec2 b) {
    // The result is not clamped: for a = (0, 0), b = (10, 0) and p = (15, 3) it is 1.5, which
    // tells callers that the foot lies past b.
    const Vec2 v = b - a;
    const double vv = v.dot(v);
    return vv <= 1e-18 ? 0.0 : (p - a).dot(v) / vv;
}

// Beyond an end, that end is the nearest point: from (15, 3) to the segment (0, 0)-(10, 0) the
// distance is about 5.83, not 3.
double dist_to_segment(Vec2 p, Vec2 a, Vec2 b) {
    const double t = std::clamp(project(p, a, b), 0.0, 1.0);
    return (a + (b - a) * t - p).len();
}

// The acute angle between two directions, in [0, π/2].
double acute_angle(Vec2 u, Vec2 v) {
    // The sense of a line does not count, so 170° folds to 10°. A zero vector gives 0 and would
    // look parallel to anything, which is why callers check lengths.
    double a = std::abs(std::atan2(u.cross(v), u.dot(v)));
    if (a > kPi / 2) a = kPi - a;
    return a;
}

bool near_ends(const GeoLine& a, const GeoLine& b, double tol) {
    for (const Vec2 p : {a.start, a.end})
        for (const Vec2 q : {b.start, b.end})
            if (p.dist(q) <= tol) return true;
    return false;
}

struct Tolerances {
    double dist = 0.0;
    double angle = 0.0; // radians
};

// Appends while fewer than the cap are held and the kind is enabled.
struct Sink {
    const InferOptions& options;
    std::vector<Constraint> out;

    // Proposals past the cap or of a disabled kind are dropped silently, so earlier calls have
    // priority.
    void add(ConstraintType t, std::vector<GeomRef> refs) {
        if (out.size() >= MAX_PROPOSALS || !enabled(options, t)) return;
        out.push_back(proposal(t, std::move(refs)));
    }
};

// The passes run in a fixed order: points, circle pairs, lines against circles, axis alignment,
// line pairs, equal radii. infer_placed relies on the coincident proposals coming first.
std::vector<Constraint> propose(const Geo& g, const Tolerances& tol, const InferOptions& options) {
    Sink sink{options, {}};
    const auto& pts = g.points;
    const auto& lines = g.lines;
    const auto& circles = g.circles;

    // The handle test keeps an object's own points apart, such as the two ends of a very short
    // line.
    for (std::size_t i = 0; i < pts.size(); ++i)
        for (std::size_t j = i + 1; j < pts.size(); ++j)
            if (pts[i].ref.handle != pts[j].ref.handle && pts[i].at.dist(pts[j].at) <= tol.dist)
                sink.add(ConstraintType::coincident, {pts[i].ref, pts[j].ref});

    for (std::size_t i = 0; i < circles.size(); ++i)
        for (std::size_t j = i + 1; j < circles.size(); ++j) {
            const GeoCircle& a = circles[i];
            const GeoCircle& b = circles[j];
            const double d = a.centre.dist(b.centre);
            // Tested first because two equal circles on one centre also pass the inner tangency
            // test, with distance and radius difference both 0. For radii 5 and 3, tangency means
            // centres 8 or 2 apart.
            if (d <= tol.dist) {
                sink.add(ConstraintType::concentric, {a.ref, b.ref});
            } else if (std::abs(d - (a.radius + b.radius)) <= tol.dist ||
                       std::abs(d - std::abs(a.radius - b.radius)) <= tol.dist) {
                sink.add(ConstraintType::tangent, {a.ref, b.ref});
            }
        }

    for (const GeoLine& l : lines) {
        if (length(l) <= tol.dist) continue;
        for (const GeoCircle& c : circles) {
            if (c.ref.handle == l.ref.handle) continue;
            const double t = project(c.centre, l.start, l.end);
            const double d = dist_to_segment(c.centre, l.start, l.end);
            // The clamped distance can equal the radius at a line's end without tangency, so the
            // foot of the perpendicular must also fall on the segment.
            if (std::abs(d - c.radius) <= tol.dist && t >= -1e-9 && t <= 1.000000001)
                sink.add(ConstraintType::tangent, {l.ref, c.ref});
        }
    }

    for (const GeoLine& l : lines) {
        if (length(l) <= tol.dist) continue;
        const Vec2 v = l.end - l.start;
        if (acute_angle(v, {1, 0}) <= tol.angle)
            sink.add(ConstraintType::horizontal, {l.ref});
        else if (acute_angle(v, {0, 1}) <= tol.angle)
            sink.add(ConstraintType::vertical, {l.ref});
    }

    // Held back until the pair loop is done, so that collinear and perpendicular proposals come
    // first and the cap cuts these before them.
    std::vector<std::pair<std::size_t, std::size_t>> parallel, equal;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const GeoLine& a = lines[i];
        if (length(a) <= tol.dist) continue;
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            const GeoLine& b = lines[j];
            if (length(b) <= tol.dist) continue;
            const double theta = acute_angle(a.end - a.start, b.end - b.start);
            if (theta <= tol.angle) {
                // Both ends of b must lie along segment a itself; a line further out on a's
                // extension counts as parallel.
                if (dist_to_segment(b.start, a.start, a.end) <= tol.dist &&
                    dist_to_segment(b.end, a.start, a.end) <= tol.dist)
                    sink.add(ConstraintType::collinear, {a.ref, b.ref});
                else
                    parallel.emplace_back(i, j);
            } else if (std::abs(kPi / 2 - theta) <= tol.angle && near_ends(a, b, tol.dist)) {
                // Needs two ends that meet. infer_placed adds the right angles where an end
                // touches the other line somewhere along its length.
                sink.add(ConstraintType::perpendicular, {a.ref, b.ref});
            }
            if (std::abs(length(a) - length(b)) <= tol.dist) equal.emplace_back(i, j);
        }
    }
    for (const auto& [i, j] : parallel)
        sink.add(ConstraintType::parallel, {lines[i].ref, lines[j].ref});
    for (const auto& [i, j] : equal)
        sink.add(ConstraintType::equal, {lines[i].ref, lines[j].ref});

    for (std::size_t i = 0; i < circles.size(); ++i)
        for (std::size_t j = i + 1; j < circles.size(); ++j)
            if (std::abs(circles[i].radius - circles[j].radius) <= tol.dist)
                sink.add(ConstraintType::equal, {circles[i].ref, circles[j].ref});

    // Without std::move the vector would be copied, since a member of a local object is not moved
    // implicitly on return.
    return std::move(sink.out);
}

// Appends what one entity offers for comparison. Kinds not handled add nothing, and parts with
// non-finite coordinates are left out.
void gather(Geo& g, Handle h, const zm::Entity& e) {
    const auto& k = e.kind;
    if (const auto* line = k.get<zm::Line>()) {
        const Vec2 a = xy(line->a), b = xy(line->b);
        if (!finite(a) || !finite(b)) return;
        g.points.push_back({{h, {SubKind::start, 0}}, a});
        g.points.push_back({{h, {SubKind::end, 0}}, b});
        g.lines.push_back({{h, {SubKind::whole, 0}}, a, b});
    } else if (const auto* point = k.get<zm::Point>()) {
        const Vec2 p = xy(point->p);
        if (finite(p)) g.points.push_back({{h, {SubKind::whole, 0}}, p});
    } else if (const auto* circle = k.get<zm::Circle>()) {
        const Vec2 c = xy(circle->center);
        if (finite(c) && std::isfinite(circle->radius))
            g.circles.push_back({{h, {SubKind::whole, 0}}, c, circle->radius});
    } else if (const auto* arc = k.get<zm::Arc>()) {
        const Vec2 c = xy(arc->center);
        if (!finite(c) || !std::isfinite(arc->radius)) return;
        const double s = norm_angle(arc->start), t = norm_angle(arc->end);
        const double r = std::abs(arc->radius);
        g.points.push_back({{h, {SubKind::start, 0}}, c + Vec2{std::cos(s), std::sin(s)} * r});
        g.points.push_back({{h, {SubKind::end, 0}}, c + Vec2{std::cos(t), std::sin(t)} * r});
        g.circles.push_back({{h, {SubKind::whole, 0}}, c, arc->radius});
    } else if (const auto* pl = k.get<zm::LwPolyline>()) {
        const auto& v = pl->vertices;
        const std::size_t n = v.size();
        if (n < 2 || n > MAX_VERTICES) return;
        // A closed polyline has no free ends and adds no points; an open one offers its first and
        // last vertices, not the inner ones.
        if (!pl->closed) {
            if (finite(v.front().p))
                g.points.push_back({{h, {SubKind::vertex, 0}}, v.front().p});
            if (finite(v.back().p))
                g.points.push_back(
                    {{h, {SubKind::vertex, static_cast<std::uint32_t>(n - 1)}}, v.back().p});
        }
        const std::size_t segments = pl->closed ? n : n - 1;
        for (std::size_t i = 0; i < segments; ++i) {
            // The modulo closes the loop: with four vertices the last segment runs from 3 to 0.
            // For an open polyline it has no effect.
            const Vec2 a = v[i].p, b = v[(i + 1) % n].p;
            // A NaN bulge fails the comparison and counts as an arc segment.
            if (!(std::abs(v[i].bulge) < 1e-9) || !finite(a) || !finite(b)) continue;
            g.lines.push_back({{h, {SubKind::segment, static_cast<std::uint32_t>(i)}}, a, b});
        }
    }
}

// Whether the point on an arc's circle lies within the arc's span.
bool within_span(const zm::Arc& arc, Vec2 p) {
    // Angles are measured from the arc's start. For an arc from 350° to 20° the sweep is 30°: a
    // point at 10° gives 20° and is inside, one at 340° gives 350° and is outside.
    const double a = norm_angle(std::atan2(p.y - arc.center.y, p.x - arc.center.x));
    const double s = norm_angle(arc.start);
    const double sweep = norm_angle(norm_angle(arc.end) - s);
    const double rel = norm_angle(a - s);
    // A sweep near zero means that start and end coincide, which is read as a full circle.
    const double limit = sweep <= 1e-9 ? kTau + 1e-12 : sweep + 1e-12;
    // The second test accepts a point that rounding put just before the start, where the relative
    // angle is almost a full turn.
    return !(rel > limit && kTau - rel >= 1e-12);
}

// True when an end of either line lies on the other, which covers T-shaped joints as well as
// corners.
bool touches(const GeoLine& l1, const GeoLine& l2, double tol) {
    const auto end_on = [tol](const GeoLine& p, const GeoLine& seg) {
        const Vec2 v = seg.end - seg.start;
        if (v.dot(v) <= 1e-18)
            return seg.start.dist(p.start) <= tol || seg.start.dist(p.end) <= tol;
        for (const Vec2 e : {p.start, p.end}) {
            const double t = project(e, seg.start, seg.end);
            if (t >= 0.0 && t <= 1.0 && dist_to_segment(e, seg.start, seg.end) <= tol) return true;
        }
        return false;
    };
    return end_on(l1, l2) || end_on(l2, l1);
}

// A reference as a sortable key; the index counts for vertices and segments only.
using RefKey = std::tuple<std::uint64_t, int, std::uint32_t>;
// A leftover index on a whole, start or end reference would make equal references sort apart, so
// it is zeroed.
RefKey key_of(const GeomRef& r) {
    const bool indexed = r.sub.kind == SubKind::vertex || r.sub.kind == SubKind::segment;
    return {r.handle.value, static_cast<int>(r.sub.kind), indexed ? r.sub.index : 0u};
}

bool mentions(const Constraint& c, const GeomRef& r) {
    return std::find(c.refs.begin(), c.refs.end(), r) != c.refs.end();
}

} // namespace

Geo collect(const zm::Drawing& drawing, const std::vector<Handle>& handles) {
    Geo g;
    std::unordered_set<Handle> seen;
    // The limit counts list entries, repeats included; infer_placed removes repeats beforehand, so
    // there they use up no places.
    const std::size_t n = std::min(handles.size(), MAX_OBJECTS);
    for (std::size_t i = 0; i < n; ++i) {
        const Handle h = handles[i];
        // A repeated handle would pair an object with itself.
        if (!seen.insert(h).second) continue;
        const auto* entity = drawing.entity(h);
        if (!entity || !*entity) continue;
        gather(g, h, **entity);
    }
    // Trimming drops the entries of objects late in the list, so the caller's order decides what
    // is kept.
    if (g.points.size() > MAX_ENTRIES) g.points.resize(MAX_ENTRIES);
    if (g.lines.size() > MAX_ENTRIES) g.lines.resize(MAX_ENTRIES);
    if (g.circles.size() > MAX_ENTRIES) g.circles.resize(MAX_ENTRIES);
    return g;
}

// Tolerances that are not finite fall back to 0.05 and 1°. The angle is limited to 45° before
// conversion to radians.
std::vector<Constraint> infer(const zm::Drawing& drawing, const std::vector<Handle>& handles,
                              const InferOptions& options) {
    const Tolerances tol{clamp_or(options.tolerance, 0.0, 1e9, 0.05),
                         clamp_or(options.angle_tolerance, 0.0, 45.0, 1.0) * kPi / 180.0};
    return propose(collect(drawing, handles), tol, options);
}

std::vector<Constraint> infer_placed(const zm::Drawing& drawing, const std::vector<Handle>& placed,
                                     const std::vector<Handle>& neighbours,
                                     const InferOptions& options) {
    // After a command only exact relations count, so a tolerance that is not
    // a number means none at all; the same values drive the inner inference.
    InferOptions opts = options;
    opts.tolerance = clamp_or(options.tolerance, 0.0, 1e9, 0.0);
    opts.angle_tolerance = clamp_or(options.angle_tolerance, 0.0, 45.0, 0.0);
    const Tolerances tol{opts.tolerance, opts.angle_tolerance * kPi / 180.0};

    const std::unordered_set<Handle> is_placed(placed.begin(), placed.end());
    // Placed objects go in first, so neighbours get just the places left under the limit.
    std::vector<Handle> objects;
    std::unordered_set<Handle> listed;
    for (std::size_t i = 0; i < placed.size() && i < MAX_OBJECTS; ++i)
        if (listed.insert(placed[i]).second) objects.push_back(placed[i]);
    for (const Handle h : neighbours) {
        if (objects.size() >= MAX_OBJECTS) break;
        if (listed.insert(h).second) objects.push_back(h);
    }

    const Geo g = collect(drawing, objects);
    std::vector<Constraint> remaining;
    // Elements are moved out of the temporary, which lives until the loop ends. Its cap was
    // applied before this filter, so kinds discarded here have already used up places.
    for (Constraint& c : propose(g, tol, opts)) {
        switch (c.kind.type) {
        case ConstraintType::coincident:
        case ConstraintType::parallel:
        case ConstraintType::perpendicular:
        case ConstraintType::horizontal:
        case ConstraintType::vertical:
        case ConstraintType::tangent: break;
        // `continue` belongs to the loop, so collinear, concentric and equal proposals are
        // dropped.
        default: continue;
        }
        if (std::any_of(c.refs.begin(), c.refs.end(),
                        [&](const GeomRef& r) { return is_placed.contains(r.handle); }))
            remaining.push_back(std::move(c));
    }
    // Leaving here skips the right-angle pass below as well as the points on objects.
    if (!enabled(opts, ConstraintType::coincident)) return remaining;

    // Points of placed objects that lie on, or at the midpoint or centre of,
    // another object.
    std::vector<Constraint> on_part, on_whole;
    for (const GeoPoint& p : g.points) {
        if (!is_placed.contains(p.ref.handle)) continue;
        // A point already joined to another object's point gets no further target.
        const bool joined = std::any_of(remaining.begin(), remaining.end(), [&](const Constraint& c) {
            return c.kind.type == ConstraintType::coincident && mentions(c, p.ref);
        });
        if (joined) continue;

        // The first match wins: lines before circles, and on one line the midpoint before the
        // rest. On (0, 0)-(10, 0) the point (5, 0) gets the midpoint.
        std::optional<GeomRef> target;
        for (const GeoLine& l : g.lines) {
            if (l.ref.handle == p.ref.handle) continue;
            // Polyline segments are passed over, since the midpoint reference built here names the
            // object but no segment.
            if (l.ref.sub.kind == SubKind::whole && p.at.dist((l.start + l.end) * 0.5) <= tol.dist) {
                target = GeomRef{l.ref.handle, {SubKind::mid, 0}};
                break;
            }
            const double t = project(p.at, l.start, l.end);
            if (t >= 0.0 && t <= 1.0 && dist_to_segment(p.at, l.start, l.end) <= tol.dist &&
                length(l) > tol.dist) {
                target = l.ref;
                break;
            }
        }
        for (std::size_t i = 0; !target && i < g.circles.size(); ++i) {
            const GeoCircle& c = g.circles[i];
            // An arc's own ends lie on its circle and would match it.
            if (c.ref.handle == p.ref.handle) continue;
            const double d = p.at.dist(c.centre);
            if (d <= tol.dist) {
                target = GeomRef{c.ref.handle, {SubKind::center, 0}};
            } else if (std::abs(d - c.radius) <= tol.dist) {
                const auto* entity = drawing.entity(c.ref.handle);
                const auto* arc = entity && *entity ? (*entity)->kind.get<zm::Arc>() : nullptr;
                // The circle list holds arcs too, so a point on the rim must also fall within the
                // part that the arc covers.
                if (!arc || within_span(*arc, p.at)) target = c.ref;
            }
        }
        if (!target || remaining.size() + on_part.size() + on_whole.size() >= MAX_PROPOSALS)
            continue;
        // References to a part (midpoint, centre, polyline segment) and to a whole object are kept
        // apart because they go to different places in the result.
        auto& list = target->sub.kind == SubKind::whole ? on_whole : on_part;
        list.push_back(proposal(ConstraintType::coincident, {p.ref, *target}));
    }

    // Lines that meet at a right angle where one ends on the other. The pairs
    // already perpendicular are kept in a set: the pair loop is quadratic.
    if (enabled(opts, ConstraintType::perpendicular)) {
        // Holds both orders of a pair, because the loop meets two placed lines twice, once from
        // either side.
        std::set<std::pair<RefKey, RefKey>> square;
        const auto remember = [&](const Constraint& c) {
            if (c.kind.type != ConstraintType::perpendicular || c.refs.size() != 2) return;
            square.emplace(key_of(c.refs[0]), key_of(c.refs[1]));
            square.emplace(key_of(c.refs[1]), key_of(c.refs[0]));
        };
        for (const Constraint& c : remaining) remember(c);
        for (const GeoLine& l1 : g.lines) {
            if (!is_placed.contains(l1.ref.handle)) continue;
            for (const GeoLine& l2 : g.lines) {
                if (l2.ref.handle == l1.ref.handle) continue;
                if (square.contains({key_of(l1.ref), key_of(l2.ref)}) ||
                    !touches(l1, l2, tol.dist))
                    continue;
                const double theta = acute_angle(l1.end - l1.start, l2.end - l2.start);
                // Lines no longer than the distance tolerance have no dependable direction.
                if (std::abs(kPi / 2 - theta) <= tol.angle && length(l1) > tol.dist &&
                    length(l2) > tol.dist && remaining.size() < MAX_PROPOSALS) {
                    remaining.push_back(proposal(ConstraintType::perpendicular, {l1.ref, l2.ref}));
                    // Recorded at once; otherwise the pair would be added again when l1 and l2
                    // swap roles.
                    remember(remaining.back());
                }
            }
        }
    }

    std::vector<Constraint> out;
    out.reserve(remaining.size() + on_part.size() + on_whole.size());
    // Counts the coincident proposals in front. The filter kept the order of propose() and new
    // right angles were appended at the back, so they form one unbroken run.
    std::size_t lead = 0;
    while (lead < remaining.size() && remaining[lead].kind.type == ConstraintType::coincident)
        ++lead;
    for (std::size_t i = 0; i < lead; ++i) out.push_back(std::move(remaining[i]));
    // Final order: point pairs, points on parts, the other relations, then points on whole
    // objects.
    for (auto& c : on_part) out.push_back(std::move(c));
    for (std::size_t i = lead; i < remaining.size(); ++i) out.push_back(std::move(remaining[i]));
    for (auto& c : on_whole) out.push_back(std::move(c));
    return out;
}

} // namespace zendral_constraints::inference
