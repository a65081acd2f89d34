// The typed TRIM and EXTEND: settings line, prompts, picks, fences, crossing
// windows, the options with the variables they write, erasing, and the undo
// list of the running command.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/modify/trimextend.hpp"
#include "trimextend_fixture.hpp"

namespace {

using namespace trim_fixture;
using zendral_model::HVal;
using zendral_engine::Input;

// Prompts are compared as whole strings, so the capitals inside the options matter too. This Quick
// mode text has no Edge option, which fits EDGEMODE being ignored there.
constexpr const char* kTrimPrompt = "TRIM Select object to trim or shift-select to extend or "
                                    "[cuTting edges/Fence/Crossing/mOde/Project/eRase/Undo]:";
constexpr const char* kTrimStandardPrompt =
    "TRIM Select object to trim or shift-select to extend or "
    "[cuTting edges/Fence/Crossing/mOde/Project/Edge/eRase/Undo]:";
// EXTEND offers neither Edge nor eRase here, and its edges are called boundary edges.
constexpr const char* kExtendPrompt = "EXTEND Select object to extend or shift-select to trim or "
                                      "[Boundary edges/Fence/Crossing/mOde/Project/Undo]:";

// Drives the command through typed lines and reads or writes the header variables of the current
// drawing directly. Variables are set before the command starts, because the settings line shows
// their values as it opens.
struct TypedTrim : TrimSheet {
    // Each string is entered as one line. A failed assertion leaves only this helper, not the
    // calling test, so the rejected line is printed to tell it from later failures.
    void type(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) ASSERT_TRUE(h.type(l).ok()) << l;
    }
    void set(const char* name, std::int64_t value) { drawing().header.set(name, HVal::Int{value}); }
    // The fallback of -1 lies outside the values 0, 1 and 2 expected by the tests, so a variable
    // that was not written cannot pass for one that was.
    std::int64_t var(const char* name) const { return view().header.i64(name, -1); }
    bool has(const char* name) const { return view().header.get(name) != nullptr; }
};

TEST(TrimTyped, QuickModeStartsAtThePickPrompt) {
    TypedTrim t;
    t.type({"trim"});
    EXPECT_EQ(t.h.echoed(),
              (std::vector<std::string>{
                  "Command: TRIM", "Current settings: Projection=UCS, Edge=None, Mode=Quick"}));
    EXPECT_EQ(t.h.prompt(), kTrimPrompt);
    ASSERT_TRUE(t.h.enter().ok());
    EXPECT_EQ(t.h.prompt(), "Command:");
}

// The three values are read back in words: mode 0 is Standard, edge 1 is Extend and projection 2
// is View. Standard puts an edge selection before the picks, and its pick prompt gains the Edge
// option.
TEST(TrimTyped, StandardModeAsksForTheEdgesFirst) {
    TypedTrim t;
    t.set("TRIMEXTENDMODE", 0);
    t.set("EDGEMODE", 1);
    t.set("PROJMODE", 2);
    t.type({"tr"});
    EXPECT_EQ(t.h.echoed(),
              (std::vector<std::string>{
                  "Command: TRIM", "Current settings: Projection=View, Edge=Extend, Mode=Standard",
                  "Select cutting edges ..."}));
    EXPECT_EQ(t.h.prompt(), "TRIM Select objects or <select all>:");
    ASSERT_TRUE(t.h.enter().ok());
    EXPECT_EQ(t.h.prompt(), kTrimStandardPrompt);
}

