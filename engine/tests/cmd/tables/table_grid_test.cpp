// The table editing procedure and the grid commands through their JSON
// forms: which table is edited, the shape it comes out in, rows and columns
// inserted and deleted with their sizes, styles, merged ranges and formulas,
// merging and unmerging; every refusal leaves the drawing as it was, and
// every edit is one undo step.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/tables/table_grid.hpp"
#include "table_sheet.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using namespace zendral_engine::table_test;
using nlohmann::json;

// The tests compare this whole string, so a change to the fixed wording or to the backquotes
// around the command name fails the refusal tests that use it, not just one.
std::string refusal(std::string_view command, std::string_view message) {
    return "invalid parameters for `" + std::string(command) + "`: " + std::string(message);
}

// A table of `rows` rows of `cols` columns, each cell holding "r,c".
Table numbered(std::size_t rows, std::size_t cols) {
    // A text names the cell's first position, so after an edit it tells where the cell went: "1,0"
    // found in row 2 means that old row 1 moved down by one.
    Texts texts(rows);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < cols; ++c)
            texts[r].push_back(std::to_string(r) + "," + std::to_string(c));
    return table_of(texts);
}

// Lists the merged ranges as {{row, col}, {rows, cols}} of the anchor cell and its span. The walk
// goes row by row and left to right, so an expected list has to be written in that order.
std::vector<std::pair<std::pair<std::size_t, std::size_t>, Span>> spans(const Table& t) {
    std::vector<std::pair<std::pair<std::size_t, std::size_t>, Span>> out;
    for (std::size_t r = 0; r < t.cells.size(); ++r)
        for (std::size_t c = 0; c < t.cells[r].size(); ++c)
            if (const auto& m = t.cells[r][c].merged) out.push_back({{r, c}, *m});
    return out;
}

using Spans = std::vector<std::pair<std::pair<std::size_t, std::size_t>, Span>>;

// ---------------------------------------------------------------- the edit

TEST(TableEdit, HandleAsTextOrNumberAnswersUpperCaseHex) {
    // The handle is set to 255 because its hexadecimal form has letters: the text "ff" must be
    // read as base 16 and the number 255 as itself, and both must come back as "FF".
    TableSheet t;
    t.setup().next_handle = 255;
    const Handle h = t.add_table(table_of({{"a", "b"}}));
    ASSERT_EQ(h.value, 255u);
    // Unmerging a cell that lies in no range succeeds, which makes it a convenient edit for
    // looking at the answer alone.
    EXPECT_EQ(t.ok("table.unmerge", {{"handle", "ff"}, {"row", 0}, {"col", 0}}),
              (json{{"handle", "FF"}}));
    EXPECT_EQ(t.ok("table.unmerge", {{"handle", 255}, {"row", 0}, {"col", 1}}),
              (json{{"handle", "FF"}}));
}

TEST(TableEdit, TargetFromTheSelectionWhenTheHandleIsUnusable) {
    TableSheet t;
    const Handle line = t.line({0, 0}, {1, 0});
    const Handle first = t.add_table(table_of({{"a"}}));
    const Handle second = t.add_table(table_of({{"b"}}));
    // The second table stands before the first in the selection, so the test tells selection order
    // from the order of creation. The line in front shows that objects other than tables are
    // passed over.
    t.s.set_selection({line, second, first});
    // Text that is not hexadecimal, a negative number, a fraction and null each count as no
    // handle, so the command turns to the selection instead of refusing.
    for (const json& handle : {json("zz"), json(-3), json(1.5), json(nullptr)}) {
        EXPECT_EQ(t.ok("table.insertcol", {{"handle", handle}}), (json{{"handle", second.hex()}}))
            << handle.dump();
    }
    // The loop ran four times on the same sheet, each time adding a column to the second table: 1
    // + 4 = 5. The first table must still have its single column.
    EXPECT_EQ(t.table(second).colWidths.size(), 5u);
    EXPECT_EQ(t.table(first).colWidths.size(), 1u);

    // With a line alone selected, and then with nothing selected, there is no table to fall back
    // on, and the refusal asks for the handle.
    t.s.set_selection({line});
    EXPECT_EQ(t.refused("table.insertcol", {{"handle", "zz"}}),
              refusal("table.insertcol", "`handle` of a table is required"));
    t.s.set_selection({});
    EXPECT_EQ(t.refused("table.insertcol", json::object()),
              refusal("table.insertcol", "`handle` of a table is required"));
}

TEST(TableEdit, RefusesWhatIsNotATable) {
    TableSheet t;
    // A handle that can be read but names a circle, or names nothing at all, gets a different
    // message from one that cannot be read.
    const Handle circle = t.add(zendral_model::EntityKind{zendral_model::Circle{{0, 0, 0}, 1.0}});
    EXPECT_EQ(t.refused("table.insertrow", {{"handle", circle.hex()}}),
              refusal("table.insertrow", "object is not a table"));
    EXPECT_EQ(t.refused("table.insertrow", {{"handle", "FFFFFF"}}),
              refusal("table.insertrow", "object is not a table"));
}

