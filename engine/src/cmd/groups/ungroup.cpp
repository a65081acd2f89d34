// UNGROUP: groups dissolved by name or by the objects they hold; the objects
// stay in the drawing.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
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

// Single-line JSON for error messages. The `replace` handler puts a substitute character where a
// text holds invalid UTF-8; the default handler would throw while the error is being built.
std::string ungroup_compact(const json& v) {
    return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Ascending, without repeats.
void sort_unique(std::vector<std::size_t>& indices) {
    std::sort(indices.begin(), indices.end());
    // `std::unique` drops only neighbouring repeats, so the sort has to come first: 4, 1, 4
    // becomes 1, 4, 4 and then 1, 4.
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
}

// The indices of every group holding any of the objects, ascending: what
// `groups_of` gives for each object, gathered in one pass over the groups
// with the objects hashed, so that many objects and large groups stay linear.
std::vector<std::size_t> holding_any(const Drawing& d, const std::vector<Handle>& handles) {
    const std::unordered_set<Handle> wanted(handles.begin(), handles.end());
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < d.groups.size(); ++i) {
        const std::vector<Handle>& m = d.groups[i].members;
        // A group is pushed once however many of the objects it holds, and the loop runs upwards,
        // so the result needs no `sort_unique`. With no handles nothing matches and the result is
        // empty.
        if (std::any_of(m.begin(), m.end(), [&](Handle h) { return wanted.contains(h); }))
            out.push_back(i);
    }
    return out;
}

// The group names a `name` argument gives: an array of texts, or one text of
// comma-separated names; each trimmed, empty pieces of the text dropped.
EngineResult<std::vector<std::string>> names_at(const json& value) {
    std::vector<std::string> names;
    if (value.is_array()) {
        // Elements past `kMaxNameArgs` are neither read nor checked. Among those read, one that is
        // not a text fails the whole argument.
        const std::size_t n = std::min(value.size(), kMaxNameArgs);
        for (std::size_t i = 0; i < n; ++i) {
            if (!value[i].is_string()) return fail(bad("ungroup", "`name` must hold group names"));
            names.emplace_back(utf8::trim(value[i].get_ref<const std::string&>()));
        }
        return names;
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        std::size_t start = 0;
        // `<=` admits one last round with `start` at the end of the text, which is still a valid
        // `substr` position. For "A, B," the pieces are "A", "B" and, from start 5, an empty one
        // that is dropped; `start` then becomes 6 and the loop ends.
        while (start <= text.size()) {
            std::size_t comma = text.find(',', start);
            if (comma == std::string::npos) comma = text.size();
            const std::string_view piece =
                utf8::trim(std::string_view(text).substr(start, comma - start));
            if (!piece.empty()) names.emplace_back(piece);
            start = comma + 1;
        }
        return names;
    }
    return fail(bad("ungroup", "`name` must be a group name or an array of names, got " +
                                   ungroup_compact(value)));
}

} // namespace

// Works in two stages: everything asked for is first turned into group indices, then a single
// `ungroup` call dissolves them. An unknown name therefore fails before any group is touched, even
// when the names before it were found.
EngineResult<JsonValue> run_ungroup(Session& session, const json& args) {
    const Drawing* d = drawing_of(session);
    if (!d) return fail(EngineError::no_document());

    // Positions in `d->groups`, meaningful only while that list stays unchanged, so nothing may
    // alter the groups between here and `ungroup`.
    std::vector<std::size_t> indices;
    const json* name = member(args, "name");
    // A null `name` counts as absent and falls through to the objects.
    if (name && !name->is_null()) {
        auto names = names_at(*name);
        if (!names) return fail(names.error());
        // The first group of each name, by its upper-case form: many names
        // against many groups stay linear.
        std::unordered_map<std::string, std::size_t> first;
        // `try_emplace` leaves an existing key alone, so the lowest index wins: with "Door" at 0
        // and "DOOR" at 1, the name "door" gives 0.
        if (!names->empty())
            for (std::size_t i = 0; i < d->groups.size(); ++i)
                first.try_emplace(utf8::ascii_upper(d->groups[i].name), i);
        for (const std::string& n : *names) {
            const auto it = first.find(utf8::ascii_upper(n));
            if (it == first.end())
                return fail(bad("ungroup",
                                UserText("no group named \"{name}\"", {{"name", std::string(n)}})));
            indices.push_back(it->second);
        }
        // "A,a" finds the same group twice, and names may come in any order. The other branch
        // needs no such step, as `holding_any` already gives ascending, distinct indices.
        sort_unique(indices);
    } else {
        auto objects = targets(args, session.selection());
        if (!objects) return fail(objects.error());
        indices = holding_any(*d, *objects);
    }
    if (indices.empty()) return fail(bad("ungroup", UserText("the objects are not in a group")));

    auto removed = ungroup(session, indices);
    if (!removed) return fail(removed.error());
    return JsonValue(json{{"ungrouped", *removed}});
}

