// Copying a referenced drawing into its reference block: dependent names of
// layers, linetypes, styles and blocks, what is never copied, base point and
// units, and the walk over an entity's symbol references.
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "xref_fixture.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_model/entity/leader.hpp"
#include "zendral_model/entity/text.hpp"
#include "zendral_model/header.hpp"

namespace {

using namespace zendral_engine::xref_test;
using XSym = load::Sym;
using zendral_model::HVal;

Drawing host_with(const std::string& name) {
    Drawing d = Drawing::new_metric();
    add_xref(d, name, name + ".dxf");
    return d;
}

void import_ok(Drawing& host, const std::string& name, Drawing foreign) {
    load::LoadContext ctx;
    auto r = load::import(host, name, std::move(foreign), ctx);
    ASSERT_TRUE(r) << r.error();
}

std::vector<std::string> layer_names(const Drawing& d) {
    std::vector<std::string> out;
    for (const auto& l : d.layers) out.push_back(l.name);
    return out;
}

TEST(XrefImport, CopiesTakeTheHostsNextHandlesInOrder) {
    Drawing foreign = part({}, 5000);
    std::vector<std::uint64_t> ys;
    for (const auto& e : foreign.model.iter())
        ys.push_back(static_cast<std::uint64_t>(e->kind.get<zendral_model::Line>()->a.y));

    Drawing host = host_with("X");
    host.next_handle = 0x9000;
    import_ok(host, "X", foreign);
    const auto& contents = host.blocks.at("X")->entities;
    ASSERT_EQ(contents.size(), 5000u);
    std::uint64_t expected = 0x9000;
    std::size_t i = 0;
    for (const auto& e : contents.iter()) {
        EXPECT_EQ(e->handle.value, expected++);
        EXPECT_EQ(static_cast<std::uint64_t>(e->kind.get<zendral_model::Line>()->a.y), ys[i++]);
        EXPECT_EQ(e->common.layer, "X|Walls");
    }
    EXPECT_EQ(host.next_handle, 0x9000u + 5000u);

    // A counter near its end gives its last handle and stops there instead
    // of wrapping round; the other copies take handles nothing holds, each
    // its own, none the largest.
    Drawing full = host_with("X");
    full.next_handle = std::numeric_limits<std::uint64_t>::max() - 1;
    import_ok(full, "X", part({}, 3));
    EXPECT_EQ(full.next_handle, std::numeric_limits<std::uint64_t>::max());
    std::set<std::uint64_t> given;
    for (const auto& e : full.blocks.at("X")->entities.iter()) {
        EXPECT_NE(e->handle.value, std::numeric_limits<std::uint64_t>::max());
        given.insert(e->handle.value);
    }
    EXPECT_EQ(given.size(), 3u);
    EXPECT_TRUE(given.contains(std::numeric_limits<std::uint64_t>::max() - 1));
}

TEST(XrefImport, LayersArriveOnceUnderDependentNames) {
    Drawing host = host_with("X");
    zendral_model::Layer own;
    own.name = "x|walls";
    own.color = zendral_model::Color::Index{3};
    host.layers.push_back(own);

    Drawing foreign = Drawing::new_metric();
    for (const char* n : {"Walls", "walls2", "WALLS2"}) foreign.ensure_layer(n);
    foreign.ensure_layer("Dashes");
    foreign.layer_mut("Dashes")->linetype = "Dashed";
    foreign.layer_mut("walls2")->linetype = "CONTINUOUS";
    ASSERT_TRUE(foreign.add(Space::model(), {}, line_from({0, 0}, {1, 1}))); // on layer 0
    const std::size_t before = host.layers.size();
    import_ok(host, "X", foreign);

    // Walls is the host's own x|walls already, WALLS2 repeats walls2 but for case.
    const std::vector<std::string> names = layer_names(host);
    EXPECT_EQ(std::vector<std::string>(names.begin() + static_cast<long>(before), names.end()),
              (std::vector<std::string>{"X|Defpoints", "X|walls2", "X|Dashes"}));
    EXPECT_EQ(host.layer("x|walls")->color, (zendral_model::Color{zendral_model::Color::Index{3}}));
    EXPECT_EQ(host.layer("X|walls2")->linetype, "CONTINUOUS");
    EXPECT_EQ(host.layer("X|Dashes")->linetype, "X|Dashed");
    EXPECT_EQ(host.blocks.at("X")->entities.iter().begin()->get()->common.layer, "0");
}

TEST(XrefImport, LinetypesAndStylesTakeDependentNames) {
    Drawing host = host_with("X");
    Drawing foreign = Drawing::new_metric();
    foreign.linetypes.push_back(zendral_model::Linetype::simple("Dashed", "- -", {0.5, -0.25}));
    zendral_model::DimStyle empty_text;
    empty_text.name = "Plain";
    empty_text.textStyle.clear();
    foreign.dim_styles.push_back(empty_text);
    import_ok(host, "X", foreign);

    EXPECT_NE(host.linetype("X|Dashed"), nullptr);
    EXPECT_EQ(host.linetype("X|Dashed")->elements.size(), 2u);
    for (const char* builtin : {"X|ByLayer", "X|ByBlock", "X|Continuous"})
        EXPECT_EQ(host.linetype(builtin), nullptr) << builtin;
    EXPECT_NE(host.text_style("X|Standard"), nullptr);
    ASSERT_NE(host.dim_style("X|Plain"), nullptr);
    EXPECT_EQ(host.dim_style("X|Plain")->textStyle, "");
    // Every dimension style of the foreign drawing names a text style that came along.
    for (const auto& s : host.dim_styles) {
        if (s.name.starts_with("X|") && !s.textStyle.empty()) {
            EXPECT_TRUE(s.textStyle.starts_with("X|")) << s.name << " " << s.textStyle;
        }
    }
}

TEST(XrefImport, BlocksComeAcrossAsOrdinaryDependentBlocks) {
    Drawing host = host_with("X");
    Drawing foreign = Drawing::new_metric();
    for (const char* n : {"A", "a", "*D12", "*Model_Space", "*PAPER_SPACE1"}) {
        Block b = Block::make(n);
        b.description = std::string("about ") + n;
        b.base = {1, 2, 0};
        b.units = 4;
        b.annotative = true;
        b.entities.push({Handle{900}, {}, line_from({0, 0}, {1, 0})});
        foreign.blocks[n] = std::make_shared<Block>(std::move(b));
    }
    add_xref(foreign, "Nested", "n.dxf", true);
    zendral_model::Dimension dim{};
    dim.style = "Standard";
    dim.block = "*D12";
    dim.assoc.push_back({"defpt", Handle{900}, {}});
    ASSERT_TRUE(foreign.add(Space::model(), {}, EntityKind{dim}));
    import_ok(host, "X", foreign);

    std::vector<std::string> keys;
    for (const auto& [k, b] : host.blocks) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"X", "X|*D12", "X|A", "X|Nested", "X|a"}));
    const Block& d12 = *host.blocks.at("X|*D12");
    EXPECT_TRUE(d12.anonymous);
    EXPECT_FALSE(d12.annotative);
    EXPECT_EQ(d12.description, "about *D12");
    EXPECT_EQ(d12.units, 4);
    EXPECT_EQ(d12.base, (zendral_geom::Vec3{1, 2, 0}));
    const Block& nested = *host.blocks.at("X|Nested");
    EXPECT_FALSE(nested.path.has_value());
    EXPECT_FALSE(nested.overlay);

    const auto& model = host.blocks.at("X")->entities;
    ASSERT_EQ(model.size(), 1u);
    const auto* copied = model.iter().begin()->get()->kind.get<zendral_model::Dimension>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->block, std::optional<std::string>("X|*D12"));
    EXPECT_EQ(copied->style, "X|Standard");
    EXPECT_TRUE(copied->assoc.empty());

    // Every copied entity has a handle of its own in the host.
    std::set<std::uint64_t> handles;
    std::size_t copies = 0;
    for (const auto& [k, b] : host.blocks)
        for (const auto& e : b->entities.iter()) {
            handles.insert(e->handle.value);
            ++copies;
        }
    EXPECT_EQ(handles.size(), copies);
}

