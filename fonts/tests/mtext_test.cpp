// The multiline-text layout, mostly in the stroke font at height 6 where one
// grid unit is one drawing unit: "L" is one stroke 4 wide that advances 5.6
// (a word of n letters "L" is 5.6 n - 1.6 wide), a blank between words is
// 5.6 and the line pitch at spacing 1 is 10.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "installed_fonts.hpp"
#include "mtext_para.hpp"
#include "zendral_fonts/mtext.hpp"
#include "zendral_fonts/place.hpp"

namespace zendral_fonts {
namespace {

using mtext::layout_mtext_with;

constexpr double kEps = 1e-9;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

MTextParams params6(double width = 0.0, std::uint8_t attach = 1) {
    MTextParams p;
    p.height = 6.0;
    p.width = width;
    p.attach = attach;
    return p;
}

// The lowest-left point of every path: for the stroke "L", its pen position
// on the baseline.
std::vector<Vec2> starts(const MTextLayout& out) {
    std::vector<Vec2> s;
    for (const auto& path : out.paths) {
        Vec2 g{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
        for (Vec2 p : path) g = {std::min(g.x, p.x), std::min(g.y, p.y)};
        s.push_back(g);
    }
    return s;
}

// Glyph starts grouped by baseline, top line first, x in layout order.
std::vector<std::pair<double, std::vector<double>>> rows(const MTextLayout& out) {
    std::vector<std::pair<double, std::vector<double>>> r;
    for (Vec2 g : starts(out)) {
        auto it = std::find_if(r.begin(), r.end(),
                               [&](const auto& e) { return std::abs(e.first - g.y) < 1e-6; });
        if (it == r.end()) {
            r.emplace_back(g.y, std::vector<double>{});
            it = r.end() - 1;
        }
        it->second.push_back(g.x);
    }
    std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    return r;
}

void expect_rows(const MTextLayout& out,
                 const std::vector<std::pair<double, std::vector<double>>>& want,
                 const std::string& what) {
    const auto got = rows(out);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, 1e-6) << what << " baseline of line " << i;
        ASSERT_EQ(got[i].second.size(), want[i].second.size()) << what << " line " << i;
        for (std::size_t k = 0; k < want[i].second.size(); ++k)
            EXPECT_NEAR(got[i].second[k], want[i].second[k], 1e-6)
                << what << " line " << i << " glyph " << k;
    }
}

TEST(MTextSimple, BreaksIntoLines) {
    struct Case {
        const char* contents;
        double width;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"", 0.0, {""}},
        {"  LL  L  ", 0.0, {"LL L"}},
        {"LL LL", 10.0, {"LL", "LL"}},
        {"L LLL L", 5.0, {"L", "LLL", "L"}}, // a word wider than the width stands alone
        {"L L", 13.6, {"L L"}},              // 4 + 5.6 + 4 fits exactly
        {"L L", 13.5, {"L", "L"}},
        {"LL LL LL", -10.0, {"LL LL LL"}}, // negative width: no wrapping
        {"LL LL LL", kNaN, {"LL LL LL"}},
        {"L \\P  L", 0.0, {"L", "L"}}, // spaces before a break and at a line start go
        {"L\\P\\PL", 0.0, {"L", "", "L"}},
        {"\\P", 0.0, {"", ""}},
        {"L\nL", 0.0, {"L", "L"}},
        {"1\\S1/2;", 0.0, {"11/2"}},
        {"\\S3#4;", 0.0, {"3/4"}},
        {"L\\~L", 5.0, {"L L"}}, // a no-break space keeps one word
    };
    for (const Case& c : cases) {
        const MTextLayout out = layout_mtext_with(c.contents, params6(c.width));
        EXPECT_EQ(out.lines, c.lines) << c.contents << " width " << c.width;
    }
}

