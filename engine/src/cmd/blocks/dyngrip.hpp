// Changing a dynamic block reference by its parameter grips: over JSON by
// listing the grips and dragging one to a point, and on the canvas by
// clicking a grip (`Session::start_dyn_grip`) and then a target point or,
// for a distance, a typed value.
//
//   run_grips(s, {{"handle", "2A"}});  // [{node, part, shape, at, dir, property, choices?}]
//   run_grip(s, {{"handle", "2A"}, {"node", 7}, {"part", "end"}, {"to", {40, 0}}});
//
//   (click on a distance arrow)   ** STRETCH **
//   ** STRETCH ** Specify stretch point or distance [eXit]: 12
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/dynblock.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::blocks::dyngrip {

// The most block entities one preview draws.
inline constexpr std::size_t kMaxPreview = 2000;

// {handle} → the reference's dynamic grips; empty for anything that is not a
// reference of a dynamic block.
EngineResult<JsonValue> run_grips(Session& session, const nlohmann::json& args);

// {handle, node, part, to: [x, y]} → {properties} after the drag.
EngineResult<JsonValue> run_grip(Session& session, const nlohmann::json& args);

// Drags the grip (node, part) of the reference to the point on a copy of the
// current drawing, which replaces it on success; else the message and the
// drawing as it was.
std::optional<std::string> drag(Session& session, zendral_model::Handle handle, std::int32_t node,
                                zendral_model::dynblock::GripPart part, zendral_geom::Vec2 to);

// The grip edit a click on a dynamic grip starts: a target point drags the
// grip, and a typed value sets a distance grip's property.
class DynGripEdit final : public Interactive {
  public:
    std::string property;
    zendral_model::Handle handle;
    zendral_geom::Vec2 at;
    std::int32_t node = 0;
    bool linear = false;
    zendral_model::dynblock::GripPart part = zendral_model::dynblock::GripPart::At;

    std::string name() const override { return "GRIP"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    // The block as the drag to the cursor would leave it, and the rubber band
    // from the grip; the drawing itself is not changed.
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;
};

} // namespace zendral_engine::cmd::blocks::dyngrip
