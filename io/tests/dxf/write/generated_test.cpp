// The entities of the blocks the writer makes: a dimension's block drawn from
// its layout (strokes as lines, arrowheads as solids, then its text), and an
// arrowhead's block at unit size pointing along +X.

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dxf/write/generated.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_render/dim_layout.hpp"

namespace zendral_io {
namespace {

using dxf_write::arrow_block_entities;
using dxf_write::dim_block_entities;
using nlohmann::json;
using zendral_geom::Vec3;
using zendral_model::Color;
using zendral_model::Dimension;
using zendral_model::DimKind;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_render::dim::Arrowhead;

bool close_to(Vec3 a, Vec3 b) {
    return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9 && std::abs(a.z - b.z) < 1e-9;
}

// The kinds in order, one letter each: L line, S solid, M multiline text.
std::string kinds_of(const std::vector<Entity>& es) {
    std::string out;
    for (const Entity& e : es) {
        if (e.kind.get<zendral_model::Line>()) {
            out += 'L';
        } else if (e.kind.get<zendral_model::Solid>()) {
            out += 'S';
        } else if (e.kind.get<zendral_model::MText>()) {
            out += 'M';
        } else {
            out += '?';
        }
    }
    return out;
}

// A horizontal linear dimension of 10 from (0, 0) to (10, 0), its line at y 5,
// in the style "Arch" with unit arrows and whole numbers 2 high.
struct DimFixture {
    Drawing drawing;
    Dimension dim;
    DimFixture() {
        zendral_model::DimStyle arch;
        arch.name = "Arch";
        arch.arrowSize = 1.0;
        arch.textHeight = 2.0;
        arch.decimals = 0;
        arch.textStyle = "Standard";
        drawing.dim_styles.push_back(arch);
        dim.kind = DimKind{DimKind::Linear{0.0}};
        dim.p13 = {0, 0, 0};
        dim.p14 = {10, 0, 0};
        dim.defpt = {10, 5, 0};
        dim.textMid = {5, 5, 0};
        dim.style = "arch"; // found ignoring case
        dim.overrides.get() = json::object();
    }
};

// Each part of the block takes what the dimension style gives that part:
// the dimension line and the arrowheads its colour and lineweight (the
// heads solid), each extension line its own linetype, the text its colour.
TEST(DxfWriteGenerated, DimensionBlockPartsTakeTheirStylesColoursLinetypesAndLineweights) {
    DimFixture f;
    zendral_model::DimStyle& arch = f.drawing.dim_styles.back();
    arch.dimLineColor = Color{Color::Index{1}};
    arch.extLineColor = Color{Color::Index{5}};
    arch.textColor = Color{Color::Index{3}};
    arch.dimLinetype = "CENTER";
    arch.extLinetype1 = "DASHED";
    arch.extLinetype2 = "HIDDEN";
    arch.dimLineweight = zendral_model::Lineweight::of_mm100(50);
    arch.extLineweight = zendral_model::Lineweight::of_mm100(25);
    const std::vector<Entity> es = dim_block_entities(f.drawing, f.dim, "Dims");
    const zendral_render::dim::DimGeometry g =
        zendral_render::dim::dimension_in(f.drawing, f.dim);
    ASSERT_FALSE(g.second_ext.empty());

    struct Part {
        Color color;
        std::string linetype;
        zendral_model::Lineweight lineweight;
    };
    const Part dim_line{Color{Color::Index{1}}, "CENTER", zendral_model::Lineweight::of_mm100(50)};
    const Part ext1{Color{Color::Index{5}}, "DASHED", zendral_model::Lineweight::of_mm100(25)};
    const Part ext2{Color{Color::Index{5}}, "HIDDEN", zendral_model::Lineweight::of_mm100(25)};
    std::vector<Part> want;
    for (std::size_t n = 0; n < g.lines.size(); ++n) {
        const bool second =
            std::find(g.second_ext.begin(), g.second_ext.end(), n) != g.second_ext.end();
        const Part& p = g.roles[n] == zendral_render::dim::LineRole::Dimension ? dim_line
                        : second                                             ? ext2
                                                                             : ext1;
        for (std::size_t i = 0; i + 1 < g.lines[n].size(); ++i) want.push_back(p);
    }
    want.push_back({Color{Color::Index{1}}, "ByBlock", zendral_model::Lineweight::of_mm100(50)});
    want.push_back({Color{Color::Index{1}}, "ByBlock", zendral_model::Lineweight::of_mm100(50)});
    want.push_back({Color{Color::Index{3}}, "ByBlock", zendral_model::Lineweight::by_block()});
    ASSERT_EQ(es.size(), want.size()) << kinds_of(es);
    for (std::size_t i = 0; i < es.size(); ++i) {
        EXPECT_EQ(es[i].common.color, want[i].color) << i;
        EXPECT_EQ(es[i].common.linetype, want[i].linetype) << i;
        EXPECT_EQ(es[i].common.lineweight, want[i].lineweight) << i;
    }
}

TEST(DxfWriteGenerated, DimensionBlockIsLinesThenArrowheadSolidsThenText) {
    DimFixture f;
    f.dim.overrides.get() = json{{"textStyle", "Notes"}};
    const std::vector<Entity> es = dim_block_entities(f.drawing, f.dim, "Dims");
    const zendral_render::dim::DimGeometry g =
        zendral_render::dim::dimension_in(f.drawing, f.dim);

    // One line per segment of each stroke, then the two arrowheads, then the
    // text.
    std::size_t segments = 0;
    for (const auto& stroke : g.lines) segments += stroke.size() - 1;
    ASSERT_GT(segments, 0u);
    EXPECT_EQ(kinds_of(es), std::string(segments, 'L') + "SSM");

    // A style that gives its parts no colour, linetype or lineweight leaves
    // them to the dimension.
    for (const Entity& e : es) {
        EXPECT_EQ(e.handle.value, 0u);
        EXPECT_EQ(e.common.layer, "Dims");
        EXPECT_EQ(e.common.color, Color{Color::ByBlock{}});
        EXPECT_EQ(e.common.linetype, "ByBlock");
        EXPECT_EQ(e.common.lineweight, zendral_model::Lineweight::by_block());
    }
    // The extension lines stand at x 0 and 10 and the dimension line at y 5,
    // all flat.
    for (std::size_t i = 0; i < segments; ++i) {
        const auto* l = es[i].kind.get<zendral_model::Line>();
        const bool vertical = (l->a.x == 0.0 && l->b.x == 0.0) || (l->a.x == 10.0 && l->b.x == 10.0);
        const bool on_dim_line = l->a.y == 5.0 && l->b.y == 5.0;
        EXPECT_TRUE(vertical || on_dim_line) << i;
        EXPECT_EQ(l->a.z, 0.0);
        EXPECT_EQ(l->b.z, 0.0);
    }
    // Each arrowhead repeats its third corner and has its tip on an
    // extension line.
    for (std::size_t i = segments; i < segments + 2; ++i) {
        const auto& c = es[i].kind.get<zendral_model::Solid>()->corners;
        EXPECT_EQ(c[2], c[3]);
        bool tip = false;
        for (const Vec3& p : c)
            tip = tip || close_to(p, {0, 5, 0}) || close_to(p, {10, 5, 0});
        EXPECT_TRUE(tip) << i;
    }
    // The text in the overridden text style, centred where the layout put it.
    const auto* m = es.back().kind.get<zendral_model::MText>();
    EXPECT_EQ(m->contents, "10");
    EXPECT_EQ(m->style, "Notes");
    EXPECT_EQ(m->height, 2.0);
    EXPECT_EQ(m->attach, 5);
    EXPECT_EQ(m->width, 0.0);
    EXPECT_EQ(m->rotation, 0.0);
    EXPECT_EQ(m->lineSpacing, 1.0);
    EXPECT_FALSE(m->lineSpacingExact);
    EXPECT_FALSE(m->columns.has_value());
    EXPECT_EQ(m->insert.x, 5.0);
    EXPECT_EQ(m->insert.z, 0.0);
    EXPECT_EQ(m->insert.x, g.text_pos.x);
    EXPECT_EQ(m->insert.y, g.text_pos.y);
}

TEST(DxfWriteGenerated, DimensionTextKeepsItsFormattingAndBlankTextGivesNone) {
    DimFixture f;
    // The block's text keeps the formatting codes the dimension draws with
    // (an underline here, a stacked tolerance elsewhere); percent codes
    // become their characters.
    f.dim.text = "{\\LNEW} <>%%d";
    std::vector<Entity> es = dim_block_entities(f.drawing, f.dim, "0");
    ASSERT_FALSE(es.empty());
    ASSERT_NE(es.back().kind.get<zendral_model::MText>(), nullptr);
    EXPECT_EQ(es.back().kind.get<zendral_model::MText>()->contents, "{\\LNEW} 10\u00b0");

    // A blank text suppresses the text: strokes and arrowheads only.
    f.dim.text = " ";
    es = dim_block_entities(f.drawing, f.dim, "0");
    ASSERT_FALSE(es.empty());
    EXPECT_EQ(kinds_of(es).find('M'), std::string::npos);
    EXPECT_TRUE(kinds_of(es).ends_with("SS"));
}

TEST(DxfWriteGenerated, DimensionWithAMissingStyleUsesTheDefaultsAndItsOverrides) {
    DimFixture f;
    f.dim.style = "Nowhere";
    std::vector<Entity> es = dim_block_entities(f.drawing, f.dim, "0");
    const auto* m = es.back().kind.get<zendral_model::MText>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->style, "Standard");
    EXPECT_EQ(m->height, zendral_model::DimStyle{}.textHeight);

