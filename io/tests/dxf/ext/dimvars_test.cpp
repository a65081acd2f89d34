/*
 * Checks how dimension variables stored as group pairs become the JSON fields of a dimension
 * style. A pair is an integer group with the variable's code, followed by a group with its value.
 * The row table gives the field and kind for a code, decode turns the value group into JSON by
 * that kind, and read_dimvar_list walks a list and collects the results in one object. Handles are
 * resolved through name maps shared by the tests. Values that no field can take are left out of
 * the object instead of failing the read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dxf/ext/dimvars.hpp"
#include "../entity_test_util.hpp"
#include "zendral_color/color_json.hpp"
#include "zendral_model/dim_style.hpp"

namespace zendral_io {
namespace {

using dxf_ext::decode;
using dxf_ext::DimField;
using dxf_ext::DimVarKind;
using dxf_ext::HandleNames;
using dxf_ext::NameMap;
using dxf_ext::read_dimvar_list;
using entity_test::g;
using nlohmann::json;
using zendral_color::Color;
using zendral_dxf::Tag;

// Keys are handles in upper-case hex; the decode cases look them up as " 1a " and "c80" too, so
// blanks and letter case in the file must not matter. The style with an empty name shows that a
// style that was found but has no name gives "", while an unknown handle gives no value.
const NameMap kStyles{{"1A", "Romans"}, {"2B", ""}};
const NamesByHandle kBlocks{{"C80", "_ArchTick"}};
const NameMap kLinetypes{{"6D9", "DASHED"}};
// Must stay below the three maps: objects in one source file are initialised in the order they are
// defined, and this one is built from them.
const HandleNames kNames{kStyles, kBlocks, kLinetypes};

// Expected colours go through the library's own JSON form, so the cases test which colour is
// chosen and not how it is spelled.
json colour(const Color& c) {
    return zendral_color::to_json_value(c);
}

TEST(DxfDimVars, EveryRowIsAStyleFieldUnderItsVariable) {
    std::set<std::int32_t> codes;
    for (const auto& row : dxf_ext::kDimVarRows) {
        EXPECT_EQ(zendral_model::DimStyle::field_name(row.var), row.field) << row.var;
        // insert reports false for a code already seen. A code used by two rows would make the
        // lookup from code to field ambiguous.
        EXPECT_TRUE(codes.insert(row.code).second) << "code " << row.code << " twice";
        EXPECT_EQ(dxf_ext::dim_field(row.code), (DimField{row.field, row.kind})) << row.code;
    }
    // Every style field but the name and the annotative flag has a row.
    EXPECT_EQ(dxf_ext::kDimVarRows.size() + 2,
              zendral_model::to_json_value(zendral_model::DimStyle{}).size());
}

TEST(DxfDimVars, CodesOutsideTheTableCarryNoField) {
    // -40 is the negative of a code that does have a field, so the sign must not be dropped in the
    // lookup.
    for (std::int32_t code : {0, 2, 5, 70, 105, 173, 274, 1070, -40}) {
        EXPECT_EQ(dxf_ext::dim_field(code), std::nullopt) << code;
    }
    EXPECT_EQ(dxf_ext::dim_field(50), (DimField{"jogAngle", DimVarKind::Angle}));
    EXPECT_EQ(dxf_ext::dim_field(278), (DimField{"decimalSeparator", DimVarKind::Character}));
}

TEST(DxfDimVars, DecodeByKind) {
    // Unreadable numbers decode to zero, but a value outside the range of its kind gives nothing.
    // Reals are cut to integers, 2.9 to 2. Angles go from radians to degrees rounded to 9 places,
    // 1.0 to 57.295779513, and 1e308 is refused because the product overflows to infinity.
    struct Case {
        const char* what;
        // For colours, 0 means by block and 256 by layer; negative values and those past 256 also
        // become by layer, as long as they fit 16 signed bits. So -32768 is still by layer, while
        // -32769 and 70000 give no value. For characters the number is a Unicode code point: 127
        // and 159 are refused as controls, 160 is accepted, and surrogates and numbers past
        // 0x10FFFF are refused.
        DimVarKind kind;
        Tag group;
        // Empty when decode must give no value. This differs from an empty text: arrow handle "0"
        // gives "", the default arrow, while an unknown handle gives nothing, so a dangling
        // reference does not turn into a default.
        std::optional<json> expected;
    } cases[] = {
        {"real", DimVarKind::Real, g(1040, 2.5), json(2.5)},
        {"real from text", DimVarKind::Real, g(1000, " 2.5 "), json(2.5)},
        {"real from integer", DimVarKind::Real, g(1070, 3), json(3.0)},
        {"unreadable real", DimVarKind::Real, g(1000, "wide"), json(0.0)},
        {"angle 45", DimVarKind::Angle, g(1040, 0.7853981633974483), json(45.0)},
        {"angle rounded to 9 places", DimVarKind::Angle, g(1040, 1.0), json(57.295779513)},
        {"negative angle", DimVarKind::Angle, g(1040, -1.0), json(-57.295779513)},
        {"angle too large for degrees", DimVarKind::Angle, g(1040, 1e308), std::nullopt},
        {"integer", DimVarKind::Integer, g(1070, 3), json(3)},
        {"integer from real", DimVarKind::Integer, g(1040, 2.9), json(2)},
        {"integer from text", DimVarKind::Integer, g(1000, " -2 "), json(-2)},
        {"unreadable integer", DimVarKind::Integer, g(1000, "two"), json(0)},
        {"flag set", DimVarKind::Flag, g(1070, 1), json(true)},
        {"flag clear", DimVarKind::Flag, g(1070, 0), json(false)},
        {"flag from any other integer", DimVarKind::Flag, g(1070, -3), json(true)},
        {"text", DimVarKind::Text, g(1000, "<> mm"), json("<> mm")},
        {"text from real", DimVarKind::Text, g(1040, 1.5), json("1.5")},
        {"colour by layer", DimVarKind::Colour, g(1070, 256), colour(Color::ByLayer{})},
        {"colour by block", DimVarKind::Colour, g(1070, 0), colour(Color::ByBlock{})},
        {"palette colour", DimVarKind::Colour, g(1070, 255), colour(Color::Index{255})},
        {"negative colour", DimVarKind::Colour, g(1070, -5), colour(Color::ByLayer{})},
        {"colour past the palette", DimVarKind::Colour, g(1070, 300), colour(Color::ByLayer{})},
        {"lowest 16-bit colour", DimVarKind::Colour, g(1070, -32768), colour(Color::ByLayer{})},
        {"colour beyond 16 bits", DimVarKind::Colour, g(1070, 70000), std::nullopt},
        {"colour beyond 16 bits below", DimVarKind::Colour, g(1070, -32769), std::nullopt},
        {"comma", DimVarKind::Character, g(1070, 44), json(",")},
        {"space", DimVarKind::Character, g(1070, 32), json(" ")},
        {"no-break space", DimVarKind::Character, g(1070, 160), json("\u00a0")},
        {"euro sign", DimVarKind::Character, g(1070, 0x20AC), json("\u20ac")},
        {"tab", DimVarKind::Character, g(1070, 9), std::nullopt},
        {"delete", DimVarKind::Character, g(1070, 127), std::nullopt},
        {"C1 control", DimVarKind::Character, g(1070, 159), std::nullopt},
        {"surrogate", DimVarKind::Character, g(1070, 0xD800), std::nullopt},
        {"past Unicode", DimVarKind::Character, g(1070, 0x110000), std::nullopt},
        {"text style", DimVarKind::TextStyle, g(1005, " 1a "), json("Romans")},
        {"text style with empty name", DimVarKind::TextStyle, g(1005, "2B"), json("")},
        {"unknown text style", DimVarKind::TextStyle, g(1005, "FF"), std::nullopt},
        {"text style 0", DimVarKind::TextStyle, g(1005, "0"), std::nullopt},
        {"arrow block", DimVarKind::ArrowBlock, g(1005, "c80"), json("_ArchTick")},
        {"default arrow", DimVarKind::ArrowBlock, g(1005, "0"), json("")},
        {"blank arrow", DimVarKind::ArrowBlock, g(1005, "  "), json("")},
        {"unknown arrow block", DimVarKind::ArrowBlock, g(1005, "DEAD"), std::nullopt},
        {"linetype", DimVarKind::Linetype, g(1005, "6D9"), json("DASHED")},
        {"no linetype", DimVarKind::Linetype, g(1005, "0"), json("")},
        {"unknown linetype", DimVarKind::Linetype, g(1005, "C80"), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = decode(c.kind, c.group, kNames);
        // Stops the test on a mismatch, since the comparison below reads both optionals and the
        // expected one could otherwise be empty.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
        if (got) {
            EXPECT_EQ(*got, *c.expected) << c.what << ": " << got->dump();
        }
    }
}

// A pair list body built from (code, value group) pairs.
std::vector<Tag> pairs(std::initializer_list<std::pair<std::int64_t, Tag>> list) {
    // The codes are 64-bit so that a test can hold one beyond 32 bits. The value group keeps
    // whatever group code the case gave it.
    std::vector<Tag> out;
    for (const auto& [code, value] : list) {
        out.push_back(g(1070, code));
        out.push_back(value);
    }
    return out;
}

TEST(DxfDimVarList, ReadsEachKindIntoTheStyleForm) {
    const json got = read_dimvar_list(pairs({
                                          {40, g(1040, 2.5)},
                                          {50, g(1040, 0.7853981633974483)},
                                          {176, g(1070, 256)},
                                          {278, g(1070, 44)},
                                          {342, g(1005, "C80")},
                                          {340, g(1005, "1A")},
                                          {345, g(1005, "0")},
                                          {75, g(1070, 1)},
                                          {271, g(1040, 3.0)},
                                          {371, g(1070, -2)},
                                          {3, g(1000, "mm")},
                                      }),
                                      kNames);
    // The value's kind follows from the variable's code, so the integer 256 under 176 becomes a
    // colour and the integer 1 under 75 a flag. Handle "0" as a linetype gives an empty name, and
    // the field is still present.
    const json expected = {
        {"scale", 2.5},
        {"jogAngle", 45.0},
        {"dimLineColor", colour(Color::ByLayer{})},
        {"decimalSeparator", ","},
        {"arrowBlock", "_ArchTick"},
        {"textStyle", "Romans"},
        {"dimLinetype", ""},
        {"suppressExt1", true},
        {"decimals", 3},
        {"dimLineweight", -2},
        {"post", "mm"},
    };
    EXPECT_EQ(got, expected) << got.dump();
    // The JSON library treats 3 and 3.0 as equal, so the comparison above cannot tell the number
    // types apart. decimals was given as the real 3.0 and must still be stored as an integer.
    EXPECT_TRUE(got.at("scale").is_number_float());
    EXPECT_TRUE(got.at("decimals").is_number_integer());
}

TEST(DxfDimVarList, TheValueGroupCodeIsNotLookedAt) {
    // A text and an integer stand where reals are usual. Both are converted by the kind of the
    // variable, so 2 becomes 2.0.
    const json got = read_dimvar_list(pairs({{40, g(1000, "2.5")}, {41, g(1070, 2)}}), kNames);
    EXPECT_EQ(got, (json{{"scale", 2.5}, {"arrowSize", 2.0}})) << got.dump();
}

TEST(DxfDimVarList, PassesOverWhatNoFieldTakes) {
    std::vector<Tag> body = pairs({
        {173, g(1070, 1)},           // separate arrowheads: no field of its own
        {99999999999, g(1040, 1.0)}, // beyond 32 bits
        {-40, g(1040, 1.0)},
        {271, g(1070, 300)},    // more decimals than a style holds
        {50, g(1040, 0.01)},    // a jog angle under 5 degrees
        {40, g(1040, -1.0)},    // a negative scale
        {340, g(1005, "FF")},   // a text style the file does not define
        {343, g(1005, "DEAD")}, // nor this block
        {176, g(1070, 70000)},  // a colour beyond 16 bits
        {278, g(1070, 9)},      // a control character as separator
    });
    // Groups outside pairs are stepped over one by one.
    body.insert(body.begin(), g(1000, "stray"));
    body.push_back(g(1002, "{"));
    body.push_back(g(1070, 41));
    // The valid pair comes last on purpose: its value shows that reading went on past the refused
    // pairs and the stray brace.
    body.push_back(g(1040, 0.3));
    EXPECT_EQ(read_dimvar_list(body, kNames), (json{{"arrowSize", 0.3}}));
}

TEST(DxfDimVarList, LaterPairReplacesEarlierOne) {
    const json got = read_dimvar_list(
        pairs({{40, g(1040, 2.0)}, {41, g(1040, 1.0)}, {40, g(1040, 3.0)}}), kNames);
    // Both entries for 40 are valid and the last one wins. The pair for 41 between them is not
    // affected.
    EXPECT_EQ(got, (json{{"scale", 3.0}, {"arrowSize", 1.0}}));
}

TEST(DxfDimVarList, CodeWithoutValueEndsTheList) {
    std::vector<Tag> body = pairs({{40, g(1040, 2.0)}});
    // A code at the very end has no value group to read. It must be dropped without reading past
    // the end, and the pairs before it are kept.
    body.push_back(g(1070, 41));
    EXPECT_EQ(read_dimvar_list(body, kNames), (json{{"scale", 2.0}}));
    // With nothing to read, the result is an empty object and not null, so a caller can look up
    // fields in it either way.
    EXPECT_EQ(read_dimvar_list({}, kNames), json::object());
    EXPECT_EQ(read_dimvar_list({g(1070, 40)}, kNames), json::object());
}

// A pair list in which `filler` groups stand before one pair for DIMSCALE.
std::vector<Tag> pair_after(std::size_t filler) {
    // The filler groups are texts, not integers, so none of them can be taken for a code. Each is
    // stepped over alone and uses up one group of the budget.
    std::vector<Tag> body(filler, g(1000, "x"));
    body.push_back(g(1070, 40));
    body.push_back(g(1040, 7.0));
    return body;
}

TEST(DxfDimVarList, LooksAtNoMoreThan8192Groups) {
    // The pair fits when it ends on the last group of the budget.
    EXPECT_EQ(read_dimvar_list(pair_after(8190), kNames), (json{{"scale", 7.0}}));
    // Here the code is group 8192 and its value group 8193, just past the budget, so the pair is
    // dropped as a whole. With one more filler group the code itself is out of reach.
    EXPECT_EQ(read_dimvar_list(pair_after(8191), kNames), json::object());
    EXPECT_EQ(read_dimvar_list(pair_after(8192), kNames), json::object());

    // 4096 pairs spend the budget: the 4097th is not read.
    std::vector<Tag> body;
    // All pairs carry the same code, and a later one replaces an earlier one, so the final value
    // is the number of the last pair read: 4096 pairs of two groups make 8192.
    for (int i = 1; i <= 4097; ++i) {
        body.push_back(g(1070, 40));
        body.push_back(g(1040, static_cast<double>(i)));
    }
    EXPECT_EQ(read_dimvar_list(body, kNames), (json{{"scale", 4096.0}}));
}

} // namespace
} // namespace zendral_io