// --- The typed UNGROUP ---

EngineResult<Step> UngroupM::begin(Session& session) {
    // Objects selected beforehand can finish the command without a prompt, and every group holding
    // any of them is dissolved, whereas a later pick gives one group at most.
    if (!session.settings.pickfirst || session.selection_empty()) return Step::Continue;
    const Drawing* d = drawing_of(session);
    if (!d) return fail(EngineError::no_document());
    std::vector<std::size_t> indices = holding_any(*d, session.selection());
    // Objects in no group stay selected, and a pick is asked for.
    if (indices.empty()) return Step::Continue;
    // Cleared only after `holding_any` has read the selection.
    session.set_selection({});
    return done(session, indices);
}

// `naming` decides which input is asked for; `input` branches on the same flag, so the two must
// stay in step.
Prompt UngroupM::prompt(const Session&) {
    if (naming)
        return Prompt::make("Enter a group name", Accept{.text = true, .enter = true}).kw({"?"});
    return Prompt::make("Select group", Accept{.point = true, .select = true, .enter = true})
        .kw({"Name"});
}

EngineResult<Step> UngroupM::input(Session& session, Input in) {
    if (is_enter(in)) return Step::Done;
    // Points into `in`, which is held by value and outlives its use here. The variant holds one
    // alternative, so at most one of the two lines sets it.
    const std::string* word = nullptr;
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) word = &k->text;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) word = &t->text;

    if (!naming) {
        // `naming` is still false here, so `prompt` gives the selection prompt and the word is
        // matched against its keywords.
        if (word && prompt(session).match_keyword(utf8::trim(*word)) == "Name") {
            naming = true;
            return Step::Continue;
        }
        const auto* picked = std::get_if<Input::Selection>(&in.v);
        if (!picked) return Step::Continue;
        const Drawing* d = drawing_of(session);
        if (!d) return fail(EngineError::no_document());
        // The selection is dropped whether or not the pick leads to a group.
        session.set_selection({});
        std::optional<std::size_t> group = picked_group(d->groups, picked->handles);
        if (!group) {
            if (picked->handles.empty())
                session.echo(UserText("0 found"));
            else
                session.echo(UserText("The object is not a member of any group."));
            return Step::Continue;
        }
        return done(session, {*group});
    }

    // While a name is asked for, picks are ignored and the prompt stays.
    if (!word) return Step::Continue;
    const std::string typed(utf8::trim(*word));
    if (typed == "?") {
        auto listed = echo_list(session);
        if (!listed) return fail(listed.error());
        return Step::Continue;
    }
    const Drawing* d = drawing_of(session);
    if (!d) return fail(EngineError::no_document());
    if (std::optional<std::size_t> i = find(*d, typed)) return done(session, {*i});
    // An unknown name is echoed instead of failing as in `run_ungroup`; `naming` stays set, so
    // another name can be typed.
    session.echo(UserText("No group named \"{name}\".", {{"name", typed}}));
    return Step::Continue;
}

// The common end of all three typed routes: prior selection, pick and name. The echo comes after
// `ungroup` has succeeded, using the names it returns.
EngineResult<Step> UngroupM::done(Session& session, const std::vector<std::size_t>& indices) {
    auto removed = ungroup(session, indices);
    if (!removed) return fail(removed.error());
    for (const std::string& n : *removed)
        session.echo(UserText("Group {name} ungrouped.", {{"name", n}}));
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_ungroup(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<UngroupM>());
}

} // namespace zendral_engine::cmd::groups
