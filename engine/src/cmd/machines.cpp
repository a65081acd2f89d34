/*
 * Gathers objects from picks and typed words, then runs a command on them. SelectPhase keeps the
 * growing set and its undo steps, and hands the session the current set after each change.
 * SelectRun owns one phase: begin() either takes a selection made beforehand and runs at once or
 * starts asking, and input() feeds the phase until it reports a finished set. A set obtained
 * either way goes to run(), which calls the command's table row with the handles as JSON.
 * feed_phase() serves a machine that holds its phase in an optional.
 */
#include "zendral_engine/cmd/machines.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "machine_detail.hpp"
#include "session/result_message.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/session/user_text.hpp"

namespace zendral_engine::cmd::machines {

using zendral_model::Handle;

namespace {

using zendral_engine::cmd::detail::echo_found;

using HandleSet = std::unordered_set<Handle>;

HandleSet set_of(const std::vector<Handle>& handles) {
    return HandleSet(handles.begin(), handles.end());
}

Accept select_accept() {
    return Accept{.point = true, .select = true, .enter = true};
}

// The selection already made counts when pick-first is on.
bool takes_pick_first(const Session& session) {
    return session.settings.pickfirst && !session.selection_empty();
}

} // namespace

// With pick-first the phase comes back already done and with its set filled, so a caller tests
// `done` before it prompts; otherwise it starts empty.
SelectPhase SelectPhase::begin(Session& session) {
    SelectPhase phase;
    if (takes_pick_first(session)) {
        phase.picked = session.selection();
        session.remember_selection(phase.picked);
        phase.done = true;
    }
    return phase;
}

Prompt SelectPhase::prompt() const {
    // Remove mode is tested first, so a single-object phase also says "Remove objects" after R.
    const char* message = remove ? "Remove objects" : single ? "Select object" : "Select objects";
    return Prompt::make(message, select_accept());
}

// The phase must hold a value on entry. Nullopt means still selecting, and an empty vector means
// Enter ended it with nothing picked. Either ending empties the optional, so the next selection
// needs a new phase.
std::optional<std::vector<Handle>> feed_phase(std::optional<SelectPhase>& phase, Session& session,
                                              const Input& input) {
    SelectOutcome outcome = phase->feed(session, input);
    if (std::holds_alternative<SelectOutcome::Continue>(outcome.v)) return std::nullopt;
    // The outcome carries its own copy of the handles, so they outlive the phase dropped here.
    phase.reset();
    if (auto* selected = std::get_if<SelectOutcome::Selected>(&outcome.v))
        return std::move(selected->handles);
    return std::vector<Handle>{};
}

SelectOutcome SelectPhase::feed(Session& session, const Input& input) {
    const std::string* word = nullptr;
    if (const auto* k = std::get_if<Input::Keyword>(&input.v)) word = &k->text;
    if (const auto* t = std::get_if<Input::Text>(&input.v)) word = &t->text;
    if (word) {
        const std::string w = zendral_base::utf8::ascii_lower(zendral_base::utf8::trim(*word));
        if (w == "a" || w == "add") {
            remove = false;
        } else if (w == "r" || w == "remove") {
            remove = true;
        } else if (w == "u" || w == "undo") {
            undo(session);
        } else {
            session.echo(UserText("*Invalid selection*"));
        }
        return {SelectOutcome::Continue{}};
    }

    if (const auto* sel = std::get_if<Input::Selection>(&input.v)) {
        const std::vector<Handle>& found = sel->handles;
        // The step records only handles that really enter or leave the set, together with the
        // mode, so undo reverses just that. With A and B picked, adding B and C stores C alone.
        SelectStep step{{}, remove};
        if (remove) {
            const HandleSet gone = set_of(found);
            std::vector<Handle> kept;
            for (Handle h : picked) (gone.contains(h) ? step.handles : kept).push_back(h);
            picked = std::move(kept);
        } else {
            HandleSet in = set_of(picked);
            for (Handle h : found) {
                // insert() fails for a handle picked before and also for one listed twice in this
                // pick, so neither is added again.
                if (!in.insert(h).second) continue;
                picked.push_back(h);
                step.handles.push_back(h);
            }
        }
        // A pick that changed nothing leaves no step, so a later U is not spent on it.
        if (!step.handles.empty()) {
            // At the limit the oldest step is dropped, and the change it recorded can no longer be
            // undone.
            if (history.size() >= kMaxSelectHistory) history.erase(history.begin());
            history.push_back(std::move(step));
        }
        // The first number also counts handles that were already in the set: A and B picked, then
        // B and C, gives "2 found, 3 total".
        echo_found(session, found.size(), picked.size());
        session.set_selection(picked);
        // A single pick ends the phase without Enter; while the set is still empty the prompt
        // stays.
        if (single && !picked.empty()) {
            done = true;
            session.remember_selection(picked);
            return {SelectOutcome::Selected{picked}};
        }
        return {SelectOutcome::Continue{}};
    }

    if (std::holds_alternative<Input::Enter>(input.v)) {
        done = true;
        if (picked.empty()) return {SelectOutcome::Empty{}};
        session.remember_selection(picked);
        return {SelectOutcome::Selected{picked}};
    }

    // Points and deferred snaps mean nothing here; Cancel is the session's.
    return {SelectOutcome::Continue{}};
}

void SelectPhase::undo(Session& session) {
    if (history.empty()) {
        session.echo(UserText("Nothing to undo."));
    } else {
        // Steps are reversed newest first, so the set is as that step left it. Add A and B, remove
        // A, then undo twice: the set goes from B to B, A and then to nothing.
        SelectStep last = std::move(history.back());
        history.pop_back();
        if (last.removed) {
            // Back at the end of the set, not where they stood before.
            picked.insert(picked.end(), last.handles.begin(), last.handles.end());
        } else {
            const HandleSet added = set_of(last.handles);
            std::erase_if(picked, [&](Handle h) { return added.contains(h); });
        }
    }
    session.echo(UserText("{total} total", {{"total", std::to_string(picked.size())}}));
    session.set_selection(picked);
}

SelectRun::SelectRun(std::string command_name, std::string reported_name,
                     std::optional<std::string> prompt_text)
    : command(std::move(command_name)), reported(std::move(reported_name)),
      own_prompt(std::move(prompt_text)) {}

Prompt SelectRun::prompt(const Session&) {
    if (own_prompt && !phase.remove) return Prompt::make(*own_prompt, select_accept());
    return phase.prompt();
}

EngineResult<Step> SelectRun::begin(Session& session) {
    if (takes_pick_first(session)) {
        phase = SelectPhase::begin(session);
        // The selection stays as the command leaves it.
        auto ran = run(command, session, phase.picked);
        if (!ran) refused();
        return ran;
    }
    start_selecting();
    return Step::Continue;
}

void SelectRun::start_selecting() {
    phase = SelectPhase{};
    phase.single = own_prompt.has_value();
}

void SelectRun::refused() {
    // A machine that asks for one object starts over: keeping the refused
    // object would send it again with every later pick, so the command could
    // never succeed. Several objects stay selected, to be corrected with
    // Remove or run again with Enter.
    if (own_prompt) start_selecting();
}

EngineResult<Step> SelectRun::input(Session& session, Input in) {
    SelectOutcome outcome = phase.feed(session, in);
    if (std::holds_alternative<SelectOutcome::Continue>(outcome.v)) return Step::Continue;
    // Enter on an empty set finishes without running the command.
    if (std::holds_alternative<SelectOutcome::Empty>(outcome.v)) return Step::Done;
    auto ran = run(command, session, std::get<SelectOutcome::Selected>(outcome.v).handles);
    if (!ran) {
        refused();
        return ran;
    }
    // Reached only on success; after a refusal the selection is not cleared here.
    session.set_selection({});
    return ran;
}

EngineResult<Step> SelectRun::run(std::string_view command, Session& session,
                                  const std::vector<Handle>& handles) {
    const CommandSpec* spec = session.find_spec(command);
    if (!spec) return zendral_base::fail(EngineError::unknown_command(std::string(command)));
    // A session row may come without a runner; calling it would crash.
    if (!spec->run)
        return zendral_base::fail(
            EngineError::unavailable(std::string(spec->name), UserText("not available yet")));

    // Handles travel as hex strings, as in {"handles": ["1A3", "1A4"]}.
    nlohmann::json list = nlohmann::json::array();
    for (Handle h : handles) list.push_back(h.hex());
    const nlohmann::json args = {{"handles", std::move(list)}};

    auto result = spec->run(session, args);
    if (!result) return zendral_base::fail(result.error());
    // An empty sentence still leaves its line, which echo_message gives none.
    const nlohmann::json& value = result->get();
    // A result that is not an object counts as having no message; end() stands for both cases and
    // is ruled out before the text is read.
    const auto message = value.is_object() ? value.find("message") : value.end();
    if (message != value.end() && message->is_string() && message->get_ref<const std::string&>().empty())
        session.echo(std::string());
    else
        echo_message(session, value);
    return Step::Done;
}

} // namespace zendral_engine::cmd::machines
