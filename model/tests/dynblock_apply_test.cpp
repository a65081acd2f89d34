#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

#include "dynblock_fixture.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/dynblock_apply.hpp"
#include "zendral_model/dynblock_reference.hpp"

namespace dynblock_apply_test {

using zendral_model::Handle;
namespace dynblock = zendral_model::dynblock;
namespace param = zendral_model::dynblock::param;
namespace action = zendral_model::dynblock::action;
namespace reference = zendral_model::dynblock::reference;
namespace apply = zendral_model::dynblock::apply;
using dynblock::Action;
using dynblock::DynamicBlock;
using dynblock::LookupColumn;
using dynblock::Parameter;
using dynblock::ValueSet;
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

struct DynblockPlan : ::testing::Test {
    DynamicBlock graph;
    std::map<std::int32_t, reference::Value> stored{
        {1, reference::Points{{0, 0, 0}, {10, 0, 0}}},
        {2, reference::Text{"Small"}},
        {3, reference::Text{"Closed"}},
        {4, reference::Points{{-5, 0, 0}, {5, 0, 0}}},
    };

    DynblockPlan() {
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

TEST_F(DynblockPlan, ChainSelectsTheFirstMatchingRowAndLooksItsValueUp) {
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

TEST_F(DynblockPlan, ChainWithoutAMatchingRowOrPropertyChangesNothingElse) {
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

TEST_F(DynblockPlan, ChainReadsUnchangedInputsFromTheStoredValues) {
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

TEST_F(DynblockPlan, LookupAppliesTheRowOfEveryTableThatHoldsTheValue) {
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

TEST_F(DynblockPlan, LookupMatchesTrimmedTextNotNumbersAndSkipsTheGivenTable) {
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

TEST_F(DynblockPlan, LookupSetsADistanceAlongTheCurrentDirection) {
    stored[1] = reference::Points{{1, 1, 0}, {1, 5, 0}};
    graph.actions = {table(11, {{2, "LookupString", true, ""}, {1, "Distance", false, ""}},
                           {{"Tall", " 8 "}})};
    Changes changes;
    ASSERT_TRUE(Plan::lookup(changes, graph, stored, 2, "tall", std::nullopt));
    EXPECT_EQ(changes.at(1), (Val{Val::Points{{1, 1, 0}, {1, 9, 0}}}));

    // Coinciding points give no direction; the distance is laid along X.
    stored[1] = reference::Points{{2, 3, 0}, {2, 3, 0}};
    changes.clear();
    ASSERT_TRUE(Plan::lookup(changes, graph, stored, 2, "Tall", std::nullopt));
    EXPECT_EQ(changes.at(1), (Val{Val::Points{{2, 3, 0}, {10, 3, 0}}}));
}

TEST_F(DynblockPlan, LookupRowsThatCannotBeAppliedGiveTheirMessage) {
    // A position (node 5), and one known by its element name alone (node 6).
    param::Point at;
    at.label = "Position";
    graph.parameters.push_back(Parameter{5, Handle{0x105}, "Point", true, at, {}});
    graph.parameters.push_back(Parameter{6, Handle{0x106}, "Corner", true, param::Point{}, {}});
    // The parameter is named as the reference's properties show it, never
    // by the table's name of the property.
    const struct {
        LookupColumn column;
        std::string cell;
        std::string message;
    } cases[] = {
        {{99, "LookupString", false, ""}, "x", "A lookup table refers to a missing parameter."},
        {{1, "Distance", false, ""}, "wide ", "A lookup table gives \"wide \" for a distance."},
        {{1, "Distance", false, ""}, "inf", "A lookup table gives \"inf\" for a distance."},
        {{1, "Angle", false, ""}, "30", "A lookup table sets Width, which Vantor CAD can't change yet."},
        // A visibility state of a parameter that is not a visibility.
        {{1, "VisibilityState", false, ""}, "Open",
         "A lookup table sets Width, which Vantor CAD can't change yet."},
        {{5, "UpdatedX", false, ""}, "3",
         "A lookup table sets Position X, which Vantor CAD can't change yet."},
        {{5, "updatedy", false, ""}, "3",
         "A lookup table sets Position Y, which Vantor CAD can't change yet."},
        {{6, "UpdatedX", false, ""}, "3",
         "A lookup table sets Corner X, which Vantor CAD can't change yet."},
    };
    for (const auto& c : cases) {
        graph.actions = {table(11, {{2, "LookupString", true, ""}, c.column}, {{"Tall", c.cell}})};
        Changes changes;
        const auto applied = Plan::lookup(changes, graph, stored, 2, "Tall", std::nullopt);
        ASSERT_FALSE(applied) << c.message;
        EXPECT_EQ(applied.error(), c.message);
    }
}

TEST_F(DynblockPlan, ChainPassesAReverseLookupMessageOn) {
    graph.actions[1] = table(11, {{2, "LookupString", true, ""}, {3, "Rotation", false, ""}},
                             {{"Large", "30"}});
    Changes changes = width(20);
    EXPECT_EQ(Plan::chain(changes, graph, stored, 1, "UpdatedDistance"),
              "A lookup table sets Door, which Vantor CAD can't change yet.");
}

// ---------------------------------------------------------------------------
// Requests on a hand-made dynamic block "Door": a width with the allowed
// values 10 and 20, a position, a door visibility, a size lookup the width
// drives, a hidden depth and a linear parameter whose points coincide. The
// block's base point is (2, 1).

namespace dt = zendral_model::dynblock_test;
using dt::operator+;
using dynblock::GripPart;
using zendral_geom::Vec2;
using zendral_geom::Vec3;

struct DoorRequests : dt::DynFixture {
    Handle ref;

    explicit DoorRequests(Vec3 scale = {1, 1, 1}, double rotation = 0.0) {
        const Handle width = object("BLOCKLINEARPARAMETER",
                                    dt::linear_member(1, "Width", {0, 0, 0}, {10, 0, 0}, 8, {10, 20}));
        const Handle pos = object("BLOCKPOINTPARAMETER", dt::point_member(2, "Position", {7, 3, 0}));
        const Handle door =
            object("BLOCKVISIBILITYPARAMETER", dt::visibility_member(3, "Door", {"Closed", "Open"}));
        const Handle size = object("BLOCKLOOKUPPARAMETER", dt::lookup_member(4, "Size"));
        const Handle depth = object("BLOCKLINEARPARAMETER",
                                    dt::linear_member(5, "Depth", {0, 0, 0}, {1, 0, 0}, 0, {}, false));
        const Handle flat = object("BLOCKLINEARPARAMETER",
                                   dt::linear_member(6, "Flat", {1, 1, 0}, {1, 1, 0}));
        const Handle table =
            object("BLOCKLOOKUPACTION",
                   dt::lookup_action(7, {{1, "UpdatedDistance", false, ""}, {4, "LookupString", true, ""}},
                                     {{"10", "Small"}, {"20", "Large"}}));
        graph("Door", {width, pos, door, size, depth, flat, table});
        auto block = std::make_shared<zendral_model::Block>(zendral_model::Block::make("Door"));
        block->base = {2, 1, 0};
        block->entities.push(zendral_model::Entity{
            Handle{next++}, {}, zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {10, 0, 0}}}});
        d.blocks["Door"] = block;
        ref = insert("Door", scale, rotation);
    }
};

// A refused request has not even copied what it would have changed.
void expect_unchanged(const zendral_model::Drawing& before, const zendral_model::Drawing& after,
                      const std::string& what) {
    EXPECT_EQ(after.foreign, before.foreign) << what;
    EXPECT_EQ(after.blocks, before.blocks) << what;
    EXPECT_EQ(after.next_handle, before.next_handle) << what;
    ASSERT_EQ(after.model.size(), before.model.size()) << what;
    auto it = before.model.begin();
    for (const zendral_model::EntityPtr& e : after.model) EXPECT_EQ(e, *it++) << what;
}

TEST(DynblockRequests, RefusedPropertiesNameTheRequestAndChangeNothing) {
    const struct {
        const char* name;
        const char* value;
        std::string message;
    } cases[] = {
        {"Height", "1", "The reference has no property \"Height\"."},
        // A hidden parameter is no property.
        {"Depth", "1", "The reference has no property \"Depth\"."},
        {"Position  X", "1", "The reference has no property \"Position  X\"."},
        {" Width X ", "1", "Vantor CAD can't change  Width X  yet."},
        {"Position", "1", "Vantor CAD can't change Position yet."},
        {"Width", " 12abc", "\" 12abc\" is not a number."},
        {"Position y", "north", "\"north\" is not a number."},
        {"Width", "-3", "Width must be more than 0."},
        {"width ", "0", "width  must be more than 0."},
        {"Door", "Ajar", "\"Ajar\" is not a state of Door: Closed, Open."},
        {"Size", " Huge", "\" Huge\" is not a value of Size."},
    };
    for (const auto& c : cases) {
        DoorRequests f;
        const zendral_model::Drawing before = f.d;
        EXPECT_EQ(apply::set_property(f.d, f.ref, c.name, c.value), c.message) << c.name;
        expect_unchanged(before, f.d, c.name);
    }
}

TEST(DynblockRequests, RefusedDragsNameTheParameterAndChangeNothing) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        std::int32_t node;
        GripPart part;
        Vec2 to;
        std::string message;
    } cases[] = {
        {1, GripPart::End, {inf, 0}, "Invalid point."},
        {1, GripPart::End, {0, std::nan("")}, "Invalid point."},
        {99, GripPart::At, {0, 0}, "The reference has no such parameter."},
        // The end dragged back onto or past the base gives no length (the
        // block's base point (2, 1) sits at the insertion point).
        {1, GripPart::End, {-2, 7}, "Width must be more than 0."},
        {1, GripPart::End, {-3, 1}, "Width must be more than 0."},
        {1, GripPart::Base, {12, 5}, "Width must be more than 0."},
        {1, GripPart::At, {5, 1}, "That grip can't be dragged."},
        {2, GripPart::End, {5, 1}, "That grip can't be dragged."},
        {3, GripPart::At, {5, 1}, "That grip can't be dragged."},
        {6, GripPart::End, {5, 1}, "Flat has no direction."},
    };
    for (const auto& c : cases) {
        DoorRequests f;
        const zendral_model::Drawing before = f.d;
        EXPECT_EQ(apply::drag_grip(f.d, f.ref, c.node, c.part, c.to), c.message) << c.message;
        expect_unchanged(before, f.d, c.message);
    }
}

// A block "Box" whose width drives a scale action and whose position drives
// a rotate action, actions a variant does not apply: a change either would
// follow is refused with a message rather than recorded with the geometry
// left as it was. The door visibility drives nothing and still changes.
struct UnappliedRequests : dt::DynFixture {
    Handle ref;
    UnappliedRequests() {
        const Handle width = object("BLOCKLINEARPARAMETER",
                                    dt::linear_member(1, "Width", {0, 0, 0}, {10, 0, 0}));
        const Handle pos = object("BLOCKPOINTPARAMETER", dt::point_member(2, "Position", {7, 3, 0}));
        const Handle door =
            object("BLOCKVISIBILITYPARAMETER", dt::visibility_member(3, "Door", {"Closed", "Open"}));
        const dt::Groups action = dt::groups({{100, "AcDbBlockAction"}, {70, "0"}, {71, "0"}});
        const Handle scale = object(
            "BLOCKSCALEACTION",
            dt::member_head("4", "Scale") + action +
                dt::groups({{100, "AcDbBlockActionWithBasePt"}, {92, "1"}, {93, "1"}, {301, "UpdatedBaseX"},
                            {302, "UpdatedBaseY"}, {100, "AcDbBlockScaleAction"}, {94, "1"}, {95, "1"},
                            {96, "1"}, {303, "Scale"}, {304, "XScale"}, {305, "YScale"}}));
        const Handle rotate = object(
            "BLOCKROTATEACTION",
            dt::member_head("5", "Rotate") + action +
                dt::groups({{100, "AcDbBlockActionWithBasePt"}, {92, "2"}, {93, "2"}, {301, "UpdatedBaseX"},
                            {302, "UpdatedBaseY"}, {100, "AcDbBlockRotationAction"}, {94, "2"},
                            {303, "AngleDelta"}}));
        graph("Box", {width, pos, door, scale, rotate});
        auto block = std::make_shared<zendral_model::Block>(zendral_model::Block::make("Box"));
        block->entities.push(zendral_model::Entity{
            Handle{next++}, {}, zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {10, 0, 0}}}});
        d.blocks["Box"] = block;
        ref = insert("Box");
    }
};

TEST(DynblockRequests, ChangesThatActionsNotAppliedYetWouldFollowAreRefused) {
    const std::string scaled = "Width drives a scale action, which is not applied yet.";
    const std::string rotated = "Position drives a rotate action, which is not applied yet.";
    const struct {
        const char* what;
        std::function<std::optional<std::string>(UnappliedRequests&)> request;
        std::optional<std::string> message;
    } cases[] = {
        {"set the width", [](auto& f) { return apply::set_property(f.d, f.ref, "Width", "12"); }, scaled},
        {"drag its end", [](auto& f) { return apply::drag_grip(f.d, f.ref, 1, GripPart::End, {12, 0}); },
         scaled},
        {"set the position", [](auto& f) { return apply::set_property(f.d, f.ref, "Position X", "4"); },
         rotated},
        {"drag the position", [](auto& f) { return apply::drag_grip(f.d, f.ref, 2, GripPart::At, {4, 4}); },
         rotated},
        {"set the door", [](auto& f) { return apply::set_property(f.d, f.ref, "Door", "Open"); },
         std::nullopt},
    };
    for (const auto& c : cases) {
        UnappliedRequests f;
        const zendral_model::Drawing before = f.d;
        EXPECT_EQ(c.request(f), c.message) << c.what;
        if (c.message) expect_unchanged(before, f.d, c.what);
        else EXPECT_NE((*f.d.entity(f.ref))->kind.get<zendral_model::Insert>()->block, "Box") << c.what;
    }
}

TEST(DynblockRequests, OnlyReferencesOfDynamicBlocksWithAScale) {
    DoorRequests f;
    f.d.blocks["Plain"] = std::make_shared<zendral_model::Block>(zendral_model::Block::make("Plain"));
    const Handle plain = f.insert("Plain");
    const Handle line = *f.d.add(zendral_model::Space::model(), zendral_model::Common{},
                                 zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {1, 0, 0}}});
    for (const Handle h : {plain, line, Handle{0xDEAD}}) {
        EXPECT_EQ(apply::set_property(f.d, h, "Width", "10"), "Not a dynamic block reference.");
        EXPECT_EQ(apply::drag_grip(f.d, h, 1, GripPart::End, {5, 0}), "Not a dynamic block reference.");
    }
    // A reference flattened to a line on either axis has no block distances
    // to give: it is refused before anything else is looked at.
    for (const Vec3 scale : {Vec3{0, 1, 1}, Vec3{2, 0, 1}}) {
        DoorRequests flat(scale);
        const zendral_model::Drawing before = flat.d;
        EXPECT_EQ(apply::set_property(flat.d, flat.ref, "Width", "1"), "The reference has a zero scale.");
        EXPECT_EQ(apply::set_property(flat.d, flat.ref, "Door", "Open"), "The reference has a zero scale.");
        EXPECT_EQ(apply::drag_grip(flat.d, flat.ref, 1, GripPart::End, {5, 0}),
                  "The reference has a zero scale.");
        expect_unchanged(before, flat.d, "zero scale");
    }
}

