// A table's record read as the file is read: its cells are taken one at a
// time and the record handed on does not hold their groups, while every
// reader of the record finds in it what it finds in the whole record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "dxf/kept/read.hpp"
#include "dxf/read/acad_table.hpp"
#include "dxf/read/walker.hpp"
#include "../entity_test_util.hpp"
#include "../../io_test_util.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_dxf/tokenizer.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_io::entity_test {
namespace {

using zendral_model::Table;

// The record as the reader hands it on when it reads `groups` one by one.
Groups streamed(const Groups& groups) {
    Groups out;
    dxf_read::TableRecordStream stream;
    for (const Tag& t : groups) stream.add(t, out);
    stream.end(out);
    return out;
}

// The groups of `count` cells of a few kinds: numbers, a text in chunks, a
// merged block, a text height behind a value block.
Groups cells(int count) {
    Groups out;
    for (int i = 0; i < count; ++i) {
        out.insert(out.end(), {g(171, 1), g(172, 0), g(173, 0), g(174, 0)});
        if (i % 5 == 2) {
            out.insert(out.end(), {g(175, 2), g(176, 3)});
        } else {
            out.insert(out.end(), {g(175, 1), g(176, 1)});
        }
        out.insert(out.end(), {g(91, 0), g(178, 0), g(145, 0.0)});
        if (i % 4 == 1) out.insert(out.end(), {g(301, "v"), g(140, 9.0), g(304, "e"), g(140, 0.25)});
        if (i % 7 == 3) {
            out.insert(out.end(), {g(2, "long "), g(3, "text "), g(1, std::to_string(i).c_str())});
        } else {
            out.push_back(g(1, std::to_string(i * 3).c_str()));
        }
    }
    return out;
}

Groups table_record(int rows, int cols, const Groups& cell_groups, const Groups& xdata) {
    Groups out = {g(5, "2A"),        g(330, "1F"),        g(100, "AcDbEntity"),
                  g(8, "Tables"),    g(100, "AcDbBlockReference"), g(2, "*T3"),
                  g(10, 1.0),        g(20, 2.0),          g(30, 0.0),
                  g(100, "AcDbTable"), g(280, 0),         g(342, "1A"),
                  g(343, "4B"),      g(91, rows),         g(92, cols)};
    for (int r = 0; r < rows && r < 40; ++r) out.push_back(g(141, 0.5 + r));
    for (int c = 0; c < cols && c < 40; ++c) out.push_back(g(142, 2.0 + c));
    out.insert(out.end(), cell_groups.begin(), cell_groups.end());
    out.insert(out.end(), xdata.begin(), xdata.end());
    return out;
}

const Groups kOurs = {g(1001, "ZENDRAL"), g(1000, "TABLE"), g(1070, 1), g(1070, 0),
                      g(1040, 0.3),       g(1000, "Standard")};
const Groups kOthers = {g(1001, "OTHERAPP"), g(1000, "kept"), g(1070, 7)};

// Inserts `extra` into the groups just before the group at `at`.
Groups with(Groups groups, std::size_t at, const Groups& extra) {
    groups.insert(groups.begin() + static_cast<std::ptrdiff_t>(at), extra.begin(), extra.end());
    return groups;
}

// Where the first cell of a table record made by table_record begins.
std::size_t first_cell(const Groups& groups) {
    for (std::size_t k = 0; k < groups.size(); ++k)
        if (groups[k].code == 171) return k;
    return groups.size();
}

// What a walk over the record alone leaves.
struct Walk {
    std::vector<dxf_read::PendingEntity> entities;
    std::vector<std::string> notes;
    std::uint64_t unread = 0;
    std::uint64_t next_handle = 0;
    std::vector<std::pair<zendral_model::Handle, std::string>> table_refs;
    std::unordered_set<std::string> table_blocks;
    std::unordered_set<std::string> used_blocks;
};

Walk walk(const Groups& groups) {
    Walk w;
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    dxf_read::Rx rx;
    const std::vector<zendral_dxf::Section> records{{"ACAD_TABLE", groups}};
    w.entities = dxf_read::parse_entities(records, d, rx, w.unread);
    w.notes = d.notes;
    w.next_handle = d.next_handle;
    w.table_refs = rx.table_refs;
    w.table_blocks = rx.table_blocks;
    w.used_blocks = rx.used_blocks;
    return w;
}

// Every reader of a table record sees the streamed record as the whole one:
// the entity reader (common properties and the table), the size check, the
// walk with its notes and what it leaves for later, and what the capture of
// data the model does not hold keeps of it.
void expect_read_alike(const Groups& whole, const char* why) {
    SCOPED_TRACE(why);
    const Groups part = streamed(whole);
    const auto a = dxf_read::entity("ACAD_TABLE", whole);
    const auto b = dxf_read::entity("ACAD_TABLE", part);
    ASSERT_TRUE(a.has_value());
    ASSERT_TRUE(b.has_value());
    EXPECT_TRUE(a->first == b->first) << "common properties";
    const Table* ta = a->second.get<Table>();
    const Table* tb = b->second.get<Table>();
    ASSERT_NE(ta, nullptr);
    ASSERT_NE(tb, nullptr);
    EXPECT_TRUE(*ta == *tb) << "table of " << ta->cells.size() << " rows against "
                            << tb->cells.size();
    EXPECT_EQ(dxf_read::refused_size(whole), dxf_read::refused_size(part));

    const Walk wa = walk(whole);
    const Walk wb = walk(part);
    ASSERT_EQ(wa.entities.size(), wb.entities.size());
    for (std::size_t k = 0; k < wa.entities.size(); ++k) {
        EXPECT_EQ(wa.entities[k].owner, wb.entities[k].owner);
        EXPECT_EQ(wa.entities[k].paper, wb.entities[k].paper);
        EXPECT_TRUE(wa.entities[k].entity == wb.entities[k].entity) << "entity " << k;
    }
    EXPECT_EQ(wa.notes, wb.notes);
    EXPECT_EQ(wa.unread, wb.unread);
    EXPECT_EQ(wa.next_handle, wb.next_handle);
    EXPECT_EQ(wa.table_refs, wb.table_refs);
    EXPECT_EQ(wa.table_blocks, wb.table_blocks);
    EXPECT_EQ(wa.used_blocks, wb.used_blocks);

    const auto ca = dxf_raw::Capture::candidate("ACAD_TABLE", whole, false);
    const auto cb = dxf_raw::Capture::candidate("ACAD_TABLE", part, false);
    ASSERT_EQ(ca.has_value(), cb.has_value());
    if (ca) {
        EXPECT_EQ(ca->handle, cb->handle);
        EXPECT_EQ(ca->xdictionary, cb->xdictionary);
        EXPECT_EQ(ca->reactors, cb->reactors);
        EXPECT_TRUE(ca->own == cb->own) << "kept extended data and groups";
    }
}

TEST(DxfTableRecordStream, TheRecordHandedOnHoldsNoGroupsOfTheCells) {
    const Groups small = table_record(2, 5, cells(10), kOurs);
    const Groups large = table_record(40, 50, cells(2000), kOurs);
    const Groups small_part = streamed(small);
    const Groups large_part = streamed(large);
    // Only the head, the sizes, the first group of each cell code, the
    // packed cells and the extended data: as many for 2,000 cells as for 10.
    const std::size_t head = first_cell(large);
    EXPECT_LT(large_part.size(), head + 40 + kOurs.size()) << large.size() << " groups read";
    EXPECT_EQ(large_part.size() - first_cell(large), small_part.size() - first_cell(small));
    // And the tables read from them are those of the whole records.
    expect_read_alike(small, "10 cells");
    expect_read_alike(large, "2,000 cells");
    const Table t = payload<Table>("ACAD_TABLE", large_part);
    ASSERT_EQ(t.cells.size(), 40u);
    EXPECT_EQ(t.cells[0][0].text, "0");
    EXPECT_EQ(t.cells[0][3].text, "long text 3");
    EXPECT_EQ(t.cells[39][49].text, "5997");
}

TEST(DxfTableRecordStream, EveryReaderOfTheRecordFindsWhatTheWholeRecordGives) {
    const Groups body = cells(60);
    const Groups plain = table_record(6, 10, body, concat(kOurs, kOthers));
    const std::size_t at = first_cell(plain);
    const auto in_cells = [&](std::size_t nth, const Groups& extra) {
        return with(plain, at + nth, extra);
    };
    // Codes the head lacks: the first of each among the cells is the value.
    Groups bare_head = table_record(6, 10, body, kOthers);
    bare_head.erase(bare_head.begin(), bare_head.begin() + 4); // no handle, owner, entity part, layer

    const struct {
        Groups record;
        const char* why;
    } cases[] = {
        {plain, "a table as the system writes it"},
        {table_record(6, 10, body, {}), "no extended data"},
        {table_record(3, 4, body, kOurs), "more cells than the size asks for"},
        {table_record(101, 100, body, kOurs), "a size its cells do not back"},
        {table_record(10000, 101, body, kOurs), "more cells than a table holds"},
        {table_record(0, 10, body, kOurs), "no rows"},
        {table_record(6, 0, body, kOurs), "no columns"},
        {in_cells(40, {g(62, 3), g(8, "Late"), g(5, "77"), g(330, "99"), g(2, "*T9"), g(10, 4.0),
                       g(48, 2.0), g(390, "AB"), g(342, "FF"), g(67, 1)}),
         "head codes again among the cells"},
        {bare_head, "codes only the cells give"},
        {with(bare_head, first_cell(bare_head) + 30, {g(100, "AcDbEntity"), g(62, 5), g(390, "AB")}),
         "an entity part among the cells"},
        {in_cells(33, {g(102, "{ACAD_REACTORS"), g(330, "5C"), g(102, "}")}),
         "an application group among the cells"},
        {with(bare_head, first_cell(bare_head), {g(100, "AcDbEntity"), g(370, 25)}),
         "the cells inside the entity part"},
        {in_cells(0, {g(102, "{ACAD_REACTORS"), g(330, "3D")}),
         "the cells inside an open application group"},
        {in_cells(1, {g(1002, "{")}), "a group of extended data's codes in the first cell"},
    };
    for (const auto& c : cases) expect_read_alike(c.record, c.why);

    // No table subclass marker: the whole record is the table's part.
    Groups unmarked = plain;
    for (auto it = unmarked.begin(); it != unmarked.end(); ++it) {
        if (it->code == 100 && it->str() == "AcDbTable") {
            unmarked.erase(it);
            break;
        }
    }
    expect_read_alike(unmarked, "no table subclass marker");
    // A cell group before the marker is no cell.
    expect_read_alike(with(plain, 9, {g(171, 1), g(1, "stray")}), "a cell group before the marker");
}

// The same records in a file, between other records and in a block: the
// reader, which streams them, gives the entities the walk of the whole
// records gives.
TEST(DxfTableRecordStream, AFileReadsAsTheWalkOfItsWholeRecords) {
    const Groups body = cells(30);
    // Without other programs' data, which the read puts on the entities
    // after the walk.
    const Groups plain = table_record(5, 6, body, kOurs);
    const std::size_t at = first_cell(plain);
    const std::vector<Groups> tables = {
        plain,
        table_record(2, 3, body, kOurs),
        with(plain, at + 20, {g(100, "AcDbEntity"), g(62, 5)}),
        with(plain, at + 25, {g(102, "{ACAD_REACTORS"), g(330, "5C"), g(102, "}")}),
        with(plain, at, {g(100, "AcDbEntity")}),
        table_record(4, 4, cells(3), kOurs),
    };
    test::Groups entities;
    const auto line = [&](int k) {
        entities.insert(entities.end(), {{0, "LINE"}, {5, std::to_string(300 + k)}, {8, "0"},
                                         {10, "0"}, {20, std::to_string(k)}, {11, "1"}, {21, "1"}});
    };
    for (std::size_t k = 0; k < tables.size(); ++k) {
        line(static_cast<int>(k));
        entities.emplace_back(0, "ACAD_TABLE");
        for (const Tag& t : tables[k]) {
            // Each table a handle of its own.
            entities.emplace_back(t.code, t.code == 5 ? std::to_string(200 + k) : t.str());
        }
    }
    line(99);
    const std::string bytes = test::dxf_text(test::join({test::section("ENTITIES", entities)}));
    auto read = dxf_read::read(bytes);
    ASSERT_TRUE(read);

    const auto groups = zendral_dxf::parse_with_limit(bytes, dxf_read::kGroupLimit);
    ASSERT_TRUE(groups);
    const std::vector<Tag> section = zendral_dxf::sections(*groups).at(0).tags;
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    d.next_handle = 0x1000;
    dxf_read::Rx rx;
    std::uint64_t unread = 0;
    const auto walked = dxf_read::parse_entities(zendral_dxf::records(section), d, rx, unread);
    std::vector<zendral_model::Entity> expected;
    for (const auto& p : walked) expected.push_back(p.entity);

    std::vector<zendral_model::Entity> got;
    for (const auto& e : read->model) got.push_back(*e);
    ASSERT_EQ(got.size(), expected.size());
    std::size_t tables_read = 0;
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_TRUE(got[k] == expected[k]) << "entity " << k;
        tables_read += got[k].kind.get<Table>() != nullptr ? 1 : 0;
    }
    EXPECT_EQ(tables_read, tables.size());
    for (const std::string& note : d.notes)
        EXPECT_NE(std::find(read->notes.begin(), read->notes.end(), note), read->notes.end()) << note;
}

} // namespace
} // namespace zendral_io::entity_test
