// The typed LAYOUT and layout.new commands: prompts turned into calls of the
// layout operations.
#include "cmd/layout/layout_prompts.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/layout/layout_lookup.hpp"
#include "cmd/layout/layout_manage.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/edit/qselect.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::layout {

using nlohmann::json;
using zendral_base::fail;
namespace utf8 = zendral_base::utf8;

namespace {

// Name questions take typed text or a bare Enter. Enter stands for the default the prompt shows,
// and the input code works that default out again itself.
constexpr Accept kLayoutNameAnswer{.text = true, .enter = true};
constexpr std::size_t kMostLayoutListPatterns = 1000;
EngineError needs_layout_name() {
    return EngineError::message(UserText("Requires a layout name."));
}

// Gives a borrowed pointer into the session's drawing, or null when the session has no state. Use
// it at once and don't keep it across a runner, which may change the drawing.
const zendral_model::Drawing* layout_drawing_of(const Session& session) {
    auto state = session.state();
    return state ? (*state)->drawing.get() : nullptr;
}

// What a typed step shows of a failed operation: only the message of an
// argument error, any other error whole.
EngineError layout_step_error(EngineError error) {
    if (auto* p = std::get_if<EngineError::InvalidParams>(&error.v))
        return EngineError{EngineError::Message{std::move(p->message), std::move(p->said)}};
    return error;
}

// Runs a layout runner from a typed step; a failure leaves the drawing and
// the selection as they were.
EngineResult<JsonValue> layout_run(Session& session, Runner run, const json& args) {
    return all_or_nothing(session, [&] { return run(session, args); });
}

// Reads one text member of a runner's result, so messages can show the name as stored instead of
// as typed: {"deleted": "Site"} with key "deleted" gives "Site". A result that is no object, a
// missing key or a value that is not text gives an empty string, never an exception.
std::string layout_result_text(const JsonValue& result, std::string_view key) {
    const json& value = result.get();
    if (!value.is_object()) return {};
    auto it = value.find(key);
    return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Comma-separated patterns, trimmed, empty ones dropped, at most 1000; "*"
// when none is left.
std::vector<std::string> layout_list_patterns(std::string_view text) {
    std::vector<std::string> out = comma_pieces(text, kMostLayoutListPatterns);
    if (out.empty()) out.emplace_back("*");
    return out;
}

EngineResult<Step> layout_list(Session& session, const std::string& pattern_text) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const DocState& st = **state;
    const std::vector<std::string> patterns = layout_list_patterns(pattern_text);

    // Sorting pointers leaves the drawing's own layout order alone. They stay valid because
    // nothing here adds or removes layouts.
    std::vector<const zendral_model::Layout*> sorted;
    for (const auto& l : st.drawing->layouts) sorted.push_back(&l);
    // The sort is stable, so layouts with equal tabOrder keep their order in the drawing.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return a->tabOrder < b->tabOrder; });
    std::vector<std::string> kept;
    for (const auto* l : sorted) {
        // Patterns are tested per layout, so a layout that several of them match is listed once,
        // and the output follows tab order, not pattern order: "S*,Plan,P*" lists "Plan" once,
        // before "Site" if its tab comes first.
        const bool matches = std::any_of(patterns.begin(), patterns.end(), [&](const auto& p) {
            return qselect::wildcard(p, l->name);
        });
        if (matches) kept.push_back(l->name);
    }

    // No current layout in the state means model space is active.
    const std::string active = st.layout.value_or("Model");
    session.echo(UserText("Active Layout: {name}", {{"name", active}}));
    // No match is an ordinary answer, not an error: the command still ends as done. The message
    // quotes the whole text as typed, not the split patterns.
    if (kept.empty())
        session.echo(UserText("No layout matches \"{pattern}\".", {{"pattern", pattern_text}}));
    for (const std::string& name : kept) session.echo(UserText("Layout: {name}", {{"name", name}}));
    return Step::Done;
}

// The default of the copy's name: the first free "{source} ({n})".
std::optional<std::string> layout_copy_default(const Session& session, const std::string& from) {
    const zendral_model::Drawing* d = layout_drawing_of(session);
    if (d == nullptr) return std::nullopt;
    return copy_name(*d, from);
}

// Without a fallback the prompt shows no default, which suits a step where Enter has no meaning.
Prompt layout_name_prompt(std::string message, std::optional<std::string> fallback) {
    Prompt p = Prompt::make(std::move(message), kLayoutNameAnswer);
    if (fallback) p = std::move(p).with_default(std::move(*fallback));
    return p;
}

// This name is for display. When the user presses Enter, no name is passed on and run_new picks
// one itself by the same numbering. "Layout1" covers a session without a state.
std::string layout_new_default(const Session& session) {
    const zendral_model::Drawing* d = layout_drawing_of(session);
    return d != nullptr ? next_layout_name(*d) : std::string("Layout1");
}

} // namespace

