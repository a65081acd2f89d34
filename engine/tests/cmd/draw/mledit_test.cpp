// MLEDIT: the vertex tools, the cut tools, the JSON runner and the typed
// command with its picks. The tools that edit two multilines against each
// other are tested in mline_joints_test.cpp.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../draw_fixture.hpp"
#include "cmd/draw/mline.hpp"
#include "mline_fixture.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

// A named namespace: the unity build joins these tests with others.
namespace mledit_tests {

using nlohmann::json;
using zendral_engine::mline_fixture::add;
using zendral_engine::mline_fixture::band;
using zendral_engine::mline_fixture::points_of;
using zendral_engine::mline_fixture::read;
using zendral_engine::mline_fixture::same_cuts;
using zendral_engine::mline_fixture::same_points;
using zendral_engine::testing::Harness;
using zendral_geom::Vec2;
using zendral_model::Handle;
using zendral_model::MLine;
using zendral_model::MLineCut;
namespace fx = zendral_engine::draw_fixture;
namespace ml = zendral_engine::cmd::mline;

// Runs one edit through JSON; on failure checks that nothing changed.
struct Edit {
    Harness h{false};

    // An empty error asks for success with a JSON null as the result. Otherwise the whole error
    // text must match, so a changed word in a message fails the test too.
    void run(const json& args, const std::string& error = "") {
        const auto before = h.session().docs[h.session().current].drawing;
        auto r = h.session().execute("mledit", args);
        if (error.empty()) {
            // The streamed part runs only when the expectation fails, so r.error() is not touched
            // on a successful result.
            EXPECT_TRUE(r.ok()) << args.dump() << ": " << r.error().text();
            if (r.ok()) {
                EXPECT_TRUE(r->get().is_null());
            }
        } else {
            EXPECT_FALSE(r.ok()) << args.dump();
            if (!r.ok()) {
                EXPECT_EQ(r.error().text(), error) << args.dump();
            }
            // The entities are copied out of their pointers and compared by value and in order, so
            // a refused edit that altered, added or reordered anything would show up here.
            EXPECT_EQ(fx::model(h.session()), [&] {
                std::vector<zendral_model::Entity> out;
                for (const auto& e : before->model) out.push_back(*e);
                return out;
            }()) << args.dump();
        }
    }
};

std::string hex(Handle h) {
    return h.hex();
}

// --- Vertex tools ---

TEST(MleditVertex, AddSplitsTheBreaksOfItsSegment) {
    Edit e;
    MLine m = band({{0, 0}, {10, 0}});
    // Each break is (element, start, end), measured along its element line from the start of the
    // segment that the vertex begins.
    m.vertices[0].cuts = {{0, 2, 7}, {1, 6, 8}};
    const Handle h = add(e.h.session(), m);
    // The pick lies 0.3 off the centre line and is projected onto it, so the new vertex lands on
    // (5, 0).
    e.run({{"tool", "av"}, {"handle", hex(h)}, {"point", {5, 0.3}}});
    const MLine got = read(e.h.session(), h);
    EXPECT_TRUE(same_points(points_of(got), {{0, 0}, {5, 0}, {10, 0}}));
    // The break that begins before the new vertex stays; the other moves on.
    EXPECT_TRUE(same_cuts(got.vertices[0].cuts, {{0, 2, 7}}));
    // The start is re-measured from the new vertex: 6 - 5 = 1 and 8 - 5 = 3. The break from 2 to 7
    // is neither split nor shortened, although it reaches past 5.
    EXPECT_TRUE(same_cuts(got.vertices[1].cuts, {{1, 1, 3}}));

    // On a vertex, or beyond an end (the pick is clamped onto it): refused.
    e.run({{"tool", "AV"}, {"handle", hex(h)}, {"point", {10, 0}}}, "A vertex is already there.");
    e.run({{"tool", "AV"}, {"handle", hex(h)}, {"point", {12, 1}}}, "A vertex is already there.");
}

// The closing segment runs from vertex 3 at (0, 10) back to vertex 0. A vertex on it goes to the
// end of the list, so vertex 0 keeps its place and the other segments keep their indices.
TEST(MleditVertex, AddOnTheClosingSegmentAppends) {
    Edit e;
    const Handle h = add(e.h.session(), band({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true));
    e.run({{"tool", "av"}, {"handle", hex(h)}, {"point", {-0.2, 5}}});
    EXPECT_TRUE(same_points(points_of(read(e.h.session(), h)),
                            {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}}));
}

TEST(MleditVertex, AddStopsAtTwentyThousandVertices) {
    Edit e;
    std::vector<Vec2> pts;
    // The vertices lie at x = 0 to 19999. The pick at 0.5 falls between two of them, so the
    // refusal comes from the limit and not from a vertex already being there.
    for (int i = 0; i < 20000; ++i) pts.push_back({static_cast<double>(i), 0});
    const Handle h = add(e.h.session(), band(pts));
    e.run({{"tool", "av"}, {"handle", hex(h)}, {"point", {0.5, 0}}}, "Too many vertices.");
}

TEST(MleditVertex, DeleteClearsTheBreaksOfTheJoinedSegment) {
    Edit e;
    MLine open = band({{0, 0}, {5, 0}, {10, 0}});
    open.vertices[0].cuts = {{0, 1, 2}};
    open.vertices[1].cuts = {{0, 1, 2}};
    const Handle h = add(e.h.session(), open);
    // Vertex 1 is the nearest to the pick. Both old segments carry a break here, so the check for
    // an empty list covers the one before the deleted vertex as well as the one after it.
    e.run({{"tool", "dv"}, {"handle", hex(h)}, {"point", {5, 1}}});
    MLine got = read(e.h.session(), h);
    EXPECT_TRUE(same_points(points_of(got), {{0, 0}, {10, 0}}));
    EXPECT_TRUE(got.vertices[0].cuts.empty());
    // An open multiline must keep two vertices. The first deletion left exactly two, so the same
    // pick is now refused.
    e.run({{"tool", "dv"}, {"handle", hex(h)}, {"point", {5, 1}}},
          "The multiline has too few vertices to delete one.");

    // The first vertex of an open multiline: the new first one starts afresh.
    MLine first = band({{0, 0}, {5, 0}, {10, 0}});
    first.vertices[1].cuts = {{1, 0, 1}};
    const Handle f = add(e.h.session(), first);
    e.run({{"tool", "dv"}, {"handle", hex(f)}, {"point", {-1, 0}}});
    got = read(e.h.session(), f);
    EXPECT_TRUE(same_points(points_of(got), {{5, 0}, {10, 0}}));
    EXPECT_TRUE(got.vertices[0].cuts.empty());

    // Vertex 0 of a closed one: the closing segment, now from the last
    // vertex, starts afresh.
    MLine closed = band({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    closed.vertices[1].cuts = {{0, 1, 2}};
    closed.vertices[3].cuts = {{0, 1, 2}};
    const Handle c = add(e.h.session(), closed);
    e.run({{"tool", "dv"}, {"handle", hex(c)}, {"point", {0, 0}}});
    got = read(e.h.session(), c);
    EXPECT_TRUE(same_points(points_of(got), {{10, 0}, {10, 10}, {0, 10}}));
    // The old vertex 1 is now vertex 0 and keeps its break, since its segment did not change. The
    // old vertex 3 is now vertex 2, and its break is gone because its segment ends at (10, 0)
    // instead of (0, 0).
    EXPECT_TRUE(same_cuts(got.vertices[0].cuts, {{0, 1, 2}}));
    EXPECT_TRUE(got.vertices[2].cuts.empty());
    // A closed multiline must keep three vertices, one more than an open one.
    e.run({{"tool", "dv"}, {"handle", hex(c)}, {"point", {0, 0}}},
          "The multiline has too few vertices to delete one.");
}

// --- Cut tools ---

TEST(MleditCut, CutSingleAndCutAll) {
    struct Case {
        std::string tool;
        Vec2 p1, p2;
        std::vector<MLineCut> cuts;
    };
    // The band has element 0 at y = 0.5 and element 1 at y = -0.5. A first point at y = 0.4
    // therefore selects element 0 and one at -0.7 selects element 1, while the height of the
    // second point plays no part. The order of the points does not matter either: 6 then 2 is
    // stored as 2 to 6.
    const std::vector<Case> cases = {
        // The element nearest the first point, between the projections.
        {"cs", {2, 0.4}, {6, -3}, {{0, 2, 6}}},
        {"cs", {6, -0.7}, {2, 0.4}, {{1, 2, 6}}},
        // Both beyond the end: clamped to the element's length, no cut.
        {"cs", {12, 0.4}, {15, 0.4}, {}},
        {"ca", {6, 0}, {2, 0}, {{0, 2, 6}, {1, 2, 6}}},
        {"ca", {2, 0}, {2, 5}, {}},
    };
    for (const Case& c : cases) {
        Edit e;
        const Handle h = add(e.h.session(), band({{0, 0}, {10, 0}}));
        // No error is passed even where no break is expected: a cut of zero length, such as 12 and
        // 15 both clamped to 10, succeeds and stores nothing.
        e.run({{"tool", c.tool},
               {"handle", hex(h)},
               {"p1", {c.p1.x, c.p1.y}},
               {"p2", {c.p2.x, c.p2.y}}});
        EXPECT_TRUE(same_cuts(read(e.h.session(), h).vertices[0].cuts, c.cuts)) << c.tool;
    }
}

TEST(MleditCut, BothPointsWorkOnTheFirstPointsSegment) {
    Edit e;
    const Handle h = add(e.h.session(), band({{0, 0}, {10, 0}, {10, 10}}));
    // The second point lies by the second segment, yet projects on the first.
    e.run({{"tool", "ca"}, {"handle", hex(h)}, {"p1", {8, 0}}, {"p2", {10, 5}}});
    // The path turns left, so the mitre shortens the inner element 0 to 9.5 and lengthens the
    // outer element 1 to 10.5. The second point projects to x = 10, which is clamped to 9.5 on
    // element 0 but kept on element 1.
    const MLine got = read(e.h.session(), h);
    // Element lines of the first segment: (0, 0.5)-(9.5, 0.5) and (0, -0.5)-(10.5, -0.5).
    EXPECT_TRUE(same_cuts(got.vertices[0].cuts, {{0, 8, 9.5}, {1, 8, 10}}));
    EXPECT_TRUE(got.vertices[1].cuts.empty());
}

TEST(MleditCut, WeldRemovesWhatLiesBetween) {
    struct Case {
        Vec2 p1, p2;
        std::vector<MLineCut> left;
    };
    // Welding works on both elements at once. From 4 to 6 it splits the break 2 to 8 into 2 to 4
    // and 6 to 8 and misses the one from 1 to 3. From 2.5 to 10 it trims both to end at 2.5. A
    // break that starts exactly where the weld starts goes as well, as 1 to 3 does in the second
    // case.
    const std::vector<Case> cases = {
        {{4, 0}, {6, 0}, {{0, 2, 4}, {0, 6, 8}, {1, 1, 3}}},
        {{1, 0}, {9, 0}, {}},
        {{9, 0}, {0, 0}, {}},
        {{2.5, 0}, {10, 0}, {{0, 2, 2.5}, {1, 1, 2.5}}},
    };
    for (const Case& c : cases) {
        Edit e;
        // The first break is stored backwards, from 8 to 2, and must be treated as 2 to 8; the
        // results expected above are written in rising order.
        MLine m = band({{0, 0}, {10, 0}});
        // The break of element 5 has no element line and goes.
        m.vertices[0].cuts = {{0, 8, 2}, {5, 1, 2}, {1, 1, 3}};
        const Handle h = add(e.h.session(), m);
        // The padded lower-case name checks that the runner ignores surrounding spaces and case.
        e.run({{"tool", " wa "},
               {"handle", hex(h)},
               {"p1", {c.p1.x, c.p1.y}},
               {"p2", {c.p2.x, c.p2.y}}});
        EXPECT_TRUE(same_cuts(read(e.h.session(), h).vertices[0].cuts, c.left)) << c.p1.x;
    }
}

TEST(MleditCut, AVertexHoldsAtMostAThousandBreaks) {
    Edit e;
    MLine m = band({{0, 0}, {10, 0}});
    m.vertices[0].cuts.assign(999, MLineCut{0, 0.1, 0.2});
    const Handle h = add(e.h.session(), m);
    // Cutting all would add two breaks, but there is room for one: element 0 gets its break,
    // element 1 gets none, and the edit still succeeds.
    e.run({{"tool", "ca"}, {"handle", hex(h)}, {"p1", {2, 0}}, {"p2", {3, 0}}});
    const MLine got = read(e.h.session(), h);
    ASSERT_EQ(got.vertices[0].cuts.size(), 1000u);
    EXPECT_TRUE(same_cuts({got.vertices[0].cuts.back()}, {{0, 2, 3}}));
    // With the vertex full, a further cut is dropped without an error.
    e.run({{"tool", "cs"}, {"handle", hex(h)}, {"p1", {5, 0.5}}, {"p2", {6, 0}}});
    EXPECT_EQ(read(e.h.session(), h).vertices[0].cuts.size(), 1000u);
}

// --- The JSON runner ---

TEST(MleditJson, ArgumentsAndTheirErrors) {
    Edit e;
    const Handle h = add(e.h.session(), band({{0, 0}, {10, 0}}));
    const Handle line = fx::add(e.h.session(), fx::line(0, 5, 10, 5));
    const std::string bad = "invalid parameters for `mledit`: ";
    const std::string tools = bad + "`tool` must be one of CC OC MC CT OT MT CJ AV DV CS CA WA";
    // A missing, unknown or non-text tool and arguments that are no object at all share one
    // message, which lists the tools.
    e.run({{"handle", hex(h)}, {"point", {5, 0}}}, tools);
    e.run({{"tool", "xx"}, {"handle", hex(h)}, {"point", {5, 0}}}, tools);
    e.run({{"tool", 1}}, tools);
    e.run(json::array(), tools);
    e.run({{"tool", "av"}, {"point", {5, 0}}}, bad + "`handle` (multiline handle) is required");
    // A floating-point number is refused as a handle even when its value is whole; the integer
    // form is accepted further down.
    e.run({{"tool", "av"}, {"handle", 26.0}, {"point", {5, 0}}},
          bad + "`handle` (multiline handle) is required");
    e.run({{"tool", "dv"}, {"handle", hex(h)}}, bad + "`point` ([x, y]) is required");
    e.run({{"tool", "cs"}, {"handle", hex(h)}, {"p2", {5, 0}}}, bad + "`p1` ([x, y]) is required");
    // The second handle names a plain line, yet the missing argument is what gets reported: the
    // arguments are checked for presence before the objects are looked up.
    e.run({{"tool", "cc"}, {"p1", {1, 0}}, {"second", hex(line)}},
          bad + "`first` (multiline handle) is required");
    e.run({{"tool", "cc"}, {"first", hex(h)}, {"second", hex(line)}, {"p2", {1, 5}}},
          bad + "`p1` ([x, y]) is required");
    e.run({{"tool", "oc"}, {"first", hex(h)}, {"p1", {1, 0}}, {"p2", {1, 5}}},
          bad + "`second` (multiline handle) is required");
    e.run({{"tool", "cj"}, {"first", hex(h)}, {"p1", {1, 0}}, {"second", hex(line)}},
          bad + "`p2` ([x, y]) is required");
    // Edits of what is no multiline.
    e.run({{"tool", "av"}, {"handle", hex(line)}, {"point", {5, 5}}}, "Select a multiline.");
    // A well-formed handle with nothing behind it gets a different error from one that names an
    // object of another kind.
    e.run({{"tool", "ca"}, {"handle", "FFFFF"}, {"p1", {5, 5}}, {"p2", {6, 5}}}, "no such object");
    // A handle may be a number.
    e.run({{"tool", "AV"}, {"handle", h.value}, {"point", {5, 0}}});
    EXPECT_EQ(read(e.h.session(), h).vertices.size(), 3u);

    // A tool handed to the operation of another family does nothing.
    const MLine before = read(e.h.session(), h);
    // These calls bypass the runner, which picks the operation by tool, so the operations' own
    // check of the tool is what answers here.
    auto vertex = ml::mledit_vertex(e.h.session(), ml::Tool::CA, h, {2, 0});
    ASSERT_FALSE(vertex.ok());
    EXPECT_EQ(vertex.error().text(), "*Invalid selection*");
    auto cut = ml::mledit_cut(e.h.session(), ml::Tool::DV, h, {2, 0}, {3, 0});
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().text(), "*Invalid selection*");
    EXPECT_EQ(read(e.h.session(), h), before);
}

TEST(MleditJson, OneUndoStep) {
    Edit e;
    const Handle h = add(e.h.session(), band({{0, 0}, {10, 0}}));
    e.run({{"tool", "av"}, {"handle", hex(h)}, {"point", {5, 0}}});
    auto undone = e.h.session().undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Multiline..."));
    // Two vertices show that undo took back the edit alone. Had it also removed the added
    // multiline, read would return an empty payload with none.
    EXPECT_EQ(read(e.h.session(), h).vertices.size(), 2u);
}

// --- The typed command ---

struct Typed {
    Harness h{false};
    Handle across;  // (0, 0)-(10, 0): element lines at y = ±0.5
    Handle upright; // (5, -5)-(5, 5): element lines at x = 4.5 and 5.5
    Handle line;    // a line at y = 8

    Typed() {
        zendral_engine::Session& s = h.session();
        across = add(s, band({{0, 0}, {10, 0}}));
        upright = add(s, band({{5, -5}, {5, 5}}));
        line = fx::add(s, fx::line(0, 8, 10, 8));
        // A view 100 units high on 800 pixels with a pick box of 4: picks
        // reach 0.75 units.
        s.docs[s.current].set_zoom_frame(zendral_engine::View{{5, 0}, 100});
        // The view has 100 / 800 = 0.125 units to a pixel, so a reach of 0.75 is 6 pixels. That is
        // enough for a click on an element line, and too little for one at (7, 20) to find
        // anything.
        s.settings.pickbox = 4;
        s.canvas_size = {1200, 800};
        h.echoed();
    }
    // A failed ASSERT leaves only this helper: the remaining lines are not typed, but the calling
    // test carries on.
    void type(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) ASSERT_TRUE(h.type(l).ok()) << l;
    }
    void click(Vec2 p) { ASSERT_TRUE(h.click(p).ok()); }
    std::string last_echo() {
        const auto lines = h.echoed();
        // The empty case is handled first because back() on an empty vector is undefined.
        return lines.empty() ? "" : lines.back();
    }
};

TEST(MleditTyped, ToolPromptAndChoice) {
    for (const char* word : {"MLEDIT", "-mledit"}) {
        Typed t;
        t.type({word});
        EXPECT_EQ(t.h.prompt(),
                  "MLEDIT Enter mline editing option or [CC/OC/MC/CT/OT/MT/CJ/AV/DV/CS/CA/WA]:")
            << word;
        // An unknown word does not end the command: the next input is still taken as the answer to
        // the same prompt.
        t.type({"xx"});
        EXPECT_EQ(t.last_echo(), "Enter one of CC OC MC CT OT MT CJ AV DV CS CA WA.");
        // Spaces end an input on the command line, so the padded word is fed
        // as it would arrive from a menu or a script.
        ASSERT_TRUE(t.h.session().input({zendral_engine::Input::Text{" OC "}}).ok());
        EXPECT_EQ(t.h.prompt(), "MLEDIT Select first mline:");
        // An empty input ends the command at the first pick, so the word can be typed afresh with
        // the tool on the next line.
        t.type({""});
        t.type({word, "oc"});
        EXPECT_EQ(t.h.prompt(), "MLEDIT Select first mline:");
    }
    Typed t;
    t.type({"mledit", ""});
    EXPECT_EQ(t.last_echo(), "*Cancel*");
    EXPECT_EQ(t.h.prompt(), "Command:");
}

TEST(MleditTyped, PairToolPicksTwiceAndRepeats) {
    Typed t;
    t.type({"mledit", "cc"});
    // Nothing lies near the first click and a plain line lies under the second. Both get the same
    // message, and the tool goes on waiting for its first multiline.
    t.click({7, 20});
    EXPECT_EQ(t.last_echo(), "Select a multiline.");
    t.click({2, 8});
    EXPECT_EQ(t.last_echo(), "Select a multiline.");
    t.click({2, 0.5});
    EXPECT_EQ(t.h.prompt(), "MLEDIT Select second mline or [Undo]:");
    // The second multiline is picked without a base point, unlike the second point of a cut, which
    // is based on the first pick.
    EXPECT_EQ(t.h.session().current_prompt()->base, std::nullopt);
    // Undo forgets the first pick and changes nothing.
    t.type({"u"});
    EXPECT_EQ(t.h.prompt(), "MLEDIT Select first mline:");
    t.click({2, 0.5});
    // The same multiline again: refused, and the first pick is kept.
    t.click({8, -0.5});
    EXPECT_EQ(t.last_echo(), "Select two different multilines.");
    EXPECT_EQ(t.h.prompt(), "MLEDIT Select second mline or [Undo]:");
    // This hits element 0 of the upright band at x = 4.5. The closed cross then opens both
    // elements of the first band over the width of the second, from 4.5 to 5.5.
    t.click({4.5, 3});
    EXPECT_TRUE(
        same_cuts(read(t.h.session(), t.across).vertices[0].cuts, {{0, 4.5, 5.5}, {1, 4.5, 5.5}}));
    EXPECT_EQ(t.h.prompt(), "MLEDIT Select first mline:");
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    // One undo clears the cross, so the refused clicks and the forgotten first pick left no steps
    // of their own.
    auto undone = t.h.session().undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Multiline..."));
    EXPECT_TRUE(read(t.h.session(), t.across).vertices[0].cuts.empty());
}

TEST(MleditTyped, CutToolTakesAPointWithoutAPick) {
    Typed t;
    t.type({"mledit", "cs"});
    EXPECT_EQ(t.h.prompt(), "MLEDIT Select mline:");
    t.click({2, 0.5});
    EXPECT_EQ(t.h.prompt(), "MLEDIT Select second point or [Undo]:");
    EXPECT_EQ(t.h.session().current_prompt()->base, std::optional<Vec2>(Vec2{2, 0.5}));
    // No multiline is near (6, 30). The click is taken as a bare point and projects to x = 6, and
    // the first pick at y = 0.5 has already settled on element 0.
    t.click({6, 30});
    EXPECT_TRUE(same_cuts(read(t.h.session(), t.across).vertices[0].cuts, {{0, 2, 6}}));
    EXPECT_EQ(t.h.prompt(), "MLEDIT Select mline:");
}

TEST(MleditTyped, VertexToolEditsAtEachPick) {
    Typed t;
    t.type({"mledit", "av"});
    t.click({2, 0.5});
    // The second click works on the multiline as the first one left it: 8 now lies on the segment
    // from (2, 0) to (10, 0), so the new vertex goes in after the one at 2.
    t.click({8, -0.5});
    EXPECT_TRUE(
        same_points(points_of(read(t.h.session(), t.across)), {{0, 0}, {2, 0}, {8, 0}, {10, 0}}));
    // The same pick now projects onto the vertex it made before. The refusal leaves the tool
    // running, and an empty input is still needed to end it.
    t.click({2, 0.5});
    EXPECT_EQ(t.last_echo(), "A vertex is already there.");
    EXPECT_EQ(t.h.prompt(), "MLEDIT Select mline:");
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "Command:");
}

} // namespace mledit_tests
