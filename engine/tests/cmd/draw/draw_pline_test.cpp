// PLINE: the JSON runner's vertex lists and widths, and the typed machine that
// keeps its polyline in the drawing while it grows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/draw/draw_pline.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using namespace zendral_engine;
using json = nlohmann::json;
using zendral_model::LwPolyline;
using zendral_engine::testing::Harness;
using zendral_geom::kPi;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;

// The polylines of model space in drawing order.
std::vector<std::pair<zendral_model::Handle, LwPolyline>> polylines(const Harness& h) {
    std::vector<std::pair<zendral_model::Handle, LwPolyline>> out;
    for (const zendral_model::EntityPtr& e : h.drawing().model) {
        // The polyline is copied out, so a list taken earlier keeps its old state while the
        // command goes on changing the drawing.
        if (const auto* pl = e->kind.get<LwPolyline>()) out.push_back({e->handle, *pl});
    }
    return out;
}

std::optional<LwPolyline> only_polyline(const Harness& h) {
    const auto all = polylines(h);
    EXPECT_EQ(all.size(), 1u);
    // Any other object in model space also gives nullopt, so a command that leaves a stray line
    // next to its polyline fails the caller's check.
    if (all.size() != 1 || h.drawing().model.size() != 1) return std::nullopt;
    return all[0].second;
}

// A bulge is the tangent of a quarter of the arc's angle, positive for counter-clockwise, so 1 is
// a half circle turning left. It and the widths describe the piece that starts at this vertex; the
// defaults give a straight piece without width.
PolyVertex V(double x, double y, double bulge = 0, double sw = 0, double ew = 0) {
    return PolyVertex{{x, y}, bulge, sw, ew};
}

::testing::AssertionResult same_vertices(const std::vector<PolyVertex>& got,
                                         const std::vector<PolyVertex>& want) {
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " vertices, want " << want.size();
    for (std::size_t i = 0; i < got.size(); ++i) {
        const PolyVertex& g = got[i];
        const PolyVertex& w = want[i];
        // Positions and bulges may come out of trigonometry and get a tolerance. Widths are copied
        // or doubled, so they must match exactly.
        if (g.p.dist(w.p) > 1e-9 || std::abs(g.bulge - w.bulge) > 1e-9 ||
            g.start_width != w.start_width || g.end_width != w.end_width)
            return ::testing::AssertionFailure()
                   << "vertex " << i << ": (" << g.p.x << ", " << g.p.y << ") bulge " << g.bulge
                   << " widths " << g.start_width << "/" << g.end_width << ", want (" << w.p.x
                   << ", " << w.p.y << ") bulge " << w.bulge << " widths " << w.start_width << "/"
                   << w.end_width;
    }
    return ::testing::AssertionSuccess();
}

// --- JSON ---

TEST(PlineJson, BuildsThePolylineAsGiven) {
    struct Case {
        const char* what;
        json args;
        std::vector<PolyVertex> vertices;
        // An overall width is expected here, with the vertices' own widths left at zero.
        double const_width;
        bool closed;
    };
    // Lenient and strict reading meet in these cases: an element that is not a point is skipped, a
    // bulge given as text counts as 0, and "yes" does not close the polyline. With {0,0},
    // "nowhere", {"p": "x"}, {1,1} two vertices remain, which is just enough.
    const std::vector<Case> cases = {
        {"constant width",
         {{"vertices", {{0, 0}, {10, 0}}}, {"width", 2}},
         {V(0, 0), V(10, 0)},
         2.0,
         false},
        {"a bulge belongs to the piece that starts at its vertex",
         {{"vertices", {{0, 0}, {{"p", {10, 0}}, {"bulge", 1}}, {10, 10}}}},
         {V(0, 0), V(10, 0, 1), V(10, 10)},
         0.0,
         false},
        {"per-vertex widths",
         {{"vertices", {{{"p", "0,0"}, {"startWidth", 1}, {"endWidth", 2}}, {5, 0}}},
          {"closed", true}},
         {V(0, 0, 0, 1, 2), V(5, 0)},
         0.0,
         true},
        {"points as another name", {{"points", {{0, 0}, {5, 5}}}}, {V(0, 0), V(5, 5)}, 0.0, false},
        {"unreadable elements are skipped",
         {{"vertices", {{0, 0}, "nowhere", {{"p", "x"}}, {1, 1}}}, {"closed", "yes"}},
         {V(0, 0), V(1, 1)},
         0.0,
         false},
        {"null widths count as absent",
         {{"vertices", {{{"p", {0, 0}}, {"startWidth", nullptr}, {"bulge", "big"}}, {1, 1}}},
          {"width", nullptr}},
         {V(0, 0), V(1, 1)},
         0.0,
         false},
    };
    for (const Case& c : cases) {
        Harness h;
        auto r = h.session().execute("pline", c.args);
        ASSERT_TRUE(r) << c.what << ": " << r.error().text();
        const auto all = polylines(h);
        ASSERT_EQ(all.size(), 1u) << c.what;
        // The result names one handle, as the whole list becomes a single object, whereas LINE
        // answers with an array.
        EXPECT_EQ(r->get(), json({{"handle", all[0].first.hex()}})) << c.what;
        const LwPolyline& pl = all[0].second;
        EXPECT_TRUE(same_vertices(pl.vertices, c.vertices)) << c.what;
        EXPECT_EQ(pl.const_width, c.const_width) << c.what;
        EXPECT_EQ(pl.closed, c.closed) << c.what;
        EXPECT_EQ(pl.elevation, 0.0) << c.what;
        EXPECT_FALSE(pl.plinegen) << c.what;
    }
}

