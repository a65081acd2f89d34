// Object snap tracking and polar tracking: placing a point along a direction
// or curve that no object draws — a polar ray from the base point, an
// orthogonal or polar ray from a point acquired earlier, the extension of an
// object beyond its end, a parallel to an acquired line — or where two such
// paths, or a path and an object, cross.
//
//   auto config = tracking::TrackConfig::relative_to(settings, angbase, std::nullopt);
//   auto cand = tracking::candidate(drawing, space, hit, config, base, cursor, aperture);
//   bool again = tracker.hover(cand, config.key_acquire, shift, now);   // dwell 0.4 s
//   auto track = tracker.track(drawing, space, config, base, cursor, aperture, pick);
//
// Angles are radians, counter-clockwise from the X axis. Nothing here fails:
// non-finite input and degenerate shapes give no candidate, path or track.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_model/entity_ops.hpp"
#include "zendral_model/space.hpp"
#include "zendral_engine/sysvars/settings.hpp"
#include "zendral_engine/snap/snap_hit.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::snap::tracking {

using zendral_geom::Vec2;

// The most items the acquired list keeps; the oldest goes first.
inline constexpr std::size_t kMaxAcquired = 7;
// How long the cursor rests on a candidate before it is acquired (seconds).
inline constexpr double kDwell = 0.4;

// The angles of a full turn in steps of `increment` (when it is finite and
// above 1e-6; else the base angle alone), then each finite additional angle,
// all turned by `base` (0 when not finite) and normalised. Directions already
// in the list within 1e-9 are left out; at most 360 angles.
std::vector<double> polar_angles(std::span<const double> additional, double increment, double base);

// What tracking reads of the drafting settings, built anew on every move.
struct TrackConfig {
    std::vector<double> polar;        // rays around the base point; empty when off
    std::vector<double> track_angles; // rays from acquired points
    std::uint32_t osmode = 0;
    bool otrack = false;
    bool key_acquire = false; // acquire with Shift only, never by dwelling

    // POLARMODE bits: 1 polar angles from the last segment, 2 polar angles
    // for acquired points too, 4 use the additional angles, 8 Shift acquires.
    static TrackConfig relative_to(const Settings& settings, double angle_base,
                                   std::optional<double> last_segment_angle);
};

// The geometry of one tracking path; directions are unit vectors.
struct PathShape {
    // The half line from the origin.
    struct Ray {
        Vec2 origin;
        Vec2 dir;
        friend bool operator==(const Ray&, const Ray&) = default;
    };
    // The whole line through the point.
    struct Line {
        Vec2 point;
        Vec2 dir;
        friend bool operator==(const Line&, const Line&) = default;
    };
    // A circle; when limited only the gap that the counter-clockwise arc from
    // `start` to `end` leaves free.
    struct Circle {
        bool limited = false;
        double start = 0.0;
        double end = 0.0;
        Vec2 centre;
        double radius = 0.0;
        friend bool operator==(const Circle&, const Circle&) = default;
    };
    // An ellipse (point at t: centre + major·cos t + minor·sin t, minor =
    // ratio × major turned a quarter counter-clockwise); when limited only the
    // gap beyond the elliptical arc from `start` to `end`.
    struct Ellipse {
        bool limited = false;
        double start = 0.0;
        double end = 0.0;
        Vec2 centre;
        Vec2 major;
        double ratio = 1.0;
        friend bool operator==(const Ellipse&, const Ellipse&) = default;
    };

    std::variant<Ray, Line, Circle, Ellipse> v;

    template <class T>
    const T* get() const {
        return std::get_if<T>(&v);
    }

    // The point of the path nearest p; none when there is no such point on
    // the path (behind or at a ray's origin, p at a circle's centre, a foot in
    // a limited shape's arc) or it is not finite.
    std::optional<Vec2> foot(Vec2 p) const;
    // Whether a point of the shape's carrier lies on the path: in front of a
    // ray's origin (within 1e-9), anywhere on a line or whole curve, and on a
    // limited curve only beyond the arc's ends.
    bool contains(Vec2 p) const;
    // Segments for the extended intersection test (lines read as whole lines,
    // arcs as whole circles); every point found must pass `contains`.
    std::vector<zendral_geom::Segment> segments() const;
    // Finite numbers, a direction that is not zero, a radius or major axis
    // above 1e-9 and a ratio in (1e-9, 1e9].
    bool is_finite() const;

    friend bool operator==(const PathShape&, const PathShape&) = default;
};

// The kinds of path, each with its own label.
inline constexpr std::uint8_t kPolarPath = 0;     // "Polar"
inline constexpr std::uint8_t kAcquiredPath = 1;  // the snap's name or "Temporary track point"
inline constexpr std::uint8_t kExtensionPath = 2; // "Extension"
inline constexpr std::uint8_t kParallelPath = 3;  // "Parallel"
inline constexpr std::uint8_t kApparentPath = 4;  // "Apparent Intersection"

