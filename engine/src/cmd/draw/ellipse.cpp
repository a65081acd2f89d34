/*
 * Turns JSON arguments or step by step input into one ellipse entity in the session. Both routes
 * work with the same value: a centre, half the major axis as a vector, the ratio of the other half
 * axis to it, and a start and end parameter, 0 to a full turn for a whole ellipse. The JSON
 * runners build that value from a centre or from two axis ends and add it at once. The typed
 * machine collects two axis points, gets the ellipse from a third input, and then either adds it
 * or keeps it while two arc limits are asked for. Limits given as angles are converted to
 * parameters first, which needs the finished major axis and ratio.
 */
#include "cmd/draw/ellipse.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "cmd/draw/draw.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Ellipse;
using zendral_geom::kPi;
using zendral_geom::kTau;
using zendral_geom::norm_angle;
using zendral_geom::Vec2;
using zendral_model::Entity;
using zendral_model::EntityKind;

namespace {

// cos 89.4°: a rotation closer to a right angle than this flattens the
// ellipse into a line.
constexpr double kEllipseMinCos = 0.010471784116245646;
constexpr double kEllipseDegree = kPi / 180.0;

EntityKind ellipse_entity(const Ellipse& e) {
    return EntityKind{zendral_model::Ellipse{
        {e.center.x, e.center.y, 0.0}, {e.major.x, e.major.y, 0.0}, e.ratio, e.start, e.end}};
}

// A failure to add comes back as the command's error; on success the new handle goes into the JSON
// result.
EngineResult<JsonValue> add_ellipse(Session& session, const Ellipse& e) {
    auto handle = session.add_entity(ellipse_entity(e));
    if (!handle) return fail(handle.error());
    return draw::added(*handle);
}

// The (centre, major, ratio) form shared by `ellipse` and `ellipse.arc`.
EngineResult<Ellipse> ellipse_by_center(std::string_view name, const json& args, Vec2 center) {
    // `major` is an offset from the centre, not the position of an axis end.
    auto major = point_req(name, args, "major");
    if (!major) return fail(major.error());
    auto ratio = f64_req(name, args, "ratio");
    if (!ratio) return fail(ratio.error());
    // Written as a negated test so that a NaN ratio or length, for which every comparison is
    // false, is refused too.
    if (!(*ratio > 0.0 && *ratio <= 1.0 && major->len() >= 1e-12))
        return fail(bad(name, "ratio must be in (0, 1] and major non-zero"));
    return Ellipse{center, *major, *ratio, 0.0, kTau};
}

// The parameter of P by the direction it lies in from the centre.
double ellipse_param_of_point(const Ellipse& e, Vec2 p) {
    // Splits the direction to P into parts along and across the major axis and divides each by its
    // half axis, which maps the ellipse onto a circle. With major (10, 0) and ratio 0.5, the
    // offset (5, 5) gives atan2(5/5, 5/10), about 63.4°. P need not lie on the ellipse, since
    // scaling the offset leaves the result unchanged.
    const double a = e.major.len();
    if (a < 1e-9) return 0.0;
    const Vec2 u = e.major / a;
    const Vec2 d = p - e.center;
    // The lower bound keeps the division below finite for an extremely flat ellipse.
    const double b = std::max(a * e.ratio, 1e-9);
    return norm_angle(std::atan2(u.cross(d) / b, u.dot(d) / a));
}

} // namespace

// Does the same scaling as ellipse_param_of_point, but from an angle already measured from the
// major axis. With half axes 10 and 5, 45° becomes about 63.4°, while 0° and 90° stay as they are.
double draw::ellipse_param_at_angle(const Ellipse& e, double phi) {
    const double a = e.major.len();
    if (a < 1e-9) return 0.0;
    const double b = std::max(a * e.ratio, 1e-9);
    return norm_angle(std::atan2(std::sin(phi) / b, std::cos(phi) / a));
}

// --- JSON ---

EngineResult<JsonValue> draw::run_ellipse(Session& session, const json& args) {
    constexpr std::string_view kCmd = "ellipse";
    // Has to come before the centre is read: the isometric form is handed over whole, and
    // point_req would otherwise demand a centre from it.
    if (member(args, "isocircle") != nullptr) return settings::iso::run_isocircle(session, args);
    auto center = point_req(kCmd, args, "center");
    if (!center) return fail(center.error());
    auto e = ellipse_by_center(kCmd, args, *center);
    if (!e) return fail(e.error());
    // Taken as parameters as they are: neither normalised nor converted.
    e->start = f64_or(args, "start", 0.0) * kEllipseDegree;
    // The default of 360 has to stay a full turn; reduced to a single turn it would coincide with
    // the default start of 0.
    e->end = f64_or(args, "end", 360.0) * kEllipseDegree;
    return add_ellipse(session, *e);
}

