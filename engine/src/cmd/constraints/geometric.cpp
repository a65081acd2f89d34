// GEOMCONSTRAINT and the gc* commands: JSON runners, the typed machines, and
// the adding step that the dimensional commands share.
#include "cmd/constraints/geometric.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/constraints/errors.hpp"
#include "cmd/constraints/picks.hpp"
#include "cmd/constraints/summary.hpp"
#include "zendral_constraints/edit.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/select/select.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::constraints {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::ConstraintKind;
using zendral_model::ConstraintType;
using zendral_model::Drawing;
using zendral_model::Handle;

namespace {

// Adds geometric constraints from JSON calls and from clicks, and supplies the add_constraint step
// that the dimensional commands use too. Both routes gather pairs of a handle and a hint, let
// build_refs turn them into references for the kind, and pass these to add_constraint, which works
// on a copy of the drawing and swaps it in on success. GcM collects the clicks for a known kind.
// GeomM asks for the kind first and from then on forwards each prompt and input to the machine it
// keeps in chosen.
constexpr std::string_view kGeom = "geomconstraint";

// The two kinds that work on either one object or, in points mode, two points; needed and prompt
// both branch on this.
bool horizontal_or_vertical(const ConstraintKind& k) {
    return k.type == ConstraintType::horizontal || k.type == ConstraintType::vertical;
}

} // namespace

// A failed add returns with the session's drawing untouched, because the work is done on a copy.
// Success replaces the pointer instead of editing in place, so a reference taken from the state
// earlier does not show the new constraint. Callers must use the returned id to find it.
EngineResult<std::uint32_t> add_constraint(Session& session, zendral_model::Constraint constraint) {
    auto state = session.state_mut();
    if (!state) return fail(state.error());
    // The first object stays where it is; the solver moves the others first.
    zendral_constraints::SolveOptions options;
    if (!constraint.refs.empty()) {
        const Handle first = constraint.refs.front().handle;
        options.held.push_back(first);
        // References on objects A, B, A give held {A} and loose {B}; without the comparison the
        // held object would be listed as loose as well.
        for (std::size_t i = 1; i < constraint.refs.size(); ++i)
            if (constraint.refs[i].handle != first)
                options.loose.push_back(constraint.refs[i].handle);
    }
    Drawing work = *(*state)->drawing;
    // The references are moved away here, so options has to be filled before this call.
    auto id = zendral_constraints::add(work, std::move(constraint), options);
    if (!id) return fail(err(id.error()));
    (*state)->drawing = std::make_shared<Drawing>(std::move(work));
    return *id;
}

// Resolves the name and leaves the rest to run_gc. Unlike in run_dimconstraint, a missing `type`
// is an error, as there is no default kind.
EngineResult<JsonValue> run_geomconstraint(Session& session, const json& args) {
    const auto type = str_param(args, "type");
    if (!type) return fail(bad(kGeom, "`type` is required"));
    const auto kind = kind_from_name(*type);
    if (!kind)
        return fail(bad(
            kGeom, UserText("unknown constraint type `{type}`", {{"type", std::string(*type)}})));
    return run_gc(session, args, *kind);
}

EngineResult<JsonValue> run_gc(Session& session, const json& args, const ConstraintKind& kind) {
    std::vector<Pick> picks;
    // Slots are read in order and an empty one is skipped, so picks has no gaps. With h1 "2A", p1
    // and p2 but no h2, the list is "2A" with p1, then "2A" with p2.
    for (const char* n : {"1", "2", "3"}) {
        auto hint = hint_param(kGeom, args, std::string("p") + n);
        // A hint that cannot be read fails the call even when its slot has no handle.
        if (!hint) return fail(hint.error());
        const json* h = member(args, std::string("h") + n);
        const auto handle = h != nullptr ? handle_value(*h) : std::nullopt;
        if (handle) {
            picks.push_back({*handle, *hint});
        } else if (!std::holds_alternative<std::monostate>(*hint) && !picks.empty()) {
            // A further part of the first object.
            picks.push_back({picks.front().handle, *hint});
        }
    }
    // Parts given without any handle were not kept, since they have no object to belong to, so
    // such a call ends here too.
    if (picks.empty()) return fail(bad(kGeom, "`h1` is required"));
    auto refs = build_refs(session, kind, picks);
    if (!refs) {
        // Errors from build_refs are reported below as argument errors, so a missing document is
        // tested for first and keeps its own error.
        if (!session.state()) return fail(EngineError::no_document());
        return fail(bad(kGeom, refs.error()));
    }
    auto id = add_constraint(session, {0, kind, std::move(*refs), {}, {}});
    if (!id) return fail(id.error());
    // Read after the add, since the new constraint exists only in the drawing that add_constraint
    // put in place.
    auto state = session.state();
    if (!state) return fail(state.error());
    return JsonValue(constraint_json(*(*state)->drawing, *id));
}

// --- GcM ---

