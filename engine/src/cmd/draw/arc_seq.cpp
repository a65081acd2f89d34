// The typed arc and circle variants and the typed arc continuation.
#include "cmd/draw/arc_seq.hpp"

#include <array>
#include <cmath>

#include "arc_detail.hpp"
#include "cmd/draw/arc_constructions.hpp"
#include "cmd/draw/draw.hpp"
#include "zendral_engine/cmd/draw/chain.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::draw2 {

using zendral_base::fail;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_geom::Arc;
using zendral_geom::Circle;
using zendral_geom::norm_angle;
using zendral_geom::Vec2;
using K = SeqStep::Kind;

namespace {

constexpr std::string_view kContinueMessage =
    "Specify end point of arc (hold Ctrl to switch direction)";

constexpr std::string_view kStart = "Specify start point of arc";
constexpr std::string_view kSecond = "Specify second point of arc";
constexpr std::string_view kEnd = "Specify end point of arc";
constexpr std::string_view kCenter = "Specify center point of arc";
constexpr std::string_view kAngle = "Specify included angle";
constexpr std::string_view kChord = "Specify length of chord";

// The two slot indices stay 0 because a point step does not use them: its value is the point
// itself and its rubber band starts at the slot before it. Other kinds measure from slot `a`, and
// a sweep also from slot `b`.
constexpr SeqStep point(std::string_view message) {
    return {message, K::Point, 0, 0};
}

// The position of a step in its array is also the index of its answer in the slots, so the order
// here, the indices inside the steps and the slot numbers used when the shape is built must change
// together.
constexpr std::array kThreePoints{point(kStart), point(kSecond), point(kEnd)};
constexpr std::array kStartEndCenter{point(kStart), point(kEnd), point(kCenter)};
constexpr std::array kStartCenterEnd{point(kStart), point(kCenter), point(kEnd)};
// The sweep is measured around slot 1, the centre, starting from slot 0, the start point. The
// centre-first form below has the same two points in the other order, hence its indices 0 and 1.
constexpr std::array kStartCenterAngle{point(kStart), point(kCenter),
                                       SeqStep{kAngle, K::SweepAt, 1, 0}};
constexpr std::array kStartCenterLength{point(kStart), point(kCenter),
                                        SeqStep{kChord, K::DistanceFrom, 0, 0}};
// A picked point gives the included angle as the direction from the start point to the pick, so a
// pick straight above the start means 90°.
constexpr std::array kStartEndAngle{point(kStart), point(kEnd),
                                    SeqStep{kAngle, K::DirectionFrom, 0, 0}};
constexpr std::array kStartEndDirection{
    point(kStart), point(kEnd),
    SeqStep{"Specify tangent direction for the start point of arc", K::DirectionFrom, 0, 0}};
// The radius is measured from the end point.
constexpr std::array kStartEndRadius{point(kStart), point(kEnd),
                                     SeqStep{"Specify radius of arc", K::DistanceFrom, 1, 0}};
constexpr std::array kCenterStartEnd{point(kCenter), point(kStart), point(kEnd)};
constexpr std::array kCenterStartAngle{point(kCenter), point(kStart),
                                       SeqStep{kAngle, K::SweepAt, 0, 1}};
constexpr std::array kCenterStartLength{point(kCenter), point(kStart),
                                        SeqStep{kChord, K::DistanceFrom, 1, 0}};
constexpr std::array kCircleCenterDiameter{
    point("Specify center point for circle"),
    SeqStep{"Specify diameter of circle", K::DistanceFrom, 0, 0}};
constexpr std::array kCircleTwoPoints{point("Specify first end point of circle's diameter"),
                                      point("Specify second end point of circle's diameter")};
constexpr std::array kCircleThreePoints{point("Specify first point on circle"),
                                        point("Specify second point on circle"),
                                        point("Specify third point on circle")};

// A keyword that switches the form part way, keeping the slots entered.
struct Switch {
    // Used both as the text offered in the prompt and as the exact text the input is compared
    // with.
    std::string_view word;
    ArcV::Form to;
};

// Steps count from 1 here, so step 3 means that two slots are filled. A switch is allowed only
// where both forms agree on the slots already entered: after start and end, for example, the
// angle, direction and radius forms can all carry on. The arrays are static because the returned
// span points into them.
std::span<const Switch> switches(ArcV::Form form, std::size_t step) {
    static constexpr std::array kThreeAt1{Switch{"Center", ArcV::CenterStartEnd}};
    static constexpr std::array kThreeAt2{Switch{"Center", ArcV::StartCenterEnd},
                                          Switch{"End", ArcV::StartEndCenter}};
    static constexpr std::array kEndCenterAt3{Switch{"Angle", ArcV::StartEndAngle},
                                              Switch{"Direction", ArcV::StartEndDirection},
                                              Switch{"Radius", ArcV::StartEndRadius}};
    static constexpr std::array kCenterEndAt3{Switch{"Angle", ArcV::StartCenterAngle},
                                              Switch{"chord Length", ArcV::StartCenterLength}};
    static constexpr std::array kCenterStartAt3{Switch{"Angle", ArcV::CenterStartAngle},
                                                Switch{"chord Length", ArcV::CenterStartLength}};
    // No slot is filled yet at this step, so moving to a form that begins with the centre
    // misplaces nothing.
    if (form == ArcV::ThreePoints && step == 1) return kThreeAt1;
    if (form == ArcV::ThreePoints && step == 2) return kThreeAt2;
    if (form == ArcV::StartEndCenter && step == 3) return kEndCenterAt3;
    if (form == ArcV::StartCenterEnd && step == 3) return kCenterEndAt3;
    if (form == ArcV::CenterStartEnd && step == 3) return kCenterStartAt3;
    return {};
}

// Gives null both for an index not yet filled and for a slot that holds a number, so callers can
// test one pointer for either case.
const Vec2* point_slot(std::span<const Slot> slots, std::size_t i) {
    return i < slots.size() ? std::get_if<Vec2>(&slots[i]) : nullptr;
}

// Where the rubber band of a step starts: the previous point for a point
// question, else the point the step measures from.
std::optional<Vec2> reference_of(std::span<const Slot> slots, std::size_t step, const SeqStep& s) {
    // The step counts from 1 and the slots from 0, so the previous answer is at step - 2: the
    // third question starts its band at slot 1. The first question has none, and the guard keeps
    // the unsigned subtraction from wrapping.
    const Vec2* p = s.kind == K::Point ? (step >= 2 ? point_slot(slots, step - 2) : nullptr)
                                       : point_slot(slots, s.a);
    if (!p) return std::nullopt;
    return *p;
}

// Dresses bare shapes with the session's current common properties for display. The entities get a
// default handle and are not added to the drawing.
std::vector<Entity> as_entities(const Session& session, std::vector<EntityKind> kinds) {
    std::vector<Entity> out;
    const zendral_model::Common common = session.current_common();
    for (EntityKind& kind : kinds) out.push_back(Entity{{}, common, std::move(kind)});
    return out;
}

EntityKind line_kind(Vec2 a, Vec2 b) {
    return EntityKind{zendral_model::Line{{a.x, a.y, 0.0}, {b.x, b.y, 0.0}}};
}

// The continuation shared by ARC's Enter and the continue command: an end
// point makes the tangent arc, Enter cancels.
EngineResult<Step> continue_input(Session& session, Vec2 start, Vec2 direction,
                                  const Input& input) {
    if (const auto* p = std::get_if<Input::Point>(&input.v)) {
        // On failure nothing has been added, and the start and direction belong to the caller
        // unchanged, so another end point can be given.
        const std::optional<Arc> arc = curves::arc_sed(start, p->p, direction);
        if (!arc) return fail(other(UserText("Invalid end point.")));
        auto handle = session.add_entity(arc_detail::arc_kind(*arc));
        if (!handle) return fail(handle.error());
        return Step::Done;
    }
    // Enter ends the continuation without an arc. Typed text and keywords fall through to the
    // error below, since the end can only be given as a point.
    if (std::holds_alternative<Input::Enter>(input.v)) return Step::Cancelled;
    return fail(other(UserText("Point required.")));
}

Prompt continue_prompt(std::optional<Vec2> base) {
    Prompt p = Prompt::make(std::string(kContinueMessage), {.point = true, .enter = true});
    p.base = base;
    return p;
}

std::vector<Entity> continue_preview(const Session& session, Vec2 start, Vec2 direction,
                                     Vec2 cursor) {
    // Uses the same construction as the input, so the arc shown at the cursor is the one a click
    // there would add. A cursor on the tangent line shows nothing.
    const std::optional<Arc> arc = curves::arc_sed(start, cursor, direction);
    if (!arc) return {};
    return as_entities(session, {arc_detail::arc_kind(*arc)});
}

} // namespace