EngineResult<Ellipse> draw2::axis_ellipse_params(std::string_view name, const json& args) {
    auto p1 = point_req(name, args, "p1");
    if (!p1) return fail(p1.error());
    auto p2 = point_req(name, args, "p2");
    if (!p2) return fail(p2.error());
    double distance = 0.0;
    // p3 takes precedence: when it is present, `distance` is not read at all.
    if (const auto p3 = point_param(args, "p3")) {
        const Vec2 axis = *p2 - *p1;
        const double len2 = axis.dot(axis);
        // u places the foot of the perpendicular from p3 on the axis line. It is not clamped, so
        // p3 may lie beyond either end. For p1 (0, 0), p2 (10, 0), p3 (3, 2), u is 0.3, the foot
        // is (3, 0) and the distance 2. Coincident ends skip the division and are refused by the
        // length check further down.
        const double u = len2 <= 1e-18 ? 0.0 : (*p3 - *p1).dot(axis) / len2;
        distance = p3->dist(*p1 + axis * u);
    } else {
        auto d = f64_req(name, args, "distance");
        if (!d) return fail(d.error());
        distance = *d;
    }
    const Vec2 center = p1->mid(*p2);
    Vec2 major = *p2 - center;
    const double a = major.len();
    const double t = std::fabs(distance);
    // The sign of the distance is dropped, so -2 acts as 2. Zero, infinite and NaN distances fail
    // here, as does an axis without length.
    if (!(std::isfinite(distance) && t >= 1e-12 && a >= 1e-12))
        return fail(bad(name, "degenerate ellipse"));
    double ratio = 0.0;
    // The ratio may not exceed 1, so a longer second half axis takes over as the major one. Ends
    // (0, 0) and (4, 0) with distance 5 give a = 2 and t = 5: the major axis turns perpendicular
    // with length 5, and the ratio is 0.4.
    if (a < t) {
        major = major.perp().unit() * t;
        ratio = a / t;
    } else {
        ratio = t / a;
    }
    return Ellipse{center, major, ratio, 0.0, kTau};
}

EngineResult<JsonValue> draw2::run_ellipse_axis(Session& session, const json& args) {
    auto e = axis_ellipse_params("ellipse.axis", args);
    if (!e) return fail(e.error());
    return add_ellipse(session, *e);
}

EngineResult<JsonValue> draw2::run_ellipse_arc(Session& session, const json& args) {
    constexpr std::string_view kCmd = "ellipse.arc";
    const auto center = point_param(args, "center");
    // A centre selects the centre form; without one the two axis ends are required.
    auto e = center ? ellipse_by_center(kCmd, args, *center) : axis_ellipse_params(kCmd, args);
    if (!e) return fail(e.error());
    auto start = f64_req(kCmd, args, "start");
    if (!start) return fail(start.error());
    auto end = f64_req(kCmd, args, "end");
    if (!end) return fail(end.error());
    // Converted only now because the result depends on the final major axis and ratio. If
    // axis_ellipse_params swapped the axes, the angles count from the perpendicular direction, not
    // from p1 to p2.
    e->start = draw::ellipse_param_at_angle(*e, *start * kEllipseDegree);
    e->end = draw::ellipse_param_at_angle(*e, *end * kEllipseDegree);
    return add_ellipse(session, *e);
}

// --- The typed command ---

