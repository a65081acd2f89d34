// ACAD_TABLE records: size and its caps, row heights and column widths,
// cells, the system's TABLE list, and what the walker keeps for later.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "dxf/read/walker.hpp"
#include "../entity_test_util.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_io::entity_test {
namespace {

using zendral_model::Table;
using zendral_model::TableCell;
using Merge = std::optional<std::pair<std::uint32_t, std::uint32_t>>;

// The groups of a table record as files hold them: the block reference part
// (insertion point and the drawing block), then the table part with its size,
// the header values and the cells.
Groups record(int rows, int cols, const Groups& header, const std::vector<Groups>& cells,
              const Groups& xdata = {}) {
    // The fixed values here are what later tests look for: block name *T1, insertion point 1, 2, 3
    // and style handle 1A. The size is written just as the caller gives it, so a record can claim
    // more cells than it holds, or a negative side.
    Groups out = {g(100, "AcDbEntity"), g(8, "0"),           g(100, "AcDbBlockReference"),
                  g(2, "*T1"),          g(10, 1.0),          g(20, 2.0),
                  g(30, 3.0),           g(100, "AcDbTable"), g(342, "1A"),
                  g(91, rows),          g(92, cols)};
    // The header values must stand before the first 171: a 141 after it would count as part of a
    // cell and no longer as a row height.
    out.insert(out.end(), header.begin(), header.end());
    for (const Groups& c : cells) {
        // Group 171 opens each cell; the groups up to the next 171 belong to it.
        out.push_back(g(171, 1));
        out.insert(out.end(), c.begin(), c.end());
    }
    // Extended data goes last, right behind the last cell's groups, so the reader has to tell the
    // two apart by itself.
    out.insert(out.end(), xdata.begin(), xdata.end());
    return out;
}

Table table(const Groups& groups) {
    return payload<Table>("ACAD_TABLE", groups);
}

// Each text is the cell's place in the record, so a test can see which one landed where: in a
// table two columns wide, "3" belongs in row 1, column 1.
std::vector<Groups> text_cells(int count) {
    std::vector<Groups> out;
    for (int i = 0; i < count; ++i) out.push_back({g(1, std::to_string(i).c_str())});
    return out;
}

// The one cell of a 1 x 1 table made of the cell groups.
TableCell one_cell(const Groups& cell) {
    // The checked at() makes a table that came back without cells throw here instead of reading
    // past the end.
    const Table t = table(record(1, 1, {}, {cell}));
    return t.cells.at(0).at(0);
}

TEST(DxfAcadTable, CellsFillRowsInOrderAndMissingOnesAreEmpty) {
    // Four cells for six places fill row by row: the cell at index i goes to row i / 2, column i %
    // 2, so the whole third row is left with default cells.
    const Table t = table(record(3, 2, {}, text_cells(4)));
    ASSERT_EQ(t.cells.size(), 3u);
    for (const auto& row : t.cells) ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(t.cells[0][0].text, "0");
    EXPECT_EQ(t.cells[0][1].text, "1");
    EXPECT_EQ(t.cells[1][0].text, "2");
    EXPECT_EQ(t.cells[1][1].text, "3");
    EXPECT_EQ(t.cells[2][0], TableCell{});
    EXPECT_EQ(t.cells[2][1], TableCell{});
    // The record has no 141 or 142, so each row gets the default height 0.27 and each column the
    // default width 2.5.
    EXPECT_EQ(t.rowHeights, (std::vector<double>{0.27, 0.27, 0.27}));
    EXPECT_EQ(t.colWidths, (std::vector<double>{2.5, 2.5}));
    EXPECT_EQ(t.insert, (zendral_geom::Vec3{1, 2, 3}));
}

TEST(DxfAcadTable, CellsBeyondTheSizeAreNotRead) {
    // Five cells for two places: the surplus is dropped and adds neither a row nor a column.
    const Table t = table(record(1, 2, {}, text_cells(5)));
    ASSERT_EQ(t.cells.size(), 1u);
    ASSERT_EQ(t.cells[0].size(), 2u);
    EXPECT_EQ(t.cells[0][1].text, "1");
}

TEST(DxfAcadTable, SizesAreBoundedAndMustBeBackedByCells) {
    struct Case {
        int rows, cols, cells;
        std::size_t want_rows, want_cols;
    };
    // The sides are cut before the cells are counted: 20000 x 1 becomes 10000 x 1, which is just
    // within the 10,000 cells that need no backing. Counted uncut, its 20,000 cells with none
    // present would have emptied the table.
    const Case cases[] = {
        {2000, 1000, 0, 0, 0},       // two million cells: never allocated
        {200, 100, 150, 0, 0},       // 20,000 cells claimed, 150 present
        {200, 100, 20000, 200, 100}, // 20,000 cells claimed and present
        {101, 100, 0, 0, 0},         // 10,100 cells: must be backed
        {100, 100, 0, 100, 100},     // 10,000 cells need no backing
        {20000, 1, 0, 10000, 1},     // each side stops at 10,000
        {-5, 3, 2, 0, 3},            // a negative side is 0
        {4, 0, 0, 4, 0},             // no columns: empty rows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols << ", " << c.cells);
        const Table t = table(record(c.rows, c.cols, {}, text_cells(c.cells)));
        EXPECT_EQ(t.rowHeights.size(), c.want_rows);
        EXPECT_EQ(t.colWidths.size(), c.want_cols);
        // Heights, widths and cells must agree in size even for a refused or empty table, so code
        // that walks one by the size of another stays in range.
        ASSERT_EQ(t.cells.size(), c.want_rows);
        for (const auto& row : t.cells) ASSERT_EQ(row.size(), c.want_cols);
    }
}

TEST(DxfAcadTable, BadRowHeightsAndColumnWidthsFallBack) {
    // A bad value still uses up its place, so the ones after it do not move forward: -1.0 turns
    // the second height into 0.27 and 0.8 stays the third. The fourth row has no value and gets
    // the default too.
    const Groups header = {g(141, 0.5),   g(141, -1.0), g(141, 0.8), g(142, 0.0),
                           g(142, "abc"), g(142, 3.0),  g(142, 4.0)};
    const Table t = table(record(4, 3, header, {}));
    EXPECT_EQ(t.rowHeights, (std::vector<double>{0.5, 0.27, 0.8, 0.27}));
    // The fourth width is one too many and is cut.
    EXPECT_EQ(t.colWidths, (std::vector<double>{2.5, 2.5, 3.0}));
}

TEST(DxfAcadTable, SizeValuesInsideCellsAreNotTheTableSize) {
    // A 141 or 91 after the first cell belongs to that cell.
    const Table t = table(record(1, 1, {g(141, 0.5)}, {{g(1, "a"), g(141, 9.0), g(91, 7)}}));
    EXPECT_EQ(t.rowHeights, (std::vector<double>{0.5}));
    // Had the 91 inside the cell counted, there would be seven rows here.
    EXPECT_EQ(t.cells.size(), 1u);
}

TEST(DxfAcadTable, LongTextsComeInChunks) {
    // Groups 2 and 3 are pieces joined in the order of the record, and group 1 closes the text.
    EXPECT_EQ(one_cell({g(3, "Hello "), g(2, "big "), g(1, "world")}).text, "Hello big world");
    // The last piece goes last wherever it stands, and only the first one counts.
    EXPECT_EQ(one_cell({g(1, "world"), g(3, "Hello "), g(1, "again")}).text, "Hello world");
    // A text group that holds a number is read as its digits.
    EXPECT_EQ(one_cell({g(1, 42)}).text, "42");
}

TEST(DxfAcadTable, MergedCells) {
    struct Case {
        Groups groups;
        Merge want;
    };
    // The pair is rows (176), then columns (175), whichever comes first in the record. Both must
    // be present and at least 1, and 1 x 1 is no merge. Counts have to fit 32 bits: 4294967295 is
    // kept, while 4294967296 gives no merge instead of wrapping to 0.
    const Case cases[] = {
        {{g(176, 1), g(175, 1)}, std::nullopt},
        {{g(176, 1), g(175, 3)}, std::pair<std::uint32_t, std::uint32_t>{1, 3}},
        {{g(175, 3), g(176, 2)}, std::pair<std::uint32_t, std::uint32_t>{2, 3}},
        {{g(176, 0), g(175, 3)}, std::nullopt},
        {{g(176, 2), g(175, -1)}, std::nullopt},
        {{g(176, 2)}, std::nullopt},
        {{g(176, std::int64_t{4294967295}), g(175, 1)},
         std::pair<std::uint32_t, std::uint32_t>{4294967295u, 1}},
        {{g(176, std::int64_t{4294967296}), g(175, 2)}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.groups));
        EXPECT_EQ(one_cell(c.groups).merged, c.want);
    }
}

