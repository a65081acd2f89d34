// GEOMCONSTRAINT and its twelve gc* shortcuts: one geometric constraint
// between picked parts of objects, added through the solver, which refuses
// a redundant or conflicting one and moves the geometry to satisfy it.
//
//   run_gc(s, {{"h1", "2A"}, {"h2", "2B"}}, {ConstraintType::parallel});
//   run_geomconstraint(s, {{"type", "gcfix"}, {"h1", 42}, {"p1", "start"}});
//   // → constraint_json of the new constraint
//
// Typed, GcM asks for objects or points and echoes
// "Parallel constraint #3 applied."; GeomM first asks for the kind.
#pragma once

#include <cstdint>
#include <memory>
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
#include "zendral_model/constraint.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::constraints {

// Adds the constraint to a copy of the current drawing through the solver,
// holding the first referenced object and letting the others give way, and
// installs the copy only on success. The new id, or the solver's sentence.
EngineResult<std::uint32_t> add_constraint(Session& session, zendral_model::Constraint constraint);

// geomconstraint {type, h1, p1?, h2?, p2?, h3?, p3?}
EngineResult<JsonValue> run_geomconstraint(Session& session, const nlohmann::json& args);
// A gc* row: {h1, p1?, h2?, p2?, h3?, p3?}; errors name "geomconstraint".
EngineResult<JsonValue> run_gc(Session& session, const nlohmann::json& args,
                               const zendral_model::ConstraintKind& kind);

// The machine of one geometric kind.
class GcM final : public Interactive {
  public:
    explicit GcM(zendral_model::ConstraintKind kind) : kind(kind) {}

    std::vector<std::pair<zendral_model::Handle, zendral_geom::Vec2>> picks; // click order
    bool points_mode = false;                                                // set by "2Points"
    zendral_model::ConstraintKind kind;

    std::string name() const override { return "GEOMCONSTRAINT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

  private:
    std::size_t needed() const;
};

// GEOMCONSTRAINT: asks for the kind, then runs as that kind's GcM.
class GeomM final : public Interactive {
  public:
    std::optional<GcM> chosen;

    std::string name() const override { return "GEOMCONSTRAINT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

EngineResult<std::unique_ptr<Interactive>> start_geomconstraint(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_gc(const zendral_model::ConstraintKind& kind);

} // namespace zendral_engine::cmd::constraints
