// PEDIT typed at the command line: its questions word for word, picks and
// typed answers with the geometry they leave, the command's own Undo, one
// undo step for the whole command and a cancelled command that changes
// nothing.
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../dxf_round_trip.hpp"
#include "../../fillet_offset_fixture.hpp"
#include "cmd/objectedit/pedit_machine.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"

namespace {

using namespace zendral_engine::edit_test;
using nlohmann::json;
using zendral_engine::Input;
using zendral_engine::Step;
using zendral_geom::PolyVertex;
using zendral_model::LwPolyline;

constexpr double kPeditPi = 3.14159265358979323846;

const std::string kPeditMenu =
    "PEDIT Enter an option or "
    "[Close/Join/Width/Edit vertex/Fit/Spline/Decurve/Ltype gen/Reverse/Undo]:";
const std::string kPeditVertexMenu =
    "PEDIT Enter a vertex editing option or "
    "[Next/Previous/Break/Insert/Move/Regen/Straighten/Tangent/Width/eXit] <N>:";

struct PeditTypedSheet : Sheet {
    PeditTypedSheet() { h.echoed(); }

    Handle pline(const std::vector<Vec2>& points, bool closed = false) {
        LwPolyline p;
        for (Vec2 v : points) p.vertices.push_back(PolyVertex::make(v));
        p.closed = closed;
        return add(EntityKind{std::move(p)});
    }
    const LwPolyline* poly(Handle handle) const { return kind<LwPolyline>(handle); }
    std::vector<Vec2> points(Handle handle) const {
        std::vector<Vec2> out;
        if (const LwPolyline* p = poly(handle))
            for (const PolyVertex& v : p->vertices) out.push_back(v.p);
        return out;
    }
    // Starts PEDIT on the polyline by clicking on it.
    void open_on(Vec2 on) {
        type({"pedit"});
        ASSERT_TRUE(h.click(on).ok());
    }
    // Echoed lines other than the command lines the session writes itself.
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (std::string& l : h.echoed())
            if (!l.starts_with("Command:")) out.push_back(std::move(l));
        return out;
    }
    bool running() const { return s.running.has_value(); }
    std::size_t undo_steps() const { return s.docs[s.current].undo.size(); }
};

::testing::AssertionResult pedit_same_points(const std::vector<Vec2>& actual,
                                             const std::vector<Vec2>& expected) {
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << actual.size() << " vertices, expected " << expected.size();
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (auto r = near(actual[i], expected[i]); !r) return r << " at vertex " << i;
    }
    return ::testing::AssertionSuccess();
}

TEST(PeditTyped, QuestionsWordForWord) {
    PeditTypedSheet t;
    const Handle l = t.line({0, 0}, {10, 0});
    t.type({"pedit"});
    EXPECT_EQ(t.h.prompt(), "PEDIT Select polyline or [Multiple]:");
    ASSERT_TRUE(t.h.click({5, 0}).ok());
    EXPECT_EQ(t.h.prompt(), "PEDIT Object selected is not a polyline. Do you want to turn it "
                            "into one? [Yes/No] <Y>:");
    t.type({""});
    EXPECT_EQ(t.h.prompt(), kPeditMenu);
    t.type({"w"});
    EXPECT_EQ(t.h.prompt(), "PEDIT Specify new width for all segments:");
    t.type({""});
    t.type({"j"});
    EXPECT_EQ(t.h.prompt(), "PEDIT Select objects:");
    t.type({""});
    t.type({"c"});
    // A closed polyline offers Open in the place of Close.
    EXPECT_EQ(t.h.prompt(), "PEDIT Enter an option or "
                            "[Open/Join/Width/Edit vertex/Fit/Spline/Decurve/Ltype gen/Reverse/"
                            "Undo]:");
    t.type({"e"});
    EXPECT_EQ(t.h.prompt(), kPeditVertexMenu);
    t.type({"m"});
    EXPECT_EQ(t.h.prompt(), "PEDIT Specify new location for marked vertex:");
    t.type({""});
    t.type({"i"});
    EXPECT_EQ(t.h.prompt(), "PEDIT Specify location for new vertex:");
    t.type({""});
    t.type({"w"});
    EXPECT_EQ(t.h.prompt(), "PEDIT Specify starting width for next segment:");
    t.type({"1.5"});
    EXPECT_EQ(t.h.prompt(), "PEDIT Specify ending width for next segment <1.5000>:");
    t.type({"2"});
    t.type({"s"});
    EXPECT_EQ(t.h.prompt(), "PEDIT Enter an option or [Next/Previous/Go/eXit] <N>:");
    t.type({"x", "t"});
    EXPECT_EQ(t.h.prompt(), "PEDIT Specify direction of vertex tangent:");
    t.type({""});
    t.type({"x"});
    EXPECT_EQ(t.h.prompt(), "PEDIT Enter an option or "
                            "[Open/Join/Width/Edit vertex/Fit/Spline/Decurve/Ltype gen/Reverse/"
                            "Undo]:");
    t.type({""});
    EXPECT_FALSE(t.running());
    EXPECT_NE(t.poly(l), nullptr);
}

