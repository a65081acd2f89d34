/*
 * Checks how plot options given as JSON turn into an output kind, page margins, a resolution and
 * an image size, without drawing anything. Most tests run a table of inputs through one function
 * and print the offending options when a row fails. Two kinds of bad input are kept apart: values
 * of the wrong type fall back to a default, while an unknown output name or an unusable sheet
 * comes back as an error.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zendral_io/plotter.hpp"

namespace {

using namespace zendral_io;
using namespace zendral_io::plotter;
using nlohmann::json;
using zendral_model::Space;

const std::string kPlotterSvgRefusal =
    "model-space plot offsets are not supported for SVG; choose PDF/PNG or center the plot";

TEST(PlotterRoute, OutputKindIsChosenByItsAsciiLowerCasedName) {
    struct Case {
        json options;
        PlotOutput want;
    };
    // Only a string under "output" picks a kind. A number, a null or a missing key falls back to
    // PDF instead of failing.
    const std::vector<Case> cases = {
        {json::object(), PlotOutput::pdf},
        {{{"output", "PNG"}}, PlotOutput::png},
        {{{"output", "Svg"}}, PlotOutput::svg},
        {{{"output", "pdf"}}, PlotOutput::pdf},
        {{{"output", 5}}, PlotOutput::pdf},
        {{{"output", nullptr}}, PlotOutput::pdf},
        {json::array({"png"}), PlotOutput::pdf}, // not an object: the PDF entry takes it
        {nullptr, PlotOutput::pdf},
    };
    for (const Case& c : cases) {
        auto r = route(Space::paper("Layout1"), c.options);
        ASSERT_TRUE(r) << c.options.dump() << ": " << r.error().display();
        EXPECT_EQ(*r, c.want) << c.options.dump();
    }
}

TEST(PlotterRoute, UnknownOutputIsUnsupportedWithTheLoweredName) {
    struct Case {
        std::string output;
        std::string shown;
    };
    // The error shows the name after lowering, so "TIFF" is reported as `tiff`. An empty string is
    // still a string, so it is refused and does not fall back to PDF.
    const std::vector<Case> cases = {
        {"TIFF", "unsupported file type `tiff`"},
        {"", "unsupported file type ``"},
        {" png", "unsupported file type ` png`"},             // no trimming
        {"\xc3\x89PS", "unsupported file type `\xc3\x89ps`"}, // only ASCII letters lowered
    };
    for (const Case& c : cases) {
        auto r = route(Space::model(), {{"output", c.output}});
        ASSERT_FALSE(r) << c.output;
        EXPECT_EQ(r.error().display(), c.shown);
        // The text alone would also match a plain message error, so the held alternative is
        // checked too.
        EXPECT_TRUE(std::holds_alternative<IoError::Unsupported>(r.error().v));
    }
}

TEST(PlotterRoute, SvgOfModelSpaceRefusesAnUncentredPlotOnly) {
    auto refused = route(Space::model(), {{"output", "SVG"}, {"center", false}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), IoError::message(kPlotterSvgRefusal));

    // Only a boolean false under "center" triggers the refusal. The string "false" counts as not
    // set.
    const std::vector<json> written = {
        {{"output", "svg"}, {"center", true}},
        {{"output", "svg"}, {"offset", {5, 5}}}, // center absent: the offset is ignored
        {{"output", "svg"}, {"center", "false"}},
    };
    for (const json& o : written) {
        auto r = route(Space::model(), o);
        ASSERT_TRUE(r) << o.dump();
        EXPECT_EQ(*r, PlotOutput::svg);
    }
    auto layout = route(Space::paper("Layout1"), {{"output", "svg"}, {"center", false}});
    ASSERT_TRUE(layout);
    EXPECT_EQ(*layout, PlotOutput::svg);
    // Other outputs keep their offset placement.
    auto png_route = route(Space::model(), {{"output", "png"}, {"center", false}});
    ASSERT_TRUE(png_route);
    EXPECT_EQ(*png_route, PlotOutput::png);
}

TEST(PlotterOptions, MarginsNeedExactlyFourNumbersInRange) {
    using M = std::optional<std::array<double, 4>>;
    struct Case {
        json margins;
        M want;
    };
    // Elements that are not numbers are skipped, and exactly four numbers must remain among the
    // first five. So 10, "x", 10, 10, 10 passes, while five tens do not. Both ends of the range 0
    // to 1000 are allowed.
    const std::vector<Case> cases = {
        {{10, 10, 10, 10}, M{{10, 10, 10, 10}}},
        {{10, "x", 10, 10, 10}, M{{10, 10, 10, 10}}},
        {{1, 2, 3, 4, "x", 6}, M{{1, 2, 3, 4}}}, // only five elements are looked at
        {{0, 1000, 0.5, -0.0}, M{{0, 1000, 0.5, 0}}},
        {{10, 10, 10}, std::nullopt},
        {{-1, 10, 10, 10}, std::nullopt},
        {{10, 10, 10, 1000.5}, std::nullopt},
        {{10, 10, 10, 10, 10}, std::nullopt},
        {"10,10,10,10", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(margins_option({{"margins", c.margins}}), c.want) << c.margins.dump();
    }
    EXPECT_EQ(margins_option(json::object()), std::nullopt);
    EXPECT_EQ(margins_option(json::array({1, 2, 3, 4})), std::nullopt);
    // Negative zero compares equal to zero, so the table above cannot tell them apart. The sign
    // bit shows that -0.0 was turned into 0.
    EXPECT_FALSE(std::signbit((*margins_option({{"margins", {-0.0, 1, 1, 1}}}))[0]));
}

TEST(PlotterOptions, ResolutionFallsBackAndIsKeptInRange) {
    struct Case {
        json options;
        double want;
    };
    // Numbers are clamped to 50 through 2400, and anything else gives 300. The largest unsigned
    // 64-bit value must end at 2400; read as a signed number it would be -1 and end at 50.
    const std::vector<Case> cases = {
        {json::object(), 300},
        {{{"resolution", 600}}, 600},
        {{{"resolution", 600.5}}, 600.5},
        {{{"resolution", -3}}, 50},
        {{{"resolution", 10}}, 50},
        {{{"resolution", 10000}}, 2400},
        {{{"resolution", "600"}}, 300},
        {{{"resolution", nullptr}}, 300},
        {{{"resolution", 18446744073709551615u}}, 2400},
        {json::array(), 300},
    };
    for (const Case& c : cases) EXPECT_EQ(resolution_option(c.options), c.want) << c.options.dump();
}

TEST(PlotterOptions, ImageSizeFollowsResolutionAndThePixelLimits) {
    struct Case {
        double w, h, unit_mm, dpi;
        std::uint32_t want_w, want_h;
    };
    // A side in pixels is size * unit_mm / 25.4 * dpi, rounded to nearest: 297 mm at 300 dpi is
    // 3507.87, so 3508. When a limit is exceeded, both sides shrink by the same k: 100 mm gives
    // 1181.1 * 0.27307 = 322.5, so 323.
    const std::vector<Case> cases = {
        {210, 297, 1, 300, 2480, 3508}, // A4 portrait
        {210, 297, 1, 600, 4961, 7016},
        {210, 297, 1, 1200, 5318, 7521},    // area limit: k is about 0.536
        {215.9, 279.4, 1, 300, 2550, 3300}, // ANSI A, metric drawing
        {8.5, 11, 25.4, 300, 2550, 3300},   // ANSI A, imperial drawing
        {5080, 100, 1, 300, 16384, 323},    // side limit: k = 16384 / 60000
        {0.001, 0.001, 1, 50, 1, 1},        // never below one pixel
    };
    for (const Case& c : cases) {
        auto r = raster_size({c.w, c.h}, c.unit_mm, c.dpi);
        ASSERT_TRUE(r) << c.w << " x " << c.h;
        EXPECT_EQ(r->width, c.want_w) << c.w << " x " << c.h << " at " << c.dpi;
        EXPECT_EQ(r->height, c.want_h) << c.w << " x " << c.h << " at " << c.dpi;
        // Rounding the sides to whole pixels can lift the product slightly over the area limit, so
        // the bound leaves some slack.
        EXPECT_LE(double(r->width) * r->height, kMaxImagePixels + 2.0 * kMaxImageSide);
    }
    // The pixels per paper unit follow the reduction: A4 at 300 dpi is unreduced.
    EXPECT_DOUBLE_EQ(raster_size({210, 297}, 1, 300)->pixels_per_unit, 300 / 25.4);
    EXPECT_DOUBLE_EQ(raster_size({5080, 100}, 1, 300)->pixels_per_unit, 16384.0 / 5080.0);
}

TEST(PlotterOptions, SheetWithoutUsableSizeIsRefused) {
    // Every ordered comparison with NaN is false, so a bare "greater than the limit" test would
    // let this width through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto r = raster_size({nan, 297}, 1, 300);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), IoError::message("the sheet is too large to plot as an image"));
}

} // namespace