TEST(DxfAcadTable, CellTextHeightSkipsValuesOfOtherCellData) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Groups groups;
        std::optional<double> want;
    };
    // A 301 opens a value block and a 304 closes it. In the first case 0.25 is read, 9.0 is
    // skipped inside the block, and 0.3 after the 304 replaces 0.25. A height that is read but out
    // of range clears the earlier good one, as -1.0 does in the fourth case.
    const Case cases[] = {
        {{g(140, 0.25), g(301, "v"), g(140, 9.0), g(304, "e"), g(140, 0.3)}, 0.3},
        {{g(140, 0.25), g(140, 9.0)}, 0.25},                       // a repeated height is skipped
        {{g(301, "v"), g(140, 9.0)}, std::nullopt},                // inside a value block
        {{g(140, 0.25), g(304, "e"), g(140, -1.0)}, std::nullopt}, // the last read decides
        {{g(140, 0.0)}, std::nullopt},
        {{g(140, 1e9)}, std::nullopt},
        {{g(140, nan)}, std::nullopt},
        {{g(1, "x")}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.groups));
        EXPECT_EQ(one_cell(c.groups).textHeight, c.want);
    }
}

TEST(DxfAcadTable, TheSystemsTableListGivesStyleHeightTitleAndHeader) {
    struct Case {
        Groups xdata;
        bool title, header;
        double height;
        std::string style;
    };
    // After the TABLE marker the first 1070 is the title flag, the second the header flag, the
    // 1040 the text height and the next 1000 the style. The application name matches in either
    // case. A missing or negative height becomes 0.18 and a missing style "Standard". In the last
    // case the 1 stands before the marker, so the 0 after it decides the title.
    const Case cases[] = {
        {{g(1001, "ZENDRAL"), g(1000, "TABLE"), g(1070, 1), g(1070, 0), g(1040, -2.0),
          g(1000, "Grid")},
         true,
         false,
         0.18,
         "Grid"},
        {{g(1001, "zendral"), g(1000, "TABLE"), g(1070, 0), g(1070, 1), g(1040, 0.25)},
         false,
         true,
         0.25,
         "Standard"},
        {{g(1001, "ZENDRAL"), g(1000, "TABLE")}, false, false, 0.18, "Standard"},
        // Groups before the list are not its values.
        {{g(1001, "ZENDRAL"), g(1070, 1), g(1000, "Other"), g(1000, "TABLE"), g(1070, 0)},
         false,
         false,
         0.18,
         "Standard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.xdata));
        const Table t = table(record(1, 1, {}, {{g(1, "a")}}, c.xdata));
        EXPECT_EQ(t.title, c.title);
        EXPECT_EQ(t.header, c.header);
        EXPECT_DOUBLE_EQ(t.textHeight, c.height);
        EXPECT_EQ(t.style, c.style);
        // The extended data follows the cell directly and must not change its text.
        EXPECT_EQ(t.cells.at(0).at(0).text, "a");
    }
}

TEST(DxfAcadTable, TheSystemsExtrasAreReadIntoTheCellsTheRecordHolds) {
    // The JSON after TABLEX is split over two strings in the middle of a cell entry, so it parses
    // only once the pieces are joined. Its fourth row style and its cell in row 3 lie outside a
    // table whose rows are 0 to 2, and both are dropped.
    const Groups xdata = {
        g(1001, "ZENDRAL"),
        g(1000, "TABLE"),
        g(1070, 1),
        g(1070, 1),
        g(1040, 0.25),
        g(1000, "Grid"),
        g(1000, "TABLEX"),
        g(1000, R"({"v":1,"rows":["Title","Data","Data","Extra"],"cells":[[1,1,"Total",)"),
        g(1000, R"("=A2*2"],[3,0,"far",null]],"link":{"path":"costs.csv","startRow":1}})"),
    };
    const Table t = table(record(3, 2, {}, text_cells(6), xdata));
    EXPECT_EQ(t.style, "Grid");
    EXPECT_EQ(t.rowStyles, (std::vector<std::string>{"Title", "Data", "Data"}));
    // The extras add style and formula to the cell at row 1, column 1, while its text still comes
    // from the record: index 1 * 2 + 1 = 3.
    EXPECT_EQ(t.cells[1][1].text, "3");
    EXPECT_EQ(t.cells[1][1].style, "Total");
    EXPECT_EQ(t.cells[1][1].formula, std::optional<std::string>("=A2*2"));
    EXPECT_EQ(t.dataLink, (zendral_model::DataLink{"costs.csv", 1}));
    EXPECT_FALSE(t.breaks);

    // A size the record cannot back leaves no rows for the row styles.
    const Table unbacked = table(record(200, 100, {}, text_cells(3), xdata));
    EXPECT_TRUE(unbacked.cells.empty());
    EXPECT_TRUE(unbacked.rowStyles.empty());
    // The data link belongs to the table and not to a cell, so it survives when the cells are
    // refused.
    EXPECT_EQ(unbacked.dataLink, t.dataLink);
}

TEST(DxfAcadTable, WithoutTheListAFirstRowAcrossTheTableIsTheTitle) {
    const Groups merged3 = {g(1, "T"), g(176, 1), g(175, 3)};
    const Groups merged2 = {g(1, "T"), g(176, 1), g(175, 2)};
    struct Case {
        int cols;
        Groups first;
        Groups xdata;
        bool title;
    };
    // The first cell must span exactly as many columns as the table has: a span of 2 makes a title
    // in two columns but not in three. In the last case the 0 would have switched the title off
    // had the other application's list been read.
    const Case cases[] = {
        {3, merged3, {}, true},
        {3, merged2, {}, false},
        {2, merged2, {}, true},
        {3, {g(1, "T")}, {}, false},
        // The TABLE marker of another application is no list.
        {3, merged3, {g(1001, "OTHER"), g(1000, "TABLE"), g(1070, 0)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.cols << " columns, " << testing::PrintToString(c.first));
        const Table t = table(record(2, c.cols, {}, {c.first}, c.xdata));
        EXPECT_EQ(t.title, c.title);
        EXPECT_FALSE(t.header);
        // Without the list the text height stays 0; the fallback of 0.18 applies only when the
        // list is there.
        EXPECT_EQ(t.textHeight, 0.0);
        EXPECT_EQ(t.style, "Standard");
    }
}

TEST(DxfAcadTable, RecordWithoutSubclassMarkerIsReadWhole) {
    // There is no group 100 at all here, so the reader cannot wait for the table's marker before
    // it takes the size. The second column has no 142 and gets 2.5.
    const Groups groups = {g(91, 1),  g(92, 2),  g(142, 4.0), g(171, 1),
                           g(1, "a"), g(171, 1), g(1, "b")};
    const Table t = table(groups);
    ASSERT_EQ(t.cells.size(), 1u);
    EXPECT_EQ(t.cells[0][0].text, "a");
    EXPECT_EQ(t.cells[0][1].text, "b");
    EXPECT_EQ(t.colWidths, (std::vector<double>{4.0, 2.5}));
}

TEST(DxfAcadTable, DispatchIsByTheExactTypeName) {
    const Groups groups = record(1, 1, {}, {{g(1, "a")}});
    // A record read from a file needs the exact name, and a lower-case one is kept as Unknown. A
    // list given to entity_from_groups may spell it in either case.
    EXPECT_NE(read("ACAD_TABLE", groups).second.get<Table>(), nullptr);
    EXPECT_NE(read("acad_table", groups).second.get<zendral_model::Unknown>(), nullptr);
    const auto from_list = dxf_read::entity_from_groups("acad_table", groups);
    ASSERT_TRUE(from_list);
    EXPECT_NE(from_list->second.get<Table>(), nullptr);
}

TEST(DxfAcadTable, AListAskingForMoreThanATableHoldsMakesNoTable) {
    // From a list (the scripting side's ENTMAKE), a size that reading would
    // cut or empty is refused instead.
    for (const auto& [rows, cols, cells] :
         {std::tuple{2000, 1000, 0}, std::tuple{200, 100, 150}, std::tuple{20000, 1, 0}})
        EXPECT_FALSE(dxf_read::entity_from_groups("ACAD_TABLE", record(rows, cols, {}, text_cells(cells))))
            << rows << " x " << cols;
    // Too few cells alone is no reason to refuse a list: six places need no backing, so the two
    // without a cell are simply empty.
    const auto kept = dxf_read::entity_from_groups("ACAD_TABLE", record(3, 2, {}, text_cells(4)));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->second.get<Table>()->cells.size(), 3u);
}

// The walker's additions: the table's block and, for a table the system did
// not write, its table style to bind later.
struct WalkedTable {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    dxf_read::Rx rx;
    std::vector<dxf_read::PendingEntity> out;

    // The groups are taken by value because the handle 2A is put in front of them; the style
    // reference and one of the notes are checked against that handle.
    explicit WalkedTable(Groups groups) {
        groups.insert(groups.begin(), g(5, "2A"));
        const std::vector<zendral_dxf::Section> recs = {{"ACAD_TABLE", groups}};
        std::uint64_t unread = 0;
        out = dxf_read::parse_entities(recs, d, rx, unread);
        // This has to be an EXPECT: the fatal ASSERT macros return from the function and cannot be
        // used in a constructor.
        EXPECT_EQ(unread, 0u);
    }
};

TEST(DxfAcadTable, WalkerNotesTheBlockAndTheStyleToBind) {
    const WalkedTable w(record(1, 1, {}, {{g(1, "a")}}));
    ASSERT_EQ(w.out.size(), 1u);
    EXPECT_EQ(w.rx.table_blocks, (std::unordered_set<std::string>{"*T1"}));
    ASSERT_EQ(w.rx.table_refs.size(), 1u);
    // The reference pairs the table's own handle with the text of its 342, so the style can be
    // looked up later.
    EXPECT_EQ(w.rx.table_refs[0].first, zendral_model::Handle{0x2A});
    EXPECT_EQ(w.rx.table_refs[0].second, "1A");
}

TEST(DxfAcadTable, WalkerKeysBlockAndStyleAsTheReaderDoes) {
    // The block name is upper-cased but not trimmed; the style handle is both.
    const WalkedTable w({g(2, " *t7"), g(342, " 3f "), g(91, 1), g(92, 1)});
    EXPECT_EQ(w.rx.table_blocks, (std::unordered_set<std::string>{" *T7"}));
    ASSERT_EQ(w.rx.table_refs.size(), 1u);
    EXPECT_EQ(w.rx.table_refs[0].second, "3F");

    const WalkedTable no_style({g(2, "*T2"), g(91, 1), g(92, 1)});
    // A table without a 342 still gets its entry, with an empty style handle.
    ASSERT_EQ(no_style.rx.table_refs.size(), 1u);
    EXPECT_EQ(no_style.rx.table_refs[0].second, "");
}

TEST(DxfAcadTable, ASizeNotKeptIsNotedWithItsReason) {
    struct Case {
        int rows, cols, cells;
        const char* note; // none: nothing noted
    };
    // The first case also lacks its cells, yet the note gives the cap as the reason, so the cap is
    // tested before the backing. The 150 in the second note is the number of cells found in the
    // record.
    const Case cases[] = {
        {2000, 1000, 0,
         "a table of 2000 x 1000 cells was read without its cells: a table holds at most 10,000 "
         "rows, 10,000 columns and 1,000,000 cells"},
        {200, 100, 150,
         "a table of 200 x 100 cells was read without its cells: its record holds only 150 cells"},
        {20000, 1, 0,
         "a table of 20000 x 1 cells was read as 10000 x 1: a table holds at most 10,000 rows and "
         "10,000 columns"},
        {200, 100, 20000, nullptr},
        {3, 2, 4, nullptr},
        // A size of no cells is no table to lay out; its block draws it.
        {-5, 3, 2, "table 2A: its cells could not be read; it is drawn from its block \"*T1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols << ", " << c.cells);
        const WalkedTable w(record(c.rows, c.cols, {}, text_cells(c.cells)));
        if (c.note) {
            // The whole list is compared, so a second note for the same table would fail as well.
            EXPECT_EQ(w.d.notes, std::vector<std::string>{c.note});
        } else {
            EXPECT_TRUE(w.d.notes.empty());
        }
    }
}

TEST(DxfAcadTable, WalkerLeavesTablesWithTheirOwnListUnbound) {
    // The record still carries the 342 with 1A; it is the system's own TABLE list that keeps the
    // style from being noted for binding. The block is noted either way.
    const WalkedTable w(
        record(1, 1, {}, {{g(1, "a")}}, {g(1001, "ZENDRAL"), g(1000, "TABLE"), g(1070, 1)}));
    EXPECT_EQ(w.rx.table_blocks, (std::unordered_set<std::string>{"*T1"}));
    EXPECT_TRUE(w.rx.table_refs.empty());
}

} // namespace
} // namespace zendral_io::entity_test