TEST(TableEdit, WithoutADrawing) {
    zendral_engine::Session empty = zendral_engine::Session::empty();
    // The runner is called directly with a session that has no drawing, so the error is looked at
    // by its type and not by its text.
    const auto r = zendral_engine::cmd::table::run_unmerge(empty, {{"handle", 1}});
    // This must stop the test on failure, since the next line reads the error of the result.
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(std::holds_alternative<zendral_engine::EngineError::NoDocument>(r.error().v));
}

TEST(TableEdit, AnyEditStoresTheNormalisedGrid) {
    TableSheet t;
    // Five rows of cells but three heights: the heights decide how many rows the table has, so the
    // texts of rows 3 and 4 are dropped.
    Table short_heights = numbered(5, 2);
    short_heights.rowHeights.resize(3);
    const Handle a = t.add_table(short_heights);
    // The opposite case: five heights for three rows of cells, and row 1 one cell short. The
    // missing cells are filled in empty, giving a full grid of 5 by 2.
    Table short_cells = numbered(3, 2);
    short_cells.rowHeights.resize(5, 1.0);
    short_cells.cells[1].pop_back();
    const Handle b = t.add_table(short_cells);

    // Cell (0, 0) is in no range, so the unmerge itself changes nothing. What differs afterwards
    // comes from bringing the grid into shape.
    t.ok("table.unmerge", {{"handle", a.hex()}, {"row", 0}, {"col", 0}});
    t.ok("table.unmerge", {{"handle", b.hex()}, {"row", 0}, {"col", 0}});
    EXPECT_EQ(texts_of(t.table(a)), (Texts{{"0,0", "0,1"}, {"1,0", "1,1"}, {"2,0", "2,1"}}));
    EXPECT_EQ(texts_of(t.table(b)),
              (Texts{{"0,0", "0,1"}, {"1,0", ""}, {"2,0", "2,1"}, {"", ""}, {"", ""}}));
}

TEST(TableEdit, TablesInALayoutAndCommonPropertiesKept) {
    TableSheet t;
    // The table sits on a layout and on a layer of its own, so an edit that put a new object in
    // place of the old one with default properties would show up below.
    const Handle h = t.add(zendral_model::EntityKind{numbered(2, 2)},
                           zendral_model::Space::paper("Layout1"), "Notes");
    t.ok("table.insertrow", {{"handle", h.hex()}});
    EXPECT_EQ(t.table(h).rowHeights.size(), 3u);
    EXPECT_EQ(t.get(h)->common.layer, "Notes");
    EXPECT_EQ(t.drawing().space_of(h), zendral_model::Space::paper("Layout1"));
}

TEST(TableEdit, OneUndoStepPerEdit) {
    TableSheet t;
    const Handle h = t.add_table(numbered(2, 2));
    // A copy taken before the edits, to be compared with the table after both undo steps.
    const Table before = t.table(h);
    t.ok("table.insertrow", {{"handle", h.hex()}, {"row", 0}});
    t.ok("table.merge", {{"handle", h.hex()}, {"row", 0}, {"col", 0}, {"cols", 2}});
    // The first undo takes back the merge alone: the inserted row is still there, so the table has
    // 3 rows and no range.
    ASSERT_TRUE(t.s.execute("u", json::object()).ok());
    EXPECT_EQ(t.table(h).rowHeights.size(), 3u);
    EXPECT_TRUE(spans(t.table(h)).empty());
    // The second undo takes back the row, and the whole table must equal the copy, not only its
    // row count.
    ASSERT_TRUE(t.s.execute("u", json::object()).ok());
    EXPECT_EQ(t.table(h), before);
}

// ------------------------------------------------------- rows and columns

TEST(TableInsertRow, PositionAndHeight) {
    // Each case starts from four rows with heights 1, 1.5, 2 and 3. The default height is that of
    // the last row, wherever the new row goes, so a row put before row 1 is 3 high and not 1 or
    // 1.5.
    struct Case {
        const char* label;
        json args;
        std::size_t at; // where the empty row lands
        double height;
    };
    // 1.0 is a JSON floating-point number and does not count as a row, though its value is whole,
    // so the row is appended at index 4. A height that is zero, negative or text is likewise
    // passed over without a refusal.
    const Case cases[] = {
        {"no row appends with the last height", json::object(), 4, 3.0},
        {"past the end appends", {{"row", 99}}, 4, 3.0},
        {"before row 1", {{"row", 1}}, 1, 3.0},
        {"a fractional row appends", {{"row", 1.0}}, 4, 3.0},
        {"a given height", {{"row", 0}, {"height", 2.5}}, 0, 2.5},
        {"a negative height is the default", {{"height", -1}}, 4, 3.0},
        {"a zero height is the default", {{"height", 0}}, 4, 3.0},
        {"a text height is the default", {{"height", "2"}}, 4, 3.0},
    };
    for (const Case& c : cases) {
        TableSheet t;
        Table table = numbered(4, 2);
        table.rowHeights = {1.0, 1.5, 2.0, 3.0};
        const Handle h = t.add_table(table);
        json args = c.args;
        args["handle"] = h.hex();
        t.ok("table.insertrow", args);
        const Table& got = t.table(h);
        // Stops the test when the row is missing, because the checks below index with `at`, which
        // goes up to 4.
        ASSERT_EQ(got.rowHeights.size(), 5u) << c.label;
        EXPECT_EQ(got.rowHeights[c.at], c.height) << c.label;
        EXPECT_EQ(texts_of(got)[c.at], (std::vector<std::string>{"", ""})) << c.label;
        // The old first row stays at index 0 unless the new row was put there, which pushes it to
        // index 1.
        EXPECT_EQ(got.cells[c.at == 0 ? 1 : 0][0].text, "0,0") << c.label;
    }
}

