// EXPLODE: the pieces each kind gives (polylines, block references with their
// layer, colour and extended-data rules, multiline text, annotative objects,
// helixes, regions, multilines, feature control frames, dimensions and
// associative arrays), the handles and spaces the pieces get, what is passed
// over, the selection, a failure half way, and the typed command.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../entity_kinds.hpp"
#include "cmd/modify/explode.hpp"
#include "cmd/modify/select_then.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/gdt.hpp"
#include "zendral_render/tolerance.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::testing::Harness;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_geom::Vec3;
using zendral_model::Block;
using zendral_model::Boxed;
using zendral_model::Color;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::HVal;
using zendral_model::RawTag;
using zendral_model::Space;
using Handles = std::vector<Handle>;
using Shown = std::vector<std::string>;

using zendral_geom::kPi;

// Six significant digits hide the rounding noise of rotations and arc centres, so an expected
// string can be written by hand: -6.666666… prints as "-6.66667". Values under 5e-7 in size are
// first set to plain zero, since a tiny negative number would otherwise print with an exponent and
// an exact zero could keep its minus sign.
std::string num(double v) {
    if (std::abs(v) < 5e-7) v = 0.0; // no "-0"
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}
std::string pt(Vec3 p) {
    return "(" + num(p.x) + "," + num(p.y) + "," + num(p.z) + ")";
}
std::string pt(Vec2 p) {
    return "(" + num(p.x) + "," + num(p.y) + ")";
}

// A piece's geometry in a few words, numbers to six digits, angles in
// degrees: "line (0,0,0)-(1,0,0)", "arc (1,0,0) r1 0-180".
std::string show(const EntityKind& k) {
    // The kind is tried against one type after another. Coordinates are printed as stored, with no
    // reordering of ends, so the direction of a line is part of what the tests compare.
    if (const auto* l = k.get<zendral_model::Line>()) return "line " + pt(l->a) + "-" + pt(l->b);
    // Start and end are not normalised or swapped. An arc over the zero direction therefore reads
    // "270-90", which differs from "90-270", the other half of the same circle.
    if (const auto* a = k.get<zendral_model::Arc>())
        return "arc " + pt(a->center) + " r" + num(a->radius) + " " + num(a->start * 180 / kPi) +
               "-" + num(a->end * 180 / kPi);
    if (const auto* c = k.get<zendral_model::Circle>())
        return "circle " + pt(c->center) + " r" + num(c->radius);
    if (const auto* t = k.get<zendral_model::Text>())
        return "text '" + t->value + "' " + pt(t->insert) + " h" + num(t->height) + " rot" +
               num(t->rotation * 180 / kPi) + " " + t->style;
    if (const auto* m = k.get<zendral_model::MText>())
        return "mtext '" + m->contents + "' " + pt(m->insert) + " h" + num(m->height) + " rot" +
               num(m->rotation * 180 / kPi) + " at" + std::to_string(m->attach) + " " + m->style;
    if (const auto* s = k.get<zendral_model::Solid>())
        return "solid " + pt(s->corners[0]) + pt(s->corners[1]) + pt(s->corners[2]) +
               pt(s->corners[3]);
    // Bulges, widths and the closed flag are left out, so two polylines that differ in nothing
    // else show alike.
    if (const auto* p = k.get<zendral_model::LwPolyline>()) {
        std::string out = "lwPolyline";
        for (const PolyVertex& v : p->vertices) out += " " + pt(v.p);
        return out;
    }
    // A kind without a branch above gives just its tag. A comparison of such a piece proves its
    // kind and nothing about its geometry.
    return k.tag();
}
Shown show(const std::vector<Entity>& pieces) {
    Shown out;
    for (const Entity& e : pieces) out.push_back(show(e.kind));
    return out;
}

EntityKind lwpoly(std::vector<PolyVertex> vertices, bool closed) {
    zendral_model::LwPolyline p;
    p.vertices = std::move(vertices);
    p.closed = closed;
    return EntityKind{std::move(p)};
}
// The last two numbers are the start and end width. The bulge is the tangent of a quarter of the
// arc's angle and belongs to the segment leaving this vertex: 0 is straight, 1 a half circle
// counter-clockwise, -1 a half circle clockwise.
PolyVertex v(double x, double y, double bulge = 0.0) {
    return {{x, y}, bulge, 0.0, 0.0};
}
using zendral_engine::test::line;
Common on(std::string layer, Color color = Color::ByLayer{}) {
    Common c;
    c.layer = std::move(layer);
    c.color = color;
    return c;
}

// A drawing whose entities go straight into their space.
struct Fx {
    // The harness has to be declared before the reference below, because members are initialised
    // in order and the reference is bound to the session that the harness holds.
    Harness h;
    Session& s = h.session();

