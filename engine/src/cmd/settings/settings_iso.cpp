/*
 * Switches isometric drafting, moves its current plane, and turns a centre and radius into the
 * ellipse a circle on that plane looks like. The two setting commands read their argument through
 * plane_param, write session.settings, touch the session and answer through report; their prompt
 * machines build the same arguments and call the same runners. Typed and JSON circles share one
 * usability check and one ellipse builder, but only the JSON one is added to the drawing here; the
 * typed one is handed back to the caller.
 */
#include "cmd/settings/settings_iso.hpp"

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "cmd/draw/draw.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/snap/snap_iso.hpp"

namespace zendral_engine::cmd::settings::iso {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Ellipse;
using zendral_geom::Vec2;

namespace {

constexpr double kIsoDegree = 0.017453292519943295;
// √(3/2): an isometric circle's major semi-axis per unit of radius.
constexpr double kIsoMajorScale = 1.224744871391589;
// 1/√3: the ratio of every isometric circle.
constexpr double kIsoRatio = 0.5773502691896258;

// The two isometric axes that span a plane and the direction of the major
// axis of a circle drawn on it, in degrees.
struct IsoPlaneFrame {
    double first;
    double second;
    // Perpendicular to the isometric axis the plane leaves out: Left spans 90 and 150, leaves out
    // 30, and so has 120. Half a turn more or less would give the same closed ellipse.
    double major;
};

IsoPlaneFrame iso_frame_of(IsoPlane plane) {
    switch (plane) {
    case IsoPlane::Left:
        return {90.0, 150.0, 120.0};
    case IsoPlane::Top:
        return {30.0, 150.0, 180.0};
    case IsoPlane::Right:
        return {30.0, 90.0, 240.0};
    }
    // Reached only by a value that none of the cases names; it gets the frame of Left, in line
    // with the fallbacks of plane_name and next_plane.
    return {90.0, 150.0, 120.0};
}

// The length of d measured in the plane: d written as s·u + t·v over the
// plane's two unit axes, then hypot(s, t). None when that fails or is no
// usable length.
std::optional<double> iso_plane_distance(IsoPlane plane, Vec2 d) {
    const IsoPlaneFrame f = iso_frame_of(plane);
    const double a1 = f.first * kIsoDegree;
    const double a2 = f.second * kIsoDegree;
    // Cramer's rule for the two axes. det is the sine of the angle between them, about 0.866 for
    // all three planes, so the check below matters only if a frame were given parallel axes.
    const double det = std::cos(a1) * std::sin(a2) - std::sin(a1) * std::cos(a2);
    if (std::fabs(det) < 1e-12) return std::nullopt;
    // Top with d = (1, 0) gives s = 0.577, t = -0.577 and r = 0.816. The major semi-axis for that
    // radius is 0.816 · 1.2247 = 1, so a circle sized by a picked radius point passes through that
    // point.
    const double s = (d.x * std::sin(a2) - d.y * std::cos(a2)) / det;
    const double t = (d.y * std::cos(a1) - d.x * std::sin(a1)) / det;
    if (!std::isfinite(s) || !std::isfinite(t)) return std::nullopt;
    const double r = std::hypot(s, t);
    // hypot can overflow although s and t are finite, and a point on the centre itself has no
    // length to offer.
    if (!std::isfinite(r) || !(r > 1e-12)) return std::nullopt;
    return r;
}

// The isometric circle when radius and centre are usable.
std::optional<Ellipse> usable_iso_circle(Vec2 center, double radius, IsoPlane plane) {
    // The same lower limit as in iso_plane_distance, applied again because typed and JSON radii
    // never pass through there and a halved diameter can fall below it.
    if (!std::isfinite(radius) || !(radius > 1e-12) || !center.is_finite()) return std::nullopt;
    return iso_ellipse(center, radius, plane);
}

zendral_model::EntityKind iso_ellipse_kind(const Ellipse& e) {
    return zendral_model::EntityKind{zendral_model::Ellipse{
        {e.center.x, e.center.y, 0.0}, {e.major.x, e.major.y, 0.0}, e.ratio, e.start, e.end}};
}

// Runs a setting command's runner for a machine: echoes its message and ends,
// or hands its error back so that the question is asked again.
EngineResult<Step> run_iso_from_prompt(Session& session, const Input& in,
                                       EngineResult<JsonValue> (*runner)(Session&, const json&)) {
    // Stays empty for Enter, which the runner takes as no plane given: run_isodraft then flips the
    // mode and run_isoplane moves on.
    json args = json::object();
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
        args["plane"] = k->text;
    } else if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        // Typed text goes through plane_param like a JSON argument, so beginnings of names work at
        // the prompt too.
        args["plane"] = t->text;
    } else if (!std::holds_alternative<Input::Enter>(in.v)) {
        // Other input, such as a picked point, changes nothing and leaves the question open.
        return Step::Continue;
    }
    auto result = runner(session, args);
    if (!result) return fail(result.error());
    const json& out = result->get();
    if (const auto it = out.find("message"); it != out.end() && it->is_string())
        session.echo(it->get<std::string>());
    return Step::Done;
}

} // namespace

