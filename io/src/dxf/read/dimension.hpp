// Readers of the annotation records DIMENSION, LEADER and TOLERANCE. Each
// takes the record's groups (and the extrusion where it matters) and returns
// the payload; what a dimension keeps in its extended data (overrides,
// associations, marks) is added by the section walker afterwards.
#pragma once

#include "dxf/read/entity_groups.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_io::dxf_read {

// A dimension: its kind from the low four bits of group 70, its definition
// points, text, style, measurement and named block. Overrides, associations
// and marks are left empty.
zendral_model::Dimension read_dimension(const T& g, Vec3 extrusion);

// A leader: its vertices in the plane (z 0), arrowhead and spline flags, style.
zendral_model::Leader read_leader(const T& g);

// A feature control frame: insertion, direction (the x axis when degenerate),
// style and a text of at most 4096 characters.
zendral_model::Tolerance read_tolerance(const T& g);

} // namespace zendral_io::dxf_read
