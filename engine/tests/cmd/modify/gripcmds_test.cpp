// The grip commands run with JSON arguments through the session: stretching a
// grip with the coincident grips of the other targets, moving, rotating,
// scaling and mirroring about a grip, several grips at once, the grip
// actions, their errors, locked layers, copies, limits and failed writes.
#include "cmd/modify/gripcmds.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../near.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using nlohmann::json;
using zendral_engine::GripRef;
using zendral_engine::Session;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;
namespace m = zendral_model;
namespace gc = zendral_engine::cmd::gripcmds;
using Handles = std::vector<Handle>;

// Line ends in the XY plane. The order matters: the tests compare a with a and b with b, so a
// reversed line is not equal.
struct Seg {
    Vec2 a, b;
};

using zendral_engine::test::near;

EntityKind seg_line(Seg s) {
    return EntityKind{m::Line{{s.a.x, s.a.y, 0}, {s.b.x, s.b.y, 0}}};
}

// A drawing whose entities are added straight to their space.
struct Fixture {
    zendral_engine::testing::Harness h;
    // Refers to the session inside the harness, so h has to be declared, and thereby constructed,
    // before it.
    Session& s = h.session();

    // Changes made through this go straight to the current drawing and not through execute(),
    // which lets a test prepare locked layers or odd handle counters without running a command.
    m::Drawing& edit() { return make_mut(s.docs[s.current].drawing); }
    const m::Drawing& drawing() const { return *s.docs[s.current].drawing; }

    Handle add(EntityKind kind, std::string layer = "0", Space space = Space::model()) {
        m::Common c;
        c.layer = std::move(layer);
        auto added = edit().add(space, c, std::move(kind));
        EXPECT_TRUE(added);
        return *added;
    }
    Handle add(Seg seg, std::string layer = "0", Space space = Space::model()) {
        return add(seg_line(seg), std::move(layer), std::move(space));
    }
    void lock(const std::string& layer) {
        // The layer is created first if need be, so that there is one to lock on the next line.
        edit().ensure_layer(layer);
        edit().layer_mut(layer)->locked = true;
    }
    const EntityKind& kind(Handle h) const { return (*drawing().entity(h))->kind; }
    Seg seg(Handle h) const {
        const EntityKind k = kind(h);
        // The entity has to be a line: get() gives a pointer that is used without a check. Z is
        // dropped.
        const auto* l = k.get<m::Line>();
        return {{l->a.x, l->a.y}, {l->b.x, l->b.y}};
    }
    bool is(Handle h, Seg want) const {
        const Seg got = seg(h);
        return near(got.a, want.a) && near(got.b, want.b);
    }
    // For calls expected to work. A failure is recorded with the command, its arguments and the
    // error text, and a null JSON value comes back, on which a later at() throws.
    json run(const char* name, const json& args) {
        auto r = s.execute(name, args);
        EXPECT_TRUE(r.ok()) << name << " " << args.dump() << ": "
                            << (r.ok() ? "" : r.error().text());
        return r.ok() ? r->get() : json();
    }
    // For calls expected to fail. An unexpected success comes back as text starting with "no
    // error:", so the comparison fails and shows the result.
    std::string fails(const char* name, const json& args) {
        auto r = s.execute(name, args);
        return r.ok() ? "no error: " + r->get().dump() : r.error().text();
    }
};

json hexes(const Handles& hs) {
    // Starting from an explicit array makes an empty list compare as [] and not as null.
    json out = json::array();
    for (Handle h : hs) out.push_back(h.hex());
    return out;
}

// --- one grip ---------------------------------------------------------------------

TEST(GripCommands, StretchOrMoveAboutOneGrip) {
    struct Case {
        const char* name;
        const char* command;
        json args; // "handle" added
        Seg expected;
        bool stretched; // {handle, handles} rather than {handles}
    };
    const Seg source{{0, 0}, {10, 0}};
    // A line has grip 0 at its start, 1 in the middle and 2 at its end. A move shifts both ends by
    // the way from the grip or base to the target: from base (1, 1) to (2, 3) is (1, 2), so (10,
    // 0) lands on (11, 2). The mode counts only as the whole word, in any case; "moved" leaves it
    // a stretch. A point may also be written as the string "1,1".
    const std::vector<Case> cases = {
        {"stretch", "grip.stretch", {{"index", 2}, {"to", {10, 5}}}, {{0, 0}, {10, 5}}, true},
        {"move with an index stretches",
         "grip.move",
         {{"index", 2}, {"to", {10, 5}}},
         {{0, 0}, {10, 5}},
         true},
        {"mode move in capitals",
         "grip.move",
         {{"index", 2}, {"to", {10, 5}}, {"mode", "MOVE"}},
         {{0, 5}, {10, 5}},
         false},
        {"mode moves about the grip",
         "grip.move",
         {{"index", 0}, {"to", "1,1"}, {"mode", "Move"}},
         {{1, 1}, {11, 1}},
         false},
        {"a longer mode is no move",
         "grip.move",
         {{"index", 2}, {"to", {10, 5}}, {"mode", "moved"}},
         {{0, 0}, {10, 5}},
         true},
        {"base without index moves",
         "grip.move",
         {{"base", {1, 1}}, {"to", {2, 3}}},
         {{1, 2}, {11, 2}},
         false},
        {"middle grip moves the line",
         "grip.stretch",
         {{"index", 1}, {"to", {5, -1}}},
         {{0, -1}, {10, -1}},
         true},
    };
    for (const Case& c : cases) {
        Fixture f;
        const Handle h = f.add(source);
        json args = c.args;
        args["handle"] = h.hex();
        const json result = f.run(c.command, args);
        EXPECT_TRUE(f.is(h, c.expected)) << c.name;
        // The shape of the result tells which path ran: a stretch names its primary under "handle"
        // as well, a plain move gives the list alone.
        const json expected = c.stretched ? json{{"handle", h.hex()}, {"handles", {h.hex()}}}
                                          : json{{"handles", {h.hex()}}};
        EXPECT_EQ(result, expected) << c.name;
    }
}