TEST(TableInsertRow, AnEmptyTableTakesItsTextHeight) {
    TableSheet t;
    Table empty;
    // One column and no rows: there is no last row whose height could be copied, so the height has
    // to come from the text height, 0.5 for a text of 0.3.
    empty.colWidths = {2.0};
    empty.textHeight = 0.3;
    const Handle h = t.add_table(empty);
    t.ok("table.insertrow", {{"handle", h.hex()}});
    ASSERT_EQ(t.table(h).rowHeights.size(), 1u);
    EXPECT_DOUBLE_EQ(t.table(h).rowHeights[0], 0.5);
    // The new row must have a cell for the one column, although the stored table had no cells to
    // model it on.
    EXPECT_EQ(t.table(h).cells.at(0).size(), 1u);
}

TEST(TableInsertRow, AboveTheTitleMakesTheNewRowTheTitle) {
    TableSheet t;
    Table table = table_of({{"Title", ""}, {"A", "B"}, {"1", "2"}});
    table.title = true;
    table.header = true;
    // The title range is one row by two columns, anchored at the row that is about to move.
    table.cells[0][0].merged = Span{1, 2};
    const Handle h = t.add_table(table);
    t.ok("table.insertrow", {{"handle", h.hex()}, {"row", 0}});
    const Table& got = t.table(h);
    // The flags go with the position and not with the content: row 0 is still the title, though it
    // is now the empty row, while the old title text and its range move to row 1.
    EXPECT_TRUE(got.title);
    EXPECT_TRUE(got.header);
    EXPECT_EQ(texts_of(got), (Texts{{"", ""}, {"Title", ""}, {"A", "B"}, {"1", "2"}}));
    EXPECT_EQ(spans(got), (Spans{{{1, 0}, {1, 2}}}));
}

TEST(TableRows, VerticalRangeFollowsInsertAndDelete) {
    // Inserting at the anchor row 2 pushes the range down whole, to (3, 0) with 3 rows. Inserting
    // at 3 or 4 falls inside and makes it 4 rows. Inserting at 5 is just below its last row and
    // leaves it alone.
    struct Case {
        const char* command;
        std::size_t row;
        Spans want;
        // Shows which row arrived at index 2. Inserting at row 1 brings old row 1 there, "1,0";
        // deleting row 0 brings old row 3, "3,0", because the anchor moved up to row 1.
        std::string text_at_2; // the text of cell (2, 0) afterwards
    };
    // A range anchored at (2, 0) spanning rows 2 to 4, in a table of 6 rows.
    const Case cases[] = {
        {"table.insertrow", 2, {{{3, 0}, {3, 1}}}, ""},
        {"table.insertrow", 3, {{{2, 0}, {4, 1}}}, "range"},
        {"table.insertrow", 4, {{{2, 0}, {4, 1}}}, "range"},
        {"table.insertrow", 5, {{{2, 0}, {3, 1}}}, "range"},
        {"table.insertrow", 1, {{{3, 0}, {3, 1}}}, "1,0"},
        // Deleting its first row moves the range's text to the row below,
        // which becomes row 2.
        {"table.deleterow", 2, {{{2, 0}, {2, 1}}}, "range"},
        {"table.deleterow", 3, {{{2, 0}, {2, 1}}}, "range"},
        {"table.deleterow", 4, {{{2, 0}, {2, 1}}}, "range"},
        {"table.deleterow", 5, {{{2, 0}, {3, 1}}}, "range"},
        {"table.deleterow", 0, {{{1, 0}, {3, 1}}}, "3,0"},
    };
    for (const Case& c : cases) {
        TableSheet t;
        Table table = numbered(6, 2);
        table.cells[2][0].text = "range";
        table.cells[2][0].merged = Span{3, 1};
        const Handle h = t.add_table(table);
        t.ok(c.command, {{"handle", h.hex()}, {"row", c.row}});
        const Table& got = t.table(h);
        EXPECT_EQ(spans(got), c.want) << c.command << " " << c.row;
        EXPECT_EQ(got.cells.at(2).at(0).text, c.text_at_2) << c.command << " " << c.row;
        // Heights and rows of cells are separate lists and must stay equally long after an insert
        // or a delete.
        EXPECT_EQ(got.rowHeights.size(), got.cells.size());
    }
}

