// DIVIDE and MEASURE: marker positions along lines, circles, arcs and
// polylines, block markers turned with the curve, the JSON errors in the order
// they are checked, and the typed command with its block side trip.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../draw_fixture.hpp"
#include "zendral_engine/cmd/draw/chain.hpp"
#include "zendral_engine/cmd/draw/divide.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"

// A named namespace around the anonymous one keeps these helpers apart from
// those of the other tests compiled in the same batch.
namespace divide_test {
namespace {

using nlohmann::json;
using zendral_engine::testing::Harness;
using zendral_geom::kPi;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;
namespace fx = zendral_engine::draw_fixture;
namespace d2 = zendral_engine::cmd::draw2;

// Runs divide and measure over sample curves and checks where the markers land. The JSON tests add
// a curve, put its handle into the arguments and turn the returned handles back into points; the
// typed tests answer the prompts line by line and read the markers from model space. Both compare
// positions in placement order, and both count on the curve standing ahead of its markers in the
// model. Block markers need the sample block, which has to be in the drawing before a command
// names it.
EntityKind polyline(std::vector<PolyVertex> vertices, bool closed) {
    zendral_model::LwPolyline pl;
    pl.vertices = std::move(vertices);
    pl.closed = closed;
    return EntityKind{std::move(pl)};
}

// A block "TICK" based at (1, 1) with one line and the attribute NUM whose
// default is "7", placed 1 unit right of the base.
void add_tick_block(Harness& h) {
    auto block = std::make_shared<zendral_model::Block>(zendral_model::Block::make("TICK"));
    // A base away from the origin makes the offset visible: the attribute at (2, 1) must be placed
    // by its distance (1, 0) from the base, not by its raw coordinates.
    block->base = {1, 1, 0};
    block->entities.push(zendral_model::Entity{Handle{1}, {}, fx::line(1, 1, 2, 1)});
    zendral_model::Attrib def;
    def.tag = "NUM";
    def.text.insert = {2, 1, 0};
    def.text.height = 0.5;
    def.text.value = "7";
    block->entities.push(zendral_model::Entity{Handle{2}, {}, EntityKind{def}});
    // Differs from NUM only in its tag and the constant flag, so when it is missing from a marker
    // the flag is the reason.
    zendral_model::Attrib fixed = def;
    fixed.tag = "FIXED";
    fixed.constant = true;
    block->entities.push(zendral_model::Entity{Handle{3}, {}, EntityKind{fixed}});
    (*h.session().doc_mut())->blocks["TICK"] = std::move(block);
}

// The points of the markers a run added, in the order of its handle list.
std::vector<Vec2> marker_points(const zendral_engine::Session& s, const json& result) {
    std::vector<Vec2> out;
    for (const json& text : result.at("handles")) {
        const auto h = Handle::parse_hex(text.get<std::string>());
        const zendral_model::EntityPtr* e = s.docs[s.current].drawing->entity(*h);
        // A handle that leads nowhere is recorded and skipped. The result is then shorter than the
        // handle list, so the size check in expect_points fails as well.
        if (e == nullptr) {
            ADD_FAILURE() << "no marker " << text;
            continue;
        }
        if (const auto* p = (*e)->kind.get<zendral_model::Point>()) {
            // Plain point markers stay flat and unturned whatever the direction of the curve; only
            // block markers can be aligned.
            EXPECT_EQ(p->p.z, 0.0);
            EXPECT_EQ(p->angle, 0.0);
            out.push_back(p->p.xy());
        } else if (const auto* ins = (*e)->kind.get<zendral_model::Insert>()) {
            out.push_back(ins->insert.xy());
        } else {
            ADD_FAILURE() << "marker of kind " << (*e)->kind.tag();
        }
    }
    return out;
}

void expect_points(const std::vector<Vec2>& got, const std::vector<Vec2>& want,
                   const std::string& what) {
    // The sizes must agree before the loop indexes both lists. The ASSERT leaves only this helper,
    // so the caller goes on with its own checks.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << what << " marker " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << what << " marker " << i;
    }
}

// An open curve cut into n parts gets n - 1 markers, at i × length / n. Measure places them at
// whole multiples of its length for as long as they fall short of the end.
TEST(DivideJson, MarkersAlongEachKindOfCurve) {
    struct Case {
        std::string what;
        EntityKind curve;
        std::string command;
        json args; // the handle is added
        std::vector<Vec2> markers;
    };
    // Sine and cosine of 45 degrees, the middle of the quarter arc of radius 1.
    const double r2 = std::sqrt(0.5);
    // The square has a perimeter of 8, so 8 segments put a marker at every unit, starting on the
    // first vertex. A point at (9,0) is nearer to the end of the line, so measuring by 3 runs from
    // x = 10 to 7, 4 and 1. The unit circle is 2π long, so a length of π leaves one marker, at
    // (-1,0); the next would fall on the end. A radius of -5 counts as 5, with the start still at
    // (5,0).
    const std::vector<Case> cases = {
        {"line in 4",
         fx::line(0, 0, 10, 0),
         "divide",
         {{"segments", 4}},
         {{2.5, 0}, {5, 0}, {7.5, 0}}},
        // A closed curve gets n markers, the first at its start.
        {"circle in 4",
         fx::circle(0, 0, 5),
         "divide",
         {{"segments", 4}},
         {{5, 0}, {0, 5}, {-5, 0}, {0, -5}}},
        {"negative radius", fx::circle(0, 0, -5), "divide", {{"segments", 2}}, {{5, 0}, {-5, 0}}},
        {"arc in 2",
         EntityKind{zendral_model::Arc{{0, 0, 0}, 1, 0, kPi / 2}},
         "divide",
         {{"segments", 2}},
         {{r2, r2}}},
        {"square polyline in 8",
         polyline({PolyVertex::make({0, 0}), PolyVertex::make({2, 0}), PolyVertex::make({2, 2}),
                   PolyVertex::make({0, 2})},
                  true),
         "divide",
         {{"segments", 8}},
         {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}},
        {"measure 2.5",
         fx::line(0, 0, 10, 0),
         "measure",
         {{"length", 2.5}},
         {{2.5, 0}, {5, 0}, {7.5, 0}}},
        // No marker at the end, and none when the length reaches the end.
        {"measure 10", fx::line(0, 0, 10, 0), "measure", {{"length", 10}}, {}},
        {"measure 12", fx::line(0, 0, 10, 0), "measure", {{"length", 12}}, {}},
        {"measure from the far end",
         fx::line(0, 0, 10, 0),
         "measure",
         {{"length", 3}, {"from", {9, 0}}},
         {{7, 0}, {4, 0}, {1, 0}}},
        {"measure from the near end",
         fx::line(0, 0, 10, 0),
         "measure",
         {{"length", 3}, {"from", {1, 5}}},
         {{3, 0}, {6, 0}, {9, 0}}},
        // Halfway counts as the start.
        {"measure from the middle",
         fx::line(0, 0, 10, 0),
         "measure",
         {{"length", 3}, {"from", {5, 0}}},
         {{3, 0}, {6, 0}, {9, 0}}},
        // A reversed arc walks clockwise from its end.
        {"measure an arc backwards",
         EntityKind{zendral_model::Arc{{0, 0, 0}, 1, 0, kPi}},
         "measure",
         {{"length", kPi / 2}, {"from", {-1, 0}}},
         {{0, 1}}},
        // A closed curve ignores `from`.
        {"closed ignores from",
         fx::circle(0, 0, 1),
         "measure",
         {{"length", kPi}, {"from", {-1, 0}}},
         {{-1, 0}}},
    };
    for (const Case& c : cases) {
        Harness h;
        const Handle curve = fx::add(h.session(), c.curve);
        json args = c.args;
        // The handle exists only once the curve has been added, so it cannot be part of the table.
        args["handle"] = curve.hex();
        auto r = h.session().execute(c.command, args);
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().text();
        expect_points(marker_points(h.session(), r->get()), c.markers, c.what);
        // The curve stays, the markers follow it.
        const auto model = fx::model(h.session());
        // The extra one is the curve itself, which must still come first and be unchanged.
        ASSERT_EQ(model.size(), c.markers.size() + 1) << c.what;
        EXPECT_EQ(model[0].kind, c.curve) << c.what;
    }
}

// Three segments on an open line leave two markers. The curve is model[0], so they are model[1]
// and model[2]. The whole JSON value is compared, so a further key in the result would fail the
// test.
TEST(DivideJson, HandlesAreReturnedInPlacementOrder) {
    Harness h;
    const Handle curve = fx::add(h.session(), fx::line(0, 0, 10, 0));
    auto r = h.session().execute("divide", {{"handle", curve.hex()}, {"segments", 3}});
    ASSERT_TRUE(r.ok());
    const auto model = fx::model(h.session());
    ASSERT_EQ(model.size(), 3u);
    EXPECT_EQ(r->get(), (json{{"handles", {model[1].handle.hex(), model[2].handle.hex()}}}));
}

// The lines differ in length and height so that the marker tells which was divided: the middle of
// the second is (4,1), that of the first (2,0). With neither `handle` nor `handles` given, the
// selection supplies the target.
TEST(DivideJson, TargetFromHandlesOrSelection) {
    Harness h;
    const Handle first = fx::add(h.session(), fx::line(0, 0, 4, 0));
    const Handle second = fx::add(h.session(), fx::line(0, 1, 8, 1));
    // Only the first handle of a list is used.
    auto listed =
        h.session().execute("divide", {{"handles", {second.hex(), first.hex()}}, {"segments", 2}});
    ASSERT_TRUE(listed.ok()) << listed.error().text();
    expect_points(marker_points(h.session(), listed->get()), {{4, 1}}, "handles");
    h.session().set_selection({first});
    auto selected = h.session().execute("divide", {{"segments", 2}});
    ASSERT_TRUE(selected.ok()) << selected.error().text();
    expect_points(marker_points(h.session(), selected->get()), {{2, 0}}, "selection");
}

// Both runs work on the same line, and their markers pile up in one model. Reading them through
// the handles of each result keeps the two sets apart.
TEST(DivideJson, CountLimits) {
    Harness h;
    const Handle curve = fx::add(h.session(), fx::line(0, 0, 100, 0));
    // 0.005 fits 20000 times: 19999 markers, the last short of the end.
    auto measured = h.session().execute("measure", {{"handle", curve.hex()}, {"length", 0.005}});
    ASSERT_TRUE(measured.ok()) << measured.error().text();
    const std::vector<Vec2> m = marker_points(h.session(), measured->get());
    ASSERT_EQ(m.size(), 19999u);
    // The last marker is number 19999, at 19999 × 0.005 = 99.995. Number 20000 would fall on the
    // end of the line and is left out.
    EXPECT_NEAR(m.back().x, 99.995, 1e-9);
    // The largest count divides into 32767 equal parts.
    auto divided = h.session().execute("divide", {{"handle", curve.hex()}, {"segments", 32767}});
    ASSERT_TRUE(divided.ok()) << divided.error().text();
    const std::vector<Vec2> d = marker_points(h.session(), divided->get());
    ASSERT_EQ(d.size(), 32766u);
    // Index 16382 is marker number 16383, because the first marker stands one part from the start
    // rather than on it.
    EXPECT_NEAR(d[16382].x, 100.0 * 16383 / 32767, 1e-9);
}

// The one-pass walk gives the points of a lookup per distance, bit for bit.
TEST(DivideJson, WalkMatchesLookupPerDistance) {
    // The vertices step 1.5 in x with heights of 0, 0.7 and 1.4 in turn, and every fourth piece is
    // bulged, so the walk passes from straight pieces to arcs and back many times.
    std::vector<PolyVertex> vertices;
    for (int i = 0; i < 50; ++i)
        vertices.push_back({{i * 1.5, (i % 3) * 0.7}, (i % 4 == 1) ? 0.4 : 0.0, 0, 0});
    vertices.push_back(PolyVertex::make({75, 0}));
    vertices.push_back(PolyVertex::make({75, 0})); // a piece of zero length
    vertices.push_back(PolyVertex::make({80, 1}));
    const auto chain = zendral_engine::cmd::curves::Chain::of(polyline(vertices, false));
    ASSERT_TRUE(chain.has_value());
    const auto walked = d2::divide_points(*chain, 997);
    ASSERT_EQ(walked.size(), 996u);
    const double total = chain->len();
    for (std::size_t i = 1; i < 997; ++i) {
        // Multiplies before dividing. The comparison below is exact, and total / 997 × i could
        // round to a different double.
        const auto one = chain->at_length((static_cast<double>(i) * total) / 997.0);
        ASSERT_TRUE(one.has_value());
        EXPECT_EQ(walked[i - 1], *one) << i;
    }
    // Distances out of order and past either end, as at_length answers them.
    const std::vector<double> mixed = {-1.0, 3.0, 1.0, total, total + 1.0, 2.0};
    // The distances go back from 3 to 1 and from beyond the end to 2, so a walk that only moves
    // forward would answer them wrongly. Each distance, even one outside the chain, must get its
    // own answer in the same place of the result.
    const auto got = chain->at_lengths(mixed);
    ASSERT_EQ(got.size(), mixed.size());
    for (std::size_t i = 0; i < mixed.size(); ++i)
        EXPECT_EQ(got[i], *chain->at_length(mixed[i])) << i;
}

// The two wordings about `segments` separate type from range. 3.0, "4" and -3 are not accepted as
// a count at all and get "is required", while 1 and 32768 are read as counts and then refused for
// their size. A row with two mistakes shows by its message which check runs first.
TEST(DivideJson, ErrorsInTheOrderChecked) {
    const std::string divide = "invalid parameters for `divide`: ";
    const std::string measure = "invalid parameters for `measure`: ";
    struct Case {
        std::string command;
        json args; // "$line", "$point" and "$none" name the fixture handles
        std::string error;
    };
    const std::vector<Case> cases = {
        {"divide", {{"segments", 4}}, divide + "`handle` is required"},
        {"measure", json::object(), measure + "`handle` is required"},
        {"divide", {{"handle", "$line"}}, divide + "`segments` (2..32767) is required"},
        {"divide",
         {{"handle", "$line"}, {"segments", 3.0}},
         divide + "`segments` (2..32767) is required"},
        {"divide",
         {{"handle", "$line"}, {"segments", -3}},
         divide + "`segments` (2..32767) is required"},
        {"divide",
         {{"handle", "$line"}, {"segments", "4"}},
         divide + "`segments` (2..32767) is required"},
        {"divide", {{"handle", "$line"}, {"segments", 1}}, divide + "segments must be 2..32767"},
        {"divide",
         {{"handle", "$line"}, {"segments", 32768}},
         divide + "segments must be 2..32767"},
        // The block is checked before the object.
        {"divide",
         {{"handle", "$point"}, {"segments", 4}, {"block", "NOPE"}},
         "Block \"NOPE\" not found."},
        {"divide", {{"handle", "$point"}, {"segments", 4}}, "Cannot divide/measure that object."},
        {"divide", {{"handle", "$zero"}, {"segments", 4}}, "Cannot divide/measure that object."},
        {"divide", {{"handle", "$none"}, {"segments", 4}}, "no such object"},
        {"measure", {{"handle", "$line"}}, measure + "`length` (number) is required"},
        {"measure",
         {{"handle", "$line"}, {"length", "3"}},
         measure + "`length` (number) is required"},
        // ...and after it for measure.
        {"measure",
         {{"handle", "$point"}, {"length", 1}, {"block", "NOPE"}},
         "Cannot divide/measure that object."},
        {"measure",
         {{"handle", "$line"}, {"length", 0.001}},
         measure + "length must be positive (and not tiny)"},
        {"measure",
         {{"handle", "$line"}, {"length", 0}},
         measure + "length must be positive (and not tiny)"},
        {"measure",
         {{"handle", "$line"}, {"length", -2}},
         measure + "length must be positive (and not tiny)"},
        {"measure",
         {{"handle", "$line"}, {"length", 1}, {"block", "NOPE"}},
         "Block \"NOPE\" not found."},
    };
    for (const Case& c : cases) {
        Harness h;
        const std::string line = fx::add(h.session(), fx::line(0, 0, 100, 0)).hex();
        const std::string point =
            fx::add(h.session(), EntityKind{zendral_model::Point{{1, 1, 0}, 0}}).hex();
        const std::string zero = fx::add(h.session(), fx::line(3, 3, 3, 3)).hex();
        json args = c.args;
        // Rows without a handle stay without one, so that the error about a required handle can be
        // reached.
        if (args.contains("handle")) {
            const std::string name = args["handle"];
            // "$zero" stands for a line that starts and ends at (3,3) and so has no length to
            // divide. Any other name, here "$none", becomes FFFF, a handle that none of the three
            // fixture entities has.
            args["handle"] = name == "$line"    ? line
                             : name == "$point" ? point
                             : name == "$zero"  ? zero
                                                : "FFFF";
        }
        // Taken after the fixtures are in place, so the comparison after the run covers only what
        // the failing command did.
        const auto before = h.session().docs[0].drawing;
        auto r = h.session().execute(c.command, args);
        ASSERT_FALSE(r.ok()) << c.command << " " << args.dump();
        EXPECT_EQ(r.error().text(), c.error) << c.command << " " << args.dump();
        EXPECT_EQ(h.session().docs[0].drawing, before) << c.error;
        // The three are the line, the point and the line without length; no marker may have joined
        // them.
        EXPECT_EQ(fx::model(h.session()).size(), 3u) << c.error;
    }
}

// An aligned marker takes the direction of travel at its point. On the circle the four markers sit
// at 0, 90, 180 and 270 degrees and the tangent is a quarter turn ahead, which gives π/2, π, 3π/2
// and, after a full turn, 0 rather than 2π.
TEST(DivideJson, BlockMarkersTurnWithTheCurveWhenAligned) {
    struct Case {
        std::string what;
        EntityKind curve;
        json args;
        std::vector<double> rotations;
    };
    const std::vector<Case> cases = {
        {"up a vertical line", fx::line(0, 0, 0, 10), {{"segments", 2}}, {kPi / 2}},
        {"not aligned", fx::line(0, 0, 0, 10), {{"segments", 2}, {"align", false}}, {0}},
        // Downwards is 3π/2, normalised into [0, 2π).
        {"down a vertical line", fx::line(0, 10, 0, 0), {{"segments", 2}}, {3 * kPi / 2}},
        // Tangent to a circle run counter-clockwise.
        {"around a circle", fx::circle(0, 0, 1), {{"segments", 4}}, {kPi / 2, kPi, 3 * kPi / 2, 0}},
    };
    for (const Case& c : cases) {
        Harness h;
        // The block must be in the drawing before the run, or the command stops with the error
        // that it was not found.
        add_tick_block(h);
        json args = c.args;
        args["handle"] = fx::add(h.session(), c.curve).hex();
        args["block"] = "tick"; // found ignoring case
        auto r = h.session().execute("divide", args);
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().text();
        const auto model = fx::model(h.session());
        ASSERT_EQ(model.size(), c.rotations.size() + 1) << c.what;
        for (std::size_t i = 0; i < c.rotations.size(); ++i) {
            const auto* ins = model[i + 1].kind.get<zendral_model::Insert>();
            ASSERT_NE(ins, nullptr) << c.what;
            // The marker records the block's own spelling, not the lower-case one given in the
            // arguments.
            EXPECT_EQ(ins->block, "TICK") << c.what;
            EXPECT_NEAR(ins->rotation, c.rotations[i], 1e-12) << c.what << " marker " << i;
            EXPECT_EQ(ins->scale, (zendral_geom::Vec3{1, 1, 1})) << c.what;
        }
    }
}

// The line runs up from (0,0) to (0,10), so the single marker is at (0,5), turned by π/2. The
// offset (1,0) of the attribute from the base becomes (0,1) after that turn, which puts its text
// at (0,6), turned by the same angle.
TEST(DivideJson, BlockMarkerCarriesItsAttributesPlaced) {
    Harness h;
    add_tick_block(h);
    const Handle curve = fx::add(h.session(), fx::line(0, 0, 0, 10));
    auto r = h.session().execute("divide",
                                 {{"handle", curve.hex()}, {"segments", 2}, {"block", "TICK"}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    const auto model = fx::model(h.session());
    ASSERT_EQ(model.size(), 2u);
    const auto* ins = model[1].kind.get<zendral_model::Insert>();
    ASSERT_NE(ins, nullptr);
    EXPECT_NEAR(ins->insert.x, 0, 1e-12);
    EXPECT_NEAR(ins->insert.y, 5, 1e-12);
    // The constant attribute is not copied; NUM keeps its default, one unit
    // from the base along the block's x axis, which now points up.
    ASSERT_EQ(ins->attribs.size(), 1u);
    EXPECT_EQ(ins->attribs[0].tag, "NUM");
    EXPECT_EQ(ins->attribs[0].text.value, "7");
    EXPECT_NEAR(ins->attribs[0].text.insert.x, 0, 1e-12);
    EXPECT_NEAR(ins->attribs[0].text.insert.y, 6, 1e-12);
    EXPECT_NEAR(ins->attribs[0].text.rotation, kPi / 2, 1e-12);
}

// Five segments add four markers to the curve, five entities in all. A single undo must remove the
// four together and leave the curve, which was added before the command ran.
TEST(DivideJson, OneUndoStep) {
    Harness h;
    const Handle curve = fx::add(h.session(), fx::line(0, 0, 10, 0));
    ASSERT_TRUE(h.session().execute("divide", {{"handle", curve.hex()}, {"segments", 5}}).ok());
    EXPECT_EQ(fx::model(h.session()).size(), 5u);
    auto undone = h.session().undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Divide"));
    EXPECT_EQ(fx::model(h.session()).size(), 1u);
}

// --- The typed command ---

struct Typed : fx::Script {
    Handle curve;

    explicit Typed(EntityKind kind = fx::line(0, 0, 10, 0)) {
        // The curve goes in first so that markers() can cut it off the front. The block is stored
        // apart from model space and does not count among the entities there.
        curve = fx::add(h.session(), std::move(kind));
        add_tick_block(h);
        h.echoed();
    }
    // The markers in model space after the curve (and any fixtures).
    std::vector<zendral_model::Entity> markers(std::size_t fixtures = 1) const {
        auto all = fx::model(h.session());
        // `fixtures` is the number of entities ahead of the markers: 1 for the curve alone, 2
        // where a test adds a point as well. It must not exceed the size of the model, or the
        // range would run past its end.
        all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(fixtures));
        return all;
    }
};

// An entity that is neither a point nor an insert is left out, so the list gets shorter and the
// size check in expect_points fails.
std::vector<Vec2> positions(const std::vector<zendral_model::Entity>& markers) {
    std::vector<Vec2> out;
    for (const auto& e : markers) {
        if (const auto* p = e.kind.get<zendral_model::Point>()) out.push_back(p->p.xy());
        if (const auto* i = e.kind.get<zendral_model::Insert>()) out.push_back(i->insert.xy());
    }
    return out;
}

// Measure offers the pick point as a base because its length may be given as a distance from
// there. Divide asks for a count, which has no base. The short names div and me start the same
// commands.
TEST(DivideTyped, PromptsAlongTheWay) {
    struct Case {
        std::vector<std::string> lines;
        std::string prompt;
        std::optional<Vec2> base;
    };
    const std::vector<Case> cases = {
        {{"divide"}, "DIVIDE Select object to divide:", {}},
        {{"div", "4,0"}, "DIVIDE Enter the number of segments or [Block]:", {}},
        {{"divide", "4,0", "b"}, "DIVIDE Enter name of block to insert:", {}},
        {{"divide", "4,0", "b", "TICK"}, "DIVIDE Align block with object? [Yes/No] <Y>:", {}},
        // With a block chosen the count prompt offers no Block any more.
        {{"divide", "4,0", "b", "TICK", "n"}, "DIVIDE Enter the number of segments:", {}},
        {{"measure"}, "MEASURE Select object to measure:", {}},
        {{"me", "4,0"}, "MEASURE Specify length of segment or [Block]:", Vec2{4, 0}},
    };
    for (const Case& c : cases) {
        Typed t;
        t.type(c.lines);
        EXPECT_EQ(t.h.prompt(), c.prompt);
        // Needs a command that is still waiting, since the prompt is dereferenced; the rows
        // therefore stop short of the last answer.
        EXPECT_EQ(t.h.session().current_prompt()->base, c.base) << c.prompt;
    }
}

TEST(DivideTyped, RunsWithTheAnswers) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<Vec2> markers;
        std::optional<double> rotation; // block markers: the rotation of each
    };
    // The relative point @0,4 after a pick at (1,0) lies 4 away, so markers come at 4 and 8; the
    // next, at 12, is past the end. A pick at (9,0) starts the walk from x = 10. The block name is
    // found despite the blanks around it and its lower case. Along this horizontal line both
    // alignment answers give a rotation of 0, so the vertical line of the next test tells them
    // apart.
    const std::vector<Case> cases = {
        {{"divide", "4,0", "4"}, {{2.5, 0}, {5, 0}, {7.5, 0}}, {}},
        // The pick point decides where measuring starts.
        {{"measure", "9,0", "3"}, {{7, 0}, {4, 0}, {1, 0}}, {}},
        {{"measure", "1,0", "3"}, {{3, 0}, {6, 0}, {9, 0}}, {}},
        // A point gives its distance from the pick point.
        {{"measure", "1,0", "@0,4"}, {{4, 0}, {8, 0}}, {}},
        {{"divide", "4,0", "b", "TICK", "No", "2"}, {{5, 0}}, 0.0},
        {{"divide", "4,0", "b", " tick ", "", "2"}, {{5, 0}}, 0.0},
    };
    for (const Case& c : cases) {
        Typed t;
        t.type(c.lines);
        EXPECT_EQ(t.h.prompt(), "Command:") << c.lines.back();
        const auto markers = t.markers();
        expect_points(positions(markers), c.markers, c.lines.back());
        // Only block rows carry a rotation. The cast below is dereferenced unchecked and relies on
        // these markers being inserts.
        if (c.rotation) {
            for (const auto& m : markers)
                EXPECT_EQ(m.kind.get<zendral_model::Insert>()->rotation, *c.rotation);
        }
    }
}

