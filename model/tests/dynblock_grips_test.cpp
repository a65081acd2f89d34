// The dynamic grips of a reference: which grips each parameter kind gives,
// where they sit once the reference places the block, which ones the
// current visibility state hides, the cap per reference and the JSON form.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <numbers>
#include <string>
#include <vector>

#include "dynblock_fixture.hpp"
#include "zendral_model/dynblock_grips.hpp"

namespace zendral_model::dynblock {
namespace {

using dynblock_test::DynFixture;
using dynblock_test::operator+;
using dynblock_test::groups;
using dynblock_test::Groups;
using dynblock_test::linear_member;
using dynblock_test::lookup_action;
using dynblock_test::lookup_member;
using dynblock_test::member_head;
using dynblock_test::point_member;
using dynblock_test::points_record;
using dynblock_test::text_record;
using dynblock_test::visibility_member;
using grips::grips;

constexpr double kEps = 1e-9;

void expect_near(Vec2 actual, Vec2 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, kEps) << what;
    EXPECT_NEAR(actual.y, expected.y, kEps) << what;
}

// A grip object of the graph, with its id as node.
Handle grip_object(DynFixture& f, std::int32_t id) { return f.object("BLOCKLINEARGRIP", member_head(std::to_string(id))); }

// The reference to Dyn in the same drawing is the control: its two grips show that the empty
// results come from the entities and not from the setup.
TEST(DynblockGrips, NoneForOtherEntities) {
    DynFixture f;
    f.graph("Dyn", {f.object("BLOCKLINEARPARAMETER", linear_member(1, "W", {0, 0, 0}, {1, 0, 0}, 0, {}, true, {7, 8}))});
    f.d.blocks["Plain"] = std::make_shared<Block>(Block::make("Plain"));
    const Handle plain = f.insert("Plain");
    const Handle line = *f.d.add(Space::model(), Common{}, EntityKind{Line{{0, 0, 0}, {1, 0, 0}}});
    EXPECT_TRUE(grips(f.d, plain).empty());
    EXPECT_TRUE(grips(f.d, line).empty());
    EXPECT_EQ(grips(f.d, f.insert("Dyn")).size(), 2u);
}

// The position in the id list decides the end: the first id is the base's grip, the second the
// end's. An id of 0 or a missing one means that end has no grip, so {0, 8} gives End alone and {7}
// gives Base alone.
TEST(DynblockGrips, LinearEndsByGripId) {
    const struct {
        std::vector<std::int32_t> ids;
        std::vector<GripPart> parts;
    } cases[] = {
        {{7, 8}, {GripPart::Base, GripPart::End}},
        {{0, 8}, {GripPart::End}},
        {{7}, {GripPart::Base}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        DynFixture f;
        f.graph("B", {f.object("BLOCKLINEARPARAMETER", linear_member(3, "Width", {1, 1, 0}, {4, 5, 0}, 0, {}, true, c.ids))});
        const std::vector<DynGrip> g = grips(f.d, f.insert("B"));
        std::vector<GripPart> parts;
        for (const DynGrip& x : g) {
            parts.push_back(x.part);
            EXPECT_EQ(x.shape, GripShape::Linear);
            EXPECT_EQ(x.node, 3);
            EXPECT_EQ(x.property, "Width");
            EXPECT_TRUE(x.choices.empty());
            if (x.part == GripPart::Base) {
                expect_near(x.at, {1, 1}, "base at");
                // From (1, 1) to (4, 5) is (3, 4) with length 5, so the end's unit direction is
                // (0.6, 0.8). The base takes the opposite, so both grips point away from the
                // parameter.
                expect_near(x.dir, {-0.6, -0.8}, "base dir");
            } else {
                expect_near(x.at, {4, 5}, "end at");
                expect_near(x.dir, {0.6, 0.8}, "end dir");
            }
        }
        EXPECT_EQ(parts, c.parts) << c.ids.size();
    }
}

// A point is scaled and turned about the block base, then moved to the insertion point: with scale
// 3 the end (2, 0) becomes (6, 0) and lands at (16, 20). The direction keeps length 1 under
// scaling. Two cases have no length to normalise and differ: flattening by a zero scale gives (0,
// 0), while ends that coincide in the definition give (1, 0).
TEST(DynblockGrips, ThePlacementMovesAndTurnsTheGrips) {
    const double quarter = std::numbers::pi / 2;
    const struct {
        const char* what;
        Vec3 end;   // of a parameter from (0, 0)
        Vec3 scale;
        double rotation;
        Vec2 end_at, end_dir;
    } cases[] = {
        {"as placed", {2, 0, 0}, {1, 1, 1}, 0, {12, 20}, {1, 0}},
        {"rotated a quarter turn", {2, 0, 0}, {1, 1, 1}, quarter, {10, 22}, {0, 1}},
        {"mirrored in X", {2, 0, 0}, {-1, 1, 1}, 0, {8, 20}, {-1, 0}},
        {"scaled", {2, 0, 0}, {3, 2, 1}, 0, {16, 20}, {1, 0}},
        {"a vertical parameter flattened", {0, 2, 0}, {1, 0, 1}, 0, {10, 20}, {0, 0}},
        {"ends that coincide", {0, 0, 0}, {1, 1, 1}, 0, {10, 20}, {1, 0}},
    };
    for (const auto& c : cases) {
        DynFixture f;
        f.graph("B", {f.object("BLOCKLINEARPARAMETER", linear_member(1, "W", {0, 0, 0}, c.end, 0, {}, true, {7, 8}))});
        // The block base (0, 0) is placed at (10, 20).
        const Handle h = f.insert("B", c.scale, c.rotation, {10, 20, 0});
        const std::vector<DynGrip> g = grips(f.d, h);
        ASSERT_EQ(g.size(), 2u) << c.what;
        expect_near(g[1].at, c.end_at, c.what);
        expect_near(g[1].dir, c.end_dir, c.what);
        expect_near(g[0].dir, {-c.end_dir.x, -c.end_dir.y}, c.what);
    }
}

// The base is taken off before the scale is applied: (7 - 2) * 2 = 10 and (3 - 1) * 1 = 2. Scaling
// first would give 7 * 2 - 2 = 12. A point parameter has no axis, so its direction is (0, 0).
TEST(DynblockGrips, TheBlockBaseIsSubtracted) {
    DynFixture f;
    f.graph("B", {f.object("BLOCKPOINTPARAMETER", point_member(1, "P", {7, 3, 0}, true, 5))});
    f.d.blocks["B"] = std::make_shared<Block>([] {
        Block b = Block::make("B");
        b.base = {2, 1, 0};
        return b;
    }());
    const std::vector<DynGrip> g = grips(f.d, f.insert("B", {2, 1, 1}));
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].shape, GripShape::Point);
    EXPECT_EQ(g[0].part, GripPart::At);
    expect_near(g[0].at, {10, 2}, "point");
    expect_near(g[0].dir, {0, 0}, "point");
}