    Drawing& doc() { return make_mut(s.docs[s.current].drawing); }
    // The drawing is looked up through the session at each call, so after a command this reads
    // whatever drawing the session holds then, not the one from before the command.
    const Drawing& drawing() const { return *s.docs[s.current].drawing; }
    Handle add(EntityKind kind, Common common = {}, Space space = Space::model()) {
        auto added = doc().add(space, std::move(common), std::move(kind));
        EXPECT_TRUE(added);
        return *added;
    }
    // Writes the definition straight into the block table under its name, replacing one that is
    // already there. The caller picks the handles of the contents, and the tests use small fixed
    // ones to tell them from handles given out later.
    void block(const std::string& name, Vec3 base, std::vector<Entity> contents) {
        Block b = Block::make(name);
        b.base = base;
        for (Entity& e : contents) b.entities.push(std::move(e));
        doc().blocks[name] = std::make_shared<Block>(std::move(b));
    }
    // A failed command is recorded with its arguments and error, and a null value is returned.
    // Looking up "handles" in that null throws, so a caller that goes on to read the result ends
    // its test there.
    json run(const json& args) {
        auto r = s.execute("explode", args);
        EXPECT_TRUE(r.ok()) << args.dump() << ": " << (r.ok() ? "" : r.error().text());
        return r.ok() ? r->get() : json();
    }
    // Success returns "no error", so a command that wrongly succeeds shows up as an ordinary
    // string mismatch.
    std::string fails(const json& args) {
        auto r = s.execute("explode", args);
        return r.ok() ? "no error" : r.error().text();
    }
    // Explodes one entity through JSON and returns its pieces as stored.
    std::vector<Entity> explode(Handle h) {
        // The pieces are found through the handles the command reports and kept in that order.
        // Whatever else the drawing holds does not reach the result, so several objects can be
        // exploded in one fixture.
        const json result = run({{"handles", {h.hex()}}});
        std::vector<Entity> out;
        for (const json& t : result.at("handles")) {
            const zendral_model::EntityPtr* e =
                drawing().entity(*Handle::parse_hex(t.get<std::string>()));
            EXPECT_TRUE(e) << t;
            if (e) out.push_back(**e);
        }
        return out;
    }
    Shown pieces_of(EntityKind kind) { return show(explode(add(std::move(kind)))); }
};

TEST(ExplodeKinds, PolylinesGiveLinesAndArcsInVertexOrder) {
    struct Case {
        const char* what;
        EntityKind kind;
        Shown expected;
    };
    const auto poly3d = [](std::vector<Vec3> points, bool closed) {
        return EntityKind{zendral_model::Polyline3d{std::move(points), closed}};
    };
    // With bulge 1 or -1 the chord is the diameter. From (2,0) to (2,2) that gives centre (2,1)
    // and radius 1; running counter-clockwise, the arc starts below the centre at 270 degrees,
    // passes x 3 and ends above it at 90.
    const std::vector<Case> cases = {
        {"open, straight then a half circle to the left",
         lwpoly({v(0, 0), v(2, 0, 1), v(2, 2)}, false),
         {"line (0,0,0)-(2,0,0)", "arc (2,1,0) r1 270-90"}},
        // Bulge -1 runs clockwise; the arc is stored counter-clockwise over the
        // same half circle.
        {"bulge -1", lwpoly({v(0, 0, -1), v(2, 0)}, false), {"arc (1,0,0) r1 0-180"}},
        {"bulge 1", lwpoly({v(0, 0, 1), v(2, 0)}, false), {"arc (1,0,0) r1 180-0"}},
        {"closed, three vertices",
         lwpoly({v(0, 0), v(4, 0), v(4, 3)}, true),
         {"line (0,0,0)-(4,0,0)", "line (4,0,0)-(4,3,0)", "line (4,3,0)-(0,0,0)"}},
        {"closed, the closing segment bulged",
         lwpoly({v(0, 0), v(2, 0, 1)}, true),
         {"line (0,0,0)-(2,0,0)", "arc (1,0,0) r1 0-180"}},
        {"a repeated vertex gives no piece",
         lwpoly({v(0, 0), v(0, 0), v(1, 0)}, false),
         {"line (0,0,0)-(1,0,0)"}},
        {"3D, open",
         poly3d({{0, 0, 1}, {1, 0, 2}, {1, 1, 3}}, false),
         {"line (0,0,1)-(1,0,2)", "line (1,0,2)-(1,1,3)"}},
        {"3D, closed",
         poly3d({{0, 0, 1}, {1, 0, 2}, {1, 1, 3}}, true),
         {"line (0,0,1)-(1,0,2)", "line (1,0,2)-(1,1,3)", "line (1,1,3)-(0,0,1)"}},
        {"no segment", lwpoly({v(5, 5)}, false), {}},
        {"3D, no segment", poly3d({{5, 5, 5}}, true), {}},
    };
    for (const Case& c : cases) {
        // A new drawing for each case keeps the model at just this case's pieces, which the size
        // check below relies on. Where no piece is expected, that size is 0: a polyline without a
        // segment is removed and leaves nothing behind.
        Fx f;
        EXPECT_EQ(f.pieces_of(c.kind), c.expected) << c.what;
        // The polyline itself is gone in every case.
        EXPECT_EQ(f.drawing().model.size(), c.expected.size()) << c.what;
    }
}

TEST(ExplodeKinds, PolylinePiecesTakeItsPropertiesButNotWidthsElevationOrExtendedData) {
    Fx f;
    zendral_model::LwPolyline p;
    // Each vertex carries its own tapering width besides the constant one below. None of them may
    // turn the piece into anything but a plain line.
    p.vertices = {{{0, 0}, 0.0, 1.0, 2.0}, {{3, 0}, 0.0, 2.0, 1.0}};
    p.const_width = 0.5;
    // If the elevation were carried over, the line would show z 7 where 0 is expected.
    p.elevation = 7;
    Common c = on("Walls", Color::Index{3});
    c.linetype = "DASHED";
    c.xdata = std::vector<RawTag>{{1001, "APP"}, {1000, "note"}};
    const std::vector<Entity> pieces = f.explode(f.add(EntityKind{p}, c));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(show(pieces[0].kind), "line (0,0,0)-(3,0,0)");
    // The whole property record is compared, not single fields, so layer, colour and linetype must
    // match the polyline's and the emptied extended data is the sole difference allowed.
    Common expected = c;
    expected.xdata = std::vector<RawTag>{};
    EXPECT_EQ(pieces[0].common, expected);
}

