// The shared group operations: the name rule, lookups, creation, member
// changes, renaming, dissolving and the command-line listing.
#include "cmd/groups/groups.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "../machine_detail.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/doc_state.hpp"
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

// The characters no group name holds.
constexpr std::string_view kForbidden = "<>/\\\":;?*|,=`";

using zendral_engine::cmd::detail::drawing_of;

// Error texts echo whatever the caller sent. With the `replace` handler, a string that is not
// valid UTF-8 gets replacement characters; the default handler would throw from `dump` instead.
std::string compact(const json& v) {
    return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

// The index of the first group named exactly `name` ignoring ASCII case
// (`name` already trimmed).
std::optional<std::size_t> find_trimmed(const Drawing& d, std::string_view name) {
    // A linear scan from the front, so the lowest index wins. Stored names are compared as they
    // stand, and letters outside ASCII match only in the same case.
    for (std::size_t i = 0; i < d.groups.size(); ++i)
        if (utf8::ascii_iequal(d.groups[i].name, name)) return i;
    return std::nullopt;
}

// The existing objects among `handles`, first of repeats kept.
std::vector<Handle> existing(const Drawing& d, std::span<const Handle> handles) {
    // The result follows the order of `handles`, which becomes the member order in `create` and
    // `add_members`. Handles 5, 9, 5, 7 with 9 missing from the drawing give 5, 7.
    std::vector<Handle> out;
    std::unordered_set<Handle> seen;
    for (Handle h : handles) {
        if (!exists(d, h)) continue;
        if (seen.insert(h).second) out.push_back(h);
    }
    return out;
}

} // namespace

bool valid_name(std::string_view name) {
    // The length is counted in bytes, not characters, and covers surrounding white space too, so
    // callers trim first.
    if (name.size() > kMaxNameBytes) return false;
    if (utf8::trim(name).empty()) return false;
    // `front()` needs a non-empty view, which the blank test above guarantees.
    if (name.front() == '*') return false;
    // The loop header has no step: `decode` takes `pos` by reference and moves it past the
    // character it read.
    for (std::size_t pos = 0; pos < name.size();) {
        const char32_t cp = utf8::decode(name, pos);
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
        // The test below 0x80 must come before the cast. Cut down to one byte, U+013A would become
        // 0x3A, a colon, and an ordinary letter would be refused.
        if (cp < 0x80 && kForbidden.find(static_cast<char>(cp)) != std::string_view::npos)
            return false;
    }
    return true;
}

std::optional<std::size_t> find(const Drawing& drawing, std::string_view name) {
    return find_trimmed(drawing, utf8::trim(name));
}

bool exists(const Drawing& drawing, Handle handle) {
    return drawing.entity(handle) != nullptr;
}

std::string next_unnamed(const Drawing& drawing) {
    // Names go in upper case because the candidates are built with a capital A; a group called
    // "*a1" therefore blocks "*A1". Gaps are filled: with "*a1" and "*A3" taken the result is
    // "*A2".
    std::unordered_set<std::string> taken;
    taken.reserve(drawing.groups.size());
    for (const Group& g : drawing.groups) taken.insert(utf8::ascii_upper(g.name));
    // With n names taken one of the first n + 1 candidates is free.
    for (std::size_t n = 1;; ++n) {
        std::string candidate = "*A" + std::to_string(n);
        if (!taken.contains(candidate)) return candidate;
    }
}

// Every check, and the choice of the name, reads the current drawing before `doc_mut` is called,
// so a refused call never asks for a writable one.
EngineResult<std::string> create(Session& session, std::optional<std::string_view> name,
                                 std::optional<std::string_view> description, bool selectable,
                                 std::span<const Handle> handles) {
    const Drawing* d = drawing_of(session);
    if (!d) return fail(EngineError::no_document());
    std::vector<Handle> members = existing(*d, handles);
    if (members.empty()) return fail(bad("group", UserText("no objects to group")));
    if (d->groups.size() >= kMaxGroups)
        return fail(bad("group", UserText("the drawing has too many groups")));

    std::string final_name;
    // An absent name becomes an empty view, so absent and blank names take the same path to
    // `next_unnamed`.
    const std::string_view trimmed = name ? utf8::trim(*name) : std::string_view{};
    if (!trimmed.empty()) {
        // A typed name such as "*A7" is refused here, so within this function a name beginning
        // with "*" can only come from the other branch.
        if (!valid_name(trimmed))
            return fail(bad("group", UserText("{name} is not a valid group name",
                                              {{"name", std::string(quoted(trimmed))}})));
        if (find_trimmed(*d, trimmed))
            return fail(bad("group", UserText("a group named {name} already exists",
                                              {{"name", std::string(quoted(trimmed))}})));
        final_name = std::string(trimmed);
    } else {
        final_name = next_unnamed(*d);
    }

    auto w = session.doc_mut();
    if (!w) return fail(w.error());
    (*w)->groups.push_back(Group{final_name,
                                 description ? std::string(*description) : std::string(),
                                 std::move(members), selectable});
    // The group received a copy of the name, not a moved string, so it is still whole here.
    return final_name;
}

