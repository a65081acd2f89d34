// SVG export: the document frame, each primitive kind's element, colours and
// opacity, and export through the file-type dispatch.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "svg/export.hpp"
#include "../io_test_util.hpp"
#include "zendral_io/io.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/display_list.hpp"

namespace zendral_io {
namespace {

using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_render::DisplayList;
using zendral_render::DPrim;

// Ends inside the viewBox attribute so that each test can append its own width and height. The
// origin is always 0 0, because the exporter shifts the content there.
constexpr const char* kSvgHead = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ";
constexpr const char* kSvgPage = "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>";

// Appends a primitive of `kind` over the given vertices (points or tris).
DPrim& svgx_add(DisplayList& l, std::uint8_t kind, std::vector<Vec2> vs,
                std::array<std::uint8_t, 3> rgb = {0, 0, 0}) {
    // Triangles and masks keep their vertices in one list and all other kinds in another. `first`
    // and `count` select this primitive's range in whichever list applies.
    const bool tris = kind == zendral_render::kTris || kind == zendral_render::kMask;
    auto& target = tris ? l.tris : l.points;
    DPrim p;
    p.kind = kind;
    // Must be read before the vertices are appended, so that it is the index of the first new one.
    p.first = static_cast<std::uint32_t>(target.size());
    p.count = static_cast<std::uint32_t>(vs.size());
    p.rgb = rgb;
    for (Vec2 v : vs) {
        target.push_back(v);
        // Infinite lines store a direction as their second point, which is no
        // drawn vertex; everything else widens the bounds.
        if (kind != zendral_render::kXLine && kind != zendral_render::kRay) l.bounds.add(v);
    }
    l.prims.push_back(p);
    // The reference points into the vector, so the next svgx_add may invalidate it. Callers change
    // the primitive straight away.
    return l.prims.back();
}

// The first line that differs, for a readable failure.
std::string svgx_first_difference(const std::string& got, const std::string& want) {
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    // Up to 40 bytes of matching text are shown before the difference. The test for i < 40 keeps
    // the unsigned subtraction from wrapping, and since i never passes the end of either string,
    // both substr calls are in range.
    const std::size_t from = i < 40 ? 0 : i - 40;
    return "at byte " + std::to_string(i) + ":\n got: " + got.substr(from, 120) +
           "\nwant: " + want.substr(from, 120);
}

TEST(SvgExportFrame, EmptyListIsTheWhitePageOnly) {
    // With nothing to measure, the area is taken as 1 by 1 and gets the 2 % margin on each side,
    // hence 1.04.
    const std::string doc = svg::export_list(DisplayList{}, std::nullopt);
    EXPECT_EQ(doc, std::string(kSvgHead) + "1.040000 1.040000\" width=\"1600\" height=\"1600\">" +
                       kSvgPage + "</svg>");
}

TEST(SvgExportFrame, HorizontalLineGetsTwoPercentMargin) {
    DisplayList l;
    svgx_add(l, zendral_render::kPolyline, {{0, 0}, {100, 0}}, {255, 128, 0});
    const std::string doc = svg::export_list(l, std::nullopt);
    const std::string want = std::string(kSvgHead) +
                             "104.000000 4.000000\" width=\"1600\" height=\"62\">" + kSvgPage +
                             "<polyline fill=\"none\" stroke=\"#ff8000\" stroke-width=\"0.069333\" "
                             "stroke-linecap=\"round\" stroke-linejoin=\"round\" "
                             "points=\"2.000000,2.000000 102.000000,2.000000 \"/></svg>";
    EXPECT_EQ(doc, want) << svgx_first_difference(doc, want);
    // The document is a single line, with no line break even at the end.
    EXPECT_EQ(doc.find('\n'), std::string::npos);
}

TEST(SvgExportFrame, WindowHasNoMarginAndInvertedWindowIsIgnored) {
    DisplayList l;
    svgx_add(l, zendral_render::kPolyline, {{-50, 0}, {100, 0}});
    // The height is 1600 * 100 / 200 = 800. The window alone sets the frame, although the line
    // starts 50 units to its left.
    const std::string in_window = svg::export_list(l, Bounds2{{0, 0}, {200, 100}});
    EXPECT_TRUE(in_window.starts_with(std::string(kSvgHead) +
                                      "200.000000 100.000000\" width=\"1600\" height=\"800\">"));
    // Content outside the window is still written, y measured from the top.
    EXPECT_NE(in_window.find("points=\"-50.000000,100.000000 100.000000,100.000000 \""),
              std::string::npos)
        << in_window;

    // The minimum x of 10 lies above the maximum of 0, so the result must equal an export with no
    // window at all.
    const std::string inverted = svg::export_list(l, Bounds2{{10, 0}, {0, 10}});
    EXPECT_EQ(inverted, svg::export_list(l, std::nullopt));
}

TEST(SvgExportKinds, OpacityFromTransparency) {
    struct Case {
        std::uint8_t transparency;
        const char* attribute; // empty: none written
    };
    // Opacity is 1 - transparency / 100 with two decimals and never drops below 0.10, so 90 and
    // 100 give the same text.
    const Case cases[] = {{0, ""},
                          {1, " opacity=\"0.99\""},
                          {50, " opacity=\"0.50\""},
                          {90, " opacity=\"0.10\""},
                          {100, " opacity=\"0.10\""}};
    for (const Case& c : cases) {
        DisplayList l;
        svgx_add(l, zendral_render::kPoint, {{1, 1}}, {1, 2, 3}).transparency = c.transparency;
        const std::string doc = svg::export_list(l, Bounds2{{0, 0}, {3, 3}});
        // The attribute is joined directly to the closing "/>", so for transparency 0 a match
        // proves that no opacity was written. In a window 3 high, y = 1 becomes cy = 2.
        EXPECT_NE(doc.find(std::string("<circle cx=\"1.000000\" cy=\"2.000000\" r=\"0.002000\" "
                                       "fill=\"#010203\"") +
                           c.attribute + "/>"),
                  std::string::npos)
            << int(c.transparency) << ": " << doc;
    }
}

TEST(SvgExportKinds, MaskIsWhiteWithoutOpacityAndLeftoverVerticesAreDropped) {
    DisplayList l;
    // Two whole triangles and one spare vertex. The point (9, 9) would appear as 9.000000
    // 1.000000, and the path expected below closes without it.
    std::vector<Vec2> seven = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}, {9, 9}};
    svgx_add(l, zendral_render::kTris, seven, {10, 20, 30}).transparency = 50;
    // The same transparency as the triangles above and a colour that is not white; neither may
    // show in the output.
    svgx_add(l, zendral_render::kMask, {{0, 0}, {1, 0}, {0, 1}}, {10, 20, 30}).transparency = 50;
    const std::string doc = svg::export_list(l, Bounds2{{0, 0}, {10, 10}});
    EXPECT_NE(doc.find("<path fill=\"#0a141e\" opacity=\"0.50\" "
                       "d=\"M0.000000 10.000000L1.000000 10.000000L0.000000 9.000000Z"
                       "M1.000000 9.000000L2.000000 9.000000L1.000000 8.000000Z\"/>"),
              std::string::npos)
        << doc;
    // The path data follows the fill directly, so a match also rules out an opacity attribute.
    EXPECT_NE(doc.find("<path fill=\"#ffffff\" d=\"M0.000000 10.000000L1.000000 "
                       "10.000000L0.000000 9.000000Z\"/>"),
              std::string::npos)
        << doc;
}

