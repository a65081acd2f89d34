#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "dxf/write/tables.hpp"
#include "../write_test_util.hpp"
#include "zendral_color/color.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_read.hpp"

namespace zendral_io {
namespace {
// Named as well: the test sources may be compiled together.
namespace write_tables_test {

using dxf_write::Ctx;
using dxf_write::TablesState;
using dxf_write::W;
using test::kInf;
using test::kNan;
using test::show;
using test::values;
using zendral_model::Drawing;
using zendral_model::HVal;
using zendral_model::Layer;
using zendral_model::Linetype;
using zendral_model::VportConfig;
using zendral_model::VportTile;
using zendral_dxf::Tag;
using zendral_dxf::Value;

std::vector<std::string> show(const std::vector<Tag>& tags, std::size_t from = 0) {
    std::vector<std::string> out;
    for (std::size_t k = from; k < tags.size(); ++k) out.push_back(show(tags[k]));
    return out;
}

// The groups of one record: from the code 0 group whose type is `type` and
// whose 2 group is `name`, up to the next code 0 group.
std::vector<std::string> record(const std::vector<Tag>& tags, const std::string& type,
                                const std::string& name) {
    for (std::size_t k = 0; k < tags.size(); ++k) {
        if (tags[k].code != 0 || tags[k].str() != type) continue;
        std::size_t end = k + 1;
        while (end < tags.size() && tags[end].code != 0) ++end;
        for (std::size_t j = k; j < end; ++j) {
            if (tags[j].code == 2 && tags[j].str() == name) {
                return show(std::vector<Tag>(tags.begin() + static_cast<std::ptrdiff_t>(k),
                                             tags.begin() + static_cast<std::ptrdiff_t>(end)));
            }
        }
    }
    ADD_FAILURE() << "no " << type << " record " << name;
    return {};
}

zendral_geom::Bounds2 box(double x0, double y0, double x1, double y1) {
    zendral_geom::Bounds2 b;
    b.min = {x0, y0};
    b.max = {x1, y1};
    return b;
}

VportTile tile(double x0, double y0, double x1, double y1, double height = 10.0) {
    VportTile t;
    t.lowerLeft = {x0, y0};
    t.upperRight = {x1, y1};
    t.center = {3.0, 4.0};
    t.height = height;
    t.aspect = 2.0;
    return t;
}

// ---- VPORT -------------------------------------------------------------

TEST(DxfWriteVport, EmptyDrawingHasOneDefaultActiveRecord) {
    W w = W::starting_at(0);
    dxf_write::write_vport_table(w, zendral_model::Header{}, {}, zendral_geom::Bounds2{});
    const std::vector<std::string> want{
        "0 s TABLE",
        "2 s VPORT",
        "5 s 1100",
        "330 s 0",
        "100 s AcDbSymbolTable",
        "70 i 1",
        "0 s VPORT",
        "5 s 1101",
        "330 s 1100",
        "100 s AcDbSymbolTableRecord",
        "100 s AcDbViewportTableRecord",
        "2 s *Active",
        "70 i 0",
        "10 r 0",
        "20 r 0",
        "11 r 1",
        "21 r 1",
        "12 r 6",
        "22 r 4.5",
        "13 r 0",
        "23 r 0",
        "14 r 0.5",
        "24 r 0.5",
        "15 r 0.5",
        "25 r 0.5",
        "16 r 0",
        "26 r 0",
        "36 r 1",
        "17 r 0",
        "27 r 0",
        "37 r 0",
        "40 r 9",
        "41 r 1.6000000000000001",
        "42 r 50",
        "50 r 0",
        "0 s ENDTAB",
    };
    EXPECT_EQ(show(w.tags), want);
}

TEST(DxfWriteVport, DefaultViewFollowsTheModelExtents) {
    auto e = dxf_write::vport_entries({}, box(0, 0, 10, 20));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].tile.center, (zendral_geom::Vec2{5, 10}));
    EXPECT_DOUBLE_EQ(e[0].tile.height, 22.0);
    EXPECT_DOUBLE_EQ(e[0].tile.aspect, 1.6);

    e = dxf_write::vport_entries({}, box(0, 3, 10, 3)); // no height
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].tile.center, (zendral_geom::Vec2{5, 3}));
    EXPECT_DOUBLE_EQ(e[0].tile.height, 1e-6);
}

