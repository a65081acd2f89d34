// Paper-space viewport properties: the "viewport.set" runner and the routines
// the viewport commands share (reading a scale, fitting a new viewport's view
// to the model, listing a layout's usable viewports, describing a viewport).
//
//   run_viewport_set(session, {{"handle", "2A"}, {"scale", "1:50"}});
//   parse_scale("2x");   // 2: paper units per model unit
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity/viewport.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine::cmd::layout {

// A scale in paper units per model unit: a JSON number, a ratio text "1:50"
// or "1/50", or a number text with trailing x ("2x"). Nothing unless the
// result is positive and finite.
std::optional<double> parse_scale(const nlohmann::json& value);

// The view with which a viewport of the given paper size shows the whole
// model (or the limits of an empty one) with a 2 % margin.
struct FitView {
    zendral_geom::Vec2 center;
    double height = 1.0;
};
FitView fit_view(const zendral_model::Drawing& drawing, double width, double height);

// The viewports of the current layout that show model space (on, with a size
// and a view), in draw order, as copies. Fails in the Model tab.
EngineResult<std::vector<std::pair<zendral_model::Handle, zendral_model::Viewport>>>
layout_viewports(const Session& session);

// The layer names of a "freeze" or "thaw" argument: the text items of an
// array, or the pieces of a comma-separated text, each trimmed, empty ones
// skipped, at most 10000; nothing for any other value.
std::vector<std::string> layer_list(const nlohmann::json& value);

// The JSON description of one viewport, as "viewport.set" reports it.
nlohmann::json viewport_json(zendral_model::Handle handle, const zendral_model::Viewport& vp);

// Runner of "viewport.set" (and of "vplayer" with JSON arguments): changes
// scale, view, lock, frozen layers and layer colours of the chosen viewports
// and gives the array of their descriptions.
EngineResult<JsonValue> run_viewport_set(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::layout
