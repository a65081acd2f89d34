/*
 * Runs the interactive edit of hot grips as a state machine. While `selecting` is set, input goes
 * to `pick`, which collects hot grips; after that `input` hands it to the handler of the current
 * `step`, and those handlers end in `edit`, `act` or a change of step. All steps share `base`,
 * `targets`, `hot`, `mode` and `copy`, which the first hot grip and the keywords set up. `edit`
 * writes a mode's result to the drawing and, when copying, stores a snapshot that `undo` puts
 * back. `preview` computes the same geometry for the cursor without writing it. The machine starts
 * either through `factory`, with no grips yet, or through `Session::start_grip_edit`, with grips
 * already hot.
 */
#include "zendral_engine/cmd/modify/griphot.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "../all_or_nothing.hpp"
#include "../machine_detail.hpp"
#include "cmd/draw/curves.hpp"
#include "cmd/modify/gripcmds.hpp"
#include "cmd/modify/transform.hpp"
#include "cmd/objectedit/edit_helpers.hpp"
#include "zendral_engine/assoc/assoc.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity_plane.hpp"

namespace zendral_engine::cmd::griphot {

using objectedit::other;
using zendral_base::fail;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_geom::Mat3;
using zendral_geom::Vec2;
using grips::GripAction;
using grips::GripMode;

namespace {

using zendral_engine::cmd::detail::kPointOrEnter;
// For steps where a length, factor or angle can be typed as well as pointed at; the others use
// `kPointOrEnter`.
constexpr Accept kValue{.point = true, .number = true, .enter = true};

constexpr GripAction kActions[] = {GripAction::AddVertex, GripAction::RemoveVertex,
                                   GripAction::ToArc,     GripAction::ToLine,
                                   GripAction::Lengthen,  GripAction::Radius};

EngineResult<Step> error(UserText said) {
    return fail(EngineError::message(std::move(said)));
}

using zendral_engine::cmd::detail::line;

// A plain point, or the picked location of a point awaiting a deferred snap.
std::optional<Vec2> point_or_pick(const Input& in) {
    if (const auto* p = std::get_if<Input::Point>(&in.v)) return p->p;
    if (const auto* d = std::get_if<Input::Deferred>(&in.v)) return d->pick;
    return std::nullopt;
}
// The result points into `in`, so it must not outlive the input. A deferred pick gives null here,
// unlike in `point_or_pick`: base and reference points need a settled point.
const Vec2* plain_point(const Input& in) {
    const auto* p = std::get_if<Input::Point>(&in.v);
    return p ? &p->p : nullptr;
}
const std::string* text_of(const Input& in) {
    const auto* t = std::get_if<Input::Text>(&in.v);
    return t ? &t->text : nullptr;
}
const std::string* keyword_of(const Input& in) {
    const auto* k = std::get_if<Input::Keyword>(&in.v);
    return k ? &k->text : nullptr;
}
using zendral_engine::cmd::detail::is_enter;

using zendral_engine::cmd::detail::drawing_of;

// What the action's step shows: its banner, and its prompt, the banner and
// the question as one text so that it is translated whole.
struct ActionText {
    UserText banner;
    // Views a string literal, so it stays valid after `action_text` returns.
    std::string_view prompt;
};
ActionText action_text(GripAction action) {
    switch (action) {
    case GripAction::AddVertex:
        return {UserText("** ADD VERTEX **"), "** ADD VERTEX ** Specify new vertex point"};
    case GripAction::ToArc:
        return {UserText("** CONVERT TO ARC **"),
                "** CONVERT TO ARC ** Specify a point on the arc"};
    case GripAction::Lengthen:
        return {UserText("** LENGTHEN **"), "** LENGTHEN ** Specify end point or length change"};
    case GripAction::Radius:
        return {UserText("** RADIUS **"), "** RADIUS ** Specify radius"};
    // These two act as soon as their keyword is given and never become an `ActionStep`, so they
    // need no text.
    case GripAction::RemoveVertex:
    case GripAction::ToLine:
        break;
    }
    return {};
}

// Lengthen and Radius take a typed number as well as a point.
bool takes_number(GripAction action) {
    return action == GripAction::Lengthen || action == GripAction::Radius;
}
// Remove vertex and conVert to line need nothing more and act at once.
bool acts_at_once(GripAction action) {
    return action == GripAction::RemoveVertex || action == GripAction::ToLine;
}

// A typed length or factor: finite and above 1e-12.
EngineResult<double> typed_positive(const std::string& text) {
    const std::optional<double> v = units::parse_distance(text);
    if (!v) return fail(other(UserText("Requires a positive number.")));
    return positive(*v);
}

} // namespace

UserText banner(GripMode mode) {
    switch (mode) {
    case GripMode::Stretch:
        return UserText("** STRETCH **");
    case GripMode::Move:
        return UserText("** MOVE **");
    case GripMode::Rotate:
        return UserText("** ROTATE **");
    case GripMode::Scale:
        return UserText("** SCALE **");
    case GripMode::Mirror:
        return UserText("** MIRROR **");
    }
    return {};
}

// The prompt lists these words and `mode_input` compares the keyword with them, so both sides must
// keep taking them from here.
std::string_view action_keyword(GripAction action) {
    switch (action) {
    case GripAction::AddVertex:
        return "Add vertex";
    case GripAction::RemoveVertex:
        return "Remove vertex";
    case GripAction::ToArc:
        return "conVert to arc";
    case GripAction::ToLine:
        return "conVert to line";
    case GripAction::Lengthen:
        return "Lengthen";
    case GripAction::Radius:
        return "Radius";
    }
    return {};
}

// Not a number and infinity are refused along with zero and negatives. The bound is exclusive:
// 1e-12 itself fails. The value may be used as a scale factor or a divisor, hence the margin above
// zero.
EngineResult<double> positive(double value) {
    if (std::isfinite(value) && value > 1e-12) return value;
    return fail(other(UserText("Requires a positive number.")));
}

// --- Making and picking hot grips ---

EngineResult<GripEdit> GripEdit::make(const Session& session, std::span<const GripRef> grips) {
    // Grips go through `add_hot` one by one, so repeats collapse, and the first bad grip fails the
    // whole call. An empty span gives a machine with nothing hot, which is what `factory` starts
    // from.
    GripEdit machine;
    for (const GripRef& g : grips) {
        if (auto added = machine.add_hot(session, g); !added) return fail(added.error());
    }
    return machine;
}

// The grip is pushed last, after the checks, so a refused grip leaves the machine as it was.
EngineResult<void> GripEdit::add_hot(const Session& session, GripRef grip) {
    // A grip that is already hot, or one beyond `kMaxHot`, is passed over as a success, not an
    // error.
    if (std::find(hot.begin(), hot.end(), grip) != hot.end() || hot.size() >= kMaxHot) return {};
    auto points = session.grips_of(grip.handle);
    if (!points) return fail(points.error());
    if (grip.index >= points->size()) return fail(other(UserText("no such grip")));
    // The first hot grip fixes the base point and the targets: its own entity leads, then the rest
    // of the selection. With a grip on A and the selection B, A, C the targets are A, B, C;
    // skipping the handle in the loop keeps A from being transformed twice.
    if (hot.empty()) {
        base = (*points)[grip.index];
        targets = {grip.handle};
        for (Handle h : session.selection()) {
            if (h != grip.handle) targets.push_back(h);
        }
    } else if (std::find(targets.begin(), targets.end(), grip.handle) == targets.end()) {
        // A later grip may sit on an entity outside the selection; it joins the targets once. The
        // base point stays with the first grip.
        targets.push_back(grip.handle);
    }
    hot.push_back(grip);
    return {};
}

EngineResult<Step> GripEdit::pick(Session& session, const Input& in) {
    // Enter closes the picking: with nothing hot the command ends, otherwise the first mode prompt
    // follows. This is the one place here that clears `selecting`.
    if (is_enter(in)) {
        if (hot.empty()) return Step::Done;
        selecting = false;
        step = ModeStep{};
        session.echo(banner(mode));
        return Step::Continue;
    }
    const Vec2* p = plain_point(in);
    if (!p) return error(UserText("Requires a point on a grip."));
    const zendral_model::Drawing* drawing = drawing_of(session);
    if (!drawing) return fail(EngineError::no_document());

    // A square around the click, never narrower than the rounding of the
    // coordinates themselves.
    const double screen = (session.settings.gripsize + 3.0) * session.pixel_size();
    // Grows with the distance from the origin: at 1e9 units it is about 1 unit, so a grip can
    // still be hit when zoomed in far from the origin.
    const double rounding = (p->len() + 1.0) * 1e-9;
    const double tol = std::isnan(rounding) ? screen : std::max(screen, rounding);

    std::vector<GripRef> found;
    const std::vector<Handle> selection = session.selection();
    // The search looks at no more than the first `kMaxHot` selected entities, which bounds the
    // work of a click on a huge selection.
    const std::size_t n = std::min(selection.size(), kMaxHot);
    for (std::size_t i = 0; i < n; ++i) {
        const Handle h = selection[i];
        if (curves::is_locked(session, h)) continue;
        const zendral_model::EntityPtr* e = drawing->entity(h);
        if (!e) continue;
        const std::vector<Vec2> points = zendral_model::drawn_grips(**e);
        std::optional<std::size_t> nearest;
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t g = 0; g < points.size(); ++g) {
            const Vec2 q = points[g];
            // Written as a negated test so that a grip with a coordinate that is not a number is
            // skipped too; every comparison with such a value is false.
            if (!(std::abs(q.x - p->x) <= tol && std::abs(q.y - p->y) <= tol)) continue;
            const double d = q.dist(*p);
            // Strictly less, so of several grips at the same distance the one with the lowest
            // index is kept.
            if (!nearest || d < best) {
                nearest = g;
                best = d;
            }
        }
        // At most one grip per entity, but one click can heat several entities: where two selected
        // lines share an end, both ends become hot and move together.
        if (nearest) found.push_back(GripRef{h, *nearest});
    }
    if (found.empty()) return error(UserText("No grip of a selected object there."));
    for (const GripRef& g : found) {
        if (auto added = add_hot(session, g); !added) return fail(added.error());
    }
    return Step::Continue;
}