TEST(ExplodeKinds, BlockReferenceGivesItsBlockPlacedWithLayerZeroAndByBlockRules) {
    Fx f;
    // The three objects each stand for one case: layer "0" with a ByBlock colour, layer "0" with a
    // ByLayer colour, and a layer and colour of its own. The circle also shows the scale, through
    // its radius.
    Entity by_block{Handle{0x10}, on("0", Color::ByBlock{}), line({1, 0}, {2, 0})};
    by_block.common.xdata = std::vector<RawTag>{{1001, "APP"}, {1000, "kept"}};
    by_block.common.linetype = "ByBlock";
    const Entity by_layer{Handle{0x11}, on("0"), EntityKind{zendral_model::Circle{{1, 1, 0}, 1}}};
    const Entity own{Handle{0x12}, on("Other", Color::Index{3}), line({1, 0}, {1, 1})};
    // The base point (1,0,0) is not the origin, so a placement that forgets to subtract it moves
    // all three pieces.
    f.block("B", {1, 0, 0}, {by_block, by_layer, own});

    zendral_model::Insert ins;
    ins.block = "B";
    ins.insert = {10, 10, 0};
    // The x and y scales are equal, so the circle stays a circle. Its centre (1,1) becomes (0,1)
    // from the base, (0,2) scaled, (-2,0) turned and (8,10) placed, with radius 2.
    ins.scale = {2, 2, 1};
    ins.rotation = kPi / 2;
    Common ref = on("A", Color::Index{1});
    // The reference has extended data too, so the check on the first piece can tell whose data was
    // kept: the block object's, not the reference's.
    ref.xdata = std::vector<RawTag>{{1001, "REF"}};
    const std::vector<Entity> pieces =
        f.explode(f.add(EntityKind{Boxed<zendral_model::Insert>(ins)}, ref));

    // Block point p lands at (10,10) + R90·2·(p − (1,0)).
    EXPECT_EQ(show(pieces),
              (Shown{"line (10,10,0)-(10,12,0)", "circle (8,10,0) r2", "line (10,10,0)-(8,10,0)"}));
    ASSERT_EQ(pieces.size(), 3u);
    // Layer "0" in the block becomes the reference's layer, and the ByBlock colour becomes the
    // reference's colour 1. The linetype is also ByBlock but is carried over as it stands.
    EXPECT_EQ(pieces[0].common.layer, "A");
    EXPECT_EQ(pieces[0].common.color, (Color{Color::Index{1}}));
    EXPECT_EQ(pieces[0].common.linetype, "ByBlock"); // not resolved
    EXPECT_EQ(pieces[0].common.xdata.get(), by_block.common.xdata.get());
    EXPECT_EQ(pieces[1].common.layer, "A");
    // The ByLayer colour is not turned into a fixed one. The piece has moved to layer "A", so that
    // layer's colour now applies to it.
    EXPECT_EQ(pieces[1].common.color, (Color{Color::ByLayer{}}));
    // An object with its own layer and colour takes nothing from the reference, hence the
    // comparison of the whole record.
    EXPECT_EQ(pieces[2].common, own.common);
    // The block's handles are not reused.
    for (const Entity& p : pieces) EXPECT_GE(p.handle.value, 256u);
}

TEST(ExplodeKinds, ReferenceToAMissingBlockStaysAndToAnEmptyBlockGoes) {
    Fx f;
    f.block("Empty", {}, {});
    zendral_model::Insert missing;
    missing.block = "Nowhere";
    zendral_model::Insert empty;
    empty.block = "empty"; // found without regard to case
    const Handle m = f.add(EntityKind{Boxed<zendral_model::Insert>(missing)});
    const Handle e = f.add(EntityKind{Boxed<zendral_model::Insert>(empty)});
    // Both references go in one call and neither gives a piece, so the result cannot tell the two
    // apart. What differs is which of them is still in the drawing, checked next.
    EXPECT_EQ(f.run({{"handles", {m.hex(), e.hex()}}}), (json{{"handles", json::array()}}));
    EXPECT_TRUE(f.drawing().entity(m));
    EXPECT_FALSE(f.drawing().entity(e));
}

TEST(ExplodeKinds, MultilineTextGivesOneTextPerLineStepping5ThirdsOfTheHeight) {
    struct Case {
        std::string contents;
        double rotation;
        Shown expected;
    };
    // The first line sits one height below the insertion point, at -2.5, and each further one 5/3
    // of the height lower: 2.5 × 5/3 = 4.16667, so the second is at -6.66667. Formatting codes and
    // their braces are dropped, a trailing paragraph break gives a last text that is empty, and
    // empty contents still give one text.
    const std::vector<Case> cases = {
        {"First\\PSecond",
         0.0,
         {"text 'First' (0,-2.5,0) h2.5 rot0 Notes",
          "text 'Second' (0,-6.66667,0) h2.5 rot0 Notes"}},
        // Rotated a quarter turn, the lines step along +x.
        {"{\\fArial;A}\\PB",
         kPi / 2,
         {"text 'A' (2.5,0,0) h2.5 rot90 Notes", "text 'B' (6.66667,0,0) h2.5 rot90 Notes"}},
        {"Only\\P",
         0.0,
         {"text 'Only' (0,-2.5,0) h2.5 rot0 Notes", "text '' (0,-6.66667,0) h2.5 rot0 Notes"}},
        {"", 0.0, {"text '' (0,-2.5,0) h2.5 rot0 Notes"}},
    };
    for (const Case& c : cases) {
        Fx f;
        zendral_model::MText m;
        m.contents = c.contents;
        m.height = 2.5;
        // The step down follows the text's rotation: (0,-2.5) turned by a quarter becomes (2.5,0).
        m.rotation = c.rotation;
        m.style = "Notes";
        m.attach = 5; // not used
        m.width = 40; // not used
        EXPECT_EQ(f.pieces_of(EntityKind{Boxed<zendral_model::MText>(m)}), c.expected)
            << c.contents;
    }
}

