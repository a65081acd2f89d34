// The Lisp built-ins that compute with points given as lists of two or three
// numbers: POLAR, DISTANCE, ANGLE and INTERS. They work in plain world
// coordinates, with angles in radians counter-clockwise from the X axis; no
// system variable affects them. A point argument's element count, not its z
// value, decides whether it is two- or three-dimensional.
#pragma once

#include <span>

#include "zendral_base/result.hpp"
#include "zendral_engine/lisp/error.hpp"
#include "zendral_engine/lisp/value.hpp"

namespace zendral_engine::lisp {

// (POLAR point angle distance): the point moved by distance along angle.
zendral_base::Result<Value, LispError> polar(std::span<const Value> args);
// (DISTANCE p1 p2): measured in 3D only when both points have three elements.
zendral_base::Result<Value, LispError> distance(std::span<const Value> args);
// (ANGLE p1 p2): the direction from p1 to p2 in the XY plane, from 0 to 2 pi.
zendral_base::Result<Value, LispError> angle(std::span<const Value> args);
// (INTERS p1 p2 p3 p4 [on-segment]): where line p1-p2 meets line p3-p4 in the
// XY plane; nil for parallel lines, and with the on-segment test (the default,
// off only for an explicit nil) for a crossing outside either segment.
zendral_base::Result<Value, LispError> inters(std::span<const Value> args);

} // namespace zendral_engine::lisp
