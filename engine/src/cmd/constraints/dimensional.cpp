// DIMCONSTRAINT and the dc* commands: JSON runners and the typed machine.
#include "cmd/constraints/dimensional.hpp"

#include <cmath>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/constraints/geometric.hpp"
#include "cmd/constraints/picks.hpp"
#include "cmd/constraints/summary.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_constraints/driver.hpp"
#include "zendral_constraints/params.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/select/select.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::constraints {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::GeomRef;
using zendral_model::Handle;
using zendral_model::Sub;
using zendral_model::SubKind;

namespace {

// Builds a dimensional constraint by two routes that end in the same add_constraint call. The JSON
// route resolves its named parts in one pass through wanted, resolve and dc_kind. The typed route
// gathers references click by click in DcM: input picks its stage from dim and resolved, picked
// measures the finished set, and commit turns the answer into a name and an expression. Both
// settle the kind after the references are complete, since a linear family depends on the
// geometry. JSON errors go back to the caller, while commit echoes them in the session and ends
// the command.
constexpr std::string_view kDim = "dimconstraint";

// The families that measure a length between two places, so one picked line can supply both ends.
// DcM::input uses this to finish after a single click outside points mode.
bool distance_family(DcKind f) {
    return f == DcKind::Linear || f == DcKind::Aligned || f == DcKind::Horizontal ||
           f == DcKind::Vertical;
}

// An absent key and a value that handle_value turns down both come back empty, so run_dc reports
// such an `h1` as missing and treats such an `h2` as not given.
std::optional<Handle> handle_arg(const json& args, std::string_view key) {
    const json* v = member(args, key);
    return v != nullptr ? handle_value(*v) : std::nullopt;
}

// The parts a JSON call names, each with what it wants.
struct Wanted {
    Handle handle;
    Hint hint;
    Want want;
};

// Lists the references to resolve, in the order the constraint stores them. One entry means that a
// single curve or line carries the whole dimension; two entries run from the first to the second.
// Aligned with an h2 and a p2 that names a segment gives h1 as a Point and h2 as a Line.
std::vector<Wanted> wanted(DcKind family, Handle h1, const Hint& p1, std::optional<Handle> h2,
                           const Hint& p2) {
    const bool no_p2 = std::holds_alternative<std::monostate>(p2);
    switch (family) {
    case DcKind::Radius:
    case DcKind::Diameter:
        return {{h1, p1, Want::Curved}};
    case DcKind::Angular:
        // Two handles ask for two lines; one handle must be a curve by itself, and p2 then plays
        // no part.
        if (h2) return {{h1, p1, Want::Line}, {*h2, p2, Want::Line}};
        return {{h1, p1, Want::Curved}};
    default:
        break;
    }
    // Neither a second object nor a second part was named, so the line itself gives both ends, as
    // in {"h1": "2A"}.
    if (!h2 && no_p2) return {{h1, p1, Want::Line}};
    // From a point to a line when aligned and the second part is straight.
    const auto* sub = std::get_if<Sub>(&p2);
    // get_if yields null when p2 is empty or a coordinate, so it takes a named whole or segment
    // part to ask for the line. Linear, horizontal and vertical keep two points even then.
    const bool to_line = family == DcKind::Aligned && sub != nullptr &&
                         (sub->kind == SubKind::whole || sub->kind == SubKind::segment);
    const Want second = to_line ? Want::Line : Want::Point;
    // A second part without a second handle belongs to the first object, which gives the distance
    // between two places on one entity.
    if (!h2) return {{h1, p1, Want::Point}, {h1, p2, second}};
    // The same object twice without a second part: from its start to its end.
    const Hint p2b = *h2 == h1 && no_p2 ? Hint{Sub{SubKind::end}} : p2;
    return {{h1, p1, Want::Point}, {*h2, p2b, second}};
}

} // namespace

// Reads the family and hands the rest to run_dc, so "dcradius" and "radius" end in the same call.
// A bad type is reported before any handle is looked at.
EngineResult<JsonValue> run_dimconstraint(Session& session, const json& args) {
    const auto type = str_param(args, "type");
    const std::string name = type ? std::string(*type) : std::string("aligned");
    const auto family = dc_from_name(name);
    if (!family)
        return fail(bad(kDim, UserText("unknown type `{name}`", {{"name", std::string(name)}})));
    return run_dc(session, args, *family);
}

