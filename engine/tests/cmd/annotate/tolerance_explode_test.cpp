// A feature control frame exploded: each primitive kind of the layout as its
// entity, hand-worked frames with every line, stroke and text in place, the
// texts' style, width factor and rotation, and the pieces drawn over the very
// pixels the frame covers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/annotate/tolerance.hpp"
#include "zendral_fonts/place.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity/tolerance.hpp"
#include "zendral_render/raster.hpp"
#include "zendral_render/space.hpp"
#include "zendral_render/tolerance.hpp"

namespace tolerance_explode_test {

using zendral_geom::Vec2;
using zendral_geom::Vec3;
using zendral_model::Color;
using zendral_model::Common;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::GdtPrim;
using zendral_model::Tolerance;
namespace tol = zendral_engine::cmd::tolerance;
namespace raster = zendral_render::raster;
using zendral_geom::kPi;

// A drawing with the style "Boxes": text 1 high, margins of 2 (its gap of 5
// held to twice the height), texts in "Narrow", a stroke font at 0.8 width.
struct ExplodeSheet : zendral_engine::edit_test::Sheet {
    explicit ExplodeSheet(double narrow_width = 0.8, double narrow_slant = 0.0) {
        zendral_model::TextStyle narrow;
        narrow.name = "Narrow";
        narrow.widthFactor = narrow_width;
        narrow.oblique = narrow_slant;
        setup().text_styles.push_back(narrow);
        zendral_model::DimStyle boxes;
        boxes.name = "Boxes";
        boxes.textHeight = 1.0;
        boxes.textGap = 5.0;
        boxes.textStyle = "Narrow";
        setup().dim_styles.push_back(boxes);
    }
    Entity frame(std::string text, Vec2 at, Vec2 dir, std::string style = "BOXES") const {
        Tolerance t;
        t.insert = {at.x, at.y, 0};
        t.dir = {dir.x, dir.y, 0};
        t.style = std::move(style);
        t.text = std::move(text);
        Common c;
        c.layer = "Gdt";
        c.color = Color::Index{3};
        return Entity{{}, c, EntityKind{zendral_model::Boxed<Tolerance>(std::move(t))}};
    }
};

// One piece as a short text; numbers rounded to 1e-9 so that hand-worked
// values compare exactly.
std::string fmt(double v) {
    double r = std::round(v * 1e9) / 1e9;
    if (r == 0.0) r = 0.0; // no "-0"
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", r);
    return buf;
}
std::string pt(Vec3 p) {
    return "(" + fmt(p.x) + "," + fmt(p.y) + "," + fmt(p.z) + ")";
}
std::string shown(const EntityKind& k) {
    if (const auto* l = k.get<zendral_model::Line>()) return "line " + pt(l->a) + "-" + pt(l->b);
    if (const auto* c = k.get<zendral_model::Circle>())
        return "circle " + pt(c->center) + " r" + fmt(c->radius);
    if (const auto* a = k.get<zendral_model::Arc>())
        return "arc " + pt(a->center) + " r" + fmt(a->radius) + " " + fmt(a->start) + ".." +
               fmt(a->end);
    if (const auto* p = k.get<zendral_model::LwPolyline>()) {
        std::string out = p->closed ? "closed pline" : "pline";
        for (const auto& v : p->vertices) {
            out += " " + pt({v.p.x, v.p.y, 0});
            if (v.bulge != 0 || v.start_width != 0 || v.end_width != 0) out += "!";
        }
        if (p->const_width != 0 || p->elevation != 0 || p->plinegen) out += " !";
        return out;
    }
    if (const auto* s = k.get<zendral_model::Solid>()) {
        std::string out = "solid";
        for (const Vec3& c : s->corners) out += " " + pt(c);
        return out;
    }
    if (const auto* t = k.get<zendral_model::Text>()) {
        return "text '" + t->value + "' " + pt(t->insert) + " h" + fmt(t->height) + " rot" +
               fmt(t->rotation) + " wf" + fmt(t->widthFactor) + " obl" + fmt(t->oblique) + " " +
               t->style + (t->alignPt ? " aligned" : "") +
               (t->halign == zendral_model::HAlign::left &&
                        t->valign == zendral_model::VAlign::baseline
                    ? ""
                    : " justified");
    }
    return "other";
}
std::vector<std::string> shown(const std::vector<Entity>& pieces) {
    std::vector<std::string> out;
    for (const Entity& e : pieces) out.push_back(shown(e.kind));
    return out;
}

TEST(ToleranceExplode, EachPrimitiveKindBecomesItsEntity) {
    struct Case {
        GdtPrim prim;
        std::string entity; // "" for none
    };
    const Case cases[] = {
        {{GdtPrim::Path{{}}}, ""},
        {{GdtPrim::Path{{{1, 2}}}}, ""},
        {{GdtPrim::Path{{{1, 2}, {3, 4}}}}, "line (1,2,0)-(3,4,0)"},
        {{GdtPrim::Path{{{0, 0}, {1, 0}, {1, 1}, {0, 0}}}},
         "pline (0,0,0) (1,0,0) (1,1,0) (0,0,0)"},
        {{GdtPrim::Circle{0.5, {1, 1}}}, "circle (1,1,0) r0.5"},
        {{GdtPrim::Circle{-0.5, {1, 1}}}, "circle (1,1,0) r0.5"},
        {{GdtPrim::Arc{2, -kPi / 2, kPi / 2, {0, 0}}},
         "arc (0,0,0) r2 " + fmt(3 * kPi / 2) + ".." + fmt(kPi / 2)},
        {{GdtPrim::Arc{2, 2 * kPi, 5 * kPi, {0, 0}}}, "arc (0,0,0) r2 0.." + fmt(kPi)},
        {{GdtPrim::Arc{-2, std::nan(""), INFINITY, {0, 0}}}, "arc (0,0,0) r-2 0..0"},
        {{GdtPrim::Triangle{{0, 0}, {1, 0}, {0, 1}}}, "solid (0,0,0) (1,0,0) (0,1,0) (0,1,0)"},
    };
    for (const Case& c : cases) {
        const std::optional<EntityKind> k = tol::prim_kind(c.prim);
        EXPECT_EQ(k ? shown(*k) : "", c.entity);
    }
}

TEST(ToleranceExplode, AHandWorkedFrameComesApartWhereItWasDrawn) {
    ExplodeSheet f;
    // Cells of a symbol and a text, 2 high, at (10, 20): the symbol's box is
    // 2 + 1 + 2 wide with the symbol at x 2, the text starts one margin into
    // its box at x 7, and the frame ends 2 + its width + 2 further on.
    const Entity frame = f.frame("{\\Fgdt;a}%%vA", {10, 20}, {1, 0});
    const double a = zendral_fonts::line_width("A", 1.0, 0.8);
    ASSERT_GT(a, 0.0);
    const std::string right = fmt(19 + a);
    const std::vector<std::string> expected = {
        // the cell boxes: left edges, the right edge, top and bottom
        "line (10,21,0)-(10,19,0)",
        "line (15,21,0)-(15,19,0)",
        "line (" + right + ",21,0)-(" + right + ",19,0)",
        "line (10,21,0)-(" + right + ",21,0)",
        "line (10,19,0)-(" + right + ",19,0)",
        // the angularity symbol in its unit square at (12, 19.5)
        "pline (12.95,19.55,0) (12.05,19.55,0) (12.85,20.25,0)",
        "text 'A' (17,19.5,0) h1 rot0 wf0.8 obl0 Narrow",
    };
    const std::vector<Entity> pieces = tol::explode(f.drawing(), frame);
    EXPECT_EQ(shown(pieces), expected);
    for (const Entity& p : pieces) {
        EXPECT_EQ(p.handle, zendral_model::Handle{});
        EXPECT_EQ(p.common.layer, "Gdt");
        EXPECT_EQ(p.common.color, (Color{Color::Index{3}})); // the style's colours are ByBlock
    }
}

TEST(ToleranceExplode, ARotatedFrameTurnsItsBoxesStrokesAndTexts) {
    ExplodeSheet f;
    // Turned a quarter: the box's x runs up, its y to the left.
    const std::vector<std::string> expected = {
        "line (-1,0,0)-(1,0,0)",
        "line (-1,5,0)-(1,5,0)",
        "line (-1,0,0)-(-1,5,0)",
        "line (1,0,0)-(1,5,0)",
        // the surface profile: an arc over a line, both turned
        "arc (0.3,2.5,0) r0.45 " + fmt(kPi / 2) + ".." + fmt(3 * kPi / 2),
        "line (0.3,2.05,0)-(0.3,2.95,0)",
    };
    EXPECT_EQ(shown(tol::explode(f.drawing(), f.frame("{\\Fgdt;d}", {0, 0}, {0, 3}))), expected);

    const std::vector<Entity> texts =
        tol::explode(f.drawing(), f.frame("{\\Fgdt;d}%%v0.1", {0, 0}, {0, 3}));
    ASSERT_FALSE(texts.empty());
    const auto* t = texts.back().kind.get<zendral_model::Text>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rotation, kPi / 2);
    EXPECT_NEAR(t->insert.x, 0.5, 1e-12); // at height −0.5 of the box, turned
    EXPECT_NEAR(t->insert.y, 7.0, 1e-12);
}

