// The cursor snapping of a point prompt: what the canvas asks for on every
// pointer move, and the point and feedback it gets back. The session turns
// the raw cursor into the point a click would give, trying in turn object
// snap, tracking from the lattice point (with polar distance steps) and the
// orthogonal constraint.
//
//   CursorQuery q;
//   q.base = prompt.base;
//   q.aperture = settings.aperture / scale;  // pixels to drawing units
//   CursorSnap s = session.snap_cursor(q, cursor);
//   // s.hit: the snap marker to draw; s.point: the effective cursor
#pragma once

#include <optional>
#include <utility>

#include "zendral_engine/snap/snap_hit.hpp"
#include "zendral_engine/snap/snap_tracking.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine {

// Built by the canvas for each call, from the prompt and the view.
struct CursorQuery {
    std::optional<zendral_geom::Vec2> base; // the prompt's rubber-band base point
    double aperture = 0.0;                  // object snap radius, drawing units
    double pick = 0.0;                      // tracking pick distance, drawing units
    double time = 0.0;                      // input time of the frame, seconds
    bool allow_deferred = false;            // the prompt takes deferred tangent/perpendicular
    bool no_ortho = false;                  // the prompt switches the orthogonal constraint off
    bool acquire_key = false;               // Shift is held
};

// The effective point and what the canvas draws for it: the object snap
// marker or the tracking paths, never both.
struct CursorSnap {
    std::optional<SnapHit> hit;                 // the object snap marker with its name
    std::optional<snap::tracking::Track> track; // the paths the point lies on, with labels
    zendral_geom::Vec2 point;                   // the point a click gives
    bool repaint = false;                       // another frame is wanted soon (pending dwell)
    friend bool operator==(const CursorSnap&, const CursorSnap&) = default;
};

// The direction, in [0, 2π), of the last drawn segment when the new segment
// continues it: there is a base point and it lies within
// (|segment end| + 1) × 1e-9 of the segment's end. None otherwise.
std::optional<double>
last_segment_angle(std::optional<zendral_geom::Vec2> base,
                   const std::optional<std::pair<zendral_geom::Vec2, zendral_geom::Vec2>>& segment);

} // namespace zendral_engine