TEST(MTextSimple, PlacesWordsAndDropsSpacesAtWraps) {
    struct Case {
        const char* contents;
        double width;
        std::vector<std::pair<double, std::vector<double>>> rows;
    };
    const std::vector<Case> cases = {
        // doubled spaces count once; leading ones vanish
        {"  L   LL ", 0.0, {{-6.0, {0.0, 9.6, 15.2}}}},
        // the space at the wrap is on neither line
        {"LL LL", 10.0, {{-6.0, {0.0, 5.6}}, {-16.0, {0.0, 5.6}}}},
        {"L LLL L", 5.0, {{-6.0, {0.0}}, {-16.0, {0.0, 5.6, 11.2}}, {-26.0, {0.0}}}},
        // the space takes the format of the last blank: 5.6 x 2 here
        {"L {\\H12; }L", 0.0, {{-6.0, {0.0, 15.2}}}},
    };
    for (const Case& c : cases)
        expect_rows(layout_mtext_with(c.contents, params6(c.width)), c.rows, c.contents);
}

TEST(MTextSimple, SpacesLinesByHeightAndFactor) {
    struct Case {
        const char* contents;
        double height;
        double spacing;
        bool exact;
        std::vector<double> baselines;
    };
    const std::vector<Case> cases = {
        {"L\\PL", 2.0, 1.0, false, {-2.0, -2.0 - 10.0 / 3.0}},
        {"L\\P{\\H4;L}", 2.0, 1.0, false, {-2.0, -2.0 - 20.0 / 3.0}},
        {"L\\P{\\H4;L}", 2.0, 1.0, true, {-2.0, -2.0 - 10.0 / 3.0}},
        {"L\\PL", 2.0, 1.5, false, {-2.0, -7.0}},
        {"L\\PL", 2.0, 0.0, false, {-2.0, -2.0 - 10.0 / 3.0}}, // unusable factor: 1
        {"L\\PL", 2.0, kNaN, false, {-2.0, -2.0 - 10.0 / 3.0}},
        {"{\\H4;L}\\PL", 2.0, 1.0, false, {-4.0, -4.0 - 10.0 / 3.0}},
        // an empty line takes the height of the break that ended it
        {"L\\P{\\H3;\\P}L", 6.0, 1.0, false, {-6.0, -21.0}},
        {"L", 0.0, 1.0, false, {-1.0}}, // height 0 or NaN counts as 1
        {"L", kNaN, 1.0, false, {-1.0}},
    };
    for (const Case& c : cases) {
        MTextParams p;
        p.height = c.height;
        p.line_spacing = c.spacing;
        p.line_spacing_exact = c.exact;
        const auto got = rows(layout_mtext_with(c.contents, p));
        ASSERT_EQ(got.size(), c.baselines.size()) << c.contents;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i].first, c.baselines[i], 1e-9) << c.contents << " line " << i;
    }
}

// "LL\PL": lines 9.6 and 4 wide, baselines -6 and -16, at (100, 50).
TEST(MTextSimple, AttachesLinesAndBox) {
    struct Case {
        unsigned attach;
        double dx1, dx2, dy; // shifts of line 1, line 2 and of both
        double x0;           // left of the box
    };
    const std::vector<Case> cases = {
        {1, 0.0, 0.0, 0.0, 0.0},  {2, -4.8, -2.0, 0.0, -4.8},   {3, -9.6, -4.0, 0.0, -9.6},
        {4, 0.0, 0.0, 8.0, 0.0},  {5, -4.8, -2.0, 8.0, -4.8},   {6, -9.6, -4.0, 8.0, -9.6},
        {7, 0.0, 0.0, 16.0, 0.0}, {8, -4.8, -2.0, 16.0, -4.8},  {9, -9.6, -4.0, 16.0, -9.6},
        {0, 0.0, 0.0, 0.0, 0.0},  {12, -9.6, -4.0, 16.0, -9.6},
    };
    for (const Case& c : cases) {
        MTextParams p = params6(0.0, static_cast<std::uint8_t>(c.attach));
        p.insert = {100.0, 50.0};
        const MTextLayout out = layout_mtext_with("LL\\PL", p);
        const std::string what = "attach " + std::to_string(c.attach);
        expect_rows(out,
                    {{50.0 - 6.0 + c.dy, {100.0 + c.dx1, 105.6 + c.dx1}},
                     {50.0 - 16.0 + c.dy, {100.0 + c.dx2}}},
                    what);
        EXPECT_NEAR(out.min.x, 100.0 + c.x0, kEps) << what;
        EXPECT_NEAR(out.max.x, 109.6 + c.x0, kEps) << what;
        EXPECT_NEAR(out.min.y, 34.0 + c.dy, kEps) << what;
        EXPECT_NEAR(out.max.y, 50.0 + c.dy, kEps) << what;
    }
}

