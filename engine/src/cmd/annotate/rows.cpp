// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include "cmd/annotate/annoscale.hpp"
#include "cmd/annotate/annotate_angular.hpp"
#include "cmd/annotate/annotate_arclen.hpp"
#include "cmd/annotate/annotate_dimedit_cmds.hpp"
#include "cmd/annotate/annotate_edit.hpp"
#include "cmd/annotate/annotate_jog.hpp"
#include "cmd/annotate/annotate_leader.hpp"
#include "cmd/annotate/annotate_linear.hpp"
#include "cmd/annotate/annotate_qdim.hpp"
#include "cmd/annotate/annotate_radial.hpp"
#include "cmd/annotate/mleader_align.hpp"
#include "cmd/annotate/mleader_collect.hpp"
#include "cmd/annotate/mleader_edit.hpp"
#include "cmd/annotate/tolerance.hpp"

namespace zendral_engine::rows {

// Builds the command table rows for dimensions, leaders, multileaders, annotation scales and
// tolerance frames. Each row ties an id, a label, a path of titles and a text describing the JSON
// parameters to the functions that carry the command out. wired joins the row to a run function
// for the JSON call and, where the row is marked with machine(), to a start function for the
// interactive form. No command runs while the rows are built: the functions here just return
// lists, share no state and do not depend on one another.
Rows annotate_specs() {
    namespace an = cmd::annotate;
    // Six rows show this same text: dimstyle.update, dimdisassociate and the home, left, center
    // and right forms of dimtedit. A row that takes more writes its own text, as dimtedit.angle
    // does for its angle. The view points at a string literal, which lives as long as the program,
    // so the text stays valid after this function returns. A question mark in these texts marks a
    // parameter that may be left out.
    const std::string_view handles = "{handles?}";
    // A row has machine() exactly when wired is given a start function; leader and dimtedit.home,
    // for example, have neither. Change the two together. dim and dimlinear are wired to the same
    // run_linear and start_linear, so a change to either function reaches both commands. No alias
    // repeats another alias or an id, which a new row should keep to. Neighbouring string pieces
    // are joined with nothing between them, so the blank at the end of a piece is what separates
    // the words in the finished text.
    return {
        wired(row<"dimlinear">("Linear", {"Dimension", "Linear"},
                               "{p1, p2, at, rotation? (degrees; default: horizontal/vertical from "
                               "`at`), text?} | "
                               "{object: hex, at} (associative)")
                  .alias({"dli", "dimlin"})
                  .machine(),
              &cmd::annotate::run_linear, &cmd::annotate::start_linear),
        wired(row<"dimaligned">("Aligned", {"Dimension", "Aligned"}, "{p1, p2, at, text?}")
                  .alias({"dal", "dimali"})
                  .machine(),
              &cmd::annotate::run_aligned, &cmd::annotate::start_aligned),
        wired(row<"dimradius">("Radius", {"Dimension", "Radius"}, "{handle, at?} | {center, point}")
                  .alias({"dra", "dimrad"})
                  .machine(),
              &an::run_radius, &an::start_radius),
        wired(row<"dimdiameter">("Diameter", {"Dimension", "Diameter"},
                                 "{handle, at?} | {center, point}")
                  .alias({"ddi", "dimdia"})
                  .machine(),
              &an::run_diameter, &an::start_diameter),
        wired(row<"dimangular">(
                  "Angular", {"Dimension", "Angular"},
                  "{vertex, p1, p2, at} | {lines: [hex, hex], at} | {arc: hex, at} (associative)")
                  .alias({"dan", "dimang"})
                  .machine(),
              &an::run_angular, &an::start_angular),
        wired(row<"dimarc">("Arc Length", {"Dimension", "Arc Length"}, "{handle, at}")
                  .alias({"dar"})
                  .machine(),
              &an::run_arclen, &an::start_arclen),
        wired(row<"dimordinate">("Ordinate", {"Dimension", "Ordinate"},
                                 "{feature, leader, xtype?: bool}")
                  .alias({"dor", "dimord"})
                  .machine(),
              &cmd::annotate::run_ordinate, &cmd::annotate::start_ordinate),
        wired(row<"dimcontinue">("Continue", {"Dimension", "Continue"},
                                 "{points: [[x,y]...]} (continues the last linear dimension)")
                  .alias({"dco", "dimcont"})
                  .machine(),
              &cmd::annotate::run_continue, &cmd::annotate::start_continue),
        wired(row<"dimbaseline">("Baseline", {"Dimension", "Baseline"},
                                 "{points: [[x,y]...]} (baseline from the last linear dimension)")
                  .alias({"dba", "dimbase"})
                  .machine(),
              &cmd::annotate::run_baseline, &cmd::annotate::start_baseline),
        wired(row<"qdim">(
                  "Quick Dimension", {"Dimension", "Quick Dimension"},
                  "{handles?, at: [x,y] (dimension line position), mode?: "
                  "continuous|staggered|baseline|ordinate|radius|diameter (default continuous), "
                  "vertical?: bool "
                  "(default: from `at`), datum?: [x,y] (baseline and ordinate; default the first "
                  "point, or the "
                  "origin for ordinate), add?: [[x,y]], remove?: [[x,y]] (dimension points; "
                  "removes those within "
                  "`tolerance`)}")
                  .machine(),
              &cmd::annotate::qdim::run, &cmd::annotate::qdim::start),
        wired(row<"dim">("Dimension", {"Dimension", "Dimension"}, "{p1, p2, at}").machine(),
              &cmd::annotate::run_linear, &cmd::annotate::start_linear),
        wired(
            row<"mleader">("Multileader", {"Dimension", "Multileader"},
                           "{points: [[arrow], ..., [landing]] ([location] with leaderType none), "
                           "text?, leaderType?: "
                           "straight|spline|none, block?: name, blockAttach?: center|insertion}")
                .alias({"mld"})
                .machine(),
            &an::run_mleader, &an::start_mleader),
        wired(row<"leader">("Leader", {}, "{points: [[x,y]...], text?}").alias({"lead"}),
              &an::run_leader),
        wired(row<"dimstyle.update">("Update", {"Dimension", "Update"}, handles).machine(),
              &cmd::annotate::run_update, &cmd::annotate::start_dimstyle_update),
        wired(row<"dimoverride">("Override", {"Dimension", "Override"},
                                 "{handles?, <DimStyle fields or DIM* variables: values>, clear?: "
                                 "bool, text?: override "
                                 "text}")
                  .alias({"dov", "dimover"})
                  .machine(),
              &cmd::annotate::run_override, &cmd::annotate::start_dimoverride),
        wired(row<"dimreassociate">("Reassociate Dimensions",
                                    {"Dimension", "Reassociate Dimensions"},
                                    "{handles?} (dimensions; attaches their definition points to "
                                    "the objects under them)")
                  .alias({"dre"})
                  .machine(),
              &cmd::annotate::run_reassociate, &cmd::annotate::start_dimreassociate),
        wired(
            row<"dimdisassociate">("Disassociate Dimensions", {}, handles).alias({"dda"}).machine(),
            &cmd::annotate::run_disassociate, &cmd::annotate::start_dimdisassociate),
        wired(row<"dimtedit.home">("Home", {"Dimension", "Align Text", "Home"}, handles),
              &cmd::annotate::run_tedit_home),
        wired(row<"dimtedit.angle">("Angle", {"Dimension", "Align Text", "Angle"},
                                    "{handles?, angle: degrees}")
                  .machine(),
              &cmd::annotate::run_tedit_angle, &cmd::annotate::start_dimtedit_angle),
        wired(row<"dimtedit.left">("Left", {"Dimension", "Align Text", "Left"}, handles),
              &cmd::annotate::run_tedit_left),
        wired(row<"dimtedit.center">("Center", {"Dimension", "Align Text", "Center"}, handles),
              &cmd::annotate::run_tedit_center),
        wired(row<"dimtedit.right">("Right", {"Dimension", "Align Text", "Right"}, handles),
              &cmd::annotate::run_tedit_right),
        wired(row<"dimtedit">("Dimension Text Edit", {},
                              "{handles?, at?: [x,y], mode?: home|angle|left|center|right, "
                              "angle?}")
                  .alias({"dimted"})
                  .machine(),
              &cmd::annotate::run_dimtedit, &cmd::annotate::start_dimtedit),
        wired(row<"dimspace">("Dimension Space", {"Dimension", "Dimension Space"},
                              "{base: hex, handles: [hex], spacing?: number (default DIMDLI)}")
                  .machine(),
              &cmd::annotate::run_dimspace, &cmd::annotate::start_dimspace),
        // Dimension editing.
        wired(row<"dimedit">(
                  "Dimension Edit", {},
                  "{handles?, mode?: home|new|rotate|oblique (default home), text? (new: \"\" "
                  "or \"<>\" = the "
                  "measurement), angle?: degrees (rotate: text angle; oblique: extension line "
                  "angle, absent = "
                  "none)}")
                  .alias({"ded", "dimed"})
                  .machine(),
              &cmd::annotate::run_dimedit, &cmd::annotate::start_dimedit),
        wired(row<"dimedit.oblique">("Oblique", {"Dimension", "Oblique"},
                                     "{handles?, angle?: degrees}")
                  .machine(),
              &cmd::annotate::run_dimedit_oblique, &cmd::annotate::start_dimedit_oblique),
        wired(row<"dimjogged">(
                  "Jogged", {"Dimension", "Jogged"},
                  "{handle (arc or circle), centerOverride: [x,y], at: [x,y] (dimension line "
                  "location), jog?: [x,y], text?}")
                  .alias({"djo", "jog"})
                  .machine(),
              &cmd::annotate::run_jogged, &cmd::annotate::start_jogged),
        wired(row<"dimjogline">(
                  "Jogged Linear", {"Dimension", "Jogged Linear"},
                  "{handle (linear or aligned dimension), at?: [x,y] (jog location; default "
                  "between the text and the first extension line), remove?: bool}")
                  .alias({"djl"})
                  .machine(),
              &cmd::annotate::run_jogline, &cmd::annotate::start_jogline),
        wired(
            row<"dimbreak">("Dimension Break", {"Dimension", "Dimension Break"},
                            "{handles?, mode?: auto|manual|remove (default auto), objects?: [hex] "
                            "(auto: the objects "
                            "that break; default all crossing objects), first?/second?: [x,y] "
                            "(manual), size?: number "
                            "(default 0.125 × DIMSCALE)}")
                .machine(),
            &cmd::annotate::run_dimbreak, &cmd::annotate::start_dimbreak),
        wired(row<"diminspect">("Inspection", {"Dimension", "Inspection"},
                                "{handles?, shape?: round|angular|none (default round), label?: "
                                "string, rate?: string "
                                "(default \"100%\"), remove?: bool}")
                  .machine(),
              &cmd::annotate::run_diminspect, &cmd::annotate::start_diminspect),
    };
}

// The three mleaderedit rows are one command in three forms. run_edit_add and run_edit_remove
// write the mode into the arguments and hand them to run_edit, so their texts list no mode, and a
// mode passed to them is overwritten. The interactive forms differ likewise: start_edit lets the
// user switch between adding and removing, while the other two stay in one mode. A change to
// run_edit or EditM therefore reaches all three rows. Aligning and collecting have run and start
// functions of their own.
Rows mleader_edit_specs() {
    // The texts must be kept in step with run_edit by hand, as nothing in this function checks one
    // against the other. `points` is optional in the mleaderedit row because removal can work from
    // `index` alone, but it is required in the add row, where run_edit refuses an empty list. For
    // example, mleaderedit.remove with index [0, 2] on a multileader of three leaders gets the
    // mode "remove", leaves the middle leader and answers with removed 2. The general form has an
    // empty path, whereas the add and remove forms are placed under Modify, Object, Multileader.
    return {
        wired(
            row<"mleaderedit">(
                "Edit Multileader", {},
                "{handle, mode?: add|remove (default add), points?: [[x,y]...] (arrowheads to add; "
                "with "
                "remove, points picking the leaders to remove), index?: number|[number] (remove by "
                "position)}")
                .alias({"mledit"})
                .machine(),
            &cmd::mleader_edit::run_edit, &cmd::mleader_edit::start_edit),
        wired(row<"mleaderedit.add">("Add Leader",
                                     {"Modify", "Object", "Multileader", "Add Leader"},
                                     "{handle, points: [[x,y]...] (arrowhead locations)}")
                  .machine(),
              &cmd::mleader_edit::run_edit_add, &cmd::mleader_edit::start_edit_add),
        wired(row<"mleaderedit.remove">(
                  "Remove Leader", {"Modify", "Object", "Multileader", "Remove Leader"},
                  "{handle, points?: [[x,y]...] (pick the leaders), index?: number|[number]}")
                  .machine(),
              &cmd::mleader_edit::run_edit_remove, &cmd::mleader_edit::start_edit_remove),
        wired(row<"mleaderalign">(
                  "Align Multileaders", {"Modify", "Object", "Multileader", "Align"},
                  "{handles?, option?: current|distribute|parallel|spacing (default current), "
                  "spacing?: number, to?: hex (multileader to align to), direction?: "
                  "[[x,y],[x,y]] | angle?: degrees, points?: [[x,y],[x,y]] (distribute: first "
                  "and last position)}")
                  .alias({"mleadera"})
                  .machine(),
              &cmd::mleader_edit::run_align, &cmd::mleader_edit::start_align),
        wired(row<"mleadercollect">(
                  "Collect Multileaders", {"Modify", "Object", "Multileader", "Collect"},
                  "{handles?, at: [x,y] (top left of the collected blocks), mode?: "
                  "horizontal|vertical|wrap (default horizontal), width?: number (wrap), spacing?: "
                  "number}")
                  .alias({"mleaderc"})
                  .machine(),
              &cmd::mleader_edit::run_collect, &cmd::mleader_edit::start_collect),
    };
}

// Nine rows in two groups. The first six edit the scale list or the objects and have an
// interactive form; the three annovisible rows take no parameters, so they are wired to a run
// function alone and have no machine(). Two of those set ANNOALLVISIBLE to a given value, 0 for
// the current scale only and 1 for all scales, and the third toggles it, according to their texts.
// The first two rows have aliases that begin with a hyphen, and the hyphen is part of the word.
Rows annoscale_specs() {
    namespace an = cmd::annoscale;
    // Here `an` stands for cmd::annoscale, while in annotate_specs the same short name stands for
    // cmd::annotate, so a row moved between the two functions needs its function names changed.
    // Some texts go on after the closing brace: an arrow introduces the fields of the answer, such
    // as changed and objects for objectscale, and round brackets hold remarks. A ratio in
    // scalelistedit is written paper first, so "1:50" means 1 unit on paper for 50 in the drawing.
    // Quotes inside these ordinary literals have to be escaped.
    return {
        wired(row<"scalelistedit">(
                  "Scale List...", {"Format", "Scale List..."},
                  "{add?: {name, ratio: \"paper:drawing\" (e.g. \"1:50\") | paperUnits + "
                  "drawingUnits}, delete?: name | [names], reset?: true | \"metric\" | "
                  "\"imperial\"} → scales, current (no parameters: list only)")
                  .alias({"-scalelistedit"})
                  .machine(),
              &an::run_scalelistedit, &an::start_scalelistedit),
        wired(row<"objectscale">(
                  "Add/Delete Scales...",
                  {"Modify", "Annotative Object Scale", "Add/Delete Scales..."},
                  "{handles?, add?: name | [names], delete?: name | [names]} (scales of the "
                  "drawing's list; an object keeps at least one) → changed, objects")
                  .alias({"-objectscale"})
                  .machine(),
              &an::run_objectscale, &an::start_objectscale),
        wired(row<"aiobjectscaleadd">(
                  "Add Current Scale", {"Modify", "Annotative Object Scale", "Add Current Scale"},
                  "{handles?} (adds the current annotation scale to the annotative objects)")
                  .machine(),
              &an::run_add_current, &an::start_aiobjectscaleadd),
        wired(row<"aiobjectscaleremove">(
                  "Delete Current Scale",
                  {"Modify", "Annotative Object Scale", "Delete Current Scale"},
                  "{handles?} (removes the current annotation scale from the annotative objects; "
                  "an object keeps at least one)")
                  .machine(),
              &an::run_remove_current, &an::start_aiobjectscaleremove),
        wired(row<"annoreset">(
                  "Synchronize Multiple-scale Positions",
                  {"Modify", "Annotative Object Scale", "Synchronize Multiple-scale Positions"},
                  "{handles?} (every scale of an annotative object shares one position)")
                  .machine(),
              &an::run_annoreset, &an::start_annoreset),
        wired(row<"annoupdate">("Annotative Update", {},
                                "{handles?} (makes text, dimensions, multileaders and block "
                                "references annotative or not as their style or block is)")
                  .machine(),
              &an::run_annoupdate, &an::start_annoupdate),
        wired(row<"annovisible.current">(
                  "Current Scale Only", {"View", "Show Annotative Objects", "Current Scale Only"},
                  "{} (ANNOALLVISIBLE 0: annotative objects show only at scales they support)"),
              &an::run_annovisible_current),
        wired(row<"annovisible.all">("All Scales",
                                     {"View", "Show Annotative Objects", "All Scales"},
                                     "{} (ANNOALLVISIBLE 1: every annotative object shows)"),
              &an::run_annovisible_all),
        wired(row<"annovisible.toggle">("Annotation Visibility", {}, "{} (toggles ANNOALLVISIBLE)"),
              &an::run_annovisible_toggle),
    };
}

// A single row, still returned as a list so that it has the same form as the other runs. Its
// parameters are read by run_tolerance, which takes the top-level symbol, tol1, tol2 and datums as
// the first line of the frame and the same four names inside line2 as the second. When `text` is
// given, it replaces all the fields that describe the frame, while at, rotation and style still
// apply.
Rows tolerance_specs() {
    // The raw string needs its ~ delimiter. The text contains a closing bracket followed at once
    // by a quote, as in "%%c0.1(M)", and that pair would end a raw string without a delimiter in
    // the middle of the text. With it, quotes need no escaping, and the sequence )~" must not
    // appear inside. That same example is read by parse_tol as a diameter tolerance with value 0.1
    // and material M. "Up to 3" datums means that datums_value reads three array elements and
    // passes over the rest without an error.
    return {
        wired(
            row<"tolerance">(
                "Tolerance...", {"Dimension", "Tolerance..."},
                R"~({at: [x,y], symbol?: position|concentricity|symmetry|parallelism|perpendicularity|angularity|cylindricity|flatness|circularity|straightness|surfaceprofile|lineprofile|circularrunout|totalrunout, tol1?: "%%c0.1(M)" | {value, diameter?, material?: M|L|S}, tol2?, datums?: ["A(M)", "B", {letter, material?}] (up to 3), line2?: {symbol?, tol1?, tol2?, datums?}, height? (projected zone), projected?, datumId?, rotation? (degrees), style? (dimension style; default DIMSTYLE), text? (the frame string as in DXF, instead of the fields)})~")
                .alias({"tol"})
                .machine(),
            &cmd::tolerance::run_tolerance, &cmd::tolerance::start_tolerance),
    };
}

} // namespace zendral_engine::rows
