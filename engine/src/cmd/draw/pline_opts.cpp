/*
 * Runs the multi-question segment options as a state machine held by value. The step number picks
 * the question, and a and b carry the earlier answers, whose meaning changes with the step.
 * input() turns one answer into the next PlineAsk, a finished segment or Leave, and keeps nothing
 * itself, so the caller must store the PlineAsk it gets back. The last point of a chain mostly
 * goes through segment_at(), which also serves the rubber band, so preview and result agree. Arcs
 * pass through arc_segment(), which turns centre, radius and angles into a bulge and an end point.
 */
#include "cmd/draw/pline_opts.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "cmd/draw/arc_constructions.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::pline_opts {

using zendral_base::fail;
using zendral_geom::Arc;
using zendral_geom::kTau;
using zendral_geom::norm_angle;
using zendral_geom::Vec2;

namespace {


constexpr Accept kNumberEnter{.number = true, .enter = true};
constexpr Accept kPointEnter{.point = true, .enter = true};
constexpr Accept kPointNumberEnter{.point = true, .number = true, .enter = true};

const std::string* text_of(const Input& in) {
    const auto* t = std::get_if<Input::Text>(&in.v);
    return t != nullptr ? &t->text : nullptr;
}
const Vec2* point_of(const Input& in) {
    const auto* p = std::get_if<Input::Point>(&in.v);
    return p != nullptr ? &p->p : nullptr;
}
const std::string* keyword_of(const Input& in) {
    const auto* k = std::get_if<Input::Keyword>(&in.v);
    return k != nullptr ? &k->text : nullptr;
}

// Passes a missing construction on as a missing segment, so callers have a single failure case to
// test.
std::optional<PlineSegment> as_segment(const std::optional<Arc>& arc, Vec2 p0) {
    if (!arc) return std::nullopt;
    return arc_segment(*arc, p0);
}

// Makes a missing segment an error instead of an outcome; the caller then still holds its old
// PlineAsk and can put the same question again.
EngineResult<AskOutcome> segment_or_invalid(const std::optional<PlineSegment>& seg) {
    if (!seg) return fail(other(UserText("Invalid arc for these values.")));
    return AskOutcome{*seg};
}

// A typed included angle in radians, counter-clockwise positive.
EngineResult<double> included_angle(const Session& s, const std::string& text) {
    const units::AngleSettings angles = s.angle_settings();
    const auto parsed = units::parse_units(text, angles.units);
    if (!parsed || !std::isfinite(parsed->radians)) return fail(other(UserText("Requires an angle.")));
    // Turns a typed angle into the counter-clockwise sense the constructions are given: with
    // clockwise settings, 90 becomes -π/2. The range test below works on the magnitude, so either
    // sign passes, while 0 and 360 are refused.
    const double a = angles.clockwise ? -parsed->radians : parsed->radians;
    // 2π less 1e-9: a whole turn is no arc.
    if (!(std::fabs(a) >= 1e-9 && std::fabs(a) < 6.283185306179586))
        return fail(other(UserText("The included angle must be between 0 and 360 degrees.")));
    return a;
}

// A length given as a point (its distance from p0) or as typed text; none when
// the input is neither or the text does not read.
std::optional<double> length_of(const Input& in, Vec2 p0) {
    // A picked point gives a distance that cannot be negative, but typed text can carry a sign.
    // Each caller therefore applies its own range test.
    if (const Vec2* p = point_of(in)) return p0.dist(*p);
    if (const std::string* t = text_of(in)) return units::parse_distance(*t);
    return std::nullopt;
}

// A direction given as a point (from p0) or as a typed absolute direction.
EngineResult<Vec2> direction_of(const Session& s, const Input& in, Vec2 p0) {
    // The vector from a point keeps its full length and is zero when the point is p0, whereas
    // typed text gives a unit vector. Callers take its angle or its unit and must deal with the
    // zero case.
    if (const Vec2* p = point_of(in)) return *p - p0;
    if (const std::string* t = text_of(in)) {
        const auto angle = s.angle_settings().direction(*t);
        if (!angle) return fail(other(UserText("Requires an angle.")));
        return Vec2{std::cos(*angle), std::sin(*angle)};
    }
    return fail(other(UserText("Requires a direction.")));
}

// The arc of the chord question: the chord of an arc of included angle a and
// radius r leaves p0 at the angle theta.
std::optional<PlineSegment> chord_segment(double a, double r, double theta, Vec2 p0) {
    // With r = 10 and a = 90° the chord is 20·sin(45°) ≈ 14.14. The magnitude of a is used so that
    // a clockwise angle still gives a positive length; its sign goes to arc_sea, which gets a
    // unchanged.
    const double chord = 2.0 * r * std::sin(std::fabs(a) / 2.0);
    const Vec2 end = p0 + Vec2{std::cos(theta), std::sin(theta)} * chord;
    return as_segment(curves::arc_sea(p0, end, a), p0);
}

// The direction Enter takes at the chord question.
double default_chord_angle(double a, Vec2 t) {
    // A chord turns away from the start tangent by half the included angle, so this direction
    // makes the new arc continue smoothly from the piece before. For a tangent along +x and a =
    // 90° it is 45°; for a = -90° it is -45°.
    return t.angle() + a / 2.0;
}

std::int64_t angle_precision(const Session& s) {
    auto state = s.state();
    if (!state) return 0;
    return (*state)->drawing->header.i64("AUPREC", 0);
}

} // namespace