TEST(MTextSimple, BoxTakesWrappingWidthAndRotation) {
    // With a width the box is that wide, whatever the lines.
    MTextParams p = params6(30.0, 3);
    MTextLayout out = layout_mtext_with("L", p);
    EXPECT_NEAR(out.min.x, -30.0, kEps);
    EXPECT_NEAR(out.max.x, 0.0, kEps);
    expect_rows(out, {{-6.0, {-4.0}}}, "right aligned in a wide box");

    // A quarter turn about (10, 0): local (x, y) goes to (10 - y, x).
    p = params6();
    p.insert = {10.0, 0.0};
    p.rotation = std::acos(-1.0) / 2.0;
    out = layout_mtext_with("LL", p);
    ASSERT_EQ(out.paths.size(), 2u);
    // The second L's corner stroke point (pen 5.6 on baseline -6) lands at (16, 5.6).
    bool found = false;
    for (Vec2 q : out.paths[1])
        found = found || (std::abs(q.x - 16.0) < 1e-9 && std::abs(q.y - 5.6) < 1e-9);
    EXPECT_TRUE(found);
    EXPECT_NEAR(out.min.x, 10.0, kEps);
    EXPECT_NEAR(out.max.x, 16.0, kEps);
    EXPECT_NEAR(out.min.y, 0.0, kEps);
    EXPECT_NEAR(out.max.y, 9.6, kEps);

    // A rotation that is not finite counts as none.
    p.rotation = kNaN;
    expect_rows(layout_mtext_with("LL", p), {{-6.0, {10.0, 15.6}}}, "NaN rotation");
}

TEST(MTextSimple, EmptyContentsGiveOneEmptyLine) {
    MTextParams p = params6();
    p.insert = {3.0, 4.0};
    const MTextLayout out = layout_mtext_with("", p);
    EXPECT_EQ(out.lines, std::vector<std::string>{""});
    EXPECT_TRUE(out.pieces.empty());
    EXPECT_TRUE(out.paths.empty());
    EXPECT_NEAR(out.min.x, 3.0, kEps);
    EXPECT_NEAR(out.max.x, 3.0, kEps);
    EXPECT_NEAR(out.min.y, -2.0, kEps);
    EXPECT_NEAR(out.max.y, 4.0, kEps);
}

TEST(MTextSimple, MergesRunsOfOneColourIntoPieces) {
    const ColourOverride red = PaletteColour{1};
    const ColourOverride blue = PaletteColour{5};
    const ColourOverride none = NoColour{};
    const ColourOverride rgb = TrueColour{0x0000FF};
    struct Case {
        const char* contents;
        std::vector<ColourOverride> colours;
        std::vector<std::size_t> strokes; // polylines per piece
    };
    const std::vector<Case> cases = {
        {"{\\C1;L L} {\\C5;L}", {red, blue}, {2, 1}},
        {"{\\C1;L L} {\\C5;L}\\P{\\C1;L}", {red, blue, red}, {2, 1, 1}},
        {"{\\C1;L L} {\\C5;L}\\P{\\C5;L}", {red, blue}, {2, 2}}, // merging runs across lines
        {"{\\C1;L} L {\\C1;L}", {red, none, red}, {1, 1, 1}},
        {"{\\c255;L}{\\C5;L}{\\c255;L}", {rgb, blue, rgb}, {1, 1, 1}},
        {"{\\c255;L}{\\c255;L}", {rgb}, {2}},
        {"{\\c255;L}{\\c254;L}", {rgb, TrueColour{0x0000FE}}, {1, 1}},
        // a coloured blank draws nothing and does not split a piece
        {"L{\\C1; }L", {none}, {2}},
    };
    for (const Case& c : cases) {
        const MTextLayout out = layout_mtext_with(c.contents, params6());
        ASSERT_EQ(out.pieces.size(), c.colours.size()) << c.contents;
        std::size_t total = 0;
        for (std::size_t i = 0; i < c.colours.size(); ++i) {
            EXPECT_EQ(out.pieces[i].colour, c.colours[i]) << c.contents << " piece " << i;
            EXPECT_EQ(out.pieces[i].shaped.polylines.size(), c.strokes[i])
                << c.contents << " piece " << i;
            total += c.strokes[i];
        }
        EXPECT_EQ(out.paths.size(), total) << c.contents;
    }
}