// Stored records are keyed by node number as text and replace the defined points only when their
// shape fits the parameter. Grips come in graph order: g[0] and g[1] belong to node 1, g[2] and
// g[3] to node 2, g[4] to node 3.
TEST(DynblockGrips, StoredValuesMoveTheGrips) {
    DynFixture f;
    f.graph("B", {f.object("BLOCKLINEARPARAMETER", linear_member(1, "W", {0, 0, 0}, {2, 0, 0}, 0, {}, true, {7, 8})),
                  f.object("BLOCKLINEARPARAMETER", linear_member(2, "V", {0, 0, 0}, {3, 0, 0}, 0, {}, true, {9, 10})),
                  f.object("BLOCKPOINTPARAMETER", point_member(3, "P", {1, 1, 0}, true, 11))});
    const Handle h = f.insert("B");
    f.represent(h, f.record,
                {{"1", points_record({0, 0, 0}, {0, 5, 0})},
                 {"2", text_record("ignored")},
                 {"3", dynblock_test::point_record({4, 4, 0})}});
    const std::vector<DynGrip> g = grips(f.d, h);
    ASSERT_EQ(g.size(), 5u);
    expect_near(g[1].at, {0, 5}, "stored end");
    expect_near(g[1].dir, {0, 1}, "stored end");
    expect_near(g[3].at, {3, 0}, "own end of a parameter storing text");
    expect_near(g[4].at, {4, 4}, "stored point");
}

