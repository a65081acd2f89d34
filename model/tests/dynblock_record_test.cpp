// Recording a dynamic block reference's values in the kept objects under its
// extension dictionary, and the small writers that build those objects.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_model/dynblock_record.hpp"

namespace {

using namespace zendral_model;
namespace param = zendral_model::dynblock::param;
using zendral_model::dynblock::Parameter;
using zendral_model::dynblock::Vec3;
namespace apply = zendral_model::dynblock::apply;
using apply::Val;
using Groups = std::vector<RawTag>;

// "5 201|330 200|..." so a failing comparison shows the whole record.
std::string rec_text(const Groups& g) {
    // Each group becomes "code value", joined by a bar with none at the end. Values go in
    // unescaped and untrimmed, so an empty text group shows as "1 " with its trailing space, which
    // the expected strings must repeat exactly.
    std::string out;
    for (const RawTag& t : g) {
        if (!out.empty()) out += '|';
        out += std::to_string(t.code) + ' ' + t.value;
    }
    return out;
}

// The three rv_ builders each choose one alternative of Val. The alternative matters as much as
// the contents: write_history ignores a value whose kind does not fit the parameter, such as text
// for a linear parameter.
Val rv_text(std::string s) {
    return Val{Val::Text{std::move(s)}};
}
Val rv_point(Vec3 p) {
    return Val{Val::Point{p}};
}
Val rv_points(Vec3 a, Vec3 b) {
    return Val{Val::Points{a, b}};
}

// The node number is what ties a parameter to its stored value: it is the entry name in the value
// dictionary and the 1071 id in the history. The position `at` supplies the 10/20/30 groups when a
// record is built for the node, and the label ends up in group 300.
Parameter vis_param(std::int32_t node, Vec3 at, std::vector<std::string> states) {
    param::Visibility v;
    v.at = at;
    v.label = "Visibility1";
    for (std::string& s : states) v.states.push_back({std::move(s), {}, {}});
    return Parameter{node, Handle{0x90}, "Visibility1", true, v, {}};
}

// The grips are node numbers whose history entries are cleared when the distance changes. Left
// empty, a change touches just the entry under the parameter's own node.
Parameter linear_param(std::int32_t node, Vec3 base, Vec3 end,
                       std::vector<std::int32_t> grips = {}) {
    param::Linear l;
    l.base = base;
    l.end = end;
    l.label = "Distance1";
    return Parameter{node, Handle{0x91}, "Distance1", true, l, std::move(grips)};
}

// Unlike the other two builders, the history entry of a point goes under its first grip and not
// under its own node, so a test that expects an entry has to pass a nonzero first grip.
Parameter point_param(std::int32_t node, Vec3 at, std::vector<std::int32_t> grips = {}) {
    param::Point p;
    p.at = at;
    p.label = "Position1";
    return Parameter{node, Handle{0x92}, "Position1", true, p, std::move(grips)};
}

// Returns the first object with the handle. The pointer leads into the drawing's object list, so
// fetch it again after a call to record_values, which can grow that list.
const ForeignObject* rec_object(const Drawing& d, Handle h) {
    for (const ForeignObject& o : d.foreign->objects)
        if (o.handle == h) return &o;
    return nullptr;
}

// A null object turns into readable text, so a failed lookup shows up as a failed comparison and
// not as a crash.
std::string rec_text(const ForeignObject* o) {
    return o ? rec_text(o->tags) : "(no such object)";
}

// The handles come in list order, unsorted, so comparing them pins the order in which objects were
// appended as well as their numbers. Pass the object count from before the call to see just the
// additions.
std::vector<std::uint64_t> rec_handles_after(const Drawing& d, std::size_t first) {
    std::vector<std::uint64_t> out;
    for (std::size_t i = first; i < d.foreign->objects.size(); ++i)
        out.push_back(d.foreign->objects[i].handle.value);
    return out;
}

// A drawing with one reference (handle 0x30) of a definition whose block
// record is 0x20, and the handle counter at 0x200.
struct RecordScene {
    // The drawing starts with no kept objects. Neither the reference 0x30 nor the record 0x20 is
    // put in the kept object list; they appear there only as hex text, in 330 and 340 groups.
    Drawing d = Drawing::bare();
    Handle ref{0x30};
    Handle record{0x20};
    RecordScene() {
        Insert ins;
        ins.block = "Door";
        d.model.push(Entity{ref, Common{}, EntityKind{ins}});
        // The handles the tests assign by hand lie below 0x200, so in the expectations any number
        // from 0x200 up was drawn from the counter during recording, and next_handle minus 0x200
        // tells how many were drawn.
        d.next_handle = 0x200;
    }
    // Adds the object as given, with no check for a handle already in use and no change to
    // next_handle.
    void add(ForeignObject o) { make_mut(d.foreign).objects.push_back(std::move(o)); }
    // Sets just the link from the reference. The dictionary object has to be added separately, and
    // leaving it out is how a test gets a link to an object that does not exist.
    void set_xdictionary(Handle reference, Handle h) {
        make_mut(d.foreign).by_handle[reference].xdictionary = h;
    }
    // A complete chain for `reference` from `base` up: extension dictionary
    // base, representation base+1, data base+2, cache base+3, value
    // dictionary base+4; the value records are given by the caller.
    void chain(Handle reference, std::uint64_t base,
               const std::vector<std::pair<std::string, Handle>>& records) {
        // Five consecutive handles are used without moving the counter, so two chains in one scene
        // need bases at least five apart. The objects are added in the order of their handles,
        // which lets a test reach the cache dictionary of a first chain as objects[3].
        const Handle x{base}, rep{base + 1}, data{base + 2}, cache{base + 3}, values{base + 4};
        set_xdictionary(reference, x);
        add(apply::dictionary(x, reference, {{"AcDbBlockRepresentation", rep}}));
        add(apply::dictionary(rep, x, {{"AcDbRepData", data}, {"AppDataCache", cache}}));
        // Group 340 takes the member `record` as it stands at this moment. Tests change that
        // member before calling chain to tie the representation to another definition, then set it
        // back.
        add({"ACDB_BLOCKREPRESENTATION_DATA",
             {{5, data.hex()},
              {330, rep.hex()},
              {100, "AcDbBlockRepresentationData"},
              {70, "1"},
              {340, record.hex()}},
             data});
        // The cache dictionary gets no history entry, so the first recording that has history to
        // write must add both the entry and its record.
        add(apply::dictionary(cache, rep, {{"ACAD_ENHANCEDBLOCKDATA", values}}));
        add(apply::dictionary(values, cache, records));
    }
};

// ---------------------------------------------------------------------------
// Text forms

TEST(DynblockRecordText, NumbersAreShortestWithoutExponentOrFraction) {
    // 1e21 and 1e-7 are values that shortest formatting would normally give with an exponent, so
    // they check that plain digits are written. Negative zero keeps its sign, while NaN and
    // infinity have no decimal form and become "0".
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1"},
        {0.5, "0.5"},
        {-2.25, "-2.25"},
        {-0.0, "-0"},
        {0.1, "0.1"},
        {1e21, "1000000000000000000000"},
        {1e-7, "0.0000001"},
        {123456.789, "123456.789"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
        {std::numeric_limits<double>::infinity(), "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(apply::number_text(c.value), c.text) << c.value;
}

// Entries are written in the order given, B before A, and not sorted. Each is a name in group 3
// directly followed by its handle in group 360, in upper-case hex without leading zeros; the
// lookups rely on that adjacency.
TEST(DynblockRecordText, DictionaryGroupsInOrder) {
    const ForeignObject d =
        apply::dictionary(Handle{0xFF}, Handle{0x1A}, {{"B", Handle{0x2B}}, {"A", Handle{0x3}}});
    EXPECT_EQ(d.kind, "DICTIONARY");
    EXPECT_EQ(d.handle, Handle{0xFF});
    EXPECT_EQ(rec_text(d.tags), "5 FF|330 1A|100 AcDbDictionary|280 1|281 1|3 B|360 2B|3 A|360 3");
}

// ---------------------------------------------------------------------------
// write_value and own

TEST(DynblockRecordWriteValue, Table) {
    // A point exists in a record once it has a 10 and a 20 group; the nth 10, 20 and 30 belong to
    // point n even when they are not adjacent. Existing points are changed in place, and a z
    // without a 30 group to hold it is dropped, as with the 9 in (0.25, 1, 9). A point that does
    // not exist yet goes in before the first text group, or at the end if there is none, so the
    // coordinates stay ahead of the text.
    const struct {
        const char* what;
        Groups before;
        Val value;
        const char* after;
    } cases[] = {
        {"text appended when there is no text group",
         {{100, "AcDbXrecord"}, {10, "1"}},
         rv_text("Open"),
         "100 AcDbXrecord|10 1|1 Open"},
        {"text replaces the first text group only", {{1, "a"}, {1, "b"}}, rv_text(""), "1 |1 b"},
        {"second point inserted before the text",
         {{100, "AcDbXrecord"}, {10, "0"}, {20, "0"}, {30, "0"}, {1, "x"}},
         rv_points({1, 2, 3}, {4.5, -5, 0}),
         "100 AcDbXrecord|10 1|20 2|30 3|10 4.5|20 -5|30 0|1 x"},
        {"points counted per code, not by adjacency",
         {{10, "0"}, {10, "0"}, {20, "0"}, {20, "0"}, {30, "0"}, {30, "0"}},
         rv_points({1, 2, 3}, {4, 5, 6}),
         "10 1|10 4|20 2|20 5|30 3|30 6"},
        {"a lone 10 group keeps its text; a triple is inserted",
         {{10, "7"}, {1, "t"}},
         rv_point({1, 2, 0}),
         "10 7|10 1|20 2|30 0|1 t"},
        {"a point without a 30 group gets none",
         {{10, "0"}, {20, "0"}},
         rv_point({0.25, 1, 9}),
         "10 0.25|20 1"},
        {"a point appended at the end without a text group",
         {{100, "AcDbXrecord"}},
         rv_point({1, 1, 1}),
         "100 AcDbXrecord|10 1|20 1|30 1"},
    };
    for (const auto& c : cases) {
        // write_value edits the groups in place and the table is const, so each case works on a
        // copy.
        Groups g = c.before;
        apply::write_value(g, c.value);
        EXPECT_EQ(rec_text(g), c.after) << c.what;
    }
}

TEST(DynblockRecordOwn, RehomesACopiedRecord) {
    // A copied record must give up its old handle, its old owner and its brace lists, since all of
    // them point at the original's surroundings. The new handle and owner come first, here 5 A1
    // and 330 B2, and the remaining groups keep their order and exact text: "5.0" is not rewritten
    // as "5". In the unclosed list the 330 goes but the following text group stays, so a lost
    // closing brace does not swallow the data.
    const struct {
        const char* what;
        Groups before;
        const char* after;
    } cases[] = {
        {"reactors and extension dictionary of the copy dropped",
         {{5, "34D"},
          {102, "{ACAD_REACTORS"},
          {330, "34C"},
          {102, "}"},
          {102, "{ACAD_XDICTIONARY"},
          {360, "99"},
          {102, "}"},
          {330, "34C"},
          {100, "AcDbXrecord"},
          {280, "1"},
          {1071, "5"},
          {10, "5.0"}},
         "5 A1|330 B2|100 AcDbXrecord|280 1|1071 5|10 5.0"},
        {"no subclass group: owner right after the handle",
         {{280, "1"}, {1, "x"}},
         "5 A1|330 B2|280 1|1 x"},
        {"an unclosed list loses only its own groups",
         {{100, "AcDbXrecord"}, {102, "{ACAD_REACTORS"}, {330, "1"}, {1, "x"}},
         "5 A1|330 B2|100 AcDbXrecord|1 x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rec_text(apply::own(c.before, Handle{0xA1}, Handle{0xB2})), c.after) << c.what;
}

// ---------------------------------------------------------------------------
// etag and linear_points

TEST(DynblockRecordEtag, ReadsTheElementNumber) {
    // The number counts only inside the section opened by a 1001 group with the application name,
    // matched without regard to case; the next 1001 ends it, so the 5 after OTHER is not read.
    // Surrounding blanks and one sign are accepted. Anything else in the text, or a value outside
    // 64 bits, gives no number: 9223372036854775808 is one above the maximum, while the minimum
    // with its minus sign still fits.
    const struct {
        Groups xdata;
        std::optional<std::int64_t> tag;
    } cases[] = {
        {{{1001, "AcDbBlockRepETag"}, {1070, "1"}, {1071, " 42 "}}, 42},
        {{{1001, "ACDBBLOCKREPETAG"}, {1071, "+7"}}, 7},
        {{{1001, "AcDbBlockRepETag"}, {1071, "-9223372036854775808"}},
         std::numeric_limits<std::int64_t>::min()},
        {{{1001, "AcDbBlockRepETag"}, {1001, "OTHER"}, {1071, "5"}}, std::nullopt},
        {{{1001, "AcDbBlockRepETag"}, {1071, "-"}}, std::nullopt},
        {{{1001, "AcDbBlockRepETag"}, {1071, "+-3"}}, std::nullopt},
        {{{1001, "AcDbBlockRepETag"}, {1071, "12a"}}, std::nullopt},
        {{{1001, "AcDbBlockRepETag"}, {1071, "9223372036854775808"}}, std::nullopt},
        {{{1001, "AcDbBlockRepETag"}}, std::nullopt},
        {{{1001, "OTHER"}, {1071, "5"}}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(apply::etag(c.xdata), c.tag) << rec_text(c.xdata);
}

TEST(DynblockRecordEtag, FindsTheEntityInABlockOrItsKeptExtras) {
    // The tag can sit in two places: in the entity's own xdata, as for 0x40, or in the extras kept
    // by handle, as for 0x41. Entity 0x41 has an empty Common, so the 8 can only come from the
    // extras. Handle 0x42 is in neither place and gives no number.
    Drawing d = Drawing::bare();
    auto block = std::make_shared<Block>(Block::make("Door"));
    Common tagged;
    tagged.xdata = Groups{{1001, "AcDbBlockRepETag"}, {1071, "3"}};
    block->entities.push(Entity{Handle{0x40}, tagged, EntityKind{Line{}}});
    block->entities.push(Entity{Handle{0x41}, Common{}, EntityKind{Line{}}});
    d.blocks["Door"] = block;
    make_mut(d.foreign).by_handle[Handle{0x41}].xdata = {{1001, "AcDbBlockRepETag"}, {1071, "8"}};

    EXPECT_EQ(apply::etag(d, Handle{0x40}), 3);
    EXPECT_EQ(apply::etag(d, Handle{0x41}), 8);
    EXPECT_EQ(apply::etag(d, Handle{0x42}), std::nullopt);
}

TEST(DynblockRecordLinearPoints, KeepsBaseOrMidpointAndDirection) {
    // With `mid` false the base stays and the end moves along the old direction: (3,4) has length
    // 5, so distance 10 gives (6,8). With `mid` true the midpoint stays and both ends move by half
    // the distance: (0,0) to (0,-2) has its midpoint at (0,-1), and distance 6 gives y values 2
    // and -4, keeping the direction downward. When both points coincide there is no direction, and
    // the X axis is used.
    const struct {
        Vec3 base, end;
        bool mid;
        double distance;
        Vec3 a, b;
    } cases[] = {
        {{0, 0, 0}, {3, 4, 0}, false, 10, {0, 0, 0}, {6, 8, 0}},
        {{1, 1, 1}, {1, 1, 1}, false, 2, {1, 1, 1}, {3, 1, 1}},
        {{0, 0, 0}, {4, 0, 0}, true, 2, {1, 0, 0}, {3, 0, 0}},
        {{0, 0, 0}, {0, -2, 0}, true, 6, {0, 2, 0}, {0, -4, 0}},
    };
    for (const auto& c : cases) {
        const auto [a, b] = apply::linear_points(c.base, c.end, c.mid, c.distance);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
    }
}

// ---------------------------------------------------------------------------
// Dictionary lookups

TEST(DynblockRecordEntries, FirstObjectAndFirstNameRule) {
    // Both objects carry handle 1 and only the first is read, so "Later" is not found. The first
    // object mixes good pairs with broken ones: a name followed by 330, a name followed by another
    // name, a handle that is not hex, and a 360 without a name. Of these codes, 350 and 360 both
    // count as the handle of an entry.
    Foreign f;
    f.objects.push_back({"DICTIONARY",
                         {{3, "AcDbRepData"},
                          {330, "5"},
                          {3, "acdbrepdata"},
                          {360, "6"},
                          {3, "Cache"},
                          {350, "7"},
                          {3, "x"},
                          {3, "Y"},
                          {360, "zz"},
                          {360, "8"},
                          {3, "Z"},
                          {360, "9"}},
                         Handle{1}});
    f.objects.push_back({"DICTIONARY", {{3, "Later"}, {360, "A"}}, Handle{1}});

    // An entry name followed by anything but a handle group is no entry, and
    // a later pair of the same name is not tried.
    EXPECT_EQ(apply::entry(f, Handle{1}, "AcDbRepData"), std::nullopt);
    // Names match without regard to case, and here the handle comes from a 350 group.
    EXPECT_EQ(apply::entry(f, Handle{1}, "CACHE"), Handle{7});
    EXPECT_EQ(apply::entry(f, Handle{1}, "Later"), std::nullopt);
    EXPECT_EQ(apply::entry(f, Handle{2}, "Cache"), std::nullopt);

    // entries() and entry() differ on the same dictionary. entries() skips a broken pair and goes
    // on, so the second spelling, acdbrepdata, is listed with handle 6 although entry() gives
    // nothing for that name. The listed names keep the spelling they have in the dictionary.
    const std::vector<std::pair<std::string, Handle>> expected{
        {"acdbrepdata", Handle{6}}, {"Cache", Handle{7}}, {"Z", Handle{9}}};
    EXPECT_EQ(apply::entries(f, Handle{1}), expected);
    EXPECT_TRUE(apply::entries(f, Handle{2}).empty());
}

// ---------------------------------------------------------------------------
// History

TEST(DynblockHistory, Table) {
    // These are the groups ahead of the first 1071. An entry runs from its 1071 group up to the
    // next 1071 or the end, so nothing in this prefix belongs to an entry and it has to come
    // through each change untouched.
    const Groups prefix{{5, "206"}, {330, "203"}, {100, "AcDbXrecord"}, {280, "1"}, {1070, "3"}};
    const auto with_prefix = [&](Groups entries) {
        Groups g = prefix;
        g.insert(g.end(), entries.begin(), entries.end());
        return g;
    };
    // Two entries, ids 3 and 5. Replacing 3 must move it behind 5 and leave the groups of 5 as
    // they are.
    const Groups three_five{{1071, "3"}, {300, "Visibility1"}, {1, "A"},
                            {1071, "5"}, {300, "X"},           {1, "y"}};
    // The entry to replace is found by its 1071 id: the parameter's node for text and distances,
    // the first grip for a point. A point stores its offset from the parameter's position in
    // 11/21/31, so (2,1,0) against the origin gives 2, 1, 0; a zero offset just removes the entry.
    // Distances are measured between the two points: (0,0) to (3,4) writes 40 5. A linear change
    // also removes the entries of its grips, here 11 and 12, but not the unrelated 7.
    const struct {
        const char* what;
        Parameter parameter;
        std::optional<Val> old_value;
        Val value;
        Groups before;
        std::string after;
    } cases[] = {
        {"a text change replaces the id's entry and moves it to the end",
         vis_param(3, {}, {"A", "B"}), rv_text("A"), rv_text("B"), with_prefix(three_five),
         "5 206|330 203|100 AcDbXrecord|280 1|1070 3|1071 5|300 X|1 y|1071 3|300 Visibility1|1 B"},
        {"ids read trimmed; unreadable ids stay", vis_param(3, {}, {"A"}), std::nullopt,
         rv_text("C"), Groups{{1070, "3"}, {1071, " 3 "}, {1, "old"}, {1071, "3a"}, {1, "kept"}},
         "1070 3|1071 3a|1 kept|1071 3|300 Visibility1|1 C"},
        {"groups before the first entry stay where they are", vis_param(3, {}, {"A"}), std::nullopt,
         rv_text("B"), Groups{{1070, "3"}, {1, "extra"}, {1071, "3"}, {1, "A"}},
         "1070 3|1 extra|1071 3|300 Visibility1|1 B"},
        {"a point moved off its position", point_param(4, {}, {9}), rv_point({0, 0, 0}),
         rv_point({2, 1, 0}), with_prefix({}),
         "5 206|330 203|100 AcDbXrecord|280 1|1070 3|1071 9|300 GRIPLOC|11 2|21 1|31 0"},
        {"a point moved back onto its position only removes the entry",
         point_param(4, {1, 1, 0}, {9}), rv_point({3, 3, 0}), rv_point({1, 1, 0}),
         with_prefix({{1071, "9"}, {300, "GRIPLOC"}, {11, "2"}, {21, "2"}, {31, "0"}}),
         "5 206|330 203|100 AcDbXrecord|280 1|1070 3"},
        {"a point that did not move changes nothing", point_param(4, {}, {9}), rv_point({2, 1, 0}),
         rv_point({2, 1, 5e-10}), with_prefix({{1071, "9"}, {300, "GRIPLOC"}, {11, "7"}}),
         "5 206|330 203|100 AcDbXrecord|280 1|1070 3|1071 9|300 GRIPLOC|11 7"},
        {"without an old point the parameter's own position is the old one",
         point_param(4, {2, 1, 0}, {9}), std::nullopt, rv_point({2, 1, 0}),
         with_prefix({{1071, "9"}, {11, "7"}}),
         "5 206|330 203|100 AcDbXrecord|280 1|1070 3|1071 9|11 7"},
        {"a point without grips changes nothing", point_param(4, {}, {}), rv_point({0, 0, 0}),
         rv_point({5, 0, 0}), with_prefix({}), "5 206|330 203|100 AcDbXrecord|280 1|1070 3"},
        {"a point whose first grip is 0 changes nothing", point_param(4, {}, {0, 9}),
         rv_point({0, 0, 0}), rv_point({5, 0, 0}), with_prefix({}),
         "5 206|330 203|100 AcDbXrecord|280 1|1070 3"},
        {"a linear change clears its grips' entries", linear_param(4, {}, {1, 0, 0}, {0, 11, 12}),
         std::nullopt, rv_points({0, 0, 0}, {3, 4, 0}),
         with_prefix({{1071, "11"},
                      {300, "GRIPLOC"},
                      {1071, "7"},
                      {1, "s"},
                      {1071, "12"},
                      {1071, "4"},
                      {40, "1"}}),
         "5 206|330 203|100 AcDbXrecord|280 1|1070 3|1071 7|1 s|1071 4|300 Distance1|40 5"},
        {"text for a linear parameter changes nothing", linear_param(4, {}, {1, 0, 0}),
         std::nullopt, rv_text("x"), with_prefix({{1071, "4"}, {40, "1"}}),
         "5 206|330 203|100 AcDbXrecord|280 1|1070 3|1071 4|40 1"},
        {"points for a visibility parameter change nothing", vis_param(3, {}, {"A"}), std::nullopt,
         rv_points({}, {1, 0, 0}), with_prefix({{1071, "3"}, {1, "A"}}),
         "5 206|330 203|100 AcDbXrecord|280 1|1070 3|1071 3|1 A"},
        {"a point for a linear parameter changes nothing", linear_param(4, {}, {1, 0, 0}, {11}),
         std::nullopt, rv_point({1, 0, 0}), with_prefix({{1071, "11"}}),
         "5 206|330 203|100 AcDbXrecord|280 1|1070 3|1071 11"},
    };
    for (const auto& c : cases) {
        Groups g = c.before;
        // For a point the old value decides whether it moved at all: a difference of 5e-10 counts
        // as no move, and the entry then stays as it was, even with other numbers in it. Without
        // an old value the parameter's own position takes its place.
        apply::write_history(g, c.parameter, c.old_value, c.value);
        EXPECT_EQ(rec_text(g), c.after) << c.what;
    }
}

TEST(DynblockHistory, LookupTextAndFractionalDistance) {
    param::Lookup l;
    l.label = "Lookup1";
    const Parameter lookup{6, Handle{0x93}, "Lookup1", true, l, {}};
    // Starting from an empty list shows that write_history adds no 1070 group itself. The second
    // call appends after the first because the ids 6 and -2 differ; a negative node keeps its
    // sign. The distance 0.5 comes from the recorded points, as the parameter's own base and end
    // coincide.
    Groups g;
    apply::write_history(g, lookup, std::nullopt, rv_text("Wide"));
    apply::write_history(g, linear_param(-2, {}, {}), std::nullopt,
                         rv_points({0, 0, 0}, {0.5, 0, 0}));
    EXPECT_EQ(rec_text(g), "1071 6|300 Lookup1|1 Wide|1071 -2|300 Distance1|40 0.5");
}

// ---------------------------------------------------------------------------
// record_values

TEST(DynblockRecordValues, CreatesTheChainOnAReferenceWithoutOne) {
    RecordScene s;
    // The parameter's position (5,5,0) reappears as the 10/20/30 groups of the new value record,
    // since the recorded value itself is just text.
    const std::vector<Parameter> params{vis_param(7, {5, 5, 0}, {"Closed", "Open"})};
    // Copied before recording, so that the checks at the end can show that the call changed the
    // store of one drawing and not that of its copy.
    const Drawing snapshot = s.d;

    // The call takes the values to store by node, then the node whose change goes into the
    // history, then the value that node had before.
    apply::record_values(s.d, s.ref, s.record, params, {{7, rv_text("Open")}}, 7,
                         rv_text("Closed"));

    // Handle 0x200 goes to the extension dictionary first, but that object is appended only after
    // the four objects below it. The value record and the history follow once the chain is
    // complete.
    EXPECT_EQ(rec_handles_after(s.d, 0),
              (std::vector<std::uint64_t>{0x201, 0x202, 0x203, 0x204, 0x200, 0x205, 0x206}));
    EXPECT_EQ(s.d.next_handle, 0x207u);
    EXPECT_EQ(s.d.foreign->by_handle.at(s.ref).xdictionary, Handle{0x200});
    const auto& o = s.d.foreign->objects;
    const std::pair<const char*, const char*> expected[] = {
        {"DICTIONARY", "5 201|330 200|100 AcDbDictionary|280 1|281 1|3 AcDbRepData|360 202|3 "
                       "AppDataCache|360 203"},
        {"ACDB_BLOCKREPRESENTATION_DATA",
         "5 202|330 201|100 AcDbBlockRepresentationData|70 1|340 20"},
        {"DICTIONARY",
         "5 203|330 201|100 AcDbDictionary|280 1|281 1|3 ACAD_ENHANCEDBLOCKDATA|360 204|"
         "3 ACAD_ENHANCEDBLOCKHISTORY|360 206"},
        {"DICTIONARY", "5 204|330 203|100 AcDbDictionary|280 1|281 1|3 7|360 205"},
        {"DICTIONARY",
         "5 200|330 30|100 AcDbDictionary|280 1|281 1|3 AcDbBlockRepresentation|360 201"},
        {"XRECORD", "5 205|330 204|100 AcDbXrecord|280 1|10 5|20 5|30 0|1 Open"},
        {"XRECORD", "5 206|330 203|100 AcDbXrecord|280 1|1070 3|1071 7|300 Visibility1|1 Open"},
    };
    // The loop indexes the expected array by object position, so a count that differs has to stop
    // the test here.
    ASSERT_EQ(o.size(), std::size(expected));
    for (std::size_t i = 0; i < o.size(); ++i) {
        EXPECT_EQ(o[i].kind, expected[i].first) << i;
        EXPECT_EQ(rec_text(o[i].tags), expected[i].second) << i;
    }
    // The snapshot taken before keeps the store it had.
    EXPECT_TRUE(snapshot.foreign->objects.empty());
    EXPECT_FALSE(snapshot.foreign->by_handle.contains(s.ref));
}

TEST(DynblockRecordValues, ANodeWithoutParameterGetsARecordAtTheOriginAndNoHistory) {
    RecordScene s;
    // Node -3 is named as the changed one, but with no parameter there is no label and no grips to
    // write an entry from. The history record is therefore not created, and neither is its entry
    // in the cache dictionary.
    apply::record_values(s.d, s.ref, s.record, {}, {{-3, rv_points({1, 2, 0}, {4, 2, 0})}}, -3,
                         std::nullopt);
    EXPECT_EQ(s.d.next_handle, 0x206u); // chain of five and one record, no history
    const ForeignObject* rec = rec_object(s.d, Handle{0x205});
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec_text(rec->tags),
              "5 205|330 204|100 AcDbXrecord|280 1|10 1|20 2|30 0|10 4|20 2|30 0");
    // The entry name is the node number as signed decimal text.
    EXPECT_EQ(rec_text(rec_object(s.d, Handle{0x204})),
              "5 204|330 203|100 AcDbDictionary|280 1|281 1|3 -3|360 205");
}

TEST(DynblockRecordValues, RecordingAgainChangesTheRecordsInPlace) {
    RecordScene s;
    // The second parameter has no value in the first two calls, and no record is made for it until
    // one is given.
    const std::vector<Parameter> params{vis_param(7, {5, 5, 0}, {"Closed", "Open"}),
                                        linear_param(8, {0, 0, 0}, {2, 0, 0})};
    apply::record_values(s.d, s.ref, s.record, params, {{7, rv_text("Open")}}, 7,
                         rv_text("Closed"));
    // Seven objects at this point: the chain of five, the value record and the history.
    const std::size_t count = s.d.foreign->objects.size();

    // The same node again with the states swapped. Both records must be found through the chain
    // and rewritten, leaving the count and the handle counter where they were.
    apply::record_values(s.d, s.ref, s.record, params, {{7, rv_text("Closed")}}, 7,
                         rv_text("Open"));
    EXPECT_EQ(s.d.foreign->objects.size(), count);
    EXPECT_EQ(s.d.next_handle, 0x207u);
    EXPECT_EQ(rec_text(rec_object(s.d, Handle{0x205})),
              "5 205|330 204|100 AcDbXrecord|280 1|10 5|20 5|30 0|1 Closed");
    EXPECT_EQ(rec_text(rec_object(s.d, Handle{0x206})),
              "5 206|330 203|100 AcDbXrecord|280 1|1070 3|1071 7|300 Visibility1|1 Closed");

    // A node without a record gets one, and the data dictionary one entry.
    apply::record_values(s.d, s.ref, s.record, params,
                         {{7, rv_text("Closed")}, {8, rv_points({0, 0, 0}, {3, 0, 0})}}, 8,
                         rv_points({0, 0, 0}, {2, 0, 0}));
    EXPECT_EQ(s.d.foreign->objects.size(), count + 1);
    EXPECT_EQ(rec_text(rec_object(s.d, Handle{0x207})),
              "5 207|330 204|100 AcDbXrecord|280 1|10 0|20 0|30 0|10 3|20 0|30 0");
    EXPECT_EQ(rec_text(rec_object(s.d, Handle{0x204})),
              "5 204|330 203|100 AcDbDictionary|280 1|281 1|3 7|360 205|3 8|360 207");
    // The change to node 8 adds its entry behind that of node 7. Node 7 was passed along with its
    // value but is not the changed node, so its entry stays as it was.
    EXPECT_EQ(rec_text(rec_object(s.d, Handle{0x206})),
              "5 206|330 203|100 AcDbXrecord|280 1|1070 3|1071 7|300 Visibility1|1 Closed|1071 "
              "8|300 Distance1|40 3");
    // Still one representation entry after three recordings; the chain is looked up first and
    // built only when it is not there.
    EXPECT_EQ(rec_text(rec_object(s.d, Handle{0x200})),
              "5 200|330 30|100 AcDbDictionary|280 1|281 1|3 AcDbBlockRepresentation|360 201");
}

TEST(DynblockRecordValues, AnExistingExtensionDictionaryGainsTheEntry) {
    RecordScene s;
    s.set_xdictionary(s.ref, Handle{0x50});
    // The entry for 0x51 names an object that is not in the list. It has nothing to do with the
    // representation and must be kept as it is.
    s.add(apply::dictionary(Handle{0x50}, s.ref, {{"OTHER", Handle{0x51}}}));

    apply::record_values(s.d, s.ref, s.record, {}, {{1, rv_text("x")}}, 1, std::nullopt);
    // The dictionary added above is object 0, hence the count from 1. As the extension dictionary
    // exists, 0x200 goes to the representation itself; without a parameter there is no history, so
    // five new objects complete the set.
    EXPECT_EQ(rec_handles_after(s.d, 1),
              (std::vector<std::uint64_t>{0x200, 0x201, 0x202, 0x203, 0x204}));
    EXPECT_EQ(s.d.next_handle, 0x205u);
    EXPECT_EQ(rec_text(rec_object(s.d, Handle{0x50})),
              "5 50|330 30|100 AcDbDictionary|280 1|281 1|3 OTHER|360 51|3 "
              "AcDbBlockRepresentation|360 200");
    EXPECT_EQ(
        rec_text(rec_object(s.d, Handle{0x200})),
        "5 200|330 50|100 AcDbDictionary|280 1|281 1|3 AcDbRepData|360 201|3 AppDataCache|360 202");
}

TEST(DynblockRecordValues, AVanishedExtensionDictionaryIsMadeUnderItsOwnHandle) {
    RecordScene s;
    // The reference has the handle, but no object with that handle is added.
    s.set_xdictionary(s.ref, Handle{0x50});
    apply::record_values(s.d, s.ref, s.record, {}, {{1, rv_text("x")}}, 1, std::nullopt);
    // The rebuilt dictionary takes 0x50 and draws nothing from the counter, so the link held by
    // the reference stays valid. It is appended after the four chain objects, as on a reference
    // that had no dictionary at all.
    EXPECT_EQ(rec_handles_after(s.d, 0),
              (std::vector<std::uint64_t>{0x200, 0x201, 0x202, 0x203, 0x50, 0x204}));
    EXPECT_EQ(rec_text(rec_object(s.d, Handle{0x50})),
              "5 50|330 30|100 AcDbDictionary|280 1|281 1|3 AcDbBlockRepresentation|360 200");
}

// A representation that lost part of its chain is completed where it is:
// a second representation entry would never be read back.
TEST(DynblockRecordValues, ABrokenChainIsRepairedInPlace) {
    // With base 0x60 the chain is 0x60 extension dictionary, 0x61 representation, 0x62 data, 0x63
    // cache and 0x64 value dictionary. Each case makes what was dropped, then the value record and
    // the history: dropping 0x63 and 0x64 gives 0x200 and 0x201 for the two dictionaries, 0x202
    // for the record and 0x203 for the history. The parent's entry is changed to the new handle in
    // place, without a second entry of that name.
    const struct {
        const char* what;
        std::vector<std::uint64_t> drop; // objects of the chain removed before recording
        std::vector<std::uint64_t> made; // handles of the objects added, in list order
        const char* representation;      // the representation dictionary afterwards
        const char* cache;               // the cache dictionary afterwards
    } cases[] = {
        {"cache dictionary missing",
         {0x63, 0x64},
         {0x200, 0x201, 0x202, 0x203},
         "5 61|330 60|100 AcDbDictionary|280 1|281 1|3 AcDbRepData|360 62|3 AppDataCache|360 200",
         "5 200|330 61|100 AcDbDictionary|280 1|281 1|3 ACAD_ENHANCEDBLOCKDATA|360 201|"
         "3 ACAD_ENHANCEDBLOCKHISTORY|360 203"},
        {"data dictionary missing",
         {0x64},
         {0x200, 0x201, 0x202},
         "5 61|330 60|100 AcDbDictionary|280 1|281 1|3 AcDbRepData|360 62|3 AppDataCache|360 63",
         "5 63|330 61|100 AcDbDictionary|280 1|281 1|3 ACAD_ENHANCEDBLOCKDATA|360 200|"
         "3 ACAD_ENHANCEDBLOCKHISTORY|360 202"},
        {"representation data missing",
         {0x62},
         {0x200, 0x201, 0x202},
         "5 61|330 60|100 AcDbDictionary|280 1|281 1|3 AcDbRepData|360 200|3 AppDataCache|360 63",
         "5 63|330 61|100 AcDbDictionary|280 1|281 1|3 ACAD_ENHANCEDBLOCKDATA|360 64|"
         "3 ACAD_ENHANCEDBLOCKHISTORY|360 202"},
    };
    for (const auto& c : cases) {
        RecordScene s;
        // The value dictionary starts empty, so a new value record is due in each case.
        s.chain(s.ref, 0x60, {});
        auto& objects = make_mut(s.d.foreign).objects;
        std::erase_if(objects, [&](const ForeignObject& o) {
            return std::find(c.drop.begin(), c.drop.end(), o.handle.value) != c.drop.end();
        });
        // Counted after the removal, so that rec_handles_after starts at the first object made by
        // the recording.
        const std::size_t kept = objects.size();

        apply::record_values(s.d, s.ref, s.record, {vis_param(7, {}, {"A", "B"})},
                             {{7, rv_text("B")}}, 7, rv_text("A"));
        EXPECT_EQ(rec_handles_after(s.d, kept), c.made) << c.what;
        EXPECT_EQ(rec_text(rec_object(s.d, Handle{0x60})),
                  "5 60|330 30|100 AcDbDictionary|280 1|281 1|3 AcDbBlockRepresentation|360 61")
            << c.what;
        EXPECT_EQ(rec_text(rec_object(s.d, Handle{0x61})), c.representation) << c.what;
        // The cache is looked up because its handle depends on the case, 0x200 or 0x63. If the
        // entry were not found, the empty handle would make the comparison below fail with "(no
        // such object)".
        const Handle cache =
            apply::entry(*s.d.foreign, Handle{0x61}, "AppDataCache").value_or(Handle{});
        EXPECT_EQ(rec_text(rec_object(s.d, cache)), c.cache) << c.what;
        // The value reached through the chain is the one recorded.
        const Handle data =
            apply::entry(*s.d.foreign, cache, "ACAD_ENHANCEDBLOCKDATA").value_or(Handle{});
        const auto values = apply::entries(*s.d.foreign, data);
        ASSERT_EQ(values.size(), 1u) << c.what;
        EXPECT_EQ(values[0].first, "7");
        const ForeignObject* value = rec_object(s.d, values[0].second);
        ASSERT_NE(value, nullptr) << c.what;
        // The text is the last group because the position is written ahead of it.
        EXPECT_EQ(value->tags.back(), (RawTag{1, "B"})) << c.what;
    }
}

// A value whose record vanished would be lost if it were left alone: it gets
// a new record, which readers take over the dangling entry.
TEST(DynblockRecordValues, EntriesNamingVanishedObjectsAreReplaced) {
    RecordScene s;
    // The value dictionary names 0x99 for node 7, but no such object is added.
    s.chain(s.ref, 0x60, {{"7", Handle{0x99}}});
    // The history entry names an object the file no longer has.
    make_mut(s.d.foreign).objects[3].tags.push_back({3, "ACAD_ENHANCEDBLOCKHISTORY"});
    // Object 3 is the cache dictionary 0x63. The handle group has to follow its name directly, or
    // the pair would not be read as an entry.
    make_mut(s.d.foreign).objects[3].tags.push_back({360, "98"});
    const std::vector<Parameter> params{vis_param(7, {}, {"A", "B"})};

    apply::record_values(s.d, s.ref, s.record, params, {{7, rv_text("B")}}, 7, rv_text("A"));
    EXPECT_EQ(rec_handles_after(s.d, 5), (std::vector<std::uint64_t>{0x200, 0x201}));
    // The two dangling entries are treated differently. The value dictionary keeps 99 and gains a
    // second entry for 7, while in the cache dictionary the handle of the history entry is
    // overwritten, 98 becoming 201.
    EXPECT_EQ(rec_text(rec_object(s.d, Handle{0x64})),
              "5 64|330 63|100 AcDbDictionary|280 1|281 1|3 7|360 99|3 7|360 200");
    EXPECT_EQ(rec_text(rec_object(s.d, Handle{0x63})),
              "5 63|330 61|100 AcDbDictionary|280 1|281 1|3 ACAD_ENHANCEDBLOCKDATA|360 64|"
              "3 ACAD_ENHANCEDBLOCKHISTORY|360 201");

    // Recording again finds both and adds nothing.
    apply::record_values(s.d, s.ref, s.record, params, {{7, rv_text("A")}}, 7, rv_text("B"));
    // This holds only if the lookup for node 7 passes over the entry whose object is gone and goes
    // on to 0x200; stopping at the first entry would make yet another record.
    EXPECT_EQ(rec_handles_after(s.d, 5), (std::vector<std::uint64_t>{0x200, 0x201}));
    EXPECT_EQ(rec_text(rec_object(s.d, Handle{0x200})),
              "5 200|330 64|100 AcDbXrecord|280 1|10 0|20 0|30 0|1 A");
    EXPECT_EQ(rec_text(rec_object(s.d, Handle{0x201})),
              "5 201|330 63|100 AcDbXrecord|280 1|1070 3|1071 7|300 Visibility1|1 A");
}

TEST(DynblockRecordValues, ARepresentationNamingAnotherRecordIsPointedAtTheDefinition) {
    RecordScene s;
    // Set for the chain call alone, so the representation data says 340 21 while the reference is
    // recorded against 0x20. The same object 0x62 must then be changed to 340 20.
    s.record = Handle{0x21};
    s.chain(s.ref, 0x60, {});
    s.record = Handle{0x20};
    apply::record_values(s.d, s.ref, s.record, {}, {{1, rv_text("x")}}, 1, std::nullopt);
    EXPECT_EQ(rec_text(rec_object(s.d, Handle{0x62})),
              "5 62|330 61|100 AcDbBlockRepresentationData|70 1|340 20");
}

// Other references of the same definition lend their records as templates
// to a reference recorded for the first time; they are not changed.
TEST(DynblockRecordValues, RecordsOfOtherReferencesAreTemplates) {
    RecordScene s;
    const Handle other{0x31}, stranger{0x32};
    s.d.model.push(Entity{other, Common{}, EntityKind{Insert{}}});
    s.d.model.push(Entity{stranger, Common{}, EntityKind{Insert{}}});
    // A reference of another definition: its records are never used.
    s.record = Handle{0x22};
    // The text "foreign" and the entry for node 5 are there to be noticed: a template taken from
    // this chain would add a record for 5 to the new value dictionary.
    s.add({"XRECORD", {{5, "8A"}, {100, "AcDbXrecord"}, {1, "foreign"}}, Handle{0x8A}});
    s.chain(stranger, 0x80, {{"7", Handle{0x8A}}, {"5", Handle{0x8A}}});
    s.record = Handle{0x20};
    // A record as it stands under its old owner 0x74, with a reactor list, the owner itself and
    // extra groups. The extra groups are the reason to use a template: a record built from nothing
    // would not have them.
    const Groups copied{{5, "75"},    {102, "{ACAD_REACTORS"},
                        {330, "74"},  {102, "}"},
                        {330, "74"},  {100, "AcDbXrecord"},
                        {280, "1"},   {1071, "135625452"},
                        {70, "25"},   {10, "0"},
                        {20, "0"},    {30, "0"},
                        {1, "Closed"}};
    s.add({"XRECORD", copied, Handle{0x75}});
    // Two points without 30 groups; the copy must keep that shape and gain no z values.
    s.add({"XRECORD",
           {{5, "76"}, {100, "AcDbXrecord"}, {10, "0"}, {20, "0"}, {10, "9"}, {20, "9"}},
           Handle{0x76}});
    s.add({"XRECORD", {{5, "77"}, {100, "AcDbXrecord"}, {1, "not a node"}}, Handle{0x77}});
    // Node 11 is a proper number, but its entry leads to a dictionary and not to an XRECORD, so it
    // must not serve as a template.
    s.add({"DICTIONARY", {{5, "78"}}, Handle{0x78}});
    s.chain(other, 0x70,
            {{"9", Handle{0x75}}, {"10", Handle{0x76}}, {"x", Handle{0x77}}, {"11", Handle{0x78}}});
    // A full copy of the list, compared at the end with the front of the new one. This proves that
    // the old objects are unchanged and that new ones are appended behind them.
    const std::vector<ForeignObject> before = s.d.foreign->objects;
    s.d.next_handle = 0x200;

    const std::vector<Parameter> params{vis_param(9, {5, 6, 0}, {"Closed", "Open"}),
                                        linear_param(10, {1, 0, 0}, {4, 0, 0})};
    // A value is given for node 9 only, yet node 10 also gets a record, because a template exists
    // for it.
    apply::record_values(s.d, s.ref, s.record, params, {{9, rv_text("Open")}}, 9,
                         rv_text("Closed"));

    // The chain, then the templates in byte order of their names (10 before
    // 9; x is no node id; 11 is no record), then the history.
    EXPECT_EQ(rec_handles_after(s.d, before.size()),
              (std::vector<std::uint64_t>{0x201, 0x202, 0x203, 0x204, 0x200, 0x205, 0x206, 0x207}));
    // No value was given for node 10, so its points come from the linear parameter: base (1,0) and
    // end (4,0) replace the template's (0,0) and (9,9).
    EXPECT_EQ(rec_text(rec_object(s.d, Handle{0x205})),
              "5 205|330 204|100 AcDbXrecord|10 1|20 0|10 4|20 0");
    // The reactor list and the old owner are gone and the extra groups are kept. The position is
    // the parameter's (5,6), not the template's, and the recorded "Open" replaces "Closed".
    EXPECT_EQ(rec_text(rec_object(s.d, Handle{0x206})),
              "5 206|330 204|100 AcDbXrecord|280 1|1071 135625452|70 25|10 5|20 6|30 0|1 Open");
    EXPECT_EQ(rec_text(rec_object(s.d, Handle{0x204})),
              "5 204|330 203|100 AcDbDictionary|280 1|281 1|3 10|360 205|3 9|360 206");
    // The other references keep their objects as they were.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), s.d.foreign->objects.begin()));
}
} // namespace
