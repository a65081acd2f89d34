/*
 * Checks the exact groups written for blocks in the BLOCK_RECORD table, the BLOCKS section and the
 * ENTITIES section. The tests fill a Prep by hand, pass it with one W to the writers and compare
 * the collected tags with lists put together by small builders. New handles come from a running
 * counter in that W, so the expected ones depend on which writers ran before and in what order.
 * Bare sets up model space alone, and Full adds layouts, user blocks and generated blocks. The
 * later tests put entities into these blocks and pick single records out of the result by handle.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dxf/ext/write.hpp"
#include "dxf/write/prepare.hpp"
#include "dxf/write/sections.hpp"
#include "dxf/write/state.hpp"
#include "dxf_test_util.hpp"
#include "../write_test_util.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_dxf/tag.hpp"

namespace zendral_io {
namespace {
// Named as well: the test sources may be compiled together.
namespace write_blocks_test {

using dxf_write::Ctx;
using dxf_write::GeneratedBlock;
using dxf_write::LayoutEntry;
using dxf_write::Prep;
using dxf_write::UserBlock;
using dxf_write::W;
using test::cat;
using zendral_model::Block;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Layout;
using zendral_model::Line;
using zendral_dxf::Tag;
using zendral_dxf::test::I;
using zendral_dxf::test::R;
using zendral_dxf::test::S;
using Tags = std::vector<Tag>;

Tags block_begin(std::string handle, std::string owner, bool paper, std::string name,
                 std::int64_t flags, double x = 0, double y = 0, double z = 0) {
    // Builds the expected BLOCK record. The lists are compared group by group, so the order here
    // is part of what is tested: 67 stands between the entity marker and the layer, and the name
    // appears twice, in 2 and in 3.
    Tags t{S(0, "BLOCK"), S(5, std::move(handle)), S(330, owner), S(100, "AcDbEntity")};
    if (paper) t.push_back(I(67, 1));
    return cat({t,
                {S(8, "0"), S(100, "AcDbBlockBegin"), S(2, name), I(70, flags), R(10, x), R(20, y),
                 R(30, z), S(3, name), S(1, "")}});
}

Tags block_end(std::string handle, std::string owner, bool paper) {
    Tags t{S(0, "ENDBLK"), S(5, std::move(handle)), S(330, std::move(owner)), S(100, "AcDbEntity")};
    if (paper) t.push_back(I(67, 1));
    return cat({t, {S(8, "0"), S(100, "AcDbBlockEnd")}});
}

Tags record(std::string name, std::string handle, std::string table, std::string layout) {
    // Stops at the layout handle. User blocks have 70 and 280 after it, which the tests append
    // themselves because the other records end here.
    return {S(0, "BLOCK_RECORD"),
            S(5, std::move(handle)),
            S(330, table),
            S(100, "AcDbSymbolTableRecord"),
            S(100, "AcDbBlockTableRecord"),
            S(2, std::move(name)),
            S(340, std::move(layout))};
}

// A drawing without layouts and blocks, prepared by hand: the model-space
// record takes the run's first handle.
struct Bare {
    // Must stay declared before w: members are initialised in declaration order, and w reads
    // d.next_handle.
    Drawing d = [] {
        Drawing d = Drawing::bare();
        d.layouts.clear();
        d.blocks.clear();
        return d;
    }();
    W w = W::starting_at(d.next_handle);
    Ctx ctx;
    Prep prep;

    Bare() {
        // Built from the address of this object's own d, so entities that a test pushes into d
        // afterwards still reach the writers.
        prep.committed.emplace(&d);
        // Takes 1100 for the model-space record and then 1101 for its layout, so the first handle
        // a writer draws is 1102. Swapping the two lines would change the expected lists.
        prep.model_space = w.allocate_hex();
        prep.model_layout = w.allocate_hex();
    }
};

TEST(DxfWriteBlocks, DrawingWithoutLayoutsAndBlocks) {
    Bare b;
    EXPECT_EQ(b.prep.model_space, "1100");
    // The table takes 1102 for itself, which leaves 1103 and 1104 for the BLOCK and ENDBLK of
    // model space. The calls share b.w and have to run in file order for these numbers to come
    // out.
    dxf_write::write_block_record_table(b.w, b.prep);
    dxf_write::write_blocks(b.w, b.ctx, b.prep);
    dxf_write::write_entities(b.w, b.ctx, b.prep);
    const Tags expected = cat({
        {S(0, "TABLE"), S(2, "BLOCK_RECORD"), S(5, "1102"), S(330, "0"), S(100, "AcDbSymbolTable"),
         I(70, 1)},
        record("*Model_Space", "1100", "1102", "1101"),
        {S(0, "ENDTAB"), S(0, "ENDSEC")},
        {S(0, "SECTION"), S(2, "BLOCKS")},
        block_begin("1103", "1100", false, "*Model_Space", 0),
        block_end("1104", "1100", false),
        {S(0, "ENDSEC")},
        {S(0, "SECTION"), S(2, "ENTITIES"), S(0, "ENDSEC")},
    });
    EXPECT_EQ(b.w.tags, expected);
}

// Two paper spaces, two user blocks and one generated block of each kind, all
// without entities.
struct Full : Bare {
    Full() {
        // The last value of each layout entry is an index into d.layouts: entry 0 puts the
        // entities of "B" under record 20, entry 1 those of "A" under record 21.
        d.layouts = {Layout::make("B", 1), Layout::make("A", 2)};
        prep.layouts = {{"*Paper_Space", "20", 0}, {"*Paper_Space0", "21", 1}};
        // With one handle for two layouts, the record of the second one gets "0" in its 340 group.
        prep.layout_handles = {"L0"}; // the second layout has no LAYOUT object

        Block anon = Block::make("*U1");
        // Differs from the defaults on purpose: this block's record ends with 70 = 4 and 280 = 0,
        // while "Door", which sets neither, ends with 70 = 0 and 280 = 1.
        anon.units = 4;
        anon.explodable = false;
        Block door = Block::make("Door");
        door.description = "A door";
        door.base = {1, 2, 3};
        prep.user_blocks = {{"*U1", "30", std::make_shared<Block>(anon)},
                            {"Door", "31", std::make_shared<Block>(door)}};
        // The handles 40 to 42 belong to the block records and are given by hand, so they take
        // nothing from the counter. BLOCK and ENDBLK still draw theirs from it.
        prep.dim_blocks = {{"*D1", "40", {}, nullptr, 0}};
        prep.arrow_blocks = {{"_Dot", "41", {}, nullptr, 0}};
        prep.table_blocks = {{"*T1", "42", {}, nullptr, 0}};
    }
};

TEST(DxfWriteBlocks, BlockRecordTableListsEveryBlockInItsOrder) {
    Full f;
    // The 70 of the table counts its records: one model space, two paper spaces, two user blocks
    // and three generated blocks make 8.
    dxf_write::write_block_record_table(f.w, f.prep);
    const Tags expected = cat({
        {S(0, "TABLE"), S(2, "BLOCK_RECORD"), S(5, "1102"), S(330, "0"), S(100, "AcDbSymbolTable"),
         I(70, 8)},
        record("*Model_Space", "1100", "1102", "1101"),
        record("*Paper_Space", "20", "1102", "L0"),
        record("*Paper_Space0", "21", "1102", "0"),
        record("*U1", "30", "1102", "0"),
        {I(70, 4), I(280, 0)},
        record("Door", "31", "1102", "0"),
        {I(70, 0), I(280, 1)},
        record("*D1", "40", "1102", "0"),
        record("_Dot", "41", "1102", "0"),
        record("*T1", "42", "1102", "0"),
        {S(0, "ENDTAB"), S(0, "ENDSEC")},
    });
    EXPECT_EQ(f.w.tags, expected);
}

TEST(DxfWriteBlocks, BlocksSectionWritesOnePairPerBlockRecord) {
    Full f;
    // No table is written here, so the first BLOCK gets 1102, the handle the table has in the test
    // above. Eight pairs use sixteen handles, 1102 to 1111 in hexadecimal. Flag 1 goes to "*U1",
    // "*D1" and "*T1", but not to the space blocks, although their names start with a star too.
    dxf_write::write_blocks(f.w, f.ctx, f.prep);
    const Tags expected = cat({
        {S(0, "SECTION"), S(2, "BLOCKS")},
        block_begin("1102", "1100", false, "*Model_Space", 0),
        block_end("1103", "1100", false),
        // Both paper-space blocks carry 67, the empty first one too.
        block_begin("1104", "20", true, "*Paper_Space", 0),
        block_end("1105", "20", true),
        block_begin("1106", "21", true, "*Paper_Space0", 0),
        block_end("1107", "21", true),
        // Anonymous by its name; an empty description writes no 4.
        block_begin("1108", "30", false, "*U1", 1),
        block_end("1109", "30", false),
        block_begin("110A", "31", false, "Door", 0, 1, 2, 3),
        {S(4, "A door")},
        block_end("110B", "31", false),
        block_begin("110C", "40", false, "*D1", 1),
        block_end("110D", "40", false),
        block_begin("110E", "41", false, "_Dot", 0),
        block_end("110F", "41", false),
        block_begin("1110", "42", false, "*T1", 1),
        block_end("1111", "42", false),
        {S(0, "ENDSEC")},
    });
    EXPECT_EQ(f.w.tags, expected);
}

// --- With entities (need the entity record writer) ---

Entity line(std::uint64_t h) {
    return Entity{Handle{h}, Common{}, EntityKind{Line{{0, 0, 0}, {1, 0, 0}}}};
}

// The record (0 group to the next 0 group) whose 5 group is `handle`.
Tags record_of(const Tags& tags, const std::string& handle) {
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].code != 0) continue;
        std::size_t end = i + 1;
        while (end < tags.size() && tags[end].code != 0) ++end;
        // The length check keeps tags[i + 1] inside the record, since a 0 group may be the last
        // tag or be followed at once by another. Only a 5 directly after the 0 group counts, so a
        // record that merely names the handle as its owner is not found.
        if (end > i + 1 && tags[i + 1] == S(5, handle)) {
            return Tags(tags.begin() + static_cast<std::ptrdiff_t>(i),
                        tags.begin() + static_cast<std::ptrdiff_t>(end));
        }
    }
    return {};
}

bool has(const Tags& rec, const Tag& t) {
    return std::find(rec.begin(), rec.end(), t) != rec.end();
}

// Handles of the records of `tags`, by type, in order.
std::vector<std::uint64_t> handles_of(const Tags& tags, const std::string& type) {
    std::vector<std::uint64_t> out;
    // Written as i + 1 < size() because size() - 1 would wrap around on an empty list.
    for (std::size_t i = 0; i + 1 < tags.size(); ++i) {
        if (tags[i].code == 0 && tags[i].str() == type && tags[i + 1].code == 5) {
            out.push_back(Handle::parse_hex(tags[i + 1].str())->value);
        }
    }
    return out;
}

TEST(DxfWriteBlocks, EntitiesGoToTheirSpaceWithOwnerAndPaperFlag) {
    Full f;
    f.d.model.push(line(0xA1));
    f.d.layouts[0].entities.push(line(0xB1)); // first in tab order: ENTITIES
    f.d.layouts[1].entities.push(line(0xC1)); // inside "*Paper_Space0"
    dxf_write::write_blocks(f.w, f.ctx, f.prep);
    dxf_write::write_entities(f.w, f.ctx, f.prep);

    const Tags a = record_of(f.w.tags, "A1");
    EXPECT_TRUE(has(a, S(330, "1100")));
    EXPECT_FALSE(has(a, I(67, 1)));
    const Tags b = record_of(f.w.tags, "B1");
    EXPECT_TRUE(has(b, S(330, "20")));
    EXPECT_TRUE(has(b, I(67, 1)));
    const Tags c = record_of(f.w.tags, "C1");
    EXPECT_TRUE(has(c, S(330, "21")));
    // C1 has no 67 of its own even though the BLOCK record around it does. In ENTITIES it is the
    // entity that carries the flag, as B1 shows.
    EXPECT_FALSE(has(c, I(67, 1))) << "entities inside paper-space blocks carry no 67";

    // B1 is written in ENTITIES after A1, C1 in BLOCKS before both.
    std::vector<std::string> order;
    for (std::size_t i = 0; i + 1 < f.w.tags.size(); ++i)
        if (f.w.tags[i].code == 0 && f.w.tags[i].str() == "LINE")
            order.push_back(f.w.tags[i + 1].str());
    EXPECT_EQ(order, (std::vector<std::string>{"C1", "A1", "B1"}));
}

TEST(DxfWriteBlocks, GeneratedEntitiesGetHandlesBeforeTheirBlocks) {
    Full f;
    // Handle 0 stands for an entity that has none yet. The writer draws one for it, while 0x77 has
    // to come out unchanged.
    f.prep.dim_blocks[0].entities = {line(0), line(0x77)};
    f.prep.table_blocks[0].entities = {line(0)};
    dxf_write::write_blocks(f.w, f.ctx, f.prep);

    // The lines as written: the dimension block's two, then the table's.
    const auto lines = handles_of(f.w.tags, "LINE");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], 0x77u) << "a handle already given is kept";
    const std::uint64_t first = lines[0];
    // The table's line follows directly on the dimension's new line: the kept 0x77 uses up no
    // number, and no BLOCK or ENDBLK handle is drawn in between.
    EXPECT_EQ(lines[2], first + 1);
    // Every generated BLOCK record comes after the handles of its entities.
    const auto blocks = handles_of(f.w.tags, "BLOCK");
    ASSERT_EQ(blocks.size(), 8u);
    // Index 5 is "*D1", after model space, two paper spaces and two user blocks. Its handle lies
    // above even that of the table block's line, so all the generated entities are numbered before
    // the first generated BLOCK.
    EXPECT_GT(blocks[5], first + 1);
    // Once written, the entities made for the blocks are let go.
    EXPECT_TRUE(f.prep.dim_blocks[0].entities.empty());
    EXPECT_TRUE(f.prep.table_blocks[0].entities.empty());
}

TEST(DxfWriteBlocks, EndblkHandleFollowsTheSubRecordsOfTheBlock) {
    Full f;
    Block poly = Block::make("POLY");
    poly.entities.push(Entity{Handle{0xA5}, Common{},
                              EntityKind{zendral_model::Polyline3d{{{0, 0, 0}, {1, 1, 0}}, false}}});
    f.prep.user_blocks = {{"POLY", "30", std::make_shared<Block>(poly)}};
    dxf_write::write_blocks(f.w, f.ctx, f.prep);

    std::uint64_t top = 0;
    // Takes the highest handle over both types, so the test doesn't depend on whether the vertices
    // or the SEQEND are numbered last.
    for (const std::string type : {"VERTEX", "SEQEND"})
        for (const std::uint64_t h : handles_of(f.w.tags, type)) top = std::max(top, h);
    ASSERT_GT(top, 0u);
    // The ENDBLK handle must be drawn after the entities are written, because writing a polyline
    // draws further handles for its sub-records.
    const Tags end = record_of(f.w.tags, Handle{top + 1}.hex());
    ASSERT_FALSE(end.empty());
    EXPECT_EQ(end[0], S(0, "ENDBLK"));
}

TEST(DxfWriteBlocks, ArrayBlockRecordCarriesItsArrayData) {
    Full f;
    Block arr = Block::make("*U2");
    zendral_model::ArrayParams params;
    params.source = "CHAIR";
    arr.array = params;
    f.prep.user_blocks = {{"*U2", "30", std::make_shared<Block>(arr)}};
    dxf_write::write_block_record_table(f.w, f.prep);

    const Tags rec = record_of(f.w.tags, "30");
    const Tags xdata = dxf_ext::array_xdata(params);
    // With an empty list the comparison below would check nothing of the array data beyond the
    // application name.
    ASSERT_FALSE(xdata.empty());
    const Tags expected =
        cat({record("*U2", "30", "1102", "0"), {I(70, 0), I(280, 1), S(1001, "ZENDRAL")}, xdata});
    EXPECT_EQ(rec, expected);
}

} // namespace write_blocks_test
} // namespace
} // namespace zendral_io