TEST(DxfWriteVport, CurrentConfigurationThenNamedOnes) {
    const VportTile a = tile(0, 0, 0.5, 1);
    const VportTile b = tile(0.5, 0, 1, 1);
    const VportTile c = tile(0, 0, 1, 0.5);
    const VportTile d = tile(0, 0.5, 1, 1, 7.0);
    struct Case {
        const char* what;
        std::vector<VportConfig> configs;
        std::vector<std::string> names;
        std::vector<VportTile> tiles; // empty: the first entry is the default tile
    };
    const Case cases[] = {
        {"two active tiles replace the default",
         {{"*Active", {a, b}}},
         {"*Active", "*Active"},
         {a, b}},
        {"one active tile is passed over", {{"*Active", {a}}}, {"*Active"}, {}},
        {"later active with two tiles is found",
         {{"*active", {a}}, {"*ACTIVE", {b, c, d}}},
         {"*Active", "*Active", "*Active"},
         {b, c, d}},
        {"active in any case; the second one skipped; named after",
         {{"*ACTIVE", {a, b, c}}, {"Two", {d, a}}, {"*active", {d, d}}, {"", {c}}},
         {"*Active", "*Active", "*Active", "Two", "Two"},
         {a, b, c, d, a}},
        {"named configuration after the default", {{"Left", {c}}}, {"*Active", "Left"}, {}},
    };
    for (const auto& cs : cases) {
        const auto e = dxf_write::vport_entries(cs.configs, zendral_geom::Bounds2{});
        std::vector<std::string> names;
        for (const auto& x : e) names.push_back(x.name);
        EXPECT_EQ(names, cs.names) << cs.what;
        if (cs.tiles.empty()) {
            ASSERT_FALSE(e.empty());
            EXPECT_EQ(e[0].tile.height, 9.0) << cs.what;
            EXPECT_EQ(e[0].tile.center, (zendral_geom::Vec2{6, 4.5})) << cs.what;
        } else {
            for (std::size_t k = 0; k < cs.tiles.size() && k < e.size(); ++k)
                EXPECT_EQ(e[k].tile, cs.tiles[k]) << cs.what << " tile " << k;
        }
    }
}

