// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include "cmd/groups/commands.hpp"
#include "cmd/groups/dash.hpp"
#include "cmd/groups/pick.hpp"

namespace zendral_engine::rows {

// Each row ties a command name to its runner and, where it is marked `machine`, to the starter of
// its typed dialogue; `groups.list` has a runner only. The two `no_undo` rows leave the drawing
// alone: one reads the groups, the other sets a session setting. The names "-group" and
// "groupedit" are also compared as plain text in `pick::expand`, so changing one here without
// changing it there would let picks widen to whole groups while that command edits membership. The
// brace texts describe arguments and results to the reader; the runners do the actual parsing, so
// keep both in step.
Rows groups_specs() {
    return {
        wired(row<"group">("Group", {"Tools", "Group"},
                           "{name? (default: an unnamed group *A1, *A2…), description?, handles? "
                           "(default the selection), "
                           "selectable?: bool (default true)} → {name, members}")
                  .alias({"g"})
                  .machine(),
              &cmd::groups::run_group, &cmd::groups::start_group),
        wired(
            row<"ungroup">(
                "Ungroup", {"Tools", "Ungroup"},
                R"~({name?: "G1" | "G1,G2" | [names]} | {handles?} (default the selection: every group holding one of the objects) → {ungrouped: [names]})~")
                .machine(),
            &cmd::groups::run_ungroup, &cmd::groups::start_ungroup),
        wired(row<"groupedit">("Group Edit", {},
                               "{name, add?: [handles], remove?: [handles], rename?: new name} → "
                               "{name, members}. Removing "
                               "every member deletes the group.")
                  .machine(),
              &cmd::groups::run_groupedit, &cmd::groups::start_groupedit),
        wired(row<"groups.list">(
                  "List Groups", {},
                  "{} → {groups: [{name, description, selectable, unnamed, members: [handles]}]}")
                  .no_undo(),
              &cmd::groups::run_list),
        wired(
            row<"-group">(
                "Group Options", {},
                R"~({option?: "create" (default) | "?" | "order" | "add" | "remove" | "explode" | "rename" | "selectable", name?, ...}: create {name?, description?, handles?, selectable?}; ? {name?: "A*,B" (default *)} → {groups}; order {name, from, to, count?: 1} (0-based positions); add/remove {name, handles? (default the selection)}; explode {name}; rename {name, newName}; selectable {name, selectable?: bool (default: toggle)})~")
                .alias({"-g"})
                .machine(),
            &cmd::groups::dash::run, &cmd::groups::dash::start),
        wired(row<"pickstyle">(
                  "Group Selection", {},
                  "{value?: 0 none | 1 group selection | 2 associative hatch | 3 both} (no value: "
                  "group selection on/off) → {value, message}")
                  .key("Ctrl+Shift+A")
                  .machine()
                  .no_undo()
                  .transparent()
                  .check(&always),
              &cmd::groups::pick::run, &cmd::groups::pick::start),
    };
}

} // namespace zendral_engine::rows
