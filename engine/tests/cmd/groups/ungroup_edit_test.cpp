// UNGROUP, GROUPEDIT and groups.list through their JSON forms: what each
// chooses and changes, the order of its checks, and that every refusal leaves
// the drawing as it was.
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
namespace groups = zendral_engine::cmd::groups;
using zendral_model::Group;

// Three lines in groups "Doors" {a, b}, "*A2" {c} and "Windows" {b}.
struct EditSheet : EchoSheet {
    // Member initializers run in the order they are declared and before the constructor body, so
    // all four handles are set by the time the groups are built from them.
    Handle a = line({0, 0}, {1, 0});
    Handle b = line({0, 1}, {1, 1});
    Handle c = line({0, 2}, {1, 2});
    Handle loose = line({0, 3}, {1, 3});
    EditSheet() {
        // The order matters to the tests below: Doors is index 0, *A2 index 1 and Windows index 2,
        // and `b` sits in two groups at once. The groups are assigned directly, with no command
        // run to make them.
        setup().groups = {Group{"Doors", "front", {a, b}, true}, Group{"*A2", "", {c}, false},
                          Group{"Windows", "", {b}, true}};
        (void)h.echoed();
    }
    // Gives the names in list order, so a comparison checks the order of the groups as well as
    // which are left.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Group& g : drawing().groups) out.push_back(g.name);
        return out;
    }
    // Runs a command that is expected to succeed. A failure is recorded with its error text and
    // null JSON is returned, so the caller's comparison goes on without reading a missing result.
    json ok(std::string_view command, const json& args) {
        auto r = s.execute(command, args);
        EXPECT_TRUE(r.ok()) << error_text(r);
        return r.ok() ? r->get() : json();
    }
};

// Names match without regard to letter case, and the reply gives the stored spelling: "windows"
// typed first comes back as "Windows", after "Doors".
TEST(UngroupJson, ByNames) {
    EditSheet t;
    // Pieces trimmed, empty pieces dropped, result in list order.
    EXPECT_EQ(t.ok("ungroup", {{"name", " windows ,, doors,"}}),
              (json{{"ungrouped", {"Doors", "Windows"}}}));
    EXPECT_EQ(t.names(), (std::vector<std::string>{"*A2"}));
    EXPECT_NE(t.get(t.a), nullptr); // the objects stay
    // The inner braces make a JSON array of one string. Its entries are trimmed and matched like
    // the comma-separated pieces, and an unnamed group can be dissolved by its stored name too.
    EXPECT_EQ(t.ok("ungroup", {{"name", {" *a2 "}}}), (json{{"ungrouped", {"*A2"}}}));
    EXPECT_TRUE(t.drawing().groups.empty());
}

// `b` is in Doors and Windows, so both go although `a`, the other member of Doors, is not given.
// `loose` is in no group, which is no error as long as another object given is in one.
TEST(UngroupJson, ByObjectsEveryGroupHoldingOneGoes) {
    EditSheet t;
    EXPECT_EQ(t.ok("ungroup", {{"handles", {t.b.hex(), t.loose.hex()}}}),
              (json{{"ungrouped", {"Doors", "Windows"}}}));
    EXPECT_EQ(t.names(), (std::vector<std::string>{"*A2"}));
    // The selection is the default.
    t.s.set_selection({t.c});
    EXPECT_EQ(t.ok("ungroup", json::object()), (json{{"ungrouped", {"*A2"}}}));
}

TEST(UngroupJson, RefusalsDissolveNothing) {
    EditSheet t;
    // Taken once for all the cases: no refusal may change the drawing, so the same value holds
    // through the whole loop.
    const auto before = t.s.docs[t.s.current].drawing;
    // In "Doors,Gates" the first name is good and the second is not. Doors must survive, so the
    // names have to be resolved before the first group is dissolved. An empty name chooses nothing
    // and gets the same message as an object outside every group.
    const struct {
        json args;
        std::string error;
    } cases[] = {
        {{{"name", "Doors,Gates"}}, "invalid parameters for `ungroup`: no group named \"Gates\""},
        {{{"name", ""}}, "invalid parameters for `ungroup`: the objects are not in a group"},
        {{{"name", 7}},
         "invalid parameters for `ungroup`: `name` must be a group name or an array of names, "
         "got 7"},
        {{{"name", {"Doors", 3}}},
         "invalid parameters for `ungroup`: `name` must hold group names"},
        {{{"handles", {t.loose.hex()}}},
         "invalid parameters for `ungroup`: the objects are not in a group"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_text(t.s.execute("ungroup", c.args)), c.error) << c.args.dump();
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    }
}