namespace draw {

// The vector returned runs from the centre to the second point in both modes. It is merely the
// first half axis given, and build may still replace it as the major one.
std::optional<std::pair<Vec2, Vec2>> EllipseM::axis() const {
    if (points.size() < 2) return std::nullopt;
    if (center_first) return std::pair{points[0], points[1] - points[0]};
    const Vec2 center = points[0].mid(points[1]);
    return std::pair{center, points[1] - center};
}

std::optional<Ellipse> EllipseM::build(Vec2 p) const {
    const auto ax = axis();
    if (!ax) return std::nullopt;
    auto [center, major] = *ax;
    const double a = major.len();
    if (a < 1e-12) return std::nullopt;
    // The cross product divided by the axis length is the distance from the axis line, so only the
    // offset across the axis matters. For axis (5, 0) and an offset of (1, 2) from the centre, h
    // is 10 / 5 = 2 and the ratio 0.4.
    const double h = std::fabs(major.cross(p - center)) / a;
    double ratio = 0.0;
    if (a < h) {
        // The picked half axis is the longer one: it becomes the major axis.
        major = major.perp().unit() * h;
        ratio = a / h;
    } else {
        ratio = h / a;
    }
    // Refuses a pick on the axis line, where h is 0, and any NaN.
    if (!(ratio > 1e-9)) return std::nullopt;
    return Ellipse{center, major, std::min(ratio, 1.0), 0.0, kTau};
}

std::optional<Ellipse> EllipseM::rotated(double angle) const {
    const auto ax = axis();
    if (!ax) return std::nullopt;
    // A circle tilted about its diameter appears narrowed by the cosine: 0° leaves a circle and
    // 60° gives ratio 0.5. The given axis therefore stays the major one and no swap is needed.
    const double c = std::fabs(std::cos(angle));
    if (ax->second.len() < 1e-12 || !(c >= kEllipseMinCos)) return std::nullopt;
    return Ellipse{ax->first, ax->second, std::min(c, 1.0), 0.0, kTau};
}

Prompt EllipseM::prompt(const Session& session) {
    constexpr Accept kPoint{.point = true, .enter = true};
    constexpr Accept kValue{.point = true, .number = true, .enter = true};
    // The phases are tested in the same order as in input, so the question shown matches the
    // handler that will take the answer. The keyword offered is the mode not currently in use.
    if (arc_ellipse) {
        Prompt p = Prompt::make(by_parameter ? (start_value ? "Specify end parameter"
                                                            : "Specify start parameter")
                                             : (start_value ? "Specify end angle"
                                                            : "Specify start angle"),
                                kValue)
                       .kw({by_parameter ? std::string("Angle") : std::string("Parameter")});
        p.base = arc_ellipse->center;
        return p;
    }
    if (iso) return iso->prompt(session);
    Prompt p;
    switch (points.size()) {
    case 0:
        if (center_first) return Prompt::make("Specify center of ellipse", kPoint);
        p = Prompt::make("Specify axis endpoint of ellipse", kPoint);
        p.keywords = {"Arc", "Center"};
        if (session.settings.isodraft) p.keywords.push_back("Isocircle");
        return p;
    case 1:
        p = Prompt::make(
            center_first ? "Specify endpoint of axis" : "Specify other endpoint of axis", kPoint);
        p.base = points[0];
        return p;
    default:
        p = rotation_option
                ? Prompt::make("Specify rotation around major axis", kValue)
                : Prompt::make("Specify distance to other axis", kValue).kw({"Rotation"});
        p.base = center_first ? points[0] : points[0].mid(points[1]);
        return p;
    }
}

EngineResult<Step> EllipseM::place(Session& session, const Ellipse& e) {
    // With the Arc option nothing reaches the session yet; setting arc_ellipse is what switches
    // prompt and input to the start and end questions.
    if (arc_option) {
        arc_ellipse = e;
        return Step::Continue;
    }
    auto handle = session.add_entity(ellipse_entity(e));
    if (!handle) return fail(handle.error());
    return Step::Done;
}

// Called once for each limit, with a value that is already a parameter in radians. Requires
// arc_ellipse to be set. The limits go into a copy, leaving the kept ellipse full.
EngineResult<Step> EllipseM::arc_value(Session& session, double value) {
    if (!start_value) {
        start_value = value;
        return Step::Continue;
    }
    Ellipse e = *arc_ellipse;
    e.start = *start_value;
    e.end = value;
    auto handle = session.add_entity(ellipse_entity(e));
    if (!handle) return fail(handle.error());
    return Step::Done;
}

EngineResult<Step> EllipseM::arc_input(Session& session, const Input& in) {
    const Ellipse& e = *arc_ellipse;
    if (const auto* p = std::get_if<Input::Point>(&in.v)) {
        // In parameter mode the picked direction, relative to the major axis, is used as the
        // parameter unscaled: 45° stays 45° where angle mode would give about 63.4° at ratio 0.5.
        const double v = by_parameter ? norm_angle((p->p - e.center).angle() - e.major.angle())
                                      : ellipse_param_of_point(e, p->p);
        return arc_value(session, v);
    }
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
        // Switching between the two limits affects just the end value, because the start was
        // converted when it was entered.
        if (k->text == "Angle") by_parameter = false;
        if (k->text == "Parameter") by_parameter = true;
        return Step::Continue;
    }
    if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        const auto v = units::parse_units(t->text, session.angle_settings().units);
        if (!v) return fail(draw2::other(UserText("Requires an angle.")));
        return arc_value(session, by_parameter ? norm_angle(v->radians)
                                               : ellipse_param_at_angle(e, v->radians));
    }
    // Only a value or a cancel ends this phase.
    return Step::Continue;
}