// A block whose visibility parameter (node 1, grip 2) has the states "On",
// showing grip object of id 7 only, and "Off", showing none; a linear
// parameter (node 5) has the grips 7 and 8.
struct Visible : DynFixture {
    Handle h;
    explicit Visible(const std::vector<std::pair<std::string, Groups>>& stored) {
        // The grip objects come first because the state list below names them by handle.
        const Handle g7 = grip_object(*this, 7);
        const Handle g8 = grip_object(*this, 8);
        Groups vis = visibility_member(1, "Vis", {}, 2);
        // The member's last group is the state count, which has to agree with the two states
        // appended next.
        vis.back().value = "2"; // two states
        // Within a state, 303 is the name and 95 counts the 333 handles after it: "On" lists one,
        // "Off" none.
        vis = vis + groups({{303, "On"}, {94, "0"}, {95, "1"}, {333, g7.hex()}, {303, "Off"}, {94, "0"}, {95, "0"}});
        graph("B", {object("BLOCKVISIBILITYPARAMETER", vis),
                    object("BLOCKLINEARPARAMETER", linear_member(5, "W", {0, 0, 0}, {1, 0, 0}, 0, {}, true, {7, 8})),
                    g7, g8});
        h = insert("B");
        if (!stored.empty()) represent(h, record, stored);
    }
};

// "On" lists the grip object of id 7, so node 5 keeps Base and loses End, whose id is 8. The
// visibility grip is listed in no state and still shows in each case, so the user can leave "Off"
// again. A stored name that fits no state filters nothing.
TEST(DynblockGrips, TheVisibilityStateFiltersGrips) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, Groups>> stored;
        std::vector<std::pair<std::int32_t, GripPart>> expected;
    } cases[] = {
        {"the first state by default", {}, {{1, GripPart::At}, {5, GripPart::Base}}},
        {"a stored state in another letter case", {{"1", text_record("oN")}}, {{1, GripPart::At}, {5, GripPart::Base}}},
        {"a state without active grips", {{"1", text_record("OFF")}}, {{1, GripPart::At}}},
        {"a stored state that names no state", {{"1", text_record("Gone")}},
         {{1, GripPart::At}, {5, GripPart::Base}, {5, GripPart::End}}},
    };
    for (const auto& c : cases) {
        Visible f(c.stored);
        std::vector<std::pair<std::int32_t, GripPart>> got;
        for (const DynGrip& g : grips(f.d, f.h)) got.emplace_back(g.node, g.part);
        EXPECT_EQ(got, c.expected) << c.what;
    }
    Visible f({});
    const std::vector<DynGrip> g = grips(f.d, f.h);
    ASSERT_FALSE(g.empty());
    EXPECT_EQ(g[0].shape, GripShape::List);
    EXPECT_EQ(g[0].choices, (std::vector<std::string>{"On", "Off"}));
}

// A lookup parameter gets a list grip only when it has choices to offer and is shown in the
// properties. The choices are the cells of the column that belongs to the lookup's own node, 3, in
// row order.
TEST(DynblockGrips, ListGripsNeedChoices) {
    const std::vector<dynblock_test::Column> columns = {{3, "LookupString", true, "?"}, {1, "Distance", false, ""}};
    const struct {
        const char* what;
        std::vector<std::vector<std::string>> rows;
        bool show;
        std::vector<std::string> choices; // empty: no grip
    } cases[] = {
        {"no lookup action rows", {}, true, {}},
        {"a table", {{"Small", "1"}, {"Big", "2"}}, true, {"Small", "Big"}},
        {"hidden from the properties", {{"Small", "1"}}, false, {}},
    };
    for (const auto& c : cases) {
        DynFixture f;
        Groups look = lookup_member(3, "Size", 4);
        // Group 5 of the member carries the show flag, so this line depends on the order in which
        // lookup_member lays out its groups.
        look[5].value = c.show ? "1" : "0";
        // The linear parameter is given no grip ids, so a grip that turns up can only be the
        // lookup's.
        std::vector<Handle> members = {
            f.object("BLOCKLINEARPARAMETER", linear_member(1, "Len", {0, 0, 0}, {1, 0, 0}, 0, {}, false)),
            f.object("BLOCKLOOKUPPARAMETER", look)};
        if (!c.rows.empty()) members.push_back(f.object("BLOCKLOOKUPACTION", lookup_action(9, columns, c.rows)));
        f.graph("B", members);
        const std::vector<DynGrip> g = grips(f.d, f.insert("B"));
        if (c.choices.empty()) {
            EXPECT_TRUE(g.empty()) << c.what;
        } else {
            ASSERT_EQ(g.size(), 1u) << c.what;
            EXPECT_EQ(g[0].shape, GripShape::List) << c.what;
            EXPECT_EQ(g[0].choices, c.choices) << c.what;
        }
    }
}

