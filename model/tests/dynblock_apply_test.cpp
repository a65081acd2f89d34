#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "zendral_model/dynblock_apply.hpp"

namespace {

using namespace zendral_model;
using namespace zendral_model::dynblock;
using apply::Changes;
using apply::Plan;
using apply::Val;

// ---------------------------------------------------------------------------
// Typed numbers.

TEST(DynblockNumber, ReadsTrimmedDecimalNumbers) {
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"12", 12.0}, {" 2.5\t", 2.5}, {"-3", -3.0}, {"1e3", 1000.0}, {"+4", 4.0}, {".5", 0.5},
    };
    for (const auto& c : cases) {
        const auto r = apply::number(c.text);
        ASSERT_TRUE(r) << c.text;
        EXPECT_EQ(r.value(), c.expected) << c.text;
    }
}

TEST(DynblockNumber, RefusesWhatIsNoFiniteNumberNamingTheUntrimmedText) {
    for (const char* text : {"abc", "", "  ", "inf", "nan", "-infinity", "1e400", "12abc", "1,5",
                             "++1", "+-1", " x "}) {
        const auto r = apply::number(text);
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error(), "\"" + std::string(text) + "\" is not a number.");
    }
}

// ---------------------------------------------------------------------------
// Allowed values.

TEST(DynblockAllowed, SnapsToListIncrementAndBoundsInThatOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        ValueSet set;
        double x;
        double expected;
    } cases[] = {
        // No flags: every value is allowed, whatever the set holds.
        {{0, 5, 10, 2, {1, 2}}, 7.3, 7.3},
        // The nearest list entry; of two equally near, the earlier.
        {{8, 0, 0, 0, {10, 20}}, 15, 10},
        {{8, 0, 0, 0, {20, 10}}, 15, 20},
        {{8, 0, 0, 0, {10, 20}}, 16, 20},
        {{8, 0, 0, 0, {}}, 16, 16},
        // The increment counts from the minimum when that applies.
        {{5, 5, 0, 2, {}}, 8, 9},
        {{4, 5, 0, 2, {}}, 8, 8},
        // Halves round away from zero.
        {{4, 0, 0, 2.5, {}}, 6.25, 7.5},
        {{4, 0, 0, 2.5, {}}, 6.2, 5},
        {{4, 0, 0, 0, {}}, 6.2, 6.2},
        // Bounds.
        {{1, 5, 0, 0, {}}, 3, 5},
        {{1, nan, 0, 0, {}}, 3, 3},
        {{2, 0, 30, 0, {}}, 50, 30},
        {{2, 0, 0, 0, {}}, 50, 50},
        {{2, 0, -4, 0, {}}, 50, 50},
        // A list entry is still rounded and clamped.
        {{8 | 4, 0, 0, 5, {7}}, 100, 5},
        {{8 | 2, 0, 12, 0, {15, 40}}, 38, 12},
        // A negative value stays negative; callers refuse it.
        {{0, 0, 0, 0, {}}, -2, -2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(apply::allowed(c.set, c.x), c.expected)
            << "flags " << c.set.flags << ", x " << c.x;
}

// ---------------------------------------------------------------------------
// Lookup planning on a hand-built graph: a width (node 1), a size lookup
// (node 2), a door visibility (node 3) and a from-midpoint depth (node 4).

Parameter linear(std::int32_t node, std::string label, bool from_midpoint = false) {
    param::Linear l;
    l.base = {0, 0, 0};
    l.end = {10, 0, 0};
    l.label = std::move(label);
    l.from_midpoint = from_midpoint;
    return Parameter{node, Handle{static_cast<std::uint64_t>(0x100 + node)}, "Linear", true, l, {}};
}

Parameter lookup_param(std::int32_t node, std::string label) {
    param::Lookup l;
    l.label = std::move(label);
    return Parameter{node, Handle{static_cast<std::uint64_t>(0x100 + node)}, "Lookup", true, l, {}};
}

Parameter visibility(std::int32_t node, std::string label) {
    param::Visibility v;
    v.label = std::move(label);
    v.states = {{"Closed", {}, {}}, {"Open", {}, {}}};
    return Parameter{node, Handle{static_cast<std::uint64_t>(0x100 + node)}, "Visibility", true, v,
                     {}};
}

Action table(std::int32_t node, std::vector<LookupColumn> columns,
             std::vector<std::vector<std::string>> rows) {
    Action a;
    a.node = node;
    a.kind = action::Lookup{std::move(columns), std::move(rows)};
    return a;
}

struct PlanFixture : ::testing::Test {
    DynamicBlock graph;
    std::map<std::int32_t, reference::Value> stored{
        {1, reference::Points{{0, 0, 0}, {10, 0, 0}}},
        {2, reference::Text{"Small"}},
        {3, reference::Text{"Closed"}},
        {4, reference::Points{{-5, 0, 0}, {5, 0, 0}}},
    };

    PlanFixture() {
        graph.parameters = {linear(1, "Width"), lookup_param(2, "Size"), visibility(3, "Door"),
                            linear(4, "Depth", true)};
        // Width → Size, and Size → Door and Depth.
        graph.actions = {
            table(10, {{1, "UpdatedDistance", false, ""}, {2, "LookupString", true, ""}},
                  {{"10", "Small"}, {"20", "Large"}, {"20", "Second"}}),
            table(11,
                  {{2, "LookupString", true, ""}, {3, "VisibilityState", false, ""},
                   {4, "UpdatedDistance", false, ""}},
                  {{"Small", "Closed", "10"}, {"Large", "Open", "30"}, {" huge ", "Ajar", "50"}}),
        };
    }

    Changes width(double w) { return {{1, Val{Val::Points{{0, 0, 0}, {w, 0, 0}}}}}; }
};

TEST_F(PlanFixture, ChainSelectsTheFirstMatchingRowAndLooksItsValueUp) {
    Changes changes = width(20.0000001); // cells compare as numbers within 1e-6
    EXPECT_EQ(Plan::chain(changes, graph, stored, 1, "UpdatedDistance"), std::nullopt);
    const Changes expected{
        {1, Val{Val::Points{{0, 0, 0}, {20.0000001, 0, 0}}}},
        {2, Val{Val::Text{"Large"}}},
        {3, Val{Val::Text{"Open"}}},
        // The from-midpoint depth grows about its middle.
        {4, Val{Val::Points{{-15, 0, 0}, {15, 0, 0}}}},
    };
    EXPECT_EQ(changes, expected);
}

TEST_F(PlanFixture, ChainWithoutAMatchingRowOrPropertyChangesNothingElse) {
    for (const char* property : {"UpdatedDistance", "updateddistance"}) {
        Changes changes = width(15);
        EXPECT_EQ(Plan::chain(changes, graph, stored, 1, property), std::nullopt);
        EXPECT_EQ(changes, width(15)) << property;
    }
    // Only a 15-character property name triggers a table: a table reading
    // the plain Distance of the width is not run by a distance change.
    graph.actions[0] = table(10, {{1, "Distance", false, ""}, {2, "LookupString", true, ""}},
                             {{"20", "Large"}});
    Changes changes = width(20);
    EXPECT_EQ(Plan::chain(changes, graph, stored, 1, "Distance"), std::nullopt);
    EXPECT_EQ(changes, width(20));
}

TEST_F(PlanFixture, ChainReadsUnchangedInputsFromTheStoredValues) {
    // Two inputs: the width and the door; the door's stored state decides.
    graph.actions[0] = table(10,
                             {{1, "UpdatedDistance", false, ""},
                              {3, "VisibilityState", false, ""},
                              {2, "LookupString", true, ""}},
                             {{"20", "Open", "Wide open"}, {"20", "closed", "Wide shut"}});
    Changes changes = width(20);
    EXPECT_EQ(Plan::chain(changes, graph, stored, 1, "UpdatedDistance"), std::nullopt);
    EXPECT_EQ(changes.at(2), Val{Val::Text{"Wide shut"}});
}

TEST_F(PlanFixture, LookupAppliesTheRowOfEveryTableThatHoldsTheValue) {
    // A second table sets the width from the size too.
    graph.actions.push_back(table(12, {{2, "lookupstring", true, ""}, {1, "Distance", false, ""}},
                                  {{"LARGE", "25"}}));
    Changes changes{{2, Val{Val::Text{"large"}}}};
    const auto applied = Plan::lookup(changes, graph, stored, 2, " large ", std::nullopt);
    ASSERT_TRUE(applied);
    EXPECT_TRUE(applied.value());
    const Changes expected{
        {1, Val{Val::Points{{0, 0, 0}, {25, 0, 0}}}},
        // The cell as stored, in the last table's spelling.
        {2, Val{Val::Text{"LARGE"}}},
        {3, Val{Val::Text{"Open"}}},
        {4, Val{Val::Points{{-15, 0, 0}, {15, 0, 0}}}},
    };
    EXPECT_EQ(changes, expected);
}

TEST_F(PlanFixture, LookupMatchesTrimmedTextNotNumbersAndSkipsTheGivenTable) {
    Changes changes;
    auto applied = Plan::lookup(changes, graph, stored, 2, "HUGE", std::nullopt);
    ASSERT_TRUE(applied);
    EXPECT_TRUE(applied.value());
    // A state name the definition lacks is kept as text.
    EXPECT_EQ(changes.at(3), Val{Val::Text{"Ajar"}});
    EXPECT_EQ(changes.at(2), Val{Val::Text{" huge "}});

    // Skipping the only table that holds the value finds no row.
    changes.clear();
    applied = Plan::lookup(changes, graph, stored, 2, "huge", std::size_t{1});
    ASSERT_TRUE(applied);
    EXPECT_FALSE(applied.value());
    EXPECT_TRUE(changes.empty());

    // The size column is text: 10 is no size even though a width reads 10.
    applied = Plan::lookup(changes, graph, stored, 2, "10", std::nullopt);
    ASSERT_TRUE(applied);
    EXPECT_FALSE(applied.value());
}

TEST_F(PlanFixture, LookupSetsADistanceAlongTheCurrentDirection) {
    stored[1] = reference::Points{{1, 1, 0}, {1, 5, 0}};
    graph.actions = {table(11, {{2, "LookupString", true, ""}, {1, "Distance", false, ""}},
                           {{"Tall", " 8 "}})};
    Changes changes;
    ASSERT_TRUE(Plan::lookup(changes, graph, stored, 2, "tall", std::nullopt));
    EXPECT_EQ(changes.at(1), Val{Val::Points{{1, 1, 0}, {1, 9, 0}}});

    // Coinciding points give no direction; the distance is laid along X.
    stored[1] = reference::Points{{2, 3, 0}, {2, 3, 0}};
    changes.clear();
    ASSERT_TRUE(Plan::lookup(changes, graph, stored, 2, "Tall", std::nullopt));
    EXPECT_EQ(changes.at(1), Val{Val::Points{{2, 3, 0}, {10, 3, 0}}});
}

TEST_F(PlanFixture, LookupRowsThatCannotBeAppliedGiveTheirMessage) {
    const struct {
        LookupColumn column;
        std::string cell;
        std::string message;
    } cases[] = {
        {{99, "LookupString", false, ""}, "x", "A lookup table refers to a missing parameter."},
        {{1, "Distance", false, ""}, "wide ", "A lookup table gives \"wide \" for a distance."},
        {{1, "Distance", false, ""}, "inf", "A lookup table gives \"inf\" for a distance."},
        {{1, "Angle", false, ""}, "30", "A lookup table sets angle, which Zendral can't change yet."},
        // A visibility state of a parameter that is not a visibility.
        {{1, "VisibilityState", false, ""}, "Open",
         "A lookup table sets visibilitystate, which Zendral can't change yet."},
    };
    for (const auto& c : cases) {
        graph.actions = {table(11, {{2, "LookupString", true, ""}, c.column}, {{"Tall", c.cell}})};
        Changes changes;
        const auto applied = Plan::lookup(changes, graph, stored, 2, "Tall", std::nullopt);
        ASSERT_FALSE(applied) << c.message;
        EXPECT_EQ(applied.error(), c.message);
    }
}

TEST_F(PlanFixture, ChainPassesAReverseLookupMessageOn) {
    graph.actions[1] = table(11, {{2, "LookupString", true, ""}, {3, "Rotation", false, ""}},
                             {{"Large", "30"}});
    Changes changes = width(20);
    EXPECT_EQ(Plan::chain(changes, graph, stored, 1, "UpdatedDistance"),
              "A lookup table sets rotation, which Zendral can't change yet.");
}

} // namespace