TEST(ExplodeKinds, AnnotativeObjectsExplodeAsShownAndLoseTheirScales) {
    Fx f;
    // At 1:2 one paper unit stands for two drawing units, so an annotative object is shown at
    // twice its stored size. The assertion after this stops the test if the header value was not
    // understood, as the lengths below depend on it.
    f.doc().header.set("CANNOSCALE", HVal{HVal::Str{"1:2"}});
    ASSERT_DOUBLE_EQ(f.drawing().current_anno_scale().factor(), 2.0);
    f.block("Tag", {}, {Entity{Handle{0x20}, on("0"), line({0, 0}, {1, 0})}});
    zendral_model::Insert ins;
    ins.block = "Tag";
    // Builds properties that hold nothing but a list of scales; a non-empty list is what makes the
    // object annotative here.
    const auto annotative = [&](std::vector<zendral_model::AnnoScale> scales) {
        Common c;
        c.annoScales = std::move(scales);
        return c;
    };
    const zendral_model::AnnoScale half = zendral_model::AnnoScale::make("1:2", 1, 2);
    const zendral_model::AnnoScale quarter = zendral_model::AnnoScale::make("1:4", 1, 4);

    // Shown at the current scale: exploded at the size shown there.
    const Handle shown =
        f.add(EntityKind{Boxed<zendral_model::Insert>(ins)}, annotative({quarter, half}));
    // Hidden at the current scale: exploded at its stored size.
    f.doc().header.set("ANNOALLVISIBLE", HVal{HVal::Int{0}});
    const Handle hidden =
        f.add(EntityKind{Boxed<zendral_model::Insert>(ins)}, annotative({quarter}));
    // Confirms that the second reference really is hidden. If it were drawn after all, the stored
    // size expected below would test a different case.
    ASSERT_TRUE(std::holds_alternative<zendral_model::AnnoDisplay::Hidden>(
        f.drawing().anno_draw(**f.drawing().entity(hidden)).v));

    zendral_model::Text text;
    text.value = "note";
    text.height = 1;
    const Handle note = f.add(EntityKind{Boxed<zendral_model::Text>(text)}, annotative({half}));

    const std::vector<Entity> big = f.explode(shown);
    // The block's line is 1 long, and the factor 2 of the current scale makes it 2. The reference
    // also lists 1:4, whose factor 4 must not be used.
    EXPECT_EQ(show(big), Shown{"line (0,0,0)-(2,0,0)"});
    const std::vector<Entity> small = f.explode(hidden);
    EXPECT_EQ(show(small), Shown{"line (0,0,0)-(1,0,0)"});
    // Pieces that kept the scales would be annotative themselves and be enlarged a second time on
    // display.
    for (const Entity& p : big) EXPECT_TRUE(p.common.annoScales.empty());
    for (const Entity& p : small) EXPECT_TRUE(p.common.annoScales.empty());

    // An annotative single-line text is not exploded and stays as it was.
    const Entity before = **f.drawing().entity(note);
    EXPECT_TRUE(f.explode(note).empty());
    EXPECT_EQ(**f.drawing().entity(note), before);
}

TEST(ExplodeKinds, HelixGivesItsSplineAndRegionItsLoopSegments) {
    Fx f;
    zendral_model::Helix helix;
    helix.center = {1, 2, 0};
    helix.baseRadius = 3;
    helix.topRadius = 2;
    helix.turns = 2;
    // One spline stands for the whole helix, both turns included. It is compared with the curve
    // the helix itself computes, so no control points are written out here.
    const std::vector<Entity> spline =
        f.explode(f.add(EntityKind{Boxed<zendral_model::Helix>(helix)}));
    ASSERT_EQ(spline.size(), 1u);
    const auto* s = spline[0].kind.get<zendral_geom::Spline>();
    ASSERT_TRUE(s);
    EXPECT_EQ(*s, helix.spline3().first);

    // A 4 x 2 outline with a half-round end, and a triangular hole.
    zendral_model::Region r;
    // The last vertex does not repeat the first: the segment back to the start is implied. This
    // loop of four vertices therefore gives four pieces, and the triangle below gives three.
    r.loops.push_back({{v(0, 0), v(4, 0, 1), v(4, 2), v(0, 2)}, true, {}});
    r.loops.push_back({{v(1, 1), v(2, 1), v(2, 1.5)}, false, {}});
    // Pieces come loop by loop in vertex order, the hole after the outline. Only the arc's end
    // points are vertices; the bulge 1 from (4,0) to (4,2) puts its centre at (4,1).
    EXPECT_EQ(f.pieces_of(EntityKind{r}),
              (Shown{"line (0,0,0)-(4,0,0)", "arc (4,1,0) r1 270-90", "line (4,2,0)-(0,2,0)",
                     "line (0,2,0)-(0,0,0)", "line (1,1,0)-(2,1,0)", "line (2,1,0)-(2,1.5,0)",
                     "line (2,1.5,0)-(1,1,0)"}));
}

