// Writing what a dynamic block reference shows back into the drawing's kept
// objects: the representation chain under the reference's extension
// dictionary with one value record per node, the element numbers of block
// entities, and the history record of changes. These are the objects a file
// keeps, so the values survive a save and a reload.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zendral_model/dynblock.hpp"

namespace zendral_model {
struct Drawing;
struct Foreign;
struct ForeignObject;
struct RawTag;
} // namespace zendral_model

namespace zendral_model::dynblock::apply {

// Records `values` on the reference: repairs or creates its representation
// chain (never a second one), writes a value record per node and the change
// of `changed` into the history. `record` is the definition's block record.
void record_values(Drawing& drawing, Handle reference, Handle record,
                   const std::vector<Parameter>& parameters,
                   const std::map<std::int32_t, Val>& values, std::int32_t changed,
                   const std::optional<Val>& old_value);

// Appends the groups of one value record's value.
void write_value(std::vector<RawTag>& groups, const Val& value);

// The groups re-homed under a new handle (group 5) and owner (group 330).
std::vector<RawTag> own(std::vector<RawTag> groups, Handle handle, Handle owner);

// A "DICTIONARY" object with these entries, in order.
ForeignObject dictionary(Handle handle, Handle owner,
                         const std::vector<std::pair<std::string, Handle>>& entries);

// The element number of a block entity (its "AcDbBlockRepETag" extended
// data), or none. The entity is looked for in model space, the layouts and
// then the blocks; its own extended data is read, else the kept extras'.
std::optional<std::int64_t> etag(const Drawing& drawing, Handle entity);
// The same, read from one entity's extended data groups.
std::optional<std::int64_t> etag(const std::vector<RawTag>& xdata);

// The text of a number in the groups written here: the shortest decimal
// that reads back to the same double, never with an exponent, whole numbers
// without a fraction ("1", "-0", "0.5"); a non-finite value is written 0.
std::string number_text(double value);

// The two points of a linear parameter set to `distance`, keeping its base
// (or its midpoint when `from_midpoint`) and direction.
std::pair<Vec3, Vec3> linear_points(Vec3 base, Vec3 end, bool from_midpoint, double distance);

// Adds the change of one parameter to a history record's groups, replacing
// earlier entries of the ids it touches; a value of the wrong shape for the
// parameter leaves the groups as they are.
void write_history(std::vector<RawTag>& groups, const Parameter& parameter,
                   const std::optional<Val>& old_value, const Val& new_value);

// Dictionary lookups over the kept objects, the dictionary being the first
// object of the list with its handle.
std::optional<Handle> entry(const Foreign& foreign, Handle dictionary, std::string_view name);
std::vector<std::pair<std::string, Handle>> entries(const Foreign& foreign, Handle dictionary);

} // namespace zendral_model::dynblock::apply