TEST(XrefImport, BasePointAndUnitsFromTheHeader) {
    struct Case {
        std::optional<HVal> insbase;
        std::optional<HVal> insunits;
        zendral_geom::Vec3 base;
        std::uint8_t units;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {HVal(HVal::Point{{1, 2, 0}}), HVal(HVal::Int{4}), {1, 2, 0}, 4},
        {HVal(HVal::Point{{1, inf, 0}}), HVal(HVal::Int{300}), {0, 0, 0}, 0},
        {HVal(HVal::Str{"1,2"}), HVal(HVal::Int{-1}), {0, 0, 0}, 0},
        {std::nullopt, HVal(HVal::Str{" 6 "}), {0, 0, 0}, 6},
    };
    for (const Case& c : cases) {
        Drawing host = host_with("X");
        Drawing foreign = Drawing::new_metric();
        if (c.insbase) foreign.header.set("INSBASE", *c.insbase);
        if (c.insunits) foreign.header.set("INSUNITS", *c.insunits);
        import_ok(host, "X", foreign);
        EXPECT_EQ(host.blocks.at("X")->base, c.base);
        EXPECT_EQ(host.blocks.at("X")->units, c.units);
    }
}

TEST(XrefImport, AMissingReferenceBlockKeepsTheSymbols) {
    Drawing host = Drawing::new_metric();
    Drawing foreign = Drawing::new_metric();
    foreign.ensure_layer("Walls");
    import_ok(host, "Gone", foreign);
    EXPECT_NE(host.layer("Gone|Walls"), nullptr);
    EXPECT_FALSE(host.blocks.contains("Gone"));
}

