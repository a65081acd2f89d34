// The External References palette: the drawings attached to the front
// drawing, with their load status, type and saved path, and the actions on
// the selected one (reload, unload, detach, bind, insert, open, retype,
// repath), attaching new ones and reloading them all. The palette never
// changes the drawing itself: every action is one `-xref`, `xopen` or
// `xattach` command run through the application object.
//
//   xrefs::section(app);                       // the body of its docked panel
//   xrefs::route(app, "xref", nullptr);        // docks the palette
//   xrefs::relative_to_host(app, "/plans/a.dxf"); // "a.dxf" beside /plans/host.dxf
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_base/json_box.hpp"
#include "zendral_base/result.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_ui {
struct CadApp;
}

namespace zendral_ui::xrefs {

// One listed reference.
struct Row {
    std::string name; // the block name, as stored
    std::string
        status; // "Not loaded", "Loaded", "Unreferenced", "Unloaded", "Not Found", "Unresolved"
    std::string saved_path; // as stored; empty when the definition has none
    std::uint64_t references = 0;
    bool overlay = false;
    bool operator==(const Row&) const = default;
};

// The top-level references of the drawing (no "|" in the name) in block-map
// order, each with the block references to it counted in model space, every
// layout and every definition without "|".
std::vector<Row> rows(const zendral_model::Drawing& drawing);

// Whether a status is shown in the warning colour: the file was not found or
// could not be resolved.
bool warns(std::string_view status);

// Bind and Insert need the contents of a loaded reference; Open needs a file;
// Unload has nothing to do for an unloaded reference.
bool can_bind(const Row& row);
bool can_open(const Row& row);
bool can_unload(const Row& row);

// The palette, drawn into the current toolkit window; its actions run after
// the last widget.
void section(CadApp& app);

// The palette's entry in the interface command runner, for calls without
// arguments only: `xref` (and its aliases) docks the palette, below the
// Layers panel when it was not in the workspace before; `xattach` asks for a
// file in the open dialog and types its path, relative to the host drawing,
// into the started XATTACH; a cancelled dialog ends it there, nothing run.
// None: the call is left to the rest of the runner (other ids, arguments
// given, no open dialog, a control request).
std::optional<zendral_base::Result<zendral_base::JsonBox, std::string>>
route(CadApp& app, std::string_view id, const nlohmann::json& args);

// The path relative to the folder of the front drawing's file when it lies
// inside that folder, else unchanged (also without a front drawing or file).
std::string relative_to_host(const CadApp& app, std::string_view path);

// How many times the palette has built its rows in this toolkit context; the
// rows are rebuilt only when the front document or its revision changes.
std::uint64_t row_builds();

} // namespace zendral_ui::xrefs
