/*
 * Checks the text json_number gives for a double: exact strings for chosen values, null for
 * non-finite ones, and a round trip through strtod. The table fixes the layout, while the round
 * trip shows that no digits are lost in values whose text is not spelled out.
 */
#include "zendral_base/json_number.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

using zendral_base::json_number;

struct NumberCase {
    double value;
    const char* text;
};

TEST(JsonNumber, ShortestTextInTheSystemsLayout) {
    // Whole numbers keep a ".0", and zero keeps its sign. Exponents take over between
    // 1234567890123456.0 and 1e16 at the top, and between 1e-5 and 1e-6 at the bottom; positive
    // ones carry a plus sign.
    const NumberCase cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {2.0, "2.0"},
        {-3.0, "-3.0"},
        {0.1, "0.1"},
        {1.5, "1.5"},
        {0.30000000000000004, "0.30000000000000004"},
        {123456.789, "123456.789"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {1.5e20, "1.5e+20"},
        {1e-4, "0.0001"},
        {1.25e-5, "0.0000125"},
        {1e-5, "0.00001"},
        {1e-6, "1e-6"},
        {-0.5, "-0.5"},
        {100.0, "100.0"},
        {1.5e-7, "1.5e-7"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
        {6.283185307179586, "6.283185307179586"},
        {1234567890123456.0, "1234567890123456.0"},
        {12345678901234567.0, "1.2345678901234568e+16"},
    };
    for (const auto& c : cases) EXPECT_EQ(json_number(c.value), c.text) << c.text;
}

TEST(JsonNumber, NonFiniteIsNull) {
    // JSON has no spelling for NaN or infinity.
    EXPECT_EQ(json_number(std::numeric_limits<double>::quiet_NaN()), "null");
    EXPECT_EQ(json_number(std::numeric_limits<double>::infinity()), "null");
    EXPECT_EQ(json_number(-std::numeric_limits<double>::infinity()), "null");
}

TEST(JsonNumber, EveryTextReadsBackToTheSameDouble) {
    // 4.9e-310 is subnormal, so it has fewer significant bits than the other samples.
    const double samples[] = {
        0.1,  1.0 / 3.0, 2.0 / 3.0 * 1e-10, 9.87654321e200, 4.9e-310, 123.456e-3,
        1e22, 1e23,      0.000123456789};
    for (double v : samples) {
        const std::string t = json_number(v);
        EXPECT_EQ(std::strtod(t.c_str(), nullptr), v) << t;
        EXPECT_EQ(std::strtod(json_number(-v).c_str(), nullptr), -v) << t;
    }
}

} // namespace
