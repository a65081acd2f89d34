// The tangent-circle commands: a circle tangent to two picked objects with a
// given radius (`circle.ttr`) or tangent to three (`circle.ttt`), from JSON
// or typed, and the machine that CIRCLE's Ttr option hands over to.
//
//   run_circle_ttr(s, {{"h1", "2A"}, {"p1", {0, 1}}, {"h2", 43}, {"p2", {5, 0}}, {"radius", 2}});
//   // {"handle": "2C"}; CIRCLERAD becomes 2
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cmd/draw/tangent.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::draw2 {

// The tangent object of the entity under a handle, picked at q. Fails with
// the errors of `curves::entity` and, for a kind that gives no object, with
// "Select a line, circle, arc or polyline segment.".
EngineResult<curves::TanObj> tan_obj(const Session& session, zendral_model::Handle handle,
                                     zendral_geom::Vec2 q);

// {h1, p1, h2, p2, radius}: adds the circle of that radius tangent to both
// objects nearest the picks and remembers the radius in CIRCLERAD.
EngineResult<JsonValue> run_circle_ttr(Session& session, const nlohmann::json& args);
// {h1, p1, h2, p2, h3, p3}: adds the circle tangent to the three objects.
EngineResult<JsonValue> run_circle_ttt(Session& session, const nlohmann::json& args);

// Picks two objects and asks for a radius (`with_radius`), or picks three.
class TanCircleM final : public Interactive {
  public:
    std::vector<curves::TanPick> picks;
    bool with_radius = true;

    explicit TanCircleM(bool with_radius) : with_radius(with_radius) {}

    std::string name() const override { return "CIRCLE"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

  private:
    bool picking() const { return picks.size() < (with_radius ? 2u : 3u); }
    EngineResult<Step> pick(Session& session, const Input& input);
    EngineResult<Step> radius(Session& session, const Input& input);
};

EngineResult<std::unique_ptr<Interactive>> start_circle_ttr(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_circle_ttt(const Session& session);

} // namespace zendral_engine::cmd::draw2