TEST(GripCommands, CoincidentGripsOfTheOtherTargetsFollow) {
    Fixture f;
    const Handle a = f.add(Seg{{0, 0}, {10, 0}});
    const Handle b = f.add(Seg{{10, 0}, {10, 10}});
    // Within (|P| + 1) · 1e-9 of the grip at (10, 0): 11e-9.
    const Handle close = f.add(Seg{{10 + 8e-9, 0}, {20, 0}});
    // 2e-8 from the grip, beyond the tolerance of 1.1e-8, so this line has to stay behind.
    const Handle apart = f.add(Seg{{10 + 2e-8, 0}, {20, 5}});
    // b is selected and shares the point (10, 0). The first call must still leave it alone,
    // because an explicit handle takes the place of the selection.
    f.s.set_selection({a, b});

    // `handle` alone: the target list is that one line.
    EXPECT_EQ(f.run("grip.stretch", {{"handle", a.hex()}, {"index", 2}, {"to", {10, 5}}}),
              (json{{"handle", a.hex()}, {"handles", {a.hex()}}}));
    EXPECT_TRUE(f.is(b, {{10, 0}, {10, 10}}));
    // Puts a back so that the next stretch starts from the same shared point.
    ASSERT_TRUE(f.s.undo().ok());

    // `handles`: the first is the primary; the others follow when they share
    // the point, whatever grip of theirs it is.
    const json both = f.run(
        "grip.stretch", {{"handles", hexes({a, b, close, apart})}, {"index", 2}, {"to", {10, 5}}});
    // The list holds the entities that were changed, in the order of the targets; the line out of
    // tolerance is missing from it.
    EXPECT_EQ(both, (json{{"handle", a.hex()}, {"handles", hexes({a, b, close})}}));
    EXPECT_TRUE(f.is(a, {{0, 0}, {10, 5}}));
    EXPECT_TRUE(f.is(b, {{10, 5}, {10, 10}}));
    EXPECT_TRUE(f.is(close, {{10, 5}, {20, 0}}));
    EXPECT_TRUE(f.is(apart, {{10 + 2e-8, 0}, {20, 5}}));
    ASSERT_TRUE(f.s.undo().ok());

    // Neither: the selection stands for `handles`.
    f.s.set_selection({a, b});
    // Grip 0 of a is at (0, 0), where b has no grip, so b is not changed although it is selected.
    EXPECT_EQ(f.run("grip.stretch", {{"index", 0}, {"to", {10, 5}}}),
              (json{{"handle", a.hex()}, {"handles", {a.hex()}}}));
    EXPECT_TRUE(f.is(a, {{10, 5}, {10, 0}}));
    // Grip 2 of a is still at (10, 0), where b starts, so this time both are stretched.
    EXPECT_EQ(f.run("grip.stretch", {{"index", 2}, {"to", {10, 7}}}),
              (json{{"handle", a.hex()}, {"handles", hexes({a, b})}}));
}

TEST(GripCommands, TheCoincidenceToleranceGrowsWithTheCoordinates) {
    Fixture f;
    // At x = 1e6 the tolerance is about 1e-3.
    const Handle a = f.add(Seg{{0, 0}, {1e6, 0}});
    // (1e6 + 1) · 1e-9 is about 0.001. The start of b is 0.0005 off and follows; the start of c is
    // 0.002 off and doesn't.
    const Handle b = f.add(Seg{{1e6 + 5e-4, 0}, {1e6, 10}});
    const Handle c = f.add(Seg{{1e6 + 2e-3, 0}, {1e6, -10}});
    const json r =
        f.run("grip.stretch", {{"handles", hexes({a, b, c})}, {"index", 2}, {"to", {1e6, 1}}});
    EXPECT_EQ(r.at("handles"), hexes({a, b}));
    EXPECT_TRUE(f.is(b, {{1e6, 1}, {1e6, 10}}));
}

