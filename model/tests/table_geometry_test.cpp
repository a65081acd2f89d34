#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "zendral_model/table_geometry.hpp"

#include "model_test_support.hpp"

namespace {

using namespace zendral_model;
using Rows = std::vector<std::size_t>;
using Cell = std::optional<std::pair<std::size_t, std::size_t>>;

using zendral_model::test::kNaN;
using zendral_model::test::kInf;

Rows range(std::size_t from, std::size_t to) {
    Rows r;
    for (std::size_t i = from; i <= to; ++i) r.push_back(i);
    return r;
}

Rows concat(Rows a, const Rows& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Table grid(Vec3 insert, std::vector<double> cols, std::vector<double> rows) {
    Table t;
    t.insert = insert;
    t.colWidths = std::move(cols);
    t.rowHeights = std::move(rows);
    return t;
}

TableBreak breaking(BreakDirection dir, double height, double spacing) {
    TableBreak b;
    b.enabled = true;
    b.direction = dir;
    b.repeatTop = false;
    b.repeatBottom = false;
    b.height = height;
    b.spacing = spacing;
    return b;
}

std::vector<Rows> rows_of(const std::vector<TablePart>& parts) {
    std::vector<Rows> out;
    for (const TablePart& p : parts) out.push_back(p.rows);
    return out;
}

std::vector<Vec2> origins_of(const std::vector<TablePart>& parts) {
    std::vector<Vec2> out;
    for (const TablePart& p : parts) out.push_back(p.origin);
    return out;
}

TEST(TableGeometry, DefaultTable) {
    const Table t;
    EXPECT_EQ(t.insert, (Vec3{0, 0, 0}));
    EXPECT_TRUE(t.colWidths.empty() && t.rowHeights.empty() && t.cells.empty() &&
                t.rowStyles.empty());
    EXPECT_EQ(t.style, "Standard");
    EXPECT_EQ(t.textHeight, 0.18);
    EXPECT_FALSE(t.title || t.header || t.breaks || t.dataLink);

    EXPECT_EQ(t.parts(), (std::vector<TablePart>{TablePart{{}, {0, 0}}}));
    const zendral_geom::Bounds2 b = t.bounds();
    EXPECT_EQ(b.min, (Vec2{0, 0}));
    EXPECT_EQ(b.max, (Vec2{0, 0}));
    EXPECT_EQ(t.grip_points(), (std::vector<Vec2>{{0, 0}}));
    for (const Vec2 p : {Vec2{0, 0}, Vec2{1, -1}, Vec2{-1, 1}}) EXPECT_FALSE(t.cell_at_point(p));
}

TEST(TableGeometry, UnbrokenTableCellsAndBounds) {
    const Table t = grid({10, 20, 5}, {2, 2}, {1, 1, 1});
    EXPECT_EQ(t.parts(), (std::vector<TablePart>{TablePart{{0, 1, 2}, {10, 20}}}));
    EXPECT_EQ(t.bounds().min, (Vec2{10, 17}));
    EXPECT_EQ(t.bounds().max, (Vec2{14, 20}));
    struct Case {
        Vec2 p;
        Cell cell;
    };
    const Case cases[] = {
        {{11, 19.5}, Cell{{0, 0}}},
        // The corner of four cells goes to the upper row and the left column.
        {{12, 19}, Cell{{0, 0}}},
        // The outer edges belong to the table.
        {{14, 17}, Cell{{2, 1}}},
        {{10, 20}, Cell{{0, 0}}},
        {{13, 18.5}, Cell{{1, 1}}},
        {{14.01, 18}, std::nullopt},
        {{9.99, 18}, std::nullopt},
        {{11, 20.01}, std::nullopt},
        {{11, 16.99}, std::nullopt},
        {{kNaN, 18}, std::nullopt},
        {{11, -kInf}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(t.cell_at_point(c.p), c.cell) << c.p.x << ", " << c.p.y;
}

TEST(TableGeometry, BreakingNeedsEnabledAndAUsableHeight) {
    Table t = grid({0, 0, 0}, {1}, std::vector<double>(8, 1.0));
    TableBreak off = breaking(BreakDirection::right, 2.0, 1.0);
    off.enabled = false;
    TableBreak no_height = breaking(BreakDirection::right, 0.0, 1.0);
    no_height.heights = {0.0, -1.0, kNaN, kInf};
    for (const TableBreak& b : {off, no_height}) {
        t.breaks = b;
        EXPECT_EQ(t.parts(), (std::vector<TablePart>{TablePart{range(0, 7), {0, 0}}}));
        EXPECT_EQ(t.grip_points(), (std::vector<Vec2>{{0, 0}}));
    }
}

TEST(TableGeometry, RepeatedTitleAndHeaderRowsGoingDown) {
    Table t = grid({0, 0, 0}, {3}, std::vector<double>(10, 1.0));
    t.title = true;
    t.header = true;
    TableBreak b = breaking(BreakDirection::down, 6.5, 0.5);
    b.repeatTop = true;
    t.breaks = b;
    const std::vector<TablePart> parts = t.parts();
    EXPECT_EQ(rows_of(parts), (std::vector<Rows>{range(0, 5), concat({0, 1}, range(6, 9))}));
    // Part 0 is 6 high; the next part starts the spacing below it.
    EXPECT_EQ(origins_of(parts), (std::vector<Vec2>{{0, 0}, {0, -6.5}}));
    EXPECT_EQ(t.grip_points(), (std::vector<Vec2>{{0, 0}, {0, -6.5}}));

    t.breaks->repeatTop = false;
    EXPECT_EQ(rows_of(t.parts()), (std::vector<Rows>{range(0, 5), range(6, 9)}));
}

TEST(TableGeometry, RepeatedBottomRowIsReservedInEveryPart) {
    Table t = grid({0, 0, 0}, {3}, std::vector<double>(10, 1.0));
    t.title = true;
    t.header = true;
    TableBreak b = breaking(BreakDirection::down, 6.5, 0.5);
    b.repeatTop = true;
    b.repeatBottom = true;
    t.breaks = b;
    const std::vector<TablePart> parts = t.parts();
    EXPECT_EQ(rows_of(parts),
              (std::vector<Rows>{{0, 1, 2, 3, 4, 9}, {0, 1, 5, 6, 7, 9}, {0, 1, 8, 9}}));
    // Heights of the parts before: 6 and 6, each with 0.5 of spacing.
    EXPECT_EQ(origins_of(parts), (std::vector<Vec2>{{0, 0}, {0, -6.5}, {0, -13}}));
    // Each row is reported by its own index in whichever part it is picked.
    EXPECT_EQ(t.cell_at_point({1, -6.5 - 0.5}), (Cell{{0, 0}}));
    EXPECT_EQ(t.cell_at_point({1, -13 - 3.5}), (Cell{{9, 0}}));
    EXPECT_EQ(t.cell_at_point({1, -13 - 2.5}), (Cell{{8, 0}}));
    EXPECT_EQ(t.bounds().min, (Vec2{0, -17}));
    EXPECT_EQ(t.bounds().max, (Vec2{3, 0}));

    // Too few rows besides the header rows: no bottom row is kept apart.
    Table small = grid({0, 0, 0}, {3}, {1, 1, 1});
    small.title = true;
    small.header = true;
    small.breaks = b;
    small.breaks->height = 1.0;
    EXPECT_EQ(rows_of(small.parts()), (std::vector<Rows>{{0, 1, 2}}));
}

TEST(TableGeometry, TallRowsFormPartsOfTheirOwn) {
    Table t = grid({0, 0, 0}, {1}, {1, 5, 1, 1});
    t.header = true;
    TableBreak b = breaking(BreakDirection::down, 2.5, 0.0);
    b.repeatTop = true;
    t.breaks = b;
    EXPECT_EQ(rows_of(t.parts()), (std::vector<Rows>{{0, 1}, {0, 2}, {0, 3}}));
    // A row that fits only within 1e-9 still fits.
    Table edge = grid({0, 0, 0}, {1}, {1, 1, 1.0000000005, 1});
    edge.breaks = breaking(BreakDirection::down, 3.0, 0.0);
    EXPECT_EQ(rows_of(edge.parts()), (std::vector<Rows>{{0, 1, 2}, {3}}));
}

TEST(TableGeometry, PerPartHeights) {
    Table t = grid({0, 0, 0}, {1}, std::vector<double>(12, 1.0));
    TableBreak b = breaking(BreakDirection::right, 3.0, 0.0);
    b.heights = {2.0, 5.0};
    t.breaks = b;
    EXPECT_EQ(rows_of(t.parts()),
              (std::vector<Rows>{{0, 1}, range(2, 6), range(7, 9), range(10, 11)}));
    // Unusable entries fall back to the main height.
    t.breaks->heights = {0.0, -2.0, kNaN};
    EXPECT_EQ(rows_of(t.parts()),
              (std::vector<Rows>{range(0, 2), range(3, 5), range(6, 8), range(9, 11)}));
    // Without a main height, parts past the usable entries take the rest.
    t.breaks->height = 0.0;
    t.breaks->heights = {2.0, 4.0};
    EXPECT_EQ(rows_of(t.parts()), (std::vector<Rows>{{0, 1}, range(2, 5), range(6, 11)}));
}

TEST(TableGeometry, PlacementSidewaysWithOffsets) {
    Table t = grid({1, 2, 0}, {1.5, 2.5, kNaN, -1.0}, std::vector<double>(8, 1.0));
    t.breaks = breaking(BreakDirection::right, 2.0, 1.0);
    EXPECT_EQ(origins_of(t.parts()), (std::vector<Vec2>{{1, 2}, {6, 2}, {11, 2}, {16, 2}}));
    t.breaks->direction = BreakDirection::left;
    EXPECT_EQ(origins_of(t.parts()), (std::vector<Vec2>{{1, 2}, {-4, 2}, {-9, 2}, {-14, 2}}));
    // An offset shifts its own part only; one that is not finite is ignored.
    t.breaks->direction = BreakDirection::right;
    t.breaks->offsets = {{0.5, -3}, {kNaN, 1}};
    EXPECT_EQ(origins_of(t.parts()), (std::vector<Vec2>{{1, 2}, {6.5, -1}, {11, 2}, {16, 2}}));
    EXPECT_EQ(t.grip_points(), (std::vector<Vec2>{{1, 2}, {6.5, -1}, {11, 2}, {16, 2}}));
    // A negative spacing counts as none.
    t.breaks->offsets.clear();
    t.breaks->spacing = -3.0;
    EXPECT_EQ(origins_of(t.parts()), (std::vector<Vec2>{{1, 2}, {5, 2}, {9, 2}, {13, 2}}));
}

TEST(TableGeometry, OverlappingPartsAndUnreachableParts) {
    Table t = grid({0, 0, 0}, {2}, {1, 1});
    t.breaks = breaking(BreakDirection::right, 1.0, 0.0);
    // Part 1 shifted back onto part 0: the earlier part wins.
    t.breaks->offsets = {{-2, 0}};
    EXPECT_EQ(t.cell_at_point({1, -0.5}), (Cell{{0, 0}}));
    // A part whose origin is not finite is never picked and not in the bounds.
    t.insert = {0, kNaN, 0};
    EXPECT_FALSE(t.cell_at_point({1, -0.5}));
    EXPECT_TRUE(t.bounds().is_empty());
}

TEST(TableGeometry, CapsOnPartsAndRows) {
    Table t = grid({0, 0, 0}, {1}, std::vector<double>(1500, 1.0));
    t.breaks = breaking(BreakDirection::down, 1.0, 0.0);
    const std::vector<TablePart> parts = t.parts();
    ASSERT_EQ(parts.size(), 1000u);
    EXPECT_EQ(parts[998].rows, (Rows{998}));
    EXPECT_EQ(parts.back().rows, range(999, 1499));

    const Table big = grid({0, 0, 0}, {1}, std::vector<double>(20000, 0.5));
    const std::vector<TablePart> one = big.parts();
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].rows, range(0, 9999));
    EXPECT_EQ(big.bounds().min, (Vec2{0, -5000}));
}

TEST(TableGeometry, AllHeaderRowsMakeOnePart) {
    Table t = grid({3, 3, 0}, {1}, {1, 1});
    t.title = true;
    t.header = true;
    t.breaks = breaking(BreakDirection::down, 0.5, 0.0);
    EXPECT_EQ(t.parts(), (std::vector<TablePart>{TablePart{{0, 1}, {3, 3}}}));
    EXPECT_EQ(t.grip_points(), (std::vector<Vec2>{{3, 3}}));
}

TEST(TableGeometry, UnusableLengthsCountAsZero) {
    const Table t = grid({0, 0, 0}, {2, kNaN, -5, kInf, 1}, {1, -1, kNaN, 2});
    EXPECT_EQ(t.bounds().min, (Vec2{0, -3}));
    EXPECT_EQ(t.bounds().max, (Vec2{3, 0}));
    // Rows of no height are never picked: the line they lie on belongs to
    // the row above.
    EXPECT_EQ(t.cell_at_point({0.5, -1}), (Cell{{0, 0}}));
    EXPECT_EQ(t.cell_at_point({0.5, -1.5}), (Cell{{3, 0}}));
    // A point on a zero-width column edge goes to the first column reaching it.
    EXPECT_EQ(t.cell_at_point({2, -0.5}), (Cell{{0, 0}}));
    EXPECT_EQ(t.cell_at_point({2.5, -0.5}), (Cell{{0, 4}}));

    const Table no_columns = grid({0, 0, 0}, {}, {1});
    EXPECT_FALSE(no_columns.cell_at_point({0, 0}));
}

} // namespace
