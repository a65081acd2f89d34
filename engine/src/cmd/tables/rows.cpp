// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include "zendral_engine/cmd/tables/table_cells.hpp"

#include "zendral_engine/cmd/tables/table_recalc.hpp"

namespace zendral_engine::rows {

Rows table_specs() {
    return {
        row<"table">("Table...", {"Draw", "Table..."},
                     "{at: [x,y], rows (data rows), cols, rowHeight?, colWidth?, cells?: [[text]], "
                     "title?: text, "
                     "header?: [text]}")
            .alias({"tb"})
            .machine(),
        row<"table.set">(
            "Set Table Cell", {},
            R"~({handle, row, col, text? (text starting with = is a formula), formula?: "=Sum(A2:A5)"})~"),
        row<"table.insertrow">("Insert Row", {},
                               "{handle, row? (insert before; default: append), height?}"),
        row<"table.deleterow">("Delete Row", {}, "{handle, row}"),
        row<"table.insertcol">("Insert Column", {},
                               "{handle, col? (insert before; default: append), width?}"),
        row<"table.deletecol">("Delete Column", {}, "{handle, col}"),
        row<"table.merge">("Merge Cells", {}, "{handle, row, col, rows, cols}"),
        row<"table.unmerge">("Unmerge Cells", {}, "{handle, row, col}"),
    };
}

Rows table_cells_specs() {
    return {
        wired(
            row<"tablestyle.cellstyle">(
                "Table Cell Style", {},
                R"~({style? (table style; default current), name (cell style: Title, Header, Data or your own), textStyle?, textHeight?, textColor?, fill?: color | "none", align?: TL|TC|TR|ML|MC|MR|BL|BC|BR or 1..9, margin?, marginH?, marginV?, borders?: {all|outside|inside|top|insideH|bottom|left|insideV|right: {visible?, color?, lineweight? (mm or ByBlock)}}, format?: general|decimal|percent|text, precision? (0..8), merge?: bool, delete?: bool} → cellStyles)~")
                .machine(),
            &cmd::table::cells::run_cellstyle_def, &cmd::table::cells::start_cellstyle),
        row<"table.cellstyle">(
            "Set Table Cell Style", {},
            R"~({handle, style (cell style name; "" = by position), row?, col?, rows?, cols?} (rows without col: the row style))~"),
        row<"table.formula">(
            "Insert Table Formula", {},
            R"~({handle, row, col, function: sum|average|count|min|max|cell|equation, range?: "A2:B5" (default: the cells above), cell?: "A1", expression?: "A1*2"})~"),
        wired(row<"table.recalc">("Recalculate Table Formulas", {},
                                  "{handle?} (default: every table) → {changed}"),
              &cmd::table::cells::run_recalc),
        row<"tabledit">("Edit Table Cell", {},
                        "{handle?, at: [x,y] | row+col, text (=… for a formula)}")
            .machine(),
        row<"tableexport">(
            "Export Table", {},
            R"~({handle, path? (.csv), separator?: "," | "\t"} → {csv, rows, cols, path?})~")
            .machine(),
    };
}

Rows table_breaks_specs() {
    return {
        row<"table.break">(
            "Table Breaks", {},
            "{handle, enabled?, direction?: right|left|down, repeatTop?, repeatBottom?, height? "
            "(largest part height), heights?: [first parts], spacing?, resetPositions?: bool} → "
            "{parts}")
            .machine(),
        row<"datalink">(
            "Data Link...", {"Insert", "Data Link..."},
            "{handle, path (.csv, .txt/.tsv tab-separated), startRow? (default: below the title), "
            "remove?: bool} → {rows, cols}"),
        row<"datalinkupdate">("Update Data Links", {},
                              "{handles?} (default: every linked table) → {updated}")
            .machine(),
    };
}

} // namespace zendral_engine::rows