TEST(TableDeleteRow, DeletingTheOnlyRowOfARangeDropsIt) {
    TableSheet t;
    Table table = numbered(3, 3);
    // This range lies in row 1 alone, so deleting row 1 leaves it nothing to cover, unlike the
    // next one, which only passes through that row.
    table.cells[1][0].merged = Span{1, 3};
    table.cells[0][1].merged = Span{3, 1}; // overlapping stored ranges stay independent
    const Handle h = t.add_table(table);
    t.ok("table.deleterow", {{"handle", h.hex()}, {"row", 1}});
    // The vertical range loses its middle row and goes from 3 rows to 2, with its anchor where it
    // was.
    EXPECT_EQ(spans(t.table(h)), (Spans{{{0, 1}, {2, 1}}}));
    EXPECT_EQ(texts_of(t.table(h)), (Texts{{"0,0", "0,1", "0,2"}, {"2,0", "2,1", "2,2"}}));
}

TEST(TableDeleteRow, RowZeroClearsTheTitleAndKeepsTheHeader) {
    TableSheet t;
    Table table = table_of({{"Title"}, {"Head"}, {"data"}});
    table.title = true;
    table.header = true;
    const Handle h = t.add_table(table);
    // After this "Head" is row 0. The title flag must go, or the heading row would be taken for a
    // title; the header flag stays.
    t.ok("table.deleterow", {{"handle", h.hex()}, {"row", 0}});
    EXPECT_FALSE(t.table(h).title);
    EXPECT_TRUE(t.table(h).header);
    // The last data row goes too, while two rows remain.
    t.ok("table.deleterow", {{"handle", h.hex()}, {"row", 1}});
    // Deleting down to a single row is allowed. Only the next delete, which would leave none, is
    // refused.
    EXPECT_EQ(texts_of(t.table(h)), (Texts{{"Head"}}));
    EXPECT_EQ(t.refused("table.deleterow", {{"handle", h.hex()}, {"row", 0}}),
              refusal("table.deleterow", "no such row (a table keeps at least one row)"));
}

// The style list may be shorter than the table: here it covers rows 0 and 1 of five. An edit
// changes it only when it lands within those entries.
TEST(TableRows, RowStylesFollowOnlyWhereTheyReach) {
    struct Case {
        const char* command;
        std::size_t row;
        std::vector<std::string> want;
    };
    // A row inserted at 1 lies between two entries and gets an empty name, so "Header" stays with
    // its row. At 2 it comes just after the last entry, and the list stays as it is.
    const Case cases[] = {
        {"table.insertrow", 1, {"Title", "", "Header"}},
        {"table.insertrow", 2, {"Title", "Header"}},
        {"table.insertrow", 5, {"Title", "Header"}},
        {"table.deleterow", 4, {"Title", "Header"}},
        {"table.deleterow", 0, {"Header"}},
    };
    for (const Case& c : cases) {
        TableSheet t;
        Table table = numbered(5, 1);
        table.rowStyles = {"Title", "Header"};
        const Handle h = t.add_table(table);
        t.ok(c.command, {{"handle", h.hex()}, {"row", c.row}});
        EXPECT_EQ(t.table(h).rowStyles, c.want) << c.command << " " << c.row;
    }
}

TEST(TableColumns, TitleSpanAndColumnWidths) {
    struct Case {
        const char* label;
        json args;
        Span title;
        std::vector<double> widths;
    };
    // The title covers columns 0 to 2 of three. A column appended at 3 is outside it, so the span
    // stays 3; one at 1 or 2 is inside and makes it 4. A missing or negative width becomes the
    // last one, 4.
    const Case cases[] = {
        {"appended: the title spans the old columns", json::object(), {1, 3}, {1, 2, 4, 4}},
        {"inserted inside: spans all again", {{"col", 1}}, {1, 4}, {1, 4, 2, 4}},
        {"inserted first: moves right", {{"col", 0}, {"width", 7}}, {1, 3}, {7, 1, 2, 4}},
        {"a bad width is the last width", {{"col", 2}, {"width", -2}}, {1, 4}, {1, 2, 4, 4}},
    };
    for (const Case& c : cases) {
        TableSheet t;
        Table table = table_of({{"Title", "", ""}, {"a", "b", "c"}});
        table.colWidths = {1, 2, 4};
        table.title = true;
        table.cells[0][0].merged = Span{1, 3};
        const Handle h = t.add_table(table);
        json args = c.args;
        args["handle"] = h.hex();
        t.ok("table.insertcol", args);
        const Table& got = t.table(h);
        // The default of 1 stands for the case without a column, where the title stays at column
        // 0. Only an insert at column 0 moves its anchor to column 1.
        const std::size_t title_col = c.args.value("col", 1) == 0 ? 1 : 0;
        EXPECT_EQ(spans(got), (Spans{{{0, title_col}, c.title}})) << c.label;
        EXPECT_EQ(got.colWidths, c.widths) << c.label;
        // Every row must get a cell in the new column, the title row included.
        for (const auto& row : got.cells) EXPECT_EQ(row.size(), 4u) << c.label;
    }
}

