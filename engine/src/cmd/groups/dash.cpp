// -GROUP with JSON arguments: the option dispatch, the name lookup, the
// position arguments, the move of members within a group and the name
// patterns of the listing.
#include "cmd/groups/dash.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "../machine_detail.hpp"
#include "cmd/groups/groups.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/edit/qselect.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::groups::dash {

namespace utf8 = zendral_base::utf8;
using json = nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Group;
using zendral_model::Handle;

namespace {

// Handed to bad for the errors raised in this file; errors coming back from create, add_members,
// remove_members, ungroup and rename are passed on as they are.
constexpr std::string_view kCommand = "-group";

using zendral_engine::cmd::detail::drawing_of;

// Starting from an explicit array makes an empty list come out as [] and not as null.
json hex_list(const std::vector<Handle>& handles) {
    json out = json::array();
    for (Handle h : handles) out.push_back(h.hex());
    return out;
}

// Only reads the drawing, so it never asks for doc_mut. Groups come out in the order the drawing
// stores them.
EngineResult<JsonValue> listing(const Session& session, const json& args) {
    const Drawing* d = drawing_of(session);
    if (d == nullptr) return fail(EngineError::no_document());
    const auto text = str_param(args, "name");
    // Without a name the pattern is "*", which lists every group. A text with nothing but commas
    // gives no patterns at all, and matching then lists everything too.
    const std::vector<std::string> wanted = patterns(text ? *text : std::string_view("*"));
    json groups = json::array();
    for (const Group& g : d->groups) {
        if (!matching(wanted, g.name)) continue;
        json one = json::object();
        one["name"] = g.name;
        one["description"] = g.description;
        one["selectable"] = g.selectable;
        one["members"] = hex_list(g.members);
        groups.push_back(std::move(one));
    }
    json out = json::object();
    out["groups"] = std::move(groups);
    return JsonValue(std::move(out));
}

// The name in the answer is the one create returns, not the argument, which may be absent. A
// missing `selectable` makes the group selectable.
EngineResult<JsonValue> creating(Session& session, const json& args) {
    auto handles = targets(args, session.selection());
    if (!handles) return fail(handles.error());
    const auto name = str_param(args, "name");
    const auto description = str_param(args, "description");
    auto made = create(session, name, description, bool_or(args, "selectable", true), *handles);
    if (!made) return fail(made.error());
    json out = json::object();
    out["name"] = std::move(*made);
    return JsonValue(std::move(out));
}

// Checks all arguments before reorder touches the group. `from` and `to` have no default, so an
// absent or null one is an error, while an absent `count` moves one member.
EngineResult<JsonValue> ordering(Session& session, const json& args) {
    auto index = named(session, args);
    if (!index) return fail(index.error());
    auto from = usize_param(args, "from");
    if (!from) return fail(from.error());
    if (!*from) return fail(bad(kCommand, "`from` is required"));
    auto to = usize_param(args, "to");
    if (!to) return fail(to.error());
    if (!*to) return fail(bad(kCommand, "`to` is required"));
    auto count = usize_param(args, "count");
    if (!count) return fail(count.error());
    // The double star first unwraps the result and then the optional inside it; both were checked
    // above.
    if (auto moved = reorder(session, *index, **from, **to, count->value_or(1)); !moved)
        return fail(moved.error());
    // Looked up only after the move, so the answer shows the new order. The drawing needs no null
    // check here, because reorder fails when there is none.
    const Group& g = drawing_of(session)->groups[*index];
    json out = json::object();
    out["name"] = g.name;
    out["members"] = hex_list(g.members);
    return JsonValue(std::move(out));
}

// Serves both "add" and "remove". The group and the objects are resolved first, so a bad name or
// handle fails before any change.
EngineResult<JsonValue> adding(Session& session, const json& args, bool add) {
    auto index = named(session, args);
    if (!index) return fail(index.error());
    auto handles = targets(args, session.selection());
    if (!handles) return fail(handles.error());
    json out = json::object();
    if (add) {
        auto added = add_members(session, *index, *handles);
        if (!added) return fail(added.error());
        out["added"] = *added;
    } else {
        // Removing members can delete the group itself, so the index is not used again after this
        // call and the answer carries `deleted`.
        auto removed = remove_members(session, *index, *handles);
        if (!removed) return fail(removed.error());
        out["removed"] = removed->removed;
        out["deleted"] = removed->deleted;
    }
    return JsonValue(std::move(out));
}

EngineResult<JsonValue> exploding(Session& session, const json& args) {
    auto index = named(session, args);
    if (!index) return fail(index.error());
    // ungroup takes a list of indices, so the single one is wrapped in an array. The index no
    // longer names this group once the call succeeds.
    const std::size_t chosen[] = {*index};
    auto names = ungroup(session, chosen);
    if (!names) return fail(names.error());
    json out = json::object();
    out["ungrouped"] = *names;
    return JsonValue(std::move(out));
}

EngineResult<JsonValue> renaming(Session& session, const json& args) {
    auto index = named(session, args);
    if (!index) return fail(index.error());
    const auto new_name = str_param(args, "newName");
    if (!new_name) return fail(bad(kCommand, "`newName` is required"));
    if (auto done = rename(session, *index, *new_name); !done) return fail(done.error());
    json out = json::object();
    // Outer white space is left out of the answer: " Door " is reported as "Door".
    out["name"] = std::string(utf8::trim(*new_name));
    return JsonValue(std::move(out));
}

// Without a `selectable` argument the flag is toggled: a selectable group gets false, and a second
// such call gives true again. With the argument, the given value is set.
EngineResult<JsonValue> flag(Session& session, const json& args) {
    auto index = named(session, args);
    if (!index) return fail(index.error());
    const Drawing* d = drawing_of(session);
    if (d == nullptr) return fail(EngineError::no_document());
    const bool now = d->groups[*index].selectable;
    const bool wanted = bool_or(args, "selectable", !now);
    // Setting the flag it already has is no change to record.
    if (wanted != now) {
        // Write access is asked for only here, once a real change is certain.
        auto w = session.doc_mut();
        if (!w) return fail(w.error());
        (*w)->groups[*index].selectable = wanted;
    }
    json out = json::object();
    out["selectable"] = wanted;
    return JsonValue(std::move(out));
}

} // namespace

