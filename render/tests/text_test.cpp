#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "installed_fonts.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_fonts/place.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/raster.hpp"
#include "zendral_render/text.hpp"

namespace zendral_render {
namespace {

using zendral_model::Attrib;
using zendral_model::Block;
using zendral_model::HAlign;
using zendral_model::HVal;
using zendral_model::Insert;
using zendral_model::KindId;
using zendral_model::Layer;
using zendral_model::Text;
using zendral_model::TextStyle;
using zendral_model::VAlign;
using zendral_geom::Vec3;
using Rgb = std::array<std::uint8_t, 3>;

constexpr double kEps = 1e-9;

Entity text_entity(Text t, Common c = {}, std::uint64_t handle = 0x20) {
    Entity e{Handle{handle}, c, {}};
    e.kind.v = zendral_model::Boxed<Text>(std::move(t));
    return e;
}

Entity attdef_entity(Attrib a, Common c = {}, std::uint64_t handle = 0x21) {
    Entity e{Handle{handle}, c, {}};
    e.kind.v.emplace<static_cast<std::size_t>(KindId::AttDef)>(std::move(a));
    return e;
}

Text text_at(std::string value, Vec2 at, double height = 2.0) {
    Text t;
    t.value = std::move(value);
    t.insert = Vec3{at.x, at.y, 0};
    t.height = height;
    return t;
}

Builder draw(const zendral_model::Drawing& d, const Entity& e, Builder b = Builder{}) {
    entity(b, Ctx::top(d, e.handle), e);
    return b;
}

// The polylines of a list, in order.
std::vector<std::vector<Vec2>> polylines(const DisplayList& l) {
    std::vector<std::vector<Vec2>> out;
    for (const DPrim& p : l.prims) {
        if (p.kind != kPolyline) continue;
        out.emplace_back(l.points.begin() + p.first, l.points.begin() + p.first + p.count);
    }
    return out;
}

// The stroke-font run of `s`, unplaced, moved by `f`.
std::vector<std::vector<Vec2>> stroke_run(std::string_view s, double h, double wf, double oblique,
                                          const std::function<Vec2(Vec2)>& f) {
    zendral_fonts::Shaped run = zendral_fonts::shape_stroke(s, h, wf, oblique);
    run.map(f);
    return run.polylines;
}

void expect_same_lines(const std::vector<std::vector<Vec2>>& got,
                       const std::vector<std::vector<Vec2>>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    ASSERT_FALSE(got.empty()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].size(), want[i].size()) << what;
        for (std::size_t j = 0; j < got[i].size(); ++j) {
            EXPECT_NEAR(got[i][j].x, want[i][j].x, 1e-6) << what << " line " << i;
            EXPECT_NEAR(got[i][j].y, want[i][j].y, 1e-6) << what << " line " << i;
        }
    }
}

// ---- single-line text ----

// "AB" 2 units high in the stroke font, inserted at (10, 5) with its second
// point at (30, 5): every justification but the two that stretch the text
// moves the run by a whole or half advance, a whole or half height, or a
// third of the height for the bottom.
TEST(Text, EveryAlignmentPlacesTheRunAtItsPoint) {
    const zendral_model::Drawing d = zendral_model::Drawing::bare();
    const double h = 2.0;
    const double adv = zendral_fonts::shape_stroke("AB", h, 1.0, 0.0).advance;
    ASSERT_GT(adv, 0.0);
    struct Case {
        HAlign ha;
        VAlign va;
        Vec2 anchor; // where the run's origin is moved before the offsets
        double dx, dy;
    };
    const Vec2 ins{10, 5};
    const Vec2 al{30, 5};
    const Case cases[] = {
        {HAlign::left, VAlign::baseline, ins, 0, 0},
        {HAlign::left, VAlign::bottom, al, 0, h / 3},
        {HAlign::left, VAlign::middle, al, 0, -h / 2},
        {HAlign::left, VAlign::top, al, 0, -h},
        {HAlign::center, VAlign::baseline, al, -adv / 2, 0},
        {HAlign::center, VAlign::top, al, -adv / 2, -h},
        {HAlign::right, VAlign::baseline, al, -adv, 0},
        {HAlign::right, VAlign::bottom, al, -adv, h / 3},
        {HAlign::middle, VAlign::baseline, al, -adv / 2, -h / 2},
    };
    for (const Case& c : cases) {
        Text t = text_at("AB", ins, h);
        t.alignPt = Vec3{al.x, al.y, 0};
        t.halign = c.ha;
        t.valign = c.va;
        const DisplayList l = draw(d, text_entity(t)).list;
        for (const DPrim& p : l.prims) EXPECT_EQ(p.kind, kPolyline);
        const std::string what =
            "halign " + std::to_string(int(c.ha)) + " valign " + std::to_string(int(c.va));
        expect_same_lines(
            polylines(l),
            stroke_run("AB", h, 1.0, 0.0,
                       [&](Vec2 q) {
                           return Vec2{c.anchor.x + q.x + c.dx, c.anchor.y + q.y + c.dy};
                       }),
            what);
    }
}