TEST(MTextSimple, HandsParagraphTextToParagraphLayout) {
    Fmt base;
    base.height = 6.0;
    base.align = 1;
    for (const char* contents : {"LL\tL", "\\pxqc;L\\PLL"}) {
        const MTextParams p = params6(40.0, 5);
        const MTextLayout got = layout_mtext_with(contents, p);
        const MTextLayout want = para::layout(contents, p, base);
        EXPECT_EQ(got.lines, want.lines) << contents;
        ASSERT_EQ(got.paths.size(), want.paths.size()) << contents;
        for (std::size_t i = 0; i < want.paths.size(); ++i) {
            ASSERT_EQ(got.paths[i].size(), want.paths[i].size()) << contents;
            for (std::size_t k = 0; k < want.paths[i].size(); ++k) {
                EXPECT_EQ(got.paths[i][k].x, want.paths[i][k].x) << contents;
                EXPECT_EQ(got.paths[i][k].y, want.paths[i][k].y) << contents;
            }
        }
    }
    // Columns alone send plain text there too: each line sits in its column.
    MTextParams p = params6(10.0);
    p.columns = ColumnSettings{{}, 2, 2.0, 10.0, ColumnKind::Static, false};
    const MTextLayout out = layout_mtext_with("L\\PL", p);
    expect_rows(out, {{-6.0, {0.0, 12.0}}}, "two columns");
}

// The leftmost x of the outlines of the piece in `colour`.
double left_of(const MTextLayout& out, const ColourOverride& colour) {
    double x = std::numeric_limits<double>::infinity();
    for (const MTextPiece& piece : out.pieces)
        if (piece.colour == colour)
            for (const auto& glyph : piece.shaped.glyph_fills)
                for (const Contour& c : glyph)
                    for (Vec2 q : c) x = std::min(x, q.x);
    return x;
}

// Words told apart by colour, each measured alone: where a word stands in a
// line is where it stands alone plus the pen position it gets.
TEST(MTextSimple, ReordersRightToLeftLines) {
    const TextFont sans = TextFont::resolve("DejaVu Sans");
    ASSERT_NE(sans.face(), nullptr);
    const Face& face = *sans.face();
    MTextParams p;
    p.height = 3.0;
    p.face = sans;
    auto width = [&](const std::string& t) { return *ttf::width(face, t, 3.0, 1.0); };
    auto alone = [&](const std::string& coloured) { return layout_mtext_with(coloured, p); };
    const double space = width(" ");
    const ColourOverride red = PaletteColour{1};
    const ColourOverride blue = PaletteColour{5};
    const ColourOverride green = PaletteColour{3};

    // A Hebrew line: the first word in logical order ends at the right end.
    const std::string first = "\u05D0\u05D1";
    const std::string second = "\u05D2\u05D3\u05D4";
    MTextLayout out = layout_mtext_with("{\\C1;" + first + "} {\\C5;" + second + "}", p);
    EXPECT_EQ(out.lines, std::vector<std::string>{first + " " + second});
    EXPECT_NEAR(left_of(out, blue), left_of(alone("{\\C5;" + second + "}"), blue), 1e-9);
    EXPECT_NEAR(left_of(out, red),
                left_of(alone("{\\C1;" + first + "}"), red) + width(second) + space, 1e-9);
    EXPECT_NEAR(out.max.x, width(first) + space + width(second), 1e-9);

    // In a left-to-right paragraph only the Hebrew run turns round.
    out = layout_mtext_with("{\\C3;ab} {\\C1;" + first + "} {\\C5;" + second + "}", p);
    EXPECT_NEAR(left_of(out, green), left_of(alone("{\\C3;ab}"), green), 1e-9);
    EXPECT_NEAR(left_of(out, blue),
                left_of(alone("{\\C5;" + second + "}"), blue) + width("ab") + space, 1e-9);
    EXPECT_NEAR(left_of(out, red),
                left_of(alone("{\\C1;" + first + "}"), red) + width("ab") + space + width(second) +
                    space,
                1e-9);

    // A wrapped line that starts with Latin letters keeps the right-to-left
    // direction of its paragraph: the Hebrew word after them goes left.
    const std::string lead = "\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7";
    const double tail = width("cd") + space + width(first);
    p.width = std::max(width(lead), tail) + 1e-6;
    ASSERT_GT(width(lead) + space + width("cd"), p.width);
    out = layout_mtext_with(lead + " {\\C3;cd} {\\C1;" + first + "}", p);
    ASSERT_EQ(out.lines.size(), 2u);
    EXPECT_EQ(out.lines[1], "cd " + first);
    EXPECT_NEAR(left_of(out, red), left_of(alone("{\\C1;" + first + "}"), red), 1e-9);
    EXPECT_NEAR(left_of(out, green), left_of(alone("{\\C3;cd}"), green) + width(first) + space,
                1e-9);
}