TEST(PeditTyped, RefusalsAtEachQuestion) {
    struct Case {
        std::vector<std::string> typed; // after the polyline was picked
        const char* said;
        std::string prompt_after;
    };
    const Case cases[] = {
        {{"xyz"}, "Invalid option keyword.", kPeditMenu},
        {{"editvertex"}, "Invalid option keyword.", kPeditMenu},
        {{"ltypegen"}, "Invalid option keyword.", kPeditMenu},
        {{"w", "-1"},
         "Requires a non-negative width.",
         "PEDIT Specify new width for all segments:"},
        {{"w", "wide"},
         "Requires a non-negative width.",
         "PEDIT Specify new width for all segments:"},
        {{"e", "q"}, "Invalid option keyword.", kPeditVertexMenu},
        {{"e", "s", "q"},
         "Invalid option keyword.",
         "PEDIT Enter an option or [Next/Previous/Go/eXit] <N>:"},
        {{"e", "w", "-2"},
         "Requires a non-negative width.",
         "PEDIT Specify starting width for next segment:"},
        {{"e", "w", "1", "x1"},
         "Requires a non-negative width.",
         "PEDIT Specify ending width for next segment <1.0000>:"},
        {{"e", "t", "sideways"},
         "Requires a point or an angle.",
         "PEDIT Specify direction of vertex tangent:"},
        // The tangent asked at the vertex itself has no direction.
        {{"e", "t", "0,0"},
         "Specify a point away from the vertex.",
         "PEDIT Specify direction of vertex tangent:"},
        // Both ends of an open polyline cannot be broken at.
        {{"e", "b", "g"},
         "Cannot break a polyline at its end vertex.",
         "PEDIT Enter an option or [Next/Previous/Go/eXit] <N>:"},
    };
    for (const Case& c : cases) {
        PeditTypedSheet t;
        const Handle p = t.pline({{0, 0}, {10, 0}, {10, 10}});
        const LwPolyline before = *t.poly(p);
        t.open_on({5, 0});
        t.lines();
        t.type(c.typed);
        const std::vector<std::string> said = t.lines();
        ASSERT_FALSE(said.empty()) << c.typed.back();
        EXPECT_EQ(said.back(), c.said) << c.typed.back();
        EXPECT_EQ(t.h.prompt(), c.prompt_after) << c.typed.back();
        EXPECT_EQ(*t.poly(p), before) << c.typed.back();
    }
}

TEST(PeditTyped, FirstQuestionPicks) {
    PeditTypedSheet t;
    t.add(EntityKind{zendral_model::Circle{{50, 50, 0}, 2}});
    t.type({"pedit"});
    ASSERT_TRUE(t.h.click({30, 30}).ok());
    EXPECT_EQ(t.lines(), std::vector<std::string>{"*Invalid selection*"});
    ASSERT_TRUE(t.h.click({52, 50}).ok());
    EXPECT_EQ(t.lines(), std::vector<std::string>{"Object selected is not a polyline."});
    EXPECT_EQ(t.h.prompt(), "PEDIT Select polyline or [Multiple]:");
    t.type({"m"});
    EXPECT_EQ(t.lines(), std::vector<std::string>{
                             "Select one polyline (Multiple is available through the JSON form)."});
    // Enter at the first question cancels.
    t.type({""});
    EXPECT_FALSE(t.running());
    EXPECT_EQ(t.lines(), std::vector<std::string>{"*Cancel*"});
}

