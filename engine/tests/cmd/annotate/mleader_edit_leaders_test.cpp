// Adding and removing multileader leaders: the JSON runner with its argument
// errors, the exact leaders left behind, locked layers, and the typed
// MLEADEREDIT machines with their picks, mode switches and counts.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/annotate/mleader_edit.hpp"

namespace mleader_leaders_tests {

using nlohmann::json;
using zendral_engine::Input;
using zendral_engine::edit_test::error_text;
using zendral_engine::edit_test::Sheet;
using zendral_geom::Vec3;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::MLeader;
namespace mle = zendral_engine::cmd::mleader_edit;

using Leaders = std::vector<std::vector<Vec3>>;

// Landing at (10, 0); leader 0 from (0, 4), leader 1 from (0, -4) through
// (5, -4), leader 2 the arrowhead (10, 8) alone.
const Leaders kThree = {{{0, 4, 0}}, {{0, -4, 0}, {5, -4, 0}}, {{10, 8, 0}}};

// The landing's z of 1.5 and the dogleg of 0.36 are there to be recognised later:
// AddAppendsArrowheadOnlyLeaders checks that both survive an edit and that new arrowheads get z 0,
// not the landing's height.
EntityKind mleader_kind(Leaders leaders) {
    MLeader ml;
    ml.leaders = std::move(leaders);
    ml.landing = {10, 0, 1.5};
    ml.dogleg = 0.36;
    ml.style = "Standard";
    return EntityKind{std::move(ml)};
}

// Each sheet starts with its own three-leader multileader on the layer "Notes". The member
// initialiser may call add() because the Sheet base is constructed before the members of this
// struct.
struct LeaderSheet : Sheet {
    Handle ml = add(mleader_kind(kThree), zendral_model::Space::model(), "Notes");

