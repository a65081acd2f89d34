// Which objects show their constraint bars and their dimensional constraints
// (CONSTRAINTBAR, DCDISPLAY and their show-all and hide-all rows), deleting
// constraints (DELCONSTRAINT), and the selection machine that gives these
// and AUTOCONSTRAIN their typed form.
//
// Visibility is a global flag per family plus a list of objects shown the
// other way; show and hide are idempotent per object, and showall or hideall
// forget every exception.
//
//   run_constraintbar(s, {{"mode", "hide"}, {"handles", {"2A"}}});
//   // {"exceptions":["2A"],"message":"Constraint bars: hide","visible":true}
//   run_delconstraint(s, {{"ids", {7}}});   // {"message":"1 constraint(s) removed","removed":1}
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::constraints {

// The most handles an exception list keeps.
inline constexpr std::size_t kMaxExceptions = 100'000;

enum class BarFamily { Bars, Dims };

// mode "show", "hide", "showall" or "hideall" for the family; the handles
// matter to show and hide only.
EngineResult<JsonValue> set_bars(Session& session, BarFamily family, std::string_view mode,
                                 const std::vector<zendral_model::Handle>& handles);

EngineResult<JsonValue> run_constraintbar(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_dcdisplay(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_constraintbar_showall(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_constraintbar_hideall(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_dcdisplay_showall(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_dcdisplay_hideall(Session& session, const nlohmann::json& args);

// `ids` (a list) names the constraints; otherwise `handles` (else the
// selection) deletes every constraint on those objects. Refused when a
// remaining expression would lose a name it uses.
EngineResult<JsonValue> run_delconstraint(Session& session, const nlohmann::json& args);

// Select objects, then act on them once: auto-constrain, delete their
// constraints, or show their bars or dimensional constraints.
class SelM final : public Interactive {
  public:
    enum class Mode { AutoConstrain, Delete, Bars, Dims };
    explicit SelM(Mode mode) : mode(mode) {}

    std::string name() const override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> begin(Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

  private:
    // Runs the mode's action, shows its message or its error, clears the
    // selection; the command then ends.
    Step apply(Session& session, const std::vector<zendral_model::Handle>& handles);

    Mode mode;
    std::optional<machines::SelectPhase> phase;
};

EngineResult<std::unique_ptr<Interactive>> start_autoconstrain(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_delconstraint(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_constraintbar(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_dcdisplay(const Session& session);

} // namespace zendral_engine::cmd::constraints
