// ARRAY: objects selected, then the array type asked for, and the objects
// handed over to the machine of that type (rectangular, polar or path),
// which runs the rest of the dialogue under the name ARRAY. Its JSON form
// passes the arguments on to the runner of the chosen type.
//
//   run_array(s, {{"type", "polar"}, {"center", {0, 0}}, {"count", 6}});
//   // what arraypolar returns
//
//   array   Select objects: (pick)   Select objects:
//   Enter array type [Rectangular/PAth/POlar] <Rectangular>: po
//   Type = Polar  Associative = Yes
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::array {

class ArrayM final : public Interactive {
  public:
    machines::SelectPhase select;
    bool selected = false; // the objects are chosen: the type prompt follows
    std::vector<zendral_model::Handle> objects;
    std::unique_ptr<Interactive> handed; // the type's machine after the hand-over

    // "ARRAY", also after the hand-over.
    std::string name() const override { return "ARRAY"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    // Takes a pick-first selection (the type prompt comes first); otherwise
    // starts selecting.
    EngineResult<Step> begin(Session& session) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;
    std::optional<Drag> drag(const Session& session, zendral_geom::Vec2 from,
                             zendral_geom::Vec2 cursor) override;
};

// {type?: "rectangular" | "polar" | "path", ...} → the chosen runner's result.
EngineResult<JsonValue> run_array(Session& session, const nlohmann::json& args);

EngineResult<std::unique_ptr<Interactive>> start_array(const Session& session);

} // namespace zendral_engine::cmd::array