std::size_t GcM::needed() const {
    // The number of clicks that complete the kind. Horizontal takes one object, or two points
    // after "2Points"; symmetric takes two objects and then the symmetry line.
    if (horizontal_or_vertical(kind)) return points_mode ? 2 : 1;
    if (kind.type == ConstraintType::symmetric) return 3;
    if (kind.type == ConstraintType::fix) return 1;
    return 2;
}

Prompt GcM::prompt(const Session&) {
    const Accept accept{.point = true, .enter = true};
    // Changes the wording only. Coincident joins points, so it asks for them without the option
    // being chosen.
    const bool points = kind.type == ConstraintType::coincident || points_mode;
    if (kind.type == ConstraintType::fix) return Prompt::make("Select point or object", accept);
    if (picks.empty()) {
        if (horizontal_or_vertical(kind) && !points_mode)
            return Prompt::make("Select an object", accept).kw({"2Points"});
        return Prompt::make(points ? "Select first point" : "Select first object", accept);
    }
    if (kind.type == ConstraintType::symmetric && picks.size() == 2)
        return Prompt::make("Select symmetry line", accept);
    return Prompt::make(points ? "Select second point" : "Select second object", accept);
}

// Collects clicks until needed is reached, then builds the references, adds the constraint and
// ends, all in the same call. A failure at that last step also ends the command, with its text
// echoed. Enter before then ends it with nothing added.
EngineResult<Step> GcM::input(Session& session, Input input) {
    if (const auto* click = std::get_if<Input::Point>(&input.v)) {
        auto state = session.state();
        if (!state) return fail(EngineError::no_document());
        const auto hit = select::pick(*(*state)->drawing, session.space(), click->p.x, click->p.y,
                                      pick_tolerance(session));
        // A miss adds no pick, so the same question stands.
        if (!hit) {
            session.echo(UserText("*Invalid selection*"));
            return Step::Continue;
        }
        picks.emplace_back(*hit, click->p);
        // Rebuilt from all picks each time, so the selection shows every object clicked so far.
        std::vector<Handle> shown;
        for (const auto& p : picks) shown.push_back(p.first);
        session.set_selection(std::move(shown));
        if (picks.size() < needed()) return Step::Continue;

        std::vector<Pick> resolved;
        // The references are built from all picks together, so an unsuitable first object is
        // reported after the last click, not at once.
        for (const auto& [h, p] : picks) resolved.push_back({h, Hint{p}});
        std::string message;
        if (auto refs = build_refs(session, kind, resolved)) {
            auto id = add_constraint(session, {0, kind, std::move(*refs), {}, {}});
            message =
                id ? std::string(kind.name()) + " constraint #" + std::to_string(*id) + " applied."
                   : id.error().text();
        } else {
            message = refs.error();
        }
        session.set_selection({});
        session.echo(std::move(message));
        return Step::Done;
    }
    if (const auto* k = std::get_if<Input::Keyword>(&input.v)) {
        if (k->text == "2Points") points_mode = true;
        return Step::Continue;
    }
    if (std::holds_alternative<Input::Enter>(input.v)) return Step::Done;
    return Step::Continue;
}

// --- GeomM ---

Prompt GeomM::prompt(const Session& session) {
    if (chosen) return chosen->prompt(session);
    return Prompt::make("Enter constraint type", {.text = true, .enter = true})
        .kw({"Horizontal", "Vertical", "Perpendicular", "PArallel", "Tangent", "SMooth",
             "Coincident", "CONcentric", "COLlinear", "Symmetric", "Equal", "Fix"})
        .with_default("Horizontal");
}

EngineResult<Step> GeomM::input(Session& session, Input input) {
    // After the kind is chosen, the inner machine alone decides when the command ends.
    if (chosen) return chosen->input(session, std::move(input));
    std::optional<std::string> typed;
    if (const auto* k = std::get_if<Input::Keyword>(&input.v))
        typed = k->text;
    else if (const auto* t = std::get_if<Input::Text>(&input.v))
        typed = t->text;
    else if (std::holds_alternative<Input::Enter>(input.v))
        typed = "Horizontal";
    else
        return Step::Continue;
    // kind_from_name lowers keywords such as "PArallel", and typed text may carry the prefix, as
    // in "gcparallel".
    const auto kind = kind_from_name(*typed);
    if (!kind) return fail(EngineError::message(UserText("Invalid option keyword.")));
    // The input that named the kind is used up here; the next one goes to the chosen machine as
    // its first.
    chosen.emplace(*kind);
    return Step::Continue;
}

EngineResult<std::unique_ptr<Interactive>> start_geomconstraint(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<GeomM>());
}

// The kind is already known, so the command starts with the first pick and skips GeomM's question.
EngineResult<std::unique_ptr<Interactive>> start_gc(const ConstraintKind& kind) {
    return std::unique_ptr<Interactive>(std::make_unique<GcM>(kind));
}

} // namespace zendral_engine::cmd::constraints
