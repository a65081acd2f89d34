// OVERKILL as a command: the JSON runner's arguments, result and message,
// run through the session as one undo step; the typed command with its
// selection, its option prompts and their refusals.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/overkill/command.hpp"

namespace {

using namespace zendral_engine::edit_test;
using nlohmann::json;
using zendral_engine::cmd::overkill::OverkillReport;
using zendral_engine::cmd::overkill::report_message;

// Two equal lines, a line overlapping them, and a polyline with a vertex on
// its straight run.
struct Overkill : EchoSheet {
    // The constructor adds these in this order, and the order matters: first is the earliest of
    // the equal lines, so it is the one the tests expect to survive and grow.
    Handle first, twin, longer, poly;
    // The lines run along y = 0 over 0 to 10, 0 to 10 and 5 to 20, so a full run leaves one line
    // from 0 to 20. The polyline sits at y = 5 and above, clear of them even at tolerance 1, and
    // its vertex (5, 5) is the removable one.
    Overkill() {
        first = line({0, 0}, {10, 0});
        twin = line({0, 0}, {10, 0});
        longer = line({5, 0}, {20, 0});
        zendral_model::LwPolyline p;
        for (Vec2 q : {Vec2{0, 5}, Vec2{5, 5}, Vec2{10, 5}, Vec2{10, 9}})
            p.vertices.push_back({q, 0.0, 0.0, 0.0});
        poly = add(EntityKind{std::move(p)});
        (void)h.echoed();
    }
    // A failed run is recorded with its arguments and error text but does not stop the test, and
    // the caller then gets a null json.
    json execute(const json& args) {
        auto r = s.execute("overkill", args);
        EXPECT_TRUE(r.ok()) << args.dump() << ": " << r.error().text();
        return r.ok() ? r->get() : json();
    }
    // The tests compare this with 0 and 1 directly, so building the sheet must leave no undo step
    // behind.
    std::size_t steps() const { return s.docs[s.current].undo.size(); }
    // Comparing this before and after a run shows whether the drawing was replaced at all. The
    // reference follows the document, so a test that needs the earlier state takes a copy, as
    // `const auto before` does.
    const zendral_engine::DrawingPtr& now() const { return s.docs[s.current].drawing; }
};

TEST(OverkillRunner, CountsAndMessage) {
    Overkill t;
    const json r = t.execute(json::object());
    // The two totals add up differently: "deleted" counts objects, 1 duplicate + 1 overlapping =
    // 2, while the second line of the message counts 1 overlapping object + 1 polyline segment =
    // 2.
    EXPECT_EQ(r, (json{{"deleted", 2},
                       {"duplicates", 1},
                       {"overlapping", 1},
                       {"segments", 1},
                       {"message", "1 duplicate(s) deleted\n2 overlapping object(s) or "
                                   "segment(s) deleted (1 polyline segment(s))"}}));
    EXPECT_NE(t.get(t.first), nullptr);
    EXPECT_EQ(t.get(t.twin), nullptr);
    EXPECT_EQ(t.get(t.longer), nullptr);
    // The survivor keeps its handle and takes the union of both ranges: 0 to 10 with 5 to 20 gives
    // 0 to 20.
    EXPECT_EQ(t.ends(t.first), (std::pair<Vec2, Vec2>{{0, 0}, {20, 0}}));
    EXPECT_EQ(t.kind<zendral_model::LwPolyline>(t.poly)->vertices.size(), 3u);

    // One undo step, titled by the row, puts everything back.
    ASSERT_EQ(t.steps(), 1u);
    // Undo gives back the title of the step it took back, which is how the title is checked here.
    auto undone = t.s.undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Delete Duplicate Objects"));
    EXPECT_NE(t.get(t.twin), nullptr);
    EXPECT_EQ(t.ends(t.first), (std::pair<Vec2, Vec2>{{0, 0}, {10, 0}}));
}

TEST(OverkillRunner, ReportMessages) {
    // With no segments removed the bracketed part is left out altogether.
    EXPECT_EQ(report_message({0, 0, 0}),
              "0 duplicate(s) deleted\n0 overlapping object(s) or segment(s) deleted");
    EXPECT_EQ(report_message({1, 0, 0}),
              "1 duplicate(s) deleted\n0 overlapping object(s) or segment(s) deleted");
    // The second figure is a sum, 2 overlapping + 3 segments = 5, and the bracket repeats the 3
    // that were segments.
    EXPECT_EQ(report_message({2, 2, 3}),
              "2 duplicate(s) deleted\n5 overlapping object(s) or segment(s) deleted (3 "
              "polyline segment(s))");
}

TEST(OverkillRunner, ArgumentsShapeTheRun) {
    struct Case {
        json args;
        // Kept as a json array so that it compares in one step with the array built from the
        // result.
        json counts; // deleted, duplicates, overlapping, segments
    };
    // An empty handle list means no objects and gives all zeros, while a null one counts as
    // missing and means the whole space. Without partial overlaps the line from 5 to 20 stays,
    // because it sticks out past 10, so "deleted" drops to 1. Property names are taken in either
    // case.
    const Case cases[] = {
        {{{"tolerance", 0}}, {2, 1, 1, 1}},
        {{{"tolerance", 1}}, {2, 1, 1, 1}},
        {{{"plines", false}}, {2, 1, 1, 0}},
        {{{"partialOverlap", false}}, {1, 1, 0, 1}},
        {{{"handles", json::array()}}, {0, 0, 0, 0}},
        {{{"handles", nullptr}}, {2, 1, 1, 1}},
        {{{"ignore", {"Color", "LAYER"}}}, {2, 1, 1, 1}},
        {{{"ignore", nullptr}, {"endToEnd", nullptr}, {"associativity", true}}, {2, 1, 1, 1}},
        {json::array(), {2, 1, 1, 1}}, // not an object: every key missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        // A new sheet for each case, because a run changes the drawing and the next case would
        // find nothing left to delete.
        Overkill t;
        const json r = t.execute(c.args);
        EXPECT_EQ((json{r["deleted"], r["duplicates"], r["overlapping"], r["segments"]}),
                  c.counts);
    }
    // The listed objects only, given as text or as numbers.
    Overkill t;
    // The lines first and twin are equal, so one goes as a duplicate. The longer line would
    // overlap the survivor but is not in the list, so it neither goes nor stretches it.
    const json r = t.execute({{"handles", {t.first.hex(), t.twin.value}}});
    EXPECT_EQ(r["duplicates"], 1);
    EXPECT_EQ(r["overlapping"], 0);
    EXPECT_NE(t.get(t.longer), nullptr);
}

TEST(OverkillRunner, BadArgumentsChangeNothing) {
    struct Case {
        json args;
        const char* message;
    };
    const std::string p = "invalid parameters for `overkill`: ";
    // A wrong type names the key in backquotes, while a number outside the range gets the range
    // wording that the typed command also shows. Nothing is converted: "0.1" is no number, and
    // neither 1 nor "true" is a boolean.
    const Case cases[] = {
        {{{"tolerance", -0.0001}}, "tolerance must be a number from 0 to 1000000"},
        {{{"tolerance", 1000001}}, "tolerance must be a number from 0 to 1000000"},
        {{{"tolerance", "0.1"}}, "`tolerance` must be a number"},
        {{{"ignore", "color"}}, "`ignore` must be a list of property names, got \"color\""},
        {{{"ignore", {"color", "ltype"}}}, "`ignore`: unknown property \"ltype\""},
        {{{"ignore", {5}}}, "`ignore`: unknown property 5"},
        {{{"plines", "yes"}}, "`plines` must be true or false"},
        {{{"partialOverlap", 1}}, "`partialOverlap` must be true or false"},
        {{{"endToEnd", "true"}}, "`endToEnd` must be true or false"},
        {{{"associativity", json::object()}}, "`associativity` must be true or false"},
        // The first bad key in reading order is the one reported.
        {{{"plines", 0}, {"tolerance", -1}}, "tolerance must be a number from 0 to 1000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        Overkill t;
        const auto before = t.now();
        auto r = t.s.execute("overkill", c.args);
        // A run that wrongly succeeds ends the whole test here, since there would be no error to
        // read on the next line.
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), p + c.message);
        // The very same drawing must still be in place, which is stricter than an equal one: a
        // refused run may not even write back an unchanged copy.
        EXPECT_EQ(t.now(), before);
        EXPECT_EQ(t.steps(), 0u);
    }
    // A handle list that is no list fails as every command's does.
    Overkill t;
    // This refusal comes without the "invalid parameters" prefix that the command's own keys
    // carry.
    auto r = t.s.execute("overkill", {{"handles", "1A"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "`handles` must be an array of object handles, got \"1A\"");
}

TEST(OverkillRunner, TheSelectionStaysAndIsNotTheDefault) {
    Overkill t;
    t.s.set_selection({t.first, t.twin});
    const json r = t.execute(json::object());
    // The whole space, not the selection: the overlapping line went too.
    EXPECT_EQ(r["deleted"], 2);
    // The selection is not pruned either: it still lists twin, whose object this run has deleted.
    EXPECT_EQ(t.s.selection(), (std::vector<Handle>{t.first, t.twin}));
}

// ---- the typed command ----

constexpr const char* kSelect = "OVERKILL Select objects:";
// The capitals in an option are the short form the tests type: o for tOlerance, t for parTial
// overlap. The text is compared whole, so a change in wording or in a default breaks these tests.
constexpr const char* kOptions =
    "OVERKILL Enter an option to change or "
    "[Done/Ignore/tOlerance/Plines/parTial overlap/Endtoend/Associativity] <Done>:";

// The argument is the list exactly as the prompt shows it, with "None" standing for an empty one.
std::string ignore_prompt(const std::string& ignored) {
    return "OVERKILL Property to ignore or compare again (ignored: " + ignored +
           ") or [None/All/Color/LAyer/LType/LTScale/LWeight/THickness/TRansparency/PLotstyle] "
           "<Done>:";
}

TEST(OverkillTyped, SelectsThenRunsWithTheDefaults) {
    Overkill t;
    // With pickfirst off, the line selected beforehand must not be taken over: the command still
    // asks for objects.
    t.s.settings.pickfirst = false;
    t.s.set_selection({t.first});
    t.run({"-overkill"});
    EXPECT_EQ(t.h.prompt(), kSelect);
    // The empty entry ends the selection; "all" by itself would leave the command asking for more
    // objects.
    t.run({"all", ""});
    EXPECT_EQ(t.h.prompt(), kOptions);
    t.run({""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_TRUE(t.echoed("1 duplicate(s) deleted"));
    EXPECT_TRUE(t.echoed("2 overlapping object(s) or segment(s) deleted (1 polyline segment(s))"));
    // Unlike the JSON runner, the typed command leaves nothing selected when it ends.
    EXPECT_TRUE(t.s.selection().empty());
    EXPECT_EQ(t.get(t.twin), nullptr);
    EXPECT_EQ(t.steps(), 1u);
}

TEST(OverkillTyped, APickFirstSelectionOpensAtTheOptions) {
    Overkill t;
    t.s.set_selection({t.first, t.twin});
    t.run({"overkill"});
    EXPECT_EQ(t.h.prompt(), kOptions);
    t.run({"d"});
    EXPECT_EQ(t.h.prompt(), "Command:");
    // Only the two selected lines were looked at.
    EXPECT_EQ(t.get(t.twin), nullptr);
    // The longer line overlaps the survivor but was not selected, so it stays, and the unselected
    // polyline keeps all 4 vertices.
    EXPECT_NE(t.get(t.longer), nullptr);
    EXPECT_EQ(t.kind<zendral_model::LwPolyline>(t.poly)->vertices.size(), 4u);
    EXPECT_TRUE(t.s.selection().empty());
}

TEST(OverkillTyped, EnterOnAnEmptySelectionEndsWithNothingChanged) {
    Overkill t;
    const auto before = t.now();
    // Enter with nothing selected ends the command at once, without passing through the options
    // prompt.
    t.run({"overkill", ""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.now(), before);
    EXPECT_EQ(t.steps(), 0u);
}

TEST(OverkillTyped, TheIgnorePromptFlipsProperties) {
    Overkill t;
    t.s.set_selection({t.first});
    t.run({"overkill", "i"});
    EXPECT_EQ(t.h.prompt(), ignore_prompt("None"));
    // Each name flips its own property, so typing it twice restores it. Here "c" and "ltype"
    // switch two on, then "linetype", another name for LType, and "COLOR" in capitals switch the
    // same two off.
    t.run({"c", "ltype"});
    EXPECT_EQ(t.h.prompt(), ignore_prompt("Color, LType"));
    t.run({"linetype", "COLOR"});
    EXPECT_EQ(t.h.prompt(), ignore_prompt("None"));
    t.run({"all"});
    EXPECT_EQ(t.h.prompt(), ignore_prompt("Color, LAyer, LType, LTScale, LWeight, THickness, "
                                          "TRansparency, PLotstyle"));
    // "none" clears all eight first, then two are switched on. They are typed as plotstyle, layer
    // but shown as LAyer, PLotstyle, so the prompt follows a fixed order and not the order of
    // typing.
    t.run({"none", "plotstyle", "la"});
    EXPECT_EQ(t.h.prompt(), ignore_prompt("LAyer, PLotstyle"));
    t.run({"bogus"});
    EXPECT_TRUE(t.echoed("Invalid option keyword."));
    EXPECT_EQ(t.h.prompt(), ignore_prompt("LAyer, PLotstyle"));
    t.run({"done"});
    EXPECT_EQ(t.h.prompt(), kOptions);
    t.run({"i", ""});
    EXPECT_EQ(t.h.prompt(), kOptions);
}

TEST(OverkillTyped, TheToleranceAndTheYesNoOptions) {
    Overkill t;
    t.s.set_selection({t.first});
    t.run({"overkill", "o"});
    EXPECT_EQ(t.h.prompt(), "OVERKILL Specify tolerance <0.000001>:");
    // Both refusals, a text that is no number and a number out of range, ask again with the
    // default unchanged.
    t.run({"abc"});
    EXPECT_TRUE(t.echoed("Requires a number."));
    t.run({"2000000"});
    EXPECT_TRUE(t.echoed("tolerance must be a number from 0 to 1000000"));
    EXPECT_EQ(t.h.prompt(), "OVERKILL Specify tolerance <0.000001>:");
    t.run({""});
    EXPECT_EQ(t.h.prompt(), kOptions);
    t.run({"tolerance", "0.25"});
    EXPECT_EQ(t.h.prompt(), kOptions);
    // An accepted tolerance shows only when the option is opened again, where it has become the
    // default that Enter keeps.
    t.run({"o"});
    EXPECT_EQ(t.h.prompt(), "OVERKILL Specify tolerance <0.25>:");
    t.run({""});

    struct YesNo {
        const char* option;
        const char* question; // with its default at the start
    };
    // The default at the end of each question is the option's starting value, and the loop reads
    // it from there to choose the opposite answer.
    const YesNo questions[] = {
        {"p", "Optimize segments within polylines or [Yes/No] <Yes>:"},
        {"t", "Combine collinear objects that partially overlap or [Yes/No] <Yes>:"},
        {"e", "Combine collinear objects that meet end to end or [Yes/No] <No>:"},
        {"a", "Keep associative objects or [Yes/No] <Yes>:"},
    };
    for (const YesNo& q : questions) {
        SCOPED_TRACE(q.option);
        const std::string asked = std::string("OVERKILL ") + q.question;
        t.run({q.option});
        EXPECT_EQ(t.h.prompt(), asked);
        t.run({"maybe"});
        EXPECT_TRUE(t.echoed("Invalid option keyword."));
        EXPECT_EQ(t.h.prompt(), asked);
        // Enter keeps the value; a flip shows in the default next time.
        t.run({"", q.option});
        EXPECT_EQ(t.h.prompt(), asked);
        const bool was_yes = asked.ends_with("<Yes>:");
        t.run({was_yes ? "n" : "yes", q.option});
        std::string flipped = asked;
        // Swaps the bracketed default at the end, 5 characters for <Yes> and 4 for <No>, so "...
        // [Yes/No] <Yes>:" becomes "... [Yes/No] <No>:". The angle brackets keep the search away
        // from the [Yes/No] part.
        flipped.replace(flipped.rfind(was_yes ? "<Yes>" : "<No>"), was_yes ? 5 : 4,
                        was_yes ? "<No>" : "<Yes>");
        EXPECT_EQ(t.h.prompt(), flipped);
        t.run({""});
        EXPECT_EQ(t.h.prompt(), kOptions);
    }
    t.run({"nonsense"});
    EXPECT_TRUE(t.echoed("Invalid option keyword."));
    EXPECT_EQ(t.h.prompt(), kOptions);
    // Cancels a run in which the tolerance and all four yes/no options were changed, so the next
    // run would show any value that leaked.
    t.h.escape();

    // The options do not carry over into the next run.
    t.s.set_selection({t.first});
    t.run({"overkill", "o"});
    EXPECT_EQ(t.h.prompt(), "OVERKILL Specify tolerance <0.000001>:");
    t.run({"", "e"});
    EXPECT_EQ(t.h.prompt(), "OVERKILL Combine collinear objects that meet end to end or [Yes/No] <No>:");
    t.h.escape();
}

TEST(OverkillTyped, TheChosenOptionsReachTheKernel) {
    // Lines that only meet end to end, on two layers: merged once the layer
    // is ignored and end-to-end joining is on.
    EchoSheet t;
    const Handle a = t.line({0, 0}, {10, 0}, Space::model(), "A");
    const Handle b = t.line({10, 0}, {20, 0}, Space::model(), "B");
    t.s.set_selection({a, b});
    // The first empty entry leaves the ignore prompt, the last one accepts Done. Both changes are
    // needed: with the layer compared, or with end-to-end joining off, the two lines would stay
    // apart.
    t.run({"overkill", "i", "layer", "", "e", "y", ""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_TRUE(t.echoed("1 overlapping object(s) or segment(s) deleted"));
    EXPECT_EQ(t.ends(a), (std::pair<Vec2, Vec2>{{0, 0}, {20, 0}}));
    EXPECT_EQ(t.get(b), nullptr);
}

} // namespace
