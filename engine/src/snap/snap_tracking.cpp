// Object snap tracking and polar tracking: the configuration, the candidates
// and their acquisition, the tracking paths and the search for the tracked
// point near the cursor.
#include "zendral_engine/snap/snap_tracking.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "zendral_engine/snap/snap.hpp"
#include "zendral_engine/select/spatial.hpp"
#include "zendral_geom/intersect.hpp"

namespace zendral_engine::snap::tracking {

namespace {

using zendral_model::Prim;
using zendral_geom::kPi;
using zendral_geom::kTau;
using zendral_geom::norm_angle;
using zendral_geom::Segment;

// Caps the list that polar_angles builds. The step count there is clamped to the same 360, so a
// very small increment can fill the list before the additional angles are offered.
constexpr std::size_t kMaxAngles = 360;
// Bounds the pairwise crossing search in track: 64 paths give at most 64 * 63 / 2 = 2016 pairs.
// Paths are taken in the order paths() lists them, so polar rays come first and the newest
// acquired items last.
constexpr std::size_t kMaxNearPaths = 64;
// Objects past this many, in the order gather_in returned them, take no part in the search for
// crossings between paths and objects.
constexpr std::size_t kMaxCrossingPrims = 200;

bool finite(double v) {
    return std::isfinite(v);
}

// NaN fails the comparison, so it is rejected along with zero, negatives and infinity.
bool positive_finite(double v) {
    return v > 0.0 && std::isfinite(v);
}

// Two points are the same within a tolerance that grows with their size.
bool same_point(Vec2 p, Vec2 q) {
    // Near the origin the tolerance is about 1e-9; for points a million units out it is about
    // 0.001, which leaves room for the rounding of large coordinates.
    return p.dist(q) <= (std::max(p.len(), q.len()) + 1.0) * 1e-9;
}

// The same carrier line: parallel directions and the second point on the
// first line.
bool same_line(Vec2 p1, Vec2 d1, Vec2 p2, Vec2 d2) {
    // Both directions must be unit vectors: the first cross product is then the sine of the angle
    // between them and the second a distance from the line. Taking absolute values makes opposite
    // directions count as the same line.
    return std::abs(d1.cross(d2)) < 1e-9 && std::abs(d1.cross(p1 - p2)) <= (p1.len() + 1.0) * 1e-9;
}

// A point's tolerance for lying on a segment.
bool on_segment(const Segment& s, Vec2 x) {
    return nearest_on_segment(s, x).dist(x) <= (x.len() + 1.0) * 1e-9;
}

Vec2 dir_of(double angle) {
    return {std::cos(angle), std::sin(angle)};
}

// The whole-curve ellipse of a path shape, as the geometry reads it.
zendral_geom::Ellipse whole_ellipse(const PathShape::Ellipse& e) {
    return zendral_geom::Ellipse{e.centre, e.major, e.ratio, 0.0, 0.0};
}

// The parameter angle of a point relative to an ellipse shape.
double ellipse_angle(const PathShape::Ellipse& e, Vec2 p) {
    // Dividing the offsets along the two axes by the semi-axis lengths turns the ellipse into a
    // unit circle, where atan2 gives the parameter. With a major axis of length 2 and ratio 0.5,
    // the end of the minor axis lies 1 away, so atan2(1 / 1, 0 / 2) gives a quarter turn.
    const double m = e.major.len();
    // The negated test also catches NaN, and it keeps the division below away from a zero length.
    if (!(m >= 1e-9)) return 0.0;
    const Vec2 u = e.major / m;
    const Vec2 d = p - e.centre;
    return std::atan2(u.cross(d) / std::max(e.ratio * m, 1e-9), u.dot(d) / m);
}

// Whether an angle lies in the gap beyond a limited arc from start to end.
bool in_gap(double angle, double start, double end) {
    // Angles are measured as counter-clockwise offsets from the start. For an arc from 0 to 90
    // degrees, 180 has offset 180, beyond the sweep of 90, so it is in the gap; 45 is not.
    const double o = norm_angle(angle - start);
    const double sweep = norm_angle(end - start);
    // A sweep of almost nothing is read as a full turn, which leaves no gap at all.
    const double limit = sweep <= 1e-9 ? kTau + 1e-12 : sweep + 1e-12;
    // An offset just short of a full turn is the start point itself after rounding, so it is kept
    // out of the gap.
    return kTau - o >= 1e-12 && o > limit;
}

// For an ellipse path a crossing must also lie on the chord it was found on.
bool on_path_segment(const PathShape& shape, const Segment& seg, Vec2 x) {
    // Ellipse paths are chains of short chords, and the intersection extends each chord to its
    // whole line. Without this test a chord would report crossings far from the curve. The other
    // shapes want that extension and are trimmed by contains().
    return !shape.get<PathShape::Ellipse>() || on_segment(seg, x);
}

// The nearest point of a primitive: over its segments, a later one only when
// strictly nearer.
std::optional<Vec2> prim_nearest(const Prim& prim, Vec2 p) {
    std::optional<Vec2> best;
    double best_d = 0.0;
    for (const Segment& s : prim_segments(prim)) {
        const Vec2 q = nearest_on_segment(s, p);
        const double d = q.dist(p);
        if (!best || d < best_d) best = q, best_d = d;
    }
    return best;
}

// An end point of an object, paired with the path that carries on from it.
struct End {
    Vec2 point;
    PathShape shape;
};

// The direction is not checked here; candidate_from_prims drops ends whose shape fails
// is_finite().
PathShape ray_from(Vec2 origin, Vec2 dir) {
    return PathShape{PathShape::Ray{origin, dir.unit()}};
}

// The ends of a primitive with the paths that continue it beyond them.
std::vector<End> extension_ends(const Prim& prim) {
    // Lines continue as rays, arcs and partial ellipses as the missing part of their own curve,
    // and open splines as rays along the end tangents. Other primitives yield no ends.
    std::vector<End> out;
    if (const Segment* s = prim.get<Prim::Seg>()) {
        if (const zendral_geom::Line* l = s->as_line()) {
            // Each ray points away from the line: for (0,0) to (4,0), the one at the start runs
            // towards negative x and the one at the end towards positive x.
            out.push_back({l->start, ray_from(l->start, l->start - l->end)});
            out.push_back({l->end, ray_from(l->end, l->end - l->start)});
        } else {
            const zendral_geom::Arc& a = s->as_arc()->arc;
            // The limits stored are those of the arc itself. contains() accepts what lies outside
            // them, so both ends can share one shape that covers the gap.
            const PathShape gap{PathShape::Circle{true, a.start, a.end, a.center, a.radius}};
            out.push_back({s->start(), gap});
            out.push_back({s->end(), gap});
        }
    } else if (const Prim::Ellipse* e = prim.get<Prim::Ellipse>()) {
        const double sweep = norm_angle(e->end - e->start);
        // A sweep near zero or near a full turn means a closed ellipse, which has no ends to
        // extend.
        if (sweep > 1e-9 && kTau - sweep >= 1e-9) {
            const PathShape gap{
                PathShape::Ellipse{true, e->start, e->end, e->center, e->major, e->ratio}};
            out.push_back({e->start_point(), gap});
            out.push_back({e->end_point(), gap});
        }
    } else if (const Prim::Spline* sp = prim.get<Prim::Spline>()) {
        if (sp->closed || !sp->is_valid()) return out;
        // A B-spline is defined between knots[degree] and knots[control count]. For a cubic with
        // four control points and eight knots, that is knots[3] to knots[4].
        const std::size_t d = sp->degree;
        const std::size_t n = sp->control.size();
        const double t0 = sp->knots[d];
        const double t1 = sp->knots[n];
        // A millionth of the parameter range is the step inside the curve used to estimate a
        // tangent. A zero or non-finite range gives no usable step, so the spline then has no
        // ends.
        const double eps = (t1 - t0) * 1e-6;
        if (!positive_finite(eps)) return out;
        const Vec2 p0 = sp->eval(t0);
        const Vec2 p1 = sp->eval(t1);
        // A spline whose ends meet is treated as closed even when its flag says otherwise.
        if (p0.dist(p1) <= (p0.len() + 1.0) * 1e-9) return out;
        const auto& k = sp->knots;
        // A clamped end leaves along its first control leg; otherwise the
        // direction comes from a point just inside the curve.
        const auto at = [&](std::size_t i) { return k.begin() + static_cast<std::ptrdiff_t>(i); };
        // The end is clamped when its degree + 1 outermost knots are equal. The curve then starts
        // at the first control point and is tangent to the first control leg.
        const bool clamped_start =
            std::all_of(k.begin(), at(d + 1), [&](double x) { return x == k[0]; });
        const bool clamped_end = std::all_of(at(n), k.end(), [&](double x) { return x == k[n]; });
        // Both legs are taken from the inner control point to the outer one, so they already point
        // out of the curve.
        const Vec2 first_leg = sp->control[0] - sp->control[1];
        const Vec2 last_leg = sp->control[n - 1] - sp->control[n - 2];
        // Control points that coincide at the end make the leg too short to give a direction, so
        // that case also uses the point just inside.
        const Vec2 out0 =
            clamped_start && first_leg.len() > 1e-9 ? first_leg : p0 - sp->eval(t0 + eps);
        const Vec2 out1 = clamped_end && last_leg.len() > 1e-9 ? last_leg : p1 - sp->eval(t1 - eps);
        out.push_back({p0, ray_from(p0, out0)});
        out.push_back({p1, ray_from(p1, out1)});
    }
    return out;
}

// An object snap hit that tracking may use: not deferred, not Nearest, finite.
std::optional<SnapHit> usable(const std::optional<SnapHit>& hit) {
    if (!hit || hit->deferred || hit->kind == kNearest || !hit->point.is_finite())
        return std::nullopt;
    return hit;
}

// The spatial index of the space's store when it is large enough.
SpatialIndexPtr index_of(const zendral_model::Drawing& drawing, const zendral_model::Space& space) {
    std::optional<spatial::IndexPtr> ix = spatial::index(drawing, space);
    return ix ? *ix : nullptr;
}

// The path pointer refers into the vector of paths held by track(), which must stay alive and
// unchanged while these entries are in use.
struct Near {
    const Path* path;
    Vec2 foot;
    double d;
};

} // namespace

// --- Configuration ---

std::vector<double> polar_angles(std::span<const double> additional, double increment,
                                 double base) {
    if (!finite(base)) base = 0.0;
    std::vector<double> out;
    // Adds an angle unless the list is full or already has it. The order of offers is kept, so
    // when the limit is reached the earlier angles win.
    auto offer = [&](double a) {
        if (out.size() >= kMaxAngles) return;
        // The difference is wrapped to lie around zero before it is compared, so an angle just
        // below a full turn counts as a duplicate of 0.
        for (double b : out)
            if (std::abs(norm_angle(a - b + kPi) - kPi) < 1e-9) return;
        out.push_back(a);
    };
    if (finite(increment) && increment > 1e-6) {
        // The small subtraction stops rounding from adding a step when the increment divides the
        // turn exactly. 90 degrees gives 4 angles; 50 degrees gives 7.2, rounded up to 8, the last
        // at 350.
        const double steps = std::ceil(kTau / increment - 1e-9);
        const auto n = static_cast<std::size_t>(std::clamp(steps, 1.0, 360.0));
        for (std::size_t j = 0; j < n; ++j)
            offer(norm_angle(static_cast<double>(j) * increment + base));
    } else {
        // Without a usable increment the base direction is the one regular angle left.
        offer(norm_angle(base));
    }
    // Additional angles are offsets from the base and are not repeated by the increment.
    for (double x : additional)
        if (finite(x)) offer(norm_angle(x + base));
    return out;
}

// Bits of polarFlags as used here: 1 measures polar angles from the last segment, 2 tracks
// acquired points along the polar angles instead of the four orthogonal ones, 4 adds the
// additional angles, and 8 acquires by key instead of by dwelling.
TrackConfig TrackConfig::relative_to(const Settings& settings, double angle_base,
                                     std::optional<double> last_segment_angle) {
    const std::uint32_t flags = settings.polarFlags;
    const std::span<const double> additional =
        (flags & 4) ? std::span<const double>(settings.polaraddang) : std::span<const double>();
    std::vector<double> a = polar_angles(additional, settings.polarang, angle_base);
    // The set relative to the last segment serves polar tracking alone. Acquired points use the
    // set built on the angle base, so both lists are needed. Without a finite segment angle the
    // two are equal.
    std::vector<double> b = (flags & 1) && last_segment_angle && finite(*last_segment_angle)
                                ? polar_angles(additional, settings.polarang, *last_segment_angle)
                                : a;
    TrackConfig c;
    c.track_angles = (flags & 2) ? a : std::vector<double>{0.0, kPi / 2.0, kPi, 3.0 * kPi / 2.0};
    // With polar mode off or ortho mode on the list stays empty, and paths() then creates no polar
    // rays.
    if (settings.polarmode && !settings.orthomode) c.polar = std::move(b);
    c.osmode = settings.osmode;
    c.otrack = settings.otrack;
    c.key_acquire = (flags & 8) != 0;
    return c;
}

// --- Path geometry ---

bool PathShape::is_finite() const {
    // A zero direction is refused too, since it defines no line to project on or intersect.
    auto direction = [](Vec2 p, Vec2 d) {
        return p.is_finite() && d.is_finite() && !(d.x == 0.0 && d.y == 0.0);
    };
    if (const Ray* r = get<Ray>()) return direction(r->origin, r->dir);
    if (const Line* l = get<Line>()) return direction(l->point, l->dir);
    if (const Circle* c = get<Circle>())
        return c->centre.is_finite() && finite(c->radius) && c->radius > 1e-9;
    const Ellipse& e = std::get<Ellipse>(v);
    return e.centre.is_finite() && e.major.is_finite() && e.major.len() > 1e-9 && finite(e.ratio) &&
           e.ratio > 1e-9 && e.ratio <= 1e9;
}

// Assumes the point already lies on the carrier curve and checks only whether it is within the
// part the path covers. A point well off the curve can therefore pass, so callers hand in feet and
// crossings.
bool PathShape::contains(Vec2 p) const {
    if (const Ray* r = get<Ray>()) return (p - r->origin).dot(r->dir) >= -1e-9;
    if (get<Line>()) return true;
    if (const Circle* c = get<Circle>())
        return !c->limited ||
               in_gap(std::atan2(p.y - c->centre.y, p.x - c->centre.x), c->start, c->end);
    const Ellipse& e = std::get<Ellipse>(v);
    return !e.limited || in_gap(ellipse_angle(e, p), e.start, e.end);
}

// Returns the nearest point on the path, or nothing when the cursor is behind a ray's origin, sits
// at a circle's centre, or projects onto the part a limited curve leaves out. Directions must be
// unit vectors: for a ray from (0,0) along x and a cursor at (3,1), t is 3 and the foot (3,0).
std::optional<Vec2> PathShape::foot(Vec2 p) const {
    std::optional<Vec2> f;
    if (const Ray* r = get<Ray>()) {
        const double t = (p - r->origin).dot(r->dir);
        if (t > 0.0) f = r->origin + r->dir * t;
    } else if (const Line* l = get<Line>()) {
        f = l->point + l->dir * (p - l->point).dot(l->dir);
    } else if (const Circle* c = get<Circle>()) {
        const Vec2 d = p - c->centre;
        const double len = d.len();
        // At the centre every point of the circle is equally near, so there is no foot to choose.
        if (len > 1e-9) f = c->centre + d * (c->radius / len);
    } else {
        const Ellipse& e = std::get<Ellipse>(v);
        const zendral_geom::Ellipse g = whole_ellipse(e);
        // From the nearest point of a fine chord chain, Newton's method on
        // g′(t)·(g(t) − p) = 0 settles on the true foot.
        double t = ellipse_angle(e, g.closest(p));
        Vec2 q = g.point_at(t);
        int step = 0;
        for (; step < 8; ++step) {
            q = g.point_at(t);
            const Vec2 d1 = g.derivative(t);
            const double fv = d1.dot(q - p);
            // The second derivative of an ellipse in its parameter is the vector from the point
            // back to the centre, which is why centre minus q stands in for it.
            const double fd = d1.dot(d1) + (e.centre - q).dot(q - p);
            // A vanishing slope or a non-finite step ends the iteration with the last good point.
            if (std::abs(fd) < 1e-300) break;
            const double next = t - fv / fd;
            if (!finite(next)) break;
            t = next;
        }
        // After the eighth step t has moved on but q still belongs to the previous value. On an
        // early exit the two already agree.
        if (step == 8) q = g.point_at(t);
        f = q;
    }
    if (!f || !f->is_finite() || !contains(*f)) return std::nullopt;
    return f;
}

// Rays, lines and circles return just a sample piece, a unit length or a half circle. That is
// enough because track() intersects with extension and then trims with contains(). Ellipses return
// real chords over the part they cover.
std::vector<Segment> PathShape::segments() const {
    if (const Ray* r = get<Ray>()) return {Segment::line(r->origin, r->origin + r->dir)};
    if (const Line* l = get<Line>()) return {Segment::line(l->point, l->point + l->dir)};
    if (const Circle* c = get<Circle>())
        return {Segment::arc(zendral_geom::Arc{c->centre, std::abs(c->radius), 0.0, kPi}, true)};
    const Ellipse& e = std::get<Ellipse>(v);
    zendral_geom::Ellipse g = whole_ellipse(e);
    // Swapping the limits makes the chain run from the arc's end round to its start, the part that
    // contains() accepts.
    if (e.limited) g.start = e.end, g.end = e.start; // the gap
    std::vector<Vec2> pts;
    g.tessellate(e.major.len() * 0.001, pts);
    std::vector<Segment> out;
    for (std::size_t i = 1; i < pts.size(); ++i) out.push_back(Segment::line(pts[i - 1], pts[i]));
    return out;
}

// --- Tracks ---

std::optional<std::pair<Vec2, Vec2>> Track::along() const {
    // Two paths or a label mean the point is a crossing, so it is not free to move along one
    // direction.
    if (paths.size() != 1 || label) return std::nullopt;
    const PathShape& shape = paths[0].shape;
    if (!shape.get<PathShape::Ray>() && !shape.get<PathShape::Line>()) return std::nullopt;
    // The direction runs from the anchor towards the tracked point, so on a two-way line it may
    // oppose the stored one. It is unusable when the point is on the anchor.
    const Vec2 dir = (point - paths[0].anchor).unit();
    if (!dir.is_finite() || (dir.x == 0.0 && dir.y == 0.0)) return std::nullopt;
    return std::pair{paths[0].anchor, dir};
}

// Moves the tracked point to a whole multiple of the distance from the anchor. With distance 5 and
// a point 7.4 along the path, 1.48 rounds to 1 and the result lies at 5. Crossings, apparent paths
// and curves are refused.
std::optional<Track> polar_snap(const Track& track, double distance) {
    if (track.paths.size() != 1 || track.label || !finite(distance) || !(distance > 1e-9))
        return std::nullopt;
    const Path& path = track.paths[0];
    if (path.kind == kApparentPath) return std::nullopt;
    Vec2 dir;
    bool ray = false;
    if (const PathShape::Ray* r = path.shape.get<PathShape::Ray>()) {
        dir = r->dir;
        ray = true;
    } else if (const PathShape::Line* l = path.shape.get<PathShape::Line>()) {
        dir = l->dir;
    } else {
        return std::nullopt;
    }
    double steps = std::round((track.point - path.anchor).dot(dir) / distance);
    // A ray keeps at least one step, so a point 2 along with distance 5 goes to 5 and not back to
    // the anchor. A line may give zero or negative steps.
    if (ray) steps = std::max(steps, 1.0);
    const Vec2 p = path.anchor + dir * (distance * steps);
    if (!p.is_finite()) return std::nullopt;
    return Track{track.paths, p, std::nullopt};
}

// --- Candidates ---

bool Acquired::same(const Acquired& a, const Acquired& b) {
    // Snaps and extensions are compared by their points, with each other too.
    auto snap_point = [](const Acquired& x) -> std::optional<Vec2> {
        if (const Snap* s = x.get<Snap>()) return s->point;
        if (const Extension* e = x.get<Extension>()) return e->point;
        return std::nullopt;
    };
    // Because a snap and an extension at one point match, toggling either releases the other. A
    // temporary point there does not match them.
    if (const auto pa = snap_point(a)) {
        const auto pb = snap_point(b);
        return pb && same_point(*pa, *pb);
    }
    // The casts below dereference b without a check and rely on both items holding the same kind
    // from here on.
    if (a.v.index() != b.v.index()) return false;
    if (const Temporary* t = a.get<Temporary>())
        return same_point(t->point, b.get<Temporary>()->point);
    if (const Parallel* p = a.get<Parallel>()) {
        const Parallel& q = *b.get<Parallel>();
        return same_line(p->point, p->dir, q.point, q.dir);
    }
    const PathShape& sa = a.get<Apparent>()->shape;
    const PathShape& sb = b.get<Apparent>()->shape;
    const PathShape::Circle* ca = sa.get<PathShape::Circle>();
    const PathShape::Circle* cb = sb.get<PathShape::Circle>();
    if (ca && cb)
        return ca->centre.dist(cb->centre) <= (ca->centre.len() + 1.0) * 1e-9 &&
               std::abs(ca->radius - cb->radius) <= (ca->radius + 1.0) * 1e-9;
    const PathShape::Line* la = sa.get<PathShape::Line>();
    const PathShape::Line* lb = sb.get<PathShape::Line>();
    return la && lb && same_line(la->point, la->dir, lb->point, lb->dir);
}

// Picks what the cursor would acquire, in order: an extendable end, the snap hit itself, a
// parallel direction, then an apparent intersection carrier. The first that applies decides the
// result.
std::optional<Acquired> candidate_from_prims(const std::optional<SnapHit>& raw_hit,
                                             std::uint32_t osmode, bool otrack, bool has_base,
                                             std::span<const Prim> prims, Vec2 cursor,
                                             double aperture) {
    const std::optional<SnapHit> hit = usable(raw_hit);

    // Masking with both bits tests in one step that extension is on and the off bit is clear.
    if ((osmode & (kExtension | kOff)) == kExtension) {
        const Vec2 reference = hit ? hit->point : cursor;
        std::optional<End> best;
        double best_d = 0.0;
        for (const Prim& prim : prims) {
            for (End& end : extension_ends(prim)) {
                const double d = end.point.dist(reference);
                if (!finite(d) || d > aperture || !end.shape.is_finite() || !end.point.is_finite())
                    continue;
                if (!best || d < best_d) best = std::move(end), best_d = d;
            }
        }
        // A hit elsewhere than the end wins over the extension.
        if (best && !(hit && hit->point.dist(best->point) > (best->point.len() + 1.0) * 1e-9)) {
            const std::string_view name = hit ? hit->name : kind_name(kEndpoint);
            return Acquired{Acquired::Extension{best->shape, name, best->point}};
        }
    }

    if (hit) {
        // A usable hit ends the search even when object tracking is off; the object under it is
        // not then offered for parallel or apparent tracking.
        if (!otrack) return std::nullopt;
        return Acquired{Acquired::Snap{hit->name, hit->point}};
    }

    // The nearest line, arc, circle or construction line under the cursor.
    const Prim* nearest = nullptr;
    Vec2 at;
    double best_d = 0.0;
    for (const Prim& prim : prims) {
        if (!extendable(prim)) continue;
        const std::optional<Vec2> q = prim_nearest(prim, cursor);
        if (!q || !q->is_finite()) continue;
        const double d = q->dist(cursor);
        // Written in the negative so that a NaN distance is skipped as well.
        if (!(d <= aperture)) continue;
        if (!nearest || d < best_d) nearest = &prim, at = *q, best_d = d;
    }
    if (!nearest || (osmode & kOff)) return std::nullopt;

    Vec2 dir;
    std::optional<zendral_geom::Circle> circle;
    if (const Segment* s = nearest->get<Prim::Seg>()) {
        if (const zendral_geom::Line* l = s->as_line())
            dir = l->end - l->start;
        else
            circle = zendral_geom::Circle{s->as_arc()->arc.center, s->as_arc()->arc.radius};
    } else if (const Prim::Ray* r = nearest->get<Prim::Ray>()) {
        dir = r->dir;
    } else if (const Prim::Circle* c = nearest->get<Prim::Circle>()) {
        circle = *c;
    }
    dir = dir.unit();
    const bool valid_dir = dir.is_finite() && !(dir.x == 0.0 && dir.y == 0.0);

    // A parallel path starts at the base point, so without one this choice is passed over and the
    // same line may still serve as an apparent carrier.
    if (valid_dir && has_base && (osmode & kParallel)) return Acquired{Acquired::Parallel{at, dir}};
    if (!(osmode & kApparentIntersection)) return std::nullopt;
    std::optional<PathShape> shape;
    if (circle)
        shape = PathShape{PathShape::Circle{false, 0.0, 0.0, circle->center, circle->radius}};
    else if (valid_dir)
        shape = PathShape{PathShape::Line{at, dir}};
    if (!shape || !shape->is_finite()) return std::nullopt;
    return Acquired{Acquired::Apparent{*shape, at}};
}

std::optional<Acquired> candidate(const zendral_model::Drawing& drawing,
                                  const zendral_model::Space& space,
                                  const std::optional<SnapHit>& hit, const TrackConfig& config,
                                  std::optional<Vec2> base, Vec2 cursor, double aperture) {
    const bool modes = (config.osmode & (kApparentIntersection | kExtension | kParallel)) != 0 &&
                       !(config.osmode & kOff);
    // Leaves before the spatial query when no setting could produce a candidate.
    if (!(config.otrack || modes) || !positive_finite(aperture) || !cursor.is_finite())
        return std::nullopt;
    const auto gathered = gather_in(drawing, space, index_of(drawing, space), kNearest, {},
                                    cursor.x, cursor.y, aperture);
    if (!gathered) return std::nullopt;
    return candidate_from_prims(hit, config.osmode, config.otrack, base.has_value(),
                                gathered->second, cursor, aperture);
}

// --- Acquisition ---

void Tracker::toggle(const Acquired& candidate) {
    // A second toggle of an equal item releases it. A new one goes to the back, and when the list
    // exceeds kMaxAcquired the oldest at the front is dropped.
    const auto it = std::find_if(acquired.begin(), acquired.end(),
                                 [&](const Acquired& a) { return Acquired::same(a, candidate); });
    if (it != acquired.end()) {
        acquired.erase(it);
        return;
    }
    acquired.push_back(candidate);
    if (acquired.size() > kMaxAcquired) acquired.erase(acquired.begin());
}

// Unlike toggle, repeating a point leaves it acquired and does not change its place in the list.
void Tracker::acquire_temporary(Vec2 point) {
    if (!point.is_finite()) return;
    const Acquired item{Acquired::Temporary{point}};
    for (const Acquired& a : acquired)
        if (Acquired::same(a, item)) return;
    acquired.push_back(item);
    if (acquired.size() > kMaxAcquired) acquired.erase(acquired.begin());
}

// Returns true while a dwell is being timed, so the caller knows to ask again later. It uses two
// pieces of state: the candidate with its start time, and the item last toggled.
bool Tracker::hover(const std::optional<Acquired>& candidate, bool key_acquire, bool shift,
                    double time) {
    if (!candidate) {
        hovering.reset();
        last_toggled.reset();
        return false;
    }
    // The cursor still rests on what was just toggled.
    if (last_toggled && Acquired::same(*last_toggled, *candidate)) return false;
    last_toggled.reset();

    if (key_acquire) {
        hovering.reset();
        if (shift) {
            toggle(*candidate);
            last_toggled = *candidate;
        }
        return false;
    }
    // A new candidate or an unusable time starts the wait afresh.
    if (!hovering || !Acquired::same(hovering->first, *candidate) || !finite(time) ||
        !finite(hovering->second)) {
        hovering = std::pair{*candidate, time};
        return true;
    }
    // The time must be in the unit of kDwell. A dwell begun at 10 toggles on the first call at or
    // after 10 + kDwell.
    if (time - hovering->second < kDwell) return true;
    hovering.reset();
    toggle(*candidate);
    last_toggled = *candidate;
    return false;
}

// --- Paths and tracking ---

std::vector<Path> Tracker::paths(const TrackConfig& config, std::optional<Vec2> base) const {
    std::vector<Path> out;
    const bool has_base = base && base->is_finite();
    if (has_base)
        for (double a : config.polar)
            out.push_back(
                {PathShape{PathShape::Ray{*base, dir_of(a)}}, "Polar", *base, kPolarPath});

    auto rays = [&](Vec2 from, std::string_view label) {
        for (double a : config.track_angles)
            out.push_back({PathShape{PathShape::Ray{from, dir_of(a)}}, label, from, kAcquiredPath});
    };
    for (const Acquired& item : acquired) {
        if (const auto* p = item.get<Acquired::Parallel>()) {
            // The item holds a direction without a preferred sense, hence two opposite rays from
            // the base.
            if (has_base && (config.osmode & (kParallel | kOff)) == kParallel) {
                out.push_back(
                    {PathShape{PathShape::Ray{*base, p->dir}}, "Parallel", *base, kParallelPath});
                out.push_back(
                    {PathShape{PathShape::Ray{*base, -p->dir}}, "Parallel", *base, kParallelPath});
            }
        } else if (const auto* a = item.get<Acquired::Apparent>()) {
            if ((config.osmode & (kApparentIntersection | kOff)) == kApparentIntersection)
                out.push_back({a->shape, "Apparent Intersection", a->point, kApparentPath});
        } else if (const auto* t = item.get<Acquired::Temporary>()) {
            // Temporary points give rays whether or not object tracking is on.
            rays(t->point, "Temporary track point");
        } else if (const auto* s = item.get<Acquired::Snap>()) {
            if (config.otrack) rays(s->point, s->name);
        } else if (const auto* e = item.get<Acquired::Extension>()) {
            // An extension item can add both the rays through its end and its own continuation,
            // each under its own setting.
            if (config.otrack) rays(e->point, e->name);
            if ((config.osmode & (kExtension | kOff)) == kExtension)
                out.push_back({e->shape, "Extension", e->point, kExtensionPath});
        }
    }
    // The later geometry relies on this filter for finite anchors and usable directions and radii.
    std::erase_if(out, [](const Path& p) { return !p.shape.is_finite() || !p.anchor.is_finite(); });
    return out;
}

// Tries three results in order: a crossing of two paths, a crossing of a path with an object, then
// the nearest single path. An earlier kind wins even when a later one is closer to the cursor.
// last_track mirrors the result and is empty after a failure.
std::optional<Track> Tracker::track(const zendral_model::Drawing& drawing,
                                    const zendral_model::Space& space, const TrackConfig& config,
                                    std::optional<Vec2> base, Vec2 cursor, double aperture,
                                    double pick) {
    last_track.reset();
    if (!cursor.is_finite() || !positive_finite(aperture) || !positive_finite(pick))
        return std::nullopt;
    // Crossings are accepted within the aperture and single paths within the pick distance, so the
    // first filter has to allow the larger of the two.
    const double near_limit = std::max(aperture, pick);

    const std::vector<Path> all = paths(config, base);
    std::vector<Near> near;
    for (const Path& path : all) {
        if (near.size() == kMaxNearPaths) break;
        const std::optional<Vec2> f = path.shape.foot(cursor);
        if (!f) continue;
        const double d = f->dist(cursor);
        // A foot close to the anchor is ignored, so paths do not take hold while the cursor is
        // still at the point they start from.
        if (d <= near_limit && f->dist(path.anchor) > pick) near.push_back({&path, *f, d});
    }

    std::vector<std::vector<Segment>> segs;
    // Entry i holds the pieces of near[i]; the loops below depend on the two lists staying in
    // step.
    for (const Near& n : near) segs.push_back(n.path->shape.segments());

    // Where two paths cross.
    {
        std::optional<Track> best;
        double best_d = 0.0;
        for (std::size_t i = 0; i < near.size(); ++i) {
            const Path& pi = *near[i].path;
            for (std::size_t j = i + 1; j < near.size(); ++j) {
                const Path& pj = *near[j].path;
                // Rays from one anchor meet at that anchor, which is no new point to track to.
                if (!(pi.anchor.dist(pj.anchor) > 1e-9)) continue;
                for (const Segment& a : segs[i]) {
                    for (const Segment& b : segs[j]) {
                        for (Vec2 x : zendral_geom::intersect::intersect_segments_ext(a, b, true)) {
                            const double d = x.dist(cursor);
                            // The pieces were intersected as if extended, so each crossing is
                            // checked against what both paths really cover.
                            if (!(d <= aperture) || !x.is_finite() || !pi.shape.contains(x) ||
                                !pj.shape.contains(x) || !on_path_segment(pi.shape, a, x) ||
                                !on_path_segment(pj.shape, b, x))
                                continue;
                            if (best && !(d < best_d)) continue;
                            const bool apparent =
                                pi.kind == kApparentPath && pj.kind == kApparentPath;
                            best = Track{
                                {pi, pj},
                                x,
                                apparent ? std::optional<std::string_view>("Apparent Intersection")
                                         : std::nullopt};
                            best_d = d;
                        }
                    }
                }
            }
        }
        if (best) return last_track = best;
    }

    // Where a path crosses an object, on it or on its extension.
    const std::uint32_t osmode = config.osmode;
    if ((osmode & (kIntersection | kApparentIntersection)) && !(osmode & kOff) && !near.empty()) {
        const auto gathered = gather_in(drawing, space, index_of(drawing, space), kNearest, {},
                                        cursor.x, cursor.y, aperture);
        if (gathered) {
            const std::vector<Prim>& prims = gathered->second;
            // Segments of objects that cannot be extended count only where a
            // point of them lies within the aperture: skip those far away.
            const double slack = aperture + (cursor.len() + aperture + 1.0) * 2e-9;
            const std::optional<zendral_geom::Bounds2> probe =
                zendral_geom::Bounds2{cursor - Vec2{slack, slack}, cursor + Vec2{slack, slack}};
            std::optional<Track> best;
            double best_d = 0.0;
            const std::size_t count = std::min(prims.size(), kMaxCrossingPrims);
            for (std::size_t k = 0; k < count; ++k) {
                // Crossings beyond an object's ends count only in the apparent mode and for kinds
                // of object that can be extended.
                const bool ext = (osmode & kApparentIntersection) && extendable(prims[k]);
                for (const Segment& raw : prim_segments(prims[k])) {
                    const Segment s = full_arc_fix(raw);
                    if (!ext && !segment_may_intersect_probe(s, probe)) continue;
                    for (std::size_t i = 0; i < near.size(); ++i) {
                        const Path& p = *near[i].path;
                        for (const Segment& a : segs[i]) {
                            for (Vec2 x :
                                 zendral_geom::intersect::intersect_segments_ext(a, s, true)) {
                                const bool on_object = on_segment(s, x);
                                // The crossing is apparent when it lies off the object or when the
                                // path is itself an apparent carrier. The mode bit for that kind
                                // must then be on: with kIntersection alone, a hit on an extension
                                // is refused.
                                const bool apparent = !on_object || p.kind == kApparentPath;
                                const double d = x.dist(cursor);
                                if (!(d <= aperture) || !x.is_finite() || !p.shape.contains(x) ||
                                    !on_path_segment(p.shape, a, x) || !(on_object || ext) ||
                                    !(x.dist(p.anchor) > pick) ||
                                    !(osmode & (apparent ? kApparentIntersection : kIntersection)))
                                    continue;
                                if (best && !(d < best_d)) continue;
                                best = Track{
                                    {p}, x, apparent ? "Apparent Intersection" : "Intersection"};
                                best_d = d;
                            }
                        }
                    }
                }
            }
            if (best) return last_track = best;
        }
    }

    // The nearest single path within the pick distance.
    const Near* single = nullptr;
    for (const Near& n : near) {
        // An apparent carrier takes part in crossings but does not hold the cursor by itself.
        if (n.path->kind == kApparentPath || !(n.d <= pick)) continue;
        if (!single || n.d < single->d) single = &n;
    }
    if (!single) return std::nullopt;
    // The track receives its own copy of the path, since the list it came from ends with this
    // call.
    return last_track = Track{{*single->path}, single->foot, std::nullopt};
}

} // namespace zendral_engine::snap::tracking
