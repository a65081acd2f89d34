// DIMANGULAR: the angle at a vertex between two directions — between two
// lines, subtended by an arc, between two points of a circle seen from its
// centre, or between any two points seen from a vertex. Every dimension made
// here is a three-point angular dimension: `defpt` on the dimension arc,
// `p13` and `p14` the angle endpoints, `p15` the vertex; the angle runs
// counter-clockwise from `p13` to `p14` through the dimension arc, as other
// readers measure it.
//
//   run_angular(s, {{"lines", {"1A2", "1A3"}}, {"at", {1, 1}}});
//   run_angular(s, {{"arc", "1A4"}, {"at", {2, 2}}});
//   run_angular(s, {{"vertex", {0, 0}}, {"p1", {1, 0}}, {"p2", {0, 1}}, {"at", {1, 1}}});
//
//   dimangular  Select arc, circle, line <specify vertex>: (pick a line)
//   Select second line: (pick another)
//   Specify dimension arc line location or [Mtext/Text/Angle/Quadrant]: 1,1
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cmd/annotate/annotate.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::annotate {

// Where two infinite lines s1→e1 and s2→e2 cross; none when they are
// parallel (or either has no direction).
std::optional<zendral_geom::Vec2> line_crossing(zendral_geom::Vec2 s1, zendral_geom::Vec2 e1,
                                                zendral_geom::Vec2 s2, zendral_geom::Vec2 e2);

// Where a line bounds an angle at the vertex. Two crossing lines make four
// angles around the vertex, each bounded by one half of each line (from the
// vertex on): `side` names this line's half, 1 the half towards its end
// (the direction start → end), -1 the half towards its start, 0 the half its
// far end lies in. The point is the line's end farthest along that half, or,
// when the line does not reach into that half (it ends at the vertex or short
// of it), a point on its extension as far from the vertex as its far end:
// `extended`, and no end of the line to associate with.
struct AngleEnd {
    zendral_geom::Vec2 point;
    bool start = false; // the point is the line's start (else its end)
    bool extended = false;
};
AngleEnd angle_end(zendral_geom::Vec2 start, zendral_geom::Vec2 end, zendral_geom::Vec2 vertex,
                   int side);

// The angle of two lines that holds the arc point: their crossing and the
// ends that bound it, in the order the file format fixes for an angular
// dimension of three points: the angle runs counter-clockwise from `from`
// (p13) to `to` (p14), so that a reader that measures it from its points
// alone finds the angle the arc point chose. None when the lines are
// parallel. Which line is given first changes only `from_second`, never the
// points.
struct LinesAngle {
    zendral_geom::Vec2 vertex;
    AngleEnd from;
    AngleEnd to;
    bool from_second = false; // `from` lies on the second line, `to` on the first
};
std::optional<LinesAngle> lines_angle(std::pair<zendral_geom::Vec2, zendral_geom::Vec2> first,
                                      std::pair<zendral_geom::Vec2, zendral_geom::Vec2> second,
                                      zendral_geom::Vec2 arc_point);

// The arc point turned onto the ray from the vertex through the quadrant
// point, at the same distance from the vertex; unchanged when either lies on
// the vertex.
zendral_geom::Vec2 toward_quadrant(zendral_geom::Vec2 vertex, zendral_geom::Vec2 arc_point,
                                   zendral_geom::Vec2 quadrant);

// The angular dimension between two lines of the drawing, in the quadrant
// of the arc point, associated with their crossing and with the line ends
// that bound the angle (an end on a line's extension has none) unless
// DIMASSOC is 0. None when either handle names no line or the lines are
// parallel.
std::optional<zendral_model::EntityKind> angular_from_lines(const Session& session,
                                                            zendral_model::Handle first,
                                                            zendral_model::Handle second,
                                                            zendral_geom::Vec2 arc_point);

// {lines: [hex, hex], at} | {arc: hex, at} | {vertex, p1, p2, at} → {handle}.
EngineResult<JsonValue> run_angular(Session& session, const nlohmann::json& args);

// The angle's vertex and its two endpoints.
struct AngleGeometry {
    zendral_geom::Vec2 vertex;
    zendral_geom::Vec2 p1;
    zendral_geom::Vec2 p2;
};

// The angle's endpoints in the file format's order: swapped when the turn
// counter-clockwise from p1 to p2 does not pass the arc point, so that the
// angle measured from p13 to p14 is the one the arc is drawn in; as they
// were when the arc point lies on the vertex.
AngleGeometry counter_clockwise(AngleGeometry g, zendral_geom::Vec2 arc_point);

// The typed DIMANGULAR: pick an arc, a circle (then the second endpoint) or
// two lines, or press Enter to give vertex and endpoints; then place the
// dimension arc.
class AngularM final : public Interactive {
  public:
    using Line = std::pair<zendral_geom::Vec2, zendral_geom::Vec2>; // start, end

    std::optional<Line> first;
    std::optional<Line> second;
    std::optional<AngleGeometry> arc;
    std::optional<zendral_geom::Vec2> quadrant;
    // The entities picked as the first and the second line.
    std::vector<zendral_model::Handle> handles;
    // Vertex mode: the vertex, then the first and second endpoints.
    std::vector<zendral_geom::Vec2> points;
    DimText text;
    bool vertex_mode = false;
    bool asking_quadrant = false;

    std::string name() const override { return "DIMANGULAR"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

    // The arc, the three vertex-mode points, or two crossing lines with their
    // far endpoints; none while the angle is not known yet.
    std::optional<AngleGeometry> geometry() const;
    // The geometry for a dimension arc through the arc point, in the file
    // format's order: two lines give the angle of the quadrant the arc point
    // lies in (`lines_angle`), the others their angle (`counter_clockwise`).
    std::optional<AngleGeometry> geometry_at(zendral_geom::Vec2 arc_point) const;

  private:
    EngineResult<Step> place(Session& session, zendral_geom::Vec2 at);
    EngineResult<Step> pick(Session& session, zendral_geom::Vec2 at);
};

EngineResult<std::unique_ptr<Interactive>> start_angular(const Session& session);

} // namespace zendral_engine::cmd::annotate
