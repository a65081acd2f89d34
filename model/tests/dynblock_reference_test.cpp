// What one reference of a dynamic block stores and shows: the effective
// value of each node, the stored values read back through the reference's
// representation chain, the properties derived from them and their JSON.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dynblock_fixture.hpp"
#include "zendral_model/dynblock_reference.hpp"

namespace zendral_model::dynblock {
namespace {

using dynblock_test::DynFixture;
using dynblock_test::groups;
using dynblock_test::Groups;
using dynblock_test::member_head;
using dynblock_test::operator+;
using dynblock_test::Column;
using dynblock_test::linear_member;
using dynblock_test::lookup_action;
using dynblock_test::lookup_member;
using dynblock_test::point_member;
using dynblock_test::point_record;
using dynblock_test::points_record;
using dynblock_test::text_record;
using dynblock_test::visibility_member;
using reference::Value;

// Builds a parameter with a node id and a kind and leaves its other fields at their defaults, so a
// test can hand a plain list to the functions that take parameters instead of building a whole
// drawing.
Parameter parameter(std::int32_t node, ParameterKind kind) {
    Parameter p;
    p.node = node;
    p.kind = std::move(kind);
    return p;
}

// Uses distinct values for a and b so that swapped ends show up. Kinds with two points default to
// both of them, a point parameter to its single point, and a visibility parameter to the name of
// its first state, or to empty text when it has no states. Lookup, base point and unrecognised
// kinds have no default.
TEST(DynblockCurrent, StoredValueElseTheParameterDefault) {
    const Vec3 a{1, 2, 3}, b{4, 5, 6};
    const std::vector<Parameter> params = {
        parameter(1, param::Linear{a, b, "L", "", {}, false}),
        parameter(2, param::Polar{a, b}),
        parameter(3, param::Xy{a, b}),
        parameter(4, param::Rotation{a, b}),
        parameter(5, param::Alignment{a, b}),
        parameter(6, param::Flip{a, b}),
        parameter(7, param::Point{a, "P", ""}),
        parameter(8, param::Visibility{a, "V", "", {}, {VisibilityState{"Open", {}, {}}, VisibilityState{"Shut", {}, {}}}}),
        parameter(9, param::Visibility{a, "V", "", {}, {}}),
        parameter(10, param::Lookup{a, "K", ""}),
        parameter(11, param::BasePoint{a}),
        parameter(12, param::Other{"BLOCKFOOPARAMETER"}),
        // A second parameter of a node is never consulted.
        parameter(7, param::Point{b, "Q", ""}),
    };
    // With an empty map of stored values, the loop below can get its results from the parameters
    // alone.
    const std::map<std::int32_t, reference::Value> none;
    const struct {
        std::int32_t node;
        std::optional<apply::Val> value;
    } defaults[] = {
        {1, apply::Val{apply::Val::Points{a, b}}}, {2, apply::Val{apply::Val::Points{a, b}}},
        {3, apply::Val{apply::Val::Points{a, b}}}, {4, apply::Val{apply::Val::Points{a, b}}},
        {5, apply::Val{apply::Val::Points{a, b}}}, {6, apply::Val{apply::Val::Points{a, b}}},
        {7, apply::Val{apply::Val::Point{a}}},     {8, apply::Val{apply::Val::Text{"Open"}}},
        {9, apply::Val{apply::Val::Text{""}}},     {10, std::nullopt},
        {11, std::nullopt},                        {12, std::nullopt},
        {13, std::nullopt},
    };
    // Node 7 appears twice in the list, and its expected value a shows that the first match
    // decides. Node 13 appears nowhere and so has no value.
    for (const auto& c : defaults) EXPECT_EQ(apply::current(params, none, c.node), c.value) << c.node;

    // A stored value is taken as it is, whatever its shape.
    const std::map<std::int32_t, reference::Value> stored = {
        {1, reference::Points{b, a}},
        {7, reference::Text{"odd"}},
        {10, reference::Text{"Large"}},
        {11, reference::Point{b}},
        {13, reference::Point{b}},
    };
    // The ends are stored in reverse order to the default, so this result can only come from the
    // stored value.
    EXPECT_EQ(apply::current(params, stored, 1), (apply::Val{apply::Val::Points{b, a}}));
    // Text stored for a point parameter comes back as text; the shape is not checked against the
    // kind, so callers have to cope with a shape that does not fit.
    EXPECT_EQ(apply::current(params, stored, 7), (apply::Val{apply::Val::Text{"odd"}}));
    // Lookup and base point parameters have no default, so a stored value is the one way they get
    // a current value.
    EXPECT_EQ(apply::current(params, stored, 10), (apply::Val{apply::Val::Text{"Large"}}));
    EXPECT_EQ(apply::current(params, stored, 11), (apply::Val{apply::Val::Point{b}}));
    // The parameter must exist before a stored value counts: node 13 has a stored point, yet the
    // result is empty.
    EXPECT_EQ(apply::current(params, stored, 13), std::nullopt); // no parameter
}

// Each of the three stored shapes maps to the shape of the same name, with the order of the two
// points kept.
TEST(DynblockCurrent, FromStoredKeepsTheShape) {
    const Vec3 a{1, 2, 3}, b{4, 5, 6};
    EXPECT_EQ(apply::from_stored(reference::Text{"x"}), (apply::Val{apply::Val::Text{"x"}}));
    EXPECT_EQ(apply::from_stored(reference::Point{a}), (apply::Val{apply::Val::Point{a}}));
    EXPECT_EQ(apply::from_stored(reference::Points{a, b}), (apply::Val{apply::Val::Points{a, b}}));
}

// A dynamic block "Door": a linear parameter (node 1, 2.5 long, value
// list 1 and 2), a point parameter (node 2 at (7, 3)), a hidden linear
// parameter (node 3) and a visibility parameter (node 4, "Open", "Shut").
struct Door : DynFixture {
    // The member objects come first because the graph is built from their handles. Their order in
    // that list is also the order in which the tests expect the properties.
    Door() {
        const Handle a = object("BLOCKLINEARPARAMETER", linear_member(1, "Width", {0, 0, 0}, {2.5, 0, 0}, 8, {1, 2}));
        const Handle b = object("BLOCKPOINTPARAMETER", point_member(2, "Pos", {7, 3, 0}));
        const Handle c = object("BLOCKLINEARPARAMETER", linear_member(3, "Hidden", {0, 0, 0}, {1, 0, 0}, 0, {}, false));
        const Handle e = object("BLOCKVISIBILITYPARAMETER", visibility_member(4, "Vis", {"Open", "Shut"}));
        graph("Door", {a, b, c, e});
        // The base point lies away from the origin so that the point parameter's properties differ
        // from its raw coordinates: (7, 3) less the base (2, 1) gives the offsets 5 and 2.
        d.blocks["Door"] = std::make_shared<Block>([] {
            Block blk = Block::make("Door");
            blk.base = {2, 1, 0};
            return blk;
        }());
    }
};

// A missing result is recorded as a failure but does not stop the test, since the function returns
// an empty list. A caller that indexes the result must first check that it is not empty.
std::vector<CustomProperty> props(const Drawing& d, Handle h) {
    const auto p = reference::custom_properties(d, h);
    EXPECT_TRUE(p.has_value());
    return p ? p->second : std::vector<CustomProperty>{};
}

// Covers a reference to a block without a graph, a reference to a name without a definition, an
// entity that is no block reference, and a handle the test never creates. Both queries must answer
// with no value for each of them.
TEST(DynblockReference, OnlyReferencesOfDynamicBlocks) {
    Door f;
    f.d.blocks["Plain"] = std::make_shared<Block>(Block::make("Plain"));
    const Handle plain = f.insert("Plain");
    const Handle missing = f.insert("Nowhere");
    const Handle line = *f.d.add(Space::model(), Common{}, EntityKind{Line{{0, 0, 0}, {1, 0, 0}}});
    for (const Handle h : {plain, missing, line, Handle{0xDEAD}}) {
        EXPECT_FALSE(reference::reference(f.d, h).has_value()) << h.hex();
        EXPECT_FALSE(reference::custom_properties(f.d, h).has_value()) << h.hex();
    }
}

TEST(DynblockReference, WithoutStoredValuesTheDefaultsShow) {
    Door f;
    // The name is inserted in another letter case than the definition. The results below still say
    // "Door", so lookup ignores case and the definition's spelling is reported.
    const Handle h = f.insert("DOOR");
    const auto r = reference::reference(f.d, h);
    ASSERT_TRUE(r.has_value());
    // Defaults are not copied into the reference: its value map stays empty and holds stored
    // values alone. The defaults appear when the properties are derived.
    EXPECT_EQ(*r, (Reference{"Door", {}}));
    const auto p = reference::custom_properties(f.d, h);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->first, "Door");
    // The comparison covers order as well as content. "Hidden" is absent because its parameter is
    // marked as not shown, and one point parameter yields two properties, X and Y.
    EXPECT_EQ(p->second, (std::vector<CustomProperty>{
                             {"Width", "2.5000", {"1.0000", "2.0000"}, true},
                             {"Pos X", "5.0000", {}, true},
                             {"Pos Y", "2.0000", {}, true},
                             {"Vis", "Open", {"Open", "Shut"}, true},
                         }));
}

TEST(DynblockReference, StoredValuesAreReadThroughTheRepresentation) {
    Door f;
    // The unequal scales, one of them negative, tell apart which factor each property takes, and
    // the quarter turn would swap the X and Y offsets if rotation were applied.
    const Handle h = f.insert("Door", {-2, 0.5, 1}, 1.5707963267948966);
    // The stored points are 5 apart, so with an X scale of -2 the width reads 10, and the listed
    // choices 1 and 2 read 2 and 4. The point gives (9 - 2) * 2 = 14 and (4 - 1) * 0.5 = 1.5; the
    // 14 is shown without the sign of the scale.
    f.represent(h, f.record,
                {{"1", points_record({0, 0, 0}, {0, 3, 4})},
                 {" 2 ", point_record({9, 4, 0})},
                 {"4", text_record("Shut")},
                 {"4x", text_record("Open")},
                 {"99", text_record("kept though no parameter has it")}});
    const auto r = reference::reference(f.d, h);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->block, "Door");
    // The name " 2 " reads as node 2 despite its spaces. "4x" is no node id; were it read as 4,
    // its "Open" would replace "Shut". Node 99 stays among the stored values although it produces
    // no property.
    EXPECT_EQ(r->values, (std::map<std::int32_t, Value>{
                             {1, reference::Points{{0, 0, 0}, {0, 3, 4}}},
                             {2, reference::Point{{9, 4, 0}}},
                             {4, reference::Text{"Shut"}},
                             {99, reference::Text{"kept though no parameter has it"}},
                         }));
    // Lengths take the absolute X scale; the point's offsets from the block
    // base take X and Y scale; the rotation is not applied.
    EXPECT_EQ(props(f.d, h), (std::vector<CustomProperty>{
                                 {"Width", "10.0000", {"2.0000", "4.0000"}, true},
                                 {"Pos X", "14.0000", {}, true},
                                 {"Pos Y", "1.5000", {}, true},
                                 {"Vis", "Shut", {"Open", "Shut"}, true},
                             }));
}

