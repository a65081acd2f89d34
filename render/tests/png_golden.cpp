#include "png_golden.hpp"

#include <png.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "test_data_dir.hpp"

namespace zendral_render::golden {

std::optional<Image> decode_png(std::span<const std::uint8_t> bytes) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return std::nullopt;
    png.format = PNG_FORMAT_RGBA;
    Image img;
    img.width = png.width;
    img.height = png.height;
    img.rgba.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, img.rgba.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return img;
}

std::optional<Image> read_png(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    return decode_png(bytes);
}

bool write_png(const std::filesystem::path& path, const Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), 0, nullptr) != 0;
}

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
    s << "(" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]) << ", " << int(p[3]) << ")";
    return s.str();
}

} // namespace

::testing::AssertionResult matches_golden(const Image& actual, const std::string& name,
                                          Tolerance tolerance) {
    const std::filesystem::path expected_path = golden_dir() / (name + ".png");
    const std::filesystem::path actual_path = golden_dir() / (name + ".actual.png");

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
    if (expected->width != actual.width || expected->height != actual.height) {
        why << "size " << actual.width << " x " << actual.height << ", expected " << expected->width
            << " x " << expected->height;
    } else {
        std::size_t differing = 0;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> first;
        for (std::uint32_t y = 0; y < actual.height; ++y) {
            for (std::uint32_t x = 0; x < actual.width; ++x) {
                const auto a = pixel(actual, x, y);
                const auto e = pixel(*expected, x, y);
                bool off = false;
                for (int c = 0; c < 4; ++c) off = off || std::abs(a[c] - e[c]) > tolerance.channel;
                if (!off) continue;
                ++differing;
                if (!first) first.emplace(x, y);
            }
        }
        if (differing <= tolerance.pixels) {
            std::filesystem::remove(actual_path);
            return ::testing::AssertionSuccess();
        }
        const auto [x, y] = *first;
        why << differing << " pixels differ by more than " << tolerance.channel
            << " (allowed: " << tolerance.pixels << "); first at (" << x << ", " << y
            << "): " << rgba_text(pixel(actual, x, y)) << ", expected "
            << rgba_text(pixel(*expected, x, y));
    }
    const bool wrote = write_png(actual_path, actual);
    return ::testing::AssertionFailure()
           << name << ": " << why.str()
           << (wrote ? "; actual image written to " : "; could not write the actual image to ")
           << actual_path;
}

} // namespace zendral_render::golden
