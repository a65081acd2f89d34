// PNG files for the rendering tests: decoding, writing, and comparing a
// rendered image with an expected PNG in tests/data/golden/, or a picture
// with its reference where only its curves may differ.
//
//   EXPECT_TRUE(matches_golden(*image, "raster_lines"));
//
// A mismatch writes the rendered image beside the expected one as
// "<name>.actual.png" and names it in the failure message. A missing expected
// file fails, unless ZENDRAL_UPDATE_GOLDEN=1 is set, in which case the rendered
// image is written as the new expected file.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zendral_render/display_list.hpp"
#include "zendral_render/raster.hpp"

namespace zendral_render::golden {

using raster::Image;

// Any PNG, converted to straight 8-bit RGBA; none when it cannot be read.
std::optional<Image> decode_png(std::span<const std::uint8_t> bytes);
std::optional<Image> read_png(const std::filesystem::path& path);
bool write_png(const std::filesystem::path& path, const Image& image);

// The pixel at column x, row y as {r, g, b, a}.
std::array<std::uint8_t, 4> pixel(const Image& image, std::uint32_t x, std::uint32_t y);

struct Tolerance {
    int channel = 2;         // largest difference allowed in any channel of a pixel
    std::size_t pixels = 12; // pixels allowed beyond that (anti-aliased edges)
};

std::filesystem::path golden_dir();

::testing::AssertionResult matches_golden(const Image& actual, const std::string& name,
                                          Tolerance tolerance = {});

// Where the curves of a picture lie: the pixels that `curves`, a picture of
// the curves alone on `background`, paints otherwise, and their neighbours.
std::vector<bool> near_ink(const Image& curves, zendral_color::Rgb background);

// A picture against its reference when their curves may be cut into other
// chords: a pixel where a curve lies (`curves`, from near_ink) may differ by
// up to `levels` in each channel, every other pixel not at all.
::testing::AssertionResult matches_near_curves(const Image& actual, const Image& reference,
                                               const std::vector<bool>& curves, int levels);

// Appends a primitive of that kind with the vertices as given (in `tris` for
// the triangle kinds, else in `points`); hand-made lists for raster tests.
inline DPrim& add(DisplayList& list, std::uint8_t kind, std::initializer_list<Vec2> vertices,
                  zendral_color::Rgb rgb = {255, 255, 255}) {
    std::vector<Vec2>& target = kind == kTris || kind == kMask ? list.tris : list.points;
    DPrim d;
    d.kind = kind;
    d.first = static_cast<std::uint32_t>(target.size());
    d.count = static_cast<std::uint32_t>(vertices.size());
    d.rgb = {rgb.r, rgb.g, rgb.b};
    target.insert(target.end(), vertices);
    list.prims.push_back(d);
    return list.prims.back();
}

} // namespace zendral_render::golden
