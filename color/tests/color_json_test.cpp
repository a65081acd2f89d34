/*
 * Checks the JSON form of colours in both directions. The write tests compare the appended text
 * with the dump of the in-memory value and read single colours back. The read tests run tables of
 * accepted and rejected input through color_from_json, or through color_from_json_text where the
 * text itself matters, and compare whole error messages. Many rejected inputs have more than one
 * fault, so the tables also fix the order in which the checks run. The short colour names such as
 * idx and rgb come from the support header.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

#include "zendral_color/color_json.hpp"

#include "color_test_support.hpp"

namespace {

using nlohmann::json;
using zendral_color::Color;
using zendral_color::NamedColors;
using zendral_color::Rgb;

using namespace zendral_color::test;

// Starts from an empty string, so the result is just what append_json added. The argument type
// picks the overload, which lets one helper serve Rgb, Color, optional colours and named lists.
template <class T>
std::string text_of(const T& v) {
    std::string out;
    zendral_color::append_json(out, v);
    return out;
}

// Each row is used three ways: as the expected appended text, as the expected dump and as input to
// read back. Index rows sit at both ends of the byte range, 0 and 255.
TEST(ColorJsonWrite, CompactKindThenValue) {
    const struct {
        Color color;
        const char* text;
    } cases[] = {
        {kByLayer, R"({"kind":"byLayer"})"},
        {kByBlock, R"({"kind":"byBlock"})"},
        {idx(0), R"({"kind":"index","value":0})"},
        {idx(255), R"({"kind":"index","value":255})"},
        {rgb(255, 128, 0), R"({"kind":"true","value":[255,128,0]})"},
        {rgb(0, 0, 0), R"({"kind":"true","value":[0,0,0]})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_of(c.color), c.text);
        // The in-memory value holds the same members.
        EXPECT_EQ(zendral_color::to_json_value(c.color).dump(), c.text);
        // And reads back as the same colour.
        const auto back = zendral_color::color_from_json_text(c.text);
        // ASSERT leaves the test here on failure, so the line below never dereferences a failed
        // Result.
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(*back, c.color);
    }
}

// Covers the overloads that wrap or make up a colour. The components 1, 22 and 255 have one, two
// and three digits, which shows they are written without padding.
TEST(ColorJsonWrite, RgbOptionalAndNamedList) {
    EXPECT_EQ(text_of(Rgb{1, 22, 255}), "[1,22,255]");
    EXPECT_EQ(zendral_color::to_json_value(Rgb{1, 22, 255}).dump(), "[1,22,255]");

    EXPECT_EQ(text_of(std::optional<Color>()), "null");
    EXPECT_EQ(text_of(std::optional<Color>(idx(3))), R"({"kind":"index","value":3})");
    EXPECT_EQ(zendral_color::to_json_value(std::optional<Color>()).dump(), "null");

    // The second name holds quotes, so it passes only if names are escaped. The three colours
    // cover a variant without payload, a number and a nested array.
    const NamedColors named = {{"0", kByLayer}, {"Walls \"A\"", idx(1)}, {"Glass", rgb(1, 2, 3)}};
    const char* expected =
        R"([["0",{"kind":"byLayer"}],["Walls \"A\"",{"kind":"index","value":1}],)"
        R"(["Glass",{"kind":"true","value":[1,2,3]}]])";
    EXPECT_EQ(text_of(named), expected);
    EXPECT_EQ(zendral_color::to_json_value(named).dump(), expected);
    EXPECT_EQ(text_of(NamedColors{}), "[]");
}

// Keeps a json value instead of text, so a case can also be built in memory with number types that
// parsing would not produce.
struct ReadCase {
    json value;
    Color expected;
};

// The cases cover both forms, either key order, an ignored extra key, and variants without payload
// given with and without null in the object form. In the array form the null is always present,
// because leaving it out is an error.
TEST(ColorJsonRead, AcceptedForms) {
    const ReadCase cases[] = {
        {json::parse(R"({"kind":"byLayer"})"), kByLayer},
        {json::parse(R"({"kind":"byLayer","value":null})"), kByLayer},
        {json::parse(R"({"value":null,"kind":"byBlock"})"), kByBlock},
        {json::parse(R"({"kind":"index","value":5,"extra":[1,2]})"), idx(5)},
        {json::parse(R"({"value":5,"kind":"index"})"), idx(5)},
        {json::parse(R"({"kind":"index","value":0})"), idx(0)},
        {json::parse(R"({"kind":"true","value":[255,128,0]})"), rgb(255, 128, 0)},
        {json::parse(R"(["index",5])"), idx(5)},
        {json::parse(R"(["byLayer",null])"), kByLayer},
        {json::parse(R"(["byBlock",null])"), kByBlock},
        {json::parse(R"(["true",[1,2,3]])"), rgb(1, 2, 3)},
        // Built in memory: signed integers are read like parsed ones.
        {json{{"kind", "index"}, {"value", 7}}, idx(7)},
        {json{{"kind", "true"}, {"value", {0, 255, 9}}}, rgb(0, 255, 9)},
    };
    for (const ReadCase& c : cases) {
        const auto r = zendral_color::color_from_json(c.value);
        ASSERT_TRUE(r) << c.value.dump() << ": " << r.error();
        EXPECT_EQ(*r, c.expected) << c.value.dump();
        // Dumping and parsing again changes how numbers are stored: the 7 built in memory is
        // signed at first and unsigned after the trip. Such a row therefore passes through both
        // integer branches of the reader.
        const auto t = zendral_color::color_from_json_text(c.value.dump());
        ASSERT_TRUE(t) << c.value.dump() << ": " << t.error();
        EXPECT_EQ(*t, c.expected) << c.value.dump();
    }
}

// The error is compared in full, so any change to the wording of a message has to be made here
// too.
struct ErrorCase {
    const char* text;
    const char* error;
};

// Rows with two faults show which check wins. {"kind":"red","value":1} stops at the tag, [1,true]
// stops at the boolean before the missing third component, and ["index",999,6] stops at the range
// before the surplus element. Moving a check in the reader changes these messages.
TEST(ColorJsonRead, ErrorsFromValue) {
    const ErrorCase cases[] = {
        {R"({})", "missing field `kind`"},
        {R"({"value":5})", "missing field `kind`"},
        {R"({"kind":"index"})", "missing field `value`"},
        {R"({"kind":"true","other":1})", "missing field `value`"},
        {R"({"kind":"red","value":1})",
         "unknown variant `red`, expected one of `byLayer`, `byBlock`, `index`, `true`"},
        {R"({"kind":"ByLayer"})",
         "unknown variant `ByLayer`, expected one of `byLayer`, `byBlock`, `index`, `true`"},
        {R"({"kind":5})", "invalid type: integer `5`, expected string or map"},
        {R"({"kind":null,"value":5})", "invalid type: null, expected string or map"},
        {R"({"kind":"byLayer","value":0})",
         "invalid type: integer `0`, expected unit variant Color::ByLayer"},
        {R"({"kind":"byBlock","value":"x"})",
         "invalid type: string \"x\", expected unit variant Color::ByBlock"},
        {R"({"kind":"index","value":256})", "invalid value: integer `256`, expected u8"},
        {R"({"kind":"index","value":-1})", "invalid value: integer `-1`, expected u8"},
        {R"({"kind":"index","value":5.0})", "invalid type: floating point `5.0`, expected u8"},
        {R"({"kind":"index","value":"5"})", "invalid type: string \"5\", expected u8"},
        {R"({"kind":"index","value":null})", "invalid type: null, expected u8"},
        {R"({"kind":"true","value":"#ff8000"})",
         "invalid type: string \"#ff8000\", expected tuple struct Rgb"},
        {R"({"kind":"true","value":{"r":1}})", "invalid type: map, expected tuple struct Rgb"},
        {R"({"kind":"true","value":[]})",
         "invalid length 0, expected tuple struct Rgb with 3 elements"},
        {R"({"kind":"true","value":[1,2]})",
         "invalid length 2, expected tuple struct Rgb with 3 elements"},
        {R"({"kind":"true","value":[1,2,3,4]})",
         "invalid length 4, expected fewer elements in array"},
        {R"({"kind":"true","value":[1,300,3]})", "invalid value: integer `300`, expected u8"},
        {R"({"kind":"true","value":[1,true]})", "invalid type: boolean `true`, expected u8"},
        {R"("red")", "invalid type: string \"red\", expected adjacently tagged enum Color"},
        {R"(7)", "invalid type: integer `7`, expected adjacently tagged enum Color"},
        {R"(true)", "invalid type: boolean `true`, expected adjacently tagged enum Color"},
        {R"(null)", "invalid type: null, expected adjacently tagged enum Color"},
        {R"([])", "invalid length 0, expected adjacently tagged enum Color"},
        {R"(["byLayer"])", "invalid length 1, expected adjacently tagged enum Color"},
        {R"(["nope"])",
         "unknown variant `nope`, expected one of `byLayer`, `byBlock`, `index`, `true`"},
        {R"([5,5])", "invalid type: integer `5`, expected variant identifier"},
        {R"(["byLayer",1])", "invalid type: integer `1`, expected unit variant Color::ByLayer"},
        {R"(["index",-3])", "invalid value: integer `-3`, expected u8"},
        {R"(["index",5,6])", "invalid length 3, expected fewer elements in array"},
        {R"(["index",999,6])", "invalid value: integer `999`, expected u8"},
    };
    for (const ErrorCase& c : cases) {
        // The rows are all well-formed JSON, so json::parse does not throw and each failure comes
        // from the colour reader.
        const auto r = zendral_color::color_from_json(json::parse(c.text));
        // A row that is wrongly accepted ends the test here, before error() is called on a
        // successful Result.
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error(), c.error) << c.text;
    }
}

// These rows must go in as text. Once parsed into an object, {"kind":"index","value":1,"value":2}
// would hold a single "value" and the repeat could no longer be seen. The last three rows show
// that errors about the value come through the text route with the same wording.
TEST(ColorJsonRead, ErrorsFromText) {
    // Repeated keys are caught while reading the text.
    const ErrorCase cases[] = {
        {R"({"kind":"index","kind":"index","value":1})", "duplicate field `kind`"},
        {R"({"kind":"index","value":1,"value":2})", "duplicate field `value`"},
        {R"({"kind":"index"})", "missing field `value`"},
        {R"(["byLayer"])", "invalid length 1, expected adjacently tagged enum Color"},
        {R"("red")", "invalid type: string \"red\", expected adjacently tagged enum Color"},
    };
    for (const ErrorCase& c : cases) {
        const auto r = zendral_color::color_from_json_text(c.text);
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error(), c.error) << c.text;
    }
    // Broken text names where it broke.
    for (const char* text :
         {"", "{", R"({"kind":"index","value":})", R"(["index",5)", "{\"kind\":byLayer}"}) {
        const auto r = zendral_color::color_from_json_text(text);
        ASSERT_FALSE(r) << text;
        EXPECT_NE(r.error().find(" at line 1 column "), std::string::npos) << r.error();
    }
}

TEST(ColorJsonRead, OptionalColour) {
    const auto none = zendral_color::optional_color_from_json(json(nullptr));
    // This tests the Result, not the optional inside it: reading null succeeds, and the next line
    // checks that the optional is empty.
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, std::nullopt);

    const auto some = zendral_color::optional_color_from_json(json::parse(R"(["index",2])"));
    ASSERT_TRUE(some);
    EXPECT_EQ(*some, idx(2));

    // json("red") is a string value and not text to parse, so the failure is about its type and
    // has the same message as for a plain colour.
    const auto bad = zendral_color::optional_color_from_json(json("red"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "invalid type: string \"red\", expected adjacently tagged enum Color");
}

// Reads the components without a surrounding colour; the messages are the same as when the array
// is the payload of a "true" tag.
TEST(RgbJsonRead, ArrayOfThreeBytes) {
    const auto ok = zendral_color::rgb_from_json(json::parse("[255,128,0]"));
    ASSERT_TRUE(ok);
    // The extra parentheses stop the macro from taking the commas inside the braces as argument
    // separators.
    EXPECT_EQ(*ok, (Rgb{255, 128, 0}));
    const auto bad = zendral_color::rgb_from_json(json::parse("[1]"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "invalid length 1, expected tuple struct Rgb with 3 elements");
}

} // namespace