EngineResult<Step> EllipseM::input(Session& session, Input in) {
    // Must precede the iso test: place can set arc_ellipse while iso is still set, and the limits
    // would otherwise go to the isometric circle again.
    if (arc_ellipse) return arc_input(session, in);
    if (iso) {
        auto answer = iso->input(session, in);
        if (!answer) return fail(answer.error());
        // Success without an ellipse means the isometric circle needs more input.
        if (!*answer) return Step::Continue;
        return place(session, **answer);
    }
    return std::visit(
        zendral_base::Overloaded{
            [&](const Input::Point& p) -> EngineResult<Step> {
                if (points.size() < 2) {
                    points.push_back(p.p);
                    return Step::Continue;
                }
                const Vec2 center = center_first ? points[0] : points[0].mid(points[1]);
                const auto e = rotation_option ? rotated((p.p - center).angle()) : build(p.p);
                // A pick on the axis line, or a rotation near a right angle,
                // defines nothing.
                if (!e) return Step::Continue;
                return place(session, *e);
            },
            [&](const Input::Keyword& k) -> EngineResult<Step> {
                if (k.text == "Arc") {
                    arc_option = true;
                } else if (k.text == "Center") {
                    // Unknown keywords, and Rotation or Isocircle outside their stage, change
                    // nothing, and the same question is asked again.
                    center_first = true;
                } else if (k.text == "Rotation" && points.size() == 2) {
                    rotation_option = true;
                } else if (k.text == "Isocircle" && points.empty()) {
                    iso.emplace();
                }
                return Step::Continue;
            },
            [&](const Input::Text& t) -> EngineResult<Step> {
                if (points.size() < 2) return Step::Continue;
                if (rotation_option) {
                    const auto v = units::parse_units(t.text, session.angle_settings().units);
                    // Unreadable text and an angle that rotated refuses both end up as no ellipse
                    // and share one error.
                    const auto e = v ? rotated(v->radians) : std::nullopt;
                    if (!e)
                        return fail(draw2::other(UserText("Requires an angle between 0 and 89.4 degrees.")));
                    return place(session, *e);
                }
                const auto d = units::parse_distance(t.text);
                if (!d) return fail(draw2::other(UserText("Requires a distance.")));
                const auto ax = axis();
                // Turns the typed distance into a point that far from the centre across the axis,
                // so that build treats it like a pick, including the axis swap. The sign only
                // chooses the side. axis() has a value here because two points were required
                // above.
                const auto e = build(ax->first + ax->second.perp().unit() * *d);
                // A degenerate axis or distance: nothing to place.
                if (!e) return Step::Continue;
                return place(session, *e);
            },
            [&](const Input::Enter&) -> EngineResult<Step> { return Step::Cancelled; },
            [](const auto&) -> EngineResult<Step> { return Step::Continue; },
        },
        in.v);
}

std::vector<Entity> EllipseM::preview(const Session& session, Vec2 c) {
    std::vector<EntityKind> kinds;
    if (iso) {
        if (auto e = iso->preview(session, c)) kinds.push_back(ellipse_entity(*e));
    } else if (points.size() == 1) {
        kinds.push_back(
            EntityKind{zendral_model::Line{{points[0].x, points[0].y, 0.0}, {c.x, c.y, 0.0}}});
    } else if (points.size() >= 2) {
        const Vec2 center = center_first ? points[0] : points[0].mid(points[1]);
        // Uses the same choice and the same calls as a pick in input, so while the ellipse is
        // being defined the outline shown is the one a click would give.
        const auto e = rotation_option ? rotated((c - center).angle()) : build(c);
        if (e) kinds.push_back(ellipse_entity(*e));
    }
    std::vector<Entity> out;
    const zendral_model::Common common = session.current_common();
    for (EntityKind& kind : kinds) out.push_back(Entity{{}, common, std::move(kind)});
    return out;
}

EngineResult<std::unique_ptr<Interactive>> start_ellipse(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<EllipseM>());
}

} // namespace draw

// Starts the same machine as ELLIPSE with the flag that the Arc keyword would set, so place goes
// on to ask for the limits.
EngineResult<std::unique_ptr<Interactive>> draw2::start_ellipse_arc(const Session&) {
    auto m = std::make_unique<draw::EllipseM>();
    m->arc_option = true;
    return std::unique_ptr<Interactive>(std::move(m));
}

} // namespace zendral_engine::cmd
