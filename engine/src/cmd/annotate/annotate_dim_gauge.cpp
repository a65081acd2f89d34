// DIMINSPECT: inspection marks on dimensions (a frame shape, a label and an
// inspection rate), set or removed, and the typed machine.
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate_dimedit.hpp"
#include "cmd/annotate/annotate_dimedit_cmds.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity/dimension.hpp"

namespace zendral_engine::cmd::annotate {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Dimension;
using zendral_model::Handle;

namespace {

// Puts inspection marks on dimensions or takes them off, from JSON arguments or typed answers. The
// runner resolves its targets, turns the arguments into one edit function and hands it to
// `edit_dims`, which counts the changes. The typed machine asks for dimensions, shape, label and
// rate in that order; whichever optional member is still unset tells `prompt` and `input` which
// question is open. Its answers go through the same runner, so defaults and checks sit in one
// place.
constexpr const char* kDimInspect = "diminspect";
// The longest label and rate kept, in characters.
constexpr std::size_t kInspectTextMax = 256;

// The cut counts characters, not bytes, so a multi-byte character is not split. The result is a
// copy, since the mark outlives the JSON arguments.
std::string inspect_text(const json& args, std::string_view key, std::string_view fallback) {
    const std::string_view text = str_param(args, key).value_or(fallback);
    return std::string(zendral_base::utf8::first_chars(text, kInspectTextMax));
}

} // namespace

EngineResult<JsonValue> run_diminspect(Session& session, const json& args) {
    auto listed = targets(args, session.selection());
    if (!listed) return fail(listed.error());
    const std::vector<Handle> dims = dims_of(session, *listed);
    if (dims.empty()) return fail(bad(kDimInspect, "select dimensions"));

    DimEdit edit;
    // Only the JSON boolean true removes; 1 or "true" compares unequal and goes on to set a mark.
    // Removal does not read the shape, so a wrong one is not reported here.
    if (const json* remove = member(args, "remove"); remove && *remove == true) {
        edit = [](Dimension& d) {
            // False keeps an unmarked dimension out of the count and leaves its block alone: three
            // dimensions with one marked give `changed` 1.
            if (!d.marks.inspect) return false;
            d.marks.inspect.reset();
            return true;
        };
    } else {
        std::string shape = "round";
        if (auto s = str_param(args, "shape")) shape = zendral_base::utf8::ascii_lower(*s);
        std::uint8_t code = 0;
        if (shape == "round") {
            code = 0;
        } else if (shape == "angular") {
            code = 1;
        } else if (shape == "none") {
            code = 2;
        } else {
            return fail(bad(kDimInspect, "unknown shape `" + shape + "` (round, angular, none)"));
        }
        zendral_model::Inspection mark{code, inspect_text(args, "label", ""),
                                       inspect_text(args, "rate", "100%")};
        // The mark is moved into the closure because `edit` runs after this block has ended. Each
        // dimension gets its own copy, and counts as changed even when it already had the same
        // mark.
        edit = [mark = std::move(mark)](Dimension& d) {
            d.marks.inspect = mark;
            return true;
        };
    }
    if (!session.has_document()) return fail(EngineError::no_document());
    auto changed = edit_dims(session, dims, edit);
    if (!changed) return fail(changed.error());
    return JsonValue(json{{"changed", *changed}});
}

// --- The typed command ---

namespace {

constexpr Accept kInspectAnswer{.text = true, .enter = true};

} // namespace

EngineResult<Step> InspectM::begin(Session& session) {
    if (session.settings.pickfirst && !session.selection_empty()) {
        std::vector<Handle> picked = session.selection();
        session.remember_selection(picked);
        dims = dims_of(session, picked);
        return dims.empty() ? Step::Done : Step::Continue;
    }
    select_phase = machines::SelectPhase{};
    return Step::Continue;
}

// The tests run in the same order as in `input`; the two must agree, or an answer would be stored
// for a question other than the one shown.
Prompt InspectM::prompt(const Session&) {
    if (select_phase) return select_phase->prompt();
    if (!shape)
        return Prompt::make("Enter inspection shape", kInspectAnswer)
            .kw({"Round", "Angular", "None", "Remove"})
            .with_default("Round");
    if (!label) return Prompt::make("Enter label (press ENTER for none)", kInspectAnswer);
    return Prompt::make("Enter inspection rate", kInspectAnswer).with_default("100%");
}

EngineResult<Step> InspectM::run(Session& session, const json& args) {
    auto result = run_diminspect(session, args);
    // On failure the selection and the answers stay, so the machine still stands at the question
    // that led here.
    if (!result) return fail(result.error());
    session.set_selection({});
    return Step::Done;
}

EngineResult<Step> InspectM::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    if (select_phase) {
        auto chosen = machines::feed_phase(select_phase, session, in);
        if (!chosen) return Step::Continue;
        if (chosen->empty()) return Step::Done;
        dims = dims_of(session, *chosen);
        if (dims.empty()) {
            session.echo(UserText("No dimensions selected."));
            return Step::Done;
        }
        return Step::Continue;
    }
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    const auto* typed = std::get_if<Input::Text>(&in.v);

    if (!shape) {
        if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
            if (k->text == "Remove")
                return run(session, json{{"handles", handles_json(dims)}, {"remove", true}});
            shape = k->text == "None" ? "none" : k->text == "Angular" ? "angular" : "round";
        } else if (enter) {
            shape = "round";
        }
        // Text that is not a keyword leaves `shape` unset, so the question is asked again.
        return Step::Continue;
    }
    if (!label) {
        if (typed) label = typed->text;
        // An empty string differs from an unset label: it records that the question was answered,
        // so the rate comes next.
        if (enter) label = std::string();
        return Step::Continue;
    }
    if (typed || enter) {
        json args{{"handles", handles_json(dims)}, {"shape", *shape}, {"label", *label}};
        // Enter adds no `rate`. Answering Enter, A, Enter sends shape "round" and label "A", and
        // the runner fills in "100%".
        if (typed) args["rate"] = typed->text;
        return run(session, args);
    }
    return Step::Continue;
}

EngineResult<std::unique_ptr<Interactive>> start_diminspect(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<InspectM>());
}

} // namespace zendral_engine::cmd::annotate
