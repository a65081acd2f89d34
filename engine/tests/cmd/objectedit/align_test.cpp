// ALIGN by JSON and typed: one and two pairs of points with and without
// scale, the argument errors, locked layers, the prompts in order, the third
// pair refused, Enter at each step, the selection afterwards and the one undo
// step of the whole command.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/objectedit/align.hpp"

namespace {

using nlohmann::json;
using zendral_engine::edit_test::near;
using zendral_engine::edit_test::Sheet;
using zendral_geom::Vec2;
using zendral_model::Handle;

// Runs ALIGN on sheets holding one or two short lines and checks where the line ends land. The
// JSON tests pass all the arguments to one `execute` call, while the typed tests answer the
// prompts one at a time through the harness `h`; one further test calls `align_matrix` directly.
// On the line from (0, 0) to (1, 0), the first end shows the move and the second adds the turn and
// the scale. Refusals and cancelled runs are checked against the drawing as it stood before and
// against an undo count of zero, finished commands against a count of one.
struct AlignSheet : Sheet {
    AlignSheet() { s.settings.pickfirst = true; }
    // Fixture lines are expected to leave no undo entry of their own, so the count covers the
    // command alone: 0 after a refusal, 1 after a run.
    std::size_t undo_steps() const { return s.docs[s.current].undo.size(); }
    // Success comes back as a plain string, so a case that wrongly passes shows up as a text
    // mismatch and the rest of its table still runs.
    std::string fails(const json& args) {
        auto r = s.execute("align", args);
        return r.ok() ? "no error" : r.error().text();
    }
};

// The handle exists only once a sheet has been built, so the rows leave it out. The difference b −
// a carries the turn and the scale: (10, 0) to (10, 3) is a quarter turn at three times the
// length.
struct AlignCase {
    const char* label;
    json args; // the line from (0, 0) to (1, 0) is added as "handles"
    Vec2 a, b; // where its ends land
};

// Without scale the second pair gives a direction only: d2 at (10, 3) still puts the far end at
// (10, 1), one unit from d1. A second pair with equal points has no direction, so those rows
// expect the bare move even with scale set to true.
TEST(AlignJson, PairsOfPointsMoveTurnAndScaleAsComputed) {
    // A braced list becomes a JSON object when each element is a two-element array starting with a
    // string, and an array otherwise. That is why {5, 5} here is the point [5, 5] and the outer
    // braces make named arguments.
    const std::vector<AlignCase> cases = {
        {"one pair", {{"s1", {0, 0}}, {"d1", {5, 5}}}, {5, 5}, {6, 5}},
        {"one pair, scale ignored",
         {{"s1", {0, 0}}, {"d1", {5, 5}}, {"scale", true}},
         {5, 5},
         {6, 5}},
        {"typed-point text", {{"s1", "0,0"}, {"d1", "5,5"}}, {5, 5}, {6, 5}},
        {"quarter turn about s1",
         {{"s1", {0, 0}}, {"d1", {10, 0}}, {"s2", {1, 0}}, {"d2", {10, 1}}},
         {10, 0},
         {10, 1}},
        {"quarter turn without scale keeps the size",
         {{"s1", {0, 0}}, {"d1", {10, 0}}, {"s2", {1, 0}}, {"d2", {10, 3}}},
         {10, 0},
         {10, 1}},
        {"scale three about d1",
         {{"s1", {0, 0}}, {"d1", {10, 0}}, {"s2", {1, 0}}, {"d2", {10, 3}}, {"scale", true}},
         {10, 0},
         {10, 3}},
        // s1 (1, 1) → d1 (3, 2); the source runs along +x over 2, the
        // destination along +y over 4: k = 2, θ = 90°. (0, 0) − s1 = (−1, −1)
        // turns to (1, −1), doubles to (2, −2) and lands at (5, 0).
        {"scale about a point off the origin",
         {{"s1", {1, 1}}, {"d1", {3, 2}}, {"s2", {3, 1}}, {"d2", {3, 6}}, {"scale", true}},
         {5, 0},
         {5, 2}},
        {"the same without scale",
         {{"s1", {1, 1}}, {"d1", {3, 2}}, {"s2", {3, 1}}, {"d2", {3, 6}}},
         {4, 1},
         {4, 2}},
        // α_s = 315° and α_d = 45°: the turn of −270° is a quarter turn
        // counter-clockwise.
        {"angles either side of 0",
         {{"s1", {0, 0}}, {"d1", {0, 0}}, {"s2", {1, -1}}, {"d2", {1, 1}}},
         {0, 0},
         {0, 1}},
        {"s2 equal to s1: translation only",
         {{"s1", {0, 0}}, {"d1", {10, 0}}, {"s2", {0, 0}}, {"d2", {10, 1}}, {"scale", true}},
         {10, 0},
         {11, 0}},
        {"d2 equal to d1: translation only",
         {{"s1", {0, 0}}, {"d1", {10, 0}}, {"s2", {1, 0}}, {"d2", {10, 0}}, {"scale", true}},
         {10, 0},
         {11, 0}},
        {"s2 without d2: translation only",
         {{"s1", {0, 0}}, {"d1", {10, 0}}, {"s2", {1, 0}}},
         {10, 0},
         {11, 0}},
        {"an unreadable d2 is ignored",
         {{"s1", {0, 0}}, {"d1", {10, 0}}, {"s2", {1, 0}}, {"d2", "nowhere"}},
         {10, 0},
         {11, 0}},
        {"scale that is not a boolean counts as false",
         {{"s1", {0, 0}}, {"d1", {10, 0}}, {"s2", {1, 0}}, {"d2", {10, 3}}, {"scale", "yes"}},
         {10, 0},
         {10, 1}},
    };
    for (const AlignCase& c : cases) {
        // A new sheet for each row, because a successful run moves the line and the next row
        // counts on it starting at (0, 0).
        AlignSheet t;
        const Handle line = t.line({0, 0}, {1, 0});
        json args = c.args;
        // The braces matter: they make an array with one handle in it, the form ALIGN asks for.
        args["handles"] = {line.hex()};
        auto r = t.s.execute("align", args);
        // The streamed text is evaluated only on failure, so `error()` is not called on a good
        // result.
        ASSERT_TRUE(r.ok()) << c.label << ": " << r.error().text();
        EXPECT_EQ(r->get(), (json{{"handles", {line.hex()}}})) << c.label;
        // The ends come back in drawing order, so a line turned the wrong way round fails even
        // though it covers the same points.
        const auto [a, b] = t.ends(line);
        EXPECT_TRUE(near(a, c.a)) << c.label;
        EXPECT_TRUE(near(b, c.b)) << c.label;
    }
}

TEST(AlignJson, TheMatrixMapsTheSecondSourceOntoTheSecondDestination) {
    // The source vector is (5, 3) − (2, −1) = (3, 4) with length 5, the destination vector (−1, 2)
    // − (−4, 7) = (3, −5) with length √34. As the lengths differ, the second point can only land
    // on d2 when the last argument, scale, is true.
    const auto m = zendral_engine::cmd::objectedit::align_matrix(
        {2, -1}, {-4, 7}, zendral_engine::cmd::objectedit::AlignPair{{5, 3}, {-1, 2}}, true);
    EXPECT_TRUE(near(m.apply({2, -1}), {-4, 7}));
    EXPECT_TRUE(near(m.apply({5, 3}), {-1, 2}));
    // A uniform scale: the determinant is k² with k = |d2 − d1| / |s2 − s1|.
    EXPECT_NEAR(m.det(), 34.0 / 25.0, 1e-12);
}

// One sheet serves all rows, which works only because no refusal may change it; a row that did
// would make the later comparisons fail too.
TEST(AlignJson, ArgumentErrorsNameTheParameterAndChangeNothing) {
    AlignSheet t;
    const Handle line = t.line({0, 0}, {1, 0});
    const auto before = t.s.docs[t.s.current].drawing;
    // A point that is present but unreadable, such as "here" or [1, "x"], gets the same text as a
    // missing one. The two rows with bad handles carry good points, so the handle is the sole
    // reason for the refusal.
    const std::vector<std::pair<json, std::string>> cases = {
        {{{"handles", {line.hex()}}, {"d1", {1, 1}}},
         "invalid parameters for `align`: `s1` ([x, y]) is required"},
        {{{"handles", {line.hex()}}, {"s1", {1, 1}}},
         "invalid parameters for `align`: `d1` ([x, y]) is required"},
        {{{"handles", {line.hex()}}, {"s1", "here"}, {"d1", {1, 1}}},
         "invalid parameters for `align`: `s1` ([x, y]) is required"},
        {{{"handles", {line.hex()}}, {"s1", {0, 0}}, {"d1", {1, "x"}}},
         "invalid parameters for `align`: `d1` ([x, y]) is required"},
        {{{"handles", 5}, {"s1", {0, 0}}, {"d1", {1, 1}}},
         "`handles` must be an array of object handles, got 5"},
        {{{"handles", {"zz"}}, {"s1", {0, 0}}, {"d1", {1, 1}}},
         "`handles`: \"zz\" is not an object handle (a hex string such as \"1A2\")"},
    };
    for (const auto& [args, text] : cases) {
        // The arguments are printed as the label, as these rows have no name.
        EXPECT_EQ(t.fails(args), text) << args.dump();
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before) << args.dump();
    }
    EXPECT_EQ(t.undo_steps(), 0u);
}

