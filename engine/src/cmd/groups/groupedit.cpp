// GROUPEDIT: objects added to a group or removed from it, the group renamed;
// and the JSON listing of every group.
#include <optional>
#include <string>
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
using zendral_model::Group;
using zendral_model::Handle;

namespace {

using zendral_engine::cmd::detail::drawing_of;
using zendral_engine::cmd::detail::is_enter;

std::string quoted_name(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

// The name typed at a naming prompt, trimmed; none for input that is not
// text, or once a "?" has listed the groups and the prompt asks again.
EngineResult<std::optional<std::string>> typed_name(Session& session, const std::string* word) {
    // The result has two layers: a failed outer one means the listing failed, while an empty inner
    // one means the prompt should simply ask again. Blank text is neither; it comes back as an
    // empty name.
    if (!word) return std::optional<std::string>{};
    std::string typed(utf8::trim(*word));
    if (typed == "?") {
        auto listed = echo_list(session);
        if (!listed) return fail(listed.error());
        return std::optional<std::string>{};
    }
    return std::optional<std::string>(std::move(typed));
}

} // namespace

// Applies up to three changes to one group in a fixed order: add, remove, rename. Each list and
// the new name are read and tested first, so a bad argument is reported with the group still
// untouched.
EngineResult<JsonValue> run_groupedit(Session& session, const json& args) {
    // Every check comes before the first change.
    const std::optional<std::string_view> name = str_param(args, "name");
    if (!name) return fail(bad("groupedit", "`name` is required"));
    const Drawing* d = drawing_of(session);
    if (!d) return fail(EngineError::no_document());
    // This index serves all three changes. It holds until the group itself is deleted, which is
    // why that case returns before the rename.
    const std::optional<std::size_t> found = find(*d, *name);
    if (!found)
        return fail(bad("groupedit", UserText("no group named {name}",
                                              {{"name", std::string(quoted_name(*name))}})));

    auto add = handles_at(args, "add");
    if (!add) return fail(add.error());
    auto remove = handles_at(args, "remove");
    if (!remove) return fail(remove.error());
    // Only handles to be added must name existing objects; those to be removed are passed on
    // without this test.
    for (Handle h : *add)
        if (!exists(*d, h))
            return fail(bad("groupedit", "`add`: no object with handle " + h.hex()));

    std::optional<std::string> new_name;
    if (const std::optional<std::string_view> r = str_param(args, "rename")) {
        const std::string_view trimmed = utf8::trim(*r);
        const std::optional<std::size_t> holder = find(*d, trimmed);
        // The name may already belong to this very group, so "renaming" it to its present name is
        // no error. A name held by another group is refused.
        if (!valid_name(trimmed) || (holder && *holder != *found))
            return fail(
                bad("groupedit",
                    UserText("{name} is not a valid new group name, or a group of that name exists",
                             {{"name", std::string(quoted_name(trimmed))}})));
        new_name = std::string(trimmed);
    }

    // Adding goes first, so that swapping the whole membership works: a group of A with add B and
    // remove A ends as B. The other way round it would be empty after the first step and be
    // deleted. A handle in both lists ends up outside the group.
    auto added = add_members(session, *found, *add);
    if (!added) return fail(added.error());
    auto removed = remove_members(session, *found, *remove);
    if (!removed) return fail(removed.error());
    // The group is gone, so `*found` no longer stands for it and a requested rename is dropped.
    // The name returned is the one the caller gave.
    if (removed->deleted)
        return JsonValue(json{{"name", std::string(*name)}, {"members", 0}, {"deleted", true}});
    if (new_name) {
        auto renamed = rename(session, *found, *new_name);
        if (!renamed) return fail(renamed.error());
    }

    // Fetched again after the changes instead of reusing `d`, which was taken before them.
    const Drawing* now = drawing_of(session);
    if (*found >= now->groups.size()) return fail(bad("groupedit", UserText("no such group")));
    const Group& g = now->groups[*found];
    return JsonValue(json{{"name", g.name}, {"members", g.members.size()}});
}

// Gives the groups in the order the drawing stores them; a drawing without groups gives an empty
// array.
EngineResult<JsonValue> run_list(Session& session, const json&) {
    const Drawing* d = drawing_of(session);
    if (!d) return fail(EngineError::no_document());
    json groups = json::array();
    for (const Group& g : d->groups) {
        // Handles whose object no longer exists are left out, so this list can be shorter than the
        // group's stored member list.
        json members = json::array();
        for (Handle h : g.members)
            if (exists(*d, h)) members.push_back(h.hex());
        // "unnamed" is true for a name that starts with '*'. The test for empty guards front(),
        // which needs at least one character.
        groups.push_back(json{{"name", g.name},
                              {"description", g.description},
                              {"selectable", g.selectable},
                              {"unnamed", !g.name.empty() && g.name.front() == '*'},
                              {"members", std::move(members)}});
    }
    return JsonValue(json{{"groups", std::move(groups)}});
}

// --- The typed GROUPEDIT ---

Prompt GroupEditM::prompt(const Session&) {
    switch (stage) {
    case Stage::Picking:
        return Prompt::make("Select group", Accept{.point = true, .select = true, .enter = true})
            .kw({"Name"});
    case Stage::Naming:
        return Prompt::make("Enter a group name", Accept{.text = true, .enter = true}).kw({"?"});
    case Stage::Choosing:
        // Text is taken so that a word that is no option gets its own answer.
        return Prompt::make("Enter an option", Accept{.text = true, .enter = true})
            .kw({"Add objects", "Remove objects", "REName"});
    // The wording is replaced only while objects are being added to the pick. When the phase is in
    // its own remove mode, its message stays, here and in Removing below.
    case Stage::Adding: {
        Prompt p = select.prompt();
        if (!select.remove) p.message = "Select objects to add to the group";
        return p;
    }
    case Stage::Removing: {
        Prompt p = select.prompt();
        if (!select.remove) p.message = "Select objects to remove from the group";
        return p;
    }
    // The present name is shown as the default, which fits input(): Enter ends the command and the
    // name stays.
    case Stage::Renaming:
        return Prompt::make("Enter a new name for the group", Accept{.text = true, .enter = true})
            .kw({"?"})
            .with_default(group);
    }
    return Prompt::make("Select group", Accept{.enter = true});
}

// Both ways of finding a group, picking and naming, end here. The name is stored rather than the
// index, and index() finds the group again when a change is due. With no drawing or an index out
// of range the name is left empty.
void GroupEditM::chosen(const Session& session, std::size_t index) {
    const Drawing* d = drawing_of(session);
    group = d && index < d->groups.size() ? d->groups[index].name : std::string();
    stage = Stage::Choosing;
}

// Looks the remembered name up afresh and fails if no group carries it now.
EngineResult<std::size_t> GroupEditM::index(const Session& session) const {
    const Drawing* d = drawing_of(session);
    if (!d) return fail(EngineError::no_document());
    if (std::optional<std::size_t> i = find(*d, group)) return *i;
    return fail(bad("groupedit", UserText("no group named {name}",
                                          {{"name", std::string(quoted_name(group))}})));
}

EngineResult<Step> GroupEditM::input(Session& session, Input in) {
    const std::string* word = nullptr;
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) word = &k->text;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) word = &t->text;
    // Matched against the prompt of the present stage, so this must run before `stage` changes.
    // With no match `kw` is empty and compares unequal to every keyword below.
    const std::optional<std::string> kw =
        word ? prompt(session).match_keyword(utf8::trim(*word)) : std::nullopt;

    switch (stage) {
    case Stage::Picking: {
        if (is_enter(in)) return Step::Done;
        if (kw == "Name") {
            stage = Stage::Naming;
            return Step::Continue;
        }
        // Anything that is neither Enter, "Name" nor a selection, a bare point for one, asks
        // again.
        const auto* picked = std::get_if<Input::Selection>(&in.v);
        if (!picked) return Step::Continue;
        const Drawing* d = drawing_of(session);
        if (!d) return fail(EngineError::no_document());
        // Cleared before the lookup, so the pick does not stay selected whether or not it leads to
        // a group. The handles used next belong to the input, not to the session.
        session.set_selection({});
        const std::optional<std::size_t> g = picked_group(d->groups, picked->handles);
        if (!g) {
            // Tells a pick that caught nothing from one whose objects belong to no group. Both
            // leave the stage as it is.
            if (picked->handles.empty())
                session.echo(UserText("0 found"));
            else
                session.echo(UserText("The object is not a member of any group."));
            return Step::Continue;
        }
        chosen(session, *g);
        return Step::Continue;
    }
    case Stage::Naming: {
        if (is_enter(in)) return Step::Done;
        auto name = typed_name(session, word);
        if (!name) return fail(name.error());
        if (!*name) return Step::Continue;
        const std::string& typed = **name;
        const Drawing* d = drawing_of(session);
        if (!d) return fail(EngineError::no_document());
        // An unknown name is echoed and asked for again; only a found one moves on to the options.
        if (std::optional<std::size_t> i = find(*d, typed)) {
            chosen(session, *i);
            return Step::Continue;
        }
        session.echo(UserText("No group named \"{name}\".", {{"name", typed}}));
        return Step::Continue;
    }
    case Stage::Choosing:
        if (is_enter(in)) return Step::Done;
        // The comparison uses the full spelling from the prompt. Both options share one selecting
        // phase, started afresh here, and `stage` is what later tells them apart.
        if (kw == "Add objects" || kw == "Remove objects") {
            stage = *kw == "Add objects" ? Stage::Adding : Stage::Removing;
            select = machines::SelectPhase{};
            return Step::Continue;
        }
        if (kw == "REName") {
            stage = Stage::Renaming;
            return Step::Continue;
        }
        // Every word that is no option ends up here, and the option prompt comes back.
        session.echo(UserText("Invalid option."));
        return Step::Continue;
    case Stage::Adding:
    case Stage::Removing: {
        const machines::SelectOutcome outcome = select.feed(session, in);
        if (std::holds_alternative<machines::SelectOutcome::Continue>(outcome.v))
            return Step::Continue;
        if (std::holds_alternative<machines::SelectOutcome::Empty>(outcome.v)) return Step::Done;
        const std::vector<Handle> handles =
            std::get<machines::SelectOutcome::Selected>(outcome.v).handles;
        // Cleared before the group is looked up, so a failure below leaves nothing selected.
        // `handles` is a copy and is not affected.
        session.set_selection({});
        auto at = index(session);
        if (!at) return fail(at.error());
        if (stage == Stage::Adding) {
            auto added = add_members(session, *at, handles);
            if (!added) return fail(added.error());
            session.echo(UserText("{n} object(s) added to group {name}.",
                                  {{"n", std::to_string(*added)}, {"name", group}}));
            return Step::Done;
        }
        auto removed = remove_members(session, *at, handles);
        if (!removed) return fail(removed.error());
        // Removing the last member deletes the group; its name can still be shown because `group`
        // holds its own copy.
        if (removed->deleted) {
            session.echo(
                UserText("Group {name} has no objects left and was deleted.", {{"name", group}}));
        } else {
            session.echo(UserText("{n} object(s) removed from group {name}.",
                                  {{"n", std::to_string(removed->removed)}, {"name", group}}));
        }
        return Step::Done;
    }
    case Stage::Renaming: {
        if (is_enter(in)) return Step::Done;
        auto name = typed_name(session, word);
        if (!name) return fail(name.error());
        if (!*name) return Step::Continue;
        const std::string& typed = **name;
        auto at = index(session);
        if (!at) return fail(at.error());
        auto renamed = rename(session, *at, typed);
        // A refused name is echoed and the prompt asks again, whereas a failed add or remove
        // passes its error out.
        if (!renamed) {
            session.echo_text(renamed.error());
            return Step::Continue;
        }
        // `group` still holds the old name at this point, so the message can give both.
        session.echo(UserText("Group {name} renamed to {new_name}.",
                              {{"name", group}, {"new_name", typed}}));
        return Step::Done;
    }
    }
    return Step::Continue;
}

EngineResult<std::unique_ptr<Interactive>> start_groupedit(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<GroupEditM>());
}

} // namespace zendral_engine::cmd::groups
