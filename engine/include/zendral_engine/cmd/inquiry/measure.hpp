// Measuring without changing anything: DIST (the distance and angle between
// two points, or the length of a path through several), ID (the coordinates
// of one point) and AREA (the area and perimeter of a polygon of picked
// corners or of one closed object, with running totals in its Add and
// Subtract modes). Each runs with JSON arguments, returning numbers and the
// text, or typed through its machine, which echoes the text.
//
//   run_dist(s, {{"p1", {0, 0}}, {"p2", {3, 4}}});   // {"angle":53.13…,"distance":5.0,…}
//   run_id(s, {{"at", {1.5, -2}}});                  // {"message":"X = 1.5000     Y = …",…}
//   run_area(s, {{"points", {{0,0},{4,0},{4,3}}}});  // {"area":6.0,"perimeter":12.0,…}
//   area_of({{0, 0}, {4, 0}, {4, 3}});               // {6, 12}
#pragma once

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
#include "zendral_engine/session/prompt.hpp"
#include "zendral_engine/snap/snap_hit.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::inquiry {

// --- DIST and ID ---

// The two-line distance text between two points:
// "Distance = 5.0000,  Angle in XY Plane = 53,  Angle from XY Plane = 0"
// "Delta X = 3.0000,  Delta Y = 4.0000,   Delta Z = 0.0000"
std::string dist_text(const Session& session, zendral_geom::Vec2 p1, zendral_geom::Vec2 p2);

// "X = 1.5000     Y = -2.0000     Z = 0.0000"
std::string id_text(const Session& session, zendral_geom::Vec2 at);

// dist {p1, p2} → {angle (degrees), distance, dx, dy, message}; nothing echoed.
EngineResult<JsonValue> run_dist(Session& session, const nlohmann::json& args);
// id {at} → {message, x, y}; the point becomes LASTPOINT; nothing echoed.
EngineResult<JsonValue> run_id(Session& session, const nlohmann::json& args);

// The typed DIST: two points, or after "Multiple points" a path of points
// with running totals, typed lengths and Undo. Picks made through one
// paper-space viewport onto model geometry measure the model points behind
// them.
class DistM final : public Interactive {
  public:
    std::optional<zendral_geom::Vec2> first;
    std::optional<snap::viewport::ViewportPoint> first_record;
    // One per point of the path, in pick order.
    std::vector<std::optional<snap::viewport::ViewportPoint>> records;
    // Absent in two-point mode.
    std::optional<std::vector<zendral_geom::Vec2>> path;
    bool length = false; // the next input is a typed length

    std::string name() const override { return "DIST"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

    // The model points behind the path, when every pick came through the
    // same viewport.
    std::optional<std::vector<zendral_geom::Vec2>> model_path() const;

  private:
    EngineResult<Step> multiple(Session& session, Input input);
    EngineResult<Step> typed_length(Session& session, Input input);
    void echo_total(Session& session) const;
};

// The typed ID: one point, echoed.
class IdM final : public Interactive {
  public:
    std::string name() const override { return "ID"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

EngineResult<std::unique_ptr<Interactive>> start_dist(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_id(const Session& session);

// --- AREA ---

struct Measure {
    double area = 0.0;
    double perimeter = 0.0;
    friend bool operator==(const Measure&, const Measure&) = default;
};

// The closed polygon through the points: the area without sign (0 for fewer
// than three points) and the perimeter with the closing side (two points give
// twice their distance).
Measure area_of(std::span<const zendral_geom::Vec2> points);

// One object of the current drawing: a circle, a full ellipse, a lightweight
// polyline (measured as if closed, bulges counted), a hatch (its holes
// subtracted) or a region. Fails with "no active document", "invalid
// parameters for `area`: no such object" or "invalid parameters for `area`:
// object has no area".
EngineResult<Measure> object_area(const Session& session, zendral_model::Handle handle);

// "Area = 6.0000, Perimeter = 12.0000"
std::string area_text(const Session& session, double area, double perimeter);

// area {points: [[x,y],...]} | {handle} | {handles} (default the selection) →
// {area, message, perimeter}; only the first object is measured.
EngineResult<JsonValue> run_area(Session& session, const nlohmann::json& args);

// The typed AREA: corners or objects, once, or summed in Add and Subtract
// modes until Enter at the first corner.
class AreaM final : public Interactive {
  public:
    enum class Mode { None, Add, Subtract };

    std::vector<zendral_geom::Vec2> points; // the current polygon's corners
    double total = 0.0;
    bool objects = false; // selecting objects instead of corners
    bool length = false;  // the next input is a typed length
    Mode mode = Mode::None;

    std::string name() const override { return "AREA"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

    // Measures the corners gathered so far and starts a new polygon; with
    // two or fewer corners nothing is measured.
    Step close(Session& session);
    // Echoes one result and, in Add or Subtract mode, the new total.
    Step measured(Session& session, Measure m);

  private:
    EngineResult<Step> corner_input(Session& session, Input input);
    Step object_input(Session& session, Input input);
};

EngineResult<std::unique_ptr<Interactive>> start_area(const Session& session);

} // namespace zendral_engine::cmd::inquiry