// Aligned text keeps its proportions and grows to span the two points; fit
// text keeps its height and stretches. Both run from the insertion point
// to the second point.
TEST(Text, AlignedAndFitSpanTheirTwoPoints) {
    const zendral_model::Drawing d = zendral_model::Drawing::bare();
    const double h = 2.0;
    const double adv = zendral_fonts::shape_stroke("AB", h, 1.0, 0.0).advance;
    const double k = 20.0 / adv;
    for (const HAlign ha : {HAlign::aligned, HAlign::fit}) {
        Text t = text_at("AB", {10, 5}, h);
        t.alignPt = Vec3{30, 5, 0};
        t.halign = ha;
        const DisplayList l = draw(d, text_entity(t)).list;
        const bool aligned = ha == HAlign::aligned;
        expect_same_lines(polylines(l),
                          stroke_run("AB", aligned ? h * k : h, aligned ? 1.0 : k, 0.0,
                                     [](Vec2 q) {
                                         return Vec2{10 + q.x, 5 + q.y};
                                     }),
                          aligned ? "aligned" : "fit");
    }
}

// The style lends its font and its mirror flags, never its width factor or
// slant: the text's own are used as stored. Rotation turns about the
// insertion point.
TEST(Text, StyleMirrorsButTheTextKeepsItsOwnShape) {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    TextStyle s;
    s.name = "Mirror";
    s.backwards = true;
    s.widthFactor = 3.0;
    s.oblique = 0.5;
    d.text_styles.push_back(s);
    s.name = "Flip";
    s.backwards = false;
    s.upsideDown = true;
    d.text_styles.push_back(s);

    Text t = text_at("AB", {10, 5});
    t.widthFactor = 0.5;
    t.oblique = 0.2;
    t.style = "mirror"; // names match ignoring case
    expect_same_lines(polylines(draw(d, text_entity(t)).list),
                      stroke_run("AB", 2.0, 0.5, 0.2,
                                 [](Vec2 q) {
                                     return Vec2{10 - q.x, 5 + q.y};
                                 }),
                      "backwards");
    t.style = "Flip";
    expect_same_lines(polylines(draw(d, text_entity(t)).list),
                      stroke_run("AB", 2.0, 0.5, 0.2,
                                 [](Vec2 q) {
                                     return Vec2{10 + q.x, 5 - q.y};
                                 }),
                      "upside down");

    Text turned = text_at("AB", {10, 5});
    turned.rotation = zendral_geom::kPi / 2;
    expect_same_lines(polylines(draw(d, text_entity(turned)).list),
                      stroke_run("AB", 2.0, 1.0, 0.0,
                                 [](Vec2 q) {
                                     return Vec2{10 - q.y, 5 + q.x};
                                 }),
                      "rotated");
}

TEST(Text, DrawnWithTheEntitysInkAndWidthButNoLinetype) {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    d.linetypes.push_back(zendral_model::Linetype::simple("Dashed", "", {0.1, -0.1}));
    Common c;
    c.color = Color::Index{1};
    c.lineweight = Lineweight::of_mm100(35);
    c.linetype = "Dashed";
    const Text t = text_at("AB", {0, 0});
    const DisplayList l = draw(d, text_entity(t, c)).list;
    // Not dashed: exactly the strokes of the run.
    expect_same_lines(polylines(l), stroke_run("AB", 2.0, 1.0, 0.0, [](Vec2 q) { return q; }),
                      "dashed style");
    for (const DPrim& p : l.prims) {
        EXPECT_EQ(p.rgb, (Rgb{255, 0, 0}));
        EXPECT_FLOAT_EQ(p.width, 0.35f);
        EXPECT_EQ(p.handle, 0x20u);
    }
}

// Texts vanish with the text switch off; a definition shows its tag, not
// its default value, whatever the switch says.
TEST(Text, TextSwitchHidesTextsButNotDefinitionTags) {
    const zendral_model::Drawing d = zendral_model::Drawing::bare();
    Attrib def;
    def.tag = "TAG";
    def.text = text_at("default", {3, 4});
    const auto tag_lines = stroke_run("TAG", 2.0, 1.0, 0.0, [](Vec2 q) {
        return Vec2{3 + q.x, 4 + q.y};
    });
    for (const bool on : {true, false}) {
        Builder b;
        b.opts.text = on;
        EXPECT_EQ(draw(d, text_entity(text_at("AB", {0, 0})), b).list.prims.empty(), !on);
        expect_same_lines(polylines(draw(d, attdef_entity(def), b).list), tag_lines,
                          on ? "switch on" : "switch off");
    }
}