// --- Prompts ---

std::string GripEdit::name() const {
    return "GRIP";
}

// Serves both the prompt's keywords and the check in `mode_input`, so an action is accepted
// exactly when it would be offered. Actions work on one grip, hence none with several hot grips or
// outside Stretch.
std::vector<GripAction> GripEdit::offered(const Session& session) const {
    if (mode != GripMode::Stretch || hot.size() != 1) return {};
    const zendral_model::Drawing* drawing = drawing_of(session);
    if (!drawing) return {};
    const zendral_model::EntityPtr* e = drawing->entity(hot.front().handle);
    if (!e) return {};
    return grips::grip_actions((*e)->kind, hot.front().index);
}

Prompt GripEdit::prompt(const Session& session) {
    if (selecting) {
        return Prompt::make(hot.empty() ? "Select grip" : "Select grip or <edit the hot grips>",
                            kPointOrEnter);
    }
    // Gives the prompt the edit's base point, so that input at that step is taken relative to it.
    const auto banded = [this](Prompt p) {
        p.base = base;
        return p;
    };
    return std::visit(
        [&](const auto& s) -> Prompt {
            using S = std::decay_t<decltype(s)>;
            const bool rotate = mode == GripMode::Rotate;
            if constexpr (std::is_same_v<S, ModeStep>) {
                std::vector<std::string> keywords{"Base point", "Copy", "Undo"};
                if (mode == GripMode::Rotate || mode == GripMode::Scale)
                    keywords.emplace_back("Reference");
                for (GripAction a : offered(session)) keywords.emplace_back(action_keyword(a));
                keywords.emplace_back("eXit");
                // The banner and the question as one text, translated whole.
                const char* message = mode == GripMode::Stretch ? "** STRETCH ** Specify stretch point"
                                      : mode == GripMode::Move  ? "** MOVE ** Specify move point"
                                      : mode == GripMode::Rotate
                                          ? "** ROTATE ** Specify rotation angle"
                                      : mode == GripMode::Scale ? "** SCALE ** Specify scale factor"
                                                                : "** MIRROR ** Specify second point";
                const bool value = mode == GripMode::Rotate || mode == GripMode::Scale;
                Prompt p = banded(
                    Prompt::make(message, value ? kValue : kPointOrEnter).kw(keywords));
                // The canvas's grip dimensions follow the grip being dragged.
                if (mode == GripMode::Stretch && !hot.empty()) p.grip = hot.front();
                return p;
            } else if constexpr (std::is_same_v<S, BaseStep>) {
                return Prompt::make("Specify base point", kPointOrEnter);
            } else if constexpr (std::is_same_v<S, ReferenceStep>) {
                // The defaults shown must agree with what `reference_input` stores on Enter: angle
                // 0 or length 1.
                return rotate ? Prompt::make("Specify reference angle", kValue).with_default("0")
                              : Prompt::make("Specify reference length", kValue).with_default("1");
            } else if constexpr (std::is_same_v<S, ReferenceSecondStep>) {
                Prompt p = Prompt::make("Specify second point", kPointOrEnter);
                // The second point is measured from the first reference point, not from the edit's
                // base.
                p.base = s.first;
                return p;
            } else if constexpr (std::is_same_v<S, NewValueStep>) {
                return banded(Prompt::make(rotate ? "Specify new angle" : "Specify new length", kValue));
            } else {
                Prompt p = banded(
                    Prompt::make(std::string(action_text(s.action).prompt),
                                 takes_number(s.action) ? kValue : kPointOrEnter)
                        .kw({"eXit"}));
                if (!hot.empty()) p.grip = hot.front();
                return p;
            }
        },
        step);
}