TEST(PeditTyped, PreselectionDecidesTheFirstQuestion) {
    struct Case {
        const char* what;
        int pick; // which of (polyline, circle, both, line) is selected
        std::string prompt;
    };
    const Case cases[] = {
        {"one polyline", 0, kPeditMenu},
        {"a circle", 1, "PEDIT Select polyline or [Multiple]:"},
        {"two polylines", 2, "PEDIT Select polyline or [Multiple]:"},
        {"a line", 3,
         "PEDIT Object selected is not a polyline. Do you want to turn it into one? [Yes/No] "
         "<Y>:"},
    };
    for (const Case& c : cases) {
        PeditTypedSheet t;
        const Handle p = t.pline({{0, 0}, {10, 0}});
        const Handle q = t.pline({{0, 5}, {10, 5}});
        const Handle circle = t.add(EntityKind{zendral_model::Circle{{50, 50, 0}, 2}});
        const Handle l = t.line({0, 9}, {4, 9});
        const std::vector<std::vector<Handle>> picks = {{p}, {circle}, {p, q}, {l}};
        t.s.set_selection(picks[static_cast<std::size_t>(c.pick)]);
        t.type({"pe"});
        EXPECT_EQ(t.h.prompt(), c.prompt) << c.what;
    }
}

TEST(PeditTyped, ConversionOffer) {
    struct Case {
        const char* answer;
        bool converts;
    };
    const Case cases[] = {{"", true},   {"y", true},   {"Yes", true},  {"perhaps", true},
                          {"n", false}, {"No", false}, {"nope", false}};
    for (const Case& c : cases) {
        PeditTypedSheet t;
        const Handle l = t.line({0, 0}, {10, 0});
        const std::size_t steps = t.undo_steps();
        t.open_on({5, 0});
        t.type({c.answer});
        if (c.converts) {
            ASSERT_NE(t.poly(l), nullptr) << c.answer;
            EXPECT_TRUE(pedit_same_points(t.points(l), {{0, 0}, {10, 0}})) << c.answer;
            EXPECT_EQ(t.h.prompt(), kPeditMenu) << c.answer;
            EXPECT_TRUE(t.lines().empty()) << c.answer;
            t.type({""});
            EXPECT_EQ(t.undo_steps(), steps + 1) << c.answer;
        } else {
            // Declining ends the command and leaves the line as it was.
            EXPECT_FALSE(t.running()) << c.answer;
            EXPECT_EQ(t.ends(l), (std::pair<Vec2, Vec2>{{0, 0}, {10, 0}})) << c.answer;
            EXPECT_EQ(t.undo_steps(), steps) << c.answer;
            EXPECT_EQ(t.s.selection(), std::vector<Handle>{l}) << c.answer;
        }
    }
}

TEST(PeditTyped, ConvertedArcKeepsItsCurveAndUndoStopsAtTheConversion) {
    PeditTypedSheet t;
    // The upper half of the circle of radius 5 about (5, 0).
    const Handle a = t.add(EntityKind{zendral_model::Arc{{5, 0, 0}, 5, 0, kPeditPi}});
    t.open_on({5, 5});
    t.type({"", "u", "u"});
    const LwPolyline* p = t.poly(a);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->vertices.size(), 2u);
    EXPECT_TRUE(near(p->vertices[0].p, {10, 0}));
    EXPECT_NEAR(p->vertices[0].bulge, 1.0, 1e-12);
    EXPECT_TRUE(near(p->vertices[1].p, {0, 0}));
    EXPECT_EQ(t.h.prompt(), kPeditMenu);
}

TEST(PeditTyped, JoinAChainOfLinesAndArcs) {
    PeditTypedSheet t;
    const Handle p = t.pline({{0, 0}, {10, 0}});
    // Given out of order and one of them backwards: they still join end to end.
    const Handle last = t.line({20, 5}, {20, 0});
    const Handle first = t.line({10, 5}, {10, 0});
    // The upper half of the circle about (15, 5), run clockwise from (10, 5).
    const Handle arc = t.add(EntityKind{zendral_model::Arc{{15, 5, 0}, 5, 0, kPeditPi}});
    const Handle away = t.line({40, 40}, {50, 40});
    const std::size_t steps = t.undo_steps();

    t.open_on({5, 0});
    t.type({"j"});
    for (Handle h : {last, first, arc, away}) {
        ASSERT_TRUE(t.s.input(Input{Input::Selection{{h}}}).ok());
    }
    t.lines();
    t.type({""});
    EXPECT_EQ(t.lines(), std::vector<std::string>{"3 segments added to polyline"});
    EXPECT_EQ(t.h.prompt(), kPeditMenu);
    EXPECT_EQ(t.s.selection(), std::vector<Handle>{p});

    const LwPolyline* joined = t.poly(p);
    ASSERT_NE(joined, nullptr);
    EXPECT_FALSE(joined->closed);
    EXPECT_TRUE(pedit_same_points(t.points(p), {{0, 0}, {10, 0}, {10, 5}, {20, 5}, {20, 0}}));
    const double bulges[] = {0, 0, -1, 0, 0};
    for (std::size_t i = 0; i < joined->vertices.size(); ++i)
        EXPECT_NEAR(joined->vertices[i].bulge, bulges[i], 1e-12) << i;
    for (Handle h : {last, first, arc}) EXPECT_EQ(t.get(h), nullptr) << h.hex();
    EXPECT_NE(t.get(away), nullptr);

    // The menu's Undo puts the polyline back; the merged objects stay gone
    // until the drawing's own undo.
    t.type({"u"});
    EXPECT_TRUE(pedit_same_points(t.points(p), {{0, 0}, {10, 0}}));
    t.type({""});
    EXPECT_EQ(t.undo_steps(), steps + 1);
    ASSERT_TRUE(t.s.execute("u", json::object()).ok());
    for (Handle h : {last, first, arc}) EXPECT_NE(t.get(h), nullptr) << h.hex();
}

