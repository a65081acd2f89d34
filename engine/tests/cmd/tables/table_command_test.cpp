// TABLE: the JSON form's defaults, counts and refusals, and the typed form's
// prompts, count answers, preview and placement from the current style.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/tables/table_commands.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/table_style.hpp"

namespace {

using namespace zendral_engine::edit_test;
using nlohmann::json;
using zendral_model::Table;

// Starts without a table, so a count of 0 after a refused or cancelled command means that nothing
// was added.
struct TableCommandSheet : EchoSheet {
    TableCommandSheet() { (void)h.echoed(); }

    // The tables of model space, in store order.
    std::vector<const Table*> tables() const {
        // The pointers look into the drawing instead of copying the tables, so the tests ask for a
        // new list after a further edit.
        std::vector<const Table*> out;
        for (const auto& e : *drawing().space(Space::model()))
            if (const auto* t = e->kind.get<Table>()) out.push_back(t);
        return out;
    }
    // Runs TABLE and finds the new table through the handle in the answer. The reference returned
    // looks into the drawing.
    const Table& made(const json& args) {
        auto r = s.execute("table", args);
        EXPECT_TRUE(r.ok()) << error_text(r);
        // A failed command has no table to return, and the fatal ASSERT macros cannot be used in a
        // function that returns a value. This empty table stands in, static so that the reference
        // outlives the call; the failure is already recorded.
        static const Table none;
        if (!r.ok()) return none;
        const auto handle = Handle::parse_hex(r->get().at("handle").get<std::string>());
        // parse_hex may give no handle, so it is checked before it is dereferenced.
        const Table* t = handle ? kind<Table>(*handle) : nullptr;
        EXPECT_NE(t, nullptr);
        return t ? *t : none;
    }
};

// The column width a new table of the metric drawing's style gets:
// 2.5 + 119/9 × (4.5 − 0.18) + 2 × (1.5 − 0.06).
constexpr double kMetricWidth = 62.5;

// The row counts from 0 over the whole grid, title and header included, so the first data row is 2
// in a table with both.
std::vector<std::string> texts(const Table& t, std::size_t row) {
    std::vector<std::string> out;
    for (const auto& c : t.cells.at(row)) out.push_back(c.text);
    return out;
}

TEST(TableJson, CountsFollowTheCellsAndTheGivenKeys) {
    struct Case {
        const char* label;
        json args;
        std::size_t grid_rows, cols;
        bool title, header;
    };
    // The expected rows are grid rows: a title, a header and the default single data row make 3.
    // Zero data rows are accepted beside a title, but alone they become one, so that the grid is
    // never empty. Without a count the longest row of cells gives the columns. A point may also be
    // given as the text "3,4".
    const Case cases[] = {
        {"the point alone", {{"at", {0, 0}}}, 1, 1, false, false},
        {"rows and columns from the cells",
         {{"at", {0, 0}}, {"cells", {{"a", "b", "c"}, {"d"}}}},
         2,
         3,
         false,
         false},
        {"no data rows under a title",
         {{"at", {0, 0}}, {"rows", 0}, {"title", "T"}},
         1,
         1,
         true,
         false},
        {"no data rows and nothing else is one", {{"at", {0, 0}}, {"rows", 0}}, 1, 1, false, false},
        {"extra header texts dropped",
         {{"at", {0, 0}}, {"cols", 2}, {"header", {"A", "B", "C"}}, {"title", "T"}},
         3,
         2,
         true,
         true},
        {"a header that is not a list and a title that is not text",
         {{"at", {0, 0}}, {"header", "A"}, {"title", 5}},
         1,
         1,
         false,
         false},
        {"cells beyond the data rows are ignored",
         {{"at", "3,4"}, {"rows", 1}, {"cells", {{"a"}, {"b"}}}},
         1,
         1,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TableCommandSheet t;
        const Table& made = t.made(c.args);
        EXPECT_EQ(made.cells.size(), c.grid_rows);
        // Every grid row needs a height of its own, title and header rows included.
        EXPECT_EQ(made.rowHeights.size(), c.grid_rows);
        // The metric style's default width: 4.5 text and 1.5 margins.
        EXPECT_EQ(made.colWidths.size(), c.cols);
        // Worked out, 119/9 × 4.32 = 57.12 and 2 × 1.44 = 2.88; with 2.5 that makes 62.5. The
        // tolerance allows for rounding in the sum.
        for (double w : made.colWidths) EXPECT_NEAR(w, kMetricWidth, 1e-9);
        EXPECT_EQ(made.title, c.title);
        EXPECT_EQ(made.header, c.header);
    }
}

TEST(TableJson, TextsTitleAndHeaderLandInTheirCells) {
    TableCommandSheet t;
    const Table& a = t.made({{"at", {0, 0}}, {"cells", {{"a", "b", "c"}, {"d"}}}});
    // The longer first row sets three columns, and the short second row is filled up with empty
    // cells.
    EXPECT_EQ(texts(a, 1), (std::vector<std::string>{"d", "", ""}));

    const Table& b =
        t.made({{"at", {1, 2}}, {"cols", 2}, {"header", {"A", "B", "C"}}, {"title", "T"}});
    EXPECT_EQ(texts(b, 0), (std::vector<std::string>{"T", ""}));
    // The pair holds rows and columns covered, so the title spans one row and both columns.
    EXPECT_EQ(b.cells[0][0].merged, (std::pair<std::uint32_t, std::uint32_t>{1, 2}));
    EXPECT_EQ(texts(b, 1), (std::vector<std::string>{"A", "B"}));
    // No rows and no cells were given, so the one default data row follows the header, empty.
    EXPECT_EQ(texts(b, 2), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(b.insert, (zendral_model::Vec3{1, 2, 0}));

    // Other JSON values are written as their compact text; a header element
    // that is not text leaves its cell empty.
    const Table& c =
        t.made({{"at", {0, 0}}, {"cells", {{1, true, nullptr}}}, {"header", {7, "x"}}});
    // The header takes row 0, so the cells start at row 1. A JSON null there becomes the word
    // null, not an empty cell.
    EXPECT_EQ(texts(c, 1), (std::vector<std::string>{"1", "true", "null"}));
    EXPECT_EQ(texts(c, 0), (std::vector<std::string>{"", "x", ""}));

    // An empty title still makes its row.
    const Table& d = t.made({{"at", {0, 0}}, {"title", ""}});
    EXPECT_TRUE(d.title);
    EXPECT_EQ(d.cells.size(), 2u);

    // Given sizes replace the style's.
    const Table& e = t.made({{"at", {0, 0}}, {"rowHeight", 1.5}, {"colWidth", 4}});
    // The given numbers are stored unchanged, so they can be compared exactly.
    EXPECT_EQ(e.rowHeights, std::vector<double>{1.5});
    EXPECT_EQ(e.colWidths, std::vector<double>{4.0});
}

TEST(TableJson, TheNewTableTakesTheCurrentStyleAndLayer) {
    TableCommandSheet t;
    zendral_model::TableStyle big;
    big.name = "Big";
    big.textHeight = 0.5;
    big.margin = 0.1;
    t.setup().table_styles.push_back(big);
    // Written in lower case although the style is called Big: the lookup ignores case, and the
    // table stores the style's own spelling, as checked below.
    t.set("CTABLESTYLE", HVal::Str{"big"});
    t.setup().ensure_layer("Tables");
    t.set("CLAYER", HVal::Str{"Tables"});
    auto r = t.s.execute("table", {{"at", {0, 0}}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    const Handle h = *Handle::parse_hex(r->get().at("handle").get<std::string>());
    const Table* made = t.kind<Table>(h);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->style, "Big");
    EXPECT_EQ(made->textHeight, 0.5);
    // Text of 0.5 gives 5 × 0.5 / 3 = 0.8333, and the margin of 0.1 above and below adds 0.2, so
    // the row is about 1.0333 high.
    EXPECT_NEAR(made->rowHeights.at(0), 5.0 * 0.5 / 3.0 + 0.2, 1e-12);
    EXPECT_EQ(t.get(h)->common.layer, "Tables");
}

TEST(TableJson, RefusalsAddNothing) {
    struct Case {
        const char* label;
        json args;
        std::string message;
    };
    // Rows and columns share one message, so the cases for either limit expect the same text.
    const std::string counts =
        "invalid parameters for `table`: rows must be \u2264 2000 and columns 1..=200";
    // The huge count is the largest unsigned 64-bit value. Adding even one title row to it would
    // wrap to 0, so the limit has to be applied to the count as given. A width given as text is
    // refused, not read as a number.
    const Case cases[] = {
        {"no point", json::object(), "invalid parameters for `table`: `at` ([x, y]) is required"},
        {"a point that is no point",
         {{"at", {"a", 1}}},
         "invalid parameters for `table`: `at` ([x, y]) is required"},
        {"no columns", {{"at", {0, 0}}, {"cols", 0}}, counts},
        {"too many rows", {{"at", {0, 0}}, {"rows", 2001}}, counts},
        {"too many columns", {{"at", {0, 0}}, {"cols", 201}}, counts},
        {"a huge count", {{"at", {0, 0}}, {"rows", 18446744073709551615ull}}, counts},
        {"a zero row height",
         {{"at", {0, 0}}, {"rowHeight", 0}},
         "invalid parameters for `table`: `rowHeight` must be positive"},
        {"a column width that is text",
         {{"at", {0, 0}}, {"colWidth", "2"}},
         "invalid parameters for `table`: `colWidth` must be positive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TableCommandSheet t;
        EXPECT_EQ(error_text(t.s.execute("table", c.args)), c.message);
        EXPECT_EQ(t.count(), 0u);
    }
}

TEST(TableJson, ATableReachingInfinityIsRefused) {
    // Every number is finite, but the far edge of the grid is not.
    for (const json& args : {json{{"at", {1.7e308, 0}}, {"cols", 3}, {"colWidth", 1e308}},
                             json{{"at", {0, 0}}, {"rows", 2000}, {"rowHeight", 1e306}}}) {
        SCOPED_TRACE(args.dump());
        TableCommandSheet t;
        // A double ends near 1.797e308. Three columns of 1e308 pass that in the first case, and
        // 2000 rows of 1e306 add up to 2e309 in the second. Both counts are within their limits,
        // so the refusal has to come from the extent.
        EXPECT_FALSE(t.s.execute("table", args).ok());
        EXPECT_EQ(t.count(), 0u);
    }
}

TEST(TableJson, TooManyCellRowsAreCutToTheLimit) {
    TableCommandSheet t;
    json cells = json::array();
    // 500 rows more than the limit. A rows count of 2001 is refused, but surplus rows of cells are
    // dropped, so the last one kept is number 1999.
    for (int i = 0; i < 2500; ++i) cells.push_back({std::to_string(i)});
    const Table& made = t.made({{"at", {0, 0}}, {"cells", cells}});
    ASSERT_EQ(made.cells.size(), 2000u);
    EXPECT_EQ(made.cells.back()[0].text, "1999");
    // Negative and fractional counts are no counts: the cells decide.
    const Table& frac = t.made({{"at", {0, 0}},
                                {"rows", 1.5},
                                {"cols", -2},
                                {"cells", json::array({json::array({"a", "b"})})}});
    // The nested json::array calls above are needed: in plain braces a list holding one pair of
    // texts would become an object with the key a.
    EXPECT_EQ(frac.cells.size(), 1u);
    EXPECT_EQ(frac.colWidths.size(), 2u);
}

TEST(TableJson, OneUndoStepTakesTheTableAway) {
    TableCommandSheet t;
    (void)t.made({{"at", {0, 0}}, {"cells", {{"a"}}}});
    // Makes sure the table was there, since the count of 0 after the undo would otherwise prove
    // nothing.
    ASSERT_EQ(t.count(), 1u);
    ASSERT_TRUE(t.s.undo().ok());
    EXPECT_EQ(t.count(), 0u);
}

TEST(TypedTable, EnterTwiceAndAClickPlaceTheStyleDefaultTable) {
    TableCommandSheet t;
    // The prompts come in a fixed order: columns, data rows, column width, insertion point. Enter
    // takes the default shown at each of the first three.
    t.run({"table"});
    EXPECT_EQ(t.h.prompt(), "TABLE Enter number of columns <5>:");
    t.run({""});
    EXPECT_EQ(t.h.prompt(), "TABLE Enter number of data rows <1>:");
    // No preview before both counts are known.
    EXPECT_TRUE(t.s.preview({1, 1}).empty());
    t.run({""});
    EXPECT_EQ(t.h.prompt(), "TABLE Specify column width <62.5000>:");
    t.run({""});
    EXPECT_EQ(t.h.prompt(), "TABLE Specify insertion point:");
    const auto preview = t.s.preview({3, 4});
    ASSERT_EQ(preview.size(), 1u);
    // This pointer looks into the preview list, which must therefore stay alive until the
    // comparison with the placed table.
    const Table* shown = preview[0].kind.get<Table>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->insert, (zendral_model::Vec3{3, 4, 0}));

    t.click({3, 4});
    EXPECT_FALSE(t.s.running.has_value());
    const auto made = t.tables();
    ASSERT_EQ(made.size(), 1u);
    // The default style has title and header rows: empty title merged over
    // all five columns, an empty header, one data row.
    EXPECT_EQ(*made[0], *shown);
    // Title, header and the one data row that was accepted as the default.
    EXPECT_EQ(made[0]->cells.size(), 3u);
    EXPECT_EQ(made[0]->colWidths.size(), 5u);
    EXPECT_TRUE(made[0]->title);
    EXPECT_TRUE(made[0]->header);
    EXPECT_EQ(made[0]->cells[0][0].merged, (std::pair<std::uint32_t, std::uint32_t>{1, 5}));
    // The metric style: 4.5 text and 1.5 margins.
    EXPECT_NEAR(made[0]->rowHeights[0], 13.5, 1e-12);
    // A data row is 5 × 4.5 / 3 = 7.5 for the text plus twice the margin of 1.5, which makes 10.5.
    EXPECT_NEAR(made[0]->rowHeights[2], 10.5, 1e-12);
    // Compared exactly, so the typed default has to come out as 62.5 itself.
    EXPECT_EQ(made[0]->colWidths, std::vector<double>(5, kMetricWidth));

    ASSERT_TRUE(t.s.undo().ok());
    EXPECT_TRUE(t.tables().empty());
}

TEST(TypedTable, CountsAreRoundedAndOutOfRangeAnswersAskAgain) {
    struct Case {
        std::string typed;
        bool taken;
        std::size_t cols;
    };
    // The range is checked on the number as typed, before rounding: 200.4 would round to 200 and
    // 0.5 to 1, yet both are refused. A half rounds up, so 2.5 gives 3. 1e400 is too large for a
    // double and is refused like a word.
    const Case cases[] = {
        {"3.4", true, 3},    {"2.5", true, 3},    {"200", true, 200}, {"1", true, 1},
        {"200.4", false, 0}, {"0.5", false, 0},   {"0", false, 0},    {"-3", false, 0},
        {"many", false, 0},  {"1e400", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TableCommandSheet t;
        t.run({"table", c.typed});
        if (!c.taken) {
            EXPECT_TRUE(t.echoed("Requires an integer between 1 and 200."));
            EXPECT_EQ(t.h.prompt(), "TABLE Enter number of columns <5>:");
            // A refused answer leaves the command at the column prompt, so there is no table to
            // look at in these cases.
            continue;
        }
        EXPECT_EQ(t.h.prompt(), "TABLE Enter number of data rows <1>:");
        // Answers two data rows, then takes the default width with Enter, which leaves the
        // insertion point for the click.
        t.run({"2", ""});
        t.click({0, 0});
        ASSERT_EQ(t.tables().size(), 1u);
        EXPECT_EQ(t.tables()[0]->colWidths.size(), c.cols);
    }

    TableCommandSheet t;
    // 2001 is one above the limit for data rows, which is ten times the limit for columns.
    t.run({"table", "2", "2001"});
    EXPECT_TRUE(t.echoed("Requires an integer between 1 and 2000."));
    EXPECT_EQ(t.h.prompt(), "TABLE Enter number of data rows <1>:");
    // A picked point is no count either.
    t.click({5, 5});
    EXPECT_TRUE(t.echoed("Requires an integer between 1 and 2000."));
    t.run({"2000", ""});
    t.click({0, 0});
    ASSERT_EQ(t.tables().size(), 1u);
    // Title and header rows on top of the data rows.
    EXPECT_EQ(t.tables()[0]->cells.size(), 2002u);
}

TEST(TypedTable, EnterOrEscapeAtThePointPromptAddsNothing) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "escape" : "enter");
        TableCommandSheet t;
        // Two columns, two data rows and Enter for the width bring the command to the point
        // prompt, the last step before a table would be added.
        t.run({"table", "2", "2", ""});
        if (escape) {
            t.h.escape();
        } else {
            t.run({""});
        }
        EXPECT_FALSE(t.s.running.has_value());
        EXPECT_EQ(t.count(), 0u);
    }
}

TEST(TypedTable, AStyleWithoutTitleAndHeaderMakesDataRowsOnly) {
    TableCommandSheet t;
    zendral_model::TableStyle plain;
    plain.name = "Plain";
    plain.title = false;
    plain.header = false;
    t.setup().table_styles.push_back(plain);
    t.set("CTABLESTYLE", HVal::Str{"Plain"});
    // tb starts the same command. The answers are 3 columns, 4 data rows and the default width.
    t.run({"tb", "3", "4", ""});
    t.click({0, 0});
    ASSERT_EQ(t.tables().size(), 1u);
    const Table& made = *t.tables()[0];
    EXPECT_EQ(made.style, "Plain");
    EXPECT_FALSE(made.title);
    EXPECT_FALSE(made.header);
    // Just the four data rows: with both flags off, no row is added on top.
    EXPECT_EQ(made.cells.size(), 4u);
}

TEST(TypedTable, TheColumnWidthIsAskedAndDefaultsFromTheStyle) {
    TableCommandSheet t;
    t.run({"table", "2", "1"});
    EXPECT_EQ(t.h.prompt(), "TABLE Specify column width <62.5000>:");
    // No preview before the width is known.
    EXPECT_TRUE(t.s.preview({1, 1}).empty());
    // Zero and negative widths, a word and a number too large for a double get the same refusal,
    // and each time the prompt returns with its default unchanged.
    for (const char* refused : {"0", "-3", "wide", "1e400"}) {
        t.run({refused});
        EXPECT_TRUE(t.echoed("Requires a positive number.")) << refused;
        EXPECT_EQ(t.h.prompt(), "TABLE Specify column width <62.5000>:") << refused;
    }
    t.run({"40"});
    EXPECT_EQ(t.h.prompt(), "TABLE Specify insertion point:");
    t.click({0, 0});
    ASSERT_EQ(t.tables().size(), 1u);
    // The typed width goes to each of the two columns; it is not shared out between them.
    EXPECT_EQ(t.tables()[0]->colWidths, (std::vector<double>{40, 40}));

    // A taller style text gives wider default columns, typed or by JSON.
    ASSERT_TRUE(t.s.execute("tablestyle", {{"name", "Standard"}, {"textHeight", 3.5}}).ok());
    // 119/9 × 3.32 is about 43.90; with 2.5 and 2.88 the width is about 49.28. The margin stays at
    // 1.5 because the command above changes the text height alone.
    const double wider = 2.5 + 119.0 / 9.0 * (3.5 - 0.18) + 2.0 * (1.5 - 0.06);
    t.run({"table", "1", "1", ""});
    t.click({100, 0});
    ASSERT_EQ(t.tables().size(), 2u);
    ASSERT_EQ(t.tables()[1]->colWidths.size(), 1u);
    EXPECT_NEAR(t.tables()[1]->colWidths[0], wider, 1e-9);
    // The JSON form without colWidth must arrive at the same default as the typed Enter.
    EXPECT_NEAR(t.made({{"at", {0, 200}}}).colWidths.at(0), wider, 1e-9);

    // An imperial drawing keeps its inch sizes, the width exactly 2.5.
    zendral_engine::testing::Harness imperial(false);
    auto r = imperial.session().execute("table", {{"at", {0, 0}}, {"cols", 2}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    const auto* space = imperial.drawing().space(Space::model());
    ASSERT_EQ(space->size(), 1u);
    const Table* made = (*space->begin())->kind.get<Table>();
    ASSERT_NE(made, nullptr);
    // With text of 0.18 and margins of 0.06 both differences in the width formula are zero, which
    // leaves 2.5 with no rounding error, so an exact comparison holds.
    EXPECT_EQ(made->colWidths, (std::vector<double>{2.5, 2.5}));
    EXPECT_DOUBLE_EQ(made->textHeight, 0.18);
    // 5 × 0.18 / 3 = 0.3 for the text and 2 × 0.06 = 0.12 for the margins make 0.42.
    EXPECT_NEAR(made->rowHeights.at(0), 0.42, 1e-12);
}

} // namespace