TEST(GripCommands, LockedLayersStopTheStretch) {
    Fixture f;
    f.lock("Locked");
    const Handle a = f.add(Seg{{0, 0}, {10, 0}});
    const Handle b = f.add(Seg{{10, 0}, {10, 10}}, "Locked");
    // A locked entity that merely shares the point is left out without an error, and the primary
    // is still stretched.
    EXPECT_EQ(f.run("grip.stretch", {{"handles", hexes({a, b})}, {"index", 2}, {"to", {10, 5}}}),
              (json{{"handle", a.hex()}, {"handles", {a.hex()}}}));
    EXPECT_TRUE(f.is(b, {{10, 0}, {10, 10}}));
    // With the locked line as the primary the call fails instead, and a grip option does the same.
    EXPECT_EQ(f.fails("grip.stretch", {{"handle", b.hex()}, {"index", 0}, {"to", {1, 1}}}),
              "The object is on a locked layer.");
    EXPECT_EQ(f.fails("grip.option",
                      {{"handle", b.hex()}, {"index", 0}, {"option", "lengthen"}, {"value", 1}}),
              "The object is on a locked layer.");
    // Rotating locked entities changes nothing and is no error.
    EXPECT_EQ(f.run("grip.rotate", {{"handles", {b.hex()}}, {"base", {0, 0}}, {"angle", 90}}),
              (json{{"handles", json::array()}}));
    EXPECT_TRUE(f.is(b, {{10, 0}, {10, 10}}));
}

TEST(GripCommands, AMovedDimensionTextFollowsItsStyle) {
    // An aligned dimension over the points (0, 0) and (10, 0), with its line and its text both at
    // height 2. Tests move the text and read defpt to see whether the dimension line went along.
    auto aligned = [] {
        m::Dimension d;
        d.kind = m::DimKind{m::DimKind::Aligned{}};
        d.p13 = {0, 0, 0};
        d.p14 = {10, 0, 0};
        d.defpt = {5, 2, 0};
        d.textMid = {5, 2, 0};
        // The name matches no style in the drawing, so the default style's behaviour applies.
        d.style = "No such style";
        return d;
    };
    auto defpt = [](const Fixture& f, Handle h) {
        const auto* d = f.kind(h).get<m::Dimension>();
        return Vec2{d->defpt.x, d->defpt.y};
    };
    {
        // The default style carries the dimension line to the text.
        Fixture f;
        const Handle h = f.add(EntityKind{aligned()});
        // Grip 3 is the text. Moving it from height 2 to 7 takes the dimension line along.
        f.run("grip.stretch", {{"handle", h.hex()}, {"index", 3}, {"to", {5, 7}}});
        EXPECT_TRUE(near(defpt(f, h), {5, 7}));
        // Through `grips` the rule does not apply.
        const Handle g = f.add(EntityKind{aligned()});
        // The pairs are built with json::array because a brace list made of [string, value] pairs
        // would be read as a JSON object. The empty "handles" keeps other entities from following.
        f.run("grip.stretch", {{"grips", json::array({json::array({g.hex(), 3})})},
                               {"to", {5, 7}},
                               {"handles", json::array()}});
        // Only the text has moved: it is at height 7 while the line stays at 2.
        EXPECT_TRUE(near(defpt(f, g), {5, 2}));
        EXPECT_EQ(f.kind(g).get<m::Dimension>()->textMid, (zendral_geom::Vec3{5, 7, 0}));
    }
    {
        // The dimension's own override keeps the line where it is.
        Fixture f;
        m::Dimension d = aligned();
        // Set on the dimension itself, this takes precedence over the style, so the text can leave
        // the line.
        d.overrides.get() = json{{"textMove", 1}};
        const Handle h = f.add(EntityKind{d});
        f.run("grip.stretch", {{"handle", h.hex()}, {"index", 3}, {"to", {5, 7}}});
        EXPECT_TRUE(near(defpt(f, h), {5, 2}));
    }
    {
        // A stretch that leaves the text where it was does not apply the rule,
        // even with a text placed by hand away from the line.
        Fixture f;
        m::Dimension d = aligned();
        // The text starts at height 9 while the line is at 2. If the rule ran on every stretch,
        // defpt would be pulled up to the text even though grip 1 is not the text.
        d.textMid = {5, 9, 0};
        d.userTextPos = true;
        const Handle h = f.add(EntityKind{d});
        f.run("grip.stretch", {{"handle", h.hex()}, {"index", 1}, {"to", {12, 0}}});
        EXPECT_TRUE(near(defpt(f, h), {5, 2}));
    }
}

// --- rotate, scale, mirror and move about a base ------------------------------------

