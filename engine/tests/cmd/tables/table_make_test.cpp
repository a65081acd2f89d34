// The table builder: row and column counts brought into range, row heights
// from the style, the title, header and data texts in their cells.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmd/tables/table.hpp"

namespace {

using zendral_engine::cmd::table::make_table;
using zendral_model::Table;
using zendral_model::TableStyle;
using MakeTableTexts = std::vector<std::vector<std::string>>;

// Reads one row back as plain strings so it can be compared whole. The at() call makes a row that
// was not built throw, which fails the test, instead of reading past the end.
std::vector<std::string> make_table_row_texts(const Table& t, std::size_t row) {
    std::vector<std::string> out;
    for (const auto& c : t.cells.at(row)) out.push_back(c.text);
    return out;
}

// Two data rows plus the title and header rows give the four rows checked below. The inputs are
// deliberately uneven: the "Bolt" row is one text short and must be padded with an empty one,
// while the fourth header, the fourth "Nut" text and the third row exceed the 2 by 3 size and must
// be dropped.
TEST(MakeTable, TitleHeaderAndDataRowsWithTheStyleHeights) {
    TableStyle style; // "Standard": text height 0.18, margin 0.06
    const Table t =
        make_table(style, 2, 3, std::nullopt, std::nullopt, {4, 5}, "Parts",
                   std::vector<std::string>{"Name", "Qty", "Note", "dropped"},
                   MakeTableTexts{{"Bolt", "4"}, {"Nut", "8", "M6", "dropped"}, {"not a row"}});
    ASSERT_EQ(t.cells.size(), 4u);
    EXPECT_EQ(make_table_row_texts(t, 0), (std::vector<std::string>{"Parts", "", ""}));
    // The pair is rows, then columns: the title spans all three columns. The cells it covers stay
    // in the row as empty ones, so the row keeps its full length.
    EXPECT_EQ(t.cells[0][0].merged, (std::pair<std::uint32_t, std::uint32_t>{1, 3}));
    EXPECT_EQ(make_table_row_texts(t, 1), (std::vector<std::string>{"Name", "Qty", "Note"}));
    EXPECT_EQ(make_table_row_texts(t, 2), (std::vector<std::string>{"Bolt", "4", ""}));
    EXPECT_EQ(make_table_row_texts(t, 3), (std::vector<std::string>{"Nut", "8", "M6"}));
    ASSERT_EQ(t.rowHeights.size(), 4u);
    // A row is its text height times 5/3 plus a margin above and below, and title text is 1.4
    // times larger. Title: 0.18 * 1.4 * 5/3 + 0.12 = 0.54; the others: 0.18 * 5/3 + 0.12 = 0.42.
    EXPECT_NEAR(t.rowHeights[0], 0.54, 1e-12);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_NEAR(t.rowHeights[i], 0.42, 1e-12);
    EXPECT_EQ(t.colWidths, (std::vector<double>{2.5, 2.5, 2.5}));
    EXPECT_EQ(t.insert, (zendral_model::Vec3{4, 5, 0}));
    EXPECT_EQ(t.style, "Standard");
    EXPECT_EQ(t.textHeight, 0.18);
    EXPECT_TRUE(t.title);
    EXPECT_TRUE(t.header);
    EXPECT_TRUE(t.rowStyles.empty());
    EXPECT_FALSE(t.breaks.has_value());
    EXPECT_FALSE(t.dataLink.has_value());
}

TEST(MakeTable, CountsAreBroughtIntoRange) {
    struct Case {
        const char* label;
        std::size_t rows, cols;
        bool title, header;
        std::size_t want_rows, want_cols; // rows of cells in all, columns
    };
    // The wanted rows include a title or header row, so zero data rows under either still give one
    // row in all. Only a table with neither has its zero raised to one.
    const Case cases[] = {
        {"no columns count as one", 1, 0, false, false, 1, 1},
        {"no rows without title or header count as one", 0, 2, false, false, 1, 2},
        {"no rows under a header stay none", 0, 2, false, true, 1, 2},
        {"no rows under a title stay none", 0, 2, true, false, 1, 2},
        {"too many rows", 5000, 1, false, false, 2000, 1},
        {"too many columns", 1, 500, false, false, 1, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // An empty title is still a title: whether the optional holds a value decides if the row
        // exists, not its text. The empty header list below works the same way.
        const std::optional<std::string> title =
            c.title ? std::optional<std::string>("") : std::nullopt;
        const auto header =
            c.header ? std::optional<std::vector<std::string>>(std::vector<std::string>{})
                     : std::nullopt;
        const Table t = make_table(TableStyle{}, c.rows, c.cols, std::nullopt, std::nullopt, {0, 0},
                                   title, header, {});
        EXPECT_EQ(t.cells.size(), c.want_rows);
        EXPECT_EQ(t.rowHeights.size(), c.want_rows);
        EXPECT_EQ(t.colWidths.size(), c.want_cols);
        // Rows must be as long as the column count after limiting, not as the count asked for.
        for (const auto& row : t.cells) EXPECT_EQ(row.size(), c.want_cols);
    }
}

TEST(MakeTable, GivenSizesAndAStyleOfItsOwn) {
    TableStyle style;
    style.name = "Big";
    style.textHeight = 3.0;
    style.margin = 1.0;
    // 7.0 is the data row height and 9.0 the column width. The title row ignores the 7.0 and comes
    // to 2 + 7 = 9 from the style.
    const Table single = make_table(style, 1, 1, 7.0, 9.0, {0, 0}, "T", std::nullopt, {});
    ASSERT_EQ(single.rowHeights.size(), 2u);
    // The title row keeps its own height; data rows take the given one.
    EXPECT_NEAR(single.rowHeights[0], 2.0 + 3.0 * 1.4 * 5.0 / 3.0, 1e-12);
    EXPECT_EQ(single.rowHeights[1], 7.0);
    EXPECT_EQ(single.colWidths, std::vector<double>{9.0});
    // With a single column the title still records a span, of one by one.
    EXPECT_EQ(single.cells[0][0].merged, (std::pair<std::uint32_t, std::uint32_t>{1, 1}));
    EXPECT_EQ(single.style, "Big");
    EXPECT_EQ(single.textHeight, 3.0);
    EXPECT_FALSE(single.header);

    // With no sizes given and no title, the first row is a data row: 3.0 * 5/3 + 2 * 1.0 = 7.
    const Table plain =
        make_table(style, 1, 1, std::nullopt, std::nullopt, {0, 0}, std::nullopt, std::nullopt, {});
    EXPECT_NEAR(plain.rowHeights.at(0), 5.0 + 2.0, 1e-12);
    EXPECT_FALSE(plain.title);
}

} // namespace