TEST(TrimTyped, ChosenEdgesAloneCutInStandardMode) {
    TypedTrim t;
    t.set("TRIMEXTENDMODE", 0);
    const Handle line = t.line({0, 0}, {10, 0});
    t.line({3, -5}, {3, 5});
    // Only this edge is chosen below. The one at x=3 is left out, so it must not bound the piece
    // that is removed.
    const Handle seven = t.line({7, -5}, {7, 5});
    t.type({"trim"});
    // A click on the edge selects it, highlighted while the edges are chosen.
    ASSERT_TRUE(t.h.click({7, 2}).ok());
    EXPECT_EQ(t.s.selection(), std::vector<Handle>{seven});
    ASSERT_TRUE(t.h.enter().ok());
    EXPECT_TRUE(t.s.selection().empty());
    // The pick at x=5 removes 0 to 7, since the only chosen edge is at x=7. Had x=3 counted as
    // well, 0 to 3 would have survived. The remaining piece is a new object, so the old handle no
    // longer resolves.
    ASSERT_TRUE(t.h.click({5, 0}).ok());
    EXPECT_FALSE(t.kind(line));
    EXPECT_TRUE(has_line(t.lines(), {7, 0}, {10, 0}));
    EXPECT_FALSE(has_line(t.lines(), {0, 0}, {3, 0}));
}

TEST(TrimTyped, ImpliedExtensionWorksOnlyInStandardMode) {
    for (const std::int64_t mode : {1, 0}) {
        TypedTrim t;
        t.set("TRIMEXTENDMODE", mode);
        t.set("EDGEMODE", 1);
        const Handle line = t.line({0, 0}, {10, 0});
        // This edge stops at y=1, above the line. Only its extension reaches y=0, at x=5, so the
        // pick at x=8 removes 5 to 10 when extension applies and finds no cut when it does not.
        t.line({5, 1}, {5, 2});
        t.type({"trim"});
        if (mode == 0) {
            ASSERT_TRUE(t.h.enter().ok()); // every object is an edge
        }
        t.h.echoed();
        ASSERT_TRUE(t.h.click({8, 0}).ok());
        if (mode == 0) {
            EXPECT_TRUE(has_line(t.lines(), {0, 0}, {5, 0}));
        } else {
            // Quick mode ignores EDGEMODE: nothing cuts the line, so it goes.
            EXPECT_FALSE(t.kind(line));
            // The one line left is the short edge itself.
            EXPECT_EQ(t.lines().size(), 1u);
        }
    }
}

TEST(TrimTyped, PicksFailuresAndTheUndoList) {
    TypedTrim t;
    t.set("TRIMEXTENDMODE", 0);
    const Handle line = t.line({0, 0}, {10, 0});
    const Handle loose = t.line({0, 8}, {4, 8});
    t.line({5, -5}, {5, 5});
    // Keeps hold of the drawing as it was before the command, for comparison after the undos.
    const auto start = t.s.docs[t.s.current].drawing;
    t.type({"trim", ""});
    // Discards the opening messages, so that the next check sees only what the pick echoes.
    t.h.echoed();
    // No cut in Standard mode: the failure is echoed and the prompt stays.
    ASSERT_TRUE(t.h.click({2, 8}).ok());
    EXPECT_EQ(t.h.echoed(), std::vector<std::string>{"Object does not intersect a cutting edge."});
    EXPECT_EQ(t.h.prompt(), kTrimStandardPrompt);
    EXPECT_TRUE(t.kind(loose));

    ASSERT_TRUE(t.h.click({8, 0}).ok());
    // The first pick left the line as 0 to 5, and its end at (5,0) still cuts this edge. The
    // command therefore works on the results of its own earlier picks.
    ASSERT_TRUE(t.h.click({5, 4}).ok()); // the edge above the line
    EXPECT_FALSE(t.kind(line));
    // A mode change between the picks and the undos stays.
    t.type({"o", "q"});
    EXPECT_EQ(t.var("TRIMEXTENDMODE"), 1);
    // Two undos take back the two picks. The mode change typed after them takes no place in the
    // list, so it neither uses up an undo nor is reverted.
    t.type({"u", "u"});
    // Handles are compared rather than the drawings themselves, because the changed header
    // variable means this cannot be the starting drawing.
    EXPECT_EQ(t.s.docs[t.s.current].drawing->model.handles(), start->model.handles());
    EXPECT_EQ(t.var("TRIMEXTENDMODE"), 1);
    t.type({"u"});
    EXPECT_EQ(t.h.echoed().back(), "Nothing to undo.");
    ASSERT_TRUE(t.h.enter().ok());
    // The header changed: the run is one undo step, titled after the row.
    EXPECT_EQ(t.s.undo()->value_or(""), "Trim");
}

