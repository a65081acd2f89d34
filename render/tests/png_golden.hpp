// PNG files for the rendering tests: decoding, writing, and comparing a
// rendered image with an expected PNG in tests/data/golden/.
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
#include <optional>
#include <span>
#include <string>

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

} // namespace zendral_render::golden
