/*
 * Checks that json_text writes a whole nlohmann value without spaces, with its doubles laid out as
 * json_number's tests expect and its strings escaped.
 */
#include "zendral_base/json_text.hpp"

#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

using nlohmann::json;
using zendral_base::json_text;

TEST(JsonText, WritesCompactTextWithTheSystemsNumbers) {
    // The largest uint64 would lose digits if it went through a double. Object keys come out
    // sorted because nlohmann's json keeps them in a std::map, so "a" precedes "b" here.
    const std::pair<json, const char*> cases[] = {
        {json(nullptr), "null"},
        {json(true), "true"},
        {json(-12), "-12"},
        {json(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
        {json(2.0), "2.0"},
        {json(1.5e-7), "1.5e-7"},
        {json(1e16), "1e+16"},
        {json(std::numeric_limits<double>::infinity()), "null"},
        {json("a\"b\n"), R"("a\"b\n")"},
        {json::array({1, 2.5, "x", json::array()}), R"([1,2.5,"x",[]])"},
        {json{{"b", 1}, {"a", json::object()}}, R"({"a":{},"b":1})"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(json_text(value), text) << text;
}

TEST(JsonText, ReplacesBytesThatAreNotUtf8) {
    EXPECT_EQ(json_text(json(std::string("a\xff"))), "\"a\xEF\xBF\xBD\"");
}
