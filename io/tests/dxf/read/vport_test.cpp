/*
 * Checks how VPORT records become named arrangements of tiles, and how the current arrangement
 * also sets the snap and grid values of the header. The vport helper writes a record that is
 * accepted as it stands, and each test adds groups or changes the corners to reach one rule. Most
 * tests read a whole TABLES section; the one on limits hands single records to
 * dxf_read::vport_record on a bare Drawing.
 */
#include <gtest/gtest.h>

#include <string>

#include "../../io_test_util.hpp"
#include "zendral_io/dxf_read.hpp"

namespace zendral_io {
namespace {

using test::Groups;
using test::join;
using test::read_groups;
using test::section;
using zendral_model::Drawing;
using zendral_model::HVal;
using zendral_model::VportTile;

// A VPORT record with the corners, view centre (1, 2) and view height 10.
Groups vport(const std::string& name, double x0, double y0, double x1, double y1,
             const Groups& more = {}) {
    Groups g{{0, "VPORT"},
             {2, name},
             {10, std::to_string(x0)},
             {20, std::to_string(y0)},
             {11, std::to_string(x1)},
             {21, std::to_string(y1)},
             {12, "1"},
             {22, "2"},
             {40, "10"}};
    // The extra groups go to the end. They can add codes that the record lacks but cannot override
    // one written above, since the first group of a code counts.
    g.insert(g.end(), more.begin(), more.end());
    return g;
}

Drawing read_vports(const Groups& body) {
    return read_groups(section("TABLES", body));
}

// Records whose names differ only in case form one arrangement. It keeps the spelling of the first
// record, and its tiles keep the order of the records.
TEST(DxfReadVports, FourTilesOfTheCurrentArrangement) {
    const Drawing d = read_vports(join({
        vport("*Active", 0, 0, 0.5, 0.5, {{41, "1.5"}}),
        vport("*ACTIVE", 0.5, 0, 1, 0.5),
        vport("*active", 0, 0.5, 0.5, 1),
        vport("*Active", 0.5, 0.5, 1, 1),
    }));
    ASSERT_EQ(d.vport_configs.size(), 1u);
    const auto& c = d.vport_configs[0];
    EXPECT_EQ(c.name, "*Active");
    ASSERT_EQ(c.tiles.size(), 4u);
    // Corners, view centre, view height and the aspect from group 41, in that order.
    EXPECT_EQ(c.tiles[0], (VportTile{{0, 0}, {0.5, 0.5}, {1, 2}, 10, 1.5}));
    EXPECT_EQ(c.tiles[1].lowerLeft, (zendral_geom::Vec2{0.5, 0}));
    EXPECT_EQ(c.tiles[3].upperRight, (zendral_geom::Vec2{1, 1}));
}

// Only the first record of the current arrangement sets the header: the 9s and the 60 of the
// second one leave no trace there. The name is matched without its blanks.
TEST(DxfReadVports, OneCurrentTileSetsSnapAndGridOnly) {
    const Drawing d = read_vports(join({
        vport(" *ACTIVE ", 0, 0, 1, 1,
              {{14, "0.5"}, {24, "0.25"}, {15, "0"}, {25, "0"}, {13, "3"}, {23, "4"}, {50, "30"}}),
        vport("*Active", 0, 0, 1, 1, {{14, "9"}, {24, "9"}, {50, "60"}}),
    }));
    // The second record is the second tile of the arrangement.
    ASSERT_EQ(d.vport_configs.size(), 1u);
    // The file gives two numbers for each spacing, and the header stores them as a point whose
    // third number is 0.
    EXPECT_EQ(*d.header.get("SNAPUNIT"), HVal(HVal::Point{{0.5, 0.25, 0}}));
    // A grid spacing of 0 by 0 is a valid setting and is taken over.
    EXPECT_EQ(*d.header.get("GRIDUNIT"), HVal(HVal::Point{{0, 0, 0}}));
    EXPECT_EQ(*d.header.get("SNAPBASE"), HVal(HVal::Point{{3, 4, 0}}));
    // The snap angle stays in degrees.
    EXPECT_EQ(*d.header.get("SNAPANG"), HVal(HVal::Real{30}));

    // One current tile alone is not stored as an arrangement, yet its settings still reach the
    // header.
    const Drawing single = read_vports(vport("*Active", 0, 0, 1, 1, {{14, "2"}, {24, "2"}}));
    EXPECT_TRUE(single.vport_configs.empty());
    EXPECT_EQ(*single.header.get("SNAPUNIT"), HVal(HVal::Point{{2, 2, 0}}));
}

// A pair counts only as a whole: 14 without 24 changes nothing, and neither does a grid spacing
// with one negative number.
TEST(DxfReadVports, SettingsThatDoNotQualifyKeepTheirValues) {
    const Drawing d =
        read_vports(vport("*Active", 0, 0, 1, 1, {{14, "0.5"}, {15, "-1"}, {25, "1"}}));
    // These are the values the header starts with, so equality means that the record left them
    // alone.
    const auto header = zendral_model::Header::imperial();
    EXPECT_EQ(*d.header.get("SNAPUNIT"), *header.get("SNAPUNIT"));
    EXPECT_EQ(*d.header.get("GRIDUNIT"), *header.get("GRIDUNIT"));
    // The settings are taken even when the tile is dropped.
    const Drawing dropped = read_vports(vport("*Active", 0, 0, 1, 1, {{40, "0"}, {50, "45"}}));
    EXPECT_EQ(*dropped.header.get("SNAPANG"), HVal(HVal::Real{45}));
}

TEST(DxfReadVports, RecordsOutsideTheLimitsAreDropped) {
    // Runs one record against an empty drawing and returns its tiles. An empty result means that
    // the record was dropped.
    auto tiles = [](const Groups& rec) {
        Drawing d = Drawing::bare();
        std::vector<zendral_dxf::Tag> tags;
        // Starts at 1 to leave out group 0, because vport_record takes the groups of a record
        // without its type.
        for (std::size_t i = 1; i < rec.size(); ++i) {
            tags.push_back({rec[i].first, zendral_dxf::Value::Str{rec[i].second}});
        }
        dxf_read::vport_record(d, tags);
        return d.vport_configs.empty() ? std::vector<VportTile>{} : d.vport_configs[0].tiles;
    };
    const auto clamped = tiles(vport("Left", -0.0000000005, 0, 1, 1));
    ASSERT_EQ(clamped.size(), 1u);
    EXPECT_EQ(clamped[0].lowerLeft.x, 0.0);
    // The right edge at 1.1 lies beyond the unit square, and the record is dropped rather than cut
    // to fit.
    EXPECT_TRUE(tiles(vport("Left", 0, 0, 1.1, 1)).empty());
    EXPECT_TRUE(tiles(vport("Left", 0.5, 0, 0.5000005, 1)).empty());
    // The first group of a code counts: a later height of 0 changes nothing.
    EXPECT_EQ(tiles(vport("Left", 0, 0, 1, 1, {{40, "0"}})).size(), 1u);
    // A name of blanks is empty once trimmed, and a tile needs a name to belong to an arrangement.
    EXPECT_TRUE(tiles(vport("  ", 0, 0, 1, 1)).empty());
    // A negative aspect does not drop the tile. It is stored as 0, the same value as for a missing
    // group.
    EXPECT_EQ(tiles(vport("Left", 0, 0, 1, 1, {{41, "-1"}})).at(0).aspect, 0.0);
    EXPECT_EQ(tiles(vport("Left", 0, 0, 1, 1)).at(0).aspect, 0.0);
}

TEST(DxfReadVports, ViewHeightOfZeroDropsTheRecord) {
    // Written out by hand because the vport helper always puts a height of 10 first, and a later 0
    // would have no effect.
    const Groups rec{{0, "VPORT"}, {2, "Left"}, {11, "1"}, {21, "1"}, {40, "0"}};
    EXPECT_TRUE(read_vports(rec).vport_configs.empty());
}

TEST(DxfReadVports, SixtyFourTilesAtMost) {
    Groups body;
    for (int i = 0; i < 65; ++i) {
        // The last tile starts at 0.64 and ends at 0.65, so all 65 lie inside the unit square and
        // only their number can cost one its place.
        const double x = i / 100.0;
        const Groups r = vport("Grid", x, 0, x + 0.01, 1);
        body.insert(body.end(), r.begin(), r.end());
    }
    const Drawing d = read_vports(body);
    ASSERT_EQ(d.vport_configs.size(), 1u);
    EXPECT_EQ(d.vport_configs[0].tiles.size(), 64u);
}

// Unlike a single current tile, a single tile under another name is stored, with the name trimmed.
TEST(DxfReadVports, OneTileOfAnotherNameIsKept) {
    const Drawing d = read_vports(vport(" Left ", 0, 0, 1, 1));
    ASSERT_EQ(d.vport_configs.size(), 1u);
    EXPECT_EQ(d.vport_configs[0].name, "Left");
    EXPECT_EQ(d.vport_configs[0].tiles.size(), 1u);
}

} // namespace
} // namespace zendral_io
