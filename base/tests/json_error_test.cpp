/*
 * Pins the wording of JSON error messages and the way parse_json reports failure. The message
 * builders are compared with whole strings, so a changed word, quote or comma fails here.
 * parse_json gives either a value or an error text; its tests check a value read through the
 * result, the text for a repeated key, and that syntax errors carry a position.
 */
#include "zendral_base/json_error.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace je = zendral_base::json_error;
using nlohmann::json;

TEST(JsonError, NamesWhatWasFoundAndExpected) {
    EXPECT_EQ(je::missing_field("x"), "missing field `x`");
    EXPECT_EQ(je::duplicate_field("kind"), "duplicate field `kind`");
    // Strings are shown in double quotes, numbers and booleans in backticks; null, map and
    // sequence are named without any content.
    EXPECT_EQ(je::invalid_type(json("abc"), "struct Vec2"),
              "invalid type: string \"abc\", expected struct Vec2");
    EXPECT_EQ(je::invalid_type(json(5), "f64"), "invalid type: integer `5`, expected f64");
    EXPECT_EQ(je::invalid_type(json(-5), "u8"), "invalid type: integer `-5`, expected u8");
    EXPECT_EQ(je::invalid_type(json(1.5), "u8"), "invalid type: floating point `1.5`, expected u8");
    EXPECT_EQ(je::invalid_type(json(true), "u8"), "invalid type: boolean `true`, expected u8");
    EXPECT_EQ(je::invalid_type(json(nullptr), "u8"), "invalid type: null, expected u8");
    EXPECT_EQ(je::invalid_type(json::object(), "u8"), "invalid type: map, expected u8");
    EXPECT_EQ(je::invalid_type(json::array(), "u8"), "invalid type: sequence, expected u8");
    // 300 is an integer but lies above 255, the largest u8, so the value is at fault and not the
    // type. The caller makes that choice by the function it calls.
    EXPECT_EQ(je::invalid_value(json(300), "u8"), "invalid value: integer `300`, expected u8");
    // The byte 0xFF never occurs in UTF-8; U+FFFD (EF BF BD) takes its place, which keeps the
    // message itself valid UTF-8.
    EXPECT_EQ(je::invalid_type(json(std::string("a\xFF")), "u8"),
              "invalid type: string \"a\xEF\xBF\xBD\", expected u8");
    EXPECT_EQ(je::invalid_length(1, "struct Vec2 with 2 elements"),
              "invalid length 1, expected struct Vec2 with 2 elements");
}

TEST(JsonError, UnknownVariantListsTheKnownOnes) {
    // The wording depends on the count: four names follow "one of" with commas, two are joined by
    // "or", one stands alone. The order given is kept.
    EXPECT_EQ(je::unknown_variant("red", {"byLayer", "byBlock", "index", "true"}),
              "unknown variant `red`, expected one of `byLayer`, `byBlock`, `index`, `true`");
    EXPECT_EQ(je::unknown_variant("c", {"a", "b"}), "unknown variant `c`, expected `a` or `b`");
    EXPECT_EQ(je::unknown_variant("c", {"a"}), "unknown variant `c`, expected `a`");
}

TEST(ParseJson, ReadsTextAndRejectsRepeatedKeys) {
    auto ok = zendral_base::parse_json(R"({"a":[1,2.5,{"b":null}]})");
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ((*ok)["a"][1], 2.5);

    // A plain nlohmann parse accepts a repeated key, so the refusal has to come from parse_json.
    auto dup = zendral_base::parse_json(R"({"x":1,"x":2})");
    ASSERT_FALSE(dup);
    EXPECT_EQ(dup.error(), "duplicate field `x`");

    // The same key in two different objects is fine.
    EXPECT_TRUE(zendral_base::parse_json(R"([{"x":1},{"x":2}])"));
}

TEST(ParseJson, SyntaxErrorsGiveAPosition) {
    for (const char* text : {"{\"a\":", "[1,2", "{\"a\" 1}", "", "nul", "[1]\n]"}) {
        auto r = zendral_base::parse_json(text);
        ASSERT_FALSE(r) << text;
        EXPECT_NE(r.error().find(" at line "), std::string::npos) << r.error();
    }
    // The stray character is on the second line, which shows that newlines are counted; the column
    // number is left open.
    auto r = zendral_base::parse_json("{\n  \"a\": ?\n}");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("at line 2 column"), std::string::npos) << r.error();
}

} // namespace
