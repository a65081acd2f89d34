// The JSON form of the docking model over the application's panels, and of
// the docking actions.
//
// Written objects list their keys in ascending byte order. Records
// (StackEntry, Floating, Layout, Location) are objects with every field, an
// optional one as null; a reader also takes the array form, the fields in
// declaration order. Names (Panel, Zone, SplitAxis) are strings; tagged
// unions (SplitSize, Placement, Node, Action) are objects with one key, the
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
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_ui/docking.hpp"
#include "zendral_ui/docking_model.hpp"

namespace zendral_ui::docking {

nlohmann::json to_json(Zone zone);
nlohmann::json to_json(SplitAxis axis);
nlohmann::json to_json(SplitSize size);
nlohmann::json to_json(const Placement<Panel>& placement);
nlohmann::json to_json(const StackEntry<Panel>& entry);
nlohmann::json to_json(const Node<Panel>& node);
nlohmann::json to_json(const Floating<Panel>& window);
nlohmann::json to_json(const Layout<Panel>& layout);
nlohmann::json to_json(const Location<Panel>& location);
nlohmann::json to_json(const Action<Panel>& action);

zendral_base::Result<Zone> zone_from_json(const nlohmann::json& value);
zendral_base::Result<SplitAxis> axis_from_json(const nlohmann::json& value);
zendral_base::Result<SplitSize> split_size_from_json(const nlohmann::json& value);
// A split's path from the root: an array of booleans (true: the second child).
zendral_base::Result<std::vector<bool>> path_from_json(const nlohmann::json& value);
zendral_base::Result<Placement<Panel>> placement_from_json(const nlohmann::json& value);
zendral_base::Result<StackEntry<Panel>> stack_entry_from_json(const nlohmann::json& value);
// Trees nested deeper than 128 levels are refused with the layout's
// size-or-depth message; a valid layout has at most 64.
zendral_base::Result<Node<Panel>> node_from_json(const nlohmann::json& value);
zendral_base::Result<Floating<Panel>> floating_from_json(const nlohmann::json& value);
zendral_base::Result<Layout<Panel>> layout_from_json(const nlohmann::json& value);
zendral_base::Result<Location<Panel>> location_from_json(const nlohmann::json& value);
// Only the object form: {"Close": {"panel": "layers"}}; unknown keys of the
// content are skipped.
zendral_base::Result<Action<Panel>> action_from_json(const nlohmann::json& value);

} // namespace zendral_ui::docking