TEST(SvgExportKinds, ForegroundIsBlackAndShortPrimitivesWriteNothing) {
    DisplayList l;
    // White with the foreground flag set must come out black, or it would vanish on the white
    // page.
    svgx_add(l, zendral_render::kPolyline, {{0, 0}, {4, 4}}, {255, 255, 255}).fg = true;
    svgx_add(l, zendral_render::kPoint, {});
    // An infinite line needs a base point and a direction, so a single vertex is too few.
    svgx_add(l, zendral_render::kXLine, {{1, 1}});
    svgx_add(l, zendral_render::kPolyline, {}); // an empty polyline is still written
    DPrim& outside = svgx_add(l, zendral_render::kPoint, {{1, 1}});
    outside.first = 1000; // a range outside the list counts as no points
    const std::string doc = svg::export_list(l, Bounds2{{0, 0}, {4, 4}});
    EXPECT_NE(doc.find("stroke=\"#000000\""), std::string::npos);
    // Covers both the point without vertices and the one whose range lies outside the list.
    EXPECT_EQ(doc.find("<circle"), std::string::npos);
    // The opening bracket is part of the search, so the polylines do not match.
    EXPECT_EQ(doc.find("<line"), std::string::npos);
    EXPECT_NE(doc.find("points=\"\"/>"), std::string::npos) << doc;
}

