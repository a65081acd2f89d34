// A save loses nothing: each case opens a file (or makes a drawing), saves it
// every way a user can, opens every save again and checks what the program
// finds in it, then has the independent reader count the records and the
// pointers of the original and of every save.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "dimassoc_fixture.hpp"
#include "../io_test_util.hpp"
#include "save_round_trip.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/table.hpp"
#include "zendral_model/entity_plane.hpp"

namespace zendral_io {
namespace {

using nlohmann::json;
using test::census_count;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::Space;

// One drawing a save must keep whole.
struct SaveCase {
    std::string name;
    // The bytes of the file the drawing is opened from; none for a drawing
    // made in memory by `make`.
    std::function<std::string()> file = {};
    std::function<Drawing()> make = {};
    // What the program must find in the drawing a save opens as, given the
    // drawing that was saved.
    std::function<void(const Drawing& saved, const Drawing& opened)> opened = {};
    // What the independent reader must find in a save, given what it found in
    // the file opened (null for a drawing made in memory).
    std::function<void(const json& original, const json& saved)> census = {};
    // Counts the independent reader must find in every save: a census part
    // ("records", "pointers", "nulls"…), its key and the count.
    struct Count {
        const char* part;
        std::string key;
        std::int64_t expected;
    };
    std::vector<Count> counts = {};
    // Whether each save, opened again, is saved once more the same way: the
    // second save must open as the first did, and the independent reader
    // must find in it what `census` asks for and the same records and
    // pointers as in the first.
    bool twice = false;
};

// ---- 1. groups -------------------------------------------------------------------------------

// A line from (x, 0) to (x, 1) in the space; its handle.
Handle add_line(Drawing& d, const Space& space, double x) {
    zendral_model::Line line;
    line.a = {x, 0, 0};
    line.b = {x, 1, 0};
    auto h = d.add(space, {}, zendral_model::EntityKind{line});
    EXPECT_TRUE(h);
    return h ? *h : Handle{};
}

const zendral_model::Group* group_named(const Drawing& d, std::string_view name) {
    const auto it = std::find_if(d.groups.begin(), d.groups.end(),
                                 [&](const zendral_model::Group& g) { return g.name == name; });
    return it == d.groups.end() ? nullptr : &*it;
}

// The named groups of the saved drawing open with the same members, in order.
void same_groups(const Drawing& saved, const Drawing& opened) {
    for (const zendral_model::Group& g : saved.groups) {
        if (g.name.empty()) continue;
        const zendral_model::Group* back = group_named(opened, g.name);
        ASSERT_NE(back, nullptr) << g.name;
        EXPECT_EQ(back->members, g.members) << g.name;
    }
}

// The members the independent reader lists for the group; empty, with a
// test failure, when it lists no such group.
std::vector<std::string> listed_members(const json& census, const std::string& name) {
    if (!census["groups"].contains(name)) {
        ADD_FAILURE() << "no group " << name << " in " << census["groups"].dump();
        return {};
    }
    return census["groups"][name].get<std::vector<std::string>>();
}

// The independent reader lists each named group with its members.
std::function<void(const json&, const json&)>
groups_listed(std::vector<std::pair<std::string, std::vector<std::string>>> expected) {
    return [expected](const json&, const json& saved) {
        for (const auto& [name, members] : expected)
            EXPECT_EQ(listed_members(saved, name), members) << name;
    };
}

// A new drawing with three lines grouped, as `line` three times and `group`
// make it.
Drawing three_lines_grouped() {
    Drawing d = Drawing::new_metric();
    std::vector<Handle> members;
    for (const double x : {0.0, 1.0, 2.0}) members.push_back(add_line(d, Space::model(), x));
    d.groups.push_back({"G", "", members, true});
    return d;
}

// Members in model space, in the first layout and in the second: the records
// of the first two spaces are written straight into the bytes.
Drawing members_in_every_space() {
    Drawing d = Drawing::new_metric();
    const Handle model = add_line(d, Space::model(), 0);
    const Handle first = add_line(d, Space::paper(d.layouts.at(0).name), 1);
    const Handle second = add_line(d, Space::paper(d.layouts.at(1).name), 2);
    d.groups.push_back({"Spread", "over the spaces", {model, first, second}, true});
    d.groups.push_back({"*A1", "", {second, model}, false});
    return d;
}

// A line and a multileader grouped: a save before 2007 writes the
// multileader as a leader and a text, which the group then holds instead.
Drawing line_and_multileader_grouped() {
    Drawing d = Drawing::new_metric();
    const Handle line = add_line(d, Space::model(), 0);
    zendral_model::MLeader ml;
    ml.leaders = {{{5, 5, 0}, {8, 8, 0}}};
    ml.landing = {10, 8, 0};
    zendral_model::MText text;
    text.insert = {10, 8, 0};
    text.height = 2.5;
    text.contents = "Note";
    ml.text = text;
    auto callout = d.add(Space::model(), {}, zendral_model::EntityKind{ml});
    EXPECT_TRUE(callout);
    d.groups.push_back({"Callout", "", {line, callout ? *callout : Handle{}}, true});
    return d;
}

// Every member is listed: the multileader itself from 2007 on, the records
// written in its place before.
void callout_members_listed(const json&, const json& saved) {
    const std::vector<std::string> members = listed_members(saved, "Callout");
    const bool stand_ins = census_count(saved, "records", "MULTILEADER") == 0;
    EXPECT_EQ(members.size(), stand_ins ? 3u : 2u);
    EXPECT_EQ(census_count(saved, "pointers", "GROUP 340 LINE"), 1);
    EXPECT_EQ(census_count(saved, "pointers", "GROUP 340 MULTILEADER"), stand_ins ? 0 : 1);
    EXPECT_EQ(census_count(saved, "pointers", "GROUP 340 LEADER"), stand_ins ? 1 : 0);
    EXPECT_EQ(census_count(saved, "pointers", "GROUP 340 MTEXT"), stand_ins ? 1 : 0);
    EXPECT_EQ(census_count(saved, "dangling", "GROUP 340"), 0);
}

// A LINE record of another program from (0, y) to (1, y).
test::Groups line_record(const std::string& handle, const std::string& owner, bool paper,
                         double y) {
    test::Groups out = {{0, "LINE"}, {5, handle}, {330, owner}, {100, "AcDbEntity"}};
    if (paper) out.emplace_back(67, "1");
    const std::string at = std::to_string(y);
    out.insert(out.end(), {{8, "0"},
                           {100, "AcDbLine"},
                           {10, "0"},
                           {20, at},
                           {30, "0"},
                           {11, "1"},
                           {21, at},
                           {31, "0"}});
    return out;
}

// A file of another program: two lines in model space, one in the first
// layout, and a group of all three.
std::string file_with_group() {
    using test::section;
    const test::Groups objects = {
        {0, "DICTIONARY"},  {5, "C"},
        {330, "0"},         {100, "AcDbDictionary"},
        {3, "ACAD_GROUP"},  {350, "D"},
        {0, "DICTIONARY"},  {5, "D"},
        {330, "C"},         {100, "AcDbDictionary"},
        {3, "Doors"},       {350, "2A"},
        {0, "GROUP"},       {5, "2A"},
        {330, "D"},         {100, "AcDbGroup"},
        {300, "the doors"}, {70, "0"},
        {71, "1"},          {340, "1A"},
        {340, "1C"},        {340, "1B"},
    };
    return test::dxf_text(test::join({
        section("HEADER", {{9, "$ACADVER"}, {1, "AC1015"}, {9, "$HANDSEED"}, {5, "100"}}),
        section("ENTITIES",
                test::join({line_record("1A", "1F", false, 0), line_record("1B", "1F", false, 1),
                            line_record("1C", "1E", true, 2)})),
        section("OBJECTS", objects),
        {{0, "EOF"}},
    }));
}

// ---- 2. table cells -------------------------------------------------------------------------

// A cell as other programs write it from 2007 on: its own groups, then the
// value block with its type, its value groups, its format and the text it is
// shown as.
test::Groups value_cell(const std::string& type, const test::Groups& value,
                        const std::string& format, const std::string& shown) {
    test::Groups out = {{171, "1"},          {172, "0"},     {173, "0"}, {174, "0"},   {175, "1"},
                        {176, "1"},          {91, "262144"}, {178, "0"}, {145, "0.0"}, {92, "0"},
                        {301, "CELL_VALUE"}, {93, "6"},      {90, type}};
    out.insert(out.end(), value.begin(), value.end());
    out.insert(out.end(), {{94, "0"}, {300, format}, {302, shown}, {304, "ACVALUE_END"}});
    return out;
}

// A cell that shows a block, with the values of its attribute definitions.
test::Groups block_cell(const std::string& block_record, const test::Groups& attributes) {
    test::Groups out = {
        {171, "2"},          {172, "0"},   {173, "0"},
        {174, "0"},          {175, "1"},   {176, "1"},
        {91, "1"},           {178, "0"},   {145, "0.0"},
        {340, block_record}, {144, "1.0"}, {179, std::to_string(attributes.size() / 2)}};
    out.insert(out.end(), attributes.begin(), attributes.end());
    out.insert(out.end(), {{170, "1"},
                           {92, "0"},
                           {301, "CELL_VALUE"},
                           {93, "1"},
                           {90, "4"},
                           {94, "0"},
                           {300, ""},
                           {302, ""},
                           {304, "ACVALUE_END"}});
    return out;
}

// What the table of `file_with_typed_cells` shows in its cells, row by row.
const std::vector<std::vector<std::string>> kTypedCellTexts = {
    {"Item", "0.500000", "60", "0.000000, 0.000000, 0.000000"},
    {"11/15/2024", "5", "35.00%", "$100.00"},
    {"CELL FORMAT 1", "", "", ""},
};

// A file of another program with a table of three rows and four columns:
// a text, a number, an angle, a point, a date, an integer, a percentage, an
// amount, a text shown in capitals, a block with an attribute value, an
// anonymous block that only the table shows, and a point not yet given.
std::string file_with_typed_cells() {
    using test::section;
    const auto record = [](const std::string& handle, const std::string& name) {
        return test::Groups{
            {0, "BLOCK_RECORD"},           {5, handle}, {330, "1"}, {100, "AcDbSymbolTableRecord"},
            {100, "AcDbBlockTableRecord"}, {2, name}};
    };
    const auto block = [](const std::string& handle, const std::string& record,
                          const std::string& name, const std::string& flags,
                          const test::Groups& entities, const std::string& end) {
        test::Groups out = {{0, "BLOCK"},  {5, handle},
                            {330, record}, {100, "AcDbEntity"},
                            {8, "0"},      {100, "AcDbBlockBegin"},
                            {2, name},     {70, flags},
                            {10, "0.0"},   {20, "0.0"},
                            {30, "0.0"},   {3, name},
                            {1, ""}};
        out.insert(out.end(), entities.begin(), entities.end());
        out.insert(out.end(), {{0, "ENDBLK"},
                               {5, end},
                               {330, record},
                               {100, "AcDbEntity"},
                               {8, "0"},
                               {100, "AcDbBlockEnd"}});
        return out;
    };
    const test::Groups attdef = {{0, "ATTDEF"},       {5, "40"},   {330, "30"},
                                 {100, "AcDbEntity"}, {8, "0"},    {100, "AcDbText"},
                                 {10, "0.0"},         {20, "0.0"}, {30, "0.0"},
                                 {40, "0.2"},         {1, ""},     {100, "AcDbAttributeDefinition"},
                                 {3, "Number?"},      {2, "NO"},   {70, "0"}};
    const test::Groups line = {{0, "LINE"}, {5, "41"},         {330, "31"}, {100, "AcDbEntity"},
                               {8, "0"},    {100, "AcDbLine"}, {10, "0.0"}, {20, "0.0"},
                               {30, "0.0"}, {11, "1.0"},       {21, "1.0"}, {31, "0.0"}};

    test::Groups table = {{0, "ACAD_TABLE"},  {5, "50"},
                          {330, "1F"},        {100, "AcDbEntity"},
                          {8, "0"},           {100, "AcDbBlockReference"},
                          {2, "*T7"},         {10, "1.0"},
                          {20, "2.0"},        {30, "0.0"},
                          {100, "AcDbTable"}, {280, "0"},
                          {11, "1.0"},        {21, "0.0"},
                          {31, "0.0"},        {90, "22"},
                          {91, "3"},          {92, "4"},
                          {93, "0"},          {94, "0"},
                          {95, "0"},          {96, "0"}};
    for (int r = 0; r < 3; ++r) table.emplace_back(141, "0.6");
    for (int c = 0; c < 4; ++c) table.emplace_back(142, "2.5");
    const std::vector<test::Groups> cells = {
        value_cell("4", {{1, "Item"}}, "", "Item"),
        value_cell("2", {{140, "0.5"}}, "", "0.500000"),
        value_cell("2", {{140, "1.047197551196597"}}, "%au0", "60"),
        value_cell("32", {{11, "0.0"}, {21, "0.0"}, {31, "0.0"}}, "",
                   "0.000000, 0.000000, 0.000000"),
        value_cell("8", {{92, "16"}, {310, "E8070B0005000F000000000000000000"}}, "", "11/15/2024"),
        value_cell("1", {{91, "5"}}, "", "5"),
        value_cell("2", {{140, "35.0"}}, "%lu2%pr2%ps[,%]", "35.00%"),
        value_cell("2", {{140, "100.0"}}, "%lu2%pr2%ps[$,]", "$100.00"),
        value_cell("4", {{1, "cell format 1"}}, "%tc1", "CELL FORMAT 1"),
        block_cell("30", {{331, "40"}, {300, "A-17"}}),
        block_cell("31", {}),
        value_cell("32", {}, "", ""),
    };
    for (const test::Groups& c : cells) table.insert(table.end(), c.begin(), c.end());

    return test::dxf_text(test::join({
        section("HEADER", {{9, "$ACADVER"}, {1, "AC1032"}, {9, "$HANDSEED"}, {5, "100"}}),
        section("TABLES", test::join({{{0, "TABLE"},
                                       {2, "BLOCK_RECORD"},
                                       {5, "1"},
                                       {330, "0"},
                                       {100, "AcDbSymbolTable"},
                                       {70, "4"}},
                                      record("1F", "*Model_Space"),
                                      record("1E", "*Paper_Space"),
                                      record("30", "my_block"),
                                      record("31", "*U1"),
                                      {{0, "ENDTAB"}}})),
        section("BLOCKS", test::join({block("20", "1F", "*Model_Space", "0", {}, "21"),
                                      block("22", "1E", "*Paper_Space", "0", {}, "23"),
                                      block("32", "30", "my_block", "2", attdef, "33"),
                                      block("34", "31", "*U1", "1", line, "35")})),
        section("ENTITIES", table),
        {{0, "EOF"}},
    }));
}

const zendral_model::Table* first_table(const Drawing& d) {
    for (const zendral_model::EntityPtr& e : d.model)
        if (const auto* t = e->kind.get<zendral_model::Table>()) return t;
    ADD_FAILURE() << "no table in model space";
    return nullptr;
}

// The saved table's cells open with the texts they showed, each kept cell
// still holding the groups it was read with; the cell at (row, column)
// `edited` holds what its edit made and nothing kept.
std::function<void(const Drawing&, const Drawing&)>
same_cells(std::optional<std::pair<std::size_t, std::size_t>> edited = std::nullopt) {
    return [edited](const Drawing& saved, const Drawing& opened) {
        const zendral_model::Table* before = first_table(saved);
        const zendral_model::Table* after = first_table(opened);
        ASSERT_TRUE(before && after);
        ASSERT_EQ(after->cells.size(), before->cells.size());
        for (std::size_t r = 0; r < before->cells.size(); ++r) {
            ASSERT_EQ(after->cells[r].size(), before->cells[r].size());
            for (std::size_t c = 0; c < before->cells[r].size(); ++c) {
                const zendral_model::TableCell& a = before->cells[r][c];
                const zendral_model::TableCell& b = after->cells[r][c];
                EXPECT_EQ(b.text, a.text) << r << ", " << c;
                if (edited == std::pair{r, c}) {
                    EXPECT_EQ(b.kept, nullptr) << "the edited cell keeps what it was";
                } else {
                    ASSERT_EQ(b.kept != nullptr, a.kept != nullptr) << r << ", " << c;
                    if (a.kept) {
                        EXPECT_EQ(*b.kept, *a.kept) << r << ", " << c;
                    }
                }
            }
        }
    };
}

// The value blocks of the census that hold more than a text: a typed value
// or a format.
std::vector<std::vector<std::string>> typed_values(const json& census) {
    std::vector<std::vector<std::string>> out;
    for (const json& v : census["table_values"]) {
        const auto value = v.get<std::vector<std::string>>();
        if ((value.at(0) != "0" && value.at(0) != "4") || !value.at(1).empty())
            out.push_back(value);
    }
    return out;
}

// The block pointers of the table name block records, none of them null,
// and its attribute value names the attribute definition.
void block_cells_counted(const json& saved) {
    EXPECT_EQ(census_count(saved, "pointers", "ACAD_TABLE 340 BLOCK_RECORD"), 2);
    EXPECT_EQ(census_count(saved, "nulls", "ACAD_TABLE 340"), 0);
    EXPECT_EQ(census_count(saved, "pointers", "ACAD_TABLE 331 ATTDEF"), 1);
    EXPECT_EQ(census_count(saved, "nulls", "ACAD_TABLE 331"), 0);
}

// The typed-cell file with the angle cell (row 0, column 2) edited to a text.
Drawing typed_cells_with_an_edit() {
    std::optional<Drawing> d = test::open_bytes(file_with_typed_cells(), "the typed cells");
    if (!d) return Drawing::bare();
    std::optional<Handle> table;
    for (const zendral_model::EntityPtr& e : d->model)
        if (e->kind.get<zendral_model::Table>() != nullptr) table = e->handle;
    EXPECT_TRUE(table);
    if (!table) return *d;
    EXPECT_TRUE(d->modify_entity(*table, [](zendral_model::Entity& e) {
        e.kind.get<zendral_model::Table>()->cells.at(0).at(2).text = "sixty";
    }));
    return *d;
}

// ---- 3. dimension associativity -------------------------------------------------------------

// The dimensions of the file that are tied to geometry (by their handle in
// the fixture) keep the associations the program holds, and those it does
// not follow come back as read.
void same_dimension_ties(const Drawing& saved, const Drawing& opened) {
    for (const std::uint64_t h : {0x200, 0x201, 0x202, 0x203, 0x210}) {
        const auto find = [&](const Drawing& d) -> const zendral_model::Dimension* {
            if (const auto* e = d.entity(Handle{h}))
                return (*e)->kind.get<zendral_model::Dimension>();
            for (const auto& [name, block] : d.blocks)
                if (const auto* e = block->entities.get(Handle{h}))
                    return (*e)->kind.get<zendral_model::Dimension>();
            return nullptr;
        };
        const auto* before = find(saved);
        const auto* after = find(opened);
        ASSERT_TRUE(before && after) << std::hex << h;
        EXPECT_EQ(after->assoc, before->assoc) << std::hex << h;
    }
    // The radius dimension's extended data stays as it is.
    const auto xdata = [](const Drawing& d) {
        return (*d.entity(Handle{0x200}))->common.xdata.get();
    };
    ASSERT_TRUE(saved.entity(Handle{0x200}) && opened.entity(Handle{0x200}));
    EXPECT_FALSE(xdata(saved).empty());
    EXPECT_EQ(xdata(opened), xdata(saved));
    // The four ties the program does not follow are kept again.
    const auto kept = [](const Drawing& d) {
        return std::count_if(
            d.foreign->objects.begin(), d.foreign->objects.end(),
            [](const zendral_model::ForeignObject& o) { return o.kind == "DIMASSOC"; });
    };
    EXPECT_EQ(kept(opened), kept(saved));
    EXPECT_EQ(kept(opened), 4);
}

// Every association of the file, each pointer of it to the records it ties,
// and the reactors of the geometry and of the dimensions back to it.
void dimension_ties_counted(const json& original, const json& saved) {
    for (const char* key :
         {"DIMASSOC 331 CIRCLE", "DIMASSOC 331 LINE", "DIMASSOC 331 LWPOLYLINE",
          "DIMASSOC 330 DIMENSION", "DIMASSOC 330 DICTIONARY", "DICTIONARY 360 DIMASSOC",
          "DIMENSION 360 DICTIONARY", "DIMENSION 330 DIMASSOC", "CIRCLE 330 DIMASSOC",
          "LINE 330 DIMASSOC", "LWPOLYLINE 330 DIMASSOC", "DIMENSION 1005 CIRCLE"})
        EXPECT_EQ(census_count(saved, "pointers", key), census_count(original, "pointers", key))
            << key;
    EXPECT_EQ(census_count(saved, "records", "DIMASSOC"), 5);
    for (const char* key : {"DIMASSOC 330", "DIMASSOC 331", "DICTIONARY 360", "DIMENSION 360"})
        EXPECT_EQ(census_count(saved, "nulls", key), 0) << key;
}

// The dimensions of another program that the program keeps as read, by
// their handle in the fixture.
constexpr std::uint64_t kKeptDimensions[] = {0x220, 0x221, 0x222};

// The kept dimension with the handle, in a space or in a block.
const zendral_model::Entity* kept_dimension(const Drawing& d, std::uint64_t h) {
    if (const auto* e = d.entity(Handle{h})) return e->get();
    for (const auto& [name, block] : d.blocks)
        if (const auto* e = block->entities.get(Handle{h})) return e->get();
    return nullptr;
}

// Each kept dimension opens again as the record it was, with its extension
// dictionary and its reactor, and the objects they name come back with it.
void kept_dimensions_keep_their_ties(const Drawing& saved, const Drawing& opened) {
    const auto kept_of = [](const Drawing& d, std::string_view kind) {
        return std::count_if(d.foreign->objects.begin(), d.foreign->objects.end(),
                             [&](const zendral_model::ForeignObject& o) { return o.kind == kind; });
    };
    EXPECT_EQ(kept_of(saved, "DIMASSOC"), 3);
    EXPECT_EQ(kept_of(opened, "DIMASSOC"), 3);
    for (const std::uint64_t h : kKeptDimensions) {
        SCOPED_TRACE(Handle{h}.hex());
        const zendral_model::Entity* before = kept_dimension(saved, h);
        const zendral_model::Entity* after = kept_dimension(opened, h);
        ASSERT_TRUE(before && after);
        ASSERT_NE(after->kind.get<zendral_model::Unknown>(), nullptr);
        EXPECT_EQ(after->kind.get<zendral_model::Unknown>()->dxf_type,
                  before->kind.get<zendral_model::Unknown>()->dxf_type);
        const auto extra = opened.foreign->by_handle.find(Handle{h});
        ASSERT_NE(extra, opened.foreign->by_handle.end());
        ASSERT_TRUE(extra->second.xdictionary);
        EXPECT_EQ(extra->second.reactors.size(), 1u);
        // The dictionary is a kept object listing the association, which
        // names the dimension.
        const auto dictionary =
            std::find_if(opened.foreign->objects.begin(), opened.foreign->objects.end(),
                         [&](const zendral_model::ForeignObject& o) {
                             return o.handle == *extra->second.xdictionary;
                         });
        ASSERT_NE(dictionary, opened.foreign->objects.end());
        EXPECT_EQ(dictionary->kind, "DICTIONARY");
        const bool lists = std::any_of(dictionary->tags.begin(), dictionary->tags.end(),
                                       [](const zendral_model::RawTag& t) {
                                           return t.code == 3 && t.value == "ACAD_DIMASSOC";
                                       });
        EXPECT_TRUE(lists);
    }
}

// Every association of the file comes back whole, tied to the same
// dimension and geometry through the dimension's dictionary, and the
// geometry and the dimensions still list it among their reactors.
void kept_dimension_ties_counted(const json& original, const json& saved) {
    ASSERT_TRUE(original.is_object());
    EXPECT_EQ(census_count(saved, "records", "DIMASSOC"), 3);
    ASSERT_TRUE(saved.contains("dimassocs"));
    EXPECT_EQ(saved["dimassocs"], original["dimassocs"]);
    EXPECT_EQ(original["dimassocs"].size(), 3u);
    for (const auto& [dimension, ties] : original["dimassocs"].items()) {
        ASSERT_EQ(ties.size(), 1u) << dimension;
        EXPECT_TRUE(ties[0]["listed"].get<bool>()) << dimension;
    }
    for (const char* key :
         {"ARC_DIMENSION 360 DICTIONARY", "LARGE_RADIAL_DIMENSION 360 DICTIONARY",
          "ARC_DIMENSION 330 DIMASSOC", "LARGE_RADIAL_DIMENSION 330 DIMASSOC",
          "DIMASSOC 330 ARC_DIMENSION", "DIMASSOC 330 LARGE_RADIAL_DIMENSION",
          "DICTIONARY 330 ARC_DIMENSION", "DICTIONARY 330 LARGE_RADIAL_DIMENSION",
          "DIMASSOC 331 ARC", "DIMASSOC 331 CIRCLE", "ARC 330 DIMASSOC", "CIRCLE 330 DIMASSOC"}) {
        EXPECT_EQ(census_count(saved, "pointers", key), census_count(original, "pointers", key))
            << key;
        EXPECT_GT(census_count(original, "pointers", key), 0) << key;
    }
    for (const char* key : {"ARC_DIMENSION", "LARGE_RADIAL_DIMENSION"})
        EXPECT_EQ(census_count(saved, "records", key), census_count(original, "records", key))
            << key;
}

// ---- 4. annotative objects ------------------------------------------------------------------

// One record of another program's OBJECTS section owned by `owner`, which is
// also its reactor, as the records of annotation data are.
test::Groups owned_object(const std::string& type, const std::string& handle,
                          const std::string& owner, const test::Groups& rest) {
    test::Groups out = {{0, type},    {5, handle}, {102, "{ACAD_REACTORS"},
                        {330, owner}, {102, "}"},  {330, owner}};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// The root dictionary C with the scale list 10 ("1:1" as 11 under the entry
// A0, "1:50" as 12 under A1) and further root entries, then the SCALE
// objects.
test::Groups root_with_scales(const test::Groups& entries = {}) {
    test::Groups root = {
        {0, "DICTIONARY"},     {5, "C"},   {330, "0"}, {100, "AcDbDictionary"}, {281, "1"},
        {3, "ACAD_SCALELIST"}, {350, "10"}};
    root.insert(root.end(), entries.begin(), entries.end());
    const auto scale = [](const std::string& handle, const std::string& name,
                          const std::string& drawing_units) {
        return owned_object("SCALE", handle, "10",
                            {{100, "AcDbScale"},
                             {70, "0"},
                             {300, name},
                             {140, "1.0"},
                             {141, drawing_units},
                             {290, drawing_units == "1.0" ? "1" : "0"}});
    };
    return test::join(
        {root,
         owned_object(
             "DICTIONARY", "10", "C",
             {{100, "AcDbDictionary"}, {281, "1"}, {3, "A0"}, {350, "11"}, {3, "A1"}, {350, "12"}}),
         scale("11", "1:1", "1.0"), scale("12", "1:50", "50.0")});
}

// 102 "{ACAD_XDICTIONARY", 360 the dictionary, 102 "}".
test::Groups xdictionary_link(const std::string& dictionary) {
    return {{102, "{ACAD_XDICTIONARY"}, {360, dictionary}, {102, "}"}};
}

// The annotation data another program keeps for one entity: its extension
// dictionary `d` (with further entries), the context data manager d+1, the
// dictionary of scales d+2 and one context data record per (record handle,
// scale handle), the first one the default, with the record's own groups.
struct Contexts {
    std::string type;
    std::vector<std::pair<std::string, std::string>> records; // (handle, SCALE handle)
    test::Groups body;
};
test::Groups annotation_data(const std::string& entity, int d, const Contexts& contexts,
                             const test::Groups& more_entries = {}) {
    const auto hex = [](int n) {
        std::ostringstream o;
        o << std::uppercase << std::hex << n;
        return o.str();
    };
    test::Groups xdict = {{0, "DICTIONARY"},
                          {5, hex(d)},
                          {330, entity},
                          {100, "AcDbDictionary"},
                          {280, "1"},
                          {281, "1"},
                          {3, "AcDbContextDataManager"},
                          {360, hex(d + 1)}};
    xdict.insert(xdict.end(), more_entries.begin(), more_entries.end());
    test::Groups listed = {{100, "AcDbDictionary"}, {281, "1"}};
    for (std::size_t i = 0; i < contexts.records.size(); ++i) {
        listed.emplace_back(3, "*A" + std::to_string(i + 1));
        listed.emplace_back(350, contexts.records[i].first);
    }
    test::Groups out = test::join({xdict,
                                   owned_object("DICTIONARY", hex(d + 1), hex(d),
                                                {{100, "AcDbDictionary"},
                                                 {281, "1"},
                                                 {3, "ACDB_ANNOTATIONSCALES"},
                                                 {350, hex(d + 2)}}),
                                   owned_object("DICTIONARY", hex(d + 2), hex(d + 1), listed)});
    for (std::size_t i = 0; i < contexts.records.size(); ++i) {
        test::Groups rest = {{100, "AcDbObjectContextData"},
                             {70, "4"},
                             {290, i == 0 ? "1" : "0"},
                             {100, "AcDbAnnotScaleObjectContextData"},
                             {340, contexts.records[i].second}};
        rest.insert(rest.end(), contexts.body.begin(), contexts.body.end());
        out = test::join(
            {out, owned_object(contexts.type, contexts.records[i].first, hex(d + 2), rest)});
    }
    return out;
}

// The annotative TEXT "Note" 2A of another program, whose extension
// dictionary is 30.
test::Groups annotative_note() {
    return test::join({{{0, "TEXT"}, {5, "2A"}},
                       xdictionary_link("30"),
                       {{330, "1F"},
                        {100, "AcDbEntity"},
                        {8, "0"},
                        {100, "AcDbText"},
                        {10, "1.0"},
                        {20, "2.0"},
                        {30, "0.0"},
                        {40, "2.5"},
                        {1, "Note"},
                        {100, "AcDbText"}},
                       test::annotative_mark(true)});
}

// A file of another program (2010) with an annotative text 2A shown at
// 1:50 and 1:1 (its dictionary lists them in that order), an annotative
// multiline text 2B at 1:1, and a text 2C whose mark says it is not
// annotative.
std::string file_with_annotative_texts() {
    using test::section;
    const test::Groups text_context = {{70, "0"},   {50, "0.0"}, {10, "1.0"},
                                       {20, "2.0"}, {11, "0.0"}, {21, "0.0"}};
    const test::Groups mtext_context = {{70, "1"},    {10, "0.0"}, {20, "10.0"}, {30, "0.0"},
                                        {11, "1.0"},  {21, "0.0"}, {31, "0.0"},  {40, "0.0"},
                                        {41, "20.0"}, {42, "8.0"}, {43, "2.5"},  {71, "0"}};
    const test::Groups text = annotative_note();
    const test::Groups mtext = test::join({{{0, "MTEXT"}, {5, "2B"}},
                                           xdictionary_link("40"),
                                           {{330, "1F"},
                                            {100, "AcDbEntity"},
                                            {8, "0"},
                                            {100, "AcDbMText"},
                                            {10, "0.0"},
                                            {20, "10.0"},
                                            {30, "0.0"},
                                            {40, "2.5"},
                                            {41, "20.0"},
                                            {71, "1"},
                                            {1, "Multi"}},
                                           test::annotative_mark(true)});
    const test::Groups plain = test::join({{{0, "TEXT"},
                                            {5, "2C"},
                                            {330, "1F"},
                                            {100, "AcDbEntity"},
                                            {8, "0"},
                                            {100, "AcDbText"},
                                            {10, "5.0"},
                                            {20, "5.0"},
                                            {30, "0.0"},
                                            {40, "2.5"},
                                            {1, "Plain"},
                                            {100, "AcDbText"}},
                                           test::annotative_mark(false)});
    return test::dxf_text(test::join({
        section("HEADER", {{9, "$ACADVER"}, {1, "AC1024"}, {9, "$HANDSEED"}, {5, "100"}}),
        section("ENTITIES", test::join({text, mtext, plain})),
        section("OBJECTS", test::join({root_with_scales(),
                                       annotation_data("2A", 0x30,
                                                       {"ACDB_TEXTOBJECTCONTEXTDATA_CLASS",
                                                        {{"33", "12"}, {"34", "11"}},
                                                        text_context}),
                                       annotation_data("2B", 0x40,
                                                       {"ACDB_MTEXTOBJECTCONTEXTDATA_CLASS",
                                                        {{"43", "11"}},
                                                        mtext_context})})),
        {{0, "EOF"}},
    }));
}

// The names of an entity's annotation scales; empty for one that is not
// annotative, with a test failure when no entity has the handle.
std::vector<std::string> scale_names(const Drawing& d, std::uint64_t handle) {
    const zendral_model::EntityPtr* e = d.entity(Handle{handle});
    if (e == nullptr) {
        ADD_FAILURE() << "no entity " << Handle{handle}.hex();
        return {};
    }
    std::vector<std::string> out;
    for (const zendral_model::AnnoScale& s : (*e)->common.annoScales) out.push_back(s.name);
    return out;
}

// The annotative mark the independent reader finds on an entity; null, with
// a test failure, when the entity carries none.
json mark_of(const json& census, const std::string& handle) {
    const json& marks = census["annotative"]["marks"];
    if (!marks.contains(handle)) {
        ADD_FAILURE() << "no annotative mark on " << handle << " in " << marks.dump();
        return {};
    }
    return marks[handle];
}

// Whether the file is of a release whose records carry context data.
bool has_context_records(const json& census) {
    const json& release = census["annotative"]["release"];
    return release.is_string() && release.get<std::string>() >= "AC1021";
}

// The scales the independent reader finds an entity marked annotative at:
// the context records' scales from 2007 on, none before.
std::function<void(const json&, const json&)>
marked_at(std::vector<std::pair<std::string, std::vector<std::string>>> expected) {
    return [expected](const json&, const json& saved) {
        for (const auto& [handle, scales] : expected) {
            const json mark = mark_of(saved, handle);
            if (mark.is_null()) continue;
            EXPECT_EQ(mark["flag"], 1) << handle;
            const auto entries = mark["entries"].get<std::vector<std::string>>();
            EXPECT_NE(std::find(entries.begin(), entries.end(), "AcDbContextDataManager"),
                      entries.end())
                << handle;
            const auto written = mark["scales"].get<std::vector<std::string>>();
            if (has_context_records(saved)) {
                EXPECT_EQ(written, scales) << handle;
            } else {
                EXPECT_TRUE(written.empty()) << handle;
            }
        }
    };
}

// A file of another program (2000) whose block reference 3A, dimension 3B
// and leader 3C are marked annotative with no context records, as releases
// before 2007 write them; its current annotation scale is 1:50.
std::string file_with_marks_only() {
    using test::section;
    const auto entity = [](const std::string& type, const std::string& handle, int dictionary,
                           const std::string& subclass, const test::Groups& own) {
        std::ostringstream d;
        d << std::uppercase << std::hex << dictionary;
        return test::join({{{0, type}, {5, handle}},
                           xdictionary_link(d.str()),
                           {{330, "1F"}, {100, "AcDbEntity"}, {8, "0"}, {100, subclass}},
                           own,
                           test::annotative_mark(true)});
    };
    const test::Groups insert = entity("INSERT", "3A", 0x50, "AcDbBlockReference",
                                       {{2, "Tag"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"}});
    const test::Groups dimension = entity("DIMENSION", "3B", 0x60, "AcDbDimension",
                                          {{2, "*D1"},
                                           {10, "10.0"},
                                           {20, "5.0"},
                                           {30, "0.0"},
                                           {11, "5.0"},
                                           {21, "5.0"},
                                           {31, "0.0"},
                                           {70, "33"},
                                           {3, "Standard"},
                                           {100, "AcDbAlignedDimension"},
                                           {13, "0.0"},
                                           {23, "0.0"},
                                           {33, "0.0"},
                                           {14, "10.0"},
                                           {24, "0.0"},
                                           {34, "0.0"}});
    const test::Groups leader = entity("LEADER", "3C", 0x70, "AcDbLeader",
                                       {{3, "Standard"},
                                        {71, "1"},
                                        {72, "0"},
                                        {76, "2"},
                                        {10, "0.0"},
                                        {20, "0.0"},
                                        {30, "0.0"},
                                        {10, "4.0"},
                                        {20, "3.0"},
                                        {30, "0.0"}});
    const test::Groups block = {{0, "BLOCK"},
                                {5, "20"},
                                {330, "1F"},
                                {100, "AcDbEntity"},
                                {8, "0"},
                                {100, "AcDbBlockBegin"},
                                {2, "Tag"},
                                {70, "0"},
                                {10, "0.0"},
                                {20, "0.0"},
                                {30, "0.0"},
                                {3, "Tag"},
                                {1, ""},
                                {0, "LINE"},
                                {5, "21"},
                                {330, "1F"},
                                {100, "AcDbEntity"},
                                {8, "0"},
                                {100, "AcDbLine"},
                                {10, "0.0"},
                                {20, "0.0"},
                                {30, "0.0"},
                                {11, "1.0"},
                                {21, "1.0"},
                                {31, "0.0"},
                                {0, "ENDBLK"},
                                {5, "22"},
                                {330, "1F"},
                                {100, "AcDbEntity"},
                                {8, "0"},
                                {100, "AcDbBlockEnd"}};
    const Contexts none{"", {}, {}};
    return test::dxf_text(test::join({
        section("HEADER", {{9, "$ACADVER"},
                           {1, "AC1015"},
                           {9, "$HANDSEED"},
                           {5, "100"},
                           {9, "$CANNOSCALE"},
                           {1, "1:50"}}),
        section("BLOCKS", block),
        section("ENTITIES", test::join({insert, dimension, leader})),
        section("OBJECTS",
                test::join({root_with_scales(), annotation_data("3A", 0x50, none),
                            annotation_data("3B", 0x60, none), annotation_data("3C", 0x70, none)})),
        {{0, "EOF"}},
    }));
}

// A new drawing with an annotative text, multiline text, block reference,
// multileader, hatch, dimension and leader, each at 1:1 and 1:50.
Drawing annotative_objects_made_here() {
    Drawing d = Drawing::new_metric();
    const auto* one = d.anno_scale("1:1");
    const auto* fifty = d.anno_scale("1:50");
    EXPECT_TRUE(one && fifty);
    zendral_model::Common c;
    if (one && fifty) c.annoScales = {*one, *fifty};

    auto block = std::make_shared<zendral_model::Block>(zendral_model::Block::make("Tag"));
    zendral_model::Line line;
    line.b = {1, 1, 0};
    block->entities.push({Handle{0x5000}, {}, zendral_model::EntityKind{line}});
    d.blocks["Tag"] = block;

    zendral_model::Text text;
    text.insert = {1, 2, 0};
    text.height = 2.5;
    text.value = "Note";
    text.style = "Standard";
    zendral_model::MText mtext;
    mtext.insert = {0, 10, 0};
    mtext.height = 2.5;
    mtext.width = 20;
    mtext.contents = "Multi";
    mtext.style = "Standard";
    zendral_model::Insert insert;
    insert.block = "Tag";
    insert.insert = {30, 0, 0};
    zendral_model::MLeader mleader;
    mleader.leaders = {{{40, 0, 0}, {45, 5, 0}}};
    mleader.landing = {45, 5, 0};
    mleader.dogleg = 2;
    mleader.arrowSize = 2.5;
    mleader.text = mtext;
    mleader.text->insert = {47, 6, 0};
    mleader.style = "Standard";
    zendral_model::Hatch hatch;
    hatch.pattern = "SOLID";
    hatch.solid = true;
    zendral_model::HatchLoop loop;
    for (const zendral_geom::Vec2 p : {zendral_geom::Vec2{60, 0}, {70, 0}, {70, 10}})
        loop.vertices.push_back(zendral_geom::PolyVertex::make(p));
    loop.outer = true;
    hatch.loops = {loop};
    zendral_model::Dimension dim;
    dim.kind.v = zendral_model::DimKind::Aligned{};
    dim.p13 = {0, -10, 0};
    dim.p14 = {10, -10, 0};
    dim.defpt = {10, -15, 0};
    dim.textMid = {5, -15, 0};
    dim.style = "ISO-25";
    dim.measurement = 10;
    zendral_model::Leader leader;
    leader.vertices = {{0, 30, 0}, {5, 35, 0}};
    for (zendral_model::EntityKind kind :
         {zendral_model::EntityKind{zendral_model::Boxed<zendral_model::Text>{text}},
          zendral_model::EntityKind{zendral_model::Boxed<zendral_model::MText>{mtext}},
          zendral_model::EntityKind{zendral_model::Boxed<zendral_model::Insert>{insert}},
          zendral_model::EntityKind{zendral_model::Boxed<zendral_model::MLeader>{mleader}},
          zendral_model::EntityKind{zendral_model::Boxed<zendral_model::Hatch>{hatch}},
          zendral_model::EntityKind{zendral_model::Boxed<zendral_model::Dimension>{dim}},
          zendral_model::EntityKind{zendral_model::Boxed<zendral_model::Leader>{leader}}})
        EXPECT_TRUE(d.add(Space::model(), c, std::move(kind)));
    return d;
}

// Every entity opens with the scales it was saved with.
void same_scales(const Drawing& saved, const Drawing& opened) {
    for (const zendral_model::EntityPtr& e : saved.model) {
        const zendral_model::EntityPtr* back = opened.entity(e->handle);
        // A multileader before 2007 comes back as the records written for it.
        if (back == nullptr && e->kind.id() == zendral_model::KindId::MLeader) continue;
        ASSERT_NE(back, nullptr) << e->handle.hex();
        EXPECT_EQ((*back)->common.annoScales, e->common.annoScales) << e->handle.hex();
    }
}

// A file of another program (2010) whose annotative text 2A keeps data of
// another application in the extension dictionary that names its context
// data manager.
std::string file_with_shared_dictionary() {
    using test::section;
    const test::Groups text = annotative_note();
    const test::Groups kept =
        owned_object("XRECORD", "38", "30", {{100, "AcDbXrecord"}, {280, "1"}, {1, "kept"}});
    return test::dxf_text(test::join({
        section("HEADER", {{9, "$ACADVER"}, {1, "AC1024"}, {9, "$HANDSEED"}, {5, "100"}}),
        section("ENTITIES", text),
        section(
            "OBJECTS",
            test::join(
                {root_with_scales(),
                 annotation_data(
                     "2A", 0x30,
                     {"ACDB_TEXTOBJECTCONTEXTDATA_CLASS",
                      {{"33", "12"}},
                      {{70, "0"}, {50, "0.0"}, {10, "1.0"}, {20, "2.0"}, {11, "0.0"}, {21, "0.0"}}},
                     {{3, "MyAppData"}, {360, "38"}}),
                 kept})),
        {{0, "EOF"}},
    }));
}

// ---- 5. pointers to annotation scales -------------------------------------------------------

// A file of another program whose kept record MyViews points at the SCALE
// objects of the scale list (1:50 with a 340, 1:1 with a 330 inside its
// data) and at one the drawing does not list (its units are no scale).
std::string file_with_scale_pointers() {
    using test::section;
    const test::Groups bad = owned_object(
        "SCALE", "13", "10",
        {{100, "AcDbScale"}, {70, "0"}, {300, "none"}, {140, "0.0"}, {141, "1.0"}, {290, "0"}});
    const test::Groups kept =
        owned_object("XRECORD", "50", "C",
                     {{100, "AcDbXrecord"}, {280, "1"}, {340, "12"}, {330, "11"}, {340, "13"}});
    return test::dxf_text(test::join({
        section("HEADER", {{9, "$ACADVER"}, {1, "AC1015"}, {9, "$HANDSEED"}, {5, "100"}}),
        section("OBJECTS",
                test::join({root_with_scales({{3, "MyViews"}, {350, "50"}}), bad, kept})),
        {{0, "EOF"}},
    }));
}

// ---- 6. leaders and their text --------------------------------------------------------------

// The fixtures of the cases of leaders and attributes, apart from the other cases' own.
namespace links {

// The head of a file of release 2000: its HEADER (the next free handle
// 1000), and its TABLES with the block records *Model_Space (1F),
// *Paper_Space (1E) and those of `blocks` (name, handle).
test::Groups file_head(const std::vector<std::pair<std::string, std::string>>& blocks = {}) {
    test::Groups records = {
        {0, "TABLE"}, {2, "BLOCK_RECORD"},      {5, "1"},
        {330, "0"},   {100, "AcDbSymbolTable"}, {70, std::to_string(2 + blocks.size())}};
    const auto block_record = [&](const std::string& name, const std::string& handle) {
        records = test::join({records,
                              {{0, "BLOCK_RECORD"},
                               {5, handle},
                               {330, "1"},
                               {100, "AcDbSymbolTableRecord"},
                               {100, "AcDbBlockTableRecord"},
                               {2, name}}});
    };
    block_record("*Model_Space", "1F");
    block_record("*Paper_Space", "1E");
    for (const auto& [name, handle] : blocks) block_record(name, handle);
    records.emplace_back(0, "ENDTAB");
    return test::join({
        test::section("HEADER", {{9, "$ACADVER"}, {1, "AC1015"}, {9, "$HANDSEED"}, {5, "1000"}}),
        test::section("TABLES", records),
    });
}

// The BLOCK and ENDBLK records of a block around its entities.
test::Groups block(const std::string& name, const std::string& record, const std::string& begin,
                   const std::string& end, const test::Groups& entities = {}) {
    return test::join({{{0, "BLOCK"},
                        {5, begin},
                        {330, record},
                        {100, "AcDbEntity"},
                        {8, "0"},
                        {100, "AcDbBlockBegin"},
                        {2, name},
                        {70, "0"},
                        {10, "0"},
                        {20, "0"},
                        {30, "0"},
                        {3, name}},
                       entities,
                       {{0, "ENDBLK"},
                        {5, end},
                        {330, record},
                        {100, "AcDbEntity"},
                        {8, "0"},
                        {100, "AcDbBlockEnd"}}});
}

// The spaces' blocks, then `more`.
test::Groups blocks_section(const test::Groups& more = {}) {
    return test::section("BLOCKS", test::join({block("*Model_Space", "1F", "20", "21"),
                                               block("*Paper_Space", "1E", "22", "23"), more}));
}

// A file of another program with two leaders, each pointing out what it
// annotates (a multiline text, a feature control frame), which has the
// leader among its reactors.
std::string file_with_leaders() {
    const auto leader = [](const std::string& handle, const std::string& kind,
                           const std::string& target) {
        return test::Groups{
            {0, "LEADER"},       {5, handle},     {330, "1F"}, {100, "AcDbEntity"}, {8, "0"},
            {100, "AcDbLeader"}, {3, "Standard"}, {71, "1"},   {72, "0"},           {73, kind},
            {74, "0"},           {75, "1"},       {40, "1.8"}, {41, "16.3"},        {76, "2"},
            {10, "0"},           {20, "0"},       {30, "0"},   {10, "10"},          {20, "5"},
            {30, "0"},           {340, target}};
    };
    const auto reacting = [](const std::string& leader) {
        return test::Groups{{102, "{ACAD_REACTORS"}, {330, leader}, {102, "}"}, {330, "1F"},
                            {100, "AcDbEntity"},     {8, "0"}};
    };
    const test::Groups mtext = test::join({{{0, "MTEXT"}, {5, "513"}},
                                           reacting("512"),
                                           {{100, "AcDbMText"},
                                            {10, "10.5"},
                                            {20, "5.5"},
                                            {30, "0"},
                                            {40, "1.4"},
                                            {41, "0"},
                                            {71, "7"},
                                            {72, "1"},
                                            {1, "Sample annotation"}}});
    const test::Groups frame = test::join({{{0, "TOLERANCE"}, {5, "521"}},
                                           reacting("520"),
                                           {{100, "AcDbFcf"},
                                            {3, "Standard"},
                                            {10, "20"},
                                            {20, "5"},
                                            {30, "0"},
                                            {1, "{\\Fgdt;j}%%v0.1"},
                                            {11, "1"},
                                            {21, "0"},
                                            {31, "0"}}});
    return test::dxf_text(test::join({
        file_head(),
        blocks_section(),
        test::section("ENTITIES", test::join({leader("512", "0", "513"), mtext,
                                              leader("520", "1", "521"), frame})),
        test::section("OBJECTS",
                      {{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"}}),
        {{0, "EOF"}},
    }));
}

// The drawing the bytes open as; a bare one, with a test failure, when they
// do not open.
Drawing opened_from(const std::string& bytes) {
    auto d = test::open_bytes(bytes, "the fixture");
    return d ? std::move(*d) : Drawing::bare();
}

// The entity of model space with the handle; null, with a test failure, when
// there is none.
const zendral_model::Entity* in_model(const Drawing& d, std::uint64_t handle) {
    const zendral_model::EntityPtr* e = d.model.get(Handle{handle});
    if (e == nullptr) ADD_FAILURE() << "no entity " << Handle{handle}.hex() << " in model space";
    return e ? e->get() : nullptr;
}

// What the leader with the handle points out, as the program holds it.
std::optional<std::uint64_t> annotation_of(const Drawing& d, std::uint64_t leader) {
    const zendral_model::Entity* e = in_model(d, leader);
    const auto* l = e ? e->kind.get<zendral_model::Leader>() : nullptr;
    if (l == nullptr || !l->annotation) return std::nullopt;
    return l->annotation->entity.value;
}

// Both leaders of the file open pointing out their annotation.
void leaders_point_out_their_text(const Drawing&, const Drawing& opened) {
    EXPECT_EQ(annotation_of(opened, 0x512), 0x513u);
    EXPECT_EQ(annotation_of(opened, 0x520), 0x521u);
}

// The file with a copy of the first leader: the copy names nothing.
Drawing leader_copied() {
    Drawing d = opened_from(file_with_leaders());
    zendral_model::Entity copy = **d.model.get(Handle{0x512});
    copy.handle = Handle{d.next_handle++};
    d.model.push(std::move(copy));
    return d;
}

// The same with the original erased: the text is no leader's any more.
Drawing leader_copied_original_erased() {
    Drawing d = leader_copied();
    d.remove_entity(Handle{0x512});
    return d;
}

// The file with the text of the first leader erased: that leader names nothing.
Drawing leader_text_erased() {
    Drawing d = opened_from(file_with_leaders());
    d.remove_entity(Handle{0x513});
    return d;
}

} // namespace links

// ---- 7. application dictionaries ------------------------------------------------------------

// A file of another program whose own dictionaries, and the records in them,
// carry no owner group: the root dictionary's entries name them.
std::string file_with_unowned_dictionaries() {
    using test::section;
    const test::Groups objects = {
        {0, "DICTIONARY"},
        {5, "C"},
        {330, "0"},
        {100, "AcDbDictionary"},
        {3, "ACAD_GROUP"},
        {350, "D"},
        {3, "APP_OBJECTS"},
        {350, "E"},
        {3, "AcDbVariableDictionary"},
        {350, "F"},
        {3, "ACAD_PLOTSETTINGS"},
        {350, "A1"},
        {0, "DICTIONARY"},
        {5, "D"},
        {330, "C"},
        {100, "AcDbDictionary"},
        // The application's dictionary and its records: no 330 anywhere.
        {0, "DICTIONARY"},
        {5, "E"},
        {100, "AcDbDictionary"},
        {281, "1"},
        {3, "Settings"},
        {350, "10"},
        {3, "More"},
        {350, "11"},
        {0, "XRECORD"},
        {5, "10"},
        {100, "AcDbXrecord"},
        {280, "1"},
        {1, "first"},
        {0, "XRECORD"},
        {5, "11"},
        {100, "AcDbXrecord"},
        {280, "1"},
        {1, "second"},
        {70, "7"},
        {0, "DICTIONARY"},
        {5, "F"},
        {100, "AcDbDictionary"},
        {281, "1"},
        {3, "APPVAR"},
        {350, "12"},
        {3, "OTHERVAR"},
        {350, "13"},
        {0, "DICTIONARYVAR"},
        {5, "12"},
        {100, "DictionaryVariables"},
        {280, "0"},
        {1, "2"},
        {0, "DICTIONARYVAR"},
        {5, "13"},
        {100, "DictionaryVariables"},
        {280, "0"},
        {1, "x"},
        {0, "DICTIONARY"},
        {5, "A1"},
        {100, "AcDbDictionary"},
        {281, "1"},
    };
    return test::dxf_text(test::join({
        section("HEADER", {{9, "$ACADVER"}, {1, "AC1015"}, {9, "$HANDSEED"}, {5, "100"}}),
        section("ENTITIES", line_record("1A", "1F", false, 0)),
        section("OBJECTS", objects),
        {{0, "EOF"}},
    }));
}

// The program keeps the application dictionaries and their records.
void unowned_dictionaries_opened(const Drawing&, const Drawing& opened) {
    const auto count = [&](std::string_view kind) {
        return std::count_if(opened.foreign->objects.begin(), opened.foreign->objects.end(),
                             [&](const zendral_model::ForeignObject& o) { return o.kind == kind; });
    };
    EXPECT_EQ(count("XRECORD"), 2);
    EXPECT_EQ(count("DICTIONARYVAR"), 2);
    std::vector<std::string> names;
    for (const auto& [name, handle] : opened.foreign->root_entries) names.push_back(name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ACAD_PLOTSETTINGS", "APP_OBJECTS",
                                               "AcDbVariableDictionary"}));
}

// Every record of the application dictionaries is written back under the
// root dictionary, each with its owner.
void unowned_dictionaries_kept(const json&, const json& saved) {
    const json& root = saved["root"];
    EXPECT_EQ(root.value("APP_OBJECTS", json()), json::array({"Settings", "More"}));
    EXPECT_EQ(root.value("AcDbVariableDictionary", json()), json::array({"APPVAR", "OTHERVAR"}));
    EXPECT_EQ(root.value("ACAD_PLOTSETTINGS", json()), json::array());
    EXPECT_EQ(census_count(saved, "records", "DICTIONARYVAR"), 2);
    EXPECT_EQ(census_count(saved, "pointers", "DICTIONARYVAR 330 DICTIONARY"), 2);
    EXPECT_EQ(saved["unowned"], json::object());
    EXPECT_EQ(census_count(saved, "nulls", "XRECORD 330"), 0);
}

// ---- 8. fields on attributes ----------------------------------------------------------------

namespace links {

// A record's extension dictionary `handle`, named in the record's groups.
test::Groups xdictionary_of(const std::string& handle) {
    return {{102, "{ACAD_XDICTIONARY"}, {360, handle}, {102, "}"}};
}

// A dictionary owned by `owner`, its entries (name, handle) hard-owned.
test::Groups dictionary(const std::string& handle, const std::string& owner,
                        const std::vector<std::pair<std::string, std::string>>& entries) {
    test::Groups out = {{0, "DICTIONARY"}, {5, handle},  {102, "{ACAD_REACTORS"}, {330, owner},
                        {102, "}"},        {330, owner}, {100, "AcDbDictionary"}, {280, "1"},
                        {281, "1"}};
    for (const auto& [name, h] : entries) out = test::join({out, {{3, name}, {360, h}}});
    return out;
}

// A FIELD object owned by `owner`, evaluated by `evaluator`, with its child
// fields.
test::Groups field(const std::string& handle, const std::string& owner,
                   const std::string& evaluator, const std::vector<std::string>& children,
                   const std::string& value) {
    test::Groups out = {{0, "FIELD"},
                        {5, handle},
                        {102, "{ACAD_REACTORS"},
                        {330, owner},
                        {102, "}"},
                        {330, owner},
                        {100, "AcDbField"},
                        {1, evaluator},
                        {2, "%<\\_FldIdx 0>%"},
                        {90, std::to_string(children.size())}};
    for (const std::string& c : children) out.emplace_back(360, c);
    return test::join({out,
                       {{97, "0"},
                        {91, "63"},
                        {92, "0"},
                        {94, "59"},
                        {95, "2"},
                        {96, "0"},
                        {300, ""},
                        {93, "1"},
                        {6, "ACFD_FIELD_VALUE"},
                        {90, "4"},
                        {1, value},
                        {301, value},
                        {98, std::to_string(value.size())}}});
}

// A block reference (A1) of the block "Tag" with one attribute (A2) of the
// value, before its SEQEND (A3); `attrib_extra` goes after the attribute's
// handle, `attrib_xdata` at its end.
test::Groups reference_with_attribute(const std::string& tag, const std::string& value,
                                      const test::Groups& attrib_extra,
                                      const test::Groups& attrib_xdata = {}) {
    return test::join({{{0, "INSERT"},
                        {5, "A1"},
                        {330, "1F"},
                        {100, "AcDbEntity"},
                        {8, "0"},
                        {100, "AcDbBlockReference"},
                        {66, "1"},
                        {2, "Tag"},
                        {10, "5"},
                        {20, "5"},
                        {30, "0"},
                        {0, "ATTRIB"},
                        {5, "A2"}},
                       attrib_extra,
                       {{330, "A1"},
                        {100, "AcDbEntity"},
                        {8, "0"},
                        {100, "AcDbText"},
                        {10, "5"},
                        {20, "5"},
                        {30, "0"},
                        {40, "1"},
                        {1, value},
                        {100, "AcDbAttribute"},
                        {2, tag},
                        {70, "0"}},
                       attrib_xdata,
                       {{0, "SEQEND"}, {5, "A3"}, {330, "A1"}, {100, "AcDbEntity"}, {8, "0"}}});
}

// The block "Tag" (record B0) with one attribute definition (B2) of the tag.
test::Groups tag_block(const std::string& tag, const test::Groups& attdef_extra) {
    return block("Tag", "B0", "B1", "B4",
                 test::join({{{0, "ATTDEF"}, {5, "B2"}},
                             attdef_extra,
                             {{330, "B0"},
                              {100, "AcDbEntity"},
                              {8, "0"},
                              {100, "AcDbText"},
                              {10, "0"},
                              {20, "0"},
                              {30, "0"},
                              {40, "1"},
                              {1, "default"},
                              {100, "AcDbAttributeDefinition"},
                              {3, "Label?"},
                              {2, tag},
                              {70, "0"}}}));
}

// A file of another program whose attribute (A2), attribute definition (B2)
// and text (A5) each hold a field in their extension dictionaries (E0, D0,
// F0), the attribute's with a child field, all four listed in the drawing's
// field list (90).
std::string file_with_attribute_fields() {
    const test::Groups text = test::join({{{0, "TEXT"}, {5, "A5"}},
                                          xdictionary_of("F0"),
                                          {{330, "1F"},
                                           {100, "AcDbEntity"},
                                           {8, "0"},
                                           {100, "AcDbText"},
                                           {10, "0"},
                                           {20, "9"},
                                           {30, "0"},
                                           {40, "1"},
                                           {1, "Sheet 1"},
                                           {100, "AcDbText"}}});
    const test::Groups objects = test::join({
        {{0, "DICTIONARY"},
         {5, "C"},
         {330, "0"},
         {100, "AcDbDictionary"},
         {281, "1"},
         {3, "ACAD_FIELDLIST"},
         {350, "90"}},
        dictionary("E0", "A2", {{"ACAD_FIELD", "E1"}}),
        dictionary("E1", "E0", {{"TEXT", "E2"}}),
        field("E2", "E1", "_text", {"E3"}, "2024"),
        field("E3", "E2", "AcVar", {}, "2024"),
        dictionary("D0", "B2", {{"ACAD_FIELD", "D1"}}),
        dictionary("D1", "D0", {{"TEXT", "D2"}}),
        field("D2", "D1", "AcVar", {}, "default"),
        dictionary("F0", "A5", {{"ACAD_FIELD", "F1"}}),
        dictionary("F1", "F0", {{"TEXT", "F2"}}),
        field("F2", "F1", "AcVar", {}, "Sheet 1"),
        {{0, "FIELDLIST"},
         {5, "90"},
         {102, "{ACAD_REACTORS"},
         {330, "C"},
         {102, "}"},
         {330, "C"},
         {100, "AcDbIdSet"},
         {90, "4"},
         {330, "E2"},
         {330, "E3"},
         {330, "D2"},
         {330, "F2"},
         {100, "AcDbFieldList"}},
    });
    return test::dxf_text(test::join({
        file_head({{"Tag", "B0"}}),
        blocks_section(tag_block("LABEL", xdictionary_of("D0"))),
        test::section(
            "ENTITIES",
            test::join({reference_with_attribute("LABEL", "2024", xdictionary_of("E0")), text})),
        test::section("OBJECTS", objects),
        {{0, "EOF"}},
    }));
}

// The attribute of the block reference A1 that was read from the record A2.
const zendral_model::Attrib* attribute_read_from_a2(const Drawing& d) {
    const zendral_model::Entity* e = in_model(d, 0xA1);
    const auto* insert = e ? e->kind.get<zendral_model::Insert>() : nullptr;
    if (insert == nullptr || insert->attribs.empty()) {
        ADD_FAILURE() << "no attribute on A1";
        return nullptr;
    }
    return &insert->attribs.front();
}

// The attribute opens as the same record, its field kept for it.
void attribute_keeps_its_field(const Drawing&, const Drawing& opened) {
    const zendral_model::Attrib* a = attribute_read_from_a2(opened);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->readFrom);
    EXPECT_EQ(a->readFrom->handle, Handle{0xA2});
    const auto kept = opened.foreign->by_handle.find(Handle{0xA2});
    ASSERT_NE(kept, opened.foreign->by_handle.end());
    EXPECT_TRUE(kept->second.xdictionary);
}

// Every field of the file, in its place, and the field list naming them.
void fields_kept(const json&, const json& saved) {
    EXPECT_EQ(census_count(saved, "records", "FIELD"), 4);
    EXPECT_EQ(census_count(saved, "pointers", "FIELDLIST 330 FIELD"), 4);
    EXPECT_EQ(census_count(saved, "nulls", "FIELDLIST 330"), 0);
    EXPECT_EQ(census_count(saved, "pointers", "ATTRIB 360 DICTIONARY"), 1);
    // Owner and reactor.
    EXPECT_EQ(census_count(saved, "pointers", "DICTIONARY 330 ATTRIB"), 2);
    EXPECT_EQ(census_count(saved, "pointers", "ATTDEF 360 DICTIONARY"), 1);
    EXPECT_EQ(census_count(saved, "pointers", "FIELD 360 FIELD"), 1);
    EXPECT_EQ(census_count(saved, "pointers", "FIELD 330 FIELD"), 2);
}

// The file with a copy of the block reference: the copy's attribute is a new
// record, without the original's field.
Drawing reference_with_field_copied() {
    Drawing d = opened_from(file_with_attribute_fields());
    zendral_model::Entity copy = **d.model.get(Handle{0xA1});
    copy.handle = Handle{d.next_handle++};
    d.model.push(std::move(copy));
    return d;
}

// A file of another program with an annotative attribute: its annotative
// mark, and the annotation context of the scale 1:1 in its extension
// dictionary.
std::string file_with_annotative_attribute() {
    const test::Groups objects = test::join({
        {{0, "DICTIONARY"},
         {5, "C"},
         {330, "0"},
         {100, "AcDbDictionary"},
         {281, "1"},
         {3, "ACAD_SCALELIST"},
         {350, "B6"}},
        dictionary("B6", "C", {{"A0", "B7"}}),
        {{0, "SCALE"},
         {5, "B7"},
         {102, "{ACAD_REACTORS"},
         {330, "B6"},
         {102, "}"},
         {330, "B6"},
         {100, "AcDbScale"},
         {70, "0"},
         {300, "1:1"},
         {140, "1.0"},
         {141, "1.0"},
         {290, "1"}},
        dictionary("E0", "A2", {{"AcDbContextDataManager", "E1"}}),
        dictionary("E1", "E0", {{"ACDB_ANNOTATIONSCALES", "E2"}}),
        dictionary("E2", "E1", {{"*A1", "E3"}}),
        {{0, "ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS"},
         {5, "E3"},
         {102, "{ACAD_REACTORS"},
         {330, "E2"},
         {102, "}"},
         {330, "E2"},
         {100, "AcDbObjectContextData"},
         {70, "4"},
         {290, "1"},
         {100, "AcDbAnnotScaleObjectContextData"},
         {340, "B7"},
         {70, "0"},
         {50, "0"},
         {40, "1"},
         {41, "1"},
         {10, "5"},
         {20, "5"},
         {30, "0"},
         {11, "5"},
         {21, "5"},
         {31, "0"},
         {290, "0"}},
    });
    const test::Groups annotative = {{1001, "AcadAnnotative"},
                                     {1000, "AnnotativeData"},
                                     {1002, "{"},
                                     {1070, "1"},
                                     {1070, "1"},
                                     {1002, "}"}};
    return test::dxf_text(test::join({
        file_head({{"Tag", "B0"}}),
        blocks_section(tag_block("LABEL", {})),
        test::section("ENTITIES",
                      reference_with_attribute("LABEL", "2024", xdictionary_of("E0"), annotative)),
        test::section("OBJECTS", objects),
        {{0, "EOF"}},
    }));
}

// Whether the application's extended data is kept for the attribute A2.
bool kept_application(const Drawing& d, std::string_view app) {
    const auto kept = d.foreign->by_handle.find(Handle{0xA2});
    if (kept == d.foreign->by_handle.end()) return false;
    return std::any_of(
        kept->second.xdata.begin(), kept->second.xdata.end(),
        [&](const zendral_model::RawTag& t) { return t.code == 1001 && t.value == app; });
}

// The file with its block reference moved, and the attribute with it.
Drawing annotative_attribute_moved() {
    Drawing d = opened_from(file_with_annotative_attribute());
    const auto moved = d.modify_entity(Handle{0xA1}, [](zendral_model::Entity& e) {
        zendral_model::transform_entity(e, zendral_geom::Mat3::translate({10.0, 0.0}));
    });
    EXPECT_TRUE(moved);
    return d;
}

} // namespace links

// ---- 9. multiline attributes ----------------------------------------------------------------

namespace links {

// The multiline text of an attribute in the form of releases before 2007
// (`definition` for a definition's), its record owned by `owner`.
test::Groups multiline_form(const std::string& handle, const std::string& owner, bool definition,
                            const std::string& tag, const std::string& contents) {
    return {{0, "XRECORD"},
            {5, handle},
            {102, "{ACAD_REACTORS"},
            {330, owner},
            {102, "}"},
            {330, owner},
            {100, "AcDbXrecord"},
            {280, "1"},
            {70, definition ? "4" : "2"},
            {70, "0"},
            {70, "0"},
            {40, "1.0"},
            {2, tag},
            {1, "Embedded Object"},
            {10, "5"},
            {20, "6"},
            {30, "0"},
            {40, "1"},
            {41, "0"},
            {46, "0"},
            {71, "1"},
            {72, "5"},
            {1, contents},
            {73, "1"},
            {44, "1.0"}};
}

// The height that goes with the form.
test::Groups form_height(const std::string& handle, const std::string& owner) {
    return {{0, "XRECORD"},
            {5, handle},
            {102, "{ACAD_REACTORS"},
            {330, owner},
            {102, "}"},
            {330, owner},
            {100, "AcDbXrecord"},
            {280, "1"},
            {102, "ACAD_MATT_HEIGHT"},
            {140, "1"}};
}

// A file of release 2000 with a multiline attribute and its definition, both
// in the form of that release; the tag of the attribute's own record is the
// single-line one another program makes of it. A record of the drawing's
// (its recompose data) names both.
std::string file_with_multiline_attributes() {
    const test::Groups objects = test::join({
        {{0, "DICTIONARY"},
         {5, "C"},
         {330, "0"},
         {100, "AcDbDictionary"},
         {281, "1"},
         {3, "ACDB_RECOMPOSE_DATA"},
         {350, "70"}},
        {{0, "XRECORD"},
         {5, "70"},
         {102, "{ACAD_REACTORS"},
         {330, "C"},
         {102, "}"},
         {330, "C"},
         {100, "AcDbXrecord"},
         {280, "1"},
         {90, "1"},
         {330, "B2"},
         {330, "A2"}},
        dictionary("E0", "A2", {{"ACAD_MLATT", "E1"}, {"ACAD_XREC_ROUNDTRIP", "E2"}}),
        multiline_form("E1", "E0", false, "LABEL", "first line\\Psecond"),
        form_height("E2", "E0"),
        dictionary("D0", "B2", {{"ACAD_MLATT", "D1"}, {"ACAD_XREC_ROUNDTRIP", "D2"}}),
        multiline_form("D1", "D0", true, "LABEL", "one\\Ptwo"),
        form_height("D2", "D0"),
    });
    return test::dxf_text(test::join({
        file_head({{"Tag", "B0"}}),
        blocks_section(tag_block("LABEL", xdictionary_of("D0"))),
        test::section("ENTITIES", reference_with_attribute("LABEL_001", "first line second",
                                                           xdictionary_of("E0"))),
        test::section("OBJECTS", objects),
        {{0, "EOF"}},
    }));
}

// The attribute definition of the block "Tag".
const zendral_model::Attrib* tag_definition(const Drawing& d) {
    const auto* b = d.block("Tag");
    if (b == nullptr || *b == nullptr) {
        ADD_FAILURE() << "no block Tag";
        return nullptr;
    }
    for (const zendral_model::EntityPtr& e : (*b)->entities)
        if (const auto* a = e->kind.get<zendral_model::Attrib>()) return a;
    ADD_FAILURE() << "no attribute definition in Tag";
    return nullptr;
}

// Both open multiline, with their multiline text.
void attributes_open_multiline(const Drawing&, const Drawing& opened) {
    const zendral_model::Attrib* a = attribute_read_from_a2(opened);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->multiline);
    EXPECT_EQ(a->multiline->mtext.contents, "first line\\Psecond");
    EXPECT_EQ(a->text.value, "first line\nsecond");
    EXPECT_EQ(a->tag, "LABEL");
    const zendral_model::Attrib* def = tag_definition(opened);
    ASSERT_NE(def, nullptr);
    ASSERT_TRUE(def->multiline);
    EXPECT_EQ(def->multiline->mtext.contents, "one\\Ptwo");
}

// Each attribute record holds its multiline text once, in one form.
void one_form_each(const json&, const json& saved) {
    for (const char* kind : {"ATTRIB", "ATTDEF"}) {
        SCOPED_TRACE(kind);
        const std::string k = kind;
        EXPECT_EQ(census_count(saved, "multiline_forms", k + " embedded") +
                      census_count(saved, "multiline_forms", k + " dictionary"),
                  1);
    }
    // The drawing's record that names them names them still.
    EXPECT_EQ(census_count(saved, "pointers", "XRECORD 330 ATTRIB"), 1);
    EXPECT_EQ(census_count(saved, "pointers", "XRECORD 330 ATTDEF"), 1);
    EXPECT_EQ(census_count(saved, "nulls", "XRECORD 330"), 0);
}

// The file with the attribute's value changed: its multiline text is the new
// value in every form.
Drawing multiline_attribute_edited() {
    Drawing d = opened_from(file_with_multiline_attributes());
    const auto edited = d.modify_entity(Handle{0xA1}, [](zendral_model::Entity& e) {
        if (auto* insert = e.kind.get<zendral_model::Insert>())
            insert->attribs.front().text.value = "new\nvalue";
    });
    EXPECT_TRUE(edited);
    return d;
}

} // namespace links

// ---- 10. record types -----------------------------------------------------------------------

namespace records {

// A file whose record types have blanks or tabs around them, as some
// programs write them: two lines, a circle and a record of a type no program
// here knows. The independent reader reads such a type as the bare name.
std::string file_with_blank_types() {
    const test::Groups entities{
        {0, "LINE "},    {5, "A1"},  {8, "0"},  {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
        {0, " LINE"},    {5, "A2"},  {8, "0"},  {10, "1"}, {20, "0"}, {11, "2"}, {21, "1"},
        {0, "CIRCLE\t"}, {5, "A3"},  {8, "0"},  {10, "0"}, {20, "0"}, {40, "1"},
        {0, "ZZ_WIDGET "}, {5, "A4"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbZzWidget"},
        {90, "7"}};
    return test::dxf_text(test::join({test::section("ENTITIES", entities), {{0, "EOF"}}}));
}

// The drawing the bytes open as; the starting drawing, with a failure, when
// they do not.
std::function<Drawing()> opened(std::function<std::string()> bytes) {
    return [bytes] {
        auto d = test::open_bytes(bytes(), "the file");
        return d ? std::move(*d) : Drawing::bare();
    };
}

std::string hostile(const char* name) {
    return test::file_bytes(test::corpus_dir() / "hostile" / name);
}

// The kinds of model space, a proxy by its record type.
std::map<std::string, int> model_kinds(const Drawing& d) {
    std::map<std::string, int> out;
    for (const zendral_model::EntityPtr& e : d.model) {
        const auto* proxy = e->kind.get<zendral_model::Unknown>();
        const zendral_model::KindId id = e->kind.id();
        ++out[proxy                                   ? "proxy " + proxy->dxf_type
              : id == zendral_model::KindId::Line   ? "line"
              : id == zendral_model::KindId::Circle ? "circle"
                                                    : "other"];
    }
    return out;
}

} // namespace records

// ---- 11. records the program reads itself ---------------------------------------------------

namespace own_records {

// A LAYOUT record as other programs write some: no owner group at its head,
// only the pointer to its block record in its layout part.
test::Groups layout(const std::string& handle, const std::string& name, int tab,
                    const std::string& block_record) {
    test::Groups out = {{0, "LAYOUT"},
                        {5, handle},
                        {100, "AcDbPlotSettings"},
                        {1, ""},
                        {2, "none_device"},
                        {4, "ISO_A4_(210.00_x_297.00_MM)"},
                        {6, ""},
                        {40, "7.5"},
                        {41, "20"},
                        {42, "7.5"},
                        {43, "20"},
                        {44, "210"},
                        {45, "297"},
                        {46, "0"},
                        {47, "0"},
                        {48, "0"},
                        {49, "0"},
                        {140, "0"},
                        {141, "0"},
                        {142, "1"},
                        {143, "1"},
                        {70, "688"},
                        {72, "1"},
                        {73, "0"},
                        {74, "5"},
                        {7, ""},
                        {75, "16"},
                        {147, "1"},
                        {148, "0"},
                        {149, "0"},
                        {100, "AcDbLayout"},
                        {1, name},
                        {70, "1"},
                        {71, std::to_string(tab)},
                        {10, "0"},
                        {20, "0"},
                        {11, "420"},
                        {21, "297"},
                        {12, "0"},
                        {22, "0"},
                        {32, "0"},
                        {14, "0"},
                        {24, "0"},
                        {34, "0"},
                        {15, "0"},
                        {25, "0"},
                        {35, "0"},
                        {146, "0"},
                        {13, "0"},
                        {23, "0"},
                        {33, "0"},
                        {16, "1"},
                        {26, "0"},
                        {36, "0"},
                        {17, "0"},
                        {27, "1"},
                        {37, "0"},
                        {76, "0"},
                        {330, block_record}};
    return out;
}

// A file of another program whose LAYOUT records (Model, Layout1, Layout2)
// carry no owner group; the layout dictionary lists them.
std::string file_with_unowned_layouts() {
    const test::Groups objects = test::join({
        {{0, "DICTIONARY"},
         {5, "C"},
         {330, "0"},
         {100, "AcDbDictionary"},
         {281, "1"},
         {3, "ACAD_LAYOUT"},
         {350, "1A"},
         {0, "DICTIONARY"},
         {5, "1A"},
         {330, "C"},
         {100, "AcDbDictionary"},
         {281, "1"},
         {3, "Layout1"},
         {350, "31"},
         {3, "Layout2"},
         {350, "32"},
         {3, "Model"},
         {350, "30"}},
        layout("30", "Model", 0, "1F"),
        layout("31", "Layout1", 1, "1E"),
        layout("32", "Layout2", 2, "1D"),
    });
    return test::dxf_text(test::join({
        links::file_head({{"*Paper_Space0", "1D"}}),
        links::blocks_section(links::block("*Paper_Space0", "1D", "24", "25")),
        test::section("ENTITIES", {}),
        test::section("OBJECTS", objects),
        {{0, "EOF"}},
    }));
}

// The drawing opens with the file's two layouts, each once.
void layouts_once(const Drawing&, const Drawing& opened) {
    std::vector<std::string> names;
    for (const zendral_model::Layout& l : opened.layouts) names.push_back(l.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Layout1", "Layout2"}));
    if (!opened.foreign) return;
    for (const zendral_model::ForeignObject& o : opened.foreign->objects)
        EXPECT_NE(o.kind, "LAYOUT") << "a layout kept beside the modelled ones: " << o.handle.hex();
}

// Each layout is written once, listed in the layout dictionary and owned
// by it.
void layouts_written_once(const json&, const json& saved) {
    EXPECT_EQ(census_count(saved, "records", "LAYOUT"), 3);
    EXPECT_EQ(census_count(saved, "pointers", "LAYOUT 330 DICTIONARY"), 3);
    EXPECT_EQ(census_count(saved, "pointers", "DICTIONARY 350 LAYOUT"), 3);
    EXPECT_EQ(census_count(saved, "unowned", "LAYOUT"), 0);
    json names = saved["root"].value("ACAD_LAYOUT", json::array());
    std::vector<std::string> listed = names.get<std::vector<std::string>>();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"Layout1", "Layout2", "Model"}));
}


// The hostile file whose kept dictionary holds a point group (10) that is
// no number and has no y coordinate after it, as opened: the open says what
// it left out of the record.
Drawing stray_point_group_opened() {
    Drawing d = links::opened_from(test::file_bytes(test::corpus_dir() / "hostile" /
                                                    "stray_point_group_in_dictionary.dxf"));
    const bool noted = std::any_of(d.notes.begin(), d.notes.end(), [](const std::string& n) {
        return n.find("DICTIONARY 19") != std::string::npos &&
               n.find("group 10") != std::string::npos;
    });
    EXPECT_TRUE(noted) << "no note of the group left out";
    return d;
}

// The kept dictionary comes back, empty as it was, under its root entry;
// each save reads (the census refuses a point without its y coordinate).
void stray_point_group_left_out(const json&, const json& saved) {
    EXPECT_EQ(saved["root"].value("ACAD_PLOTSETTINGS", json()), json::array());
}

// An IMAGEDEF record of the image dictionary 1B.
test::Groups image_definition(const std::string& handle, const std::string& path) {
    return {{0, "IMAGEDEF"}, {5, handle},   {330, "1B"}, {100, "AcDbRasterImageDef"},
            {90, "0"},       {1, path},     {10, "640"}, {20, "480"},
            {11, "1"},       {21, "1"},     {280, "1"},  {281, "0"}};
}

// A file of another program whose image dictionary lists the definition
// "Plan" that no image uses yet; with `used_too`, also "Site", which an
// image of model space shows.
std::string file_with_unused_image_definition(bool used_too) {
    test::Groups dictionary = {{0, "DICTIONARY"}, {5, "1B"}, {330, "C"},
                               {100, "AcDbDictionary"}, {281, "1"}, {3, "Plan"}, {350, "40"}};
    test::Groups entities;
    test::Groups definitions = image_definition("40", "plans/plan.png");
    if (used_too) {
        dictionary = test::join({dictionary, {{3, "Site"}, {350, "41"}}});
        definitions = test::join({definitions, image_definition("41", "site.png")});
        entities = {{0, "IMAGE"},    {5, "50"},   {330, "1F"}, {100, "AcDbEntity"},
                    {8, "0"},        {100, "AcDbRasterImage"}, {90, "0"},
                    {10, "1"},       {20, "2"},   {30, "0"},   {11, "0.5"},
                    {21, "0"},       {31, "0"},   {12, "0"},   {22, "0.5"},
                    {32, "0"},       {13, "640"}, {23, "480"}, {340, "41"},
                    {70, "7"},       {280, "0"},  {281, "50"}, {282, "50"},
                    {283, "0"},      {71, "1"},   {91, "2"},   {14, "-0.5"},
                    {24, "-0.5"},    {14, "639.5"}, {24, "479.5"}};
    }
    const test::Groups objects = test::join({
        {{0, "DICTIONARY"},
         {5, "C"},
         {330, "0"},
         {100, "AcDbDictionary"},
         {281, "1"},
         {3, "ACAD_IMAGE_DICT"},
         {350, "1B"},
         {3, "ACAD_IMAGE_VARS"},
         {350, "1C"}},
        dictionary,
        definitions,
        {{0, "RASTERVARIABLES"},
         {5, "1C"},
         {330, "C"},
         {100, "AcDbRasterVariables"},
         {90, "0"},
         {70, "1"},
         {71, "1"},
         {72, "0"}},
    });
    return test::dxf_text(test::join({
        links::file_head(),
        links::blocks_section(),
        test::section("ENTITIES", entities),
        test::section("OBJECTS", objects),
        {{0, "EOF"}},
    }));
}

// Every image definition of the file is written once, listed in the image
// dictionary under its name.
std::function<void(const json&, const json&)> image_definitions_listed(std::vector<std::string> names) {
    return [names](const json&, const json& saved) {
        EXPECT_EQ(census_count(saved, "records", "IMAGEDEF"),
                  static_cast<std::int64_t>(names.size()));
        EXPECT_EQ(census_count(saved, "pointers", "DICTIONARY 350 IMAGEDEF"),
                  static_cast<std::int64_t>(names.size()));
        EXPECT_EQ(census_count(saved, "nulls", "IMAGEDEF 330"), 0);
        EXPECT_EQ(census_count(saved, "dangling", "IMAGEDEF 330"), 0);
        json listed = saved["root"].value("ACAD_IMAGE_DICT", json::array());
        std::vector<std::string> got =
            listed.is_array() ? listed.get<std::vector<std::string>>() : std::vector<std::string>{};
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, names);
    };
}

} // namespace own_records

std::vector<SaveCase> cases() {
    std::vector<SaveCase> out;

    // ---- 1. groups ----
    out.push_back({.name = "NewDrawingGroupKeepsItsMembers",
                   .make = three_lines_grouped,
                   .opened = same_groups,
                   .census = [](const json&, const json& saved) {
                       EXPECT_EQ(listed_members(saved, "G").size(), 3u);
                       EXPECT_EQ(census_count(saved, "pointers", "GROUP 340 LINE"), 3);
                   }});
    out.push_back({.name = "GroupMembersInEverySpace",
                   .make = members_in_every_space,
                   .opened = same_groups,
                   .census = [](const json&, const json& saved) {
                       EXPECT_EQ(listed_members(saved, "Spread").size(), 3u);
                       EXPECT_EQ(census_count(saved, "pointers", "GROUP 340 LINE"), 5);
                   }});
    out.push_back({.name = "GroupedMultileaderKeepsItsPlaceInEveryRelease",
                   .make = line_and_multileader_grouped,
                   .census = callout_members_listed});
    out.push_back({.name = "GroupOfAnotherProgramKeepsItsMembers",
                   .file = file_with_group,
                   .opened = same_groups,
                   .census = groups_listed({{"Doors", {"1A", "1C", "1B"}}})});

    // ---- 2. table cells ----
    out.push_back({.name = "TableCellsKeepTheirValuesFormatsAndBlocks",
                   .file = file_with_typed_cells,
                   .opened =
                       [](const Drawing& saved, const Drawing& opened) {
                           same_cells()(saved, opened);
                           const zendral_model::Table* t = first_table(opened);
                           ASSERT_TRUE(t);
                           for (std::size_t r = 0; r < kTypedCellTexts.size(); ++r)
                               for (std::size_t c = 0; c < kTypedCellTexts[r].size(); ++c)
                                   EXPECT_EQ(t->cells.at(r).at(c).text, kTypedCellTexts[r][c]);
                           for (const auto& [c, block] : {std::pair{1, "my_block"}, {2, "*U1"}}) {
                               const auto& kept = t->cells[2][static_cast<std::size_t>(c)].kept;
                               ASSERT_NE(kept, nullptr) << "block cell " << c;
                               EXPECT_EQ(kept->block, block);
                           }
                           EXPECT_NE(opened.block("*U1"), nullptr);
                       },
                   .census =
                       [](const json& original, const json& saved) {
                           EXPECT_EQ(typed_values(saved), typed_values(original));
                           EXPECT_EQ(typed_values(original).size(), 9u);
                           block_cells_counted(saved);
                       }});
    out.push_back({.name = "EditedTableCellIsSavedAsEdited",
                   .make = typed_cells_with_an_edit,
                   .opened =
                       [](const Drawing& saved, const Drawing& opened) {
                           same_cells(std::pair<std::size_t, std::size_t>{0, 2})(saved, opened);
                       },
                   .census =
                       [](const json&, const json& saved) {
                           const auto values = typed_values(saved);
                           EXPECT_EQ(values.size(), 8u);
                           for (const auto& v : values) EXPECT_NE(v.at(1), "%au0");
                           block_cells_counted(saved);
                       }});

    // ---- 3. dimension associativity ----
    out.push_back({.name = "DimensionTiesOfEveryKindSurvive",
                   .file = test::dimassoc_kinds_file,
                   .opened = same_dimension_ties,
                   .census = dimension_ties_counted});
    out.push_back({.name = "ArcLengthAndLargeRadialDimensionsKeepTheirTies",
                   .file = test::dimassoc_foreign_kinds_file,
                   .opened = kept_dimensions_keep_their_ties,
                   .census = kept_dimension_ties_counted,
                   .twice = true});

    // ---- 4. annotative objects ----
    out.push_back(
        {.name = "AnnotativeTextsOfAnotherProgramKeepTheirScales",
         .file = file_with_annotative_texts,
         .opened =
             [](const Drawing&, const Drawing& opened) {
                 EXPECT_EQ(scale_names(opened, 0x2A), (std::vector<std::string>{"1:50", "1:1"}));
                 EXPECT_EQ(scale_names(opened, 0x2B), std::vector<std::string>{"1:1"});
                 EXPECT_TRUE(scale_names(opened, 0x2C).empty());
             },
         .census =
             [](const json& original, const json& saved) {
                 marked_at({{"2A", {"1:50", "1:1"}}, {"2B", {"1:1"}}})(original, saved);
                 // The mark that says "not annotative" stays as it came.
                 EXPECT_EQ(mark_of(saved, "2C")["flag"], 0);
                 const std::int64_t records = has_context_records(saved) ? 2 : 0;
                 EXPECT_EQ(
                     census_count(saved, "pointers", "ACDB_TEXTOBJECTCONTEXTDATA_CLASS 340 SCALE"),
                     records);
                 EXPECT_EQ(
                     census_count(saved, "pointers", "ACDB_MTEXTOBJECTCONTEXTDATA_CLASS 340 SCALE"),
                     records / 2);
                 EXPECT_EQ(census_count(saved, "nulls", "ACDB_TEXTOBJECTCONTEXTDATA_CLASS 340"), 0);
             }});
    out.push_back({.name = "AnnotativeMarksWithoutContextsTakeTheCurrentScale",
                   .file = file_with_marks_only,
                   .opened =
                       [](const Drawing&, const Drawing& opened) {
                           for (const std::uint64_t h : {0x3A, 0x3B, 0x3C})
                               EXPECT_EQ(scale_names(opened, h), std::vector<std::string>{"1:50"})
                                   << Handle{h}.hex();
                       },
                   .census =
                       [](const json& original, const json& saved) {
                           marked_at({{"3A", {"1:50"}}, {"3B", {}}, {"3C", {}}})(original, saved);
                           EXPECT_EQ(mark_of(saved, "3B")["type"], "DIMENSION");
                           EXPECT_EQ(mark_of(saved, "3C")["type"], "LEADER");
                       }});
    out.push_back({.name = "AnnotativeObjectsMadeHereAreMarkedForOtherPrograms",
                   .make = annotative_objects_made_here,
                   .opened = same_scales,
                   .census = [](const json&, const json& saved) {
                       // The handles the drawing gave out, in the order made.
                       const std::vector<std::string> scaled = {"1:1", "1:50"};
                       const std::vector<std::string> none;
                       std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
                           {"100", scaled}, {"101", scaled}, {"102", scaled},
                           {"104", none},   {"105", none},   {"106", none}};
                       if (has_context_records(saved)) expected.push_back({"103", scaled});
                       marked_at(expected)(json(), saved);
                   }});
    out.push_back(
        {.name = "AnnotationAndKeptDataShareTheEntitysDictionary",
         .file = file_with_shared_dictionary,
         .opened =
             [](const Drawing&, const Drawing& opened) {
                 EXPECT_EQ(scale_names(opened, 0x2A), std::vector<std::string>{"1:50"});
             },
         .census =
             [](const json& original, const json& saved) {
                 marked_at({{"2A", {"1:50"}}})(original, saved);
                 const json mark = mark_of(saved, "2A");
                 if (!mark.is_null()) {
                     EXPECT_EQ(mark["entries"], json({"AcDbContextDataManager", "MyAppData"}));
                 }
                 EXPECT_EQ(census_count(saved, "pointers", "TEXT 360 DICTIONARY"), 1);
                 // The other application's record hangs under that dictionary.
                 EXPECT_EQ(census_count(original, "pointers", "DICTIONARY 360 XRECORD"), 1);
                 EXPECT_EQ(census_count(saved, "pointers", "DICTIONARY 360 XRECORD"), 1);
             }});

    out.push_back(
        {.name = "SampleDrawingKeepsEveryAnnotativeMark",
         .file = [] { return test::file_bytes(test::corpus_dir() / "sample_AC1024_ascii.dxf"); },
         .opened =
             [](const Drawing&, const Drawing& opened) {
                 for (const std::uint64_t h : {0x3BA, 0x757})
                     EXPECT_EQ(scale_names(opened, h), std::vector<std::string>{"1:1"});
             },
         .census =
             [](const json& original, const json& saved) {
                 const json& marks = original["annotative"]["marks"];
                 ASSERT_EQ(marks.size(), 5u);
                 for (const auto& [handle, mark] : marks.items()) {
                     const json back = mark_of(saved, handle);
                     if (back.is_null()) continue;
                     EXPECT_EQ(back["flag"], mark["flag"]) << handle;
                     if (has_context_records(saved)) {
                         EXPECT_EQ(back["scales"], mark["scales"]) << handle;
                     }
                 }
                 EXPECT_EQ(census_count(saved, "pointers", "XRECORD 340 SCALE"),
                           census_count(original, "pointers", "XRECORD 340 SCALE"));
                 EXPECT_EQ(census_count(saved, "nulls", "XRECORD 340"), 0);
             }});

    // ---- 5. pointers to annotation scales ----
    out.push_back({.name = "KeptPointersNameTheWrittenScales",
                   .file = file_with_scale_pointers,
                   .census = [](const json& original, const json& saved) {
                       EXPECT_EQ(census_count(original, "pointers", "XRECORD 340 SCALE"), 2);
                       // The scale the drawing does not list is gone, as before.
                       EXPECT_EQ(census_count(saved, "pointers", "XRECORD 340 SCALE"), 1);
                       EXPECT_EQ(census_count(saved, "nulls", "XRECORD 340"), 1);
                       EXPECT_EQ(census_count(saved, "pointers", "XRECORD 330 SCALE"), 1);
                       EXPECT_EQ(census_count(saved, "nulls", "XRECORD 330"), 0);
                   }});

    // ---- 6. leaders and their text ----
    out.push_back({.name = "LeaderKeepsItsText",
                   .file = links::file_with_leaders,
                   .opened = links::leaders_point_out_their_text,
                   .counts = {{"pointers", "LEADER 340 MTEXT", 1},
                              {"pointers", "MTEXT 330 LEADER", 1},
                              {"pointers", "LEADER 340 TOLERANCE", 1},
                              {"pointers", "TOLERANCE 330 LEADER", 1},
                              {"nulls", "LEADER 340", 0}}});
    out.push_back({.name = "CopiedLeaderClaimsNoText",
                   .make = links::leader_copied,
                   .opened =
                       [](const Drawing& saved, const Drawing& opened) {
                           links::leaders_point_out_their_text(saved, opened);
                           EXPECT_EQ(links::annotation_of(opened, saved.next_handle - 1),
                                     std::nullopt);
                       },
                   .counts = {{"records", "LEADER", 3},
                              {"pointers", "LEADER 340 MTEXT", 1},
                              {"pointers", "MTEXT 330 LEADER", 1},
                              {"nulls", "LEADER 340", 0}}});
    out.push_back({.name = "CopyOfAnErasedLeaderClaimsNoText",
                   .make = links::leader_copied_original_erased,
                   .opened =
                       [](const Drawing& saved, const Drawing& opened) {
                           EXPECT_EQ(links::annotation_of(opened, saved.next_handle - 1),
                                     std::nullopt);
                       },
                   .counts = {{"pointers", "LEADER 340 MTEXT", 0},
                              {"pointers", "MTEXT 330 LEADER", 0},
                              {"pointers", "LEADER 340 TOLERANCE", 1},
                              {"nulls", "LEADER 340", 0}}});
    out.push_back({.name = "LeaderOfAnErasedTextNamesNothing",
                   .make = links::leader_text_erased,
                   .opened =
                       [](const Drawing&, const Drawing& opened) {
                           EXPECT_EQ(links::annotation_of(opened, 0x512), std::nullopt);
                           EXPECT_EQ(links::annotation_of(opened, 0x520), 0x521u);
                       },
                   .counts = {{"pointers", "LEADER 340 MTEXT", 0},
                              {"pointers", "LEADER 340 TOLERANCE", 1},
                              {"nulls", "LEADER 340", 0},
                              {"dangling", "LEADER 340", 0}}});

    // ---- 7. application dictionaries ----
    out.push_back({.name = "UnownedApplicationDictionariesAreKept",
                   .file = file_with_unowned_dictionaries,
                   .opened = unowned_dictionaries_opened,
                   .census = unowned_dictionaries_kept});

    // ---- 8. fields on attributes ----
    out.push_back({.name = "AttributeKeepsItsField",
                   .file = links::file_with_attribute_fields,
                   .opened = links::attribute_keeps_its_field,
                   .census = links::fields_kept});
    out.push_back({.name = "CopiedReferenceGivesItsAttributeANewRecord",
                   .make = links::reference_with_field_copied,
                   .opened =
                       [](const Drawing& saved, const Drawing& opened) {
                           links::attribute_keeps_its_field(saved, opened);
                           const zendral_model::Entity* copy =
                               links::in_model(opened, saved.next_handle - 1);
                           const auto* insert =
                               copy ? copy->kind.get<zendral_model::Insert>() : nullptr;
                           ASSERT_NE(insert, nullptr);
                           ASSERT_EQ(insert->attribs.size(), 1u);
                           ASSERT_TRUE(insert->attribs[0].readFrom);
                           EXPECT_NE(insert->attribs[0].readFrom->handle, Handle{0xA2});
                       },
                   .census =
                       [](const json& original, const json& saved) {
                           links::fields_kept(original, saved);
                           EXPECT_EQ(census_count(saved, "records", "ATTRIB"), 2);
                       }});
    // An attribute has no annotation scales in the model: its annotative mark
    // and its annotation context stay as read, unless it was moved since.
    for (const bool moved : {false, true}) {
        out.push_back(
            {.name = moved ? "MovedAnnotativeAttributeLeavesItsOldPlaceBehind"
                           : "AnnotativeAttributeStaysAnnotative",
             .file = moved ? std::function<std::string()>() : links::file_with_annotative_attribute,
             .make = moved ? links::annotative_attribute_moved : std::function<Drawing()>(),
             .opened =
                 [moved](const Drawing&, const Drawing& opened) {
                     EXPECT_EQ(links::kept_application(opened, "AcadAnnotative"), !moved);
                 },
             .census =
                 [moved](const json&, const json& saved) {
                     const std::int64_t kept = moved ? 0 : 1;
                     EXPECT_EQ(census_count(saved, "applications", "ATTRIB ACADANNOTATIVE"), kept);
                     EXPECT_EQ(census_count(saved, "records",
                                            "ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS"),
                               kept);
                     EXPECT_EQ(census_count(saved, "nulls", "DICTIONARY 360"), 0);
                     if (!moved) {
                         EXPECT_EQ(census_count(saved, "pointers", "ATTRIB 360 DICTIONARY"), 1);
                     }
                 }});
    }

    // ---- 9. multiline attributes ----
    out.push_back({.name = "MultilineAttributesOfRelease2000StayMultiline",
                   .file = links::file_with_multiline_attributes,
                   .opened = links::attributes_open_multiline,
                   .census = links::one_form_each});
    out.push_back({.name = "EditedMultilineAttributeSavesItsNewValue",
                   .make = links::multiline_attribute_edited,
                   .opened =
                       [](const Drawing&, const Drawing& opened) {
                           const zendral_model::Attrib* a = links::attribute_read_from_a2(opened);
                           ASSERT_NE(a, nullptr);
                           ASSERT_TRUE(a->multiline);
                           EXPECT_EQ(a->text.value, "new\nvalue");
                           EXPECT_EQ(a->multiline->mtext.contents, "new\\Pvalue");
                       },
                   .census = links::one_form_each});


    // ---- 10. record types ----
    // Whatever the open keeps the save writes, a proxy included.
    out.push_back({.name = "RecordTypesWithBlanksAroundThemAreSavedAsTheirKinds",
                   .make = records::opened(records::file_with_blank_types),
                   .opened =
                       [](const Drawing&, const Drawing& opened) {
                           const std::map<std::string, int> want{
                               {"line", 2}, {"circle", 1}, {"proxy ZZ_WIDGET", 1}};
                           EXPECT_EQ(records::model_kinds(opened), want);
                       },
                   .counts = {{"records", "LINE", 2},
                              {"records", "CIRCLE", 1},
                              {"records", "ZZ_WIDGET", 1}},
                   .twice = true});
    out.push_back({.name = "LineWithATrailingBlankIsSaved",
                   .make = records::opened(
                       [] { return records::hostile("line_type_trailing_blank_tiny.dxf"); }),
                   .opened =
                       [](const Drawing&, const Drawing& opened) {
                           const std::map<std::string, int> want{{"line", 1}, {"circle", 1}};
                           EXPECT_EQ(records::model_kinds(opened), want);
                       },
                   .counts = {{"records", "LINE", 1}, {"records", "CIRCLE", 1}}});

    // ---- 11. records the program reads itself ----
    out.push_back({.name = "UnownedLayoutsAreWrittenOnce",
                   .file = own_records::file_with_unowned_layouts,
                   .opened = own_records::layouts_once,
                   .census = own_records::layouts_written_once,
                   .twice = true});
    out.push_back({.name = "KeptRecordLeavesOutAPointGroupWithoutItsPair",
                   .make = own_records::stray_point_group_opened,
                   .census = own_records::stray_point_group_left_out,
                   .twice = true});

    for (const bool used_too : {false, true})
        out.push_back({.name = used_too ? "UnusedImageDefinitionIsKeptBesideAUsedOne"
                                        : "UnusedImageDefinitionIsKept",
                       .file = [used_too] {
                           return own_records::file_with_unused_image_definition(used_too);
                       },
                       .census = own_records::image_definitions_listed(
                           used_too ? std::vector<std::string>{"Plan", "Site"}
                                    : std::vector<std::string>{"Plan"}),
                       .twice = true});

    return out;
}

class SaveKeeps : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveKeeps, EverySave) {
    const SaveCase& c = GetParam();
    const std::filesystem::path folder = test::save_folder() / c.name;
    std::filesystem::create_directories(folder);

