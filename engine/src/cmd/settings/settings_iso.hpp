// Isometric drafting: the ISODRAFT and ISOPLANE commands and the isometric
// circle, an ellipse that looks like a circle drawn on one of the three
// isometric planes. ELLIPSE offers the circle as its Isocircle option, typed
// through `IsoCircle` and in JSON through `run_isocircle`.
//
// The two settings belong to the session, not to a drawing: the commands
// create no undo step and only bump the current drawing's change counter.
//
//   run_isodraft(s, {{"plane", "t"}});   // {"message":"<Isodraft Top>","on":true,...}
//   run_isoplane(s, json::object());     // the next plane: Left → Top → Right → Left
//   run_isocircle(s, {{"isocircle", {{"center", {0, 0}}, {"radius", 1}}}});
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_engine/sysvars/settings.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::settings::iso {

// "Left", "Top" or "Right".
std::string_view plane_name(IsoPlane plane);

// The plane after this one: Left → Top → Right → Left.
IsoPlane next_plane(IsoPlane plane);

// What a `plane` argument asks for: a plane, isometric drafting off, or
// nothing usable (no object, no `plane` key, or a `plane` that is not text).
struct Orthographic {
    friend bool operator==(const Orthographic&, const Orthographic&) = default;
};
using PlaneArg = std::variant<std::monostate, IsoPlane, Orthographic>;

// Reads `plane`: any non-empty beginning of "orthographic" (trimmed, any
// case) turns drafting off, else a plane name or a beginning of one; any other
// text fails with the parameter error of `cmd` "`plane` is left, top, right
// or orthographic".
EngineResult<PlaneArg> plane_param(std::string_view cmd, const nlohmann::json& args);

// {"message", "on", "plane", "snapisopair", "snapstyl"} of these settings.
JsonValue report(bool on, IsoPlane plane);

// ISODRAFT: `plane` switches drafting on with that plane (or off for
// orthographic, keeping the plane); without one, `on` sets it, and without
// that the setting flips.
EngineResult<JsonValue> run_isodraft(Session& session, const nlohmann::json& args);

// ISOPLANE: `plane` makes that plane current, no plane moves to the next one;
// drafting stays on or off as it was.
EngineResult<JsonValue> run_isoplane(Session& session, const nlohmann::json& args);

// The isometric circle of that centre and radius on a plane: an ellipse whose
// major semi-axis is r·√(3/2) along the plane's major direction, ratio 1/√3.
zendral_geom::Ellipse iso_ellipse(zendral_geom::Vec2 center, double radius, IsoPlane plane);

// ELLIPSE's JSON form {isocircle: {center, radius | diameter, plane?}}: adds
// the isometric circle (on the current plane when none is named) and answers
// {"handle", "plane"}. Errors are those of the command `ellipse`.
EngineResult<JsonValue> run_isocircle(Session& session, const nlohmann::json& args);

// The typed isometric circle that ELLIPSE hands over to: a centre, then a
// radius (or a diameter), both on the session's current plane.
struct IsoCircle {
    std::optional<zendral_geom::Vec2> center;
    bool diameter = false;

    Prompt prompt(const Session& session) const;
    // The finished ellipse, nothing while more input is needed, or a refusal
    // ("Requires a distance.") that leaves the state as it was.
    EngineResult<std::optional<zendral_geom::Ellipse>> input(const Session& session,
                                                             const Input& input);
    // The ellipse the cursor would give, once the centre is known.
    std::optional<zendral_geom::Ellipse> preview(const Session& session,
                                                 zendral_geom::Vec2 cursor) const;
};

// The ISODRAFT and ISOPLANE machines: one question, answered by a plane
// keyword or Enter (ISODRAFT toggles, ISOPLANE moves to the next plane).
class IsodraftM final : public Interactive {
  public:
    std::string name() const override { return "ISODRAFT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

class IsoplaneM final : public Interactive {
  public:
    std::string name() const override { return "ISOPLANE"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

EngineResult<std::unique_ptr<Interactive>> start_isodraft(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_isoplane(const Session& session);

} // namespace zendral_engine::cmd::settings::iso