TEST(GripCommands, TransformsAboutTheBase) {
    // For a scale, the distance from base to `to` is the factor: (1, 0) to (1, 2) is 2, so the end
    // at 3 goes to 1 + 2 · 2 = 5. For a mirror, base and `to` are two points of the axis: through
    // (3, 0) and (3, 5) it is x = 3, which sends (1, 0) to (5, 0).
    struct Case {
        const char* command;
        json args; // "handles" added
        Seg expected;
    };
    // The line from (1,0) to (3,0); its grip 0 is (1,0), grip 2 (3,0).
    const std::vector<Case> cases = {
        {"grip.rotate", {{"base", {1, 0}}, {"angle", 90}}, {{1, 0}, {1, 2}}},
        {"grip.rotate", {{"index", 2}, {"angle", -90}}, {{3, 2}, {3, 0}}},
        // `to` gives an absolute direction: straight up is 90 degrees, to the
        // right 0, whatever direction the grip had.
        {"grip.rotate", {{"base", {1, 0}}, {"to", {1, 7}}}, {{1, 0}, {1, 2}}},
        {"grip.rotate", {{"base", {1, 0}}, {"to", {9, 0}}}, {{1, 0}, {3, 0}}},
        {"grip.rotate", {{"base", {1, 0}}, {"angle", "90"}, {"to", {1, -7}}}, {{1, 0}, {1, -2}}},
        {"grip.scale", {{"index", 0}, {"factor", 3}}, {{1, 0}, {7, 0}}},
        {"grip.scale", {{"base", {1, 0}}, {"to", {1, 2}}}, {{1, 0}, {5, 0}}},
        {"grip.mirror", {{"base", {0, 0}}, {"to", {0, 1}}}, {{-1, 0}, {-3, 0}}},
        {"grip.mirror", {{"index", 2}, {"to", {3, 5}}}, {{5, 0}, {3, 0}}},
        {"grip.move", {{"index", 0}, {"mode", "move"}, {"to", {0, 0}}}, {{0, 0}, {2, 0}}},
    };
    // Where the angle is the string "90" and `to` is also given, `to` decides: (1, -7) lies
    // straight below the base, so the line turns by -90 degrees. An index without a base takes the
    // base from that grip of the target. A rotation by 0 still lists the entity in its result.
    for (const Case& c : cases) {
        Fixture f;
        const Handle h = f.add(Seg{{1, 0}, {3, 0}});
        json args = c.args;
        args["handles"] = {h.hex()};
        EXPECT_EQ(f.run(c.command, args), (json{{"handles", {h.hex()}}})) << c.command;
        const Seg got = f.seg(h);
        EXPECT_TRUE(f.is(h, c.expected))
            << c.command << " " << c.args.dump() << " → (" << got.a.x << "," << got.a.y << ")-("
            << got.b.x << "," << got.b.y << ")";
    }
}

TEST(GripCommands, TheBaseGripMayBelongToAnotherEntity) {
    Fixture f;
    const Handle target = f.add(Seg{{1, 0}, {3, 0}});
    // Grip 0 of a circle is its centre, so the base is (5, 5). Half a turn about it sends (1, 0)
    // to (9, 10) and (3, 0) to (7, 10). The circle lends its grip but is not among the handles, so
    // it isn't rotated.
    const Handle pivot = f.add(EntityKind{m::Circle{{5, 5, 0}, 1}});
    f.run("grip.rotate",
          {{"handles", {target.hex()}}, {"baseHandle", pivot.hex()}, {"index", 0}, {"angle", 180}});
    EXPECT_TRUE(f.is(target, {{9, 10}, {7, 10}}));
    EXPECT_EQ(f.kind(pivot), (EntityKind{m::Circle{{5, 5, 0}, 1}}));
}

TEST(GripCommands, CopiesGoToTheSourcesSpaceWithTheirProperties) {
    Fixture f;
    // The layer of the first source is locked, yet it can be copied: the source itself stays as it
    // is.
    f.lock("Walls");
    const Handle paper = f.add(Seg{{1, 0}, {3, 0}}, "Walls", Space::paper("Layout1"));
    const Handle model = f.add(Seg{{0, 0}, {0, 4}});
    const json r = f.run(
        "grip.scale",
        {{"handles", hexes({paper, model})}, {"base", {0, 0}}, {"factor", 2}, {"copy", true}});
    // The result names the copies and not the sources, in the order in which the sources were
    // given.
    const auto copies = r.at("handles");
    ASSERT_EQ(copies.size(), 2u);
    const Handle p2 = *Handle::parse_hex(copies[0].get<std::string>());
    const Handle m2 = *Handle::parse_hex(copies[1].get<std::string>());
    EXPECT_TRUE(f.is(paper, {{1, 0}, {3, 0}}));
    EXPECT_TRUE(f.is(p2, {{2, 0}, {6, 0}}));
    EXPECT_TRUE(f.is(m2, {{0, 0}, {0, 8}}));
    // Each copy goes to the space of its own source, even when one call mixes paper and model
    // space.
    EXPECT_EQ(f.drawing().space_of(p2), Space::paper("Layout1"));
    EXPECT_EQ(f.drawing().space_of(m2), Space::model());
    EXPECT_EQ((*f.drawing().entity(p2))->common.layer, "Walls");
}