TEST(ExplodeKinds, MultilineGivesItsElementLines) {
    Fx f;
    // The multiline is made by its own command, so its style and scale are the ones a new drawing
    // supplies. Zero justification centres it on the given points, which puts the elements at y 10
    // and -10 (0.5 × 20).
    auto made = f.s.execute("mline", {{"points", {{0, 0}, {10, 0}}}, {"justification", "zero"}});
    ASSERT_TRUE(made.ok()) << made.error().text();
    ASSERT_EQ(f.drawing().model.size(), 1u);
    const Handle h = (*f.drawing().model.begin())->handle;
    const std::vector<Entity> pieces = f.explode(h);
    // The standard style: two elements half a unit either side, no caps,
    // drawn at the new drawing's multiline scale of 20.
    EXPECT_EQ(show(pieces), (Shown{"line (0,10,0)-(10,10,0)", "line (0,-10,0)-(10,-10,0)"}));
    // Two entities and not three: the lines have taken the multiline's place.
    EXPECT_EQ(f.drawing().model.size(), 2u);
}

TEST(ExplodeKinds, FeatureControlFrameGivesItsEdgesSymbolsAndTexts) {
    Fx f;
    zendral_model::DimStyle style;
    style.name = "Frames";
    style.textStyle = "Standard";
    // The edges get a colour that neither the frame's own properties nor its text uses, so they
    // can be recognised among the pieces by colour alone.
    style.dimLineColor = Color::Index{5};
    style.textColor = Color::ByLayer{};
    f.doc().dim_styles.push_back(style);
    zendral_model::Tolerance t;
    t.insert = {10, 20, 0};
    // The case differs from the style's name on purpose; the lookup must find it all the same, or
    // the edges would not get colour 5.
    t.style = "FRAMES";
    t.text = "{\\Fgdt;j}%%v.05%%vA";
    const Common common = on("Gdt", Color::Index{2});
    // The expected edges and texts are read from the same layout the renderer uses, so the test
    // follows a change in the frame's proportions. The style has to be in the drawing before this
    // call.
    const zendral_model::GdtLayout layout = zendral_render::tolerance::tolerance_in(f.drawing(), t);
    ASSERT_FALSE(layout.lines.empty());
    // Later code indexes the first two texts, so a different count has to stop the test here.
    ASSERT_EQ(layout.texts.size(), 2u);

    const std::vector<Entity> pieces =
        f.explode(f.add(EntityKind{Boxed<zendral_model::Tolerance>(t)}, common));
    // Sorts the pieces into texts, by kind, and edges, by colour. The symbol's strokes are counted
    // in neither, which is what the last check of this test uses.
    std::size_t edges = 0;
    Shown texts;
    for (const Entity& p : pieces) {
        if (p.kind.get<zendral_model::Text>()) {
            texts.push_back(show(p.kind));
            EXPECT_EQ(p.common.color, common.color); // the style's text colour is by layer
        } else if (p.common.color == Color{Color::Index{5}}) {
            ++edges;
        }
        EXPECT_EQ(p.common.layer, "Gdt");
    }
    // Every box edge is a two-point path, so one line each, in the style's
    // dimension-line colour.
    EXPECT_EQ(edges, layout.lines.size());
    // Builds the string that show gives for a text at the laid-out place: z 0, no rotation, in the
    // dimension style's text style.
    const auto at = [&](std::size_t i) {
        const zendral_model::GdtText& g = layout.texts[i];
        return "text '" + g.text + "' " + pt(Vec3{g.position.x, g.position.y, 0}) + " h" +
               num(g.height) + " rot0 Standard";
    };
    EXPECT_EQ(texts, (Shown{at(0), at(1)}));
    // The first text is the tolerance value. The symbol before it in the string is drawn as
    // strokes and so is not among the texts.
    EXPECT_EQ(layout.texts[0].text, ".05");
    // The position symbol's strokes come between the edges and the texts.
    EXPECT_GT(pieces.size(), edges + texts.size());
}

// A horizontal dimension of 10 from (0, 0) to (10, 0) with its line at y 5,
// in a style with unit arrowheads and its text 2 high above the line. It still
// names the block it was once generated with, which holds something else.
struct DimFx : Fx {
    // The handle of the dimension, filled in by the constructor for the tests to explode.
    Handle dim;
    // An empty text asks for the measured value, a blank one for no text at all.
    explicit DimFx(std::string text = "") {
        zendral_model::DimStyle style;
        style.name = "Arch";
        style.textStyle = "Standard";
        style.arrowSize = 1.0;
        style.textHeight = 2.0;
        // Without decimals the measured distance reads "10", the string expected from the layout.
        style.decimals = 0;
        style.textGap = 0.5;
        style.textAbove = 1;
        style.extOffset = 0.5;
        style.extExtend = 1.0;
        doc().dim_styles.push_back(style);
        // A decoy: its line is 99 long, so pieces taken from this block and not from the layout
        // would be noticed at once.
        block("*D1", {}, {Entity{Handle{0x30}, on("0"), line({0, 0}, {99, 0})}});
        zendral_model::Dimension d;
        d.kind = zendral_model::DimKind{zendral_model::DimKind::Linear{0.0}};
        // The measured points are (0,0) and (10,0); the definition point fixes the height of the
        // dimension line at y 5.
        d.p13 = {0, 0, 0};
        d.p14 = {10, 0, 0};
        d.defpt = {10, 5, 0};
        d.text = std::move(text);
        d.style = "arch";
        d.block = "*D1";
        // The override goes against the style's own text style, "Standard", so the text piece
        // shows which of the two wins.
        d.overrides.get() = json{{"textStyle", "Notes"}};
        dim = add(EntityKind{Boxed<zendral_model::Dimension>(d)}, on("Dims", Color::Index{4}));
    }
};

