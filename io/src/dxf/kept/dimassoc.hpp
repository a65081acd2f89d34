// Dimension associations kept as read (the DIMASSOC objects of dimensions
// whose ties the model does not follow) and what a save does with them: each
// one is written back only while it still says something true of the file
// written. The writer must have written no association of its own for its
// dimension (the program's own then wins and is the one in the file), and
// the geometry it ties the dimension to must be in the file.
//
//   const auto drop = stale_associations(objects, index, tied, held);
//   if (auto fewer = without_lost_refs(object, held)) ... // write *fewer
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zendral_model/drawing.hpp"

namespace zendral_io::dxf_raw::detail {

// Whether an entity (normal handle text) is in the file written.
using Held = std::function<bool(const std::string&)>;

// Why a kept object is left out as a stale dimension association.
enum class AssocDrop : std::uint8_t {
    none,
    superseded,    // the writer wrote its dimension's association from the model instead
    geometry_gone, // no geometry it ties the dimension to is in the file
};

// For each kept object, by position: whether it is left out as a stale
// association. A DIMASSOC is when every point reference of it names geometry
// that is gone, or when it is the "ACAD_DIMASSOC" entry of an extension
// dictionary in `tied` (kept dictionaries of dimensions whose association
// the writer wrote from the model); an extension dictionary whose entries
// are all such associations goes with them. `index`: normal handle text ->
// position of the first kept object of that handle.
std::vector<AssocDrop> stale_associations(const std::vector<zendral_model::ForeignObject>& objects,
                                          const std::unordered_map<std::string, std::size_t>& index,
                                          const std::unordered_set<std::string>& tied,
                                          const Held& held);

// A kept DIMASSOC without the point references whose geometry (331, or the
// second entity of an intersection, 332) is not in the file, its flags (90)
// without their bits; none when nothing is lost or the object is no DIMASSOC.
std::optional<zendral_model::ForeignObject>
without_lost_refs(const zendral_model::ForeignObject& object, const Held& held);

} // namespace zendral_io::dxf_raw::detail
