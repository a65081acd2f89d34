// The ELLIPSE command: full ellipses and elliptical arcs from the two ends of
// an axis (or its centre and one end) and half the other axis, given as a
// distance, a picked point or a rotation about the first axis; with the Arc
// option, then a start and an end angle or parameter. The Isocircle option
// (offered while isometric drafting is on) hands over to the isometric circle.
//
// Three rows share the machine and have a runner each:
//
//   run_ellipse(s, {{"center", {0, 0}}, {"major", {10, 0}}, {"ratio", 0.5}});
//   run_ellipse_axis(s, {{"p1", {0, 0}}, {"p2", {10, 0}}, {"distance", 2}});   // ratio 0.4
//   run_ellipse_arc(s, {..., {"start", 45}, {"end", 90}});   // angles from the major axis
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cmd/settings/settings_iso.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::draw {

// {center, major: [dx, dy], ratio, start?, end? (degrees, taken as
// parameters)} | {isocircle: {...}} (handed to the isometric circle).
EngineResult<JsonValue> run_ellipse(Session& session, const nlohmann::json& args);

// The parameter of the ellipse point on the ray from the centre at `phi`
// radians counter-clockwise from the major axis, in [0, 2π); 0 for an
// ellipse without a usable major axis.
double ellipse_param_at_angle(const zendral_geom::Ellipse& e, double phi);

class EllipseM final : public Interactive {
  public:
    // Set once the ellipse is defined while the Arc option is on; the start
    // and end values are asked next.
    std::optional<zendral_geom::Ellipse> arc_ellipse;
    std::optional<double> start_value;
    // The isometric circle the command was handed over to.
    std::optional<settings::iso::IsoCircle> iso;
    std::vector<zendral_geom::Vec2> points; // the axis points given
    bool center_first = false;
    bool arc_option = false;
    bool rotation_option = false;
    bool by_parameter = false;

    std::string name() const override { return "ELLIPSE"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

    // (centre, major) of the two axis points.
    std::optional<std::pair<zendral_geom::Vec2, zendral_geom::Vec2>> axis() const;
    // The full ellipse whose other half axis is P's distance from the axis line.
    std::optional<zendral_geom::Ellipse> build(zendral_geom::Vec2 p) const;
    // The full ellipse of the axis seen turned by `angle` about itself.
    std::optional<zendral_geom::Ellipse> rotated(double angle) const;

  private:
    // Adds the full ellipse and ends, or with the Arc option keeps it for the
    // start and end values.
    EngineResult<Step> place(Session& session, const zendral_geom::Ellipse& e);
    EngineResult<Step> arc_input(Session& session, const Input& in);
    EngineResult<Step> arc_value(Session& session, double value);
};

EngineResult<std::unique_ptr<Interactive>> start_ellipse(const Session& session);

} // namespace zendral_engine::cmd::draw

namespace zendral_engine::cmd::draw2 {

// The axis form {p1, p2, distance} | {p1, p2, p3}: the full ellipse with the
// axis p1–p2 and half the other axis given by `distance` or by p3's distance
// from the axis line. Errors are those of the command `name`.
EngineResult<zendral_geom::Ellipse> axis_ellipse_params(std::string_view name,
                                                        const nlohmann::json& args);

EngineResult<JsonValue> run_ellipse_axis(Session& session, const nlohmann::json& args);

// {center, major, ratio, start, end} | {p1, p2, distance, start, end}: start
// and end in degrees counter-clockwise from the major axis.
EngineResult<JsonValue> run_ellipse_arc(Session& session, const nlohmann::json& args);

// The machine with the Arc option already chosen.
EngineResult<std::unique_ptr<Interactive>> start_ellipse_arc(const Session& session);

} // namespace zendral_engine::cmd::draw2