TEST(GroupEditJson, AddRemoveAndRenameInOneCall) {
    EditSheet t;
    // Traced: {a, b} plus c, loose and a gives {a, b, c, loose}, since a member is not added
    // twice; taking out a leaves {b, c, loose}, hence 3. Removing first would have left a in and
    // given 4. The unknown handle FFFFF is passed over in `remove`, whereas `add` refuses it.
    EXPECT_EQ(t.ok("groupedit", {{"name", " doors "},
                                 {"add", {t.c.hex(), t.loose.hex(), t.a.hex()}},
                                 {"remove", {t.a.hex(), "FFFFF"}},
                                 {"rename", "  DOORS  "}}),
              (json{{"name", "DOORS"}, {"members", 3}}));
    // Added before removed: a handle in both ends outside; a change of letter
    // case is a rename of the group itself.
    EXPECT_EQ(t.drawing().groups[0], (Group{"DOORS", "front", {t.b, t.c, t.loose}, true}));
    // A handle given as a number is taken as the handle itself.
    EXPECT_EQ(t.ok("groupedit", {{"name", "Windows"}, {"add", {t.a.value}}})["members"], 2);
}

// An emptied group goes at once, so there is nothing left to rename. The reply repeats the name as
// the caller spelled it, "doors", and Windows keeps its own membership of `b`.
TEST(GroupEditJson, RemovingEveryMemberDeletesTheGroupAndSkipsTheRename) {
    EditSheet t;
    EXPECT_EQ(t.ok("groupedit",
                   {{"name", "doors"}, {"remove", {t.a.hex(), t.b.hex()}}, {"rename", "Gates"}}),
              (json{{"name", "doors"}, {"members", 0}, {"deleted", true}}));
    EXPECT_EQ(t.names(), (std::vector<std::string>{"*A2", "Windows"}));
}

TEST(GroupEditJson, EveryCheckComesBeforeTheFirstChange) {
    EditSheet t;
    const auto before = t.s.docs[t.s.current].drawing;
    const std::string p = "invalid parameters for `groupedit`: ";
    // Several cases pair a valid change with a bad one, such as adding c together with a taken
    // name, so a change applied before the last check would show in the drawing. The message
    // quotes an unknown `name` untrimmed but a refused `rename` trimmed.
    const struct {
        json args;
        std::string error;
    } cases[] = {
        {{{"add", {t.c.hex()}}}, p + "`name` is required"},
        {{{"name", 4}}, p + "`name` is required"},
        {{{"name", " Gates "}}, p + "no group named \" Gates \""},
        {{{"name", "Doors"}, {"add", {t.c.hex(), "FFFFF"}}},
         p + "`add`: no object with handle FFFFF"},
        {{{"name", "Doors"}, {"add", {-3}}}, p + "`add`: -3 is not an object handle"},
        {{{"name", "Doors"}, {"remove", {"door"}}},
         p + "`remove`: \"door\" is not an object handle"},
        {{{"name", "Doors"}, {"add", "2A"}},
         p + "`add` must be an array of object handles, got \"2A\""},
        {{{"name", "Doors"}, {"add", {t.c.hex()}}, {"rename", " windows "}},
         p + "\"windows\" is not a valid new group name, or a group of that name exists"},
        {{{"name", "Doors"}, {"remove", {t.a.hex()}}, {"rename", "a;b"}},
         p + "\"a;b\" is not a valid new group name, or a group of that name exists"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_text(t.s.execute("groupedit", c.args)), c.error) << c.args.dump();
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before) << c.args.dump();
    }
}

// Calls the functions behind the command directly, with a group's index in place of its name.
TEST(GroupEditOps, RenameAndRemoveMembers) {
    EditSheet t;
    // Called directly, `rename` tells a taken name from an invalid one, while the command's JSON
    // form has one message for both. "windows" clashes with Windows despite the letter case.
    EXPECT_EQ(error_text(groups::rename(t.s, 0, "windows")),
              "invalid parameters for `groupedit`: a group named \"windows\" already exists");
    EXPECT_EQ(error_text(groups::rename(t.s, 0, " *x ")),
              "invalid parameters for `groupedit`: \"*x\" is not a valid group name");
    // An unnamed group given a name becomes a named one.
    ASSERT_TRUE(groups::rename(t.s, 1, " Spare ").ok());
    // The renamed group keeps its place in the list.
    EXPECT_EQ(t.names(), (std::vector<std::string>{"Doors", "Spare", "Windows"}));
    // An index outside the list changes nothing and is no failure.
    EXPECT_TRUE(groups::rename(t.s, 9, "Other").ok());

    // `loose` is not a member of Doors, so nothing is taken out and the group stays; that counts
    // as success.
    auto removed = groups::remove_members(t.s, 0, std::vector<Handle>{t.loose});
    ASSERT_TRUE(removed.ok());
    EXPECT_EQ(*removed, (groups::Removed{0, false}));
    // Index 3 is one past the end. Here that is an error, unlike in `rename` and `ungroup`, which
    // let such an index pass.
    EXPECT_EQ(error_text(groups::remove_members(t.s, 3, std::vector<Handle>{t.a})),
              "invalid parameters for `groupedit`: no such group");
    // Indices outside the list are skipped; nothing chosen changes nothing.
    auto none = groups::ungroup(t.s, std::vector<std::size_t>{7});
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(t.drawing().groups.size(), 3u);
}

