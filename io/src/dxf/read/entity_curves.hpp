// Readers of the point and curve records. Each takes the record's groups and
// what the common properties say of the extrusion, and returns the payload.
#pragma once

#include "dxf/read/entity_groups.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_io::dxf_read {

zendral_model::Line read_line(const T& g);
zendral_model::Point read_point(const T& g);
// RAY and XLINE share their groups; the caller picks the kind.
zendral_model::RayLine read_ray_line(const T& g);
// CIRCLE and ARC centres are object coordinates of the extrusion.
zendral_model::Circle read_circle(const T& g, Vec3 extrusion);
zendral_model::Arc read_arc(const T& g, Vec3 extrusion);
zendral_model::Ellipse read_ellipse(const T& g, double extrusion_z);
zendral_model::LwPolyline read_lwpolyline(const T& g, double extrusion_z);
zendral_geom::Spline read_spline(const T& g);

} // namespace zendral_io::dxf_read
