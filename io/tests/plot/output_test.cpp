/*
 * Plots small drawings, mostly a single line, and inspects the bytes that come out. PNG results
 * are decoded with libpng into an RGB buffer, and the tests probe pixels at positions worked out
 * in millimetres on the sheet. SVG results are searched for exact attribute text, and the combined
 * entry point is checked by the first bytes of its output and by its errors. Pixel probes depend
 * on the image size, so most tests check that size first.
 */
#include <png.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zendral_io/plotter.hpp"
#include "zendral_model/entity.hpp"

namespace {

using namespace zendral_io;
using nlohmann::json;
using zendral_model::Drawing;
using zendral_model::Space;

// A decoded image: three bytes per pixel, rows packed without padding, the top row first. It stays
// empty when decoding fails.
struct PlotterImage {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    // Neither coordinate is checked against the size, so callers must stay inside the image.
    bool dark(std::uint32_t x, std::uint32_t y) const {
        // Widening y first makes the whole index calculation run in std::size_t.
        const std::size_t i = (std::size_t{y} * width + x) * 3;
        // A pixel is dark when its channels average below 128, so a partly covered edge pixel
        // counts only if it is more dark than light. The bytes are promoted to int, so the sum
        // cannot wrap.
        return rgb[i] + rgb[i + 1] + rgb[i + 2] < 3 * 128;
    }
    // Dark pixels of one column.
    std::uint32_t dark_in_column(std::uint32_t x) const {
        std::uint32_t n = 0;
        for (std::uint32_t y = 0; y < height; ++y) n += dark(x, y) ? 1 : 0;
        return n;
    }
    // Also true for an image without pixels, so check the size as well.
    bool all_white() const {
        for (std::uint8_t v : rgb) {
            if (v != 255) return false;
        }
        return true;
    }
};

PlotterImage plotter_decode(const IoResult<std::string>& bytes) {
    PlotterImage out;
    // EXPECT is used because the fatal ASSERT macros need a function that returns void. On an
    // error the caller gets an empty image along with the test failure.
    EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().display());
    if (!bytes) return out;
    // libpng's simplified reader needs the structure zeroed and its version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes->data(), bytes->size())) {
        ADD_FAILURE() << "not a PNG";
        return out;
    }
    // The format must be chosen between the two read calls, because PNG_IMAGE_SIZE and the final
    // decode both depend on it. With RGB the buffer is width * height * 3 bytes.
    image.format = PNG_FORMAT_RGB;
    out.width = image.width;
    out.height = image.height;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for tightly packed rows, which is the layout dark() indexes.
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        ADD_FAILURE() << "PNG did not decode";
        // The size is already stored in `out`, so a fresh image is returned to keep size and
        // pixels consistent.
        return {};
    }
    return out;
}

// A metric or imperial drawing with one line in the given space.
Drawing plotter_drawing_with_line(const Space& space, zendral_geom::Vec2 a, zendral_geom::Vec2 b,
                                  bool metric = true, std::uint16_t lineweight_mm100 = 0) {
    Drawing d = metric ? Drawing::new_metric() : Drawing::bare();
    zendral_model::Line line;
    line.a = {a.x, a.y, 0};
    line.b = {b.x, b.y, 0};
    zendral_model::Common common;
    // Zero keeps the default lineweight of a new entity; other values are hundredths of a
    // millimetre, so 50 means 0.5 mm.
    if (lineweight_mm100 > 0) {
        common.lineweight = zendral_model::Lineweight::of_mm100(lineweight_mm100);
    }
    EXPECT_TRUE(d.add(space, common, zendral_model::EntityKind{line}));
    return d;
}

