// Making paper-space viewports: the "mview" runner and its options (one to
// four viewports over a sheet rectangle, a model viewport configuration
// restored on paper, viewports switched on, off or locked, viewports clipped
// by an object or a typed polygon), the typed MVIEW machine, and the starters
// and adapters of the rows that share them.
//
//   run_mview(session, {{"count", 3}, {"arrangement", "above"}});
//   // {"viewports": ["2A", "2B", "2C"]}: the large one on top, over the printable area
//   run_mview(session, {{"option", "off"}, {"handles", {"2A"}}});
//   // {"on": false, "viewports": ["2A"]}
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cmd/layout/vp_props.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::layout {

// Runner of "mview" and "vports": an option when one is given, else `count`
// (a non-negative JSON integer, default 1) new viewports.
EngineResult<JsonValue> run_mview(Session& session, const nlohmann::json& args);

// `count` new viewports over `p1`-`p2` or the printable area, arranged by
// `arrangement`; {"viewports": [handles]}. `command` is "mview" or
// "vports"; "vports" in the Model tab without `layout` tiles model space.
EngineResult<JsonValue> mview(Session& session, const nlohmann::json& args, std::uint64_t count,
                              std::string_view command);

// The printable area of the layout's sheet in paper units; "no layout
// `{name}`" under "mview" when there is no such layout.
EngineResult<zendral_geom::Bounds2> printable(const Session& session, std::string_view layout);

// --- Row adapters and starters ---

// "mview.polygonal": the arguments with `option` set to "polygonal" (no
// object counts as an empty one).
EngineResult<JsonValue> run_mview_polygonal(Session& session, const nlohmann::json& args);
// "vports.1" to "vports.4": `mview` with the row's count under "vports".
EngineResult<JsonValue> run_vports_1(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_vports_2(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_vports_3(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_vports_4(Session& session, const nlohmann::json& args);

// Typed "mview": the machine at its first prompt with its options.
EngineResult<std::unique_ptr<Interactive>> start_mview(const Session& session);
// Typed "mview.polygonal": the machine at its polygon step.
EngineResult<std::unique_ptr<Interactive>> start_mview_polygonal(const Session& session);
// Typed "vports" and "vports.1" to "vports.4": the MVIEW machine on a layout
// tab (the numbered rows with their count and no options), else the tiling
// machine of model space.
EngineResult<std::unique_ptr<Interactive>> start_vports(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_vports_1(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_vports_2(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_vports_3(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_vports_4(const Session& session);

} // namespace zendral_engine::cmd::layout

namespace zendral_engine::cmd::layout::viewports {

// The most tiles of a configuration that are restored.
inline constexpr std::size_t kMostRestoredTiles = 64;

// Runs the operation a text `option` names; none for no option, "fit" or
// "corners" (ordinary creation follows).
EngineResult<std::optional<JsonValue>> mview_option(Session& session, const nlohmann::json& args);

// Restores the model viewport configuration `name` (default "*Active") as
// viewports over `p1`-`p2` or the printable area;
// {"configuration", "viewports"}.
EngineResult<JsonValue> mview_restore(Session& session, const nlohmann::json& args);

// Where a tile lands in `rect`; none when its window is not finite or has no
// width or height.
std::optional<zendral_geom::Bounds2> tile_rect(const zendral_model::VportTile& tile,
                                               const zendral_geom::Bounds2& rect);

// The view a tile keeps in a viewport over `rect`, its height raised so that
// the width the tile showed stays visible; none for an unusable tile view.
std::optional<FitView> tile_view(const zendral_model::VportTile& tile,
                                 const zendral_geom::Bounds2& rect);

// Switches the chosen viewports on or off; {"on", "viewports"}. Switching
// off the viewport the user works through returns to paper space.
EngineResult<JsonValue> mview_on(Session& session, const nlohmann::json& args, bool on);

// Locks or unlocks the views of the chosen viewports by `locked`;
// {"locked", "viewports"}.
EngineResult<JsonValue> mview_lock(Session& session, const nlohmann::json& args);

// The target layout and the viewports of it that `handles`, `handle` or the
// selection designate; fails when there are none.
struct Chosen {
    std::string layout;
    std::vector<zendral_model::Handle> viewports;
};
EngineResult<Chosen> chosen(const Session& session, const nlohmann::json& args);

// A new viewport clipped by the closed object `object`; {"boundary", "viewport"}.
EngineResult<JsonValue> mview_object(Session& session, const nlohmann::json& args);

// A new viewport clipped by a new closed polyline through `points` (and
// `bulges`); {"boundary", "viewport"}. Nothing stays when it fails.
EngineResult<JsonValue> mview_polygonal(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::layout::viewports
