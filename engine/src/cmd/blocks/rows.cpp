// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include "cmd/blocks/attdef.hpp"
#include "cmd/blocks/attedit_cmds.hpp"
#include "cmd/blocks/bedit.hpp"
#include "cmd/blocks/block_dynamic.hpp"
#include "cmd/blocks/dyngrip.hpp"
#include "cmd/blocks/extract.hpp"
#include "cmd/blocks/insert.hpp"
#include "cmd/blocks/refedit.hpp"
#include "cmd/layout/layout_manage.hpp"
#include "cmd/modify/gripcmds.hpp"
#include "zendral_engine/cmd/blocks/attribs.hpp"
#include "zendral_engine/cmd/blocks/battman.hpp"
#include "zendral_engine/cmd/blocks/block_define.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"

namespace zendral_engine::rows {

Rows blocks_specs() {
    return {
        wired(
            row<"block">(
                "Make...", {"Draw", "Block", "Make..."},
                R"~({name, base: [x,y], handles?, keep?: "convert"|"retain"|"delete" (default "convert"), description?, annotative?})~")
                .alias({"b", "bmake"})
                .machine(),
            &cmd::blocks::run_block, &cmd::blocks::start_block),
        wired(
            row<"-block">(
                "Create Block", {},
                R"~({name, base: [x,y], handles?, keep?: "delete"|"retain"|"convert" (default "delete"), description?})~")
                .alias({"-b"})
                .machine(),
            &cmd::blocks::run_dash_block, &cmd::blocks::start_dash_block),
        wired(
            row<"insert">(
                "Block...", {"Insert", "Block..."},
                R"~({name ("*NAME": exploded), file?: DXF/DWG path (defines or redefines block `name`, default the file name, from its model space; base point $INSBASE), at: [x,y], scale?: number | [x, y], rotation? (degrees), basePoint?: [x,y] (block coordinates), attribs?: {TAG: value}, explode?: bool})~")
                .alias({"i", "-insert", "ddinsert"})
                .machine(),
            &cmd::blocks::run_insert, &cmd::blocks::start_insert),
        wired(row<"attdef">("Define Attributes...", {"Draw", "Block", "Define Attributes..."},
                            "{tag, prompt?, default?, at, height?, invisible?}")
                  .alias({"att", "-attdef"})
                  .machine(),
              &cmd::blocks::run_attdef, &cmd::blocks::start_attdef),
        wired(row<"attedit">(
                  "Single...", {"Modify", "Object", "Attribute", "Single..."},
                  "{handle, values: {TAG: value} (tags in any case)} → {changed, unknownTags?}")
                  .alias({"ate", "eattedit"})
                  .machine(),
              &cmd::blocks::attedit::run, &cmd::blocks::attedit::attedit_spec),
        wired(row<"-attedit">(
                  "Global", {"Modify", "Object", "Attribute", "Global"},
                  "{find, replace?, block?, tag?, value? (wildcard patterns, default *), "
                  "handles? "
                  "(default: every block reference in the current space)} → {changed}")
                  .alias({"-ate", "atte"})
                  .machine(),
              &cmd::blocks::attedit::run_global, &cmd::blocks::attedit::dash_attedit_spec),
        wired(row<"wblock">("Write Block", {}, "{path, name? | handles?, base?}").alias({"w"}),
              &cmd::blocks::run_wblock),
        wired(row<"base">("Base", {"Draw", "Block", "Base"}, "{at: [x,y]}"),
              &cmd::blocks::run_base),
        wired(row<"blocks.dynamic">(
                  "Dynamic Block Data", {},
                  R"~({name (a block, or "*Model_Space" for a drawing that is a dynamic block's own)} → {parameters, actions, other} | null (not a dynamic block))~")
                  .no_undo(),
              &cmd::blocks::run_dynamic),
        wired(row<"blocks.reference">(
                  "Dynamic Block Reference", {},
                  "{handle (a block reference)} → {definition, values (by parameter graph id), "
                  "properties: [{name, value, choices}]} | null (not a dynamic block reference)")
                  .no_undo(),
              &cmd::blocks::run_reference),
        wired(row<"blocks.reference.set">(
                  "Set Dynamic Property", {},
                  R"~({handle (a dynamic block reference), name (a custom property as Properties names it: a visibility state, a lookup, a distance or "Position1 X"), value (lengths in drawing units)} → {properties})~"),
              &cmd::blocks::run_reference_set),
        wired(row<"blocks.reference.grips">(
                  "Dynamic Block Grips", {},
                  "{handle} → [{node, part: base|end|at, shape: linear|point|list, at: [x,y], "
                  "dir: [x,y], property, choices?}] (empty: not a dynamic block reference)")
                  .no_undo(),
              &cmd::blocks::dyngrip::run_grips),
        wired(row<"blocks.reference.grip">(
                  "Drag Dynamic Grip", {},
                  "{handle, node (the parameter's graph id), part: base|end|at, to: [x,y] "
                  "(drawing coordinates)} → {properties}: a distance's arrow changes the distance "
                  "(snapped to its values), a position's square moves it"),
              &cmd::blocks::dyngrip::run_grip),
    };
}

Rows blocks_list_specs() {
    const std::string_view extraction =
        R"~({blocks?: "A*,B" (block names, wildcards, default *), tags?: attribute tags to include (wildcards, default *), handles? (default: the block references in model space and every layout), combine?: bool (default true: identical rows once, with a Count column; false: one row per reference with handle, layer, position and rotation), file?: path (.csv; .txt is tab-separated), at?: [x,y] (insert a table there), title?: table title} → {columns, rows, file?, table?})~";
    return {
        wired(row<"blocks.list">("List Blocks", {}, "").no_undo(), &cmd::blocks::run_list),
        wired(
            row<"battman">(
                "Block Attribute Manager...",
                {"Modify", "Object", "Attribute", "Block Attribute Manager..."},
                R"~({name, action?: "list" (default) | "edit" | "remove" | "up" | "down" | "order" | "sync", tag? (the definition to edit, remove or move; any case), newTag?, prompt?, default?, invisible?, constant?, height?, layer?, order?: [every tag, in the new order], sync?: bool (default true: existing references follow, as with ATTSYNC)} → {block, attributes: [{tag, prompt, default, invisible, constant, height, layer}], references, synced?})~")
                .machine(),
            &cmd::blocks::battman::run, &cmd::blocks::battman::start_battman),
        wired(row<"attdisp">(
                  "Attribute Display", {},
                  R"~({mode: "normal" | "on" | "off"} (sets ATTMODE to 1 / 2 / 0) → {attmode})~")
                  .machine(),
              &cmd::blocks::attribs::run_attdisp, &cmd::blocks::attribs::start_attdisp),
        wired(row<"attsync">("Synchronize Attributes",
                             {"Modify", "Object", "Attribute", "Synchronize Attributes"},
                             "{name} or {handle} (a reference of the block) → {block, references}")
                  .machine(),
              &cmd::blocks::attribs::run_attsync, &cmd::blocks::attribs::start_attsync),
        wired(
            row<"dataextraction">("Data Extraction...", {"Tools", "Data Extraction..."}, extraction)
                .alias({"dx"})
                .machine(),
            &cmd::blocks::extract::run, &cmd::blocks::extract::start_extract),
        wired(row<"eattext">("Data Extraction...", {}, extraction).machine(),
              &cmd::blocks::extract::run, &cmd::blocks::extract::start_extract),
    };
}

Rows refedit_specs() { return cmd::blocks::refedit::specs(); }

Rows bedit_specs() {
    namespace be = cmd::blocks::bedit;
    return {
        wired(
            row<"bedit">(
                "Block Editor", {"Tools", "Block Editor"},
                R"~({name? ("<Current Drawing>": the drawing itself, a dynamic block's own drawing) | handle? (a block reference: edits its block); default the one selected block reference, create?: bool (a name no block has yet starts a new block; BSAVE creates it)} → {block, new})~")
                .alias({"be", "-bedit"})
                .machine()
                .no_undo()
                .check(&be::not_editing),
            &be::run_bedit, &be::start_bedit),
        wired(row<"bsave">("Save Block", {}, "{} → {block}").no_undo().check(&be::editing),
              &be::run_bsave),
        wired(row<"bsaveas">(
                  "Save Block As", {},
                  "{name, replace?: bool (redefine an existing block of that name)} → {block}")
                  .machine()
                  .no_undo()
                  .check(&be::editing_a_block),
              &be::run_bsaveas, &be::start_bsaveas),
        wired(row<"bclose">("Close Block Editor", {},
                            "{save?: bool (default true; false discards the changes not saved "
                            "into the block)} → {block, saved}")
                  .machine()
                  .no_undo()
                  .check(&be::editing),
              &be::run_bclose, &be::start_bclose),
    };
}

} // namespace zendral_engine::rows