TEST(DxfWriteVport, RecordsCarryTheTileAndTheHeaderSnapAndGrid) {
    zendral_model::Header h;
    h.set("SNAPBASE", HVal::Point{{1.5, -2.0, 9.0}});
    h.set("SNAPUNIT", HVal::Point{{0.25, 2.0, 0.0}});
    h.set("GRIDUNIT", HVal::Point{{0.0, 0.0, 0.0}});
    h.set("SNAPANG", HVal::Str{" 15 "});
    VportTile odd;
    odd.lowerLeft = {kNan, 0.2};
    odd.upperRight = {0.9, kInf};
    odd.center = {kInf, 7.0};
    odd.height = -3.0;
    odd.aspect = kNan;
    const std::vector<VportConfig> configs{{"*Active", {tile(0, 0, 0.5, 1), odd}}};

    W w = W::starting_at(0);
    dxf_write::write_vport_table(w, h, configs, zendral_geom::Bounds2{});
    EXPECT_EQ(values(show(w.tags), 70), (std::vector<std::string>{"2", "0", "0"}));
    // Both records carry the same snap and grid settings; the odd tile's
    // unusable values fall back pairwise.
    EXPECT_EQ(values(show(w.tags), 10), (std::vector<std::string>{"0", "0"}));
    EXPECT_EQ(values(show(w.tags), 20), (std::vector<std::string>{"0", "0"}));
    EXPECT_EQ(values(show(w.tags), 11), (std::vector<std::string>{"0.5", "1"}));
    EXPECT_EQ(values(show(w.tags), 21), (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(values(show(w.tags), 12), (std::vector<std::string>{"3", "0"}));
    EXPECT_EQ(values(show(w.tags), 22), (std::vector<std::string>{"4", "0"}));
    EXPECT_EQ(values(show(w.tags), 13), (std::vector<std::string>{"1.5", "1.5"}));
    EXPECT_EQ(values(show(w.tags), 23), (std::vector<std::string>{"-2", "-2"}));
    EXPECT_EQ(values(show(w.tags), 14), (std::vector<std::string>{"0.25", "0.25"}));
    EXPECT_EQ(values(show(w.tags), 24), (std::vector<std::string>{"2", "2"}));
    EXPECT_EQ(values(show(w.tags), 15), (std::vector<std::string>{"0", "0"}));
    EXPECT_EQ(values(show(w.tags), 25), (std::vector<std::string>{"0", "0"}));
    EXPECT_EQ(values(show(w.tags), 40), (std::vector<std::string>{"10", "1"}));
    EXPECT_EQ(values(show(w.tags), 41), (std::vector<std::string>{"2", "1"}));
    EXPECT_EQ(values(show(w.tags), 50), (std::vector<std::string>{"15", "15"}));
}

TEST(DxfWriteVport, UnusableHeaderValuesGiveTheDefaults) {
    struct Case {
        const char* var;
        HVal value;
        int code;
        std::string x;
        std::string y; // empty for group 50
    };
    const Case cases[] = {
        {"SNAPUNIT", HVal::Point{{0.0, 1.0, 0.0}}, 14, "0.5", "0.5"},
        {"SNAPUNIT", HVal::Point{{kNan, 1.0, 0.0}}, 14, "0.5", "0.5"},
        {"SNAPUNIT", HVal::Real{2.0}, 14, "0.5", "0.5"},
        {"GRIDUNIT", HVal::Point{{-1.0, 1.0, 0.0}}, 15, "0.5", "0.5"},
        {"GRIDUNIT", HVal::Point{{2.0, 3.0, 0.0}}, 15, "2", "3"},
        {"SNAPBASE", HVal::Point{{kInf, 1.0, 0.0}}, 13, "0", "0"},
        {"SNAPBASE", HVal::Str{"1,2"}, 13, "0", "0"},
        {"SNAPANG", HVal::Str{"no number"}, 50, "0", ""},
        {"SNAPANG", HVal::Int{30}, 50, "30", ""},
        {"SNAPANG", HVal::Real{0.5}, 50, "0.5", ""},
        {"SNAPANG", HVal::Real{kInf}, 50, "0", ""},
        {"SNAPANG", HVal::Point{{1.0, 2.0, 0.0}}, 50, "0", ""},
    };
    for (const auto& c : cases) {
        zendral_model::Header h;
        h.set(c.var, c.value);
        W w = W::starting_at(0);
        dxf_write::write_vport_table(w, h, {}, zendral_geom::Bounds2{});
        const auto groups = show(w.tags);
        EXPECT_EQ(values(groups, c.code), (std::vector<std::string>{c.x})) << c.var;
        if (!c.y.empty()) {
            EXPECT_EQ(values(groups, c.code + 10), (std::vector<std::string>{c.y})) << c.var;
        }
    }
}

// ---- LTYPE -------------------------------------------------------------

TEST(DxfWriteLtype, DefaultDrawingLinetypes) {
    W w = W::starting_at(0);
    Ctx ctx;
    TablesState st;
    dxf_write::write_ltype_table(w, ctx, Drawing::bare().linetypes, st);
    std::vector<std::string> want{
        "0 s TABLE", "2 s LTYPE", "5 s 1100", "330 s 0", "100 s AcDbSymbolTable", "70 i 3",
    };
    const char* names[] = {"ByBlock", "ByLayer", "Continuous"};
    const char* descriptions[] = {"", "", "Solid line"};
    for (int k = 0; k < 3; ++k) {
        const std::vector<std::string> rec{
            "0 s LTYPE",
            "5 s " + std::to_string(1101 + k),
            "330 s 1100",
            "100 s AcDbSymbolTableRecord",
            "100 s AcDbLinetypeTableRecord",
            std::string("2 s ") + names[k],
            "70 i 0",
            std::string("3 s ") + descriptions[k],
            "72 i 65",
            "73 i 0",
            "40 r 0",
        };
        want.insert(want.end(), rec.begin(), rec.end());
    }
    want.push_back("0 s ENDTAB");
    EXPECT_EQ(show(w.tags), want);
    EXPECT_EQ(ctx.linetype(" continuous "), "1103");
    EXPECT_EQ(st.linetype_handles.at("BYBLOCK"), "1101");
    EXPECT_TRUE(st.pending_styles.empty());
}

Linetype complex_linetype() {
    Linetype lt;
    lt.name = "Fence";
    lt.description = "Fence ---X---";
    zendral_model::DashElement dash;
    dash.length = 0.5;
    zendral_model::DashElement text;
    text.length = -0.25;
    text.text = "GAS";
    text.style = "Standard";
    text.scale = 0.1;
    text.rotation = 0.5;
    text.absoluteRotation = true;
    text.offsetX = -0.1;
    text.offsetY = -0.05;
    zendral_model::DashElement shape;
    shape.length = -0.2;
    shape.shape = 132;
    shape.style = "ltypeshp.shx";
    shape.scale = 0.2;
    zendral_model::DashElement dot; // a dot: length 0
    lt.elements = {dash, text, shape, dot};
    return lt;
}

TEST(DxfWriteLtype, DashTextAndShapeElements) {
    W w = W::starting_at(0);
    Ctx ctx;
    TablesState st;
    dxf_write::write_ltype_table(w, ctx, {complex_linetype()}, st);
    const std::vector<std::string> want{
        "0 s LTYPE",
        "5 s 1101",
        "330 s 1100",
        "100 s AcDbSymbolTableRecord",
        "100 s AcDbLinetypeTableRecord",
        "2 s Fence",
        "70 i 0",
        "3 s Fence ---X---",
        "72 i 65",
        "73 i 4",
        "40 r 0.94999999999999996",
        "49 r 0.5",
        "74 i 0",
        "49 r -0.25",
        "74 i 3",
        "75 i 0",
        "340 s 0",
        "46 r 0.10000000000000001",
        "50 r 0.5",
        "44 r -0.10000000000000001",
        "45 r -0.050000000000000003",
        "9 s GAS",
        "49 r -0.20000000000000001",
        "74 i 4",
        "75 i 132",
        "340 s 0",
        "46 r 0.20000000000000001",
        "50 r 0",
        "44 r 0",
        "45 r 0",
        "49 r 0",
        "74 i 0",
    };
    EXPECT_EQ(record(w.tags, "LTYPE", "Fence"), want);

    // The placeholders are remembered where they stand, for the STYLE table.
    ASSERT_EQ(st.pending_styles.size(), 2u);
    for (const auto& p : st.pending_styles) {
        ASSERT_LT(p.position, w.tags.size());
        EXPECT_EQ(show(w.tags[p.position]), "340 s 0");
    }
    EXPECT_EQ(st.pending_styles[0].style, "Standard");
    EXPECT_FALSE(st.pending_styles[0].shape);
    EXPECT_EQ(st.pending_styles[1].style, "ltypeshp.shx");
    EXPECT_TRUE(st.pending_styles[1].shape);
    EXPECT_LT(st.pending_styles[0].position, st.pending_styles[1].position);
}

TEST(DxfWriteLtype, TotalsFlagsAndFirstNameKeepsItsHandle) {
    Linetype simple = Linetype::simple("Dashed", "__ __", {0.5, -0.25});
    Linetype again = Linetype::simple("DASHED", "", {1.0});
    Linetype xref = Linetype::simple("Site|Hidden", "", {kNan, 0.25});
    Linetype huge = Linetype::simple("Huge", "", {1e308, -1e308});
    W w = W::starting_at(0);
    Ctx ctx;
    TablesState st;
    dxf_write::write_ltype_table(w, ctx, {simple, again, xref, huge}, st);

    EXPECT_EQ(values(record(w.tags, "LTYPE", "Dashed"), 40), (std::vector<std::string>{"0.75"}));
    EXPECT_EQ(values(record(w.tags, "LTYPE", "Site|Hidden"), 70), (std::vector<std::string>{"48"}));
    // A non-finite length is written as 0, and so is a sum that overflows.
    EXPECT_EQ(values(record(w.tags, "LTYPE", "Site|Hidden"), 49),
              (std::vector<std::string>{"0", "0.25"}));
    EXPECT_EQ(values(record(w.tags, "LTYPE", "Site|Hidden"), 40), (std::vector<std::string>{"0"}));
    EXPECT_EQ(values(record(w.tags, "LTYPE", "Huge"), 40), (std::vector<std::string>{"0"}));
    // The repeated name is written but the first record keeps the name.
    EXPECT_EQ(values(record(w.tags, "LTYPE", "DASHED"), 5), (std::vector<std::string>{"1102"}));
    EXPECT_EQ(ctx.linetype("dashed"), "1101");
    EXPECT_EQ(st.linetype_handles.at("DASHED"), "1101");
    EXPECT_EQ(ctx.linetype("SITE|HIDDEN"), "1103");
    EXPECT_EQ(values(show(w.tags), 70).front(), "4"); // the table counts every record
}

// ---- LAYER -------------------------------------------------------------

TEST(DxfWriteLayer, DefaultDrawingLayers) {
    W w = W::starting_at(0);
    w.plot_style_handles = {{"NORMAL", "F1"}};
    dxf_write::write_layer_table(w, Drawing::bare().layers);
    const std::vector<std::string> want{
        "0 s TABLE",
        "2 s LAYER",
        "5 s 1100",
        "330 s 0",
        "100 s AcDbSymbolTable",
        "70 i 2",
        "0 s LAYER",
        "5 s 1101",
        "330 s 1100",
        "100 s AcDbSymbolTableRecord",
        "100 s AcDbLayerTableRecord",
        "2 s 0",
        "70 i 0",
        "62 i 7",
        "6 s Continuous",
        "370 i -3",
        "390 s F1",
        "0 s LAYER",
        "5 s 1102",
        "330 s 1100",
        "100 s AcDbSymbolTableRecord",
        "100 s AcDbLayerTableRecord",
        "2 s Defpoints",
        "70 i 0",
        "62 i 7",
        "6 s Continuous",
        "290 i 0",
        "370 i -3",
        "390 s F1",
        "0 s ENDTAB",
    };
    EXPECT_EQ(show(w.tags), want);
    EXPECT_EQ(w.layer_handles.at("DEFPOINTS"), "1102");
}

Layer full_layer() {
    Layer l = Layer::make("Walls");
    l.color = zendral_color::Color::True{{255, 128, 0}};
    l.linetype = "Dashed";
    l.lineweight = zendral_model::Lineweight::of_mm100(250);
    l.on = false;
    l.frozen = true;
    l.locked = true;
    l.plot = false;
    l.vpFreezeNew = true;
    l.transparency = 50;
    l.description = "Outer walls";
    l.plotStyle = " mono ";
    return l;
}

TEST(DxfWriteLayer, EveryPropertyOfALayer) {
    W w = W::starting_at(0);
    w.plot_style_handles = {{"NORMAL", "F1"}, {"MONO", "F2"}};
    dxf_write::write_layer_table(w, {full_layer()});
    const int nearest = zendral_color::nearest_aci({255, 128, 0});
    const std::vector<std::string> want{
        "0 s LAYER",
        "5 s 1101",
        "330 s 1100",
        "100 s AcDbSymbolTableRecord",
        "100 s AcDbLayerTableRecord",
        "2 s Walls",
        "70 i 7",
        "62 i " + std::to_string(-nearest),
        "420 i 16744448",
        "6 s Dashed",
        "290 i 0",
        "370 i 211",
        "390 s F2",
        "1001 s AcCmTransparency",
        "1071 i " + std::to_string(0x02000000 + 127),
        "1001 s AcAecLayerStandard",
        "1000 s ",
        "1000 s Outer walls",
    };
    EXPECT_EQ(record(w.tags, "LAYER", "Walls"), want);
}

TEST(DxfWriteLayer, SingleProperties) {
    struct Case {
        const char* what;
        Layer layer;
        int code;
        std::vector<std::string> want;
    };
    auto with = [](auto change) {
        Layer l = Layer::make("L");
        change(l);
        return l;
    };
    using zendral_color::Color;
    const Case cases[] = {
        {"off, index 1",
         with([](Layer& l) {
             l.color = Color::Index{1};
             l.on = false;
         }),
         62,
         {"-1"}},
        {"index 0 is raised to 1", with([](Layer& l) { l.color = Color::Index{0}; }), 62, {"1"}},
        {"by block is 1", with([](Layer& l) { l.color = Color::ByBlock{}; }), 62, {"1"}},
        {"by layer is 255", with([](Layer& l) { l.color = Color::ByLayer{}; }), 62, {"255"}},
        {"index colour has no 420", with([](Layer& l) { l.color = Color::Index{3}; }), 420, {}},
        {"xref name and all bits",
         with([](Layer& l) {
             l.name = "Site|Walls";
             l.frozen = l.vpFreezeNew = l.locked = true;
         }),
         70,
         {"55"}},
        {"plotting layer has no 290", with([](Layer&) {}), 290, {}},
        {"by layer weight",
         with([](Layer& l) { l.lineweight = zendral_model::Lineweight::by_layer(); }),
         370,
         {"-1"}},
        {"by block weight",
         with([](Layer& l) { l.lineweight = zendral_model::Lineweight::by_block(); }),
         370,
         {"-2"}},
        {"weight 211 stays",
         with([](Layer& l) { l.lineweight = zendral_model::Lineweight::of_mm100(211); }),
         370,
         {"211"}},
        {"transparency 95 as 90",
         with([](Layer& l) { l.transparency = 95; }),
         1071,
         {std::to_string(0x02000000 + 25)}},
        {"transparency 90",
         with([](Layer& l) { l.transparency = 90; }),
         1071,
         {std::to_string(0x02000000 + 25)}},
        {"opaque writes no transparency", with([](Layer&) {}), 1001, {}},
        {"unknown plot style takes NORMAL",
         with([](Layer& l) { l.plotStyle = "Nowhere"; }),
         390,
         {"F1"}},
        {"no description, no extended data", with([](Layer& l) { l.description = ""; }), 1000, {}},
    };
    for (const auto& c : cases) {
        W w = W::starting_at(0);
        w.plot_style_handles = {{"NORMAL", "F1"}};
        dxf_write::write_layer_table(w, {c.layer});
        EXPECT_EQ(values(record(w.tags, "LAYER", c.layer.name), c.code), c.want) << c.what;
    }
}

TEST(DxfWriteLayer, NoPlotStyleHandleWritesNo390) {
    W w = W::starting_at(0);
    dxf_write::write_layer_table(w, {Layer::make("A")});
    EXPECT_TRUE(values(record(w.tags, "LAYER", "A"), 390).empty());
}

TEST(DxfWriteLayer, LastLayerOfANameKeepsTheHandle) {
    W w = W::starting_at(0);
    dxf_write::write_layer_table(w, {Layer::make("Walls"), Layer::make("WALLS")});
    EXPECT_EQ(w.layer_handles.size(), 1u);
    EXPECT_EQ(w.layer_handles.at("WALLS"), "1102");
}

TEST(DxfWriteLayer, LongDescriptionIsCutAtACharacterBoundary) {
    Layer l = Layer::make("A");
    l.description = std::string(254, 'a') + "\xC3\xA9" + "tail"; // é spans bytes 255-256
    W w = W::starting_at(0);
    dxf_write::write_layer_table(w, {l});
    const auto texts = values(record(w.tags, "LAYER", "A"), 1000);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], std::string(254, 'a'));

    EXPECT_EQ(dxf_write::cut_utf8(std::string(255, 'b') + "c", 255), std::string(255, 'b'));
    EXPECT_EQ(dxf_write::cut_utf8(std::string(253, 'b') + "\xC3\xA9", 255),
              std::string(253, 'b') + "\xC3\xA9");
    EXPECT_EQ(dxf_write::cut_utf8("\xE2\x82\xAC", 2), "");
}

