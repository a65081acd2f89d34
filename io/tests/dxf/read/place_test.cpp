// Block bodies and where the entities of a file end up: model space, the
// paper space of a layout, or a block definition.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dxf/read/place.hpp"
#include "../../io_test_util.hpp"

namespace zendral_io {
namespace {

using test::Groups;
using test::join;
using test::read_groups;
using test::section;
using zendral_model::Drawing;
using zendral_model::Handle;

Groups line(const std::string& handle, const std::string& layer, Groups extra = {}) {
    Groups g = {{0, "LINE"}, {5, handle}, {8, layer}};
    g.insert(g.end(), extra.begin(), extra.end());
    return g;
}

Groups block(const std::string& name, const Groups& contents, Groups head = {}) {
    Groups g = {{0, "BLOCK"}, {2, name}};
    g.insert(g.end(), head.begin(), head.end());
    g.insert(g.end(), contents.begin(), contents.end());
    g.emplace_back(0, "ENDBLK");
    return g;
}

Groups block_records(const std::vector<std::pair<std::string, std::string>>& handle_names) {
    Groups g = {{0, "TABLE"}, {2, "BLOCK_RECORD"}};
    for (const auto& [h, n] : handle_names) {
        g.insert(g.end(), {{0, "BLOCK_RECORD"}, {5, h}, {2, n}});
    }
    g.emplace_back(0, "ENDTAB");
    return section("TABLES", g);
}

std::vector<std::uint64_t> handles(const zendral_model::EntityStore& s) {
    std::vector<std::uint64_t> out;
    for (const auto& e : s) out.push_back(e->handle.value);
    return out;
}

TEST(DxfPlace, WithoutLayoutObjectsOneFallbackLayoutTakesPaperSpace) {
    const Drawing d =
        read_groups(section("ENTITIES", join({line("A1", "Walls"), line("A2", "Sheet", {{67, "1"}}),
                                              line("A3", "0", {{67, "0"}})})));
    ASSERT_EQ(d.layouts.size(), 1u);
    EXPECT_EQ(d.layouts[0].name, "Layout1");
    EXPECT_EQ(d.layouts[0].tabOrder, 1u);
    EXPECT_EQ(d.layouts[0].page, zendral_model::PageSetup{});
    EXPECT_EQ(handles(d.model), (std::vector<std::uint64_t>{0xA1, 0xA3}));
    EXPECT_EQ(handles(d.layouts[0].entities), (std::vector<std::uint64_t>{0xA2}));
    // Every ENTITIES entity has its layer, paper space included.
    EXPECT_NE(d.layer("Walls"), nullptr);
    EXPECT_NE(d.layer("Sheet"), nullptr);
    EXPECT_TRUE(d.dropped_records.empty());
}

TEST(DxfPlace, SpaceBlocksAndBlockDefinitions) {
    const Drawing d = read_groups(
        section("BLOCKS", join({block("*Model_Space", line("B1", "FromBlock")),
                                block("*Paper_Space", line("B2", "PaperOnly")),
                                block("*Paper_Space7", line("B3", "PaperOnly")),
                                block("*Model_Space0", line("B4", "InBlock")),
                                block("Door", join({line("B5", "InBlock"), line("B6", "InBlock")}),
                                      {{4, "A door"}, {10, "1"}, {20, "2"}, {30, "3"}})})));
    EXPECT_EQ(handles(d.model), (std::vector<std::uint64_t>{0xB1}));
    EXPECT_NE(d.layer("FromBlock"), nullptr);
    // Layers named only by paper space blocks and definitions are not added.
    EXPECT_EQ(d.layer("PaperOnly"), nullptr);
    EXPECT_EQ(d.layer("InBlock"), nullptr);
    // A numbered paper-space block no layout names falls to the default layout.
    ASSERT_EQ(d.layouts.size(), 1u);
    EXPECT_EQ(handles(d.layouts[0].entities), (std::vector<std::uint64_t>{0xB2, 0xB3}));

    ASSERT_EQ(d.blocks.size(), 2u);
    const auto& anon = *d.blocks.at("*Model_Space0");
    EXPECT_TRUE(anon.anonymous);
    EXPECT_EQ(handles(anon.entities), (std::vector<std::uint64_t>{0xB4}));
    const auto& door = *d.blocks.at("Door");
    EXPECT_FALSE(door.anonymous);
    EXPECT_EQ(door.description, "A door");
    EXPECT_EQ(door.base, (zendral_geom::Vec3{1, 2, 3}));
    EXPECT_EQ(handles(door.entities), (std::vector<std::uint64_t>{0xB5, 0xB6}));
    EXPECT_FALSE(door.path);
}

TEST(DxfPlace, BlockPropsFromTheBlockRecordTable) {
    Groups table = {{0, "TABLE"}, {2, "BLOCK_RECORD"}, {0, "BLOCK_RECORD"}, {5, "1F"},
                    {2, "Door"},  {70, "4"},           {280, "0"},          {0, "ENDTAB"}};
    const Drawing d = read_groups(
        join({section("TABLES", table), section("BLOCKS", block("DOOR", line("C1", "0")))}));
    const auto& door = *d.blocks.at("DOOR");
    EXPECT_EQ(door.units, 4);
    EXPECT_FALSE(door.explodable);
}

// A save writes back every arrowhead block the file defined, whether
// anything uses it or not.
TEST(DxfPlace, UnreferencedArrowheadBlocksAreKeptAsRead) {
    const Drawing d = read_groups(
        section("BLOCKS", join({block("_Dot", line("D1", "0")), block("_DOTSMALL", line("D2", "0")),
                                block("_Dotted", line("D3", "0"))})));
    ASSERT_EQ(d.blocks.size(), 3u);
    for (const auto& [name, handle] :
         {std::pair{"_Dot", 0xD1u}, std::pair{"_DOTSMALL", 0xD2u}, std::pair{"_Dotted", 0xD3u}}) {
        ASSERT_TRUE(d.blocks.contains(name)) << name;
        EXPECT_EQ(handles(d.blocks.at(name)->entities), (std::vector<std::uint64_t>{handle}))
            << name;
    }
}

TEST(DxfPlace, ExternalReferencesKeepTheirPathAndNoEntities) {
    const Drawing d = read_groups(
        section("BLOCKS", join({block("Site", line("E1", "0"), {{70, "4"}, {1, "site.dwg"}}),
                                block("Over", line("E2", "0"), {{70, "12"}, {1, "over.dwg"}}),
                                block("Plain", line("E3", "0"), {{70, "2"}, {1, "ignored"}})})));
    const auto& site = *d.blocks.at("Site");
    EXPECT_EQ(site.path, "site.dwg");
    EXPECT_FALSE(site.overlay);
    EXPECT_TRUE(site.entities.empty());
    EXPECT_TRUE(d.blocks.at("Over")->overlay);
    EXPECT_EQ(d.blocks.at("Over")->path, "over.dwg");
    EXPECT_FALSE(d.blocks.at("Plain")->path);
    EXPECT_EQ(d.blocks.at("Plain")->entities.size(), 1u);
}

TEST(DxfPlace, LaterDefinitionOfANameWins) {
    const Drawing d = read_groups(
        section("BLOCKS", join({block("Door", line("F1", "0")), block("Door", line("F2", "0")),
                                block("DOOR", line("F3", "0"))})));
    ASSERT_EQ(d.blocks.size(), 2u);
    EXPECT_EQ(handles(d.blocks.at("Door")->entities), (std::vector<std::uint64_t>{0xF2}));
    EXPECT_EQ(handles(d.blocks.at("DOOR")->entities), (std::vector<std::uint64_t>{0xF3}));
}

TEST(DxfPlace, RecordsBetweenBlocksAndUnreadRecordsAreCounted) {
    const Drawing d = read_groups(
        section("BLOCKS", join({{{0, "LINE"}, {0, "ENDBLK"}, {0, "CIRCLE"}},
                                block("B", join({line("1A", "0"), {{0, "VERTEX"}}}))})));
    const std::map<std::string, std::uint64_t> want{{"BLOCKS", 3}};
    EXPECT_EQ(d.dropped_records, want);
    EXPECT_EQ(d.blocks.at("B")->entities.size(), 1u);
}

TEST(DxfPlace, OwnerBlockRecordDecidesPaperSpace) {
    const Drawing d = read_groups(join({
        block_records({{"1E", "*Model_Space"}, {"1F", "*Paper_Space"}, {"20", "Door"}}),
        section("ENTITIES",
                join({line("A1", "0", {{330, "1f"}}), line("A2", "0", {{330, "20"}}),
                      line("A3", "0", {{330, "99"}}), line("A4", "0", {{330, "99"}, {67, "1"}})})),
    }));
    // An owner that is a definition, or no known owner, leaves model space.
    EXPECT_EQ(handles(d.model), (std::vector<std::uint64_t>{0xA2, 0xA3}));
    EXPECT_EQ(handles(d.layouts.at(0).entities), (std::vector<std::uint64_t>{0xA1, 0xA4}));
}

TEST(DxfPlace, LayoutsFromLayoutRecords) {
    using dxf_read::LayoutRecord;
    Drawing d = Drawing::bare();
    d.layouts.clear();
    dxf_read::Rx rx;
    rx.block_names = {{"1F", "*Paper_Space"}, {"30", "*Paper_Space0"}};
    zendral_model::PageSetup a4;
    a4.paper = "ISO A4";
    const std::vector<LayoutRecord> recs = {
        {"Third", 3, "30", {}}, {"First", 1, "1F", a4}, {"Model", 0, "1E", {}},
        {"Second", 2, "", {}},  {"Also1", 1, "", {}},
    };
    std::vector<dxf_read::BlockBody> bodies(2);
    bodies[0].name = "*PAPER_SPACE0";
    bodies[0].entities.push_back({std::nullopt, false, {Handle{0x40}, {}, {}}});
    bodies[1].name = "*Paper_Space";
    bodies[1].entities.push_back({std::nullopt, false, {Handle{0x41}, {}, {}}});
    std::vector<dxf_read::PendingEntity> ents;
    ents.push_back({"30", false, {Handle{0x42}, {}, {}}});
    ents.push_back({std::nullopt, true, {Handle{0x43}, {}, {}}});

    dxf_read::place(recs, std::move(bodies), std::move(ents), {}, d, rx);
    std::vector<std::string> names;
    for (const auto& l : d.layouts) names.push_back(l.name);
    EXPECT_EQ(names, (std::vector<std::string>{"First", "Also1", "Second", "Third"}));
    EXPECT_EQ(d.layouts[0].page.paper, "ISO A4");
    // The numbered paper block goes where its layout names it; the default
    // layout is the first one.
    EXPECT_EQ(handles(d.layouts[3].entities), (std::vector<std::uint64_t>{0x40, 0x42}));
    EXPECT_EQ(handles(d.layouts[0].entities), (std::vector<std::uint64_t>{0x41, 0x43}));
    EXPECT_TRUE(d.model.empty());
}

// A paper block that two layout records name goes to the one later in tab
// order, and there to the first layout of that record's name, a layout the
// drawing already had included.
TEST(DxfPlace, PaperBlockOfTwoRecordsGoesToTheFirstLayoutOfTheLaterName) {
    using dxf_read::LayoutRecord;
    Drawing d = Drawing::bare();
    d.layouts.clear();
    d.layouts.push_back(zendral_model::Layout::make("Kept", 1));
    dxf_read::Rx rx;
    rx.block_names = {{"1F", "*Paper_Space"}, {"30", "*paper_space7"}};
    const std::vector<LayoutRecord> recs = {
        {"Kept", 9, "30", {}}, {"Late", 5, "30", {}}, {"Late", 4, "", {}}, {"Early", 2, "30", {}},
        {"Plain", 3, "1F", {}},
    };
    std::vector<dxf_read::BlockBody> bodies(2);
    bodies[0].name = "*PAPER_SPACE7";
    bodies[0].entities.push_back({std::nullopt, false, {Handle{0x40}, {}, {}}});
    bodies[1].name = "*PAPER_SPACE";
    bodies[1].entities.push_back({std::nullopt, false, {Handle{0x41}, {}, {}}});
    std::vector<dxf_read::PendingEntity> ents;
    ents.push_back({"30", false, {Handle{0x42}, {}, {}}});

    dxf_read::place(recs, std::move(bodies), std::move(ents), {}, d, rx);
    std::vector<std::string> names;
    for (const auto& l : d.layouts) names.push_back(l.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Kept", "Early", "Plain", "Late", "Late", "Kept"}));
    // "Kept" at tab 9 is the last record naming block 30: its block and the
    // entity it owns go to the layout the drawing had, not the one read.
    EXPECT_EQ(handles(d.layouts[0].entities), (std::vector<std::uint64_t>{0x40, 0x42}));
    EXPECT_EQ(handles(d.layouts[2].entities), (std::vector<std::uint64_t>{0x41}));
    for (const std::size_t i : {1u, 3u, 4u, 5u}) EXPECT_TRUE(d.layouts[i].entities.empty()) << i;
}

TEST(DxfPlace, PaperSpaceOfManyLayoutsFindsItsLayoutByName) {
    // 2,000 layouts, each with a paper block of its own holding one entity
    // and owning one entity of ENTITIES; two more layouts named like the
    // first take nothing of their own blocks, which go to the first layout
    // of that name; a paper block no layout names goes to the first layout.
    using dxf_read::LayoutRecord;
    constexpr int kLayouts = 2000;
    Drawing d = Drawing::bare();
    d.layouts.clear();
    dxf_read::Rx rx;
    std::vector<LayoutRecord> recs;
    std::vector<dxf_read::BlockBody> bodies;
    std::vector<dxf_read::PendingEntity> ents;
    std::uint64_t next = 0x1000;
    for (int i = 0; i < kLayouts + 2; ++i) {
        const std::string record = Handle{0x100 + static_cast<std::uint64_t>(i)}.hex();
        const std::string block = "*Paper_Space" + std::to_string(i);
        const std::string name = i < kLayouts ? "Sheet " + std::to_string(i) : "Sheet 0";
        rx.block_names.add(record, block);
        recs.push_back({name, static_cast<std::uint32_t>(i + 1), record, {}});
        dxf_read::BlockBody body;
        body.name = block;
        body.entities.push_back({std::nullopt, false, {Handle{next++}, {}, {}}});
        bodies.push_back(std::move(body));
        ents.push_back({record, false, {Handle{next++}, {}, {}}});
    }
    rx.block_names.seal();
    dxf_read::BlockBody unnamed;
    unnamed.name = "*Paper_Space99999";
    unnamed.entities.push_back({std::nullopt, false, {Handle{next++}, {}, {}}});
    bodies.push_back(std::move(unnamed));

    dxf_read::place(recs, std::move(bodies), std::move(ents), {}, d, rx);
    ASSERT_EQ(d.layouts.size(), std::size_t{kLayouts + 2});
    for (int i = 1; i < kLayouts; ++i) {
        const std::uint64_t own = 0x1000 + 2 * static_cast<std::uint64_t>(i);
        ASSERT_EQ(handles(d.layouts[static_cast<std::size_t>(i)].entities),
                  (std::vector<std::uint64_t>{own, own + 1}))
            << d.layouts[static_cast<std::size_t>(i)].name;
    }
    const std::uint64_t twin = 0x1000 + 2 * std::uint64_t{kLayouts};
    const std::uint64_t stray = twin + 4;
    // Blocks first in file order, then the entities of ENTITIES.
    EXPECT_EQ(
        handles(d.layouts[0].entities),
        (std::vector<std::uint64_t>{0x1000, twin, twin + 2, stray, 0x1001, twin + 1, twin + 3}));
    EXPECT_TRUE(d.layouts[kLayouts].entities.empty());
    EXPECT_TRUE(d.layouts[kLayouts + 1].entities.empty());
    EXPECT_TRUE(d.model.empty());
}

// Paper blocks find their layouts in whatever order the blocks come: as the
// records list them, backwards, or mixed with blocks that no layout names. Two
// records ("*Paper_Space2" and "*PAPER_SPACE2") spell one block name: its
// block goes to the layout of the later one in tab order.
TEST(DxfPlace, PaperBlocksInAnyOrderFindTheirLayouts) {
    using dxf_read::LayoutRecord;
    const std::vector<std::pair<std::string, std::string>> records = {
        {"20", "*Paper_Space"}, {"21", "*Paper_Space1"}, {"22", "*Paper_Space2"},
        {"23", "*Paper_Space3"}, {"24", "*PAPER_SPACE2"}};
    // (name of the block, handle of its one entity)
    const std::vector<std::pair<std::string, std::uint64_t>> blocks = {
        {"*Paper_Space", 0x40}, {"*Paper_Space1", 0x41}, {"*Paper_Space2", 0x42},
        {"*Paper_Space3", 0x43}, {"*Paper_Space9", 0x44}};
    const std::vector<std::vector<std::size_t>> orders = {
        {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {2, 4, 0, 3, 1}, {1, 1, 3, 0, 2}};
    for (const auto& order : orders) {
        SCOPED_TRACE(::testing::PrintToString(order));
        Drawing d = Drawing::bare();
        d.layouts.clear();
        dxf_read::Rx rx;
        for (const auto& [h, n] : records) rx.block_names.add(h, n);
        rx.block_names.seal();
        const std::vector<LayoutRecord> recs = {{"A", 1, "20", {}}, {"B", 2, "21", {}},
                                                {"C", 3, "22", {}}, {"D", 4, "23", {}},
                                                {"E", 5, "24", {}}};
        std::vector<dxf_read::BlockBody> bodies;
        for (const std::size_t i : order) {
            dxf_read::BlockBody body;
            body.name = blocks[i].first;
            body.entities.push_back(
                {std::nullopt, false, {Handle{blocks[i].second + 0x10 * bodies.size()}, {}, {}}});
            bodies.push_back(std::move(body));
        }
        dxf_read::place(recs, std::move(bodies), {}, {}, d, rx);
        ASSERT_EQ(d.layouts.size(), 5u);
        // Each layout's entities, by the block each came from (its handle
        // less the block's place in the file).
        std::map<std::string, std::vector<std::uint64_t>> got;
        for (const auto& l : d.layouts)
            for (const auto& e : l.entities) got[l.name].push_back(e->handle.value & 0xF);
        std::map<std::string, std::vector<std::uint64_t>> want;
        for (const std::size_t i : order) {
            const std::uint64_t block = blocks[i].second & 0xF;
            const std::string layout = block == 0   ? "A"
                                       : block == 1 ? "B"
                                       : block == 2 ? "E"
                                       : block == 3 ? "D"
                                                    : "A"; // no layout names it
            want[layout].push_back(block);
        }
        EXPECT_EQ(got, want);
        EXPECT_TRUE(d.layouts[2].entities.empty());
    }
}

Groups layout_object(const std::string& name, const std::string& tab, const std::string& block,
                     Groups plot = {}) {
    Groups g = {{0, "LAYOUT"}, {100, "AcDbPlotSettings"}};
    g.insert(g.end(), plot.begin(), plot.end());
    g.insert(g.end(), {{100, "AcDbLayout"}, {1, name}, {71, tab}});
    if (!block.empty()) g.emplace_back(330, block);
    return g;
}

std::vector<std::string> layout_names(const Drawing& d) {
    std::vector<std::string> out;
    for (const auto& l : d.layouts) out.push_back(l.name);
    return out;
}

// A whole file: LAYOUT objects give the layouts in tab order, and the paper
// space of each numbered block and of each owned entity lands in the layout
// that names its block record.
TEST(DxfPlace, LayoutObjectsOfAFile) {
    const Drawing d = read_groups(join({
        block_records({{"1F", "*Model_Space"},
                       {"58", "*Paper_Space"},
                       {"5D", "*Paper_Space0"},
                       {"60", "*Paper_Space1"}}),
        section("BLOCKS", join({block("*Paper_Space", line("B1", "0")),
                                block("*Paper_Space0", line("B2", "0")),
                                block("*Paper_Space1", line("B3", "0")),
                                block("*Paper_Space2", line("B4", "0"))})),
        section("ENTITIES", join({line("E1", "0", {{330, "5d"}}), line("E2", "0", {{67, "1"}}),
                                  line("E3", "0", {{330, "1F"}})})),
        section("OBJECTS",
                join({layout_object("Third", "3", "60"), layout_object("First", "1", "58"),
                      layout_object("MODEL", "0", "1F"), layout_object("Second", "2", "5D"),
                      layout_object("Also first", "1", "",
                                    {{4, "ISO_A4"}, {44, "210"}, {45, "297"}})})),
    }));
    EXPECT_EQ(layout_names(d),
              (std::vector<std::string>{"First", "Also first", "Second", "Third"}));
    EXPECT_EQ(d.layouts[2].tabOrder, 2u);
    EXPECT_EQ(d.layouts[1].page.paper, "ISO A4");
    EXPECT_EQ(d.layouts[1].page.widthMm, 210.0);
    EXPECT_FALSE(d.layouts[1].page.landscape);
    EXPECT_EQ(d.layouts[0].page, zendral_model::PageSetup{});
    // A paper block that no layout names, and an entity flagged paper space
    // without an owner, go to the first layout.
    EXPECT_EQ(handles(d.layouts[0].entities), (std::vector<std::uint64_t>{0xB1, 0xB4, 0xE2}));
    EXPECT_EQ(handles(d.layouts[1].entities), (std::vector<std::uint64_t>{}));
    EXPECT_EQ(handles(d.layouts[2].entities), (std::vector<std::uint64_t>{0xB2, 0xE1}));
    EXPECT_EQ(handles(d.layouts[3].entities), (std::vector<std::uint64_t>{0xB3}));
    EXPECT_EQ(handles(d.model), (std::vector<std::uint64_t>{0xE3}));
    EXPECT_TRUE(d.dropped_records.empty());
}

// SORTENTSTABLE objects reorder the store of their owner: model space, a
// layout or a block definition. Unlisted entities sort by their own handle,
// and equal keys keep their order.
TEST(DxfPlace, DrawOrderFromSortTables) {
    auto sort_table = [](const std::string& owner, const Groups& pairs) {
        Groups g = {{0, "SORTENTSTABLE"}, {100, "AcDbSortentsTable"}, {330, owner}};
        g.insert(g.end(), pairs.begin(), pairs.end());
        return g;
    };
    const Groups file = join({
        block_records({{"1F", "*Model_Space"}, {"58", "*Paper_Space"}, {"70", "Door"}}),
        section("BLOCKS", block("Door", join({line("D1", "0"), line("D2", "0")}))),
        section("ENTITIES",
                join({line("20", "0"), line("21", "0"), line("23", "0"), line("22", "0"),
                      line("30", "0", {{67, "1"}}), line("31", "0", {{67, "1"}})})),
    });
    const Drawing unsorted = read_groups(file);
    EXPECT_EQ(handles(unsorted.model), (std::vector<std::uint64_t>{0x20, 0x21, 0x23, 0x22}));

    const Drawing d = read_groups(join({
        file,
        section(
            "OBJECTS",
            join({sort_table(
                      "1f", {{331, "21"}, {5, "1"}, {331, "20"}, {5, "2"}, {331, "23"}, {5, "22"}}),
                  sort_table("70", {{331, "D2"}, {5, "1"}}),
                  sort_table("58", {{331, "31"}, {5, "1"}}),
                  // No block record has this handle.
                  sort_table("99", {{331, "22"}, {5, "0"}})})),
    }));
    EXPECT_EQ(handles(d.model), (std::vector<std::uint64_t>{0x21, 0x20, 0x23, 0x22}));
    EXPECT_EQ(handles(d.blocks.at("Door")->entities), (std::vector<std::uint64_t>{0xD2, 0xD1}));
    EXPECT_EQ(handles(d.layouts.at(0).entities), (std::vector<std::uint64_t>{0x31, 0x30}));
    // The handle index follows the new order.
    ASSERT_NE(d.model.get(Handle{0x23}), nullptr);
    EXPECT_EQ(d.model.get(Handle{0x23})->get()->handle, Handle{0x23});
}

TEST(DxfPlace, LayerZeroGoesFirstWhenMissing) {
    Drawing d = Drawing::bare();
    d.layers = {zendral_model::Layer::make("Walls"), zendral_model::Layer::make("Doors")};
    dxf_read::ensure_layer_zero(d);
    ASSERT_EQ(d.layers.size(), 3u);
    EXPECT_EQ(d.layers[0], zendral_model::Layer{});
    EXPECT_EQ(d.layers[1].name, "Walls");

    d.layers = {zendral_model::Layer::make("Walls"), zendral_model::Layer::make("0")};
    d.layers[1].on = false;
    dxf_read::ensure_layer_zero(d);
    ASSERT_EQ(d.layers.size(), 2u);
    EXPECT_FALSE(d.layers[1].on);
}

// Handles stay unique in the drawing: a record that repeats the handle of an
// earlier one, in another section or a block, gets a new handle and both
// entities are kept.
TEST(DxfPlace, RepeatedHandlesAcrossSectionsAreRenewed) {
    const Drawing d = read_groups(join({
        section("BLOCKS", block("Door", line("AB", "0"))),
        section("ENTITIES", join({line("AA", "First"), line("AB", "0")})),
        section("ENTITIES", line("AA", "Second")),
    }));
    ASSERT_EQ(d.model.size(), 3u);
    const auto got = handles(d.model);
    EXPECT_EQ(got[0], 0xAAu);
    const std::set<std::uint64_t> distinct(got.begin(), got.end());
    EXPECT_EQ(distinct.size(), 3u);
    EXPECT_FALSE(distinct.contains(0xAB)); // the block's entity has it
    EXPECT_EQ(handles(d.blocks.at("Door")->entities), (std::vector<std::uint64_t>{0xAB}));
    // Both records kept, in file order.
    std::vector<std::string> layers;
    for (const auto& e : d.model) layers.push_back(e->common.layer);
    EXPECT_EQ(layers, (std::vector<std::string>{"First", "0", "Second"}));
    EXPECT_GT(d.next_handle, *std::max_element(got.begin(), got.end()));
}

TEST(DxfPlace, BrokenSectionsNeverFail) {
    const std::vector<Groups> cases = {
        section("BLOCKS", {{0, "BLOCK"}, {2, "Open"}, {0, "LINE"}}), // no ENDBLK
        section("BLOCKS", {{0, "ENDBLK"}, {0, "ENDBLK"}}),
        section("BLOCKS", {{0, "BLOCK"}}),                     // no name
        section("ENTITIES", {{0, "POLYLINE"}, {0, "VERTEX"}}), // no SEQEND
        section("ENTITIES", {{0, "INSERT"}, {66, "1"}, {0, "ATTRIB"}}),
        section("ENTITIES", {{0, "POLYLINE"},
                             {70, "16"},
                             {71, "-5"},
                             {72, "99999999999"},
                             {0, "VERTEX"},
                             {0, "SEQEND"}}),
        section("ENTITIES", {{0, "POLYLINE"},
                             {70, "64"},
                             {0, "VERTEX"},
                             {70, "128"},
                             {71, "-9223372036854775808"},
                             {72, "1"},
                             {73, "1"}}),
        section("ENTITIES", {{0, "LINE"}, {5, "FFFFFFFFFFFFFFFF"}, {0, "LINE"}, {0, "LINE"}}),
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        const Drawing d = read_groups(cases[k]);
        EXPECT_FALSE(d.layouts.empty());
    }
    // A block without ENDBLK takes the rest of the section; one without a
    // name is a block of empty name.
    EXPECT_EQ(read_groups(cases[0]).blocks.at("Open")->entities.size(), 1u);
    EXPECT_TRUE(read_groups(cases[2]).blocks.contains(""));
    // At the top of the handle range the counter stays put: the lines that
    // find no free handle are dropped and counted rather than replacing the
    // first.
    const Drawing top = read_groups(cases.back());
    ASSERT_EQ(top.model.size(), 1u);
    EXPECT_EQ(top.model.begin()->get()->handle.value, UINT64_MAX);
    EXPECT_EQ(top.dropped_records.at("ENTITIES"), 2u);
}

// A small file end to end: a polyline with its vertices inside a block, a
// block reference with its attributes and a 3D polyline in model space,
// paper space from its block and from an entity's owner, a record between
// blocks and a stray vertex.
TEST(DxfPlace, SmallFileWithBlocksAndSpaces) {
    const std::string bytes = test::fixture_bytes("blocks_and_spaces.dxf");
    ASSERT_FALSE(bytes.empty());
    auto r = dxf_read::read(bytes);
    ASSERT_TRUE(r);
    const Drawing& d = *r;

    EXPECT_EQ(handles(d.model), (std::vector<std::uint64_t>{0x40, 0x44}));
    const auto* p3 = d.model.get(Handle{0x44})->get()->kind.get<zendral_model::Polyline3d>();
    ASSERT_NE(p3, nullptr);
    EXPECT_EQ(p3->points, (std::vector<zendral_geom::Vec3>{{0, 0, 0}, {10, 0, 3}}));
    EXPECT_FALSE(p3->closed);

    ASSERT_EQ(d.layouts.size(), 1u);
    EXPECT_EQ(handles(d.layouts[0].entities), (std::vector<std::uint64_t>{0x30, 0x48}));

    ASSERT_EQ(d.blocks.size(), 1u);
    const auto& door = *d.blocks.at("Door");
    EXPECT_EQ(door.description, "Single door");
    EXPECT_EQ(door.base, (zendral_geom::Vec3{0.5, 0, 0}));
    EXPECT_EQ(handles(door.entities), (std::vector<std::uint64_t>{0x31}));
    const auto* lw = door.entities.get(Handle{0x31})->get()->kind.get<zendral_model::LwPolyline>();
    ASSERT_NE(lw, nullptr);
    EXPECT_EQ(lw->vertices.size(), 3u);
    EXPECT_TRUE(lw->closed);
    EXPECT_EQ(lw->vertices[2].bulge, 0.5);

    // The attributes and end markers belong to their heads: only the point
    // between blocks and the stray vertex are counted.
    const std::map<std::string, std::uint64_t> want{{"BLOCKS", 1}, {"ENTITIES", 1}};
    EXPECT_EQ(d.dropped_records, want);
    for (const char* layer : {"Doors", "Walls", "Title"})
        EXPECT_NE(d.layer(layer), nullptr) << layer;
    for (const char* layer : {"Frame", "Panel", "Notes"})
        EXPECT_EQ(d.layer(layer), nullptr) << layer;
    EXPECT_GT(d.next_handle, 0x49u);
}

// ASCII numbers carry 16 significant digits, binary ones all 17.
void expect_near_pages(const zendral_model::PageSetup& a, const zendral_model::PageSetup& b) {
    auto near = [](double x, double y) { return std::abs(x - y) <= 1e-12 * std::abs(y); };
    zendral_model::PageSetup a_as_b = a;
    if (near(a.widthMm, b.widthMm)) a_as_b.widthMm = b.widthMm;
    if (near(a.heightMm, b.heightMm)) a_as_b.heightMm = b.heightMm;
    if (near(a.scale, b.scale)) a_as_b.scale = b.scale;
    for (std::size_t i = 0; i < 4; ++i) {
        if (near(a.marginsMm[i], b.marginsMm[i])) a_as_b.marginsMm[i] = b.marginsMm[i];
    }
    EXPECT_EQ(a_as_b, b);
}

// The draw order of a store by the handles the file gives. The two copies
// of a sample were saved apart and have different handle seeds, so the
// entities that the reader makes itself (the faces of a polygon mesh), whose
// handles come from the counter at or past that seed, stand as 0.
std::vector<std::uint64_t> file_order(const Drawing& d, const zendral_model::EntityStore& s) {
    const auto seed = Handle::parse_hex(d.header.str("HANDSEED", ""));
    std::vector<std::uint64_t> out;
    for (const auto& e : s) out.push_back(seed && e->handle >= *seed ? 0 : e->handle.value);
    return out;
}

// The sample drawings: ASCII and binary copies place alike, and every space
// and block holds entities.
TEST(DxfPlaceCorpus, SamplesPlaceTheirEntities) {
    const std::filesystem::path dir = test::corpus_dir();
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no sample corpus at " << dir;
    auto load = [&](const std::string& name) { return test::read_file(dir / name); };
    int pairs = 0;
    // The same drawing saved in every release: the counts per space agree.
    std::optional<std::size_t> model_count;
    for (const char* release : {"AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"}) {
        SCOPED_TRACE(release);
        const std::string stem = std::string("sample_") + release;
        auto ascii = load(stem + "_ascii.dxf");
        auto binary = load(stem + "_binary.dxf");
        if (!ascii || !binary) continue;
        ++pairs;
        // About 160 model-space entities, some in paper space, many blocks.
        EXPECT_GE(ascii->model.size(), 150u);
        EXPECT_EQ(ascii->model.size(), binary->model.size());
        if (!model_count) model_count = ascii->model.size();
        EXPECT_EQ(ascii->model.size(), *model_count);
        // Three layouts from the LAYOUT objects, "Model" left out; both
        // copies give the same layouts and draw order.
        EXPECT_EQ(layout_names(*ascii),
                  (std::vector<std::string>{"Layout1", "Layout2", "MyLayout"}));
        EXPECT_EQ(layout_names(*ascii), layout_names(*binary));
        EXPECT_EQ(file_order(*ascii, ascii->model), file_order(*binary, binary->model));
        ASSERT_EQ(ascii->layouts.size(), binary->layouts.size());
        std::size_t paper = 0;
        for (std::size_t k = 0; k < ascii->layouts.size(); ++k) {
            const auto& a = ascii->layouts[k];
            const auto& b = binary->layouts[k];
            EXPECT_EQ(a.tabOrder, b.tabOrder);
            EXPECT_EQ(file_order(*ascii, a.entities), file_order(*binary, b.entities));
            expect_near_pages(a.page, b.page);
            paper += a.entities.size();
        }
        EXPECT_GT(paper, 0u);
        EXPECT_GT(ascii->blocks.size(), 5u);
        ASSERT_EQ(ascii->blocks.size(), binary->blocks.size());
        for (auto a = ascii->blocks.begin(), b = binary->blocks.begin(); a != ascii->blocks.end();
             ++a, ++b) {
            EXPECT_EQ(a->first, b->first);
            EXPECT_EQ(a->second->entities.size(), b->second->entities.size()) << a->first;
        }
        for (const auto* d : {&*ascii, &*binary}) {
            EXPECT_FALSE(d->dropped_records.contains("ENTITIES"));
            EXPECT_FALSE(d->dropped_records.contains("BLOCKS"));
        }
        // Handles unique across model and paper space.
        std::set<std::uint64_t> seen;
        std::size_t total = 0;
        for (const auto& e : ascii->model) seen.insert(e->handle.value), ++total;
        for (const auto& l : ascii->layouts)
            for (const auto& e : l.entities) seen.insert(e->handle.value), ++total;
        EXPECT_EQ(seen.size(), total);
        EXPECT_GT(ascii->next_handle, *seen.rbegin());
    }
    if (pairs == 0) GTEST_SKIP() << "no ASCII and binary sample pairs in " << dir;
    // Release 12 has no LAYOUT objects: its paper space gets the one
    // fallback layout.
    for (const char* copy : {"sample_AC1009_ascii.dxf", "sample_AC1009_binary.dxf"}) {
        if (auto r12 = load(copy)) {
            EXPECT_EQ(layout_names(*r12), (std::vector<std::string>{"Layout1"})) << copy;
        }
    }
}

} // namespace
} // namespace zendral_io
