// ARRAYPATH: copies along every kind of path by count and by spacing, with
// and without alignment, the refusals with their messages, the typed
// dialogue (objects, path, count) and the hand-over constructor, and the
// copies saved, read back and audited.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../dxf_round_trip.hpp"
#include "../../fillet_offset_fixture.hpp"
#include "cmd/arrays/arraypath.hpp"
#include "zendral_engine/cmd/draw/chain.hpp"
#include "zendral_geom/spline.hpp"

namespace {

using namespace zendral_engine::edit_test;
using json = nlohmann::json;
using zendral_engine::Input;
using zendral_model::LwPolyline;

constexpr double kApathPi = std::numbers::pi;

EntityKind apath_polyline(std::vector<Vec2> points, bool closed) {
    LwPolyline pl;
    for (Vec2 p : points) pl.vertices.push_back(zendral_geom::PolyVertex::make(p));
    pl.closed = closed;
    return EntityKind{pl};
}

EntityKind apath_spline() {
    return EntityKind{zendral_model::Boxed<zendral_geom::Spline>(zendral_geom::Spline::from_control(
        {{0, 0}, {30, 40}, {60, -40}, {90, 0}}, 3))};
}

// A sheet with one short upright line at the path's start, the object that
// is copied in each case.
struct ApathSheet : Sheet {
    Handle object(Vec2 at, Vec2 along = {0, 2}) { return line(at, at + along); }
    json run(const json& args) {
        auto r = s.execute("arraypath", args);
        if (!r.ok()) return json{{"error", error_text(r)}};
        return r->get();
    }
    // The copies' lines as (start, end), in the order of the result.
    std::vector<std::pair<Vec2, Vec2>> lines(const json& result) {
        std::vector<std::pair<Vec2, Vec2>> out;
        for (const json& h : result.at("handles"))
            out.push_back(ends(*Handle::parse_hex(h.get<std::string>())));
        return out;
    }
};

TEST(ArrayPathRun, CountsAndSpacingsPlaceItemsAlongALine) {
    struct Case {
        const char* what;
        json extra;
        std::vector<double> at; // the copies' distances along the line
    };
    const Case cases[] = {
        {"the default six items take both ends", json::object(), {20, 40, 60, 80, 100}},
        {"a count shares the length", {{"count", 3}}, {50, 100}},
        {"a spacing stops at the last multiple", {{"spacing", 30}}, {30, 60, 90}},
        {"a spacing wins over a count", {{"count", 3}, {"spacing", 40}}, {40, 80}},
        {"a spacing of 0 leaves the count", {{"count", 5}, {"spacing", 0}}, {25, 50, 75, 100}},
        {"a negative spacing leaves the count", {{"count", 2}, {"spacing", -10}}, {100}},
        {"a fractional count is ignored", {{"count", 2.5}}, {20, 40, 60, 80, 100}},
        {"a negative count is ignored", {{"count", -3}}, {20, 40, 60, 80, 100}},
        {"one item copies nothing", {{"count", 1}}, {}},
        {"no items count as one", {{"count", 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ApathSheet t;
        const Handle a = t.object({0, 0});
        const Handle path = t.line({0, 0}, {100, 0});
        json args = c.extra;
        args["handles"] = {a.hex()};
        args["path"] = path.hex();
        const json r = t.run(args);
        ASSERT_TRUE(r.contains("handles")) << r.dump();
        const auto made = t.lines(r);
        ASSERT_EQ(made.size(), c.at.size());
        for (std::size_t i = 0; i < made.size(); ++i) {
            EXPECT_TRUE(near(made[i].first, {c.at[i], 0}));
            EXPECT_TRUE(near(made[i].second, {c.at[i], 2}));
        }
        EXPECT_EQ(t.count(), 2 + c.at.size());
    }
}

TEST(ArrayPathRun, EveryPathKindCarriesTheCopies) {
    const double r120 = 120.0 / (2.0 * kApathPi);
    struct Case {
        const char* what;
        EntityKind path;
        Vec2 start;        // the path's start, where the object stands
        json extra;
        std::size_t copies;
        bool closed;       // no copy on the start point
    };
    const Case cases[] = {
        {"circle of circumference 120", EntityKind{zendral_model::Circle{{0, 0, 0}, r120}},
         {r120, 0}, json::object(), 5, true},
        {"arc", EntityKind{zendral_model::Arc{{0, 0, 0}, 10, 0, kApathPi}}, {10, 0},
         {{"count", 4}}, 3, false},
        {"open polyline", apath_polyline({{0, 0}, {10, 0}, {10, 10}}, false), {0, 0},
         {{"count", 5}}, 4, false},
        {"closed polyline", apath_polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true), {0, 0},
         {{"count", 8}}, 7, true},
        {"full ellipse", EntityKind{zendral_model::Ellipse{{0, 0, 0}, {20, 0, 0}, 0.5, 0,
                                                           2 * kApathPi}},
         {20, 0}, json::object(), 5, true},
        {"spline", apath_spline(), {0, 0}, {{"count", 7}}, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ApathSheet t;
        const Handle a = t.object(c.start);
        const Handle path = t.add(c.path);
        json args = c.extra;
        args["handles"] = {a.hex()};
        args["path"] = path.hex();
        args["align"] = false;
        const json r = t.run(args);
        ASSERT_TRUE(r.contains("handles")) << r.dump();
        const auto made = t.lines(r);
        ASSERT_EQ(made.size(), c.copies);
        const auto chain = zendral_engine::cmd::curves::Chain::of(c.path);
        ASSERT_TRUE(chain);
        const double step = chain->len() / static_cast<double>(c.closed ? c.copies + 1 : c.copies);
        for (std::size_t i = 0; i < made.size(); ++i) {
            // Each copy's foot sits on the path at its share of the length,
            // the object's shape kept (no alignment).
            const auto expected = chain->at_length(static_cast<double>(i + 1) * step);
            ASSERT_TRUE(expected);
            EXPECT_TRUE(near(made[i].first, expected->first, 1e-9));
            EXPECT_TRUE(near(made[i].second - made[i].first, {0, 2}, 1e-9));
            // On the curve itself, within the flattening of ellipses and splines.
            EXPECT_LT(zendral_engine::cmd::curves::kind_distance(c.path, made[i].first), 0.02);
        }
        if (c.closed) EXPECT_FALSE(near(made.back().first, c.start, 1e-6));
        else EXPECT_TRUE(near(made.back().first, *chain->end(), 1e-9));
    }
}

TEST(ArrayPathRun, AlignmentTurnsCopiesWithThePath) {
    // A radial stub at the start of a quarter arc about the origin: aligned,
    // each copy stays radial; not aligned, each copy keeps pointing along +X.
    for (bool align : {true, false}) {
        SCOPED_TRACE(align ? "aligned" : "not aligned");
        ApathSheet t;
        const Handle a = t.object({10, 0}, {2, 0});
        const Handle path = t.add(EntityKind{zendral_model::Arc{{0, 0, 0}, 10, 0, kApathPi / 2}});
        const json r = t.run({{"handles", {a.hex()}}, {"path", path.hex()}, {"count", 3},
                              {"align", align}});
        const auto made = t.lines(r);
        ASSERT_EQ(made.size(), 2u);
        const double h = 10 * std::sqrt(0.5);
        EXPECT_TRUE(near(made[0].first, {h, h}));
        EXPECT_TRUE(near(made[1].first, {0, 10}));
        if (align) {
            EXPECT_TRUE(near(made[0].second, {h + std::sqrt(2.0), h + std::sqrt(2.0)}));
            EXPECT_TRUE(near(made[1].second, {0, 12}));
        } else {
            EXPECT_TRUE(near(made[0].second, {h + 2, h}));
            EXPECT_TRUE(near(made[1].second, {2, 10}));
        }
    }
    // A straight path turns nothing, whichever way it runs.
    ApathSheet t;
    const Handle a = t.object({0, 0});
    const Handle path = t.line({0, 0}, {-30, -40});
    const auto made = t.lines(t.run({{"handles", {a.hex()}}, {"path", path.hex()}, {"count", 2}}));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(near(made[0].first, {-30, -40}));
    EXPECT_TRUE(near(made[0].second, {-30, -38}));
}

TEST(ArrayPathRun, ASpacingThatFitsAClosedPathExactlyLandsOnTheStart) {
    ApathSheet t;
    const Handle a = t.object({0, 0});
    const Handle path = t.add(apath_polyline({{0, 0}, {25, 0}, {25, 25}, {0, 25}}, true));
    const auto made = t.lines(t.run(
        {{"handles", {a.hex()}}, {"path", path.hex()}, {"spacing", 25}, {"align", false}}));
    ASSERT_EQ(made.size(), 4u);
    EXPECT_TRUE(near(made[0].first, {25, 0}));
    EXPECT_TRUE(near(made[1].first, {25, 25}));
    EXPECT_TRUE(near(made[2].first, {0, 25}));
    EXPECT_TRUE(near(made[3].first, {0, 0}));
}

TEST(ArrayPathRun, RefusalsNameTheirCauseAndChangeNothing) {
    ApathSheet t;
    const Handle a = t.object({0, 0});
    const Handle b = t.object({5, 0});
    const Handle c = t.object({9, 0});
    const Handle path = t.line({0, 0}, {100, 0});
    const Handle dot = t.add(EntityKind{zendral_model::Point{{3, 3, 0}, 0}});
    const Handle tiny = t.line({50, 50}, {50 + 1e-13, 50});
    struct Case {
        json args;
        std::string error;
    };
    const Case cases[] = {
        {{{"handles", {a.hex()}}}, "invalid parameters for `arraypath`: `path` (handle) is required"},
        {{{"handles", {a.hex()}}, {"path", 2.5}},
         "invalid parameters for `arraypath`: `path` (handle) is required"},
        {{{"handles", {a.hex()}}, {"path", "FFFFF"}}, "no such object"},
        {{{"handles", {a.hex()}}, {"path", dot.hex()}},
         "Select a line, arc, circle, polyline, ellipse or spline as the path."},
        {{{"handles", {a.hex()}}, {"path", tiny.hex()}}, "The path has no length."},
        {{{"handles", {path.hex()}}, {"path", path.hex()}}, "Select objects to array."},
        {{{"handles", {a.hex(), b.hex(), c.hex()}}, {"path", path.hex()}},
         "The array would create 18 objects; the limit is 17 (MAXARRAY). Use fewer items or "
         "select fewer objects."},
        // A spacing far below the length saturates the count.
        {{{"handles", {a.hex(), b.hex()}}, {"path", path.hex()}, {"spacing", 1e-300}},
         "The array would create 18446744073709551615 objects; the limit is 17 (MAXARRAY). Use "
         "fewer items or select fewer objects."},
    };
    t.s.settings.maxarray = 17;
    const auto before = t.s.docs[t.s.current].drawing;
    for (const Case& k : cases) {
        EXPECT_EQ(t.run(k.args), json({{"error", k.error}})) << k.args.dump();
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    }
    // Integer handles are taken too; the path among the objects is left out.
    t.s.settings.maxarray = 100000;
    const json r = t.run({{"handles", {a.hex(), path.hex()}},
                          {"path", static_cast<std::uint64_t>(path.value)},
                          {"count", 2}});
    ASSERT_EQ(r.at("handles").size(), 1u) << r.dump();
    EXPECT_TRUE(near(t.lines(r)[0].first, {100, 0}));
}

// The typed dialogue on an object at the start of a line of length 60.
struct ApathTyped : ApathSheet {
    Handle a, path, dot;
    ApathTyped() {
        a = object({0, 0});
        path = line({0, 10}, {60, 10});
        dot = add(EntityKind{zendral_model::Point{{30, 30, 0}, 0}});
        (void)h.echoed();
    }
    void click(Vec2 p) { ASSERT_TRUE(h.click(p).ok()); }
    void select_object() {
        type({"arraypath"});
        EXPECT_EQ(h.prompt(), "ARRAYPATH Select objects:");
        click({0, 1});
        type({""});
        EXPECT_EQ(h.prompt(), "ARRAYPATH Select path curve:");
    }
};

constexpr const char* kApathCountPrompt = "ARRAYPATH Enter number of items along path <6>:";

TEST(ArrayPathTyped, ObjectsPathAndCountMakeTheCopiesAndSelectThem) {
    ApathTyped t;
    t.select_object();
    t.click({50, 50});
    EXPECT_TRUE(t.said("*Invalid selection*"));
    t.click({30, 30});
    EXPECT_TRUE(t.said("Select a curve as the path."));
    EXPECT_EQ(t.h.prompt(), "ARRAYPATH Select path curve:");
    t.click({30, 10});
    EXPECT_EQ(t.h.prompt(), kApathCountPrompt);
    for (const char* refused : {"0", "abc", "-2"}) {
        t.type({refused});
        EXPECT_TRUE(t.said("Requires a count of 1 or more.")) << refused;
        EXPECT_EQ(t.h.prompt(), kApathCountPrompt);
    }
    const std::size_t steps = t.s.docs[t.s.current].undo.size();
    t.type({"7.9"});
    EXPECT_TRUE(t.said("Type = Path  Associative = No (7 items)"));
    EXPECT_EQ(t.h.prompt(), "Command:");
    const std::vector<Handle> made = t.s.selection();
    ASSERT_EQ(made.size(), 6u);
    for (std::size_t i = 0; i < made.size(); ++i)
        EXPECT_TRUE(near(t.ends(made[i]).first, {10.0 * static_cast<double>(i + 1), 0}));
    // One undo step takes every copy back.
    EXPECT_EQ(t.s.docs[t.s.current].undo.size(), steps + 1);
    ASSERT_TRUE(t.s.undo().ok());
    EXPECT_EQ(t.count(), 3u);
}

TEST(ArrayPathTyped, EnterTakesSixItemsAndTheLimitKeepsTheCountPrompt) {
    ApathTyped t;
    t.s.settings.maxarray = 5;
    t.select_object();
    t.click({30, 10});
    t.type({""});
    EXPECT_TRUE(t.said("The array would create 6 objects; the limit is 5 (MAXARRAY). Use fewer "
                       "items or select fewer objects."));
    EXPECT_EQ(t.h.prompt(), kApathCountPrompt);
    EXPECT_EQ(t.count(), 3u);
    t.s.settings.maxarray = 6;
    t.type({""});
    EXPECT_TRUE(t.said("Type = Path  Associative = No (6 items)"));
    EXPECT_EQ(t.count(), 8u);
}

TEST(ArrayPathTyped, EnterAtThePathOrAnEmptySelectionCancels) {
    ApathTyped t;
    t.select_object();
    t.type({""});
    EXPECT_TRUE(t.said("*Cancel*"));
    EXPECT_EQ(t.h.prompt(), "Command:");
    t.type({"arraypath", ""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.count(), 3u);
}

TEST(ArrayPathTyped, APickFirstSelectionAndTheHandOverStartAtThePath) {
    ApathTyped t;
    t.s.set_selection({t.a});
    t.type({"arraypath"});
    EXPECT_EQ(t.h.prompt(), "ARRAYPATH Select path curve:");
    t.h.escape();

    auto m = zendral_engine::cmd::array::PathArrayM::with_objects({t.a});
    EXPECT_EQ(m->name(), "ARRAYPATH");
    EXPECT_EQ(m->prompt(t.s).display(), "Select path curve:");
    ASSERT_TRUE(m->input(t.s, Input{Input::Point{{30, 10}}}).ok());
    EXPECT_EQ(m->prompt(t.s).display(), "Enter number of items along path <6>:");
    auto done = m->input(t.s, Input{Input::Text{"3"}});
    ASSERT_TRUE(done.ok());
    EXPECT_EQ(*done, zendral_engine::Step::Done);
    ASSERT_EQ(t.s.selection().size(), 2u);
    EXPECT_TRUE(near(t.ends(t.s.selection()[1]).first, {60, 0}));
}

TEST(ArrayPathDxf, CopiesAlongASplineAreReadBackAndAuditedClean) {
    ApathSheet t;
    const Handle a = t.object({0, 0});
    const Handle path = t.add(apath_spline());
    const Handle b = t.add(EntityKind{zendral_model::Circle{{0, 0, 0}, 1.5}});
    const json r =
        t.run({{"handles", {a.hex(), b.hex()}}, {"path", path.hex()}, {"count", 9}});
    ASSERT_EQ(r.at("handles").size(), 16u) << r.dump();
    // Our reader gives back every copy where it was made.
    std::vector<std::pair<Vec2, Vec2>> lines;
    std::vector<Vec2> centres;
    for (const zendral_model::EntityPtr& e : t.drawing().model) {
        if (const auto* l = e->kind.get<zendral_model::Line>()) lines.push_back({l->a.xy(), l->b.xy()});
        if (const auto* c = e->kind.get<zendral_model::Circle>()) centres.push_back(c->center.xy());
    }
    ASSERT_EQ(lines.size(), 9u);
    ASSERT_EQ(centres.size(), 9u);
    zendral_engine::test::expect_saves_read_back(
        t.drawing(), "arraypath", {zendral_dxf::Version::R2000, zendral_dxf::Version::R2018},
        [&](const zendral_model::Drawing& back) {
            std::size_t li = 0, ci = 0, splines = 0;
            for (const zendral_model::EntityPtr& e : back.model) {
                if (const auto* l = e->kind.get<zendral_model::Line>()) {
                    ASSERT_LT(li, lines.size());
                    EXPECT_TRUE(near(l->a.xy(), lines[li].first));
                    EXPECT_TRUE(near(l->b.xy(), lines[li].second));
                    ++li;
                } else if (const auto* c = e->kind.get<zendral_model::Circle>()) {
                    ASSERT_LT(ci, centres.size());
                    EXPECT_TRUE(near(c->center.xy(), centres[ci]));
                    ++ci;
                } else if (e->kind.get<zendral_geom::Spline>()) {
                    ++splines;
                }
            }
            EXPECT_EQ(li, lines.size());
            EXPECT_EQ(ci, centres.size());
            EXPECT_EQ(splines, 1u);
        });
}

} // namespace