// --- Input ---

EngineResult<Step> GripEdit::input(Session& session, Input in) {
    if (selecting) return pick(session, in);
    // The handlers replace `step` while this visit is still running, which destroys the
    // alternative that `s` refers to. That is why `first`, `reference` and `action` are passed by
    // value; a reference to them would dangle.
    return std::visit(
        [&](const auto& s) -> EngineResult<Step> {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, ModeStep>) {
                return mode_input(session, in);
            } else if constexpr (std::is_same_v<S, BaseStep>) {
                if (const Vec2* p = plain_point(in)) {
                    // Moves the reference of the measurement, not the grips. In Stretch the shift
                    // is point minus base: with base (0,0) and then the point (3,0), each hot grip
                    // shifts by (3,0) wherever it lies.
                    base = *p;
                    step = ModeStep{};
                    return Step::Continue;
                }
                if (is_enter(in)) {
                    step = ModeStep{};
                    return Step::Continue;
                }
                return error(UserText("Requires a point."));
            } else if constexpr (std::is_same_v<S, ReferenceStep>) {
                return reference_input(session, in);
            } else if constexpr (std::is_same_v<S, ReferenceSecondStep>) {
                return second_input(session, in, s.first);
            } else if constexpr (std::is_same_v<S, NewValueStep>) {
                return new_value_input(session, in, s.reference);
            } else {
                return action_input(session, in, s.action);
            }
        },
        step);
}

