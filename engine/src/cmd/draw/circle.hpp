// The CIRCLE command: circles by centre and radius or diameter, by two points
// on a diameter, through three points, and (handed over to the tangent-circle
// machine) tangent to two objects with a radius. The typed command and the
// variant runner remember the last radius in the header variable CIRCLERAD.
//
//   run_circle(s, {{"center", {0, 0}}, {"diameter", 4}});        // radius 2
//   run_circle(s, {{"p1", {0, 0}}, {"p2", {2, 0}}, {"p3", {1, 1}}});
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::draw {

// {center, radius} | {center, diameter} | {p1, p2} | {p1, p2, p3}; leaves
// CIRCLERAD as it is.
EngineResult<JsonValue> run_circle(Session& session, const nlohmann::json& args);

// Adds the circle (radius taken as its absolute value) and remembers the
// radius in CIRCLERAD.
EngineResult<void> finish_circle(Session& session, const zendral_geom::Circle& circle);

class CircleM final : public Interactive {
  public:
    enum class Mode : unsigned char { center = 0, three_points = 1, two_points = 2, tangent = 3 };

    // In the centre mode the first point is the centre.
    std::vector<zendral_geom::Vec2> points;
    // The machine the command was handed over to (the Ttr option).
    std::unique_ptr<Interactive> delegate;
    bool diameter = false;
    Mode mode = Mode::center;

    std::string name() const override { return "CIRCLE"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                             zendral_geom::Vec2 cursor) override;

  private:
    EngineResult<Step> point(Session& session, zendral_geom::Vec2 p);
    EngineResult<Step> text(Session& session, const std::string& text);
    EngineResult<Step> enter(Session& session);
};

EngineResult<std::unique_ptr<Interactive>> start_circle(const Session& session);

} // namespace zendral_engine::cmd::draw

namespace zendral_engine::cmd::draw2 {

// The runner of the centre-diameter, two-point and three-point rows:
// {center, diameter} | {p1, p2} | {p1, p2, p3}; remembers the radius in
// CIRCLERAD.
EngineResult<JsonValue> run_circle_variant(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::draw2