EngineError other(std::string_view text) {
    return EngineError::message(std::string(text));
}

EngineError other(UserText said) {
    return EngineError::message(std::move(said));
}

std::optional<PlineSegment> arc_segment(const Arc& arc, Vec2 p0) {
    // The arc runs counter-clockwise from start to end. Equal angles give a sweep near 0, which is
    // read as a whole turn and then refused, since tan(sweep / 4) cannot describe a closed circle
    // by one end point.
    double sweep = norm_angle(arc.end - arc.start);
    if (sweep <= 1e-9) sweep = kTau;
    if (sweep >= kTau - 1e-9) return std::nullopt; // a full circle is no single piece
    // The allowance grows with the radius: 1e-4 for radius 100, but 1e-6 for radius 1 or less. The
    // radius must stay the first argument, because std::max returns its first argument when the
    // comparison with a NaN is false; the finite test then rejects it.
    const double tolerance = std::max(arc.radius, 1.0) * 1e-6;
    if (!std::isfinite(tolerance)) return std::nullopt;
    const Vec2 start = arc.start_point();
    const Vec2 end = arc.end_point();
    // A quarter circle gives tan(22.5°) ≈ 0.414. If p0 is the arc's end, the same arc is walked
    // backwards: the bulge becomes -0.414 and the piece ends at the arc's start. The start is
    // tested first, so it wins when both ends lie within the tolerance.
    const double bulge = std::tan(sweep / 4.0);
    if (start.dist(p0) <= tolerance) return PlineSegment{bulge, end};
    if (end.dist(p0) <= tolerance) return PlineSegment{-bulge, start};
    return std::nullopt;
}

