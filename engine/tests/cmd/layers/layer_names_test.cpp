/*
 * Checks the name rule, the JSON reading of lineweights and the layer table snapshot by calling
 * the helpers directly, with no session or command in between. The first two tests walk a table of
 * cases in a loop and print the input that failed, so a new case is one more row. The third pushes
 * snapshots of a bare drawing and reads them back from its header. The tests share no state and
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "zendral_engine/cmd/layers/layer.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/layer.hpp"

namespace {

namespace layer = zendral_engine::cmd::layer;
using nlohmann::json;
using zendral_model::Lineweight;

TEST(LayerNames, TheRuleRefusesWhatDxfAndFiltersCannotCarry) {
    struct Case {
        std::string name;
        bool valid;
    };
    const Case cases[] = {
        {"Walls", true},
        {" Walls ", true}, // checked as given; callers trim
        {"Wände", true},
        {std::string(255, 'a'), true},
        {std::string(256, 'a'), false},
        {"", false},
        {"   ", false},
        {"a<b", false},
        {"a>b", false},
        {"a/b", false},
        {"a\\b", false},
        {"a\"b", false},
        {"a:b", false},
        {"a;b", false},
        {"a?b", false},
        {"a*b", false},
        {"Xref|Walls", false},
        {"a,b", false},
        {"a=b", false},
        {"a`b", false},
        {"line\nbreak", false},
        {"tab\there", false},
        {"c1\xc2\x85", false}, // U+0085, a C1 control
    };
    for (const Case& c : cases) EXPECT_EQ(layer::valid_name(c.name), c.valid) << c.name;
}

TEST(LayerNames, LineweightsFromJson) {
    struct Case {
        json value;
        std::optional<Lineweight> expected;
    };
    // A text that reads as a number is held to the range like a JSON number, so "nan" gives weight
    // 0, while "thick" gives no weight.
    const Case cases[] = {
        {"ByLayer", Lineweight::by_layer()},
        {"BYBLOCK", Lineweight::by_block()},
        {"default", Lineweight::default_weight()},
        {" bylayer", std::nullopt}, // not trimmed before the words
        {"0.35", Lineweight::of_mm100(35)},
        {"0.35mm", Lineweight::of_mm100(35)},
        {"0.35 MM", Lineweight::of_mm100(35)},
        {"0.5mmmm", Lineweight::of_mm100(50)},
        {0.25, Lineweight::of_mm100(25)},
        {1, Lineweight::of_mm100(100)},
        {0.125, Lineweight::of_mm100(13)}, // half away from zero
        {5, Lineweight::of_mm100(211)},    // clamped, never refused
        {-1, Lineweight::of_mm100(0)},
        {"nan", Lineweight::of_mm100(0)},
        {"thick", std::nullopt},
        {"", std::nullopt},
        {true, std::nullopt},
        {nullptr, std::nullopt},
        {json::array({1}), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(layer::parse_lw(c.value), c.expected) << c.value.dump();
}

TEST(LayerNames, ThePreviousSnapshotKeepsOnlyTheLastTable) {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    d.layers = {zendral_model::Layer::make("0")};
    layer::prev_push(d);
    // The table must differ between the two pushes, or the check below could not tell which one
    // was kept.
    d.layers.records_mut().push_back(zendral_model::Layer::make("Walls"));
    layer::prev_push(d);
    const auto kept = zendral_model::layers_from_json_text(d.header.str("ZENDRAL_LAYERP", ""));
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(*kept, (std::vector<zendral_model::Layer>{zendral_model::Layer::make("0"),
                                                        zendral_model::Layer::make("Walls")}));

    // An empty table is still stored, as an empty JSON array; the fallback "missing" would show if
    // the variable were unset.
    d.layers = {};
    layer::prev_push(d);
    EXPECT_EQ(d.header.str("ZENDRAL_LAYERP", "missing"), "[]");
}

} // namespace
