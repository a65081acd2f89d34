// What the purge commands may remove: unused definitions of each kind, the
// block walk through nested definitions, groups whose members are gone, the
// name patterns and the entities that draw nothing.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/xref/purge.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_model/entity/insert.hpp"
#include "zendral_model/entity/leader.hpp"
#include "zendral_model/entity/mline.hpp"
#include "zendral_model/entity/table.hpp"
#include "zendral_model/entity/text.hpp"
#include "zendral_model/table_style.hpp"

namespace {

using namespace zendral_engine;
using namespace zendral_engine::edit_test;
using zendral_model::Block;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::HVal;
using zendral_model::Space;
namespace purge = cmd::purge;
using PKind = purge::Kind;
using Names = std::vector<std::string>;

EntityKind insert_of(std::string block) {
    zendral_model::Insert i;
    i.block = std::move(block);
    return EntityKind{std::move(i)};
}

EntityKind line3(zendral_geom::Vec3 a, zendral_geom::Vec3 b) {
    return EntityKind{zendral_model::Line{a, b}};
}

struct Candidates : Sheet {
    // A block definition holding the given entities.
    void block(const std::string& name, std::vector<EntityKind> contents = {},
               const std::string& layer = "0") {
        Block b = Block::make(name);
        std::uint64_t h = 90000 + setup().blocks.size() * 100;
        for (auto& kind : contents) {
            zendral_model::Common common;
            common.layer = layer;
            b.entities.push({Handle{h++}, common, std::move(kind)});
        }
        setup().blocks[name] = std::make_shared<Block>(std::move(b));
    }
    Names of(PKind kind) const { return purge::candidates(drawing(), kind); }
};

TEST(PurgeCandidates, ANewDrawingOffersNothing) {
    Candidates t;
    for (PKind kind : purge::kAllKinds) EXPECT_EQ(t.of(kind), Names{}) << int(kind);
    for (PKind kind : {PKind::ZeroLength, PKind::EmptyText})
        EXPECT_TRUE(purge::degenerate(t.drawing(), kind).empty());
}

TEST(PurgeCandidates, LayersSkipTheFixedTheCurrentAndTheUsed) {
    Candidates t;
    for (const char* name : {"Unused", "Current", "OnLine", "InBlock", "InLayout"})
        t.setup().ensure_layer(name);
    t.set("CLAYER", HVal::Str{"cURRENT"}); // another letter case still counts
    t.line({0, 0}, {1, 1}, Space::model(), "ONLINE");
    t.line({0, 0}, {1, 1}, Space::paper("Layout1"), "InLayout");
    t.block("Unreferenced", {line3({0, 0, 0}, {1, 0, 0})}, "InBlock");
    EXPECT_EQ(t.of(PKind::Layers), Names{"Unused"});

    // Without CLAYER layer 0 is current (and fixed anyway).
    t.setup().header.remove("CLAYER");
    EXPECT_EQ(t.of(PKind::Layers), (Names{"Unused", "Current"}));
}

TEST(PurgeCandidates, LinetypesNamedByALayerOrAnEntityStay) {
    Candidates t;
    for (const char* name : {"DASHED", "HIDDEN", "CENTER", "PHANTOM", "BYDIM", "BYMLINE"}) {
        zendral_model::Linetype lt;
        lt.name = name;
        t.setup().linetypes.push_back(lt);
    }
    t.setup().ensure_layer("L");
    t.setup().layer_mut("L")->linetype = "hidden";
    zendral_model::Common dashed;
    dashed.linetype = "Dashed";
    ASSERT_TRUE(t.setup().add(Space::model(), dashed, line3({0, 0, 0}, {1, 0, 0})));
    t.set("CELTYPE", HVal::Str{"phantom"});
    t.setup().dim_styles[0].extLinetype2 = "ByDim";
    t.setup().mline_styles[0].elements[1].linetype = "bymline";
    EXPECT_EQ(t.of(PKind::Linetypes), Names{"CENTER"});
}

TEST(PurgeCandidates, StylesOfEachKindByTheirUsers) {
    Candidates t;
    Drawing& d = t.setup();
    for (const char* n : {"D-Dim", "D-Leader", "D-Free", "D-InBlock"}) {
        zendral_model::DimStyle s;
        s.name = n;
        d.dim_styles.push_back(s);
    }
    zendral_model::Dimension dim;
    dim.style = "d-dim";
    t.add(EntityKind{dim});
    zendral_model::Leader leader;
    leader.style = "D-LEADER";
    leader.vertices = {{0, 0, 0}, {1, 1, 0}};
    t.add(EntityKind{leader});
    zendral_model::Dimension inner;
    inner.style = "D-InBlock";
    t.block("Holder", {EntityKind{inner}});
    // The current one (ISO-25 in a metric drawing) stays too.
    EXPECT_EQ(t.of(PKind::DimStyles), (Names{"D-Free"}));

    zendral_model::MLineStyle m1, m2;
    m1.name = "M-Used";
    m2.name = "M-Free";
    d.mline_styles.push_back(m1);
    d.mline_styles.push_back(m2);
    zendral_model::MLine ml;
    ml.style = "m-used";
    t.add(EntityKind{ml}, Space::paper("Layout2"));
    EXPECT_EQ(t.of(PKind::MLineStyles), Names{"M-Free"});

    zendral_model::MLeaderStyle l1, l2;
    l1.name = "ML-Used";
    l2.name = "ML-Free";
    d.mleader_styles.push_back(l1);
    d.mleader_styles.push_back(l2);
    zendral_model::MLeader mleader;
    mleader.style = "ML-USED";
    t.add(EntityKind{mleader});
    EXPECT_EQ(t.of(PKind::MLeaderStyles), Names{"ML-Free"});

    // Text styles: held by a dimension style, by a text in a block, or free.
    for (const char* n : {"T-ByDimStyle", "T-InBlock", "T-ByCellStyle", "T-ByLinetype", "T-Free"}) {
        zendral_model::TextStyle s;
        s.name = n;
        d.text_styles.push_back(s);
    }
    d.dim_styles[0].textStyle = "T-ByDimStyle";
    zendral_model::Text text;
    text.value = "x";
    text.style = "t-inblock";
    t.block("Label", {EntityKind{text}});
    zendral_model::CellStyle cell;
    cell.name = "Note";
    cell.textStyle = "T-BYCELLSTYLE";
    d.table_styles[0].cellStyles.push_back(cell);
    zendral_model::Linetype with_text = zendral_model::Linetype::simple("GAS", "", {1.0, -0.5});
    with_text.elements[1].text = "GAS";
    with_text.elements[1].style = "t-bylinetype";
    d.linetypes.push_back(with_text);
    EXPECT_EQ(t.of(PKind::TextStyles), Names{"T-Free"});
}

TEST(PurgeCandidates, NestedBlocksUnreferencedFromTheDrawnSpacesGoTogether) {
    Candidates t;
    t.block("B");
    t.block("A", {insert_of("B")});
    EXPECT_EQ(t.of(PKind::Blocks), (Names{"A", "B"}));

    // A reference to A in a layout keeps both.
    const Handle in_layout = t.add(insert_of("a"), Space::paper("Layout1"));
    EXPECT_EQ(t.of(PKind::Blocks), Names{});
    t.setup().remove_entity(in_layout);

    // Self reference ends the walk; referenced from model space, it stays.
    t.block("Self", {insert_of("Self")});
    EXPECT_EQ(t.of(PKind::Blocks), (Names{"A", "B", "Self"}));
    t.add(insert_of("SELF"));
    EXPECT_EQ(t.of(PKind::Blocks), (Names{"A", "B"}));
}

TEST(PurgeCandidates, BlocksHeldByMultileadersDimensionsOrCaseVariants) {
    Candidates t;
    for (const char* n : {"*D1", "Site|Door", "Arrow", "twin", "TWIN", "Free"}) t.block(n);
    zendral_model::MLeader ml;
    ml.block = zendral_model::Insert{};
    ml.block->block = "arrow";
    t.add(EntityKind{ml});
    zendral_model::Dimension dim;
    dim.block = "*d1";
    t.add(EntityKind{dim}, Space::paper("Layout2"));
    t.add(insert_of("Twin"));
    zendral_model::Insert door;
    door.block = "SITE|DOOR";
    t.block("Holder", {EntityKind{door}});
    t.add(insert_of("Holder"));
    EXPECT_EQ(t.of(PKind::Blocks), Names{"Free"});
}

TEST(PurgeCandidates, BlocksShownInTableCellsStay) {
    Candidates t;
    for (const char* n : {"*U25", "Inner", "Free"}) t.block(n);
    t.block("Logo", {insert_of("Inner")});
    zendral_model::Table table;
    table.colWidths = {1.0, 1.0};
    table.rowHeights = {1.0};
    table.cells = {{zendral_model::TableCell{}, zendral_model::TableCell{}}};
    for (std::size_t c = 0; c < 2; ++c) {
        auto kept = std::make_shared<zendral_model::TableCellKept>();
        kept->block = c == 0 ? "*u25" : "logo";
        table.cells[0][c].kept = std::move(kept);
    }
    t.add(EntityKind{table});
    EXPECT_EQ(t.of(PKind::Blocks), Names{"Free"});
}

// An anonymous representation names the dynamic block it shows a state of in
// the kept data of its block record; that definition is in use while the
// representation is, however deep the reference. A link to no record, or to
// a record the drawing lacks, keeps nothing.
TEST(PurgeCandidates, DynamicBlocksShownThroughTheirRepresentationsStay) {
    Candidates t;
    for (const char* n : {"Door", "*U7", "Window", "*U8", "*U9", "Free"}) t.block(n);
    t.block("Holder", {insert_of("*u8")});
    zendral_model::Foreign& foreign = zendral_model::make_mut(t.setup().foreign);
    const auto represents = [&](const char* anonymous, const char* record) {
        zendral_model::ForeignExtra extra;
        extra.xdata = {{1001, "AcDbBlockRepBTag"}, {1070, "1"}, {1005, record}};
        foreign.by_name[{"BLOCK_RECORD", anonymous}] = std::move(extra);
    };
    represents("*U7", "1F0");
    represents("*U8", "1F4");
    represents("*U9", "2A0");
    foreign.handle_identities[Handle{0x1F0}] = {"BLOCK_RECORD", "DOOR"};
    foreign.handle_identities[Handle{0x1F4}] = {"BLOCK_RECORD", "WINDOW"};
    foreign.handle_identities[Handle{0x2A0}] = {"BLOCK_RECORD", "GONE"};
    EXPECT_EQ(t.of(PKind::Blocks), (Names{"*U7", "*U8", "*U9", "Door", "Free", "Holder", "Window"}));

    t.add(insert_of("*U7"));
    t.add(insert_of("Holder"));
    t.add(insert_of("*U9"));
    EXPECT_EQ(t.of(PKind::Blocks), Names{"Free"});
}

// Past the walk's bound a reference could go unseen, so no block is offered
// rather than one that may still be in use.
TEST(PurgeCandidates, AWalkPastItsBoundOffersNoBlock) {
    Candidates t;
    t.block("Free");
    t.block("Leaf");
    std::vector<EntityKind> fan(purge::kWalkBudget, insert_of("Leaf"));
    t.block("Fan", std::move(fan));
    t.add(insert_of("Fan"));
    EXPECT_EQ(t.of(PKind::Blocks), Names{}); // the entry for Fan plus its contents
    t.setup().blocks.erase("Fan");
    EXPECT_EQ(t.of(PKind::Blocks), (Names{"Free", "Leaf"}));
}

TEST(PurgeCandidates, GroupsWithoutLiveMembersInTheDrawnSpaces) {
    Candidates t;
    const Handle a = t.line({0, 0}, {1, 0});
    const Handle in_layout = t.line({0, 0}, {1, 0}, Space::paper("Layout1"));
    t.block("Holder", {line3({0, 0, 0}, {1, 0, 0})});
    const Handle block_member{90000};
    t.setup().groups = {{"Empty", "", {}},
                        {"Erased", "", {a}},
                        {"OneLeft", "", {a, in_layout}},
                        {"OnlyInBlock", "", {block_member}}};
    t.setup().remove_entity(a);
    EXPECT_EQ(t.of(PKind::Groups), (Names{"Empty", "Erased", "OnlyInBlock"}));
}

TEST(PurgeCandidates, NamePatterns) {
    Candidates t;
    for (const char* n : {"Alpha", "Axe", "B", "Beta"}) t.setup().ensure_layer(n);
    const struct {
        std::string names;
        Names want;
    } cases[] = {
        {"*", {"Alpha", "Axe", "B", "Beta"}},
        {"A*,B", {"Alpha", "Axe", "B"}},
        {" b , ,  axe ", {"Axe", "B"}}, // a blank piece between two patterns
        {"", {}},
        {"  ", {}},
        {"?eta", {"Beta"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(purge::matching(t.drawing(), PKind::Layers, c.names), c.want) << c.names;

    std::string many;
    for (int i = 0; i < 1000; ++i) many += "none,";
    EXPECT_EQ(purge::patterns(many + "Beta").size(), 1000u);
    EXPECT_EQ(purge::matching(t.drawing(), PKind::Layers, many + "Beta"), Names{});
    EXPECT_EQ(purge::matching(t.drawing(), PKind::ZeroLength, "*"), Names{});
}

TEST(PurgeCandidates, ZeroLengthAndEmptyTextInTheDrawnSpacesOnly) {
    Candidates t;
    const double z = 3.0;
    const double next_z = std::nextafter(z, 4.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto poly = [](std::vector<zendral_geom::Vec2> pts) {
        zendral_model::LwPolyline p;
        for (auto q : pts) p.vertices.push_back({q, 0.5, 0.0, 0.0});
        return EntityKind{p};
    };
    const struct {
        EntityKind kind;
        bool zero;
    } cases[] = {
        {line3({1, 2, z}, {1, 2, z}), true},
        {line3({1, 2, z}, {1, 2, next_z}), false},
        {line3({nan, 2, z}, {nan, 2, z}), false},
        {EntityKind{zendral_model::Circle{{}, 0.0}}, true},
        {EntityKind{zendral_model::Circle{{}, -0.0}}, true},
        {EntityKind{zendral_model::Circle{{}, 1.0}}, false},
        {poly({{4, 4}}), true},
        {poly({{4, 4}, {4, 4}, {4, 4}}), true},
        {poly({{4, 4}, {4, 5}}), false},
        {poly({}), false},
        {EntityKind{zendral_model::Polyline3d{{{1, 1, 1}, {1, 1, 1}}, false}}, true},
        {EntityKind{zendral_model::Polyline3d{{{1, 1, 1}, {1, 1, 2}}, false}}, false},
        {EntityKind{zendral_model::Point{}}, false},
    };
    std::vector<Handle> want;
    for (const auto& c : cases) {
        const Handle h = t.add(c.kind);
        if (c.zero) want.push_back(h);
    }
    const Handle in_layout = t.add(line3({0, 0, 0}, {0, 0, 0}), Space::paper("Layout1"));
    want.push_back(in_layout);
    t.block("Holder", {line3({0, 0, 0}, {0, 0, 0})});
    EXPECT_EQ(purge::degenerate(t.drawing(), PKind::ZeroLength), want);

    zendral_model::Text spaces, word;
    spaces.value = "   ";
    word.value = "a";
    zendral_model::MText paragraph, blank;
    paragraph.contents = "\\P";
    blank.contents = "";
    const Handle empty_text = t.add(EntityKind{spaces});
    t.add(EntityKind{word});
    t.add(EntityKind{paragraph});
    const Handle empty_mtext = t.add(EntityKind{blank});
    t.block("Texts", {EntityKind{spaces}});
    EXPECT_EQ(purge::degenerate(t.drawing(), PKind::EmptyText),
              (std::vector<Handle>{empty_text, empty_mtext}));
}

} // namespace