// --- NewLayoutM ---

Prompt NewLayoutM::prompt(const Session& session) {
    return layout_name_prompt("Enter name of new layout", layout_new_default(session));
}

EngineResult<Step> NewLayoutM::input(Session& session, Input in) {
    // Must start as an object: a default json value is null, and that is what run_new would get
    // after a bare Enter.
    json args = json::object();
    if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        // Blank text counts as Enter: "name" is left out, so run_new numbers the layout instead of
        // refusing an empty name.
        const std::string_view text = utf8::trim(t->text);
        if (!text.empty()) args["name"] = std::string(text);
    } else if (!std::holds_alternative<Input::Enter>(in.v)) {
        return Step::Continue; // a keyword, a point or a selection names nothing
    }
    // Unlike the steps of LayoutM, this passes a failure on whole, without reducing an argument
    // error to its message.
    auto made = layout_run(session, &run_new, args);
    if (!made) return fail(made.error());
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_new_layout(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<NewLayoutM>());
}

} // namespace zendral_engine::cmd::layout

namespace zendral_engine::cmd::layout::prompts {

namespace {

// The stored name of the layout a typed name finds, looked up for `command`.
EngineResult<std::string> layout_found(Session& session, std::string_view command,
                                       const std::optional<std::string>& typed) {
    // Typed text wins; otherwise the current layout is taken, the same default the copy and rename
    // prompts show.
    std::optional<std::string> name = typed ? typed : current_layout(session);
    if (!name) return fail(needs_layout_name());
    auto state = session.state();
    if (!state) return fail(state.error());
    // `command` is the operation the lookup runs for, so that its refusal is made under that name
    // before being reduced to a plain message.
    auto stored = layout_name(command, *(*state)->drawing, *name);
    if (!stored) return fail(layout_step_error(stored.error()));
    return std::move(*stored);
}

} // namespace

// The layout that Enter stands for: the current one or, in model space, the one with the lowest
// tabOrder. None when the session has no state or the drawing has no layouts.
std::optional<std::string> current_layout(const Session& session) {
    auto state = session.state();
    if (!state) return std::nullopt;
    const DocState& st = **state;
    if (st.layout) return st.layout;
    const zendral_model::Layout* first = nullptr;
    // The strict comparison keeps the earlier of two equal tabs: tabOrder 2, 1, 1 picks the second
    // layout.
    for (const auto& l : st.drawing->layouts)
        if (first == nullptr || l.tabOrder < first->tabOrder) first = &l;
    if (first == nullptr) return std::nullopt;
    return first->name;
}

EngineResult<std::unique_ptr<Interactive>> start_layout(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<LayoutM>());
}

Prompt LayoutM::prompt(const Session& session) {
    // The last branch takes whatever stage is not named above it, which is the list step. A new
    // stage needs its own branch here and in input(), or it will act as a list.
    return std::visit(
        [&](const auto& at) -> Prompt {
            using At = std::decay_t<decltype(at)>;
            if constexpr (std::is_same_v<At, stage::Option>) {
                // Text is not accepted here, only keywords and Enter. The default "set" must agree
                // with input(), which moves to the Set stage on Enter.
                return Prompt::make("Enter layout option", Accept{.enter = true})
                    .kw({"Copy", "Delete", "New", "Template", "Rename", "SAveas", "Set", "?"})
                    .with_default("set");
            } else if constexpr (std::is_same_v<At, stage::CopyFrom>) {
                return layout_name_prompt("Enter name of layout to copy", current_layout(session));
            } else if constexpr (std::is_same_v<At, stage::CopyTo>) {
                return layout_name_prompt("Enter layout name for copy",
                                          layout_copy_default(session, at.from));
            } else if constexpr (std::is_same_v<At, stage::Delete>) {
                return layout_name_prompt("Enter name of layout to delete",
                                          current_layout(session));
            } else if constexpr (std::is_same_v<At, stage::New>) {
                return layout_name_prompt("Enter name of new layout", layout_new_default(session));
            } else if constexpr (std::is_same_v<At, stage::RenameFrom>) {
                return layout_name_prompt("Enter layout to rename", current_layout(session));
            } else if constexpr (std::is_same_v<At, stage::RenameTo>) {
                // A rename has no sensible default, so none is shown and input() refuses a bare
                // Enter.
                return layout_name_prompt("Enter new layout name", std::nullopt);
            } else if constexpr (std::is_same_v<At, stage::Set>) {
                return layout_name_prompt("Enter layout to make current",
                                          session.layout_space().value_or("Model"));
            } else {
                return layout_name_prompt("Enter layout name(s) to list", std::string("*"));
            }
        },
        stage);
}