std::vector<std::string> patterns(std::string_view text) {
    return comma_pieces(text, kMaxPatterns);
}

bool matching(const std::vector<std::string>& patterns, std::string_view name) {
    // No patterns means no filter, not an empty listing.
    if (patterns.empty()) return true;
    for (const std::string& p : patterns)
        if (qselect::wildcard(p, name)) return true;
    return false;
}

// Only an absent or non-text option falls back to "create"; an empty text is an unknown option. "
// Order " is accepted as "order".
EngineResult<JsonValue> run(Session& session, const json& args) {
    const auto given = str_param(args, "option");
    const std::string option = utf8::ascii_lower(utf8::trim(given ? *given : "create"));
    if (option == "create") return creating(session, args);
    if (option == "?" || option == "list") return listing(session, args);
    if (option == "order") return ordering(session, args);
    if (option == "add") return adding(session, args, true);
    if (option == "remove") return adding(session, args, false);
    if (option == "explode") return exploding(session, args);
    if (option == "rename") return renaming(session, args);
    if (option == "selectable") return flag(session, args);
    return fail(
        bad(kCommand, UserText("unknown option `{option}`", {{"option", std::string(option)}})));
}

// A missing name is reported before a missing drawing. The index is a position in the drawing's
// group list and holds only until groups are added or removed.
EngineResult<std::size_t> named(Session& session, const json& args) {
    const auto name = str_param(args, "name");
    if (!name) return fail(bad(kCommand, "`name` is required"));
    const Drawing* d = drawing_of(session);
    if (d == nullptr) return fail(EngineError::no_document());
    if (auto index = find(*d, *name)) return *index;
    return fail(bad(kCommand, UserText("no group named \"{name}\"",
                                       {{"name", std::string(utf8::trim(*name))}})));
}

EngineResult<std::optional<std::size_t>> usize_param(const json& args, std::string_view key) {
    const json* value = member(args, key);
    if (value == nullptr || value->is_null()) return std::optional<std::size_t>{};
    // Tested before the signed case, since a value above the signed 64-bit range would not survive
    // that conversion. The signed case takes numbers such as a C++ int stored as JSON; -1 and 2.0
    // both end in the error.
    if (value->is_number_unsigned()) return std::optional<std::size_t>{value->get<std::size_t>()};
    if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
        return std::optional<std::size_t>{static_cast<std::size_t>(value->get<std::int64_t>())};
    return fail(bad(kCommand, "`" + std::string(key) + "` must be a whole number from 0"));
}

EngineResult<void> reorder(Session& session, std::size_t index, std::size_t from, std::size_t to,
                           std::size_t count) {
    const Drawing* d = drawing_of(session);
    if (d == nullptr) return fail(EngineError::no_document());
    // An index past the list counts as a group without members. With n at 0, `to >= n` always
    // holds, so the call fails below before groups[index] is read.
    const std::size_t n = index < d->groups.size() ? d->groups[index].members.size() : 0;
    // The order matters: once `from > n` is ruled out, `n - from` cannot wrap below zero, and
    // comparing `count` with it avoids an overflowing `from + count`.
    const bool outside = count == 0 || from > n || count > n - from || to >= n;
    if (outside) {
        return fail(bad(kCommand, UserText("positions must be within 0-{most}",
                                           {{"most", std::to_string(n == 0 ? 0 : n - 1)}})));
    }

    // Works on a copy, so the drawing stays as it was until the result is known to differ.
    std::vector<Handle> members = d->groups[index].members;
    const auto first = members.begin() + static_cast<std::ptrdiff_t>(from);
    const auto last = first + static_cast<std::ptrdiff_t>(count);
    std::vector<Handle> block(first, last);
    members.erase(first, last);
    // `to` counts in the list without the block. With A B C D, from 1, count 2 and to 3, the rest
    // is A D, the position is cut to 2 and the result is A D B C.
    const std::size_t at = std::min(to, members.size());
    members.insert(members.begin() + static_cast<std::ptrdiff_t>(at), block.begin(), block.end());
    // A move that leaves every member where it was is no change to record.
    if (members == d->groups[index].members) return {};

    // Asked for last, so neither a refused move nor one without effect takes write access.
    auto w = session.doc_mut();
    if (!w) return fail(w.error());
    (*w)->groups[index].members = std::move(members);
    return {};
}

} // namespace zendral_engine::cmd::groups::dash
