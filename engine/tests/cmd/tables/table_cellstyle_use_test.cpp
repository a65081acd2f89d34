// TABLE.CELLSTYLE: cell styles given to blocks of cells and to whole rows,
// the names a table's style allows, the refusals that leave the table as it
// was, and the formula texts formatted again when a cell's style, or the
// definition of that style, changes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/tables/table.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/table_style.hpp"

namespace {

using namespace zendral_engine::edit_test;
using nlohmann::json;
using zendral_engine::EngineResult;
using zendral_engine::JsonValue;
using zendral_model::CellFormat;
using zendral_model::CellStyle;
using zendral_model::Table;

// A 5-row (title, header, three data rows), 3-column table of style Standard,
// whose style stores the custom cell style Money.
struct Styled : EchoSheet {
    Handle t;
    Styled(std::size_t data = 3, std::size_t cols = 3) {
        CellStyle money;
        money.name = "Money";
        money.format = CellFormat::decimal;
        money.precision = 2;
        setup().table_styles.find_mut("Standard")->cellStyles.push_back(money);
        t = add(EntityKind{zendral_engine::cmd::table::make_table(
            zendral_model::TableStyle{}, data, cols, std::nullopt, std::nullopt, {0, 0}, "T",
            std::vector<std::string>(cols), {})});
        (void)h.echoed();
    }
    const Table& table() const { return *kind<Table>(t); }
    EngineResult<JsonValue> use(json args) {
        if (!args.contains("handle")) args["handle"] = t.hex();
        return s.execute("table.cellstyle", args);
    }
    std::vector<std::string> cell_styles() const {
        std::vector<std::string> out;
        for (const auto& row : table().cells)
            for (const auto& c : row) out.push_back(c.style);
        return out;
    }
};

TEST(TableCellStyle, RowStylesAreSetAndTrimmed) {
    Styled s;
    // A cell of row 2 with a style of its own loses it to the row style.
    ASSERT_TRUE(s.use({{"style", "Money"}, {"row", 2}, {"col", 1}}).ok());
    auto r = s.use({{"style", " Money "}, {"row", 2}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get(), (json{{"handle", s.t.hex()}}));
    EXPECT_EQ(s.table().rowStyles, (std::vector<std::string>{"", "", "Money"}));
    EXPECT_EQ(s.cell_styles(), std::vector<std::string>(15, ""));
    // Removing the only row style leaves no empty entries behind.
    ASSERT_TRUE(s.use({{"style", ""}, {"row", 2}}).ok());
    EXPECT_TRUE(s.table().rowStyles.empty());
    // Null clears like the empty name; no row means row 0.
    ASSERT_TRUE(s.use({{"style", "Header"}}).ok());
    EXPECT_EQ(s.table().rowStyles, std::vector<std::string>{"Header"});
    ASSERT_TRUE(s.use({{"style", nullptr}, {"row", -1}}).ok());
    EXPECT_TRUE(s.table().rowStyles.empty());
}

TEST(TableCellStyle, RowAndColumnCountsStopAtTheEdge) {
    struct Case {
        const char* label;
        json args;
        std::vector<std::string> rows;           // rowStyles afterwards
        std::vector<std::pair<int, int>> styled; // cells holding Money
    };
    const Case cases[] = {
        {"a block of cells",
         {{"row", 1}, {"col", 0}, {"rows", 2}, {"cols", 3}},
         {},
         {{1, 0}, {1, 1}, {2, 0}, {2, 1}}},
        {"zero counts count as one",
         {{"row", 2}, {"col", 1}, {"rows", 0}, {"cols", 0}},
         {},
         {{2, 1}}},
        {"counts past the edge are cut",
         {{"row", 3}, {"col", 1}, {"rows", 9}, {"cols", 9}},
         {},
         {{3, 1}}},
        {"a fractional column means whole rows", {{"row", 0}, {"col", 1.5}}, {"Money"}, {}},
        {"several whole rows", {{"row", 1}, {"rows", 2}}, {"", "Money", "Money"}, {}},
        {"rows that are no count mean one", {{"row", 2}, {"rows", "2"}}, {"", "", "Money"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // 4 rows (title, header, two data rows) of 2 columns.
        Styled s(2, 2);
        json args = c.args;
        args["style"] = "Money";
        auto r = s.use(args);
        ASSERT_TRUE(r.ok()) << error_text(r);
        EXPECT_EQ(s.table().rowStyles, c.rows);
        for (std::size_t row = 0; row < 4; ++row) {
            for (std::size_t col = 0; col < 2; ++col) {
                const bool want = std::find(c.styled.begin(), c.styled.end(),
                                            std::pair<int, int>(row, col)) != c.styled.end();
                EXPECT_EQ(s.table().cells[row][col].style, want ? "Money" : "")
                    << row << ", " << col;
            }
        }
    }
}

TEST(TableCellStyle, RefusalsLeaveTheTableAsItWas) {
    struct Case {
        const char* label;
        json args;
        std::string message;
    };
    const std::string u = "invalid parameters for `table.cellstyle`: ";
    const Case cases[] = {
        {"no style", json::object(), u + "`style` (cell style name) is required"},
        {"a style that is a number", {{"style", 5}}, u + "`style` must be a cell style name"},
        {"a name the style lacks",
         {{"style", "Nope"}},
         u + "table style Standard has no cell style Nope (it has Title, Header, Data, Money)"},
        {"a row outside", {{"style", "Data"}, {"row", 10}}, u + "row 10 is outside the table"},
        {"a column outside",
         {{"style", "Data"}, {"row", 0}, {"col", 7}},
         u + "column 7 is outside the table"},
        {"no table", {{"style", "Data"}, {"handle", "FFFFFF"}}, u + "object is not a table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Styled s;
        const auto before = s.s.docs[s.s.current].drawing;
        EXPECT_EQ(error_text(s.use(c.args)), c.message);
        EXPECT_EQ(s.s.docs[s.s.current].drawing, before);
        EXPECT_TRUE(s.s.docs[s.s.current].undo.empty());
    }
    // Without a handle or a selected table.
    Styled s;
    EXPECT_EQ(error_text(s.s.execute("table.cellstyle", {{"style", "Data"}})),
              u + "`handle` of a table is required");
}

TEST(TableCellStyle, BuiltInNamesPassAsWrittenAndAStyleTheDrawingLacksKnowsOnlyThem) {
    Styled s;
    ASSERT_TRUE(s.use({{"style", "title"}, {"row", 3}}).ok());
    EXPECT_EQ(s.table().rowStyles, (std::vector<std::string>{"", "", "", "title"}));

    ASSERT_TRUE(s.setup()
                    .modify_entity(
                        s.t, [](zendral_model::Entity& e) { e.kind.get<Table>()->style = "Gone"; })
                    .ok());
    EXPECT_EQ(error_text(s.use({{"style", "Money"}})),
              "invalid parameters for `table.cellstyle`: table style Standard has no cell style "
              "Money (it has Title, Header, Data)");
    EXPECT_TRUE(s.use({{"style", "Data"}, {"row", 2}, {"col", 0}}).ok());
}

TEST(TableCellStyle, AFormulaCellIsFormattedByItsNewStyle) {
    Styled s;
    for (const auto& [col, text] : {std::pair{0, "1"}, {1, "2"}})
        ASSERT_TRUE(s.s.execute("table.set",
                                {{"handle", s.t.hex()}, {"row", 2}, {"col", col}, {"text", text}})
                        .ok());
    ASSERT_TRUE(s.s.execute("table.set",
                            {{"handle", s.t.hex()}, {"row", 2}, {"col", 2}, {"text", "=A3+B3"}})
                    .ok());
    EXPECT_EQ(s.table().cells[2][2].text, "3");
    ASSERT_TRUE(s.use({{"style", "Money"}, {"row", 2}, {"col", 2}}).ok());
    EXPECT_EQ(s.table().cells[2][2].text, "3.00");
    ASSERT_TRUE(s.s.undo().ok());
    EXPECT_EQ(s.table().cells[2][2].text, "3");
    ASSERT_TRUE(s.s.redo().ok());

    // Changing the definition of Money formats the table's formulas again.
    auto changed = s.s.execute("tablestyle.cellstyle", {{"name", "Money"}, {"precision", 1}});
    ASSERT_TRUE(changed.ok()) << error_text(changed);
    EXPECT_EQ(s.table().cells[2][2].text, "3.0");
    // One undo step takes back both the definition and the texts.
    ASSERT_TRUE(s.s.undo().ok());
    EXPECT_EQ(s.table().cells[2][2].text, "3.00");
}

} // namespace
