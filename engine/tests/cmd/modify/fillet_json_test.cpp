// FILLET and CHAMFER called with JSON: argument reading, defaults from the
// header, results, errors, and where the new pieces land.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/modify/fillet.hpp"

namespace {

using namespace zendral_engine::edit_test;
using json = nlohmann::json;
using zendral_engine::Session;

// Two lines meeting at the origin: a along +x, b along +y.
struct Corner : Sheet {
    Handle a = line({0, 0}, {10, 0});
    Handle b = line({0, 0}, {0, 10});

    json pair(json extra = json::object()) const {
        json args = {{"h1", a.hex()}, {"p1", {5, 0}}, {"h2", b.hex()}, {"p2", {0, 5}}};
        args.update(extra);
        return args;
    }
};

TEST(FilletJson, RadiusTrimAndPicks) {
    struct Case {
        const char* name;
        json extra;                       // added to the two-line call
        double filletrad;                 // FILLETRAD before the call
        std::optional<Vec2> a_end, b_end; // the new ends (none: unchanged)
        std::optional<Vec2> arc_center;   // none: the result is null
    };
    const Case cases[] = {
        {"radius given", {{"radius", 2}}, 5.0, Vec2{2, 0}, Vec2{0, 2}, Vec2{2, 2}},
        {"FILLETRAD without radius", json::object(), 1.0, Vec2{1, 0}, Vec2{0, 1}, Vec2{1, 1}},
        {"radius as text is ignored", {{"radius", "2"}}, 1.0, Vec2{1, 0}, Vec2{0, 1}, Vec2{1, 1}},
        {"radius 0", {{"radius", 0}}, 1.0, Vec2{0, 0}, Vec2{0, 0}, std::nullopt},
        {"negative radius", {{"radius", -1}}, 1.0, Vec2{0, 0}, Vec2{0, 0}, std::nullopt},
        {"trim false",
         {{"radius", 2}, {"trim", false}},
         0.0,
         std::nullopt,
         std::nullopt,
         Vec2{2, 2}},
        {"trim not a boolean",
         {{"radius", 2}, {"trim", 0}},
         0.0,
         Vec2{2, 0},
         Vec2{0, 2},
         Vec2{2, 2}},
        {"picks as text",
         {{"radius", 2}, {"p1", "5,0"}, {"p2", "0,5"}},
         0.0,
         Vec2{2, 0},
         Vec2{0, 2},
         Vec2{2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Corner t;
        t.set("FILLETRAD", HVal::Real{c.filletrad});
        auto r = t.s.execute("fillet", t.pair(c.extra));
        ASSERT_TRUE(r.ok()) << error_text(r);
        const json& out = r->get();
        ASSERT_TRUE(out.contains("arc"));
        EXPECT_EQ(out.size(), 1u);
        EXPECT_TRUE(near(t.ends(t.a).second, c.a_end.value_or(Vec2{10, 0})));
        EXPECT_TRUE(near(t.ends(t.b).second, c.b_end.value_or(Vec2{0, 10})));
        if (!c.arc_center) {
            EXPECT_TRUE(out["arc"].is_null());
            continue;
        }
        const auto h = Handle::parse_hex(out["arc"].get<std::string>());
        ASSERT_TRUE(h);
        EXPECT_EQ(out["arc"], h->hex()); // upper-case hex
        const auto* arc = t.kind<zendral_model::Arc>(*h);
        ASSERT_NE(arc, nullptr);
        EXPECT_TRUE(near(arc->center.xy(), *c.arc_center));
    }
}

TEST(FilletJson, WithoutPicksBothLinesAreTakenAtTheOrigin) {
    Sheet t;
    // Crossing at (5, 5): the origin lies on the low side of both.
    const Handle a = t.line({0, 5}, {10, 5});
    const Handle b = t.line({5, 0}, {5, 10});
    auto r = t.s.execute("fillet", {{"h1", a.value}, {"h2", b.value}, {"radius", 0}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_TRUE(near(t.ends(a).first, {0, 5}));
    EXPECT_TRUE(near(t.ends(a).second, {5, 5}));
    EXPECT_TRUE(near(t.ends(b).first, {5, 0}));
    EXPECT_TRUE(near(t.ends(b).second, {5, 5}));
}

TEST(ChamferJson, CutFromArgumentsOrHeader) {
    struct Case {
        const char* name;
        json extra;
        double chamfera, chamferb;
        Vec2 a_end, b_end;
    };
    const Case cases[] = {
        {"length and angle", {{"length", 2}, {"angle", 45}}, 0, 0, {2, 0}, {0, 2}},
        {"d1 alone is both", {{"d1", 3}}, 1, 5, {3, 0}, {0, 3}},
        {"d1 and d2", {{"d1", 3}, {"d2", 4}}, 1, 5, {3, 0}, {0, 4}},
        {"neither: CHAMFERA twice", json::object(), 1.5, 5, {1.5, 0}, {0, 1.5}},
        {"a text distance falls back", {{"d1", "3"}}, 1.5, 5, {1.5, 0}, {0, 1.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Corner t;
        t.set("CHAMFERA", HVal::Real{c.chamfera});
        t.set("CHAMFERB", HVal::Real{c.chamferb});
        t.set("CHAMMODE", HVal::Int{1}); // not consulted by the runner
        auto r = t.s.execute("chamfer", t.pair(c.extra));
        ASSERT_TRUE(r.ok()) << error_text(r);
        const json& out = r->get();
        EXPECT_EQ(out.size(), 1u);
        const auto h = Handle::parse_hex(out.at("line").get<std::string>());
        ASSERT_TRUE(h);
        const auto [j0, j1] = t.ends(*h);
        EXPECT_TRUE(near(j0, c.a_end, 1e-12));
        EXPECT_TRUE(near(j1, c.b_end, 1e-12));
        EXPECT_TRUE(near(t.ends(t.a).second, c.a_end, 1e-12));
        EXPECT_TRUE(near(t.ends(t.b).second, c.b_end, 1e-12));
    }

    Corner t;
    auto r = t.s.execute("chamfer", t.pair({{"d1", 0}}));
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_TRUE(r->get()["line"].is_null());
}

TEST(FilletJson, ArgumentErrors) {
    struct Case {
        const char* command;
        json args;
        const char* error;
    };
    const std::string together =
        "invalid parameters for `chamfer`: `length` (>= 0) and `angle` (degrees, 0 to 180) go "
        "together";
    const Case cases[] = {
        {"fillet", json::object(), "invalid parameters for `fillet`: `h1` is required"},
        {"fillet", json::array({1, 2}), "invalid parameters for `fillet`: `h1` is required"},
        {"fillet",
         {{"h1", "zz"}, {"h2", "1"}},
         "invalid parameters for `fillet`: `h1` is required"},
        {"fillet", {{"h1", "1"}}, "invalid parameters for `fillet`: `h2` is required"},
        {"fillet", {{"h1", "1"}, {"h2", -2}}, "invalid parameters for `fillet`: `h2` is required"},
        {"fillet",
         {{"polyline", true}},
         "invalid parameters for `fillet`: `handle` (polyline) is required"},
        // A polyline flag that is not true selects the two-object form.
        {"fillet",
         {{"polyline", "yes"}, {"handle", "1"}},
         "invalid parameters for `fillet`: `h1` is required"},
        {"fillet", {{"h1", "1"}, {"h2", "FFFF"}}, "no such object"},
        {"chamfer", {{"length", 2}}, together.c_str()},
        {"chamfer", {{"angle", 30}}, together.c_str()},
        {"chamfer", {{"length", 2}, {"angle", 180}}, together.c_str()},
        {"chamfer", {{"length", 2}, {"angle", -1}}, together.c_str()},
        {"chamfer", {{"length", -2}, {"angle", 30}}, together.c_str()},
        {"chamfer", json::object(), "invalid parameters for `chamfer`: `h1` is required"},
        {"chamfer",
         {{"polyline", true}, {"d1", 1}},
         "invalid parameters for `chamfer`: `handle` (polyline) is required"},
        {"chamfer", {{"h1", "1"}, {"h2", "2"}}, "no such object"},
        {"chamfer",
         {{"h1", "1"}, {"h2", "2"}, {"d1", -1}},
         "invalid parameters for `chamfer`: chamfer distances must be >= 0"},
        {"chamfer",
         {{"h1", "1"}, {"h2", "2"}, {"d1", 1}, {"d2", -0.5}},
         "invalid parameters for `chamfer`: chamfer distances must be >= 0"},
    };
    for (const Case& c : cases) {
        Sheet t;
        const auto before = t.s.docs[t.s.current].drawing;
        auto r = t.s.execute(c.command, c.args);
        EXPECT_EQ(error_text(r), c.error) << c.command << " " << c.args.dump();
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    }

    Session empty = Session::empty();
    auto r = zendral_engine::cmd::modify::run_fillet(empty, {{"h1", 1}, {"h2", 2}});
    EXPECT_EQ(error_text(r), "no active document");
    r = zendral_engine::cmd::modify::run_chamfer(empty, {{"h1", 1}, {"h2", 2}});
    EXPECT_EQ(error_text(r), "no active document");
    r = zendral_engine::cmd::modify::run_chamfer(empty, json::object());
    EXPECT_EQ(error_text(r), "no active document");
}

TEST(FilletJson, PairsThatAreNotTwoLines) {
    Sheet t;
    const Handle line = t.line({0, 0}, {10, 0});
    const Handle arc = t.add(EntityKind{zendral_model::Arc{{0, 5, 0}, 5, 0, 3.14}});
    auto r = t.s.execute("chamfer", {{"h1", line.hex()}, {"h2", arc.hex()}});
    EXPECT_EQ(error_text(r),
              "CHAMFER works on lines (and polylines with the Polyline option); it cannot chamfer "
              "arcs, circles, ellipses or splines.");

    // The Polyline form with FILLETRAD and CHAMFERA at 0 treats no corner.
    zendral_model::LwPolyline pl;
    for (Vec2 p : {Vec2{0, 0}, Vec2{5, 0}, Vec2{5, 5}})
        pl.vertices.push_back(zendral_geom::PolyVertex::make(p));
    const Handle poly = t.add(EntityKind{pl});
    const auto before = t.s.docs[t.s.current].drawing;
    for (const char* cmd : {"fillet", "chamfer"}) {
        r = t.s.execute(cmd, {{"handle", poly.hex()}, {"polyline", true}});
        ASSERT_TRUE(r.ok()) << error_text(r);
        EXPECT_EQ(r->get(), json({{cmd == std::string("fillet") ? "filleted" : "chamfered", 0}}));
        r = t.s.execute(cmd, {{"h1", "FFFF"}, {"polyline", true}});
        EXPECT_EQ(error_text(r), "no such object");
    }
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
}

TEST(FilletJson, TheNewPieceGoesToTheCurrentSpace) {
    Sheet t;
    const Space paper = Space::paper("Layout1");
    const Handle a = t.line({0, 0}, {10, 0}, paper);
    const Handle b = t.line({0, 0}, {0, 10}, paper);
    const Handle c = t.line({20, 0}, {30, 0}, paper);
    const Handle d = t.line({20, 0}, {20, 10}, paper);
    ASSERT_TRUE(t.s.space().is_model());

    auto arc = t.s.execute(
        "fillet",
        {{"h1", a.hex()}, {"p1", {5, 0}}, {"h2", b.hex()}, {"p2", {0, 5}}, {"radius", 1}});
    ASSERT_TRUE(arc.ok()) << error_text(arc);
    auto line = t.s.execute(
        "chamfer", {{"h1", c.hex()}, {"p1", {25, 0}}, {"h2", d.hex()}, {"p2", {20, 5}}, {"d1", 1}});
    ASSERT_TRUE(line.ok()) << error_text(line);
    EXPECT_EQ(t.count(Space::model()), 2u);
    EXPECT_EQ(t.count(paper), 4u);
    for (const auto& r : {arc, line}) {
        const auto h = Handle::parse_hex(r->get().begin()->get<std::string>());
        ASSERT_TRUE(h);
        EXPECT_EQ(t.drawing().space_of(*h), Space::model());
    }
}

TEST(FilletJson, OneCallIsOneUndoStep) {
    Corner t;
    ASSERT_TRUE(t.s.execute("fillet", t.pair({{"radius", 2}})).ok());
    auto undone = t.s.undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Fillet"));
    EXPECT_TRUE(near(t.ends(t.a).second, {10, 0}));
    EXPECT_EQ(t.count(), 2u);
}

} // namespace
