// The typed LENGTHEN: measuring picks, the value prompts of each mode, the
// picks that change objects, the dynamic end that follows a point, and Undo
// inside the command.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "cmd/draw/curves.hpp"
#include "cmd/objectedit/edit_helpers.hpp"
#include "cmd/objectedit/lengthen.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::objectedit {

using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::Handle;
namespace len = lengthen;

// The helpers carry a prefix of their own: the unity build puts them beside
// the helpers of the other object-editing commands.
namespace {

// Runs the typed command as a state machine: input looks at the state and passes each entry to the
// handler for it. Measuring goes on until a keyword or Enter leaves that state; value then stores
// a mode, while the dynamic choice skips this step. After that, change either applies the stored
// mode to the picked object at once or remembers the object and waits in NewEndPoint for a target.
// Both routes write through apply, which saves the old geometry for Undo. A refused entry leaves
// the state as it was, so the user can answer the same prompt again.
constexpr const char* kLenInvalidSelection = "*Invalid selection*";
constexpr const char* kLenInvalidInput = "Invalid input.";

// Yields nothing for points, keywords and Enter, which lets value tell a typed number from a
// keyword.
std::optional<std::string> len_typed(const Input& in) {
    if (const auto* t = std::get_if<Input::Text>(&in.v)) return t->text;
    return std::nullopt;
}

std::optional<double> len_typed_distance(const Input& in) {
    const std::optional<std::string> t = len_typed(in);
    return t ? units::parse_distance(*t) : std::nullopt;
}

// The text is read in the session's angle units, but the result is in radians, as the modes
// expect.
std::optional<double> len_typed_angle(const Session& session, const Input& in) {
    const std::optional<std::string> t = len_typed(in);
    if (!t) return std::nullopt;
    const auto a = units::parse_units(*t, session.angle_settings().units);
    return a ? std::optional(a->radians) : std::nullopt;
}

// Fixed decimals, so 3.14159 with 4 becomes "3.1416". Text longer than 63 characters would be cut
// to fit the buffer.
std::string len_fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

} // namespace

EngineResult<Step> LengthenM::begin(Session& session) {
    // Objects are chosen one at a time by point, so an earlier selection plays no part in the
    // command.
    session.set_selection({});
    return Step::Continue;
}

Prompt LengthenM::prompt(const Session&) {
    constexpr Accept kPoint{.point = true, .enter = true};
    constexpr Accept kNumber{.number = true, .enter = true};
    switch (state) {
    case State::Measure:
        return Prompt::make("Select an object to measure", kPoint)
            .kw({"DElta", "Percent", "Total", "DYnamic"})
            .with_default("DYnamic");
    case State::EnterDelta:
        return Prompt::make("Enter delta length", kNumber).kw({"Angle"}).with_default("0.0000");
    case State::EnterDeltaAngle:
        return Prompt::make("Enter delta angle", kNumber).with_default("0");
    case State::EnterPercent:
        return Prompt::make("Enter percentage length", kNumber).with_default("100.0000");
    case State::EnterTotal:
        return Prompt::make("Specify total length", kNumber).kw({"Angle"}).with_default("1.0000");
    case State::EnterTotalAngle:
        return Prompt::make("Specify total angle", kNumber).with_default("57");
    case State::SelectToChange:
        return Prompt::make("Select an object to change", kPoint).kw({"Undo"});
    case State::NewEndPoint:
        return Prompt::make("Specify new end point", kPoint);
    }
    return Prompt::make("Select an object to measure", kPoint);
}

EngineResult<Step> LengthenM::input(Session& session, Input in) {
    switch (state) {
    case State::Measure:
        return measure(session, in);
    // The value states share one handler, which switches on the state again to know what the entry
    // means.
    case State::EnterDelta:
    case State::EnterDeltaAngle:
    case State::EnterPercent:
    case State::EnterTotal:
    case State::EnterTotalAngle:
        return value(session, in);
    case State::SelectToChange:
        return change(session, in);
    case State::NewEndPoint:
        return end_point(session, in);
    }
    return fail(other(kLenInvalidInput));
}

EngineResult<Step> LengthenM::measure(Session& session, const Input& in) {
    if (const auto* p = std::get_if<Input::Point>(&in.v)) {
        const std::optional<Handle> hit = curves::pick_at(session, p->p);
        // Picking empty space is an error, whereas an object that cannot be measured just gets a
        // message; in both cases measuring goes on.
        if (!hit) return fail(other(kLenInvalidSelection));
        auto e = curves::entity(session, *hit);
        if (!e) return fail(e.error());
        const std::optional<Measured> m = measure_len(e->kind);
        if (!m) {
            session.echo(UserText("Cannot measure that object."));
        } else if (m->angle) {
            // The length has four decimals and the angle is in whole degrees: radius 2 over a
            // quarter turn reads 3.1416 and 90.
            session.echo(
                UserText("Current length: {length}, included angle: {angle}",
                         {{"length", len_fixed(m->length, 4)},
                          {"angle", len_fixed(*m->angle * 180.0 / 3.141592653589793, 0)}}));
        } else {
            session.echo(
                UserText("Current length: {length}", {{"length", len_fixed(m->length, 4)}}));
        }
        return Step::Continue;
    }
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
        if (k->text == "DElta") {
            state = State::EnterDelta;
        } else if (k->text == "Total") {
            state = State::EnterTotal;
        } else if (k->text == "Percent") {
            state = State::EnterPercent;
        } else {
            // The keyword left over from those offered is DYnamic. The flag is not cleared again,
            // so the command stays dynamic until it ends.
            dynamic = true;
            state = State::SelectToChange;
        }
        return Step::Continue;
    }
    // Enter takes the offered default, which is the dynamic mode.
    if (std::holds_alternative<Input::Enter>(in.v)) {
        dynamic = true;
        state = State::SelectToChange;
        return Step::Continue;
    }
    return fail(other(kLenInvalidInput));
}

