// The plane an entity lies in, from the extrusion direction of its common
// properties, and what that plane means for the payload.
//
// The planar kinds that DXF keeps in object coordinates (circles, arcs,
// lightweight polylines, texts and attribute definitions, block references,
// solids, traces, hatches and dimensions) hold their payload in one of three
// frames:
// - World: the normal points up (+Z). The payload is in world coordinates.
// - Reversed: the normal points down (-Z). The payload is held as its world
//   image, mirrored about the world y axis as the DXF reader converts it, so
//   that every plane edit, snap and pick works on it unchanged; the DXF
//   writer turns it back into object coordinates.
// - Tilted: any other normal. The payload is held in the object coordinate
//   system of the normal (the arbitrary axis algorithm), as DXF stores it, with
//   the elevation of the plane; it is drawn through `plane_to_world`, the
//   view of that plane from above, and plane edits go through
//   `transform_entity`, which turns the normal with the payload.
// A dimension seen from below is written as its world image, drawn at the
// same place with the normal +Z: the block it names would have to be turned
// over with it. The other kinds keep world data whatever the normal says.
#pragma once

#include <optional>
#include <vector>

#include "zendral_geom/mat.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_model {

enum class PlaneKind : std::uint8_t { World, Reversed, Tilted };

// World or Reversed when the normal is within 1e-9 (relative) of ±Z; a zero
// or non-finite normal counts as World.
PlaneKind plane_kind(Vec3 normal);

// Whether the kind holds object coordinates of its normal when tilted.
bool holds_plane_data(const EntityKind& kind);

// The elevation of a planar payload: the z of its object coordinates (0 for
// kinds without one).
double plane_elevation(const EntityKind& kind);

// The map from the object coordinates (x, y) at `elevation` of the plane of
// `normal` to the world x and y: the plane seen from above.
zendral_geom::Mat3 plane_to_world(Vec3 normal, double elevation);

// The map of a tilted planar entity's payload to world x and y; none when the
// entity is drawn from its payload as it stands.
std::optional<zendral_geom::Mat3> entity_plane_map(const Entity& e);

// The grips of an entity where they are drawn: those of its payload, placed
// as a tilted plane is seen from above (`EntityKind::grips` otherwise).
std::vector<Vec2> drawn_grips(const Entity& e);

// A plane edit in world coordinates of a whole entity: EntityKind::transform,
// except that a tilted planar entity has its object coordinates, elevation
// and normal carried through the edit (the plane edit extended to space by
// scaling z with the size factor √|det|), so that its view from above
// changes exactly as the edit says.
void transform_entity(Entity& e, const zendral_geom::Mat3& m);

} // namespace zendral_model
