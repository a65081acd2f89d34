// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include "cmd/upkeep/audit.hpp"
#include "cmd/upkeep/audit_recovery.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/cmd/upkeep/compare.hpp"

namespace zendral_engine::rows {

// Builds two runs of the command table: the audit commands with the drawing recovery row after
// them, and the drawing comparison commands. Each entry joins a row's name, menu path, argument
// text and flags to the function that carries it out. The order of the entries is the table order,
// so a new row belongs at its place in the run and not simply at the end.
Rows audit_specs() {
    Rows rows = cmd::audit::specs();
    rows.push_back(wired(
        row<"drawingrecovery">("Drawing Recovery Manager...",
                               {"File", "Drawing Utilities", "Drawing Recovery Manager..."},
                               "{action?: list|open|discard (default list), path? (one of the "
                               "listed files)} → {files: [{path, drawing, modified, bytes}]} | "
                               "(open: as RECOVER)")
            .no_undo()
            .check(&always),
        &cmd::audit::run_drawingrecovery));
    return rows;
}

// Only `compare` passes `wired` a second function, the one that starts the typed command; stepping
// and closing have just a runner, because they take no arguments. All four rows carry `no_undo`.
Rows compare_specs() {
    namespace cmp = cmd::file::compare;
    return {
        wired(row<"compare">(
                  "Compare Drawings...", {"Tools", "Compare Drawings..."},
                  "{path} | {data: base64, name} | {document: index or title} → {other, added: "
                  "[{handle, type}], removed, changed: [{handle, other, type, what}], counts: "
                  "{added, removed, changed, common}, regions, truncated, message}")
                  .machine()
                  .no_undo(),
              &cmp::run_compare, &cmp::start_compare),
        wired(row<"compare.next">("Next Change", {},
                                  "→ {region, of}: zoom to the next area with changes")
                  .no_undo(),
              &cmp::run_next),
        wired(row<"compare.previous">("Previous Change", {}, "→ {region, of}").no_undo(),
              &cmp::run_previous),
        wired(row<"compareclose">("Close Comparison", {}, "{}: end the comparison and its overlay")
                  .no_undo(),
              &cmp::run_close),
    };
}

} // namespace zendral_engine::rows