// "FFFFF" is a well-formed handle with no object behind it, so it is skipped without an error,
// unlike "zz" in the test above. The result names just the object that moved.
TEST(AlignJson, LockedAndMissingObjectsAreLeftOutAndTheSelectionStays) {
    AlignSheet t;
    t.lock("Fixed");
    const Handle free = t.line({0, 0}, {1, 0});
    const Handle held = t.line({0, 1}, {1, 1}, zendral_model::Space::model(), "Fixed");
    // The selection is set to an object other than the one aligned, so that a command replacing it
    // with its own handles would be noticed.
    t.s.set_selection({held});
    auto r = t.s.execute(
        "align", {{"handles", {held.hex(), "FFFFF", free.hex()}}, {"s1", {0, 0}}, {"d1", {2, 0}}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->get(), (json{{"handles", {free.hex()}}}));
    EXPECT_TRUE(near(t.ends(free).first, {2, 0}));
    EXPECT_TRUE(near(t.ends(held).first, {0, 1}));
    EXPECT_EQ(t.s.selection(), std::vector<Handle>{held});
    // This must stop the test on failure, since `back()` on an empty undo list is undefined.
    ASSERT_EQ(t.undo_steps(), 1u);
    EXPECT_EQ(t.s.docs[t.s.current].undo.back().label, "Align");

    // Without handles the selection is aligned.
    AlignSheet u;
    // On this second sheet the arguments carry no handles, so the selected line can move only if
    // ALIGN falls back to the selection.
    const Handle chosen = u.line({0, 0}, {1, 0});
    u.s.set_selection({chosen});
    ASSERT_TRUE(u.s.execute("align", {{"s1", {0, 0}}, {"d1", {0, 3}}}).ok());
    EXPECT_TRUE(near(u.ends(chosen).first, {0, 3}));
}

// The order is the order of the dialogue, and the typed tests rely on it: 0 is the selection, 1 to
// 4 the two pairs, 5 the third source point and 6 the scale question.
constexpr const char* kAlignPrompts[] = {
    "ALIGN Select objects:",
    "ALIGN Specify first source point:",
    "ALIGN Specify first destination point:",
    "ALIGN Specify second source point:",
    "ALIGN Specify second destination point:",
    "ALIGN Specify third source point or <continue>:",
    "ALIGN Scale objects based on alignment points? [Yes/No] <N>:",
};

TEST(AlignTyped, PromptsInTurnAThirdPairRefusedAndYesScales) {
    AlignSheet t;
    const Handle line = t.line({0, 0}, {1, 0});
    // Never selected, so it shows that the command moves the chosen line and nothing else.
    const Handle other = t.line({0, 5}, {1, 5});
    t.type({"align"});
    EXPECT_EQ(t.h.prompt(), kAlignPrompts[0]);
    ASSERT_TRUE(t.h.click({0.5, 0}).ok());
    EXPECT_EQ(t.s.selection(), std::vector<Handle>{line});
    // An empty string stands for Enter, which here closes the selection.
    t.type({""});
    EXPECT_EQ(t.h.prompt(), kAlignPrompts[1]);
    const char* points[] = {"0,0", "10,0", "1,0", "10,3"};
    for (int i = 0; i < 4; ++i) {
        t.type({points[i]});
        // Point i answers prompt i + 1 and brings up prompt i + 2: after "0,0" (i = 0) the first
        // destination is asked for, after "10,3" (i = 3) the third source point.
        EXPECT_EQ(t.h.prompt(), kAlignPrompts[i + 2]) << i;
    }
    // The result is dropped on purpose: reading the echo clears it, so the comparison below sees
    // only the lines printed for the third pair.
    t.h.echoed();
    // A third source point leads straight to the scale question; no third destination is asked
    // for.
    t.type({"7,7"});
    EXPECT_EQ(t.h.echoed(), std::vector<std::string>{"Third pair ignored (2D align)."});
    EXPECT_EQ(t.h.prompt(), kAlignPrompts[6]);
    // Nothing moves before the answer.
    EXPECT_TRUE(near(t.ends(line).second, {1, 0}));
    t.type({"yes"});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_TRUE(near(t.ends(line).first, {10, 0}));
    EXPECT_TRUE(near(t.ends(line).second, {10, 3}));
    EXPECT_TRUE(near(t.ends(other).first, {0, 5}));
    // The typed command clears the selection when it ends, whereas the JSON call with handles
    // leaves it as it was.
    EXPECT_TRUE(t.s.selection().empty());
    ASSERT_EQ(t.undo_steps(), 1u);
    EXPECT_EQ(t.s.docs[t.s.current].undo.back().label, "Align");
    // The one step undoes the whole command.
    ASSERT_TRUE(t.s.undo().ok());
    EXPECT_TRUE(near(t.ends(line).second, {1, 0}));
}

TEST(AlignTyped, AnswersAndEnterAtEachStep) {
    struct Case {
        const char* label;
        std::vector<std::string> typed; // after the line was chosen
        Vec2 end;                       // where (1, 0) lands; (0, 0) goes to (10, 0)
    };
    // The far end tells the outcomes apart: (11, 0) is a move alone, (10, 1) a move and a quarter
    // turn, (10, 3) the same with scale three. An empty string after the fourth point declines the
    // third pair; the next answer is for the scale question.
    const std::vector<Case> cases = {
        {"two points and Enter: a move", {"0,0", "10,0", ""}, {11, 0}},
        {"three points and Enter: the third is dropped", {"0,0", "10,0", "1,0", ""}, {11, 0}},
        {"four points, Enter, Enter: no scale", {"0,0", "10,0", "1,0", "10,3", "", ""}, {10, 1}},
        {"four points, Enter, Y", {"0,0", "10,0", "1,0", "10,3", "", "y"}, {10, 3}},
        {"four points, Enter, N", {"0,0", "10,0", "1,0", "10,3", "", "n"}, {10, 1}},
        {"YES in capitals", {"0,0", "10,0", "1,0", "10,3", "", "YES"}, {10, 3}},
        {"a word that is no keyword does not scale",
         {"0,0", "10,0", "1,0", "10,3", "", "maybe"},
         {10, 1}},
    };
    for (const Case& c : cases) {
        AlignSheet t;
        const Handle line = t.line({0, 0}, {1, 0});
        // With `pickfirst` on, the command takes this selection and opens at the first source
        // point, so the typed answers need no Enter to close a selection.
        t.s.set_selection({line}); // taken at once: pick-first
        t.type({"al"});
        EXPECT_EQ(t.h.prompt(), kAlignPrompts[1]) << c.label;
        t.type(c.typed);
        EXPECT_EQ(t.h.prompt(), "Command:") << c.label;
        EXPECT_TRUE(near(t.ends(line).first, {10, 0})) << c.label;
        EXPECT_TRUE(near(t.ends(line).second, c.end)) << c.label;
        EXPECT_EQ(t.undo_steps(), 1u) << c.label;
    }
}

TEST(AlignTyped, EnterBeforeADestinationAndEscapeChangeNothing) {
    // Enter at the first source point and Enter at the first destination both cancel, because no
    // complete pair exists yet to move by.
    for (const std::vector<std::string>& typed :
         {std::vector<std::string>{""}, std::vector<std::string>{"0,0", ""}}) {
        AlignSheet t;
        const Handle line = t.line({0, 0}, {1, 0});
        t.s.set_selection({line});
        const auto before = t.s.docs[t.s.current].drawing;
        t.type({"align"});
        // Clears the echo of the command start, so that the last line read below comes from the
        // answers.
        t.h.echoed();
        t.type(typed);
        EXPECT_EQ(t.h.echoed().back(), "*Cancel*");
        EXPECT_EQ(t.h.prompt(), "Command:");
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
        EXPECT_EQ(t.undo_steps(), 0u);
    }
    AlignSheet t;
    const Handle line = t.line({0, 0}, {1, 0});
    const auto before = t.s.docs[t.s.current].drawing;
    // The typed point "0.5,0" picks the line as a click would. Escape then comes while the second
    // destination is awaited, when the first pair is already complete, and still nothing may move.
    t.type({"align", "0.5,0", "", "0,0", "10,0", "1,0"});
    t.h.escape();
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    EXPECT_TRUE(near(t.ends(line).first, {0, 0}));
    EXPECT_EQ(t.undo_steps(), 0u);

    // Enter with nothing selected ends the command without a change.
    AlignSheet empty;
    empty.type({"align", ""});
    EXPECT_EQ(empty.h.prompt(), "Command:");
    EXPECT_EQ(empty.undo_steps(), 0u);
}

TEST(AlignTyped, TheBandRunsFromTheSourcePointOfThePairBeingGiven) {
    AlignSheet t;
    const Handle line = t.line({0, 0}, {1, 0});
    t.s.set_selection({line});
    t.type({"align"});
    // No source point is given yet, so the band has nothing to start from.
    EXPECT_TRUE(t.s.preview({3, 3}).empty());
    t.type({"1,2"});
    const auto band = t.s.preview({4, 6});
    ASSERT_EQ(band.size(), 1u);
    // `get` yields null when the entity is of another kind, hence the check before the ends are
    // read.
    const auto* l = band[0].kind.get<zendral_model::Line>();
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(near(l->a.xy(), {1, 2}));
    EXPECT_TRUE(near(l->b.xy(), {4, 6}));
    t.type({"5,5"});
    // The first pair is complete and the next source point is awaited, so the band is gone until
    // that point is given.
    EXPECT_TRUE(t.s.preview({3, 3}).empty());
    t.type({"2,2"});
    const auto second = t.s.preview({0, 9});
    ASSERT_EQ(second.size(), 1u);
    EXPECT_TRUE(near(second[0].kind.get<zendral_model::Line>()->a.xy(), {2, 2}));
    t.type({"6,6"});
    EXPECT_TRUE(t.s.preview({3, 3}).empty());
}

} // namespace