EngineResult<Step> GripEdit::mode_input(Session& session, const Input& in) {
    // The matrix may be empty here. Stretch doesn't use one, and `edit` refuses an empty one in
    // the other modes.
    if (const std::optional<Vec2> p = point_or_pick(in)) return edit(session, matrix(*p), *p);

    if (const std::string* word = keyword_of(in)) {
        if (*word == "Base point") {
            step = BaseStep{};
        } else if (*word == "Copy") {
            // Stays on for the rest of the edit, through mode changes and undo; no step here turns
            // it off.
            copy = true;
        } else if (*word == "Undo") {
            return undo(session);
        } else if (*word == "Reference") {
            // In the other modes the word is passed over and the step stays.
            if (mode == GripMode::Rotate || mode == GripMode::Scale) step = ReferenceStep{};
        } else if (*word == "eXit") {
            return Step::Done;
        } else {
            // A word that matches no offered action changes nothing, and the same prompt comes
            // again.
            for (GripAction a : offered(session)) {
                if (*word != action_keyword(a)) continue;
                if (acts_at_once(a)) return act(session, a, std::nullopt, std::nullopt);
                step = ActionStep{a};
                session.echo(action_text(a).banner);
                break;
            }
        }
        return Step::Continue;
    }

    if (const std::string* text = text_of(in)) {
        switch (mode) {
        case GripMode::Rotate: {
            const units::AngleSettings angles = session.angle_settings();
            const auto parsed = units::parse_units(*text, angles.units);
            if (!parsed || !std::isfinite(parsed->radians))
                return error(UserText("Requires an angle or point."));
            // A rotation, not a direction: the base angle is not added.
            const double angle = angles.clockwise ? -parsed->radians : parsed->radians;
            // With clockwise angles set, a typed quarter turn becomes -pi/2, as `rotate_about`
            // gets counter-clockwise radians.
            return edit(session, Mat3::rotate_about(base, angle), base);
        }
        case GripMode::Scale: {
            auto factor = typed_positive(*text);
            if (!factor) return fail(factor.error());
            return edit(session, modify::scale_about(base, *factor), base);
        }
        case GripMode::Stretch:
        case GripMode::Move:
        case GripMode::Mirror:
            return error(UserText("Requires a point or an option keyword."));
        }
    }

    if (is_enter(in)) {
        // After copies Enter is done; before, it steps to the next mode.
        if (!snapshots.empty()) return Step::Done;
        // Relies on the five modes having the values 0 to 4: 4 + 1 wraps round to 0. A new mode
        // needs this number changed as well. The hot grips, base point and copy setting carry
        // over.
        mode = static_cast<GripMode>((static_cast<int>(mode) + 1) % 5);
        session.echo(banner(mode));
        return Step::Continue;
    }
    return Step::Continue; // a selection is passed over
}

