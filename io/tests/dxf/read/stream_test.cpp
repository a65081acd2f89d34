// Reading sections record by record: the entity walk taken in batches gives
// exactly what one walk over the whole section gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "dxf/read/place.hpp"
#include "dxf/read/walker.hpp"
#include "../../io_test_util.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_dxf/tokenizer.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_read.hpp"

namespace {

using namespace zendral_io;
using test::Groups;
using zendral_model::Drawing;
using zendral_model::Entity;

std::vector<Entity> entities_of(const zendral_model::EntityStore& s) {
    std::vector<Entity> out;
    for (const auto& [id, slice] : s.chunk_slices()) {
        for (const auto& e : slice) out.push_back(*e);
    }
    return out;
}

// Records that belong together around every batch boundary: block references
// with 0 to 3 attributes, polylines with 0 to 4 vertices, polygon meshes, stray
// attributes and vertices, a SEQEND sometimes left out, and handles that repeat
// or are missing so that new handles are handed out in the walk and in the
// uniqueness check.
Groups mixed_records(int n, int salt) {
    Groups out;
    for (int i = 0; i < n; ++i) {
        const int k = (i * 7 + salt) % 6;
        const std::string handle = std::to_string(100 + (i % 9 == 0 ? 5 : i * 3));
        const bool has_handle = i % 5 != 1;
        auto head = [&](const char* type) {
            out.emplace_back(0, type);
            if (has_handle) out.emplace_back(5, handle);
        };
        if (k == 0) {
            head("INSERT");
            out.insert(out.end(), {{8, "Doors"}, {66, "1"}, {2, "B"}, {10, "1"}, {20, "2"}});
            for (int a = 0; a < i % 4; ++a)
                out.insert(out.end(), {{0, "ATTRIB"},
                                       {8, a % 2 ? "DOORS" : "Tags"},
                                       {10, "0"},
                                       {20, "0"},
                                       {40, "1"},
                                       {1, "v" + std::to_string(a)},
                                       {2, "T" + std::to_string(a)},
                                       {70, "0"}});
            if (i % 3 != 0) out.emplace_back(0, "SEQEND");
        } else if (k == 1) {
            head("POLYLINE");
            out.insert(out.end(), {{66, "1"}, {70, std::to_string(i % 2 ? 1 : 8)}});
            for (int v = 0; v < i % 5; ++v)
                out.insert(out.end(), {{0, "VERTEX"},
                                       {10, std::to_string(v)},
                                       {20, std::to_string(2 * v)},
                                       {42, "0.5"}});
            if (i % 4 != 0) out.emplace_back(0, "SEQEND");
        } else if (k == 2) {
            head("POLYLINE");
            out.insert(out.end(), {{70, "16"}, {71, "2"}, {72, "3"}});
            for (int v = 0; v < 6; ++v)
                out.insert(out.end(), {{0, "VERTEX"},
                                       {70, "64"},
                                       {10, std::to_string(v % 3)},
                                       {20, std::to_string(v / 3)}});
            out.emplace_back(0, "SEQEND");
        } else if (k == 3) {
            out.insert(out.end(), {{0, i % 2 ? "VERTEX" : "ATTRIB"}, {10, "1"}, {20, "1"}});
        } else {
            head(k == 4 ? "LINE" : "CIRCLE");
            out.insert(out.end(), {{8, "L" + std::to_string(i % 3)},
                                   {10, std::to_string(i)},
                                   {20, "0"},
                                   {11, "1"},
                                   {21, "1"},
                                   {40, "2"}});
        }
    }
    return out;
}

std::string file(int n) {
    using test::section;
    const Groups blocks = test::join({{{0, "BLOCK"}, {2, "B"}, {70, "0"}},
                                      mixed_records(n, 1),
                                      {{0, "ENDBLK"}, {0, "BLOCK"}, {2, "*Model_Space"}},
                                      mixed_records(n / 2, 2),
                                      {{0, "ENDBLK"}}});
    Groups all = test::join({section("BLOCKS", blocks), section("ENTITIES", mixed_records(n, 3)),
                             section("ENTITIES", mixed_records(n / 3, 4))});
    all.emplace_back(0, "EOF");
    return test::dxf_text(all);
}

void expect_same_drawing(const Drawing& a, const Drawing& b, std::size_t batch) {
    EXPECT_EQ(a.next_handle, b.next_handle) << batch;
    EXPECT_EQ(a.dropped_records, b.dropped_records) << batch;
    EXPECT_EQ(a.layers, b.layers) << batch;
    EXPECT_EQ(entities_of(a.model), entities_of(b.model)) << batch;
    ASSERT_EQ(a.layouts.size(), b.layouts.size());
    for (std::size_t i = 0; i < a.layouts.size(); ++i)
        EXPECT_EQ(entities_of(a.layouts[i].entities), entities_of(b.layouts[i].entities)) << batch;
    ASSERT_EQ(a.blocks.size(), b.blocks.size());
    for (const auto& [name, block] : a.blocks) {
        ASSERT_TRUE(b.blocks.contains(name)) << name;
        EXPECT_EQ(entities_of(block->entities), entities_of(b.blocks.at(name)->entities))
            << name << " " << batch;
    }
}

TEST(DxfStream, BatchesGiveWhatOneWalkGives) {
    const std::string bytes = file(120);
    auto whole = dxf_read::read_in_batches(bytes, SIZE_MAX);
    ASSERT_TRUE(whole);
    // The fixture gives every kind of record group and reads some as unread.
    EXPECT_GT(whole->model.size(), 100u);
    EXPECT_GT(whole->dropped_records.at("ENTITIES"), 0u);
    EXPECT_GT(whole->blocks.at("B")->entities.size(), 50u);
    for (std::size_t batch : {1u, 2u, 3u, 4u, 5u, 7u, 16u, 64u}) {
        auto got = dxf_read::read_in_batches(bytes, batch);
        ASSERT_TRUE(got);
        expect_same_drawing(*whole, *got, batch);
    }
    // The default batch of the reader is far larger than this file.
    auto plain = dxf_read::read(bytes);
    ASSERT_TRUE(plain);
    expect_same_drawing(*whole, *plain, 0);
}

TEST(DxfStream, OneBatchIsTheWalkOfTheWholeSection) {
    // The single-batch read of one ENTITIES section holds the entities that
    // parse_entities gives for the section's records, handles included.
    const Groups body = mixed_records(80, 5);
    const std::string bytes = test::dxf_text(test::join({test::section("ENTITIES", body)}));
    auto read = dxf_read::read_in_batches(bytes, 3);
    ASSERT_TRUE(read);

    Drawing d = Drawing::bare();
    dxf_read::Rx rx;
    std::uint64_t unread = 0;
    const auto groups = zendral_dxf::parse_with_limit(bytes, dxf_read::kGroupLimit);
    ASSERT_TRUE(groups);
    const std::vector<zendral_dxf::Tag> tags = zendral_dxf::sections(*groups).at(0).tags;
    // The reader raises the counter past the file's handles first.
    for (const auto& t : tags) {
        if (t.code != 5) continue;
        if (auto h = zendral_model::Handle::parse_hex(t.str()); h && h->value >= d.next_handle)
            d.next_handle = h->value + 1;
    }
    auto walked = dxf_read::parse_entities(zendral_dxf::records(tags), d, rx, unread);

    std::vector<Entity> expected;
    for (auto& p : walked) {
        if (!p.paper) expected.push_back(std::move(p.entity));
    }
    EXPECT_EQ(entities_of(read->model), expected);
    EXPECT_EQ(read->next_handle, d.next_handle);
    EXPECT_EQ(read->dropped_records.at("ENTITIES"), unread);
}

// The records of a section of the groups, one at a time.
dxf_read::RecordSource source_of(const Groups& body, std::string_view name,
                                 std::vector<zendral_dxf::Section>& keep) {
    const std::string bytes = test::dxf_text(test::section(name, body));
    const auto groups = zendral_dxf::parse_with_limit(bytes, dxf_read::kGroupLimit);
    EXPECT_TRUE(groups);
    if (groups) keep = zendral_dxf::records(zendral_dxf::sections(*groups).at(0).tags);
    std::reverse(keep.begin(), keep.end());
    return [&keep](zendral_dxf::Section& out) {
        if (keep.empty()) return false;
        out = std::move(keep.back());
        keep.pop_back();
        return true;
    };
}

// What the BLOCKS and ENTITIES steps leave for placement and the rest of
// the read, but the entities of the table's block, which placement drops.
struct Walked {
    std::uint64_t next_handle = 0;
    std::map<std::string, std::uint64_t> dropped;
    std::vector<std::pair<std::string, std::vector<std::uint64_t>>> bodies;
    std::vector<std::uint64_t> entities;
    std::unordered_set<std::string> table_blocks;
    std::unordered_set<std::string> used_blocks;
    std::size_t table_entities = 0;
    friend bool operator==(const Walked&, const Walked&) = default;
};

Walked walk(const Groups& blocks, const Groups& entities, bool ahead) {
    Drawing d = Drawing::bare();
    d.next_handle = 0x200;
    dxf_read::Rx rx;
    if (ahead) rx.ahead_table_blocks = {"*T1"};
    dxf_read::HandleSet seen;
    std::map<std::string, std::uint64_t> dropped;
    std::vector<dxf_read::BlockBody> bodies;
    std::vector<zendral_dxf::Section> keep;
    dxf_read::blocks_section(source_of(blocks, "BLOCKS", keep), d, rx, bodies, seen, dropped, 4);
    dxf_read::PendingList placed;
    dxf_read::entities_section(source_of(entities, "ENTITIES", keep), d, rx, placed, seen, dropped,
                               4);
    Walked w;
    w.next_handle = d.next_handle;
    w.dropped = dropped;
    for (auto& b : bodies) {
        std::vector<std::uint64_t> handles;
        b.entities.for_each_from(0, [&](std::size_t, dxf_read::PendingEntity& p) {
            handles.push_back(p.entity.handle.value);
        });
        if (b.name == "*T1") {
            w.table_entities = handles.size();
            handles.clear();
        }
        w.bodies.emplace_back(b.name, std::move(handles));
    }
    placed.for_each_from(
        0, [&](std::size_t, dxf_read::PendingEntity& p) { w.entities.push_back(p.entity.handle.value); });
    w.table_blocks = rx.table_blocks;
    w.used_blocks = rx.used_blocks;
    return w;
}

// The block a table names, read for the handles of its records alone when the
// first pass over the file found the table: the counter, the handles of
// everything read after it, what counts as unread and what the walk tells
// placement are those of the walk of all its records. The block holds plain
// records with handles that repeat within it and later, records without a
// handle or with one that does not parse, and records of every other kind.
TEST(DxfStream, TableBlocksReadForHandlesLeaveWhatTheWalkLeaves) {
    Groups plain;
    for (int i = 0; i < 40; ++i) {
        const char* type = i % 3 == 0 ? "MTEXT" : i % 3 == 1 ? "SOLID" : "LINE";
        plain.emplace_back(0, type);
        if (i % 7 == 3) {
            plain.emplace_back(5, "ZZ"); // not a handle
        } else if (i % 7 != 5) {
            plain.emplace_back(5, std::to_string(300 + (i % 11) * 2)); // repeats
        }
        plain.insert(plain.end(), {{8, "0"}, {10, std::to_string(i)}, {20, "1"}, {1, "c"}});
    }
    const Groups blocks = test::join({{{0, "BLOCK"}, {2, "*T1"}, {70, "1"}},
                                      plain,
                                      mixed_records(50, 6),
                                      plain,
                                      {{0, "ENDBLK"}, {0, "BLOCK"}, {2, "B"}, {70, "0"}},
                                      mixed_records(30, 7),
                                      plain,
                                      {{0, "ENDBLK"}}});
    const Groups entities = test::join(
        {{{0, "ACAD_TABLE"}, {5, "900"}, {2, "*t1"}, {91, "1"}, {92, "1"}}, plain,
         mixed_records(40, 8)});
    const Walked all = walk(blocks, entities, false);
    const Walked ahead = walk(blocks, entities, true);
    EXPECT_GT(all.table_entities, 80u);
    EXPECT_EQ(ahead.table_entities, 0u) << "the table's block keeps no entities";
    EXPECT_EQ(all.table_blocks, (std::unordered_set<std::string>{"*T1"}));
    Walked expected = all;
    expected.table_entities = 0;
    EXPECT_EQ(ahead.next_handle, expected.next_handle);
    EXPECT_EQ(ahead.dropped, expected.dropped);
    EXPECT_EQ(ahead.bodies, expected.bodies);
    EXPECT_EQ(ahead.entities, expected.entities);
    EXPECT_EQ(ahead, expected);
}

// The first pass over a file finds the blocks of the tables the walks will
// read, from the name and the size their records give, so that their
// records are taken for their handles only; in ASCII and binary files alike.
TEST(DxfStream, TheFirstPassFindsTheBlocksOfTheTables) {
    using test::section;
    const auto table = [](const char* block, const char* rows) {
        return Groups{{0, "ACAD_TABLE"}, {5, "90"}, {100, "AcDbEntity"}, {2, block},
                      {100, "AcDbTable"}, {91, rows}, {92, "3"},         {171, "1"},
                      {1, "x"}};
    };
    const Groups block{{0, "BLOCK"}, {2, "*T1"}, {70, "1"}, {0, "LINE"}, {5, "91"},
                       {10, "0"},    {20, "0"},   {11, "1"}, {21, "1"},   {0, "ENDBLK"}};
    using Names = std::unordered_set<std::string>;
    const struct {
        Groups file;
        Names names;
        const char* why;
    } cases[] = {
        {test::join({section("BLOCKS", block), section("ENTITIES", table("*t1", "2"))}),
         Names{"*T1"}, "a table of model space after its block"},
        {test::join({section("BLOCKS", test::join({{{0, "BLOCK"}, {2, "B"}}, table("*T2", "4"),
                                                     {{0, "ENDBLK"}}, block})),
                     section("ENTITIES", {})}),
         Names{"*T2"}, "a table inside a block"},
        {test::join({section("BLOCKS", block), section("ENTITIES", table("*T1", "0"))}), Names{},
         "a table without rows, which its block draws"},
        {test::join({section("BLOCKS", test::join({table("*T1", "2"), block})),
                     section("ENTITIES", {})}),
         Names{}, "a table outside every block body"},
    };
    for (const auto& c : cases) {
        Groups all = c.file;
        all.emplace_back(0, "EOF");
        const std::string text = test::dxf_text(all);
        EXPECT_EQ(dxf_read::table_blocks_ahead(text), c.names) << c.why;
        const auto groups = zendral_dxf::parse_with_limit(text, dxf_read::kGroupLimit);
        ASSERT_TRUE(groups) << c.why;
        const std::string binary = zendral_dxf::write_binary(*groups, true);
        EXPECT_EQ(dxf_read::table_blocks_ahead(binary), c.names) << c.why << " (binary)";
    }
}

// Only a table that the entity walks read drops the block it names: one in
// the BLOCKS section outside every block body is not read, and neither is
// its block dropped, also when the first pass has seen it.
TEST(DxfStream, OnlyTablesTheWalkReadsDropTheirBlocks) {
    using test::section;
    const Groups table{{0, "ACAD_TABLE"}, {5, "90"}, {2, "*T1"}, {91, "1"}, {92, "1"}};
    const Groups block{{0, "BLOCK"}, {2, "*T1"}, {70, "1"}, {0, "LINE"}, {5, "91"},
                       {10, "0"},    {20, "0"},   {11, "1"}, {21, "1"},   {0, "ENDBLK"}};
    const struct {
        Groups file;
        bool kept;
        const char* why;
    } cases[] = {
        {test::join({section("BLOCKS", test::join({table, block})), section("ENTITIES", {})}), true,
         "a table outside every block body"},
        {test::join({section("BLOCKS", block), section("ENTITIES", table)}), false,
         "a table of model space"},
        {test::join({section("BLOCKS", test::join({{{0, "BLOCK"}, {2, "B"}}, table,
                                                     {{0, "ENDBLK"}}, block})),
                     section("ENTITIES", {})}),
         false, "a table inside another block"},
    };
    for (const auto& c : cases) {
        const Drawing d = test::read_groups(c.file);
        EXPECT_EQ(d.blocks.contains("*T1"), c.kept) << c.why;
        if (c.kept) {
            EXPECT_EQ(d.blocks.at("*T1")->entities.size(), 1u) << c.why;
        }
    }
}

TEST(DxfStream, HandleSetAnswersAsAHashSet) {
    // Rising runs, handles out of order, repeats of both kinds, and the
    // largest value: every insert and lookup as a plain set gives it.
    const std::vector<std::vector<std::uint64_t>> cases = {
        {1, 2, 3, 4},
        {5, 3, 5, 3, 9, 4, 9, 1},
        {0x400, 0x401, 0x20, 0x402, 0x20, 0x401, 0x21, 0x403},
        {UINT64_MAX, 0, UINT64_MAX, 7, 0},
        {10, 20, 15, 30, 15, 25, 20, 40, 25},
    };
    for (const auto& inserts : cases) {
        dxf_read::HandleSet set;
        std::unordered_set<zendral_model::Handle> plain;
        for (const std::uint64_t v : inserts) {
            const zendral_model::Handle h{v};
            EXPECT_EQ(set.contains(h), plain.contains(h)) << v;
            EXPECT_EQ(set.insert(h), plain.insert(h).second) << v;
            EXPECT_TRUE(set.contains(h)) << v;
        }
        EXPECT_EQ(set.size(), plain.size());
        for (std::uint64_t v = 0; v < 0x410; ++v)
            EXPECT_EQ(set.contains(zendral_model::Handle{v}), plain.contains(zendral_model::Handle{v}))
                << v;
    }
}

} // namespace
