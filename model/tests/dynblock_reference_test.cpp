// What one reference of a dynamic block stores and shows: the effective
// value of each node, the stored values read back through the reference's
// representation chain, the properties derived from them and their JSON.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dynblock_fixture.hpp"
#include "zendral_model/dynblock_reference.hpp"

namespace zendral_model::dynblock {
namespace {

using dynblock_test::DynFixture;
using dynblock_test::groups;
using dynblock_test::Groups;
using dynblock_test::member_head;
using dynblock_test::operator+;

Parameter parameter(std::int32_t node, ParameterKind kind) {
    Parameter p;
    p.node = node;
    p.kind = std::move(kind);
    return p;
}

TEST(DynblockCurrent, StoredValueElseTheParameterDefault) {
    const Vec3 a{1, 2, 3}, b{4, 5, 6};
    const std::vector<Parameter> params = {
        parameter(1, param::Linear{a, b, "L", "", {}, false}),
        parameter(2, param::Polar{a, b}),
        parameter(3, param::Xy{a, b}),
        parameter(4, param::Rotation{a, b}),
        parameter(5, param::Alignment{a, b}),
        parameter(6, param::Flip{a, b}),
        parameter(7, param::Point{a, "P", ""}),
        parameter(8, param::Visibility{a, "V", "", {}, {VisibilityState{"Open", {}, {}}, VisibilityState{"Shut", {}, {}}}}),
        parameter(9, param::Visibility{a, "V", "", {}, {}}),
        parameter(10, param::Lookup{a, "K", ""}),
        parameter(11, param::BasePoint{a}),
        parameter(12, param::Other{"BLOCKFOOPARAMETER"}),
        // A second parameter of a node is never consulted.
        parameter(7, param::Point{b, "Q", ""}),
    };
    const std::map<std::int32_t, reference::Value> none;
    const struct {
        std::int32_t node;
        std::optional<apply::Val> value;
    } defaults[] = {
        {1, apply::Val{apply::Val::Points{a, b}}}, {2, apply::Val{apply::Val::Points{a, b}}},
        {3, apply::Val{apply::Val::Points{a, b}}}, {4, apply::Val{apply::Val::Points{a, b}}},
        {5, apply::Val{apply::Val::Points{a, b}}}, {6, apply::Val{apply::Val::Points{a, b}}},
        {7, apply::Val{apply::Val::Point{a}}},     {8, apply::Val{apply::Val::Text{"Open"}}},
        {9, apply::Val{apply::Val::Text{""}}},     {10, std::nullopt},
        {11, std::nullopt},                        {12, std::nullopt},
        {13, std::nullopt},
    };
    for (const auto& c : defaults) EXPECT_EQ(apply::current(params, none, c.node), c.value) << c.node;

    // A stored value is taken as it is, whatever its shape.
    const std::map<std::int32_t, reference::Value> stored = {
        {1, reference::Points{b, a}},
        {7, reference::Text{"odd"}},
        {10, reference::Text{"Large"}},
        {11, reference::Point{b}},
        {13, reference::Point{b}},
    };
    EXPECT_EQ(apply::current(params, stored, 1), (apply::Val{apply::Val::Points{b, a}}));
    EXPECT_EQ(apply::current(params, stored, 7), (apply::Val{apply::Val::Text{"odd"}}));
    EXPECT_EQ(apply::current(params, stored, 10), (apply::Val{apply::Val::Text{"Large"}}));
    EXPECT_EQ(apply::current(params, stored, 11), (apply::Val{apply::Val::Point{b}}));
    EXPECT_EQ(apply::current(params, stored, 13), std::nullopt); // no parameter
}

TEST(DynblockCurrent, FromStoredKeepsTheShape) {
    const Vec3 a{1, 2, 3}, b{4, 5, 6};
    EXPECT_EQ(apply::from_stored(reference::Text{"x"}), (apply::Val{apply::Val::Text{"x"}}));
    EXPECT_EQ(apply::from_stored(reference::Point{a}), (apply::Val{apply::Val::Point{a}}));
    EXPECT_EQ(apply::from_stored(reference::Points{a, b}), (apply::Val{apply::Val::Points{a, b}}));
}

} // namespace
} // namespace zendral_model::dynblock
