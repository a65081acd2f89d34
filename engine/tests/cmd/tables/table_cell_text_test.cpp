// TABLE.SET, TABLE.FORMULA and TABLEDIT: texts and formulas written into one
// cell through the table edit, the formula built from a function name, the
// cell found under a point, and the typed TABLEDIT's prompts and answers.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/tables/table.hpp"
#include "cmd/tables/table_cells.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/table_style.hpp"

namespace {

using namespace zendral_engine::edit_test;
using nlohmann::json;
using zendral_engine::EngineResult;
using zendral_engine::JsonValue;
using zendral_model::Table;
using zendral_model::TableCell;

// A table of 4 columns at (0, 0) with 0.5-high rows and 2-wide columns: a
// title row, a header row and `data` data rows.
Table sheet_table(std::size_t data, bool title = true, bool header = true) {
    // A title or header passed as nullopt leaves out its row, so with both present the data begins
    // at grid row 2. Grid rows count from 0 and formula rows from 1: row 2, column 0 is A3 in a
    // formula.
    return zendral_engine::cmd::table::make_table(
        zendral_model::TableStyle{}, data, 4, 0.5, 2.0, {0, 0},
        title ? std::optional<std::string>("T") : std::nullopt,
        header ? std::optional<std::vector<std::string>>({"A", "B", "C", "D"}) : std::nullopt, {});
}

// Holds one table of 4 data rows, which with title and header makes a grid of 6 rows by 4 columns:
// rows 2 to 5 are data, A3 to D6 in formulas. A test that needs an unchanged table builds its own
// Cells.
struct Cells : EchoSheet {
    Handle t = add(EntityKind{sheet_table(4)});
    Cells() { (void)h.echoed(); }