// A point starts measuring the reference with a second point, while a typed value or Enter gives
// it directly. Any other input leaves the step as it is.
EngineResult<Step> GripEdit::reference_input(Session& session, const Input& in) {
    const bool rotate = mode == GripMode::Rotate;
    if (const Vec2* p = plain_point(in)) {
        step = ReferenceSecondStep{*p};
        return Step::Continue;
    }
    if (const std::string* text = text_of(in)) {
        if (rotate) {
            // Read as a direction, unlike the typed rotation in `mode_input`, because it is later
            // subtracted from a new direction to get the turn.
            const std::optional<double> a = session.angle_settings().direction(*text);
            if (!a || !std::isfinite(*a)) return error(UserText("Requires an angle or point."));
            step = NewValueStep{*a};
        } else {
            // Must be positive, since the new length is divided by it.
            auto length = typed_positive(*text);
            if (!length) return fail(length.error());
            step = NewValueStep{*length};
        }
        return Step::Continue;
    }
    if (is_enter(in)) step = NewValueStep{rotate ? 0.0 : 1.0};
    return Step::Continue;
}

EngineResult<Step> GripEdit::second_input(Session&, const Input& in, Vec2 first) {
    if (const Vec2* p = plain_point(in)) {
        // Coincident points have no direction, and their zero length would end up as a divisor.
        // The negated test also refuses a distance that is not a number.
        if (!(first.dist(*p) > 1e-12)) return error(UserText("The two points must differ."));
        // For the points (0,0) and (3,4) the reference is the length 5 when scaling, and the angle
        // of that direction when rotating.
        step = NewValueStep{mode == GripMode::Rotate ? (*p - first).angle() : first.dist(*p)};
        return Step::Continue;
    }
    if (is_enter(in)) step = ModeStep{};
    return Step::Continue;
}