// The values a reference stores after a request, by node.
std::map<std::int32_t, reference::Value> stored_after(const DoorRequests& f) {
    const auto r = reference::reference(f.d, f.ref);
    EXPECT_TRUE(r.has_value());
    return r ? r->values : std::map<std::int32_t, reference::Value>{};
}

TEST(DynblockRequests, PropertiesAreSetInBlockUnitsAndCompletedByTheLookups) {
    using reference::Point;
    using reference::Points;
    using reference::Text;
    const struct {
        const char* name;
        const char* value;
        std::int32_t node;
        reference::Value stored;
    } cases[] = {
        // 32 at X scale 2 is 16 in the block, and the nearest allowed is 20;
        // the width's lookup table then names the size.
        {"Width", "32", 1, Points{{0, 0, 0}, {20, 0, 0}}},
        {"Width", "32", 4, Text{"Large"}},
        {" width ", "2", 1, Points{{0, 0, 0}, {10, 0, 0}}},
        {"Width", "2", 4, Text{"Small"}},
        // Positions count from the block's base point (2, 1).
        {"Position x", "4", 2, Point{{4, 3, 0}}},
        {"Position Y", "-2", 2, Point{{7, 0, 0}}},
        // The state as the definition spells it.
        {"Door", " open", 3, Text{"Open"}},
        // The size's table row sets the width back.
        {"size", "large ", 4, Text{"Large"}},
        {"size", "large ", 1, Points{{0, 0, 0}, {20, 0, 0}}},
    };
    for (const auto& c : cases) {
        DoorRequests f({2, 2, 1});
        const std::string what = std::string(c.name) + " = " + c.value;
        ASSERT_EQ(apply::set_property(f.d, f.ref, c.name, c.value), std::nullopt) << what;
        const auto values = stored_after(f);
        ASSERT_TRUE(values.contains(c.node)) << what;
        EXPECT_EQ(values.at(c.node), c.stored) << what;
        // The reference shows a variant of its own now.
        const auto* ins = (*f.d.entity(f.ref))->kind.get<zendral_model::Insert>();
        EXPECT_NE(ins->block, "Door") << what;
        EXPECT_NE(f.d.block(ins->block), nullptr) << what;
    }
}

