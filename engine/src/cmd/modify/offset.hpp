// OFFSET: a parallel copy of one object at a distance, on the side of a
// point. `offset_kind` is the geometry alone; `run_offset` (JSON) and
// `OffsetM` (typed) add the copy to the drawing through `add_offset`.
//
//   offset_kind(EntityKind{Line{{0, 0, 0}, {10, 0, 0}}}, 2, {5, 1});
//   // the line (0, 2)-(10, 2)
//   run_offset(s, {{"handle", "1A2"}, {"distance", 2}, {"side", {5, 1}}});
//   // {"handle": "1A3"}
//
// The typed command keeps its settings in the drawing's header: OFFSETDIST
// (negative: Through), OFFSETERASE and OFFSETLAYER.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_engine/session/services.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::modify {

// The geometry at `distance` (at least 0) from `source` on the side of
// `side`: lines, rays and construction lines move sideways, circles and arcs
// change radius, lightweight polylines get parallel segments joined at their
// corners, ellipses become lightweight polylines and splines are refitted.
// None for any other kind and where the copy would vanish.
std::optional<zendral_model::EntityKind> offset_kind(const zendral_model::EntityKind& source,
                                                   double distance, zendral_geom::Vec2 side);

// Every point moved by `signed_distance` along the left normal of the local
// tangent (a closed list repeats its first point at its end).
std::vector<zendral_geom::Vec2> offset_points(const std::vector<zendral_geom::Vec2>& points,
                                              bool closed, double signed_distance);

// {handle, distance, side, erase?, layer?} → {handle}.
EngineResult<JsonValue> run_offset(Session& session, const nlohmann::json& args);

// Adds the copy `kind` of `source` to the space that holds the source, with
// the source's properties (on the current layer when `current_layer`), and
// removes the source when `erase` and its layer is not locked. The new handle.
EngineResult<zendral_model::Handle> add_offset(Session& session, const zendral_model::Entity& source,
                                             zendral_model::EntityKind kind, bool current_layer,
                                             bool erase);

// (erase the source, put the copy on the current layer) from OFFSETERASE and
// OFFSETLAYER; both off without a drawing.
std::pair<bool, bool> offset_options(const Session& session);

// The typed OFFSET.
class OffsetM final : public Interactive {
  public:
    std::string name() const override { return "OFFSET"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    EngineResult<Step> begin(Session& session) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                             zendral_geom::Vec2 cursor) override;

    // Takes a distance above 0: written to OFFSETDIST and used from now on.
    // Else "Requires a positive distance.".
    EngineResult<void> set_distance(Session& session, double distance);

  private:
    enum class Phase { Main, EraseOption, LayerOption };
    struct Done {
        DrawingPtr before;
        std::optional<zendral_model::Handle> source;
    };

    EngineResult<Step> distance_input(Session& session, const Input& input);
    EngineResult<Step> option_input(Session& session, const Input& input);
    EngineResult<Step> object_input(Session& session, const Input& input);
    EngineResult<void> offset_at(Session& session, zendral_geom::Vec2 at);
    void undo(Session& session);
    void select_picked(Session& session);

    std::optional<double> distance_;
    std::optional<zendral_geom::Vec2> first_point_;
    std::optional<zendral_model::Handle> picked_;
    std::vector<Done> undo_;
    bool through_ = false;
    bool multiple_ = false;
    Phase phase_ = Phase::Main;
};

EngineResult<std::unique_ptr<Interactive>> start_offset(const Session& session);

} // namespace zendral_engine::cmd::modify