    // The files the independent reader counts: the original first, when
    // there is one, then every save.
    std::vector<std::string> files;
    std::optional<Drawing> original;
    if (c.file) {
        const std::string bytes = c.file();
        const std::filesystem::path path = folder / "original.dxf";
        std::ofstream(path, std::ios::binary) << bytes;
        files.push_back(path.string());
        original = test::open_bytes(bytes, "the original");
    } else {
        original = c.make();
    }
    ASSERT_TRUE(original);

    const std::vector<test::SaveWay> ways = test::every_save_way();
    for (const test::SaveWay& way : ways) {
        SCOPED_TRACE(way.name());
        const std::string bytes = test::save_bytes(*original, way);
        const std::filesystem::path path = test::keep_save(folder, way, bytes);
        files.push_back(path.string());
        const auto opened = test::open_bytes(bytes, way.name());
        if (opened && c.opened) c.opened(*original, *opened);
        if (!c.twice) continue;
        // The save opened again and saved once more, beside the first.
        const std::string again = opened ? test::save_bytes(*opened, way) : std::string();
        const std::filesystem::path again_path =
            folder / (path.stem().string() + "_again" + path.extension().string());
        std::ofstream(again_path, std::ios::binary) << again;
        files.push_back(again_path.string());
        const auto reopened = test::open_bytes(again, way.name() + ", saved again");
        if (reopened && c.opened) c.opened(*original, *reopened);
    }