// Picks the next stage and continues, so the following prompt asks for that operation's name.
// Keywords compare in lower case, so "SAveas" arrives as "saveas".
EngineResult<Step> LayoutM::option(Session& session, std::string_view keyword) {
    const std::string k = utf8::ascii_lower(keyword);
    if (k == "copy") {
        stage = stage::CopyFrom{};
    } else if (k == "delete") {
        stage = stage::Delete{};
    } else if (k == "new") {
        stage = stage::New{};
    } else if (k == "rename") {
        stage = stage::RenameFrom{};
    } else if (k == "set") {
        stage = stage::Set{};
    } else if (k == "?") {
        stage = stage::List{};
    } else if (k == "template" || k == "saveas") {
        session.echo(
            UserText("LAYOUT {option} is not available yet.", {{"option", std::string(keyword)}}));
        // Ends the command without an error, since the user has already been told.
        return Step::Done;
    } else {
        // The stage is unchanged, so the option question still stands.
        return fail(EngineError::message(UserText("Invalid option keyword.")));
    }
    return Step::Continue;
}

EngineResult<Step> LayoutM::input(Session& session, Input in) {
    // None here means the answer carried no text; each stage below then falls back to its own
    // default or refuses.
    const std::optional<std::string> text = answer_text(in);

    if (std::holds_alternative<stage::Option>(stage)) {
        if (const auto* k = std::get_if<Input::Keyword>(&in.v)) return option(session, k->text);
        if (std::holds_alternative<Input::Enter>(in.v)) {
            // Enter only chooses Set; it switches nothing yet. A second Enter then answers the
            // name question with the current space.
            stage = stage::Set{};
            return Step::Continue;
        }
        return fail(EngineError::message(UserText("Invalid option keyword.")));
    }

    if (std::holds_alternative<stage::CopyFrom>(stage)) {
        // The source is looked up now, so an unknown name fails while this question is still open
        // and the next stage holds the stored spelling.
        auto found = layout_found(session, "layout.copy", text);
        if (!found) return fail(found.error());
        stage = stage::CopyTo{std::move(*found)};
        return Step::Continue;
    }
    if (std::holds_alternative<stage::RenameFrom>(stage)) {
        auto found = layout_found(session, "layout.rename", text);
        if (!found) return fail(found.error());
        stage = stage::RenameTo{std::move(*found)};
        return Step::Continue;
    }

    // `copy` points into `stage`, so `stage` must not be assigned before the last use of
    // copy->from.
    if (const auto* copy = std::get_if<stage::CopyTo>(&stage)) {
        json args{{"from", copy->from}};
        // Without "to", run_copy numbers the copy itself, such as "Plan (2)" for "Plan".
        if (text) args["to"] = *text;
        auto made = layout_run(session, &run_copy, args);
        if (!made) return fail(layout_step_error(made.error()));
        // The new name comes from the result, because it may have been numbered or trimmed.
        session.echo(UserText("Layout \"{name}\" copied to \"{copy}\".",
                              {{"name", copy->from}, {"copy", layout_result_text(*made, "name")}}));
        return Step::Done;
    }
    if (std::holds_alternative<stage::Delete>(stage)) {
        // In model space a bare Enter therefore deletes the layout of the first tab, which is the
        // default the prompt showed.
        const std::optional<std::string> name = text ? text : current_layout(session);
        if (!name) return fail(needs_layout_name());
        auto deleted = layout_run(session, &run_delete, json{{"name", *name}});
        if (!deleted) return fail(layout_step_error(deleted.error()));
        session.echo(UserText("Layout \"{name}\" deleted.",
                              {{"name", layout_result_text(*deleted, "deleted")}}));
        return Step::Done;
    }
    if (std::holds_alternative<stage::New>(stage)) {
        const json args = text ? json{{"name", *text}} : json::object();
        auto made = layout_run(session, &run_new, args);
        if (!made) return fail(layout_step_error(made.error()));
        return Step::Done;
    }
    if (const auto* rename = std::get_if<stage::RenameTo>(&stage)) {
        // The stage stays, so the new name can still be given.
        if (!text) return fail(needs_layout_name());
        auto renamed =
            layout_run(session, &run_rename, json{{"from", rename->from}, {"to", *text}});
        if (!renamed) return fail(layout_step_error(renamed.error()));
        return Step::Done;
    }
    if (std::holds_alternative<stage::Set>(stage)) {
        // Uses the same fallback as the prompt, so Enter sets the space that is already current.
        const std::string name = text ? *text : session.layout_space().value_or("Model");
        // The switch goes through the command table because layout.set is not among the runners
        // this code calls directly. A missing entry or one without a runner is reported as an
        // unknown command.
        const CommandSpec* set = find_command("layout.set");
        if (set == nullptr || set->run == nullptr)
            return fail(EngineError::unknown_command("layout.set"));
        auto switched = layout_run(session, set->run, json{{"name", name}});
        if (!switched) return fail(layout_step_error(switched.error()));
        return Step::Done;
    }
    // Only the list stage gets this far; no text lists every layout.
    return layout_list(session, text.value_or("*"));
}

} // namespace zendral_engine::cmd::layout::prompts
