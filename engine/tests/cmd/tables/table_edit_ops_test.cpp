// The grid operations the table commands share: cell addresses, merge
// anchors read and written back, the shape every edit starts from, the style
// of a new table and which table the arguments or the selection name.
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/tables/table_edit.hpp"
#include "table_sheet.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using namespace zendral_engine::table_test;
using nlohmann::json;
namespace table = zendral_engine::cmd::table;
using table::Anchor;
using zendral_model::TableStyle;

// Folds both outcomes of `cell_at` into one string, so a table of cases can hold addresses and
// messages alike: the string alternative of the variant is the message, and the first alternative
// is the address, row before column.
std::string cell_text(const json& args, std::size_t cols, std::size_t rows) {
    const auto got = table::cell_at(args, cols, rows);
    if (const auto* m = std::get_if<std::string>(&got)) return *m;
    const auto [r, c] = std::get<0>(got);
    return std::to_string(r) + "," + std::to_string(c);
}

TEST(TableCellAt, AddressesAndTheirMessages) {
    struct Case {
        json args;
        std::string want;
    };
    // The row is judged before the column, so an empty array is told about `row`. A value counts
    // by its JSON type: 1.0 is a float and is refused although it is whole.
    const Case cases[] = {
        {{{"row", 2}, {"col", 3}}, "2,3"},
        {{{"row", 0}, {"col", 0}}, "0,0"},
        {{{"row", 1.0}, {"col", 0}}, "`row` is required"},
        {{{"row", -1}, {"col", 0}}, "`row` is required"},
        {{{"row", "1"}, {"col", 0}}, "`row` is required"},
        {{{"col", 0}}, "`row` is required"},
        {{{"row", 1}}, "`col` is required"},
        {{{"row", 1}, {"col", true}}, "`col` is required"},
        {{{"row", 1}, {"col", 0.5}}, "`col` is required"},
        {{{"row", 5}, {"col", 0}}, "cell (5, 0) is outside the 3\u00d74 table"},
        {{{"row", 2}, {"col", 4}}, "cell (2, 4) is outside the 3\u00d74 table"},
        // Far beyond 32 bits: still only outside the table.
        {{{"row", 18446744073709551615ull}, {"col", 0}},
         "cell (18446744073709551615, 0) is outside the 3\u00d74 table"},
        {json::array(), "`row` is required"},
    };
    // Columns are passed before rows here, so 4, 3 is the 3×4 table of the messages: rows 0 to 2
    // and columns 0 to 3 are inside it.
    for (const Case& c : cases) EXPECT_EQ(cell_text(c.args, 4, 3), c.want) << c.args.dump();
}

TEST(TableAnchors, ListedRowByRowWithSpansOfAtLeastOne) {
    Table t = table_of({{"a", "b", "c"}, {"d", "e", "f"}});
    // The spans are set out of order on purpose: (1, 0) comes first here but last in the list, so
    // the order must come from walking the grid.
    t.cells[1][0].merged = Span{1, 2};
    t.cells[0][2].merged = Span{2, 1};
    t.cells[0][0].merged = Span{0, 0}; // a stored zero span counts as one
    EXPECT_EQ(table::anchors(t.cells),
              (std::vector<Anchor>{{0, 0, 1, 1}, {0, 2, 2, 1}, {1, 0, 1, 2}}));
}