TEST(DynblockReference, EntryNamesReadAsNodeIdsAndTheLastWins) {
    Door f;
    const Handle h = f.insert("Door");
    // The first three names all read as 12, so "c", the last of them, remains. "12a" and "1e3" are
    // not whole integers and are skipped, and entry 7 is dropped because its record yields no
    // value.
    f.represent(h, f.record,
                {{" 12 ", text_record("a")}, {"+12", text_record("b")}, {"12", text_record("c")},
                 {"12a", text_record("d")}, {"1e3", text_record("e")}, {"7", groups({{20, "abc"}})}});
    const auto r = reference::reference(f.d, h);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->values, (std::map<std::int32_t, Value>{{12, reference::Text{"c"}}}));
}

TEST(DynblockReference, ABrokenRepresentationHidesTheReference) {
    // Each case changes a fresh door and its reference through build; present says whether the
    // reference must still be recognised afterwards.
    struct Case {
        const char* what;
        std::function<void(Door&, Handle)> build;
        bool present;
    };
    // Hangs an extension dictionary on the reference whose representation entry is a dictionary
    // made of the given raw groups, so a case can spell out malformed entries that a normal
    // dictionary helper would not produce.
    const auto rep = [](Door& f, Handle h, Groups rep_groups) {
        f.attach(h, f.dictionary({{"AcDbBlockRepresentation", f.object("DICTIONARY", std::move(rep_groups))}}));
    };
    const Case cases[] = {
        {"no representation data", [&](Door& f, Handle h) { rep(f, h, groups({{3, "Other"}, {350, "1"}})); }, false},
        {"the entry followed by a 330 group, a good entry later",
         [&](Door& f, Handle h) {
             // The record itself is good and names the door's block record, so the failure comes
             // from the entry alone: the first entry of that name decides, and the valid one after
             // it is not tried.
             const Handle data = f.object("XRECORD", groups({{340, f.record.hex()}}));
             rep(f, h, groups({{3, "AcDbRepData"}, {330, data.hex()}, {3, "AcDbRepData"}, {350, data.hex()}}));
         },
         false},
        {"representation data without a 340 group",
         [&](Door& f, Handle h) { rep(f, h, groups({{3, "AcDbRepData"}, {350, f.object("XRECORD", {}).hex()}})); },
         false},
        {"representation data naming a record of another table",
         [&](Door& f, Handle h) {
             // The name "DOOR" would match the dynamic block, so the table name is the sole reason
             // for rejection.
             make_mut(f.d.foreign).handle_identities[Handle{0x4321}] = Identity{"LAYER", "DOOR"};
             rep(f, h, groups({{3, "AcDbRepData"}, {350, f.object("XRECORD", groups({{340, "4321"}})).hex()}}));
         },
         false},
        {"the table name in another letter case",
         [&](Door& f, Handle h) {
             // Block names are compared without regard to case, but this table name has to match
             // exactly.
             make_mut(f.d.foreign).handle_identities[Handle{0x4321}] = Identity{"block_record", "DOOR"};
             rep(f, h, groups({{3, "AcDbRepData"}, {350, f.object("XRECORD", groups({{340, "4321"}})).hex()}}));
         },
         false},
        {"representation data naming a record of a plain block",
         [&](Door& f, Handle h) {
             // Here the chain resolves completely, but to a block without a graph. The result
             // follows the record the chain names and does not fall back to "Door", the name the
             // reference was inserted under.
             f.d.blocks["Plain"] = std::make_shared<Block>(Block::make("Plain"));
             make_mut(f.d.foreign).handle_identities[Handle{0x4321}] = Identity{"BLOCK_RECORD", "PLAIN"};
             rep(f, h, groups({{3, "AcDbRepData"}, {350, f.object("XRECORD", groups({{340, "4321"}})).hex()}}));
         },
         false},
        {"no cache dictionary",
         [&](Door& f, Handle h) {
             // A lower-case key and a 360 group are both accepted for the entry. Without a cache
             // dictionary there are no stored values, yet the reference is still recognised.
             rep(f, h, groups({{3, "acdbrepdata"}, {360, f.object("XRECORD", groups({{340, f.record.hex()}})).hex()}}));
         },
         true},
        {"an extension dictionary without a representation",
         [&](Door& f, Handle h) { f.attach(h, f.dictionary({})); }, true},
    };
    // Every case gets its own drawing, since several of them add identities or blocks that would
    // otherwise leak into the next.
    for (const Case& c : cases) {
        Door f;
        const Handle h = f.insert("Door");
        c.build(f, h);
        const auto r = reference::reference(f.d, h);
        EXPECT_EQ(r.has_value(), c.present) << c.what;
        if (r) {
            // The cases that remain present carry no stored values, so the value map must be
            // empty.
            EXPECT_EQ(*r, (Reference{"Door", {}})) << c.what;
        }
    }
}

