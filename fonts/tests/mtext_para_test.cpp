// The paragraph layout of multiline text, in the stroke font at height 6
// where one grid unit is one drawing unit: "L" is 4 wide and advances 5.6,
// "LL" is 9.6 wide, a blank between words is 5.6, default tab stops are
// every 24 and the line pitch at spacing 1 is 10.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "installed_fonts.hpp"
#include "mtext_para.hpp"
#include "zendral_fonts/place.hpp"

namespace zendral_fonts {
namespace {

constexpr double kEps = 1e-9;

Fmt base6() {
    Fmt f;
    f.height = 6.0;
    return f;
}

MTextParams params(double width, std::uint8_t attach = 1) {
    MTextParams p;
    p.height = 6.0;
    p.width = width;
    p.attach = attach;
    return p;
}

// Where each glyph starts: "L" is one stroke whose lowest-left point is the
// pen position on the baseline.
struct Start {
    double x = 0.0;
    double y = 0.0;
};

std::vector<Start> starts(const MTextLayout& out) {
    std::vector<Start> s;
    for (const auto& path : out.paths) {
        Start g{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
        for (Vec2 p : path) g = {std::min(g.x, p.x), std::min(g.y, p.y)};
        s.push_back(g);
    }
    return s;
}

// The glyph starts grouped into lines by baseline, top line first: the x of
// each glyph in the order laid out.
std::vector<std::vector<double>> rows(const MTextLayout& out) {
    std::map<double, std::vector<double>, std::greater<>> by_y;
    for (const Start& g : starts(out)) {
        auto it = std::find_if(by_y.begin(), by_y.end(),
                               [&](const auto& e) { return std::abs(e.first - g.y) < 1e-6; });
        if (it == by_y.end()) it = by_y.emplace(g.y, std::vector<double>{}).first;
        it->second.push_back(g.x);
    }
    std::vector<std::vector<double>> r;
    for (auto& [y, xs] : by_y) r.push_back(xs);
    return r;
}

std::vector<double> baselines(const MTextLayout& out) {
    std::vector<double> ys;
    for (const Start& g : starts(out))
        if (ys.empty() || std::abs(ys.back() - g.y) > 1e-6) ys.push_back(g.y);
    return ys;
}

void expect_rows(const MTextLayout& out, const std::vector<std::vector<double>>& want,
                 const std::string& what) {
    auto got = rows(out);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i].size(), want[i].size()) << what << ", line " << i;
        for (std::size_t k = 0; k < want[i].size(); ++k)
            EXPECT_NEAR(got[i][k], want[i][k], kEps) << what << ", line " << i << ", glyph " << k;
    }
}

void expect_values(const std::vector<double>& got, const std::vector<double>& want,
                   const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], kEps) << what;
}

struct LayoutCase {
    const char* what;
    std::string contents;
    double width;
    std::vector<std::string> lines;
    std::vector<std::vector<double>> rows;
};

void run_cases(const std::vector<LayoutCase>& cases) {
    for (const LayoutCase& c : cases) {
        MTextLayout out = para::layout(c.contents, params(c.width), base6());
        EXPECT_EQ(out.lines, c.lines) << c.what;
        expect_rows(out, c.rows, c.what);
    }
}