// --- several grips ---------------------------------------------------------------------

EntityKind pline(std::vector<Vec2> points) {
    m::LwPolyline p;
    for (Vec2 q : points) p.vertices.push_back(PolyVertex{q, 0, 0, 0});
    return EntityKind{p};
}

// Gives the vertex positions alone. The entity has to be a polyline, since the pointer from get()
// is used unchecked.
std::vector<Vec2> vertices(const EntityKind& k) {
    std::vector<Vec2> out;
    for (const PolyVertex& v : k.get<m::LwPolyline>()->vertices) out.push_back(v.p);
    return out;
}

TEST(GripCommands, SeveralGripsMoveTogether) {
    Fixture f;
    // Grips: vertex 0 is 0, vertex 1 is 2, vertex 2 is 4.
    const Handle p = f.add(pline({{0, 0}, {10, 0}, {10, 10}}));
    const Handle l = f.add(Seg{{10, 10}, {20, 10}});
    // Without a "handles" argument the selection supplies the entities that may follow a shared
    // point, which is how the line comes along.
    f.s.set_selection({p, l});
    // Two vertices, one of them named twice: each moves once, and the line
    // in the selection follows the shared end.
    const json r =
        f.run("grip.stretch",
              {{"grips", json::array({json::array({p.hex(), 2}), json::array({p.hex(), 4}),
                                      json::array({p.hex(), 4})})},
               {"delta", {1, 2}}});
    // With "grips" there is no single primary, so the result has no "handle" entry.
    EXPECT_EQ(r, (json{{"handles", hexes({p, l})}}));
    // Vertices 1 and 2 are shifted by (1, 2). Moving vertex 2 once for each mention would have put
    // it at (12, 14).
    EXPECT_EQ(vertices(f.kind(p)), (std::vector<Vec2>{{0, 0}, {11, 2}, {11, 12}}));
    EXPECT_TRUE(f.is(l, {{11, 12}, {20, 10}}));

    // `base` and `to`, with `handles` naming nothing else: the line stays.
    f.run("grip.stretch", {{"grips", json::array({json::array({p.hex(), 0})})},
                           {"base", {5, 5}},
                           {"to", {6, 5}},
                           {"handles", json::array()}});
    // The shift is `to` minus `base`, (6, 5) - (5, 5) = (1, 0). The base need not lie on any grip.
    EXPECT_EQ(vertices(f.kind(p)), (std::vector<Vec2>{{1, 0}, {11, 2}, {11, 12}}));
    // Without `base`, `to` is measured from the first grip.
    f.run("grip.stretch",
          {{"grips", json::array({json::array({p.hex(), 0}), json::array({l.hex(), 2})})},
           {"to", {0, 0}}});
    // The first grip was at (1, 0) and `to` is (0, 0), so every named grip moves by (-1, 0). The
    // end of the line goes from (20, 10) to (19, 10) and not to the origin.
    EXPECT_EQ(vertices(f.kind(p)), (std::vector<Vec2>{{0, 0}, {11, 2}, {11, 12}}));
    EXPECT_TRUE(f.is(l, {{11, 12}, {19, 10}}));
}

TEST(GripCommands, SeveralGripsAsCopies) {
    Fixture f;
    m::Common c;
    // Layer and colour are both set away from the defaults, and the source sits in paper space, so
    // a copy that lost one of them would be noticed.
    c.layer = "Red";
    c.color = m::Color::Index{1};
    auto added = f.edit().add(Space::paper("Layout1"), c, seg_line({{0, 0}, {4, 0}}));
    ASSERT_TRUE(added);
    const Handle h = *added;
    const json r = f.run(
        "grip.stretch",
        {{"grips", json::array({json::array({h.hex(), 2})})}, {"delta", {0, 3}}, {"copy", true}});
    ASSERT_EQ(r.at("handles").size(), 1u);
    const Handle copy = *Handle::parse_hex(r.at("handles")[0].get<std::string>());
    EXPECT_NE(copy, h);
    EXPECT_TRUE(f.is(h, {{0, 0}, {4, 0}}));
    // The copy is the whole line with only the named grip shifted; its other end stays at (0, 0).
    EXPECT_TRUE(f.is(copy, {{0, 0}, {4, 3}}));
    const m::Entity& made = **f.drawing().entity(copy);
    EXPECT_EQ(made.common, c);
    EXPECT_EQ(f.drawing().space_of(copy), Space::paper("Layout1"));
}

