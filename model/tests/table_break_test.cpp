#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "zendral_base/json_error.hpp"
#include "zendral_model/table_break.hpp"

namespace {

using namespace zendral_model;

zendral_base::Result<std::optional<TableBreak>> read_break(const std::string& text) {
    auto v = zendral_base::parse_json(text);
    if (!v) return zendral_base::fail(v.error());
    return table_break_from_json(*v);
}

TableBreak must_read(const std::string& text) {
    auto b = read_break(text);
    EXPECT_TRUE(b.ok()) << text << ": " << (b.ok() ? "" : b.error());
    EXPECT_TRUE(b.ok() && b->has_value()) << text;
    return b.ok() && b->has_value() ? **b : TableBreak{};
}

TEST(TableBreak, EmptyObjectGivesTheDefaults) {
    const TableBreak b = must_read("{}");
    EXPECT_FALSE(b.enabled);
    EXPECT_EQ(b.direction, BreakDirection::right);
    EXPECT_TRUE(b.repeatTop);
    EXPECT_FALSE(b.repeatBottom);
    EXPECT_EQ(b.height, 0.0);
    EXPECT_TRUE(b.heights.empty());
    EXPECT_EQ(b.spacing, 0.5);
    EXPECT_TRUE(b.offsets.empty());
    EXPECT_EQ(b, TableBreak{});
    EXPECT_EQ(must_read("[]"), TableBreak{});
}

TEST(TableBreak, MissingKeysKeepTheirDefaults) {
    TableBreak expected;
    expected.enabled = true;
    expected.height = 10;
    EXPECT_EQ(must_read(R"({"enabled":true,"height":10,"unknown":"skipped"})"), expected);
    // The array form takes the values in key order.
    EXPECT_EQ(must_read(R"([true,"right",true,false,10])"), expected);

    TableBreak full;
    full.enabled = true;
    full.direction = BreakDirection::down;
    full.repeatTop = false;
    full.repeatBottom = true;
    full.height = 4.5;
    full.heights = {3, -1, 0.25};
    full.spacing = 0;
    full.offsets = {{1, 2}, {-3, 0.5}};
    EXPECT_EQ(must_read(R"({"enabled":true,"direction":"down","repeatTop":false,
        "repeatBottom":true,"height":4.5,"heights":[3,-1,0.25],"spacing":0,
        "offsets":[{"x":1,"y":2},[-3,0.5]]})"),
              full);
}

TEST(TableBreak, NullIsNoBreakSettings) {
    auto b = read_break("null");
    ASSERT_TRUE(b.ok());
    EXPECT_FALSE(b->has_value());
}

TEST(TableBreak, DirectionIsExactLowerCase) {
    EXPECT_EQ(must_read(R"({"direction":"down"})").direction, BreakDirection::down);
    EXPECT_EQ(must_read(R"({"direction":"left"})").direction, BreakDirection::left);
    auto b = read_break(R"({"direction":"Down"})");
    ASSERT_FALSE(b.ok());
    EXPECT_EQ(b.error(), "unknown variant `Down`, expected one of `right`, `left`, `down`");
}

TEST(TableBreak, BadValuesFail) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {R"({"enabled":1})", "invalid type: integer `1`, expected a boolean"},
        {R"({"direction":2})", "invalid type: integer `2`, expected enum BreakDirection"},
        {R"({"height":"10"})", R"(invalid type: string "10", expected f64)"},
        {R"({"height":null})", "invalid type: null, expected f64"},
        {R"({"heights":3})", "invalid type: integer `3`, expected a sequence"},
        {R"({"heights":[1,"2"]})", R"(invalid type: string "2", expected f64)"},
        {R"({"offsets":[{"x":1}]})", "missing field `y`"},
        {R"({"offsets":[[1]]})", "invalid length 1, expected struct Vec2 with 2 elements"},
        {R"([true,"right",true,false,0,[],0.5,[],1])",
         "invalid length 9, expected fewer elements in array"},
        {R"("right")", R"(invalid type: string "right", expected struct TableBreak)"},
    };
    for (const Case& c : cases) {
        auto b = read_break(c.text);
        ASSERT_FALSE(b.ok()) << c.text;
        EXPECT_EQ(b.error(), c.error) << c.text;
    }
    auto twice = read_break(R"({"height":1,"height":2})");
    ASSERT_FALSE(twice.ok());
    EXPECT_EQ(twice.error().rfind("duplicate field `height`", 0), 0u) << twice.error();
}