Prompt PlineAsk::prompt(const Session& s, Vec2 p0, Vec2 t) const {
    Prompt p;
    // The three angle questions return at once and get no base point; the other steps leave the
    // switch and have p0 set as theirs.
    switch (step) {
    case 0:
    case 7:
    case 13:
        return Prompt::make("Specify included angle", kNumberEnter);
    case 1:
        p = Prompt::make("Specify endpoint of arc", kPointEnter).kw({"CEnter", "Radius"});
        break;
    case 2:
    case 5:
        p = Prompt::make("Specify center point of arc", kPointEnter);
        break;
    case 3:
    case 11:
        p = Prompt::make("Specify radius of arc", kPointNumberEnter);
        break;
    case 4: {
        const units::AngleSettings angles = s.angle_settings();
        // Shows the default in the drawing's own angle terms, measured from the base angle and
        // negated for clockwise settings. A 45° default with a base of 90° becomes -45°, or 45°
        // when clockwise.
        double shown = default_chord_angle(a, t) - angles.base;
        if (angles.clockwise) shown = -shown;
        p = Prompt::make("Specify direction of chord for arc", kPointNumberEnter)
                .with_default(units::format_angle(shown, angles.units, angle_precision(s)));
        break;
    }
    case 6:
        p = Prompt::make("Specify endpoint of arc", kPointEnter).kw({"Angle", "Length"});
        break;
    case 8:
        p = Prompt::make("Specify length of chord", kPointNumberEnter);
        break;
    case 9:
        p = Prompt::make("Specify the tangent direction for the start point of arc",
                         kPointNumberEnter);
        break;
    case 10:
        p = Prompt::make("Specify endpoint of the arc", kPointEnter);
        break;
    case 12:
        p = Prompt::make("Specify endpoint of arc", kPointEnter).kw({"Angle"});
        break;
    case 14:
        p = Prompt::make("Specify second point on arc", kPointEnter);
        break;
    case 15:
        p = Prompt::make("Specify end point of arc", kPointEnter);
        break;
    default:
        p = Prompt::make("Specify length of line", kPointNumberEnter);
        break;
    }
    p.base = p0;
    return p;
}

std::optional<PlineSegment> PlineAsk::segment_at(Vec2 p0, Vec2 t, Vec2 k) const {
    // Reads a and b as a point or direction. That holds at steps 6, 10 and 15; elsewhere the pair
    // is an angle, a radius or both, and held goes unused.
    const Vec2 held{a, b};
    switch (step) {
    case 1:
        return as_segment(curves::arc_sea(p0, k, a), p0);
    case 2:
        return as_segment(curves::arc_sca(p0, k, a), p0);
    case 4:
        return chord_segment(a, b, (k - p0).angle(), p0);
    case 6: {
        // A cursor on the centre has no direction, and a centre on p0 has no radius.
        if (k.dist(held) <= 1e-12 || p0.dist(held) <= 1e-12) return std::nullopt;
        // The cursor sets only the end direction; the radius comes from p0. With p0 (10, 0),
        // centre (0, 0) and cursor (0, 3), the piece ends at (0, 10) with bulge 0.414.
        const Arc arc{held, p0.dist(held), (p0 - held).angle(), (k - held).angle()};
        return arc_segment(arc, p0);
    }
    case 10:
        return as_segment(curves::arc_sed(p0, k, held), p0);
    case 12:
        return as_segment(curves::arc_ser(p0, k, a), p0);
    case 15:
        return as_segment(Arc::from_3_points(p0, held, k), p0);
    case 16:
        // The cursor gives only a length, laid along the tangent: from (0, 0) with t = (1, 0), a
        // cursor at (3, 4) ends the line at (5, 0).
        return PlineSegment{0.0, p0 + t * p0.dist(k)};
    default:
        return std::nullopt;
    }
}