// The pieces come from the dimension's layout, not from the block it names.
TEST(ExplodeKinds, DimensionGivesItsLaidOutLinesArrowheadsAndText) {
    DimFx f;
    // The numbers follow from the style. Extension lines run from 0 + 0.5 to 5 + 1 = 6. An
    // arrowhead is 1 long and a third as wide, so its base lies 0.16667 either side of y 5, with
    // the last corner repeated because a solid has four. The text centre is at 5 + 0.5 + 2/2 =
    // 6.5.
    const std::vector<Entity> pieces = f.explode(f.dim);
    // The extension lines start 0.5 off the measured points and run 1 past
    // the dimension line; the closed filled arrowheads have their tips on the
    // extension lines; the text, in the overridden text style, sits centred
    // above the line, half its height and the gap away.
    EXPECT_EQ(show(pieces), (Shown{"line (0,0.5,0)-(0,6,0)", "line (10,0.5,0)-(10,6,0)",
                                   "line (0,5,0)-(10,5,0)",
                                   "solid (0,5,0)(1,4.83333,0)(1,5.16667,0)(1,5.16667,0)",
                                   "solid (10,5,0)(9,5.16667,0)(9,4.83333,0)(9,4.83333,0)",
                                   "mtext '10' (5,6.5,0) h2 rot0 at5 Notes"}));
    for (const Entity& p : pieces) {
        EXPECT_EQ(p.common.layer, "Dims");
        EXPECT_EQ(p.common.color, Color{Color::Index{4}});
    }
    EXPECT_FALSE(f.drawing().entity(f.dim));
}

TEST(ExplodeKinds, DimensionWithoutTextOrWithoutABlock) {
    // A blank text override leaves the text out.
    {
        // Three lines and two arrowheads remain. With the text left out, the second arrowhead is
        // the last piece.
        DimFx f(" ");
        const Shown shown = show(f.explode(f.dim));
        ASSERT_EQ(shown.size(), 5u);
        EXPECT_EQ(shown.back().substr(0, 5), "solid");
    }
    // A dimension that never had a block explodes all the same; an arc in
    // its layout becomes a polyline through the arc's points.
    {
        Fx f;
        zendral_model::Dimension d;
        d.kind = zendral_model::DimKind{zendral_model::DimKind::Angular3P{}};
        // Seen from the vertex at the origin, the two measured points lie along +x and +y, which
        // makes the angle 90 degrees. The point (7,7) lies between them and places the arc there.
        d.p15 = {0, 0, 0};
        d.p13 = {10, 0, 0};
        d.p14 = {0, 10, 0};
        d.defpt = {7, 7, 0};
        d.style = "Standard";
        const Handle h = f.add(EntityKind{Boxed<zendral_model::Dimension>(d)}, on("0"));
        const Shown shown = show(f.explode(h));
        ASSERT_FALSE(shown.empty());
        EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                               [](const std::string& s) { return s.starts_with("lwPolyline"); }),
                  shown.end());
        // The comparison stops after the digits, so it does not depend on how the degree sign is
        // written.
        EXPECT_EQ(shown.back().substr(0, 9), "mtext '90");
        EXPECT_FALSE(f.drawing().entity(h));
    }
}