TEST(GroupListJson, EveryGroupWithItsExistingMembers) {
    EditSheet t;
    t.setup().groups[0].members.push_back(Handle{0xFFFFF}); // deleted by other means
    // Taken after the dead handle was put in, so the last check also covers that handle.
    const auto before = t.s.docs[t.s.current].drawing;
    const json listed = t.ok("groups.list", json::object());
    EXPECT_EQ(listed, (json{{"groups",
                             {{{"name", "Doors"},
                               {"description", "front"},
                               {"selectable", true},
                               {"unnamed", false},
                               {"members", {t.a.hex(), t.b.hex()}}},
                              {{"name", "*A2"},
                               {"description", ""},
                               {"selectable", false},
                               {"unnamed", true},
                               {"members", {t.c.hex()}}},
                              {{"name", "Windows"},
                               {"description", ""},
                               {"selectable", true},
                               {"unnamed", false},
                               {"members", {t.b.hex()}}}}}}));
    // Nothing changes: not even the dead member goes.
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
}

TEST(GroupHandles, TheHandleListArgument) {
    // A missing key, a null value and arguments that are not an object all mean an empty list, not
    // an error.
    EXPECT_TRUE(groups::handles_at(json::object(), "add")->empty());
    EXPECT_TRUE(groups::handles_at(json{{"add", nullptr}}, "add")->empty());
    EXPECT_TRUE(groups::handles_at(json::array(), "add")->empty());
    // Strings are read as hexadecimal in either letter case and numbers as the value itself: "2a"
    // is 42, and 43 stays 43.
    EXPECT_EQ(*groups::handles_at(json{{"add", {"2a", 43}}}, "add"),
              (std::vector<Handle>{Handle{0x2A}, Handle{43}}));
    EXPECT_EQ(error_text(groups::handles_at(json{{"add", {1.5}}}, "add")),
              "invalid parameters for `groupedit`: `add`: 1.5 is not an object handle");
    // These braces build the object {"x":1}, not an array, because the one element is a pair that
    // starts with a string.
    EXPECT_EQ(error_text(groups::handles_at(json{{"add", {{"x", 1}}}}, "add")),
              "invalid parameters for `groupedit`: `add` must be an array of object handles, got "
              "{\"x\":1}");
}

} // namespace

namespace {

TEST(GroupLimits, LongArgumentListsAreCutAtTheirCaps) {
    EditSheet t;
    // A remove list longer than the cap: the member named past it stays.
    json remove = json::array();
    // `loose` is not in *A2, so these entries fill the list up to the cap without removing
    // anything.
    for (std::size_t i = 0; i < groups::kMaxHandleArgs; ++i) remove.push_back(t.loose.value);
    // Were this entry read, *A2 would lose its only member and be deleted; the reply of one member
    // shows that it was cut off.
    remove.push_back(t.c.hex());
    EXPECT_EQ(t.ok("groupedit", {{"name", "*A2"}, {"remove", remove}}),
              (json{{"name", "*A2"}, {"members", 1}}));

    // As many groups as a drawing may hold, all dissolved by one list of
    // names; a name past the cap is not looked at.
    std::vector<Group> many;
    json names = json::array();
    for (std::size_t i = 0; i < groups::kMaxNameArgs; ++i) {
        many.push_back(Group{"G" + std::to_string(i), "", {t.a}, true});
        names.push_back("g" + std::to_string(i));
    }
    // Within the cap this name would make the whole call fail, as "Gates" does above, so success
    // proves that it was not read.
    names.push_back("missing");
    t.setup().groups = std::move(many);
    const json done = t.ok("ungroup", {{"name", names}});
    EXPECT_EQ(done["ungrouped"].size(), groups::kMaxNameArgs);
    EXPECT_TRUE(t.drawing().groups.empty());
}

} // namespace
