// The group operations and GROUP's JSON form: the name rule, the choice of an
// unnamed group's name, what creation keeps and refuses, adding members, the
// most recent group first, and the command-line listing.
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

// A sheet with three lines for testing the group functions directly and the JSON command. Groups
// get in by two ways: put() writes them as given, and group() goes through the command with its
// checks.
struct GroupSheet : EchoSheet {
    Handle a = line({0, 0}, {1, 0});
    Handle b = line({0, 1}, {1, 1});
    Handle c = line({0, 2}, {1, 2});
    // Echoes from drawing the lines are read and dropped, so that the listing tests see only what
    // they cause themselves.
    GroupSheet() { (void)h.echoed(); }

    // Appends a group without any check, which lets tests set up states the command refuses or
    // alters, such as members that do not exist or names starting with a star.
    void put(std::string name, std::vector<Handle> members, bool selectable = true,
             std::string description = "") {
        setup().groups.push_back(
            Group{std::move(name), std::move(description), std::move(members), selectable});
    }
    const std::vector<Group>& list() const { return drawing().groups; }
    // Runs the command and gives back its JSON result. It returns a value, so it cannot use a
    // fatal assertion: a failure is recorded, and the caller gets a null JSON value to compare
    // against.
    json group(const json& args) {
        auto r = s.execute("group", args);
        EXPECT_TRUE(r.ok()) << error_text(r);
        return r.ok() ? r->get() : json();
    }
};

TEST(GroupNames, TheNameRule) {
    // The rule works on the name as passed: outer spaces are allowed, but a name of spaces only is
    // not. Control characters are judged by code point and not by byte, since an accented letter
    // passes while the two-byte U+0085 does not. The length limit lies between 255 and 256 bytes.
    const struct {
        std::string name;
        bool valid;
    } cases[] = {
        {"Doors", true},
        {"  spaced name  ", true}, // callers trim
        {"", false},
        {"   ", false},
        {"*A1", false},
        {"a*b", false},
        {"a,b", false},
        {"a=b", false},
        {"a`b", false},
        {"a<b", false},
        {"a|b", false},
        {"tab\there", false},
        {"del\x7fhere", false},
        {"c1\xc2\x85here", false}, // U+0085, a C1 control
        {"caf\xc3\xa9", true},
        {std::string(255, 'x'), true},
        {std::string(256, 'x'), false},
    };
    for (const auto& c : cases) EXPECT_EQ(groups::valid_name(c.name), c.valid) << c.name;
    // Each forbidden character is placed between two letters, so the refusal can only come from
    // that character and not from its position or an empty name.
    for (char c : std::string_view("<>/\\\":;?*|,=`"))
        EXPECT_FALSE(groups::valid_name(std::string("a") + c + "b")) << c;
}

TEST(GroupCreate, RepeatsAndMissingObjectsAreDroppedAndTheFirstUnnamedNameIsTaken) {
    GroupSheet t;
    // Line a is given twice and FFFFF names no object, so one member is left of three handles.
    const json made = t.group({{"handles", {t.a.hex(), t.a.hex(), "FFFFF"}}});
    EXPECT_EQ(made, (json{{"name", "*A1"}, {"members", 1}}));
    ASSERT_EQ(t.list().size(), 1u);
    EXPECT_EQ(t.list()[0], (Group{"*A1", "", {t.a}, true}));
}

