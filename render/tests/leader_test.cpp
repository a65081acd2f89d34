#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/dim_arrowhead.hpp"

namespace zendral_render {
namespace {

using zendral_model::HVal;
using zendral_model::Leader;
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

DisplayList draw(const zendral_model::Drawing& d, const Entity& e) {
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
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    zendral_model::DimStyle s;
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
        zendral_model::Drawing d = zendral_model::Drawing::bare();
        d.header.set("DIMSCALE", HVal::Real{2.0});
        zendral_model::DimStyle s;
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
    const zendral_model::Drawing d = zendral_model::Drawing::bare();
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
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    d.linetypes.push_back(zendral_model::Linetype::simple("Dash", "", {3.0, -1.0}));
    Common c;
    c.linetype = "Dash";
    const DisplayList l = draw(d, leader_entity(leader({{0, 0}, {2, 0}, {2, 10}}, "", false), c));
    ASSERT_FALSE(l.prims.empty());
    // The first dash: (0, 0) to the corner and one unit up.
    ASSERT_EQ(l.prims[0].count, 3u);
    expect_points({l.points.begin() + l.prims[0].first, l.points.begin() + l.prims[0].first + 3},
                  {{0, 0}, {2, 0}, {2, 1}});
}

// ---- multileaders ----

using zendral_model::MLeader;

Entity mleader_entity(MLeader m) {
    Entity e{Handle{0x40}, {}, {}};
    e.kind.v = zendral_model::Boxed<MLeader>(std::move(m));
    return e;
}

MLeader mleader(std::vector<std::vector<Vec2>> leaders, Vec2 landing, double dogleg) {
    MLeader m;
    for (const auto& line : leaders) {
        std::vector<Vec3> pts;
        for (const Vec2 p : line) pts.push_back(Vec3{p.x, p.y, 0});
        m.leaders.push_back(pts);
    }
    m.landing = Vec3{landing.x, landing.y, 0};
    m.dogleg = dogleg;
    m.arrowSize = 1.0;
    return m;
}

std::vector<std::vector<Vec2>> lines_of(const DisplayList& l) {
    std::vector<std::vector<Vec2>> out;
    for (const DPrim& p : l.prims)
        if (p.kind == kPolyline)
            out.emplace_back(l.points.begin() + p.first, l.points.begin() + p.first + p.count);
    return out;
}

zendral_model::MText text_at(Vec2 at) {
    zendral_model::MText t;
    t.insert = Vec3{at.x, at.y, 0};
    t.height = 2.5;
    t.contents = "Note";
    return t;
}

// The leader runs to the landing point and gets a plain filled arrow of the
// stored size at its tip, not scaled and whatever its style.
TEST(MLeader, LeaderLineAndArrowTriangle) {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    d.header.set("DIMSCALE", HVal::Real{4.0});
    MLeader m = mleader({{{10, 0}}}, {0, 0}, 0);
    m.style = "Standard";
    m.text = text_at({-5, 0});
    const DisplayList l = draw(d, mleader_entity(m));
    const auto lines = lines_of(l);
    ASSERT_GE(lines.size(), 1u);
    expect_points(lines[0], {{10, 0}, {0, 0}});
    expect_points(tris_of(l), {{10, 0}, {9, 1.0 / 6}, {9, -1.0 / 6}});
}

// The landing line points away from the content; text always gets one,
// a block only with a dogleg and a leader.
TEST(MLeader, LandingLine) {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    zendral_model::Block blk = zendral_model::Block::make("K");
    d.blocks["K"] = std::make_shared<zendral_model::Block>(std::move(blk));
    zendral_model::Insert ins;
    ins.block = "K";
    struct Case {
        const char* name;
        bool text;        // else block content
        double content_x; // the content's insertion point x
        double dogleg;
        bool leader;
        std::optional<std::vector<Vec2>> landing; // the line expected, if any
    };
    const Case cases[] = {
        {"text to the left", true, 0, 2.5, true, std::vector<Vec2>{{5, 5}, {2.5, 5}}},
        {"text to the right", true, 9, 2.5, true, std::vector<Vec2>{{5, 5}, {7.5, 5}}},
        {"text, no dogleg", true, 0, 0, true, std::vector<Vec2>{{5, 5}, {5, 5}}},
        {"text, no leader", true, 0, 2.5, false, std::vector<Vec2>{{5, 5}, {2.5, 5}}},
        {"block to the right", false, 9, 2.5, true, std::vector<Vec2>{{5, 5}, {7.5, 5}}},
        {"block, no dogleg", false, 9, 0, true, std::nullopt},
        {"block, no leader", false, 9, 2.5, false, std::nullopt},
    };
    for (const Case& c : cases) {
        MLeader m = mleader({}, {5, 5}, c.dogleg);
        if (c.leader) m.leaders.push_back({Vec3{20, 20, 0}});
        if (c.text) {
            m.text = text_at({c.content_x, 5});
        } else {
            ins.insert = Vec3{c.content_x, 5, 0};
            m.block = ins;
        }
        const auto lines = lines_of(draw(d, mleader_entity(m)));
        // The leader's own line comes first when there is one, then the
        // landing line; the text's strokes follow it.
        const std::size_t skip = c.leader ? 1 : 0;
        const std::size_t before_text = skip + (c.landing ? 1 : 0);
        if (c.text)
            ASSERT_GT(lines.size(), before_text) << c.name;
        else
            ASSERT_EQ(lines.size(), before_text) << c.name;
        if (c.landing) expect_points(lines[skip], *c.landing);
    }
}

// Block content is drawn as a block reference, attributes and all.
TEST(MLeader, BlockContentIsDrawnThroughTheReference) {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    zendral_model::Block blk = zendral_model::Block::make("K");
    blk.entities.push(Entity{Handle{9}, {}, {zendral_model::Line{{0, 0, 0}, {1, 0, 0}}}});
    d.blocks["K"] = std::make_shared<zendral_model::Block>(std::move(blk));
    MLeader m = mleader({}, {0, 0}, 0);
    zendral_model::Insert ins;
    ins.block = "K";
    ins.insert = Vec3{3, 4, 0};
    ins.scale = Vec3{2, 2, 1};
    m.block = ins;
    const auto lines = lines_of(draw(d, mleader_entity(m)));
    ASSERT_EQ(lines.size(), 1u);
    expect_points(lines[0], {{3, 4}, {5, 4}});
}

// A smooth leader bends through its points once it has three with the
// landing; with two it stays straight.
TEST(MLeader, SplineLeadersAreFittedCurves) {
    const zendral_model::Drawing d = zendral_model::Drawing::bare();
    MLeader m = mleader({{{0, 0}, {5, 5}}}, {10, 0}, 0);
    m.spline = true;
    m.text = text_at({20, 0});
    auto lines = lines_of(draw(d, mleader_entity(m)));
    ASSERT_GE(lines.size(), 1u);
    EXPECT_GT(lines[0].size(), 3u);
    EXPECT_EQ(lines[0].front(), (Vec2{0, 0}));
    EXPECT_NEAR((lines[0].back() - Vec2{10, 0}).len(), 0.0, 1e-9);

    m.leaders = {{Vec3{0, 0, 0}}};
    lines = lines_of(draw(d, mleader_entity(m)));
    expect_points(lines[0], {{0, 0}, {10, 0}});
}

// A multileader's text shows even with the text switch off.
TEST(MLeader, TextShowsWhateverTheTextSwitch) {
    const zendral_model::Drawing d = zendral_model::Drawing::bare();
    MLeader m = mleader({}, {0, 0}, 0);
    m.text = text_at({1, 0});
    Builder off;
    off.opts.text = false;
    entity(off, Ctx::top(d, Handle{0x40}), mleader_entity(m));
    // The landing line and the strokes of "Note".
    EXPECT_GT(off.list.prims.size(), 2u);
    EXPECT_GT(off.list.bounds.max.x, 3.0);
}

} // namespace
} // namespace zendral_render