std::string_view plane_name(IsoPlane plane) {
    switch (plane) {
    case IsoPlane::Left:
        return "Left";
    case IsoPlane::Top:
        return "Top";
    case IsoPlane::Right:
        return "Right";
    }
    return "Left";
}

IsoPlane next_plane(IsoPlane plane) {
    switch (plane) {
    case IsoPlane::Left:
        return IsoPlane::Top;
    case IsoPlane::Top:
        return IsoPlane::Right;
    case IsoPlane::Right:
        return IsoPlane::Left;
    }
    return IsoPlane::Left;
}

EngineResult<PlaneArg> plane_param(std::string_view cmd, const json& args) {
    const auto text = str_param(args, "plane");
    if (!text) return PlaneArg{};
    const std::string t = zendral_base::utf8::ascii_lower(zendral_base::utf8::trim(*text));
    // The empty text is kept out because every string starts with it, so a blank `plane` would
    // otherwise switch drafting off. " ORTH " becomes "orth" and matches; "orthox" is no beginning
    // and goes on to the plane names.
    if (!t.empty() && std::string_view("orthographic").starts_with(t))
        return PlaneArg{Orthographic{}};
    if (const auto plane = snap::iso::parse_plane(t)) return PlaneArg{*plane};
    return fail(bad(cmd, "`plane` is left, top, right or orthographic"));
}

JsonValue report(bool on, IsoPlane plane) {
    json out = json::object();
    out["on"] = on;
    out["plane"] = std::string(plane_name(plane));
    out["snapstyl"] = on ? 1 : 0;
    // The number is the enumerator's own value, so reordering IsoPlane would change what callers
    // receive.
    out["snapisopair"] = static_cast<int>(plane);
    out["message"] =
        on ? "<Isodraft " + std::string(plane_name(plane)) + ">" : std::string("<Isodraft off>");
    return JsonValue(std::move(out));
}

EngineResult<JsonValue> run_isodraft(Session& session, const json& args) {
    auto arg = plane_param("isodraft", args);
    // Checked before any setting is written, so a refused plane leaves mode and plane as they
    // were.
    if (!arg) return fail(arg.error());
    Settings& s = session.settings;
    if (std::holds_alternative<Orthographic>(*arg)) {
        s.isodraft = false;
    } else if (const auto* plane = std::get_if<IsoPlane>(&*arg)) {
        s.isodraft = true;
        s.isoplane = *plane;
    } else {
        // The plane wins over `on` when both are given.
        s.isodraft = bool_or(args, "on", !s.isodraft);
    }
    session.touch();
    return report(s.isodraft, s.isoplane);
}

EngineResult<JsonValue> run_isoplane(Session& session, const json& args) {
    auto arg = plane_param("isoplane", args);
    if (!arg) return fail(arg.error());
    // plane_param accepts orthographic for every caller; a command that needs a real plane has to
    // refuse it itself, as run_isocircle also does.
    if (std::holds_alternative<Orthographic>(*arg))
        return fail(bad("isoplane", "`plane` is left, top or right"));
    Settings& s = session.settings;
    const auto* plane = std::get_if<IsoPlane>(&*arg);
    s.isoplane = plane ? *plane : next_plane(s.isoplane);
    session.touch();
    JsonValue out = report(s.isodraft, s.isoplane);
    // report words its message for ISODRAFT, so a copy of the answer gets the ISOPLANE wording
    // while the other keys stay.
    json j = out.get();
    j["message"] = "<Isoplane " + std::string(plane_name(s.isoplane)) + ">";
    return JsonValue(std::move(j));
}

Ellipse iso_ellipse(Vec2 center, double radius, IsoPlane plane) {
    // Radius 2 gives a major semi-axis of 2.449 and, through the ratio, a minor one of 1.414. The
    // radius is not checked here; callers in this file go through usable_iso_circle.
    const double a = radius * kIsoMajorScale;
    const double m = iso_frame_of(plane).major * kIsoDegree;
    return Ellipse{center, {a * std::cos(m), a * std::sin(m)}, kIsoRatio, 0.0, zendral_geom::kTau};
}