// An outline font fills its glyphs: triangles, no strokes, over the cell
// of the placed run.
TEST(Text, OutlineFontGlyphsAreFilled) {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    TextStyle s;
    s.name = "Sans";
    s.font = "DejaVu Sans";
    d.text_styles.push_back(s);
    Text t = text_at("HI", {10, 5}, 2.5);
    t.style = "Sans";

    const zendral_fonts::Shaped run = place_text_entity(d, t, t.value);
    ASSERT_EQ(run.glyph_fills.size(), 2u); // a face, not the stroke font
    ASSERT_TRUE(run.polylines.empty());

    const DisplayList l = draw(d, text_entity(t)).list;
    ASSERT_FALSE(l.prims.empty());
    for (const DPrim& p : l.prims) EXPECT_EQ(p.kind, kTris);
    // "H" starts just right of the insertion point and stands on the
    // baseline, as tall as the text.
    EXPECT_NEAR(l.bounds.min.y, 5.0, 1e-6);
    EXPECT_NEAR(l.bounds.max.y, 7.5, 0.05);
    EXPECT_GT(l.bounds.min.x, 10.0);
    EXPECT_LT(l.bounds.min.x, 10.5);

    // TEXTFILL 0 outlines the same glyphs instead.
    d.header.set("TEXTFILL", HVal::Int{0});
    const DisplayList outlined = draw(d, text_entity(t)).list;
    ASSERT_FALSE(outlined.prims.empty());
    for (const DPrim& p : outlined.prims) EXPECT_EQ(p.kind, kPolyline);
}

// With fills shown the entity's run carries no copies of the outlines of
// glyphs drawn from their records, and the list is the one the full run
// gives, glyph for glyph; outlined (TEXTFILL 0) it still draws every contour.
TEST(Text, FilledOutlineTextIsDrawnFromItsGlyphRecordsAlone) {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    TextStyle s;
    s.name = "Sans";
    s.font = "DejaVu Sans";
    d.text_styles.push_back(s);
    Text t = text_at("%%uHello, %%c12 world", {10, 5}, 2.5);
    t.style = "Sans";
    t.halign = HAlign::center;
    t.alignPt = Vec3{40, 5, 0};
    const Entity e = text_entity(t);

    // The light run: records kept, no contour copied for them.
    const zendral_fonts::Shaped light = place_text_entity(d, t, t.value, false);
    const zendral_fonts::Shaped whole = place_text_entity(d, t, t.value);
    ASSERT_EQ(light.glyphs.size(), whole.glyphs.size());
    ASSERT_GE(light.glyphs.size(), 10u);
    for (const auto& g : light.glyphs) EXPECT_TRUE(light.glyph_fills[g.fill_index].empty());

    for (const bool plot : {false, true}) {
        Builder drawn;
        drawn.plot = plot;
        const DisplayList got = draw(d, e, std::move(drawn)).list;
        Builder full;
        full.plot = plot;
        full.shaped(Ctx::top(d, e.handle), Ink{}, whole, 0.0f);
        const DisplayList& want = full.list;

        const std::string what = plot ? "plotted" : "shown";
        EXPECT_EQ(got.points, want.points) << what; // the underline
        EXPECT_EQ(got.tris, want.tris) << what;
        ASSERT_EQ(got.prims.size(), want.prims.size()) << what;
        for (std::size_t i = 0; i < got.prims.size(); ++i) {
            EXPECT_EQ(got.prims[i].kind, want.prims[i].kind) << what;
            EXPECT_EQ(got.prims[i].first, want.prims[i].first) << what;
            EXPECT_EQ(got.prims[i].count, want.prims[i].count) << what;
        }
        ASSERT_EQ(got.texts.size(), plot ? whole.glyphs.size() : 0u) << what;
        for (std::size_t i = 0; i < got.texts.size(); ++i) {
            EXPECT_EQ(got.texts[i].origin, want.texts[i].origin) << what;
            EXPECT_EQ(got.texts[i].matrix, want.texts[i].matrix) << what;
            EXPECT_EQ(got.texts[i].gid, want.texts[i].gid) << what;
            EXPECT_EQ(got.texts[i].outline, want.texts[i].outline) << what;
        }
    }

    // Outlined, every contour of every glyph is drawn.
    d.header.set("TEXTFILL", HVal::Int{0});
    const DisplayList outlined = draw(d, e).list;
    std::size_t rings = 0;
    for (const auto& fill : whole.glyph_fills) rings += fill.size();
    EXPECT_EQ(outlined.prims.size(), whole.polylines.size() + rings);
}

// A style whose font is not installed falls back rather than failing: the
// text still shows.
TEST(Text, MissingStyleOrFontStillDraws) {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    TextStyle s;
    s.name = "Gone";
    s.font = "No Such Font Anywhere";
    d.text_styles.push_back(s);
    for (const char* style : {"Gone", "NotAStyle"}) {
        Text t = text_at("AB", {0, 0});
        t.style = style;
        EXPECT_FALSE(draw(d, text_entity(t)).list.prims.empty()) << style;
    }
}

// ---- attributes of block references ----

Entity line(std::uint64_t handle, Vec2 a, Vec2 b) {
    return Entity{Handle{handle}, {}, {zendral_model::Line{{a.x, a.y, 0}, {b.x, b.y, 0}}}};
}

void add_block(zendral_model::Drawing& d, const std::string& name, std::vector<Entity> entities) {
    Block b = Block::make(name);
    for (Entity& e : entities) b.entities.push(std::move(e));
    d.blocks[name] = std::make_shared<Block>(std::move(b));
}

Entity reference(Insert ins, Common c = {}) {
    Entity e{Handle{0x100}, c, {}};
    e.kind.v = zendral_model::Boxed<Insert>(std::move(ins));
    return e;
}