TEST(PeditTyped, JoinWithNothingSelectedOrToAClosedPolyline) {
    PeditTypedSheet t;
    const Handle p = t.pline({{0, 0}, {10, 0}, {10, 10}}, true);
    const Handle l = t.line({10, 10}, {20, 10});
    t.open_on({5, 0});
    t.type({"j", ""});
    EXPECT_TRUE(t.lines().empty());
    EXPECT_EQ(t.h.prompt().substr(0, 20), kPeditMenu.substr(0, 20));
    t.type({"j"});
    ASSERT_TRUE(t.s.input(Input{Input::Selection{{l}}}).ok());
    t.type({""});
    const std::vector<std::string> said = t.lines();
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "Cannot join to a closed polyline.");
    EXPECT_EQ(t.h.prompt(), "PEDIT Select objects:");
    EXPECT_NE(t.get(l), nullptr);
    EXPECT_EQ(t.points(p).size(), 3u);
}

TEST(PeditTyped, OptionsThroughTheKernelAndTheirUndo) {
    PeditTypedSheet t;
    const Handle p = t.pline({{0, 0}, {10, 0}, {10, 10}});
    const LwPolyline before = *t.poly(p);
    t.open_on({5, 0});

    t.type({"w", "0.5"});
    EXPECT_EQ(t.poly(p)->const_width, 0.5);
    EXPECT_EQ(t.h.prompt(), kPeditMenu);
    t.type({"w", "0"});
    EXPECT_EQ(t.poly(p)->const_width, 0.0);
    t.type({"c"});
    EXPECT_TRUE(t.poly(p)->closed);
    // Close on a closed polyline is still the kernel's close.
    t.type({"c"});
    EXPECT_TRUE(t.poly(p)->closed);
    t.type({"o"});
    EXPECT_FALSE(t.poly(p)->closed);
    t.type({"l"});
    EXPECT_TRUE(t.poly(p)->plinegen);
    t.type({"ltype gen"});
    EXPECT_FALSE(t.poly(p)->plinegen);
    t.type({"r"});
    EXPECT_TRUE(pedit_same_points(t.points(p), {{10, 10}, {10, 0}, {0, 0}}));
    t.type({"f"});
    // Two arcs a segment plus the end vertex.
    EXPECT_EQ(t.points(p).size(), 5u);

    // Each option is taken back on its own, newest first, down to the pick.
    for (int i = 0; i < 9; ++i) t.type({"u"});
    EXPECT_EQ(*t.poly(p), before);
    // Nothing left to undo: silent.
    t.lines();
    t.type({"u"});
    EXPECT_TRUE(t.lines().empty());
    EXPECT_EQ(*t.poly(p), before);
}

TEST(PeditTyped, FitThenUndoAndDecurve) {
    PeditTypedSheet t;
    const Handle p = t.pline({{0, 0}, {10, 0}, {10, 10}, {20, 10}});
    const LwPolyline before = *t.poly(p);
    t.open_on({5, 0});
    t.type({"f"});
    EXPECT_EQ(t.points(p).size(), 7u);
    t.type({"u"});
    EXPECT_EQ(*t.poly(p), before);

    // Spline, then Decurve: back to the picked vertices, all straight.
    t.type({"s", "d"});
    EXPECT_EQ(*t.poly(p), before);
    // Join, then Decurve: the joined segment goes again.
    const Handle l = t.line({20, 10}, {30, 10});
    t.type({"j"});
    ASSERT_TRUE(t.s.input(Input{Input::Selection{{l}}}).ok());
    t.type({""});
    EXPECT_EQ(t.points(p).size(), 5u);
    t.type({"d"});
    EXPECT_EQ(*t.poly(p), before);
    // And Undo brings the join back.
    t.type({"u"});
    EXPECT_EQ(t.points(p).size(), 5u);
}