// --- Forms ---

std::span<const SeqStep> ArcV::steps(Form form) {
    switch (form) {
    case ThreePoints:
        return kThreePoints;
    case StartEndCenter:
        return kStartEndCenter;
    case StartCenterEnd:
        return kStartCenterEnd;
    case StartCenterAngle:
        return kStartCenterAngle;
    case StartCenterLength:
        return kStartCenterLength;
    case StartEndAngle:
        return kStartEndAngle;
    case StartEndDirection:
        return kStartEndDirection;
    case StartEndRadius:
        return kStartEndRadius;
    case CenterStartEnd:
        return kCenterStartEnd;
    case CenterStartAngle:
        return kCenterStartAngle;
    case CenterStartLength:
        return kCenterStartLength;
    case CircleCenterDiameter:
        return kCircleCenterDiameter;
    case CircleTwoPoints:
        return kCircleTwoPoints;
    case CircleThreePoints:
        return kCircleThreePoints;
    }
    // Reached only for a value outside the enumerators; each named form has returned above.
    return kThreePoints;
}

std::string_view ArcV::name(Form form) {
    // Relies on the order of the enumerators: the circle forms must come from CircleCenterDiameter
    // onwards and the arc forms before it.
    return form >= CircleCenterDiameter ? "CIRCLE" : "ARC";
}