TEST(MTextParaLayout, WrapsWordsAtTheWidth) {
    run_cases({
        {"no width: one line", "LL LL LL", 0.0, {"LL LL LL"}, {{0, 5.6, 15.2, 20.8, 30.4, 36}}},
        {"each word on its own line",
         "LL LL LL",
         20.0,
         {"LL", "LL", "LL"},
         {{0, 5.6}, {0, 5.6}, {0, 5.6}}},
        {"two words fit exactly",
         "LL LL LL",
         24.8,
         {"LL LL", "LL"},
         {{0, 5.6, 15.2, 20.8}, {0, 5.6}}},
        {"just too narrow", "LL LL LL", 24.7, {"LL", "LL", "LL"}, {{0, 5.6}, {0, 5.6}, {0, 5.6}}},
        {"right indent narrows the limit",
         "\\pxr5;LL LL LL",
         30.0,
         {"LL LL", "LL"},
         {{0, 5.6, 15.2, 20.8}, {0, 5.6}}},
        {"right indent, just too narrow",
         "\\pxr5.3;LL LL LL",
         30.0,
         {"LL", "LL", "LL"},
         {{0, 5.6}, {0, 5.6}, {0, 5.6}}},
        {"a word wider than the box stays on its line",
         "LLLLLL LL",
         10.0,
         {"LLLLLL", "LL"},
         {{0, 5.6, 11.2, 16.8, 22.4, 28}, {0, 5.6}}},
        {"blank at the start of a paragraph adds nothing",
         " LL\\P LL",
         0.0,
         {"LL", "LL"},
         {{0, 5.6}, {0, 5.6}}},
        {"two blanks place one", "LL  LL", 0.0, {"LL LL"}, {{0, 5.6, 15.2, 20.8}}},
        {"first line indent",
         "\\pxi6;LL LL LL",
         25.0,
         {"LL", "LL LL"},
         {{6, 11.6}, {0, 5.6, 15.2, 20.8}}},
        {"wrapped lines start at the indent",
         "\\pxl6;LL LL LL",
         25.0,
         {"LL", "LL", "LL"},
         {{6, 11.6}, {6, 11.6}, {6, 11.6}}},
    });
}

TEST(MTextParaLayout, TabStops) {
    run_cases({
        {"default stop", "L\tL", 0.0, {"L L"}, {{0, 24}}},
        {"pen on a default stop goes to the next", "\\pxl24;\tL", 0.0, {" L"}, {{48}}},
        {"left stop", "\\pxt12;L\tLL", 0.0, {"L LL"}, {{0, 12, 17.6}}},
        {"center stop", "\\pxtc30;L\tLL", 0.0, {"L LL"}, {{0, 25.2, 30.8}}},
        {"right stop", "\\pxtr30;L\tLL", 0.0, {"L LL"}, {{0, 20.4, 26}}},
        {"decimal stop", "\\pxtd30;L\tLL", 0.0, {"L LL"}, {{0, 20.4, 26}}},
        {"right stop never moves the pen back",
         "\\pxtr30;LLLLL\tLL",
         0.0,
         {"LLLLL LL"},
         {{0, 5.6, 11.2, 16.8, 22.4, 26.4, 32}}},
        {"past the last stop the default stops follow",
         "\\pxt12;L\tL\tL",
         0.0,
         {"L L L"},
         {{0, 12, 24}}},
        {"the indent acts as a stop", "\\pxi-12,l12;L\tL", 0.0, {"L L"}, {{0, 12}}},
        {"a stop before the indent wins", "\\pxi-12,l12,t8;L\tL", 0.0, {"L L"}, {{0, 8}}},
        {"a tab past the limit starts a new line", "LL\tL", 20.0, {"LL", "L"}, {{0, 5.6}, {0}}},
        {"a tab on an empty line moves even past the limit", "\tL", 20.0, {" L"}, {{24}}},
        {"the blank before a tab is not placed", "L \tL", 0.0, {"L L"}, {{0, 24}}},
        {"tabs in a wrapped line", "\\pxt12;LL L\tL", 16.5, {"LL", "L L"}, {{0, 5.6}, {0, 12}}},
        {"text after a tab wraps on its own", "\\pxt12;L\tL", 15.0, {"L ", "L"}, {{0}, {0}}},
    });
}

TEST(MTextParaLayout, LineTexts) {
    // No-break spaces read as blanks and stacks as "upper/lower"; a stack
    // takes its own width on the line.
    MTextLayout out = para::layout("L\\~L \\S1#2;\tL", params(0.0), base6());
    EXPECT_EQ(out.lines, std::vector<std::string>{"L L 1/2 L"});
    MTextLayout wrapped = para::layout("LL \\S1/2; LL", params(20.0), base6());
    EXPECT_EQ(wrapped.lines, (std::vector<std::string>{"LL 1/2", "LL"}));
}

