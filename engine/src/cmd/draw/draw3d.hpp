// 3DPOLY and HELIX: the two drawing commands whose entities leave the plane.
//
//   run_3dpoly(s, {{"points", {{0, 0}, {1, 0, 5}}}, {"closed", true}});   // {"handle": "2A"}
//   run_helix(s, {{"center", {0, 0}}, {"baseRadius", 2}});               // 3 turns, height 1
//
// Typed, a 3D polyline takes points in the plane (z 0) and is kept in the
// drawing from its second point on, replaced in place after every change. The
// typed helix asks for its centre, base and top radius and height, with side
// questions for the turns, the twist and the distance between turns.
#pragma once

#include <cstddef>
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
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::draw2 {

// The most points a 3D polyline made by 3DPOLY holds, typed or from JSON.
inline constexpr std::size_t kMaxPoly3dPoints = 20000;

// An array whose first two elements are numbers: (x, y, z), z the third
// element when it is a number, else 0. None for anything else or when a
// coordinate is not finite.
std::optional<zendral_geom::Vec3> point3_value(const nlohmann::json& value);

// {points: [[x,y,z?],...], closed?} → the added-entity result. Elements that
// are no point are skipped; 2 to 20000 must remain.
EngineResult<JsonValue> run_3dpoly(Session& session, const nlohmann::json& args);

class Poly3dM final : public Interactive {
  public:
    // The polyline in the drawing, once it has two points.
    std::optional<zendral_model::Handle> handle;
    std::vector<zendral_geom::Vec2> points;

    std::string name() const override { return "3DPOLY"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

    // Makes the drawing hold the current points: adds the polyline, replaces
    // it, or removes it again when fewer than two points are left.
    EngineResult<void> sync(Session& session, bool closed);
};

EngineResult<std::unique_ptr<Interactive>> start_3dpoly(const Session& session);

// {center, baseRadius, topRadius?, height?, turns?, ccw?, startAngle? (degrees)}
// → the added-entity result.
EngineResult<JsonValue> run_helix(Session& session, const nlohmann::json& args);

class HelixM final : public Interactive {
  public:
    // The side question open at the height prompt.
    enum class Question : std::uint8_t { none, turns, twist, turn_height };

    std::optional<zendral_geom::Vec2> center;
    std::optional<double> base_radius;
    std::optional<double> top_radius;
    std::optional<double> turns;
    std::optional<double> start_angle; // radians
    bool clockwise = false;
    bool diameter = false; // the next radius answer is a diameter
    Question question = Question::none;

    std::string name() const override { return "HELIX"; }
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

  private:
    EngineResult<Step> side_question(Session& session, const Input& input);
    EngineResult<Step> base_input(const Input& input);
    EngineResult<Step> top_input(const Input& input);
    EngineResult<Step> height_input(Session& session, const Input& input);
    // Adds the helix of that height and ends the command.
    EngineResult<Step> build(Session& session, double height);
};

EngineResult<std::unique_ptr<Interactive>> start_helix(const Session& session);

} // namespace zendral_engine::cmd::draw2