// Builds the shape from a complete set of slots without touching the drawing, so the preview and
// the final input share it and agree on what is valid.
std::optional<EntityKind> ArcV::build(Form form, std::span<const Slot> slots) {
    const std::span<const SeqStep> asked = steps(form);
    if (slots.size() != asked.size()) return std::nullopt;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // Point steps must hold a point and all other steps a number. Once this has passed, the
        // two accessors below cannot throw, provided each case reads its slots as its step array
        // declares them.
        if (std::holds_alternative<Vec2>(slots[i]) != (asked[i].kind == K::Point))
            return std::nullopt;
    }
    const auto pt = [&](std::size_t i) { return std::get<Vec2>(slots[i]); };
    const auto val = [&](std::size_t i) { return std::get<double>(slots[i]); };

    std::optional<Arc> arc;
    switch (form) {
    case ThreePoints:
        arc = Arc::from_3_points(pt(0), pt(1), pt(2));
        break;
    case StartEndCenter:
        // The slots are in the order asked, start, end, centre, while the function takes start,
        // centre, end; hence 0, 2, 1. The centre-first forms reorder theirs for the same reason.
        arc = Arc::from_start_center_end(pt(0), pt(2), pt(1));
        break;
    case StartCenterEnd:
        arc = Arc::from_start_center_end(pt(0), pt(1), pt(2));
        break;
    case StartCenterAngle:
        arc = curves::arc_sca(pt(0), pt(1), val(2));
        break;
    case StartCenterLength:
        arc = curves::arc_scl(pt(0), pt(1), val(2));
        break;
    case StartEndAngle:
        arc = curves::arc_sea(pt(0), pt(1), val(2));
        break;
    case StartEndDirection:
        // The slot holds the tangent as an angle in radians, and the construction wants a vector.
        arc = curves::arc_sed(pt(0), pt(1), {std::cos(val(2)), std::sin(val(2))});
        break;
    case StartEndRadius:
        arc = curves::arc_ser(pt(0), pt(1), val(2));
        break;
    case CenterStartEnd:
        arc = Arc::from_start_center_end(pt(1), pt(0), pt(2));
        break;
    case CenterStartAngle:
        arc = curves::arc_sca(pt(1), pt(0), val(2));
        break;
    case CenterStartLength:
        arc = curves::arc_scl(pt(1), pt(0), val(2));
        break;
    case CircleCenterDiameter: {
        // The value is the diameter.
        const double d = val(1);
        // The sign is dropped, so -10 gives the same circle of radius 5 as 10 does. A value of
        // 1e-12 or less in size is refused.
        if (!std::isfinite(d) || !(std::fabs(d) > 1e-12)) return std::nullopt;
        return arc_detail::circle_kind(pt(0), std::fabs(d) / 2.0);
    }
    case CircleTwoPoints: {
        const Circle c = Circle::from_2_points(pt(0), pt(1));
        if (!(c.radius > 1e-12) || !std::isfinite(c.radius)) return std::nullopt;
        return arc_detail::circle_kind(c.center, c.radius);
    }
    case CircleThreePoints: {
        const std::optional<Circle> c = Circle::from_3_points(pt(0), pt(1), pt(2));
        if (!c) return std::nullopt;
        return arc_detail::circle_kind(c->center, std::fabs(c->radius));
    }
    }
    // Needed for the arcs that come directly from three points or from start, centre and end; the
    // other constructions have applied a stricter radius limit already.
    if (!arc || !(arc->radius > 1e-12) || !std::isfinite(arc->radius) || !arc->center.is_finite())
        return std::nullopt;
    return arc_detail::arc_kind(*arc);
}