TEST(DivideTyped, AlignmentAnswerTurnsBlockMarkers) {
    // Up a vertical line an aligned marker turns a quarter turn.
    const std::vector<std::pair<std::string, double>> cases = {
        {"yes", kPi / 2}, {"Y", kPi / 2}, {"", kPi / 2}, {"No", 0.0}, {"n", 0.0}};
    for (const auto& [answer, rotation] : cases) {
        Typed t(fx::line(0, 0, 0, 10));
        t.type({"divide", "0,3", "b", "TICK", answer, "2"});
        const auto markers = t.markers();
        ASSERT_EQ(markers.size(), 1u) << answer;
        const auto* ins = markers[0].kind.get<zendral_model::Insert>();
        ASSERT_NE(ins, nullptr) << answer;
        EXPECT_NEAR(ins->rotation, rotation, 1e-12) << answer;
        EXPECT_EQ(ins->insert, (zendral_geom::Vec3{0, 5, 0})) << answer;
    }
}

// A number is looked for before a whole one: abc gets "Requires a number", while 2.5 is a number
// and gets the message about integers. The last row differs from the others: the alignment
// question takes "maybe" and moves on to the count.
TEST(DivideTyped, RefusedAnswersAreAskedAgain) {
    struct Case {
        std::vector<std::string> lines;
        std::string message;
        std::string prompt;
    };
    // Both questions still offer Block, because no block has been chosen in the rows that come
    // back to them.
    const std::string count = "DIVIDE Enter the number of segments or [Block]:";
    const std::string length = "MEASURE Specify length of segment or [Block]:";
    const std::vector<Case> cases = {
        {{"divide", "50,50"}, "*Invalid selection*", "DIVIDE Select object to divide:"},
        {{"divide", "20,20"},
         "Cannot divide/measure that object.",
         "DIVIDE Select object to divide:"},
        {{"divide", "4,0", "2.5"}, "Requires an integer between 2 and 32767.", count},
        {{"divide", "4,0", "1"}, "Requires an integer between 2 and 32767.", count},
        {{"divide", "4,0", "32768"}, "Requires an integer between 2 and 32767.", count},
        {{"divide", "4,0", "abc"}, "Requires a number.", count},
        {{"measure", "4,0", "abc"}, "Requires a number.", length},
        // A run that fails is echoed and the question stays.
        {{"measure", "4,0", "0.0001"},
         "MEASURE: length must be positive (and not tiny)",
         length},
        {{"measure", "4,0", "-1"},
         "MEASURE: length must be positive (and not tiny)",
         length},
        {{"divide", "4,0", "b", "NOPE"},
         "Block \"NOPE\" not found.",
         "DIVIDE Enter name of block to insert:"},
        {{"divide", "4,0", "b", "TICK", "maybe"}, "", "DIVIDE Enter the number of segments:"},
    };
    for (const Case& c : cases) {
        Typed t;
        // Gives the pick at (20,20) something to hit that cannot be divided, whereas (50,50) hits
        // nothing. It follows the curve in the model, which is why markers(2) skips two entities
        // below.
        fx::add(t.h.session(), EntityKind{zendral_model::Point{{20, 20, 0}, 0}});
        t.type(c.lines);
        if (!c.message.empty()) {
            EXPECT_TRUE(t.echoed(c.message)) << c.message;
        }
        EXPECT_EQ(t.h.prompt(), c.prompt) << c.message;
        EXPECT_TRUE(t.markers(2).empty()) << c.message;
    }
}