TEST(MTextParaLayout, ListsHangTheirText) {
    // The label at 0, the TAB to the indent, wrapped lines at the indent; the
    // next item inherits the paragraph code.
    MTextLayout out = para::layout("\\pxi-12,l12,t12;L\tLL LL LL\\PL\tLL", params(30.0), base6());
    EXPECT_EQ(out.lines, (std::vector<std::string>{"L LL", "LL", "LL", "L LL"}));
    expect_rows(out, {{0, 12, 17.6}, {12, 17.6}, {12, 17.6}, {0, 12, 17.6}}, "list");
}

TEST(MTextParaLayout, LineSpacing) {
    struct Case {
        const char* what;
        std::string contents;
        double width;
        bool exact;
        double factor;
        std::vector<double> baselines;
        double text_height;
    };
    const std::vector<Case> cases{
        {"at least: a tall line takes its own pitch",
         "L\\P{\\H2x;L}\\PL",
         0,
         false,
         1.0,
         {-6, -26, -36},
         36},
        {"exact: every pitch from the base height",
         "L\\P{\\H2x;L}\\PL",
         0,
         true,
         1.0,
         {-6, -16, -26},
         26},
        {"exact: the first line stands at its own height",
         "{\\H2x;L}\\PL",
         0,
         true,
         1.0,
         {-12, -22},
         22},
        {"factor", "L\\PL", 0, false, 2.0, {-6, -26}, 26},
        {"factor 0 counts as 1", "L\\PL", 0, false, 0.0, {-6, -16}, 16},
        {"NaN factor counts as 1", "L\\PL", 0, false, std::nan(""), {-6, -16}, 16},
        {"an empty line takes its break's height", "L\\P\\PL", 0, false, 1.0, {-6, -26}, 26},
        {"a wrapped line keeps the pitch", "LL LL", 20, false, 1.0, {-6, -16}, 16},
    };
    for (const Case& c : cases) {
        MTextParams p = params(c.width);
        p.line_spacing_exact = c.exact;
        p.line_spacing = c.factor;
        MTextLayout out = para::layout(c.contents, p, base6());
        expect_values(baselines(out), c.baselines, c.what);
        EXPECT_NEAR(out.min.y, -c.text_height, kEps) << c.what;
        EXPECT_NEAR(out.max.y, 0.0, kEps) << c.what;
    }
}

TEST(MTextParaLayout, SpaceBeforeAndAfterParagraphs) {
    struct Case {
        const char* what;
        std::string contents;
        std::vector<double> baselines;
        double text_height;
    };
    const std::vector<Case> cases{
        // 6 + 10 + 1 x 6 before; the last space after leaves the box alone.
        {"second paragraph", "L\\P\\pxb1,a2;L", {-6, -22}, 22},
        // The third paragraph inherits both: 22 + 2 x 6 + 10 + 6.
        {"inherited by the next paragraph", "L\\P\\pxb1,a2;L\\PL", {-6, -22, -50}, 50},
        {"never before the first line", "\\pxb1;L\\PL", {-6, -22}, 22},
        {"not between lines of one paragraph", "\\pxb1;LL LL", {-6, -16}, 16},
    };
    for (const Case& c : cases) {
        MTextLayout out = para::layout(c.contents, params(20.0), base6());
        expect_values(baselines(out), c.baselines, c.what);
        EXPECT_NEAR(out.min.y, -c.text_height, kEps) << c.what;
    }
}