// --- The variant machine ---

std::optional<Slot> SeqM::value_from_point(std::span<const Slot> slots, const SeqStep& step,
                                           Vec2 p) {
    // Turns a pick or the cursor position into the value the step asks for. Input and preview both
    // call it, so what is shown while moving matches what a click stores. Nothing comes back when
    // a slot it measures from is unfilled or is not a point.
    switch (step.kind) {
    case K::Point:
        return Slot{p};
    case K::DirectionFrom: {
        const Vec2* a = point_slot(slots, step.a);
        if (!a) return std::nullopt;
        return Slot{(p - *a).angle()};
    }
    case K::SweepAt: {
        const Vec2* a = point_slot(slots, step.a);
        const Vec2* b = point_slot(slots, step.b);
        if (!a || !b) return std::nullopt;
        // Normalising keeps the sweep counter-clockwise and below a full turn. With the centre at
        // (0,0) and the start at (10,0), a pick at (0,-10) gives 270°, not -90°.
        return Slot{norm_angle((p - *a).angle() - (*b - *a).angle())};
    }
    case K::DistanceFrom: {
        const Vec2* a = point_slot(slots, step.a);
        if (!a) return std::nullopt;
        // A distance is never negative, so a picked chord or radius gives the minor arc; the major
        // one takes a negative value.
        return Slot{a->dist(p)};
    }
    }
    return std::nullopt;
}

Prompt SeqM::prompt(const Session&) {
    if (cont) return continue_prompt(cont->first);
    const std::span<const SeqStep> asked = ArcV::steps(form);
    // After the last answer the slots are full and the count would run one past the end; the cap
    // shows the last question again instead of reading outside the array.
    const std::size_t step = std::min(slots.size() + 1, asked.size());
    const SeqStep& s = asked[step - 1];
    // Steps that ask for a value accept a typed number as well as a pick; point steps accept no
    // number.
    const Accept accept = s.kind == K::Point ? Accept{.point = true, .enter = true}
                                             : Accept{.point = true, .number = true, .enter = true};
    Prompt p = Prompt::make(std::string(s.message), accept);
    for (const Switch& w : switches(form, step)) p.keywords.emplace_back(w.word);
    p.base = reference_of(slots, step, s);
    return p;
}

