// SPLINE: one spline through fit points (method Fit), or from the control
// vertices the user places (method CV, also its own row "spline.cv"); the
// JSON form also converts polylines (spline_opts.hpp).
//
//   run_spline(s, {{"fit", {{0, 0}, {5, 5}, {10, 0}}}, {"knots", "sqrt"}});
//   run_spline(s, {{"control", {{0, 0}, {5, 5}, {10, 0}}}, {"degree", 2}});
//   run_spline_cv(s, {{"control", {{0, 0}, {5, 5}, {10, 0}}}, {"closed", true}});
//
// Typed, the fit-point machine hands the whole command over to the
// control-vertex machine when the method CV is chosen.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cmd/draw/spline_opts.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/fit_options.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::draw {

// {fit: [...], closed?, knots?, startTangent?, endTangent?, tolerance?} |
// {control: [...], degree?} | {object: handle | true, handles?}.
EngineResult<JsonValue> run_spline(Session& session, const nlohmann::json& args);

class SplineM final : public Interactive {
  public:
    zendral_geom::FitOptions fit;
    std::vector<zendral_geom::Vec2> points; // the fit points so far
    std::optional<spline_opts::SplineAsk> ask;
    // The control-vertex machine once the method CV is chosen; it then runs
    // the rest of the command.
    std::unique_ptr<Interactive> delegate;
    bool choosing_method = false;

    std::string name() const override { return "SPLINE"; }
    // Takes the knots from SPLKNOTS and echoes the settings.
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    // The spline through the points and the cursor; while a tangent is
    // asked, the spline with the tangent towards the cursor.
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

  private:
    EngineResult<Step> method(Session& session, const Input& input);
    EngineResult<Step> answer(Session& session, const Input& input);
    EngineResult<Step> keyword(Session& session, const std::string& word);
    // Adds the spline through the points and ends the command; fewer than
    // two points end it without one.
    EngineResult<Step> add(Session& session, bool closed);
};

EngineResult<std::unique_ptr<Interactive>> start_spline(const Session& session);

} // namespace zendral_engine::cmd::draw

namespace zendral_engine::cmd::draw2 {

// {control: [[x,y],...], degree?: 1..10 (default 3), closed?}.
EngineResult<JsonValue> run_spline_cv(Session& session, const nlohmann::json& args);

class SplineCvM final : public Interactive {
  public:
    std::optional<std::size_t> degree; // none stands for 3
    std::vector<zendral_geom::Vec2> points;
    bool asking_degree = false;

    std::string name() const override { return "SPLINE"; }
    // Echoes the settings.
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    // The open spline of the points and the cursor.
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

  private:
    std::size_t current_degree() const { return degree.value_or(3); }
    EngineResult<Step> add(Session& session, bool closed);
};

EngineResult<std::unique_ptr<Interactive>> start_spline_cv(const Session& session);

} // namespace zendral_engine::cmd::draw2