// New members go to the end and the old ones keep their places. For a group of 1, 2 and handles 2,
// 3, 3, 9 with 9 missing, only 3 is appended and the result is 1.
EngineResult<std::size_t> add_members(Session& session, std::size_t index,
                                      std::span<const Handle> handles) {
    const Drawing* d = drawing_of(session);
    if (!d) return fail(EngineError::no_document());
    if (index >= d->groups.size()) return fail(bad("groupedit", UserText("no such group")));
    // A hash of the members, so that adding many objects to a large group
    // stays linear.
    const std::vector<Handle>& old = d->groups[index].members;
    const std::unordered_set<Handle> members_now(old.begin(), old.end());
    std::vector<Handle> fresh;
    for (Handle h : existing(*d, handles))
        if (!members_now.contains(h)) fresh.push_back(h);
    // Returning before `doc_mut` means a call that adds nothing leaves the drawing uncopied.
    if (fresh.empty()) return std::size_t{0};

    auto w = session.doc_mut();
    if (!w) return fail(w.error());
    // The group is looked up again through the writable drawing, since `old` refers to the
    // read-only one. The index still fits because the list has not changed in between.
    std::vector<Handle>& members = (*w)->groups[index].members;
    members.insert(members.end(), fresh.begin(), fresh.end());
    return fresh.size();
}

// Unlike `add_members`, this does not filter `handles` by existence, so a member whose object is
// gone can still be taken out. From 1, 2, 3 the handles 2, 9 give {1, false}, and 1, 2, 3 give {3,
// true}.
EngineResult<Removed> remove_members(Session& session, std::size_t index,
                                     std::span<const Handle> handles) {
    const Drawing* d = drawing_of(session);
    if (!d) return fail(EngineError::no_document());
    if (index >= d->groups.size()) return fail(bad("groupedit", UserText("no such group")));
    // A hash of the given handles: a linear search of a long list for each
    // member of a large group would not end in reasonable time.
    const std::unordered_set<Handle> given(handles.begin(), handles.end());
    // The same test serves the count and the erasure, so the reported number equals what leaves
    // the list.
    const auto listed = [&](Handle h) { return given.contains(h); };
    const std::vector<Handle>& old = d->groups[index].members;
    const auto count = static_cast<std::size_t>(std::count_if(old.begin(), old.end(), listed));
    if (count == 0) return Removed{};

    auto w = session.doc_mut();
    if (!w) return fail(w.error());
    std::vector<Group>& list = (*w)->groups;
    std::erase_if(list[index].members, listed);
    if (!list[index].members.empty()) return Removed{count, false};
    // Deleting the group moves each later group down by one, so indices above this one that a
    // caller holds no longer fit.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    return Removed{count, true};
}

EngineResult<void> rename(Session& session, std::size_t index, std::string_view new_name) {
    const std::string_view trimmed = utf8::trim(new_name);
    // The name is judged before the drawing and the index, so an invalid name fails even when no
    // drawing is open.
    if (!valid_name(trimmed))
        return fail(bad("groupedit", UserText("{name} is not a valid group name",
                                              {{"name", std::string(quoted(trimmed))}})));
    const Drawing* d = drawing_of(session);
    if (!d) return fail(EngineError::no_document());
    // A match at `index` itself is the group being renamed, which lets "doors" become "DOORS".
    if (auto other = find_trimmed(*d, trimmed); other && *other != index)
        return fail(bad("groupedit", UserText("a group named {name} already exists",
                                              {{"name", std::string(quoted(trimmed))}})));
    // This comparison is exact, unlike the lookup above: a change of case goes on to the write,
    // while an identical name returns without copying the drawing.
    if (index >= d->groups.size() || d->groups[index].name == trimmed) return {};

    auto w = session.doc_mut();
    if (!w) return fail(w.error());
    (*w)->groups[index].name = std::string(trimmed);
    return {};
}

EngineResult<std::vector<std::string>> ungroup(Session& session,
                                               std::span<const std::size_t> indices) {
    const Drawing* d = drawing_of(session);
    std::vector<std::string> names;
    // One flag per group. Without a drawing there are none, so every index is skipped and the call
    // returns an empty list, not an error.
    std::vector<bool> chosen(d ? d->groups.size() : 0, false);
    for (std::size_t i : indices) {
        if (i >= chosen.size()) continue;
        // Names are copied while the old list is intact. Indices 2, 0 on groups A, B, C return C,
        // A and leave B; an index given twice returns its name twice.
        names.push_back(d->groups[i].name);
        chosen[i] = true;
    }
    if (names.empty()) return names;

    auto w = session.doc_mut();
    if (!w) return fail(w.error());
    std::vector<Group>& list = (*w)->groups;
    std::vector<Group> kept;
    kept.reserve(list.size());
    // The survivors are gathered in one pass, in their old order. Erasing one by one would shift
    // positions, and the flags would no longer line up.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!chosen[i]) kept.push_back(std::move(list[i]));
    list = std::move(kept);
    return names;
}

