// The upkeep after every command: members the command deleted leave their
// groups, emptied groups go, all inside the command's own undo step; and a
// command that changed nothing leaves even stale members alone.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/groups/groups.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using namespace zendral_engine::edit_test;
using nlohmann::json;
using zendral_model::Group;

struct Upkeep : EchoSheet {
    Handle a = line({0, 0}, {1, 0});
    Handle b = line({0, 1}, {1, 1});
    Handle c = line({0, 2}, {1, 2});
    Handle loose = line({0, 3}, {1, 3});
    Handle paper = line({0, 0}, {1, 1}, Space::paper("Layout1"));

    void erase(std::vector<Handle> handles) {
        json list = json::array();
        for (Handle h : handles) list.push_back(h.hex());
        auto r = s.execute("erase", {{"handles", list}});
        ASSERT_TRUE(r.ok()) << error_text(r);
    }
    const std::vector<Group>& list() const { return drawing().groups; }
};

TEST(GroupUpkeep, ErasingAMemberKeepsTheOthersInOrderAndUndoBringsItBack) {
    Upkeep t;
    t.setup().groups = {Group{"Doors", "front", {t.a, t.b, t.c}, false}};
    t.erase({t.b});
    EXPECT_EQ(t.list(), (std::vector<Group>{Group{"Doors", "front", {t.a, t.c}, false}}));
    // One step takes back both the object and its membership.
    auto undone = t.s.undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Erase"));
    EXPECT_EQ(t.list()[0].members, (std::vector<Handle>{t.a, t.b, t.c}));
    EXPECT_NE(t.get(t.b), nullptr);
}

TEST(GroupUpkeep, ErasingEveryMemberDeletesTheGroupAndOthersWithoutMembers) {
    Upkeep t;
    t.setup().groups = {Group{"Empty", "", {}, true}, Group{"Doors", "", {t.a, t.b}, true},
                        Group{"Paper", "", {t.paper, t.c}, true}};
    // Objects of no group deleted: every group stays, the empty one too.
    t.erase({t.loose});
    EXPECT_EQ(t.list().size(), 3u);

    t.run({"erase"});
    auto picked =
        t.s.input(zendral_engine::Input{zendral_engine::Input::Selection{{t.a, t.b, t.c}}});
    ASSERT_TRUE(picked.ok());
    t.run({""});
    // A member in a layout exists as well as one in model space.
    EXPECT_EQ(t.list(), (std::vector<Group>{Group{"Paper", "", {t.paper}, true}}));
    ASSERT_TRUE(t.s.undo().ok());
    EXPECT_EQ(t.list().size(), 3u);
}

TEST(GroupUpkeep, ACommandThatChangesNothingLeavesStaleMembers) {
    Upkeep t;
    t.setup().groups = {Group{"Doors", "", {t.a, Handle{0xFFFFF}}, true}};
    const auto before = t.s.docs[t.s.current].drawing;
    ASSERT_TRUE(t.s.execute("groups.list", json::object()).ok());
    // A failed run changes nothing either; the hook finds the same drawing.
    EXPECT_FALSE(t.s.execute("erase", {{"handles", "x"}}).ok());
    t.run({"erase"});
    t.h.escape();
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    EXPECT_EQ(t.list()[0].members.size(), 2u);

    // The next command that changes the drawing drops it, in the same step.
    t.erase({t.loose});
    EXPECT_EQ(t.list()[0].members, (std::vector<Handle>{t.a}));
    EXPECT_EQ(t.s.docs[t.s.current].undo.size(), 1u);
}

TEST(GroupUpkeep, TheHookAlone) {
    Upkeep t;
    namespace groups = zendral_engine::cmd::groups;
    t.setup().groups = {Group{"Doors", "", {Handle{0xFFFFF}, t.a}, true}};
    const auto now = t.s.docs[t.s.current].drawing;
    // The very drawing the command started with: nothing to do.
    groups::after_command(t.s, &now);
    EXPECT_EQ(t.s.docs[t.s.current].drawing, now);
    // Without a before-drawing the scan runs; the old drawing is not changed.
    groups::after_command(t.s, nullptr);
    EXPECT_EQ(t.list()[0].members, (std::vector<Handle>{t.a}));
    EXPECT_EQ(now->groups[0].members.size(), 2u);
    // No drawing open: nothing, and no failure.
    t.s.current = t.s.docs.size();
    groups::after_command(t.s, nullptr);
}

} // namespace
