// LINE: a chain of separate straight lines, each new point adding one line
// from the previous point.
//
//   run_line(session, {{"points", {{0, 0}, {10, 0}, {10, 10}}}, {"closed", true}});
//   // {"handles": ["2A", "2B", "2C"]}
//
// Typed, the first point may be a deferred tangent or perpendicular snap that
// is fixed only when the other end is known; Undo steps back one line at a
// time and Close (from the third point on) joins the last point to the first.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_model/handle.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::draw {

// {points: [[x,y],...], closed?: bool} → {"handles": [...]}, one line per
// consecutive pair of distinct points, plus the closing line when asked.
EngineResult<JsonValue> run_line(Session& session, const nlohmann::json& args);

class LineM final : public Interactive {
  public:
    // The pending first point, picked as a deferred snap.
    std::optional<Input::Deferred> first;
    // The points placed in this run; the last is where the next line starts.
    std::vector<zendral_geom::Vec2> points;
    // The lines added in this run, in order.
    std::vector<zendral_model::Handle> handles;

    std::string name() const override { return "LINE"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                             zendral_geom::Vec2 cursor) override;

    // Fixes both ends of the line whose first point is pending, adds it and
    // goes on from its second end; refused when no line satisfies both.
    EngineResult<Step> resolve_first(Session& session, const Input& second);

  private:
    EngineResult<Step> place(Session& session, zendral_geom::Vec2 p);
    EngineResult<Step> undo(Session& session);
};

EngineResult<std::unique_ptr<Interactive>> start_line(const Session& session);

} // namespace zendral_engine::cmd::draw