TEST(TrimTyped, QuickPickErasesAnUncutObjectAndUndoBringsItBack) {
    TypedTrim t;
    const Handle line = t.line({0, 0}, {10, 0});
    const auto start = t.s.docs[t.s.current].drawing;
    t.type({"trim"});
    ASSERT_TRUE(t.h.click({5, 0}).ok());
    EXPECT_FALSE(t.kind(line));
    t.type({"undo"});
    EXPECT_TRUE(t.kind(line));
    ASSERT_TRUE(t.h.enter().ok());
    // Back where it started: no undo step.
    EXPECT_EQ(t.s.docs[t.s.current].drawing, start);
    // An undone pick must restore the very same drawing object, not just an equal one. Otherwise
    // the command would leave an empty step on the undo stack.
    EXPECT_EQ(t.s.docs[t.s.current].undo.size(), 0u);
}

TEST(TrimTyped, AClickOnNothingOpensACrossingWindow) {
    TypedTrim t;
    t.line({0, 0}, {10, 0});
    t.line({5, -5}, {5, 5});
    t.type({"trim"});
    // The point is one unit away from both lines, so it hits neither and becomes the first corner.
    ASSERT_TRUE(t.h.click({4, -1}).ok());
    EXPECT_EQ(t.h.prompt(), "TRIM Specify opposite corner:");
    // The window follows the cursor.
    const auto shapes = t.s.preview({12, 1});
    ASSERT_EQ(shapes.size(), 1u);
    const auto& window = *shapes[0].kind.get<zendral_model::LwPolyline>();
    EXPECT_TRUE(window.closed);
    ASSERT_EQ(window.vertices.size(), 4u);
    // The rectangle runs from the first corner (4,-1) to the cursor (12,1). Vertex 1 takes the
    // cursor's x with the corner's y, and vertex 3 the reverse.
    EXPECT_TRUE(close_to(window.vertices[1].p, {12, -1}));
    EXPECT_TRUE(close_to(window.vertices[3].p, {4, 1}));
    ASSERT_TRUE(t.h.click({12, 1}).ok());
    EXPECT_EQ(t.h.prompt(), kTrimPrompt);
    // One window trims both lines. The horizontal loses 0 to 5, where the window's left side
    // crosses it at x=4. The vertical loses its lower half, crossed at y=-1, yet keeps the upper
    // half although the window's top side crosses that at y=1.
    EXPECT_TRUE(has_line(t.lines(), {5, 0}, {10, 0}));
    EXPECT_TRUE(has_line(t.lines(), {5, 0}, {5, 5}));

    // Enter instead of the second corner closes the window without a trim.
    TypedTrim u;
    u.line({0, 0}, {10, 0});
    u.type({"trim", "c"});
    EXPECT_EQ(u.h.prompt(), "TRIM Specify first corner:");
    ASSERT_TRUE(u.h.click({4, -1}).ok());
    ASSERT_TRUE(u.h.enter().ok());
    EXPECT_EQ(u.h.prompt(), kTrimPrompt);
    // In Quick mode a trim would have erased this uncut line, so a count of one shows that none
    // ran.
    EXPECT_EQ(u.lines().size(), 1u);
}

