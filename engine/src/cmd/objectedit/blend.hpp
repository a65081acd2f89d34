// BLEND: a new spline that bridges the gap between an end of one open curve
// and an end of another, leaving the first end the way the first curve runs
// into it and entering the second the way the second curve leaves it. Tangent
// continuity makes a cubic bridge; smooth continuity a quintic one whose first
// three and last three control points lie on the end directions. The picked
// curves are only read.
//
//   auto end = objectedit::curve_end(line_kind, {9, 0});   // (10, 0) heading (1, 0)
//   s.execute("blend", {{"h1", "1A2"}, {"p1", {9, 0}}, {"h2", "1A3"}, {"p2", {21, 5}}});
//   // {"handle": "1A4"}
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/cmd/draw/chain.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::objectedit {

// The end of an open curve nearer the pick (its end point on a tie) and the
// unit direction pointing out of the curve there; none for a kind without a
// chain and for a closed one.
std::optional<curves::PointDir> curve_end(const zendral_model::EntityKind& kind,
                                          zendral_geom::Vec2 pick);

// Adds the bridge from the end of `first` nearest `pick1` to the end of
// `second` nearest `pick2` to the current space with the current properties
// and returns its handle. Both may be the same curve.
EngineResult<zendral_model::Handle> blend(Session& session, zendral_model::Handle first,
                                          zendral_model::Handle second, bool smooth,
                                          zendral_geom::Vec2 pick1, zendral_geom::Vec2 pick2);

// {h1, p1, h2, p2, continuity?: tangent|smooth} → {handle}.
EngineResult<JsonValue> run_blend(Session& session, const nlohmann::json& args);

// The typed BLEND: first end, second end, and the continuity question.
class BlendM final : public Interactive {
  public:
    bool has_first = false;
    zendral_model::Handle first;
    zendral_geom::Vec2 first_pick;
    bool smooth = false;
    bool asking = false; // the continuity question is open

    std::string name() const override { return "BLEND"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    // Empties the selection and shows the continuity in force.
    EngineResult<Step> begin(Session& session) override;
};

EngineResult<std::unique_ptr<Interactive>> start_blend(const Session& session);

} // namespace zendral_engine::cmd::objectedit