// Deleting the anchor column 1 moves "range" into the next cell, where it takes the place of
// "0,2". Deleting column 2 removes "0,2" itself, so both cases end with the same texts and a span
// of 2 columns.
TEST(TableDeleteCol, HorizontalRangeAndTexts) {
    struct Case {
        std::size_t col;
        Spans want;
        std::vector<std::string> row0;
    };
    // A range anchored at (0, 1) spanning columns 1 to 3, in 5 columns.
    const Case cases[] = {
        {1, {{{0, 1}, {1, 2}}}, {"0,0", "range", "0,3", "0,4"}},
        {2, {{{0, 1}, {1, 2}}}, {"0,0", "range", "0,3", "0,4"}},
        {0, {{{0, 0}, {1, 3}}}, {"range", "0,2", "0,3", "0,4"}},
        {4, {{{0, 1}, {1, 3}}}, {"0,0", "range", "0,2", "0,3"}},
    };
    for (const Case& c : cases) {
        TableSheet t;
        Table table = numbered(2, 5);
        table.cells[0][1].text = "range";
        table.cells[0][1].merged = Span{1, 3};
        // Styles belong to rows, so deleting a column must leave this list unchanged.
        table.rowStyles = {"Data"};
        const Handle h = t.add_table(table);
        t.ok("table.deletecol", {{"handle", h.hex()}, {"col", c.col}});
        const Table& got = t.table(h);
        EXPECT_EQ(spans(got), c.want) << c.col;
        EXPECT_EQ(texts_of(got)[0], c.row0) << c.col;
        EXPECT_EQ(got.colWidths.size(), 4u);
        EXPECT_EQ(got.rowStyles, (std::vector<std::string>{"Data"}));
    }
}

TEST(TableRowsAndColumns, Refusals) {
    struct Case {
        const char* command;
        json args;
        const char* message;
    };
    // Deleting has no default position: a missing, negative, fractional or text index is refused
    // as absent, where an insert would append. Index 3 in three rows is readable but one past the
    // end, and gets the other message.
    const Case cases[] = {
        {"table.deleterow", json::object(), "`row` is required"},
        {"table.deleterow", {{"row", -1}}, "`row` is required"},
        {"table.deleterow", {{"row", 1.0}}, "`row` is required"},
        {"table.deleterow", {{"row", 3}}, "no such row (a table keeps at least one row)"},
        {"table.deletecol", json::object(), "`col` is required"},
        {"table.deletecol", {{"col", "0"}}, "`col` is required"},
        {"table.deletecol", {{"col", 2}}, "no such column (a table keeps at least one column)"},
    };
    for (const Case& c : cases) {
        TableSheet t;
        const Handle h = t.add_table(numbered(3, 2));
        json args = c.args;
        args["handle"] = h.hex();
        EXPECT_EQ(t.refused(c.command, args), refusal(c.command, c.message)) << args.dump();
    }
    // In a table of one cell, index 0 exists but is the last row and the last column, so the
    // message about keeping one applies.
    TableSheet t;
    const Handle one = t.add_table(numbered(1, 1));
    EXPECT_EQ(t.refused("table.deleterow", {{"handle", one.hex()}, {"row", 0}}),
              refusal("table.deleterow", "no such row (a table keeps at least one row)"));
    EXPECT_EQ(t.refused("table.deletecol", {{"handle", one.hex()}, {"col", 0}}),
              refusal("table.deletecol", "no such column (a table keeps at least one column)"));
}

TEST(TableRowsAndColumns, SizeLimits) {
    TableSheet t;
    Table tall;
    // Exactly at the limits, 2000 rows and 200 columns, so one more of either is too many. No
    // cells are stored, as the sizes alone decide the grid.
    tall.rowHeights.assign(2000, 1.0);
    tall.colWidths.assign(200, 1.0);
    const Handle h = t.add_table(tall);
    EXPECT_EQ(t.refused("table.insertrow", {{"handle", h.hex()}}),
              refusal("table.insertrow", "too many rows"));
    EXPECT_EQ(t.refused("table.insertcol", {{"handle", h.hex()}}),
              refusal("table.insertcol", "too many columns"));
    // A stored table beyond the limits is cut by any edit, then refused.
    Table taller = tall;
    taller.rowHeights.assign(2100, 1.0);
    const Handle over = t.add_table(taller);
    EXPECT_EQ(t.refused("table.insertrow", {{"handle", over.hex()}}),
              refusal("table.insertrow", "too many rows"));
    // The cut to 2000 rows comes before the delete, so the result is 1999 rows and not 2099.
    t.ok("table.deleterow", {{"handle", over.hex()}, {"row", 0}});
    EXPECT_EQ(t.table(over).rowHeights.size(), 1999u);
    EXPECT_EQ(t.table(over).cells.size(), 1999u);
}