TEST(PlineJson, RefusesBadWidthsAndShortListsAndAddsNothing) {
    const std::string prefix = "invalid parameters for `pline`: ";
    struct Case {
        json args;
        std::string error;
    };
    // Unlike an unreadable point, a bad width refuses the whole command. `vertices` also wins over
    // `points` whenever it is present: the text "0,0 1,1" is refused although `points` holds a
    // usable list.
    const Case cases[] = {
        {{{"vertices", {{0, 0}, "not a point"}}}, "`vertices` needs at least 2 points"},
        {{{"vertices", {{{"p", {0, 0}}, {"startWidth", -1}}, {1, 1}}}},
         "`startWidth` must be zero or positive"},
        {{{"vertices", {{{"p", {0, 0}}, {"endWidth", "2"}}, {1, 1}}}},
         "`endWidth` must be zero or positive"},
        // Widths are checked on every object, even one that is a point.
        {{{"vertices", {{{"x", 0}, {"y", 0}, {"startWidth", -2}}, {1, 1}}}},
         "`startWidth` must be zero or positive"},
        {{{"vertices", {{0, 0}, {1, 1}}}, {"width", -2}}, "`width` must be zero or positive"},
        {{{"vertices", "0,0 1,1"}, {"points", {{0, 0}, {1, 1}}}},
         "`vertices` needs at least 2 points"},
        {json::object(), "`vertices` needs at least 2 points"},
        {json(7), "`vertices` needs at least 2 points"},
    };
    for (const Case& c : cases) {
        Harness h;
        auto r = h.session().execute("pline", c.args);
        ASSERT_FALSE(r) << c.args.dump();
        EXPECT_EQ(r.error().text(), prefix + c.error) << c.args.dump();
        EXPECT_TRUE(h.drawing().model.empty()) << c.args.dump();
    }
}

// --- Typed ---

struct PlineTyped : ::testing::Test {
    Harness h;
    void type(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) ASSERT_TRUE(h.type(l)) << l;
    }
};

