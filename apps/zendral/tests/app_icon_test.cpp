// The window icon built into the executable, and what happens with bytes
// the PNG decoder cannot read.
#include "zendral_app/app_icon.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.hpp"

namespace zendral {
namespace {

TEST(AppIcon, TheEmbeddedPngIsTheMarkAt512Pixels) {
    const auto png = embedded_icon_png();
    ASSERT_GT(png.size(), 8u);
    auto icon = decode_png_rgba(png);
    ASSERT_TRUE(icon) << icon.error();
    EXPECT_EQ(icon->width, 512);
    EXPECT_EQ(icon->height, 512);
    ASSERT_EQ(icon->rgba.size(), 512u * 512u * 4u);
    const auto at = [&](int x, int y, int c) { return icon->rgba[(y * 512u + x) * 4u + c]; };
    // The tile's rounded corner leaves the image's corner clear...
    EXPECT_EQ(at(0, 0, 3), 0);
    EXPECT_EQ(at(511, 511, 3), 0);
    // ...its slate fills the space between the bars and the box (straight
    // alpha, red before blue)...
    EXPECT_EQ(at(20, 256, 0), 71);
    EXPECT_EQ(at(20, 256, 1), 85);
    EXPECT_EQ(at(20, 256, 2), 105);
    EXPECT_EQ(at(20, 256, 3), 255);
    // ...and the first bar is white.
    EXPECT_EQ(at(100, 256, 0), 255);
    EXPECT_EQ(at(100, 256, 2), 255);
}

TEST(AppIcon, UnreadableBytesGiveTheWarningAndNoIcon) {
    const auto good = embedded_icon_png();
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<std::uint8_t> garbled(good.begin(), good.end());
    for (std::size_t i = 40; i < garbled.size(); i += 7) garbled[i] ^= 0x5a;
    const Case cases[] = {
        {"empty", {}},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0}},
        {"only the signature", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}},
        {"truncated", truncated},
        {"garbled", garbled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> warnings;
        const auto icon =
            window_icon(c.bytes, [&](const std::string& w) { warnings.push_back(w); });
        EXPECT_FALSE(icon);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].rfind("app icon: ", 0), 0u) << warnings[0];
        EXPECT_GT(warnings[0].size(), std::string("app icon: ").size());
    }
}

TEST(AppIcon, WithoutAWarnHandlerTheWarningGoesToTheLog) {
    auto& log = zendral_test::captured();
    const std::vector<std::uint8_t> junk{1, 2, 3};
    EXPECT_FALSE(window_icon(junk));
    const auto records = log.take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].rfind("WARN zendral: app icon: ", 0), 0u) << records[0];
}

} // namespace
} // namespace zendral
