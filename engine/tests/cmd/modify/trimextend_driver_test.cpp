// TRIM and EXTEND run with JSON arguments: the argument checks, one pick,
// fences and crossing windows, quick mode, and the undo step of a run.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/modify/trimextend.hpp"
#include "trimextend_fixture.hpp"

namespace {

using namespace trim_fixture;
using json = nlohmann::json;
namespace te = zendral_engine::cmd::trimextend;

// Runs a command that must succeed and returns its answer. On an unexpected error the test is
// marked as failed with the error text and null JSON comes back, so the caller goes on to its
// comparisons without reading a missing result.
json run(TrimSheet& sh, std::string_view command, const json& args) {
    auto r = sh.s.execute(command, args);
    EXPECT_TRUE(r.ok()) << command << " " << args.dump() << ": " << r.error().text();
    return r.ok() ? r->get() : json();
}

// The counterpart of run for commands that must be refused: returns the error text. An unexpected
// success gives an empty string, so the caller's comparison with a message fails as well.
std::string failure(TrimSheet& sh, std::string_view command, const json& args) {
    auto r = sh.s.execute(command, args);
    EXPECT_FALSE(r.ok()) << command << " " << args.dump();
    return r.ok() ? std::string() : r.error().text();
}

TEST(TrimJson, BadArgumentsAreRefusedAndChangeNothing) {
    struct Case {
        const char* command;
        json args;
        std::string message;
    };
    const std::string edge_mode = R"(`edgeMode` must be "extend" or "none")";
    const std::string mode = R"(`mode` must be "quick" or "standard")";
    const std::string fence = "`fence` needs two or more points [[x,y], ...]";
    // A fence of 10001 points is refused with the same text as a fence of a single point, so the
    // expected message speaks of two or more points here too.
    json many = json::array();
    for (int i = 0; i < 10001; ++i) many.push_back({i, 0});
    const Case cases[] = {
        {"trim", {{"handle", "2A"}, {"pick", {0, 0}}, {"edgeMode", 1}}, edge_mode},
        {"trim", {{"handle", "2A"}, {"pick", {0, 0}}, {"edgeMode", "sideways"}}, edge_mode},
        {"trim", {{"handle", "2A"}, {"pick", {0, 0}}, {"mode", true}}, mode},
        {"trim", {{"handle", "2A"}, {"pick", {0, 0}}, {"mode", "qu_ick"}}, mode},
        // Checked for EXTEND too, although it changes nothing there.
        {"extend", {{"handle", "2A"}, {"pick", {0, 0}}, {"mode", "fast"}}, mode},
        {"trim", {{"fence", {{0, 0}}}}, fence},
        {"trim", {{"fence", many}}, fence},
        {"trim", {{"fence", {{0, 0}, "north"}}}, fence},
        {"extend", {{"fence", "0,0 1,1"}}, fence},
        {"trim",
         {{"crossing", {{0, 0}, {1, 1}, {2, 2}}}},
         "`crossing` needs two corners [[x,y], [x,y]]"},
        {"trim", {{"pick", {0, 0}}}, "`handle` is required"},
        {"trim", {{"handle", "2A"}}, "`pick` ([x, y]) is required"},
        {"extend", {{"handle", "2A"}, {"pick", {1}}}, "`pick` ([x, y]) is required"},
    };
    for (const Case& c : cases) {
        TrimSheet sh;
        sh.line({0, 0}, {10, 0});
        // Taken after the line is added, so that only a change made by the refused command could
        // make the comparison below fail.
        const auto before = sh.s.docs[sh.s.current].drawing;
        EXPECT_EQ(failure(sh, c.command, c.args),
                  "invalid parameters for `" + std::string(c.command) + "`: " + c.message)
            << c.args.dump();
        EXPECT_EQ(sh.s.docs[sh.s.current].drawing, before) << c.args.dump();
    }

    // The object list's own messages pass unchanged.
    TrimSheet sh;
    // These two messages come without the "invalid parameters for" prefix that the cases above
    // carry. A plain string for `handles` is an error, whereas a plain string for `edges` is
    // accepted further down and means that no list was given.
    EXPECT_EQ(failure(sh, "trim", {{"handles", "1A"}, {"pick", {0, 0}}}),
              "`handles` must be an array of object handles, got \"1A\"");
    // An unreadable `handle` stops the command, unlike an unreadable entry in `edges`, which is
    // passed over.
    EXPECT_EQ(failure(sh, "trim", {{"handle", "xyz"}, {"pick", {0, 0}}}),
              "`handle`: \"xyz\" is not an object handle (a hex string such as \"1A2\")");
}

TEST(TrimJson, OnePickReportsThePiecesAndOnlyTheFirstObjectIsWorkedOn) {
    TrimSheet sh;
    const Handle line = sh.line({0, 0}, {10, 0});
    // Both cutting edges cross this line as well, at (3,2) and (7,2), so it stays whole only
    // because it comes second in the list, not because nothing could cut it.
    const Handle other = sh.line({0, 2}, {10, 2});
    sh.line({3, -5}, {3, 5});
    sh.line({7, -5}, {7, 5});
    // Read before the command runs: the two pieces must take the next two handles, in order along
    // the source line.
    const std::uint64_t next = sh.view().next_handle;
    // The first handle is listed twice to show that a repeated entry does no harm. The pick at 5
    // lies between the cuts at 3 and 7, so the stretch from 3 to 7 goes and 0 to 3 and 7 to 10
    // remain.
    const json r =
        run(sh, "trim", {{"handles", {line.hex(), other.hex(), line.hex()}}, {"pick", {5, 0}}});
    EXPECT_EQ(r, (json{{"handles", {Handle{next}.hex(), Handle{next + 1}.hex()}}}));
    EXPECT_TRUE(has_line(sh.lines(), {0, 0}, {3, 0}));
    EXPECT_TRUE(has_line(sh.lines(), {7, 0}, {10, 0}));
    EXPECT_TRUE(sh.kind(other)); // untouched
    // A single undo step must take back the whole run. It reports the name of the step, and the
    // source line is found under its old handle again.
    EXPECT_EQ(sh.s.undo()->value_or(""), "Trim");
    EXPECT_TRUE(sh.kind(line));
}

TEST(TrimJson, TheSelectionIsTheObjectWhenNoHandleIsGiven) {
    TrimSheet sh;
    const Handle line = sh.line({0, 0}, {10, 0});
    sh.line({5, -5}, {5, 5});
    // The command below names no object, so the line has to come from this selection.
    sh.s.set_selection({line});
    // A null `handles` counts as not given and does not hide the selection. The pick at 8 is past
    // the cut at 5, so one piece, from 0 to 5, is reported.
    const json r = run(sh, "trim", {{"pick", {8, 0}}, {"handles", nullptr}});
    EXPECT_EQ(r["handles"].size(), 1u);
    EXPECT_FALSE(sh.kind(line));
}

// Quick mode turns the failure for an uncut object into an erasure. Case and surrounding blanks in
// the mode are ignored, while "qu_ick" is refused in the argument test. A null mode acts like
// "standard".
TEST(TrimJson, QuickModeErasesAnObjectNoEdgeCrosses) {
    struct Case {
        json mode;
        bool erased;
    };
    const Case cases[] = {
        {" Quick ", true}, {"quick", true}, {"standard", false}, {nullptr, false}};
    for (const Case& c : cases) {
        TrimSheet sh;
        // The line is alone in the drawing, so nothing can cut it and only the mode decides what
        // happens.
        const Handle line = sh.line({0, 0}, {10, 0});
        json args = {{"handle", line.hex()}, {"pick", {5, 0}}, {"mode", c.mode}};
        if (c.erased) {
            // Erasing still counts as success, but it leaves no pieces, so the list of handles is
            // empty rather than missing.
            EXPECT_EQ(run(sh, "trim", args), (json{{"handles", json::array()}}));
            EXPECT_FALSE(sh.kind(line));
        } else {
            EXPECT_EQ(failure(sh, "trim", args), "Object does not intersect a cutting edge.");
            EXPECT_TRUE(sh.kind(line));
        }
    }
    // A locked object is refused, not erased.
    TrimSheet sh;
    sh.drawing().layers.push_back(zendral_model::Layer::make("Fixed"));
    // The layer is locked before the line is put on it. The fixture adds entities straight to the
    // drawing, not through a command, so the lock does not hinder the setup.
    sh.drawing().layers.back().locked = true;
    const Handle fixed = sh.line({0, 0}, {10, 0}, Space::model(), "Fixed");
    EXPECT_EQ(failure(sh, "trim", {{"handle", fixed.hex()}, {"pick", {5, 0}}, {"mode", "quick"}}),
              "The object is on a locked layer.");
    EXPECT_TRUE(sh.kind(fixed));
}

TEST(TrimJson, EdgesAndEdgeModeChooseTheCuttingEdges) {
    // A row gives the `edges` and `edgeMode` arguments and tells whether the line gets trimmed.
    // The modes show that case, blanks, hyphens and underscores are ignored here, and that true
    // means the same as "extend".
    struct Case {
        json edges;
        json edge_mode;
        bool cuts;
    };
    // The only other object is the short line (5,1)-(5,2), off the line.
    const Case cases[] = {
        {nullptr, nullptr, false},
        {nullptr, "extend", true},
        {nullptr, " Ex-tend ", true},
        {nullptr, true, true},
        {nullptr, "No extend", false},
        {nullptr, "no_extend", false},
        {nullptr, "NONE", false},
        {json::array({1, 2, 3}), "extend", false}, // no readable handle: no edges
        {"3F", "extend", true},                    // not an array: every object
    };
    for (const Case& c : cases) {
        TrimSheet sh;
        const Handle line = sh.line({0, 0}, {10, 0});
        // As drawn, this edge stops one unit above the line. Lengthened, it meets the line at
        // (5,0), and the pick at 8 then removes the stretch from 5 to 10. So a trim succeeds only
        // if the edge is both used and extended.
        sh.line({5, 1}, {5, 2});
        json args = {{"handle", line.hex()}, {"pick", {8, 0}}, {"edgeMode", c.edge_mode}};
        // A null in the table leaves the key out altogether, while a null `edgeMode` is sent as it
        // is and must act like "none".
        if (!c.edges.is_null()) args["edges"] = c.edges;
        auto r = sh.s.execute("trim", args);
        EXPECT_EQ(r.ok(), c.cuts) << args.dump();
        // The message is read only when the command did fail. An unexpected success is already
        // reported by the check above and has no error to read.
        if (!c.cuts && !r.ok()) {
            EXPECT_EQ(r.error().text(), "Object does not intersect a cutting edge.") << args.dump();
        }
    }
    // Listed edges: the named one cuts, the others do not.
    TrimSheet sh;
    const Handle line = sh.line({0, 0}, {10, 0});
    sh.line({3, -5}, {3, 5});
    const Handle seven = sh.line({7, -5}, {7, 5});
    // The entry "zz" is no handle and is passed over, so 7 is the only cut. The pick at 5 lies
    // before it, and the stretch from 0 to 7 goes. If the edge at 3 cut too, a piece from 0 to 3
    // would stay.
    run(sh, "trim", {{"handle", line.hex()}, {"pick", {5, 0}}, {"edges", {seven.hex(), "zz"}}});
    EXPECT_TRUE(has_line(sh.lines(), {7, 0}, {10, 0}));
    EXPECT_FALSE(has_line(sh.lines(), {0, 0}, {3, 0}));
}

// Extending changes the object in place and makes no pieces, so there are no handles to report and
// the answer is null. The mode is accepted but has no effect here.
TEST(ExtendJson, OnePickAnswersNull) {
    TrimSheet sh;
    const Handle line = sh.line({0, 0}, {4, 0});
    sh.line({10, -5}, {10, 5});
    EXPECT_EQ(run(sh, "extend", {{"handle", line.hex()}, {"pick", {3, 0}}, {"mode", "quick"}}),
              json(nullptr));
    EXPECT_TRUE(has_line(sh.lines(), {0, 0}, {10, 0}));
    EXPECT_EQ(sh.s.undo()->value_or(""), "Extend");
    // The undo has put the line back to (0,0)-(4,0). A pick at 1 is nearer the start, which would
    // have to move towards negative x, and no edge lies there.
    EXPECT_EQ(failure(sh, "extend", {{"handle", line.hex()}, {"pick", {1, 0}}}),
              "Object does not intersect an edge.");
}

TEST(TrimJson, AFenceTrimsAtEveryCrossingInFenceOrder) {
    // The line (0,0)-(40,0) with short cutting edges at 10, 20 and 30; the
    // fence crosses the line at 5, 15 and 25 and misses the edges.
    TrimSheet sh;
    sh.line({0, 0}, {40, 0});
    // The edges reach only 0.5 above and below the line. The fence runs from crossing to crossing
    // at y = 1 and y = -1, so it passes them without touching and picks no edge by mistake.
    for (double x : {10.0, 20.0, 30.0}) sh.line({x, -0.5}, {x, 0.5});
    const json fence = {{5, 1}, {5, -1}, {15, -1}, {15, 1}, {25, 1}, {25, -1}};
    // The count is of trims, not of objects. The point at 5 removes 0 to 10, the one at 15 then
    // works on the piece 10 to 40 and removes 10 to 20, and the one at 25 removes 20 to 30. Later
    // points must therefore find the piece left by the earlier ones, as the first handle is gone
    // by then.
    EXPECT_EQ(run(sh, "trim", {{"fence", fence}}), (json{{"trimmed", 3}}));
    const auto lines = sh.lines();
    // Three edges and the single piece that is left.
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_TRUE(has_line(lines, {30, 0}, {40, 0}));
    // The same fence extends a line once.
    TrimSheet ext;
    ext.line({0, 0}, {8, 0});
    ext.line({20, -1}, {20, 1});
    // The fence crosses the line at 5 and at 7, both nearer its end than its start, yet only one
    // extension is counted.
    EXPECT_EQ(run(ext, "extend", {{"fence", {{5, 1}, {5, -1}, {7, -1}, {7, 1}}}}),
              (json{{"extended", 1}}));
    EXPECT_TRUE(has_line(ext.lines(), {0, 0}, {20, 0}));
}

TEST(TrimJson, FenceOutcomes) {
    // Nothing crossed.
    TrimSheet empty;
    empty.line({0, 0}, {10, 0});
    EXPECT_EQ(failure(empty, "trim", {{"fence", {{0, 5}, {10, 5}}}}), "No objects found.");
    // Crossed, but nothing to cut at.
    TrimSheet uncut;
    uncut.line({0, 0}, {10, 0});
    EXPECT_EQ(failure(uncut, "trim", {{"fence", {{5, 1}, {5, -1}}}}),
              "Object does not intersect a cutting edge.");
    // One success among failures counts one.
    TrimSheet mixed;
    mixed.line({0, 0}, {10, 0});
    mixed.line({0, 4}, {10, 4});
    mixed.line({2, -1}, {2, 1});
    // The fence runs downwards and meets the line at y = 4 first. No edge reaches that one, so it
    // fails, but the run goes on and trims the lower line at 2. A failure is reported only when no
    // point succeeds.
    EXPECT_EQ(run(mixed, "trim", {{"fence", {{5, 5}, {5, -0.5}}}}), (json{{"trimmed", 1}}));
    EXPECT_TRUE(has_line(mixed.lines(), {0, 0}, {2, 0}));
    EXPECT_TRUE(has_line(mixed.lines(), {0, 4}, {10, 4}));
    // Two crossings closer than the hit tolerance are one: the fence runs
    // back and forth across the same point.
    TrimSheet twice;
    twice.line({0, 0}, {10, 0});
    twice.line({2, -1}, {2, 1});
    twice.line({8, -1}, {8, 1});
    // The first trim removes the stretch from 2 to 8. Nothing is left under (5,0) after that, so a
    // second pick there would have no piece to work on.
    EXPECT_EQ(run(twice, "trim", {{"fence", {{5, 1}, {5, -1}, {5, 1}}}}), (json{{"trimmed", 1}}));
    // A fence wins over a crossing and a pick.
    TrimSheet both;
    const Handle line = both.line({0, 0}, {10, 0});
    both.line({5, -5}, {5, 5});
    // The crossing and the pick given here would each trim the line on their own. The error shows
    // that neither is used as a fallback when the fence meets nothing.
    EXPECT_EQ(failure(both, "trim",
                      {{"fence", {{0, 6}, {1, 6}}},
                       {"crossing", {{4, -1}, {12, 1}}},
                       {"handle", line.hex()},
                       {"pick", {8, 0}}}),
              "No objects found.");
    EXPECT_TRUE(both.kind(line));
    // A null fence counts as absent: the pick runs.
    EXPECT_EQ(run(both, "trim", {{"fence", nullptr}, {"handle", line.hex()}, {"pick", {8, 0}}})
                  .at("handles")
                  .size(),
              1u);
}

TEST(TrimJson, ACrossingWindowTrimsEachObjectNearItsFirstCorner) {
    // The kept points describe what remains of the horizontal line; the piece of the upright one
    // is only counted.
    struct Case {
        json corners;
        Vec2 kept_from;
        Vec2 kept_to;
    };
    // The line (0,0)-(10,0) and the edge (5,-5)-(5,5): both lie across the
    // window, so both are trimmed at their points nearest the first corner.
    const Case cases[] = {
        {{{4, -1}, {12, 1}}, {5, 0}, {10, 0}},
        {{{12, 1}, {4, -1}}, {0, 0}, {5, 0}},
    };
    for (const Case& c : cases) {
        TrimSheet sh;
        sh.line({0, 0}, {10, 0});
        sh.line({5, -5}, {5, 5});
        // With (4,-1) first, the nearest point of the line is (4,0), so 0 to 5 goes and 5 to 10
        // stays. With (12,1) first it is the end (10,0), and 0 to 5 stays. The window covers the
        // same area in both cases; only the order of the corners differs.
        EXPECT_EQ(run(sh, "trim", {{"crossing", c.corners}}), (json{{"trimmed", 2}}));
        const auto lines = sh.lines();
        // One piece from each of the two lines.
        EXPECT_EQ(lines.size(), 2u) << c.corners.dump();
        EXPECT_TRUE(has_line(lines, c.kept_from, c.kept_to)) << c.corners.dump();
    }
}

TEST(TrimJson, PointsFarFromEveryPieceAreSkipped) {
    TrimSheet sh;
    const Handle line = sh.line({0, 0}, {10, 0});
    sh.line({5, -5}, {5, 5});
    const te::PickList picks = {{line, {{8, 3}}}};
    // With a tolerance of 0.01 a point may be at most 0.03 from a piece. This one is 3 units away,
    // so it is skipped, and a run in which no point reaches anything ends like a fence that
    // crosses nothing.
    auto r = te::run_picks(sh.s, picks, false, te::EdgeSet{}, false, 0.01);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "No objects found.");
    EXPECT_TRUE(sh.kind(line));
    // Within three tolerances the point reaches the line.
    EXPECT_EQ(*te::run_picks(sh.s, {{line, {{8, 0.02}}}}, false, te::EdgeSet{}, false, 0.01), 1u);
}

