// The typed -GROUP: each option's dialogue as a user types and clicks it,
// the refusals echoed at each prompt, the pick-first path of Create, and
// that a run is one undo step.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmd/groups/dash.hpp"
#include "group_lines_sheet.hpp"

namespace {

using namespace zendral_engine::group_test;
using zendral_model::Group;

// The line that was echoed last, or "" when nothing was.
std::string last_echo(LineGroups& g) {
    return g.echoes.empty() ? std::string() : g.echoes.back();
}

TEST(DashGroupTyped, CreateAnUnnamedGroupByEnterOrStar) {
    for (const char* name : {"", "*"}) {
        SCOPED_TRACE(name);
        // A fresh sheet for each name keeps both passes alike, so that *A1 is the first free
        // unnamed name in each.
        LineGroups g;
        // Clicks are given in drawing coordinates, so the tests that click zoom to the extents
        // first; those that only type do without it.
        ASSERT_TRUE(g.s.zoom_extents().ok());
        g.run({"-group"});
        EXPECT_EQ(g.h.prompt(), "-GROUP Enter a group option or "
                                "[?/Order/Add/Remove/Explode/REName/Selectable/Create] <Create>:");
        // Enter takes the default shown in angle brackets, so this run goes on as Create.
        g.run({""});
        EXPECT_EQ(g.h.prompt(), "-GROUP Enter a group name or [?]:");
        g.run({name});
        EXPECT_EQ(g.h.prompt(), "-GROUP Enter a group description:");
        g.run({""});
        EXPECT_EQ(g.h.prompt(), "-GROUP Select objects:");
        // The points are the middles of lines a and b, (0,0)-(10,0) and (0,10)-(10,10), and the
        // members are expected in the order of the clicks.
        g.click({5, 0});
        g.click({5, 10});
        // Enter on its own closes the object selection, and only then is the group made.
        g.run({""});
        EXPECT_EQ(last_echo(g), "Group *A1 created with 2 object(s).");
        EXPECT_EQ(g.h.prompt(), "Command:");
        ASSERT_EQ(g.groups().size(), 1u);
        EXPECT_EQ(g.groups()[0], (Group{"*A1", "", {g.a, g.b}, true}));
        EXPECT_TRUE(g.selection().empty());
        // The undo step is titled "Group Options", not after the typed command word.
        EXPECT_EQ(g.s.undo().value(), "Group Options");
        EXPECT_TRUE(g.groups().empty());
    }
}

TEST(DashGroupTyped, CreateANamedGroupAfterRefusedNames) {
    LineGroups g;
    g.group("Taken", {g.d});
    ASSERT_TRUE(g.s.zoom_extents().ok());
    // Each string is one answer: the short command name, the option Create, then a name that is
    // refused for its comma.
    g.run({"-g", "c", "a,b"});
    EXPECT_EQ(last_echo(g), "\"a,b\" is not a valid group name.");
    // Names are compared without regard to case, so this clashes with "Taken", while the refusal
    // quotes the name as it was typed.
    g.run({"TAKEN"});
    EXPECT_EQ(last_echo(g), "A group named \"TAKEN\" already exists.");
    EXPECT_EQ(g.h.prompt(), "-GROUP Enter a group name or [?]:");
    // "?" lists the groups and asks again.
    g.run({"?"});
    EXPECT_EQ(last_echo(g), "Taken: 1 object(s), selectable");
    EXPECT_EQ(g.h.prompt(), "-GROUP Enter a group name or [?]:");
    // Spaces inside a name or description are kept, but those around the description are trimmed:
    // "the way in" is stored.
    g.run({"Front Door", "  the way in  "});
    g.click({5, 20});
    g.run({""});
    EXPECT_EQ(last_echo(g), "Group Front Door created with 1 object(s).");
    EXPECT_EQ(g.groups().back(), (Group{"Front Door", "the way in", {g.c}, true}));
}

TEST(DashGroupTyped, CreateTakesThePickFirstSelectionAddAndRemoveDoNot) {
    LineGroups g;
    ASSERT_TRUE(g.s.zoom_extents().ok());
    // Objects selected before the command starts serve as the members. The answers below are the
    // default option, the name and an empty description, and the command then ends without asking
    // for objects.
    g.s.set_selection({g.a, g.b});
    g.run({"-group", "", "Pair", ""});
    EXPECT_EQ(last_echo(g), "Group Pair created with 2 object(s).");
    EXPECT_EQ(g.h.prompt(), "Command:");
    EXPECT_EQ(g.groups()[0].members, (Handles{g.a, g.b}));
    EXPECT_TRUE(g.selection().empty());
    // The selection is cleared, but its handles remain available as the previous selection.
    EXPECT_EQ(g.s.docs[g.s.current].previous_selection, (Handles{g.a, g.b}));

    // Line c is selected but must not join: Add asks for its own objects, and the click at y = 30
    // brings in d alone.
    g.s.set_selection({g.c});
    g.run({"-group", "a", "pair"});
    EXPECT_EQ(g.h.prompt(), "-GROUP Select objects to add to the group:");
    g.click({5, 30});
    g.run({""});
    EXPECT_EQ(last_echo(g), "1 object(s) added.");
    EXPECT_EQ(g.groups()[0].members, (Handles{g.a, g.b, g.d}));

    // If Remove took the selection, a would go as well; only the clicked b leaves, which the count
    // of 1 shows.
    g.s.set_selection({g.a});
    g.run({"-group", "r", "pair"});
    EXPECT_EQ(g.h.prompt(), "-GROUP Select objects to remove from the group:");
    g.click({5, 10});
    g.run({""});
    EXPECT_EQ(last_echo(g), "1 object(s) removed.");
    g.run({"-group", "r", "pair"});
    // The group now holds a and d, so taking out both empties it, and an empty group is deleted
    // instead of being kept.
    g.click({5, 0});
    g.click({5, 30});
    g.run({""});
    EXPECT_EQ(last_echo(g), "The group has no objects left and was deleted.");
    EXPECT_TRUE(g.groups().empty());
}

TEST(DashGroupTyped, PicksAreNotWidenedWhileItRuns) {
    LineGroups g;
    g.group("Target", {g.d});
    g.group("Other", {g.a, g.b});
    ASSERT_TRUE(g.s.zoom_extents().ok());
    g.run({"-g", "add", "target"});
    // Line a also belongs to "Other" together with b. A widened pick would bring b along and give
    // d, a, b; the target must gain a alone.
    g.click({5, 0});
    g.run({""});
    EXPECT_EQ(g.groups()[0].members, (Handles{g.d, g.a}));
}

TEST(DashGroupTyped, ListingByPatterns) {
    LineGroups g;
    // Handle 0xABC stands for no line on this sheet, yet it is a member in the list.
    g.group("Doors", {g.a, zendral_model::Handle{0xABC}}, true, "wood");
    g.group("Windows", {g.b}, false);
    g.run({"-group", "?"});
    EXPECT_EQ(g.h.prompt(), "-GROUP Enter group name(s) to list <*>:");
    // Clearing the echoes here lets the comparison below cover everything the listing prints and
    // nothing from the prompts before it.
    g.echoes.clear();
    g.run({""});
    // Every handle of the member list counts here.
    EXPECT_EQ(g.echoes, (std::vector<std::string>{"Doors: wood, 2 object(s), selectable",
                                                  "Windows: 1 object(s), not selectable"}));
    EXPECT_EQ(g.h.prompt(), "Command:");
    // Patterns are separated by commas, may have spaces around them and ignore case: "w*" finds
    // "Windows", and "x" finds nothing without causing a message of its own.
    g.run({"-group", "?", "w*, x"});
    EXPECT_EQ(last_echo(g), "Windows: 1 object(s), not selectable");
    g.run({"-group", "?", "zz"});
    EXPECT_EQ(last_echo(g), "No matching groups found.");
    EXPECT_EQ(g.h.prompt(), "Command:");
}

TEST(DashGroupTyped, OrderAsksForPositionsWithinTheGroup) {
    LineGroups g;
    // A fifth line makes the positions run from 0 to 4.
    const Handle e = g.line({0, 40}, {10, 40});
    g.group("Five", {g.a, g.b, g.c, g.d, e});
    g.run({"-group", "o", "five"});
    EXPECT_EQ(g.h.prompt(), "-GROUP Enter the position of the first object to move (0-4):");
    // One past the last position, below zero, a fraction, a word, a number far out of range and
    // not-a-number are all refused. The same prompt stays open, so the "3" after the loop still
    // answers it.
    for (const char* bad : {"5", "-1", "1.5", "x", "1e300", "nan"}) {
        g.run({bad});
        EXPECT_EQ(last_echo(g), "Requires a whole number between 0 and 4.") << bad;
    }
    g.run({"3"});
    EXPECT_EQ(g.h.prompt(), "-GROUP Enter the position to move it to (0-4):");
    g.run({"0"});
    EXPECT_EQ(g.h.prompt(), "-GROUP Number of objects to move <1>:");
    // From position 3 in a group of five only two objects are left to move, d and e, so 5 - 3 = 2
    // is the upper limit.
    g.run({"3"});
    EXPECT_EQ(last_echo(g), "Requires a whole number between 1 and 2.");
    g.run({"0"});
    EXPECT_EQ(last_echo(g), "Requires a whole number between 1 and 2.");
    // Enter moves one object: d goes from position 3 to 0, and a, b and c each shift up by one.
    g.run({""});
    EXPECT_EQ(last_echo(g), "Group reordered.");
    EXPECT_EQ(g.groups()[0].members, (Handles{g.d, g.a, g.b, g.c, e}));

    // Moving two objects from position 0 takes out d and a and leaves b, c, e. Position 4 lies
    // beyond what is left, so the pair lands at the end in its own order.
    g.run({"-group", "o", "five", "0", "4", "2"});
    EXPECT_EQ(g.groups()[0].members, (Handles{g.b, g.c, e, g.d, g.a}));
    EXPECT_EQ(g.s.undo().value(), "Group Options");
    // Only the second run is taken back; the order set by the first one stands.
    EXPECT_EQ(g.groups()[0].members, (Handles{g.d, g.a, g.b, g.c, e}));

    // Enter at a position ends without a change.
    g.run({"-group", "o", "five", "2", ""});
    EXPECT_EQ(g.h.prompt(), "Command:");
    EXPECT_EQ(g.groups()[0].members, (Handles{g.d, g.a, g.b, g.c, e}));
}

TEST(DashGroupTyped, SelectableAsksToConfirm) {
    LineGroups g;
    g.group("G", {g.a});
    g.run({"-group", "s", "g"});
    EXPECT_EQ(g.h.prompt(), "-GROUP Group G is selectable. Make it unselectable? [Yes/No] <Y>:");
    g.run({"n"});
    EXPECT_EQ(g.h.prompt(), "Command:");
    EXPECT_TRUE(g.groups()[0].selectable);
    g.run({"-group", "s", "G"});
    // The echoes are cleared so that the empty check covers the answer alone: the flag changes
    // without any message.
    g.echoes.clear();
    g.run({""});
    EXPECT_TRUE(g.echoes.empty());
    EXPECT_FALSE(g.groups()[0].selectable);
    // The question follows the present state of the flag, so it now offers the opposite change.
    g.run({"-group", "s", "G"});
    EXPECT_EQ(g.h.prompt(), "-GROUP Group G is not selectable. Make it selectable? [Yes/No] <Y>:");
    g.run({"y"});
    EXPECT_TRUE(g.groups()[0].selectable);
}

TEST(DashGroupTyped, RenameExplodeAndUnknownNames) {
    LineGroups g;
    g.group("Old", {g.a, g.b});
    g.group("Other", {g.c});
    g.run({"-group", "ren"});
    EXPECT_EQ(g.h.prompt(), "-GROUP Enter old group name or [?]:");
    g.run({"nobody"});
    EXPECT_EQ(last_echo(g), "No group named \"nobody\".");
    g.run({"old"});
    EXPECT_EQ(g.h.prompt(), "-GROUP Enter new group name or [?]:");
    g.run({"OTHER"});
    // This refusal carries the error text of `groupedit`, unlike the one Create gives for a taken
    // name.
    EXPECT_EQ(last_echo(g),
              "invalid parameters for `groupedit`: a group named \"OTHER\" already exists");
    EXPECT_EQ(g.h.prompt(), "-GROUP Enter new group name or [?]:");
    g.run({"New"});
    EXPECT_EQ(last_echo(g), "Group Old renamed to New.");
    // A renamed group keeps its place in the list.
    EXPECT_EQ(g.groups()[0].name, "New");

    g.run({"-group", "e", "new"});
    EXPECT_EQ(last_echo(g), "Group New ungrouped.");
    ASSERT_EQ(g.groups().size(), 1u);
    // Exploding removes the group only; its lines stay in the drawing.
    EXPECT_TRUE(g.exists(g.a));

    // Enter at the name prompt of an option other than Create ends.
    g.run({"-group", "e", ""});
    EXPECT_EQ(g.h.prompt(), "Command:");
    EXPECT_EQ(g.groups().size(), 1u);
}

TEST(DashGroupTyped, UnknownOptionWordsAreRefused) {
    LineGroups g;
    g.run({"-group", "frob"});
    EXPECT_EQ(last_echo(g), "Invalid option keyword.");
    EXPECT_EQ(g.h.prompt(), "-GROUP Enter a group option or "
                            "[?/Order/Add/Remove/Explode/REName/Selectable/Create] <Create>:");
    // Escape is used to leave because Enter at this prompt would start Create.
    g.h.escape();
    EXPECT_EQ(g.h.prompt(), "Command:");
    EXPECT_TRUE(g.groups().empty());
}

} // namespace