TEST(TrimTyped, FencesTrimOnEnter) {
    TypedTrim t;
    t.set("TRIMEXTENDMODE", 0);
    t.line({0, 0}, {40, 0});
    // The edges reach only 0.5 to either side of the line. The fence legs at y=1 and y=-1 pass
    // beyond their ends and cross nothing but the long line.
    for (double x : {10.0, 20.0, 30.0}) t.line({x, -0.5}, {x, 0.5});
    t.type({"trim", "", "f"});
    EXPECT_EQ(t.h.prompt(), "TRIM Specify first fence point:");
    // One point and Enter does nothing.
    t.type({"5,1", ""});
    EXPECT_EQ(t.lines().size(), 4u);
    EXPECT_EQ(t.h.prompt(), kTrimStandardPrompt);

    t.type({"f", "5,1", "5,-1", "99,99"});
    EXPECT_EQ(t.h.prompt(), "TRIM Specify next fence point or [Undo]:");
    // The next segment is drawn from the last fence point, so the prompt's base has to move with
    // each point.
    EXPECT_EQ(t.s.current_prompt()->base, (std::optional<Vec2>(Vec2{99, 99})));
    t.type({"u"}); // takes back the last point only
    // With (99,99) gone, the preview holds the settled segment from (5,1) to (5,-1) and the one
    // from there to the cursor.
    EXPECT_EQ(t.s.preview({15, -1}).size(), 2u);
    // The fence crosses the line at x=5, 15 and 25, removing 0 to 10, 10 to 20 and 20 to 30. The
    // three edges and the last piece make four lines, the same count as at the start, so the
    // surviving piece has to be checked as well.
    t.type({"15,-1", "15,1", "25,1", "25,-1", ""});
    EXPECT_EQ(t.lines().size(), 4u);
    EXPECT_TRUE(has_line(t.lines(), {30, 0}, {40, 0}));
    // A fence that meets nothing says so.
    t.h.echoed();
    t.type({"f", "0,9", "9,9", ""});
    EXPECT_EQ(t.h.echoed().back(), "No objects found.");
}

TEST(TrimTyped, ModeOptionReadsTheFirstLetter) {
    TypedTrim t;
    t.type({"trim", "mode"});
    EXPECT_EQ(t.h.prompt(), "TRIM Enter a trim mode option or [Quick/Standard] <Quick>:");
    t.h.echoed();
    // A letter matching no option is refused and the same question stays open, whereas
    // "standardise" below is accepted for its first letter.
    t.type({"x"});
    EXPECT_EQ(t.h.echoed(), std::vector<std::string>{"Invalid option keyword."});
    EXPECT_EQ(t.h.prompt(), "TRIM Enter a trim mode option or [Quick/Standard] <Quick>:");
    t.type({"standardise"});
    EXPECT_EQ(t.var("TRIMEXTENDMODE"), 0);
    EXPECT_EQ(t.h.echoed(), std::vector<std::string>{"Select cutting edges ..."});
    EXPECT_EQ(t.h.prompt(), "TRIM Select objects or <select all>:");
    ASSERT_TRUE(t.h.enter().ok());
    // Enter keeps Standard, and Standard asks for the edges again.
    t.type({"o"});
    EXPECT_EQ(t.h.prompt(), "TRIM Enter a trim mode option or [Quick/Standard] <Standard>:");
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "TRIM Select objects or <select all>:");
    ASSERT_TRUE(t.h.enter().ok());
    // Going to Quick skips the edge selection and returns straight to the picks.
    t.type({"o", "Quick"});
    EXPECT_EQ(t.var("TRIMEXTENDMODE"), 1);
    EXPECT_EQ(t.h.prompt(), kTrimPrompt);
}

// Only the edge at x=7 is chosen in Standard mode. After the switch to Quick the edge at x=3 cuts
// too, so the pick at x=5 removes just 3 to 7 and leaves a piece on each side.
TEST(TrimTyped, QuickForgetsTheChosenEdges) {
    TypedTrim t;
    t.set("TRIMEXTENDMODE", 0);
    const Handle line = t.line({0, 0}, {10, 0});
    t.line({3, -5}, {3, 5});
    t.line({7, -5}, {7, 5});
    t.type({"trim"});
    ASSERT_TRUE(t.h.click({7, 2}).ok());
    ASSERT_TRUE(t.h.enter().ok());
    t.type({"o", "q"});
    ASSERT_TRUE(t.h.click({5, 0}).ok());
    EXPECT_FALSE(t.kind(line));
    // Both edges cut again.
    EXPECT_TRUE(has_line(t.lines(), {0, 0}, {3, 0}));
    EXPECT_TRUE(has_line(t.lines(), {7, 0}, {10, 0}));
}

