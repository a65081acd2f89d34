// A small drawing holding every kind of entity the writer knows, with the
// optional parts set, for the save tests.
#pragma once

#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_io::test {

// Builds a new metric drawing in memory and returns it by value, so each caller gets its own copy
// to change. Two blocks are filled first, since the insert and the dimension later name them by
// their keys in the block table. The entities then go into model space one by one through a local
// helper that returns their handles. Only the first two handles are kept, for the dimension to
// refer to, so those lines have to be added before it.
inline zendral_model::Drawing every_kind_drawing() {
    using namespace zendral_model;
    using zendral_geom::Vec2;
    using zendral_geom::Vec3;
    Drawing d = Drawing::new_metric();
    auto add = [&](EntityKind k, std::string layer = "0") {
        Common c;
        c.layer = std::move(layer);
        return *d.add(Space::model(), std::move(c), std::move(k));
    };
    auto vtx = [](double x, double y, double bulge = 0.0) {
        return PolyVertex{{x, y}, bulge, 0.0, 0.0};
    };
    auto text = [](Vec3 at, double height, std::string value) {
        return Text{at,  std::nullopt, height,     std::move(value), 0.0,
                    1.0, 0.0,          "Standard", HAlign::left,     VAlign::baseline};
    };

    auto bolt = std::make_shared<Block>(Block::make("BOLT"));
    // Block contents are pushed straight into the block rather than through add, so each takes its
    // handle from the drawing's counter here, which keeps it distinct from the handles of the
    // other block entities.
    bolt->entities.push(
        Entity{Handle{d.next_handle++}, Common{}, EntityKind{Circle{{0, 0, 0}, 1}}});
    Attrib def;
    def.tag = "SIZE";
    def.text = text({0, 1.5, 0}, 0.25, "M8");
    def.prompt = "Size?";
    bolt->entities.push(Entity{Handle{d.next_handle++}, Common{}, EntityKind{def}});
    d.blocks["BOLT"] = bolt;
    // The dimension's own block, as a file brings it.
    auto dim_block = std::make_shared<Block>(Block::make("*D1"));
    dim_block->entities.push(
        Entity{Handle{d.next_handle++}, Common{}, EntityKind{Line{{0, 5, 0}, {10, 5, 0}}}});
    d.blocks["*D1"] = dim_block;

    const Handle a = add(EntityKind{Line{{0, 0, 0}, {10, 0, 0}}});
    const Handle b = add(EntityKind{Line{{10, 0, 0}, {10, 5, 0}}});
    add(EntityKind{Point{{1, 2, 0}, 0.5}});
    add(EntityKind{Circle{{20, 20, 0}, 2}});
    add(EntityKind{Arc{{30, 0, 0}, 5, 0.5, 2.5}});
    add(EntityKind{Ellipse{{1, 1, 0}, {4, 0, 0}, 0.5, 0.0, 6.283185307179586}});
    // The bulge of 1 is the tangent of a quarter of the arc's angle, so the side from (10, 0) to
    // (10, 10) is a half circle and the other sides are straight.
    add(EntityKind{LwPolyline{{vtx(0, 0), vtx(10, 0, 1.0), vtx(10, 10)}, true, 0.0, 2.5, false}});
    add(EntityKind{Polyline3d{{{0, 0, 0}, {1, 2, 3}, {4, 4, 4}}, false}});
    zendral_geom::Spline spline;
    spline.degree = 3;
    // A clamped cubic needs control points + degree + 1 knots: 4 + 3 + 1 = 8.
    spline.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    spline.control = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
    add(EntityKind{spline});
    add(EntityKind{Helix{{0, 0, 0}, 1.0, 2.0, 10.0, 3.0, 0.0, true, HelixConstrain::turns}});
    add(EntityKind{Ray{{{1, 1, 0}, {0, 1, 0}}}});
    add(EntityKind{XLine{{{1, 1, 0}, {1, 0, 0}}}});
    // The two escaped bytes are one non-ASCII letter in UTF-8, spelled out so that the source
    // file's encoding cannot change them.
    add(EntityKind{text({1, 2, 0}, 0.25, "Hello \xC3\x84")});
    add(EntityKind{MText{{0, 10, 0}, 0.5, 20.0, 7, 0.0, "Standard", "A\\Pb", 1.0, false, {}, {}}});
    Attrib size;
    size.tag = "SIZE";
    // The value differs from the definition's M8, so the two can be told apart. Its place is the
    // insertion point (5, 5) plus the definition's offset (0, 1.5).
    size.text = text({5, 6.5, 0}, 0.25, "M10");
    add(EntityKind{Insert{"BOLT", {5, 5, 0}, {1, 1, 1}, 0.0, {size}, 1, 1, 0.0, 0.0}});
    Dimension dim;
    dim.kind = DimKind{DimKind::Linear{0.0}};
    dim.defpt = {0, 5, 0};
    dim.textMid = {5, 5.5, 0};
    dim.p13 = {0, 0, 0};
    dim.p14 = {10, 0, 0};
    dim.style = "Standard";
    dim.block = "*D1";
    dim.measurement = 10.0;
    dim.overrides = zendral_base::JsonBox(nlohmann::json{{"arrowSize", 0.25}});
    // Both points agree with the lines they are tied to: a starts at (0, 0, 0), which is p13, and
    // b starts at (10, 0, 0), which is p14, giving the measurement of 10.
    dim.assoc = {{"p13", a, AssocSnap{AssocSnap::Start{}}},
                 {"p14", b, AssocSnap{AssocSnap::Start{}}}};
    add(EntityKind{dim});
    add(EntityKind{Leader{{{0, 0, 0}, {2, 2, 0}, {4, 2, 0}}, true, false, "Standard"}});
    MLeader ml;
    ml.leaders = {{{0, 0, 0}, {1, 1, 0}}};
    ml.landing = {2, 1, 0};
    ml.dogleg = 0.36;
    ml.text = MText{{2.5, 1, 0}, 0.18, 0.0, 1, 0.0, "Standard", "Note", 1.0, false, {}, {}};
    ml.style = "Standard";
    ml.arrowSize = 0.18;
    add(EntityKind{ml});
    MLine mline;
    mline.style = "STANDARD";
    mline.vertices = {MLineVertex{{0, 0, 0}, {}}, MLineVertex{{10, 0, 0}, {}}};
    add(EntityKind{mline});
    Hatch h;
    h.pattern = "SOLID";
    h.solid = true;
    h.loops = {HatchLoop{{vtx(0, 0), vtx(4, 0), vtx(4, 3)}, true, {}}};
    add(EntityKind{h});
    // The corners run in the zigzag order of a DXF SOLID, with the last two swapped against a walk
    // around the square.
    const Solid square{{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{1, 1, 0}}};
    add(EntityKind{square});
    add(EntityKind{Trace{square}});
    add(EntityKind{Face3d{{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 1}, Vec3{1, 1, 1}}, 5}});
    // Two half circles between (0, 0) and (2, 0) close into a full circle of radius 1.
    add(EntityKind{Region{{HatchLoop{{vtx(0, 0, 1.0), vtx(2, 0, 1.0)}, true, {}}}}});
    Image img;
    img.u = {0.01, 0, 0};
    img.v = {0, 0.01, 0};
    img.size = {640, 480};
    img.path = "images/a.png";
    img.name = "a";
    add(EntityKind{img});
    add(EntityKind{Wipeout{{{0, 0}, {1, 0}, {1, 1}, {0, 0}}}});
    Table t;
    t.colWidths = {2.5, 3.0};
    t.rowHeights = {0.5, 0.5};
    // The outer list holds rows, so its length matches rowHeights and each row's length matches
    // colWidths.
    t.cells = {{TableCell{"A", std::nullopt, "", std::nullopt, std::nullopt},
                TableCell{"B", std::nullopt, "", std::nullopt, std::nullopt}},
               {TableCell{"1", std::nullopt, "", std::nullopt, std::nullopt},
                TableCell{"2", std::nullopt, "", std::nullopt, std::nullopt}}};
    add(EntityKind{t});
    add(EntityKind{Tolerance{{1, 1, 0}, {1, 0, 0}, "Standard", "{\\Fgdt;j}%%v0.1%%vA"}});
    return d;
}

} // namespace zendral_io::test
