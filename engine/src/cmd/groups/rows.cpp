// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

namespace zendral_engine::rows {

Rows overkill_specs() {
    return {
        row<"overkill">(
            "Delete Duplicate Objects", {"Modify", "Delete Duplicate Objects"},
            "{handles? (default: the whole current space), tolerance? (0..1e6, default 1e-6), "
            "ignore?: "
            "[color|layer|linetype|ltscale|lineweight|thickness|transparency|plotStyle], plines?: "
            "bool "
            "(default true), partialOverlap?: bool (default true), endToEnd?: bool (default "
            "false), "
            "associativity?: bool (keep associated objects, default true)} → {deleted, duplicates, "
            "overlapping, segments}")
            .alias({"-overkill"})
            .machine(),
    };
}

Rows groups_specs() {
    return {
        row<"group">("Group", {"Tools", "Group"},
                     "{name? (default: an unnamed group *A1, *A2…), description?, handles? "
                     "(default the selection), "
                     "selectable?: bool (default true)} → {name, members}")
            .alias({"g"})
            .machine(),
        row<"ungroup">(
            "Ungroup", {"Tools", "Ungroup"},
            R"~({name?: "G1" | "G1,G2" | [names]} | {handles?} (default the selection: every group holding one of the objects) → {ungrouped: [names]})~")
            .machine(),
        row<"groupedit">("Group Edit", {},
                         "{name, add?: [handles], remove?: [handles], rename?: new name} → {name, "
                         "members}. Removing "
                         "every member deletes the group.")
            .machine(),
        row<"groups.list">(
            "List Groups", {},
            "{} → {groups: [{name, description, selectable, unnamed, members: [handles]}]}")
            .no_undo(),
        row<"-group">(
            "Group Options", {},
            R"~({option?: "create" (default) | "?" | "order" | "add" | "remove" | "explode" | "rename" | "selectable", name?, ...}: create {name?, description?, handles?, selectable?}; ? {name?: "A*,B" (default *)} → {groups}; order {name, from, to, count?: 1} (0-based positions); add/remove {name, handles? (default the selection)}; explode {name}; rename {name, newName}; selectable {name, selectable?: bool (default: toggle)})~")
            .alias({"-g"})
            .machine(),
        row<"pickstyle">(
            "Group Selection", {},
            "{value?: 0 none | 1 group selection | 2 associative hatch | 3 both} (no value: group "
            "selection on/off) → {value, message}")
            .key("Ctrl+Shift+A")
            .machine()
            .no_undo()
            .transparent()
            .check(&always),
    };
}

} // namespace zendral_engine::rows