TEST(MTextParaLayout, Alignment) {
    struct Case {
        const char* what;
        std::string contents;
        double width;
        std::uint8_t attach;
        std::vector<std::vector<double>> rows;
    };
    const std::vector<Case> cases{
        {"center", "\\pxqc;LL", 30, 1, {{10.2, 15.8}}},
        {"right", "\\pxqr;LL", 30, 1, {{20.4, 26}}},
        {"right within the right indent", "\\pxqr,r10;LL", 30, 1, {{10.4, 16}}},
        {"unset follows attachment 2: centred in the box", "LL", 30, 2, {{-4.8, 0.8}}},
        {"unset follows attachment 8", "LL", 30, 8, {{-4.8, 0.8}}},
        {"unset follows attachment 6: right", "LL", 30, 6, {{-9.6, -4}}},
        {"left paragraph at attachment 3", "\\pxql;LL", 30, 3, {{-30, -24.4}}},
        {"no width: centred against the widest line",
         "\\pxqc;LLLL\\PLL",
         0,
         1,
         {{0, 5.6, 11.2, 16.8}, {5.6, 11.2}}},
        {"justify: all lines but the last fill the box",
         "\\pxqj;LL LL LL LL",
         30,
         1,
         {{0, 5.6, 20.4, 26}, {0, 5.6, 15.2, 20.8}}},
        {"justify spreads over every gap",
         "\\pxqj;LL LL LL LL",
         44,
         1,
         {{0, 5.6, 17.2, 22.8, 34.4, 40}, {0, 5.6}}},
        {"justify: a line of one word stays left",
         "\\pxqj;LLLL LLLL",
         30,
         1,
         {{0, 5.6, 11.2, 16.8}, {0, 5.6, 11.2, 16.8}}},
        {"justify within the right indent",
         "\\pxqj,r2;LL LL LL",
         30,
         1,
         {{0, 5.6, 18.4, 24}, {0, 5.6}}},
        {"distributed stretches the last line too",
         "\\pxqd;LL LL LL LL",
         30,
         1,
         {{0, 5.6, 20.4, 26}, {0, 5.6, 20.4, 26}}},
        {"justify without a width does nothing",
         "\\pxqj;LL LL\\PL",
         0,
         1,
         {{0, 5.6, 15.2, 20.8}, {0}}},
    };
    for (const Case& c : cases) {
        MTextLayout out = para::layout(c.contents, params(c.width, c.attach), base6());
        expect_rows(out, c.rows, c.what);
    }
}

TEST(MTextParaLayout, AttachmentRowsMoveTheBox) {
    // Two lines: the box is 16 tall; rows 1 and 2 lift it by half and all.
    const std::vector<std::pair<int, double>> cases{
        {1, 0.0}, {4, 8.0}, {7, 16.0}, {0, 0.0}, {12, 16.0}};
    for (auto [attach, top] : cases) {
        MTextLayout out =
            para::layout("L\\PL", params(20.0, static_cast<std::uint8_t>(attach)), base6());
        EXPECT_NEAR(out.max.y, top, kEps) << int(attach);
        EXPECT_NEAR(out.min.y, top - 16.0, kEps) << int(attach);
        expect_values(baselines(out), {top - 6.0, top - 16.0}, std::to_string(attach));
    }
}

TEST(MTextParaLayout, RotationAndInsertionPoint) {
    // Bottom right: the box spans x -9.6..0 and y 0..6, then turns a quarter
    // turn about the insertion point.
    MTextParams p = params(0.0, 9);
    p.rotation = std::acos(-1.0) / 2.0;
    p.insert = {100.0, 50.0};
    MTextLayout out = para::layout("LL", p, base6());
    EXPECT_NEAR(out.min.x, 94.0, kEps);
    EXPECT_NEAR(out.min.y, 40.4, kEps);
    EXPECT_NEAR(out.max.x, 100.0, kEps);
    EXPECT_NEAR(out.max.y, 50.0, kEps);
    // The top of the first "L" stroke: local (-9.6, 6).
    ASSERT_FALSE(out.paths.empty());
    EXPECT_NEAR(out.paths[0][0].x, 94.0, kEps);
    EXPECT_NEAR(out.paths[0][0].y, 40.4, kEps);

    p.rotation = std::nan("");
    out = para::layout("LL", p, base6());
    EXPECT_NEAR(out.min.x, 90.4, kEps);
    EXPECT_NEAR(out.max.y, 56.0, kEps);

    p.insert = {std::numeric_limits<double>::infinity(), 0.0};
    out = para::layout("LL", p, base6());
    EXPECT_EQ(out.min.x, std::numeric_limits<double>::infinity());
    EXPECT_EQ(out.max.y, -std::numeric_limits<double>::infinity());
}