TEST(ToleranceExplode, SymbolKindsAndTextStylesFollowTheTable) {
    ExplodeSheet f;
    // Position (a circle and two strokes), circular runout (a stroke and a
    // filled arrowhead), flatness (a closed outline of five points).
    const std::vector<Entity> pieces =
        tol::explode(f.drawing(), f.frame("{\\Fgdt;j}%%v{\\Fgdt;h}%%v{\\Fgdt;c}", {0, 0}, {1, 0}));
    std::vector<std::string> kinds;
    for (const Entity& p : pieces)
        kinds.push_back(shown(p.kind).substr(0, shown(p.kind).find(' ')));
    const std::vector<std::string> expected = {"line",   "line",  "line", "line",
                                               "line",   "line", // 3 left edges, right, top, bottom
                                               "circle", "line",  "line", // position
                                               "line",   "solid",         // circular runout
                                               "pline"};                  // flatness
    EXPECT_EQ(kinds, expected);
    const auto* flat = pieces.back().kind.get<zendral_model::LwPolyline>();
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->vertices.size(), 5u);
    EXPECT_FALSE(flat->closed);

    struct Case {
        std::string dim_style; // of the frame
        double width_factor;   // of the text style "Narrow"
        double slant;          // of the text style "Narrow"
        std::string text;      // the exploded text, position cut off
    };
    const Case cases[] = {
        {"Boxes", 0.8, 0.0, "wf0.8 obl0 Narrow"},
        {"Boxes", 0.0, 0.0, "wf1 obl0 Narrow"},
        {"Boxes", -2.0, 0.0, "wf1 obl0 Narrow"},
        {"Boxes", INFINITY, 0.0, "wf1 obl0 Narrow"},
        // The frame's texts are drawn slanted as their style is: so are the pieces.
        {"Boxes", 1.0, 0.25, "wf1 obl0.25 Narrow"},
        {"Boxes", 1.0, NAN, "wf1 obl0 Narrow"},
        // No such dimension style: the default one, whose text style is Standard.
        {"Missing", 0.8, 0.0, "wf1 obl0 Standard"},
    };
    for (const Case& c : cases) {
        ExplodeSheet g(c.width_factor, c.slant);
        const std::vector<Entity> p =
            tol::explode(g.drawing(), g.frame("1", {0, 0}, {1, 0}, c.dim_style));
        ASSERT_FALSE(p.empty());
        const std::string s = shown(p.back().kind);
        EXPECT_EQ(s.substr(s.find(" wf") + 1), c.text) << c.dim_style << " " << c.width_factor;
    }

    // Nothing to show, nothing made.
    EXPECT_TRUE(tol::explode(f.drawing(), f.frame("  %%v ", {0, 0}, {1, 0})).empty());
}

