// The JSON form of the docking model and of the docking actions, for any
// panel type whose own form `PanelJson` gives.
//
// Written objects list their keys in ascending byte order. Records
// (StackEntry, Floating, Layout, Location) are objects with every field, an
// optional one as null; a reader also takes the array form, the fields in
// declaration order. Names (Zone, SplitAxis) are strings; tagged unions
// (SplitSize, Placement, Node, Action) are objects with one key, the
// variant's name, holding its content:
//
//   {"Split": {"axis": "Horizontal", "first": ..., "second": ...,
//              "size": {"Ratio": 0.5}}}
//   {"Tabs": {"active": 0, "panels": ["canvas"]}}
//   {"Move": {"anchor": "properties", "panel": "layers",
//             "placement": {"Tab": {"before": null}}}}
//
// 32-bit reals are written as the double they hold (0.3f as
// 0.30000001192092896), a non-finite one as null. A failed read gives the
// JSON reader's message ("missing field `placement`") and no value.
//
// The templates are defined in docking_json_impl.hpp, which the code that
// settles on a panel type includes to compile them for it, like the model's.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "loom_ui/docking_model.hpp"
#include "zendral_base/result.hpp"

namespace loom_ui::docking {

// The form of one panel, given for each panel type by the code that settles
// on it:
//
//   template <> struct PanelJson<Panel> {
//       static nlohmann::json write(const Panel& panel);
//       static zendral_base::Result<Panel> read(const nlohmann::json& value);
//   };
//
// A panel type read from JSON is default-constructible: records hold that
// value until their panel field is read.
template <class P>
struct PanelJson;

nlohmann::json to_json(Zone zone);
nlohmann::json to_json(SplitAxis axis);
nlohmann::json to_json(SplitSize size);
template <class P>
nlohmann::json to_json(const Placement<P>& placement);
template <class P>
nlohmann::json to_json(const StackEntry<P>& entry);
template <class P>
nlohmann::json to_json(const Node<P>& node);
template <class P>
nlohmann::json to_json(const Floating<P>& window);
template <class P>
nlohmann::json to_json(const Layout<P>& layout);
template <class P>
nlohmann::json to_json(const Location<P>& location);
template <class P>
nlohmann::json to_json(const Action<P>& action);

zendral_base::Result<Zone> zone_from_json(const nlohmann::json& value);
zendral_base::Result<SplitAxis> axis_from_json(const nlohmann::json& value);
zendral_base::Result<SplitSize> split_size_from_json(const nlohmann::json& value);
// A split's path from the root: an array of booleans (true: the second child).
zendral_base::Result<std::vector<bool>> path_from_json(const nlohmann::json& value);
template <class P>
zendral_base::Result<Placement<P>> placement_from_json(const nlohmann::json& value);
template <class P>
zendral_base::Result<StackEntry<P>> stack_entry_from_json(const nlohmann::json& value);
// Trees nested deeper than 128 levels are refused with the layout's
// size-or-depth message; a valid layout has at most 64.
template <class P>
zendral_base::Result<Node<P>> node_from_json(const nlohmann::json& value);
template <class P>
zendral_base::Result<Floating<P>> floating_from_json(const nlohmann::json& value);
template <class P>
zendral_base::Result<Layout<P>> layout_from_json(const nlohmann::json& value);
template <class P>
zendral_base::Result<Location<P>> location_from_json(const nlohmann::json& value);
// Only the object form: {"Close": {"panel": "layers"}}; unknown keys of the
// content are skipped.
template <class P>
zendral_base::Result<Action<P>> action_from_json(const nlohmann::json& value);

} // namespace loom_ui::docking
