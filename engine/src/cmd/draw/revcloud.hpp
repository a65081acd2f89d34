// REVCLOUD: a revision cloud, one closed lightweight polyline of equal arcs
// bulging out around a rectangle, a picked polygon, a freehand path or the
// outline of a closed object (which the cloud then replaces, taking over its
// layer, colour and other common properties).
//
//   run_revcloud(s, {{"p1", {0, 0}}, {"p2", {10, 10}}, {"arcLength", 1}});   // 40 arcs
//   run_revcloud(s, {{"handle", "2A"}});                                      // around a circle
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::draw2 {

// {p1, p2} | {points} | {freehand} | {handle}, arcLength?, style?, reverse?
// → the added-entity result. Never writes REVCLOUDARCLEN.
EngineResult<JsonValue> run_revcloud(Session& session, const nlohmann::json& args);

// The cloud's vertices around a boundary (run counter-clockwise whatever its
// order), bulges +0.5 or −0.5 when `reverse`, widths 0. `per_edge` keeps
// every corner and cuts each edge into equal chords; otherwise the points are
// spaced evenly along the whole path. None when the boundary encloses no area
// or the arc length is not positive.
std::optional<std::vector<zendral_geom::PolyVertex>>
cloud_vertices(std::span<const zendral_geom::Vec2> boundary, bool per_edge, bool reverse,
               double arc_length);

// The outline of a circle, ellipse, closed lightweight polyline or closed
// spline, as points.
EngineResult<std::vector<zendral_geom::Vec2>> object_outline(const Session& session,
                                                             zendral_model::Handle handle);

// The arc length a run starts with: REVCLOUDARCLEN, else 15 in a metric
// drawing and 0.5 otherwise; at least 1e-6.
double default_arc_length(const Session& session);

class RevcloudM final : public Interactive {
  public:
    enum class Mode : std::uint8_t { rectangular = 0, polygonal = 1, freehand = 2 };

    RevcloudM(const Session& session, Mode mode);

    std::vector<zendral_geom::Vec2> points;
    double arc_length = 0.5;
    bool asking_arc = false;
    bool object_mode = false;
    bool calligraphy = false;
    bool asking_style = false;
    Mode mode = Mode::rectangular;

    // The points as they are, or in the rectangular mode with two of them the
    // four corners they span; `extra` is the cursor of a preview.
    std::vector<zendral_geom::Vec2> boundary(std::optional<zendral_geom::Vec2> extra) const;

    std::string name() const override { return "REVCLOUD"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    EngineResult<Step> begin(Session& session) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

  private:
    EngineResult<Step> finish(Session& session);
    EngineResult<Step> pick_object(Session& session, zendral_geom::Vec2 point);
};

EngineResult<std::unique_ptr<Interactive>> start_revcloud(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_revcloud_polygonal(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_revcloud_freehand(const Session& session);

} // namespace zendral_engine::cmd::draw2