// The pixel of a paper point, in millimetres from the sheet's lower-left
// corner, at `dpi` on an image `height` pixels high.
std::array<std::uint32_t, 2> plotter_pixel_of(double x_mm, double y_mm, double dpi,
                                              std::uint32_t height) {
    // Paper y runs up and image rows run down, hence the subtraction. At 300 dpi and 3508 rows,
    // the point (20, 20) mm is 236.2 pixels from each edge, giving column 236 and row 3271. A y of
    // 0 gives the row just past the last one, so callers that pass 0 use only the column.
    const double ppm = dpi / 25.4;
    return {static_cast<std::uint32_t>(x_mm * ppm),
            static_cast<std::uint32_t>(height - y_mm * ppm)};
}

TEST(PlotterPng, SheetSizeFollowsPaperOrientationAndResolution) {
    const Drawing d = plotter_drawing_with_line(Space::paper("Layout1"), {10, 20}, {30, 20});
    struct Case {
        json options;
        std::uint32_t w, h;
    };
    // Without a "resolution" the 300 dpi default applies. The landscape row swaps the sides: 297
    // mm at 100 dpi is 1169.3 pixels wide and 210 mm is 826.8 high.
    const std::vector<Case> cases = {
        {{{"paper", "A4"}, {"landscape", false}}, 2480, 3508},
        {{{"paper", "A4"}, {"landscape", true}, {"resolution", 100}}, 1169, 827},
        {{{"paper", "ANSI A"}, {"landscape", false}}, 2550, 3300},
    };
    for (const Case& c : cases) {
        // The layout was added as "Layout1" and is asked for as "layout1": layout names match
        // without regard to case.
        const PlotterImage img =
            plotter_decode(plotter::png(d, Space::paper("layout1"), c.options));
        EXPECT_EQ(img.width, c.w) << c.options.dump();
        EXPECT_EQ(img.height, c.h) << c.options.dump();
    }
    // ANSI A in an imperial drawing: the same pixels.
    const Drawing imperial =
        plotter_drawing_with_line(Space::paper("Layout1"), {1, 1}, {2, 1}, false);
    const PlotterImage img = plotter_decode(plotter::png(
        imperial, Space::paper("Layout1"), {{"paper", "ANSI A"}, {"landscape", false}}));
    EXPECT_EQ(img.width, 2550u);
    EXPECT_EQ(img.height, 3300u);
}

TEST(PlotterPng, EmptyModelSpaceIsTheWhiteSheet) {
    const PlotterImage img =
        plotter_decode(plotter::png(Drawing::new_metric(), Space::model(), {{"resolution", 50}}));
    // Model space of a metric drawing: ISO A4 in landscape.
    EXPECT_EQ(img.width, 585u);
    // 297 mm and 210 mm at 50 dpi are 584.6 and 413.4 pixels.
    EXPECT_EQ(img.height, 413u);
    EXPECT_TRUE(img.all_white());
}

TEST(PlotterPng, LayoutWithoutFitIsDrawnOneToOneWhateverTheScale) {
    const Drawing d = plotter_drawing_with_line(Space::paper("Layout1"), {10, 20}, {30, 20});
    for (const json& options :
         {json{{"paper", "A4"}, {"landscape", false}, {"lineweights", false}},
          json{{"paper", "A4"}, {"landscape", false}, {"lineweights", false}, {"scale", 5}}}) {
        const PlotterImage img = plotter_decode(plotter::png(d, Space::paper("Layout1"), options));
        // Fatal, because the probes below are computed for this size.
        ASSERT_EQ(img.height, 3508u);
        const auto [x, y] = plotter_pixel_of(20, 20, 300, img.height);
        // The line lies 3271.8 pixels from the top, close to a row boundary, so it may darken the
        // computed row, the one above it, or both.
        EXPECT_TRUE(img.dark(x, y) || img.dark(x, y - 1)) << options.dump();
        // The whole column may hold only the dark pixels just found, so a second stroke elsewhere
        // on the sheet would fail here.
        EXPECT_EQ(img.dark_in_column(x), img.dark(x, y) && img.dark(x, y - 1) ? 2u : 1u);
        // Nothing beyond the line's ends.
        const auto [x_out, y_out] = plotter_pixel_of(35, 20, 300, img.height);
        EXPECT_EQ(img.dark_in_column(x_out), 0u);
    }
}

