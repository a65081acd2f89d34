/*
 * Checks the paper size table, the lookup of a paper by name, the unit that paper space is
 * measured in, and the sheet computed from a layout's page setup. Page sizes and margins are given
 * in millimetres; sheet() orients the sides, repairs bad values and returns the size and printable
 * area in paper units, which are millimetres or inches depending on the drawing's MEASUREMENT
 * variable. The helpers drawing_with() and page() build a drawing around one page setup, and most
 * tests are tables of inputs and expected results.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "zendral_model/drawing.hpp"
#include "zendral_render/paper.hpp"

#include "render_test_support.hpp"

namespace zendral_render::paper {
namespace {

using zendral_model::Drawing;
using zendral_model::HVal;
using zendral_model::Layout;
using zendral_model::PageSetup;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;

using zendral_render::test::kNaN;
using zendral_render::test::kInf;

// ---------------------------------------------------------------- the table

struct RowCase {
    // The position is part of what is tested: moving a paper within PAPER_SIZES fails the test
    // even when its data stays the same.
    std::size_t index;
    std::string_view name;
    std::array<std::string_view, 4> aliases; // unused slots empty
    double width_mm;
    double height_mm;
    bool inch;
};

// Metric rows give the short side first, and so do the inch rows, so each width is the portrait
// width.
TEST(PaperSizes, TableHoldsThePapersInListOrder) {
    const RowCase rows[] = {
        {0, "ISO A0 (841.00 x 1189.00 MM)", {"A0", "ISO A0"}, 841, 1189, false},
        {1, "ISO A1 (594.00 x 841.00 MM)", {"A1", "ISO A1"}, 594, 841, false},
        {2, "ISO A2 (420.00 x 594.00 MM)", {"A2", "ISO A2"}, 420, 594, false},
        {3, "ISO A3 (297.00 x 420.00 MM)", {"A3", "ISO A3"}, 297, 420, false},
        {4, "ISO A4 (210.00 x 297.00 MM)", {"A4", "ISO A4"}, 210, 297, false},
        {5, "ISO A5 (148.00 x 210.00 MM)", {"A5", "ISO A5"}, 148, 210, false},
        {6, "ISO A6 (105.00 x 148.00 MM)", {"A6", "ISO A6"}, 105, 148, false},
        {7, "ISO B0 (1000.00 x 1414.00 MM)", {"B0", "ISO B0"}, 1000, 1414, false},
        {8, "ISO B1 (707.00 x 1000.00 MM)", {"B1", "ISO B1"}, 707, 1000, false},
        {9, "ISO B2 (500.00 x 707.00 MM)", {"B2", "ISO B2"}, 500, 707, false},
        {10, "ISO B3 (353.00 x 500.00 MM)", {"B3", "ISO B3"}, 353, 500, false},
        {11, "ISO B4 (250.00 x 353.00 MM)", {"B4", "ISO B4"}, 250, 353, false},
        {12, "ISO B5 (176.00 x 250.00 MM)", {"B5", "ISO B5"}, 176, 250, false},
        {13,
         "ANSI A (8.50 x 11.00 Inches)",
         {"ANSI A", "Letter", "A-size"},
         8.5 * 25.4,
         11 * 25.4,
         true},
        {14, "Legal (8.50 x 14.00 Inches)", {"Legal"}, 8.5 * 25.4, 14 * 25.4, true},
        {15,
         "ANSI B (11.00 x 17.00 Inches)",
         {"ANSI B", "Tabloid", "Ledger", "B-size"},
         11 * 25.4,
         17 * 25.4,
         true},
        {16, "ANSI C (17.00 x 22.00 Inches)", {"ANSI C", "C-size"}, 17 * 25.4, 22 * 25.4, true},
        {17, "ANSI D (22.00 x 34.00 Inches)", {"ANSI D", "D-size"}, 22 * 25.4, 34 * 25.4, true},
        {18, "ANSI E (34.00 x 44.00 Inches)", {"ANSI E", "E-size"}, 34 * 25.4, 44 * 25.4, true},
        {19, "ARCH A (9.00 x 12.00 Inches)", {"ARCH A"}, 9 * 25.4, 12 * 25.4, true},
        {20, "ARCH B (12.00 x 18.00 Inches)", {"ARCH B"}, 12 * 25.4, 18 * 25.4, true},
        {21, "ARCH C (18.00 x 24.00 Inches)", {"ARCH C"}, 18 * 25.4, 24 * 25.4, true},
        {22, "ARCH D (24.00 x 36.00 Inches)", {"ARCH D"}, 24 * 25.4, 36 * 25.4, true},
        {23, "ARCH E1 (30.00 x 42.00 Inches)", {"ARCH E1"}, 30 * 25.4, 42 * 25.4, true},
        {24, "ARCH E (36.00 x 48.00 Inches)", {"ARCH E"}, 36 * 25.4, 48 * 25.4, true},
    };
    // Checked first, because the loop indexes PAPER_SIZES by the rows' own numbers. Adding a paper
    // to the table needs a row here too.
    ASSERT_EQ(std::size(rows), PAPER_SIZES.size());
    for (const RowCase& c : rows) {
        SCOPED_TRACE(c.name);
        const PaperSize& p = PAPER_SIZES[c.index];
        EXPECT_EQ(p.name, c.name);
        // Used slots come first, so the first empty one ends the count: the ANSI A row has three
        // aliases and gives 3. A row with all four filled, such as ANSI B, is stopped by the array
        // size.
        std::size_t n = 0;
        while (n < c.aliases.size() && !c.aliases[n].empty()) ++n;
        // Stops the test before the alias loop could read past the end of the shorter list.
        ASSERT_EQ(p.aliases.size(), n);
        for (std::size_t k = 0; k < n; ++k) EXPECT_EQ(p.aliases[k], c.aliases[k]);
        // Inch papers are computed in floating point, exactly as inches x 25.4.
        EXPECT_EQ(p.width_mm, c.width_mm);
        EXPECT_EQ(p.height_mm, c.height_mm);
        EXPECT_EQ(p.inch, c.inch);
    }
}

// ---------------------------------------------------------------- lookups

struct LookupCase {
    std::string_view query;
    std::optional<std::size_t> row; // index in the table, none for no match
};

TEST(PaperSizeLookup, FindsByNameAndAliasWhateverTheSpelling) {
    // Case, blanks, hyphens and underscores are dropped from both sides, so "asize" matches
    // "A-size". What remains must match in full: "ARCHE" finds ARCH E and not ARCH E1, and "Letter
    // size" finds nothing. A query such as "-_ -", with nothing left after the dropping, must not
    // match, nor must the lone byte \xFF, which is not valid UTF-8.
    const LookupCase cases[] = {
        // Display names, exact and loosely spelled.
        {"ISO A4 (210.00 x 297.00 MM)", 4},
        {"iso a4 (210.00x297.00mm)", 4},
        {"ANSI A (8.50 x 11.00 Inches)", 13},
        {"ARCH E1 (30.00 x 42.00 Inches)", 23},
        // Aliases: case, blanks, hyphens and underscores do not matter.
        {"a4", 4},
        {"A4", 4},
        {"  A 4  ", 4},
        {"iso_a4", 4},
        {"ISO-A4", 4},
        {"\tISO\u00A0A4\u3000", 4}, // tab, no-break space, ideographic space
        {"Letter", 13},
        {"letter", 13},
        {"A-size", 13},
        {"asize", 13},
        {"A_SIZE", 13},
        {"Legal", 14},
        {"tabloid", 15},
        {"LEDGER", 15},
        {"b-size", 15},
        {"ansi_e", 18},
        {"E-size", 18},
        {"arch e1", 23},
        {"ARCHE", 24},
        {"b5", 12},
        {"B0", 7},
        // Nothing.
        {"A10", std::nullopt},
        {"A7", std::nullopt},
        {"ISO A4 (210 x 297 MM)", std::nullopt}, // the digits must match
        {"A4.", std::nullopt},                   // other punctuation stays
        {"Ａ4", std::nullopt},                   // a full-width letter is not folded
        {"Letter size", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-_ -", std::nullopt},
        {"\xFF", std::nullopt},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(std::string(c.query));
        const PaperSize* found = paper_size(c.query);
        // No match is reported as a null pointer, so callers have to test the result before using
        // it.
        if (!c.row) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        // The row of the table itself, not a copy.
        EXPECT_EQ(found, &PAPER_SIZES[*c.row]);
    }
}

// Guards against two rows sharing a spelling once case and separators are dropped. Such a clash
// could return one row for both, and the pointer comparison would fail for the other.
TEST(PaperSizeLookup, EveryNameAndAliasFindsItsOwnRow) {
    for (const PaperSize& p : PAPER_SIZES) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(paper_size(p.name), &p);
        for (std::string_view alias : p.aliases) EXPECT_EQ(paper_size(alias), &p) << alias;
    }
}

// ---------------------------------------------------------------- units

TEST(PaperUnit, MetricOnlyWhenMeasurementReadsAsOne) {
    struct Case {
        std::string_view label;
        std::optional<HVal> measurement; // none: variable absent
        double unit_mm;
    };
    // Only a value that reads as the number 1 gives millimetres. A real 1.0 and the text " 1 "
    // with its blanks do; 2, NaN, a word or a point fall back to inches, as does a missing
    // variable.
    const Case cases[] = {
        {"absent", std::nullopt, 25.4},
        {"integer 1", HVal{HVal::Int{1}}, 1.0},
        {"integer 0", HVal{HVal::Int{0}}, 25.4},
        {"integer 2", HVal{HVal::Int{2}}, 25.4},
        {"real 1.0", HVal{HVal::Real{1.0}}, 1.0},
        {"real NaN", HVal{HVal::Real{std::nan("")}}, 25.4},
        {"text 1", HVal{HVal::Str{" 1 "}}, 1.0},
        {"text metric", HVal{HVal::Str{"metric"}}, 25.4},
        {"point", HVal{HVal::Point{{1.0, 0.0, 0.0}}}, 25.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Drawing d = Drawing::bare();
        // Removed first so that the "absent" case really has no variable, whatever bare() puts in
        // the header.
        d.header.remove("MEASUREMENT");
        if (c.measurement) d.header.set("MEASUREMENT", *c.measurement);
        EXPECT_EQ(paper_unit_mm(d), c.unit_mm);
    }
    EXPECT_EQ(paper_unit_mm(Drawing::new_metric()), 1.0);
}

// ---------------------------------------------------------------- sheets

Drawing drawing_with(bool metric, const PageSetup& page) {
    // Relies on bare() providing at least one layout; at() throws if there is none. The page goes
    // to that first layout alone, which a later test looks up as "Layout1".
    Drawing d = Drawing::bare();
    d.header.set("MEASUREMENT", HVal{HVal::Int{metric ? 1 : 0}});
    d.layouts.at(0).page = page;
    return d;
}

// Sizes and margins are in millimetres even for an imperial drawing. Margins are ordered left,
// bottom, right, top, and `{}` makes all four 0.
PageSetup page(double width, double height, bool landscape, std::array<double, 4> margins) {
    PageSetup p;
    p.widthMm = width;
    p.heightMm = height;
    p.landscape = landscape;
    p.marginsMm = margins;
    return p;
}

// Allows for rounding, since imperial results are divided by 25.4.
void expect_bounds_near(const Bounds2& actual, const Bounds2& expected) {
    EXPECT_NEAR(actual.min.x, expected.min.x, 1e-9);
    EXPECT_NEAR(actual.min.y, expected.min.y, 1e-9);
    EXPECT_NEAR(actual.max.x, expected.max.x, 1e-9);
    EXPECT_NEAR(actual.max.y, expected.max.y, 1e-9);
}

struct SheetCase {
    std::string_view label;
    bool metric;
    PageSetup page;
    Vec2 size;         // paper units
    Bounds2 printable; // paper units
};

// The landscape flag alone decides which side is horizontal: the longer one goes across when it is
// set and up when it is not, whichever way round the page stores them. So 297 by 210 without the
// flag becomes 210 by 297.
TEST(Sheet, SizeOrientationAndPrintableArea) {
    const double a4w = 210.0 / 25.4; // 8.2677...
    const double a4h = 297.0 / 25.4; // 11.6929...
    // A side that is zero, negative or not finite is replaced by that side of ANSI A, 215.9 or
    // 279.4 mm, while the good side is kept. Margins {1, 2, 3, 4} on 210 by 297 leave the area
    // from (1, 2) to (207, 293). If either pair uses up its side, all four margins are dropped:
    // 105 + 105 = 210 leaves no width, so the 10 mm at top and bottom go too. 1e308 + 1e308
    // overflows to infinity and ends the same way.
    const SheetCase cases[] = {
        {"metric A4 portrait",
         true,
         page(210, 297, false, {10, 10, 10, 10}),
         {210, 297},
         {{10, 10}, {200, 287}}},
        {"imperial A4 portrait",
         false,
         page(210, 297, false, {10, 10, 10, 10}),
         {a4w, a4h},
         {{10 / 25.4, 10 / 25.4}, {200 / 25.4, 287 / 25.4}}},
        {"metric A4 landscape",
         true,
         page(210, 297, true, {10, 10, 10, 10}),
         {297, 210},
         {{10, 10}, {287, 200}}},
        {"sides stored crosswise, portrait",
         true,
         page(297, 210, false, {0, 0, 0, 0}),
         {210, 297},
         {{0, 0}, {210, 297}}},
        {"sides stored crosswise, landscape",
         true,
         page(297, 210, true, {0, 0, 0, 0}),
         {297, 210},
         {{0, 0}, {297, 210}}},
        {"margins in order left, bottom, right, top",
         true,
         page(210, 297, false, {1, 2, 3, 4}),
         {210, 297},
         {{1, 2}, {207, 293}}},
        {"default page setup, imperial",
         false,
         PageSetup{},
         {11, 8.5},
         {{0.25, 0.25}, {10.75, 8.25}}},
        // Bad sizes fall back to ANSI A, one side at a time.
        {"zero width", true, page(0, 297, false, {}), {215.9, 297}, {{0, 0}, {215.9, 297}}},
        {"negative width", true, page(-5, 297, false, {}), {215.9, 297}, {{0, 0}, {215.9, 297}}},
        {"NaN width", true, page(kNaN, 297, false, {}), {215.9, 297}, {{0, 0}, {215.9, 297}}},
        {"infinite height", true, page(210, kInf, false, {}), {210, 279.4}, {{0, 0}, {210, 279.4}}},
        {"both bad, landscape", false, page(kNaN, -1, true, {}), {11, 8.5}, {{0, 0}, {11, 8.5}}},
        {"huge width is cut to 100 m",
         true,
         page(250000, 297, true, {}),
         {100000, 297},
         {{0, 0}, {100000, 297}}},
        // Bad margins count as 0.
        {"bad margins",
         true,
         page(210, 297, false, {-1, kNaN, kInf, 5}),
         {210, 297},
         {{0, 0}, {210, 292}}},
        // Margins that leave no room: the whole sheet.
        {"left + right beyond width",
         true,
         page(210, 297, false, {150, 10, 100, 10}),
         {210, 297},
         {{0, 0}, {210, 297}}},
        {"left + right exactly the width",
         true,
         page(210, 297, false, {105, 10, 105, 10}),
         {210, 297},
         {{0, 0}, {210, 297}}},
        {"bottom + top beyond height",
         true,
         page(210, 297, false, {10, 200, 10, 97}),
         {210, 297},
         {{0, 0}, {210, 297}}},
        {"margins that overflow when added",
         true,
         page(210, 297, false, {1e308, 10, 1e308, 10}),
         {210, 297},
         {{0, 0}, {210, 297}}},
    };
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.label);
        const Drawing d = drawing_with(c.metric, c.page);
        // Asks for the layout by the name it already has, so these cases do not depend on how
        // names are matched.
        const std::optional<Sheet> s = sheet(d, d.layouts.at(0).name);
        // The optional is dereferenced below, so a layout that is not found has to end the test
        // here.
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->unit_mm, c.metric ? 1.0 : 25.4);
        EXPECT_NEAR(s->size.x, c.size.x, 1e-9);
        EXPECT_NEAR(s->size.y, c.size.y, 1e-9);
        expect_bounds_near(s->printable, c.printable);
    }
}

TEST(Sheet, FindsTheLayoutExactlyFirstThenIgnoringCase) {
    Drawing d = Drawing::bare();
    // With millimetres as the unit, the widths come back without a division, so they can be
    // compared exactly below.
    d.header.set("MEASUREMENT", HVal{HVal::Int{1}});
    // Removes the layouts that come with bare(), leaving just the three added here. Each gets its
    // own width, which then tells which layout was found.
    d.layouts.clear();
    d.layouts.push_back(Layout::make("Sheet", 1));
    d.layouts.back().page = page(100, 200, false, {});
    d.layouts.push_back(Layout::make("SHEET", 2));
    d.layouts.back().page = page(300, 400, false, {});
    d.layouts.push_back(Layout::make("Layout1", 3));
    d.layouts.back().page = page(500, 600, false, {});

    struct Case {
        std::string_view query;
        std::optional<double> width; // of the layout found; none when none is
    };
    // An exact match is sought through the whole list before case is ignored. A single pass that
    // ignored case would return "Sheet", width 100, for the query "SHEET".
    const Case cases[] = {
        {"Sheet", 100},
        {"SHEET", 300},   // the exact name wins over the earlier case-folded match
        {"sheet", 100},   // no exact match: the first one ignoring case
        {"layout1", 500}, // lower case finds Layout1
        {"LAYOUT1", 500},
        {"Layout2", std::nullopt},
        {"", std::nullopt},
        {"Sheet ", std::nullopt}, // names are not trimmed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query));
        const std::optional<Sheet> s = sheet(d, c.query);
        // Both must agree on whether there is a result; otherwise the width below would be read
        // from an empty optional.
        ASSERT_EQ(s.has_value(), c.width.has_value());
        if (s) {
            EXPECT_EQ(s->size.x, *c.width);
        }
    }
}

TEST(Sheet, FollowsTheDrawingUnitsOfTheLayoutsPaper) {
    // The same ANSI B landscape setup read in both units.
    const PaperSize* b = paper_size("Tabloid");
    // The paper's sides are read through this pointer on the next line.
    ASSERT_NE(b, nullptr);
    // The table stores 279.4 by 431.8 mm, upright; the landscape flag turns it to 17 by 11 inches.
    // The margins differ between the axes on purpose: 25.4 at left and right, 12.7 at bottom and
    // top.
    const PageSetup p = page(b->width_mm, b->height_mm, true, {25.4, 12.7, 25.4, 12.7});
    const std::optional<Sheet> inch = sheet(drawing_with(false, p), "Layout1");
    const std::optional<Sheet> mm = sheet(drawing_with(true, p), "Layout1");
    ASSERT_TRUE(inch && mm);
    EXPECT_NEAR(inch->size.x, 17.0, 1e-12);
    EXPECT_NEAR(inch->size.y, 11.0, 1e-12);
    // The margins apply to the sheet as turned: the left one, 25.4 mm, gives 1 inch at the left of
    // the 17 inch side. If they turned with the paper, the corner would be (0.5, 1).
    expect_bounds_near(inch->printable, {{1.0, 0.5}, {16.0, 10.5}});
    EXPECT_NEAR(mm->size.x, 431.8, 1e-9);
    EXPECT_NEAR(mm->size.y, 279.4, 1e-9);
    // The same area in millimetres: 431.8 - 25.4 = 406.4 across and 279.4 - 12.7 = 266.7 up.
    expect_bounds_near(mm->printable, {{25.4, 12.7}, {406.4, 266.7}});
}

} // namespace
} // namespace zendral_render::paper