Attrib attribute(std::string tag, std::string value, Vec2 at) {
    Attrib a;
    a.tag = std::move(tag);
    a.text = text_at(std::move(value), at);
    return a;
}

// The x positions (rounded down) where the polylines of a list start,
// one per distinct hundred: attributes are placed a hundred apart.
std::vector<int> columns_drawn(const DisplayList& l) {
    std::vector<int> out;
    for (const DPrim& p : l.prims) {
        const int col = static_cast<int>(std::floor(l.points[p.first].x / 100.0));
        if (out.empty() || out.back() != col) out.push_back(col);
    }
    return out;
}

// Block "B" holds a line at y = -50 (column 0) and definitions "SHOWN"
// and "HIDDEN"; the reference places attribute SHOWN at x = 100 and an
// invisible HIDDEN at x = 200.
struct AttribFixture {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    Insert ins;
    AttribFixture() {
        Layer w = Layer::make("W");
        w.color = Color::Index{1};
        d.layers.push_back(w);
        Attrib shown = attribute("SHOWN", "", {0, 0});
        Attrib hidden = attribute("HIDDEN", "", {0, 0});
        add_block(d, "B",
                  {line(1, {0, -50}, {1, -50}), attdef_entity(shown, {}, 2),
                   attdef_entity(hidden, {}, 3)});
        ins.block = "B";
        ins.attribs.push_back(attribute("shown", "one", {100, 0}));
        Attrib h = attribute("HIDDEN", "two", {200, 0});
        h.invisible = true;
        ins.attribs.push_back(h);
    }
};

TEST(Attributes, AttmodeSelectsWhichShow) {
    struct Case {
        std::optional<HVal> attmode;
        std::vector<int> columns; // 0: the block's line; 1, 2: the attributes
    };
    const Case cases[] = {
        {std::nullopt, {0, 1}},    {HVal::Int{0}, {0}},      {HVal::Int{1}, {0, 1}},
        {HVal::Int{2}, {0, 1, 2}}, {HVal::Str{"x"}, {0, 1}}, // unreadable counts as 1
    };
    for (const Case& c : cases) {
        AttribFixture f;
        if (c.attmode) f.d.header.set("ATTMODE", *c.attmode);
        EXPECT_EQ(columns_drawn(draw(f.d, reference(f.ins)).list), c.columns)
            << "case " << (&c - cases);
    }
    // With the text switch off none shows, whatever ATTMODE says.
    AttribFixture f;
    f.d.header.set("ATTMODE", HVal::Int{2});
    Builder off;
    off.opts.text = false;
    EXPECT_EQ(columns_drawn(draw(f.d, reference(f.ins), off).list), std::vector<int>{0});
}

// Attribute text is placed where it is stored, in the reference's space,
// not carried through the block transform; a missing block still shows it.
TEST(Attributes, DrawnWhereStoredEvenWithoutTheBlock) {
    AttribFixture f;
    f.ins.insert = Vec3{7, 7, 0};
    f.ins.scale = Vec3{3, 3, 1};
    f.ins.rotation = 1.0;
    const auto want = stroke_run("one", 2.0, 1.0, 0.0, [](Vec2 q) { return Vec2{100 + q.x, q.y}; });
    const DisplayList l = draw(f.d, reference(f.ins)).list;
    ASSERT_FALSE(l.prims.empty());
    DisplayList text_only = l;
    text_only.prims.erase(text_only.prims.begin()); // the block's line
    expect_same_lines(polylines(text_only), want, "placed reference");

    f.ins.block = "Missing";
    expect_same_lines(polylines(draw(f.d, reference(f.ins)).list), want, "missing block");
}

// A red reference on layer W: its attributes take their definition's
// properties, resolved through the reference.
TEST(Attributes, PropertiesComeFromTheDefinition) {
    Common red_on_w;
    red_on_w.layer = "W";
    red_on_w.color = Color::Index{5};
    red_on_w.lineweight = Lineweight::of_mm100(50);
    struct Case {
        const char* name;
        std::optional<Common> def;      // the definition's properties; none: no definition
        zendral_model::AttribProps props; // the attribute's own overrides
        bool drawn;
        Rgb rgb;
        float width;
    };
    Common by_block;
    by_block.color = Color::ByBlock{};
    by_block.lineweight = Lineweight::by_block();
    Common green;
    green.color = Color::Index{3};
    green.lineweight = Lineweight::of_mm100(25);
    Common invisible = green;
    invisible.visible = false;
    zendral_model::AttribProps yellow;
    yellow.color = Color::Index{2};
    const Rgb blue{0, 0, 255};
    const Case cases[] = {
        {"by block", by_block, {}, true, blue, 0.5f},
        {"by layer on 0", Common{}, {}, true, {255, 0, 0}, 0.25f},
        {"own colour", green, {}, true, {0, 255, 0}, 0.25f},
        {"override over definition", green, yellow, true, {255, 255, 0}, 0.25f},
        {"invisible definition", invisible, {}, false, {}, 0},
        {"no definition, no override", std::nullopt, {}, true, blue, 0.5f},
        // Without a definition the overrides sit over "by block" properties.
        {"override without definition", std::nullopt, yellow, true, {255, 255, 0}, 0.5f},
    };
    for (const Case& c : cases) {
        zendral_model::Drawing d = AttribFixture().d;
        std::vector<Entity> inner;
        if (c.def) inner.push_back(attdef_entity(attribute("T", "", {0, 0}), *c.def, 2));
        add_block(d, "A", inner);
        Insert ins;
        ins.block = "A";
        Attrib a = attribute("t", "v", {0, 0});
        a.props = c.props;
        ins.attribs.push_back(a);
        Builder b;
        b.plot = true;
        b = draw(d, reference(ins, red_on_w), std::move(b));
        const DisplayList& l = b.list;
        ASSERT_EQ(!l.prims.empty(), c.drawn) << c.name;
        for (const DPrim& p : l.prims) {
            EXPECT_EQ(p.rgb, c.rgb) << c.name;
            EXPECT_FLOAT_EQ(p.width, c.width) << c.name;
        }
        // Drawn on layer "0" through the reference: W's layer index.
        std::uint32_t w_index = 0;
        while (d.layers.at(w_index).name != "W") ++w_index;
        if (c.drawn && (!c.def || c.def->layer == "0")) {
            for (std::uint32_t layer : l.layers) EXPECT_EQ(layer, w_index) << c.name;
        }
    }
}

