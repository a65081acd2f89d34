// -GROUP with JSON arguments: each option's result and refusals, the name
// patterns of the listing, the moves of members, and that a failing run
// leaves the drawing as it was while a working one is one undo step.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/groups/dash.hpp"
#include "group_lines_sheet.hpp"

namespace {

using namespace zendral_engine::group_test;
using json = nlohmann::json;
using zendral_engine::Session;
namespace dash = zendral_engine::cmd::groups::dash;

json dash_run(LineGroups& g, const json& args) {
    const auto r = g.s.execute("-group", args);
    EXPECT_TRUE(r.ok()) << args.dump() << ": " << r.error().text();
    return r.ok() ? r->get() : json();
}

std::string dash_refusal(LineGroups& g, const json& args) {
    const auto before = g.s.docs[g.s.current].drawing;
    const std::size_t steps = g.s.docs[g.s.current].undo.size();
    const auto r = g.s.execute("-group", args);
    EXPECT_EQ(g.s.docs[g.s.current].drawing, before) << "changed by " << args.dump();
    EXPECT_EQ(g.s.docs[g.s.current].undo.size(), steps);
    return error_text(r);
}

TEST(DashGroupJson, CreatesByDefaultWithOnlyTheName) {
    LineGroups g;
    EXPECT_EQ(dash_run(g, {{"handles", {g.a.hex(), g.b.hex()}}}), (json{{"name", "*A1"}}));
    g.s.set_selection({g.c});
    EXPECT_EQ(
        dash_run(
            g,
            {{"option", 7}, {"name", " Doors "}, {"description", "front"}, {"selectable", false}}),
        (json{{"name", "Doors"}}));
    ASSERT_EQ(g.groups().size(), 2u);
    EXPECT_EQ(g.groups()[0], (zendral_model::Group{"*A1", "", {g.a, g.b}, true}));
    EXPECT_EQ(g.groups()[1], (zendral_model::Group{"Doors", "front", {g.c}, false}));
    // A run that made a group is one undo step of this command.
    EXPECT_EQ(g.s.undo().value(), "Group Options");
    EXPECT_EQ(g.groups().size(), 1u);

    // The objects are read before anything else; create's own errors pass on.
    EXPECT_EQ(dash_refusal(g, {{"handles", "x"}, {"name", "a,b"}}),
              "`handles` must be an array of object handles, got \"x\"");
    EXPECT_EQ(dash_refusal(g, {{"handles", {g.d.hex()}}, {"name", "*A1"}}),
              "invalid parameters for `group`: \"*A1\" is not a valid group name");
    EXPECT_EQ(dash_refusal(g, {{"handles", {"FFFFF"}}}),
              "invalid parameters for `group`: no objects to group");
}

TEST(DashGroupJson, OptionWordsAreTrimmedAndLoweredButNotAbbreviated) {
    LineGroups g;
    g.group("G", {g.a});
    EXPECT_EQ(dash_run(g, {{"option", "  EXPLODE "}, {"name", "g"}}), (json{{"ungrouped", {"G"}}}));
    EXPECT_TRUE(g.exists(g.a));
    EXPECT_EQ(dash_refusal(g, {{"option", "ren"}, {"name", "g"}}),
              "invalid parameters for `-group`: unknown option `ren`");
    EXPECT_EQ(dash_refusal(g, {{"option", " Frob "}}),
              "invalid parameters for `-group`: unknown option `frob`");
}

TEST(DashGroupJson, ListsTheGroupsThatThePatternsMatch) {
    LineGroups g;
    const zendral_model::Handle gone{0xABC};
    g.group("Alpha", {g.a, gone}, true, "first");
    g.group("apex", {g.b}, false);
    g.group("B", {g.c});
    g.group("Beta", {g.d});
    g.group("*A1", {g.a});
    const auto names = [&](const json& args) {
        std::vector<std::string> out;
        const json listed = dash_run(g, args);
        for (const json& one : listed["groups"]) out.push_back(one["name"]);
        return out;
    };
    using Names = std::vector<std::string>;
    const Names all = {"Alpha", "apex", "B", "Beta", "*A1"};
    EXPECT_EQ(names({{"option", "?"}, {"name", "A*,, b"}}), (Names{"Alpha", "apex", "B"}));
    EXPECT_EQ(names({{"option", "list"}, {"name", ""}}), all);
    EXPECT_EQ(names({{"option", "?"}, {"name", " , ,"}}), all);
    EXPECT_EQ(names({{"option", "?"}, {"name", 5}}), all);
    EXPECT_EQ(names({{"option", "?"}}), all);
    EXPECT_EQ(names({{"option", "?"}, {"name", "\\*A#"}}), Names{});
    EXPECT_EQ(names({{"option", "?"}, {"name", "?A#"}}), (Names{"*A1"}));
    EXPECT_EQ(dash_run(g, {{"option", "?"}, {"name", "zz*"}}), (json{{"groups", json::array()}}));
    // Each group in full; members are listed as stored, gone ones too.
    EXPECT_EQ(dash_run(g, {{"option", "?"}, {"name", "alpha"}}),
              (json{{"groups",
                     {{{"name", "Alpha"},
                       {"description", "first"},
                       {"selectable", true},
                       {"members", {g.a.hex(), "ABC"}}}}}}));
}

TEST(DashGroupJson, OrderMovesABlockOfMembers) {
    struct Case {
        json args;
        std::vector<int> order; // of a 5-member group A B C D E, or empty
        const char* refusal;
    };
    const char* outside = "invalid parameters for `-group`: positions must be within 0-4";
    const char* from_bad = "invalid parameters for `-group`: `from` must be a whole number from 0";
    const Case cases[] = {
        {{{"from", 1}, {"to", 3}}, {0, 2, 3, 1, 4}, nullptr},
        {{{"from", 1}, {"to", 0}, {"count", 2}}, {1, 2, 0, 3, 4}, nullptr},
        {{{"from", 1}, {"to", 3}, {"count", 2}}, {0, 3, 4, 1, 2}, nullptr},
        {{{"from", 1}, {"to", 4}, {"count", 2}}, {0, 3, 4, 1, 2}, nullptr},
        {{{"from", 3}, {"to", 0}, {"count", 2}}, {3, 4, 0, 1, 2}, nullptr},
        {{{"from", 0}, {"to", 0}, {"count", 5}}, {0, 1, 2, 3, 4}, nullptr},
        {{{"from", 1}, {"to", 3}, {"count", 0}}, {}, outside},
        {{{"from", 4}, {"to", 0}, {"count", 2}}, {}, outside},
        {{{"from", 1}, {"to", 5}}, {}, outside},
        {{{"from", 1}, {"to", 0}, {"count", std::numeric_limits<std::uint64_t>::max()}},
         {},
         outside},
        {{{"from", -1}, {"to", 0}}, {}, from_bad},
        {{{"from", 1.5}, {"to", 0}}, {}, from_bad},
        {{{"from", "1"}, {"to", 0}}, {}, from_bad},
        {{{"to", "bad"}}, {}, "invalid parameters for `-group`: `from` is required"},
        {{{"from", nullptr}, {"to", 1}}, {}, "invalid parameters for `-group`: `from` is required"},
        {{{"from", 1}}, {}, "invalid parameters for `-group`: `to` is required"},
        {{{"from", 1}, {"to", true}},
         {},
         "invalid parameters for `-group`: `to` must be a whole number from 0"},
        {{{"from", 1}, {"to", 2}, {"count", -1}},
         {},
         "invalid parameters for `-group`: `count` must be a whole number from 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        LineGroups g;
        const Handle e = g.line({0, 40}, {10, 40});
        const Handles five = {g.a, g.b, g.c, g.d, e};
        g.group("G", five);
        json args = c.args;
        args["option"] = "order";
        args["name"] = "g";
        if (c.refusal != nullptr) {
            EXPECT_EQ(dash_refusal(g, args), c.refusal);
            EXPECT_EQ(g.groups()[0].members, five);
            continue;
        }
        json expected = {{"name", "G"}, {"members", json::array()}};
        Handles order;
        for (int i : c.order) {
            order.push_back(five[static_cast<std::size_t>(i)]);
            expected["members"].push_back(order.back().hex());
        }
        EXPECT_EQ(dash_run(g, args), expected);
        EXPECT_EQ(g.groups()[0].members, order);
    }
}

TEST(DashGroupJson, OrderOnAnEmptyGroupHasNoPositions) {
    LineGroups g;
    g.group("Empty", {});
    EXPECT_EQ(dash_refusal(g, {{"option", "order"}, {"name", "Empty"}, {"from", 0}, {"to", 0}}),
              "invalid parameters for `-group`: positions must be within 0-0");
}

TEST(DashGroupJson, AddAndRemoveMembers) {
    LineGroups g;
    g.group("G", {g.a, g.b});
    EXPECT_EQ(dash_run(g, {{"option", "add"}, {"name", "G"}, {"handles", {g.c.hex(), g.a.hex()}}}),
              (json{{"added", 1}}));
    // Without handles the selection is used.
    g.s.set_selection({g.b, g.d});
    EXPECT_EQ(dash_run(g, {{"option", "remove"}, {"name", "G"}}),
              (json{{"deleted", false}, {"removed", 1}}));
    EXPECT_EQ(g.groups()[0].members, (Handles{g.a, g.c}));
    EXPECT_EQ(
        dash_run(g, {{"option", "remove"}, {"name", "G"}, {"handles", {g.a.hex(), g.c.hex()}}}),
        (json{{"deleted", true}, {"removed", 2}}));
    EXPECT_TRUE(g.groups().empty());
    EXPECT_TRUE(g.exists(g.a));

    g.group("G", {g.a});
    EXPECT_EQ(dash_refusal(g, {{"option", "add"}, {"name", "H"}, {"handles", "bad"}}),
              "invalid parameters for `-group`: no group named \"H\"");
    EXPECT_EQ(dash_refusal(g, {{"option", "add"}, {"handles", {g.b.hex()}}}),
              "invalid parameters for `-group`: `name` is required");
    EXPECT_EQ(dash_refusal(g, {{"option", "add"}, {"name", "G"}, {"handles", {-4}}}),
              "`handles`: -4 is not an object handle (a hex string such as \"1A2\")");
}

TEST(DashGroupJson, RenameAndSelectable) {
    LineGroups g;
    g.group("G", {g.a});
    g.group("Other", {g.b});
    EXPECT_EQ(dash_run(g, {{"option", "rename"}, {"name", " g "}, {"newName", "  New  "}}),
              (json{{"name", "New"}}));
    EXPECT_EQ(g.groups()[0].name, "New");
    EXPECT_EQ(dash_refusal(g, {{"option", "rename"}, {"name", "New"}, {"newName", 3}}),
              "invalid parameters for `-group`: `newName` is required");
    EXPECT_EQ(dash_refusal(g, {{"option", "rename"}, {"name", "New"}, {"newName", "other"}}),
              "invalid parameters for `groupedit`: a group named \"other\" already exists");

    EXPECT_EQ(dash_run(g, {{"option", "selectable"}, {"name", "new"}}),
              (json{{"selectable", false}}));
    EXPECT_EQ(dash_run(g, {{"option", "selectable"}, {"name", "new"}, {"selectable", "no"}}),
              (json{{"selectable", true}}));
    EXPECT_EQ(dash_run(g, {{"option", "selectable"}, {"name", "new"}, {"selectable", true}}),
              (json{{"selectable", true}}));
    EXPECT_TRUE(g.groups()[0].selectable);
    EXPECT_EQ(dash_run(g, {{"option", "selectable"}, {"name", "new"}, {"selectable", false}}),
              (json{{"selectable", false}}));
    EXPECT_FALSE(g.groups()[0].selectable);
}

TEST(DashGroupJson, NeedsADrawing) {
    Session s = Session::empty();
    for (const char* option : {"?", "order", "selectable", "explode"}) {
        SCOPED_TRACE(option);
        EXPECT_EQ(error_text(dash::run(s, {{"option", option}, {"name", "G"}})),
                  "no active document");
    }
    EXPECT_EQ(error_text(dash::reorder(s, 0, 0, 0, 1)), "no active document");
}

} // namespace