EngineResult<Step> GripEdit::new_value_input(Session& session, const Input& in, double reference) {
    if (const Vec2* p = plain_point(in)) {
        // `matrix` reads the reference out of `step`, so `step` must still be the `NewValueStep`
        // here; `edit` resets it after a successful write. Scaling to a point on the base gives
        // factor 0 and so no matrix.
        const std::optional<Mat3> m = matrix(*p);
        if (!m) return error(UserText("Requires a positive length."));
        return edit(session, m, *p);
    }
    if (const std::string* text = text_of(in)) {
        if (mode == GripMode::Rotate) {
            const std::optional<double> a = session.angle_settings().direction(*text);
            if (!a || !std::isfinite(*a)) return error(UserText("Requires an angle or point."));
            // The turn is the difference: with a reference of 30 degrees, a new angle of 90 turns
            // the objects by 60.
            return edit(session, Mat3::rotate_about(base, *a - reference), base);
        }
        auto length = typed_positive(*text);
        if (!length) return fail(length.error());
        // Checked again because two valid lengths can still give a useless quotient: 1e-10 over
        // 1e5 is 1e-15, below the limit.
        auto factor = positive(*length / reference);
        if (!factor) return fail(factor.error());
        return edit(session, modify::scale_about(base, *factor), base);
    }
    if (is_enter(in)) step = ModeStep{};
    return Step::Continue;
}

EngineResult<Step> GripEdit::action_input(Session& session, const Input& in, GripAction action) {
    if (const std::optional<Vec2> p = point_or_pick(in)) return act(session, action, *p, std::nullopt);
    if (const std::string* text = text_of(in)) {
        if (!takes_number(action)) return error(UserText("Requires a point."));
        const std::optional<double> value = units::parse_distance(*text);
        // Just finite, not positive, as a length change may be negative; whether the result is
        // usable is decided in `act`.
        if (!value || !std::isfinite(*value)) return error(UserText("Requires a number or point."));
        return act(session, action, std::nullopt, *value);
    }
    if (const std::string* word = keyword_of(in); word && *word == "eXit") return Step::Done;
    // Enter backs out of the action to the mode prompt, while eXit ends the whole command.
    if (is_enter(in)) {
        step = ModeStep{};
        session.echo(banner(mode));
        return Step::Continue;
    }
    return error(UserText("Requires a point."));
}

// --- Acting ---

std::optional<Mat3> GripEdit::matrix(Vec2 cursor) const {
    if (const auto* value = std::get_if<NewValueStep>(&step)) {
        if (mode == GripMode::Rotate)
            return Mat3::rotate_about(base, (cursor - base).angle() - value->reference);
        if (mode == GripMode::Scale) {
            const double factor = base.dist(cursor) / value->reference;
            if (!(std::isfinite(factor) && factor > 1e-12)) return std::nullopt;
            return modify::scale_about(base, factor);
        }
    }
    return grips::mode_matrix(mode, base, cursor);
}