TEST(TableRowsAndColumns, HugeStoredSpansStayWithinTheGrid) {
    TableSheet t;
    Table table = numbered(3, 3);
    // The largest 32-bit value: adding 1 to it, or adding it to an anchor index in 32 bits, would
    // wrap round to a small number.
    const std::uint32_t most = 0xFFFFFFFFu;
    table.cells[0][0].merged = Span{most, most};
    const Handle h = t.add_table(table);
    t.ok("table.insertrow", {{"handle", h.hex()}, {"row", 1}});
    // The span is first cut to the 3 by 3 grid and then grows by the inserted row, giving 4 by 3.
    EXPECT_EQ(spans(t.table(h)), (Spans{{{0, 0}, {4, 3}}}));
    t.ok("table.insertcol", {{"handle", h.hex()}, {"col", 1}});
    EXPECT_EQ(spans(t.table(h)), (Spans{{{0, 0}, {4, 4}}}));
    // Deleting the anchor row hands the range to the row below, which becomes row 0, so the anchor
    // reads (0, 0) again with one row less.
    t.ok("table.deleterow", {{"handle", h.hex()}, {"row", 0}});
    EXPECT_EQ(spans(t.table(h)), (Spans{{{0, 0}, {3, 4}}}));
    t.ok("table.deletecol", {{"handle", h.hex()}, {"col", 3}});
    EXPECT_EQ(spans(t.table(h)), (Spans{{{0, 0}, {3, 3}}}));
    // The grid is 3 by 3 again, and (2, 2) is the corner farthest from the anchor, so it is found
    // only if the span still reaches that far.
    t.ok("table.unmerge", {{"handle", h.hex()}, {"row", 2}, {"col", 2}});
    EXPECT_TRUE(spans(t.table(h)).empty());
}

TEST(TableRowsAndColumns, SizesThatOverflowTheTableAreRefused) {
    TableSheet t;
    const Handle h = t.add_table(numbered(2, 2));
    // 1e308 is finite as a double, whose largest value is about 1.8e308, so one such column is
    // accepted. A second would bring the sum to 2e308, which is infinite.
    t.ok("table.insertcol", {{"handle", h.hex()}, {"width", 1e308}});
    t.ok("table.insertrow", {{"handle", h.hex()}, {"height", 1e308}});
    // One more of either makes the table's extent infinite.
    EXPECT_NE(t.refused("table.insertcol", {{"handle", h.hex()}, {"width", 1e308}}), "");
    EXPECT_NE(t.refused("table.insertrow", {{"handle", h.hex()}, {"height", 1e308}}), "");
    // Each size was accepted once, and the refused inserts have added nothing: 2 + 1 = 3.
    EXPECT_EQ(t.table(h).colWidths.size(), 3u);
    EXPECT_EQ(t.table(h).rowHeights.size(), 3u);
}

// ------------------------------------------------------------- formulas

TEST(TableRowsAndColumns, FormulasFollowTheGrid) {
    struct Case {
        const char* command;
        json args;
        std::string sum;   // of the cell that held "=A1+B1"
        std::string range; // of the cell right of it, which held "=Sum(A1:B1)"
        std::size_t row;   // where the first is afterwards
        std::size_t col;
    };
    // A single reference to a deleted cell becomes #REF. In a range the start stays A1 and only
    // the end changes: deleting row 0 gives A1:#REF, while deleting column 0 moves the end from B1
    // to A1. An insert at column 1 widens A1:B1 to A1:C1.
    const Case cases[] = {
        {"table.insertrow", {{"row", 0}}, "=A2+B2", "=Sum(A2:B2)", 3, 1},
        {"table.insertrow", {{"row", 1}}, "=A1+B1", "=Sum(A1:B1)", 3, 1},
        {"table.insertcol", {{"col", 1}}, "=A1+C1", "=Sum(A1:C1)", 2, 2},
        {"table.deleterow", {{"row", 1}}, "=A1+B1", "=Sum(A1:B1)", 1, 1},
        {"table.deleterow", {{"row", 0}}, "=#REF+#REF", "=Sum(A1:#REF)", 1, 1},
        {"table.deletecol", {{"col", 0}}, "=#REF+A1", "=Sum(A1:A1)", 2, 0},
    };
    for (const Case& c : cases) {
        TableSheet t;
        Table table = table_of({{"1", "2", ""}, {"", "", ""}, {"", "", ""}});
        table.cells[2][1].formula = "=A1+B1";
        table.cells[2][2].formula = std::string("=Sum(A1:B1)");
        const Handle h = t.add_table(table);
        json args = c.args;
        args["handle"] = h.hex();
        t.ok(c.command, args);
        const Table& got = t.table(h);
        // The formula is optional, and an absent one is unequal to any string, so a formula lost
        // in the move fails here too.
        EXPECT_EQ(got.cells.at(c.row).at(c.col).formula, c.sum) << c.command << args.dump();
        EXPECT_EQ(got.cells.at(c.row).at(c.col + 1).formula, c.range) << c.command << args.dump();
        // Cells without a formula are not given one.
        std::size_t formulas = 0;
        // Adds 1 for each cell that has a formula, to be compared with the two set above.
        for (const auto& row : got.cells)
            for (const auto& cell : row) formulas += cell.formula.has_value();
        EXPECT_EQ(formulas, 2u) << c.command;
    }
}

