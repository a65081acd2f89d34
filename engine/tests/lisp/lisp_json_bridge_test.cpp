// Lisp values to JSON and back, as system variables and command arguments
// cross between the Lisp side and the session.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "lisp/drawing/json_bridge.hpp"
#include "lisp_test_util.hpp"
#include "zendral_engine/lisp/print.hpp"

namespace {

namespace lisp = zendral_engine::lisp;
using lisp::Value;
using lisp::drawing::from_json;
using lisp::drawing::to_json;
using nlohmann::json;

// Not everything survives this direction. A dotted tail is dropped, so (1 . 2) becomes [1];
// symbols become upper-case strings, and T is the string "T" rather than true.
TEST(LispJsonBridge, LispValuesBecomeJson) {
    struct Row {
        const char* lisp;
        const char* json;
    };
    const Row rows[] = {
        {"(1 \"a\" 2.5 nil)", R"([1,"a",2.5,null])"},
        {"nil", "null"},
        {"-7", "-7"},
        {"2.0", "2.0"},
        {"\"say \\\"hi\\\"\"", R"("say \"hi\"")"},
        {"T", R"("T")"},
        {"foo", R"("FOO")"},
        {"(1 . 2)", "[1]"},
        {"(1 (2 (3 nil)) \"x\")", R"([1,[2,[3,null]],"x"])"},
        {"(quote x)", R"(["QUOTE","X"])"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(to_json(lisp_test::read_ok(row.lisp)).dump(), row.json) << row.lisp;

    // JSON has no way to write infinity or NaN, so both become null.
    EXPECT_TRUE(to_json(Value::real(std::numeric_limits<double>::infinity())).is_null());
    EXPECT_TRUE(to_json(Value::real(std::nan(""))).is_null());
    EXPECT_EQ(to_json(Value(lisp::Ename{zendral_model::Handle{0x2AF}})), "<Entity name: 2af>");
    // A real with a whole value must stay a float, or it would come back as an integer.
    EXPECT_TRUE(to_json(Value::integer(3)).is_number_integer());
    EXPECT_TRUE(to_json(Value::real(3.0)).is_number_float());
}

// Numbers outside the 32-bit integer range turn into reals: 2147483647 stays an integer,
// 2147483648 does not. An empty array is nil, like null, and an object becomes the text of its
// JSON with sorted keys.
TEST(LispJsonBridge, JsonValuesBecomeLisp) {
    struct Row {
        const char* json;
        const char* lisp;
    };
    const Row rows[] = {
        {"3000000000", "3.0e+009"},
        {"-3000000000", "-3.0e+009"},
        {"2147483647", "2147483647"},
        {"-2147483648", "-2147483648"},
        {"2147483648", "2.14748e+009"},
        {"7", "7"},
        {"7.0", "7.0"},
        {"true", "1"},
        {"false", "0"},
        {"null", "nil"},
        {"[]", "nil"},
        {R"([[1, 2], "x"])", R"(((1 2) "x"))"},
        {R"([[], [null, [true]]])", "(nil (nil (1)))"},
        {R"("tab\there")", "\"tab\\there\""},
        {R"({"b": [1, 2.5], "a": null})", R"("{\"a\":null,\"b\":[1,2.5]}")"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(lisp::to_text(from_json(json::parse(row.json)), true), row.lisp) << row.json;

    const Value big = from_json(json::parse("3000000000"));
    ASSERT_NE(big.get<lisp::Real>(), nullptr);
    // The printed form has only six digits, so the value itself is compared here.
    EXPECT_EQ(big.get<lisp::Real>()->value, 3000000000.0);
    const Value huge = from_json(json(std::numeric_limits<std::uint64_t>::max()));
    ASSERT_NE(huge.get<lisp::Real>(), nullptr);
    // The largest 64-bit number, 2^64 - 1, has no exact double and rounds up to 2^64.
    EXPECT_EQ(huge.get<lisp::Real>()->value, 18446744073709551616.0);
}

// Symbols and dotted pairs are left out because they come back changed: a symbol as a string, a
// pair without its tail.
TEST(LispJsonBridge, PlainValuesSurviveTheRoundTrip) {
    const char* values[] = {"nil", "42", "-2.5", "\"text\"", "(1 2.5 \"x\" (nil (3)))"};
    for (const char* text : values) {
        const Value v = lisp_test::read_ok(text);
        EXPECT_TRUE(lisp::equal_depth(from_json(to_json(v)), v, 0, 0.0)) << text;
    }
}

// Nesting far deeper than a call stack could follow converts in both
// directions without running out of stack.
TEST(LispJsonBridge, DeepNestingConvertsWithoutRecursion) {
    constexpr int kDepth = 200'000;
    Value nested = Value::list({Value::integer(1)});
    // The value already has one level, so counting from 1 gives exactly kDepth levels.
    for (int i = 1; i < kDepth; ++i) nested = Value::list({nested});
    json j = to_json(nested);
    int depth = 0;
    const json* at = &j;
    while (at->is_array()) {
        ++depth;
        // Moving a pointer down avoids copying the remaining nested array at each level.
        at = &(*at)[0];
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(*at, 1);

    Value back = from_json(j);
    depth = 0;
    Value cur = back;
    // The walk ends at the innermost integer, whose kind is no longer List.
    while (cur.kind() == lisp::Kind::List) {
        ++depth;
        cur = cur.car();
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(lisp::to_text(cur, true), "1");
}

} // namespace