    // The handle must name a table, because the pointer that kind returns is dereferenced at once.
    const Table& table(Handle which) const { return *kind<Table>(which); }
    const Table& table() const { return table(t); }
    // at() throws on a bad index, so a wrong row or column in a test stops it instead of reading
    // past the grid.
    const TableCell& cell(std::size_t r, std::size_t c) const { return table().cells.at(r).at(c); }
    // Writes the stored text directly, without running TABLE.SET, so a leading = would stay plain
    // text here. Row and column must lie inside the grid, as the indexing is unchecked.
    void put(std::size_t r, std::size_t c, std::string text) {
        EXPECT_TRUE(setup()
                        .modify_entity(t,
                                       [&](zendral_model::Entity& e) {
                                           e.kind.get<Table>()->cells[r][c].text = text;
                                       })
                        .ok());
    }
    // Fills in the handle as hex text unless the case names its own. The text form matters to
    // TABLE.FORMULA, which finds the title and header rows through it. The arguments are taken by
    // value, so the caller's case stays as it was.
    EngineResult<JsonValue> exec(std::string_view name, json args) {
        if (!args.contains("handle")) args["handle"] = t.hex();
        return s.execute(name, args);
    }
};

// Each case writes B6 with A3 holding 5 and A4 holding 7, then compares both the text shown and
// the formula kept behind it.
TEST(TableSet, TextsAndFormulasAsStored) {
    struct Case {
        const char* label;
        json args;
        std::string text;
        std::optional<std::string> formula;
    };
    // With A3 = 5 and A4 = 7, =A3*2 shows 10 and the sum shows 12. Plain text keeps its outer
    // spaces while a formula loses them, and a given formula wins over a given text.
    const Case cases[] = {
        {"plain text", {{"text", " 12 "}}, " 12 ", std::nullopt},
        {"a text that is a formula", {{"text", "=A3*2"}}, "10", "=A3*2"},
        {"a formula text trimmed", {{"text", " =A3 "}}, "5", "=A3"},
        {"a formula without its =",
         {{"formula", "sum(A3:A4)"}, {"text", "ignored"}},
         "12",
         "=sum(A3:A4)"},
        {"neither empties the cell", json::object(), "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Cells s;
        s.put(2, 0, "5");
        s.put(3, 0, "7");
        // The cell held a formula before: every case replaces or removes it.
        ASSERT_TRUE(s.exec("table.set", {{"row", 5}, {"col", 1}, {"formula", "=1"}}).ok());
        json args = c.args;
        args["row"] = 5;
        args["col"] = 1;
        auto r = s.exec("table.set", args);
        ASSERT_TRUE(r.ok()) << error_text(r);
        // The whole answer is compared, so a result with further keys would fail too.
        EXPECT_EQ(r->get(), (json{{"handle", s.t.hex()}}));
        EXPECT_EQ(s.cell(5, 1).text, c.text);
        EXPECT_EQ(s.cell(5, 1).formula, c.formula);
    }
}

TEST(TableSet, AFormulaCellFollowsTheCellsItReads) {
    Cells s;
    // The sum goes into A6 while A3 to A5 are still empty, so the 7 checked below must come from
    // the later writes recalculating it.
    ASSERT_TRUE(s.exec("table.set", {{"row", 5}, {"col", 0}, {"text", "=Sum(A3:A5)"}}).ok());
    // The first element spells out std::pair and so fixes the type that the braced ones after it
    // are converted to.
    for (const auto& [row, text] : {std::pair{2, "1"}, {3, "2"}, {4, "4"}})
        ASSERT_TRUE(s.exec("table.set", {{"row", row}, {"col", 0}, {"text", text}}).ok());
    EXPECT_EQ(s.cell(5, 0).text, "7");
    // Each change was one undo step: undoing the last puts the old sum back.
    ASSERT_TRUE(s.s.undo().ok());
    EXPECT_EQ(s.cell(4, 0).text, "");
    // Without the 4 in A5 the sum is 1 + 2 = 3, so undoing one write also takes back the
    // recalculation it caused.
    EXPECT_EQ(s.cell(5, 0).text, "3");
}

TEST(TableSet, FormulasThatDoNotParseAreRefusedBeforeTheLookup) {
    struct Case {
        const char* label;
        json args;
        std::string message;
    };
    // The empty formula is reported as a lone = because the sign is put in front before parsing.
    // The row 1.0 is a JSON floating-point number and counts as missing, although its value is
    // whole. In a grid of 6 rows the last index is 5, so row 6 is the first one outside.
    const Case cases[] = {
        {"an empty formula",
         {{"formula", ""}},
         "invalid parameters for `table.set`: #SYNTAX: not a formula Vantor CAD can evaluate: ="},
        {"a formula text cut short",
         {{"text", "=1+"}},
         "invalid parameters for `table.set`: #SYNTAX: not a formula Vantor CAD can evaluate: =1+"},
        // The formula is checked first, so even a handle of no table gives it.
        {"before the table",
         {{"text", "=1+"}, {"handle", "FFFFFF"}},
         "invalid parameters for `table.set`: #SYNTAX: not a formula Vantor CAD can evaluate: =1+"},
        {"no table",
         {{"handle", "FFFFFF"}, {"text", "x"}},
         "invalid parameters for `table.set`: object is not a table"},
        {"a fractional row",
         {{"row", 1.0}, {"col", 0}},
         "invalid parameters for `table.set`: `row` is required"},
        {"no column", {{"row", 1}}, "invalid parameters for `table.set`: `col` is required"},
        {"outside",
         {{"row", 6}, {"col", 0}},
         "invalid parameters for `table.set`: cell (6, 0) is outside the 6\u00d74 table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Cells s;
        json args = c.args;
        if (!args.contains("row")) args["row"] = 2;
        // The column is filled in only when the case gives no row of its own. Otherwise the case
        // with a row and no column would receive one and miss the refusal it is there to check.
        if (!args.contains("col") && !c.args.contains("row")) args["col"] = 0;
        const auto before = s.s.docs[s.s.current].drawing;
        EXPECT_EQ(error_text(s.exec("table.set", args)), c.message);
        EXPECT_EQ(s.s.docs[s.s.current].drawing, before);
        // The fixture's own table leaves no undo step behind, so an empty list means that the
        // refused command recorded nothing.
        EXPECT_TRUE(s.s.docs[s.s.current].undo.empty());
    }
}

TEST(TableSet, ACellUnderAMergedRangeWritesItsTopLeftCell) {
    Cells s;
    // The title row is merged over all four columns.
    ASSERT_TRUE(s.exec("table.set", {{"row", 0}, {"col", 3}, {"text", "Parts"}}).ok());
    // Column 3 of the title row lies under the range that starts at (0, 0), so the text lands
    // there and the covered cell stays empty.
    EXPECT_EQ(s.cell(0, 0).text, "Parts");
    EXPECT_EQ(s.cell(0, 3).text, "");

    // A span from a file that runs far past the grid still covers the cells
    // of the grid it starts above.
    ASSERT_TRUE(s.setup()
                    .modify_entity(s.t,
                                   [](zendral_model::Entity& e) {
                                       // Both spans are the largest 32-bit value. Added to row 2
                                       // in 32 bits the end would wrap round to 1, before the
                                       // start, and the range would then cover nothing.
                                       e.kind.get<Table>()->cells[2][1].merged =
                                           std::pair<std::uint32_t, std::uint32_t>{0xFFFFFFFFu,
                                                                                   0xFFFFFFFFu};
                                   })
                    .ok());
    ASSERT_TRUE(s.exec("table.set", {{"row", 5}, {"col", 3}, {"text", "far"}}).ok());
    // The range starts at (2, 1) and reaches beyond the grid, so (5, 3) is covered and its text
    // goes to the start cell.
    EXPECT_EQ(s.cell(2, 1).text, "far");
    EXPECT_EQ(s.cell(5, 3).text, "");
}

TEST(TableSet, TheTableComesFromTheSelectionWithoutAHandle) {
    Cells s;
    const Handle line = s.line({50, 50}, {60, 60});
    // The line comes first in the selection, so the command has to look past an object that is no
    // table.
    s.s.set_selection({line, s.t});
    // Runs on the session directly, since exec would add the handle and the selection would not be
    // needed.
    auto r = s.s.execute("table.set", {{"row", 2}, {"col", 1}, {"text", "sel"}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(s.cell(2, 1).text, "sel");
}

TEST(TableFormula, FunctionsBuildTheirFormulas) {
    struct Case {
        const char* label;
        json args;
        std::string formula;
    };
    // The default range runs from the first data row to the row above the target. For row 5,
    // column 0 that is rows 2 to 4, hence A3:A5; for row 4, column 1 it is B3:B4. Function names
    // match in either case and with outer spaces, while a cell reference such as $b$2 keeps its
    // spelling apart from the spaces.
    const Case cases[] = {
        {"sum above below title and header",
         {{"function", "SUM"}, {"row", 5}, {"col", 0}},
         "=Sum(A3:A5)"},
        {"sum by default", {{"row", 4}, {"col", 1}}, "=Sum(B3:B4)"},
        {"average of a given range",
         {{"function", " average "}, {"row", 5}, {"col", 2}, {"range", " A3:B4 "}},
         "=Average(A3:B4)"},
        {"count", {{"function", "count"}, {"row", 5}, {"col", 3}}, "=Count(D3:D5)"},
        {"min", {{"function", "Min"}, {"row", 4}, {"col", 0}}, "=Min(A3:A4)"},
        {"max", {{"function", "max"}, {"row", 4}, {"col", 0}}, "=Max(A3:A4)"},
        {"one cell", {{"function", "cell"}, {"row", 5}, {"col", 0}, {"cell", " $b$2 "}}, "=$b$2"},
        {"an equation",
         {{"function", "equation"}, {"row", 5}, {"col", 0}, {"expression", "A3*2"}},
         "=A3*2"},
        {"an equation with its =",
         {{"function", "equation"}, {"row", 5}, {"col", 0}, {"expression", " =A3+1 "}},
         "=A3+1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Cells s;
        auto r = s.exec("table.formula", c.args);
        ASSERT_TRUE(r.ok()) << error_text(r);
        EXPECT_EQ(r->get(), (json{{"formula", c.formula}, {"handle", s.t.hex()}}));
        const std::size_t row = c.args["row"];
        const std::size_t col = c.args["col"];
        // The formula in the answer and the one stored in the cell must agree, so both are
        // compared with the same expected text.
        EXPECT_EQ(s.cell(row, col).formula, c.formula);
    }
}

TEST(TableFormula, OnlyAHandleTextFindsTheTitleAndHeaderRows) {
    // With the handle as a number or from the selection the flags count as
    // off, and the range starts at the first row.
    Cells s;
    auto by_number = s.s.execute("table.formula", {{"handle", s.t.value}, {"row", 5}, {"col", 0}});
    ASSERT_TRUE(by_number.ok()) << error_text(by_number);
    // The same cell gets A3:A5 when exec passes the handle as text.
    EXPECT_EQ(by_number->get()["formula"], "=Sum(A1:A5)");
    s.s.set_selection({s.t});
    auto by_selection = s.s.execute("table.formula", {{"row", 5}, {"col", 1}});
    ASSERT_TRUE(by_selection.ok()) << error_text(by_selection);
    EXPECT_EQ(by_selection->get()["formula"], "=Sum(B1:B5)");
}

TEST(TableFormula, Refusals) {
    struct Case {
        const char* label;
        json args;
        std::string message;
    };
    // Prefix of the refusals that TABLE.FORMULA gives itself. The last two cases carry the prefix
    // of TABLE.SET instead, because the finished formula is handed on to it, and parsing and the
    // check against the grid happen there.
    const std::string f = "invalid parameters for `table.formula`: ";
    // Row 2 is the first data row, with just the header and title above it, so no default range
    // exists. B0 is refused because formula rows count from 1.
    const Case cases[] = {
        {"no row", {{"col", 0}}, f + "`row` is required"},
        {"no column", {{"row", 1}}, f + "`col` is required"},
        {"nothing above",
         {{"row", 2}, {"col", 0}},
         f + "`range` is required (no data cells above this one)"},
        {"no cell",
         {{"function", "cell"}, {"row", 5}, {"col", 0}},
         f + "`cell` (e.g. \"A1\") is required"},
        {"a bad cell",
         {{"function", "cell"}, {"row", 5}, {"col", 0}, {"cell", "B0"}},
         f + "invalid cell B0"},
        {"no expression",
         {{"function", "equation"}, {"row", 5}, {"col", 0}},
         f + "`expression` is required"},
        {"another name of the language",
         {{"function", "avg"}, {"row", 5}, {"col", 0}},
         f + "unknown function avg (sum, average, count, min, max, cell, equation)"},
        {"a range that does not parse",
         {{"row", 5}, {"col", 0}, {"range", "A1:"}},
         "invalid parameters for `table.set`: #SYNTAX: not a formula Vantor CAD can evaluate: "
         "=Sum(A1:)"},
        {"outside the table",
         {{"row", 9}, {"col", 0}},
         "invalid parameters for `table.set`: cell (9, 0) is outside the 6\u00d74 table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Cells s;
        const auto before = s.s.docs[s.s.current].drawing;
        EXPECT_EQ(error_text(s.exec("table.formula", c.args)), c.message);
        EXPECT_EQ(s.s.docs[s.s.current].drawing, before);
    }
}

TEST(Tabledit, TheCellUnderThePointIsSet) {
    Cells s;
    // Rows from the top at y = 0: the title 0.54 high (its own height), then
    // 0.5 each; columns 2 wide.
    auto r = s.s.execute("tabledit", {{"at", {3.0, -0.54 - 0.75}}, {"text", "7"}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get(), (json{{"handle", s.t.hex()}}));
    // The point lies 0.75 below the title. The header takes the first 0.5 and row 2 the next, from
    // 0.5 to 1.0. Across, 3.0 / 2 = 1.5 falls in column 1.
    EXPECT_EQ(s.cell(2, 1).text, "7");

    auto formula = s.s.execute("tabledit", {{"at", {1.0, -0.54 - 1.25}}, {"text", "=B3*2"}});
    ASSERT_TRUE(formula.ok()) << error_text(formula);
    // 1.25 below the title is row 3, and x = 1.0 is column 0. The formula reads B3, the cell set
    // to 7 above, so the text becomes 14.
    EXPECT_EQ(s.cell(3, 0).formula, std::optional<std::string>("=B3*2"));
    EXPECT_EQ(s.cell(3, 0).text, "14");
}

TEST(Tabledit, AnAtOfOtherShapesIsIgnoredAndEmptySpaceRefused) {
    Cells s;
    // A pair of numbers is taken as a point, and one that hits no cell is refused under the name
    // of TABLEDIT itself.
    EXPECT_EQ(error_text(s.s.execute("tabledit", {{"at", {100, 100}}, {"text", "x"}})),
              "invalid parameters for `tabledit`: no table cell at that point");
    // Three numbers: handle, row and col decide, as in TABLE.SET.
    auto r = s.s.execute(
        "tabledit",
        {{"at", {3.0, -1.3, 0}}, {"handle", s.t.hex()}, {"row", 4}, {"col", 3}, {"text", "x"}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(s.cell(4, 3).text, "x");
    // The first two numbers would point at this cell: x = 3.0 is column 1, and y = -1.3 is 0.76
    // below the title, in row 2. It stays empty, so the point was not used.
    EXPECT_EQ(s.cell(2, 1).text, "");
    // A point given as text is no pair of numbers either; the refusal is
    // TABLE.SET's.
    EXPECT_EQ(error_text(s.s.execute("tabledit", {{"at", "3,-1.3"}, {"text", "x"}})),
              "invalid parameters for `table.set`: `handle` of a table is required");
}

TEST(Tabledit, OnlyTheCurrentSpaceIsSearched) {
    namespace cells = zendral_engine::cmd::table::cells;
    Cells s;
    // A table of a layout, far from the one of model space.
    Table far = sheet_table(1);
    // Moved 100 along x so that a point over this table cannot also hit the one in model space.
    far.insert = {100, 0, 0};
    (void)s.add(EntityKind{far}, Space::paper("Layout1"));
    // This point is 1.0 right of the layout table's corner and 0.1 below its top, well inside its
    // title cell. It finds nothing because model space is the current one.
    EXPECT_EQ(cells::cell_under(s.s, 101.0, -0.1), std::nullopt);
    EXPECT_EQ(cells::cell_under(s.s, 1.0, -0.1), (cells::CellRef{s.t, 0, 0}));
}

TEST(TypedTabledit, PickACellThenTypeItsText) {
    Cells s;
    s.run({"tabledit"});
    EXPECT_EQ(s.h.prompt(), "TABLEDIT Pick a table cell:");
    // A miss reports itself and keeps the command at the same prompt, so the next click can still
    // pick a cell.
    s.click({50, 50});
    EXPECT_TRUE(s.echoed("No table cell there."));
    EXPECT_EQ(s.h.prompt(), "TABLEDIT Pick a table cell:");
    s.click({3.0, -0.54 - 0.75});
    // The prompt names the cell as formulas do: column 1 is B and row 2 is 3.
    EXPECT_EQ(s.h.prompt(), "TABLEDIT Enter text for cell B3 (=formula):");
    // A formula that does not parse leaves the command running and the cell unwritten, and the
    // same question comes again.
    s.run({"=1+"});
    EXPECT_TRUE(s.echoed("#SYNTAX: not a formula Vantor CAD can evaluate: =1+"));
    EXPECT_EQ(s.h.prompt(), "TABLEDIT Enter text for cell B3 (=formula):");
    s.run({"2 bolts"});
    EXPECT_FALSE(s.s.running.has_value());
    EXPECT_EQ(s.cell(2, 1).text, "2 bolts");
    // The refused answer left no undo step of its own, so one undo is enough to empty the cell.
    ASSERT_TRUE(s.s.undo().ok());
    EXPECT_EQ(s.cell(2, 1).text, "");
}

TEST(TypedTabledit, TheDefaultIsTheFormulaAndEnterChangesNothing) {
    Cells s;
    s.put(2, 0, "4");
    ASSERT_TRUE(s.exec("table.set", {{"row", 3}, {"col", 0}, {"text", "=A3*2"}}).ok());
    const auto before = s.s.docs[s.s.current].drawing;
    s.run({"tabledit"});
    s.click({1.0, -0.54 - 1.25});
    // A4 shows 8, twice the 4 in A3, yet the default offered is the formula. Offering the shown
    // text would let Enter replace the formula with a fixed value.
    EXPECT_EQ(s.h.prompt(), "TABLEDIT Enter text for cell A4 (=formula) <=A3*2>:");
    s.run({""});
    EXPECT_FALSE(s.s.running.has_value());
    EXPECT_EQ(s.s.docs[s.s.current].drawing, before);

    // An empty cell offers no default; Enter before a pick cancels.
    s.run({"tabledit"});
    // x = 7.0 lies in the fourth column, which spans 6 to 8, and 0.75 below the title is row 2, so
    // the cell is D3.
    s.click({7.0, -0.54 - 0.75});
    EXPECT_EQ(s.h.prompt(), "TABLEDIT Enter text for cell D3 (=formula):");
    s.h.escape();
    // The second entry is Enter at the pick prompt, where no cell is known yet.
    s.run({"tabledit", ""});
    EXPECT_FALSE(s.s.running.has_value());
    EXPECT_EQ(s.s.docs[s.s.current].drawing, before);
}

} // namespace