TEST(PlotterPng, LineweightsWidenLinesOnlyWhenOn) {
    const Drawing d =
        plotter_drawing_with_line(Space::paper("Layout1"), {10, 100}, {100, 100}, true, 50);
    const json base = {{"paper", "A4"}, {"landscape", false}};
    json on = base;
    on["lineweights"] = true;
    json off = base;
    off["lineweights"] = false;
    const PlotterImage wide = plotter_decode(plotter::png(d, Space::paper("Layout1"), on));
    const PlotterImage thin = plotter_decode(plotter::png(d, Space::paper("Layout1"), off));
    // Column at 50 mm, well inside the line from 10 to 100 mm, so its round or square ends cannot
    // affect the count.
    const auto [x, y] = plotter_pixel_of(50, 100, 300, 3508);
    (void)y;
    // 0.5 mm at 300 dpi is about 5.9 pixels.
    EXPECT_GE(wide.dark_in_column(x), 5u);
    // The upper bound leaves room for partly covered rows at both edges of the stroke.
    EXPECT_LE(wide.dark_in_column(x), 7u);
    EXPECT_GE(thin.dark_in_column(x), 1u);
    // A thin line can straddle two rows, so two dark pixels are accepted.
    EXPECT_LE(thin.dark_in_column(x), 2u);
}

TEST(PlotterPng, ModelSpaceIsCentredOrPlacedAtTheOffset) {
    // A horizontal line fitted across the printable area of A4 landscape.
    const Drawing d = plotter_drawing_with_line(Space::model(), {0, 0}, {100, 0});
    const PlotterImage centred = plotter_decode(
        plotter::png(d, Space::model(), {{"resolution", 100}, {"lineweights", false}}));
    ASSERT_EQ(centred.width, 1169u);
    ASSERT_EQ(centred.height, 827u);
    // The line has no height, so centring puts it on the sheet's middle. With 827 rows that is
    // near row 413, and the row above is accepted too.
    const std::uint32_t mid_y = centred.height / 2;
    EXPECT_TRUE(centred.dark(centred.width / 2, mid_y) ||
                centred.dark(centred.width / 2, mid_y - 1));
    // Inside the 6.35 mm margins on both ends, nothing outside them.
    EXPECT_GE(centred.dark_in_column(plotter_pixel_of(10, 0, 100, 827)[0]), 1u);
    // At 100 dpi the 6.35 mm margin ends near column 25. The probe at 10 mm is column 39, inside
    // the printable area, and the one at 5 mm is column 19, in the margin.
    EXPECT_EQ(centred.dark_in_column(plotter_pixel_of(5, 0, 100, 827)[0]), 0u);

    // Not centred, at scale 1 and an offset of 20 mm by 30 mm from the
    // printable area's corner: the line starts at (26.35, 36.35) mm.
    const PlotterImage placed = plotter_decode(plotter::png(d, Space::model(),
                                                            {{"resolution", 100},
                                                             {"lineweights", false},
                                                             {"center", false},
                                                             {"fit", false},
                                                             {"offset", {20, 30}}}));
    // The middle of the 100 mm line. The sheet is really 826.8 pixels high but the image has 827
    // rows, so one row on either side is accepted.
    const auto [x, y] = plotter_pixel_of(26.35 + 50, 36.35, 100, placed.height);
    EXPECT_TRUE(placed.dark(x, y) || placed.dark(x, y - 1) || placed.dark(x, y + 1));
    // One millimetre past the right end at 126.35 mm, about four pixels, which also shows that the
    // line was not stretched to fit.
    EXPECT_EQ(placed.dark_in_column(plotter_pixel_of(26.35 + 101, 0, 100, 827)[0]), 0u);
    // A little over 2 mm before the line's start.
    EXPECT_EQ(placed.dark_in_column(plotter_pixel_of(24, 0, 100, 827)[0]), 0u);
}

