/*
 * Turns PNG bytes into RGBA pixels for the window's icon. The embedded bytes go through
 * window_icon to the decoder, which reads the header, checks the size, then fills the pixels. A
 * decoding error ends as one warning and an empty result, so a bad icon does not stop the start.
 */
#include "zendral_app/app_icon.hpp"

#include <png.h>

#include <cstddef>
#include <memory>

#include "zendral_base/log.hpp"

namespace zendral {

// Generated at build time from assets/app_icon.png.
extern const unsigned char kAppIconPng[];
// Passed along separately because the array's bound is unknown here, so sizeof cannot give it.
extern const std::size_t kAppIconPngSize;

namespace {

// Larger images are refused before any pixel memory is taken.
constexpr png_uint_32 kMaxSide = 4096;

} // namespace

std::span<const std::uint8_t> embedded_icon_png() {
    return {kAppIconPng, kAppIconPngSize};
}

zendral_base::Result<IconImage, std::string> decode_png_rgba(std::span<const std::uint8_t> png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // The image holds the decoder's state until it is freed, also on failure.
    const auto free_image = [](png_image* i) { png_image_free(i); };
    std::unique_ptr<png_image, decltype(free_image)> guard(&image, free_image);
    if (png.empty()) return zendral_base::fail(std::string("no image data"));
    if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0)
        return zendral_base::fail(std::string(image.message));
    // The header alone has been read so far; at the limit, 4096 × 4096 pixels take 64 MiB.
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide ||
        image.height > kMaxSide) {
        return zendral_base::fail("image of " + std::to_string(image.width) + " × " +
                                  std::to_string(image.height) + " pixels is not an icon");
    }
    // Must precede PNG_IMAGE_SIZE, which counts bytes by this format: 256 × 256 pixels at four
    // bytes give 262144.
    image.format = PNG_FORMAT_RGBA;
    IconImage out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    // Row stride 0 means rows packed without padding, matching the buffer's size.
    if (png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) == 0)
        return zendral_base::fail(std::string(image.message));
    return out;
}

std::optional<IconImage> window_icon(std::span<const std::uint8_t> png,
                                     const std::function<void(const std::string&)>& warn) {
    auto decoded = decode_png_rgba(png);
    if (decoded) return std::move(*decoded);
    const std::string message = "app icon: " + decoded.error();
    // A given callback replaces the log entry.
    if (warn)
        warn(message);
    else
        zendral_base::log::warn("zendral", message);
    return std::nullopt;
}

} // namespace zendral
