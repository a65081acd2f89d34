// TABLE.RECALC and the other ways a drawing's tables are recalculated: REGEN
// and a changed cell style of their table style.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/tables/table_recalc.hpp"
#include "zendral_model/table_style.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::edit_test::Sheet;
using zendral_model::Boxed;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;
using zendral_model::Table;
using zendral_model::TableCell;

// A 1 × 2 table: A1 holds `a1`, B1 the formula `b1`; its texts are stale.
Table recalc_table(const std::string& a1, const std::string& b1,
                   const std::string& style = "Standard") {
    // The "stale" text differs from the results the tests expect, so a formula cell that was not
    // recalculated shows up at once. A1 is plain text that the formula has to read as a number.
    Table t;
    t.style = style;
    t.rowHeights = {1.0};
    t.colWidths = {1.0, 1.0};
    t.cells = {{TableCell{}, TableCell{}}};
    t.cells[0][0].text = a1;
    t.cells[0][1].formula = b1;
    t.cells[0][1].text = "stale";
    return t;
}

struct RecalcSheet : Sheet {
    Handle table(const Table& t, const Space& space = Space::model()) {
        return add(EntityKind{Boxed<Table>(t)}, space);
    }
    // Records a failure and answers an empty text when the handle is not a table, so the test can
    // go on without following a null pointer.
    std::string b1(Handle h) const {
        const Table* t = kind<Table>(h);
        EXPECT_NE(t, nullptr);
        return t ? t->cells.at(0).at(1).text : "";
    }
    std::size_t undo_steps() const { return s.docs[s.current].undo.size(); }
};

// Covers model space, paper space and a table without formulas in one run, then undoes it and runs
// it twice more to reach the case where nothing changes.
TEST(TableRecalc, EveryTableOnceThenNothingLeftToChange) {
    RecalcSheet t;
    const Handle model = t.table(recalc_table("4", "=A1*2"));
    const Handle paper = t.table(recalc_table("1", "=A1+A1"), Space::paper("Layout1"));
    Table plain = recalc_table("x", "=1");
    // Dropping the formula leaves "stale" as ordinary text, which must survive and must not add to
    // the changed count.
    plain.cells[0][1].formula.reset();
    const Handle no_formula = t.table(plain);
    // Taken after the tables are added, so the difference checked later belongs to the
    // recalculation alone.
    const std::size_t steps = t.undo_steps();

    const auto first = t.s.execute("table.recalc", json::object());
    ASSERT_TRUE(first.ok()) << first.error().text();
    EXPECT_EQ(first->get(), json({{"changed", 2}}));
    EXPECT_EQ(t.b1(model), "8");
    EXPECT_EQ(t.b1(paper), "2");
    EXPECT_EQ(t.b1(no_formula), "stale"); // a cell without a formula is never written
    // Two tables changed, in two different spaces, yet they share one undo step.
    EXPECT_EQ(t.undo_steps(), steps + 1);

    // Undo brings back the stale texts in one step.
    ASSERT_TRUE(t.s.execute("undo", json::object()).ok());
    EXPECT_EQ(t.b1(model), "stale");
    EXPECT_EQ(t.b1(paper), "stale");

    // The undo made the texts stale again, so this run brings them up to date and the next one
    // finds nothing to do.
    ASSERT_TRUE(t.s.execute("table.recalc", json::object()).ok());
    const auto before = t.s.docs[t.s.current].drawing;
    const auto again = t.s.execute("table.recalc", json::object());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->get(), json({{"changed", 0}}));
    // Nothing to store: the very same drawing stays, shared with the history.
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
}