TEST(GripCommands, AtMostAThousandGripsAreRead) {
    Fixture f;
    const Handle h = f.add(Seg{{0, 0}, {10, 0}});
    json list = json::array();
    // The value pushed to is an array, so the two-item list becomes one [handle, index] element. A
    // thousand equal pairs fill the list and still move the grip only once.
    for (int i = 0; i < 1000; ++i) list.push_back({h.hex(), 0});
    json with_end = list;
    // This is pair number 1001. The end of the line has to stay at (10, 0), which shows that the
    // pair was not read.
    with_end.push_back({h.hex(), 2});
    f.run("grip.stretch", {{"grips", with_end}, {"delta", {0, 1}}});
    EXPECT_TRUE(f.is(h, {{0, 1}, {10, 0}}));
    json with_junk = list;
    // An entry that is no pair is an error within the limit, but past it the entry isn't looked
    // at, so the call goes through and the start rises from 1 to 2.
    with_junk.push_back("junk");
    f.run("grip.stretch", {{"grips", with_junk}, {"delta", {0, 1}}});
    EXPECT_TRUE(f.is(h, {{0, 2}, {10, 0}}));
}

TEST(GripCommands, StretchedComputesWithoutWriting) {
    Fixture f;
    const Handle a = f.add(Seg{{0, 0}, {10, 0}});
    const Handle b = f.add(Seg{{10, 0}, {10, 10}});
    // The unknown handle and the grip number 9 are skipped without an error, and the valid first
    // grip still counts.
    const std::vector<GripRef> grips = {{a, 2}, {Handle{0xFFFFF}, 0}, {a, 9}};
    const Handles targets = {a, b};
    const gc::StretchList list = gc::stretched(f.s, grips, targets, {0, 5});
    // The line named by a grip comes first, then the target that shares its point (10, 0).
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (std::pair{a, seg_line({{0, 0}, {10, 5}})}));
    EXPECT_EQ(list[1], (std::pair{b, seg_line({{10, 5}, {10, 10}})}));
    // The new shapes exist only in the returned list; the drawing still holds the old line.
    EXPECT_TRUE(f.is(a, {{0, 0}, {10, 0}}));
    EXPECT_TRUE(gc::stretched(Session::empty(), grips, targets, {0, 5}).empty());
}

TEST(GripCommands, AFailedWriteLeavesTheDrawingAsItWas) {
    Fixture f;
    const Handle a = f.add(Seg{{0, 0}, {10, 0}});
    const Handle b = f.add(Seg{{0, 5}, {10, 5}});
    // One handle is left: the first copy takes it, the second finds none.
    f.edit().next_handle = std::numeric_limits<std::uint64_t>::max() - 1;
    // No free handle is left below the counter either.
    f.edit().free_from = std::numeric_limits<std::uint64_t>::max();
    const auto before = f.s.docs[f.s.current].drawing;
    const std::vector<GripRef> grips = {{a, 2}, {b, 2}};
    // Copying two lines needs two handles. The first copy has already succeeded when the second
    // fails, so the check below proves that a partial result is not kept.
    auto copies = gc::stretch_grips(f.s, grips, {}, {1, 1}, true);
    ASSERT_FALSE(copies.ok());
    EXPECT_EQ(copies.error().text(), "no handle is left for a new entity");
    EXPECT_EQ(f.s.docs[f.s.current].drawing, before);
    // The same shortage met through a transform with copies, which must not leave a first copy
    // behind either.
    auto moved = gc::apply(f.s, Handles{a, b}, zendral_geom::Mat3::translate({1, 0}), true);
    ASSERT_FALSE(moved.ok());
    EXPECT_EQ(f.s.docs[f.s.current].drawing, before);
    Session empty = Session::empty();
    // Writing to a session without a drawing is an error, while stretched() simply gives an empty
    // list there.
    auto none = gc::stretch_grips(empty, grips, {}, {1, 1}, false);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().text(), "no active document");
}

// --- grip actions -----------------------------------------------------------------------

