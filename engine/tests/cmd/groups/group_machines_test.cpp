// The typed GROUP, UNGROUP and GROUPEDIT: their prompts, the answers they
// echo word for word, refusals that ask again, the pick-first starts, and
// that each change is one undo step.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../fillet_offset_fixture.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using namespace zendral_engine::edit_test;
using zendral_engine::Input;
using zendral_model::Group;

// A sheet with four lines for the typed commands. Tests put groups straight into the drawing
// through setup() when they need some to exist beforehand, and read the result back through
// list().
struct TypedGroups : EchoSheet {
    Handle a = line({0, 0}, {1, 0});
    Handle b = line({0, 1}, {1, 1});
    Handle c = line({0, 2}, {1, 2});
    Handle loose = line({0, 3}, {1, 3});
    // The lines are drawn by the member initializers, which run before this body, so reading the
    // echoes here discards whatever was printed up to then.
    TypedGroups() { (void)h.echoed(); }

    // Hands the objects to the running command as a finished selection, without clicks, so no view
    // has to be set up. It stands for one pick; the command still waits for Enter where it gathers
    // several.
    void pick(std::vector<Handle> handles) {
        auto r = s.input(Input{Input::Selection{std::move(handles)}});
        // A fatal assertion needs a function returning void, and on failure it leaves only this
        // helper, not the test that called it.
        ASSERT_TRUE(r.ok()) << r.error().text();
        // This input does not go through run(), so the echoes are collected here for the checks
        // that follow a pick.
        collect();
    }
    const std::vector<Group>& list() const { return drawing().groups; }
};

TEST(TypedGroup, NameThenObjectsMakesANamedGroupAndClearsTheSelection) {
    TypedGroups t;
    t.run({"group"});
    EXPECT_EQ(t.h.prompt(), "GROUP Select objects or [Name/Description]:");
    t.run({"n"});
    EXPECT_EQ(t.h.prompt(), "GROUP Enter a group name or [?]:");
    t.run({"Doors"});
    EXPECT_EQ(t.h.prompt(), "GROUP Select objects or [Name/Description]:");
    // Name and Description each lead back to the object prompt, so they can be given in turn
    // before the picking. The description is trimmed to "front door".
    t.run({"d", "  front door  "});
    t.pick({t.a, t.b, t.c});
    t.run({""});
    EXPECT_TRUE(t.echoed("Group \"Doors\" created with 3 object(s)."));
    EXPECT_FALSE(t.s.running.has_value());
    ASSERT_EQ(t.list().size(), 1u);
    EXPECT_EQ(t.list()[0], (Group{"Doors", "front door", {t.a, t.b, t.c}, true}));
    // Objects picked while the command runs do not stay selected, whereas a selection made
    // beforehand does.
    EXPECT_TRUE(t.s.selection().empty());
    auto undone = t.s.undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Group"));
    EXPECT_TRUE(t.list().empty());
}

TEST(TypedGroup, RefusedNamesAskAgainAndEnterKeepsNoName) {
    TypedGroups t;
    // The existing group holds the loose line, so a and b are in no group when they are picked
    // later.
    t.setup().groups.push_back(Group{"Doors", "", {t.loose}, true});
    t.run({"group", "n", "doors"});
    EXPECT_TRUE(t.echoed("A group named \"doors\" already exists."));
    t.run({"a;b"});
    EXPECT_TRUE(t.echoed("\"a;b\" is not a valid group name."));
    EXPECT_EQ(t.h.prompt(), "GROUP Enter a group name or [?]:");
    t.run({"?"});
    EXPECT_TRUE(t.echoed("Doors: 1 object(s), selectable"));
    // Enter drops the wish for a name and returns to the object prompt; the command goes on.
    t.run({""});
    EXPECT_EQ(t.h.prompt(), "GROUP Select objects or [Name/Description]:");
    // A description typed and then cleared by Enter.
    t.run({"d", "old", "d", ""});
    t.pick({t.a, t.b});
    t.run({""});
    EXPECT_TRUE(t.echoed("Unnamed group *A1 created with 2 object(s)."));
    ASSERT_EQ(t.list().size(), 2u);
    EXPECT_EQ(t.list()[1], (Group{"*A1", "", {t.a, t.b}, true}));
}

TEST(TypedGroup, EnterWithNothingGatheredEndsSilently) {
    TypedGroups t;
    t.run({"group", ""});
    EXPECT_FALSE(t.s.running.has_value());
    EXPECT_TRUE(t.list().empty());
    // Ending without objects leaves no undo step behind, so a later undo does not hit an empty
    // change.
    EXPECT_TRUE(t.s.docs[t.s.current].undo.empty());
}

TEST(TypedGroup, PickFirstMakesTheGroupAtOnceAndKeepsTheSelection) {
    TypedGroups t;
    // With objects already selected, the command asks nothing and makes an unnamed group in one
    // go.
    t.s.set_selection({t.a, t.b});
    t.run({"g"});
    EXPECT_TRUE(t.echoed("Unnamed group *A1 created with 2 object(s)."));
    EXPECT_FALSE(t.s.running.has_value());
    EXPECT_EQ(t.s.selection(), (std::vector<Handle>{t.a, t.b}));
    ASSERT_EQ(t.list().size(), 1u);
}