TEST(DynblockReference, ValueRecords) {
    // Text wins over points even when it is empty. Coordinates are paired by their count within a
    // code, not by position: the first 10, first 20 and first 30 form the first point. A Z that is
    // absent or unreadable becomes 0, while an unreadable or non-finite Y discards its point,
    // which leaves one point or no value.
    const struct {
        const char* what;
        Groups tags;
        std::optional<Value> value;
    } cases[] = {
        {"empty text before points", groups({{10, "1"}, {20, "2"}, {1, ""}}), reference::Text{""}},
        {"two points without Z", groups({{10, "1"}, {20, "2"}, {10, "3"}, {20, "4"}}),
         reference::Points{{1, 2, 0}, {3, 4, 0}}},
        {"groups counted per code", groups({{10, "1"}, {10, "3"}, {30, "5"}, {20, " 2 "}, {20, "4"}, {30, "x"}}),
         reference::Points{{1, 2, 5}, {3, 4, 0}}},
        {"a second point that does not read", groups({{10, "1"}, {20, "2"}, {10, "3"}, {20, "inf"}}),
         reference::Point{{1, 2, 0}}},
        {"only a Y that is no number", groups({{20, "abc"}}), std::nullopt},
        {"a Y that is not finite", groups({{10, "1"}, {20, "nan"}}), std::nullopt},
        {"nothing", groups({{70, "1"}}), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reference::value(ForeignObject{"XRECORD", c.tags, Handle{1}}), c.value) << c.what;
}

TEST(DynblockReference, DictionaryEntries) {
    DynFixture f;
    // The groups mix good pairs with a name lacking a handle (b), a handle without a name (3), a
    // handle that is not hexadecimal (zz) and an unrelated group between name and handle (e).
    const Handle d = f.object("DICTIONARY", groups({{3, "a"}, {350, "1A"}, {3, "b"}, {3, "c"}, {360, "2"},
                                                    {350, "3"}, {3, "d"}, {350, "zz"}, {350, "4"},
                                                    {3, "e"}, {5, "9"}, {350, "5"}}));
    const reference::Objects objs = reference::objects(*f.d.foreign);
    // A name waits for the next handle and is replaced by a newer name, so b is lost to c. The
    // unreadable "zz" uses up d, which is why the 4 after it is not taken for d. For e the 5 group
    // is passed over and the later handle counts.
    EXPECT_EQ(reference::entries(objs, d), (std::vector<std::pair<std::string, Handle>>{
                                                {"a", Handle{0x1A}}, {"c", Handle{2}}, {"e", Handle{5}}}));
    // Looking up one entry ignores letter case.
    EXPECT_EQ(reference::entry(objs, d, "A"), Handle{0x1A});
    EXPECT_EQ(reference::entry(objs, d, "b"), std::nullopt); // followed by another name
    EXPECT_EQ(reference::entry(objs, d, "d"), std::nullopt); // no handle
    // This is stricter than listing the entries: the handle must directly follow the name, so e is
    // found in the list above but not here.
    EXPECT_EQ(reference::entry(objs, d, "e"), std::nullopt); // a 5 group follows
    // A handle that names no object gives an empty list instead of an error.
    EXPECT_TRUE(reference::entries(objs, Handle{0x7777}).empty());
}

TEST(DynblockReference, NamedProperties) {
    // These texts are what lookup cells are compared with, so numbers are written in short form:
    // the ends (0, 0) and (3, 4) give "5", not the "5.0000" of a displayed property.
    const std::vector<Parameter> params = {
        parameter(1, param::Linear{{0, 0, 0}, {3, 4, 0}, "L", "", {}, false}),
        parameter(2, param::Visibility{{}, "V", "", {}, {VisibilityState{"Open", {}, {}}}}),
        parameter(3, param::Visibility{{}, "V", "", {}, {}}),
        parameter(4, param::Lookup{{}, "K", ""}),
        parameter(5, param::Point{{}, "P", ""}),
    };
    const std::map<std::int32_t, reference::Value> none;
    const std::map<std::int32_t, reference::Value> stored = {
        {1, reference::Points{{0, 0, 0}, {0, 0, 0.1}}},
        {3, reference::Text{"Shut"}},
        {4, reference::Text{"Large"}},
    };
    // Property names match in any letter case, but a name that does not fit the kind has no value,
    // as with the distance of a point or lookup parameter. A visibility parameter without states
    // has none either until a value is stored, although its current value is empty text.
    const struct {
        std::int32_t node;
        const char* name;
        bool use_stored;
        std::optional<std::string> text;
    } cases[] = {
        {1, "Distance", false, "5"},        {1, "UPDATEDDISTANCE", false, "5"},
        {1, "distance", true, "0.1"},       {1, "angle", false, std::nullopt},
        {2, "VisibilityState", false, "Open"}, {3, "visibilitystate", false, std::nullopt},
        {3, "visibilitystate", true, "Shut"},  {4, "lookupstring", false, std::nullopt},
        {4, "LookupString", true, "Large"},    {4, "distance", true, std::nullopt},
        {5, "distance", false, std::nullopt},  {9, "distance", false, std::nullopt},
    };
    for (const auto& c : cases) {
        // Both arms of the conditional are const objects of the same type, so it yields the chosen
        // map itself and no temporary copy whose lifetime would matter to the view.
        const Current view{params, c.use_stored ? stored : none};
        EXPECT_EQ(view.property(c.node, c.name), c.text) << c.node << ' ' << c.name;
    }
}

TEST(DynblockReference, NumbersFollowLuprec) {
    // The setting gives the number of decimals, limited to 0 through 8: 12 acts as 8 and -2 as 0.
    // Text is read as a number after trimming, and a missing or unreadable setting means 4
    // decimals.
    const struct {
        std::optional<HVal> luprec;
        const char* width;
    } cases[] = {
        {HVal{HVal::Int{3}}, "5.000"},         {HVal{HVal::Int{12}}, "5.00000000"},
        {HVal{HVal::Int{0}}, "5"},             {HVal{HVal::Int{-2}}, "5"},
        {std::nullopt, "5.0000"},              {HVal{HVal::Str{"many"}}, "5.0000"},
        {HVal{HVal::Str{" 2 "}}, "5.00"},
    };
    for (const auto& c : cases) {
        Door f;
        if (c.luprec) f.d.header.set("LUPREC", *c.luprec);
        // An X scale of -2 turns the default width 2.5 into 5, so the cases differ in their
        // decimals alone.
        const Handle h = f.insert("Door", {-2, 1, 1});
        const std::vector<CustomProperty> p = props(f.d, h);
        // Stops the test before the element access below, because the helper returns an empty list
        // on failure.
        ASSERT_FALSE(p.empty());
        EXPECT_EQ(p[0].value, c.width);
    }
}

TEST(DynblockReference, VisibilityWithoutStates) {
    DynFixture f;
    f.graph("B", {f.object("BLOCKVISIBILITYPARAMETER", visibility_member(1, "Vis", {}))});
    // The property is still listed and editable, with an empty value and no choices.
    EXPECT_EQ(props(f.d, f.insert("B")), (std::vector<CustomProperty>{{"Vis", "", {}, true}}));
}

// A block "T" with a linear parameter (node 1, 10 long), a visibility
// parameter (node 2, "abc" first), a lookup parameter (node 3) and the
// given lookup actions.
std::vector<CustomProperty> lookup_props(const std::vector<Groups>& actions) {
    DynFixture f;
    // Only the lookup parameter shows a property.
    std::vector<Handle> members = {
        f.object("BLOCKLINEARPARAMETER", linear_member(1, "Len", {0, 0, 0}, {10, 0, 0}, 0, {}, false)),
        f.object("BLOCKVISIBILITYPARAMETER", visibility_member(2, "Vis", {"abc", "def"}, std::nullopt, false)),
        f.object("BLOCKLOOKUPPARAMETER", lookup_member(3, "Size")),
    };
    // Actions follow the parameters in the order given, which matters when two of them disagree.
    for (const Groups& a : actions) members.push_back(f.object("BLOCKLOOKUPACTION", a));
    f.graph("T", members);
    return props(f.d, f.insert("T"));
}

TEST(DynblockReference, LookupProperties) {
    // A column names a node, one of its properties, whether it is the lookup column, and the text
    // shown when no row matches. The first column here is the input compared with the current
    // length of 10; the second supplies the displayed text.
    const std::vector<Column> by_length = {{1, "Distance", false, ""}, {3, "LookupString", true, "Other size"}};
    const std::vector<Column> by_state = {{2, "VisibilityState", false, ""}, {3, "LookupString", true, "No state"}};
    // Without a usable action the value is "Custom" and cannot be edited. Otherwise the choices
    // are the distinct lookup cells of all actions in order, so two "Big" rows give one choice.
    // When the actions pick "Big" and "Small", the value becomes the second action's text for no
    // match. An input column on "Angle" leaves the choices visible but makes the property
    // read-only.
    const struct {
        const char* what;
        std::vector<Groups> actions;
        CustomProperty expected;
    } cases[] = {
        {"no lookup action", {}, {"Size", "Custom", {}, false}},
        {"an action naming another parameter",
         {lookup_action(10, {{1, "Distance", false, ""}, {9, "LookupString", true, "x"}}, {{"10", "Big"}})},
         {"Size", "Custom", {}, false}},
        {"an action without rows", {lookup_action(10, by_length, {})}, {"Size", "Custom", {}, false}},
        {"a number cell within the tolerance",
         {lookup_action(10, by_length, {{"5", "Small"}, {" 10.0000001 ", "Big"}, {"10", "Big"}})},
         {"Size", "Big", {"Small", "Big"}, true}},
        {"a cell matching a state in another case",
         {lookup_action(10, by_state, {{"ABC", "First"}, {"def", "Second"}})},
         {"Size", "First", {"First", "Second"}, true}},
        {"no matching row",
         {lookup_action(10, by_length, {{"11", "Small"}})}, {"Size", "Other size", {"Small"}, true}},
        {"two actions agreeing",
         {lookup_action(10, by_length, {{"10", "Big"}}), lookup_action(11, by_state, {{"abc", "Big"}, {"def", "Tiny"}})},
         {"Size", "Big", {"Big", "Tiny"}, true}},
        {"two actions picking different rows",
         {lookup_action(10, by_length, {{"10", "Big"}}), lookup_action(11, by_state, {{"abc", "Small"}})},
         {"Size", "No state", {"Big", "Small"}, true}},
        {"a column of a property no change can reach",
         {lookup_action(10, {{1, "Angle", false, ""}, {3, "LookupString", true, "Unknown"}}, {{"10", "Big"}})},
         {"Size", "Unknown", {"Big"}, false}},
        {"the lookup column before the input column",
         {lookup_action(10, {{3, "LookupString", true, "Short"}, {1, "Distance", false, ""}}, {{"A", "10"}})},
         {"Size", "A", {"A"}, true}},
    };
    for (const auto& c : cases) {
        const std::vector<CustomProperty> p = lookup_props(c.actions);
        // Comparing with a list of exactly one property also checks that the hidden length and
        // visibility parameters add none of their own.
        EXPECT_EQ(p, std::vector<CustomProperty>{c.expected}) << c.what;
    }
}

TEST(DynblockReference, CellComparison) {
    // Two numbers are compared with a tolerance that grows with their size: 0.5 is accepted at a
    // million, while 0.00002 is too much at 10. Near zero a small absolute difference still
    // passes. If either side is no number, both are compared as text, trimmed and without regard
    // to case.
    const struct {
        const char* cell;
        const char* text;
        bool equal;
    } cases[] = {
        {" 10.0000001 ", "10", true}, {"10.00002", "10", false}, {"1e6", "1000000.5", true},
        {"0.0000001", "0", true},     {"ABC", "abc", true},      {"ABC ", " abc", true},
        {"ABC", "abcd", false},       {"10", "ten", false},      {"", "", true},
    };
    for (const auto& c : cases) EXPECT_EQ(reference::cells_equal(c.cell, c.text), c.equal) << c.cell << '|' << c.text;
}

TEST(DynblockReference, JsonForms) {
    using nlohmann::json;
    // The ids -1, 2 and 10 are chosen because their order as numbers differs from their order as
    // text.
    const std::map<std::int32_t, Value> values = {
        {-1, reference::Text{"Open"}},
        {2, reference::Point{{1, 2.5, 0}}},
        {10, reference::Points{{0, 0, 0}, {3, 0, -1}}},
    };
    // JSON keys are strings and the library sorts them as such, so "10" comes before "2" although
    // the map holds them the other way round. The coordinates stay floating point and print as 0.0
    // rather than 0.
    EXPECT_EQ(reference::values_to_json(values).dump(),
              R"({"-1":{"type":"text","value":"Open"},"10":{"base":{"x":0.0,"y":0.0,"z":0.0},)"
              R"("end":{"x":3.0,"y":0.0,"z":-1.0},"type":"points"},"2":{"at":{"x":1.0,"y":2.5,"z":0.0},"type":"point"}})");
    // No values must still give an object; a default-constructed JSON value would print as null.
    EXPECT_EQ(reference::values_to_json({}).dump(), "{}");
    // An empty list of choices is written as an empty array, not left out, so readers can rely on
    // the key.
    EXPECT_EQ(reference::to_json(CustomProperty{"Width", "2.5000", {}, true}).dump(),
              R"({"choices":[],"editable":true,"name":"Width","value":"2.5000"})");
    EXPECT_EQ(reference::to_json(CustomProperty{"Vis", "A", {"A", "B"}, false}).dump(),
              R"({"choices":["A","B"],"editable":false,"name":"Vis","value":"A"})");
}

} // namespace
} // namespace zendral_model::dynblock
