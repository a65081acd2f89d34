#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "zendral_model/text_box.hpp"

#include "model_test_support.hpp"

namespace {

using namespace zendral_model;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_geom::Vec3;

using zendral_model::test::kNaN;
using zendral_model::test::kInf;

void expect_box(const Bounds2& b, Vec2 min, Vec2 max, const std::string& what = "") {
    EXPECT_NEAR(b.min.x, min.x, 1e-9) << what;
    EXPECT_NEAR(b.min.y, min.y, 1e-9) << what;
    EXPECT_NEAR(b.max.x, max.x, 1e-9) << what;
    EXPECT_NEAR(b.max.y, max.y, 1e-9) << what;
}

Text text(HAlign h, VAlign v, std::optional<Vec3> align = std::nullopt) {
    Text t;
    t.height = 1.0;
    t.halign = h;
    t.valign = v;
    t.alignPt = align;
    return t;
}

TEST(TextBox, AlignmentPlacesTheBoxAroundItsAnchor) {
    // Four characters of height 1 are 3.6 wide.
    const Vec3 at{10.0, 0.0, 0.0};
    struct Case {
        const char* what;
        Text t;
        Vec2 min, max;
    };
    const Case cases[] = {
        {"left baseline", text(HAlign::left, VAlign::baseline), {0, 0}, {3.6, 1}},
        {"left baseline ignores the align point",
         text(HAlign::left, VAlign::baseline, at),
         {0, 0},
         {3.6, 1}},
        {"right at the align point", text(HAlign::right, VAlign::baseline, at), {6.4, 0}, {10, 1}},
        {"right without align point", text(HAlign::right, VAlign::baseline), {-3.6, 0}, {0, 1}},
        {"left bottom", text(HAlign::left, VAlign::bottom), {0, 1.0 / 3}, {3.6, 4.0 / 3}},
        {"left top at the align point", text(HAlign::left, VAlign::top, at), {10, -1}, {13.6, 0}},
        {"left middle", text(HAlign::left, VAlign::middle), {0, -0.5}, {3.6, 0.5}},
        {"center baseline", text(HAlign::center, VAlign::baseline, at), {8.2, 0}, {11.8, 1}},
        {"middle baseline", text(HAlign::middle, VAlign::baseline, at), {8.2, -0.5}, {11.8, 0.5}},
        {"middle top", text(HAlign::middle, VAlign::top, at), {8.2, -0.5}, {11.8, 0.5}},
        {"middle bottom", text(HAlign::middle, VAlign::bottom, at), {8.2, -0.5}, {11.8, 0.5}},
        {"aligned ignores the align point",
         text(HAlign::aligned, VAlign::baseline, at),
         {0, 0},
         {3.6, 1}},
        {"fit ignores the align point", text(HAlign::fit, VAlign::baseline, at), {0, 0}, {3.6, 1}},
        {"fit still takes the vertical offset",
         text(HAlign::fit, VAlign::top, at),
         {0, -1},
         {3.6, 0}},
    };
    for (const auto& c : cases) expect_box(extents::text_box(c.t, 4), c.min, c.max, c.what);
}

TEST(TextBox, WidthComesFromCharactersHeightAndWidthFactor) {
    struct Case {
        std::size_t chars;
        double widthFactor;
        double width;
    };
    const Case cases[] = {
        {0, 1.0, 0.9},    // no character is as wide as one
        {1, 1.0, 0.9},    //
        {10, 2.0, 18.0},  //
        {10, -2.0, 18.0}, // the magnitude counts
        {10, 0.0, 0.09},  // at least 0.01
        {10, kNaN, 0.09}, // a NaN factor counts as 0.01
    };
    for (const auto& c : cases) {
        Text t = text(HAlign::left, VAlign::baseline);
        t.widthFactor = c.widthFactor;
        const Bounds2 b = extents::text_box(t, c.chars);
        EXPECT_NEAR(b.width(), c.width, 1e-12) << c.chars << " " << c.widthFactor;
        EXPECT_NEAR(b.height(), 1.0, 1e-12);
    }
}

TEST(TextBox, RotationTurnsTheBoxAboutTheAnchor) {
    Text t = text(HAlign::left, VAlign::baseline);
    t.insert = {5.0, 5.0, 0.0};
    t.rotation = std::acos(-1.0) / 2.0;
    expect_box(extents::text_box(t, 4), {4, 5}, {5, 8.6});

    t = text(HAlign::right, VAlign::baseline, Vec3{10.0, 0.0, 0.0});
    t.rotation = std::acos(-1.0);
    expect_box(extents::text_box(t, 4), {10, -1}, {13.6, 0});
}

TEST(TextBox, NonFiniteCornersAreLeftOut) {
    Text t = text(HAlign::left, VAlign::baseline);
    t.insert = {kNaN, 0.0, 0.0};
    EXPECT_TRUE(extents::text_box(t, 3).is_empty());

    // An infinite height leaves only the corner at the anchor.
    t = text(HAlign::left, VAlign::baseline);
    t.height = kInf;
    expect_box(extents::text_box(t, 3), {0, 0}, {0, 0});
}

MText mtext(std::string contents, std::uint8_t attach) {
    MText m;
    m.height = 1.0;
    m.contents = std::move(contents);
    m.attach = attach;
    return m;
}

TEST(MTextBox, LinesAndLongestLineGiveTheSizeAndAttachmentTheOffsets) {
    // "AB" and "CDE": 2 lines (3.32 tall), the longest 3 characters (2.4 wide).
    struct Case {
        std::uint8_t attach;
        Vec2 min, max;
    };
    const Case cases[] = {
        {1, {0, -3.32}, {2.4, 0}},       {2, {-1.2, -3.32}, {1.2, 0}},
        {3, {-2.4, -3.32}, {0, 0}},      {4, {0, -1.66}, {2.4, 1.66}},
        {5, {-1.2, -1.66}, {1.2, 1.66}}, {6, {-2.4, -1.66}, {0, 1.66}},
        {7, {0, 0}, {2.4, 3.32}},        {8, {-1.2, 0}, {1.2, 3.32}},
        {9, {-2.4, 0}, {0, 3.32}},       {0, {0, -3.32}, {2.4, 0}}, // outside 1-9: top left
        {10, {0, -3.32}, {2.4, 0}},
    };
    for (const auto& c : cases)
        expect_box(extents::mtext_box(mtext("AB\\PCDE", c.attach)), c.min, c.max,
                   std::to_string(c.attach));
}

TEST(MTextBox, CountsPiecesAndCodePointsOnTheRawText) {
    struct Case {
        std::string contents;
        double width, height;
    };
    const Case cases[] = {
        {"", 0.0, 1.66},
        {"ABCD\\P", 3.2, 3.32},              // a trailing "\P" makes an empty last line
        {"\\P\\P", 0.0, 4.98},               //
        {"\xC3\xA9\xE2\x82\xAC", 1.6, 1.66}, // two code points in five bytes
        {"{\\fArial;Hi}", 9.6, 1.66},        // codes count as characters
        {"A\\pxi-1;B", 7.2, 1.66},           // only "\P" splits lines
    };
    for (const auto& c : cases) {
        const Bounds2 b = extents::mtext_box(mtext(c.contents, 1));
        EXPECT_NEAR(b.width(), c.width, 1e-12) << c.contents;
        EXPECT_NEAR(b.height(), c.height, 1e-12) << c.contents;
    }
}

TEST(MTextBox, DefinedWidthAndColumns) {
    MText m = mtext("A\\PB\\PC", 1);
    m.width = 2.0;
    EXPECT_NEAR(extents::mtext_box(m).width(), 2.0, 1e-12);

    struct Case {
        const char* what;
        double width;
        MTextColumns cols;
        double w, h;
    };
    const auto cols = [](std::uint16_t count, double gutter, double height,
                         std::vector<double> heights) {
        MTextColumns c;
        c.count = count;
        c.gutter = gutter;
        c.height = height;
        c.heights = std::move(heights);
        return c;
    };
    const Case cases[] = {
        {"two columns", 2.0, cols(2, 0.5, 0.0, {3.0, 7.0}), 4.5, 7.0},
        {"column height", 2.0, cols(3, 1.0, 4.0, {}), 8.0, 4.0},
        {"tallest of both", 2.0, cols(1, 0.0, 9.0, {3.0}), 2.0, 9.0},
        {"no column count", 2.0, cols(0, 0.5, 0.0, {}), 2.0, 4.98},
        {"negative gutter", 2.0, cols(2, -1.0, 0.0, {}), 4.0, 4.98},
        {"NaN gutter", 2.0, cols(2, kNaN, 0.0, {}), 4.0, 4.98},
        {"NaN heights skipped", 2.0, cols(2, 0.0, kNaN, {kNaN, 2.0}), 4.0, 2.0},
        {"no width: columns unused", 0.0, cols(2, 0.5, 0.0, {7.0}), 0.8, 4.98},
    };
    for (const auto& c : cases) {
        MText mm = m;
        mm.width = c.width;
        mm.columns = c.cols;
        const Bounds2 b = extents::mtext_box(mm);
        EXPECT_NEAR(b.width(), c.w, 1e-12) << c.what;
        EXPECT_NEAR(b.height(), c.h, 1e-12) << c.what;
    }
}

TEST(MTextBox, RotationAndInsertion) {
    MText m = mtext("AB\\PCDE", 1);
    m.insert = {1.0, 1.0, 0.0};
    m.rotation = std::acos(-1.0) / 2.0; // the top edge now runs up from (1, 1)
    expect_box(extents::mtext_box(m), {1, 1}, {4.32, 3.4});
}

TEST(Blank, TellsTextThatShowsNothing) {
    struct Case {
        std::string text;
        bool blank;
    };
    const Case cases[] = {
        {"", true},
        {"   \t", true},
        {"\r\n\v\f", true},
        {"\\~", true},
        {"\\~ \\~\t", true},
        {"\xC2\xA0\xE3\x80\x80\xE2\x80\xA8", true}, // no-break, ideographic, line separator
        {"\xC2\x85\xE1\x9A\x80\xE2\x80\x8A", true}, // next line, ogham space, hair space
        {"\\P", false},
        {"x", false},
        {" \\~x ", false},
        {"\\", false},
        {"~", false},
        {"\xE2\x80\x8B", false}, // zero width space is not white space
        {"\xFF", false},         // a malformed byte shows as a replacement character
    };
    for (const auto& c : cases) EXPECT_EQ(extents::blank(c.text), c.blank) << c.text;
}

TEST(FrameTextWidth, CountsCodePoints) {
    EXPECT_DOUBLE_EQ(extents::frame_text_width("12345", 2.0), 9.0);
    EXPECT_DOUBLE_EQ(extents::frame_text_width("", 2.0), 0.0);
    EXPECT_DOUBLE_EQ(extents::frame_text_width("\xE2\x8C\x80"
                                               "0.1",
                                               1.0),
                     4 * 0.9);
}

} // namespace
