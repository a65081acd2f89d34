// The group operations every group command shares: the name rule, lookup by
// name, creation (with the choice of an unnamed group's name), adding and
// removing members, renaming, dissolving, which groups hold an object, which
// group a pick means, and the listing on the command line.
//
// A group is a named, ordered set of objects kept in `Drawing::groups`; an
// object may belong to any number of groups. A group whose name begins with
// "*" is unnamed; the system names those "*A1", "*A2"... Operations that
// change the list copy the drawing first, so the undo snapshot keeps the old
// list. Indices into the list are valid until the list next changes.
//
//   auto name = create(s, std::nullopt, std::nullopt, true, {a, b}); // "*A1"
//   auto i = find(drawing, " *a1 ");                                  // 0
//   add_members(s, *i, {c});                                          // 1
//   groups_of(drawing.groups, a);                                     // {0}
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine {
using DrawingPtr = std::shared_ptr<const zendral_model::Drawing>;
}

namespace zendral_engine::cmd::groups {

// Creation is refused once a drawing holds this many groups.
inline constexpr std::size_t kMaxGroups = 100000;
// The longest group name, in bytes.
inline constexpr std::size_t kMaxNameBytes = 255;
// The most lines `echo_list` writes.
inline constexpr std::size_t kMaxListLines = 100000;
// The most handles read from one JSON handle list, and names from one name list.
inline constexpr std::size_t kMaxHandleArgs = 1000000;
inline constexpr std::size_t kMaxNameArgs = 100000;

// Whether the text may be a group name: at most 255 bytes, not blank, not
// beginning with "*", no control characters and none of < > / \ " : ; ? * | , =
// and the grave accent. Surrounding white space passes; callers trim it.
bool valid_name(std::string_view name);

// The index of the first group named `name` (trimmed), ignoring ASCII case.
std::optional<std::size_t> find(const zendral_model::Drawing& drawing, std::string_view name);

// Whether a handle names an entity of model space or of a layout (block
// contents do not count).
bool exists(const zendral_model::Drawing& drawing, zendral_model::Handle handle);

// "*A1", "*A2"...: the first that no group's name equals ignoring ASCII case.
std::string next_unnamed(const zendral_model::Drawing& drawing);

// Appends a group of the existing objects among `handles` (repeats dropped)
// and returns its name: `name` trimmed, or the next unnamed name when `name`
// is absent or blank. Fails, changing nothing, when no drawing is open, no
// object exists, the drawing holds too many groups, or the name is invalid or
// taken.
EngineResult<std::string> create(Session& session, std::optional<std::string_view> name,
                                 std::optional<std::string_view> description, bool selectable,
                                 std::span<const zendral_model::Handle> handles);

// Appends to the group at `index` the existing objects among `handles` that
// are not members yet; returns how many it appended.
EngineResult<std::size_t> add_members(Session& session, std::size_t index,
                                      std::span<const zendral_model::Handle> handles);

// What `remove_members` did: how many members left the group, and whether the
// group was deleted because none was left.
struct Removed {
    std::size_t removed = 0;
    bool deleted = false;
    friend bool operator==(const Removed&, const Removed&) = default;
};

// Takes every member found in `handles` out of the group at `index`; a group
// left empty is deleted from the list.
EngineResult<Removed> remove_members(Session& session, std::size_t index,
                                     std::span<const zendral_model::Handle> handles);

// Gives the group at `index` the trimmed new name. Fails when the name is
// invalid or another group has it; a change of letter case only is allowed.
// An index outside the list changes nothing.
EngineResult<void> rename(Session& session, std::size_t index, std::string_view new_name);

// Removes the groups at `indices` (outside ones skipped) and returns their
// names in the order of `indices`. The member objects stay in the drawing.
EngineResult<std::vector<std::string>> ungroup(Session& session,
                                               std::span<const std::size_t> indices);

// The indices of every group holding `handle`, highest first (the most
// recently created group comes first).
std::vector<std::size_t> groups_of(std::span<const zendral_model::Group> groups,
                                   zendral_model::Handle handle);

// The group a pick of these objects means: for the first handle any group
// holds, the most recently created group holding it; none when no group holds
// any of them.
std::optional<std::size_t> picked_group(std::span<const zendral_model::Group> groups,
                                        std::span<const zendral_model::Handle> handles);

// The handles under `key` of a GROUPEDIT argument object: empty when the key
// is missing or null; at most the first 1,000,000 of an array.
EngineResult<std::vector<zendral_model::Handle>> handles_at(const nlohmann::json& args,
                                                            std::string_view key);

// One line per group ("G1: 3 object(s), selectable", "G2: doors, 2 object(s),
// not selectable"), counting only members that exist; "No groups defined."
// when there are none.
EngineResult<void> echo_list(Session& session);

// The list line of one group.
std::string list_line(const zendral_model::Drawing& drawing, const zendral_model::Group& group);

// Drops from every group the members that no longer exist and deletes the
// groups left empty. Runs after every command, before its undo step is taken,
// so the repair belongs to that step. Does nothing without a drawing, without
// groups, or when the drawing is still `before` itself.
void after_command(Session& session, const DrawingPtr* before);

} // namespace zendral_engine::cmd::groups