TEST(DynblockRequests, DraggedGripsFollowThePointInBlockCoordinates) {
    using reference::Point;
    using reference::Points;
    using reference::Text;
    // A quarter turn: block point (x, y) lies at (1 - y, x - 2).
    const struct {
        std::int32_t node;
        GripPart part;
        Vec2 to;
        std::int32_t shown;
        reference::Value stored;
    } cases[] = {
        // The end dragged to block x 18: the nearest allowed length is 20.
        {1, GripPart::End, {1, 16}, 1, Points{{0, 0, 0}, {20, 0, 0}}},
        {1, GripPart::End, {1, 16}, 4, Text{"Large"}},
        // The base dragged to block x 1 leaves 9 to the end: 10 is allowed.
        {1, GripPart::Base, {-4, -1}, 1, Points{{0, 0, 0}, {10, 0, 0}}},
        // The position follows the point; its height stays.
        {2, GripPart::At, {-5, 3}, 2, Point{{5, 6, 0}}},
    };
    for (const auto& c : cases) {
        DoorRequests f({1, 1, 1}, std::numbers::pi / 2);
        ASSERT_EQ(apply::drag_grip(f.d, f.ref, c.node, c.part, c.to), std::nullopt) << c.shown;
        const auto values = stored_after(f);
        ASSERT_TRUE(values.contains(c.shown));
        const auto* pts = std::get_if<Points>(&values.at(c.shown));
        const auto* want = std::get_if<Points>(&c.stored);
        if (pts && want) {
            for (const auto& [got, expected] : {std::pair{pts->base, want->base}, {pts->end, want->end}}) {
                EXPECT_NEAR(got.x, expected.x, 1e-9);
                EXPECT_NEAR(got.y, expected.y, 1e-9);
            }
        } else if (const auto* pt = std::get_if<Point>(&values.at(c.shown))) {
            const auto& expected = std::get<Point>(c.stored).at;
            EXPECT_NEAR(pt->at.x, expected.x, 1e-9);
            EXPECT_NEAR(pt->at.y, expected.y, 1e-9);
            EXPECT_EQ(pt->at.z, expected.z);
        } else {
            EXPECT_EQ(values.at(c.shown), c.stored);
        }
    }
}