TEST(PeditTyped, WholeCommandIsOneUndoStep) {
    PeditTypedSheet t;
    const Handle p = t.pline({{0, 0}, {10, 0}, {10, 10}});
    const LwPolyline before = *t.poly(p);
    const std::size_t steps = t.undo_steps();
    t.open_on({5, 0});
    t.type({"w", "2", "c", "e", "m", "3,3", "x", "f", ""});
    EXPECT_FALSE(t.running());
    EXPECT_TRUE(t.s.selection().empty());
    EXPECT_EQ(t.undo_steps(), steps + 1);
    EXPECT_EQ(t.s.docs[t.s.current].undo.back().label, "Polyline");
    ASSERT_TRUE(t.s.execute("u", json::object()).ok());
    EXPECT_EQ(*t.poly(p), before);
}

TEST(PeditTyped, EscapeLeavesTheDrawingAsItWas) {
    struct Case {
        const char* what;
        bool pline;                     // a four-vertex polyline, else a line to convert
        std::vector<std::string> typed; // after the pick; Escape follows
        bool wrote;                     // the drawing changed before Escape
    };
    const Case cases[] = {
        {"at the conversion offer", false, {}, false},
        {"at the menu after converting", false, {""}, true},
        {"after a width", true, {"w", "2"}, true},
        {"in the vertex editor after a move", true, {"e", "m", "3,3"}, true},
        {"after a break", true, {"e", "b", "n", "n", "g"}, true},
        {"while selecting objects to join", false, {"", "j"}, true},
    };
    for (const Case& c : cases) {
        PeditTypedSheet t;
        if (c.pline) {
            t.pline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
        } else {
            t.line({0, 0}, {10, 0});
        }
        const Handle other = t.line({20, 0}, {20, 5});
        const zendral_engine::DrawingPtr start = t.s.docs[t.s.current].drawing;
        const std::size_t steps = t.undo_steps();
        t.open_on({5, 0});
        t.type(c.typed);
        EXPECT_EQ(t.s.docs[t.s.current].drawing != start, c.wrote) << c.what;
        t.h.escape();
        EXPECT_FALSE(t.running()) << c.what;
        const std::vector<std::string> said = t.lines();
        ASSERT_FALSE(said.empty()) << c.what;
        EXPECT_EQ(said.back(), "*Cancel*") << c.what;
        // Whatever was written before Escape is gone, and no step is kept.
        EXPECT_EQ(t.s.docs[t.s.current].drawing, start) << c.what;
        EXPECT_EQ(t.undo_steps(), steps) << c.what;
        EXPECT_NE(t.get(other), nullptr) << c.what;
    }
}

TEST(PeditVertexEditor, WalksAndWraps) {
    PeditTypedSheet t;
    const Handle p = t.pline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    t.open_on({5, 0});
    t.type({"e"});
    // The current vertex is where the marker is drawn.
    const auto marked = [&t]() {
        const std::vector<zendral_model::Entity> shown = t.s.preview({100, 100});
        EXPECT_EQ(shown.size(), 2u);
        const auto* a = shown.empty() ? nullptr : shown[0].kind.get<zendral_model::Line>();
        const auto* b = shown.size() < 2 ? nullptr : shown[1].kind.get<zendral_model::Line>();
        if (a == nullptr || b == nullptr) return Vec2{-1, -1};
        return (a->a.xy() + a->b.xy()) * 0.5;
    };
    EXPECT_TRUE(near(marked(), {0, 0}));
    t.type({"p"});
    EXPECT_TRUE(near(marked(), {0, 10}));
    t.type({"", ""});
    EXPECT_TRUE(near(marked(), {10, 0}));
    t.type({"n", "next", "Next"});
    EXPECT_TRUE(near(marked(), {0, 0}));
    t.type({"previous", "r"});
    EXPECT_TRUE(near(marked(), {0, 10}));
    EXPECT_EQ(t.points(p).size(), 4u);
}