TEST(GroupCreate, RefusalsLeaveTheDrawingAsItWas) {
    GroupSheet t;
    t.put("Doors", {t.a});
    // The drawing is held through a shared pointer, so comparing it with this copy shows that the
    // very same drawing is still in place, not merely an equal one.
    const auto before = t.s.docs[t.s.current].drawing;
    // Unknown handles are dropped before the check for an empty list, so a list of only such
    // handles fails as having no objects. Names are trimmed before they are judged, and the
    // messages quote the trimmed form: " DOORS " is reported as "DOORS". A plain string for the
    // handles is refused for its type, with a different message.
    const struct {
        json args;
        std::string error;
    } cases[] = {
        {{{"handles", {"FFFFF"}}}, "invalid parameters for `group`: no objects to group"},
        // The empty member list is reported before a bad name.
        {{{"handles", json::array()}, {"name", "*bad"}},
         "invalid parameters for `group`: no objects to group"},
        {{{"handles", {t.b.hex()}}, {"name", " *bad "}},
         "invalid parameters for `group`: \"*bad\" is not a valid group name"},
        {{{"handles", {t.b.hex()}}, {"name", std::string(256, 'x')}},
         "invalid parameters for `group`: \"" + std::string(256, 'x') +
             "\" is not a valid group name"},
        {{{"handles", {t.b.hex()}}, {"name", " DOORS "}},
         "invalid parameters for `group`: a group named \"DOORS\" already exists"},
        {{{"handles", "2A"}}, "`handles` must be an array of object handles, got \"2A\""},
    };
    // All cases share one sheet, which works because a refusal leaves nothing behind for the next
    // case.
    for (const auto& c : cases) {
        auto r = t.s.execute("group", c.args);
        EXPECT_EQ(error_text(r), c.error) << c.args.dump();
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before) << c.args.dump();
    }
}

TEST(GroupCreate, NamesDescriptionsAndTheSelectableFlag) {
    GroupSheet t;
    // The result reports the name as stored, without the outer spaces, so a caller can use it to
    // find the group again.
    EXPECT_EQ(t.group({{"handles", {t.a.hex()}},
                       {"name", "  Doors  "},
                       {"description", "front"},
                       {"selectable", false}}),
              (json{{"name", "Doors"}, {"members", 1}}));
    // A blank name or a name that is no text makes an unnamed group; a flag
    // that is no boolean keeps the group selectable.
    EXPECT_EQ(t.group({{"handles", {t.b.hex()}}, {"name", "   "}, {"selectable", "no"}})["name"],
              "*A1");
    // The group before this one took *A1, so the next unnamed group gets *A2.
    EXPECT_EQ(t.group({{"handles", {t.c.hex()}}, {"name", 12}})["name"], "*A2");
    ASSERT_EQ(t.list().size(), 3u);
    EXPECT_EQ(t.list()[0], (Group{"Doors", "front", {t.a}, false}));
    EXPECT_TRUE(t.list()[1].selectable);
    // A name of exactly 255 bytes is taken.
    EXPECT_EQ(t.group({{"handles", {t.a.hex()}}, {"name", std::string(255, 'n')}})["name"],
              std::string(255, 'n'));
}

TEST(GroupCreate, TheSelectionIsTheDefaultAndStaysSelected) {
    GroupSheet t;
    t.s.set_selection({t.b, t.c});
    // Without a "handles" entry the current selection supplies the members.
    EXPECT_EQ(t.group(json::object()), (json{{"name", "*A1"}, {"members", 2}}));
    EXPECT_EQ(t.s.selection(), (std::vector<Handle>{t.b, t.c}));
    // One undo step titled after the command takes the group back.
    auto undone = t.s.undo();
    ASSERT_TRUE(undone.ok()) << error_text(undone);
    EXPECT_TRUE(t.list().empty());
}

TEST(GroupCreate, UnnamedNamesFillGapsAndIgnoreLetterCase) {
    GroupSheet t;
    t.put("*A1", {t.a});
    t.put("*A3", {t.a});
    // Numbers 1 and 3 are in use, so the gap at 2 is filled before 4 is considered.
    EXPECT_EQ(groups::next_unnamed(t.drawing()), "*A2");
    t.setup().groups[0].name = "*a2";
    // With 2 and 3 in use, the lowest free number is 1 again.
    EXPECT_EQ(groups::next_unnamed(t.drawing()), "*A1");
    t.setup().groups[0].name = "*a1";
    // The lower-case "*a1" occupies number 1. If case counted, *A1 would be returned here, and two
    // names differing only in case would exist.
    EXPECT_EQ(groups::next_unnamed(t.drawing()), "*A2");
}

TEST(GroupCreate, TheGroupCountIsCapped) {
    GroupSheet t;
    // Filling the list directly reaches the cap at once. The groups all share one name, which does
    // not matter here, as the new group is unnamed and only the count is tested.
    t.setup().groups.assign(groups::kMaxGroups, Group{"g", "", {t.a}, true});
    auto r = t.s.execute("group", {{"handles", {t.b.hex()}}});
    EXPECT_EQ(error_text(r), "invalid parameters for `group`: the drawing has too many groups");
    EXPECT_EQ(t.list().size(), groups::kMaxGroups);
}