    Leaders leaders(Handle h) const {
        const auto* m = kind<MLeader>(h);
        // A non-fatal check, since ASSERT_NE cannot be used in a function that returns a value.
        // The test goes on after a miss, and the empty list below keeps it from reading through
        // null.
        EXPECT_NE(m, nullptr);
        return m ? m->leaders : Leaders{};
    }
    // Runs a command by JSON; a failure must leave the drawing as it was.
    std::string run(std::string_view command, const json& args) {
        const auto before = s.docs[s.current].drawing;
        // Success and failure both come back as text: the result's JSON, such as {"added":2}, or
        // the error message. One string comparison covers both, and an unexpected success shows up
        // as a mismatch.
        auto r = s.execute(command, args);
        if (!r) {
            EXPECT_EQ(s.docs[s.current].drawing, before) << "changed by a failure: " << args.dump();
            return r.error().text();
        }
        return r->get().dump();
    }
    // Types a word the prompt does not take: it is accepted without an error,
    // nothing but the typed line itself reaches the history, the prompt stays
    // and the drawing is unchanged.
    void quiet_word(const std::string& word, const std::string& prompt) {
        (void)h.echoed();
        const auto before = s.docs[s.current].drawing;
        auto r = h.type(word);
        ASSERT_TRUE(r.ok()) << word << ": " << r.error().text();
        for (const std::string& line : h.echoed())
            EXPECT_EQ(line, prompt + " " + word) << "a message for the word " << word;
        EXPECT_EQ(h.prompt(), prompt);
        EXPECT_EQ(s.docs[s.current].drawing, before) << "changed by the word " << word;
    }
    // Feeds the objects to the running command as its answer, in the order given.
    // RemoveRowAndSelectedTarget uses set_selection() instead, to prepare a selection before the
    // command starts.
    void select(std::vector<Handle> handles) {
        auto r = s.input(Input{Input::Selection{std::move(handles)}});
        ASSERT_TRUE(r.ok()) << r.error().text();
    }
};

const std::string kE = "invalid parameters for `mleaderedit`: ";

TEST(MLeaderEditJson, ArgumentErrorsChangeNothing) {
    LeaderSheet sh;
    const std::string H = sh.ml.hex();
    const Handle line = sh.line({0, 0}, {1, 1});
    // One point over the limit; TenThousandPointsPass holds the other side of it, where exactly
    // 10000 are taken.
    json many = json::array();
    for (int i = 0; i < 10001; ++i) many.push_back({i, 1});
    // A null or empty `index` counts as not given and gets the "is required" message, while 1.0 is
    // refused although its value is whole. In {0, 5, 3} both 5 and 3 are out of range for three
    // leaders; the message names 5, the first bad one in the given order, and the valid 0 is not
    // removed either. An unknown handle such as FFFFF reads the same as the handle of another kind
    // of object.
    struct Case {
        const char* command;
        json args;
        std::string error;
    } cases[] = {
        {"mleaderedit", json::object(), kE + "`handle` (a multileader) is required"},
        {"mleaderedit", {{"handles", json::array()}}, kE + "`handle` (a multileader) is required"},
        {"mleaderedit", {{"handle", H}, {"points", 5}}, kE + "`points` must be [[x,y]...]"},
        {"mleaderedit",
         {{"handle", H}, {"points", {{0, 0}, "nowhere"}}},
         kE + "`points` must be [[x,y]...]"},
        {"mleaderedit", {{"handle", H}, {"points", many}}, kE + "too many points"},
        {"mleaderedit",
         {{"handle", H}, {"mode", "delete"}, {"points", {{0, 0}}}},
         kE + "`mode` must be \"add\" or \"remove\""},
        {"mleaderedit", {{"handle", H}, {"mode", ""}}, kE + "`mode` must be \"add\" or \"remove\""},
        {"mleaderedit", {{"handle", H}}, kE + "`points` (arrowhead locations) is required"},
        {"mleaderedit",
         {{"handle", H}, {"points", json::array()}},
         kE + "`points` (arrowhead locations) is required"},
        {"mleaderedit",
         {{"handle", line.hex()}, {"points", {{0, 0}}}},
         kE + "`handle` is not a multileader"},
        {"mleaderedit",
         {{"handle", "FFFFF"}, {"mode", "remove"}, {"index", 0}},
         kE + "`handle` is not a multileader"},
        {"mleaderedit",
         {{"handle", H}, {"mode", "remove"}, {"index", json::array({1.0})}},
         kE + "`index` must be non-negative whole numbers"},
        {"mleaderedit",
         {{"handle", H}, {"mode", "remove"}, {"index", {0, -1}}},
         kE + "`index` must be non-negative whole numbers"},
        {"mleaderedit",
         {{"handle", H}, {"mode", "remove"}, {"index", 1.0}},
         kE + "`index` must be a non-negative whole number"},
        {"mleaderedit",
         {{"handle", H}, {"mode", "remove"}, {"index", -1}},
         kE + "`index` must be a non-negative whole number"},
        {"mleaderedit",
         {{"handle", H}, {"mode", "remove"}, {"index", "1"}},
         kE + "`index` must be a non-negative whole number"},
        {"mleaderedit",
         {{"handle", H}, {"mode", "remove"}, {"index", nullptr}},
         kE + "`points` or `index` (the leaders to remove) is required"},
        {"mleaderedit",
         {{"handle", H}, {"mode", "remove"}, {"index", json::array()}},
         kE + "`points` or `index` (the leaders to remove) is required"},
        {"mleaderedit",
         {{"handle", H}, {"mode", "remove"}, {"index", 3}},
         kE + "no leader 3 (the multileader has 3)"},
        {"mleaderedit",
         {{"handle", H}, {"mode", "remove"}, {"index", {0, 5, 3}}},
         kE + "no leader 5 (the multileader has 3)"},
        // The sub-commands report as the command they run.
        {"mleaderedit.remove",
         {{"handle", H}, {"index", 7}},
         kE + "no leader 7 (the multileader has 3)"},
        {"mleaderedit.add",
         {{"handle", H}, {"mode", "remove"}},
         kE + "`points` (arrowhead locations) is required"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sh.run(c.command, c.args), c.error) << c.command << " " << c.args.dump();
    }
    EXPECT_EQ(sh.leaders(sh.ml), kThree);
    // A handle of the wrong form is reported by the object reader, and fails.
    EXPECT_NE(sh.run("mleaderedit", {{"handle", "zz"}, {"points", {{0, 0}}}}).find("handle"),
              std::string::npos);
}

TEST(MLeaderEditJson, AddAppendsArrowheadOnlyLeaders) {
    LeaderSheet sh;
    // The handle as text or as its integer value; the mode word in any case,
    // a mode that is not text means add.
    EXPECT_EQ(sh.run("mleaderedit", {{"handle", sh.ml.hex()}, {"points", {{1, 2}, "3,4"}}}),
              R"({"added":2})");
    // A third coordinate is dropped: the 9 given here is stored as z 0. The number 3 as a mode
    // passes, but an empty text does not, as ArgumentErrorsChangeNothing shows.
    EXPECT_EQ(sh.run("mleaderedit",
                     {{"handle", sh.ml.value}, {"mode", 3}, {"points", {{-1.5, 7.25, 9}}}}),
              R"({"added":1})");
    EXPECT_EQ(sh.run("mleaderedit.add",
                     {{"handle", sh.ml.hex()}, {"mode", "remove"}, {"points", {{0, 0}}}}),
              R"({"added":1})")
        << "the row's own mode wins over a given one";
    // The three runs build on each other: 3 leaders, then 2, 1 and 1 appended in the order their
    // points were given, which makes 7. The leaders already there keep their numbers.
    Leaders want = kThree;
    want.push_back({{1, 2, 0}});
    want.push_back({{3, 4, 0}});
    want.push_back({{-1.5, 7.25, 0}});
    want.push_back({{0, 0, 0}});
    EXPECT_EQ(sh.leaders(sh.ml), want);
    const auto* m = sh.kind<MLeader>(sh.ml);
    EXPECT_EQ(m->landing, (Vec3{10, 0, 1.5})) << "the landing stays";
    EXPECT_EQ(m->dogleg, 0.36);
    // The label follows the edit made: "Add Leader" here, "Remove Leader" after a removal, while
    // the typed command records "Edit Multileader".
    EXPECT_EQ(sh.s.undo().value(), std::optional<std::string>("Add Leader"));
}

TEST(MLeaderEditJson, TenThousandPointsPass) {
    LeaderSheet sh;
    json many = json::array();
    for (int i = 0; i < 10000; ++i) many.push_back({i, 1});
    EXPECT_EQ(sh.run("mleaderedit", {{"handle", sh.ml.hex()}, {"points", many}}),
              R"({"added":10000})");
    // The fixture's 3 plus 10000: the limit counts the points of one call, not the leaders of the
    // multileader.
    EXPECT_EQ(sh.leaders(sh.ml).size(), 10003u);
}

TEST(MLeaderEditJson, RemoveByNumberAndByPoint) {
    // Points are measured to the whole path, up to the landing. (2, -4.1) is 0.1 from leader 1's
    // segment at y -4, and (10.2, 5) is 0.2 from leader 2's segment at x 10. From (-900, 1000) the
    // arrowheads are the nearest spots, at about 1342 for leader 0, 1346 for leader 2 and 1348 for
    // leader 1, so leader 0 goes.
    struct Case {
        const char* what;
        json args;
        std::string result;
        // Numbers and points are all matched against the leaders as they stood before the call.
        // With index 0 and the points (0, 4) and (10, 9), the first point picks leader 0 again and
        // the second picks leader 2, so 2 are removed. Had leader 0 been taken out first, (0, 4)
        // would have picked leader 1, 8 away, and the count would be 3.
        Leaders left;
    } cases[] = {
        {"numbers repeat once",
         {{"mode", "REMOVE"}, {"index", {1, 1, 0}}},
         R"({"removed":2})",
         {kThree[2]}},
        {"one number",
         {{"mode", "remove"}, {"index", 2}},
         R"({"removed":1})",
         {kThree[0], kThree[1]}},
        {"exactly between leaders 0 and 1 picks 0",
         {{"mode", "remove"}, {"points", {{0, 0}}}},
         R"({"removed":1})",
         {kThree[1], kThree[2]}},
        {"a point on leader 1's first segment",
         {{"mode", "remove"}, {"points", {{2, -4.1}}}},
         R"({"removed":1})",
         {kThree[0], kThree[2]}},
        {"the arrowhead-only leader by its segment to the landing",
         {{"mode", "remove"}, {"points", {{10.2, 5}}}},
         R"({"removed":1})",
         {kThree[0], kThree[1]}},
        {"far away still picks the nearest",
         {{"mode", "remove"}, {"points", {{-900, 1000}}}},
         R"({"removed":1})",
         {kThree[1], kThree[2]}},
        {"points follow numbers; a leader picked twice counts once",
         {{"mode", "remove"}, {"index", 0}, {"points", {{0, 4}, {10, 9}}}},
         R"({"removed":2})",
         {kThree[1]}},
        {"every leader may go", {{"mode", "remove"}, {"index", {0, 1, 2}}}, R"({"removed":3})", {}},
    };
    for (const Case& c : cases) {
        // A new sheet for each case, as a removal renumbers the leaders behind it. The handle is
        // filled in here because it exists only once the sheet does.
        LeaderSheet sh;
        json args = c.args;
        args["handle"] = sh.ml.hex();
        EXPECT_EQ(sh.run("mleaderedit", args), c.result) << c.what;
        EXPECT_EQ(sh.leaders(sh.ml), c.left) << c.what;
    }
}

TEST(MLeaderEditJson, RemoveRowAndSelectedTarget) {
    LeaderSheet sh;
    // Without "handle", the first selected object is the multileader.
    sh.s.set_selection({sh.ml});
    EXPECT_EQ(sh.run("mleaderedit.remove", {{"index", 1}}), R"({"removed":1})");
    EXPECT_EQ(sh.leaders(sh.ml), (Leaders{kThree[0], kThree[2]}));
    EXPECT_EQ(sh.s.undo().value(), std::optional<std::string>("Remove Leader"));

    // Points on a multileader without leaders pick nothing.
    const Handle bare = sh.add(mleader_kind({}));
    // A point is given, yet the error is the one for missing arguments: what counts is whether any
    // leader was picked, not whether `points` was present.
    EXPECT_EQ(
        sh.run("mleaderedit", {{"handle", bare.hex()}, {"mode", "remove"}, {"points", {{10, 0}}}}),
        kE + "`points` or `index` (the leaders to remove) is required");
}

TEST(MLeaderEditJson, LockedLayerRefusesBothEdits) {
    LeaderSheet sh;
    sh.lock("notes"); // the layer name is matched without case
    EXPECT_EQ(sh.run("mleaderedit", {{"handle", sh.ml.hex()}, {"points", {{0, 0}}}}),
              kE + "the multileader is on a locked layer");
    EXPECT_EQ(sh.run("mleaderedit", {{"handle", sh.ml.hex()}, {"mode", "remove"}, {"index", 0}}),
              kE + "the multileader is on a locked layer");
    // The lock is reported before a leader number that does not exist.
    EXPECT_EQ(sh.run("mleaderedit", {{"handle", sh.ml.hex()}, {"mode", "remove"}, {"index", 9}}),
              kE + "the multileader is on a locked layer");
    EXPECT_EQ(sh.leaders(sh.ml), kThree);
    // A layer that is not in the table counts as unlocked.
    const Handle loose = sh.add(mleader_kind({}));
    ASSERT_TRUE(
        sh.setup().modify_entity(loose, [](zendral_model::Entity& e) { e.common.layer = "Gone"; }));
    // Makes sure the name really is missing from the layer table; if it were there, the add below
    // would pass as on an ordinary unlocked layer.
    ASSERT_EQ(sh.drawing().layer("Gone"), nullptr);
    EXPECT_EQ(sh.run("mleaderedit", {{"handle", loose.hex()}, {"points", {{0, 0}}}}),
              R"({"added":1})");
}

TEST(MLeaderEditJson, WithModeCopiesAndReplaces) {
    // An object keeps its other keys and has its mode replaced; the array and the null below are
    // dropped for an object holding the mode alone. The parentheses around the expected json keep
    // the preprocessor from splitting the macro argument at the commas inside the braces.
    EXPECT_EQ(mle::with_mode(json{{"handle", "1A"}, {"mode", "remove"}}, "add"),
              (json{{"handle", "1A"}, {"mode", "add"}}));
    EXPECT_EQ(mle::with_mode(json::array({1, 2}), "remove"), (json{{"mode", "remove"}}));
    EXPECT_EQ(mle::with_mode(nullptr, "add"), (json{{"mode", "add"}}));
}

// --- Typed ---

TEST(MLeaderEditTyped, AddTwoLeadersThenEnter) {
    LeaderSheet sh;
    sh.type({"mleaderedit"});
    EXPECT_EQ(sh.h.prompt(), "MLEADEREDIT Select a multileader:");
    // The objects chosen hold a line first; the first multileader is taken.
    const Handle line = sh.line({50, 50}, {60, 50});
    const Handle other = sh.add(mleader_kind({}));
    sh.select({line, sh.ml, other});
    EXPECT_EQ(sh.h.prompt(), "MLEADEREDIT Specify leader arrowhead location or [Remove leaders]:");
    EXPECT_TRUE(sh.s.selection().empty());
    ASSERT_TRUE(sh.h.click({1, 2}).ok());
    ASSERT_TRUE(sh.h.click({-3, 5}).ok());
    sh.type({""});
    EXPECT_TRUE(sh.said("2 leader(s) added."));
    EXPECT_EQ(sh.h.prompt(), "Command:");
    Leaders want = kThree;
    want.push_back({{1, 2, 0}});
    want.push_back({{-3, 5, 0}});
    EXPECT_EQ(sh.leaders(sh.ml), want);
    EXPECT_EQ(sh.leaders(other), Leaders{});
    // Both points are one undo step.
    EXPECT_EQ(sh.s.undo().value(), std::optional<std::string>("Edit Multileader"));
    EXPECT_EQ(sh.leaders(sh.ml), kThree);
}

TEST(MLeaderEditTyped, AClickOnALeaderPicksTheMultileader) {
    LeaderSheet sh;
    sh.type({"mleaderedit"});
    // The same point means two things, depending on the step. While the command asks for a
    // multileader it hits leader 1, whose first segment runs along y -4 from x 0 to 5; after that
    // it is a plain location for a new arrowhead.
    ASSERT_TRUE(sh.h.click({2.5, -4}).ok()); // on leader 1
    EXPECT_EQ(sh.h.prompt(), "MLEADEREDIT Specify leader arrowhead location or [Remove leaders]:");
    ASSERT_TRUE(sh.h.click({2.5, -4}).ok()); // now an arrowhead
    sh.type({""});
    EXPECT_TRUE(sh.said("1 leader(s) added."));
    EXPECT_EQ(sh.leaders(sh.ml).back(), (std::vector<Vec3>{{2.5, -4, 0}}));
}

TEST(MLeaderEditTyped, SwitchToRemoveCountsBothModes) {
    LeaderSheet sh;
    sh.type({"mleaderedit"});
    sh.select({sh.ml});
    ASSERT_TRUE(sh.h.click({30, 30}).ok()); // leader 3 added
    sh.type({"R"});
    EXPECT_EQ(sh.h.prompt(), "MLEADEREDIT Specify leaders to remove or [Add leaders]:");
    // A word that is no keyword of the prompt changes nothing, silently.
    sh.quiet_word("x", "MLEADEREDIT Specify leaders to remove or [Add leaders]:");
    ASSERT_TRUE(sh.h.click({0, 4.2}).ok()); // leader 0 goes
    sh.type({""});
    // Both modes share one count, and the wording follows the mode in force at the end: 1 added
    // and 1 removed are reported as 2 removed.
    EXPECT_TRUE(sh.said("2 leader(s) removed."));
    EXPECT_EQ(sh.leaders(sh.ml), (Leaders{kThree[1], kThree[2], {{30, 30, 0}}}));
}

TEST(MLeaderEditTyped, FixedRowsIgnoreWords) {
    LeaderSheet sh;
    sh.type({"mleaderedit.add"});
    sh.select({sh.ml});
    // The fixed rows offer no option in brackets and show their own name in the prompt, while the
    // machine beneath is still named MLEADEREDIT.
    EXPECT_EQ(sh.h.prompt(), "MLEADEREDIT.ADD Specify leader arrowhead location:");
    ASSERT_TRUE(sh.s.running);
    EXPECT_EQ(sh.s.running->machine->name(), "MLEADEREDIT");
    // Not an option here: no mode switch and no message, the prompt stays.
    sh.quiet_word("R", "MLEADEREDIT.ADD Specify leader arrowhead location:");
    sh.quiet_word("Remove leaders", "MLEADEREDIT.ADD Specify leader arrowhead location:");
    ASSERT_TRUE(sh.h.click({2, 2}).ok());
    sh.type({""});
    EXPECT_TRUE(sh.said("1 leader(s) added."));
    EXPECT_EQ(sh.leaders(sh.ml).size(), 4u);

    sh.type({"mleaderedit.remove"});
    sh.select({sh.ml});
    EXPECT_EQ(sh.h.prompt(), "MLEADEREDIT.REMOVE Specify leaders to remove:");
    EXPECT_EQ(sh.s.running->machine->name(), "MLEADEREDIT");
    sh.quiet_word("Add leaders", "MLEADEREDIT.REMOVE Specify leaders to remove:");
    sh.quiet_word("zz", "MLEADEREDIT.REMOVE Specify leaders to remove:");
    // This is 0.1 from the arrowhead (2, 2) added above and about 1 from leader 0, which passes
    // through (2, 3.2). The added leader goes, which brings back kThree.
    ASSERT_TRUE(sh.h.click({2, 2.1}).ok());
    sh.type({""});
    EXPECT_TRUE(sh.said("1 leader(s) removed."));
    EXPECT_EQ(sh.leaders(sh.ml), kThree);
}

TEST(MLeaderEditTyped, PicksThatFindNoMultileader) {
    LeaderSheet sh;
    const Handle line = sh.line({50, 50}, {60, 50});
    sh.type({"mleaderedit"});
    sh.select({line});
    // A choice without a multileader is answered by a message, not an error, and the same prompt
    // stays open for another try.
    EXPECT_TRUE(sh.said("Select a multileader."));
    EXPECT_EQ(sh.h.prompt(), "MLEADEREDIT Select a multileader:");
    sh.select({sh.ml});
    sh.type({""});
    // Once a multileader is chosen, Enter reports a count even when it is 0; without one, as
    // below, no count appears.
    EXPECT_TRUE(sh.said("0 leader(s) added."));

    // Enter with nothing picked ends quietly.
    sh.type({"mleaderedit", ""});
    EXPECT_EQ(sh.h.prompt(), "Command:");
    for (const std::string& l : sh.h.echoed()) EXPECT_EQ(l.find("leader(s)"), std::string::npos);
    EXPECT_EQ(sh.leaders(sh.ml), kThree);
}

TEST(MLeaderEditTyped, RefusalsKeepTheMachine) {
    LeaderSheet sh;
    const Handle bare = sh.add(mleader_kind({}));
    sh.type({"mleaderedit.remove"});
    sh.select({bare});
    // The refusal is a message: the click itself still returns ok, and the command goes on until
    // Enter.
    ASSERT_TRUE(sh.h.click({10, 0}).ok());
    EXPECT_TRUE(sh.said("No leader to remove."));
    sh.type({""});
    EXPECT_TRUE(sh.said("0 leader(s) removed."));

    sh.lock("Notes");
    sh.type({"mleaderedit"});
    // Choosing a multileader on a locked layer is accepted; the refusal comes when a point is
    // given.
    sh.select({sh.ml});
    (void)sh.h.click({1, 1});
    EXPECT_TRUE(sh.said("MLEADEREDIT: the multileader is on a locked layer"));
    EXPECT_EQ(sh.h.prompt(), "MLEADEREDIT Specify leader arrowhead location or [Remove leaders]:");
    sh.type({""});
    EXPECT_TRUE(sh.said("0 leader(s) added.")) << "the refused point is not counted";
    EXPECT_EQ(sh.leaders(sh.ml), kThree);
}

TEST(MLeaderEditTyped, RemovePointAfterTheMultileaderWentCancels) {
    LeaderSheet sh;
    sh.type({"mleaderedit.remove"});
    sh.select({sh.ml});
    // Takes the object away while the command waits for a point with the multileader already
    // chosen. (0, 4) was leader 0's arrowhead, so the click would otherwise have removed a leader.
    // Unlike the refusals in RefusalsKeepTheMachine, a target that is gone ends the command.
    sh.setup().remove_entity(sh.ml);
    ASSERT_TRUE(sh.h.click({0, 4}).ok());
    EXPECT_TRUE(sh.said("*Cancel*"));
    EXPECT_EQ(sh.h.prompt(), "Command:");
}

} // namespace mleader_leaders_tests
