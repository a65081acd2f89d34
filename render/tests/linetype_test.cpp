/*
 * Checks how a pattern of dash, gap and dot lengths is laid along a path. The same kind of pattern
 * goes through two functions: apply takes points and returns the drawn pieces, while ranges takes
 * only a length and returns the pen-down distances. Where a pattern cannot be used, apply hands
 * back the whole line and ranges gives no value. A last test covers the turn and move of
 * RunTransform.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "linetype.hpp"
#include "zendral_geom/vec.hpp"

#include "render_test_support.hpp"

namespace zendral_render::linetype {
namespace {

using zendral_model::Linetype;
using zendral_geom::Vec2;
using Pieces = std::vector<std::vector<Vec2>>;
using Spans = std::vector<std::pair<double, double>>;

using zendral_render::test::kInf;
using zendral_render::test::kNaN;

// A positive length is a dash, a negative one a gap and 0 a dot, so {0.5, -0.25} repeats every
// 0.75.
Linetype pattern(const std::vector<double>& lengths) {
    return Linetype::simple("T", "", lengths);
}

std::string show(const Pieces& ps) {
    std::string s;
    for (const auto& p : ps) {
        s += "[";
        for (const Vec2 v : p) s += "(" + std::to_string(v.x) + "," + std::to_string(v.y) + ")";
        s += "]";
    }
    return s;
}

// The ASSERT on each size stops this helper before an index can run past the shorter list; the
// calling test still goes on.
void expect_pieces(const Pieces& got, const Pieces& want) {
    ASSERT_EQ(got.size(), want.size()) << show(got);
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i].size(), want[i].size()) << "piece " << i << ": " << show(got);
        for (std::size_t j = 0; j < want[i].size(); ++j) {
            EXPECT_NEAR(got[i][j].x, want[i][j].x, 1e-12) << "piece " << i << " point " << j;
            EXPECT_NEAR(got[i][j].y, want[i][j].y, 1e-12) << "piece " << i << " point " << j;
        }
    }
}

// In want, a piece of one point is a dot and a longer piece is a dash, with the path's vertices
// that lie inside it.
struct ApplyCase {
    const char* name;
    std::vector<Vec2> points;
    std::vector<double> lengths;
    double scale;
    double min_pattern;
    Pieces want;
};

// The pattern runs on by distance and does not restart at a vertex. On the closed square of side 4
// with {5, -1}, the dashes cover 0 to 5, 6 to 11 and 12 to 16, so the first ends round the corner
// at (4, 1). The last dash stays a piece of its own even though it ends where the first begins.
TEST(LinetypeApply, CutsPointListsIntoDashesAndDots) {
    const std::vector<Vec2> two{{0, 0}, {2, 0}};
    const ApplyCase cases[] = {
        {"last dash ends on the line's end",
         two,
         {0.5, -0.25},
         1,
         0,
         {{{0, 0}, {0.5, 0}}, {{0.75, 0}, {1.25, 0}}, {{1.5, 0}, {2, 0}}}},
        {"line ending inside a gap leaves no trailing piece",
         {{0, 0}, {0.6, 0}},
         {0.5, -0.25},
         1,
         0,
         {{{0, 0}, {0.5, 0}}}},
        {"coincident points with a leading dash give nothing",
         {{1, 1}, {1, 1}, {1, 1}},
         {0.5, -0.25},
         1,
         0,
         {}},
        {"coincident points with a leading dot give that dot",
         {{1, 1}, {1, 1}},
         {0, -0.25},
         1,
         0,
         {{{1, 1}}}},
        {"a dash bends with the line at a vertex",
         {{0, 0}, {1, 0}, {1, 1}},
         {1.5, -0.5},
         1,
         0,
         {{{0, 0}, {1, 0}, {1, 0.5}}}},
        {"scale stretches every element",
         {{0, 0}, {3, 0}},
         {0.5, -0.25},
         2,
         0,
         {{{0, 0}, {1, 0}}, {{1.5, 0}, {2.5, 0}}}},
        {"a leading dot comes first, then one per pattern",
         {{0, 0}, {1.2, 0}},
         {0, -0.5},
         1,
         0,
         {{{0, 0}}, {{0.5, 0}}, {{1, 0}}}},
        {"a dot between gaps",
         two,
         {0.5, -0.25, 0, -0.25},
         1,
         0,
         {{{0, 0}, {0.5, 0}}, {{0.75, 0}}, {{1, 0}, {1.5, 0}}, {{1.75, 0}}}},
        {"a leading gap lifts the pen first",
         two,
         {-0.5, 0.5},
         1,
         0,
         {{{0.5, 0}, {1, 0}}, {{1.5, 0}, {2, 0}}}},
        {"a degenerate segment is passed over",
         {{0, 0}, {0.5, 0}, {0.5, 0}, {1, 0}},
         {0.75, -0.1},
         1,
         0,
         {{{0, 0}, {0.5, 0}, {0.75, 0}}, {{0.85, 0}, {1, 0}}}},
        {"a closed path carries the pattern round its corners",
         {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}},
         {5, -1},
         1,
         0,
         {{{0, 0}, {4, 0}, {4, 1}}, {{4, 2}, {4, 4}, {1, 4}}, {{0, 4}, {0, 0}}}},
        {"pattern exactly the minimum length is dashed",
         {{0, 0}, {1.5, 0}},
         {0.5, -0.5},
         1,
         1,
         {{{0, 0}, {0.5, 0}}, {{1, 0}, {1.5, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_pieces(apply(c.points, pattern(c.lengths), c.scale, c.min_pattern), c.want);
    }
}

TEST(LinetypeApply, BadScalesActAsOne) {
    const std::vector<Vec2> line{{0, 0}, {2, 0}};
    const Linetype lt = pattern({0.5, -0.25});
    const Pieces one = apply(line, lt, 1.0, 0.0);
    // Three pieces prove that scale 1 really dashes; if it fell back to the whole line, the
    // comparisons below would hold without showing anything.
    ASSERT_EQ(one.size(), 3u);
    for (const double s : {0.0, -2.0, kNaN, kInf, -kInf}) {
        SCOPED_TRACE(s);
        expect_pieces(apply(line, lt, s, 0.0), one);
    }
}

struct SolidCase {
    const char* name;
    std::vector<Vec2> points;
    std::vector<double> lengths;
    double min_pattern;
};

// Lengths add up by absolute value, so 5e-14 and -5e-14 make 1e-13 and not 0. A pattern of dots
// alone has length 0 and would never advance. {0.5, -0.5} is 1 long, so 50001 units need 50001
// repeats.
TEST(LinetypeApply, FallsBackToTheWholeLine) {
    const std::vector<Vec2> line{{0, 0}, {3, 0}, {3, 3}};
    const SolidCase cases[] = {
        {"no elements", line, {}, 0},
        {"elements summing to 1e-13", line, {5e-14, -5e-14}, 0},
        {"all dots", line, {0, 0}, 0},
        {"pattern shorter than the minimum", line, {0.4, -0.4}, 1},
        {"one point", {{2, 7}}, {0.5, -0.25}, 0},
        {"no points", {}, {0.5, -0.25}, 0},
        {"more than 50000 repetitions", {{0, 0}, {50001, 0}}, {0.5, -0.5}, 0},
        {"a NaN element", line, {0.5, kNaN}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The braces make a list of one piece, so an empty path must come back as one empty piece
        // and not as an empty list.
        expect_pieces(apply(c.points, pattern(c.lengths), 1.0, c.min_pattern), {c.points});
    }
}

TEST(LinetypeApply, ExactlyFiftyThousandRepetitionsAreStillDashed) {
    const auto pieces = apply({{0, 0}, {50000, 0}}, pattern({0.5, -0.5}), 1.0, 0.0);
    // The limit itself is allowed. The last repeat starts at 49999, and no further piece is opened
    // at 50000, where the line ends.
    ASSERT_EQ(pieces.size(), 50000u);
    expect_pieces({pieces.front(), pieces.back()},
                  {{{0, 0}, {0.5, 0}}, {{49999, 0}, {49999.5, 0}}});
}

TEST(LinetypeApply, TooManyElementChangesGiveTheWholeLine) {
    // 50 elements per pattern: 48000 repetitions stay under the repetition
    // limit but need 2.4 million element changes.
    std::vector<double> fine;
    for (int i = 0; i < 25; ++i) fine.insert(fine.end(), {0.01, -0.01});
    const Linetype lt = pattern(fine);
    const std::vector<Vec2> long_line{{0, 0}, {24000, 0}};
    expect_pieces(apply(long_line, lt, 1.0, 0.0), {long_line});
    // 1.9 million changes are walked.
    const auto walked = apply({{0, 0}, {19000, 0}}, lt, 1.0, 0.0);
    // 19000 units hold 38000 repeats of 25 dashes, about 950000 pieces; the fallback would give a
    // single one, so a rough bound tells them apart.
    ASSERT_GT(walked.size(), 900000u);
    expect_pieces({walked.front()}, {{{0, 0}, {0.01, 0}}});
}

// No value in want means the pattern cannot be used at all; an empty list of spans means it is
// usable but never puts the pen down, as with gaps only.
struct RangesCase {
    const char* name;
    double length;
    std::vector<double> lengths;
    double scale;
    double min_pattern;
    std::optional<Spans> want;
};

// Spans are clipped to the length: at 0.8 the second dash, 0.75 to 1.25, ends at 0.8. Nothing
// starts at the very end, so dots every 0.5 on a length of 1 fall at 0 and 0.5 only. A length of 0
// gives no value, whereas apply on coincident points still returns a leading dot.
TEST(LinetypeRanges, PenDownStretchesAlongAPath) {
    const RangesCase cases[] = {
        {"dash and gap", 1, {0.5, -0.25}, 1, 0, Spans{{0, 0.5}, {0.75, 1}}},
        {"dash cut at the end", 0.8, {0.5, -0.25}, 1, 0, Spans{{0, 0.5}, {0.75, 0.8}}},
        {"ends in a gap", 0.6, {0.5, -0.25}, 1, 0, Spans{{0, 0.5}}},
        {"dots", 1, {0, -0.5}, 1, 0, Spans{{0, 0}, {0.5, 0.5}}},
        {"scaled", 3, {0.5, -0.25}, 2, 0, Spans{{0, 1}, {1.5, 2.5}}},
        {"bad scale acts as one", 1, {0.5, -0.25}, -1, 0, Spans{{0, 0.5}, {0.75, 1}}},
        {"gaps only draw nothing", 1, {-0.5}, 1, 0, Spans{}},
        {"pattern exactly the minimum", 1, {0.5, -0.5}, 1, 1, Spans{{0, 0.5}}},
        {"zero length", 0, {0.5, -0.25}, 1, 0, std::nullopt},
        {"negative length", -1, {0.5, -0.25}, 1, 0, std::nullopt},
        {"NaN length", kNaN, {0.5, -0.25}, 1, 0, std::nullopt},
        {"infinite length", kInf, {0.5, -0.25}, 1, 0, std::nullopt},
        {"no elements", 1, {}, 1, 0, std::nullopt},
        {"pattern shorter than the minimum", 1, {0.4, -0.4}, 1, 1, std::nullopt},
        {"pattern of 1e-13", 1, {5e-14, -5e-14}, 1, 0, std::nullopt},
        {"more than 50000 repetitions", 50001, {0.5, -0.5}, 1, 0, std::nullopt},
        {"a NaN element", 1, {-0.5, kNaN}, 1, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = ranges(c.length, pattern(c.lengths), c.scale, c.min_pattern);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (!got) continue;
        ASSERT_EQ(got->size(), c.want->size());
        for (std::size_t i = 0; i < got->size(); ++i) {
            EXPECT_DOUBLE_EQ((*got)[i].first, (*c.want)[i].first) << i;
            EXPECT_DOUBLE_EQ((*got)[i].second, (*c.want)[i].second) << i;
        }
    }
}

// The order matters: (1, 0) turns to (0, 1) and then moves to (10, 1). Moving first would give
// (11, 0), turned to (0, 11).
TEST(LinetypeRunTransform, TurnsThenMoves) {
    const RunTransform quarter = RunTransform::make(zendral_geom::kPi / 2, {10, 0});
    const struct {
        Vec2 in;
        Vec2 out;
    } cases[] = {{{1, 0}, {10, 1}}, {{0, 2}, {8, 0}}, {{0, 0}, {10, 0}}};
    for (const auto& c : cases) {
        const Vec2 got = quarter(c.in);
        EXPECT_NEAR(got.x, c.out.x, 1e-12);
        EXPECT_NEAR(got.y, c.out.y, 1e-12);
    }
}

} // namespace
} // namespace zendral_render::linetype