EngineResult<Step> LengthenM::value(Session& session, const Input& in) {
    const bool keyword = std::holds_alternative<Input::Keyword>(in.v);
    switch (state) {
    case State::EnterDelta:
        // The number is tried first. Zero and negative values are accepted, since a negative delta
        // shortens.
        if (const auto d = len_typed_distance(in)) {
            // The mode stays in force for every later pick, so one value can change many objects.
            mode = len::Delta{*d};
        } else if (keyword) {
            // Angle is the one keyword offered at this prompt, so its text is not compared. The
            // early return skips the move to SelectToChange, because no value has been given yet.
            state = State::EnterDeltaAngle;
            return Step::Continue;
        } else {
            return fail(other(UserText("Requires a distance.")));
        }
        break;
    case State::EnterDeltaAngle:
        if (const auto a = len_typed_angle(session, in)) {
            mode = len::DeltaAngle{*a};
        } else {
            return fail(other(UserText("Requires an angle.")));
        }
        break;
    case State::EnterPercent:
        // Zero and negative percentages are stopped here, before an object is picked.
        if (const auto d = len_typed_distance(in); d && *d > 0.0) {
            mode = len::Percent{*d};
        } else {
            return fail(other(UserText("Requires a positive percentage.")));
        }
        break;
    case State::EnterTotal:
        if (const auto d = len_typed_distance(in); d && *d > 0.0) {
            mode = len::Total{*d};
        } else if (keyword) {
            state = State::EnterTotalAngle;
            return Step::Continue;
        } else {
            return fail(other(UserText("Requires a positive length.")));
        }
        break;
    case State::EnterTotalAngle:
        if (const auto a = len_typed_angle(session, in)) {
            // The range is not checked at this point; arc_lengthened refuses a sweep that is not
            // positive or reaches a full turn.
            mode = len::TotalAngle{*a};
        } else {
            return fail(other(UserText("Requires an angle.")));
        }
        break;
    default:
        return fail(other(kLenInvalidInput));
    }
    // The cases that break out of the switch have set `mode`, so the selection state is entered
    // with a value ready to apply.
    state = State::SelectToChange;
    return Step::Continue;
}

// Computes, writes, then records, in that order: if the kernel or the write fails, no Undo entry
// is left for a change that did not happen. The old geometry can be moved into the record because
// the kernel built its result separately.
EngineResult<void> LengthenM::apply(Session& session, Handle handle, std::optional<Vec2> at,
                                    const LengthenMode& how) {
    auto e = curves::entity(session, handle);
    if (!e) return fail(e.error());
    auto changed = lengthen_kind(e->kind, at, how);
    if (!changed) return fail(changed.error());
    if (auto w = set_kind(session, handle, std::move(*changed)); !w) return fail(w.error());
    changes.emplace_back(handle, std::move(e->kind));
    return {};
}

EngineResult<Step> LengthenM::change(Session& session, const Input& in) {
    if (const auto* p = std::get_if<Input::Point>(&in.v)) {
        const std::optional<Handle> hit = curves::pick_at(session, p->p);
        if (!hit) return fail(other(kLenInvalidSelection));
        if (dynamic) {
            // The kind is not tested yet, so an unsuitable object is refused when the end point is
            // given. The pick position is kept because it decides which end will move.
            target = *hit;
            pick = p->p;
            state = State::NewEndPoint;
            return Step::Continue;
        }
        if (!mode) return fail(other(UserText("No lengthen mode.")));
        if (auto r = apply(session, *hit, p->p, *mode); !r) return fail(r.error());
        return Step::Continue;
    }
    if (std::holds_alternative<Input::Keyword>(in.v)) {
        // With nothing to take back, Undo does nothing and the prompt stays.
        if (changes.empty()) return Step::Continue;
        // Changes come back newest first. An object taken from 10 to 12 and then to 15 returns to
        // 12 on the first Undo and to 10 on the second.
        auto [handle, before] = std::move(changes.back());
        changes.pop_back();
        if (auto w = set_kind(session, handle, std::move(before)); !w) return fail(w.error());
        return Step::Continue;
    }
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
    return fail(other(kLenInvalidInput));
}

EngineResult<Step> LengthenM::end_point(Session& session, const Input& in) {
    if (const auto* q = std::get_if<Input::Point>(&in.v)) {
        // If the target is refused, the state remains NewEndPoint and another point can be given
        // for the same object.
        if (auto r = apply(session, target, pick, len::To{q->p}); !r) return fail(r.error());
        state = State::SelectToChange;
        return Step::Continue;
    }
    // Ends the whole command, leaving the object picked last unchanged; earlier changes stay.
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
    return fail(other(kLenInvalidInput));
}

// Uses the same kernel, pick and mode as end_point, so the shape shown is the one a click at the
// cursor would produce. Nothing is written, and a missing object or a refused target simply shows
// no preview.
std::vector<zendral_model::Entity> LengthenM::preview(const Session& session, Vec2 cursor) {
    if (state != State::NewEndPoint) return {};
    auto e = curves::entity(session, target);
    if (!e) return {};
    auto changed = lengthen_kind(e->kind, pick, len::To{cursor});
    if (!changed) return {};
    // Takes the source's common properties so the preview looks like the object, and leaves the
    // handle at its default.
    return {zendral_model::Entity{{}, e->common, std::move(*changed)}};
}

EngineResult<std::unique_ptr<Interactive>> start_lengthen(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<LengthenM>());
}

} // namespace zendral_engine::cmd::objectedit