// Both layouts: every segment is its seg_shape run, moved by its line's map
// (the rotation about the insertion point after the line offset), also for
// stacks with their bars and decorations, and `paths` repeats the pieces.
// Without glyph contours both layouts give the same pieces, lines and box,
// with every recorded glyph's fill entry empty and `paths` holding only the
// polylines (the decorations and stack bars) and unrecorded contours.
TEST(MTextLayouts, WithoutGlyphContoursOnlyTheRecordsAreKept) {
    const TextFont sans = TextFont::resolve("DejaVu Sans");
    ASSERT_FALSE(sans.is_stroke());
    const std::string text = "{\\C1;Red} words \\L\\S1/2;\\l wrap here\\Pnext {\\C3;one}";
    for (const std::string& contents : {text, "\\pxqc;" + text}) {
        MTextParams params;
        params.face = sans;
        params.height = 2.0;
        params.width = 12.0;
        params.rotation = 0.4;
        const MTextLayout full = layout_mtext_with(contents, params);
        params.glyph_contours = false;
        const MTextLayout light = layout_mtext_with(contents, params);

        EXPECT_EQ(light.lines, full.lines) << contents;
        EXPECT_EQ(light.min, full.min) << contents;
        EXPECT_EQ(light.max, full.max) << contents;
        ASSERT_EQ(light.pieces.size(), full.pieces.size()) << contents;
        ASSERT_GE(full.pieces.size(), 3u) << contents;
        std::size_t unrecorded = 0;
        std::size_t polylines = 0;
        for (std::size_t i = 0; i < full.pieces.size(); ++i) {
            const Shaped& a = light.pieces[i].shaped;
            const Shaped& b = full.pieces[i].shaped;
            EXPECT_EQ(light.pieces[i].colour, full.pieces[i].colour) << contents;
            EXPECT_EQ(a.polylines, b.polylines) << contents;
            polylines += a.polylines.size();
            ASSERT_EQ(a.glyphs.size(), b.glyphs.size()) << contents;
            ASSERT_EQ(a.glyph_fills.size(), b.glyph_fills.size()) << contents;
            for (std::size_t g = 0; g < a.glyphs.size(); ++g) {
                EXPECT_EQ(a.glyphs[g].origin, b.glyphs[g].origin) << contents;
                EXPECT_EQ(a.glyphs[g].matrix, b.glyphs[g].matrix) << contents;
                EXPECT_EQ(a.glyphs[g].fill_index, b.glyphs[g].fill_index) << contents;
                EXPECT_TRUE(a.glyph_fills[a.glyphs[g].fill_index].empty()) << contents;
            }
            for (const auto& fill : a.glyph_fills) unrecorded += fill.size();
        }
        EXPECT_GT(polylines, 0u) << contents; // the stack's bar, at least
        EXPECT_EQ(light.paths.size(), polylines + unrecorded) << contents;
        EXPECT_GT(full.paths.size(), light.paths.size()) << contents;
    }
}