    f.dim.overrides.get() = json{{"textStyle", "Notes"}, {"textHeight", 3.5}};
    es = dim_block_entities(f.drawing, f.dim, "0");
    m = es.back().kind.get<zendral_model::MText>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->style, "Notes");
    EXPECT_EQ(m->height, 3.5);
}

TEST(DxfWriteGenerated, ArrowBlockIsItsOutlineThenItsFilledTriangles) {
    struct Case {
        Arrowhead::Kind kind;
        const char* expected; // kinds in order; '+' for "one or more of the one before"
    };
    // A blank arrow is outline only; a filled one (and the dot, a filled
    // disc) is triangles only; the tick and the oblique stroke are lines.
    const Case cases[] = {
        {Arrowhead::ClosedFilled, "S+"}, {Arrowhead::ClosedBlank, "L+"},
        {Arrowhead::Dot, "S+"},          {Arrowhead::Oblique, "L+"},
        {Arrowhead::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        const Arrowhead a{c.kind};
        const std::vector<Entity> es = arrow_block_entities(a);
        const zendral_render::dim::ArrowGeom g = zendral_render::dim::arrowhead(a, {0, 0}, {1, 0}, 1.0);
        std::size_t lines = 0;
        for (const auto& outline : g.lines) lines += outline.size() < 2 ? 0 : outline.size() - 1;
        EXPECT_EQ(kinds_of(es), std::string(lines, 'L') + std::string(g.tris.size() / 3, 'S'));
        const std::string expected = c.expected;
        if (expected.empty()) {
            EXPECT_TRUE(es.empty());
        } else {
            EXPECT_FALSE(es.empty());
            EXPECT_EQ(kinds_of(es).find_first_not_of(expected[0]), std::string::npos);
        }
        for (const Entity& e : es) {
            EXPECT_EQ(e.handle.value, 0u);
            EXPECT_EQ(e.common.layer, "0");
            EXPECT_EQ(e.common.color, Color{Color::ByBlock{}});
            if (const auto* s = e.kind.get<zendral_model::Solid>()) {
                EXPECT_EQ(s->corners[2], s->corners[3]);
            }
        }
    }
}

TEST(DxfWriteGenerated, ClosedFilledArrowBlockHasItsTipAtTheOriginAndLiesBehindIt) {
    const std::vector<Entity> es = arrow_block_entities(Arrowhead{Arrowhead::ClosedFilled});
    ASSERT_FALSE(es.empty());
    bool tip = false;
    for (const Entity& e : es) {
        for (const Vec3& p : e.kind.get<zendral_model::Solid>()->corners) {
            tip = tip || close_to(p, {0, 0, 0});
            EXPECT_LE(p.x, 1e-12);
            EXPECT_GE(p.x, -1.0 - 1e-12); // unit size
            EXPECT_EQ(p.z, 0.0);
        }
    }
    EXPECT_TRUE(tip);
}

} // namespace
} // namespace zendral_io
