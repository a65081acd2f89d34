/*
 * Moves images between memory and PNG through libpng's simplified API and judges a rendered image
 * against expected pixels. Both matchers end in compare, which asks a callback how far each pixel
 * may stray: the golden check answers with one constant, the curve check with a value looked up in
 * a mask made by near_ink. The golden check also keeps state on disk between runs, as it writes
 * the actual image on a mismatch and deletes it once the comparison passes.
 */
#include "png_golden.hpp"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <vector>

#include "test_data_dir.hpp"

namespace zendral_render::golden {

// The order of calls matters: the version must be set before the read begins, beginning fills in
// the width and height, and the format chosen after that tells libpng what to convert to when the
// read finishes.
std::optional<Image> decode_png(std::span<const std::uint8_t> bytes) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return std::nullopt;
    png.format = PNG_FORMAT_RGBA;
    Image img;
    img.width = png.width;
    img.height = png.height;
    // PNG_IMAGE_SIZE depends on the format, so it is taken after the format is set: a 3 by 2 image
    // needs 3 * 2 * 4 = 24 bytes.
    img.rgba.resize(PNG_IMAGE_SIZE(png));
    // A row stride of 0 means tightly packed rows, the layout pixel() relies on. No background is
    // needed because alpha is kept.
    if (!png_image_finish_read(&png, nullptr, img.rgba.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return img;
}

std::optional<Image> read_png(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Stream buffer iterators copy raw bytes without skipping whitespace, and the extra
    // parentheses stop the line from being parsed as a function declaration. An empty file gives
    // an empty vector, which decode_png turns into none.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    return decode_png(bytes);
}

// The image must hold width * height * 4 bytes, since libpng takes the buffer's length from the
// two sizes. The first 0 asks for no conversion to 8 bits, the second for packed rows.
bool write_png(const std::filesystem::path& path, const Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), 0, nullptr) != 0;
}

// Rows are packed from the top, four bytes a pixel: in an image 300 wide, x = 2, y = 1 starts at
// (300 + 2) * 4 = 1208. The indices are not checked, so x and y must lie inside the image.
std::array<std::uint8_t, 4> pixel(const Image& image, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * image.width + x) * 4;
    return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]};
}

std::filesystem::path golden_dir() {
    return zendral_test::data_dir() / "golden";
}

namespace {

std::string rgba_text(const std::array<std::uint8_t, 4>& p) {
    std::ostringstream s;
    // Without the casts the stream would print each byte as a character.
    s << "(" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]) << ", " << int(p[3]) << ")";
    return s.str();
}

} // namespace

namespace {

// Whether each pixel of `actual` differs from `expected` in each channel by
// no more than `allowed` gives it, but for `spare` pixels; the reason in
// `why` when not.
bool compare(const Image& actual, const Image& expected,
             const std::function<int(std::uint32_t, std::uint32_t)>& allowed, std::size_t spare,
             std::ostringstream& why) {
    // Sizes are settled first because the loops read both images at the same x and y.
    if (expected.width != actual.width || expected.height != actual.height) {
        why << "size " << actual.width << " x " << actual.height << ", expected " << expected.width
            << " x " << expected.height;
        return false;
    }
    std::size_t differing = 0;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> first;
    for (std::uint32_t y = 0; y < actual.height; ++y) {
        for (std::uint32_t x = 0; x < actual.width; ++x) {
            const auto a = pixel(actual, x, y);
            const auto e = pixel(expected, x, y);
            const int limit = allowed(x, y);
            bool off = false;
            // A pixel counts once however many of its channels are off, alpha included. With a
            // limit of 2, 100 against 102 passes and 100 against 103 does not.
            for (int c = 0; c < 4; ++c) off = off || std::abs(a[c] - e[c]) > limit;
            if (!off) continue;
            ++differing;
            if (!first) first.emplace(x, y);
        }
    }
    // Past this line at least one pixel differs, even with spare at 0, so first has a value to
    // dereference.
    if (differing <= spare) return true;
    const auto [x, y] = *first;
    why << differing << " pixels differ by more than allowed (" << spare << " may); first at (" << x
        << ", " << y << "), by more than " << allowed(x, y) << ": "
        << rgba_text(pixel(actual, x, y)) << ", expected " << rgba_text(pixel(expected, x, y));
    return false;
}

} // namespace

::testing::AssertionResult matches_golden(const Image& actual, const std::string& name,
                                          Tolerance tolerance) {
    const std::filesystem::path expected_path = golden_dir() / (name + ".png");
    const std::filesystem::path actual_path = golden_dir() / (name + ".actual.png");

    // The environment variable is read only when the expected file is missing, so setting it never
    // overwrites an existing golden image; that file has to be deleted first.
    if (!std::filesystem::exists(expected_path)) {
        const char* update = std::getenv("ZENDRAL_UPDATE_GOLDEN");
        if (update && std::string(update) == "1") {
            if (!write_png(expected_path, actual))
                return ::testing::AssertionFailure() << "cannot write " << expected_path;
            return ::testing::AssertionSuccess() << "wrote new golden image " << expected_path;
        }
        write_png(actual_path, actual);
        return ::testing::AssertionFailure()
               << "no golden image " << expected_path << " (actual image written to " << actual_path
               << "; set ZENDRAL_UPDATE_GOLDEN=1 to accept it)";
    }

    const std::optional<Image> expected = read_png(expected_path);
    if (!expected) return ::testing::AssertionFailure() << "cannot read " << expected_path;

    std::ostringstream why;
    if (compare(
            actual, *expected, [&](std::uint32_t, std::uint32_t) { return tolerance.channel; },
            tolerance.pixels, why)) {
        // Clears the image left by an earlier failing run; nothing happens when there is none.
        std::filesystem::remove(actual_path);
        return ::testing::AssertionSuccess();
    }
    const bool wrote = write_png(actual_path, actual);
    return ::testing::AssertionFailure()
           << name << ": " << why.str()
           << (wrote ? "; actual image written to " : "; could not write the actual image to ")
           << actual_path;
}

std::vector<bool> near_ink(const Image& curves, zendral_color::Rgb background) {
    const std::uint32_t w = curves.width, h = curves.height;
    std::vector<bool> out(std::size_t{w} * h, false);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const auto p = pixel(curves, x, y);
            // Alpha is ignored here. Marks go to a separate mask, so a marked neighbour does not
            // spread further: one painted pixel marks nine inside the image and four in a corner.
            if (p[0] == background.r && p[1] == background.g && p[2] == background.b) continue;
            // The test for 0 avoids unsigned wrap-around at the top and left edges, and min stops
            // at the last row and column.
            for (std::uint32_t ny = y == 0 ? 0 : y - 1; ny <= std::min(h - 1, y + 1); ++ny)
                for (std::uint32_t nx = x == 0 ? 0 : x - 1; nx <= std::min(w - 1, x + 1); ++nx)
                    out[std::size_t{ny} * w + nx] = true;
        }
    }
    return out;
}

::testing::AssertionResult matches_near_curves(const Image& actual, const Image& reference,
                                               const std::vector<bool>& curves, int levels) {
    // The callback indexes the mask by actual's width, so the sizes must agree before it runs;
    // compare checks the reference's size itself.
    if (curves.size() != std::size_t{actual.width} * actual.height)
        return ::testing::AssertionFailure() << "the curves' mask is not the image's size";
    std::ostringstream why;
    const auto allowed = [&](std::uint32_t x, std::uint32_t y) {
        return curves[std::size_t{y} * actual.width + x] ? levels : 0;
    };
    if (compare(actual, reference, allowed, 0, why)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << why.str();
}

} // namespace zendral_render::golden