// Checks the arguments, resolves the references against the current drawing and calls
// add_constraint last, so an argument or pick error returns before anything is added.
EngineResult<JsonValue> run_dc(Session& session, const json& args, DcKind family) {
    const auto h1 = handle_arg(args, "h1");
    if (!h1) return fail(bad(kDim, "`h1` is required"));
    auto p1 = hint_param(kDim, args, "p1");
    if (!p1) return fail(p1.error());
    auto p2 = hint_param(kDim, args, "p2");
    if (!p2) return fail(p2.error());
    const auto h2 = handle_arg(args, "h2");
    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    const zendral_model::Drawing& drawing = *(*state)->drawing;

    const double tol = pick_tolerance(session);
    std::vector<GeomRef> refs;
    for (const Wanted& w : wanted(family, *h1, *p1, h2, *p2)) {
        auto ref = resolve(drawing, w.handle, w.hint, w.want, tol);
        if (!ref) return fail(bad(kDim, ref.error()));
        // The order matters: add_constraint holds the object of the first reference in place and
        // lists the others as loose.
        refs.push_back(*ref);
    }
    // Needs the complete list, because a linear family measures it both ways to choose its axis.
    const auto kind = dc_kind(drawing, family, refs);

    // An `expr` that str_param accepts wins over `value`: with " 2*w " and 5 the expression is
    // "2*w". If neither yields text it stays empty, and the solver takes the measured value.
    std::string expression;
    if (const auto e = str_param(args, "expr")) {
        expression = std::string(zendral_base::utf8::trim(*e));
    } else if (const json* v = member(args, "value"); v != nullptr && v->is_number()) {
        const double value = v->get<double>();
        // A json number built in code can be NaN or infinite; such a value is dropped, as if none
        // had been given.
        if (std::isfinite(value)) expression = zendral_constraints::format_value(value);
    }
    const auto n = str_param(args, "name");
    std::string name = n ? std::string(zendral_base::utf8::trim(*n)) : std::string();

    auto id =
        add_constraint(session, {0, kind, std::move(refs), std::move(name), std::move(expression)});
    if (!id) return fail(id.error());
    // Fetched again because add_constraint puts a new Drawing into the state. The `drawing`
    // reference above names the one before it, which lacks the new constraint, and must not be
    // used from here on.
    auto now = session.state();
    if (!now) return fail(now.error());
    return JsonValue(constraint_json(*(*now)->drawing, *id));
}

// --- DcM ---

Prompt DcM::prompt(const Session&) {
    const Accept point{.point = true, .enter = true};
    // The stages are tested in the same order as in input: family, value, picks. If the two
    // differed, the question shown would not match the answer expected.
    if (!dim)
        return Prompt::make("Select a dimension constraint type", {.text = true, .enter = true})
            .kw({"LInear", "Horizontal", "Vertical", "ALigned", "ANgular", "Radius", "Diameter"})
            .with_default("ALigned");
    if (resolved)
        return Prompt::make("Enter dimension value or [name=expression]",
                            {.text = true, .enter = true})
            .with_default(zendral_constraints::format_value(measured));
    if (*dim == DcKind::Radius || *dim == DcKind::Diameter)
        return Prompt::make("Select arc or circle", point);
    if (*dim == DcKind::Angular)
        return Prompt::make(refs.empty() ? "Select first line or arc" : "Select second line",
                            point);
    // The distance families are what is left here. One object is enough for them until "Points"
    // sets points_mode, after which two clicks are needed.
    if (!points_mode) return Prompt::make("Select object", point).kw({"Points"});
    return Prompt::make(
        refs.empty() ? "Specify first constraint point" : "Specify second constraint point", point);
}

