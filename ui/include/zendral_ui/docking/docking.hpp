// The application's panel workspace: where the canvas and the palettes sit
// (a docking layout of the six panels) and which palettes are hidden, each
// with the place it left.
#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "loom_ui/docking_json.hpp"
#include "loom_ui/docking_model.hpp"
#include "zendral_base/result.hpp"

namespace zendral_ui::docking {

// The docking library's model and its JSON form, which the workspace is made
// of, under the workspace's own names.
using loom_ui::docking::Action;
using loom_ui::docking::action_from_json;
using loom_ui::docking::DockError;
using loom_ui::docking::DockResult;
using loom_ui::docking::Floating;
using loom_ui::docking::kMaxExtent;
using loom_ui::docking::Layout;
using loom_ui::docking::layout_from_json;
using loom_ui::docking::Location;
using loom_ui::docking::location_from_json;
using loom_ui::docking::message_of;
using loom_ui::docking::Node;
using loom_ui::docking::node_location;
using loom_ui::docking::path_from_json;
using loom_ui::docking::Permissions;
using loom_ui::docking::Placement;
using loom_ui::docking::Rect;
using loom_ui::docking::split_size_from_json;
using loom_ui::docking::SplitAxis;
using loom_ui::docking::SplitSize;
using loom_ui::docking::StackEntry;
using loom_ui::docking::to_json;
using loom_ui::docking::Zone;

// The dockable panels, in declaration order.
enum class Panel { Canvas, ToolSets, VeredAzuz, Layers, Properties, ExternalReferences };

// "canvas", "toolSets", "veredAzuz", "layers", "properties", "externalReferences".
std::string_view panel_name(Panel panel);
// The panel whose name equals the text exactly, else "Unknown panel: {text}".
zendral_base::Result<Panel> parse_panel(std::string_view text);

nlohmann::json panel_to_json(Panel panel);
// A name string, or an object whose one member is a name holding null.
zendral_base::Result<Panel> panel_from_json(const nlohmann::json& value);

// The canvas may not be moved, floated or closed, and nothing joins its group;
// every other panel may do all of that.
Permissions permissions(Panel panel);

// The smallest and largest size a panel's group may be given, in points.
struct PanelSizeRange {
    float min_width = 0.0f;
    float min_height = 0.0f;
    float max_width = kMaxExtent;
    float max_height = kMaxExtent;
    bool operator==(const PanelSizeRange&) const = default;
};
PanelSizeRange panel_limits(Panel panel);

// A Horizontal split of the two nodes.
Node<Panel> split(SplitSize size, Node<Panel> first, Node<Panel> second);

struct Workspace {
    Layout<Panel> layout;
    // Closed panels with the place each left, in the order they were hidden.
    std::vector<std::pair<Panel, Location<Panel>>> hidden;

    // Tool sets 220 points wide on the left, the canvas in the middle, the
    // layers above the properties in a 300-point column on the right; nothing
    // floating, nothing hidden.
    static Workspace defaults();

    // Nothing when usable, else the sentence that says why not: the layout's
    // own rules, the canvas docked alone in a tab group, at most six hidden
    // panels, none of them present, twice or the canvas, and each able to go
    // back (or failing only because its destination is gone).
    static std::optional<std::string> validate(const Workspace& workspace);

    // Each of these changes the workspace only when it succeeds, and only to
    // a workspace that passes validate; a failure is the sentence that says why.

    // The action under the panels' permissions. Closing hides the panel with
    // the place it left; opening it by any action forgets that place.
    zendral_base::Result<void> apply(const Action<Panel>& action);
    // Hides the panel, or shows it: at the place it left when that still
    // exists (after showing the hidden panel it went back beside), else to
    // the canvas's left (tool sets) or right (the others).
    zendral_base::Result<void> set_visible(Panel panel, bool visible);
    // Shows the panel and brings it to the front of its group.
    zendral_base::Result<void> reveal_panel(Panel panel);

    bool operator==(const Workspace&) const = default;
};

// Makes the layout follow the two visibility flags of the interface state:
// the tool sets shown or hidden; without palettes the layers and properties
// closed, with palettes and neither present the properties and then the
// layers shown. Steps that succeeded before a failure stay.
zendral_base::Result<void> sync(Workspace& workspace, bool show_toolsets, bool show_palettes);

// {"hidden": [[panel, location], ...], "layout": {...}}.
nlohmann::json to_json(const Workspace& workspace);

// An object (unknown keys skipped) or an array of up to two values (layout,
// hidden); what is missing comes from the defaults. The arrangement is not
// checked here; that is validate.
zendral_base::Result<Workspace> workspace_from_json(const nlohmann::json& value);

} // namespace zendral_ui::docking

// The JSON form of the docking model over the panels takes theirs.
template <>
struct loom_ui::docking::PanelJson<zendral_ui::docking::Panel> {
    static nlohmann::json write(const zendral_ui::docking::Panel& panel);
    static zendral_base::Result<zendral_ui::docking::Panel> read(const nlohmann::json& value);
};

// The model and its JSON form are compiled once, for the application's panels
// (docking.cpp).
extern template struct loom_ui::docking::Layout<zendral_ui::docking::Panel>;