TEST(MTextParaLayout, Columns) {
    struct Case {
        const char* what;
        std::string contents;
        ColumnSettings cols;
        std::vector<std::pair<double, double>> starts; // glyph x, baseline
        Vec2 min;
        Vec2 max;
    };
    ColumnSettings two;
    two.count = 2;
    two.height = 25.0;
    two.gutter = 5.0;
    ColumnSettings tall = two;
    tall.height = 100.0;
    ColumnSettings one = tall;
    one.count = 1;
    ColumnSettings reversed = tall;
    reversed.flow_reversed = true;
    ColumnSettings dynamic = two;
    dynamic.kind = ColumnKind::Dynamic;
    dynamic.heights = {15.0, 25.0};
    ColumnSettings dynamic_plain = two;
    dynamic_plain.kind = ColumnKind::Dynamic;
    dynamic_plain.height = 15.0;
    ColumnSettings three = tall;
    three.count = 3;
    three.gutter = -1.0;

    const std::vector<Case> cases{
        {"the last allowed column takes the rest",
         "L\\PL\\PL\\PL\\PL",
         two,
         {{0, -6}, {0, -16}, {25, -6}, {25, -16}, {25, -26}},
         {0, -26},
         {45, 0}},
        {"a column break opens the next column",
         "L\\NL",
         tall,
         {{0, -6}, {25, -6}},
         {0, -100},
         {45, 0}},
        {"a column break in the last column",
         "L\\NL",
         one,
         {{0, -6}, {0, -16}},
         {0, -100},
         {20, 0}},
        {"reversed flow starts at the right",
         "L\\NL",
         reversed,
         {{25, -6}, {0, -6}},
         {0, -100},
         {45, 0}},
        {"dynamic heights per column, the last for the rest",
         "L\\PL\\PL\\PL\\PL",
         dynamic,
         {{0, -6}, {25, -6}, {25, -16}, {50, -6}, {50, -16}},
         {0, -25},
         {70, 0}},
        {"dynamic without heights uses the column height",
         "L\\PL\\PL",
         dynamic_plain,
         {{0, -6}, {25, -6}, {50, -6}},
         {0, -15},
         {70, 0}},
        {"static columns all count, unused or not; no gutter",
         "L",
         three,
         {{0, -6}},
         {0, -100},
         {60, 0}},
    };
    for (const Case& c : cases) {
        MTextParams p = params(20.0);
        p.columns = c.cols;
        MTextLayout out = para::layout(c.contents, p, base6());
        auto got = starts(out);
        ASSERT_EQ(got.size(), c.starts.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, c.starts[i].first, kEps) << c.what << " glyph " << i;
            EXPECT_NEAR(got[i].y, c.starts[i].second, kEps) << c.what << " glyph " << i;
        }
        EXPECT_NEAR(out.min.x, c.min.x, kEps) << c.what;
        EXPECT_NEAR(out.min.y, c.min.y, kEps) << c.what;
        EXPECT_NEAR(out.max.x, c.max.x, kEps) << c.what;
        EXPECT_NEAR(out.max.y, c.max.y, kEps) << c.what;
    }

    // Without a width there are no columns: the break is a plain break.
    MTextParams p = params(0.0);
    p.columns = two;
    MTextLayout out = para::layout("L\\NL\\PL\\PL", p, base6());
    expect_values(baselines(out), {-6, -16, -26, -36}, "no width");
    EXPECT_NEAR(out.max.x, 4.0, kEps);
}