TEST(PlotterPng, PageSetupErrorsPassThrough) {
    const Drawing d = Drawing::new_metric();
    auto no_layout = plotter::png(d, Space::paper("Nope"), json::object());
    ASSERT_FALSE(no_layout);
    EXPECT_EQ(no_layout.error().display(), "no layout `Nope`");
    // An unknown paper name is an error, unlike a resolution of the wrong type, which falls back
    // to a default.
    auto no_paper = plotter::png(d, Space::model(), {{"paper", "Z9"}});
    ASSERT_FALSE(no_paper);
    EXPECT_EQ(no_paper.error().display(), "unknown paper size `Z9`");
    auto svg_no_layout = plotter::svg(d, Space::paper("Nope"), json::object());
    ASSERT_FALSE(svg_no_layout);
    EXPECT_EQ(svg_no_layout.error().display(), "no layout `Nope`");
}

TEST(PlotterSvg, LayoutIsTheWholeSheetInPaperUnits) {
    const Drawing d = plotter_drawing_with_line(Space::paper("Layout1"), {1, 1}, {2, 1}, false);
    auto doc =
        plotter::svg(d, Space::paper("LAYOUT1"), {{"paper", "ANSI A"}, {"landscape", false}});
    ASSERT_TRUE(doc) << doc.error().display();
    // An imperial drawing has inches as paper units, so the ANSI A sheet is 8.5 by 11 and not its
    // size in millimetres.
    EXPECT_NE(doc->find("viewBox=\"0 0 8.500000 11.000000\""), std::string::npos) << *doc;
    // Paper point (1, 1) of an 11 inch high sheet is at SVG (1, 10).
    EXPECT_NE(doc->find("points=\"1.000000,10.000000 2.000000,10.000000 \""), std::string::npos)
        << *doc;
}

TEST(PlotterSvg, ModelSpaceKeepsDrawingCoordinates) {
    const Drawing d = plotter_drawing_with_line(Space::model(), {0, 0}, {100, 0});
    // The window is two opposite corners, and its size becomes the viewBox unchanged: 200 by 100.
    // The scale of 3 has no effect on the coordinates.
    auto framed =
        plotter::svg(d, Space::model(), {{"window", {{0, -50}, {200, 50}}}, {"scale", 3}});
    ASSERT_TRUE(framed) << framed.error().display();
    EXPECT_NE(framed->find("viewBox=\"0 0 200.000000 100.000000\""), std::string::npos);
    // The y value is measured down from the window's top edge: 50 - 0 = 50.
    EXPECT_NE(framed->find("points=\"0.000000,50.000000 100.000000,50.000000 \""),
              std::string::npos)
        << *framed;
    // Without a window: the line's bounds with the export's 2 % margin.
    auto bounds = plotter::svg(d, Space::model(), json::object());
    ASSERT_TRUE(bounds);
    // The larger side is 100, so the margin is 2 on every side and (0, 0) moves to (2, 2).
    EXPECT_NE(bounds->find("points=\"2.000000,2.000000 102.000000,2.000000 \""), std::string::npos)
        << *bounds;
}

