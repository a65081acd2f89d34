// A save loses nothing: each case opens a file (or makes a drawing), saves it
// every way a user can, opens every save again and checks what the program
// finds in it, then has the independent reader count the records and the
// pointers of the original and of every save.

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "io_test_util.hpp"
#include "save_round_trip.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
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

// ---- 3. dimension associativity -------------------------------------------------------------

// ---- 4. annotative objects ------------------------------------------------------------------

// ---- 5. pointers to annotation scales -------------------------------------------------------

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
    out.push_back({.name = "GroupOfAnotherProgramKeepsItsMembers",
                   .file = file_with_group,
                   .opened = same_groups,
                   .census = groups_listed({{"Doors", {"1A", "1C", "1B"}}})});

    // ---- 2. table cells ----

    // ---- 3. dimension associativity ----

    // ---- 4. annotative objects ----

    // ---- 5. pointers to annotation scales ----

    // ---- 6. leaders and their text ----
    out.push_back({.name = "LeaderKeepsItsText",
                   .file = links::file_with_leaders,
                   .opened = links::leaders_point_out_their_text,
                   .census = [](const json&, const json& saved) {
                       EXPECT_EQ(census_count(saved, "pointers", "LEADER 340 MTEXT"), 1);
                       EXPECT_EQ(census_count(saved, "pointers", "MTEXT 330 LEADER"), 1);
                       EXPECT_EQ(census_count(saved, "pointers", "LEADER 340 TOLERANCE"), 1);
                       EXPECT_EQ(census_count(saved, "pointers", "TOLERANCE 330 LEADER"), 1);
                       EXPECT_EQ(census_count(saved, "nulls", "LEADER 340"), 0);
                   }});
    out.push_back({.name = "CopiedLeaderClaimsNoText",
                   .make = links::leader_copied,
                   .opened =
                       [](const Drawing& saved, const Drawing& opened) {
                           links::leaders_point_out_their_text(saved, opened);
                           EXPECT_EQ(links::annotation_of(opened, saved.next_handle - 1), std::nullopt);
                       },
                   .census =
                       [](const json&, const json& saved) {
                           EXPECT_EQ(census_count(saved, "records", "LEADER"), 3);
                           EXPECT_EQ(census_count(saved, "pointers", "LEADER 340 MTEXT"), 1);
                           EXPECT_EQ(census_count(saved, "pointers", "MTEXT 330 LEADER"), 1);
                           EXPECT_EQ(census_count(saved, "nulls", "LEADER 340"), 0);
                       }});
    out.push_back({.name = "CopyOfAnErasedLeaderClaimsNoText",
                   .make = links::leader_copied_original_erased,
                   .opened =
                       [](const Drawing& saved, const Drawing& opened) {
                           EXPECT_EQ(links::annotation_of(opened, saved.next_handle - 1),
                                     std::nullopt);
                       },
                   .census =
                       [](const json&, const json& saved) {
                           EXPECT_EQ(census_count(saved, "pointers", "LEADER 340 MTEXT"), 0);
                           EXPECT_EQ(census_count(saved, "pointers", "MTEXT 330 LEADER"), 0);
                           EXPECT_EQ(census_count(saved, "pointers", "LEADER 340 TOLERANCE"), 1);
                           EXPECT_EQ(census_count(saved, "nulls", "LEADER 340"), 0);
                       }});
    out.push_back({.name = "LeaderOfAnErasedTextNamesNothing",
                   .make = links::leader_text_erased,
                   .opened =
                       [](const Drawing&, const Drawing& opened) {
                           EXPECT_EQ(links::annotation_of(opened, 0x512), std::nullopt);
                           EXPECT_EQ(links::annotation_of(opened, 0x520), 0x521u);
                       },
                   .census =
                       [](const json&, const json& saved) {
                           EXPECT_EQ(census_count(saved, "pointers", "LEADER 340 MTEXT"), 0);
                           EXPECT_EQ(census_count(saved, "pointers", "LEADER 340 TOLERANCE"), 1);
                           EXPECT_EQ(census_count(saved, "nulls", "LEADER 340"), 0);
                           EXPECT_EQ(census_count(saved, "dangling", "LEADER 340"), 0);
                       }});

    // ---- 7. application dictionaries ----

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
    out.push_back({.name = "AnnotativeAttributeStaysAnnotative",
                   .file = links::file_with_annotative_attribute,
                   .opened =
                       [](const Drawing&, const Drawing& opened) {
                           EXPECT_TRUE(links::kept_application(opened, "AcadAnnotative"));
                       },
                   .census =
                       [](const json&, const json& saved) {
                           EXPECT_EQ(census_count(saved, "applications", "ATTRIB ACADANNOTATIVE"),
                                     1);
                           EXPECT_EQ(census_count(saved, "records",
                                                  "ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS"),
                                     1);
                           EXPECT_EQ(census_count(saved, "pointers", "ATTRIB 360 DICTIONARY"), 1);
                       }});
    out.push_back({.name = "MovedAnnotativeAttributeLeavesItsOldPlaceBehind",
                   .make = links::annotative_attribute_moved,
                   .opened =
                       [](const Drawing&, const Drawing& opened) {
                           EXPECT_FALSE(links::kept_application(opened, "AcadAnnotative"));
                       },
                   .census =
                       [](const json&, const json& saved) {
                           EXPECT_EQ(census_count(saved, "applications", "ATTRIB ACADANNOTATIVE"),
                                     0);
                           EXPECT_EQ(census_count(saved, "records",
                                                  "ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS"),
                                     0);
                           EXPECT_EQ(census_count(saved, "nulls", "DICTIONARY 360"), 0);
                       }});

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
        std::string file_name = way.name() + ".dxf";
        std::replace(file_name.begin(), file_name.end(), ' ', '_');
        const std::filesystem::path path = folder / file_name;
        std::ofstream(path, std::ios::binary) << bytes;
        files.push_back(path.string());
        const auto opened = test::open_bytes(bytes, way.name());
        if (opened && c.opened) c.opened(*original, *opened);
    }

    if (!c.census) return;
    if (!test::independent_reader_present()) GTEST_SKIP() << "the independent reader is missing";
    const std::vector<json> census = test::census_of(files);
    ASSERT_EQ(census.size(), files.size());
    const json none;
    const json& first = c.file ? census.front() : none;
    for (std::size_t k = 0; k < ways.size(); ++k) {
        SCOPED_TRACE(ways[k].name());
        const json& saved = census[k + (c.file ? 1 : 0)];
        if (!saved.is_object()) continue; // the census failure was reported
        c.census(first, saved);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveKeeps, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<SaveCase>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace zendral_io