// 150 parameters with two grips each would give 300. The list is cut after 200 in graph order, so
// the last one kept belongs to node 100.
TEST(DynblockGrips, AtMostTwoHundredPerReference) {
    DynFixture f;
    std::vector<Handle> members;
    // Ids 2i and 2i + 1 are distinct over the whole graph and start at 2, since an id of 0 would
    // mean no grip.
    for (int i = 1; i <= 150; ++i)
        members.push_back(f.object("BLOCKLINEARPARAMETER",
                                   linear_member(i, "W", {0, 0, 0}, {1, 0, 0}, 0, {}, true, {2 * i, 2 * i + 1})));
    f.graph("B", members);
    const std::vector<DynGrip> g = grips(f.d, f.insert("B"));
    ASSERT_EQ(g.size(), 200u);
    EXPECT_EQ(g.back().node, 100);
}

// An infinite insertion point makes the x of both grips infinite. They are left out of the list,
// so they do not reach the JSON form either, where nlohmann::json writes a number that is not
// finite as null.
TEST(DynblockGrips, GripsAtNoNumberAreDropped) {
    DynFixture f;
    f.graph("B", {f.object("BLOCKLINEARPARAMETER", linear_member(1, "W", {0, 0, 0}, {1, 0, 0}, 0, {}, true, {7, 8}))});
    const Handle h = f.insert("B", {1, 1, 1}, 0.0, {std::numeric_limits<double>::infinity(), 0, 0});
    EXPECT_TRUE(grips(f.d, h).empty());
}

// Letter case and blanks around the name are ignored, a blank inside is not. An unknown or empty
// name gives nullopt rather than a default part.
TEST(DynblockGrips, PartNames) {
    const struct {
        const char* text;
        std::optional<GripPart> part;
    } cases[] = {{"base", GripPart::Base}, {" END ", GripPart::End}, {"At", GripPart::At},
                 {"middle", std::nullopt}, {"", std::nullopt},     {"en d", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(grips::grip_part_from_name(c.text), c.part) << '"' << c.text << '"';
}

// The grips are built by hand, so no drawing is needed. Keys come out in alphabetical order
// because nlohmann::json keeps them sorted, and "choices" appears just for the grip that has some.
TEST(DynblockGrips, JsonForm) {
    const std::vector<DynGrip> g = {
        DynGrip{"Width", {}, {1.5, 2}, {-1, 0}, 3, GripPart::Base, GripShape::Linear},
        DynGrip{"Vis", {"On", "Off"}, {0, 0}, {0, 0}, 4, GripPart::At, GripShape::List},
        DynGrip{"P", {}, {1, 1}, {0, 0}, 5, GripPart::End, GripShape::Point},
    };
    EXPECT_EQ(grips::to_json(g).dump(),
              R"([{"at":[1.5,2.0],"dir":[-1.0,0.0],"node":3,"part":"base","property":"Width","shape":"linear"},)"
              R"({"at":[0.0,0.0],"choices":["On","Off"],"dir":[0.0,0.0],"node":4,"part":"at","property":"Vis","shape":"list"},)"
              R"({"at":[1.0,1.0],"dir":[0.0,0.0],"node":5,"part":"end","property":"P","shape":"point"}])");
}

} // namespace
} // namespace zendral_model::dynblock