TEST(MTextLayouts, SegmentsAreTheirShapedRunsMovedByTheLineMap) {
    const TextFont sans = TextFont::resolve("DejaVu Sans");
    ASSERT_FALSE(sans.is_stroke());
    const double H = 2.0, theta = 0.6;
    const Vec2 P{5, -3};
    // One word of four segments: an underlined fraction, an overlined
    // diagonal fraction, a tolerance and text. A "\p" code sends the same
    // word through the paragraph layout.
    const std::string word = "\\L\\S1/2;\\l\\O\\S3#45;\\o\\S6^7;Ag";
    for (const std::string& contents : {word, "\\pxi0;" + word}) {
        MTextParams params;
        params.face = sans;
        params.height = H;
        params.rotation = theta;
        params.insert = P;
        params.width_factor = 0.9;
        params.oblique = 0.2;
        const MTextLayout out = layout_mtext_with(contents, params);

        Fmt f;
        f.font = sans;
        f.height = H;
        f.width = 0.9;
        f.oblique = 0.2;
        f.align = 1;
        Fmt under = f, over = f;
        under.underline = true;
        over.overline = true;
        const std::vector<std::pair<Seg, Fmt>> segs = {
            {Seg{Seg::Stack{"1", "2", '/'}}, under},
            {Seg{Seg::Stack{"3", "45", '#'}}, over},
            {Seg{Seg::Stack{"6", "7", '^'}}, f},
            {Seg{Seg::Text{"Ag"}}, f},
        };
        // One line at the top: its baseline one height down.
        const double cs = std::cos(theta), sn = std::sin(theta);
        auto map = [&](Vec2 p) {
            const Vec2 q{p.x, p.y - H};
            return Vec2{P.x + q.x * cs - q.y * sn, P.y + q.x * sn + q.y * cs};
        };
        Shaped want;
        double x = 0.0;
        for (const auto& [seg, fmt] : segs) {
            Shaped run = seg_shape(seg, fmt, x);
            run.map(map);
            want.extend(std::move(run));
            x += seg_width(seg, fmt);
        }

        ASSERT_EQ(out.pieces.size(), 1u) << contents;
        const Shaped& got = out.pieces[0].shaped;
        ASSERT_EQ(got.polylines.size(), want.polylines.size()) << contents;
        for (std::size_t i = 0; i < want.polylines.size(); ++i) {
            ASSERT_EQ(got.polylines[i].size(), want.polylines[i].size()) << contents;
            for (std::size_t k = 0; k < want.polylines[i].size(); ++k) {
                EXPECT_NEAR(got.polylines[i][k].x, want.polylines[i][k].x, kEps) << contents;
                EXPECT_NEAR(got.polylines[i][k].y, want.polylines[i][k].y, kEps) << contents;
            }
        }
        ASSERT_EQ(got.glyph_fills.size(), want.glyph_fills.size()) << contents;
        std::vector<std::vector<Vec2>> paths = want.polylines;
        for (std::size_t g = 0; g < want.glyph_fills.size(); ++g) {
            ASSERT_EQ(got.glyph_fills[g].size(), want.glyph_fills[g].size()) << contents;
            for (std::size_t c = 0; c < want.glyph_fills[g].size(); ++c) {
                const auto& a = got.glyph_fills[g][c];
                const auto& b = want.glyph_fills[g][c];
                ASSERT_EQ(a.size(), b.size()) << contents;
                for (std::size_t k = 0; k < b.size(); ++k) {
                    EXPECT_NEAR(a[k].x, b[k].x, kEps) << contents << " glyph " << g;
                    EXPECT_NEAR(a[k].y, b[k].y, kEps) << contents << " glyph " << g;
                }
                paths.push_back(b);
            }
        }
        ASSERT_EQ(got.glyphs.size(), want.glyphs.size()) << contents;
        for (std::size_t g = 0; g < want.glyphs.size(); ++g) {
            EXPECT_EQ(got.glyphs[g].fill_index, want.glyphs[g].fill_index) << contents;
            EXPECT_NEAR(got.glyphs[g].origin.x, want.glyphs[g].origin.x, kEps) << contents;
            EXPECT_NEAR(got.glyphs[g].origin.y, want.glyphs[g].origin.y, kEps) << contents;
            for (std::size_t m = 0; m < 4; ++m)
                EXPECT_NEAR(got.glyphs[g].matrix[m], want.glyphs[g].matrix[m], kEps) << contents;
        }
        ASSERT_EQ(out.paths.size(), paths.size()) << contents;
        for (std::size_t i = 0; i < paths.size(); ++i)
            EXPECT_EQ(out.paths[i].size(), paths[i].size()) << contents << " path " << i;
    }
}

