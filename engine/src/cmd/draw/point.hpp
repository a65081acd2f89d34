// The POINT command: point entities, one per run (`point`) or until Enter
// (`point.multiple`). How points are drawn follows PDMODE and PDSIZE, which
// the typed command only reports when it starts.
//
//   run_point(s, {{"at", {1, 2}}});                        // {"handles": ["2A"]}
//   run_point(s, {{"points", {{0, 0}, {3, 4}}}});          // two points, in order
#pragma once

#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"

namespace zendral_engine::cmd::draw {

// {at: [x, y]} | {points: [...]} for both rows → {"handles": [...]}. A failed
// add ends the run; the points added before it stay.
EngineResult<JsonValue> run_point(Session& session, const nlohmann::json& args);

class PointM final : public Interactive {
  public:
    bool multiple = false; // keep asking until Enter

    std::string name() const override { return "POINT"; }
    // Echoes the current point modes.
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

EngineResult<std::unique_ptr<Interactive>> start_point(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_point_multiple(const Session& session);

} // namespace zendral_engine::cmd::draw
