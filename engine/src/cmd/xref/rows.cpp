// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include "cmd/xref/purge.hpp"
#include "zendral_engine/cmd/xref/xref.hpp"

namespace zendral_engine::rows {

// One row serves both spellings, as "-purge" is only an alias. `run` takes the arguments described
// in the text, while `start` creates the machine that asks for them step by step. The raw string
// with the ~ delimiter lets the text hold quotes without escapes.
Rows purge_specs() {
    return {
        wired(
            row<"purge">(
                "Purge", {},
                R"~({type?: all|blocks|dimstyles|groups|layers|linetypes|mleaderstyles|tablestyles|textstyles|zerolength|emptytext (default all: every named type), names?: "A*,B" (default *)} → purged)~")
                .alias({"pu", "-purge"})
                .machine(),
            &cmd::purge::run, &cmd::purge::start),
    };
}

// A row marked .machine() also passes a start function to wired, and the two go together: xref has
// neither, so it only runs. Here the dash matters, unlike in purge: "xref" and "-xref" are
// separate rows with separate functions, and their aliases "xr" and "-xr" must stay apart too. For
// xbind the dashed forms are plain aliases. The xref and xopen rows carry .no_undo(). The names
// argument of xbind may be a string or an array, which run_xbind joins with commas into one
// pattern list.
Rows xref_specs() {
    return {
        // External references.
        wired(row<"xattach">("DWG Reference...", {"Insert", "DWG Reference..."},
                       "{path: DWG/DXF file (saved as given; a relative path is relative to this "
                       "drawing's folder), "
                       "name? (default: the file name), overlay?: bool, at?: [x,y] (default 0,0), "
                       "scale?: number | "
                       "[x, y], rotation? (degrees)} → {name, handle, file}")
            .alias({"xa"})
            .machine(),
              &cmd::xref::run_xattach, &cmd::xref::start_xattach),
        wired(row<"xref">(
            "Reference Manager", {"Window", "Reference Manager"},
            "{} → {xrefs: [{name, path, foundAt, type: Attach|Overlay, status: Loaded|Unloaded|Not "
            "Found|Unresolved|Unreferenced|Not loaded, references, objects}]} (the app opens the "
            "External "
            "References palette instead)")
            .alias({"xr", "externalreferences"})
            .no_undo(),
              &cmd::xref::run_xref),
        wired(row<"-xref">(
                  "External References", {},
                  R"~({option: "?"|bind|detach|path|unload|reload|overlay|attach|type, names?: "A,B*" (default *), path? (path, attach, overlay), insert?: bool (bind: Insert type), overlay?: bool (type), at?, scale?, rotation? (attach)})~")
                  .alias({"-xr"})
                  .machine(),
              &cmd::xref::run_dash_xref, &cmd::xref::start_dash_xref),
        wired(row<"xbind">(
                  "Bind...", {"Modify", "Object", "External Reference", "Bind..."},
                  R"~({type: block|dimstyle|layer|linetype|style, names: "XREF|NAME,…" (wildcards) | [names]} → {bound: [names]})~")
                  .alias({"-xbind", "xb", "-xb"})
                  .machine(),
              &cmd::xref::run_xbind, &cmd::xref::start_xbind),
        wired(row<"xopen">("Open Xref", {"Tools", "Open Xref"}, "{name} | {handles: [xref reference]}")
                  .machine()
                  .no_undo(),
              &cmd::xref::run_xopen, &cmd::xref::start_xopen),
    };
}

} // namespace zendral_engine::rows