// The stroke font has no bold or italic faces: a bold run is drawn again
// three times, 0.02, 0.04 and 0.06 heights further along its baseline, and an
// italic run leans by a shear of 0.2 more than the style's obliquing. Neither
// moves a letter, a line or the text box.
MTextLayout turned(const std::string& contents, double oblique) {
    MTextParams p = params6(30.0);
    p.rotation = 0.5;
    p.insert = {2, 3};
    p.oblique = oblique;
    return layout_mtext_with(contents, p);
}

void expect_same_box(const MTextLayout& a, const MTextLayout& b, const std::string& what) {
    ASSERT_EQ(a.lines, b.lines) << what;
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(a.corners[k].x, b.corners[k].x, kEps) << what << " corner " << k;
        EXPECT_NEAR(a.corners[k].y, b.corners[k].y, kEps) << what << " corner " << k;
    }
}

void expect_moved_paths(const std::vector<std::vector<Vec2>>& got,
                        const std::vector<std::vector<Vec2>>& want, Vec2 by,
                        const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i].size(), want[i].size()) << what << " path " << i;
        for (std::size_t k = 0; k < want[i].size(); ++k) {
            EXPECT_NEAR(got[i][k].x, want[i][k].x + by.x, 1e-9) << what << " path " << i;
            EXPECT_NEAR(got[i][k].y, want[i][k].y + by.y, 1e-9) << what << " path " << i;
        }
    }
}

TEST(MTextLayouts, BoldStrokeTextIsDrawnAcrossThePen) {
    // The plain strokes, then each of them again at every step, along the
    // turned baseline; what follows the bold word stands where it stood.
    for (const std::string& tail : {std::string(), std::string(" LE")}) {
        for (const std::string& para : {std::string(), std::string("\\pxi1;")}) {
            const std::string what = para + "bold" + tail;
            const MTextLayout plain = turned(para + "WAL" + tail, 0.0);
            const MTextLayout bold = turned(para + "{\\fZendral Stroke|b1|i0;WAL}" + tail, 0.0);
            expect_same_box(bold, plain, what);
            const std::size_t n = turned(para + "WAL", 0.0).paths.size();
            ASSERT_GT(n, 0u);
            ASSERT_EQ(bold.paths.size(), plain.paths.size() + 3 * n) << what;
            const auto span = [](const MTextLayout& l, std::size_t from, std::size_t to) {
                return std::vector<std::vector<Vec2>>(
                    l.paths.begin() + static_cast<std::ptrdiff_t>(from),
                    l.paths.begin() + static_cast<std::ptrdiff_t>(to));
            };
            for (std::size_t step = 0; step <= 3; ++step) {
                const double d = 6.0 * 0.02 * static_cast<double>(step);
                expect_moved_paths(span(bold, step * n, (step + 1) * n), span(plain, 0, n),
                                   {d * std::cos(0.5), d * std::sin(0.5)},
                                   what + " step " + std::to_string(step));
            }
            expect_moved_paths(span(bold, 4 * n, bold.paths.size()),
                               span(plain, n, plain.paths.size()), {0, 0},
                               what + " after the word");
        }
    }
    // A font code without styles ends them.
    expect_moved_paths(turned("{\\fZendral Stroke|b1|i1;\\fZendral Stroke;WAL}", 0.0).paths,
                       turned("WAL", 0.0).paths, {0, 0}, "styles ended");
}

TEST(MTextLayouts, ItalicStrokeTextLeansFurther) {
    for (const double oblique : {0.0, 0.3, -0.2}) {
        const std::string what = "italic over " + std::to_string(oblique);
        const MTextLayout italic = turned("{\\fZendral Stroke|b0|i1;WAL}", oblique);
        expect_same_box(italic, turned("WAL", oblique), what);
        expect_moved_paths(italic.paths, turned("WAL", std::atan(std::tan(oblique) + 0.2)).paths,
                           {0, 0}, what);
    }
}
} // namespace
} // namespace zendral_fonts