TEST(ToleranceExplode, ExplodeReplacesTheFrameWithItsPieces) {
    ExplodeSheet f;
    const Entity e = f.frame("{\\Fgdt;a}%%vA", {10, 20}, {1, 0});
    const zendral_model::Handle h = f.add(e.kind, zendral_model::Space::model(), "Gdt");
    const std::vector<std::string> expected = shown(tol::explode(f.drawing(), *f.get(h)));
    auto r = f.s.execute("explode", {{"handles", {h.hex()}}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    std::vector<Entity> now;
    for (const auto& p : *f.drawing().space(zendral_model::Space::model())) now.push_back(*p);
    EXPECT_EQ(shown(now), expected);
    EXPECT_EQ(f.get(h), nullptr);
}

// Pixels with ink, anything brighter than the black background.
std::vector<std::uint8_t> ink_mask(const raster::Image& img) {
    std::vector<std::uint8_t> on(std::size_t{img.width} * img.height);
    for (std::size_t i = 0; i < on.size(); ++i)
        on[i] = std::max({img.rgba[i * 4], img.rgba[i * 4 + 1], img.rgba[i * 4 + 2]}) > 40;
    return on;
}

// How many inked pixels of `a` have no ink of `b` within one pixel.
std::size_t unmatched_ink(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                          int w, int h) {
    std::size_t missed = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!a[std::size_t(y) * w + x]) continue;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const int u = x + dx, v = y + dy;
                    found = u >= 0 && v >= 0 && u < w && v < h && b[std::size_t(v) * w + u];
                }
            missed += !found;
        }
    return missed;
}