TEST(PeditVertexEditor, MarkerAndRubberBand) {
    PeditTypedSheet t;
    t.pline({{0, 0}, {4, 0}, {4, 4}, {8, 4}});
    t.s.canvas_size = {1000, 400};
    t.open_on({2, 0});
    // Nothing is drawn outside the vertex editor.
    EXPECT_TRUE(t.s.preview({1, 1}).empty());
    t.type({"e", "n"});
    // Eight pixels of the view on a 400-pixel canvas.
    const double s = 8.0 * (*t.s.state())->view().height / 400.0;
    const auto segment = [](const zendral_model::Entity& e) {
        const auto* l = e.kind.get<zendral_model::Line>();
        EXPECT_NE(l, nullptr);
        return l ? std::pair{l->a.xy(), l->b.xy()} : std::pair<Vec2, Vec2>{};
    };
    const auto expect_cross = [&](const std::vector<zendral_model::Entity>& shown, std::size_t at,
                                  Vec2 c) {
        ASSERT_GE(shown.size(), at + 2);
        auto [a0, a1] = segment(shown[at]);
        auto [b0, b1] = segment(shown[at + 1]);
        EXPECT_TRUE(near(a0, {c.x - s, c.y - s}));
        EXPECT_TRUE(near(a1, {c.x + s, c.y + s}));
        EXPECT_TRUE(near(b0, {c.x - s, c.y + s}));
        EXPECT_TRUE(near(b1, {c.x + s, c.y - s}));
    };
    std::vector<zendral_model::Entity> shown = t.s.preview({7, 7});
    EXPECT_EQ(shown.size(), 2u);
    expect_cross(shown, 0, {4, 0});

    t.type({"m"});
    shown = t.s.preview({7, 7});
    ASSERT_EQ(shown.size(), 3u);
    expect_cross(shown, 0, {4, 0});
    EXPECT_EQ(segment(shown[2]), (std::pair<Vec2, Vec2>{{4, 0}, {7, 7}}));
    t.type({""});

    t.type({"s", "n", "n"});
    shown = t.s.preview({7, 7});
    ASSERT_EQ(shown.size(), 4u);
    expect_cross(shown, 0, {4, 0});
    expect_cross(shown, 2, {8, 4});
}

TEST(PeditVertexEditor, MoveInsertAndWidth) {
    PeditTypedSheet t;
    const Handle p = t.pline({{0, 0}, {10, 0}, {10, 10}, {20, 10}});
    t.open_on({5, 0});
    t.type({"e", "n", "m", "12,-2"});
    EXPECT_TRUE(pedit_same_points(t.points(p), {{0, 0}, {12, -2}, {10, 10}, {20, 10}}));
    // Enter at the location question changes nothing.
    t.type({"m", ""});
    EXPECT_EQ(t.h.prompt(), kPeditVertexMenu);
    // Inserting twice lays the new vertices down in order after the current one.
    t.type({"n", "i", "12,12", "i", "15,12"});
    EXPECT_TRUE(
        pedit_same_points(t.points(p), {{0, 0}, {12, -2}, {10, 10}, {12, 12}, {15, 12}, {20, 10}}));
    // The width goes to the segment after the current vertex (the last inserted).
    t.type({"w", "0", "1.25"});
    const LwPolyline* q = t.poly(p);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->vertices[4].start_width, 0.0);
    EXPECT_EQ(q->vertices[4].end_width, 1.25);
    // Enter at the ending width takes the starting width.
    t.type({"p", "w", "0.75", ""});
    q = t.poly(p);
    EXPECT_EQ(q->vertices[3].start_width, 0.75);
    EXPECT_EQ(q->vertices[3].end_width, 0.75);

    // Each change is its own step of the menu's Undo.
    t.type({"x", "u"});
    EXPECT_EQ(t.poly(p)->vertices[3].start_width, 0.0);
    t.type({"u", "u", "u"});
    EXPECT_TRUE(pedit_same_points(t.points(p), {{0, 0}, {12, -2}, {10, 10}, {20, 10}}));
    t.type({"u"});
    EXPECT_TRUE(pedit_same_points(t.points(p), {{0, 0}, {10, 0}, {10, 10}, {20, 10}}));
}

