// What one reference of a dynamic block stores and shows: its values by
// graph node, read back from the kept objects under its extension
// dictionary, and the custom properties derived from them.
//
// Pure readers: a handle that does not name a reference of a dynamic block
// gives none; nothing here reports an error or changes the drawing.
//
//   if (auto props = dynblock::reference::custom_properties(drawing, h))
//       for (const dynblock::CustomProperty& p : props->second) ...
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zendral_model/dynblock.hpp"

namespace zendral_model {
struct Drawing;
struct Foreign;
struct ForeignObject;
} // namespace zendral_model

namespace zendral_model::dynblock::reference {

// The kept objects by handle; of two objects with one handle the later wins.
using Objects = std::unordered_map<Handle, const ForeignObject*>;
Objects objects(const Foreign& foreign);

// The handle under a dictionary's entry (name compared ignoring ASCII case;
// only the first entry of that name is tried), or none.
std::optional<Handle> entry(const Objects& objects, Handle dictionary, std::string_view name);
// The (entry name, handle) pairs of a dictionary in group order.
std::vector<std::pair<std::string, Handle>> entries(const Objects& objects, Handle dictionary);

// Decodes one value record: group 1 gives text, else groups 10/20/30 give
// one or two points.
std::optional<Value> value(const ForeignObject& record);

// The definition name and stored values of the reference with this handle.
std::optional<Reference> reference(const Drawing& drawing, Handle handle);

// (definition name, custom properties in display order) of the reference.
std::optional<std::pair<std::string, std::vector<CustomProperty>>>
custom_properties(const Drawing& drawing, Handle handle);

// How a lookup cell is compared with a property text: as numbers within a
// relative 1e-6 when both read as numbers, else ignoring ASCII case.
bool cells_equal(std::string_view cell, std::string_view text);

nlohmann::json to_json(const Value& value);
nlohmann::json values_to_json(const std::map<std::int32_t, Value>& values);
nlohmann::json to_json(const CustomProperty& property);

} // namespace zendral_model::dynblock::reference

namespace zendral_model::dynblock::apply {

// The working value of the same shape as a stored one.
Val from_stored(const reference::Value& value);

// The effective value of a node: the stored value, else the parameter's
// default; none for a node without a parameter or a kind without a default.
std::optional<Val> current(const std::vector<Parameter>& parameters,
                           const std::map<std::int32_t, reference::Value>& stored,
                           std::int32_t node);

} // namespace zendral_model::dynblock::apply