TEST(Attributes, TransparencyAndWidthFollowTheSwitches) {
    Common ref;
    ref.transparency = zendral_model::Transparency::of_percent(40);
    ref.lineweight = Lineweight::of_mm100(50);
    struct Case {
        zendral_model::Transparency def;
        bool transparency_on;
        std::uint8_t want;
    };
    const Case cases[] = {
        {zendral_model::Transparency::by_block(), true, 40},
        {zendral_model::Transparency::of_percent(95), true, 90},
        {zendral_model::Transparency::of_percent(20), true, 20},
        {zendral_model::Transparency::by_layer(), true, 0},
        {zendral_model::Transparency::of_percent(20), false, 0},
    };
    for (const Case& c : cases) {
        zendral_model::Drawing d = zendral_model::Drawing::bare();
        Common def;
        def.transparency = c.def;
        // The block's own line is 10 percent: the attribute must not pick
        // up whatever the last block entity left in the builder.
        Entity inner = line(1, {0, 0}, {1, 0});
        inner.common.transparency = zendral_model::Transparency::of_percent(10);
        add_block(d, "A", {inner, attdef_entity(attribute("T", "", {0, 0}), def, 2)});
        Insert ins;
        ins.block = "A";
        ins.attribs.push_back(attribute("T", "v", {0, 0}));
        Builder b;
        b.opts.transparency = c.transparency_on;
        b.transparency = 77;
        b = draw(d, reference(ins, ref), std::move(b));
        ASSERT_GT(b.list.prims.size(), 1u);
        for (std::size_t i = 1; i < b.list.prims.size(); ++i)
            EXPECT_EQ(b.list.prims[i].transparency, c.want) << int(c.want);
    }

    // No definition and no override: the reference's own transparency.
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    Entity inner = line(1, {0, 0}, {1, 0});
    inner.common.transparency = zendral_model::Transparency::of_percent(10);
    add_block(d, "A", {inner});
    Insert ins;
    ins.block = "A";
    ins.attribs.push_back(attribute("T", "v", {0, 0}));
    Builder b = draw(d, reference(ins, ref));
    ASSERT_GT(b.list.prims.size(), 1u);
    EXPECT_EQ(b.list.prims[0].transparency, 10);
    EXPECT_EQ(b.list.prims[1].transparency, 40);
    EXPECT_FLOAT_EQ(b.list.prims[1].width, 0.5f);

    Builder thin;
    thin.opts.lineweights = false;
    thin = draw(d, reference(ins, ref), std::move(thin));
    EXPECT_FLOAT_EQ(thin.list.prims.back().width, 0.0f);
}

// ---- multiline text ----

TEST(MTextParams, FromThePayloadAndItsStyle) {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    TextStyle s;
    s.name = "Wide";
    s.font = "DejaVu Sans";
    s.widthFactor = 1.5;
    s.oblique = 0.25;
    s.height = 9.0; // a style height is not the text's
    d.text_styles.push_back(s);
    zendral_model::MText m;
    m.insert = Vec3{1, 2, 3};
    m.height = 2.5;
    m.width = 40;
    m.rotation = 0.5;
    m.lineSpacing = 1.25;
    m.lineSpacingExact = true;
    m.attach = 5;
    m.style = "WIDE";
    const zendral_fonts::MTextParams p = mtext_params(d, m);
    EXPECT_EQ(p.insert, (Vec2{1, 2}));
    EXPECT_EQ(p.height, 2.5);
    EXPECT_EQ(p.width, 40);
    EXPECT_EQ(p.rotation, 0.5);
    EXPECT_EQ(p.line_spacing, 1.25);
    EXPECT_TRUE(p.line_spacing_exact);
    EXPECT_EQ(p.attach, 5);
    EXPECT_EQ(p.width_factor, 1.5);
    EXPECT_EQ(p.oblique, 0.25);
    EXPECT_FALSE(p.face.is_stroke());
    EXPECT_FALSE(p.columns);

    m.style = "Missing";
    EXPECT_TRUE(mtext_params(d, m).face.is_stroke());
}