TEST_F(PlineTyped, WidthsOfTheNextPieces) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<PolyVertex> vertices;
        double const_width;
    };
    // Enter at the ending width accepts the starting one, so "w", "2", "" sets 2 and 2. When every
    // piece has the same width it moves to the constant width and the vertices keep 0. With the
    // taper from 0 to 2, the next piece runs from 2 to 2, and the last vertex has no width because
    // no piece starts there. A typed -3 becomes 0, where the JSON runner refuses negative widths.
    const std::vector<Case> cases = {
        {"plain", {"pline", "0,0", "10,0", "10,10", ""}, {V(0, 0), V(10, 0), V(10, 10)}, 0.0},
        {"one width everywhere is the constant width",
         {"pline", "0,0", "w", "2", "", "10,0", "10,10", "20,10", ""},
         {V(0, 0), V(10, 0), V(10, 10), V(20, 10)},
         2.0},
        {"a taper, then the ending width goes on",
         {"pline", "0,0", "w", "0", "2", "10,0", "20,0", ""},
         {V(0, 0, 0, 0, 2), V(10, 0, 0, 2, 2), V(20, 0)},
         0.0},
        {"half-widths are stored doubled",
         {"pline", "0,0", "h", "1", "", "10,0", ""},
         {V(0, 0), V(10, 0)},
         2.0},
        {"a negative width counts as zero",
         {"pline", "0,0", "w", "-3", "", "10,0", ""},
         {V(0, 0), V(10, 0)},
         0.0},
        {"closed with a width on the closing piece too",
         {"pline", "0,0", "w", "1", "", "10,0", "10,10", "c"},
         {V(0, 0), V(10, 0), V(10, 10)},
         1.0},
        {"length goes on along the last piece",
         {"pline", "0,0", "10,0", "l", "5", ""},
         {V(0, 0), V(10, 0), V(15, 0)},
         0.0},
        {"undo keeps the widths for the next piece",
         {"pline", "0,0", "w", "3", "", "10,0", "u", "0,10", ""},
         {V(0, 0), V(0, 10)},
         3.0},
        {"enter at a segment option adds no vertex",
         {"pline", "0,0", "a", "ce", "", "l", "10,0", ""},
         {V(0, 0), V(10, 0)},
         0.0},
    };
    for (const Case& c : cases) {
        Harness fresh;
        for (const std::string& l : c.lines) ASSERT_TRUE(fresh.type(l)) << c.what << ": " << l;
        EXPECT_EQ(fresh.prompt(), "Command:") << c.what;
        const auto pl = only_polyline(fresh);
        ASSERT_TRUE(pl) << c.what;
        EXPECT_TRUE(same_vertices(pl->vertices, c.vertices)) << c.what;
        EXPECT_EQ(pl->const_width, c.const_width) << c.what;
    }
}

TEST_F(PlineTyped, EchoesTheWidthAndAsksInHalfWidths) {
    type({"pline"});
    EXPECT_EQ(h.prompt(), "PLINE Specify start point:");
    // Earlier messages are cleared here, so that the width message is the only one when the start
    // point is given.
    h.echoed();
    type({"0,0"});
    EXPECT_EQ(h.echoed(), (std::vector<std::string>{"Current line-width is 0.0000"}));
    EXPECT_EQ(h.prompt(), "PLINE Specify next point or [Arc/Halfwidth/Length/Undo/Width]:");
    type({"h"});
    EXPECT_EQ(h.prompt(), "PLINE Specify starting half-width <0.0000>:");
    type({"1"});
    EXPECT_EQ(h.prompt(), "PLINE Specify ending half-width <1.0000>:");
    type({"wide"});
    EXPECT_EQ(h.echoed().back(), "Requires a distance.");
    // Enter accepts the ending half-width of 1, still on offer after "wide" was refused. Asking
    // for full widths next shows 2.0000, so both options work on one stored width.
    type({"", "w"});
    EXPECT_EQ(h.prompt(), "PLINE Specify starting width <2.0000>:");
    type({"", ""});
    type({"5,0"});
    // Close appears with the second vertex here, one point sooner than in LINE.
    EXPECT_EQ(h.prompt(), "PLINE Specify next point or [Arc/Close/Halfwidth/Length/Undo/Width]:");
    type({"a"});
    EXPECT_EQ(h.prompt(), "PLINE Specify endpoint of arc or "
                          "[Angle/CEnter/CLose/Direction/Halfwidth/Line/Radius/Second pt/Undo/"
                          "Width]:");
    EXPECT_EQ(h.session().current_prompt()->base, (Vec2{5, 0}));
    type({"xyz"});
    EXPECT_EQ(h.echoed().back(), "Point or option keyword required.");
    // Escape leaves the one piece drawn so far in the drawing, with the width chosen before it.
    h.escape();
    const auto pl = only_polyline(h);
    ASSERT_TRUE(pl);
    EXPECT_EQ(pl->const_width, 2.0);
}

