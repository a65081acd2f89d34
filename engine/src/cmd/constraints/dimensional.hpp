// DIMCONSTRAINT and its seven dc* shortcuts: one dimensional constraint (a
// distance, angle, radius or diameter) whose value is an expression over
// named parameters. The solver names it when no name is given, takes the
// measured value when no expression is, and solves.
//
//   run_dc(s, {{"h1", "2A"}, {"expr", "2*w"}, {"name", "len"}}, DcKind::Aligned);
//   run_dimconstraint(s, {{"type", "radius"}, {"h1", "2C"}, {"value", 5}});
//
// Typed, DcM asks for the objects or points, measures them and asks
// "Enter dimension value or [name=expression]" with the measured value as
// default, then echoes "d1 = 4".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cmd/constraints/errors.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_model/constraint.hpp"

namespace zendral_engine::cmd::constraints {

// dimconstraint {type?, h1, p1?, h2?, p2?, expr? | value?, name?}; type
// defaults to aligned.
EngineResult<JsonValue> run_dimconstraint(Session& session, const nlohmann::json& args);
// A dc* row; errors name "dimconstraint".
EngineResult<JsonValue> run_dc(Session& session, const nlohmann::json& args, DcKind family);

class DcM final : public Interactive {
  public:
    explicit DcM(std::optional<DcKind> dim) : dim(dim) {}

    std::vector<zendral_model::GeomRef> refs;
    // Set once the references are complete; the value is asked for then.
    std::optional<zendral_model::ConstraintKind> resolved;
    double measured = 0.0;
    bool points_mode = false;   // set by "Points"
    bool first_was_arc = false; // an angular pick of an arc completes alone
    std::optional<DcKind> dim;  // empty until DIMCONSTRAINT's family is chosen

    std::string name() const override { return "DIMCONSTRAINT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

  private:
    EngineResult<Step> picked(Session& session);
    EngineResult<Step> commit(Session& session, std::optional<std::string> text);
};

EngineResult<std::unique_ptr<Interactive>> start_dimconstraint(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_dc(DcKind family);

} // namespace zendral_engine::cmd::constraints