TEST(MTextParams, Columns) {
    using zendral_model::MTextColumnType;
    struct Case {
        const char* name;
        MTextColumnType type;
        std::uint16_t count;
        bool auto_height;
        std::uint32_t want_count;
        std::vector<double> want_heights;
    };
    const Case cases[] = {
        {"dynamic, manual heights", MTextColumnType::dynamic, 2, false, 2, {10, 12}},
        {"dynamic, automatic height", MTextColumnType::dynamic, 2, true, 2, {}},
        {"static", MTextColumnType::static_, 3, false, 3, {}},
        {"count 0", MTextColumnType::static_, 0, false, 1, {}},
    };
    for (const Case& c : cases) {
        zendral_model::MText m;
        zendral_model::MTextColumns cols;
        cols.type = c.type;
        cols.count = c.count;
        cols.gutter = 1.5;
        cols.height = 30;
        cols.autoHeight = c.auto_height;
        cols.heights = {10, 12};
        cols.flowReversed = true;
        m.columns = cols;
        const zendral_fonts::MTextParams p = mtext_params(zendral_model::Drawing::bare(), m);
        ASSERT_TRUE(p.columns) << c.name;
        EXPECT_EQ(p.columns->count, c.want_count) << c.name;
        EXPECT_EQ(p.columns->heights, c.want_heights) << c.name;
        EXPECT_EQ(p.columns->gutter, 1.5) << c.name;
        EXPECT_EQ(p.columns->height, 30) << c.name;
        EXPECT_TRUE(p.columns->flow_reversed) << c.name;
        EXPECT_EQ(p.columns->kind == zendral_fonts::ColumnKind::Dynamic,
                  c.type == MTextColumnType::dynamic)
            << c.name;
    }
}