std::vector<std::size_t> groups_of(std::span<const Group> groups, Handle handle) {
    std::vector<std::size_t> out;
    // The index is tested and then lowered, so the body runs from size - 1 down to 0 without the
    // unsigned value wrapping in use; an empty list skips the body.
    for (std::size_t i = groups.size(); i-- > 0;) {
        const std::vector<Handle>& m = groups[i].members;
        if (std::find(m.begin(), m.end(), handle) != m.end()) out.push_back(i);
    }
    return out;
}

std::optional<std::size_t> picked_group(std::span<const Group> groups,
                                        std::span<const Handle> handles) {
    // The newest group of each member, found in one pass over the list, so
    // that a large pick costs no more than the groups themselves.
    std::unordered_map<Handle, std::size_t> newest;
    // Later groups overwrite earlier ones, and `create` appends, so the highest index stays. With
    // groups {1, 2} and {2, 3}, handles 9, 2 give index 1: nothing holds 9, and 2 was last seen in
    // the second group.
    for (std::size_t i = 0; i < groups.size(); ++i)
        for (Handle h : groups[i].members) newest.insert_or_assign(h, i);
    for (Handle h : handles)
        if (const auto it = newest.find(h); it != newest.end()) return it->second;
    return std::nullopt;
}

EngineResult<std::vector<Handle>> handles_at(const json& args, std::string_view key) {
    const json* value = member(args, key);
    std::vector<Handle> out;
    if (!value || value->is_null()) return out;
    const std::string quoted_key = "`" + std::string(key) + "`";
    if (!value->is_array())
        return fail(bad("groupedit", quoted_key + " must be an array of object handles, got " +
                                         compact(*value)));
    // Elements past the limit are dropped without an error and are not checked. Within it, one bad
    // element fails the whole list. Repeats are kept here; the group operations deal with them.
    const std::size_t n = std::min(value->size(), kMaxHandleArgs);
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const json& element = (*value)[i];
        std::optional<Handle> h = handle_value(element);
        if (!h)
            return fail(bad("groupedit",
                            quoted_key + ": " + compact(element) + " is not an object handle"));
        out.push_back(*h);
    }
    return out;
}

std::string list_line(const Drawing& drawing, const Group& group) {
    // The count can be lower than the length of `members`, because a member whose object is gone
    // is passed over.
    const auto count = std::count_if(group.members.begin(), group.members.end(),
                                     [&](Handle h) { return exists(drawing, h); });
    std::string line = group.name + ": ";
    if (!group.description.empty()) line += group.description + ", ";
    line += std::to_string(count) + " object(s), ";
    line += group.selectable ? "selectable" : "not selectable";
    return line;
}

EngineResult<void> echo_list(Session& session) {
    const Drawing* d = drawing_of(session);
    if (!d) return fail(EngineError::no_document());
    if (d->groups.empty()) {
        session.echo(UserText("No groups defined."));
        return {};
    }
    // Groups beyond the limit are left out without a notice.
    const std::size_t n = std::min(d->groups.size(), kMaxListLines);
    for (std::size_t i = 0; i < n; ++i) session.echo(list_line(*d, d->groups[i]));
    return {};
}

void after_command(Session& session, const DrawingPtr* before) {
    auto state = session.state();
    if (!state) return;
    const DrawingPtr& now = (*state)->drawing;
    if (!now || now->groups.empty()) return;
    // This compares pointers, not contents: the same object means the command put no new drawing
    // in place, and the walk over all members is spared. A null `before` forces the check.
    if (before && *before == now) return;

    const Drawing& d = *now;
    // A read-only pass first, so a drawing with nothing to repair is not copied. `all_of` is true
    // for an empty list, so a group without members does not by itself start a repair.
    const bool all_exist = std::all_of(d.groups.begin(), d.groups.end(), [&](const Group& g) {
        return std::all_of(g.members.begin(), g.members.end(),
                           [&](Handle h) { return exists(d, h); });
    });
    if (all_exist) return;

    std::vector<Group> kept;
    kept.reserve(d.groups.size());
    for (const Group& g : d.groups) {
        // The copy starts without members and takes the surviving ones in order. Groups {1, 2} and
        // {3}, after 2 and 3 are erased, end as just {1}.
        Group copy{g.name, g.description, {}, g.selectable};
        for (Handle h : g.members)
            if (exists(d, h)) copy.members.push_back(h);
        if (!copy.members.empty()) kept.push_back(std::move(copy));
    }
    // The new list is complete before the writable drawing is requested. If that request fails,
    // the groups stay as they were and nothing is reported, as the function returns no result.
    auto w = session.doc_mut();
    if (!w) return;
    (*w)->groups = std::move(kept);
}

} // namespace zendral_engine::cmd::groups