TEST_F(PlineTyped, ThePolylineExistsFromItsSecondVertexOn) {
    type({"pline", "0,0"});
    // A single vertex makes no object yet; it is held by the command alone.
    EXPECT_TRUE(h.drawing().model.empty());
    type({"10,0"});
    const auto first = polylines(h);
    ASSERT_EQ(first.size(), 1u);
    type({"10,10"});
    const auto grown = polylines(h);
    ASSERT_EQ(grown.size(), 1u);
    EXPECT_EQ(grown[0].first, first[0].first); // replaced in place
    EXPECT_EQ(grown[0].second.vertices.size(), 3u);

    // Going from three vertices to one erases the object, but the start vertex stays with the
    // command.
    type({"u", "u"});
    EXPECT_TRUE(h.drawing().model.empty());
    type({"@0,5"}); // relative to the one vertex left
    const auto again = polylines(h);
    ASSERT_EQ(again.size(), 1u);
    // The first object is gone, so the polyline drawn next is a new one with a new handle. Nothing
    // may rely on a handle noted before such an undo.
    EXPECT_NE(again[0].first, first[0].first);
    EXPECT_TRUE(same_vertices(again[0].second.vertices, {V(0, 0), V(0, 5)}));

    // The whole run is one undo step.
    h.escape();
    // One undo clears everything, although the run created an object, replaced it, erased it and
    // created another.
    auto undone = h.session().undo();
    ASSERT_TRUE(undone);
    EXPECT_EQ(*undone, std::optional<std::string>("Polyline"));
    EXPECT_TRUE(h.drawing().model.empty());
}

TEST_F(PlineTyped, ArcModeContinuesTangentially) {
    // From a lone start point the arc leaves along +X: up to (0,10) that is a
    // half circle turning left.
    type({"pline", "0,0", "a", "0,10", ""});
    auto pl = only_polyline(h);
    ASSERT_TRUE(pl);
    EXPECT_TRUE(same_vertices(pl->vertices, {V(0, 0, 1), V(0, 10)}));

    // The six vertices are (0,0), (10,0), (20,10), (25,0), (30,0) and (45,5). "@5<0" gives the
    // fifth, and 40,10 is only passed through by the three-point arc, so it is no vertex. The
    // first tangent arc leaves along +X and arrives heading +Y, which is the direction the second
    // has to leave in.
    Harness chain;
    for (std::string l : {"pline", "0,0", "10,0", "a", "20,10", "25,0", "l", "@5<0", "a", "s",
                          "40,10", "45,5", "cl"})
        ASSERT_TRUE(chain.type(l)) << l;
    pl = only_polyline(chain);
    ASSERT_TRUE(pl);
    EXPECT_TRUE(pl->closed);
    ASSERT_EQ(pl->vertices.size(), 6u);
    // The tangent arcs join their pieces smoothly, the closing arc included at
    // its start; the typed line and the three-point arc keep their own
    // directions.
    zendral_geom::Polyline path{pl->vertices, true};
    const auto pieces = path.segments();
    ASSERT_EQ(pieces.size(), 6u);
    // Joint i compares the end direction of piece i with the start direction of the next. Joints 2
    // and 3 are left out for the typed line and the three-point arc, and joint 5 because the
    // closing arc is smooth only where it starts.
    for (std::size_t i : {0u, 1u, 4u}) {
        EXPECT_NEAR(pieces[i].tangent(1.0).dist(pieces[(i + 1) % 6].tangent(0.0)), 0.0, 1e-9)
            << "joint " << i;
    }
}

TEST_F(PlineTyped, ArcOptionsAddTheirPiece) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<PolyVertex> vertices;
    };
    // A quarter of 90 degrees is pi/8, so this is the bulge of a quarter circle, about 0.414.
    const double q = std::tan(kPi / 8);
    // For radius 5 and the end (6,0), half the chord is 3, so the sine of the half angle is 0.6
    // and the bulge is 0.6 / (1 + 0.8) = 1/3. Angle 90 with radius 5 and Enter for the chord
    // leaves along +X and ends at (5,5). Direction 90 starts upwards and must come over the top to
    // (10,0), clockwise, hence -1.
    const std::vector<Case> cases = {
        {"included angle and end",
         {"pline", "0,0", "a", "a", "90", "10,0", ""},
         {V(0, 0, q), V(10, 0)}},
        {"included angle, radius and the default chord",
         {"pline", "0,0", "a", "a", "90", "r", "5", "", ""},
         {V(0, 0, q), V(5, 5)}},
        {"centre and end", {"pline", "0,0", "a", "ce", "5,0", "10,0", ""}, {V(0, 0, 1), V(10, 0)}},
        {"direction and end",
         {"pline", "0,0", "a", "d", "90", "10,0", ""},
         {V(0, 0, -1), V(10, 0)}},
        {"radius and end",
         {"pline", "0,0", "a", "r", "5", "6,0", ""},
         {V(0, 0, 1.0 / 3.0), V(6, 0)}},
        {"second point and end",
         {"pline", "0,0", "a", "s", "5,5", "10,0", ""},
         {V(0, 0, -1), V(10, 0)}},
        {"a refused answer keeps the option",
         {"pline", "0,0", "a", "a", "360", "90", "10,0", ""},
         {V(0, 0, q), V(10, 0)}},
        {"a width applies to an option's piece",
         {"pline", "0,0", "w", "1", "3", "a", "ce", "5,0", "10,0", ""},
         {V(0, 0, 1, 1, 3), V(10, 0)}},
    };
    for (const Case& c : cases) {
        Harness fresh;
        for (const std::string& l : c.lines) ASSERT_TRUE(fresh.type(l)) << c.what << ": " << l;
        const auto pl = only_polyline(fresh);
        ASSERT_TRUE(pl) << c.what;
        EXPECT_TRUE(same_vertices(pl->vertices, c.vertices)) << c.what;
    }
}