TEST(TableBreak, WrittenTextKeepsKeyOrderAndReadsBack) {
    TableBreak b;
    b.enabled = true;
    b.direction = BreakDirection::left;
    b.height = 12;
    b.heights = {2, 3.5};
    b.offsets = {{1, -2}};
    std::string text;
    append_json(text, b);
    EXPECT_EQ(text, R"({"enabled":true,"direction":"left","repeatTop":true,"repeatBottom":false,)"
                    R"("height":12.0,"heights":[2.0,3.5],"spacing":0.5,)"
                    R"("offsets":[{"x":1.0,"y":-2.0}]})");
    EXPECT_EQ(must_read(text), b);
    EXPECT_EQ(must_read(to_json_value(b).dump()), b);

    text.clear();
    append_json(text, TableBreak{});
    EXPECT_EQ(must_read(text), TableBreak{});
}

TEST(TableBreak, NonFiniteNumbersAreWrittenAsNull) {
    const double inf = std::numeric_limits<double>::infinity();
    TableBreak b;
    b.height = std::numeric_limits<double>::quiet_NaN();
    b.heights = {inf, 1};
    b.offsets = {{inf, 0}};
    std::string text;
    append_json(text, b);
    EXPECT_NE(text.find(R"("height":null)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("heights":[null,1.0])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"({"x":null,"y":0.0})"), std::string::npos) << text;
    const nlohmann::json v = to_json_value(b);
    EXPECT_TRUE(v["height"].is_null());
    EXPECT_TRUE(v["heights"][0].is_null());
    EXPECT_TRUE(v["offsets"][0]["x"].is_null());
}

TEST(TableBreak, EqualityComparesNumbersAsNumbers) {
    TableBreak a, b;
    a.height = 0.0;
    b.height = -0.0;
    EXPECT_EQ(a, b);
    a.height = b.height = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(a, b);
    EXPECT_NE(a, a);

    TableBreak c, d;
    c.heights = {1, 2};
    d.heights = {1, 2, 0};
    EXPECT_NE(c, d);
    d.heights = {1, 2};
    EXPECT_EQ(c, d);
    d.offsets = {{0, 0}};
    EXPECT_NE(c, d);
}

TEST(DataLink, JsonForm) {
    std::string text;
    append_json(text, DataLink{"data/parts \"A\".csv", 3});
    EXPECT_EQ(text, R"({"path":"data/parts \"A\".csv","startRow":3})");
    EXPECT_EQ(to_json_value(DataLink{"p", 7}).dump(), R"({"path":"p","startRow":7})");

    struct Case {
        const char* text;
        std::optional<DataLink> link;
        const char* error;
    };
    const Case cases[] = {
        {R"({"path":"a.csv"})", DataLink{"a.csv", 0}, ""},
        {R"({"startRow":18446744073709551615,"x":1})", DataLink{"", UINT64_MAX}, ""},
        {R"(["t.tsv",2])", DataLink{"t.tsv", 2}, ""},
        {"null", std::nullopt, ""},
        {R"({"startRow":-1})", std::nullopt, "invalid value: integer `-1`, expected u64"},
        {R"({"startRow":1.5})", std::nullopt, "invalid type: floating point `1.5`, expected u64"},
        {R"({"path":1})", std::nullopt, "invalid type: integer `1`, expected a string"},
        {R"(["a",1,2])", std::nullopt, "invalid length 3, expected fewer elements in array"},
        {"true", std::nullopt, "invalid type: boolean `true`, expected struct DataLink"},
    };
    for (const Case& c : cases) {
        auto v = zendral_base::parse_json(c.text);
        ASSERT_TRUE(v.ok()) << c.text;
        auto link = data_link_from_json(*v);
        if (*c.error == '\0') {
            ASSERT_TRUE(link.ok()) << c.text << ": " << link.error();
            EXPECT_EQ(*link, c.link) << c.text;
        } else {
            ASSERT_FALSE(link.ok()) << c.text;
            EXPECT_EQ(link.error(), c.error) << c.text;
        }
    }
}

} // namespace
