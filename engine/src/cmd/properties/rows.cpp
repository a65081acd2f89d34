// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include "cmd/layout/layout_manage.hpp"
#include "cmd/properties/dash_units.hpp"
#include "cmd/properties/matchprop.hpp"
#include "cmd/properties/props.hpp"
#include "cmd/properties/props_dimstyle.hpp"
#include "cmd/properties/props_linetype.hpp"
#include "cmd/properties/props_styles.hpp"
#include "cmd/properties/rename.hpp"
#include "zendral_engine/cmd/hatch/hatch_patfile.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"

namespace zendral_engine::rows {

// Each row is put together inside out. row<"name">() starts with defaults: it needs a drawing, it
// is undoable, and its runner is one that only fails with "not available yet". The chained calls
// then adjust flags, and wired() stores the real runner. The chained calls belong to Row, while
// wired() takes and returns a CommandSpec, so aliases and flags have to be set inside its first
// argument. The name is a template argument, so it may hold characters no identifier can: "-units"
// arrives as an array of 7 with its terminator, and view() gives back the 6 characters.
Rows props_specs() {
    // Shared by style.delete and dimstyle.delete, so the two help texts cannot drift apart. The
    // view refers to a string literal, which lives as long as the program, so it stays valid after
    // this function returns. The builder only stores this text, so the limits it describes have to
    // be enforced by the runners.
    const std::string_view no_in_use = "{name} (not Standard, the current style or one in use)";
    // Position matters, since the vector keeps the order written here. machine() only sets the
    // interactive flag and the starter is a separate argument of wired(), so a row needs both:
    // matchprop, -linetype, -units and rename have them. The dashed rows reuse the runner of their
    // plain namesakes and add a starter, whereas -rename is just an alias. dimstyle.dimension
    // exists because a row holds one menu path, and it runs the same function as dimstyle.
    // hatch.patterns swaps the drawing check for always; the other rows keep the default check.
    return {
        wired(row<"properties">("Properties", {"Modify", "Properties"},
                                "{handles?} → properties of the selection")
                  .alias({"pr", "props", "ch"})
                  .no_undo(),
              &cmd::props::run_get),
        wired(
            row<"properties.set">(
                "Set Properties", {},
                R"~({handles?, layer?, color?, linetype?, lineweight?, ltscale?, transparency?: "ByLayer" | "ByBlock" | 0..90, visible?, <geometry fields: radius, center, start, end, text, height, rotation…>})~"),
            &cmd::props::run_set),
        wired(row<"matchprop">(
                  "Match Properties", {"Modify", "Match Properties"},
                  "{source, targets?: [hex] (default: selection), properties?: [name] | {name: "
                  "bool} (default: all; names: color, layer, linetype, ltscale, lineweight, "
                  "transparency, thickness, plotStyle, dimension, text, hatch, polyline, viewport, "
                  "table, multileader)} → {changed}")
                  .alias({"ma", "painter"})
                  .machine(),
              &cmd::props::matchprop::run_matchprop, &cmd::props::matchprop::start_matchprop),
        wired(row<"color">("Color...", {"Format", "Color..."},
                           R"~({color: "ByLayer" | "red" | 1..255 | "r,g,b"})~")
                  .alias({"col", "colour"}),
              &cmd::props::run_color),
        wired(
            row<"linetype">(
                "Linetype...", {"Format", "Linetype..."},
                R"~({current?: name, load?: name | "*" (with a file: comma-separated names, wildcards), file?: path to a .lin file | text?: its contents, reload?: bool})~")
                .alias({"lt", "ltype"}),
            &cmd::props::run_linetype),
        wired(row<"hatch.patterns">(
                  "Hatch Patterns", {},
                  "{file?: path to a .pat file | text?: its contents, clear?: bool} → {standard, "
                  "user, added, warnings} (HATCH also takes patternFile | patternText)")
                  .no_undo()
                  .check(&always),
              &cmd::hatch::patfile::run_patterns),
        wired(row<"-linetype">("Linetype", {},
                               "{current?, load?, file? | text?, reload?} (as LINETYPE)")
                  .machine(),
              &cmd::props::run_linetype, &cmd::props::start_dash_linetype),
        wired(row<"lweight">("Lineweight...", {"Format", "Lineweight..."},
                             "{lineweight: mm | ByLayer}")
                  .alias({"lw", "lineweight"}),
              &cmd::props::run_lweight),
        wired(row<"ltscale">("Linetype Scale", {}, "{scale}").alias({"lts"}),
              &cmd::props::run_ltscale),
        wired(
            row<"units">("Units...", {"Format", "Units..."},
                         "{lunits?: 1..5, luprec?: 0..8, aunits?: 0..4, auprec?: 0..8, insunits?}")
                .alias({"un"}),
            &cmd::props::run_units),
        wired(row<"-units">("Units", {},
                            "{lunits?, luprec?, aunits?, auprec?, insunits?} (as UNITS; typed: "
                            "the settings asked in turn, with the angle base and direction)")
                  .machine(),
              &cmd::props::run_units, &cmd::props::start_dash_units),
        wired(row<"limits">("Drawing Limits", {"Format", "Drawing Limits"},
                            "{min: [x,y], max: [x,y]}"),
              &cmd::props::run_limits),
        wired(row<"style">("Text Style...", {"Format", "Text Style..."},
                           "{name, font?, bigFont?, height?, widthFactor?, oblique? (degrees), "
                           "backwards?, upsideDown?, "
                           "vertical?, annotative?, current?} → styles")
                  .alias({"st"}),
              &cmd::props::run_style),
        wired(row<"style.list">("List Text Styles", {}, "{} → text styles").no_undo(),
              &cmd::props::run_style_list),
        wired(row<"style.rename">("Rename Text Style", {}, "{from, to}"),
              &cmd::props::run_style_rename),
        wired(row<"style.delete">("Delete Text Style", {}, no_in_use),
              &cmd::props::run_style_delete),
        wired(row<"style.current">("Set Current Text Style", {}, "{name}"),
              &cmd::props::run_style_current),
        wired(row<"dimstyle">("Dimension Style...", {"Format", "Dimension Style..."},
                              "{name, current?, <style fields or DIM* variables, e.g. arrowSize / "
                              "DIMASZ, DIMTSZ, DIMBLK, "
                              "DIMTAD, DIMLUNIT…>} → styles")
                  .alias({"d", "dst", "ddim"}),
              &cmd::props::run_dimstyle),
        wired(row<"dimstyle.dimension">("Dimension Style...", {"Dimension", "Dimension Style..."},
                                        "same as `dimstyle`"),
              &cmd::props::run_dimstyle),
        wired(row<"dimstyle.list">("List Dimension Styles", {},
                                   "{name?} → styles (with all variables for `name`)")
                  .no_undo(),
              &cmd::props::run_dimstyle_list),
        wired(row<"dimstyle.rename">("Rename Dimension Style", {}, "{from, to}"),
              &cmd::props::run_dimstyle_rename),
        wired(row<"dimstyle.delete">("Delete Dimension Style", {}, no_in_use),
              &cmd::props::run_dimstyle_delete),
        wired(row<"dimstyle.current">("Set Current Dimension Style", {}, "{name}"),
              &cmd::props::run_dimstyle_current),
        wired(row<"dimstyle.override">(
                  "Dimension Style Override", {},
                  "{handles?, <style fields or DIM* variables: values>, clear?: bool} "
                  "(per-dimension overrides)"),
              &cmd::props::dim_override),
        wired(row<"tablestyle">("Table Style...", {"Format", "Table Style..."},
                                "{name, textHeight?, margin?, title?, header?, current?, "
                                "cellStyle?: {name, …} (see tablestyle.cellstyle)} → styles")
                  .alias({"ts"}),
              &cmd::props::run_tablestyle),
        wired(row<"mleaderstyle">("Multileader Style...", {"Format", "Multileader Style..."},
                                  "{name, arrowSize?, textHeight?, landingGap?, dogleg?, "
                                  "textStyle?, annotative?, current?} "
                                  "→ styles")
                  .alias({"mls"}),
              &cmd::props::run_mleaderstyle),
        wired(row<"ddptype">("Point Style...", {"Format", "Point Style..."}, "{pdmode, pdsize}")
                  .alias({"ptype"}),
              &cmd::props::run_ptype),
        wired(row<"rename">("Rename...", {"Format", "Rename..."},
                            "{table: layer|linetype|style|dimstyle|block|mleaderstyle|tablestyle|"
                            "view|ucs, from, to}")
                  .alias({"ren", "-rename"})
                  .machine(),
              &cmd::props::run_rename, &cmd::props::rename::start_rename),
    };
}

} // namespace zendral_engine::rows