    if (!c.census && c.counts.empty()) return;
    if (!test::independent_reader_present()) GTEST_SKIP() << "the independent reader is missing";
    const std::vector<json> census = test::census_of(files);
    ASSERT_EQ(census.size(), files.size());
    const json none;
    const json& first = c.file ? census.front() : none;
    // Each way's save, then its second save when there is one.
    const std::size_t per_way = c.twice ? 2 : 1;
    for (std::size_t k = 0; k < ways.size() * per_way; ++k) {
        const bool second = k % per_way == 1;
        SCOPED_TRACE(ways[k / per_way].name() + (second ? ", saved again" : ""));
        const json& saved = census[k + (c.file ? 1 : 0)];
        if (!saved.is_object()) continue; // the census failure was reported
        if (c.census) c.census(first, saved);
        for (const SaveCase::Count& count : c.counts)
            EXPECT_EQ(census_count(saved, count.part, count.key), count.expected)
                << count.part << " " << count.key;
        if (!second) continue;
        const json& once = census[k - 1 + (c.file ? 1 : 0)];
        if (!once.is_object()) continue;
        for (const char* part : {"records", "pointers", "nulls", "dangling"})
            EXPECT_EQ(saved[part], once[part]) << part;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveKeeps, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<SaveCase>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace zendral_io
