// POLYGON, RECTANG and DONUT: closed outlines drawn as one lightweight
// polyline each.
//
//   run_polygon(s, {{"sides", 6}, {"center", {0, 0}}, {"radius", 10}});
//   run_polygon(s, {{"sides", 3}, {"edge", {{0, 0}, {1, 0}}}});
//   run_rectang2(s, {{"p1", {0, 0}}, {"p2", {10, 5}}, {"fillet", 2}});
//   run_donut(s, {{"center", {0, 0}}, {"inside", 2}, {"outside", 4}});
//
// The typed POLYGON remembers its side count in POLYSIDES and its inscribed or
// circumscribed choice in the session; the typed DONUT remembers its diameters
// in DONUTID and DONUTOD. RECTANG remembers nothing between runs.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::draw {

// {sides, center, radius, inscribed?, angle? (degrees)} | {sides, edge: [p, p]};
// `sides` defaults to 4. Leaves POLYSIDES as it is.
EngineResult<JsonValue> run_polygon(Session& session, const nlohmann::json& args);

class PolygonM final : public Interactive {
  public:
    std::optional<std::size_t> sides;
    std::optional<zendral_geom::Vec2> center;
    std::vector<zendral_geom::Vec2> edge_points; // the edge form's end points so far
    bool edge_mode = false;
    std::optional<bool> inscribed;

    std::string name() const override { return "POLYGON"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

  private:
    EngineResult<Step> take_sides(Session& session, const Input& input);
    EngineResult<Step> take_radius(Session& session, const Input& input);
};

EngineResult<std::unique_ptr<Interactive>> start_polygon(const Session& session);

// {center, inside?, outside?}: one ring (a disc when `inside` is 0), the
// diameters defaulting to 0.5 and 1. Leaves DONUTID and DONUTOD as they are.
EngineResult<JsonValue> run_donut(Session& session, const nlohmann::json& args);

// Asks both diameters once, then places a donut at every centre until Enter.
class DonutM final : public Interactive {
  public:
    std::optional<double> inside;
    std::optional<double> outside;

    std::string name() const override { return "DONUT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;
};

EngineResult<std::unique_ptr<Interactive>> start_donut(const Session& session);

} // namespace zendral_engine::cmd::draw

namespace zendral_engine::cmd::draw2 {

// {p1, p2 | dimensions: [l, w] | area + length|breadth, rotation? (degrees),
// fillet?, chamfer?: [d1, d2], width?, elevation?, thickness?}.
EngineResult<JsonValue> run_rectang2(Session& session, const nlohmann::json& args);

// The rectangle from `p1` to the corner (x, y) of the frame turned by
// `rotation` (radians) about `p1`, with its corners rounded or cut.
zendral_model::EntityKind rect_kind(zendral_geom::Vec2 p1, zendral_geom::Vec2 corner,
                                    double rotation, double fillet, double chamfer1,
                                    double chamfer2, double width, double elevation);

class RectM2 final : public Interactive {
  public:
    // The question being asked; none while the corners are asked for.
    enum class Ask : unsigned char {
        chamfer1,
        chamfer2,
        fillet,
        width,
        elevation,
        thickness,
        area,
        area_basis,
        area_length,
        area_width,
        dim_length,
        dim_width,
        rotation,
        pick_first,
        pick_second,
    };

    std::optional<zendral_geom::Vec2> first;
    std::optional<std::pair<double, double>> dims; // (length, width)
    std::optional<Ask> asking;
    zendral_geom::Vec2 pick{0.0, 0.0}; // first point of Pick points
    double fillet = 0.0;
    double chamfer1 = 0.0; // along the rectangle's own x axis
    double chamfer2 = 0.0; // along its y axis
    double width = 0.0;
    double elevation = 0.0;
    double thickness = 0.0;
    double rotation = 0.0; // radians
    double area = 0.0;

    std::string name() const override { return "RECTANG"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

    // Adds the rectangle whose opposite corner is `corner` in the rotated
    // frame at `first`, and ends the command.
    EngineResult<Step> make(Session& session, zendral_geom::Vec2 corner);

  private:
    EngineResult<Step> corner_input(Session& session, const Input& input);
    EngineResult<Step> answer(Session& session, Ask question, const Input& input);
    // The opposite corner in the rotated frame for a picked point, put in the
    // quadrant of the point when Dimensions gave the size.
    zendral_geom::Vec2 local_corner(zendral_geom::Vec2 picked) const;
};

EngineResult<std::unique_ptr<Interactive>> start_rectang(const Session& session);

} // namespace zendral_engine::cmd::draw2