// The items of the source block give the source objects; a replaced item
// stays a reference to its own block. Values resolve in two steps: the
// items' layer "0" and ByBlock values take the array reference's, the source
// objects' take the item's.
TEST(ExplodeKinds, AssociativeArrayGivesTheSourceAtItemsAndReferencesAtReplacedOnes) {
    Fx f;
    // The source's line starts at its base point, so each copy begins exactly at its item's
    // insertion point.
    f.block("*U2", {1, 0, 0},
            {Entity{Handle{0x40}, on("0", Color::ByBlock{}), line({1, 0}, {2, 0})}});
    f.block("Nut", {},
            {Entity{Handle{0x41}, on("Nuts"), EntityKind{zendral_model::Circle{{0, 0, 0}, 1}}}});
    // Three columns 10 apart; the middle one uses another block.
    zendral_model::Insert item;
    item.block = "*U2";
    std::vector<Entity> refs;
    for (int i = 0; i < 3; ++i) {
        zendral_model::Insert at = item;
        at.insert = {10.0 * i, 0, 0};
        // The middle reference already names the replacement block, in agreement with the
        // parameters set further down.
        if (i == 1) at.block = "Nut";
        // The items are on layer "0" with a ByBlock colour, so they first take layer "Grid" and
        // colour 6 from the array reference. The source's line, set up the same way, then takes
        // them from the item; a single step would not get that far.
        refs.push_back(Entity{Handle{0x50u + static_cast<std::uint64_t>(i)},
                              on("0", Color::ByBlock{}),
                              EntityKind{Boxed<zendral_model::Insert>(at)}});
    }
    f.block("*U1", {}, refs);
    // The grid matches the three references made above: one row of three columns, 10 apart.
    zendral_model::RectArray grid;
    grid.cols = 3;
    grid.rows = 1;
    grid.col_spacing = 10;
    grid.row_spacing = 1;
    zendral_model::ArrayParams params;
    params.source = "*U2";
    params.kind = grid;
    // Two entries for the middle item: the later one names its block.
    params.replaced = {{1, 0, 0, "Washer"}, {1, 0, 0, "Nut"}};
    {
        // The stored block is copied, given the array parameters and put back under the same name
        // as a new block. Its three references come along in the copy, so the block has both the
        // items and the description of the grid.
        auto blocks = f.doc().blocks;
        Block array = *blocks["*U1"];
        array.array = params;
        f.doc().blocks["*U1"] = std::make_shared<Block>(std::move(array));
    }
    zendral_model::Insert ref;
    ref.block = "*U1";
    ref.insert = {100, 0, 0};
    const std::vector<Entity> pieces = f.explode(
        f.add(EntityKind{Boxed<zendral_model::Insert>(ref)}, on("Grid", Color::Index{6})));
    // One piece per item. The replaced item remains a reference, so the circle inside "Nut" is not
    // among the pieces.
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(show(pieces[0].kind), "line (100,0,0)-(101,0,0)");
    EXPECT_EQ(show(pieces[2].kind), "line (120,0,0)-(121,0,0)");
    const auto* nut = pieces[1].kind.get<zendral_model::Insert>();
    ASSERT_NE(nut, nullptr);
    EXPECT_EQ(nut->block, "Nut");
    // The array is inserted at x 100 and the middle item sits 10 further on, hence 110.
    EXPECT_EQ(nut->insert, (Vec3{110, 0, 0}));
    // This holds for the kept reference as well. The circle's layer "Nuts" plays no part, since
    // that block is not opened.
    for (const Entity& p : pieces) {
        EXPECT_EQ(p.common.layer, "Grid");
        EXPECT_EQ(p.common.color, (Color{Color::Index{6}}));
    }
}

TEST(Explode, PiecesGetConsecutiveHandlesInResultOrderInTheCurrentSpace) {
    Fx f;
    // The layout's polyline is named first and has two segments, the model's has one. The first
    // two new handles therefore belong to the paper pieces and the third to the model piece.
    const Handle paper =
        f.add(lwpoly({v(0, 0), v(1, 0), v(1, 1)}, false), {}, Space::paper("Layout1"));
    const Handle model = f.add(lwpoly({v(5, 5), v(6, 5)}, false));
    // Read after both polylines are in, so this is the number the first piece must get.
    const std::uint64_t next = f.drawing().next_handle;
    ASSERT_TRUE(f.s.space().is_model());
    const json result = f.run({{"handles", {paper.hex(), model.hex()}}});
    Handles made;
    for (const json& t : result.at("handles"))
        made.push_back(*Handle::parse_hex(t.get<std::string>()));
    ASSERT_EQ(made, (Handles{Handle{next}, Handle{next + 1}, Handle{next + 2}}));
    EXPECT_EQ(result.at("handles")[0], Handle{next}.hex());
    // The counter moves on by exactly the number of pieces, so no number is used up without an
    // entity to show for it.
    EXPECT_EQ(f.drawing().next_handle, next + 3);
    // The pieces of the layout's polyline come to model space, the current one.
    for (Handle h : made) EXPECT_EQ(f.drawing().space_of(h), Space::model());
    EXPECT_EQ(f.drawing().layouts[0].entities.size(), 0u);
    EXPECT_EQ(f.drawing().model.size(), 3u);
}

TEST(Explode, PassesOverLockedMissingAndPlainEntitiesAndAlwaysClearsTheSelection) {
    Fx f;
    f.doc().ensure_layer("Locked");
    f.doc().layer_mut("Locked")->locked = true;
    const Handle locked = f.add(lwpoly({v(0, 0), v(1, 0)}, false), on("Locked"));
    const Handle plain = f.add(line({0, 0}, {1, 0}));
    const Handle circle = f.add(EntityKind{zendral_model::Circle{{0, 0, 0}, 1}});
    const Handle poly = f.add(lwpoly({v(0, 0), v(1, 0)}, false));
    // One target on a locked layer and two of kinds that do not break up: none of them gives a
    // piece, yet the command succeeds.
    f.s.set_selection({locked, plain, circle});
    // Used as the expected handle after two runs, which also shows that the first, fruitless run
    // takes no handle.
    const std::uint64_t next = f.drawing().next_handle;

    // The selection is the default target list.
    EXPECT_EQ(f.run(json::object()), (json{{"handles", json::array()}}));
    EXPECT_TRUE(f.s.selection().empty());
    EXPECT_EQ(f.drawing().model.size(), 4u);

    // "FFFF" is a well-formed handle that no entity here has. It is passed over without an error,
    // as is the locked polyline, and the one between them is still exploded.
    EXPECT_EQ(f.run({{"handles", {"FFFF", poly.hex(), locked.hex()}}}),
              (json{{"handles", {Handle{next}.hex()}}}));
    EXPECT_TRUE(f.drawing().entity(locked));
    EXPECT_FALSE(f.drawing().entity(poly));

    f.s.set_selection({plain});
    // A list that is given but empty is accepted, and the selection is cleared in this case too.
    EXPECT_EQ(f.run({{"handles", json::array()}}), (json{{"handles", json::array()}}));
    EXPECT_TRUE(f.s.selection().empty());
}