TEST(TableApplyAnchors, ClipsDropsAndLetsTheLastWin) {
    struct Case {
        const char* label;
        std::vector<Anchor> list;
        // (row, col, span) of every merged cell afterwards, row by row
        std::vector<std::pair<std::pair<int, int>, Span>> want;
    };
    // Clipping keeps what fits between the anchor and the edge of the 3 by 3 grid: {1, 1, 5, 5}
    // has 3 - 1 = 2 rows and columns left and becomes 2 by 2. {2, 2, 4, 1} shrinks to 1 by 1,
    // which merges nothing, so no span is stored.
    const Case cases[] = {
        {"clipped to the grid", {{1, 1, 5, 5}}, {{{1, 1}, {2, 2}}}},
        {"clipped to one cell is dropped", {{2, 2, 4, 1}}, {}},
        {"one row of three stays", {{2, 0, 9, 3}}, {{{2, 0}, {1, 3}}}},
        {"row outside the grid", {{3, 0, 1, 2}}, {}},
        {"column outside the grid", {{0, 3, 2, 2}}, {}},
        {"later anchor on the same cell wins", {{0, 0, 2, 2}, {0, 0, 1, 3}}, {{{0, 0}, {1, 3}}}},
        {"a zero span counts as one", {{0, 0, 0, 2}}, {{{0, 0}, {1, 2}}}},
        {"none clears every span", {}, {}},
    };
    for (const Case& c : cases) {
        Table t = table_of({{"", "", ""}, {"", "", ""}, {"", "", ""}});
        t.cells[0][1].merged = Span{2, 2}; // cleared by every call
        table::apply_anchors(t.cells, c.list, 3, 3);
        std::vector<std::pair<std::pair<int, int>, Span>> got;
        // Collected row by row, the order in which `want` lists the merged cells, so the two
        // vectors can be compared directly.
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                if (const auto& m = t.cells[r][col].merged) got.push_back({{r, col}, *m});
        EXPECT_EQ(got, c.want) << c.label;
    }
}

TEST(TableApplyAnchors, SkipsCellsMissingFromAShortGrid) {
    Table t = table_of({{"", ""}, {""}});
    // Counts larger than the grid (as a caller passing the size lists might):
    // no cell is written outside the rows and cells that exist.
    table::apply_anchors(t.cells, {{1, 1, 1, 2}, {3, 0, 2, 2}, {1, 0, 2, 2}}, 4, 3);
    EXPECT_FALSE(t.cells[0][0].merged);
    // The span is clipped to the counts passed, 4 rows and 3 columns, and not to the cells that
    // exist: it stays 2 by 2 although row 1 holds a single cell.
    EXPECT_EQ(t.cells[1][0].merged, (Span{2, 2}));
    EXPECT_EQ(t.cells[1].size(), 1u);
}