TEST(MTextInk, InlineColoursOfPieces) {
    Ink entity_ink;
    entity_ink.rgb = {0, 0, 255};
    entity_ink.aci = 5;
    struct Case {
        const char* name;
        zendral_fonts::ColourOverride colour;
        Ink want;
    };
    const Case cases[] = {
        {"none", zendral_fonts::NoColour{}, entity_ink},
        {"by block", zendral_fonts::PaletteColour{0}, entity_ink},
        {"by layer", zendral_fonts::PaletteColour{256}, entity_ink},
        {"red", zendral_fonts::PaletteColour{1}, Ink{false, {255, 0, 0}, 1}},
        {"white/black", zendral_fonts::PaletteColour{7}, Ink{true, {255, 255, 255}, 7}},
        {"true colour", zendral_fonts::TrueColour{0x102030}, Ink{false, {0x10, 0x20, 0x30}, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(piece_ink(entity_ink, c.colour), c.want) << c.name;
}

// Each piece of a layout is drawn in its own ink.
TEST(MTextInk, LayoutPiecesDrawnInTheirInks) {
    const zendral_model::Drawing d = zendral_model::Drawing::bare();
    zendral_fonts::MTextLayout layout;
    zendral_fonts::MTextPiece plain;
    plain.shaped.polylines = {{{0, 0}, {1, 0}}};
    zendral_fonts::MTextPiece green = plain;
    green.colour = zendral_fonts::PaletteColour{3};
    layout.pieces = {plain, green};
    Ink ink;
    ink.rgb = {1, 2, 3};
    Builder b;
    draw_mtext_layout(b, Ctx::top(d, Handle{5}), layout, ink, 0.5f);
    ASSERT_EQ(b.list.prims.size(), 2u);
    EXPECT_EQ(b.list.prims[0].rgb, (Rgb{1, 2, 3}));
    EXPECT_EQ(b.list.prims[1].rgb, (Rgb{0, 255, 0}));
    EXPECT_FLOAT_EQ(b.list.prims[1].width, 0.5f);
}

Entity mtext_entity(zendral_model::MText m, Common c = {}) {
    Entity e{Handle{0x22}, c, {}};
    e.kind.v = zendral_model::Boxed<zendral_model::MText>(std::move(m));
    return e;
}

zendral_model::MText mtext_at(std::string contents, Vec2 at) {
    zendral_model::MText m;
    m.insert = Vec3{at.x, at.y, 0};
    m.height = 2.0;
    m.contents = std::move(contents);
    return m;
}

// A multiline text draws its layout, each colour piece in its ink; the text
// switch hides it.
TEST(MTextEntity, DrawsItsLayoutInPieceInks) {
    const zendral_model::Drawing d = zendral_model::Drawing::bare();
    Common blue;
    blue.color = Color::Index{5};
    const zendral_model::MText m = mtext_at("{\\C1;AB}CD", {10, 20});
    const zendral_fonts::MTextLayout layout = layout_mtext_entity(d, m);
    ASSERT_EQ(layout.pieces.size(), 2u);

    const DisplayList l = draw(d, mtext_entity(m, blue)).list;
    std::size_t lines = 0;
    for (const zendral_fonts::MTextPiece& p : layout.pieces) lines += p.shaped.polylines.size();
    ASSERT_EQ(l.prims.size(), lines);
    const std::size_t red = layout.pieces[0].shaped.polylines.size();
    for (std::size_t i = 0; i < l.prims.size(); ++i)
        EXPECT_EQ(l.prims[i].rgb, (i < red ? Rgb{255, 0, 0} : Rgb{0, 0, 255})) << i;
    // Top-left attached at the insertion point: the text hangs below it.
    EXPECT_LE(l.bounds.max.y, 20.0 + 1e-9);
    EXPECT_GE(l.bounds.min.x, 10.0 - 1e-9);

    Builder off;
    off.opts.text = false;
    EXPECT_TRUE(draw(d, mtext_entity(m), off).list.prims.empty());
}

// A background fill comes first, as two triangles over the text box grown by
// (scale - 1) text heights, in its own colour, or as a mask for the window's
// colour and for a fill without a colour of its own; a frame comes last, as a
// closed polyline round the same box in the text's ink; the fill switch hides
// the fill but not the frame.
TEST(MTextEntity, BackgroundFillAndFrame) {
    const zendral_model::Drawing d = zendral_model::Drawing::bare();
    zendral_model::MText m = mtext_at("AB", {10, 20});
    m.width = 8.0;
    m.rotation = zendral_geom::kPi / 2; // the box turns with the text
    const std::size_t glyphs = draw(d, mtext_entity(m)).list.prims.size();
    const zendral_fonts::MTextLayout layout = layout_mtext_entity(d, m);

    struct Case {
        const char* what;
        std::uint32_t flags;
        Color color;
        bool fill_switch;
        std::optional<std::uint8_t> fill_kind; // none: no fill drawn
        Rgb fill_rgb;
        bool frame;
    };
    const Case cases[] = {
        {"palette fill and frame", 17, Color::Index{5}, true, kTris, Rgb{0, 0, 255}, true},
        {"true colour fill", 1, Color::True{{1, 2, 3}}, true, kTris, Rgb{1, 2, 3}, false},
        {"window colour", 2, Color::Index{5}, true, kMask, Rgb{}, false},
        {"fill without a colour masks", 1, Color{}, true, kMask, Rgb{}, false},
        {"frame alone", 16, Color::Index{5}, true, std::nullopt, Rgb{}, true},
        {"fills switched off", 17, Color::Index{5}, false, std::nullopt, Rgb{}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zendral_model::MTextFill f;
        f.flags = c.flags;
        f.color = c.color;
        f.scale = 1.5;
        m.fill = f;
        Builder b;
        b.opts.fill = c.fill_switch;
        const DisplayList l = draw(d, mtext_entity(m), std::move(b)).list;
        ASSERT_EQ(l.prims.size(), glyphs + (c.fill_kind ? 1 : 0) + (c.frame ? 1 : 0));

        const auto box = mtext_fill_box(m, layout);
        ASSERT_TRUE(box);
        // The corners lie one text height (half of 2, times 1) off the
        // text box along and across the turned text.
        for (std::size_t k = 0; k < 4; ++k) {
            const Vec2 off = (*box)[k] - layout.corners[k];
            EXPECT_NEAR(std::abs(off.x), 1.0, kEps) << k;
            EXPECT_NEAR(std::abs(off.y), 1.0, kEps) << k;
        }
        if (c.fill_kind) {
            const DPrim& p = l.prims.front();
            EXPECT_EQ(p.kind, *c.fill_kind);
            ASSERT_EQ(p.count, 6u);
            if (p.kind == kTris) {
                EXPECT_EQ(p.rgb, c.fill_rgb);
            }
            for (std::uint32_t k = 0; k < p.count; ++k) {
                const Vec2 v = l.tris[p.first + k];
                EXPECT_TRUE(std::any_of(box->begin(), box->end(), [&](Vec2 q) {
                    return std::abs(q.x - v.x) < kEps && std::abs(q.y - v.y) < kEps;
                }));
            }
        }
        if (c.frame) {
            const DPrim& p = l.prims.back();
            EXPECT_EQ(p.kind, kPolyline);
            ASSERT_EQ(p.count, 5u);
            for (std::uint32_t k = 0; k < 5; ++k) {
                const Vec2 v = l.points[p.first + k];
                EXPECT_NEAR(v.x, (*box)[k % 4].x, kEps);
                EXPECT_NEAR(v.y, (*box)[k % 4].y, kEps);
            }
        }
    }
}

// Filled multiline text in an outline face is drawn from its glyph records
// alone, and the list is the one its full layout gives; outlined
// (TEXTFILL 0), every contour of the layout is drawn.
TEST(MTextEntity, FilledOutlineTextIsDrawnFromItsGlyphRecordsAlone) {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    TextStyle s;
    s.name = "Sans";
    s.font = "DejaVu Sans";
    d.text_styles.push_back(s);
    zendral_model::MText m = mtext_at("{\\C1;Red} and \\L\\S1/2;\\l more words\\Pnext", {10, 20});
    m.style = "Sans";
    m.width = 15.0;
    const Entity e = mtext_entity(m);
    const zendral_fonts::MTextLayout layout = layout_mtext_entity(d, m);

    for (const bool plot : {false, true}) {
        Builder drawn;
        drawn.plot = plot;
        const DisplayList got = draw(d, e, std::move(drawn)).list;
        Builder full;
        full.plot = plot;
        draw_mtext_layout(full, Ctx::top(d, e.handle), layout, Ink{}, 0.0f);
        const DisplayList& want = full.list;

        const std::string what = plot ? "plotted" : "shown";
        EXPECT_EQ(got.points, want.points) << what;
        EXPECT_EQ(got.tris, want.tris) << what;
        ASSERT_EQ(got.prims.size(), want.prims.size()) << what;
        for (std::size_t i = 0; i < got.prims.size(); ++i) {
            EXPECT_EQ(got.prims[i].kind, want.prims[i].kind) << what;
            EXPECT_EQ(got.prims[i].count, want.prims[i].count) << what;
        }
        EXPECT_EQ(got.texts.size(), want.texts.size()) << what;
        if (plot) {
            EXPECT_GT(got.texts.size(), 10u);
        }
    }

    d.header.set("TEXTFILL", HVal::Int{0});
    std::size_t rings = 0;
    for (const auto& piece : layout.pieces) {
        rings += piece.shaped.polylines.size();
        for (const auto& fill : piece.shaped.glyph_fills) rings += fill.size();
    }
    EXPECT_EQ(draw(d, e).list.prims.size(), rings);
}

// Bold chosen for stroke-font text reaches the picture: the word drawn bold
// puts far more ink on it than drawn plain, from the same place, and reaches
// only the bold pen's width further; its text box stays the plain one.
TEST(MTextEntity, BoldStrokeTextPutsMoreInkOnThePicture) {
    const zendral_model::Drawing d = zendral_model::Drawing::bare();
    const zendral_model::MText plain_text = mtext_at("HEAVY", {0, 0});
    const zendral_model::MText bold_text = mtext_at("{\\fZendral Stroke|b1|i0;HEAVY}", {0, 0});
    const DisplayList plain = draw(d, mtext_entity(plain_text)).list;
    const DisplayList bold = draw(d, mtext_entity(bold_text)).list;
    ASSERT_FALSE(plain.bounds.is_empty());
    const raster::View view = raster::View::fit(plain.bounds, 400, 120, 0.15);
    const raster::RasterOptions options{1.0f, 0.0f, {0, 0, 0}, true};
    const auto ink = [&](const DisplayList& l) {
        const std::optional<raster::Image> img = raster::render(l, view, options);
        EXPECT_TRUE(img);
        std::size_t n = 0;
        if (img)
            for (std::size_t i = 0; i + 3 < img->rgba.size(); i += 4)
                n += std::max({img->rgba[i], img->rgba[i + 1], img->rgba[i + 2]}) > 60 ? 1 : 0;
        return n;
    };
    const std::size_t plain_ink = ink(plain);
    ASSERT_GT(plain_ink, 200u);
    EXPECT_GT(ink(bold), 2 * plain_ink);

    // Height 2: the pen is 0.12 wide.
    EXPECT_NEAR(bold.bounds.min.x, plain.bounds.min.x, 1e-9);
    EXPECT_NEAR(bold.bounds.max.x, plain.bounds.max.x + 0.12, 1e-9);
    EXPECT_NEAR(bold.bounds.min.y, plain.bounds.min.y, 1e-9);
    EXPECT_NEAR(bold.bounds.max.y, plain.bounds.max.y, 1e-9);
    const zendral_fonts::MTextLayout a = layout_mtext_entity(d, plain_text);
    const zendral_fonts::MTextLayout b = layout_mtext_entity(d, bold_text);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(a.corners[k].x, b.corners[k].x, 1e-9) << k;
        EXPECT_NEAR(a.corners[k].y, b.corners[k].y, 1e-9) << k;
    }
}

// A multiline attribute is drawn as multiline text, its value standing in
// for stale contents.
TEST(Attributes, MultilineAttributesAreLaidOutAsMultilineText) {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    add_block(d, "A", {});
    Attrib a = attribute("T", "fresh value", {0, 0});
    zendral_model::MultilineAttrib ml;
    ml.mtext = mtext_at("old\\Pvalue", {30, 40});
    ml.readAs = "old value";
    a.multiline = ml;
    Insert ins;
    ins.block = "A";
    ins.attribs.push_back(a);
    const DisplayList l = draw(d, reference(ins)).list;

    zendral_model::MText want = ml.mtext;
    want.contents = zendral_model::entity::mtext_literal("fresh value");
    Builder expected;
    mtext(expected, Ctx::top(d, Handle{0x100}), want, Ink{}, 0.0f);
    ASSERT_FALSE(expected.list.prims.empty());
    EXPECT_EQ(l.points, expected.list.points);
    EXPECT_EQ(l.prims.size(), expected.list.prims.size());
}

} // namespace
} // namespace zendral_render
