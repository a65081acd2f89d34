// Recalculation of one table: dependency order, cycles and what depends on
// them, error propagation, the effective cell style's number format and the
// table-wide limits.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "zendral_engine/cmd/tables/formula.hpp"

namespace {

namespace formula = zendral_engine::formula;
using zendral_model::CellFormat;
using zendral_model::CellStyle;
using zendral_model::Table;
using zendral_model::TableCell;
using zendral_model::TableStyle;

Table recalc_grid(std::size_t rows, std::size_t cols) {
    Table t;
    t.rowHeights.assign(rows, 1.0);
    t.colWidths.assign(cols, 1.0);
    t.cells.assign(rows, std::vector<TableCell>(cols));
    return t;
}

TableCell& recalc_at(Table& t, const std::string& name) {
    const auto rc = formula::parse_cell_name(name);
    EXPECT_TRUE(rc) << name;
    return t.cells.at(rc->first).at(rc->second);
}

void recalc_put(Table& t, const std::string& name, const std::string& text) {
    auto& c = recalc_at(t, name);
    if (!text.empty() && text.front() == '=')
        c.formula = text;
    else
        c.text = text;
}

std::string recalc_text(Table& t, const std::string& name) {
    return recalc_at(t, name).text;
}

TEST(FormulaRecalc, CyclesAndWhatReadsThemShowCycleOthersEvaluate) {
    Table t = recalc_grid(2, 4);
    recalc_put(t, "A1", "=B1");
    recalc_put(t, "B1", "=A1");
    recalc_put(t, "C1", "=A1+1");
    recalc_put(t, "D1", "=5");
    recalc_put(t, "A2", "=A2");
    recalc_put(t, "B2", "=sum(A1:D1)"); // reads the cycle through a range
    recalc_put(t, "C2", "=D1*2");
    EXPECT_TRUE(formula::recalc(t, TableStyle{}));
    for (const char* name : {"A1", "B1", "C1", "A2", "B2"})
        EXPECT_EQ(recalc_text(t, name), "#CYCLE") << name;
    EXPECT_EQ(recalc_text(t, "D1"), "5");
    EXPECT_EQ(recalc_text(t, "C2"), "10");
}

TEST(FormulaRecalc, ErrorsPropagateWithoutBecomingCycles) {
    Table t = recalc_grid(1, 3);
    recalc_put(t, "A1", "=1/0");
    recalc_put(t, "B1", "=A1+1");
    recalc_put(t, "C1", "=sum(A1:B1)");
    formula::recalc(t, TableStyle{});
    EXPECT_EQ(recalc_text(t, "A1"), "#DIV/0");
    EXPECT_EQ(recalc_text(t, "B1"), "#DIV/0");
    EXPECT_EQ(recalc_text(t, "C1"), "#DIV/0");
}

TEST(FormulaRecalc, DependencyOrderWhateverTheCellOrder) {
    // Each layout puts the three cells in a different row-major order.
    const std::vector<std::vector<std::string>> layouts = {
        {"B1", "A1", "C1"}, {"A1", "B1", "C1"}, {"C1", "A1", "B1"}, {"A1", "C1", "B1"}};
    for (const auto& names : layouts) {
        Table t = recalc_grid(1, 3);
        // names[0] = names[1] * 2, names[1] = names[2] + 1, names[2] = 3
        recalc_put(t, names[0], "=" + names[1] + "*2");
        recalc_put(t, names[1], "=" + names[2] + "+1");
        recalc_put(t, names[2], "3");
        formula::recalc(t, TableStyle{});
        EXPECT_EQ(recalc_text(t, names[0]), "8") << names[0];
        EXPECT_EQ(recalc_text(t, names[1]), "4") << names[1];
    }
    // A long chain running against row-major order.
    Table chain = recalc_grid(50, 1);
    for (int r = 0; r < 49; ++r)
        recalc_put(chain, "A" + std::to_string(r + 1), "=A" + std::to_string(r + 2) + "+1");
    recalc_put(chain, "A50", "0");
    formula::recalc(chain, TableStyle{});
    EXPECT_EQ(recalc_text(chain, "A1"), "49");
}

TEST(FormulaRecalc, ResultsFormattedByTheEffectiveCellStyle) {
    TableStyle style;
    CellStyle money;
    money.name = "Money";
    money.format = CellFormat::decimal;
    money.precision = 2;
    ASSERT_TRUE(style.set_cell_style(money));
    CellStyle pct;
    pct.name = "Pct";
    pct.format = CellFormat::percent;
    pct.precision = 1;
    ASSERT_TRUE(style.set_cell_style(pct));
    CellStyle plain;
    plain.name = "Plain";
    plain.format = CellFormat::text;
    ASSERT_TRUE(style.set_cell_style(plain));

    Table t = recalc_grid(3, 3);
    t.title = true;
    t.header = true;
    t.rowStyles = {"", " Pct "};
    recalc_put(t, "A1", "=1/3"); // title row: general
    recalc_put(t, "A2", "=1/4"); // header row, row style Pct
    recalc_put(t, "B2", "=2/3");
    recalc_at(t, "B2").style = " Money "; // the cell's own style wins
    recalc_put(t, "A3", "=2.5");
    recalc_at(t, "A3").style = "Plain"; // shows its formula
    recalc_put(t, "B3", "=A3*2");       // reads the value of a formula shown as text
    recalc_put(t, "C3", "=1/0");
    recalc_at(t, "C3").style = "Money"; // errors show as errors in any number format
    EXPECT_TRUE(formula::recalc(t, style));
    EXPECT_EQ(recalc_text(t, "A1"), "0.33");
    EXPECT_EQ(recalc_text(t, "A2"), "25.0%");
    EXPECT_EQ(recalc_text(t, "B2"), "0.67");
    EXPECT_EQ(recalc_text(t, "A3"), "=2.5");
    EXPECT_EQ(recalc_text(t, "B3"), "5");
    EXPECT_EQ(recalc_text(t, "C3"), "#DIV/0");

    EXPECT_EQ(formula::effective_style_name(t, 0, 1), "Title");
    EXPECT_EQ(formula::effective_style_name(t, 1, 2), "Pct");
    EXPECT_EQ(formula::effective_style_name(t, 2, 2), "Money");
    t.title = false;
    t.rowStyles.clear();
    EXPECT_EQ(formula::effective_style_name(t, 0, 1), "Header");
    EXPECT_EQ(formula::effective_style_name(t, 1, 2), "Data");
}

TEST(FormulaRecalc, ChangedOnlyWhenATextChangesAndPlainCellsStay) {
    Table t = recalc_grid(2, 2);
    recalc_put(t, "A1", "7");
    recalc_put(t, "B1", "=A1");
    recalc_put(t, "A2", "stale");
    EXPECT_TRUE(formula::recalc(t, TableStyle{}));
    EXPECT_FALSE(formula::recalc(t, TableStyle{}));
    EXPECT_EQ(recalc_text(t, "A2"), "stale");
    Table none = recalc_grid(2, 2);
    recalc_put(none, "A1", "text");
    const Table before = none;
    EXPECT_FALSE(formula::recalc(none, TableStyle{}));
    EXPECT_EQ(none, before);
}

TEST(FormulaRecalc, CellsBeyondTheSizeListsAreLeftAlone) {
    Table t = recalc_grid(3, 3);
    t.rowHeights.resize(2); // row 2 lies beyond the row heights
    t.colWidths.resize(2);  // column 2 beyond the column widths
    recalc_put(t, "A3", "=1");
    recalc_put(t, "C1", "=1");
    recalc_put(t, "A1", "=A3+1"); // A3 is outside rows × cols
    recalc_put(t, "B1", "=2");
    t.cells[1].resize(1); // a short row: B2 does not exist
    recalc_at(t, "A2").formula = "=B2+B1";
    formula::recalc(t, TableStyle{});
    EXPECT_EQ(recalc_text(t, "A3"), "");
    EXPECT_EQ(recalc_text(t, "C1"), "");
    EXPECT_EQ(recalc_text(t, "A1"), "#REF");
    EXPECT_EQ(recalc_text(t, "A2"), "2");
}

TEST(FormulaRecalc, TablesOfTooManyFormulasShowLimitEverywhere) {
    for (const std::size_t count : {std::size_t{20000}, std::size_t{20001}}) {
        Table t = recalc_grid(2000, 11);
        std::size_t placed = 0;
        for (std::size_t r = 0; r < 2000 && placed < count; ++r)
            for (std::size_t c = 0; c < 11 && placed < count; ++c, ++placed)
                t.cells[r][c].formula = "=1";
        formula::recalc(t, TableStyle{});
        const std::string want = count > formula::kMaxFormulaCells ? "#LIMIT" : "1";
        EXPECT_EQ(t.cells[0][0].text, want) << count;
        EXPECT_EQ(t.cells[(count - 1) / 11][(count - 1) % 11].text, want) << count;
    }
}

TEST(FormulaRecalc, TheVisitBudgetStopsTheRunFromTheFormulaThatPassesIt) {
    // 41 formulas in column AY each sum the same 100,000 cells A1:AX2000;
    // the first forty fit the run's budget of visited cells.
    Table t = recalc_grid(2000, 52);
    t.cells[0][0].text = "1";
    for (std::size_t r = 0; r < 41; ++r) t.cells[r][50].formula = "=sum(A1:AX2000)";
    t.cells[41][50].formula = "=7";             // refused too: after the budget is spent
    t.cells[42][50].formula = "=sum(";          // its own error comes first
    t.cells[0][51].formula = "=sum(A1:CW1000)"; // a range over 100,000 cells
    formula::recalc(t, TableStyle{});
    EXPECT_EQ(t.cells[0][50].text, "1");
    EXPECT_EQ(t.cells[39][50].text, "1");
    EXPECT_EQ(t.cells[40][50].text, "#LIMIT");
    EXPECT_EQ(t.cells[41][50].text, "#LIMIT");
    EXPECT_EQ(t.cells[42][50].text, "#SYNTAX");
    EXPECT_EQ(t.cells[0][51].text, "#LIMIT");
}

} // namespace
