// The application's panel workspace: where the canvas and the palettes sit and
// which palettes are hidden. The docked tree and the floating windows are kept
// in their JSON form, which round-trips unchanged; the checks below read the
// panels out of it.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zendral_base/json_box.hpp"
#include "zendral_base/result.hpp"

namespace zendral_ui::docking {

// The dockable panels, in declaration order.
enum class Panel { Canvas, ToolSets, VeredAzuz, Layers, Properties, ExternalReferences };

// "canvas", "toolSets", "veredAzuz", "layers", "properties", "externalReferences".
std::string_view panel_name(Panel panel);
// The panel whose name equals the text exactly, else "Unknown panel: {text}".
zendral_base::Result<Panel> parse_panel(std::string_view text);

nlohmann::json panel_to_json(Panel panel);
// A name string, or an object whose one member is a name holding null.
zendral_base::Result<Panel> panel_from_json(const nlohmann::json& value);

struct Workspace {
    // {"root": node or null, "floating": [windows]}.
    zendral_base::JsonBox layout;
    // [[panel name, place it returns to], ...].
    zendral_base::JsonBox hidden;

    // Tool sets 220 points wide on the left, the canvas in the middle, the
    // layers above the properties in a 300-point column on the right; nothing
    // floating, nothing hidden.
    static Workspace defaults();

    // Nothing when usable, else the sentence that says why not.
    static std::optional<std::string> validate(const Workspace& workspace);

    bool operator==(const Workspace&) const = default;
};

// {"hidden": [...], "layout": {...}}.
nlohmann::json to_json(const Workspace& workspace);

// An object (unknown keys skipped) or an array of up to two values (layout,
// hidden); what is missing comes from the defaults. The arrangement is not
// checked here; that is validate.
zendral_base::Result<Workspace> workspace_from_json(const nlohmann::json& value);

} // namespace zendral_ui::docking