// The tolerance is the width plus the height of the box around the points, divided by 2000. The
// first fence spans 30 by 20, which gives 50.
TEST(TrimJson, HitTolerance) {
    const std::vector<Vec2> fence = {{0, 0}, {30, 10}, {10, -10}};
    EXPECT_DOUBLE_EQ(te::hit_tolerance(fence), 50.0 / 2000.0);
    const std::vector<Vec2> with_nan = {{0, 0}, {std::nan(""), 7}, {4, 2}};
    // A point with a NaN coordinate is left out as a whole. The others span 4 by 2, giving 6; if
    // the 7 beside the NaN counted, the sum would be 11.
    EXPECT_DOUBLE_EQ(te::hit_tolerance(with_nan), 6.0 / 2000.0);
    // A single point or an empty list spans nothing, so a smallest span of 1e-9 is used and the
    // tolerance stays above zero.
    EXPECT_DOUBLE_EQ(te::hit_tolerance(std::vector<Vec2>{{3, 3}}), 1e-9 / 2000.0);
    EXPECT_DOUBLE_EQ(te::hit_tolerance(std::vector<Vec2>{}), 1e-9 / 2000.0);
}

TEST(TrimJson, AnObjectInAnotherLayoutLeavesItsPieceInTheCurrentSpace) {
    TrimSheet sh;
    const Space paper = Space::paper("Layout1");
    const Handle line = sh.line({0, 0}, {10, 0}, paper);
    // The edge is one of the space the user works in.
    sh.line({5, -5}, {5, 5});
    // Counted after the edge is added, so the one extra entity found later is the piece.
    const std::size_t model = sh.count();
    ASSERT_TRUE(sh.s.space().is_model());
    const json r = run(sh, "trim", {{"handle", line.hex()}, {"pick", {8, 0}}});
    ASSERT_EQ(r["handles"].size(), 1u);
    EXPECT_EQ(sh.count(), model + 1);
    EXPECT_TRUE(has_line(sh.lines(Space::model()), {0, 0}, {5, 0}));
    // The source has left the layout although its piece was drawn elsewhere.
    EXPECT_TRUE(sh.lines(paper).empty());
}

// The arguments are well formed, so the refusal comes from the lack of a drawing alone. The
// command layer words it differently from the trim function itself, which says "no active
// document" when called directly.
TEST(TrimJson, NoDrawingRefusesTheCommand) {
    zendral_engine::Session s = zendral_engine::Session::empty();
    auto r = s.execute("trim", {{"handle", "2A"}, {"pick", {0, 0}}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "command `trim` is not available right now: no drawing open");
}

} // namespace