TEST(TableEdit, EveryEditRecomputesTheFormulaCells) {
    TableSheet t;
    Table table = table_of({{"1", "2", "stale"}, {"x", "", ""}});
    // The text "stale" does not fit the formula, so it shows whether the cell was calculated: the
    // result must be 1 + 2 = 3.
    table.cells[0][2].formula = "=A1+B1";
    const Handle h = t.add_table(table);
    // A change that touches no formula still recalculates them.
    t.ok("table.merge", {{"handle", h.hex()}, {"row", 1}, {"col", 1}, {"cols", 2}});
    EXPECT_EQ(t.table(h).cells[0][2].text, "3");
    EXPECT_EQ(t.table(h).cells[1][0].text, "x");
    // The rewritten references are evaluated where they now point.
    t.ok("table.insertcol", {{"handle", h.hex()}, {"col", 0}});
    // The new column 0 moves the values 1 and 2 to B1 and C1. Calculating with the old references
    // would add an empty cell and 1.
    EXPECT_EQ(t.table(h).cells[0][3].formula, "=B1+C1");
    EXPECT_EQ(t.table(h).cells[0][3].text, "3");
}

// ---------------------------------------------------------------- merging

TEST(TableMerge, JoinsTheTextsInTheTopLeftCell) {
    TableSheet t;
    Table table = table_of({{"t", "", ""}, {"a", "", "b"}, {"c", "d", ""}});
    // The stored text "d" goes into the joined text before the formulas are calculated. The cell
    // is then emptied and filled again with the result "1", which is why "d" and "1" both appear
    // afterwards.
    table.cells[2][1].formula = "=1";
    table.cells[2][1].style = "Money";
    const Handle h = t.add_table(table);
    // The texts are taken row by row, with a space between them and empty ones left out: "a", "",
    // "b", "c", "d", "" gives "a b c d".
    t.ok("table.merge", {{"handle", h.hex()}, {"row", 1}, {"col", 0}, {"rows", 2}, {"cols", 3}});
    const Table& got = t.table(h);
    // The formula cell's text is its result again after the edit.
    EXPECT_EQ(texts_of(got), (Texts{{"t", "", ""}, {"a b c d", "", ""}, {"", "1", ""}}));
    EXPECT_EQ(spans(got), (Spans{{{1, 0}, {2, 3}}}));
    // Only texts and spans change.
    EXPECT_EQ(got.cells[2][1].formula, "=1");
    EXPECT_EQ(got.cells[2][1].style, "Money");
}

TEST(TableMerge, RectangleClippedAndItsSize) {
    struct Case {
        json args;
        Spans want; // empty: refused as a single cell
    };
    // A size that is missing, text or below 1 counts as 1, and then the rectangle is cut to the 3
    // by 3 grid: 5 rows from row 2 leave one cell, which is refused, and 9 by 9 from (0, 1) leaves
    // 3 by 2. The largest 64-bit number must be cut without the sum of row and size wrapping: from
    // row 1 it leaves 2 rows.
    const Case cases[] = {
        {{{"row", 2}, {"col", 0}, {"rows", 5}, {"cols", 1}}, {}},
        {{{"row", 2}, {"col", 0}, {"rows", 5}}, {}},
        {{{"row", 0}, {"col", 0}, {"rows", 0}, {"cols", 2}}, {{{0, 0}, {1, 2}}}},
        {{{"row", 0}, {"col", 1}, {"rows", 9}, {"cols", 9}}, {{{0, 1}, {3, 2}}}},
        {{{"row", 0}, {"col", 0}, {"rows", "2"}, {"cols", 2}}, {{{0, 0}, {1, 2}}}},
        {{{"row", 0}, {"col", 0}, {"rows", 2}, {"cols", -2}}, {{{0, 0}, {2, 1}}}},
        {{{"row", 2}, {"col", 2}, {"rows", 18446744073709551615ull}}, {}},
        {{{"row", 1}, {"col", 2}, {"rows", 18446744073709551615ull}}, {{{1, 2}, {2, 1}}}},
    };
    for (const Case& c : cases) {
        TableSheet t;
        const Handle h = t.add_table(numbered(3, 3));
        json args = c.args;
        args["handle"] = h.hex();
        if (c.want.empty()) {
            EXPECT_EQ(t.refused("table.merge", args),
                      refusal("table.merge", "merge at least two cells (`rows` / `cols`)"))
                << args.dump();
        } else {
            t.ok("table.merge", args);
            EXPECT_EQ(spans(t.table(h)), c.want) << args.dump();
        }
    }
}