TEST(PeditVertexEditor, StraightenAndBreak) {
    PeditTypedSheet t;
    const Handle p = t.pline({{0, 0}, {10, 0}, {20, 5}, {30, 0}, {40, 0}});
    // A bulge on the segment from vertex 0, to see Straighten at one vertex.
    {
        auto& d = t.setup();
        ASSERT_TRUE(d.modify_entity(p, [](zendral_model::Entity& e) {
            e.kind.get<LwPolyline>()->vertices[0].bulge = 0.5;
        }));
    }
    const LwPolyline before = *t.poly(p);
    const std::size_t count = t.count();
    t.open_on({20, 5});
    t.type({"e"});
    // The mark not moved: only the segment after the current vertex is straightened.
    t.type({"s", "g"});
    EXPECT_EQ(t.poly(p)->vertices[0].bulge, 0.0);
    EXPECT_EQ(t.points(p).size(), 5u);
    // Three vertices ahead: the two between go.
    t.type({"s", "n", "n", "n", "g"});
    EXPECT_TRUE(pedit_same_points(t.points(p), {{0, 0}, {30, 0}, {40, 0}}));
    EXPECT_EQ(t.h.prompt(), kPeditVertexMenu);
    t.type({"x", "u", "u"});
    EXPECT_EQ(*t.poly(p), before);

    // Break between vertices 1 and 3: the target keeps 0-1, a new polyline 3-4.
    t.type({"e", "n", "b", "n", "n", "g"});
    EXPECT_TRUE(pedit_same_points(t.points(p), {{0, 0}, {10, 0}}));
    ASSERT_EQ(t.count(), count + 1);
    const Handle added = t.drawing().space(Space::model())->handles().back();
    EXPECT_TRUE(pedit_same_points(t.points(added), {{30, 0}, {40, 0}}));
    // The current vertex is the lower mark clamped to the shortened target.
    t.type({"m", "1,1"});
    EXPECT_TRUE(pedit_same_points(t.points(p), {{0, 0}, {1, 1}}));
    // Undo takes the move back, then deletes the piece and restores the five vertices.
    t.type({"x", "u"});
    EXPECT_EQ(t.count(), count + 1);
    t.type({"u"});
    EXPECT_EQ(t.count(), count);
    EXPECT_EQ(t.get(added), nullptr);
    EXPECT_EQ(*t.poly(p), before);
}

::testing::AssertionResult pedit_same_poly(const LwPolyline* a, const LwPolyline* b) {
    if (a == nullptr || b == nullptr) return ::testing::AssertionFailure() << "no polyline";
    if (a->vertices.size() != b->vertices.size())
        return ::testing::AssertionFailure()
               << a->vertices.size() << " vertices, expected " << b->vertices.size();
    for (std::size_t i = 0; i < a->vertices.size(); ++i) {
        if (auto r = near(a->vertices[i].p, b->vertices[i].p); !r) return r << " at vertex " << i;
        if (std::abs(a->vertices[i].bulge - b->vertices[i].bulge) > 1e-9)
            return ::testing::AssertionFailure()
                   << "bulge " << a->vertices[i].bulge << ", expected " << b->vertices[i].bulge
                   << " at vertex " << i;
    }
    return ::testing::AssertionSuccess();
}

TEST(PeditVertexEditor, TangentsReachTheFit) {
    const std::vector<Vec2> pts = {{0, 0}, {10, 0}, {20, 10}};
    // The same fit through the JSON form with the tangent given there.
    PeditTypedSheet ref;
    const Handle r = ref.pline(pts);
    ASSERT_TRUE(ref.s
                    .execute("pedit", {{"handle", r.hex()},
                                       {"option", "fit"},
                                       {"tangents", {{{"index", 1}, {"angle", 90}}}}})
                    .ok());

    PeditTypedSheet t;
    const Handle p = t.pline(pts);
    t.open_on({5, 0});
    // A first direction, then another one at the same vertex: the second counts.
    t.type({"e", "n", "t", "45", "t", "90", "x", "f"});
    EXPECT_TRUE(pedit_same_poly(t.poly(p), ref.poly(r)));

    // A picked direction: from the vertex towards the point.
    PeditTypedSheet t2;
    const Handle p2 = t2.pline(pts);
    t2.open_on({5, 0});
    t2.type({"e", "n", "t", "10,7", "x", "f"});
    EXPECT_TRUE(pedit_same_poly(t2.poly(p2), ref.poly(r)));

    // A tangent at a vertex that was moved away is not the moved vertex's.
    PeditTypedSheet t3;
    const Handle p3 = t3.pline(pts);
    t3.open_on({5, 0});
    t3.type({"e", "n", "t", "90", "m", "10,1", "m", "10,0", "x", "f"});
    EXPECT_TRUE(pedit_same_poly(t3.poly(p3), ref.poly(r))); // back at the stored position
    PeditTypedSheet t4;
    const Handle p4 = t4.pline(pts);
    PeditTypedSheet plain;
    const Handle q = plain.pline({{0, 0}, {10, 1}, {20, 10}});
    ASSERT_TRUE(plain.s.execute("pedit", {{"handle", q.hex()}, {"option", "fit"}}).ok());
    t4.open_on({5, 0});
    t4.type({"e", "n", "t", "90", "m", "10,1", "x", "f"});
    EXPECT_TRUE(pedit_same_poly(t4.poly(p4), plain.poly(q)));
}