struct Path {
    PathShape shape;
    std::string_view label; // a static text
    Vec2 anchor;            // the point the path comes from
    std::uint8_t kind = 0;
    friend bool operator==(const Path&, const Path&) = default;
};

// The tracked point and the one or two paths it lies on; crossings carry
// "Intersection" or "Apparent Intersection", single paths no label.
struct Track {
    std::vector<Path> paths;
    Vec2 point;
    std::optional<std::string_view> label;

    // For one unlabelled straight path: its anchor and the unit direction
    // from there to the point, which a typed distance follows.
    std::optional<std::pair<Vec2, Vec2>> along() const;

    friend bool operator==(const Track&, const Track&) = default;
};

// Something the user can acquire, and the candidate under the cursor.
struct Acquired {
    struct Snap {
        std::string_view name; // "Endpoint" ...
        Vec2 point;
        friend bool operator==(const Snap&, const Snap&) = default;
    };
    // An object's end with the path that continues the object beyond it (a
    // ray, a limited circle or a limited ellipse).
    struct Extension {
        PathShape shape;
        std::string_view name;
        Vec2 point;
        friend bool operator==(const Extension&, const Extension&) = default;
    };
    struct Parallel {
        Vec2 point; // on the object
        Vec2 dir;   // unit direction of the object
        friend bool operator==(const Parallel&, const Parallel&) = default;
    };
    // The carrier of an object (its whole line or circle).
    struct Apparent {
        PathShape shape;
        Vec2 point; // on the object
        friend bool operator==(const Apparent&, const Apparent&) = default;
    };
    struct Temporary {
        Vec2 point;
        friend bool operator==(const Temporary&, const Temporary&) = default;
    };

    std::variant<Snap, Extension, Parallel, Apparent, Temporary> v;

    template <class T>
    const T* get() const {
        return std::get_if<T>(&v);
    }

    // Whether two items stand for the same thing: snaps and extensions by
    // their points (with each other too), parallels by their carrier line,
    // apparent carriers by circle or line, temporary points by point.
    static bool same(const Acquired& a, const Acquired& b);

    friend bool operator==(const Acquired&, const Acquired&) = default;
};

// The candidate under the cursor from primitives already gathered near it:
// an object's end to extend, the object snap hit to acquire, or the line to
// run parallel to or the carrier for apparent intersections.
std::optional<Acquired> candidate_from_prims(const std::optional<SnapHit>& hit,
                                             std::uint32_t osmode, bool otrack, bool has_base,
                                             std::span<const zendral_model::Prim> prims, Vec2 cursor,
                                             double aperture);

// The same, gathering the primitives near the cursor itself (no hatches).
std::optional<Acquired> candidate(const zendral_model::Drawing& drawing,
                                  const zendral_model::Space& space,
                                  const std::optional<SnapHit>& hit, const TrackConfig& config,
                                  std::optional<Vec2> base, Vec2 cursor, double aperture);

// One per session: the acquired points and objects, the dwell in progress
// and the last tracking result.
struct Tracker {
    // The candidate the cursor rests on and the time it arrived (seconds).
    std::optional<std::pair<Acquired, double>> hovering;
    // The candidate toggled last, while the cursor still rests on it.
    std::optional<Acquired> last_toggled;
    std::vector<Acquired> acquired; // oldest first, at most kMaxAcquired
    std::optional<Track> last_track;

    // Acquires a candidate after the cursor rested on it for kDwell seconds,
    // or at once when Shift is down in key-acquire mode. True while a dwell
    // is pending: the caller should look again soon.
    bool hover(const std::optional<Acquired>& candidate, bool key_acquire, bool shift, double time);
    // Removes the first item that is the same as the candidate, or appends it.
    void toggle(const Acquired& candidate);
    // Appends a temporary track point unless it is not finite or already there.
    void acquire_temporary(Vec2 point);
    // The paths to track along: polar rays, parallels, apparent carriers, rays
    // from acquired points and extensions, in that order.
    std::vector<Path> paths(const TrackConfig& config, std::optional<Vec2> base) const;
    // The tracked point near the cursor: a crossing of two paths, else a
    // crossing of a path with an object, else the nearest single path within
    // the pick distance. The result, none included, becomes `last_track`.
    std::optional<Track> track(const zendral_model::Drawing& drawing, const zendral_model::Space& space,
                               const TrackConfig& config, std::optional<Vec2> base, Vec2 cursor,
                               double aperture, double pick);
};

// The track's point moved to the nearest whole multiple of the distance from
// the anchor (at least one step on a ray); only for one unlabelled straight
// path that is no apparent carrier.
std::optional<Track> polar_snap(const Track& track, double distance);

} // namespace zendral_engine::snap::tracking
