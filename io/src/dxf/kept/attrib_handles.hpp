// Which attributes of block references are written under the handle of the
// ATTRIB record they were read from. What the file kept for such a record
// (its extension dictionary, other programs' extended data) is keyed by that
// handle, and goes back into the record written under it; every other
// attribute is written under a new handle and takes none of it.
//
// An attribute keeps its handle while it is still the attribute of the block
// reference it was read with (a copy of the reference, which has a handle of
// its own, gives its attributes new ones), the handle lies below the
// drawing's counter (no entity made since holds it, and no record the writer
// makes takes it), no entity of the drawing holds it, and no attribute
// before it keeps it (model space, the layouts, then the blocks by name).
//
//   const auto kept = dxf_attribs::kept_handles(drawing);
//   if (auto it = kept.find(a.readFrom->handle); it != kept.end() && it->second == &a) ...
#pragma once

#include <span>
#include <unordered_map>

#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_io::dxf_attribs {

// Kept handle -> the attribute, as it lies in the drawing's stores.
using KeptHandles = std::unordered_map<zendral_model::Handle, const zendral_model::Attrib*>;

KeptHandles kept_handles(const zendral_model::Drawing& d);

// The same from lists the caller has made of the drawing's entities: its
// block references, and all of them, each in the order of the stores.
KeptHandles kept_handles(const zendral_model::Drawing& d,
                         std::span<const zendral_model::Entity* const> references,
                         std::span<const zendral_model::Entity* const> all);

// Whether the attribute lies as its record did when read: at the same point,
// as high and turned alike. False for an attribute not read from a record.
bool placed_as_read(const zendral_model::Attrib& a);

} // namespace zendral_io::dxf_attribs
