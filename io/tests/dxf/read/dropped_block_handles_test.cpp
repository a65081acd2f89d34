// The next-handle counter after reading a file whose BLOCKS section holds
// blocks the reader drops (table graphics): their entities leave the counter
// alone, while kept blocks (arrowheads too, used or not) raise it past their
// handles.
// Files the system saved carry their counter in ZENDRAL_HANDSEED; without it
// the reader scans every handle of the file instead.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../../io_test_util.hpp"

namespace zendral_io {
namespace {

using test::Groups;
using test::join;
using test::read_groups;
using test::section;
using zendral_model::Drawing;

Groups dropped_handles_line(const std::optional<std::string>& handle, const std::string& layer) {
    Groups g = {{0, "LINE"}};
    if (handle) g.emplace_back(5, *handle);
    g.insert(g.end(), {{8, layer}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}});
    return g;
}

Groups dropped_handles_block(const std::string& name, const Groups& contents) {
    Groups g = {{0, "BLOCK"}, {2, name}};
    g.insert(g.end(), contents.begin(), contents.end());
    g.emplace_back(0, "ENDBLK");
    return g;
}

// The OBJECTS section of a file the system saved with the drawing's counter 100.
Groups stored_seed_objects() {
    return section("OBJECTS", {{0, "DICTIONARY"},
                               {5, "C"},
                               {3, "ZENDRAL_HANDSEED"},
                               {350, "9A"},
                               {0, "XRECORD"},
                               {5, "9A"},
                               {1, "100"}});
}

// Every entity handle of model space, the layouts and the block definitions.
std::vector<std::uint64_t> every_handle(const Drawing& d) {
    std::vector<std::uint64_t> out;
    for (const auto& e : d.model) out.push_back(e->handle.value);
    for (const auto& l : d.layouts)
        for (const auto& e : l.entities) out.push_back(e->handle.value);
    for (const auto& [name, block] : d.blocks)
        for (const auto& e : block->entities) out.push_back(e->handle.value);
    return out;
}

TEST(DxfDroppedBlockHandles, OnlyKeptBlocksRaiseTheCounter) {
    const Groups table_t1 = {{0, "ACAD_TABLE"}, {5, "2B0"}, {8, "0"},
                             {2, "*T1"},        {91, "1"},  {92, "1"}};
    const Groups table_t2 = {{0, "ACAD_TABLE"}, {5, "2B0"}, {8, "0"},
                             {2, "*T2"},        {91, "1"},  {92, "1"}};
    const Groups insert_dot = {{0, "INSERT"}, {5, "2B0"}, {8, "0"}, {2, "_DOT"}};
    struct Case {
        const char* what;
        const char* block; // holds the lines 900 and 901
        Groups names_it;   // an ENTITIES record that may name the block
        bool stored_seed;
        std::uint64_t counter;
        bool defined;
    };
    const std::vector<Case> cases = {
        {"table graphics", "*T1", table_t1, true, 0x301, false},
        {"a block no table names", "*T1", table_t2, true, 0x902, true},
        {"an unused arrowhead", "_Dot", {}, true, 0x902, true},
        {"a used arrowhead, in other letter case", "_Dot", insert_dot, true, 0x902, true},
        // Without the stored counter the scan of the whole file counts every
        // handle, dropped blocks' ones too.
        {"table graphics in a file without a stored counter", "*T1", table_t1, false, 0x902, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Drawing d = read_groups(join({
            section("BLOCKS", join({dropped_handles_block("Door", dropped_handles_line("300", "0")),
                                    dropped_handles_block(
                                        c.block, join({dropped_handles_line("900", "0"),
                                                       dropped_handles_line("901", "0")}))})),
            section("ENTITIES", join({dropped_handles_line("2A0", "0"), c.names_it})),
            c.stored_seed ? stored_seed_objects() : Groups{},
        }));
        EXPECT_EQ(d.next_handle, c.counter);
        EXPECT_EQ(d.blocks.contains(c.block), c.defined);
        ASSERT_TRUE(d.blocks.contains("Door"));
        EXPECT_EQ(d.model.size(), c.names_it.empty() ? 1u : 2u);
    }
}

// An entity without a handle takes one that no entity of the file holds,
// dropped table graphics included, and the counter ends above it: a handle
// the drawing gives out later is new too.
TEST(DxfDroppedBlockHandles, EntitiesWithoutHandlesNeverCollide) {
    Drawing d = read_groups(join({
        section("BLOCKS",
                join({dropped_handles_block("*T1", join({dropped_handles_line("900", "0"),
                                                         dropped_handles_line("2A0", "0")})),
                      dropped_handles_block("Door", dropped_handles_line(std::nullopt, "Door"))})),
        section("ENTITIES", join({{{0, "ACAD_TABLE"}, {5, "2B0"}, {8, "0"}, {2, "*T1"},
                                   {91, "1"}, {92, "1"}},
                                  dropped_handles_line(std::nullopt, "Loose"),
                                  // Repeats a handle of the dropped graphics.
                                  dropped_handles_line("2A0", "Repeat")})),
        stored_seed_objects(),
    }));
    ASSERT_FALSE(d.blocks.contains("*T1"));
    ASSERT_EQ(d.model.size(), 3u);
    const std::vector<std::uint64_t> all = every_handle(d);
    ASSERT_EQ(all.size(), 4u);
    const std::set<std::uint64_t> distinct(all.begin(), all.end());
    EXPECT_EQ(distinct.size(), all.size());
    for (const std::uint64_t h : all) {
        EXPECT_NE(h, 0x900u);
        EXPECT_LT(h, d.next_handle);
    }
    const std::uint64_t before = d.next_handle;
    auto added = d.add(zendral_model::Space::model(), zendral_model::Common{},
                       zendral_model::EntityKind{zendral_model::Line{}});
    ASSERT_TRUE(added);
    EXPECT_EQ(added->value, before);
    EXPECT_FALSE(distinct.contains(added->value));
}

// The largest handle there is, inside dropped table graphics: the file
// opens, model space keeps its entities, and the counter is not left stuck at
// the top of the range, where every entity added later would find no handle.
TEST(DxfDroppedBlockHandles, TopOfTheRangeInDroppedGraphics) {
    const Drawing d = read_groups(join({
        section("BLOCKS",
                dropped_handles_block("*T1", dropped_handles_line("FFFFFFFFFFFFFFFF", "0"))),
        section("ENTITIES", join({{{0, "ACAD_TABLE"}, {5, "2B0"}, {8, "0"}, {2, "*T1"},
                                   {91, "1"}, {92, "1"}},
                                  dropped_handles_line("2A1", "Walls")})),
        stored_seed_objects(),
    }));
    EXPECT_EQ(every_handle(d), (std::vector<std::uint64_t>{0x2B0, 0x2A1}));
    EXPECT_EQ(d.next_handle, 0x2B1u);
}

} // namespace
} // namespace zendral_io
