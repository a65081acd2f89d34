// Unbounded lines: XLINE makes construction lines (infinite both ways) through
// two points, at fixed angles, relative to an existing line, as angle
// bisectors and as parallels offset from a line; RAY makes rays (infinite one
// way) from one start point through any number of points.
//
//   run_xline2(s, {{"base", {0, 0}}, {"angle", 90}});                 // vertical
//   run_xline2(s, {{"handle", "2A"}, {"distance", 2}, {"side", {5, -3}}});
//   run_ray(s, {{"base", {1, 1}}, {"through", {1, 5}}});              // direction (0, 1)
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::draw2 {

// {base, through} | {base, angle (degrees)} | {base, hor|ver: true} |
// {vertex, start, end} (bisect) | {handle, distance, side} | {handle, through}.
EngineResult<JsonValue> run_xline2(Session& session, const nlohmann::json& args);

// Adds the construction line through `base` along `dir` (made unit); fails
// with "Invalid direction." for a direction without length or a base that is
// not finite.
EngineResult<zendral_model::Handle> add_xline(Session& session, zendral_geom::Vec2 base,
                                              zendral_geom::Vec2 dir);

// The unit direction that bisects the angle at `vertex` from `a` to `b`;
// perpendicular to both when they lie opposite; none when either coincides
// with the vertex.
std::optional<zendral_geom::Vec2> bisect_dir(zendral_geom::Vec2 vertex, zendral_geom::Vec2 a,
                                             zendral_geom::Vec2 b);

// (a point on it, its unit direction) of the straight line an entity carries:
// a line, a ray, a construction line, or the straight segment of a
// lightweight polyline nearest the pick (the first without one). Anything
// else fails with "Select a line object.".
EngineResult<std::pair<zendral_geom::Vec2, zendral_geom::Vec2>>
linear_of(const Session& session, zendral_model::Handle handle,
          std::optional<zendral_geom::Vec2> pick);

class XlineM2 final : public Interactive {
  public:
    enum class Mode : unsigned char {
        main = 0,
        fixed_angle = 1,
        angle_question = 2,
        reference_pick = 3,
        relative_angle = 4,
        bisect = 5,
        offset_distance = 6,
        offset_pick = 7,
        offset_side = 8,
    };

    std::optional<zendral_geom::Vec2> base; // of the two-point form
    bool has_distance = false;              // false: offsets go through a picked point
    double distance = 0.0;
    // The line picked for offsetting: a point on it and its unit direction.
    std::optional<std::pair<zendral_geom::Vec2, zendral_geom::Vec2>> line;
    Mode mode = Mode::main;
    // Radians: the direction of fixed-angle lines; the reference angle while
    // the relative angle is asked.
    double angle = 0.0;
    std::vector<zendral_geom::Vec2> bisect_points; // vertex, then start

    std::string name() const override { return "XLINE"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

  private:
    EngineResult<Step> point(Session& session, zendral_geom::Vec2 p);
    EngineResult<Step> keyword(Session& session, const std::string& word);
    EngineResult<Step> text(Session& session, const std::string& typed);
    EngineResult<Step> enter(Session& session);
};

EngineResult<std::unique_ptr<Interactive>> start_xline2(const Session& session);

} // namespace zendral_engine::cmd::draw2

namespace zendral_engine::cmd::draw {

// {base, through}: the ray from `base` towards `through`.
EngineResult<JsonValue> run_ray(Session& session, const nlohmann::json& args);

class RayM final : public Interactive {
  public:
    std::optional<zendral_geom::Vec2> start;

    std::string name() const override { return "RAY"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;
};

EngineResult<std::unique_ptr<Interactive>> start_ray(const Session& session);

} // namespace zendral_engine::cmd::draw