// The object, the count, the length and the block name have no default, so an empty answer there
// ends the command and leaves no marker. The alignment question has the default Yes and therefore
// continues.
TEST(DivideTyped, EnterCancelsUntilTheBlockIsChosen) {
    for (const std::vector<std::string>& lines : {std::vector<std::string>{"divide", ""},
                                                  {"divide", "4,0", ""},
                                                  {"measure", "4,0", ""},
                                                  {"divide", "4,0", "b", ""}}) {
        Typed t;
        t.type(lines);
        EXPECT_TRUE(t.echoed("*Cancel*")) << lines.size();
        EXPECT_EQ(t.h.prompt(), "Command:");
        EXPECT_TRUE(t.markers().empty());
    }
    // At the alignment question Enter keeps the alignment and goes on.
    Typed t;
    t.type({"divide", "4,0", "b", "TICK", ""});
    EXPECT_EQ(t.h.prompt(), "DIVIDE Enter the number of segments:");
}

// Five segments on the open line make four markers, and one undo removes them all, however many
// lines were typed. markers() cuts one entity off the front, so the curve must still be in the
// model after the undo.
TEST(DivideTyped, WholeRunIsOneUndoStep) {
    Typed t;
    t.type({"divide", "4,0", "5"});
    EXPECT_EQ(t.markers().size(), 4u);
    auto undone = t.h.session().undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Divide"));
    EXPECT_TRUE(t.markers().empty());
}

} // namespace
} // namespace divide_test