TEST(DynblockRequests, AFromMidpointGripGivesTwiceItsDistanceFromTheMiddle) {
    using reference::Points;
    // A span of (0,0)-(10,0) kept about its middle, block (5, 0), which the
    // base point (2, 1) puts at drawing (3, -1).
    const dt::Groups span = dt::member_head("8") + dt::shown(true) +
                            dt::two_points({0, 0, 0}, {10, 0, 0}) + dt::groups({{177, "1"}}) +
                            dt::groups({{100, "AcDbBlockLinearParameter"}, {305, "Span"}, {96, "0"}});
    const struct {
        GripPart part;
        Vec2 to;
    } cases[] = {{GripPart::End, {7, 5}}, {GripPart::Base, {7, -1}}, {GripPart::End, {-1, -1}}};
    for (const auto& c : cases) {
        DoorRequests f;
        const Handle member = f.object("BLOCKLINEARPARAMETER", span);
        auto& graph = zendral_model::make_mut(f.d.foreign).objects;
        for (zendral_model::ForeignObject& o : graph)
            if (o.kind == "ACAD_EVALUATION_GRAPH") o.tags.push_back({360, member.hex()});
        ASSERT_EQ(apply::drag_grip(f.d, f.ref, 8, c.part, c.to), std::nullopt);
        EXPECT_EQ(stored_after(f).at(8), (reference::Value{Points{{1, 0, 0}, {9, 0, 0}}}));
    }
    // The same grip set by name keeps the middle too.
    DoorRequests f;
    const Handle member = f.object("BLOCKLINEARPARAMETER", span);
    for (zendral_model::ForeignObject& o : zendral_model::make_mut(f.d.foreign).objects)
        if (o.kind == "ACAD_EVALUATION_GRAPH") o.tags.push_back({360, member.hex()});
    ASSERT_EQ(apply::set_property(f.d, f.ref, "Span", "4"), std::nullopt);
    EXPECT_EQ(stored_after(f).at(8), (reference::Value{Points{{3, 0, 0}, {7, 0, 0}}}));
}

} // namespace dynblock_apply_test