// ---- Reading back --------------------------------------------------------

TEST(DxfWriteTables, ReaderGetsTheSameLayersAndLinetypes) {
    Drawing d = Drawing::bare();
    d.linetypes.push_back(Linetype::simple("Dashed", "__ __", {0.5, -0.25}));
    d.linetypes.push_back(complex_linetype());
    Layer walls = full_layer();
    walls.plotStyle = "Normal"; // plot-style names live in the OBJECTS section
    d.layers.push_back(walls);
    Layer grey = Layer::make("Grey");
    grey.color = zendral_color::Color::Index{8};
    grey.lineweight = zendral_model::Lineweight::of_mm100(35);
    d.layers.push_back(grey);
    d.vport_configs = {{"*Active", {tile(0, 0, 0.5, 1), tile(0.5, 0, 1, 1)}},
                       {"Pair", {tile(0, 0, 1, 0.5), tile(0, 0.5, 1, 1)}}};

    W w = W::starting_at(0);
    Ctx ctx;
    TablesState st;
    dxf_write::begin_tables(w);
    dxf_write::write_vport_table(w, d.header, d.vport_configs, zendral_geom::Bounds2{});
    dxf_write::write_ltype_table(w, ctx, d.linetypes, st);
    dxf_write::write_layer_table(w, d.layers);
    w.s(0, "ENDSEC");
    w.s(0, "EOF");

    auto back = dxf_read::read(zendral_dxf::write_ascii_as(w.tags, true));
    ASSERT_TRUE(back);
    std::vector<Layer> layers = d.layers;
    layers[2].lineweight = zendral_model::Lineweight::of_mm100(211); // the largest written
    EXPECT_EQ(back->layers, layers);
    // The text style of a text element is only known once the STYLE table
    // fills in its placeholder.
    std::vector<Linetype> want = d.linetypes;
    want.back().elements[1].style.reset();
    want.back().elements[2].style.reset();
    EXPECT_EQ(back->linetypes, want);
    EXPECT_EQ(back->vport_configs, d.vport_configs);
}

} // namespace write_tables_test
} // namespace
} // namespace zendral_io
