/*
 * Checks the 256-entry colour table and the search for the nearest entry. Fixed and generated
 * entries are compared with known values, and the search is then run against the same table.
 * Several colours occur more than once, so the rule for ties matters as much as the distance.
 */
#include <gtest/gtest.h>

#include "zendral_color/color.hpp"

namespace {

using zendral_color::build_palette;
using zendral_color::nearest_aci;
using zendral_color::PALETTE;
using zendral_color::palette;
using zendral_color::Rgb;

struct Entry {
    int index;
    Rgb rgb;
};

TEST(Palette, FixedEntriesAndGreys) {
    const Entry cases[] = {
        {0, {0, 0, 0}},         {1, {255, 0, 0}},       {2, {255, 255, 0}},
        {3, {0, 255, 0}},       {4, {0, 255, 255}},     {5, {0, 0, 255}},
        {6, {255, 0, 255}},     {7, {255, 255, 255}},   {8, {128, 128, 128}},
        {9, {192, 192, 192}},   {250, {51, 51, 51}},    {251, {91, 91, 91}},
        {252, {132, 132, 132}}, {253, {173, 173, 173}}, {254, {214, 214, 214}},
        {255, {255, 255, 255}},
    };
    for (const Entry& e : cases) {
        EXPECT_EQ(PALETTE[static_cast<std::uint8_t>(e.index)], e.rgb) << "index " << e.index;
    }
}

// Each block of ten from 10 to 249 is one hue, 15 degrees after the last. Index 245 is in block
// 23, at 345 degrees. Within a block, even offsets get darker and odd ones are the lighter mix of
// the entry before. Fractions are cut off: 255 / 4 = 63.75 gives the 63 of index 20.
TEST(Palette, GeneratedHuesAndShades) {
    const Entry cases[] = {
        {10, {255, 0, 0}},     // hue 0, full brightness
        {11, {255, 127, 127}}, // mixed with white
        {12, {165, 0, 0}},     {13, {165, 82, 82}}, {14, {127, 0, 0}},
        {15, {127, 63, 63}},   {16, {76, 0, 0}},    {17, {76, 38, 38}},
        {18, {38, 0, 0}},      {19, {38, 19, 19}},  {20, {255, 63, 0}},  // hue 15 degrees
        {21, {255, 159, 127}}, {30, {255, 127, 0}}, {60, {191, 255, 0}}, // sector 1
        {150, {0, 127, 255}},                                            // sector 3
        {245, {127, 63, 79}}, // sector 5, mixed with white
        {249, {38, 19, 23}},  // last generated entry
    };
    for (const Entry& e : cases) {
        EXPECT_EQ(PALETTE[static_cast<std::uint8_t>(e.index)], e.rgb) << "index " << e.index;
    }
}

// These repeats are why a search by colour needs a rule for ties.
TEST(Palette, PureHuesRepeatTheFirstSeven) {
    const int repeats[][2] = {{10, 1}, {50, 2}, {90, 3}, {130, 4}, {170, 5}, {210, 6}, {255, 7}};
    for (const auto& r : repeats) {
        EXPECT_EQ(PALETTE[static_cast<std::uint8_t>(r[0])],
                  PALETTE[static_cast<std::uint8_t>(r[1])])
            << r[0] << " vs " << r[1];
    }
}

TEST(Palette, SharedTableIsTheBuiltOne) {
    EXPECT_EQ(palette(), build_palette());
    // Comparing addresses shows that repeated calls return one table and not copies.
    EXPECT_EQ(&palette(), &palette());
}

// On a tie the lower index wins. Black matches entry 0 exactly, yet the answer is 18, whose colour
// is 38,0,0.
TEST(NearestAci, Examples) {
    const struct {
        Rgb rgb;
        int expected;
    } cases[] = {
        {{255, 255, 255}, 7}, // not 255
        {{255, 0, 0}, 1},     // not 10
        {{128, 128, 128}, 8}, {{51, 51, 51}, 250},
        {{255, 128, 0}, 30}, // one unit from (255, 127, 0)
        {{0, 0, 0}, 18},     // entry 0 is never chosen
        {{1, 1, 1}, 18},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nearest_aci(c.rgb), c.expected) << zendral_color::debug_string(c.rgb);
    }
}

TEST(NearestAci, EveryEntryMapsToTheLowestIndexWithItsColour) {
    const auto& p = palette();
    for (int i = 1; i <= 255; ++i) {
        // The scan needs no bound: it stops at i at the latest, where the entry is compared with
        // itself. For i = 10 it stops at 1.
        int first = 1;
        while (p[static_cast<size_t>(first)] != p[static_cast<size_t>(i)]) ++first;
        EXPECT_EQ(nearest_aci(p[static_cast<size_t>(i)]), first) << "index " << i;
    }
}

} // namespace