TEST(MTextParaLayout, PiecesMergeByColour) {
    struct Case {
        const char* what;
        std::string contents;
        std::vector<ColourOverride> colours;
        std::vector<std::size_t> paths;
    };
    const std::vector<Case> cases{
        {"one colour across lines", "LL\\PLL", {NoColour{}}, {4}},
        {"a change of colour starts a piece",
         "L{\\C1;L}L",
         {NoColour{}, PaletteColour{1}, NoColour{}},
         {1, 1, 1}},
        {"the same colour again merges", "{\\C1;L}\\P{\\C1;L}", {PaletteColour{1}}, {2}},
        {"true colours",
         "{\\c255;L}{\\c255;L}{\\c256;L}",
         {TrueColour{255}, TrueColour{256}},
         {2, 1}},
    };
    for (const Case& c : cases) {
        MTextLayout out = para::layout(c.contents, params(0.0), base6());
        ASSERT_EQ(out.pieces.size(), c.colours.size()) << c.what;
        std::size_t total = 0;
        for (std::size_t i = 0; i < c.colours.size(); ++i) {
            EXPECT_EQ(out.pieces[i].colour, c.colours[i]) << c.what << " piece " << i;
            EXPECT_EQ(out.pieces[i].shaped.polylines.size(), c.paths[i]) << c.what;
            total += c.paths[i];
        }
        EXPECT_EQ(out.paths.size(), total) << c.what;
    }
}

TEST(MTextParaLayout, EmptyContents) {
    for (double width : {0.0, 20.0, -5.0, std::nan("")}) {
        MTextLayout out = para::layout("", params(width), base6());
        EXPECT_EQ(out.lines, std::vector<std::string>{""});
        EXPECT_TRUE(out.pieces.empty());
        EXPECT_TRUE(out.paths.empty());
        EXPECT_NEAR(out.min.x, 0.0, kEps);
        EXPECT_NEAR(out.min.y, -6.0, kEps);
        EXPECT_NEAR(out.max.x, width == 20.0 ? 20.0 : 0.0, kEps) << width;
        EXPECT_NEAR(out.max.y, 0.0, kEps);
    }
}

TEST(MTextParaLayout, OutlineFaceBlanksAndTabs) {
    // In an outline face a blank is the face's own space, and text after a
    // TAB starts exactly on the stop.
    std::optional<Face> face = ttf::find("DejaVu Sans");
    ASSERT_TRUE(face);
    Fmt base;
    base.height = 2.0;
    base.font.v = *face;
    const double a = *ttf::width(*face, "a", 2.0, 1.0);
    const double blank = *ttf::width(*face, " ", 2.0, 1.0);
    ASSERT_GT(blank, 0.0);

    MTextParams p = params(0.0);
    p.height = 2.0;
    MTextLayout out = para::layout("a b\tc", p, base);
    ASSERT_EQ(out.pieces.size(), 1u);
    const auto& glyphs = out.pieces[0].shaped.glyphs;
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(out.lines, std::vector<std::string>{"a b c"});
    EXPECT_NEAR(glyphs[0].origin.x, 0.0, 1e-9);
    EXPECT_NEAR(glyphs[1].origin.x, a + blank, 1e-9);
    EXPECT_NEAR(glyphs[2].origin.x, 8.0, 1e-9); // the default stop at 4 x 2
    EXPECT_NEAR(glyphs[2].origin.y, -2.0, 1e-9);

    // The blank decides the wrap: "a b" fits in exactly its own width.
    const double b = *ttf::width(*face, "b", 2.0, 1.0);
    for (auto [width, lines] : std::vector<std::pair<double, std::size_t>>{
             {a + blank + b, 1}, {a + blank + b - 1e-6, 2}}) {
        p.width = width;
        EXPECT_EQ(para::layout("a b", p, base).lines.size(), lines) << width;
    }
}

} // namespace
} // namespace zendral_fonts