TEST(GripCommands, GripOptionsChangeTheEntity) {
    Fixture f;
    const Handle l = f.add(Seg{{0, 0}, {10, 0}});
    // The value is added to the length at the chosen end: 10 + 5 = 15.
    EXPECT_EQ(f.run("grip.option",
                    {{"handle", l.hex()}, {"index", 2}, {"option", "lengthen"}, {"value", 5}}),
              (json{{"handle", l.hex()}}));
    EXPECT_TRUE(f.is(l, {{0, 0}, {15, 0}}));
    // `to` when there is no value; an invalid `to` counts as absent.
    f.run("grip.option",
          {{"handle", l.hex()}, {"index", 2}, {"option", "lengthen"}, {"to", {4, 3}}});
    // Only the part of (4, 3) along the line counts, so the end lands on (4, 0) and the direction
    // is kept.
    EXPECT_TRUE(f.is(l, {{0, 0}, {4, 0}}));
    EXPECT_EQ(
        f.fails("grip.option",
                {{"handle", l.hex()}, {"index", 2}, {"option", "lengthen"}, {"to", "nowhere"}}),
        "invalid parameters for `grip.option`: that option doesn't apply to this grip, or "
        "the result would be degenerate");

    const Handle p = f.add(pline({{0, 0}, {10, 0}}));
    // Grip 1 is the middle of the first segment, so the new vertex goes between the two existing
    // ones, at the point given.
    f.run("grip.option",
          {{"handle", p.hex()}, {"index", 1}, {"option", "addVertex"}, {"to", {5, 3}}});
    EXPECT_EQ(vertices(f.kind(p)), (std::vector<Vec2>{{0, 0}, {5, 3}, {10, 0}}));
    ASSERT_TRUE(f.s.undo().ok());
    EXPECT_EQ(vertices(f.kind(p)), (std::vector<Vec2>{{0, 0}, {10, 0}}));
}

// --- errors -------------------------------------------------------------------------------

TEST(GripCommands, ArgumentErrorsInTheOrderOfTheChecks) {
    Fixture f;
    const Handle l = f.add(Seg{{0, 0}, {10, 0}});
    const Handle p = f.add(pline({{0, 0}, {10, 0}}));
    const std::string hl = l.hex();
    struct Case {
        const char* command;
        json args;
        std::string error;
    };
    // Most errors start with the command's name. A handle that isn't in the drawing gives a bare
    // "no such object", so that text is written out in the cases.
    auto bad = [](const char* command, const std::string& what) {
        return "invalid parameters for `" + std::string(command) + "`: " + what;
    };
    // Each case passes the earlier checks and fails at the next: handle, then index, then target.
    // An index of 2.0 is refused because it isn't an integer, and a "handles" that is no array
    // counts as absent. An unknown handle in "grips" gives "no such object" with `to`, which is
    // measured from the first grip, but "no grip could be stretched" with a delta, which needs no
    // grip position. Option names, unlike the move mode, must match in case.
    const std::vector<Case> cases = {
        {"grip.stretch", json::object(), bad("grip.stretch", "`handle` is required")},
        {"grip.stretch", json::array(), bad("grip.stretch", "`handle` is required")},
        {"grip.move", json::object(), bad("grip.move", "`handle` is required")},
        {"grip.stretch",
         {{"handle", hl}},
         bad("grip.stretch", "`index` (grip number) is required")},
        {"grip.move", {{"handles", {hl}}}, bad("grip.move", "`index` (grip number) is required")},
        {"grip.stretch",
         {{"handle", hl}, {"index", 2.0}},
         bad("grip.stretch", "`index` (grip number) is required")},
        {"grip.stretch",
         {{"handle", hl}, {"index", -1}},
         bad("grip.stretch", "`index` (grip number) is required")},
        {"grip.stretch",
         {{"handle", hl}, {"index", 2}},
         bad("grip.stretch", "`to` ([x, y]) is required")},
        {"grip.stretch",
         {{"handle", hl}, {"index", 3}, {"to", {1, 1}}},
         bad("grip.stretch", "no such grip, or the result would be degenerate")},
        {"grip.stretch", {{"handle", "FFFFF"}, {"index", 0}, {"to", {1, 1}}}, "no such object"},
        {"grip.stretch",
         {{"handles", "1A"}, {"index", 0}, {"to", {1, 1}}},
         bad("grip.stretch", "`handle` is required")},
        {"grip.stretch",
         {{"grips", "1A"}},
         bad("grip.stretch", "`grips` must be an array of [handle, index] pairs")},
        {"grip.stretch", {{"grips", json::array()}}, bad("grip.stretch", "`grips` is empty")},
        {"grip.stretch",
         {{"grips", json::array({json::array({hl, 0}), json::array({hl})})}},
         bad("grip.stretch", "`grips`: [\"" + hl + "\"] is not a [handle, index] pair")},
        {"grip.stretch",
         {{"grips", json::array({json::array({hl, 0}), json::array({hl, 1.5})})}},
         bad("grip.stretch", "`grips`: [\"" + hl + "\",1.5] is not a [handle, index] pair")},
        {"grip.stretch",
         {{"grips", json::array({json::array({hl, 7})})}, {"to", {1, 1}}},
         bad("grip.stretch", "no such grip")},
        {"grip.stretch",
         {{"grips", json::array({json::array({hl, 0})})}},
         bad("grip.stretch", "`to` ([x, y]) is required")},
        {"grip.stretch",
         {{"grips", json::array({json::array({"FFFFF", 0})})}, {"to", {1, 1}}},
         "no such object"},
        {"grip.stretch",
         {{"grips", json::array({json::array({"FFFFF", 0})})}, {"delta", {1, 1}}},
         bad("grip.stretch",
             "no grip could be stretched (locked, missing, or the result would be degenerate)")},
        {"grip.rotate", json::object(),
         bad("grip.rotate", "`base` or `baseHandle` + `index` is required")},
        {"grip.rotate",
         {{"base", "x"}},
         bad("grip.rotate", "`base` or `baseHandle` + `index` is required")},
        {"grip.rotate",
         {{"baseHandle", hl}},
         bad("grip.rotate", "`index` (grip number) is required")},
        {"grip.rotate", {{"baseHandle", hl}, {"index", 3}}, bad("grip.rotate", "no such grip")},
        {"grip.rotate", {{"baseHandle", "FFFFF"}, {"index", 0}}, "no such object"},
        {"grip.rotate", {{"base", {0, 0}}}, bad("grip.rotate", "`to` ([x, y]) is required")},
        {"grip.scale",
         {{"base", {0, 0}}, {"factor", 0}},
         bad("grip.scale", "factor must be positive")},
        {"grip.scale",
         {{"base", {0, 0}}, {"factor", -2}},
         bad("grip.scale", "factor must be positive")},
        {"grip.scale",
         {{"base", {0, 0}}, {"to", {0, 0}}},
         bad("grip.scale", "scale factor would be zero")},
        {"grip.mirror", {{"base", {0, 0}}}, bad("grip.mirror", "`to` ([x, y]) is required")},
        {"grip.mirror",
         {{"base", {0, 0}}, {"to", {1e-10, 0}}},
         bad("grip.mirror", "the mirror line needs two distinct points")},
        {"grip.move",
         {{"mode", "move"}, {"handles", {hl}}, {"index", 0}},
         bad("grip.move", "`to` ([x, y]) is required")},
        {"grip.option", {{"index", 0}}, bad("grip.option", "`handle` is required")},
        {"grip.option", {{"handle", hl}}, bad("grip.option", "`index` (grip number) is required")},
        {"grip.option",
         {{"handle", hl}, {"index", 0}, {"option", "Lengthen"}},
         bad("grip.option",
             "`option` must be addVertex, removeVertex, toArc, toLine, lengthen or radius")},
        {"grip.option",
         {{"handle", hl}, {"index", 0}, {"option", {{"lengthen", nullptr}}}},
         bad("grip.option",
             "`option` must be addVertex, removeVertex, toArc, toLine, lengthen or radius")},
        {"grip.option",
         {{"handle", "FFFFF"}, {"index", 0}, {"option", "lengthen"}},
         "no such object"},
        {"grip.option",
         {{"handle", p.hex()}, {"index", 0}, {"option", "removeVertex"}},
         bad("grip.option",
             "that option doesn't apply to this grip, or the result would be degenerate")},
        {"grip",
         {{"handle", hl}},
         bad("grip", "GRIP is interactive; use grip.stretch, grip.move, grip.rotate, grip.scale "
                     "or grip.mirror")},
    };
    // Kept from before the first case, so a change made by any failing call shows up in the loop
    // at that call.
    const auto before = f.s.docs[f.s.current].drawing;
    for (const Case& c : cases) {
        EXPECT_EQ(f.fails(c.command, c.args), c.error) << c.command << " " << c.args.dump();
        EXPECT_EQ(f.s.docs[f.s.current].drawing, before) << c.command << " " << c.args.dump();
    }
}

