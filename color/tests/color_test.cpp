/*
 * Checks colours as plain values: parsing from text, naming, conversion to a colour number,
 * resolving through layer and block, debug text and equality. The parse tests are tables split by
 * notation, and an empty optional in a row means the text must be refused. The naming tests then
 * feed names back into parse, so the two functions have to change together.
 */
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "zendral_color/color.hpp"

#include "color_test_support.hpp"

namespace {

using zendral_color::Color;
using zendral_color::Rgb;

using namespace zendral_color::test;

// An expected value of std::nullopt marks text that parse must reject.
struct ParseCase {
    const char* text;
    std::optional<Color> expected;
};

// Names match in any letter case, and "black" and "white" both give index 7. Bare numbers cover 0
// to 256, where the ends are not indices: 0 means ByBlock and 256 means ByLayer. A single plus and
// leading zeros are allowed at any length, so a long run of zeros before 42 still gives 42, while
// numbers too large for the range are refused and do not wrap.
TEST(ColorParse, NamesAndNumbers) {
    const ParseCase cases[] = {
        {" Red ", idx(1)},
        {"BYLAYER", kByLayer},
        {"byblock", kByBlock},
        {"ByBlock", kByBlock},
        {"yellow", idx(2)},
        {"GREEN", idx(3)},
        {"Cyan", idx(4)},
        {"blue", idx(5)},
        {"magenta", idx(6)},
        {"white", idx(7)},
        {"black", idx(7)},
        {"\u00A0red\u3000", idx(1)}, // Unicode white space is trimmed too
        {"0", kByBlock},
        {"256", kByLayer},
        {"+7", idx(7)},
        {"007", idx(7)},
        {"1", idx(1)},
        {"255", idx(255)},
        {"00000000000000000000042", idx(42)},
        {"257", std::nullopt},
        {"65535", std::nullopt},
        {"-1", std::nullopt},
        {"70000", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"++7", std::nullopt},
        {"7 7", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"purple", std::nullopt},
        {"r\u00E9d", std::nullopt},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(Color::parse(c.text), c.expected) << "text \"" << c.text << "\"";
    }
}

// After the word only 1 to 255 are valid, so "color 0" and "color 256" fail although the bare
// numbers 0 and 256 parse. At least one space must separate the two; a tab does not count.
TEST(ColorParse, ColorWordWithNumber) {
    const ParseCase cases[] = {
        {"color 8", idx(8)},         {"Color 8", idx(8)},
        {"COLOR 8", idx(8)},         {"color    8", idx(8)},
        {"color +8", idx(8)},        {"color  +008 ", idx(8)},
        {"color 255", idx(255)},     {"color 1", idx(1)},
        {"color 0", std::nullopt},   {"color 256", std::nullopt},
        {"color red", std::nullopt}, {"color 1,2,3", std::nullopt}, // no later step is tried
        {"color", std::nullopt},     {"color ", std::nullopt},
        {"color8", std::nullopt},    {"color\t8", std::nullopt},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(Color::parse(c.text), c.expected) << "text \"" << c.text << "\"";
    }
}

// Six characters must remain once the number signs are removed. A plus may stand in the first
// place and counts as one of the six: "#+f8000" is read as 0f8000, which gives 15, 128, 0. A
// minus, or a plus further in, is refused.
TEST(ColorParse, HexColours) {
    const ParseCase cases[] = {
        {"#ff8000", rgb(255, 128, 0)},  {"#FF8000", rgb(255, 128, 0)},
        {"##ff8000", rgb(255, 128, 0)}, {"  #ff8000  ", rgb(255, 128, 0)},
        {"#+f8000", rgb(15, 128, 0)},   {"#000000", rgb(0, 0, 0)},
        {"ff8000", std::nullopt},       {"#ff800", std::nullopt},
        {"#ff80000", std::nullopt},     {"#", std::nullopt},
        {"#ff80g0", std::nullopt},      {"#-f8000", std::nullopt},
        {"#f+8000", std::nullopt},      {"# ff8000", std::nullopt},
        {"#ff\u00E900", std::nullopt}, // six bytes, not ASCII
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(Color::parse(c.text), c.expected) << "text \"" << c.text << "\"";
    }
}

// Exactly three components from 0 to 255 are needed. Spaces around them, a leading plus and
// leading zeros are accepted, but an empty component is not, so a comma at either end fails.
TEST(ColorParse, CommaSeparatedComponents) {
    const ParseCase cases[] = {
        {"255,128,0", rgb(255, 128, 0)}, {"255, 128, 0", rgb(255, 128, 0)},
        {"1 , 2 , 3", rgb(1, 2, 3)},     {"+1,002,3", rgb(1, 2, 3)},
        {"0,0,0", rgb(0, 0, 0)},         {"1,2", std::nullopt},
        {"1,2,3,4", std::nullopt},       {"1,,3", std::nullopt},
        {"1,2,256", std::nullopt},       {"1,2,3,", std::nullopt},
        {",1,2,3", std::nullopt},        {"1,2,-3", std::nullopt},
        {"1,2,x", std::nullopt},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(Color::parse(c.text), c.expected) << "text \"" << c.text << "\"";
    }
}

// Accepts "ff8000", which Color::parse refuses without its number sign. The other rules match:
// "+00001" gives 0, 0, 1, and "0xff80" has six characters but x is not a hexadecimal digit.
TEST(RgbParseHex, NeedsNoNumberSign) {
    EXPECT_EQ(Rgb::parse_hex("ff8000"), (Rgb{255, 128, 0}));
    EXPECT_EQ(Rgb::parse_hex(" #1a2B3c "), (Rgb{0x1a, 0x2b, 0x3c}));
    EXPECT_EQ(Rgb::parse_hex("+00001"), (Rgb{0, 0, 1}));
    EXPECT_EQ(Rgb::parse_hex(""), std::nullopt);
    EXPECT_EQ(Rgb::parse_hex("+"), std::nullopt);
    EXPECT_EQ(Rgb::parse_hex("0xff80"), std::nullopt);
}

// Indices 1 to 7 have names of their own; 0 and 8 upwards are written as "Color" and the number.
// Index 7 is always "White", even though parse also takes "black".
TEST(ColorName, EachVariant) {
    const struct {
        Color color;
        const char* name;
    } cases[] = {
        {kByLayer, "ByLayer"},
        {kByBlock, "ByBlock"},
        {idx(1), "Red"},
        {idx(2), "Yellow"},
        {idx(3), "Green"},
        {idx(4), "Cyan"},
        {idx(5), "Blue"},
        {idx(6), "Magenta"},
        {idx(7), "White"},
        {idx(0), "Color 0"},
        {idx(8), "Color 8"},
        {idx(255), "Color 255"},
        {rgb(255, 128, 0), "255,128,0"},
        {rgb(0, 0, 0), "0,0,0"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.color.name(), c.name);
}

// Text made by name must give back the same variant, not just the same visible colour.
TEST(ColorName, ReadsBackAsTheSameColour) {
    EXPECT_EQ(Color::parse(kByLayer.name()), kByLayer);
    EXPECT_EQ(Color::parse(kByBlock.name()), kByBlock);
    for (int i = 1; i <= 255; ++i) EXPECT_EQ(Color::parse(idx(i).name()), idx(i)) << i;
    // A spread over every component, ends and neighbours included.
    for (int r = 0; r <= 255; r += 15) {
        for (int g = 0; g <= 255; g += 3) {
            // The blue values sit where the number of digits changes (9 and 10, 99 and 100), at
            // the middle of the range and at its ends.
            for (int b : {0, 1, 9, 10, 99, 100, 127, 128, 254, 255}) {
                const Color c = rgb(r, g, b);
                EXPECT_EQ(Color::parse(c.name()), c) << c.name();
            }
        }
    }
    // Index 0 is never produced by parse, and its name does not read back.
    EXPECT_EQ(Color::parse(idx(0).name()), std::nullopt);
}

// ByBlock and index 0 both give 0, so the number alone cannot tell them apart. True colours are
// matched to the palette: 255,128,0 gives 30, whose entry is 255,127,0, and white gives 7 although
// entry 255 has the same colour.
TEST(ColorToAci, DxfColourNumbers) {
    EXPECT_EQ(kByLayer.to_aci(), 256);
    EXPECT_EQ(kByBlock.to_aci(), 0);
    EXPECT_EQ(idx(0).to_aci(), 0);
    EXPECT_EQ(idx(42).to_aci(), 42);
    EXPECT_EQ(idx(255).to_aci(), 255);
    EXPECT_EQ(rgb(255, 255, 255).to_aci(), 7);
    EXPECT_EQ(rgb(255, 128, 0).to_aci(), 30);
}

TEST(ColorResolve, ThroughLayerAndBlockOneLevel) {
    // The expected result whenever the one permitted step ends at another ByLayer or ByBlock.
    const Rgb white{255, 255, 255};
    const struct {
        Color color, layer, block;
        Rgb expected;
    } cases[] = {
        {idx(5), idx(1), idx(2), {0, 0, 255}},
        {idx(0), kByLayer, kByLayer, {0, 0, 0}},
        {rgb(1, 2, 3), idx(1), idx(2), {1, 2, 3}},
        {kByLayer, idx(3), idx(1), {0, 255, 0}},
        {kByLayer, rgb(9, 8, 7), idx(1), {9, 8, 7}},
        {kByLayer, kByBlock, idx(1), white}, // the block colour is not followed from the layer
        {kByLayer, kByLayer, idx(1), white},
        {kByLayer, idx(0), idx(1), {0, 0, 0}},
        {kByBlock, idx(3), rgb(1, 2, 3), {1, 2, 3}},
        {kByBlock, idx(3), idx(8), {128, 128, 128}},
        {kByBlock, idx(3), kByLayer, white}, // the layer colour is not followed from the block
        {kByBlock, idx(3), kByBlock, white},
    };
    // The arguments are layer first, then block. Swapping them would still compile, since both are
    // colours, but rows such as ByLayer with layer 3 and block 1 would give red instead of green.
    for (const auto& c : cases) {
        EXPECT_EQ(c.color.resolve(c.layer, c.block), c.expected)
            << c.color << " layer " << c.layer << " block " << c.block;
    }
}

TEST(ColorDebug, VariantWithPayload) {
    EXPECT_EQ(debug_string(kByLayer), "ByLayer");
    EXPECT_EQ(debug_string(kByBlock), "ByBlock");
    EXPECT_EQ(debug_string(idx(5)), "Index(5)");
    EXPECT_EQ(debug_string(rgb(255, 128, 0)), "True(Rgb(255, 128, 0))");
    EXPECT_EQ(debug_string(Rgb{1, 2, 3}), "Rgb(1, 2, 3)");
}

// Equality compares the variant as well as the payload: index 7 and true 255,255,255 look the same
// but are not equal. A default-constructed colour is ByLayer.
TEST(ColorEquality, SameVariantAndPayload) {
    EXPECT_EQ(idx(7), idx(7));
    EXPECT_NE(idx(7), idx(8));
    EXPECT_NE(idx(7), rgb(255, 255, 255));
    EXPECT_NE(kByLayer, kByBlock);
    EXPECT_NE(rgb(1, 2, 3), rgb(1, 2, 4));
    EXPECT_EQ(Color(), kByLayer);
}

} // namespace
