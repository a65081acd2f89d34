/*
 * Tests what reading a DXF file keeps beside the model: extra data of single records, and the
 * objects, classes and data store in Drawing::foreign. Small builders return group lists that are
 * joined into larger ones; File and open turn them into a whole drawing, and kept and entity look
 * into the result. The first tests call keeps_group and extra on one record body, later ones run
 * the capture over built files, and the last ones use sample drawings. Handles are hexadecimal
 * text in groups and numbers in most checks, so "2A" and 0x2A name the same record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dxf/kept/read.hpp"
#include "dxf_test_util.hpp"
#include "../../io_test_util.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_dxf/tokenizer.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_io::dxf_raw {
namespace {

using test::Groups;
using test::join;
using test::section;
using zendral_dxf::Tag;
using zendral_dxf::test::S;
using zendral_model::Block;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Foreign;
using zendral_model::ForeignExtra;
using zendral_model::Handle;
using zendral_model::Line;
using zendral_model::RawTag;
using Raws = std::vector<RawTag>;

// A record of a hand-built file: 0 type, 5 handle, then the given groups.
Groups rec(const std::string& type, const std::string& handle, const Groups& rest = {}) {
    Groups out{{0, type}, {5, handle}};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// The head groups go between the handle and the first subclass marker, where links in 102 braces
// stand. The tail groups go after the last coordinate, where extended data has to come: a group
// below 1000 following it would spoil its block.
Groups line(const std::string& handle, const Groups& head = {}, const Groups& tail = {}) {
    Groups out = rec("LINE", handle, head);
    const Groups body{{100, "AcDbEntity"}, {8, "0"},  {100, "AcDbLine"}, {10, "0"}, {20, "0"},
                      {30, "0"},           {11, "1"}, {21, "1"},         {31, "0"}};
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// An entity of a type the model does not know: it is kept as a proxy.
Groups widget(const std::string& handle, const Groups& tail = {}) {
    // Unlike a line, such an entity may own kept objects, which
    // OwnersDecideWhatHangsOutsideTheRoot relies on with its widget 3A.
    Groups out = rec("ZZ_WIDGET", handle, {{100, "AcDbEntity"}, {8, "0"}, {100, "ZzWidget"}});
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

using Names = std::vector<std::pair<std::string, std::string>>; // entry name, handle

// Each entry becomes a 3 group with the name followed by a 350 group with the handle. The owner is
// a plain 330 group outside 102 braces, so it is not taken for a reactor. No check is made that
// the named handles exist, which lets a test file an entry whose record lies elsewhere in OBJECTS.
Groups dictionary(const std::string& handle, const std::string& owner, const Names& names,
                  const std::string& type = "DICTIONARY") {
    Groups out = rec(type, handle, {{330, owner}, {100, "AcDbDictionary"}});
    for (const auto& [name, h] : names) {
        out.emplace_back(3, name);
        out.emplace_back(350, h);
    }
    return out;
}

// The root has handle C and owner 0, so objects filed directly in it name C as their owner. It has
// to be joined in as the first record of OBJECTS, or nothing is kept through it.
Groups root(const Names& names) {
    return dictionary("C", "0", names);
}

// Without further groups the record holds no data, which is enough where a test asks about
// ownership alone.
Groups xrecord(const std::string& handle, const std::string& owner, const Groups& rest = {}) {
    Groups out = rec("XRECORD", handle, {{330, owner}, {100, "AcDbXrecord"}});
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// The block "door" (BLOCK 40, ENDBLK 42) holding the given records.
Groups door_block(const Groups& inside) {
    // Handles 40 and 42 leave 41 free for the entity the callers put inside. The name is in lower
    // case on purpose: extra data of a block is filed under the upper-case name.
    return join({rec("BLOCK", "40",
                     {{100, "AcDbEntity"},
                      {8, "0"},
                      {100, "AcDbBlockBegin"},
                      {2, "door"},
                      {70, "0"},
                      {10, "0"},
                      {20, "0"},
                      {30, "0"}}),
                 inside, rec("ENDBLK", "42", {{8, "0"}})});
}

// A file of the given section bodies, each left out when empty, read whole.
struct File {
    // Each setter assigns and then yields the file itself, so a whole file is one expression. The
    // chain usually starts from a temporary File, which lives until the end of that expression, so
    // the returned reference has to be passed to open there and not stored.
    Groups c, t, b, e, o;
    File& classes(Groups g) { return c = std::move(g), *this; }
    File& tables(Groups g) { return t = std::move(g), *this; }
    File& blocks(Groups g) { return b = std::move(g), *this; }
    File& entities(Groups g) { return e = std::move(g), *this; }
    File& objects(Groups g) { return o = std::move(g), *this; }
};

// The sections come in this fixed order, whatever order the setters were called in, so that
// OBJECTS follows the tables, blocks and entities its records refer to. Tests that need a HEADER
// or a data-store section call test::read_groups themselves.
Drawing open(const File& f) {
    Groups all;
    const std::pair<const char*, const Groups*> parts[] = {{"CLASSES", &f.c},
                                                           {"TABLES", &f.t},
                                                           {"BLOCKS", &f.b},
                                                           {"ENTITIES", &f.e},
                                                           {"OBJECTS", &f.o}};
    // An empty body adds no section at all, so a test that sets tables and objects reads a file
    // without ENTITIES.
    for (const auto& [name, body] : parts)
        if (!body->empty()) all = join({all, section(name, *body)});
    return test::read_groups(all);
}

// The file handles of the kept objects, in store order.
std::vector<std::string> kept(const Drawing& d) {
    // The expected lists show that this order is the order of the records in OBJECTS, not that of
    // the dictionary entries naming them. The hexadecimal text is in upper case and has no leading
    // zeros.
    std::vector<std::string> out;
    for (const auto& o : d.foreign->objects) out.push_back(o.handle.hex());
    return out;
}

// Searches model space, then the layouts, then the blocks, and returns null when none holds the
// handle. The pointer is borrowed from the drawing, which has to stay alive while it is used.
// Attributes are reached through the attribs of their block reference instead.
const Entity* entity(const Drawing& d, std::uint64_t h) {
    if (const auto* e = d.model.get(Handle{h})) return e->get();
    for (const auto& l : d.layouts)
        if (const auto* e = l.entities.get(Handle{h})) return e->get();
    for (const auto& [name, b] : d.blocks)
        if (const auto* e = b->entities.get(Handle{h})) return e->get();
    return nullptr;
}

// --- Extra data of one record --------------------------------------------

// The groups of a common part that are kept are the ones neither the reader
// nor the writer handles for that record: anything else would be written a
// second time beside the writer's own group, or contradict a changed value.
TEST(DxfRawExtra, KeepsOnlyCommonGroupsNoOneElseWrites) {
    // The two flags are the answers expected for one code in an entity's common part and in a
    // LAYER record. They differ where one side alone has a meaning for the code: 8 and 67 are
    // properties the model holds for an entity but are unknown on a layer, while 2, 70 and 290 are
    // fields of the layer and unknown on an entity.
    struct Case {
        std::int32_t code;
        bool entity;
        bool layer;
    } cases[] = {// Head groups and application groups: never.
                 {5, false, false},
                 {105, false, false},
                 {330, false, false},
                 {100, false, false},
                 {102, false, false},
                 // The entity's properties that the model holds.
                 {8, false, true},
                 {6, false, false},
                 {62, false, false},
                 {420, false, false},
                 {370, false, false},
                 {48, false, true},
                 {60, false, true},
                 {440, false, true},
                 {390, false, false},
                 {380, false, true},
                 {67, false, true},
                 {410, false, true},
                 {39, false, true},
                 {210, false, true},
                 // Proxy graphics draw what the model holds.
                 {92, false, true},
                 {160, false, true},
                 {310, false, true},
                 // The layer record's own fields.
                 {2, true, false},
                 {70, true, false},
                 {290, true, false},
                 // Colour name (only as the colour-book pair), shadows.
                 {430, false, false},
                 {284, false, false},
                 // What neither models nor writes: the material among them.
                 {347, true, true},
                 {348, true, true},
                 {999, true, true},
                 {90, true, true}};
    // The second argument of keeps_group chooses the kind of record: false asks about an entity,
    // true about a layer.
    for (const Case& c : cases) {
        EXPECT_EQ(keeps_group(c.code, false), c.entity) << "entity code " << c.code;
        EXPECT_EQ(keeps_group(c.code, true), c.layer) << "layer code " << c.code;
    }

    // Three groups with code 90 stand in different places. The "7" lies inside the braces of an
    // application, the "6" comes after the AcDbLine marker and so past the common part, and just
    // the "5" between AcDbEntity and AcDbLine qualifies.
    const std::vector<Tag> entity_body{S(5, "2A"),         S(102, "{ACAD_REACTORS"),
                                       S(330, "1F"),       S(102, "}"),
                                       S(330, "1F"),       S(100, "AcDbEntity"),
                                       S(67, "1"),         S(8, "Walls"),
                                       S(62, "1"),         S(6, "DASHED"),
                                       S(370, "25"),       S(348, "3F"),
                                       S(102, "{ZZAPP"),   S(90, "7"),
                                       S(102, "}"),        S(284, "1"),
                                       S(347, "3E"),       S(90, "5"),
                                       S(100, "AcDbLine"), S(90, "6"),
                                       S(10, "0.0")};
    // The third argument of extra says that the record is an entity, the fourth that it is kept as
    // a proxy, and the last is the set of kept object handles that links may name. The result
    // follows the order of the file, so 348 comes before 347.
    EXPECT_EQ(extra("LINE", entity_body, true, false, {}).groups, (Raws{{348, "3F"}, {347, "3E"}, {90, "5"}}));

    const std::vector<Tag> layer_body{S(5, "10"),
                                      S(330, "2"),
                                      S(100, "AcDbSymbolTableRecord"),
                                      S(100, "AcDbLayerTableRecord"),
                                      S(2, "Walls"),
                                      S(70, "0"),
                                      S(62, "7"),
                                      S(6, "Continuous"),
                                      S(290, "0"),
                                      S(370, "-3"),
                                      S(390, "F"),
                                      S(347, "98"),
                                      S(348, "0"),
                                      S(1001, "ZZAPP"),
                                      S(1000, "x")};
    const ForeignExtra layer = extra("LAYER", layer_body, false, false, {});
    // The null handle in 348 is kept like any other value, because groups are chosen by code and
    // not by what they hold. The 1001 group ends them: from there on everything belongs to the
    // extended data.
    EXPECT_EQ(layer.groups, (Raws{{347, "98"}, {348, "0"}}));
    EXPECT_EQ(layer.xdata, (Raws{{1001, "ZZAPP"}, {1000, "x"}}));
}

TEST(DxfRawExtra, LinksOnlyToKeptObjects) {
    // The 330 groups inside the ACAD_REACTORS braces are reactors, while the 330 after the braces
    // is the owner and must not be added to them. That is why 1F is expected once although the
    // body has it twice. The dictionary link is spelled "a0" and still matches "A0" in the set, so
    // handles are compared in normal form.
    const std::vector<Tag> body{
        S(5, "2A"),  S(102, "{ACAD_REACTORS"),    S(330, "1F"), S(330, "20"),
        S(102, "}"), S(102, "{ACAD_XDICTIONARY"), S(360, "a0"), S(102, "}"),
        S(330, "1F")};
    const ForeignExtra all = extra("LINE", body, true, false, {"A0", "1F", "20"});
    EXPECT_EQ(all.xdictionary, Handle{0xA0});
    EXPECT_EQ(all.reactors, (std::vector<Handle>{Handle{0x1F}, Handle{0x20}}));

    // With 1F as the one kept object, the dictionary A0 and the reactor 20 would be links to
    // nothing, so they are dropped one by one and 1F stays.
    const ForeignExtra some = extra("LINE", body, true, false, {"1F"});
    EXPECT_FALSE(some.xdictionary);
    EXPECT_EQ(some.reactors, std::vector<Handle>{Handle{0x1F}});

    // When no link survives the result equals an empty ForeignExtra, which leaves nothing to store
    // for the record.
    EXPECT_EQ(extra("LINE", body, true, false, {}), ForeignExtra{});
}

// Extended data is judged in blocks, each reaching from one 1001 group to the next. A block is
// kept whole or dropped whole, and dropping one does not touch its neighbours. Application names
// match without regard to case or outer spaces, as " acadannotative " and "zendral" show, and the
// record type counts too: the same DSTYLE block goes from a DIMENSION and stays on a LINE.
TEST(DxfRawExtra, ExtendedDataKeepsWellFormedBlocksOfOtherApplications) {
    struct Case {
        const char* what;
        const char* type;
        std::vector<Tag> xdata;
        Raws kept;
    } cases[] = {
        {"the system's own block goes",
         "LINE",
         {S(1001, "MyApp"), S(1000, "x"), S(1001, "zendral"), S(1070, "5")},
         {{1001, "MyApp"}, {1000, "x"}}},
        {"annotative data goes", "LINE", {S(1001, " acadannotative "), S(1000, "x")}, {}},
        // A text marked annotative is read as such and marked again when
        // written; one whose mark says it is not keeps the mark as it came.
        {"the annotative mark of a text goes",
         "TEXT",
         {S(1001, "AcadAnnotative"), S(1000, "AnnotativeData"), S(1002, "{"), S(1070, "1"),
          S(1070, "1"), S(1002, "}")},
         {}},
        {"a text's mark that says not annotative stays",
         "TEXT",
         {S(1001, "AcadAnnotative"), S(1000, "AnnotativeData"), S(1002, "{"), S(1070, "1"),
          S(1070, "0"), S(1002, "}")},
         {{1001, "AcadAnnotative"},
          {1000, "AnnotativeData"},
          {1002, "{"},
          {1070, "1"},
          {1070, "0"},
          {1002, "}"}}},
        {"a style's mark goes whatever it says",
         "STYLE",
         {S(1001, "AcadAnnotative"), S(1000, "AnnotativeData"), S(1002, "{"), S(1070, "1"),
          S(1070, "0"), S(1002, "}")},
         {}},
        {"transparency and layer standard go",
         "LINE",
         {S(1001, "AcCmTransparency"), S(1071, "0"), S(1001, "AcAecLayerStandard"), S(1000, "")},
         {}},
        {"an empty application name goes", "LINE", {S(1001, "  "), S(1000, "x")}, {}},
        {"dimension overrides go",
         "DIMENSION",
         {S(1001, "ACAD"), S(1000, "DSTYLE"), S(1002, "{"), S(1070, "40"), S(1040, "2.0"),
          S(1002, "}")},
         {}},
        {"a viewport's old view data goes",
         "VIEWPORT",
         {S(1001, "ACAD"), S(1000, "MVIEW"), S(1002, "{"), S(1070, "16"), S(1002, "}")},
         {}},
        {"ACAD data of a line stays",
         "LINE",
         {S(1001, "ACAD"), S(1000, "DSTYLE"), S(1002, "{"), S(1070, "40"), S(1040, "2.0"),
          S(1002, "}")},
         {{1001, "ACAD"}, {1000, "DSTYLE"}, {1002, "{"}, {1070, "40"}, {1040, "2.0"}, {1002, "}"}}},
        {"unbalanced braces go, nested ones stay",
         "LINE",
         {S(1001, "A"), S(1002, "{"), S(1000, "x"), S(1001, "B"), S(1002, "}"), S(1002, "{"),
          S(1001, "C"), S(1002, "{"), S(1002, " { "), S(1002, "}"), S(1002, "}")},
         {{1001, "C"}, {1002, "{"}, {1002, " { "}, {1002, "}"}, {1002, "}"}}},
        {"a group below 1000 inside a block",
         "LINE",
         {S(1001, "D"), S(1000, "x"), S(40, "1.0"), S(1001, "E")},
         {{1001, "E"}}},
        {"groups before the first 1001 belong to no block",
         "LINE",
         {S(1000, "stray"), S(1001, "F"), S(1000, "y")},
         {{1001, "F"}, {1000, "y"}}},
    };
    // In the case with braces, A reaches the next 1001 at depth 1, and B ends at depth 0 but falls
    // to -1 on the way. C runs through 1, 2, 1 and 0. A block is thus well formed when its depth
    // does not drop below 0 and ends at 0. Spaces around a brace do not matter for the count, and
    // the kept value still has them.
    for (const Case& c : cases) {
        std::vector<Tag> body{S(5, "2A"), S(100, "AcDbEntity"), S(8, "0")};
        body.insert(body.end(), c.xdata.begin(), c.xdata.end());
        EXPECT_EQ(extra(c.type, body, true, false, {}).xdata, c.kept) << c.what;
    }
}

// One block of `n` groups: 1001 then 1000 groups.
std::vector<Tag> xdata_block(const std::string& app, std::size_t n) {
    // The loop starts at 1 because the 1001 group counts as one of the n groups, so a block holds
    // n - 1 values.
    std::vector<Tag> out{S(1001, app)};
    for (std::size_t i = 1; i < n; ++i) out.push_back(S(1000, "v"));
    return out;
}

// The cap counts the groups of all kept blocks of a record together, 1001 groups included. After a
// block of 16380 one of 10 does not fit and is skipped, but the next one of 4 does and brings the
// total to 16384. In the last case 5 more would make 16385. A block that does not fit is left out,
// not cut short.
TEST(DxfRawExtra, ExtendedDataStaysWithinItsGroupCap) {
    struct Case {
        std::vector<std::size_t> blocks; // sizes
        std::vector<std::string> kept;   // applications kept, in order
    } cases[] = {
        {{kMaxXdataGroups}, {"A0"}},
        {{kMaxXdataGroups + 1}, {}},
        {{16'380, 10, 4}, {"A0", "A2"}},
        {{16'380, 5}, {"A0"}},
    };
    for (const Case& c : cases) {
        std::vector<Tag> body{S(5, "2A")};
        for (std::size_t i = 0; i < c.blocks.size(); ++i) {
            const auto b = xdata_block("A" + std::to_string(i), c.blocks[i]);
            body.insert(body.end(), b.begin(), b.end());
        }
        // The handle stands ahead of the blocks and is no part of the extended data, so it does
        // not count towards the cap.
        const Raws got = extra("LINE", body, true, false, {}).xdata;
        std::vector<std::string> apps;
        // Each kept block has one 1001 group, so these values list the blocks that came through,
        // in order.
        for (const RawTag& t : got)
            if (t.code == 1001) apps.push_back(t.value);
        EXPECT_EQ(apps, c.kept) << c.blocks.size() << " blocks";
        EXPECT_LE(got.size(), kMaxXdataGroups);
    }
}

TEST(DxfRawExtra, ColourBookPairAndWhichRecordsHaveACommonPart) {
    // This body has no subclass marker and its groups are found all the same. A layer needs none,
    // whereas the groups of an entity count from its AcDbEntity marker on.
    const auto layer = [](const std::string& book) {
        return std::vector<Tag>{S(5, "10"), S(2, "Walls"), S(420, "16711680"), S(430, book)};
    };
    // The colour is kept as a pair, the 420 value first and the 430 name second. A blank name
    // gives no pair, and neither does a name without a 420 group beside it, as the entity below
    // shows.
    EXPECT_EQ(extra("LAYER", layer("BOOK$RED"), false, false, {}).book_color,
              (std::pair<std::string, std::string>{"16711680", "BOOK$RED"}));
    EXPECT_FALSE(extra("LAYER", layer(" "), false, false, {}).book_color);

    const std::vector<Tag> only_name{S(5, "2A"), S(100, "AcDbEntity"), S(430, "BOOK$RED")};
    EXPECT_FALSE(extra("LINE", only_name, true, false, {}).book_color);

    // A proxy keeps its links and extended data, never groups or a colour.
    const std::vector<Tag> proxy{S(5, "2A"),           S(102, "{ACAD_XDICTIONARY"),
                                 S(360, "A0"),         S(102, "}"),
                                 S(100, "AcDbEntity"), S(420, "255"),
                                 S(430, "BOOK$BLUE"),  S(348, "3F"),
                                 S(1001, "ZZ")};
    const ForeignExtra p = extra("ZZ_WIDGET", proxy, true, true, {"A0"});
    EXPECT_EQ(p.xdictionary, Handle{0xA0});
    EXPECT_EQ(p.xdata, (Raws{{1001, "ZZ"}}));
    EXPECT_FALSE(p.book_color);
    EXPECT_TRUE(p.groups.empty());
    // The body is the one used for the proxy and the type names play no part in it, so the
    // difference in groups and colour comes from reading the record as modelled.
    const ForeignExtra not_proxy = extra("LINE", proxy, true, false, {"A0"});
    EXPECT_EQ(not_proxy.groups, (Raws{{348, "3F"}}));
    EXPECT_TRUE(not_proxy.book_color);

    // The marker may carry white space; without one, or in a table other
    // than LAYER, there is no common part.
    const std::vector<Tag> spaced{S(5, "2A"), S(100, " AcDbEntity\t"), S(348, "3F"),
                                  S(100, "AcDbEntityX"), S(349, "1")};
    // The second marker begins with the same letters but is another marker. It ends the common
    // part, so the 349 group after it is not taken.
    EXPECT_EQ(extra("LINE", spaced, true, false, {}).groups, (Raws{{348, "3F"}}));

    // The 348 group would be kept if a marker stood before it. The 8 group does not start a common
    // part by itself.
    const std::vector<Tag> bare{S(5, "2A"), S(8, "0"), S(348, "3F")};
    EXPECT_TRUE(extra("LINE", bare, true, false, {}).groups.empty());
    const std::vector<Tag> ltype{S(5, "14"), S(2, "DASHED"), S(348, "3F"), S(1001, "ZZ")};
    // Extended data needs no common part, so a linetype still keeps its block.
    const ForeignExtra lt = extra("LTYPE", ltype, false, false, {});
    EXPECT_TRUE(lt.groups.empty());
    EXPECT_EQ(lt.xdata, (Raws{{1001, "ZZ"}}));
}

// --- Capture of a whole file ---------------------------------------------

TEST(DxfRawCapture, PlainEntitiesLeaveNothingBehind) {
    // Capture is fed record by record: open turns a section name into a part, and record takes a
    // body without its 0 group. It holds on to a record when there may be something to keep, and
    // candidates counts those held. The plain line therefore leaves the count at 0 and the line
    // with a 348 group raises it to 1.
    Capture capture;
    ASSERT_EQ(capture.open("ENTITIES"), Part::entities);
    EXPECT_EQ(capture.open("ENTITIES"), Part::none); // only the first section of a name
    const std::vector<Tag> plain{S(5, "2A"), S(330, "1F"), S(100, "AcDbEntity"), S(8, "Walls"),
                                 S(62, "1"), S(370, "25"), S(100, "AcDbLine"),   S(10, "0")};
    const std::vector<Tag> kept{S(5, "2B"), S(100, "AcDbEntity"), S(348, "3F")};
    capture.record(Part::entities, "LINE", plain);
    EXPECT_EQ(capture.candidates(Part::entities), 0u);
    capture.record(Part::entities, "LINE", kept);
    EXPECT_EQ(capture.candidates(Part::entities), 1u);
    // This first sorting has to accept a marker with white space just as extra does. Otherwise the
    // 348 group would be lost before extra could see the record.
    const std::vector<Tag> spaced{S(5, "2C"), S(100, "AcDbEntity "), S(348, "3F")};
    capture.record(Part::entities, "LINE", spaced);
    EXPECT_EQ(capture.candidates(Part::entities), 2u);

    // A drawing without anything to keep keeps the store it had.
    Drawing d = Drawing::bare();
    // The store is held by shared pointer, so comparing with this copy asks for the same object,
    // not for one with equal contents. Reading must not put a new empty store in its place.
    const auto before = d.foreign;
    read({{"ENTITIES", {S(0, "LINE"), S(5, "2A"), S(8, "0")}}}, d);
    EXPECT_EQ(d.foreign, before);

    // The same distinction through the whole reader: a plain line leaves the store empty, and a
    // line with a 348 group gets one entry under its own handle.
    const Drawing with_group = open(File().entities(line("2A", {}, {})).objects({}));
    EXPECT_TRUE(with_group.foreign->empty());
    const Drawing worth =
        open(File().entities(rec("LINE", "2A", {{100, "AcDbEntity"}, {348, "3F"}})));
    ASSERT_EQ(worth.foreign->by_handle.size(), 1u);
    EXPECT_EQ(worth.foreign->by_handle.at(Handle{0x2A}).groups, (Raws{{348, "3F"}}));
}

// A root entry is passed over when its name is one the system handles itself, compared without
// regard to case or outer spaces, as " acad_group " shows. For other names, the empty one
// included, the object named is kept together with what is filed below it. Here D1 is kept because
// its owner is D0, and D0 because its owner is the root.
TEST(DxfRawCapture, RootEntriesDecideWhichObjectsAreKept) {
    struct Case {
        std::string name;
        bool kept;
    } cases[] = {{" acad_group ", false},
                 {"MyData", true},
                 {"ZENDRAL_ANNOTATION", false},
                 {"zendral_constraints", false},
                 {"ACAD_SCALELIST", false},
                 {"ACAD_PLOTSTYLENAME", false},
                 {"", true},
                 {"ACAD_MATERIAL", true}};
    for (const Case& c : cases) {
        // The entry names a dictionary holding one XRECORD.
        const Drawing d =
            open(File()
                     .entities(line("2A"))
                     .objects(join({root({{c.name, "D0"}}), dictionary("D0", "C", {{"x", "D1"}}),
                                    xrecord("D1", "D0", {{1, "data"}})})));
        if (!c.kept) {
            EXPECT_TRUE(kept(d).empty()) << "'" << c.name << "'";
            EXPECT_TRUE(d.foreign->root_entries.empty()) << "'" << c.name << "'";
            continue;
        }
        EXPECT_EQ(kept(d), (std::vector<std::string>{"D0", "D1"})) << "'" << c.name << "'";
        // The entry is stored with its name and the handle it points to, and D1 gets no entry
        // because it is filed in D0 and not in the root.
        EXPECT_EQ(d.foreign->root_entries,
                  (std::vector<std::pair<std::string, Handle>>{{c.name, Handle{0xD0}}}));
    }

    // Without a root dictionary first, nothing is kept through the root.
    const Drawing no_root = open(
        File().entities(line("2A")).objects(join({xrecord("D1", "C"), root({{"MyData", "D1"}})})));
    // D1 names C as its owner and C lists it, yet the XRECORD stands in front of the dictionary,
    // so no record counts as the root.
    EXPECT_TRUE(kept(no_root).empty());
}

// A chain of dictionaries under the root entry "Deep": the first is filed in
// the root, each further one in the one before.
Groups chain(std::size_t n, bool parents_first) {
    // For n = 3 the records are E1001 owned by C, E1002 owned by E1001 and E1003 owned by E1002,
    // the last with no entries. The flag changes their order in the file, and the root stays in
    // front either way.
    std::vector<Groups> records;
    for (std::size_t i = 1; i <= n; ++i) {
        const std::string h = "E" + std::to_string(1000 + i);
        const std::string owner = i == 1 ? "C" : "E" + std::to_string(1000 + i - 1);
        const Names child = i < n ? Names{{"next", "E" + std::to_string(1000 + i + 1)}} : Names{};
        records.push_back(dictionary(h, owner, child));
    }
    if (!parents_first) std::reverse(records.begin(), records.end());
    Groups out = root({{"Deep", "E1001"}});
    for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

// Whether an object is kept is found by walking up its owners, over at most 64 records, and the
// answer holds for every record passed. With 65 records and children first, the walk from E1065
// passes E1065 to E1002 and stops short of the root, which rules out those 64; E1001 then reaches
// it alone. With 70 the first walk ends at E1007 and leaves six. Parents first, each walk meets an
// owner already settled, so the length of the chain does not matter.
TEST(DxfRawCapture, OwnerWalksStopAfter64Records) {
    struct Case {
        std::size_t records;
        bool parents_first;
        std::size_t kept; // those nearest the root
    } cases[] = {{64, false, 64}, {65, false, 1}, {70, false, 6}, {70, true, 70}};
    for (const Case& c : cases) {
        const Drawing d =
            open(File().entities(line("2A")).objects(chain(c.records, c.parents_first)));
        std::vector<std::string> want;
        for (std::size_t i = 1; i <= c.kept; ++i) want.push_back("E" + std::to_string(1000 + i));
        std::vector<std::string> got = kept(d);
        // With children first the store has the chain from its far end, so the handles are sorted
        // before the comparison. They have equal length, so text order is number order.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << c.records
                             << (c.parents_first ? " parents first" : " children first");
    }
}

TEST(DxfRawCapture, ExtensionDictionariesOfEntitiesLoseTheSystemsEntries) {
    const Groups owner = line("2A", {{102, "{ACAD_XDICTIONARY"}, {360, "A0"}, {102, "}"}});
    // Builds A0 as the extension dictionary of the line, with one XRECORD for each entry. The
    // records all name A0 as their owner, so it is the name of their entry that decides about
    // them.
    const auto file = [&](const Names& names) {
        Groups objects = root({});
        objects = join({objects, dictionary("A0", "2A", names)});
        for (const auto& [name, h] : names) objects = join({objects, xrecord(h, "A0")});
        return open(File().entities(owner).objects(objects));
    };

    // Entries of the system are taken out together with the records they name. When none is left
    // the dictionary goes as well, and with it the link from the line, so that by_handle has no
    // entry pointing at a missing object.
    const Drawing system_only = file({{"ACAD_DIMASSOC", "A1"}, {"AcDbContextDataManager", "A2"}});
    EXPECT_TRUE(kept(system_only).empty());
    EXPECT_TRUE(system_only.foreign->by_handle.empty());

    const Drawing with_data =
        file({{"ACAD_DIMASSOC", "A1"}, {"AcDbContextDataManager", "A2"}, {"Data", "A3"}});
    EXPECT_EQ(kept(with_data), (std::vector<std::string>{"A0", "A3"}));
    const Raws want{{330, "2A"}, {100, "AcDbDictionary"}, {3, "Data"}, {350, "A3"}};
    // The stored tags begin with the handle; the record type is held apart in the object's kind.
    // Of the three pairs of 3 and 350 groups the one for "Data" is left, since a pair for A1 or A2
    // would name a record that is not kept.
    EXPECT_EQ(with_data.foreign->objects[0].tags,
              (Raws{{5, "A0"}, want[0], want[1], want[2], want[3]}));
    ASSERT_TRUE(with_data.foreign->by_handle.contains(Handle{0x2A}));
    EXPECT_EQ(with_data.foreign->by_handle.at(Handle{0x2A}).xdictionary, Handle{0xA0});
}

TEST(DxfRawCapture, OwnersDecideWhatHangsOutsideTheRoot) {
    struct Case {
        const char* what;
        Groups objects;
        std::vector<std::string> kept;
    } cases[] = {
        {"owned by a proxy entity", xrecord("B0", "3A"), {"B0"}},
        {"owned by a line", xrecord("B0", "2A"), {}},
        {"owning each other", join({xrecord("B0", "B1"), xrecord("B1", "B0")}), {}},
        {"owned by nothing known", xrecord("B0", "FFF"), {}},
        {"handle 0", xrecord("0", "3A"), {}},
        {"handle beyond 2^48", xrecord("1000000000001", "3A"), {}},
        {"handle XYZ", xrecord("XYZ", "3A"), {}},
        {"no owner", rec("XRECORD", "B0", {{100, "AcDbXrecord"}}), {}},
        {"a repeated handle", join({xrecord("1F", "3A", {{1, "a"}}), xrecord("1F", "3A")}), {"1F"}},
        {"an entity's handle", xrecord("2A", "3A"), {}},
    };
    for (const Case& c : cases) {
        const Drawing d = open(
            File().entities(join({line("2A"), widget("3A")})).objects(join({root({}), c.objects})));
        EXPECT_EQ(kept(d), c.kept) << c.what;
    }
    // The table above shows that one of two records with the same handle is kept, and the
    // differing texts show which: the first in the file.
    const Drawing first = open(File()
                                   .entities(widget("3A"))
                                   .objects(join({root({}), xrecord("1F", "3A", {{1, "a"}}),
                                                  xrecord("1F", "3A", {{1, "b"}})})));
    ASSERT_EQ(first.foreign->objects.size(), 1u);
    EXPECT_EQ(first.foreign->objects[0].tags.back(), (RawTag{1, "a"}));
}

// Other programs write their own dictionaries, and the records in them,
// without owner groups: the first dictionary whose entry names such a record
// owns it, and the kept record carries that owner.
TEST(DxfRawCapture, DictionariesOwnTheRecordsTheyNameWithoutAnOwner) {
    // These two builders leave out the 330 group that dictionary and xrecord write. The handle in
    // a 350 group is then the one trace of who owns the record.
    const auto unowned_dictionary = [](const std::string& handle, const Names& names) {
        Groups out = rec("DICTIONARY", handle, {{100, "AcDbDictionary"}});
        for (const auto& [name, h] : names) out = join({out, {{3, name}, {350, h}}});
        return out;
    };
    const auto unowned_xrecord = [](const std::string& handle, const std::string& text) {
        return rec("XRECORD", handle, {{100, "AcDbXrecord"}, {1, text}});
    };
    // In the second case the root lists D0 before D3, but D3 stands earlier in the file and so
    // becomes the owner of D1. D0 has no owner group either and gets the root's handle C. In the
    // last case D0 becomes its own owner, a loop that does not reach the root, so it is dropped.
    struct Case {
        const char* what;
        Groups objects;
        std::vector<std::string> kept;
        // The owner each kept record now names, in store order.
        std::vector<std::string> owners;
    } cases[] = {
        {"a root entry's dictionary and its records",
         join({root({{"APP", "D0"}}), unowned_dictionary("D0", {{"a", "D1"}, {"b", "D2"}}),
               unowned_xrecord("D1", "one"), unowned_xrecord("D2", "two")}),
         {"D0", "D1", "D2"},
         {"C", "D0", "D0"}},
        {"named by two dictionaries: the first in the file owns it",
         join({root({{"APP", "D0"}, {"OTHER", "D3"}}), dictionary("D3", "C", {{"x", "D1"}}),
               unowned_dictionary("D0", {{"a", "D1"}}), unowned_xrecord("D1", "one")}),
         {"D3", "D0", "D1"},
         {"C", "C", "D3"}},
        {"named by a dictionary the system writes itself",
         join({root({{"ACAD_GROUP", "D0"}}), unowned_dictionary("D0", {{"a", "D1"}}),
               unowned_xrecord("D1", "one")}),
         {},
         {}},
        {"named by no dictionary", join({root({}), unowned_xrecord("D1", "one")}), {}, {}},
        {"a dictionary naming itself",
         join({root({}), unowned_dictionary("D0", {{"me", "D0"}})}),
         {},
         {}},
    };
    for (const Case& c : cases) {
        const Drawing d = open(File().entities(line("2A")).objects(c.objects));
        EXPECT_EQ(kept(d), c.kept) << c.what;
        std::vector<std::string> owners;
        for (const auto& o : d.foreign->objects) {
            // The first 330 group is the owner, whether it came from the file or was added by the
            // capture. An empty string in the list would mean a kept record without one.
            const auto it = std::find_if(o.tags.begin(), o.tags.end(),
                                         [](const RawTag& t) { return t.code == 330; });
            owners.push_back(it == o.tags.end() ? "" : it->value);
        }
        EXPECT_EQ(owners, c.owners) << c.what;
    }
}

TEST(DxfRawCapture, ForeignExtendedDataReachesEntitiesOfEveryStore) {
    const Groups xdata{{1001, "ZZAPP"}, {1000, "kept"}};
    const Groups blocks = door_block(line("41", {}, xdata));
    const Groups entities =
        join({line("2A", {}, xdata), line("2B", {}, {{1001, "AcadAnnotative"}, {1000, "x"}}),
              line("2C", {}, {{67, "1"}}), line("2D", {}, join({{{67, "1"}}, xdata}))});
    const Drawing d = open(File().blocks(blocks).entities(entities));
    const Raws want{{1001, "ZZAPP"}, {1000, "kept"}};
    // These three lie in different stores: 41 in the block, 2A in model space and 2D, by its 67
    // group, in paper space.
    for (const std::uint64_t h : {0x41u, 0x2Au, 0x2Du}) {
        const Entity* e = entity(d, h);
        ASSERT_NE(e, nullptr) << h;
        EXPECT_EQ(e->common.xdata, want) << h;
    }
    // The one block of 2B is an annotative mark, which a line does not keep, so nothing reaches
    // the entity.
    EXPECT_TRUE(entity(d, 0x2B)->common.xdata.empty());
    EXPECT_TRUE(d.foreign->by_handle.empty()); // extended data lives on the entities

    // Kept extended data replaces what an entity held; an entity whose blocks
    // are all dropped keeps its own. A block definition shared with another
    // drawing is copied before it changes.
    Drawing own = Drawing::bare();
    // From here on read runs on a drawing that already has its entities. The held block shows
    // whether a list was replaced, added to or left alone.
    Common held;
    held.xdata = {{1001, "OLD"}};
    own.model.push(Entity{Handle{0x2A}, held, EntityKind{Line{}}});
    own.model.push(Entity{Handle{0x2B}, held, EntityKind{Line{}}});
    auto door = std::make_shared<Block>(Block::make("door"));
    door->entities.push(Entity{Handle{0x41}, held, EntityKind{Line{}}});
    own.blocks["door"] = door;
    // The copy shares the block definition with the first drawing. If read changed the block in
    // place, the last check would find NEW here as well.
    const Drawing other = own;
    const auto body = [](const std::string& h, const std::string& app) {
        return std::vector<Tag>{S(0, "LINE"), S(5, h), S(1001, app), S(1000, "v")};
    };
    std::vector<Tag> ents = body("2A", "NEW");
    // A block under the system's own name is dropped, so nothing is left to put on 2B.
    const auto b2 = body("2B", "ZENDRAL");
    ents.insert(ents.end(), b2.begin(), b2.end());
    read({{"BLOCKS", body("41", "NEW")}, {"ENTITIES", ents}}, own);
    EXPECT_EQ((*own.model.get(Handle{0x2A}))->common.xdata, (Raws{{1001, "NEW"}, {1000, "v"}}));
    EXPECT_EQ((*own.model.get(Handle{0x2B}))->common.xdata, (Raws{{1001, "OLD"}}));
    EXPECT_EQ((*own.blocks["door"]->entities.get(Handle{0x41}))->common.xdata,
              (Raws{{1001, "NEW"}, {1000, "v"}}));
    EXPECT_EQ((*other.blocks.at("door")->entities.get(Handle{0x41}))->common.xdata,
              (Raws{{1001, "OLD"}}));
}

// The layer record mixes groups the writer produces, such as 62 and 370, with the foreign groups
// 347 and 348, and a foreign application's block with one the system drops. Just the foreign part
// may reach the store, next to the link to E6.
TEST(DxfRawCapture, TableRecordsAndBlocksKeepTheirExtraByName) {
    const Groups tables =
        join({rec("TABLE", "2", {{2, "LAYER"}, {330, "0"}, {100, "AcDbSymbolTable"}, {70, "1"}}),
              rec("LAYER", "10",
                  {{102, "{ACAD_XDICTIONARY"},
                   {360, "E6"},
                   {102, "}"},
                   {330, "2"},
                   {100, "AcDbSymbolTableRecord"},
                   {100, "AcDbLayerTableRecord"},
                   {2, " Walls "},
                   {70, "0"},
                   {62, "7"},
                   {6, "Continuous"},
                   {370, "-3"},
                   {347, "98"},
                   {348, "0"},
                   {1001, "ZZAPP"},
                   {1000, "x"},
                   {1001, "AcCmTransparency"},
                   {1071, "0"}}),
              rec("LAYER", "11", {{2, "Plain"}, {70, "0"}, {62, "7"}}),
              {{0, "ENDTAB"}}});
    const Groups blocks = join({rec("BLOCK", "40",
                                    {{100, "AcDbEntity"},
                                     {8, "0"},
                                     {100, "AcDbBlockBegin"},
                                     {2, "door"},
                                     {70, "0"},
                                     {1001, "ZZAPP"},
                                     {1000, "b"}}),
                                rec("ENDBLK", "42", {{8, "0"}})});
    const Groups objects =
        join({root({}), dictionary("E6", "10", {{"Mine", "E7"}}), xrecord("E7", "E6")});
    const Drawing d =
        open(File().tables(tables).blocks(blocks).entities(line("2A")).objects(objects));
    // The key is the record type with the name trimmed and in upper case, so " Walls " is found as
    // WALLS and the block "door" as DOOR. Such records get new handles when written, so a handle
    // would not find them again.
    const auto& by_name = d.foreign->by_name;
    ASSERT_TRUE(by_name.contains({"LAYER", "WALLS"}));
    const ForeignExtra& walls = by_name.at({"LAYER", "WALLS"});
    EXPECT_EQ(walls.xdictionary, Handle{0xE6});
    EXPECT_EQ(walls.groups, (Raws{{347, "98"}, {348, "0"}}));
    EXPECT_EQ(walls.xdata, (Raws{{1001, "ZZAPP"}, {1000, "x"}}));
    // A layer without anything foreign gets no entry, not an empty one.
    EXPECT_FALSE(by_name.contains({"LAYER", "PLAIN"}));
    ASSERT_TRUE(by_name.contains({"BLOCK", "DOOR"}));
    EXPECT_EQ(by_name.at({"BLOCK", "DOOR"}).xdata, (Raws{{1001, "ZZAPP"}, {1000, "b"}}));
    // The root names neither object. E6 is kept because the layer links to it as its extension
    // dictionary, and E7 because E6 owns it.
    EXPECT_EQ(kept(d), (std::vector<std::string>{"E6", "E7"}));
}

// Objects the writer produces again (a table style under its dictionary)
// keep their extension dictionaries, and a table record keeps the objects
// it owns directly together with its pointer to them (a viewport's sun).
TEST(DxfRawCapture, WrittenObjectsAndTableRecordsKeepWhatTheyOwn) {
    const Groups tables =
        join({rec("TABLE", "8", {{2, "VPORT"}, {330, "0"}, {100, "AcDbSymbolTable"}, {70, "1"}}),
              rec("VPORT", "94",
                  {{330, "8"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbViewportTableRecord"},
                   {2, "*Active"}, {70, "0"}, {361, "23B"}, {361, "FFF"}}),
              {{0, "ENDTAB"}}});
    // The style links to E1 in its braces and names the dictionary 86 as its owner. Its own 3
    // group is empty, so it cannot supply the name the style is found by.
    Groups style = rec("TABLESTYLE", "87",
                       {{102, "{ACAD_XDICTIONARY"}, {360, "E1"}, {102, "}"}, {330, "86"},
                        {100, "AcDbTableStyle"}, {3, ""}});
    const Groups objects = join({
        root({{"ACAD_TABLESTYLE", "86"}}),
        dictionary("86", "C", {{"Standard", "87"}}),
        style,
        dictionary("E1", "87", {{"ACAD_ROUNDTRIP_CELLSTYLEMAP", "E2"}}),
        rec("CELLSTYLEMAP", "E2", {{330, "E1"}, {100, "AcDbCellStyleMap"}, {90, "0"}}),
        rec("SUN", "23B", {{330, "94"}, {100, "AcDbSun"}, {90, "1"}}),
        // Owned by the style but not its extension dictionary: it goes with
        // the style's own dictionary, which the writer writes itself.
        xrecord("E3", "87"),
    });
    const Drawing d = open(File().tables(tables).objects(objects));
    // The sun hangs on neither a dictionary nor an extension dictionary: its owner 94 is a table
    // record, which is enough for it to be kept.
    EXPECT_EQ(kept(d), (std::vector<std::string>{"E1", "E2", "23B"}));
    const auto& by_name = d.foreign->by_name;
    ASSERT_TRUE(by_name.contains({"NOD/ACAD_TABLESTYLE", "STANDARD"}));
    // A written object is identified by where the root files it: "NOD/" with the root entry's name
    // as the type, and the name of its entry in that dictionary, in upper case, as the name.
    EXPECT_EQ(by_name.at({"NOD/ACAD_TABLESTYLE", "STANDARD"}).xdictionary, Handle{0xE1});
    ASSERT_TRUE(by_name.contains({"VPORT", "*ACTIVE"}));
    // The second 361 group names FFF, which no object has, so it is dropped instead of leaving a
    // pointer to nothing.
    EXPECT_EQ(by_name.at({"VPORT", "*ACTIVE"}).groups, (Raws{{361, "23B"}}));
    // The owners the kept objects name are found again by identity.
    const auto& ids = d.foreign->handle_identities;
    // The identity is the same pair as the key in by_name. With it the owner 87 of E1 and the
    // owner 94 of the sun can be led to whatever handles those records have later.
    EXPECT_EQ(ids.at(Handle{0x87}), (zendral_model::Identity{"NOD/ACAD_TABLESTYLE", "STANDARD"}));
    EXPECT_EQ(ids.at(Handle{0x94}), (zendral_model::Identity{"VPORT", "*ACTIVE"}));
}

// A class is kept when a kept object or a proxy entity has its record type, here D0 and the widget
// 3A. The types match without regard to case or outer spaces, so " MyClass " finds MYCLASS. UNUSED
// has no user, and the fourth class has no 1 group to match by.
TEST(DxfRawCapture, ClassesAreKeptForKeptObjectsAndProxies) {
    const Groups classes = join({{{0, "CLASS"}, {1, "MYCLASS"}, {2, "AcDbMine"}},
                                 {{0, "CLASS"}, {1, "ZZ_WIDGET"}, {2, "AcDbWidget"}},
                                 {{0, "CLASS"}, {1, "UNUSED"}, {2, "AcDbUnused"}},
                                 {{0, "CLASS"}, {2, "NoName"}}});
    const Groups objects =
        join({root({{"MyData", "D0"}}), rec(" MyClass ", "D0", {{330, "C"}, {90, "1"}})});
    const Drawing d = open(File().classes(classes).entities(widget("3A")).objects(objects));
    ASSERT_EQ(d.foreign->classes.size(), 2u);
    EXPECT_EQ(d.foreign->classes[0][0], (RawTag{1, "MYCLASS"}));
    EXPECT_EQ(d.foreign->classes[1][0], (RawTag{1, "ZZ_WIDGET"}));
    // The class came with three groups and two are stored, because the 0 group is left out.
    EXPECT_EQ(d.foreign->classes[1].size(), 2u);
}

TEST(DxfRawCapture, ReferencesToModelledRecordsKeepTheirIdentity) {
    const Groups tables =
        join({rec("TABLE", "2", {{2, "LAYER"}}),
              rec("LAYER", "2F", {{330, "2"}, {2, " Walls "}, {70, "0"}, {62, "7"}}),
              {{0, "ENDTAB"}}});
    const Groups objects = join({root({{"MyData", "D0"}, {"Other", "D1"}}),
                                 xrecord("D0", "C", {{340, "2f"}, {340, "D1"}, {5, "2F"}}),
                                 xrecord("D1", "C", {{1005, "2A"}})});
    const Drawing d = open(File().tables(tables).entities(line("2A")).objects(objects));
    // The root dictionary is entered as "NOD" with an empty name, since no other dictionary lists
    // it.
    const std::map<Handle, zendral_model::Identity> want{{Handle{0x2F}, {"LAYER", "WALLS"}},
                                                         {Handle{0xC}, {"NOD", ""}}};
    // The kept objects' owner is the root dictionary; a kept object named by
    // another gets no identity, nor does an entity.
    EXPECT_EQ(d.foreign->handle_identities, want);
}

// A block reference 2A with one attribute 2B before its SEQEND 2C (or those
// handles given); `head` after the attribute's handle, `tail` at its end.
Groups reference_with_attribute(const Groups& head, const Groups& tail = {},
                                const std::vector<std::string>& handles = {"2A", "2B", "2C"}) {
    // The 66 group of the reference announces the attributes that follow it, and SEQEND closes
    // them. Both the attribute and the SEQEND name the reference as their owner. Three handles are
    // needed: at throws on a shorter list.
    const std::string& ref = handles.at(0);
    return join(
        {rec("INSERT", ref,
             {{100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockReference"}, {66, "1"}, {2, "Tag"}}),
         rec("ATTRIB", handles.at(1),
             join({head,
                   {{330, ref},
                    {100, "AcDbEntity"},
                    {8, "0"},
                    {100, "AcDbText"},
                    {1, "v"},
                    {100, "AcDbAttribute"},
                    {2, "T"},
                    {70, "0"}},
                   tail})),
         rec("SEQEND", handles.at(2), {{330, ref}})});
}

// The 360 group is a link to the extension dictionary because it stands in braces opened with this
// name. The groups have to come before the first subclass marker, so they are passed as head
// groups.
const Groups kXdictionaryA0 = {{102, "{ACAD_XDICTIONARY"}, {360, "A0"}, {102, "}"}};

// An attribute of a block reference has no common properties of its own in
// the model: what its record holds beyond the model (extension dictionary,
// with its annotation contexts, and other programs' extended data, the
// annotative mark among them) is kept for it by its handle.
TEST(DxfRawCapture, AttributesKeepWhatTheirRecordsHold) {
    // The list has three blocks: an annotative mark, one under the system's own name and one of
    // another application. On a line the first two would be dropped; on an attribute the mark
    // stays and the second alone goes.
    const Groups xdata = {{1001, "AcadAnnotative"},
                          {1000, "AnnotativeData"},
                          {1002, "{"},
                          {1070, "1"},
                          {1002, "}"},
                          {1001, "ZENDRAL"},
                          {1000, "ours"},
                          {1001, "ZZAPP"},
                          {1000, "kept"}};
    const Groups objects = join(
        {root({}), dictionary("A0", "2B", {{"ACAD_FIELD", "A1"}, {"AcDbContextDataManager", "A2"}}),
         dictionary("A1", "A0", {{"TEXT", "A3"}}),
         rec("FIELD", "A3", {{330, "A1"}, {100, "AcDbField"}}), dictionary("A2", "A0", {})});
    const Drawing d =
        open(File().entities(reference_with_attribute(kXdictionaryA0, xdata)).objects(objects));
    // A2 is filed under AcDbContextDataManager, an entry that the dictionary of a line loses, and
    // here it is kept. A3 comes before A2 because the FIELD record stands between the two
    // dictionaries in the file.
    EXPECT_EQ(kept(d), (std::vector<std::string>{"A0", "A1", "A3", "A2"}));
    ASSERT_TRUE(d.foreign->by_handle.contains(Handle{0x2B}));
    const ForeignExtra& extra = d.foreign->by_handle.at(Handle{0x2B});
    EXPECT_EQ(extra.xdictionary, Handle{0xA0});
    EXPECT_EQ(extra.xdata, (Raws{{1001, "AcadAnnotative"},
                                 {1000, "AnnotativeData"},
                                 {1002, "{"},
                                 {1070, "1"},
                                 {1002, "}"},
                                 {1001, "ZZAPP"},
                                 {1000, "kept"}}));
    const Entity* e = entity(d, 0x2A);
    ASSERT_NE(e, nullptr);
    const auto* insert = e->kind.get<zendral_model::Insert>();
    ASSERT_NE(insert, nullptr);
    ASSERT_EQ(insert->attribs.size(), 1u);
    // The attribute remembers both handles it was read with, its own and that of its reference.
    // Its own is the key under which by_handle files the extra data.
    ASSERT_TRUE(insert->attribs[0].readFrom);
    EXPECT_EQ(insert->attribs[0].readFrom->handle, Handle{0x2B});
    EXPECT_EQ(insert->attribs[0].readFrom->reference, Handle{0x2A});

    // A handle at or past the drawing's counter (as this system's own files
    // store it, the handles of the records it made for the file lie above)
    // is none the writer keeps, nor is anything kept for it: an entity made
    // later may take it.
    const Groups seeded = join(
        {root({{"ZENDRAL_HANDSEED", "A9"}}), xrecord("A9", "C", {{1, "301"}}),
         dictionary("A0", "301", {{"ACAD_FIELD", "A1"}}), dictionary("A1", "A0", {{"TEXT", "A3"}}),
         rec("FIELD", "A3", {{330, "A1"}, {100, "AcDbField"}})});
    // The ZENDRAL_HANDSEED record sets the counter to 301, and the attribute has exactly that
    // handle, so the test covers the boundary: a handle equal to the counter is already too high.
    // With the attribute's claim gone, A0 and the dictionary and field below it have no owner that
    // would keep them.
    const Drawing past =
        open(File()
                 .entities(reference_with_attribute(kXdictionaryA0, xdata, {"300", "301", "302"}))
                 .objects(seeded));
    EXPECT_EQ(past.next_handle, 0x301u);
    EXPECT_TRUE(kept(past).empty());
    EXPECT_FALSE(past.foreign->by_handle.contains(Handle{0x301}));
}

// The multiline text of an attribute and of an attribute definition in the
// form of releases before 2007 opens in the model, and what held it is no
// longer kept: the writer writes it again from the model.
TEST(DxfRawCapture, TheMultilineFormOfRelease2000GoesIntoTheModel) {
    // The text "Embedded Object" is what marks the part that holds the multiline text, and the end
    // of this test changes it to make a form that does not read. In the content, the code \P
    // stands for a line break.
    const auto form = [](const std::string& handle, const std::string& owner) {
        return xrecord(handle, owner,
                       {{280, "1"},
                        {70, "2"},
                        {70, "0"},
                        {70, "0"},
                        {40, "1"},
                        {2, "T"},
                        {1, "Embedded Object"},
                        {10, "1"},
                        {20, "2"},
                        {30, "0"},
                        {40, "0.5"},
                        {71, "1"},
                        {1, "one\\Ptwo"}});
    };
    // The extra groups go after the height, which lets a later step build a record that holds data
    // of its own as well.
    const auto height = [](const std::string& handle, const std::string& owner,
                           const Groups& more = {}) {
        return xrecord(handle, owner,
                       join({{{280, "1"}, {102, "ACAD_MATT_HEIGHT"}, {140, "1"}}, more}));
    };
    const Groups attdef = rec("ATTDEF", "41",
                              join({kXdictionaryA0,
                                    {{100, "AcDbEntity"},
                                     {8, "0"},
                                     {100, "AcDbText"},
                                     {1, "d"},
                                     {100, "AcDbAttributeDefinition"},
                                     {3, "?"},
                                     {2, "T"},
                                     {70, "0"}}}));
    const Groups blocks = join(
        {rec("BLOCK", "40", {{100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockBegin"}, {2, "Tag"}}),
         attdef, rec("ENDBLK", "42", {{8, "0"}})});
    const Groups b0 = {{102, "{ACAD_XDICTIONARY"}, {360, "B0"}, {102, "}"}};
    // The attribute definition 41 with its dictionary A0, form A1 and height A2 is in each of
    // these files, and just the objects of the attribute 2B change. Each check of the kept handles
    // therefore also says that nothing of the definition's form remains.
    const auto open_with = [&](const Groups& attrib_objects) {
        return open(
            File()
                .blocks(blocks)
                .entities(reference_with_attribute(b0))
                .objects(join(
                    {root({}),
                     dictionary("A0", "41", {{"ACAD_MLATT", "A1"}, {"ACAD_XREC_ROUNDTRIP", "A2"}}),
                     form("A1", "A0"), height("A2", "A0"), attrib_objects})));
    };

    // The records of the form alone: nothing is kept.
    const Drawing d = open_with(
        join({dictionary("B0", "2B", {{"ACAD_MLATT", "B1"}, {"ACAD_XREC_ROUNDTRIP", "B2"}}),
              form("B1", "B0"), height("B2", "B0")}));
    EXPECT_TRUE(kept(d).empty());
    const auto* insert = entity(d, 0x2A)->kind.get<zendral_model::Insert>();
    ASSERT_EQ(insert->attribs.size(), 1u);
    ASSERT_TRUE(insert->attribs[0].multiline);
    // The multiline content keeps the \P code as it stood in the record, while the plain text
    // value has a real line break in its place.
    EXPECT_EQ(insert->attribs[0].multiline->mtext.contents, "one\\Ptwo");
    EXPECT_EQ(insert->attribs[0].text.value, "one\ntwo");
    // The definition lies inside the block "Tag", where entity finds it after model space and the
    // layouts.
    const auto* def = entity(d, 0x41)->kind.get<zendral_model::Attrib>();
    ASSERT_NE(def, nullptr);
    ASSERT_TRUE(def->multiline);
    EXPECT_EQ(def->text.value, "one\ntwo");

    // Beside other data, the dictionary is kept without the form; a height
    // record that holds more than the height is kept whole.
    const Drawing more = open_with(
        join({dictionary("B0", "2B",
                         {{"ACAD_MLATT", "B1"}, {"ACAD_XREC_ROUNDTRIP", "B2"}, {"Data", "B3"}}),
              form("B1", "B0"), height("B2", "B0", {{102, "ACAD_OTHER"}, {40, "2"}}),
              xrecord("B3", "B0")}));
    // B1 is the form and goes. B2 stays because of the ACAD_OTHER data after its height, whereas
    // A2 of the definition, which has the height alone, goes.
    EXPECT_EQ(kept(more), (std::vector<std::string>{"B0", "B2", "B3"}));
    // The pair for ACAD_MLATT has been taken out of the dictionary, and the other two pairs keep
    // their order.
    EXPECT_EQ(more.foreign->objects[0].tags, (Raws{{5, "B0"},
                                                   {330, "2B"},
                                                   {100, "AcDbDictionary"},
                                                   {3, "ACAD_XREC_ROUNDTRIP"},
                                                   {350, "B2"},
                                                   {3, "Data"},
                                                   {350, "B3"}}));

    // A form that does not read leaves the attribute single-line, and is kept.
    Groups unread = form("B1", "B0");
    // One value is changed and the rest of the form stays as it was, so that the marker text alone
    // decides the outcome.
    for (auto& [code, value] : unread)
        if (value == "Embedded Object") value = "Something else";
    const Drawing single =
        open_with(join({dictionary("B0", "2B", {{"ACAD_MLATT", "B1"}}), unread}));
    EXPECT_FALSE(entity(single, 0x2A)->kind.get<zendral_model::Insert>()->attribs[0].multiline);
    // Both records stay, so the text of the form is not lost when the model cannot take it.
    EXPECT_EQ(kept(single), (std::vector<std::string>{"B0", "B1"}));
}

TEST(DxfRawCapture, DataStoreComesFromTheFirstSectionOnly) {
    // The record of the second section has no 320 group. If that section were added to the first
    // or took its place, the list below would differ.
    const Groups first{{0, "ACDSRECORD"}, {320, "2A"}, {2, "AcDbDs::ID"}};
    const Drawing d =
        test::read_groups(join({section("ENTITIES", line("2A")), section("ACDSDATA", first),
                                section("AcDsData", {{0, "ACDSRECORD"}})}));
    EXPECT_EQ(d.foreign->acds_data, (Raws{{0, "ACDSRECORD"}, {320, "2A"}, {2, "AcDbDs::ID"}}));
}

// The defaults are fixed here so that a change to them is noticed. The data store's limit is 64 *
// 1024 * 1024 = 67108864. The small limits used further down show that what exceeds a limit is
// left out and the rest of the file is still read.
TEST(DxfRawCapture, LimitsBoundWhatOneFileAdds) {
    const Limits defaults;
    EXPECT_EQ(defaults.objects, 1'000'000u);
    EXPECT_EQ(defaults.classes, 1'000'000u);
    EXPECT_EQ(defaults.walk, 64u);
    EXPECT_EQ(defaults.data_store, 67'108'864u);

    // Five objects of five types, each filed in the root dictionary and each
    // with its class.
    std::vector<Tag> objects{S(0, "DICTIONARY"), S(5, "C"), S(330, "0")};
    std::vector<Tag> records;
    std::vector<Tag> classes;
    for (int i = 0; i < 5; ++i) {
        const std::string h = "D" + std::to_string(i);
        const std::string type = "T" + std::to_string(i);
        // The entries go straight onto the dictionary, while the records gather in a list of their
        // own that is added after the loop. Pushed here, the first record's 0 group would end the
        // dictionary and cut off the remaining entries.
        for (const Tag& t : {S(3, "E" + std::to_string(i)), S(350, h)}) objects.push_back(t);
        for (const Tag& t : {S(0, type), S(5, h), S(330, "C")}) records.push_back(t);
        for (const Tag& t : {S(0, "CLASS"), S(1, type)}) classes.push_back(t);
    }
    objects.insert(objects.end(), records.begin(), records.end());
    std::vector<Tag> store;
    // Each record of this store is a single 0 group, so five records are five groups.
    for (int i = 0; i < 5; ++i) store.push_back(S(0, "ACDSRECORD"));

    const std::vector<zendral_dxf::Section> file{
        {"CLASSES", classes}, {"OBJECTS", objects}, {"ACDSDATA", store}};
    Drawing d = Drawing::bare();
    // Each of the three lowered limits is below the five that the file offers, and the first ones
    // in file order are kept. The root entries fall to three as well, because entries for D3 and
    // D4 would name objects that were not kept.
    read(file, d, Limits{.objects = 3, .classes = 2, .walk = 64, .data_store = 4});
    EXPECT_EQ(kept(d), (std::vector<std::string>{"D0", "D1", "D2"}));
    EXPECT_EQ(d.foreign->root_entries.size(), 3u);
    EXPECT_EQ(d.foreign->classes.size(), 2u);
    EXPECT_EQ(d.foreign->acds_data.size(), 4u);

    Drawing all = Drawing::bare();
    // The same file under the default limits comes through whole, so it is the limits that cut the
    // lists above.
    read(file, all);
    EXPECT_EQ(all.foreign->objects.size(), 5u);
    EXPECT_EQ(all.foreign->classes.size(), 5u);
    EXPECT_EQ(all.foreign->acds_data.size(), 5u);
}

// --- Annotative marks of other programs -----------------------------------

Groups text(const std::string& handle, const std::string& xdictionary, bool annotative) {
    // With an empty dictionary handle the record gets no link at all, which differs from a link to
    // a missing object. The mark goes last, as extended data has to.
    Groups head;
    if (!xdictionary.empty()) head = {{102, "{ACAD_XDICTIONARY"}, {360, xdictionary}, {102, "}"}};
    Groups out = rec("TEXT", handle, head);
    out = join({out,
                {{100, "AcDbEntity"},
                 {8, "0"},
                 {100, "AcDbText"},
                 {10, "0"},
                 {20, "0"},
                 {30, "0"},
                 {40, "1"},
                 {1, "x"},
                 {100, "AcDbText"}},
                test::annotative_mark(annotative)});
    return out;
}

Groups scale(const std::string& handle, const std::string& name, const std::string& paper) {
    // The drawing units are fixed at 50 and just the paper units vary: "50" makes 50:50, that is
    // 1:1, and "1" makes 1:50. The name is passed apart from the numbers, so the caller has to
    // keep the two in step.
    return rec("SCALE", handle,
               {{330, "10"}, {100, "AcDbScale"}, {300, name}, {140, paper}, {141, "50"}});
}

// The extension dictionary `d` of an entity, its context data manager d1 and
// its dictionary of scales d2 listing one record per scale handle, records
// d3, d4, ... in order.
Groups contexts(const std::string& entity, const std::string& d,
                const std::vector<std::string>& scales) {
    // For entity 2A, dictionary A0 and scales 12 and 11, this gives the dictionaries A0, A01 and
    // A02 and the records A03 and A04, which point at 12 and 11 in their 340 groups. Each level
    // names the one above as its owner. A scale given twice yields two records. Calls within one
    // file need different values of d, or their handles collide.
    Names listed;
    Groups records;
    for (std::size_t i = 0; i < scales.size(); ++i) {
        const std::string h = d + std::to_string(3 + i);
        listed.emplace_back("*A" + std::to_string(i + 1), h);
        records = join({records, rec("ACDB_TEXTOBJECTCONTEXTDATA_CLASS", h,
                                     {{330, d + "2"},
                                      {100, "AcDbObjectContextData"},
                                      {100, "AcDbAnnotScaleObjectContextData"},
                                      {340, scales[i]}})});
    }
    return join({dictionary(d, entity, {{"AcDbContextDataManager", d + "1"}}),
                 dictionary(d + "1", d, {{"ACDB_ANNOTATIONSCALES", d + "2"}}),
                 dictionary(d + "2", d + "1", listed), records});
}

std::vector<std::string> scales_of(const Drawing& d, std::uint64_t h) {
    std::vector<std::string> out;
    const Entity* e = entity(d, h);
    // A missing entity yields a name no scale has. An empty list would let a test that expects no
    // scales pass without its entity.
    if (e == nullptr) return {"(no entity)"};
    for (const auto& s : e->common.annoScales) out.push_back(s.name);
    return out;
}

TEST(DxfRawCapture, AnnotativeMarksTakeTheScalesTheirContextsName) {
    // Scale 11 is 1:1 and 12 is 1:50. Scale 13 has paper units 0 and cannot be used, which gives
    // the entities below a way to name a scale and still end up without one.
    const Groups scales = join({root({{"ACAD_SCALELIST", "10"}}),
                                dictionary("10", "C", {{"A0", "11"}, {"A1", "12"}, {"A2", "13"}}),
                                scale("11", "1:1", "50"), scale("12", "1:50", "1"),
                                // Paper units 0: no scale.
                                scale("13", "none", "0")});
    const Groups block = door_block(text("41", "B0", true));
    const Groups entities = join({
        text("2A", "A0", true),  // scales in the order of its dictionary
        text("2B", "C0", true),  // a record whose scale does not read, and a repeat
        text("2C", "D0", true),  // only records whose scales do not read
        text("2D", "", true),    // no extension dictionary
        text("2E", "E0", false), // marked not annotative
        line("2F", {}, test::annotative_mark(true)),
    });
    const Groups objects = join(
        {scales, contexts("2A", "A0", {"12", "11"}), contexts("2B", "C0", {"13", "11", "11"}),
         contexts("2C", "D0", {"13"}), contexts("2E", "E0", {"11"}), contexts("41", "B0", {"12"})});
    // Just the header differs between the two reads. The local name hides the capture's own read
    // inside this test.
    const auto read = [&](const Groups& header) {
        return test::read_groups(
            join({section("HEADER", header), section("BLOCKS", block),
                  section("ENTITIES", entities), section("OBJECTS", objects)}));
    };
    // The current scale is set to 1:50, which is not the first in the list, so that falling back
    // to it can be told from taking the first entry.
    const Drawing d = read({{9, "$CANNOSCALE"}, {1, "1:50"}});
    using Names = std::vector<std::string>;
    // The records of 2A name 12 and then 11, so 1:50 comes first. In the order of the scale list
    // it would be the other way round.
    EXPECT_EQ(scales_of(d, 0x2A), (Names{"1:50", "1:1"}));
    // The record for 13 is skipped and the second record for 11 adds nothing, which leaves 1:1
    // once.
    EXPECT_EQ(scales_of(d, 0x2B), (Names{"1:1"}));
    // Without scales of its own the mark stands for the current scale.
    EXPECT_EQ(scales_of(d, 0x2C), (Names{"1:50"}));
    EXPECT_EQ(scales_of(d, 0x2D), (Names{"1:50"}));
    // The dictionary of 2E names scale 11, but its mark says it is not annotative, and the mark
    // decides. The mark then stays on the entity as extended data.
    EXPECT_EQ(scales_of(d, 0x2E), Names{});
    Raws kept_mark;
    for (const auto& [code, value] : test::annotative_mark(false))
        kept_mark.push_back({code, value});
    EXPECT_EQ(entity(d, 0x2E)->common.xdata, kept_mark);
    // The same mark on a line has no effect: the line gets no scales, not even the current one.
    EXPECT_EQ(scales_of(d, 0x2F), Names{});
    // The text inside the block takes its scale in the same way as those in model space.
    EXPECT_EQ(scales_of(d, 0x41), (Names{"1:50"}));
    // The scales are the drawing's list entries.
    EXPECT_EQ(entity(d, 0x2A)->common.annoScales,
              (std::vector{d.anno_scales[1], d.anno_scales[0]}));
    // Nothing of the annotation data is kept beside the model.
    EXPECT_TRUE(kept(d).empty());

    // Without $CANNOSCALE in the header the mark without scales falls back to 1:1.
    EXPECT_EQ(scales_of(read({}), 0x2D), (Names{"1:1"}));
}

// The system's own annotation payload names the scales of the entities it
// lists, whatever their marks say.
TEST(DxfRawCapture, TheSystemsOwnPayloadWinsOverMarks) {
    // The text's mark and its context record say 1:50, while the payload in XRECORD 90 lists 2A
    // with 1:1. The two differ so that the result shows which source was used.
    const Groups objects = join({
        root({{"ACAD_SCALELIST", "10"}, {"ZENDRAL_ANNOTATION", "90"}}),
        dictionary("10", "C", {{"A0", "11"}, {"A1", "12"}}),
        scale("11", "1:1", "50"),
        scale("12", "1:50", "1"),
        contexts("2A", "A0", {"12"}),
        xrecord("90", "C",
                {{280, "1"},
                 {1, "{\"version\":1,\"objects\":[{\"handle\":\"2A\",\"scales\":[{\"name\":"
                     "\"1:1\",\"paperUnits\":1,\"drawingUnits\":1}]}]}"}}),
    });
    const Drawing d = test::read_groups(
        join({section("ENTITIES", text("2A", "A0", true)), section("OBJECTS", objects)}));
    EXPECT_EQ(scales_of(d, 0x2A), std::vector<std::string>{"1:1"});
}

// --- Sample drawings ---------------------------------------------------

std::map<std::string, std::size_t> kinds(const Foreign& f) {
    std::map<std::string, std::size_t> out;
    for (const auto& o : f.objects) ++out[o.kind];
    return out;
}

std::vector<std::string> root_names(const Foreign& f) {
    std::vector<std::string> out;
    for (const auto& [name, h] : f.root_entries) out.push_back(name);
    return out;
}

TEST(DxfRawCorpus, SampleDrawingsKeepWhatTheModelDoesNotHold) {
    const std::filesystem::path dir = test::corpus_dir();
    // The sample files may be absent, in which case the test is skipped and not failed.
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no sample corpus at " << dir;

    const auto d2018 = test::read_file(dir / "sample_AC1032_ascii.dxf");
    ASSERT_TRUE(d2018);
    const Foreign& f = *d2018->foreign;
    // Objects under kept root entries. (What hangs under entities depends on
    // which entity kinds the reader models and is not counted here.)
    const auto k = kinds(f);
    // A missing kind makes at throw, which fails the test here, where the index operator would
    // quietly read it as 0.
    EXPECT_EQ(k.at("XRECORD"), 97u);
    EXPECT_EQ(k.at("MATERIAL"), 11u);
    EXPECT_EQ(k.at("VISUALSTYLE"), 24u);
    EXPECT_EQ(k.at("DICTIONARYVAR"), 11u);
    // What the system writes itself is not kept.
    for (const char* own : {"LAYOUT", "SCALE", "MLEADERSTYLE", "MLINESTYLE", "TABLESTYLE", "GROUP"})
        EXPECT_FALSE(k.contains(own)) << own;
    EXPECT_EQ(root_names(f),
              (std::vector<std::string>{
                  "ACAD_ASSOCPERSSUBENTMANAGER", "ACAD_CIP_PREVIOUS_PRODUCT_INFO", "ACAD_COLOR",
                  "ACAD_DETAILVIEWSTYLE", "ACAD_LAST_SAVED_VERSION_INFO", "ACAD_MATERIAL",
                  "ACAD_PDFDEFINITIONS", "ACAD_PERSUBENTMGR", "ACAD_PLOTSETTINGS",
                  "ACAD_SECTIONVIEWSTYLE", "ACAD_VISUALSTYLE", "ACAD_WIPEOUT_VARS",
                  "ACDB_RECOMPOSE_DATA", "AcDbVariableDictionary"}));
    // The classes of kept objects and of proxy entities (MESH), no others.
    std::set<std::string> classes;
    // The first group of a stored class is its 1 group, the record type, since the 0 group is not
    // stored.
    for (const auto& c : f.classes) classes.insert(c.at(0).value);
    for (const char* used : {"MATERIAL", "VISUALSTYLE", "DICTIONARYVAR", "MESH"})
        EXPECT_TRUE(classes.contains(used)) << used;
    for (const char* unused : {"SCALE", "MLEADERSTYLE", "TABLESTYLE", "LAYER_INDEX"})
        EXPECT_FALSE(classes.contains(unused)) << unused;
    EXPECT_EQ(f.acds_data.size(), 281u);

    // A text carrying another application's extended data.
    const Entity* text = entity(*d2018, 0x921);
    ASSERT_NE(text, nullptr);
    // The size is asserted first because the lines after it index into the list. The closing brace
    // at the end shows that the block was kept whole.
    ASSERT_GE(text->common.xdata.size(), 4u);
    EXPECT_EQ(text->common.xdata[0], (RawTag{1001, "MY_APP"}));
    EXPECT_EQ(text->common.xdata[2], (RawTag{1000, "hello this is a xdata record"}));
    EXPECT_EQ(text->common.xdata.back(), (RawTag{1002, "}"}));

    // The second sample is a binary file of an older release. The same text 921 is looked up in
    // it, which checks that extended data is kept from both forms of file.
    const auto d2000 = test::read_file(dir / "sample_AC1015_binary.dxf");
    ASSERT_TRUE(d2000);
    const Foreign& g = *d2000->foreign;
    const auto kg = kinds(g);
    // With the extension-dictionary records of the layouts and the table
    // style, which the writer writes again; without the two that held the
    // multiline text of an attribute definition, which the model holds.
    EXPECT_EQ(kg.at("XRECORD"), 214u);
    EXPECT_EQ(kg.at("CELLSTYLEMAP"), 1u);
    EXPECT_EQ(kg.at("MATERIAL"), 11u);
    EXPECT_EQ(kg.at("DICTIONARYVAR"), 16u);
    EXPECT_FALSE(kg.contains("SCALE"));
    EXPECT_EQ(g.root_entries.size(), 17u);
    EXPECT_EQ(g.root_entries.front().first, "ACAD_2007HEADERVARS_RT");
    EXPECT_TRUE(g.acds_data.empty());
    const Entity* binary_text = entity(*d2000, 0x921);
    ASSERT_NE(binary_text, nullptr);
    ASSERT_FALSE(binary_text->common.xdata.empty());
    EXPECT_EQ(binary_text->common.xdata[0], (RawTag{1001, "MY_APP"}));
}

// Reading record by record as the sections stream past keeps exactly what
// the capture keeps over the same sections held whole.
TEST(DxfRawCorpus, StreamingCaptureEqualsCaptureOverWholeSections) {
    const std::filesystem::path dir = test::corpus_dir();
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no sample corpus at " << dir;
    for (const char* name : {"sample_AC1032_ascii.dxf", "sample_AC1015_binary.dxf"}) {
        const std::string bytes = test::file_bytes(dir / name);
        // The same bytes are read in two ways: here through the reader with its streaming capture,
        // and below as one list of groups that is split into sections.
        auto streamed = dxf_read::read(bytes);
        ASSERT_TRUE(streamed) << name;
        auto tags = zendral_dxf::parse_with_limit(bytes, dxf_read::kGroupLimit);
        ASSERT_TRUE(tags) << name;

        // The same drawing before the capture: no store, no extended data.
        Drawing whole = *streamed;
        whole.foreign = std::make_shared<Foreign>();
        // Clearing the entities matters because read leaves an entity's extended data alone when
        // it has none to put on it. Data left over from the streamed read would then hide a block
        // that the second capture missed.
        const auto clear = [](zendral_model::EntityStore& s) {
            for (const Handle h : s.handles())
                s.modify(h, [](Entity& e) { e.common.xdata.clear(); });
        };
        clear(whole.model);
        for (auto& l : whole.layouts) clear(l.entities);
        // The blocks are still shared with the streamed drawing at this point. Going through
        // make_mut gives this drawing its own copy, so the data to compare against is not cleared
        // with it.
        for (auto& [n, b] : whole.blocks) clear(zendral_model::make_mut(b).entities);

        read(zendral_dxf::sections(*tags), whole);
        // The two stores are separate objects, so their contents are compared and not the
        // pointers.
        EXPECT_TRUE(*whole.foreign == *streamed->foreign) << name;
        std::size_t with_xdata = 0;
        all_entities(*streamed, [&](const Entity& e) {
            const Entity* back = entity(whole, e.handle.value);
            // A failed ASSERT returns from this call of the lambda and not from the test. It still
            // keeps the null pointer from being used on the next line.
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->common.xdata, e.common.xdata) << name << " " << e.handle.hex();
            with_xdata += e.common.xdata.empty() ? 0 : 1;
        });
        // If no entity carried extended data, the comparisons above would all be between empty
        // lists and prove nothing.
        EXPECT_GT(with_xdata, 0u) << name;
    }
}

} // namespace
} // namespace zendral_io::dxf_raw
