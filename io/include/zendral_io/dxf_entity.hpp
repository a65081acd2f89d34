// One DXF entity record into one drawing entity: the record's type name and
// the groups after its code-0 group become the entity's common properties and
// its kind. The handle is the caller's business.
//
//   auto parts = dxf_read::entity("CIRCLE", record.tags);
//   if (parts) store(handle, parts->first, parts->second);
//
// Reading is tolerant and never fails: a missing group takes its field's
// default, a number that does not read counts as 0, and a type the model does
// not represent comes back as an `Unknown` kind that keeps every group.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "zendral_model/entity.hpp"
#include "zendral_dxf/tag.hpp"

namespace zendral_io::dxf_read {

// The two parts of an entity that a record gives.
using EntityParts = std::pair<zendral_model::Common, zendral_model::EntityKind>;

// The entity of one record, its type name compared byte for byte ("line" is
// no LINE). Nothing for a record that stands for no entity of its own.
std::optional<EntityParts> entity(std::string_view type, std::span<const zendral_dxf::Tag> groups);

// The same for a type name in any ASCII letter case (nothing trimmed), as the
// entity functions of the scripting side hand it over. Only the one record is
// read: no handle, plot style, attributes or vertices are looked for. A
// table whose size would not be kept as asked (more than 10,000 rows or
// columns or 1,000,000 cells, or cells the list does not hold) is nothing.
std::optional<EntityParts> entity_from_groups(std::string_view type,
                                              std::span<const zendral_dxf::Tag> groups);

// The properties every entity shares, from the first group of each code.
// plotStyle, annoScales and xdata keep their defaults.
zendral_model::Common common(std::span<const zendral_dxf::Tag> groups);

// A point given in the object coordinate system of an extrusion normal, in
// world coordinates. The +Z normal returns the point bit for bit.
zendral_model::Vec3 ocs_n(zendral_model::Vec3 normal, zendral_model::Vec3 p);

// The single-line text of a TEXT record, or of the part of an ATTRIB or ATTDEF
// record before its embedded-object marker (group 101). Under a downward
// extrusion the points are brought to world coordinates and the text mirrored.
zendral_model::Text text_from(std::span<const zendral_dxf::Tag> groups);

// The verify, preset and lock-position modes of an attribute record's groups.
zendral_model::AttribModes attrib_modes(std::span<const zendral_dxf::Tag> groups);

} // namespace zendral_io::dxf_read