TEST(SvgExportKinds, InfiniteLinesReachPastTheArea) {
    // Bounds (0,0)-(100,100): W = H = 104, reach 2 (W + H) = 416; the ray
    // starts at the centre and runs only forward, the line both ways.
    DisplayList l;
    // This line is here to set the bounds: svgx_add does not widen them for the ray or the
    // infinite line added next.
    svgx_add(l, zendral_render::kPolyline, {{0, 0}, {100, 100}});
    svgx_add(l, zendral_render::kRay, {{50, 50}, {1, 0}});
    svgx_add(l, zendral_render::kXLine, {{50, 50}, {0, 1}});
    const std::string doc = svg::export_list(l, std::nullopt);
    // The centre (50, 50) moves to (52, 52) with the margin of 2, and the ray's far end is at 52 +
    // 416 = 468.
    EXPECT_NE(doc.find("<line x1=\"52.000000\" y1=\"52.000000\" x2=\"468.000000\" "
                       "y2=\"52.000000\" stroke=\"#000000\" stroke-width=\"0.069333\"/>"),
              std::string::npos)
        << doc;
    // Drawing y runs up and SVG y runs down, so the backward end comes first at 52 + 416 = 468 and
    // the forward end is at 52 - 416 = -364.
    EXPECT_NE(doc.find("<line x1=\"52.000000\" y1=\"468.000000\" x2=\"52.000000\" "
                       "y2=\"-364.000000\""),
              std::string::npos)
        << doc;

    // With a window the reach adds the base point's distance from its centre:
    // window (0,0)-(10,10), base (5,5) + (30,40) is 50 away: 2 (10 + 10) + 50.
    DisplayList w;
    svgx_add(w, zendral_render::kRay, {{35, 45}, {1, 0}});
    const std::string windowed = svg::export_list(w, Bounds2{{0, 0}, {10, 10}});
    // The reach is 90, so x2 = 35 + 90 = 125. The base lies above the window, which gives the
    // negative y1 = 10 - 45 = -35.
    EXPECT_NE(windowed.find("<line x1=\"35.000000\" y1=\"-35.000000\" x2=\"125.000000\""),
              std::string::npos)
        << windowed;
}

TEST(SvgExportKinds, NumbersThatCannotBeWrittenNeverReachTheDocument) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    DisplayList l;
    // Only the NaN vertex is dropped; the line then joins its two neighbours directly.
    svgx_add(l, zendral_render::kPolyline, {{0, 0}, {nan, 1}, {2, 2}});
    // A triangle with a vertex at infinity is left out whole, the next kept.
    l.tris = {{0, 0}, {inf, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}};
    DPrim tris;
    tris.kind = zendral_render::kTris;
    tris.count = 6;
    l.prims.push_back(tris);
    DPrim point;
    point.kind = zendral_render::kPoint;
    // Taken before the push_back below, so that it is the index of the new point.
    point.first = static_cast<std::uint32_t>(l.points.size());
    point.count = 1;
    l.points.push_back({nan, nan});
    l.prims.push_back(point);
    const std::string doc = svg::export_list(l, Bounds2{{0, 0}, {2, 2}});
    EXPECT_NE(doc.find("points=\"0.000000,2.000000 2.000000,0.000000 \""), std::string::npos)
        << doc;
    // Only the second triangle remains, with y measured down from the window's top at 2.
    EXPECT_NE(doc.find("d=\"M1.000000 1.000000L2.000000 1.000000L1.000000 0.000000Z\""),
              std::string::npos)
        << doc;
    EXPECT_EQ(doc.find("<circle"), std::string::npos) << doc;

    // Bounds wider than the largest number, with their margin, leave the
    // frame of an empty area; the vertices themselves are still written.
    DisplayList wide;
    // Each end fits in a double, but the width of 3.4e308 between them overflows to infinity.
    svgx_add(wide, zendral_render::kPolyline, {{-1.7e308, 0}, {1.7e308, 0}});
    const std::string wide_doc = svg::export_list(wide, std::nullopt);
    EXPECT_TRUE(wide_doc.starts_with(std::string(kSvgHead) +
                                     "1.040000 1.040000\" width=\"1600\" height=\"1600\">"))
        << wide_doc.substr(0, 200);
    // Searches the whole document, not just the frame, since the huge coordinates are written out
    // as well.
    for (const char* bad : {"inf", "nan"}) EXPECT_EQ(wide_doc.find(bad), std::string::npos);
    EXPECT_NE(wide_doc.find("<polyline"), std::string::npos);
}

