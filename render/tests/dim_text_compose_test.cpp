/*
 * Checks the text and line work of dimensions as plain values, without drawing anything.
 * linear_text turns a measured value, a style and a dimension into one string with inline format
 * codes, and decode_value reduces strings of that form to plain characters. DimGeometry keeps
 * strokes in lines, their roles at the same index, and in second_ext the indices of strokes that
 * belong to the second extension line. Adding and cutting strokes must keep these three in step,
 * which the later tests verify through indices as well as coordinates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_model/dim_style.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_render/dim_layout.hpp"

namespace zendral_render::dim {
namespace {

using zendral_geom::Vec2;

// Base style for the table below, so that a case sets just the fields it tests. Trailing zeros are
// dropped from the main value and tolerances (12.5, not 12.50). The alternate value is not covered
// by these fields and keeps its zero, as in 125.0.
zendral_model::DimStyle two_places() {
    zendral_model::DimStyle s;
    s.decimals = 2;
    s.tolDecimals = 2;
    s.zeroSuppression = 8;
    s.tolZeroSuppression = 8;
    return s;
}

TEST(DimTextCompose, PostTextPlacesOrAppendsTheValue) {
    EXPECT_EQ(post("<> mm", "12.5"), "12.5 mm");
    // Without a placeholder the text is joined on directly; a space appears only if the post
    // string holds one.
    EXPECT_EQ(post("mm", "12.5"), "12.5mm");
    EXPECT_EQ(post("", "12.5"), "12.5");
    EXPECT_EQ(post("<>/<>", "3"), "3/3");
}

struct LinearTextCase {
    const char* what;
    // A plain function pointer, so the setup lambdas cannot capture; everything a case needs is
    // set inside its own body.
    void (*setup)(zendral_model::DimStyle&, zendral_model::Dimension&);
    std::string_view prefix;
    double value;
    std::string_view expected;
};

TEST(DimTextCompose, LinearTextComposesValueToleranceAndUnits) {
    using S = zendral_model::DimStyle;
    using D = zendral_model::Dimension;
    const LinearTextCase cases[] = {
        {"plain value", [](S&, D&) {}, "", 12.5, "12.5"},
        {"prefix", [](S&, D&) {}, "R", 12.5, "R12.5"},
        {"linear factor", [](S& s, D&) { s.linearFactor = 2; }, "", 12.5, "25"},
        {"post with placeholder", [](S& s, D&) { s.post = "<> mm"; }, "", 12.5, "12.5 mm"},
        {"symmetric tolerance takes the suffix",
         [](S& s, D&) {
             // Equal plus and minus collapse into one %%p value, and the post text is applied to
             // the value and the tolerance separately, hence mm twice.
             s.post = "<> mm";
             s.tolerance = true;
             s.tolPlus = s.tolMinus = 0.1;
         },
         "", 12.5, "12.5 mm%%p0.1 mm"},
        {"deviation, aligned at the bottom",
         [](S& s, D&) {
             // Unequal tolerances become a stack of upper^lower. tolMinus is stored as the amount
             // to subtract, so 0.05 is written as -0.05.
             s.tolerance = true;
             s.tolPlus = 0.1;
             s.tolMinus = 0.05;
         },
         "", 12.5, "12.5{\\H1.4286x;\\S+0.1^-0.05;}"},
        {"deviation with an alignment code",
         [](S& s, D&) {
             s.tolerance = true;
             s.tolPlus = 0.1;
             s.tolMinus = 0.05;
             s.tolJust = 0;
         },
         "", 12.5, "12.5{\\H1.4286x;\\A0;\\S+0.1^-0.05;}"},
        {"negative minus tolerance reads as plus, zero plus has no sign",
         [](S& s, D&) {
             // The sign written is that of the negated tolMinus: -(-0.05) gives +0.05.
             s.tolerance = true;
             s.tolPlus = 0;
             s.tolMinus = -0.05;
         },
         "", 12.5, "12.5{\\H1.4286x;\\S0^+0.05;}"},
        {"negative plus tolerance keeps its sign, alignment capped at 2",
         [](S& s, D&) {
             s.tolerance = true;
             s.tolPlus = -0.05;
             s.tolMinus = 0.1;
             s.tolJust = 5;
             // The height code fits tolScale / 0.7: here 0.7 / 0.7 gives 1x, and the 1.4286x of
             // the other stacks is 1 / 0.7.
             s.tolScale = 0.7;
         },
         "", 12.5, "12.5{\\H1x;\\A2;\\S-0.05^-0.1;}"},
        {"limits leave out the prefix",
         [](S& s, D&) {
             // Limits win when both flags are set: the stack holds 10 + 0.5 = 10.5 over 10 - 0.25
             // = 9.75 and replaces the value itself.
             s.limits = true;
             s.tolerance = true;
             s.tolPlus = 0.5;
             s.tolMinus = 0.25;
         },
         "R", 10, "{\\H1.4286x;\\S10.5^9.75;}"},
        {"alternate units after a tolerance",
         [](S& s, D&) {
             s.tolerance = true;
             s.tolPlus = s.tolMinus = 0.1;
             s.alt = true;
             // The alternate value is 12.5 * 10 with its own decimals and post text; the tolerance
             // is not repeated inside the brackets.
             s.altFactor = 10;
             s.altDecimals = 1;
             s.altPost = "<> cm";
         },
         "", 12.5, "12.5%%p0.1 [125.0 cm]"},
        {"alternate unit 0 writes decimal",
         [](S& s, D&) {
             s.alt = true;
             s.altUnit = 0;
             s.altFactor = 1;
             s.altDecimals = 1;
         },
         "", 12.5, "12.5 [12.5]"},
        {"alternate unit 7 writes an unstacked fraction",
         [](S& s, D&) {
             s.alt = true;
             s.altUnit = 7;
             s.altFactor = 1;
             s.altDecimals = 1;
         },
         "", 12.5, "12.5 [12 1/2]"},
        {"entity text with placeholder", [](S&, D& d) { d.text = "A <> B"; }, "", 12.5, "A 12.5 B"},
        {"entity text without placeholder replaces the value", [](S&, D& d) { d.text = "TYP"; }, "",
         12.5, "TYP"},
        {"entity text of spaces suppresses the text", [](S&, D& d) { d.text = "  "; }, "", 12.5,
         ""},
        {"inspection label without a rate",
         [](S&, D& d) {
             d.marks.inspect = zendral_model::Inspection{0, "A", ""};
         },
         "", 12.5, "A  12.5"},
        {"inspection label and rate",
         [](S&, D& d) {
             d.marks.inspect = zendral_model::Inspection{0, "A", "100%"};
         },
         "", 12.5, "A  12.5  100%"},
        {"inspection with neither",
         [](S&, D& d) {
             d.marks.inspect = zendral_model::Inspection{0, "", ""};
         },
         "", 12.5, "12.5"},
    };
    for (const LinearTextCase& c : cases) {
        // A fresh style and dimension for each case, since setup modifies both and settings would
        // otherwise leak into the next one.
        zendral_model::DimStyle s = two_places();
        zendral_model::Dimension d;
        c.setup(s, d);
        EXPECT_EQ(linear_text(d, s, c.prefix, c.value), c.expected) << c.what;
    }
}

TEST(DimTextCompose, DecodeValueDropsCodesAndDecodesPercentCodes) {
    EXPECT_EQ(decode_value("%%c12.5"), "\u230012.5");
    // The height code and braces vanish, and the stack separator ^ becomes a slash so that both
    // deviations stay readable on one line.
    EXPECT_EQ(decode_value("12.5{\\H1.4286x;\\S+0.1^-0.05;}"), "12.5+0.1/-0.05");
    EXPECT_EQ(decode_value("%%u10%%p0.1"), "10\u00b10.1");
    EXPECT_EQ(decode_value(""), "");
}

TEST(DimTextCompose, DiscIsAFanOfTwentyFourTriangles) {
    const std::vector<Vec2> v = disc({1, 2}, 0.5);
    // 24 separate triangles of three vertices each, with no shared indices: the centre first, then
    // two rim points.
    ASSERT_EQ(v.size(), 72u);
    for (std::size_t i = 0; i < v.size(); i += 3) {
        EXPECT_EQ(v[i], (Vec2{1, 2}));
        EXPECT_NEAR(v[i + 1].dist({1, 2}), 0.5, 1e-12);
        EXPECT_GT((v[i + 1] - v[i]).cross(v[i + 2] - v[i]), 0.0); // counter-clockwise
        // The second rim point must equal the next triangle's first one exactly, or the fan would
        // show gaps. The last triangle has no successor; its closing point is checked below.
        if (i + 3 < v.size()) {
            EXPECT_EQ(v[i + 2], v[i + 4]);
        }
    }
    // The rim starts at angle 0, at x = 1 + 0.5, and the last vertex returns there.
    EXPECT_NEAR(v[1].x, 1.5, 1e-12);
    EXPECT_NEAR(v[71].x, 1.5, 1e-12);
    EXPECT_NEAR(v[71].y, 2.0, 1e-12);
}

TEST(DimLineOps, AddingKeepsRolesAndDropsShortStrokes) {
    DimGeometry g;
    g.dim({{0, 0}, {1, 0}});
    g.dim({{5, 5}});
    g.ext({});
    g.ext_n(std::vector<Vec2>{{0, 0}, {0, 1}}, false);
    // A missing, empty or single-point stroke adds no line, and its second-extension flag must
    // leave no index behind either.
    g.ext_n(std::nullopt, true);
    g.ext_n(std::vector<Vec2>{{2, 0}}, true);
    g.ext_n(std::vector<Vec2>{{2, 0}, {2, 1}}, true);
    ASSERT_EQ(g.lines.size(), 3u);
    EXPECT_EQ(g.roles, (std::vector<LineRole>{LineRole::Dimension, LineRole::Extension,
                                              LineRole::Extension}));
    // Index 2 is the last stroke's place in lines, not its place among the calls.
    EXPECT_EQ(g.second_ext, (std::vector<std::size_t>{2}));
}

TEST(DimLineOps, CutRemovesThePartsInsideTheCircle) {
    DimGeometry g;
    g.dim({{0, 0}, {10, 0}}); // through the middle
    g.ext({{5, -5}, {5, 5}}); // other role: whole under a dimension-only cut
    g.ext_n(std::vector<Vec2>{{4, -3}, {4, 3}}, true);
    g.dim({{4.5, 0.5}, {5.5, 0.5}}); // wholly inside
    g.dim({{0, 5}, {10, 5}});        // misses
    // (4, 0) lies exactly 1 from the centre (5, 0), and the next segment runs along x = 4,
    // touching the circle only there. The stroke must come through in one piece with all three
    // points.
    g.dim({{3, 0}, {4, 0}, {4, 2}}); // ends at the edge; the corner stays
    g.cut(CutRoles::Dimension, {5, 0}, 1.0);
    const std::vector<std::vector<Vec2>> dims_expected = {
        {{0, 0}, {4, 0}},  {{6, 0}, {10, 0}}, {{5, -5}, {5, 5}},
        {{4, -3}, {4, 3}}, {{0, 5}, {10, 5}}, {{3, 0}, {4, 0}, {4, 2}}};
    ASSERT_EQ(g.lines.size(), dims_expected.size());
    for (std::size_t i = 0; i < g.lines.size(); ++i) {
        ASSERT_EQ(g.lines[i].size(), dims_expected[i].size()) << i;
        for (std::size_t k = 0; k < g.lines[i].size(); ++k) {
            EXPECT_NEAR(g.lines[i][k].x, dims_expected[i][k].x, 1e-12) << i;
            EXPECT_NEAR(g.lines[i][k].y, dims_expected[i][k].y, 1e-12) << i;
        }
    }
    // The second extension line was at index 2; splitting the first stroke into two pieces ahead
    // of it moves it to 3.
    EXPECT_EQ(g.second_ext, (std::vector<std::size_t>{3}));

    // A cut of every role splits the second extension line; both pieces stay
    // listed.
    g.cut(CutRoles::All, {4, 0}, 0.5);
    ASSERT_EQ(g.second_ext.size(), 2u);
    for (const std::size_t i : g.second_ext) {
        EXPECT_EQ(g.roles[i], LineRole::Extension);
        EXPECT_NEAR(g.lines[i][0].x, 4.0, 1e-12);
    }
    EXPECT_EQ(g.lines.size(), g.roles.size());
}

TEST(DimLineOps, CutWithAnUnusableCircleChangesNothing) {
    DimGeometry g;
    g.dim({{0, 0}, {10, 0}});
    const DimGeometry before = g;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN fails every ordered comparison, so a check for r <= 0 alone would let it through;
    // infinity would swallow every stroke.
    for (const double r : {0.0, -1.0, nan, inf}) g.cut(CutRoles::All, {5, 0}, r);
    g.cut(CutRoles::All, {nan, 0}, 1.0);
    g.cut(CutRoles::All, {5, inf}, 1.0);
    EXPECT_EQ(g.lines, before.lines);
    EXPECT_EQ(g.roles, before.roles);
}

} // namespace
} // namespace zendral_render::dim