TEST(TableRecalc, TheHandleChoosesOneTableOrEveryTable) {
    RecalcSheet t;
    const Handle a = t.table(recalc_table("4", "=A1*2"));
    const Handle b = t.table(recalc_table("5", "=A1*2"));
    const Handle line = t.line({0, 0}, {1, 1});

    const auto only_b = t.s.execute("table.recalc", json{{"handle", b.hex()}});
    ASSERT_TRUE(only_b.ok());
    EXPECT_EQ(only_b->get(), json({{"changed", 1}}));
    EXPECT_EQ(t.b1(a), "stale");
    EXPECT_EQ(t.b1(b), "10");

    // A well-formed handle that names a line, or no object, is not an error and does not fall back
    // to every table: it simply changes nothing.
    const auto of_line = t.s.execute("table.recalc", json{{"handle", line.hex()}});
    ASSERT_TRUE(of_line.ok());
    EXPECT_EQ(of_line->get(), json({{"changed", 0}}));
    const auto unknown = t.s.execute("table.recalc", json{{"handle", "FFFFFF"}});
    ASSERT_TRUE(unknown.ok());
    EXPECT_EQ(unknown->get(), json({{"changed", 0}}));

    // Not hexadecimal, or not a text: every table.
    for (const json& handle : {json("12G"), json(a.value)}) {
        // Makes A stale again, which matters from the second pass on, since the first pass has
        // already recalculated it.
        ASSERT_TRUE(t.setup().modify_entity(
            a, [](zendral_model::Entity& e) { e.kind.get<Table>()->cells[0][1].text = "stale"; }));
        const auto all = t.s.execute("table.recalc", json{{"handle", handle}});
        ASSERT_TRUE(all.ok());
        // Every table is visited, but B already reads "10" from the earlier call, so only A counts
        // as changed.
        EXPECT_EQ(all->get(), json({{"changed", 1}})) << handle;
        EXPECT_EQ(t.b1(a), "8");
    }
}

TEST(TableRecalc, WithoutADrawingNothingRuns) {
    Session none = Session::empty();
    // Called directly rather than through execute, so the error checked is the one this function
    // itself returns.
    const auto r = zendral_engine::cmd::table::cells::run_recalc(none, json::object());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "no active document");
}

// The format comes from the style the table names: 1/4 with three decimals reads "0.250", where
// the Standard style gives "0.25" in the next test.
TEST(TableRecalc, ResultsTakeTheNumberFormatOfTheTablesOwnStyle) {
    RecalcSheet t;
    zendral_model::TableStyle fancy;
    fancy.name = "Fancy";
    zendral_model::CellStyle data;
    data.format = zendral_model::CellFormat::decimal;
    data.precision = 3;
    ASSERT_TRUE(fancy.set_cell_style(data));
    t.setup().table_styles.push_back(fancy);
    // The table says "fancy" while the style is stored as "Fancy", so the result also depends on
    // style names matching without regard to case.
    const Handle h = t.table(recalc_table("1", "=A1/4", "fancy"));
    ASSERT_TRUE(t.s.execute("table.recalc", json::object()).ok());
    EXPECT_EQ(t.b1(h), "0.250");
}

// Both tables hold the same formula and differ only in their style name, so any difference between
// them after the style change comes from which style was changed.
TEST(TableRecalc, RegenAndACellStyleChangeRecalculateTheirTables) {
    RecalcSheet t;
    const Handle h = t.table(recalc_table("1", "=A1/4"));
    Table other = recalc_table("1", "=A1/4", "Other");
    const Handle elsewhere = t.table(other);
    ASSERT_TRUE(t.s.execute("regen", json::object()).ok());
    EXPECT_EQ(t.b1(h), "0.25");
    EXPECT_EQ(t.b1(elsewhere), "0.25");

    // No table.recalc follows: the style command has to refresh the texts itself. The style is
    // again named in lower case.
    const auto changed =
        t.s.execute("tablestyle.cellstyle",
                    json{{"style", "standard"}, {"name", "Data"}, {"format", "percent"}});
    ASSERT_TRUE(changed.ok()) << changed.error().text();
    // The value is still 0.25; as a percentage it is 25, shown with two decimals although the
    // command gave no precision.
    EXPECT_EQ(t.b1(h), "25.00%");
    EXPECT_EQ(t.b1(elsewhere), "0.25"); // another table style's table stays
}

} // namespace