TEST(SvgExportGolden, EveryKindInOneDocument) {
    DisplayList l;
    svgx_add(l, zendral_render::kPolyline, {{0, 0}, {30, 0}, {30, 20}}, {255, 0, 0});
    svgx_add(l, zendral_render::kTris, {{5, 5}, {15, 5}, {10, 15}}, {0, 128, 255}).transparency =
        30;
    // The kinds overlap in a fixed order, so the comparison also pins the order in which
    // primitives are written.
    svgx_add(l, zendral_render::kMask, {{20, 5}, {25, 5}, {25, 10}}, {9, 9, 9});
    svgx_add(l, zendral_render::kPoint, {{40, 20}}, {0, 0, 0}).fg = true;
    // The second pair is a direction and not a point. The bounds come from the other kinds and run
    // from (0, 0) to (40, 20).
    svgx_add(l, zendral_render::kXLine, {{0, 10}, {1, 0}}, {0, 255, 0});
    svgx_add(l, zendral_render::kRay, {{40, 0}, {0, -1}}, {0, 0, 255}).transparency = 75;
    const std::string doc = svg::export_list(l, std::nullopt);
    const std::string want = test::fixture_bytes("svg_export_kinds.svg");
    // Stops here on an empty fixture, before a comparison that could say nothing useful about the
    // exporter.
    ASSERT_FALSE(want.empty());
    // Every byte counts, so any change to number formatting, attribute order or element order
    // needs a new fixture.
    EXPECT_EQ(doc, want) << svgx_first_difference(doc, want);
}

TEST(SvgExportDispatch, SvgPathWritesModelSpace) {
    zendral_model::Drawing d = zendral_model::Drawing::new_metric();
    ASSERT_TRUE(d.add(zendral_model::Space::model(), zendral_model::Common{},
                      zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {100, 50, 0}}}));
    // The file name's extension selects the writer, and the result comes back as bytes. The margin
    // is 2 % of 100 on every side, so the 100 by 50 line gets a frame of 104 by 54.
    const auto bytes = write_framed(d, "plan.svg", std::nullopt);
    ASSERT_TRUE(bytes) << bytes.error().display();
    EXPECT_TRUE(bytes->starts_with(std::string(kSvgHead) + "104.000000 54.000000\""));
    // The lower end (0, 0) lands at (2, 52) and the upper end (100, 50) at (102, 2), because y is
    // flipped.
    EXPECT_NE(bytes->find("points=\"2.000000,52.000000 102.000000,2.000000 \""), std::string::npos)
        << *bytes;
    // The extension is matched without regard to case, and the window is handed through to the
    // exporter without a margin.
    const auto windowed = write_framed(d, "plan.SVG", Bounds2{{0, 0}, {200, 100}});
    ASSERT_TRUE(windowed);
    EXPECT_TRUE(windowed->starts_with(std::string(kSvgHead) + "200.000000 100.000000\""));
    // The binary flag is refused for SVG, as for every non-DXF type.
    EXPECT_EQ(write_with(d, "plan.svg", SaveAs{.binary = true, .release = std::nullopt}).error(),
              IoError::message("binary output is for DXF files, not `svg`"));
}

} // namespace
} // namespace zendral_io