TEST(TableNormalize, CellsFollowTheSizeLists) {
    // Five rows of cells against three heights: the size lists decide, and the surplus rows go
    // with their text.
    Table more_cells = table_of({{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g", "h"}, {"i", "j"}});
    more_cells.rowHeights.resize(3);
    table::normalize(more_cells);
    EXPECT_EQ(texts_of(more_cells), (Texts{{"a", "b"}, {"c", "d"}, {"e", "f"}}));

    // The opposite case: with five heights and two widths, the short row is padded with an empty
    // cell, the long one loses "f", and two blank rows are added.
    Table more_heights = table_of({{"a", "b"}, {"c"}, {"d", "e", "f"}});
    more_heights.rowHeights.resize(5, 1.0);
    more_heights.colWidths = {2.0, 2.0};
    table::normalize(more_heights);
    EXPECT_EQ(texts_of(more_heights),
              (Texts{{"a", "b"}, {"c", ""}, {"d", "e"}, {"", ""}, {"", ""}}));

    // Starts without cells, so `normalize` has to build the whole grid. The size lists themselves
    // are cut to 2000 rows and 200 columns, which keeps them in step with the cells.
    Table huge;
    huge.rowHeights.assign(2500, 1.0);
    huge.colWidths.assign(300, 1.0);
    table::normalize(huge);
    EXPECT_EQ(huge.rowHeights.size(), 2000u);
    EXPECT_EQ(huge.colWidths.size(), 200u);
    ASSERT_EQ(huge.cells.size(), 2000u);
    EXPECT_EQ(huge.cells.back().size(), 200u);
}

TEST(TableHandleArg, TextNumberAndTheRest) {
    struct Case {
        json args;
        std::optional<std::uint64_t> want;
    };
    // Text is read as hexadecimal, in either case and with blanks around it: "2A" is 2 * 16 + 10 =
    // 42. A JSON number is the handle's value itself, and has to be a non-negative integer.
    const Case cases[] = {
        {{{"handle", "2A"}}, 42},  {{{"handle", " 2a "}}, 42},  {{{"handle", 42}}, 42},
        {{{"handle", "xyz"}}, {}}, {{{"handle", -1}}, {}},      {{{"handle", 42.0}}, {}},
        {{{"handle", true}}, {}},  {{{"handle", nullptr}}, {}}, {json::object(), {}},
    };
    for (const Case& c : cases) {
        const auto got = table::handle_arg(c.args);
        EXPECT_EQ(got ? std::optional<std::uint64_t>(got->value) : std::nullopt, c.want)
            << c.args.dump();
    }
}

struct TargetSheet : TableSheet {
    // Inside this struct the plain name `line` means this field, so the function has to be called
    // by its qualified name.
    Handle line = zendral_engine::edit_test::Sheet::line({0, 0}, {1, 0});
    Handle first = add_table(table_of({{"a"}}));
    Handle second = add_table(table_of({{"b"}}), zendral_model::Space::paper("Layout1"));
};

TEST(TableTarget, FromTheArgumentsElseTheFirstTableSelected) {
    TargetSheet t;
    // `second` stands before `first` although it was added later, so the checks below can tell
    // selection order from the order of creation.
    t.s.set_selection({t.line, t.second, t.first});
    // A readable handle wins whatever it names; the lookup judges it later.
    EXPECT_EQ(table::target_table(t.s, {{"handle", t.line.hex()}}), t.line);
    EXPECT_EQ(table::target_table(t.s, {{"handle", t.first.value}}), t.first);
    // An unreadable one, or none, takes the first table of the selection (one
    // in a layout included), passing over the line.
    EXPECT_EQ(table::target_table(t.s, {{"handle", "not hex"}}), t.second);
    EXPECT_EQ(table::target_table(t.s, json::object()), t.second);
    t.s.set_selection({t.line});
    EXPECT_EQ(table::target_table(t.s, json::object()), std::nullopt);
    // This is the lookup that judges a handle: it gives null both for an object of another kind
    // and for a handle the drawing does not hold, so a caller of `target_table` still has to check
    // its result here.
    EXPECT_NE(table::table_entity(t.drawing(), t.second), nullptr);
    EXPECT_EQ(table::table_entity(t.drawing(), t.line), nullptr);
    EXPECT_EQ(table::table_entity(t.drawing(), Handle{0xFFFFFF}), nullptr);
}

TEST(TableStyleOf, CurrentStyleIgnoringCaseElseTheFirst) {
    TableSheet t;
    TableStyle first;
    first.name = "Plain";
    first.textHeight = 0.5;
    TableStyle standard;
    standard.name = "Standard";
    standard.textHeight = 0.25;
    // Drops the styles the sheet starts with, so that "Plain" is the first one. With "Standard"
    // second, finding it by name cannot be mistaken for falling back to the first.
    t.setup().table_styles.clear();
    t.setup().table_styles.push_back(first);
    t.setup().table_styles.push_back(standard);

    t.setup().header.set_str("CTABLESTYLE", "standard");
    EXPECT_EQ(table::style_of(t.s), standard);
    t.setup().header.set_str("CTABLESTYLE", "Missing");
    EXPECT_EQ(table::style_of(t.s), first);
    // Without the variable the name is "Standard".
    t.setup().header.remove("CTABLESTYLE");
    EXPECT_EQ(table::style_of(t.s), standard);
    // No table styles at all: the built-in default.
    t.setup().table_styles.clear();
    // The variable is still removed at this point, so neither a name nor a first style is left to
    // choose.
    EXPECT_EQ(table::style_of(t.s), TableStyle{});

    // The defaults are spelled out as numbers for this session. The comparison with `TableStyle{}`
    // above would follow a changed default unnoticed, while these checks would fail.
    zendral_engine::Session empty = zendral_engine::Session::empty();
    const TableStyle fallback = table::style_of(empty);
    EXPECT_EQ(fallback.name, "Standard");
    EXPECT_EQ(fallback.textHeight, 0.18);
    EXPECT_EQ(fallback.margin, 0.06);
    EXPECT_TRUE(fallback.title && fallback.header);
    EXPECT_TRUE(fallback.cellStyles.empty());
}

} // namespace