TEST(PlotterPlot, OutputKindChoosesTheWriter) {
    const Drawing d = plotter_drawing_with_line(Space::model(), {0, 0}, {100, 0});
    struct Case {
        json options;
        std::string head;
    };
    // Each kind is recognised by how its format begins. The hex escape in the PNG signature ends
    // before the P, which is not a hex digit.
    const std::vector<Case> cases = {
        {{{"output", "PNG"}, {"resolution", 50}}, "\x89PNG"},
        {{{"output", 5}}, "%PDF"},
        {json::object(), "%PDF"},
        {{{"output", "svg"}}, "<svg"},
        {{{"output", "svg"}, {"center", true}, {"offset", {5, 5}}}, "<svg"},
    };
    for (const Case& c : cases) {
        auto r = plotter::plot(d, Space::model(), c.options);
        ASSERT_TRUE(r) << c.options.dump() << ": " << r.error().display();
        EXPECT_EQ(r->substr(0, c.head.size()), c.head) << c.options.dump();
    }
    auto tiff = plotter::plot(d, Space::model(), {{"output", "tiff"}});
    ASSERT_FALSE(tiff);
    EXPECT_EQ(tiff.error(), IoError::unsupported("tiff"));
    auto uncentred = plotter::plot(d, Space::model(), {{"output", "svg"}, {"center", false}});
    ASSERT_FALSE(uncentred);
    EXPECT_EQ(
        uncentred.error().display(),
        "model-space plot offsets are not supported for SVG; choose PDF/PNG or center the plot");
    // The same options that were just refused for model space are accepted for a layout.
    auto layout_svg =
        plotter::plot(d, Space::paper("Layout1"), {{"output", "svg"}, {"center", false}});
    ASSERT_TRUE(layout_svg) << layout_svg.error().display();
}

TEST(PlotterPlot, OffsetCheckComesBeforeAnythingElse) {
    const Drawing d = Drawing::new_metric();
    // Every request here also names a missing layout, and "tiff" is an unsupported kind as well.
    // The offset with three numbers must still be the error reported, whichever output is asked
    // for.
    for (const char* output : {"pdf", "png", "svg", "tiff"}) {
        auto r = plotter::plot(d, Space::paper("Nope"),
                               {{"output", output}, {"offset", {1, 2, 3}}, {"center", false}});
        ASSERT_FALSE(r) << output;
        EXPECT_EQ(r.error().display(),
                  "plot offset must contain exactly two finite values from -100000 to 100000 mm");
    }
}

TEST(PlotterPlot, LayoutMarginsApplyToThisPlotOnly) {
    // A line fitted across the printable width of an A4 portrait sheet: it
    // reaches into the 6.35 mm page-setup margins' band at 8 mm only when the
    // plot's 10 mm margins are not used.
    const Drawing d = plotter_drawing_with_line(Space::paper("Layout1"), {0, 50}, {100, 50});
    const json base = {{"output", "png"},    {"resolution", 100}, {"paper", "A4"},
                       {"landscape", false}, {"fit", true},       {"lineweights", false}};
    // Reports whether the fitted line darkens the column 8 mm from the left edge. With 6.35 mm
    // margins the line starts before that column, with 10 mm margins after it. A null argument
    // leaves the key out altogether.
    const auto reaches_8mm = [&](const json& margins) {
        json options = base;
        if (!margins.is_null()) options["margins"] = margins;
        const PlotterImage img = plotter_decode(plotter::plot(d, Space::paper("LAYOUT1"), options));
        // The width check keeps an image that failed to decode from being indexed.
        return img.width > 0 && img.dark_in_column(plotter_pixel_of(8, 0, 100, img.height)[0]) > 0;
    };
    EXPECT_TRUE(reaches_8mm(nullptr));
    EXPECT_FALSE(reaches_8mm({10, 10, 10, 10}));
    // Margins that are too few or out of range are ignored as a whole, so the layout's own 6.35 mm
    // apply again.
    EXPECT_TRUE(reaches_8mm({10, 10, 10}));
    EXPECT_TRUE(reaches_8mm({-1, 10, 10, 10}));
    // Plotting with 10 mm margins must leave the layout's stored page setup as it was.
    const auto* layout = d.layout("Layout1");
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->page.marginsMm, (std::array<double, 4>{6.35, 6.35, 6.35, 6.35}));

    // Supplying margins must not change the error for a layout that does not exist.
    auto missing =
        plotter::plot(d, Space::paper("Nope"), {{"output", "png"}, {"margins", {10, 10, 10, 10}}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().display(), "no layout `Nope`");
}

} // namespace