// A state machine over dim and resolved. While dim is empty it takes a family name, once resolved
// is set it takes the value, and in between clicks fill refs until the family has enough. Enter
// accepts the default in the first and last stages but ends the command during picking.
EngineResult<Step> DcM::input(Session& session, Input input) {
    if (!dim) {
        std::optional<std::string> typed;
        if (const auto* k = std::get_if<Input::Keyword>(&input.v))
            typed = k->text;
        else if (const auto* t = std::get_if<Input::Text>(&input.v))
            typed = t->text;
        else if (std::holds_alternative<Input::Enter>(input.v))
            typed = "aligned";
        else
            return Step::Continue;
        // Keywords and free text share one parser, which lowers "LInear" to "linear" before the
        // lookup. The "aligned" that Enter stands for must agree with the default shown by prompt.
        dim = dc_from_name(*typed);
        if (!dim) return fail(EngineError::message(UserText("Invalid option keyword.")));
        return Step::Continue;
    }
    // A click has no effect at this stage. The nullopt passed for Enter tells commit to use the
    // measured value.
    if (resolved) {
        if (const auto* k = std::get_if<Input::Keyword>(&input.v)) return commit(session, k->text);
        if (const auto* t = std::get_if<Input::Text>(&input.v)) return commit(session, t->text);
        if (std::holds_alternative<Input::Enter>(input.v)) return commit(session, std::nullopt);
        return Step::Continue;
    }
    if (const auto* click = std::get_if<Input::Point>(&input.v)) {
        auto state = session.state();
        if (!state) return fail(EngineError::no_document());
        const zendral_model::Drawing& drawing = *(*state)->drawing;
        const auto hit =
            select::pick(drawing, session.space(), click->p.x, click->p.y, pick_tolerance(session));
        // A miss leaves refs and the stage as they were, so the user can click again.
        if (!hit) {
            session.echo(UserText("*Invalid selection*"));
            return Step::Continue;
        }
        // An angular dimension that starts on an arc needs nothing more; any other first entity is
        // resolved as a line and waits for a second.
        const bool arc = [&] {
            const zendral_model::EntityPtr* e = drawing.entity(*hit);
            return e != nullptr && *e && (*e)->kind.id() == zendral_model::KindId::Arc;
        }();
        Want want = points_mode ? Want::Point : Want::Line;
        if (*dim == DcKind::Radius || *dim == DcKind::Diameter)
            want = Want::Curved;
        else if (*dim == DcKind::Angular)
            want = refs.empty() && arc ? Want::Curved : Want::Line;
        // The click goes along as the hint, since the handle alone does not say which part was
        // meant. A failed resolve returns before refs changes, so a first line already picked is
        // kept.
        auto ref = resolve(drawing, *hit, Hint{click->p}, want, pick_tolerance(session));
        if (!ref) return fail(EngineError::message(ref.error()));
        // Recorded before the push, while refs still shows that this is the first pick; a second
        // pick must not change it.
        if (*dim == DcKind::Angular && refs.empty()) first_was_arc = arc;
        refs.push_back(*ref);
        // Two references are the rule. One is enough for a curve with radius or diameter, for an
        // arc with angular, and for a line with a distance outside points mode.
        std::size_t complete = 2;
        if (*dim == DcKind::Radius || *dim == DcKind::Diameter)
            complete = 1;
        else if (*dim == DcKind::Angular && first_was_arc)
            complete = 1;
        else if (distance_family(*dim) && !points_mode)
            complete = 1;
        if (refs.size() < complete) return Step::Continue;
        return picked(session);
    }
    if (const auto* k = std::get_if<Input::Keyword>(&input.v)) {
        if (k->text == "Points") points_mode = true;
        return Step::Continue;
    }
    if (std::holds_alternative<Input::Enter>(input.v)) return Step::Done;
    return Step::Continue;
}

// Runs once the references are complete and moves to the value stage by setting resolved. The
// drawing is not changed until commit.
EngineResult<Step> DcM::picked(Session& session) {
    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    const zendral_model::Drawing& drawing = *(*state)->drawing;
    const auto kind = dc_kind(drawing, *dim, refs);
    const auto value = zendral_constraints::measure(drawing, kind, refs);
    if (!value) {
        // The same family again, from its first pick.
        refs.clear();
        first_was_arc = false;
        // dim and points_mode keep their values and resolved is still empty, so input goes on
        // taking the same sort of clicks.
        return fail(EngineError::message(value.error()));
    }
    resolved = kind;
    measured = *value;
    return Step::Continue;
}

// Splits the answer at the first '=': "w = 2*h" gives the name "w" and the expression "2*h", while
// "5" is an expression alone. Needs resolved to be set, which input ensures by calling this in the
// value stage only.
EngineResult<Step> DcM::commit(Session& session, std::optional<std::string> text) {
    std::string name;
    std::string expression;
    const std::string trimmed = text ? std::string(zendral_base::utf8::trim(*text)) : std::string();
    // Enter and blank text both take the measured value, formatted as the prompt showed it.
    if (trimmed.empty()) {
        expression = zendral_constraints::format_value(measured);
    } else if (const auto eq = trimmed.find('='); eq != std::string::npos) {
        name = std::string(zendral_base::utf8::trim(std::string_view(trimmed).substr(0, eq)));
        expression =
            std::string(zendral_base::utf8::trim(std::string_view(trimmed).substr(eq + 1)));
    } else {
        expression = trimmed;
    }
    auto id = add_constraint(
        session, {0, *resolved, std::move(refs), std::move(name), std::move(expression)});
    refs.clear();
    if (id) {
        // Reads the constraint back because the solver may have supplied the name: the answer "4"
        // can be echoed as "d1 = 4".
        auto state = session.state();
        if (state) {
            for (const auto& c : (*state)->drawing->constraints)
                if (c.id == *id) {
                    session.echo(c.name + " = " + c.expr);
                    break;
                }
        }
    } else {
        session.echo_text(id.error());
    }
    // Cleared after success and failure alike, because the command ends either way.
    session.set_selection({});
    return Step::Done;
}

// The empty family makes DcM begin by asking for one.
EngineResult<std::unique_ptr<Interactive>> start_dimconstraint(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<DcM>(std::nullopt));
}

// With the family given, the type question is skipped and the first prompt asks for a pick.
EngineResult<std::unique_ptr<Interactive>> start_dc(DcKind family) {
    return std::unique_ptr<Interactive>(std::make_unique<DcM>(family));
}

} // namespace zendral_engine::cmd::constraints