EngineResult<Step> GripEdit::edit(Session& session, std::optional<Mat3> m, Vec2 point) {
    auto state = session.state();
    if (!state) return fail(state.error());
    // Taken before the write, as this is the drawing `undo` must return to.
    DrawingPtr snapshot = (*state)->drawing;
    if (mode != GripMode::Stretch && !m) return error(UserText("Invalid point."));

    // A write that stops half-way is taken back whole, and so is one that
    // wrote nothing: the drawing stays the very one it was.
    std::vector<modify::Stayed> stayed;
    auto written = all_or_nothing(session, [&]() -> EngineResult<std::vector<Handle>> {
        auto done = mode == GripMode::Stretch
                        ? gripcmds::stretch_grips(session, hot, targets, point - base, copy)
                        : modify::transform_entities(session, targets, *m, copy, &stayed);
        if (done && done->empty()) return fail(other(UserText("The objects can't be edited that way (locked, or the result would be degenerate).")));
        return done;
    });
    // Comes before the error return, so it runs for a failed write as well. In Stretch the list is
    // empty.
    modify::echo_stayed(session, stayed, copy);
    if (!written) return fail(written.error());

    step = ModeStep{};
    // Without Copy one successful edit ends the command. With it the machine goes on with the same
    // base and targets, so each copy is measured from the sources: shifts of 2 and then 5 put
    // copies at 2 and 5, not at 2 and 7.
    if (!copy) return Step::Done;
    // Pushed after success alone, so there is one snapshot per written round of copies. A
    // non-empty list also tells `mode_input` that Enter means done.
    snapshots.push_back(std::move(snapshot));
    return Step::Continue;
}

// Applies the action to the first hot grip's entity and ends the command, even with Copy on.
// Either `point` or `value` is given, or neither for the actions that act at once.
EngineResult<Step> GripEdit::act(Session& session, GripAction action, std::optional<Vec2> point,
                                 std::optional<double> value) {
    if (hot.empty()) return error(UserText("That would make a degenerate object."));
    const GripRef grip = hot.front();
    if (curves::is_locked(session, grip.handle))
        return error(UserText("The object is on a locked layer."));
    const zendral_model::Drawing* drawing = drawing_of(session);
    const zendral_model::EntityPtr* e = drawing ? drawing->entity(grip.handle) : nullptr;
    if (!e) return error(UserText("That would make a degenerate object."));
    std::optional<EntityKind> changed =
        grips::drawn_grip_action(**e, grip.index, action, point, value);
    if (!changed) return error(UserText("That would make a degenerate object."));
    // A copy of the old geometry, needed after `set_kind` has replaced it: the vertex origins and
    // the renumbering are worked out from the entity as it was.
    const EntityKind was = (*e)->kind;
    if (auto written = objectedit::set_kind(session, grip.handle, std::move(*changed)); !written)
        return fail(written.error());
    if (const auto origins = grips::vertex_origins(was, grip.index, action)) {
        const assoc::Renumbering moved = assoc::renumbering_by_origin(grip.handle, was, *origins);
        if (auto r = objectedit::renumber(session, {&moved, 1}); !r) return fail(r.error());
    }
    return Step::Done;
}

// Takes back one round of copies per call. Once the last is gone, Enter at the mode prompt steps
// through the modes again instead of ending the command.
EngineResult<Step> GripEdit::undo(Session& session) {
    if (snapshots.empty()) return error(UserText("Nothing to undo."));
    auto doc = session.state_mut();
    if (!doc) return fail(doc.error());
    // The copies go; header variables changed meanwhile stay as they are.
    zendral_model::Header header = (*doc)->drawing->header;
    (*doc)->drawing = std::move(snapshots.back());
    snapshots.pop_back();
    // Compared first, so that with an unchanged header the drawing stays the very snapshot and
    // `make_mut` isn't called for nothing.
    if ((*doc)->drawing->header != header)
        zendral_model::make_mut((*doc)->drawing).header = std::move(header);
    step = ModeStep{};
    return Step::Continue;
}

// --- Preview ---

