// The multiline-text layout, mostly in the stroke font at height 6 where one
// grid unit is one drawing unit: "L" is 4 wide and advances 5.6, a word of n
// letters "L" is 5.6 n - 1.6 wide, a blank between words is 5.6 and the line
// pitch at spacing 1 is 10.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "zendral_fonts/mtext.hpp"

namespace zendral_fonts {
namespace {

using mtext::layout_mtext_with;

MTextParams params6(double width = 0.0, std::uint8_t attach = 1) {
    MTextParams p;
    p.height = 6.0;
    p.width = width;
    p.attach = attach;
    return p;
}

TEST(MTextSimple, SimpleLineText) {
    MTextLayout out = layout_mtext_with("  LL  L  ", params6());
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(out.lines[0], "LL L");
}

} // namespace
} // namespace zendral_fonts