TEST(Explode, ArgumentErrorsAndNoDrawing) {
    Fx f;
    const Handle poly = f.add(lwpoly({v(0, 0), v(1, 0)}, false));
    // Both mistakes, a bare string in place of a list and a list item of the wrong type, are
    // reported with the offending value, and the polyline is still there afterwards.
    EXPECT_EQ(f.fails({{"handles", poly.hex()}}),
              "`handles` must be an array of object handles, got \"" + poly.hex() + "\"");
    EXPECT_EQ(f.fails({{"handles", {true}}}),
              "`handles`: true is not an object handle (a hex string such as \"1A2\")");
    EXPECT_TRUE(f.drawing().entity(poly));

    // The command's function is called directly here, on a session that has no drawing. The handle
    // comes from the other session and serves just to make the list non-empty.
    Session none = Session::empty();
    const Handle h = poly;
    const Handle list[] = {h};
    auto r = zendral_engine::cmd::modify::explode(none, list);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "no active document");
    // With nothing to explode the call succeeds even without a drawing; the missing drawing
    // becomes an error once there is a target.
    auto empty = zendral_engine::cmd::modify::explode(none, {});
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->empty());
}

TEST(Explode, RunningOutOfHandlesHalfWayChangesNothing) {
    Fx f;
    const Handle first = f.add(lwpoly({v(0, 0), v(1, 0)}, false));
    // Two segments need two handles, so the two targets together ask for three while one is left.
    // The failure comes after the first target has already been worked on.
    const Handle second = f.add(lwpoly({v(0, 0), v(1, 0), v(1, 1)}, false));
    // One handle left: the first polyline's piece takes it, the second's
    // pieces find none.
    f.doc().next_handle = std::numeric_limits<std::uint64_t>::max() - 1;
    // No free handle is left below the counter either.
    f.doc().free_from = std::numeric_limits<std::uint64_t>::max();
    // A successful run clears the selection, so one is set here to show that a failed run leaves
    // it as it was.
    f.s.set_selection({first});
    // Kept to compare with afterwards: the session must still hold this drawing, with no trace of
    // the piece that did get a handle.
    const auto before = f.s.docs[f.s.current].drawing;
    const Handle targets[] = {first, second};
    auto r = zendral_engine::cmd::modify::explode(f.s, targets);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "no handle is left for a new entity");
    EXPECT_EQ(f.s.docs[f.s.current].drawing, before);
    EXPECT_EQ(f.s.selection(), Handles{first});
}

TEST(ExplodeTyped, SelectThenExplodeEndsWithoutAMessageAndUndoesAtOnce) {
    Fx f;
    // With this off, the command has to ask for objects, which is the path tested here.
    f.s.settings.pickfirst = false;
    const Handle poly = f.add(lwpoly({v(0, 0), v(4, 0), v(4, 4)}, false));
    // Counted after the polyline was added, so the difference at the end is due to the command
    // alone.
    const std::size_t steps = f.s.docs[f.s.current].undo.size();
    ASSERT_TRUE(f.h.type("x").ok());
    EXPECT_EQ(f.h.prompt(), "EXPLODE Select objects:");
    // The point is the middle of the first segment, so typing it picks the polyline. Enter then
    // closes the selection and runs the explosion without a further prompt.
    ASSERT_TRUE(f.h.type("2,0").ok());
    ASSERT_TRUE(f.h.enter().ok());
    EXPECT_EQ(f.h.prompt(), "Command:");
    EXPECT_FALSE(f.drawing().entity(poly));
    EXPECT_EQ(f.drawing().model.size(), 2u);
    EXPECT_TRUE(f.s.selection().empty());
    // Nothing is echoed but the typed lines and the selection count.
    for (const std::string& line : f.h.echoed())
        EXPECT_TRUE(line.find(':') != std::string::npos || line.find(" found") != std::string::npos)
            << line;
    // Removing the polyline and adding its two lines count as one step, so a single undo brings
    // the polyline back and takes both lines away.
    EXPECT_EQ(f.s.docs[f.s.current].undo.size(), steps + 1);
    ASSERT_TRUE(f.h.type("u").ok());
    EXPECT_TRUE(f.drawing().entity(poly));
    EXPECT_EQ(f.drawing().model.size(), 1u);
}

TEST(ExplodeTyped, PickFirstSelectionExplodesAtOnce) {
    Fx f;
    f.s.settings.pickfirst = true;
    // Closed with two vertices, it gives a line there and a line back, hence two pieces.
    const Handle poly = f.add(lwpoly({v(0, 0), v(4, 0)}, true));
    // The selection is made before the command is typed, so the prompt is back at "Command:"
    // straight away and no objects are asked for.
    f.s.set_selection({poly});
    ASSERT_TRUE(f.h.type("EXPLODE").ok());
    EXPECT_EQ(f.h.prompt(), "Command:");
    EXPECT_EQ(f.drawing().model.size(), 2u);
    EXPECT_TRUE(f.s.selection().empty());
}

TEST(ExplodeTyped, MachineIsNamedAndShowsNoDrag) {
    // The state machine is shared by operations that first select and then act; it is built
    // directly here to check what it reports for this one.
    zendral_engine::cmd::modify::SelectThen m(zendral_engine::cmd::modify::ThenOp::Explode);
    EXPECT_EQ(m.name(), "EXPLODE");
    Fx f;
    // Exploding needs no second point from the user, so there is nothing to drag or preview while
    // the cursor moves.
    EXPECT_FALSE(m.drag(f.s, {0, 0}, {1, 1}));
    EXPECT_TRUE(m.preview(f.s, {1, 1}).empty());
}

} // namespace
