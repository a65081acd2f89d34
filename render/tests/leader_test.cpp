#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "zendral_doc/drawing.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/dim_arrowhead.hpp"

namespace zendral_render {
namespace {

using zendral_doc::HVal;
using zendral_doc::Leader;
using zendral_geom::Vec3;

Entity leader_entity(Leader l, Common c = {}) {
    return Entity{Handle{0x30}, c, {std::move(l)}};
}

Leader leader(std::vector<Vec2> pts, std::string style = "", bool arrow = true) {
    Leader l;
    for (const Vec2 p : pts) l.vertices.push_back(Vec3{p.x, p.y, 0});
    l.style = std::move(style);
    l.arrow = arrow;
    return l;
}

DisplayList draw(const zendral_doc::Drawing& d, const Entity& e) {
    Builder b;
    entity(b, Ctx::top(d, e.handle), e);
    return std::move(b.list);
}

std::vector<Vec2> tris_of(const DisplayList& l) {
    std::vector<Vec2> out;
    for (const DPrim& p : l.prims)
        if (p.kind == kTris)
            out.insert(out.end(), l.tris.begin() + p.first, l.tris.begin() + p.first + p.count);
    return out;
}

void expect_points(const std::vector<Vec2>& got, const std::vector<Vec2>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << i;
    }
}

// A leader is one polyline through its vertices, then its arrowhead at the
// first vertex, pointing away from the second.
TEST(Leader, PathThenArrowheadAtTheFirstVertex) {
    zendral_doc::Drawing d = zendral_doc::Drawing::bare();
    zendral_doc::DimStyle s;
    s.name = "Big";
    s.arrowSize = 2.0;
    s.scale = 1.5;
    d.dim_styles.push_back(s);
    const DisplayList l = draw(d, leader_entity(leader({{0, 0}, {0, 10}, {5, 10}}, "Big")));
    ASSERT_EQ(l.prims.size(), 2u);
    ASSERT_EQ(l.prims[0].kind, kPolyline);
    ASSERT_EQ(l.prims[0].count, 3u);
    EXPECT_EQ(l.points[l.prims[0].first + 1], (Vec2{0, 10}));
    // Closed filled, 2 × 1.5 long, pointing down at (0, 0).
    expect_points(tris_of(l), {{0, 0}, {0.5, 3}, {-0.5, 3}});
}

// The arrow's size and kind: the style's size times its scale (or the
// header's when the style has none); without the style 0.18 and closed
// filled, even when the header scale is not 1.
TEST(Leader, ArrowSizeAndKind) {
    struct Case {
        const char* name;
        const char* style;  // the leader's style name
        double style_scale; // of style "S"
        const char* block;  // its leader arrow block
        std::size_t tris;   // fill vertices expected
        double reach;       // farthest fill vertex from the tip
    };
    const double closed = std::hypot(1.0, 1.0 / 6.0); // reach per unit size
    const Case cases[] = {
        {"style scale", "S", 3.0, "", 3, 3.0 * closed},
        {"header scale when the style has none", "s", 0.0, "", 3, 2.0 * closed},
        {"missing style", "Nope", 3.0, "", 3, 0.18 * closed},
        {"dot", "S", 1.0, "_Dot", 72, 0.25},
        {"none", "S", 1.0, "_None", 0, 0},
    };
    for (const Case& c : cases) {
        zendral_doc::Drawing d = zendral_doc::Drawing::bare();
        d.header.set("DIMSCALE", HVal::Real{2.0});
        zendral_doc::DimStyle s;
        s.name = "S";
        s.arrowSize = 1.0;
        s.scale = c.style_scale;
        s.leaderArrowBlock = c.block;
        d.dim_styles.push_back(s);
        const std::vector<Vec2> t =
            tris_of(draw(d, leader_entity(leader({{0, 0}, {10, 0}}, c.style))));
        ASSERT_EQ(t.size(), c.tris) << c.name;
        double reach = 0;
        for (const Vec2 p : t) reach = std::max(reach, p.len());
        EXPECT_NEAR(reach, c.reach, 1e-9) << c.name;
    }
}

TEST(Leader, NoArrowheadWithOneVertexOrArrowOff) {
    const zendral_doc::Drawing d = zendral_doc::Drawing::bare();
    EXPECT_TRUE(draw(d, leader_entity(leader({{0, 0}}))).prims.empty());
    const DisplayList off = draw(d, leader_entity(leader({{0, 0}, {10, 0}}, "", false)));
    ASSERT_EQ(off.prims.size(), 1u);
    EXPECT_EQ(off.prims[0].kind, kPolyline);
    // Coinciding first points: the arrowhead collapses but is still there.
    const DisplayList same = draw(d, leader_entity(leader({{1, 1}, {1, 1}, {5, 1}})));
    EXPECT_EQ(tris_of(same).size(), 3u);
}

// A linetype's dashes run on through the vertices: a dash that starts
// before a corner goes round it.
TEST(Leader, LinetypeRunsThroughTheVertices) {
    zendral_doc::Drawing d = zendral_doc::Drawing::bare();
    d.linetypes.push_back(zendral_doc::Linetype::simple("Dash", "", {3.0, -1.0}));
    Common c;
    c.linetype = "Dash";
    const DisplayList l = draw(d, leader_entity(leader({{0, 0}, {2, 0}, {2, 10}}, "", false), c));
    ASSERT_FALSE(l.prims.empty());
    // The first dash: (0, 0) to the corner and one unit up.
    ASSERT_EQ(l.prims[0].count, 3u);
    expect_points({l.points.begin() + l.prims[0].first, l.points.begin() + l.prims[0].first + 3},
                  {{0, 0}, {2, 0}, {2, 1}});
}

} // namespace
} // namespace zendral_render
