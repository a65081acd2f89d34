// BREAK and BREAKATPOINT: the stretch of a line, arc, circle or open
// lightweight polyline between two points taken out, or the object split in
// two at one point. The pieces that remain are new entities with the broken
// object's properties, in the space that held it.
//
//   break_entity(s, h, {3, 0}, {6, 0});   // the line (0,0)-(10,0) becomes
//                                         // (0,0)-(3,0) and (6,0)-(10,0)
//   run_breakat(s, {{"handle", "1A2"}, {"at", {5, 0}}});
//   // {"handles": ["1A3", "1A4"]}
//
//   break           Select object: (pick the line at 3,0)
//   Specify second break point or [First point]: 6,0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::modify {

// Breaks the entity between p1 and p2 (the same point twice splits it).
// Returns the handles of the pieces, start-side first; empty when the points
// cover the whole object, which is then only removed. Fails, changing
// nothing, with "The object is on a locked layer.", the no-document error,
// "no such object", "Arc cannot be full 360 degrees." (a circle broken where
// nothing would be taken out) or "Cannot break that object." (closed
// polylines and every kind but lines, arcs, circles and lightweight
// polylines).
EngineResult<std::vector<zendral_model::Handle>> break_entity(Session& session,
                                                              zendral_model::Handle handle,
                                                              zendral_geom::Vec2 p1,
                                                              zendral_geom::Vec2 p2);

// {handle, p1, p2?} → {handles}: p2 defaults to p1.
EngineResult<JsonValue> run_break(Session& session, const nlohmann::json& args);
// {handle, at} → {handles}.
EngineResult<JsonValue> run_breakat(Session& session, const nlohmann::json& args);

// The typed BREAK: the point that picks the object is the first break point
// unless "First point" asks for another one. One object per run.
class BreakM final : public Interactive {
  public:
    // The object and the point it was picked at (the first break point).
    std::optional<std::pair<zendral_model::Handle, zendral_geom::Vec2>> picked;
    // The next point replaces the first break point.
    bool asks_first = false;

    std::string name() const override { return "BREAK"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

EngineResult<std::unique_ptr<Interactive>> start_break(const Session& session);

} // namespace zendral_engine::cmd::modify
