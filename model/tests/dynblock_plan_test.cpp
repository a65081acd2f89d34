/*
 * Checks how changed parameter values of a dynamic block become a plan of edits, and how planned
 * moves are then applied to an entity. An action's displacement is the changed value minus the
 * stored or defined one, read through its connections. The plan carries it to what the action
 * selects: entities are named by definition handle and paired by tag with the current block, and
 * selected parameters get new values. Visibility follows from the chosen state, apart from the
 * actions. Small builders make the parameters, actions and entities by hand, and Blocks supplies a
 * paired definition and current block.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/dynblock_plan.hpp"
#include "zendral_model/dynblock_variant.hpp"

namespace dynblock_plan_tests {

using namespace zendral_model;
using dynblock::Action;
using dynblock::DynamicBlock;
using dynblock::Parameter;
using dynblock::VisibilityState;
namespace action = dynblock::action;
namespace apply = dynblock::apply;
namespace param = dynblock::param;
namespace reference = dynblock::reference;
using apply::Move;
using apply::Val;

using Stored = std::map<std::int32_t, reference::Value>;

// Changes and planned values hold apply::Val, while stored values hold reference::Value. This
// builder and the next two make the first kind.
Val points(Vec3 base, Vec3 end) {
    return Val{Val::Points{base, end}};
}
Val point(Vec3 at) {
    return Val{Val::Point{at}};
}
Val text(std::string s) {
    return Val{Val::Text{std::move(s)}};
}

// A parameter has two names: connections, changes and stored values refer to it by node, while the
// selection of an action that carries it refers to it by handle. Tests that mix them up would plan
// nothing.
Parameter linear(std::int32_t node, std::uint64_t handle, Vec3 base, Vec3 end) {
    Parameter p;
    p.node = node;
    p.handle = Handle{handle};
    param::Linear k;
    k.base = base;
    k.end = end;
    p.kind = k;
    return p;
}

Parameter point_param(std::int32_t node, std::uint64_t handle, Vec3 at) {
    Parameter p;
    p.node = node;
    p.handle = Handle{handle};
    param::Point k;
    k.at = at;
    p.kind = k;
    return p;
}

// The defaults are the neutral values: an empty frame holds everything, a multiplier of 0 counts
// as 1, and the angle, in radians, turns nothing. The handles in selection and vertices are those
// of the definition, not of the current block.
Action stretch(std::int32_t node, std::vector<std::pair<std::int32_t, std::string>> connections,
               std::vector<Handle> selection, std::vector<Vec2> frame = {},
               std::vector<std::pair<Handle, std::vector<std::int32_t>>> vertices = {},
               double multiplier = 0.0, double angle = 0.0) {
    Action a;
    a.node = node;
    a.connections = std::move(connections);
    a.selection = std::move(selection);
    action::Stretch s;
    s.frame = std::move(frame);
    s.vertices = std::move(vertices);
    s.multiplier = multiplier;
    s.angle_offset = angle;
    a.kind = s;
    return a;
}

// Unlike a stretch, a move has neither frame nor vertex lists, so what it selects is displaced
// whole.
Action move(std::int32_t node, std::vector<std::pair<std::int32_t, std::string>> connections,
            std::vector<Handle> selection, double multiplier = 0.0, double angle = 0.0) {
    Action a;
    a.node = node;
    a.connections = std::move(connections);
    a.selection = std::move(selection);
    a.kind = action::Move{multiplier, angle};
    return a;
}

// The element number is extended data: the application name under 1001, then the number as text
// under 1071. The assignment replaces the handle's earlier xdata, so a later call for the same
// handle overrides the number.
void tag(Drawing& d, Handle h, std::int64_t number) {
    make_mut(d.foreign).by_handle[h].xdata = {{1001, "AcDbBlockRepETag"},
                                              {1071, std::to_string(number)}};
}

Entity line_entity(std::uint64_t h, Vec3 a, Vec3 b) {
    return Entity{Handle{h}, Common{}, EntityKind{Line{a, b}}};
}
Entity circle_entity(std::uint64_t h, Vec3 c) {
    Circle k;
    k.center = c;
    k.radius = 1.0;
    return Entity{Handle{h}, Common{}, EntityKind{k}};
}
Entity poly_entity(std::uint64_t h, std::vector<Vec2> pts) {
    LwPolyline k;
    for (Vec2 p : pts) k.vertices.push_back(PolyVertex{p});
    return Entity{Handle{h}, Common{}, EntityKind{k}};
}
Entity attdef_entity(std::uint64_t h, std::string tag_text) {
    Attrib a;
    a.tag = std::move(tag_text);
    return Entity{Handle{h}, Common{}, EntityKind{Boxed<Attrib>(a)}};
}

// A definition with a line, a circle, a polyline and an attribute definition
// carrying element numbers 1 to 4, and a current block holding their copies
// in reverse order under other handles, so that only the element numbers
// pair them.
struct Blocks {
    Drawing d = Drawing::bare();
    Block definition = Block::make("Door");
    Block current = Block::make("*U7");
    // Actions and states name these definition handles, while a plan answers with the ones on the
    // next line. Mixing up the two sets makes a selection find nothing.
    static constexpr Handle kLine{0x10}, kCircle{0x11}, kPoly{0x12}, kAttDef{0x13};
    static constexpr Handle cLine{0x23}, cCircle{0x22}, cPoly{0x21}, cAttDef{0x20};

    Blocks() {
        const std::vector<Entity> defs = {
            line_entity(0x10, {0, 0, 0}, {10, 0, 0}), circle_entity(0x11, {3, 3, 0}),
            poly_entity(0x12, {{0, 0}, {10, 0}, {10, 5}, {0, 5}}), attdef_entity(0x13, "Width")};
        std::int64_t n = 1;
        for (const Entity& e : defs) {
            definition.entities.push(e);
            tag(d, e.handle, n++);
        }
        // The index is unsigned, so it is tested before it is lowered; a test for i >= 0 would
        // always hold and the loop would run past the front.
        for (std::size_t i = defs.size(); i-- > 0;) {
            Entity copy = defs[i];
            // With four entities, i = 3 gives 0x20 for the attribute definition and i = 0 gives
            // 0x23 for the line, which matches the c constants above.
            copy.handle = Handle{0x20 + defs.size() - 1 - i};
            current.entities.push(copy);
            tag(d, copy.handle, static_cast<std::int64_t>(i) + 1);
        }
    }

    apply::Plan plan(const DynamicBlock& g, const Stored& stored, const apply::Changes& changes) const {
        return apply::plan(d, g, definition, current, stored, changes);
    }
};

// Equal to the defined points of the linear parameter 1 that the tests use, so an end set to x =
// 12.5 is a displacement of 2.5.
const Stored kLinearAt10 = {{1, reference::Points{{0, 0, 0}, {10, 0, 0}}}};

// The first connection supplies the x of the displacement and the second the y. Which component
// each one reads depends on its name alone: "Y" and "DeltaY" together give (-2, -2), as both read
// 3 - 5. A name that starts with base, with or without "Updated", reads the base point. A
// connection that cannot be read counts as 0 and leaves the other one in effect.
TEST(DynBlockPlan, DisplacementReadsTheConnectedComponentTurnedAndScaled) {
    const std::vector<Parameter> params = {linear(1, 0x50, {0, 0, 0}, {10, 0, 0}),
                                           point_param(2, 0x51, {5, 5, 0})};
    const Stored stored = {{1, reference::Points{{0, 0, 0}, {10, 0, 0}}},
                           {2, reference::Point{{5, 5, 0}}}};
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        Action action;
        apply::Changes changes;
        Vec2 expected;
    };
    const std::vector<Case> cases = {
        {"end moves 5 in x, multiplier 0 counts as 1",
         stretch(9, {{1, "UpdatedEndX"}, {1, "UpdatedEndY"}}, {}),
         {{1, points({0, 0, 0}, {15, 0, 0})}},
         {5, 0}},
        {"multiplier -1 reverses", stretch(9, {{1, "UpdatedEndX"}, {1, "UpdatedEndY"}}, {}, {}, {}, -1.0),
         {{1, points({0, 0, 0}, {15, 0, 0})}},
         {-5, 0}},
        {"multiplier 2 doubles both", move(9, {{1, "UpdatedEndX"}, {1, "UpdatedEndY"}}, {}, 2.0),
         {{1, points({0, 0, 0}, {15, 3, 0})}},
         {10, 6}},
        {"upper-case base name reads the base", stretch(9, {{1, "UPDATEDBASEX"}, {1, "UpdatedEndY"}}, {}),
         {{1, points({2, 0, 0}, {10, 4, 0})}},
         {2, 4}},
        {"base prefix reads the base", move(9, {{1, "BaseX"}, {1, "BaseY"}}, {}),
         {{1, points({-1, 7, 0}, {10, 4, 0})}},
         {-1, 7}},
        {"point parameter by x and y", move(9, {{2, "UpdatedX"}, {2, "UpdatedY"}}, {}),
         {{2, point({6, 3, 0})}},
         {1, -2}},
        {"a name without x reads y", move(9, {{2, "Y"}, {2, "DeltaY"}}, {}),
         {{2, point({6, 3, 0})}},
         {-2, -2}},
        {"one connection only", move(9, {{2, "UpdatedX"}}, {}), {{2, point({6, 3, 0})}}, {1, 0}},
        {"a change of another shape gives nothing", move(9, {{2, "UpdatedX"}, {1, "UpdatedEndX"}}, {}),
         {{2, points({0, 0, 0}, {1, 1, 0})}, {1, point({15, 0, 0})}},
         {0, 0}},
        {"a connection the changes do not hold gives nothing",
         move(9, {{2, "UpdatedX"}, {1, "UpdatedEndX"}}, {}),
         {{2, point({6, 3, 0})}},
         {1, 0}},
        {"a node without a parameter gives nothing", move(9, {{5, "UpdatedX"}, {2, "UpdatedY"}}, {}),
         {{5, point({6, 3, 0})}, {2, point({6, 3, 0})}},
         {0, -2}},
    };
    for (const Case& c : cases) {
        const Vec2 d = apply::displacement(c.action, params, stored, c.changes);
        EXPECT_EQ(d, c.expected) << c.what;
    }

    // The offset turns (5, 0) by a quarter into (0, 5). The cosine of pi / 2 is not exactly 0 in
    // floating point, hence the tolerance here and the exact comparison above.
    const Vec2 turned = apply::displacement(
        stretch(9, {{1, "UpdatedEndX"}, {1, "UpdatedEndY"}}, {}, {}, {}, 0.0, std::numbers::pi / 2),
        params, stored, {{1, points({0, 0, 0}, {15, 0, 0})}});
    EXPECT_NEAR(turned.x, 0.0, 1e-12);
    EXPECT_NEAR(turned.y, 5.0, 1e-12);

    // Infinity passes through the subtraction and is not replaced by 0 here; the plan is what
    // drops such an action, as ActionsPassedOverPlanNothing checks.
    const Vec2 endless = apply::displacement(move(9, {{2, "X"}, {2, "Y"}}, {}), params, stored,
                                             {{2, point({inf, 3, 0})}});
    EXPECT_FALSE(std::isfinite(endless.x));
}

TEST(DynBlockPlan, FrameTestTakesCornersWithEdgesOrAnEvenOddPolygon) {
    // Two points are opposite corners in either order. Here the larger one comes first and the box
    // spans x from 0 to 4 and y from 2 to 6, edges included.
    const std::vector<Vec2> corners = {{4, 6}, {0, 2}};
    // A five-pointed star drawn in one stroke: its centre is crossed twice.
    std::vector<Vec2> star;
    // Each step turns by 144 degrees, so the stroke visits every second tip, starting at (0, 10).
    // The path winds round the centre twice, an even number, so the centre counts as outside,
    // while (0, 8) lies in the top tip, which is wound round once.
    for (int i = 0; i < 5; ++i) {
        const double a = std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
        star.push_back({10 * std::cos(a), 10 * std::sin(a)});
    }
    const std::vector<Vec2> triangle = {{0, 0}, {10, 0}, {0, 10}};
    struct Case {
        const char* what;
        const std::vector<Vec2>& frame;
        Vec2 p;
        bool inside;
    };
    // Case holds its frame by reference, so even the empty frame is a named local that outlives
    // the table.
    const std::vector<Vec2> none;
    const std::vector<Vec2> single = {{100, 100}};
    const std::vector<Case> cases = {
        {"no frame holds everything", none, {1e9, -1e9}, true},
        {"one point holds everything", single, {0, 0}, true},
        {"between the corners", corners, {2, 4}, true},
        {"on an edge", corners, {4, 3}, true},
        {"on a corner", corners, {0, 6}, true},
        {"beside", corners, {4.0001, 3}, false},
        {"below", corners, {2, 1.999}, false},
        {"in the triangle", triangle, {2, 2}, true},
        {"beyond the slanted side", triangle, {6, 6}, false},
        {"in a star's point", star, {0, 8}, true},
        {"in the star's crossed centre", star, {0, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(apply::inside_frame(c.frame, c.p), c.inside) << c.what;
}

// Entities follow their vertex lists and not the frame: the circle at (3, 3) lies outside the box
// from x = 8 to 12 and is planned all the same. The line has two lists and the first, {1}, is the
// one used. Handle 0x99 belongs to no entity and is passed over. The displacement is 12.5 - 10 =
// 2.5.
TEST(DynBlockPlan, StretchMovesTheNamedEntitiesWithTheirVertexLists) {
    Blocks b;
    DynamicBlock g;
    g.parameters = {linear(1, 0x50, {0, 0, 0}, {10, 0, 0})};
    g.actions = {stretch(9, {{1, "UpdatedEndX"}, {1, "UpdatedEndY"}},
                         {Blocks::kLine, Blocks::kCircle, Blocks::kPoly, Handle{0x99}},
                         {{8, -1}, {12, 6}},
                         {{Blocks::kLine, {1}}, {Blocks::kCircle, {0}}, {Blocks::kPoly, {1, 2}},
                          {Blocks::kLine, {0}}})};
    const auto p = b.plan(g, kLinearAt10, {{1, points({0, 0, 0}, {12.5, 0, 0})}});

    // The keys are handles of the current block, found through the element numbers although its
    // order is reversed.
    const std::map<Handle, std::vector<Move>> expected = {
        {Blocks::cLine, {Move{std::vector<std::int32_t>{1}, {2.5, 0}}}},
        {Blocks::cCircle, {Move{std::vector<std::int32_t>{0}, {2.5, 0}}}},
        {Blocks::cPoly, {Move{std::vector<std::int32_t>{1, 2}, {2.5, 0}}}},
    };
    EXPECT_EQ(p.moves, expected);
    EXPECT_EQ(p.values, (apply::Changes{{1, points({0, 0, 0}, {12.5, 0, 0})}}));
    EXPECT_TRUE(p.visibility.empty());
    EXPECT_TRUE(p.attributes.empty());
}

// An action that is passed over does not stop the plan: the changed values are still returned as
// given. In the "no displacement" case the base moves by 3, but the action reads only the end,
// which stays at (10, 0).
TEST(DynBlockPlan, ActionsPassedOverPlanNothing) {
    Blocks b;
    const auto inf = std::numeric_limits<double>::infinity();
    const std::vector<Parameter> params = {linear(1, 0x50, {0, 0, 0}, {10, 0, 0}),
                                           point_param(2, 0x51, {5, 5, 0})};
    // Connected and given a selection like a working action, so its kind is the only reason left
    // for planning nothing.
    Action scale;
    scale.connections = {{1, "UpdatedEndX"}, {1, "UpdatedEndY"}};
    scale.selection = {Blocks::kLine};
    scale.kind = action::Scale{};
    struct Case {
        const char* what;
        Action action;
        apply::Changes changes;
    };
    const std::vector<Case> cases = {
        {"connections name no changed node",
         move(9, {{2, "UpdatedX"}, {2, "UpdatedY"}}, {Blocks::kLine}),
         {{1, points({0, 0, 0}, {12, 0, 0})}}},
        {"not a move or stretch", scale, {{1, points({0, 0, 0}, {12, 0, 0})}}},
        {"no displacement", move(9, {{1, "UpdatedEndX"}, {1, "UpdatedEndY"}}, {Blocks::kLine}),
         {{1, points({3, 0, 0}, {10, 0, 0})}}},
        {"empty selection", move(9, {{1, "UpdatedEndX"}, {1, "UpdatedEndY"}}, {}),
         {{1, points({0, 0, 0}, {12, 0, 0})}}},
        {"not finite", move(9, {{1, "UpdatedEndX"}, {1, "UpdatedEndY"}}, {Blocks::kLine}),
         {{1, points({0, 0, 0}, {inf, 0, 0})}}},
    };
    // The point parameter's stored value differs from its definition: that
    // alone moves nothing.
    const Stored stored = {{1, reference::Points{{0, 0, 0}, {10, 0, 0}}},
                           {2, reference::Point{{9, 9, 0}}}};
    for (const Case& c : cases) {
        DynamicBlock g;
        g.parameters = params;
        g.actions = {c.action};
        const auto p = b.plan(g, stored, c.changes);
        EXPECT_TRUE(p.moves.empty()) << c.what;
        EXPECT_EQ(p.values, c.changes) << c.what;
    }
}

// Whether a point is carried depends on where the definition puts it, but the displacement is
// added to the stored value. Parameter 3 has its defined end (10, 2) in the frame, so its stored
// end (30, 30) goes to (30, 34); its base (-5, 0) is outside and stays. The z values, 7 and 2, are
// kept, as displacements are flat.
TEST(DynBlockPlan, CarriedParametersMoveByTheirDefinedPointsInTheFrame) {
    Blocks b;
    DynamicBlock g;
    g.parameters = {linear(1, 0x50, {0, 0, 0}, {10, 0, 0}),
                    // defined with its end inside the frame, stored elsewhere
                    linear(3, 0x53, {-5, 0, 0}, {10, 2, 1}), point_param(4, 0x54, {10, 1, 0}),
                    point_param(5, 0x55, {0, 0, 0})};
    // The stretch carries 3 (end in the frame), 4 (in), 5 (outside) and 1,
    // which is being set and stays where the user put it.
    g.actions = {stretch(9, {{1, "UpdatedEndX"}, {1, "UpdatedEndY"}},
                         {Handle{0x53}, Handle{0x54}, Handle{0x55}, Handle{0x50}},
                         {{8, -1}, {12, 6}}),
                 // a second action moves 4 again, from where the first left it
                 move(10, {{1, "UpdatedEndX"}, {1, "UpdatedEndY"}}, {Handle{0x54}}, 0.0,
                      std::numbers::pi)};
    const Stored stored = {{1, reference::Points{{0, 0, 0}, {10, 0, 0}}},
                           {3, reference::Points{{-5, 0, 0}, {30, 30, 7}}},
                           {4, reference::Point{{50, 50, 2}}}};
    const auto p = b.plan(g, stored, {{1, points({0, 0, 0}, {10, 4, 0})}});

    EXPECT_EQ(p.values.at(1), points({0, 0, 0}, {10, 4, 0}));
    EXPECT_EQ(p.values.at(3), points({-5, 0, 0}, {30, 34, 7}));
    // std::get throws on another alternative, so the kind is asserted first.
    ASSERT_TRUE(std::holds_alternative<Val::Point>(p.values.at(4).v));
    const Vec3 at4 = std::get<Val::Point>(p.values.at(4).v).at;
    EXPECT_NEAR(at4.x, 50.0, 1e-12);
    EXPECT_NEAR(at4.y, 50.0, 1e-12); // +4 by the stretch, −4 by the turned move
    EXPECT_EQ(at4.z, 2.0);
    // Outside the frame: stored as its effective value, unmoved.
    ASSERT_TRUE(p.values.contains(5));
    EXPECT_EQ(p.values.at(5), point({0, 0, 0}));
    EXPECT_TRUE(p.moves.empty());
}

// An entity without a number gets 1'000'000 plus its index as tag, so 0x31 has 1'000'001 and 0x32
// has 1'000'002. The definition's 0x12 looks for 1'000'002, which 0x30 carries as well, and finds
// the later 0x32. Nothing is stored, so the displacement is measured from the defined point: 6 - 5
// = 1.
TEST(DynBlockPlan, EntitiesWithoutElementNumbersPairByPosition) {
    Drawing d = Drawing::bare();
    Block def = Block::make("Door");
    Block cur = Block::make("*U1");
    for (std::uint64_t i = 0; i < 3; ++i) {
        def.entities.push(circle_entity(0x10 + i, {static_cast<double>(i), 0, 0}));
        cur.entities.push(circle_entity(0x30 + i, {static_cast<double>(i), 0, 0}));
    }
    // The current block's first entity carries a number equal to the third
    // one's position tag: of two entities with one tag the later wins.
    tag(d, Handle{0x30}, 1'000'002);
    DynamicBlock g;
    g.parameters = {point_param(2, 0x51, {5, 5, 0})};
    g.actions = {move(9, {{2, "X"}, {2, "Y"}}, {Handle{0x12}, Handle{0x11}})};
    const auto p = apply::plan(d, g, def, cur, {}, {{2, point({6, 5, 0})}});
    const std::map<Handle, std::vector<Move>> expected = {
        {Handle{0x31}, {Move{std::nullopt, {1, 0}}}},
        {Handle{0x32}, {Move{std::nullopt, {1, 0}}}},
    };
    EXPECT_EQ(p.moves, expected);
    // The tag list itself keeps block order and both holders of the repeated tag; the choice
    // between them is made when the plan looks a tag up.
    EXPECT_EQ(apply::by_tag(d, cur.entities),
              (std::vector<std::pair<std::int64_t, Handle>>{
                  {1'000'002, Handle{0x30}}, {1'000'001, Handle{0x31}}, {1'000'002, Handle{0x32}}}));
}

// Each controlled entity gets an entry: true if the chosen state lists it, false if not. The
// attribute definition is not controlled and gets none, and 0x99 has no counterpart to show. State
// names match in any letter case. An unknown name hides all controlled entities, unlike the grips,
// which an unknown state leaves unfiltered.
TEST(DynBlockPlan, VisibilityStateShowsItsEntitiesAndHidesTheOthers) {
    Blocks b;
    Parameter vis;
    vis.node = 6;
    vis.handle = Handle{0x56};
    param::Visibility k;
    k.controlled = {Blocks::kLine, Blocks::kCircle, Blocks::kPoly, Handle{0x99}};
    k.states = {{"Closed", {Blocks::kLine}, {}}, {"Open", {Blocks::kCircle, Blocks::kPoly}, {}}};
    vis.kind = k;
    DynamicBlock g;
    g.parameters = {vis};
    struct Case {
        const char* value;
        std::map<Handle, bool> expected;
    };
    const std::vector<Case> cases = {
        {"open", {{Blocks::cLine, false}, {Blocks::cCircle, true}, {Blocks::cPoly, true}}},
        {"CLOSED", {{Blocks::cLine, true}, {Blocks::cCircle, false}, {Blocks::cPoly, false}}},
        {"Ajar", {{Blocks::cLine, false}, {Blocks::cCircle, false}, {Blocks::cPoly, false}}},
    };
    for (const Case& c : cases) {
        const auto p = b.plan(g, {}, {{6, text(c.value)}});
        EXPECT_EQ(p.visibility, c.expected) << c.value;
    }
    // A point value of a visibility parameter chooses no state.
    EXPECT_TRUE(b.plan(g, {}, {{6, point({0, 0, 0})}}).visibility.empty());
}

// The stretch reads node 1 and gets 20 - 10 = 10 in x; the move reads node 2 and gets 8 - 5 = 3 in
// y. Node 2 has no stored value, so its defined point is the start. The circle is both moved and
// shown, because moves and visibility are filed separately.
TEST(DynBlockPlan, ChangesOfSeveralParametersEachDriveTheirActions) {
    // As a lookup sets two parameters at once.
    Blocks b;
    Parameter vis;
    vis.node = 6;
    vis.handle = Handle{0x56};
    param::Visibility k;
    k.controlled = {Blocks::kCircle};
    k.states = {{"Small", {}, {}}, {"Large", {Blocks::kCircle}, {}}};
    vis.kind = k;
    DynamicBlock g;
    g.parameters = {linear(1, 0x50, {0, 0, 0}, {10, 0, 0}), point_param(2, 0x51, {5, 5, 0}), vis};
    g.actions = {stretch(9, {{1, "UpdatedEndX"}, {1, "UpdatedEndY"}}, {Blocks::kPoly}, {{8, -1}, {12, 6}},
                         {{Blocks::kPoly, {1, 2}}}),
                 move(10, {{2, "UpdatedX"}, {2, "UpdatedY"}}, {Blocks::kAttDef, Blocks::kCircle})};
    const apply::Changes changes = {{1, points({0, 0, 0}, {20, 0, 0})},
                                    {2, point({5, 8, 0})},
                                    {6, text("Large")}};
    const auto p = b.plan(g, kLinearAt10, changes);
    const std::map<Handle, std::vector<Move>> expected = {
        {Blocks::cPoly, {Move{std::vector<std::int32_t>{1, 2}, {10, 0}}}},
        {Blocks::cAttDef, {Move{std::nullopt, {0, 3}}}},
        {Blocks::cCircle, {Move{std::nullopt, {0, 3}}}},
    };
    EXPECT_EQ(p.moves, expected);
    EXPECT_EQ(p.visibility, (std::map<Handle, bool>{{Blocks::cCircle, true}}));
    // A moved attribute definition is filed a second time, under its tag in upper case instead of
    // a handle.
    EXPECT_EQ(p.attributes, (std::map<std::string, Vec2>{{"WIDTH", {0, 3}}}));
    EXPECT_EQ(p.values, changes);
}

// Displacements add up over the actions for one attribute definition, but two definitions that
// share a tag are not added together: the later one with a displacement other than zero replaces
// the earlier. "Still" is selected by no action and gets no entry.
TEST(DynBlockPlan, AttributeDisplacementsSumByUpperCaseTagLaterWins) {
    Drawing d = Drawing::bare();
    Block def = Block::make("Door");
    def.entities.push(attdef_entity(0x10, "Len"));
    def.entities.push(attdef_entity(0x11, "LEN"));
    def.entities.push(attdef_entity(0x12, "Still"));
    def.entities.push(attdef_entity(0x13, "Back"));
    DynamicBlock g;
    g.parameters = {point_param(2, 0x51, {0, 0, 0})};
    g.actions = {move(8, {{2, "X"}, {2, "Y"}}, {Handle{0x10}, Handle{0x11}, Handle{0x13}}),
                 move(9, {{2, "X"}, {2, "Y"}}, {Handle{0x11}, Handle{0x13}}, -1.0)};
    // The definition is its own current block here.
    const auto p = apply::plan(d, g, def, def, {}, {{2, point({2, 1, 0})}});
    // Len moved by (2, 1); LEN and Back moved there and back: a zero sum is
    // not filed, so it does not replace what Len filed under LEN.
    EXPECT_EQ(p.attributes, (std::map<std::string, Vec2>{{"LEN", {2, 1}}}));

    // Both definitions now have a displacement other than zero: 0x10 files (2, 1) and 0x11 then
    // replaces it with 3 * (2, 1) = (6, 3). Adding them would give (8, 4).
    g.actions = {move(8, {{2, "X"}, {2, "Y"}}, {Handle{0x10}}),
                 move(9, {{2, "X"}, {2, "Y"}}, {Handle{0x11}}, 3.0)};
    EXPECT_EQ(apply::plan(d, g, def, def, {}, {{2, point({2, 1, 0})}}).attributes,
              (std::map<std::string, Vec2>{{"LEN", {6, 3}}}));
}

// A missing vertex list and an empty one differ: nullopt moves the whole line, {} leaves it alone.
// A circle has no vertices to pick, so it moves whole even with a list. Moves apply one after
// another, so an end moved by (1, 0) and then a whole move by (0, 1) put it at (11, 1).
TEST(DynBlockPlan, MovesChangeListedVerticesOrTheWholeEntity) {
    struct Case {
        const char* what;
        Entity in;
        std::vector<Move> moves;
        Entity expected;
    };
    // An index counts as often as it is listed, so {0, 0} with (1, 0) moves the start by 2. Of {0,
    // 3, 7, -1} on a polyline with four vertices, 7 and -1 are out of range and are skipped.
    const std::vector<std::int32_t> end{1}, twice{0, 0}, none{}, poly{0, 3, 7, -1};
    const std::vector<Case> cases = {
        {"line end only", line_entity(1, {0, 0, 1}, {10, 0, 2}), {Move{end, {5, 1}}},
         line_entity(1, {0, 0, 1}, {15, 1, 2})},
        {"line start listed twice", line_entity(1, {0, 0, 0}, {10, 0, 0}), {Move{twice, {1, 0}}},
         line_entity(1, {2, 0, 0}, {10, 0, 0})},
        {"empty list leaves a line", line_entity(1, {0, 0, 0}, {10, 0, 0}), {Move{none, {1, 0}}},
         line_entity(1, {0, 0, 0}, {10, 0, 0})},
        {"no list moves a line whole", line_entity(1, {0, 0, 0}, {10, 0, 0}),
         {Move{std::nullopt, {1, 2}}}, line_entity(1, {1, 2, 0}, {11, 2, 0})},
        {"polyline indices in range", poly_entity(1, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}),
         {Move{poly, {5, 0}}}, poly_entity(1, {{5, 0}, {1, 0}, {1, 1}, {5, 1}})},
        {"a circle with a list moves whole", circle_entity(1, {3, 3, 0}), {Move{end, {1, -1}}},
         circle_entity(1, {4, 2, 0})},
        {"moves in order", line_entity(1, {0, 0, 0}, {10, 0, 0}),
         {Move{end, {1, 0}}, Move{std::nullopt, {0, 1}}}, line_entity(1, {0, 1, 0}, {11, 1, 0})},
    };
    for (const Case& c : cases) {
        // The moves are applied in place, so they work on a copy of the constant case. Comparing
        // whole entities also shows that z values, handle and common data stay as they were.
        Entity e = c.in;
        apply::apply_moves(e.kind, c.moves);
        EXPECT_EQ(e, c.expected) << c.what;
    }
}

} // namespace dynblock_plan_tests