TEST(TableMerge, OverlappedRangesAreDissolvedWhole) {
    TableSheet t;
    Table table = numbered(3, 3);
    table.cells[0][1].merged = Span{2, 2}; // rows 0-1, columns 1-2
    table.cells[2][0].merged = Span{1, 2}; // untouched by the new rectangle
    const Handle h = t.add_table(table);
    // The new rectangle is (1, 0) and (1, 1). It shares only (1, 1) with the 2 by 2 range, yet
    // that range goes as a whole, since merged ranges would otherwise overlap.
    t.ok("table.merge", {{"handle", h.hex()}, {"row", 1}, {"col", 0}, {"cols", 2}});
    const Table& got = t.table(h);
    EXPECT_EQ(spans(got), (Spans{{{1, 0}, {1, 2}}, {{2, 0}, {1, 2}}}));
    // Texts of the old range outside the new rectangle stay in their cells.
    EXPECT_EQ(texts_of(got),
              (Texts{{"0,0", "0,1", "0,2"}, {"1,0 1,1", "", "1,2"}, {"2,0", "2,1", "2,2"}}));
}

TEST(TableMerge, TheTitleRowAgainAndUnmergeKeepsTheJoinedText) {
    TableSheet t;
    Table table = table_of({{"Title", "", ""}, {"a", "b", "c"}});
    table.title = true;
    table.cells[0][0].merged = Span{1, 3};
    const Handle h = t.add_table(table);
    // Merging the same cells again replaces the range by an equal one. The covered cells are
    // empty, so "Title" gets no trailing spaces.
    t.ok("table.merge", {{"handle", h.hex()}, {"row", 0}, {"col", 0}, {"cols", 3}});
    EXPECT_EQ(spans(t.table(h)), (Spans{{{0, 0}, {1, 3}}}));
    EXPECT_EQ(texts_of(t.table(h))[0], (std::vector<std::string>{"Title", "", ""}));

    t.ok("table.merge", {{"handle", h.hex()}, {"row", 1}, {"col", 0}, {"cols", 3}});
    // The cell named is the last of the range and not its anchor. The title range in row 0 must
    // stay.
    t.ok("table.unmerge", {{"handle", h.hex()}, {"row", 1}, {"col", 2}});
    EXPECT_EQ(spans(t.table(h)), (Spans{{{0, 0}, {1, 3}}}));
    // Unmerging does not split the text again: what the merge joined stays in the first cell.
    EXPECT_EQ(texts_of(t.table(h))[1], (std::vector<std::string>{"a b c", "", ""}));
}

TEST(TableUnmerge, AnyCellOfTheRangeAndCellsOutsideEveryRange) {
    // The anchor, the opposite corner and a cell below the anchor of one 2 by 2 range, each on a
    // fresh table, must dissolve the same range and leave the one in row 2.
    for (const auto& [row, col] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{1, 1}}) {
        TableSheet t;
        Table table = numbered(3, 3);
        table.cells[0][1].merged = Span{2, 2};
        table.cells[2][0].merged = Span{1, 3};
        const Handle h = t.add_table(table);
        t.ok("table.unmerge", {{"handle", h.hex()}, {"row", row}, {"col", col}});
        EXPECT_EQ(spans(t.table(h)), (Spans{{{2, 0}, {1, 3}}})) << row << "," << col;
    }
    TableSheet t;
    Table table = numbered(2, 2);
    table.cells[0][0].merged = Span{1, 2};
    const Handle h = t.add_table(table);
    EXPECT_EQ(t.ok("table.unmerge", {{"handle", h.hex()}, {"row", 1}, {"col", 1}}),
              (json{{"handle", h.hex()}}));
    // Equal to the table as built, because its grid was already complete and no range covered (1,
    // 1).
    EXPECT_EQ(t.table(h), table);
}

TEST(TableMergeAndUnmerge, AddressRefusals) {
    struct Case {
        const char* command;
        json args;
        std::string message;
    };
    // Sizes are cut to the table, but the starting cell must lie inside it: row 3 of three rows is
    // refused. Indexes in the message count from 0. A row of 0.0 counts as missing even though its
    // value is 0.
    const Case cases[] = {
        {"table.merge", {{"col", 0}}, "`row` is required"},
        {"table.merge", {{"row", 0}}, "`col` is required"},
        {"table.merge",
         {{"row", 3}, {"col", 0}, {"cols", 2}},
         "cell (3, 0) is outside the 3\u00d72 table"},
        {"table.unmerge", {{"row", 0}, {"col", 2}}, "cell (0, 2) is outside the 3\u00d72 table"},
        {"table.unmerge", {{"row", 0.0}, {"col", 0}}, "`row` is required"},
    };
    for (const Case& c : cases) {
        TableSheet t;
        const Handle h = t.add_table(numbered(3, 2));
        json args = c.args;
        args["handle"] = h.hex();
        EXPECT_EQ(t.refused(c.command, args), refusal(c.command, c.message)) << args.dump();
    }
}

} // namespace
