#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

#include "png_golden.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_render/raster.hpp"

namespace zendral_render::raster {
namespace {

using golden::add;
using zendral_color::Rgb;

// Strokes of every kind on the dark background: coloured polylines of three
// lineweights, a foreground zigzag drawn white, a ray, a construction line and
// a row of points, in drawing units of a 48 × 32 window.
DisplayList lines_fixture() {
    DisplayList l;
    add(l, kPolyline, {{2, 2}, {46, 2}}, {255, 0, 0}).width = 0.0f;
    add(l, kPolyline, {{2, 5}, {46, 5}}, {0, 255, 0}).width = 0.5f;
    add(l, kPolyline, {{2, 9}, {46, 9}}, {0, 128, 255}).width = 1.0f;
    add(l, kPolyline, {{4, 14}, {12, 26}, {20, 14}, {28, 26}, {36, 14}}, {0, 0, 0}).fg = true;
    add(l, kRay, {{30, 20}, Vec2{1, 1}.unit()}, {255, 255, 0});
    add(l, kXLine, {{24, 16}, Vec2{-1, 3}.unit()}, {255, 0, 255});
    for (int i = 0; i < 6; ++i) add(l, kPoint, {{6.0 + 3 * i, 29.5}}, {255, 160, 0});
    return l;
}

// Fills on white: two translucent squares overlapping as separate primitives,
// one primitive of two overlapping triangles, black foreground triangles, and
// a red-coloured mask that hides a bundle of lines behind it.
DisplayList fills_fixture() {
    DisplayList l;
    add(l, kTris, {{2, 2}, {20, 2}, {20, 20}, {2, 2}, {20, 20}, {2, 20}}, {255, 0, 0})
        .transparency = 50;
    add(l, kTris, {{12, 12}, {30, 12}, {30, 30}, {12, 12}, {30, 30}, {12, 30}}, {0, 0, 255})
        .transparency = 50;
    add(l, kTris, {{34, 2}, {46, 2}, {40, 14}, {34, 6}, {46, 6}, {40, 18}}, {0, 160, 0})
        .transparency = 30;
    add(l, kTris, {{34, 20}, {46, 20}, {40, 30}}, {10, 10, 10}).fg = true;
    for (int i = 0; i < 5; ++i)
        add(l, kPolyline, {{2, 23.0 + 2 * i}, {30, 23.0 + 2 * i}}, {0, 0, 0}).fg = true;
    add(l, kMask, {{6, 22}, {16, 22}, {16, 32}, {6, 22}, {16, 32}, {6, 32}}, {255, 0, 0})
        .transparency = 60;
    return l;
}

View view_48x32() {
    return View::of_window({{0, 0}, {48, 32}}, 96, 64);
}

TEST(RasterGolden, StrokesOnTheDarkBackground) {
    const std::optional<Image> img =
        render(lines_fixture(), view_48x32(), {1.0f, 4.0f, {33, 40, 48}, true});
    ASSERT_TRUE(img);
    EXPECT_TRUE(golden::matches_golden(*img, "raster_lines"));
}

TEST(RasterGolden, FillsMasksAndTransparencyOnWhite) {
    const std::optional<Image> img =
        render(fills_fixture(), view_48x32(), {1.0f, 0.0f, {255, 255, 255}, true});
    ASSERT_TRUE(img);
    EXPECT_TRUE(golden::matches_golden(*img, "raster_fills"));
}

TEST(RasterGolden, WithoutAntiAliasingThePixelsAreHard) {
    const std::optional<Image> img =
        render(lines_fixture(), view_48x32(), {1.0f, 4.0f, {33, 40, 48}, false});
    ASSERT_TRUE(img);
    EXPECT_TRUE(golden::matches_golden(*img, "raster_lines_aliased"));
}

// The harness itself: a changed image must fail and leave the actual file
// beside the expected one; a golden file that is missing must fail.
TEST(RasterGolden, HarnessReportsAndKeepsAMismatch) {
    std::optional<Image> img =
        render(fills_fixture(), view_48x32(), {1.0f, 0.0f, {255, 255, 255}, true});
    ASSERT_TRUE(img);
    // A 4 × 4 block inverted: 16 pixels, more than the allowance.
    for (std::uint32_t y = 40; y < 44; ++y)
        for (std::uint32_t x = 80; x < 84; ++x)
            for (int c = 0; c < 3; ++c) {
                std::uint8_t& v = img->rgba[(std::size_t{y} * img->width + x) * 4 + c];
                v = static_cast<std::uint8_t>(255 - v);
            }
    const std::filesystem::path actual = golden::golden_dir() / "raster_fills.actual.png";
    const ::testing::AssertionResult r = golden::matches_golden(*img, "raster_fills");
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("raster_fills.actual.png"), std::string::npos)
        << r.message();
    EXPECT_NE(std::string(r.message()).find("16 pixels differ"), std::string::npos) << r.message();
    const std::optional<Image> written = golden::read_png(actual);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->rgba, img->rgba);
    std::filesystem::remove(actual);

    // Small differences within the tolerance pass.
    std::optional<Image> near =
        render(fills_fixture(), view_48x32(), {1.0f, 0.0f, {255, 255, 255}, true});
    ASSERT_TRUE(near);
    for (std::size_t i = 0; i < near->rgba.size(); i += 4)
        near->rgba[i] =
            static_cast<std::uint8_t>(near->rgba[i] > 127 ? near->rgba[i] - 2 : near->rgba[i] + 2);
    EXPECT_TRUE(golden::matches_golden(*near, "raster_fills"));
}

TEST(RasterGolden, HarnessFailsWhenTheExpectedImageIsMissing) {
    const char* update = std::getenv("ZENDRAL_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") GTEST_SKIP() << "would write the missing file";
    const Image img{2, 2, std::vector<std::uint8_t>(16, 255)};
    const ::testing::AssertionResult r = golden::matches_golden(img, "no_such_image");
    EXPECT_FALSE(r);
    EXPECT_FALSE(std::filesystem::exists(golden::golden_dir() / "no_such_image.png"));
    std::filesystem::remove(golden::golden_dir() / "no_such_image.actual.png");
}

} // namespace
} // namespace zendral_render::raster
