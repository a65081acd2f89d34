// Control over constraint inference: AUTOCONSTRAIN adds every geometric
// constraint that already holds among chosen objects and that the solver
// accepts; CONSTRAINTINFER switches the drawing's setting that infers
// constraints for what each later command draws or changes.
//
//   run_autoconstrain(s, {{"handles", {"2A", "2B"}}, {"tolerance", 0.1}});
//   // {"added":2,"ids":[1,2],"message":"2 constraint(s) applied to 2 object(s)"}
//   run_constraintinfer(s, {{"value", " 1 "}});   // {"message":"CONSTRAINTINFER = 1","value":1}
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"

namespace zendral_engine::cmd::constraints {

// `handles` (else the selection), `tolerance`, `angleTolerance` and `types`,
// each defaulting to the drawing's settings. Adds nothing and leaves the
// drawing alone when nothing can be added.
EngineResult<JsonValue> run_autoconstrain(Session& session, const nlohmann::json& args);

// `value`: 0 or 1 as a number, a flag or a text; absent or null only reports.
EngineResult<JsonValue> run_constraintinfer(Session& session, const nlohmann::json& args);

// Typed CONSTRAINTINFER: one prompt with the current value as its default.
class InferM final : public Interactive {
  public:
    std::string name() const override { return "CONSTRAINTINFER"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

EngineResult<std::unique_ptr<Interactive>> start_constraintinfer(const Session& session);

} // namespace zendral_engine::cmd::constraints