EngineResult<AskOutcome> PlineAsk::input(const Session& s, const Input& in, Vec2 p0, Vec2 t) const {
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    // Enter drops the option at every question except the chord direction, which has a default to
    // take.
    if (enter && step != 4) return AskOutcome{Leave{}};
    const Vec2* point = point_of(in);
    const std::string* text = text_of(in);
    const std::string* keyword = keyword_of(in);
    const auto next = [](std::uint8_t to, double x, double y) {
        return AskOutcome{PlineAsk{to, x, y}};
    };

    // A case returns when it has dealt with the answer. Breaking out means the answer is not its
    // own kind, and the code after the switch then tries it as a finishing point.
    switch (step) {
    case 0:
    case 7:
    case 13: {
        if (text == nullptr) break;
        auto angle = included_angle(s, *text);
        if (!angle) return fail(angle.error());
        if (step == 0) return next(1, *angle, 0.0);
        // Moves the radius from a to b, because step 4 expects the included angle in a, just as
        // step 3 hands it over.
        if (step == 13) return next(4, *angle, a);
        return segment_or_invalid(as_segment(curves::arc_sca(p0, {a, b}, *angle), p0));
    }
    case 1:
        if (keyword != nullptr && *keyword == "CEnter") return next(2, a, 0.0);
        if (keyword != nullptr && *keyword == "Radius") return next(3, a, 0.0);
        break;
    case 3:
    case 11: {
        if (point == nullptr && text == nullptr) break;
        const auto r = length_of(in, p0);
        if (step == 3) {
            if (!r || !std::isfinite(*r) || !(*r > 1e-12))
                return fail(other(UserText("Requires a positive radius.")));
            return next(4, a, *r);
        }
        // Unlike step 3, a negative radius is accepted here, and its sign is kept for arc_ser at
        // step 12.
        if (!r || !std::isfinite(*r) || !(std::fabs(*r) > 1e-12))
            return fail(other(UserText("Requires a nonzero radius.")));
        return next(12, *r, 0.0);
    }
    case 4: {
        double theta = 0.0;
        // For example, angle 90, radius 10 and Enter with p0 (0, 0) and t = (1, 0) give a chord of
        // 14.14 at 45°, so the piece ends at (10, 10).
        if (enter) {
            theta = default_chord_angle(a, t);
        } else if (point != nullptr) {
            if (p0.dist(*point) <= 1e-12) return fail(other(UserText("Requires a direction.")));
            theta = (*point - p0).angle();
        } else {
            auto d = direction_of(s, in, p0);
            if (!d) return fail(d.error());
            theta = d->angle();
        }
        return segment_or_invalid(chord_segment(a, b, theta, p0));
    }
    case 5:
    case 14:
        if (point == nullptr) break;
        if (point->dist(p0) <= 1e-12) return fail(other(UserText("Invalid arc for these values.")));
        return next(step == 5 ? 6 : 15, point->x, point->y);
    case 6:
        if (keyword != nullptr && *keyword == "Angle") return next(7, a, b);
        if (keyword != nullptr && *keyword == "Length") return next(8, a, b);
        break;
    case 8: {
        if (point == nullptr && text == nullptr) break;
        const auto l = length_of(in, p0);
        if (!l || !std::isfinite(*l)) return fail(other(UserText("Requires a distance.")));
        // A negative length asks for the major arc.
        const double r = p0.dist({a, b});
        if (!(std::fabs(*l) >= 1e-12 && r > 1e-9 && std::fabs(*l) <= 2.0 * r + 1e-9))
            return fail(other(UserText("Invalid arc for these values.")));
        // Inverts chord = 2r·sin(sweep / 2). With r = 10, a length of 10 gives 60° and -10 gives
        // 300°. The test above lets the length exceed the diameter by 1e-9, so the ratio is capped
        // at 1; asin would return NaN beyond it.
        const double minor = 2.0 * std::asin(std::min(std::fabs(*l) / (2.0 * r), 1.0));
        const double sweep = *l > 0.0 ? minor : kTau - minor;
        return segment_or_invalid(as_segment(curves::arc_sca(p0, {a, b}, sweep), p0));
    }
    case 9: {
        auto d = direction_of(s, in, p0);
        if (!d) return fail(d.error());
        // Stored at unit length, so the distance of the picked point does not matter. A zero
        // vector has no direction to hand to step 10 and is refused.
        const Vec2 unit = d->unit();
        if (unit.x == 0.0 && unit.y == 0.0) return fail(other(UserText("Requires a direction.")));
        return next(10, unit.x, unit.y);
    }
    case 12:
        if (keyword != nullptr && *keyword == "Angle") return next(13, a, 0.0);
        break;
    case 16: {
        if (point == nullptr && text == nullptr) break;
        const auto l = length_of(in, p0);
        if (!l || !std::isfinite(*l) || !(*l > 1e-12))
            return fail(other(UserText("Requires a positive length.")));
        return AskOutcome{PlineSegment{0.0, p0 + t * *l}};
    }
    default:
        break;
    }
    // Finishes the steps whose point ends the chain, by the same geometry as the preview. At a
    // step with no segment of its own, such as a typed angle, a point gives the invalid-arc error.
    if (point != nullptr) return segment_or_invalid(segment_at(p0, t, *point));
    return fail(other(UserText("Point or option keyword required.")));
}

} // namespace zendral_engine::cmd::pline_opts