TEST(TypedUngroup, APickDissolvesTheNewestGroupOfTheObject) {
    TypedGroups t;
    // Later entries in the list count as newer, so for line a, which is in both groups, "New"
    // comes before "Old".
    t.setup().groups = {Group{"Old", "", {t.a}, true}, Group{"New", "", {t.a, t.b}, true}};
    t.run({"ungroup"});
    EXPECT_EQ(t.h.prompt(), "UNGROUP Select group or [Name]:");
    // A pick that finds no group, or no object at all, is reported and the command keeps waiting
    // for another.
    t.pick({t.loose});
    EXPECT_TRUE(t.echoed("The object is not a member of any group."));
    t.pick({});
    EXPECT_TRUE(t.echoed("0 found"));
    // The loose line is passed over because it has no group; line a then decides, and its newest
    // group is dissolved.
    t.pick({t.loose, t.a});
    EXPECT_TRUE(t.echoed("Group New ungrouped."));
    EXPECT_FALSE(t.s.running.has_value());
    t.run({"ungroup"});
    // With "New" gone, the same pick now reaches "Old".
    t.pick({t.a});
    EXPECT_TRUE(t.echoed("Group Old ungrouped."));
    EXPECT_TRUE(t.list().empty());
    EXPECT_NE(t.get(t.a), nullptr);
}

TEST(TypedUngroup, ByNameAndWithAPreselection) {
    TypedGroups t;
    t.setup().groups = {Group{"Old", "", {t.a}, true}, Group{"New", "", {t.a, t.b}, true},
                        Group{"Other", "", {t.c}, true}};
    t.run({"ungroup", "n", "gates"});
    EXPECT_TRUE(t.echoed("No group named \"gates\"."));
    // After the refusal the name prompt is still open, and the answer is matched trimmed and
    // without regard to case.
    t.run({" other "});
    EXPECT_TRUE(t.echoed("Group Other ungrouped."));

    // Line b is only in "New" and a is in both. Although b comes first in the selection, "Old" is
    // dissolved first because it is earlier in the list.
    t.s.set_selection({t.b, t.a});
    t.echoes.clear();
    t.run({"ungroup"});
    // Every group of the preselected objects goes, in list order.
    EXPECT_EQ(t.echoes, (std::vector<std::string>{"Command: UNGROUP", "Group Old ungrouped.",
                                                  "Group New ungrouped."}));
    EXPECT_TRUE(t.list().empty());
    EXPECT_TRUE(t.s.selection().empty());
}

TEST(TypedGroupEdit, AddAndRemoveObjects) {
    TypedGroups t;
    t.setup().groups = {Group{"Doors", "", {t.a}, true}};
    t.run({"groupedit"});
    EXPECT_EQ(t.h.prompt(), "GROUPEDIT Select group or [Name]:");
    // Any member identifies the group to edit.
    t.pick({t.a});
    EXPECT_EQ(t.h.prompt(), "GROUPEDIT Enter an option or [Add objects/Remove objects/REName]:");
    t.run({"frobnicate"});
    EXPECT_TRUE(t.echoed("Invalid option."));
    t.run({"a"});
    EXPECT_EQ(t.h.prompt(), "GROUPEDIT Select objects to add to the group:");
    // Line a is a member already, so three picked objects count as two added, and they follow the
    // old member in the order picked.
    t.pick({t.b, t.a, t.c});
    t.run({""});
    EXPECT_TRUE(t.echoed("2 object(s) added to group Doors."));
    EXPECT_EQ(t.list()[0].members, (std::vector<Handle>{t.a, t.b, t.c}));

    t.run({"groupedit", "n", "doors", "r"});
    EXPECT_EQ(t.h.prompt(), "GROUPEDIT Select objects to remove from the group:");
    // The loose line is not a member and is left out of the count.
    t.pick({t.b, t.loose});
    t.run({""});
    EXPECT_TRUE(t.echoed("1 object(s) removed from group Doors."));

    t.run({"groupedit", "n", "doors", "r"});
    // These are the last two members, so the removal deletes the group itself.
    t.pick({t.a, t.c});
    t.run({""});
    EXPECT_TRUE(t.echoed("Group Doors has no objects left and was deleted."));
    EXPECT_TRUE(t.list().empty());
    // Each edit was one undo step.
    ASSERT_TRUE(t.s.undo().ok());
    EXPECT_EQ(t.list()[0].members, (std::vector<Handle>{t.a, t.c}));
}

TEST(TypedGroupEdit, RenameRefusedAsksAgainAndEnterKeepsTheName) {
    TypedGroups t;
    t.setup().groups = {Group{"Doors", "", {t.a}, true}, Group{"Windows", "", {t.b}, true}};
    // The name is found despite its capitals, and the prompt offers the spelling that is stored.
    t.run({"groupedit", "n", "DOORS", "ren"});
    EXPECT_EQ(t.h.prompt(), "GROUPEDIT Enter a new name for the group or [?] <Doors>:");
    t.run({"windows"});
    EXPECT_TRUE(
        t.echoed("invalid parameters for `groupedit`: a group named \"windows\" already exists"));
    EXPECT_EQ(t.h.prompt(), "GROUPEDIT Enter a new name for the group or [?] <Doors>:");
    t.run({""});
    EXPECT_FALSE(t.s.running.has_value());
    EXPECT_EQ(t.list()[0].name, "Doors");

    // The second run reaches the group by a pick instead of by name, and the new name is trimmed
    // before it is stored.
    t.run({"groupedit"});
    t.pick({t.a});
    t.run({"ren", " Gates "});
    EXPECT_TRUE(t.echoed("Group Doors renamed to Gates."));
    EXPECT_EQ(t.list()[0].name, "Gates");
}

} // namespace