EngineResult<Step> SeqM::input(Session& session, Input input) {
    // Once a continuation has been taken up, it handles all further input, and the form and the
    // slots play no part any more.
    if (cont) return continue_input(session, cont->first, cont->second, input);

    const std::span<const SeqStep> asked = ArcV::steps(form);
    const std::size_t step = slots.size() + 1;
    if (step > asked.size()) return Step::Done; // nothing left to ask
    const SeqStep& s = asked[step - 1];
    const auto need_input = [] { return other(UserText("Point or value required.")); };

    if (const auto* k = std::get_if<Input::Keyword>(&input.v)) {
        for (const Switch& w : switches(form, step)) {
            if (w.word == k->text) {
                // Only the form changes. The slots stay, and the step number with them, so the
                // next prompt asks the new form's question for the same position.
                form = w.to;
                return Step::Continue;
            }
        }
        return fail(need_input());
    }
    if (std::holds_alternative<Input::Enter>(input.v)) {
        // Enter means "continue from the last curve" only at the very first question of the
        // three-point form. At any other step, and in any other form, it cancels.
        if (form != ArcV::ThreePoints || step != 1) return Step::Cancelled;
        std::optional<curves::PointDir> last = curves::last_curve_end(session);
        if (!last) {
            session.echo(UserText("No line or arc to continue."));
            return Step::Cancelled;
        }
        // The end point and direction are kept in the machine, so prompt, preview and input work
        // from the same start until the arc is made.
        cont = *last;
        return Step::Continue;
    }

    Slot value;
    if (const auto* p = std::get_if<Input::Point>(&input.v)) {
        std::optional<Slot> v = value_from_point(slots, s, p->p);
        if (!v) return fail(need_input());
        value = *v;
    } else if (const auto* t = std::get_if<Input::Text>(&input.v)) {
        switch (s.kind) {
        case K::Point:
            return fail(need_input());
        case K::DirectionFrom:
        case K::SweepAt: {
            const units::AngleSettings angles = session.angle_settings();
            std::optional<double> a;
            // A tangent direction is read through the session's direction rule, while an included
            // angle is a plain amount of turn and needs only the angle units. Either way the slot
            // receives radians.
            if (form == ArcV::StartEndDirection) {
                a = angles.direction(t->text);
            } else if (auto parsed = units::parse_units(t->text, angles.units)) {
                a = parsed->radians;
            }
            if (!a) return fail(other(UserText("Requires a valid angle.")));
            value = *a;
            break;
        }
        case K::DistanceFrom: {
            std::optional<double> d = units::parse_distance(t->text);
            if (!d) return fail(other(UserText("Requires numeric distance or a point.")));
            value = *d;
            break;
        }
        }
    } else {
        return fail(need_input());
    }

    // The value goes in before it has been tested, because the build needs the full set of slots.
    // Each failure up to the adding of the entity takes it out again, so the same question can be
    // answered anew with the earlier answers kept.
    slots.push_back(value);
    if (slots.size() < asked.size()) return Step::Continue;

    std::optional<EntityKind> shape = ArcV::build(form, slots);
    if (!shape) {
        slots.pop_back();
        return fail(other(UserText("Invalid arc or circle for these values.")));
    }
    const zendral_model::Circle* circle = shape->get<zendral_model::Circle>();
    const bool is_circle = circle != nullptr;
    // The radius is copied out now because the pointer refers into the shape, which is moved into
    // the session on the next line.
    const double radius = circle ? circle->radius : 0.0;
    auto handle = session.add_entity(std::move(*shape));
    if (!handle) {
        slots.pop_back();
        return fail(handle.error());
    }
    if (is_circle) {
        if (auto remembered = arc_detail::remember_circle_radius(session, radius); !remembered)
            return fail(remembered.error());
    }
    return Step::Done;
}

std::vector<Entity> SeqM::preview(const Session& session, Vec2 cursor) {
    if (cont) return continue_preview(session, cont->first, cont->second, cursor);
    const std::span<const SeqStep> asked = ArcV::steps(form);
    const std::size_t step = slots.size() + 1;
    if (step > asked.size()) return {};
    const SeqStep& s = asked[step - 1];
    // Computed at every step, not just the last: where the cursor gives no value, neither the band
    // nor the shape is drawn.
    std::optional<Slot> value = value_from_point(slots, s, cursor);
    if (!value) return {};

    std::vector<EntityKind> kinds;
    if (std::optional<Vec2> from = reference_of(slots, step, s))
        kinds.push_back(line_kind(*from, cursor));
    if (step == asked.size()) {
        // The cursor's value is added to a copy, so moving the mouse leaves the entered slots as
        // they are.
        std::vector<Slot> all = slots;
        all.push_back(*value);
        // An invalid shape is simply left out, and the rubber band still shows.
        if (std::optional<EntityKind> shape = ArcV::build(form, all))
            kinds.push_back(std::move(*shape));
    }
    return as_entities(session, std::move(kinds));
}

// --- Continue ---

EngineResult<Step> ArcContinueM::begin(Session& session) {
    // Looked up once, when the command begins; the later calls use the stored result. Without a
    // curve to continue, the command reports that and cancels before asking anything.
    from = curves::last_curve_end(session);
    if (from) return Step::Continue;
    session.echo(UserText("No line or arc to continue."));
    return Step::Cancelled;
}

Prompt ArcContinueM::prompt(const Session&) {
    // With nothing to continue from, the prompt merely has no base point; input then cancels and
    // the preview is empty.
    return continue_prompt(from ? std::optional<Vec2>(from->first) : std::nullopt);
}

EngineResult<Step> ArcContinueM::input(Session& session, Input input) {
    if (!from) return Step::Cancelled;
    return continue_input(session, from->first, from->second, input);
}

std::vector<Entity> ArcContinueM::preview(const Session& session, Vec2 cursor) {
    if (!from) return {};
    return continue_preview(session, from->first, from->second, cursor);
}

EngineResult<std::unique_ptr<Interactive>> start_arc_continue(const Session&) {
    // The session is not used here: the search for the last curve waits until the machine's begin.
    return std::unique_ptr<Interactive>(std::make_unique<ArcContinueM>());
}

} // namespace zendral_engine::cmd::draw2