TEST(GripCommands, NeedADrawing) {
    Session s = Session::empty();
    for (const char* name : {"grip.move", "grip.stretch", "grip.rotate", "grip.scale",
                             "grip.mirror", "grip.option", "grip"}) {
        // The arguments are empty too, yet the missing drawing is what gets reported, so
        // availability is checked before the arguments.
        auto r = s.execute(name, json::object());
        ASSERT_FALSE(r.ok()) << name;
        EXPECT_EQ(r.error().text(), "command `" + std::string(name) +
                                        "` is not available right now: no drawing open");
    }
}

TEST(GripCommands, EachCallIsOneUndoStepNamedByItsRow) {
    Fixture f;
    const Handle h = f.add(Seg{{0, 0}, {10, 0}});
    // No mode is given, so this move acts as a stretch, and its undo step is named after that.
    f.run("grip.move", {{"handle", h.hex()}, {"index", 2}, {"to", {10, 5}}});
    f.run("grip.mirror", {{"handles", {h.hex()}}, {"base", {0, 0}}, {"to", {1, 0}}});
    // Steps come back last first. After both, the line must have its starting ends again, which
    // also shows that neither call left a second step behind.
    EXPECT_EQ(*f.s.undo(), std::optional<std::string>("Grip Mirror"));
    EXPECT_EQ(*f.s.undo(), std::optional<std::string>("Grip Stretch"));
    EXPECT_TRUE(f.is(h, {{0, 0}, {10, 0}}));
}

} // namespace
