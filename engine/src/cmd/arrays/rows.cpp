// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include "cmd/arrays/array_cmd.hpp"
#include "cmd/arrays/arraypath.hpp"
#include "cmd/arrays/edit_machine.hpp"
#include "cmd/arrays/polar.hpp"
#include "cmd/arrays/rect.hpp"
#include "cmd/arrays/source_edit.hpp"
#include "zendral_engine/cmd/arrays/edit.hpp"

namespace zendral_engine::rows {

// Every row of the family has no shortcut, is enabled with a drawing open,
// makes one undo step and is not transparent: the defaults `row` gives.
Rows array_specs() {
    namespace ar = cmd::array;
    // Each entry ties a table row to two functions: the runner that takes JSON arguments and the
    // starter that makes the typed command, as run_arrayclose and start_arrayclose do. Keep the
    // pair on the command the row names, since swapping two runners of the same type would still
    // compile. The text in braces is written for a reader and sets nothing itself. The defaults it
    // states are kept by the runners: "default true" for save holds because run_arrayclose starts
    // from true, so a changed default has to be changed in both places.
    return {
        wired(row<"array">(
                  "Array", {},
                  R"~({type?: "rectangular" (default) | "polar" | "path", ...the parameters of arrayrect, arraypolar or arraypath})~")
                  .alias({"ar"})
                  .machine(),
              &ar::run_array, &ar::start_array),
        wired(row<"arrayrect">(
                  "Rectangular Array", {"Modify", "Array", "Rectangular Array"},
                  "{handles?, rows, cols, rowSpacing, colSpacing, levels? (1), levelSpacing?, "
                  "rowElevation?, axisAngle? (degrees), base? ([x, y], default the objects' "
                  "centre), associative?: bool (default ARRAYASSOCIATIVITY, on)} → {handle (the "
                  "array, when associative), created (copies)}")
                  .machine(),
              &ar::run_arrayrect, &ar::start_arrayrect),
        wired(row<"arraypolar">(
                  "Polar Array", {"Modify", "Array", "Polar Array"},
                  "{handles?, center, count, angle? (degrees, default 360), rotate?: bool, rows? "
                  "(1), rowSpacing?, rowElevation?, levels? (1), levelSpacing?, base? ([x, y], "
                  "default the first object's centre), associative?: bool (default "
                  "ARRAYASSOCIATIVITY, on)} → {handle (the array, when associative), created "
                  "(copies)}")
                  .machine(),
              &cmd::array::run_arraypolar, &cmd::array::start_arraypolar),
        wired(row<"arrayedit">(
                  "Edit Array", {"Modify", "Object", "Array"},
                  R"~({handle, cols?, rows?, colSpacing?, rowSpacing?, axisAngle? (degrees), rowElevation?, levels?, levelSpacing?, items?, angle? (fill, degrees), angleBetween?, rotate?: bool, center? ([x, y]), base? ([x, y], the new base point), reset?: bool, replace?: {handles, base? ([x, y], default the objects' centre), items: [[i, j, level]…] | "source"}, source?: {item? ([i, j, level], default [0, 0, 0])} (places the source objects for editing; ARRAYCLOSE ends)})~")
                  .machine(),
              &cmd::array::edit::run_arrayedit, &cmd::array::edit::start_arrayedit),
        wired(row<"arrayclose">("Close Array Editing", {}, "{save?: bool (default true)}").machine(),
              &cmd::array::edit::run_arrayclose, &cmd::array::edit::start_arrayclose),
    };
}

// Path arrays form a run of their own, apart from array_specs, so the table can place other rows
// between the two. A row added to either function lands inside that run, at the position it has in
// the list.
Rows arraypath_specs() {
    // The text offers count and spacing as alternatives, with 6 items when neither is given, and
    // run_arraypath has to agree with it.
    return {
        wired(row<"arraypath">("Path Array", {"Modify", "Array", "Path Array"},
                               "{handles?, path (handle), count? (default 6) | spacing?, align?: "
                               "bool (default true)}")
                  .machine(),
              &cmd::array::run_arraypath, &cmd::array::start_arraypath),
    };
}

} // namespace zendral_engine::rows