TEST(XrefRenameRefs, VisitsEverySymbolReferenceInOrder) {
    using Visit = std::pair<XSym, std::string>;
    std::vector<Visit> seen;
    const load::Rename record = [&seen](XSym sym,
                                        std::string_view name) -> std::optional<std::string> {
        seen.emplace_back(sym, std::string(name));
        return "n:" + std::string(name);
    };

    zendral_model::Attrib att;
    att.text.style = "AttStyle";
    att.props.layer = "AttLayer";
    zendral_model::Insert ins;
    ins.block = "Door";
    ins.attribs.push_back(att);
    zendral_model::Entity e{Handle{1}, {}, EntityKind{ins}};
    e.common.layer = "L";
    e.common.linetype = "T";
    load::rename_refs(e, record);
    EXPECT_EQ(seen, (std::vector<Visit>{{XSym::Layer, "L"},
                                        {XSym::Linetype, "T"},
                                        {XSym::Block, "Door"},
                                        {XSym::TextStyle, "AttStyle"},
                                        {XSym::Layer, "AttLayer"}}));
    const auto* renamed = e.kind.get<zendral_model::Insert>();
    EXPECT_EQ(renamed->block, "n:Door");
    EXPECT_EQ(renamed->attribs[0].props.layer, std::optional<std::string>("n:AttLayer"));
    EXPECT_EQ(renamed->attribs[0].props.linetype, std::nullopt);

    seen.clear();
    zendral_model::MLeader ml;
    ml.style = "MS";
    ml.text = zendral_model::MText{};
    ml.text->style = "TS";
    ml.block = zendral_model::Insert{};
    ml.block->block = "Tag";
    zendral_model::Entity m{Handle{2}, {}, EntityKind{ml}};
    // A function that keeps every name changes nothing.
    const zendral_model::Entity kept_before = m;
    load::rename_refs(m, [&seen](XSym sym, std::string_view name) -> std::optional<std::string> {
        seen.emplace_back(sym, std::string(name));
        return std::nullopt;
    });
    EXPECT_EQ(m, kept_before);
    EXPECT_EQ(seen, (std::vector<Visit>{{XSym::Layer, "0"},
                                        {XSym::Linetype, "ByLayer"},
                                        {XSym::MLeaderStyle, "MS"},
                                        {XSym::TextStyle, "TS"},
                                        {XSym::Block, "Tag"}}));
}

TEST(XrefRenameRefs, TheImportRuleKeepsBuiltInNames) {
    EXPECT_EQ(load::dependent_name("X", XSym::Layer, "0"), std::nullopt);
    EXPECT_EQ(load::dependent_name("X", XSym::Block, "0"), std::optional<std::string>("X|0"));
    EXPECT_EQ(load::dependent_name("X", XSym::Linetype, "BYLAYER"), std::nullopt);
    EXPECT_EQ(load::dependent_name("X", XSym::Linetype, "byblock"), std::nullopt);
    EXPECT_EQ(load::dependent_name("X", XSym::Linetype, "continuous"), std::nullopt);
    EXPECT_EQ(load::dependent_name("X", XSym::TextStyle, "continuous"),
              std::optional<std::string>("X|continuous"));
    EXPECT_EQ(load::dependent_name("X", XSym::TextStyle, ""), std::nullopt);
    EXPECT_EQ(load::dependent_name("X", XSym::Layer, "B|Walls"),
              std::optional<std::string>("X|B|Walls"));
}

} // namespace
