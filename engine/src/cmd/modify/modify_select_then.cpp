/*
 * Runs the commands that select objects and then act on them, as a state machine fed one input at
 * a time. SelectThen first lets its selection phase fill targets; act then finishes erase, explode
 * and join at once, while the transforms go on to collect points and options. The stage is held in
 * the members (points, reference, ref_angle, ref_length, ref_point, by_points, ask_erase), and
 * prompt, input, cursor_matrix, preview and drag must read them alike. Each transform ends as one
 * matrix handed to transform_entities. DisplaceM wraps SelectThen for MOVE and COPY and adds the
 * Displacement answer to the base point question.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <variant>

#include "../machine_detail.hpp"
#include "cmd/modify/explode.hpp"
#include "cmd/modify/join.hpp"
#include "cmd/modify/select_then.hpp"
#include "cmd/modify/transform.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::modify {

using zendral_base::fail;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::KindId;
using zendral_geom::Mat3;
using zendral_geom::Vec2;

namespace {


using zendral_engine::cmd::detail::kPointOrEnter;
// For questions whose answer is a number that may also be shown by a point: the handlers turn the
// point into an angle or a length, mostly measured from the base point.
constexpr Accept kValue{.point = true, .number = true, .enter = true};

// The direction from p to q in [0, 2π).
double direction(Vec2 p, Vec2 q) {
    return (q - p).angle();
}

using zendral_engine::cmd::detail::line;

// The pointer leads into the Input itself, so it must not outlive it; null means the input is not
// a point. text_of follows the same rule.
const Vec2* point_of(const Input& in) {
    const auto* p = std::get_if<Input::Point>(&in.v);
    return p ? &p->p : nullptr;
}
const std::string* text_of(const Input& in) {
    const auto* t = std::get_if<Input::Text>(&in.v);
    return t ? &t->text : nullptr;
}
using zendral_engine::cmd::detail::is_enter;
// The comparison is exact, case included, so the word must be spelled as it is given to the
// prompt's kw list.
bool is_keyword(const Input& in, std::string_view word) {
    const auto* k = std::get_if<Input::Keyword>(&in.v);
    return k && k->text == word;
}

std::string four_decimals(double value) {
    return units::format_distance(value, 2, 4);
}

// A refusal changes no member, so the stage stays as it was and the same question can be answered
// again.
EngineResult<Step> error(UserText said) {
    return fail(EngineError::message(std::move(said)));
}

// Input that fits no rule of the prompt in force.
EngineResult<Step> unfit() {
    return fail(EngineError::message(point_or_keyword_required()));
}

// A typed length of SCALE's Reference option: finite and above 1e-12.
std::optional<double> typed_length(const std::string& text) {
    const std::optional<double> v = units::parse_distance(text);
    // The bound is exclusive: 1e-12 is refused and 2e-12 passes. Lengths from here become the
    // divisor or the dividend of a scale factor, so zero and infinity must not get through.
    if (!v || !std::isfinite(*v) || *v <= 1e-12) return std::nullopt;
    return v;
}

// Kinds that a MIRROR drag shows as mirrored copies: the canvas's transformed
// display would mirror their text, which the command itself keeps readable.
bool text_bearing(const EntityKind& kind) {
    switch (kind.id()) {
    case KindId::Text:
    case KindId::MText:
    case KindId::AttDef:
    case KindId::Dimension:
    case KindId::MLeader:
    case KindId::Table:
    case KindId::Tolerance:
        return true;
    case KindId::Insert:
        // A block reference counts only when it carries attributes; without them its handle can go
        // to the drag like any plain shape.
        return !kind.get<zendral_model::Insert>()->attribs.empty();
    default:
        return false;
    }
}

using zendral_engine::cmd::detail::drawing_of;

} // namespace

// --- SelectThen ---

std::string SelectThen::name() const {
    switch (op) {
    case ThenOp::Erase:
        return "ERASE";
    case ThenOp::Move:
        return "MOVE";
    case ThenOp::Copy:
        return "COPY";
    case ThenOp::Rotate:
        return "ROTATE";
    case ThenOp::Scale:
        return "SCALE";
    case ThenOp::Mirror:
        return "MIRROR";
    case ThenOp::Explode:
        return "EXPLODE";
    case ThenOp::Join:
        return "JOIN";
    }
    // Reached only by a value outside the listed operations.
    return {};
}

// When the selection phase is done from the start, its picked objects are taken and the operation
// goes on without a select prompt. Otherwise input hands over to act later, once the phase reports
// a selection.
EngineResult<Step> SelectThen::begin(Session& session) {
    phase = machines::SelectPhase::begin(session);
    if (!phase.done) return Step::Continue;
    targets = phase.picked;
    return act(session);
}

// Called once targets is filled, from begin or from input. Erase, explode and join need nothing
// more and end here; for the others Continue leaves points empty, which makes prompt ask for the
// base point.
EngineResult<Step> SelectThen::act(Session& session) {
    if (op == ThenOp::Explode) {
        auto made = explode(session, targets);
        if (!made) return fail(made.error());
        return Step::Done;
    }
    if (op == ThenOp::Join) {
        // A failed join is reported and ends the command all the same.
        join_and_report(session, targets);
        return Step::Done;
    }
    if (op != ThenOp::Erase) return Step::Continue;
    // On failure the error is returned with the phase already done, which is how prompt and input
    // can meet an Erase or Explode after its selection.
    auto removed = erase(session, targets);
    if (!removed) return fail(removed.error());
    return Step::Done;
}

// The order of the tests mirrors input: selection first, then the leftover state of a failed erase
// or explode, then the first point, then the stage of each operation. A stage added to one of the
// two needs its twin in the other.
Prompt SelectThen::prompt(const Session& session) {
    if (!phase.done) return phase.prompt();
    if (op == ThenOp::Erase || op == ThenOp::Explode) {
        // Left only after the erase or explode failed: Enter ends the command.
        Prompt p = Prompt::make("", kPointOrEnter);
        p.raw = true;
        return p;
    }
    if (points.empty()) {
        return Prompt::make(op == ThenOp::Mirror ? "Specify first point of mirror line"
                                                 : "Specify base point",
                            kPointOrEnter);
    }
    // The empty case has returned above, so front is valid for the rest of the function.
    const Vec2 base = points.front();
    const auto banded = [](Prompt p, Vec2 from) {
        p.base = from;
        return p;
    };

    switch (op) {
    case ThenOp::Erase:
    case ThenOp::Explode:
    case ThenOp::Join:
        break;
    case ThenOp::Move:
        return banded(Prompt::make("Specify second point or <use first point as displacement>",
                                   kPointOrEnter),
                      base);
    case ThenOp::Copy:
        return banded(
            Prompt::make("Specify second point", kPointOrEnter).kw({"Array", "Exit", "Undo"}),
            base);
    case ThenOp::Rotate: {
        // ROTATE asks in up to three stages: the angle itself, then, after Reference, the
        // reference angle, then the new angle. Each of the last two can be given by two points,
        // with ref_point holding the first of them.
        if (!reference) {
            const units::AngleSettings angles = session.angle_settings();
            const zendral_model::Drawing* d = drawing_of(session);
            const std::int64_t prec = d ? d->header.i64("AUPREC", 0) : 0;
            // last_rotation is kept counterclockwise, so clockwise drawings show it negated.
            // rotate_input negates typed angles in the same way: 0.5 rad typed clockwise is stored
            // as -0.5 and offered again as 0.5.
            const double shown = angles.clockwise ? -session.last_rotation : session.last_rotation;
            return banded(Prompt::make("Specify rotation angle", kValue)
                              .kw({"Copy", "Reference"})
                              .with_default(units::format_angle(shown, angles.units, prec)),
                          base);
        }
        // Tests whether an answer was given, not its value: a reference angle of 0 is a valid
        // answer.
        if (!ref_angle) {
            if (ref_point)
                return banded(Prompt::make("Specify second point", kPointOrEnter), *ref_point);
            return Prompt::make("Specify the reference angle", kValue).with_default("0");
        }
        if (by_points) {
            if (ref_point)
                return banded(Prompt::make("Specify second point", kPointOrEnter), *ref_point);
            return Prompt::make("Specify first point", kPointOrEnter);
        }
        return banded(
            Prompt::make("Specify the new angle", kValue).kw({"Points"}).with_default("0"), base);
    }
    case ThenOp::Scale: {
        if (!reference) {
            return banded(Prompt::make("Specify scale factor", kValue)
                              .kw({"Copy", "Reference"})
                              .with_default(four_decimals(session.last_scale)),
                          base);
        }
        if (!ref_length) {
            if (ref_point)
                return banded(Prompt::make("Specify second point", kPointOrEnter), *ref_point);
            return Prompt::make("Specify reference length", kValue).with_default("1");
        }
        return banded(Prompt::make("Specify new length", kValue), base);
    }
    case ThenOp::Mirror:
        if (ask_erase) {
            return Prompt::make("Erase source objects?", {.text = true, .enter = true})
                .kw({"Yes", "No"})
                .with_default("No");
        }
        return banded(Prompt::make("Specify second point of mirror line", kPointOrEnter), base);
    }
    return phase.prompt();
}

// Feeds the selection phase until it yields objects, then takes the first point itself, since
// every transform needs one, and leaves later inputs to the handler of the operation.
EngineResult<Step> SelectThen::input(Session& session, Input in) {
    if (!phase.done) {
        machines::SelectOutcome outcome = phase.feed(session, in);
        if (std::holds_alternative<machines::SelectOutcome::Continue>(outcome.v))
            return Step::Continue;
        // Nothing was selected, so the command ends without reaching act.
        if (std::holds_alternative<machines::SelectOutcome::Empty>(outcome.v)) return Step::Done;
        targets = std::get<machines::SelectOutcome::Selected>(outcome.v).handles;
        return act(session);
    }

    if (op == ThenOp::Erase || op == ThenOp::Explode) {
        if (is_enter(in)) return Step::Done;
        if (const Vec2* p = point_of(in)) points.push_back(*p); // kept, not used
        return Step::Continue;
    }
    if (points.empty()) {
        if (const Vec2* p = point_of(in)) {
            points.push_back(*p);
            return Step::Continue;
        }
        // Enter in place of a first point ends the command with nothing changed. For MOVE and
        // COPY, DisplaceM catches that Enter before it gets here.
        return is_enter(in) ? EngineResult<Step>(Step::Done) : unfit();
    }

    switch (op) {
    case ThenOp::Erase:
    case ThenOp::Explode:
    case ThenOp::Join:
        break;
    case ThenOp::Move:
    case ThenOp::Copy:
        return move_input(session, in);
    case ThenOp::Rotate:
        return rotate_input(session, in);
    case ThenOp::Scale:
        return scale_input(session, in);
    case ThenOp::Mirror:
        return mirror_input(session, in);
    }
    return Step::Continue;
}

// The common last step of the transforms that end the command. The selection is cleared only after
// success; on an error it stays, as do the targets and the stage. The stayed list is filled by
// transform_entities, so it can be echoed only afterwards.
EngineResult<Step> SelectThen::finish(Session& session, const Mat3& m, bool as_copies) {
    std::vector<Stayed> stayed;
    auto done = transform_entities(session, targets, m, as_copies, &stayed);
    if (!done) return fail(done.error());
    echo_stayed(session, stayed, as_copies);
    session.set_selection({});
    return Step::Done;
}

// MOVE ends with its second point, while COPY keeps taking points until Enter or Exit. With base
// (2,3), the point (5,7) moves by (3,4), and Enter instead moves by (2,3).
EngineResult<Step> SelectThen::move_input(Session& session, const Input& in) {
    const Vec2 base = points.front();
    const Vec2* p = point_of(in);
    if (op == ThenOp::Move) {
        if (p) return finish(session, Mat3::translate(*p - base), false);
        // The base point itself is the displacement.
        if (is_enter(in)) return finish(session, Mat3::translate(base), false);
        return unfit();
    }
    if (p) {
        // One more copy from the same base point; the prompt stays.
        std::vector<Stayed> stayed;
        // The offset is taken from the unchanged base, so copies do not add up: with base (0,0),
        // points (3,0) and (6,0) put copies at offsets 3 and 6, not 3 and 9.
        auto made = transform_entities(session, targets, Mat3::translate(*p - base), true, &stayed);
        if (!made) return fail(made.error());
        echo_stayed(session, stayed, true);
        return Step::Continue;
    }
    if (is_enter(in) || is_keyword(in, "Exit")) {
        // Copies made so far leave the selection alone, as Continue keeps the command running; it
        // is cleared here, on the way out.
        session.set_selection({});
        return Step::Done;
    }
    // Offered at the prompt, but without an effect yet.
    if (is_keyword(in, "Array")) return error(UserText("The Array option is not available yet."));
    if (is_keyword(in, "Undo")) return error(UserText("The Undo option is not available yet."));
    return unfit();
}

namespace {

// The options ROTATE and SCALE share at their first question: Copy works on
// copies of the objects, Reference asks for the reference first. Anything
// else gets the question's own refusal.
EngineResult<Step> copy_or_reference(Session& session, const Input& in, bool& copy,
                                     bool& reference, UserText refusal) {
    // Only a flag is set, and the caller's first question is asked again after Copy because
    // reference is still false. The two options therefore combine: Copy, then Reference, rotates
    // or scales copies by a reference.
    if (is_keyword(in, "Copy")) {
        copy = true;
        session.echo(UserText("Rotating/scaling a copy of the selected objects."));
    } else if (is_keyword(in, "Reference")) {
        reference = true;
    } else {
        return error(std::move(refusal));
    }
    return Step::Continue;
}

} // namespace

// Used by the direct answers only, so that the remembered angle becomes the default of the next
// ROTATE.
EngineResult<Step> SelectThen::rotate_by(Session& session, double angle) {
    session.last_rotation = angle;
    return finish(session, Mat3::rotate_about(points.front(), angle), copy);
}

// Walks the same three stages as the prompt: no reference, reference angle unknown, new angle.
// Angles are in radians throughout.
EngineResult<Step> SelectThen::rotate_input(Session& session, const Input& in) {
    const Vec2 base = points.front();
    const Vec2* p = point_of(in);
    const std::string* text = text_of(in);
    const units::AngleSettings angles = session.angle_settings();

    if (!reference) {
        // A point gives the turn as its direction from the base: with base (0,0), the point (0,5)
        // rotates by π/2.
        if (p) return rotate_by(session, direction(base, *p));
        if (text) {
            const auto parsed = units::parse_units(*text, angles.units);
            if (!parsed || !std::isfinite(parsed->radians)) return error(UserText("Requires an angle or point."));
            return rotate_by(session, angles.clockwise ? -parsed->radians : parsed->radians);
        }
        if (is_enter(in)) return rotate_by(session, session.last_rotation);
        return copy_or_reference(session, in, copy, reference, UserText("Requires an angle or point."));
    }

    if (!ref_angle) {
        if (ref_point) {
            if (!p) return unfit();
            // Two coinciding points have no direction. The first point is kept on refusal, so only
            // the second has to be given again.
            if (p->dist(*ref_point) <= 1e-12) return error(UserText("The two points must differ."));
            ref_angle = direction(*ref_point, *p);
            // The Points option uses ref_point again. If it were left set, the first point of the
            // new angle would be taken for the second and measured from the old reference point.
            ref_point.reset();
        } else if (p) {
            ref_point = *p;
        } else if (text) {
            // The text is read as a direction, not as a turn, so it goes through the settings'
            // direction reader and gets no sign change here, unlike the typed rotation angle
            // above.
            const std::optional<double> a = angles.direction(*text);
            if (!a || !std::isfinite(*a)) return error(UserText("Requires an angle or point."));
            ref_angle = *a;
        } else if (is_enter(in)) {
            ref_angle = 0.0;
        } else {
            return error(UserText("Requires an angle or point."));
        }
        return Step::Continue;
    }

    // The new angle; the Reference path leaves last_rotation as it was.
    std::optional<double> target;
    if (by_points) {
        if (!p) return unfit();
        if (!ref_point) {
            ref_point = *p;
            return Step::Continue;
        }
        if (p->dist(*ref_point) <= 1e-12) return error(UserText("The two points must differ."));
        target = direction(*ref_point, *p);
    } else if (p) {
        target = direction(base, *p);
    } else if (text) {
        const std::optional<double> a = angles.direction(*text);
        if (!a || !std::isfinite(*a)) return error(UserText("Requires an angle or point."));
        target = *a;
    } else if (is_enter(in)) {
        target = 0.0;
    } else if (is_keyword(in, "Points")) {
        // target stays empty, so the test below returns Continue and the next two inputs supply
        // the direction.
        by_points = true;
    } else {
        return error(UserText("Requires an angle or point."));
    }
    if (!target) return Step::Continue;
    // The turn is the difference of two directions and may be negative: reference 30° and new 90°
    // turn by 60°, while reference 350° and new 10° give -340°, which is the same turn as 20°.
    return finish(session, Mat3::rotate_about(base, *target - *ref_angle), copy);
}

// Takes the factor of a direct answer. A typed 1e-13 is positive and so gets past scale_input, but
// here it ends the command with the objects and last_scale untouched; a point picked on the base
// does the same with 0.
EngineResult<Step> SelectThen::scale_by(Session& session, double factor) {
    // A factor of (almost) 0 ends the command without scaling.
    if (factor > 1e-12 && std::isfinite(factor)) {
        session.last_scale = factor;
        std::vector<Stayed> stayed;
        auto done = transform_entities(session, targets, scale_about(points.front(), factor), copy,
                                       &stayed);
        if (!done) return fail(done.error());
        echo_stayed(session, stayed, copy);
    }
    session.set_selection({});
    return Step::Done;
}

EngineResult<Step> SelectThen::scale_input(Session& session, const Input& in) {
    const Vec2 base = points.front();
    const Vec2* p = point_of(in);
    const std::string* text = text_of(in);

    if (!reference) {
        // The distance itself is the factor: with base (0,0), the point (3,4) scales by 5.
        if (p) return scale_by(session, base.dist(*p));
        if (text) {
            const std::optional<double> f = units::parse_distance(*text);
            if (!f || !std::isfinite(*f) || *f <= 0.0) return error(UserText("Requires a positive number."));
            return scale_by(session, *f);
        }
        if (is_enter(in)) return scale_by(session, session.last_scale);
        return copy_or_reference(session, in, copy, reference, UserText("Requires a positive number."));
    }

    if (!ref_length) {
        if (ref_point) {
            // Enter ends the command here, whereas before the first reference point it stands for
            // a reference length of 1.
            if (is_enter(in)) return Step::Done;
            if (!p) return unfit();
            const double d = ref_point->dist(*p);
            // Written as a negated comparison so that a NaN distance is refused too.
            if (!(d > 1e-12) || !std::isfinite(d)) return error(UserText("Requires a positive number."));
            ref_length = d;
        } else if (p) {
            ref_point = *p;
        } else if (text) {
            const std::optional<double> d = typed_length(*text);
            if (!d) return error(UserText("Requires a positive number."));
            ref_length = *d;
        } else if (is_enter(in)) {
            ref_length = 1.0;
        } else {
            return error(UserText("Requires a positive number."));
        }
        return Step::Continue;
    }

    double length = 0.0;
    if (p) {
        length = base.dist(*p);
    } else if (text) {
        const std::optional<double> d = typed_length(*text);
        if (!d) return error(UserText("Requires a positive number."));
        length = *d;
    } else if (is_enter(in)) {
        return Step::Done;
    } else {
        return error(UserText("Requires a positive number."));
    }
    // Reference 4 and new length 10 give 2.5. The quotient needs its own check: a point on the
    // base gives length 0, and two lengths that are fine by themselves can still divide to almost
    // nothing or overflow.
    const double factor = length / *ref_length;
    if (!(factor > 1e-12) || !std::isfinite(factor)) return error(UserText("Requires a positive number."));
    session.last_scale = factor;
    return finish(session, scale_about(base, factor), copy);
}

EngineResult<Step> SelectThen::mirror_input(Session& session, const Input& in) {
    const Vec2 first = points.front();
    if (!ask_erase) {
        if (is_enter(in)) return Step::Done;
        const Vec2* q = point_of(in);
        if (!q) return unfit();
        if (first.dist(*q) <= 1e-12) return error(UserText("Mirror line points must differ."));
        // points now holds both ends of the mirror line, and ask_erase is set with it; the last
        // step relies on this when it reads points[1].
        points.push_back(*q);
        ask_erase = true;
        return Step::Continue;
    }
    // Anything but a yes keeps the originals, Enter included. Typed text counts by its first
    // letter after trimming and lowercasing, so " Yep" erases the sources. The result is negated
    // below because finish asks whether to make copies.
    bool in_place = is_keyword(in, "Yes");
    if (const std::string* text = text_of(in)) {
        const std::string t = zendral_base::utf8::ascii_lower(zendral_base::utf8::trim(*text));
        in_place = !t.empty() && t.front() == 'y';
    }
    return finish(session, Mat3::mirror(first, points[1]), !in_place);
}

// The matrix the command would apply if the cursor point were given now, shared by preview and
// drag so that both show the same result. None means that the stage has no transform to show.
std::optional<Mat3> SelectThen::cursor_matrix(Vec2 c) const {
    if (points.empty()) return std::nullopt;
    const Vec2 base = points.front();
    if (op == ThenOp::Rotate && reference) {
        // No turn can be shown before the reference angle is known, nor while the new angle is
        // being given by two points instead of from the base.
        if (!ref_angle || by_points) return std::nullopt;
        return Mat3::rotate_about(base, direction(base, c) - *ref_angle);
    }
    if (!phase.done) return std::nullopt;
    switch (op) {
    case ThenOp::Erase:
    case ThenOp::Explode:
    case ThenOp::Join:
        return std::nullopt;
    case ThenOp::Move:
    case ThenOp::Copy:
        return Mat3::translate(c - base);
    case ThenOp::Rotate:
        return Mat3::rotate_about(base, direction(base, c));
    case ThenOp::Scale: {
        // The floor keeps the matrix from collapsing the shapes to a point while the cursor sits
        // on the base.
        if (!reference) return scale_about(base, std::max(base.dist(c), 1e-9));
        if (!ref_length) return std::nullopt;
        const double factor = base.dist(c) / *ref_length;
        if (!(factor > 1e-12) || !std::isfinite(factor)) return std::nullopt;
        return scale_about(base, factor);
    }
    case ThenOp::Mirror:
        if (ask_erase) return std::nullopt;
        return Mat3::mirror(base, c);
    }
    return std::nullopt;
}

// Builds throwaway entities for the display: transformed copies of the targets plus a band from
// the first point to the cursor, or only the band between two reference points. The drawing is not
// changed.
std::vector<Entity> SelectThen::preview(const Session& session, Vec2 c) {
    const zendral_model::Drawing* drawing = drawing_of(session);
    if (!drawing || points.empty()) return {};
    std::vector<EntityKind> kinds;
    // While the first of two reference points waits for its second, only the
    // band between them shows.
    const bool band_only = reference && ((op == ThenOp::Rotate && (!ref_angle || by_points)) ||
                                         (op == ThenOp::Scale && !ref_length));
    if (band_only) {
        if (ref_point) kinds.push_back(line(*ref_point, c));
    } else if (const std::optional<Mat3> m = cursor_matrix(c)) {
        // The cap bounds the work done at each cursor position; targets beyond it are left out of
        // the preview but are still transformed by the command.
        const std::size_t n = std::min(targets.size(), kMaxPreviewTargets);
        for (std::size_t i = 0; i < n; ++i) {
            const zendral_model::EntityPtr* e = drawing->entity(targets[i]);
            // A handle that no longer names an entity is passed over.
            if (!e) continue;
            // Transforms a copy, since the entity belongs to the drawing.
            EntityKind kind = (*e)->kind;
            kind.transform(*m);
            kinds.push_back(std::move(kind));
        }
        kinds.push_back(line(points.front(), c));
    }
    std::vector<Entity> out;
    if (kinds.empty()) return out;
    const zendral_model::Common common = session.current_common();
    out.reserve(kinds.size());
    for (EntityKind& kind : kinds) out.push_back(Entity{{}, common, std::move(kind)});
    return out;
}

// Offers the cursor transform as one matrix with the handles it applies to, so entities need no
// copying. MIRROR is the exception: its text-bearing targets go into shapes as copies already
// transformed, the rest stay as handles.
std::optional<Drag> SelectThen::drag(const Session& session, Vec2, Vec2 c) {
    if (op == ThenOp::Rotate && reference) return std::nullopt;
    const std::optional<Mat3> m = cursor_matrix(c);
    if (!m) return std::nullopt;
    Drag d;
    d.transform = *m;
    d.shapes.push_back(line(points.front(), c));
    if (op != ThenOp::Mirror) {
        d.handles = targets;
        return d;
    }
    const zendral_model::Drawing* drawing = drawing_of(session);
    if (!drawing) return std::nullopt;
    std::size_t mirrored = 0;
    for (Handle h : targets) {
        const zendral_model::EntityPtr* e = drawing->entity(h);
        if (!e) continue;
        if (!text_bearing((*e)->kind)) {
            d.handles.push_back(h);
        } else if (mirrored < kMaxMirroredShapes) {
            EntityKind kind = (*e)->kind;
            kind.transform(*m);
            d.shapes.push_back(std::move(kind));
            ++mirrored;
        }
    }
    return d;
}

// --- DisplaceM ---

bool DisplaceM::asks_base() const {
    // True between the end of the selection and the first point, the only time the Displacement
    // option is open.
    return inner.phase.done && inner.points.empty();
}

Prompt DisplaceM::prompt(const Session& session) {
    if (displacement)
        return Prompt::make("Specify displacement", kPointOrEnter).with_default("0,0");
    if (asks_base()) {
        return Prompt::make("Specify base point", kPointOrEnter)
            .kw({"Displacement"})
            .with_default("Displacement");
    }
    return inner.prompt(session);
}

// Handles the displacement itself and passes the rest to the inner machine, whose targets and
// operation it uses directly.
EngineResult<Step> DisplaceM::input(Session& session, Input in) {
    if (displacement) {
        if (const Vec2* p = point_of(in)) {
            // The point is read as a vector: (5,0) shifts the objects by 5 along x. A zero vector
            // skips the transform, so COPY then makes no copy on top of the original; Enter, the
            // 0,0 default, ends the same way.
            if (*p != Vec2{0.0, 0.0}) {
                const bool copies = inner.op == ThenOp::Copy;
                std::vector<Stayed> stayed;
                auto done = transform_entities(session, inner.targets, Mat3::translate(*p),
                                               copies, &stayed);
                if (!done) return fail(done.error());
                echo_stayed(session, stayed, copies);
            }
        } else if (!is_enter(in)) {
            return unfit();
        }
        session.set_selection({});
        return Step::Done;
    }
    // Must come before the inner machine sees the input, because there Enter without a base point
    // would end the command.
    if (asks_base() && (is_enter(in) || is_keyword(in, "Displacement"))) {
        displacement = true;
        return Step::Continue;
    }
    return inner.input(session, std::move(in));
}

std::vector<Entity> DisplaceM::preview(const Session& session, Vec2 cursor) {
    // In this mode the inner machine has no base point, so there is nothing to measure the cursor
    // from.
    if (displacement) return {};
    return inner.preview(session, cursor);
}

std::optional<Drag> DisplaceM::drag(const Session& session, Vec2 from, Vec2 cursor) {
    if (displacement) return std::nullopt;
    return inner.drag(session, from, cursor);
}

// --- Starters ---

namespace {

// The conversion to the base pointer is spelled out because the result type wraps that pointer.
// The starters leave the session alone; an existing selection is looked at later, in begin.
EngineResult<std::unique_ptr<Interactive>> select_then(ThenOp op) {
    return std::unique_ptr<Interactive>(std::make_unique<SelectThen>(op));
}
// MOVE and COPY start here instead of in select_then, which is what gives them the Displacement
// option.
EngineResult<std::unique_ptr<Interactive>> displace(ThenOp op) {
    return std::unique_ptr<Interactive>(std::make_unique<DisplaceM>(op));
}

} // namespace

EngineResult<std::unique_ptr<Interactive>> start_erase(const Session&) {
    return select_then(ThenOp::Erase);
}
EngineResult<std::unique_ptr<Interactive>> start_move(const Session&) {
    return displace(ThenOp::Move);
}
EngineResult<std::unique_ptr<Interactive>> start_copy(const Session&) {
    return displace(ThenOp::Copy);
}
EngineResult<std::unique_ptr<Interactive>> start_rotate(const Session&) {
    return select_then(ThenOp::Rotate);
}
EngineResult<std::unique_ptr<Interactive>> start_scale(const Session&) {
    return select_then(ThenOp::Scale);
}
EngineResult<std::unique_ptr<Interactive>> start_mirror(const Session&) {
    return select_then(ThenOp::Mirror);
}
EngineResult<std::unique_ptr<Interactive>> start_explode(const Session&) {
    return select_then(ThenOp::Explode);
}

} // namespace zendral_engine::cmd::modify