TEST_F(PlineTyped, OptionPromptsAndTheirRubberBand) {
    type({"pline", "0,0", "a", "a"});
    EXPECT_EQ(h.prompt(), "PLINE Specify included angle:");
    // Until the angle is known there is no arc to show, whatever the cursor position.
    EXPECT_TRUE(h.session().preview({5, 5}).empty());
    type({"90"});
    EXPECT_EQ(h.prompt(), "PLINE Specify endpoint of arc or [CEnter/Radius]:");
    // The band holds only the piece being placed, built with the same bulge that the finished arc
    // would get.
    const auto band = h.session().preview({10, 0});
    ASSERT_EQ(band.size(), 1u);
    const auto* pl = band[0].kind.get<LwPolyline>();
    ASSERT_NE(pl, nullptr);
    EXPECT_TRUE(same_vertices(pl->vertices, {V(0, 0, std::tan(kPi / 8)), V(10, 0)}));
    // Previewing adds nothing, and with one vertex placed the polyline itself does not exist yet.
    EXPECT_TRUE(h.drawing().model.empty());
}

TEST_F(PlineTyped, RubberBandOfLineAndArcMode) {
    type({"pline"});
    EXPECT_TRUE(h.session().preview({1, 1}).empty());
    type({"0,0"});
    auto band = h.session().preview({3, 4});
    ASSERT_EQ(band.size(), 1u);
    // In line mode the band is a plain line, while arc mode needs a polyline to carry the bulge.
    // The pointer refers to an object in `band`, so it is read before `band` is assigned again.
    const auto* line = band[0].kind.get<zendral_model::Line>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ((Vec2{line->b.x, line->b.y}), (Vec2{3, 4}));
    type({"a"});
    band = h.session().preview({0, 10});
    ASSERT_EQ(band.size(), 1u);
    const auto* arc = band[0].kind.get<LwPolyline>();
    ASSERT_NE(arc, nullptr);
    EXPECT_TRUE(same_vertices(arc->vertices, {V(0, 0, 1), V(0, 10)}));
}

TEST(PlineMachine, TangentAtTheLastVertex) {
    using cmd::draw::PlineM;
    struct Case {
        std::vector<PolyVertex> vertices;
        Vec2 want;
    };
    // A lone vertex counts as heading along +X, which is what lets a first arc start without a
    // piece before it. Two coincident vertices have no direction and give the zero vector, not a
    // division by zero. On a half circle the heading at the end is opposite to that at the start:
    // leaving along +X, it arrives along -X.
    const Case cases[] = {
        {{V(3, 3)}, {1, 0}},
        {{V(0, 0), V(0, 5)}, {0, 1}},
        {{V(0, 0), V(0, 0)}, {0, 0}},
        {{V(0, 0, 1), V(0, 10)}, {-1, 0}},  // counter-clockwise half circle
        {{V(0, 0, -1), V(10, 0)}, {0, -1}}, // clockwise over the top
    };
    for (const Case& c : cases) {
        const Vec2 t = PlineM::tangent(c.vertices);
        EXPECT_NEAR(t.dist(c.want), 0.0, 1e-12) << c.want.x << "," << c.want.y;
    }
    // A point straight ahead continues straight; one to the left bends left.
    EXPECT_NEAR(PlineM::tangent_bulge({V(0, 0), V(5, 0)}, {9, 0}), 0.0, 1e-15);
    EXPECT_NEAR(PlineM::tangent_bulge({V(0, 0), V(5, 0)}, {5, 4}), 1.0, 1e-12);
    EXPECT_NEAR(PlineM::tangent_bulge({V(0, 0), V(5, 0)}, {5, -4}), -1.0, 1e-12);
}

} // namespace
