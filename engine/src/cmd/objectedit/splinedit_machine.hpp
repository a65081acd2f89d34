// The typed SPLINEDIT: one spline picked, then a menu of three levels (the
// main options, the fit data options and the vertex options) with their
// point, number and selection prompts. Every edit but Join is one call of
// `run_splinedit` with an argument object the machine builds, so a typed edit
// changes the drawing exactly as the same JSON call does.
//
//   splinedit            Select spline:                       (a click on it)
//   f                    Enter a fit data option [...]:
//   m                    Specify new location or [Next/...] <N>:   (a click)
//
// Besides the edits the machine keeps what only the typed road has: the
// current point (the mark) stepped with Next and Previous and crossed in the
// preview, an Undo that walks back every edit since the command started
// (bringing back what a join absorbed), and a cancel that leaves the drawing
// as the command found it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/spline.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/space.hpp"

namespace zendral_engine::cmd::objectedit::splinedit {

class SplineditM final : public Interactive {
  public:
    // The prompt level, in menu order.
    enum class Stage {
        Main,
        Precision,
        FitData,
        FitAddPick,
        FitAddPoint,
        FitDeletePick,
        KinkPoint,
        FitMove,
        StartTangent,
        EndTangent,
        FitTolerance,
        EditVertex,
        VertexDeletePick,
        VertexMove,
        Weight,
        VertexAddPoint,
        Order,
        JoinSelect,
        SelectPoint,
    };

    std::string name() const override { return "SPLINEDIT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    // The cross on the current point, the band from it to the cursor and,
    // while a fit point is moved, the reshaped part of the curve.
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;
    bool undo_on_cancel() const override { return true; }

    // One edit through `run_splinedit`, the spline's handle added to `args`;
    // the geometry from before it is kept for Undo.
    EngineResult<void> apply(Session& session, nlohmann::json args);
    // `apply`, the dialogue staying where it is; its error as the step's.
    EngineResult<Step> apply_here(Session& session, nlohmann::json args);
    // The points the mark indexes at the current level: the fit points at the
    // fit-point levels, else the distinct control points.
    std::vector<zendral_geom::Vec2> marks(const Session& session) const;
    // A copy of the spline being edited; none before the pick or once the
    // handle no longer names a spline.
    std::optional<zendral_geom::Spline> spline(const Session& session) const;
    // Next, Previous, Select point and eXit at the point levels; false for
    // any other word.
    bool step_mark(const Session& session, std::string_view word);

    Stage stage() const { return stage_; }
    std::size_t mark() const { return mark_; }

  private:
    struct Joined {
        std::size_t history_size = 0; // the length of history right after the join
        std::vector<std::pair<zendral_model::Space, zendral_model::Entity>> consumed;
    };

    // The spline itself inside the current drawing, or null.
    const zendral_geom::Spline* stored(const Session& session) const;
    std::vector<zendral_geom::Vec2> marks_at(const Session& session, Stage stage) const;

    EngineResult<Step> pick(Session& session, const Input& input);
    EngineResult<Step> level(Session& session, const Input& input);
    EngineResult<Step> main_level(Session& session, const Input& input);
    EngineResult<Step> fit_level(Session& session, const Input& input);
    EngineResult<Step> vertex_level(Session& session, const Input& input);
    EngineResult<Step> tangent_level(Session& session, const Input& input);
    EngineResult<Step> join_level(Session& session, const Input& input);
    EngineResult<Step> undo(Session& session);

    std::optional<zendral_model::Handle> spline_;
    std::optional<zendral_geom::Vec2> start_tangent_;
    std::vector<zendral_model::EntityKind> history_;
    machines::SelectPhase select_;
    std::vector<Joined> joins_;
    std::size_t mark_ = 0;
    bool before_ = false;
    Stage stage_ = Stage::Main;
    Stage resume_ = Stage::Main;
};

// The row's starter: a machine waiting for its spline.
EngineResult<std::unique_ptr<Interactive>> start_splinedit(const Session& session);

// The part of the curve that moving fit point `index` to `to` reshapes, as the
// drag preview shows it: the fit points within reach of the moved one are
// fitted again, their ends following the present curve's directions, so that
// the cost of a move does not grow with the spline. A spline with few fit
// points, and a closed one, is fitted again whole. None for an index outside
// the fit points.
std::optional<zendral_geom::Spline> fit_drag_curve(const zendral_geom::Spline& spline,
                                                   std::size_t index, zendral_geom::Vec2 to);

} // namespace zendral_engine::cmd::objectedit::splinedit
