// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include "cmd/tables/data_link.hpp"
#include "cmd/tables/table_breaks.hpp"
#include "cmd/tables/table_cells.hpp"
#include "cmd/tables/table_commands.hpp"
#include "cmd/tables/table_export.hpp"
#include "cmd/tables/table_grid.hpp"
#include "cmd/tables/table_recalc.hpp"

namespace zendral_engine::rows {

// Each entry joins a command name, its label, its menu path and the help text for its JSON
// arguments to the functions that carry it out. In this file an entry marked `.machine()` also
// passes a start function, which opens the typed dialogue; the others pass a run function alone.
// Change the mark and the start function together.
Rows table_specs() {
    // An empty menu path, as on all entries here but the first, gives the command no place in a
    // menu. The help of `table.set` contains a parenthesis directly followed by a quote, in its
    // sum example, which would end a raw string with plain delimiters; the tilde in the delimiter
    // prevents that.
    return {
        wired(row<"table">("Table...", {"Draw", "Table..."},
                           "{at: [x,y], rows (data rows), cols, rowHeight?, colWidth?, cells?: "
                           "[[text]], title?: text, header?: [text]}")
                  .alias({"tb"})
                  .machine(),
              &cmd::table::run_table, &cmd::table::start_table),
        wired(
            row<"table.set">(
                "Set Table Cell", {},
                R"~({handle, row, col, text? (text starting with = is a formula), formula?: "=Sum(A2:A5)"})~"),
            &cmd::table::run_set),
        wired(row<"table.insertrow">("Insert Row", {},
                                     "{handle, row? (insert before; default: append), height?}"),
              &cmd::table::run_insert_row),
        wired(row<"table.deleterow">("Delete Row", {}, "{handle, row}"),
              &cmd::table::run_delete_row),
        wired(row<"table.insertcol">("Insert Column", {},
                                     "{handle, col? (insert before; default: append), width?}"),
              &cmd::table::run_insert_col),
        wired(row<"table.deletecol">("Delete Column", {}, "{handle, col}"),
              &cmd::table::run_delete_col),
        wired(row<"table.merge">("Merge Cells", {}, "{handle, row, col, rows, cols}"),
              &cmd::table::run_merge),
        wired(row<"table.unmerge">("Unmerge Cells", {}, "{handle, row, col}"),
              &cmd::table::run_unmerge),
    };
}

// Two commands here have similar names but different jobs: `tablestyle.cellstyle` defines or
// deletes a cell style within a table style, while `table.cellstyle` assigns a style by name to
// cells or rows of one table. An empty name there leaves the choice to the row style and then to
// the position, as `effective_style_name` does.
Rows table_cells_specs() {
    // In the help texts a question mark follows an optional key, and the arrow leads to what the
    // command answers. The separator of `tableexport` stands in a raw string, so the reader sees a
    // backslash and a t, not a tab.
    return {
        wired(
            row<"tablestyle.cellstyle">(
                "Table Cell Style", {},
                R"~({style? (table style; default current), name (cell style: Title, Header, Data or your own), textStyle?, textHeight?, textColor?, fill?: color | "none", align?: TL|TC|TR|ML|MC|MR|BL|BC|BR or 1..9, margin?, marginH?, marginV?, borders?: {all|outside|inside|top|insideH|bottom|left|insideV|right: {visible?, color?, lineweight? (mm or ByBlock)}}, format?: general|decimal|percent|text, precision? (0..8), merge?: bool, delete?: bool} → cellStyles)~")
                .machine(),
            &cmd::table::cells::run_cellstyle_def, &cmd::table::cells::start_cellstyle),
        wired(
            row<"table.cellstyle">(
                "Set Table Cell Style", {},
                R"~({handle, style (cell style name; "" = by position), row?, col?, rows?, cols?} (rows without col: the row style))~"),
            &cmd::table::cells::run_cellstyle_use),
        wired(
            row<"table.formula">(
                "Insert Table Formula", {},
                R"~({handle, row, col, function: sum|average|count|min|max|cell|equation, range?: "A2:B5" (default: the cells above), cell?: "A1", expression?: "A1*2"})~"),
            &cmd::table::cells::run_formula),
        wired(row<"table.recalc">("Recalculate Table Formulas", {},
                                  "{handle?} (default: every table) → {changed}"),
              &cmd::table::cells::run_recalc),
        wired(row<"tabledit">("Edit Table Cell", {},
                              "{handle?, at: [x,y] | row+col, text (=… for a formula)}")
                  .machine(),
              &cmd::table::cells::run_tabledit, &cmd::table::cells::start_tabledit),
        wired(row<"tableexport">(
                  "Export Table", {},
                  R"~({handle, path? (.csv), separator?: "," | "\t"} → {csv, rows, cols, path?})~")
                  .machine(),
              &cmd::table::cells::run_export, &cmd::table::cells::start_export),
    };
}

// `run_break` and `read_break_change` define what the first entry's help promises: the keys read
// there and the `parts` count added to the answer. A key added on one side has to be added on the
// other.
Rows table_breaks_specs() {
    namespace breaks = cmd::table::breaks;
    // `datalink` has no start function, so it works from its arguments alone, while
    // `datalinkupdate` and `table.break` can also be started as a dialogue.
    return {
        wired(row<"table.break">(
                  "Table Breaks", {},
                  "{handle, enabled?, direction?: right|left|down, repeatTop?, repeatBottom?, "
                  "height? (largest part height), heights?: [first parts], spacing?, "
                  "resetPositions?: bool} → {parts}")
                  .machine(),
              &breaks::run_break, &breaks::start_break),
        wired(row<"datalink">(
                  "Data Link...", {"Insert", "Data Link..."},
                  "{handle, path (.csv, .txt/.tsv tab-separated), startRow? (default: below the "
                  "title), remove?: bool} → {rows, cols}"),
              &breaks::run_datalink),
        wired(row<"datalinkupdate">("Update Data Links", {},
                                    "{handles?} (default: every linked table) → {updated}")
                  .machine(),
              &breaks::run_update, &breaks::start_update),
    };
}

} // namespace zendral_engine::rows