TEST(ToleranceExplode, ThePiecesCoverTheFramesPixels) {
    for (double slant : {0.0, 0.3}) {
        ExplodeSheet f(0.8, slant);
        const char* texts[] = {
            "{\\Fgdt;j}%%v{\\Fgdt;n}0.05{\\Fgdt;m}%%vA%%vB{\\Fgdt;l}^J{\\Fgdt;f}%%v0.1^J12{\\Fgdt;"
            "p}",
            "{\\Fgdt;h}%%v{\\Fgdt;t}%%v{\\Fgdt;d}%%v{\\Fgdt;k}%%v{\\Fgdt;s}%%vC",
        };
        for (const char* text : texts) {
            for (Vec2 dir : {Vec2{1, 0}, Vec2{1, 1}}) {
                const Entity frame = f.frame(text, {3, 4}, dir);
                const std::vector<Entity> pieces = tol::explode(f.drawing(), frame);
                zendral_render::Options o;
                o.tolerance = 0.005;
                o.lineweights = false;
                const zendral_render::DisplayList drawn =
                    zendral_render::build_entities(f.drawing(), frame, o);
                const zendral_render::DisplayList apart =
                    zendral_render::build_entities(f.drawing(), std::span<const Entity>(pieces), o);
                const raster::View view = raster::View::fit(drawn.bounds, 800, 400, 0.05);
                const raster::RasterOptions ro{1.0f, 0.0f, {0, 0, 0}, false};
                const auto a = raster::render(drawn, view, ro);
                const auto b = raster::render(apart, view, ro);
                ASSERT_TRUE(a && b);
                const auto ma = ink_mask(*a);
                const auto mb = ink_mask(*b);
                const std::size_t inked =
                    static_cast<std::size_t>(std::count(ma.begin(), ma.end(), 1));
                ASSERT_GT(inked, 1000u) << text;
                EXPECT_EQ(unmatched_ink(ma, mb, 800, 400), 0u) << text << " dir " << dir.x;
                EXPECT_EQ(unmatched_ink(mb, ma, 800, 400), 0u) << text << " dir " << dir.x;
            }
        }
    }
}

} // namespace tolerance_explode_test