// The machine's own answers to replies the command line never sends.
TEST(PeditMachine, BlankWordsAndStrayInputs) {
    PeditTypedSheet t;
    const Handle p = t.pline({{0, 0}, {10, 0}});
    t.s.set_selection({p});
    auto made = zendral_engine::cmd::objectedit::start_pedit(t.s);
    ASSERT_TRUE(made.ok());
    zendral_engine::Interactive& m = **made;
    EXPECT_EQ(m.name(), "PEDIT");
    ASSERT_EQ(m.begin(t.s).value(), Step::Continue);
    EXPECT_EQ("PEDIT " + m.prompt(t.s).display(), kPeditMenu);
    auto blank = m.input(t.s, Input{Input::Text{"   "}});
    ASSERT_FALSE(blank.ok());
    EXPECT_EQ(error_text(blank), "Invalid option keyword.");
    // A point or a selection at the menu is passed over.
    EXPECT_EQ(m.input(t.s, Input{Input::Point{{3, 3}}}).value(), Step::Continue);
    EXPECT_EQ(m.input(t.s, Input{Input::Selection{{p}}}).value(), Step::Continue);
    EXPECT_EQ("PEDIT " + m.prompt(t.s).display(), kPeditMenu);
    // Enter ends it and clears the selection.
    EXPECT_EQ(m.input(t.s, Input{Input::Enter{}}).value(), Step::Done);
    EXPECT_TRUE(t.s.selection().empty());
}

TEST(PeditTyped, EditedPolylinesSaveAndAuditClean) {
    PeditTypedSheet t;
    const Handle p = t.pline({{0, 0}, {10, 0}});
    t.line({10, 0}, {10, 5});
    t.add(EntityKind{zendral_model::Arc{{15, 5, 0}, 5, 0, kPeditPi}});
    const Handle q = t.pline({{0, 20}, {10, 20}, {10, 30}, {20, 30}});
    t.open_on({5, 0});
    t.type({"j"});
    ASSERT_TRUE(
        t.s.input(Input{Input::Selection{{Handle{p.value + 1}, Handle{p.value + 2}}}}).ok());
    t.type({"", "w", "0.25", ""});
    t.open_on({5, 20});
    t.type({"e", "n", "w", "0.5", "1", "x", "f", ""});
    ASSERT_EQ(t.points(p).size(), 4u);
    ASSERT_GT(t.points(q).size(), 4u);

    using zendral_dxf::Version;
    zendral_engine::test::expect_saves_read_back(
        t.drawing(), "pedit_machine", {Version::R2000, Version::R2010, Version::R2018},
        [&](const zendral_model::Drawing& saved) {
            const zendral_model::Drawing* back = &saved;
            for (Handle h : {p, q}) {
                const zendral_model::EntityPtr* e = back->entity(h);
                ASSERT_NE(e, nullptr) << h.hex();
                const auto* read = (*e)->kind.get<LwPolyline>();
                ASSERT_NE(read, nullptr) << h.hex();
                const LwPolyline* made = t.poly(h);
                ASSERT_EQ(read->vertices.size(), made->vertices.size());
                EXPECT_EQ(read->const_width, made->const_width);
                for (std::size_t i = 0; i < made->vertices.size(); ++i) {
                    EXPECT_TRUE(near(read->vertices[i].p, made->vertices[i].p, 1e-9));
                    EXPECT_NEAR(read->vertices[i].bulge, made->vertices[i].bulge, 1e-9);
                    EXPECT_NEAR(read->vertices[i].start_width, made->vertices[i].start_width, 1e-9);
                    EXPECT_NEAR(read->vertices[i].end_width, made->vertices[i].end_width, 1e-9);
                }
            }
        });
}

} // namespace