std::vector<Entity> GripEdit::preview(const Session& session, Vec2 cursor) {
    // No base point has been chosen for certain at this stage, so there is nothing to draw from.
    if (selecting) return {};
    const zendral_model::Drawing* drawing = drawing_of(session);
    if (!drawing) return {};
    const zendral_model::Common common = session.current_common();
    std::vector<Entity> out;
    // A line from a fixed point to the cursor, with a default handle because it is no entity of
    // the drawing.
    const auto band = [&](Vec2 from) { out.push_back(Entity{{}, common, line(from, cursor)}); };

    if (std::holds_alternative<ModeStep>(step) || std::holds_alternative<NewValueStep>(step)) {
        if (mode == GripMode::Stretch) {
            // The same computation and the same shift as the real stretch. It runs over all
            // targets first; the list is cut to `kMaxPreview` afterwards.
            gripcmds::StretchList moved = gripcmds::stretched(session, hot, targets, cursor - base);
            if (moved.size() > kMaxPreview) moved.resize(kMaxPreview);
            out.reserve(moved.size() + 1);
            for (auto& [h, kind] : moved) {
                const zendral_model::EntityPtr* e = drawing->entity(h);
                out.push_back(Entity{h, e ? (*e)->common : common, std::move(kind)});
            }
        } else if (const std::optional<Mat3> m = matrix(cursor)) {
            // Here the cap comes before the work, so a large selection costs no more than
            // `kMaxPreview` transforms for each cursor position. Without a matrix just the band is
            // drawn.
            const std::size_t n = std::min(targets.size(), kMaxPreview);
            out.reserve(n + 1);
            for (std::size_t i = 0; i < n; ++i) {
                const zendral_model::EntityPtr* e = drawing->entity(targets[i]);
                if (!e) continue;
                // A copy is transformed; the entity in the drawing is left alone.
                Entity moved = **e;
                zendral_model::transform_entity(moved, *m);
                out.push_back(std::move(moved));
            }
        }
        band(base);
    } else if (const auto* second = std::get_if<ReferenceSecondStep>(&step)) {
        band(second->first);
    } else if (const auto* action = std::get_if<ActionStep>(&step)) {
        if (!hot.empty()) {
            if (const zendral_model::EntityPtr* e = drawing->entity(hot.front().handle)) {
                // The same call as in `act`, with the cursor as the point. When it gives no
                // result, the band alone shows.
                if (std::optional<EntityKind> changed = grips::drawn_grip_action(
                        **e, hot.front().index, action->action, cursor, std::nullopt)) {
                    out.push_back(Entity{(*e)->handle, (*e)->common, std::move(*changed)});
                }
            }
        }
        band(base);
    }
    return out;
}

// --- Starting ---

EngineResult<std::unique_ptr<Interactive>> factory(const Session& session) {
    auto machine = GripEdit::make(session, {});
    if (!machine) return fail(machine.error());
    // Sends the first inputs to `pick`; without it the machine would prompt for a mode with
    // nothing hot.
    machine->selecting = true;
    return std::unique_ptr<Interactive>(std::make_unique<GripEdit>(std::move(*machine)));
}

} // namespace zendral_engine::cmd::griphot

namespace zendral_engine {

EngineResult<void> Session::start_grip_edit(std::vector<GripRef> grips) {
    // Ends the running command first, so the grips are looked up in the drawing as the cancel
    // leaves it. This happens even if the new edit is then refused.
    if (running) cancel();
    if (grips.empty()) return zendral_base::fail(cmd::objectedit::other(UserText("no grip")));
    auto machine = cmd::griphot::GripEdit::make(*this, grips);
    if (!machine) return zendral_base::fail(machine.error());
    // Must come before `docs[current]` is read below.
    if (!has_document()) return zendral_base::fail(EngineError::no_document());
    // Read now because the machine is moved away before the banner is echoed.
    const grips::GripMode mode = machine->mode;

    // Started as any command is, but without a `begin`: the edit is already
    // at its first prompt.
    auto guarded = std::make_unique<Guarded>(
        std::make_unique<cmd::griphot::GripEdit>(std::move(*machine)), modifier_source());
    const DocState& doc = docs[current];
    running = Running{"grip", std::move(guarded), doc.drawing, doc.selection, doc.id};
    window_corner.reset();
    echo(cmd::griphot::banner(mode));
    return {};
}

} // namespace zendral_engine
