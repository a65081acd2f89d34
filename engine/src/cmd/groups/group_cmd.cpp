// GROUP: the JSON runner and the typed dialogue that gathers objects, with a
// name and a description typed on the way.
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "../machine_detail.hpp"
#include "cmd/groups/commands.hpp"
#include "cmd/groups/groups.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::groups {

namespace utf8 = zendral_base::utf8;
using nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Handle;

namespace {

using zendral_engine::cmd::detail::drawing_of;
using zendral_engine::cmd::detail::is_enter;

// The words of a typed or picked keyword answer; null for anything else.
const std::string* group_word(const Input& in) {
    // Typed text counts as well as a picked keyword, so that GroupM::input() can match a typed
    // "Name" against the prompt's keywords. The pointer looks into `in` and is valid only as long
    // as it.
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) return &k->text;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) return &t->text;
    return nullptr;
}

} // namespace

// Creates the group in one call, with the session's selection passed to targets() beside the
// arguments. The name may be left out; the result then shows the one create() settled on.
EngineResult<JsonValue> run_group(Session& session, const json& args) {
    auto objects = targets(args, session.selection());
    if (!objects) return fail(objects.error());
    const std::optional<std::string_view> name = str_param(args, "name");
    const std::optional<std::string_view> description = str_param(args, "description");
    // Groups are selectable unless the arguments say otherwise; the typed dialogue passes true
    // each time.
    const bool selectable = bool_or(args, "selectable", true);

    auto made = create(session, name, description, selectable, *objects);
    if (!made) return fail(made.error());
    // The count is read back from the stored group, found by the name create() returned, so it
    // tells what the group holds rather than how many objects were asked for.
    std::size_t members = 0;
    for (const zendral_model::Group& g : drawing_of(session)->groups)
        if (g.name == *made) {
            members = g.members.size();
            break;
        }
    return JsonValue(json{{"name", *made}, {"members", members}});
}

// --- The typed GROUP ---

EngineResult<Step> GroupM::begin(Session& session) {
    if (session.settings.pickfirst && !session.selection_empty()) {
        // A separate vector, so the handles do not depend on the session's selection while the
        // group is made.
        std::vector<Handle> chosen = session.selection();
        session.remember_selection(chosen);
        // Made as at the end of the dialogue (no name, no description yet),
        // but the selection stays.
        finish(session, chosen);
        return Step::Done;
    }
    select = machines::SelectPhase{};
    return Step::Continue;
}

Prompt GroupM::prompt(const Session&) {
    switch (stage) {
    case Stage::Naming:
        return Prompt::make("Enter a group name", Accept{.text = true, .enter = true}).kw({"?"});
    case Stage::Describing:
        return Prompt::make("Enter group description", Accept{.text = true, .enter = true});
    case Stage::Selecting:
        break;
    }
    // The keywords are offered only while objects are being added to the pick; in remove mode the
    // phase's own prompt stands alone. input() keeps to the same condition.
    Prompt p = select.prompt();
    if (!select.remove) p = std::move(p).kw({"Name", "Description"});
    return p;
}

EngineResult<Step> GroupM::input(Session& session, Input in) {
    const std::string* word = group_word(in);
    switch (stage) {
    case Stage::Selecting: {
        // Keywords are looked for before the phase sees the input. A word that matches neither
        // falls through to select.feed(). Going to Naming or Describing does not reset `select`,
        // so objects picked so far are still there on return.
        if (word && !select.remove) {
            const std::optional<std::string> kw = prompt(session).match_keyword(utf8::trim(*word));
            if (kw == "Name") {
                stage = Stage::Naming;
                return Step::Continue;
            }
            if (kw == "Description") {
                stage = Stage::Describing;
                return Step::Continue;
            }
        }
        const machines::SelectOutcome outcome = select.feed(session, in);
        if (std::holds_alternative<machines::SelectOutcome::Continue>(outcome.v))
            return Step::Continue;
        // Ending with nothing picked makes no group, even if a name or description was typed.
        if (std::holds_alternative<machines::SelectOutcome::Empty>(outcome.v)) return Step::Done;
        finish(session, std::get<machines::SelectOutcome::Selected>(outcome.v).handles);
        // Runs whether finish() made the group or echoed an error. The path through begin() has no
        // such line, which is how its selection stays.
        session.set_selection({});
        return Step::Done;
    }
    case Stage::Naming: {
        // Enter goes back to selecting and leaves `group_name` as it was, so a name given earlier
        // still holds.
        if (is_enter(in)) {
            stage = Stage::Selecting;
            return Step::Continue;
        }
        if (!word) return Step::Continue;
        const std::string typed(utf8::trim(*word));
        if (typed == "?") {
            auto listed = echo_list(session);
            if (!listed) return fail(listed.error());
            return Step::Continue;
        }
        if (!valid_name(typed)) {
            session.echo(UserText("\"{name}\" is not a valid group name.", {{"name", typed}}));
            return Step::Continue;
        }
        // Looked up now, so that a taken name is refused while the user can still type another;
        // finish() can only echo the error and end.
        const Drawing* d = drawing_of(session);
        if (!d) return fail(EngineError::no_document());
        if (find(*d, typed)) {
            session.echo(UserText("A group named \"{name}\" already exists.", {{"name", typed}}));
            return Step::Continue;
        }
        group_name = typed;
        stage = Stage::Selecting;
        return Step::Continue;
    }
    case Stage::Describing:
        if (is_enter(in)) {
            // Unlike Enter at the name prompt, this drops a description typed earlier.
            description.clear();
        } else if (word) {
            description = std::string(utf8::trim(*word));
        } else {
            return Step::Continue;
        }
        stage = Stage::Selecting;
        return Step::Continue;
    }
    return Step::Continue;
}

// Both ways of ending the dialogue come through here. Nothing is returned: a failure is echoed,
// and the callers end the command either way.
void GroupM::finish(Session& session, const std::vector<Handle>& handles) {
    auto made = create(session, group_name, description, true, handles);
    if (!made) {
        session.echo_text(made.error());
        return;
    }
    const std::string count = std::to_string(handles.size());
    // A leading '*' marks an unnamed group, the same test run_list() uses for its "unnamed" field.
    // The test for empty comes first because front() must not be called on an empty string.
    if (!made->empty() && made->front() == '*') {
        session.echo(UserText("Unnamed group {name} created with {n} object(s).",
                              {{"name", *made}, {"n", count}}));
    } else {
        session.echo(UserText("Group \"{name}\" created with {n} object(s).",
                              {{"name", *made}, {"n", count}}));
    }
}

EngineResult<std::unique_ptr<Interactive>> start_group(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<GroupM>());
}

} // namespace zendral_engine::cmd::groups