EngineResult<JsonValue> run_isocircle(Session& session, const json& args) {
    constexpr std::string_view kCmd = "ellipse";
    const json* spec = member(args, "isocircle");
    if (spec == nullptr) return fail(bad(kCmd, "`isocircle` is required"));
    auto center = point_req(kCmd, *spec, "center");
    if (!center) return fail(center.error());
    double radius = 0.0;
    // A diameter wins when both keys are present, and the radius is then not even read.
    if (member(*spec, "diameter") != nullptr) {
        auto d = f64_req(kCmd, *spec, "diameter");
        if (!d) return fail(d.error());
        radius = *d * 0.5;
    } else {
        auto r = f64_req(kCmd, *spec, "radius");
        if (!r) return fail(r.error());
        radius = *r;
    }
    auto arg = plane_param(kCmd, *spec);
    if (!arg) return fail(arg.error());
    if (std::holds_alternative<Orthographic>(*arg))
        return fail(bad(kCmd, "an isocircle's `plane` is left, top or right"));
    const auto* named = std::get_if<IsoPlane>(&*arg);
    // A plane named here serves this circle only; the session's current plane is not changed.
    const IsoPlane plane = named ? *named : session.settings.isoplane;
    const auto circle = usable_iso_circle(*center, radius, plane);
    if (!circle)
        return fail(bad(kCmd, "the isocircle needs a finite center and a positive radius"));
    // Everything that can be refused in the arguments has been by now, so a bad argument adds no
    // entity.
    auto handle = session.add_entity(iso_ellipse_kind(*circle));
    if (!handle) return fail(handle.error());
    json out = draw::added(*handle).get();
    out["plane"] = std::string(plane_name(plane));
    return JsonValue(std::move(out));
}

// --- The typed isometric circle ---

Prompt IsoCircle::prompt(const Session&) const {
    if (!center) return Prompt::make("Specify center of isocircle", {.point = true, .enter = true});
    constexpr Accept kValue{.point = true, .number = true, .enter = true};
    // Once the diameter is chosen the keyword is no longer offered, and input has no way back to
    // the radius.
    Prompt p = diameter ? Prompt::make("Specify diameter of isocircle", kValue)
                        : Prompt::make("Specify radius of isocircle", kValue).kw({"Diameter"});
    // The centre is the base point from which the radius or diameter is measured.
    p.base = center;
    return p;
}

EngineResult<std::optional<Ellipse>> IsoCircle::input(const Session& session, const Input& in) {
    using Out = EngineResult<std::optional<Ellipse>>;
    if (!center) {
        if (const auto* p = std::get_if<Input::Point>(&in.v)) center = p->p;
        // Also the answer to anything but a point, so the centre is simply asked for again.
        return Out(std::nullopt);
    }
    std::optional<double> value;
    if (const auto* p = std::get_if<Input::Point>(&in.v)) {
        // Measured along the plane's axes and not as the screen distance. The plane is read from
        // the settings at each call, not stored with the centre, so a plane changed in between
        // applies to this circle.
        value = iso_plane_distance(session.settings.isoplane, p->p - *center);
    } else if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
        if (k->text == "Diameter") diameter = true;
        return Out(std::nullopt);
    } else if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        value = units::parse_distance(t->text);
        if (!value) return fail(draw2::other(UserText("Requires a distance.")));
    }
    // Covers a point too close to the centre as well as Enter; the centre and the diameter choice
    // are kept for the next try.
    if (!value) return Out(std::nullopt);
    const double radius = diameter ? *value * 0.5 : *value;
    // A typed distance of 0 gives an empty result here, not an error, which the caller sees as
    // more input needed.
    return Out(usable_iso_circle(*center, radius, session.settings.isoplane));
}

std::optional<Ellipse> IsoCircle::preview(const Session& session, Vec2 cursor) const {
    if (!center) return std::nullopt;
    // Follows the same measuring and halving as input, so picking the cursor's point yields the
    // ellipse shown. Keep the two in step.
    const auto d = iso_plane_distance(session.settings.isoplane, cursor - *center);
    if (!d) return std::nullopt;
    return usable_iso_circle(*center, diameter ? *d * 0.5 : *d, session.settings.isoplane);
}

// --- The setting machines ---

Prompt IsodraftM::prompt(const Session& session) {
    // The default has to name what Enter will do in run_isodraft: off when drafting is on, else on
    // with the plane kept from before.
    const Settings& s = session.settings;
    return Prompt::make("Drafting mode?", {.enter = true})
        .kw({"Orthographic", "Left", "Top", "Right"})
        .with_default(s.isodraft ? std::string("Orthographic")
                                 : std::string(plane_name(s.isoplane)));
}

EngineResult<Step> IsodraftM::input(Session& session, Input in) {
    return run_iso_from_prompt(session, in, &run_isodraft);
}

Prompt IsoplaneM::prompt(const Session& session) {
    // Shows the plane after the current one because Enter makes run_isoplane advance; with Left
    // current the default reads Top.
    return Prompt::make("Isometric plane?", {.enter = true})
        .kw({"Left", "Top", "Right"})
        .with_default(std::string(plane_name(next_plane(session.settings.isoplane))));
}

EngineResult<Step> IsoplaneM::input(Session& session, Input in) {
    return run_iso_from_prompt(session, in, &run_isoplane);
}

EngineResult<std::unique_ptr<Interactive>> start_isodraft(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<IsodraftM>());
}

EngineResult<std::unique_ptr<Interactive>> start_isoplane(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<IsoplaneM>());
}

} // namespace zendral_engine::cmd::settings::iso