TEST(TrimTyped, ProjectionAndEdgeOptionsWriteTheirVariables) {
    TypedTrim t;
    t.set("TRIMEXTENDMODE", 0);
    t.type({"trim", "", "p"});
    EXPECT_EQ(t.h.prompt(), "TRIM Enter a projection option or [None/Ucs/View] <Ucs>:");
    t.type({"v"});
    EXPECT_EQ(t.var("PROJMODE"), 2);
    t.type({"p", ""});
    EXPECT_EQ(t.var("PROJMODE"), 2);
    t.type({"e"});
    EXPECT_EQ(t.h.prompt(),
              "TRIM Enter an implied edge extension mode or [Extend/No extend] <No extend>:");
    t.type({"e"});
    EXPECT_EQ(t.var("EDGEMODE"), 1);
    t.type({"e", "n"});
    EXPECT_EQ(t.var("EDGEMODE"), 0);
    ASSERT_TRUE(t.h.enter().ok());
    // A second run shows that the options outlive the command that set them.
    t.type({"trim"});
    EXPECT_EQ(t.h.echoed().back(), "Select cutting edges ...");
    // The first run began with the projection at Ucs, so a settings line saying View can only come
    // from the second run.
    EXPECT_TRUE(std::find(t.s.history.begin(), t.s.history.end(),
                          "Current settings: Projection=View, Edge=None, Mode=Standard") !=
                t.s.history.end());
}

TEST(TrimTyped, EraseLeavesLockedObjects) {
    TypedTrim t;
    t.drawing().layers.push_back(zendral_model::Layer::make("Fixed"));
    t.drawing().layers.back().locked = true;
    const Handle fixed = t.line({0, 0}, {10, 0}, Space::model(), "Fixed");
    const Handle circle = t.circle({20, 0}, 2);
    t.type({"trim", "r"});
    EXPECT_EQ(t.h.prompt(), "TRIM Select objects to erase or <exit>:");
    ASSERT_TRUE(t.h.click({5, 0}).ok());
    ASSERT_TRUE(t.h.click({22, 0}).ok());
    // The locked line can be selected like the circle. The lock takes effect only when Enter
    // erases the selection, and it spares that object without stopping the others.
    EXPECT_EQ(t.s.selection(), (std::vector<Handle>{fixed, circle}));
    ASSERT_TRUE(t.h.enter().ok());
    EXPECT_TRUE(t.s.selection().empty());
    EXPECT_TRUE(t.kind(fixed));
    EXPECT_FALSE(t.kind(circle));
    t.type({"u"});
    EXPECT_TRUE(t.kind(circle));
}

TEST(ExtendTyped, NamesPromptsAndPicks) {
    TypedTrim t;
    const Handle line = t.line({0, 0}, {4, 0});
    t.line({10, -5}, {10, 5});
    t.type({"ex"});
    EXPECT_EQ(t.h.prompt(), kExtendPrompt);
    t.type({"o"});
    EXPECT_EQ(t.h.prompt(), "EXTEND Enter an extend mode option or [Quick/Standard] <Quick>:");
    t.type({"s"});
    EXPECT_EQ(t.h.echoed().back(), "Select boundary edges ...");
    ASSERT_TRUE(t.h.enter().ok());
    // "eRase" is not an option of EXTEND.
    t.h.echoed();
    // The pick at x=3 is nearer the right end of the line from 0 to 4, so that end grows to the
    // boundary at x=10. Unlike the trimmed lines above, the extended line keeps its handle.
    ASSERT_TRUE(t.h.click({3, 0}).ok());
    EXPECT_TRUE(has_line(t.lines(), {0, 0}, {10, 0}));
    EXPECT_TRUE(t.kind(line));
    // On the line now running from 0 to 10, x=1 is nearer the start, which would have to grow away
    // from the boundary. The failure is echoed and the command goes on.
    ASSERT_TRUE(t.h.click({1, 0}).ok()); // the start has nothing ahead
    EXPECT_EQ(t.h.echoed().back(), "Object does not intersect an edge.");
    ASSERT_TRUE(t.h.enter().ok());
    // The whole run, mode change included, is one step, so a single undo brings the line back to 0
    // to 4.
    EXPECT_EQ(t.s.undo()->value_or(""), "Extend");
    EXPECT_TRUE(has_line(t.lines(), {0, 0}, {4, 0}));
}

} // namespace