TEST(GroupCreate, NoDrawingNoGroup) {
    GroupSheet t;
    // An index one past the last document means that no drawing is open. Each function must notice
    // this and return an error before it looks up a document by that index.
    t.s.current = t.s.docs.size();
    EXPECT_EQ(error_text(groups::create(t.s, "G", std::nullopt, true, std::vector<Handle>{t.a})),
              "no active document");
    EXPECT_EQ(error_text(groups::echo_list(t.s)), "no active document");
    EXPECT_EQ(error_text(groups::add_members(t.s, 0, std::vector<Handle>{t.a})),
              "no active document");
}

TEST(GroupMembers, AddingKeepsOrderAndSkipsMembersRepeatsAndMissingObjects) {
    GroupSheet t;
    t.put("G", {t.b});
    const auto before = t.s.docs[t.s.current].drawing;
    // One handle is a member already and the other names no object. That is a success with a count
    // of zero, not an error.
    auto none = groups::add_members(t.s, 0, std::vector<Handle>{t.b, Handle{0xFFFFF}});
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(*none, 0u);
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before); // nothing to add: not even copied

    // Line c is new, b is a member, the second c is a repeat and a is new, so two are added. They
    // go after b in the order given: b, c, a.
    auto added = groups::add_members(t.s, 0, std::vector<Handle>{t.c, t.b, t.c, t.a});
    ASSERT_TRUE(added.ok());
    EXPECT_EQ(*added, 2u);
    EXPECT_EQ(t.list()[0].members, (std::vector<Handle>{t.b, t.c, t.a}));
    // The snapshot taken before is never changed.
    EXPECT_EQ(before->groups[0].members, (std::vector<Handle>{t.b}));

    // The sheet has one group, at index 0, so index 1 is the first that is out of range.
    EXPECT_EQ(error_text(groups::add_members(t.s, 1, std::vector<Handle>{t.a})),
              "invalid parameters for `groupedit`: no such group");
}

TEST(GroupMembers, AnObjectInTwoGroupsNamesTheNewerFirst) {
    GroupSheet t;
    t.group({{"handles", {t.a.hex(), t.b.hex()}}});
    t.group({{"handles", {t.b.hex()}}, {"name", "Second"}});
    // Groups are returned as list positions from newest to oldest: the unnamed group is 0 and
    // "Second" is 1.
    EXPECT_EQ(groups::groups_of(t.list(), t.b), (std::vector<std::size_t>{1, 0}));
    EXPECT_EQ(groups::groups_of(t.list(), t.a), (std::vector<std::size_t>{0}));
    EXPECT_TRUE(groups::groups_of(t.list(), t.c).empty());
    // Line c is in no group and does not stop the search; the result is the newest group of b.
    EXPECT_EQ(groups::picked_group(t.list(), std::vector<Handle>{t.c, t.b, t.a}), 1u);
    EXPECT_EQ(groups::picked_group(t.list(), std::vector<Handle>{t.c}), std::nullopt);
    // The lookup trims the text and ignores case, so what a user types can be passed on as it is.
    EXPECT_EQ(groups::find(t.drawing(), "  second "), 1u);
    EXPECT_EQ(groups::find(t.drawing(), "third"), std::nullopt);
}

TEST(GroupList, EchoedLinesCountOnlyExistingMembers) {
    GroupSheet t;
    ASSERT_TRUE(groups::echo_list(t.s).ok());
    // Reading the echoes also empties them, so the check further down sees only the lines of the
    // second listing.
    EXPECT_EQ(t.h.echoed(), (std::vector<std::string>{"No groups defined."}));

    // The last of the three handles names no object, so the listing counts two.
    t.put("Doors", {t.a, t.b, Handle{0xFFFFF}});
    // A description is printed before the count, and for a group without one, such as "Doors", it
    // is left out together with its comma.
    t.put("*A1", {t.c}, false, "spare");
    ASSERT_TRUE(groups::echo_list(t.s).ok());
    EXPECT_EQ(t.h.echoed(), (std::vector<std::string>{"Doors: 2 object(s), selectable",
                                                      "*A1: spare, 1 object(s), not selectable"}));
}

} // namespace
