// PLINE: one lightweight polyline of straight and arc pieces with optional
// widths.
//
//   run_pline(session, {{"vertices", {{0, 0}, {{"p", {10, 0}}, {"bulge", 1}}, {10, 10}}},
//                       {"width", 2}});                 // {"handle": "2A"}
//
// Typed, the polyline is added to the drawing as soon as it has two vertices
// and is replaced in place after every change, so that it is drawn while it
// grows; Undo back to one vertex takes it out again.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cmd/draw/pline_opts.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::draw {

// {vertices | points: [[x,y] | {p, bulge?, startWidth?, endWidth?}], closed?,
// width?} → the added-entity result.
EngineResult<JsonValue> run_pline(Session& session, const nlohmann::json& args);

class PlineM final : public Interactive {
  public:
    // The polyline in the drawing, once it has two vertices.
    std::optional<zendral_model::Handle> entity;
    // A segment option in progress.
    std::optional<pline_opts::PlineAsk> ask;
    // The last vertex keeps bulge and widths 0 until the next piece is drawn.
    std::vector<zendral_geom::PolyVertex> vertices;
    double start_width = 0.0; // full widths of the next piece
    double end_width = 0.0;
    bool arc = false;  // the next point draws a tangent arc
    bool half = false; // widths are asked and answered as half-widths
    // 0: no width asked; 1: the starting width; 2: the ending width.
    std::uint8_t width_step = 0;

    std::string name() const override { return "PLINE"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                             zendral_geom::Vec2 cursor) override;

    // Makes the drawing hold the current vertices: adds the polyline, replaces
    // it, or removes it again when one vertex or none is left.
    EngineResult<void> sync(Session& session, bool closed);

    // The unit direction in which the last piece arrives at the last vertex;
    // (1, 0) with one vertex.
    static zendral_geom::Vec2 tangent(const std::vector<zendral_geom::PolyVertex>& vertices);
    // The bulge of the arc from the last vertex to the point that continues
    // the last piece tangentially.
    static double tangent_bulge(const std::vector<zendral_geom::PolyVertex>& vertices,
                                zendral_geom::Vec2 point);

  private:
    EngineResult<Step> width_input(const Input& input);
    // Ends the current piece at `end` with the given bulge.
    EngineResult<Step> append(Session& session, double bulge, zendral_geom::Vec2 end);
};

EngineResult<std::unique_ptr<Interactive>> start_pline(const Session& session);

} // namespace zendral_engine::cmd::draw
