// The evaluation graph of a block definition, read from hand-made kept
// objects: when a block has a graph at all, how each member decodes, the
// limits that keep broken records cheap, and the JSON form.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dynblock_fixture.hpp"
#include "zendral_model/dynblock.hpp"

namespace zendral_model::dynblock {
namespace {

using dynblock_test::DynFixture;
using dynblock_test::groups;
using dynblock_test::Groups;
using dynblock_test::member_head;
using dynblock_test::operator+;

// The only member of a fresh block "B".
DynamicBlock one_member(const std::string& kind, const Groups& tags) {
    // Returns an empty block when decoding gives none: the ASSERT macros cannot be used in a
    // function that returns a value, so the failure is recorded and callers stop at their own size
    // checks.
    DynFixture f;
    const Handle m = f.object(kind, tags);
    f.graph("B", {m});
    auto d = dynamic_block(f.d, "B");
    EXPECT_TRUE(d.has_value());
    return d.value_or(DynamicBlock{});
}

TEST(DynblockGraph, BlocksWithoutAGraph) {
    struct Case {
        const char* what;
        std::function<void(DynFixture&)> build;
    };
    // Every case defines "B" in its own way, and all but the first give it a block record.
    // Together they break the path from block to graph at successive points: extras, dictionary,
    // entry, group code, object type and object.
    const Case cases[] = {
        {"no block record extras", [](DynFixture& f) { f.d.blocks["B"] = std::make_shared<Block>(Block::make("B")); }},
        {"an extension dictionary that was not kept",
         [](DynFixture& f) { f.block_record("B", Handle{0x77}); }},
        {"no dynamic-block entry",
         [](DynFixture& f) { f.block_record("B", f.dictionary({{"OTHER", Handle{1}}})); }},
        {"the entry followed by a group other than 360 or 350",
         [](DynFixture& f) {
             // The graph object is valid, and a second entry of the same name points at it with an
             // accepted 360. The result is still no graph, so the first entry of that name decides
             // and the search does not go on to the next.
             const Handle g = f.object("ACAD_EVALUATION_GRAPH", {});
             f.block_record("B", f.object("DICTIONARY", groups({{3, "ACAD_ENHANCEDBLOCK"},
                                                                {330, g.hex()},
                                                                {3, "ACAD_ENHANCEDBLOCK"},
                                                                {360, g.hex()}})));
         }},
        {"the entry as the last group",
         [](DynFixture& f) { f.block_record("B", f.object("DICTIONARY", groups({{3, "ACAD_ENHANCEDBLOCK"}}))); }},
        {"the entry names an object of another type",
         [](DynFixture& f) {
             // The object carries the right section marker but has the type XRECORD. The object
             // type is what counts, so the marker alone does not make it a graph.
             const Handle x = f.object("XRECORD", groups({{100, "AcDbEvalGraph"}}));
             f.block_record("B", f.dictionary({{"ACAD_ENHANCEDBLOCK", x}}));
         }},
        {"the entry names a missing object",
         [](DynFixture& f) { f.block_record("B", f.dictionary({{"ACAD_ENHANCEDBLOCK", Handle{0x4444}}})); }},
    };
    for (const Case& c : cases) {
        // A fresh fixture per case keeps one case's block and objects from leaking into the next.
        DynFixture f;
        c.build(f);
        EXPECT_FALSE(dynamic_block(f.d, "B").has_value()) << c.what;
    }
}

TEST(DynblockGraph, NamesAndSectionsMatchInAnyLetterCase) {
    DynFixture f;
    // Object type, section name, dictionary key and block name all differ in case from the usual
    // spelling. The entry also uses 360, where the fixture's dictionary() writes 350.
    const Handle m = f.object("BlockLinearParameter", member_head("4"));
    const Handle g = f.object("acad_evaluation_graph", groups({{100, "acdbevalgraph"}, {360, m.hex()}}));
    f.block_record("Door", f.object("DICTIONARY", groups({{3, "acad_EnhancedBlock"}, {360, g.hex()}})));

    // The record is found by the trimmed, case-folded name.
    const auto d = dynamic_block(f.d, "  door ");
    // ASSERT rather than EXPECT, because the lines below dereference the optional and index the
    // vector.
    ASSERT_TRUE(d.has_value());
    ASSERT_EQ(d->parameters.size(), 1u);
    EXPECT_EQ(d->parameters[0].node, 4);
    EXPECT_TRUE(std::holds_alternative<param::Linear>(d->parameters[0].kind));
    EXPECT_TRUE(d->other.empty());
}

TEST(DynblockGraph, AGraphWithoutItsSectionIsPresentAndEmpty) {
    // The empty string stands for no marker at all; the other two have a space before or after the
    // name. Section names are compared without trimming, unlike block names, so neither matches.
    for (const char* section : {"", " AcDbEvalGraph", "AcDbEvalGraph "}) {
        DynFixture f;
        const Handle m = f.object("BLOCKLINEARPARAMETER", member_head("1"));
        Groups tags = groups({{360, m.hex()}});
        // The marker goes in front, since a section consists of the groups that follow its 100
        // group.
        if (*section) tags.insert(tags.begin(), RawTag{100, section});
        const Handle g = f.object("ACAD_EVALUATION_GRAPH", tags);
        f.block_record("B", f.dictionary({{"ACAD_ENHANCEDBLOCK", g}}));
        const auto d = dynamic_block(f.d, "B");
        ASSERT_TRUE(d.has_value()) << '"' << section << '"';
        // The graph object was found, so the result has a value, but the 360 group lies outside
        // the expected section and no member is read.
        EXPECT_EQ(*d, DynamicBlock{}) << '"' << section << '"';
    }
}

TEST(DynblockGraph, MembersAreSortedByTheEndOfTheirTypeName) {
    // The end of the type name picks the list: Parameter, Action, or else `other`. A name ending
    // in Grip also goes into grip_nodes, while BLOCKGRIPLOCATIONCOMPONENT merely contains the word
    // and does not.
    DynFixture f;
    const Handle a = f.object("BlockFooParameter", member_head("1"));
    const Handle b = f.object("BlockBarAction", member_head("2"));
    const Handle c = f.object("BlockLinearGrip", member_head("3"));
    const Handle e = f.object("BLOCKGRIPLOCATIONCOMPONENT", member_head("5"));
    // Listed twice, and a handle no object has, and a text that is no handle.
    const Handle g = f.object("ACAD_EVALUATION_GRAPH",
                              groups({{100, "AcDbEvalGraph"},
                                      {360, a.hex()},
                                      {360, b.hex()},
                                      {360, "FFFF"},
                                      {360, "xyz"},
                                      {360, c.hex()},
                                      {360, e.hex()},
                                      {360, a.hex()}}));
    f.block_record("B", f.dictionary({{"ACAD_ENHANCEDBLOCK", g}}));
    const auto d = dynamic_block(f.d, "B");
    ASSERT_TRUE(d.has_value());
    ASSERT_EQ(d->parameters.size(), 2u);
    // Unknown parameter and action types keep their name in upper case, whereas `other` keeps the
    // spelling of the object.
    EXPECT_EQ(d->parameters[0].kind, ParameterKind{param::Other{"BLOCKFOOPARAMETER"}});
    // A member listed twice is decoded twice, so `a` shows up again as the second parameter. The
    // unresolved "FFFF" and the unreadable "xyz" leave no entry behind.
    EXPECT_EQ(d->parameters[1].handle, a);
    ASSERT_EQ(d->actions.size(), 1u);
    EXPECT_EQ(d->actions[0].kind, ActionKind{action::Other{"BLOCKBARACTION"}});
    EXPECT_TRUE(d->actions[0].connections.empty());
    EXPECT_EQ(d->other, (std::vector<std::string>{"BlockLinearGrip", "BLOCKGRIPLOCATIONCOMPONENT"}));
    EXPECT_EQ(d->grip_nodes, (std::vector<std::pair<std::int32_t, Handle>>{{3, c}}));
}

TEST(DynblockGraph, NodeIdsReadAsTrimmedDecimalIntegers) {
    // The whole trimmed text must be an integer that fits 32 bits: "12.5" gives 0, not 12, and
    // 2147483648, one above the maximum, gives 0 instead of wrapping. A node of 0 can therefore
    // mean an unreadable id.
    const struct {
        const char* text;
        std::int32_t node;
    } cases[] = {{" 12 ", 12}, {"12.5", 0}, {"+7", 7}, {"-3", -3}, {"", 0}, {"+", 0},
                 {"2147483647", 2147483647}, {"-2147483648", -2147483648}, {"2147483648", 0}, {"0x10", 0}};
    for (const auto& c : cases) {
        const DynamicBlock d = one_member("BLOCKMOVEACTION", member_head(c.text));
        ASSERT_EQ(d.actions.size(), 1u);
        EXPECT_EQ(d.actions[0].node, c.node) << '"' << c.text << '"';
    }
    // Without the section the node is 0.
    const DynamicBlock bare = one_member("BLOCKMOVEACTION", {});
    ASSERT_EQ(bare.actions.size(), 1u);
    EXPECT_EQ(bare.actions[0].node, 0);
}

TEST(DynblockGraph, ParameterGrips) {
    // In the two-point section the 170 count is held between 0 and 2, so "4" gives {7, 8} and "-3"
    // gives none. A bad id there becomes 0, but in the one-point section a bad id yields no grip.
    // When 170 asks for two and one 91 is present, the missing one adds nothing.
    const struct {
        const char* what;
        Groups tags;
        std::vector<std::int32_t> grips;
    } cases[] = {
        {"two grips",
         groups({{100, "AcDbBlock2PtParameter"}, {1010, "0"}, {1020, "0"}, {1011, "1"}, {1021, "0"},
                 {170, "2"}, {91, "7"}, {91, "8"}}),
         {7, 8}},
        {"a count above two",
         groups({{100, "AcDbBlock2PtParameter"}, {1010, "0"}, {1020, "0"}, {1011, "1"}, {1021, "0"},
                 {170, "4"}, {91, "7"}, {91, "8"}, {91, "9"}, {91, "10"}}),
         {7, 8}},
        {"a negative count",
         groups({{100, "AcDbBlock2PtParameter"}, {170, "-3"}, {91, "7"}}), {}},
        {"a count beyond the groups left, ids that are no numbers",
         groups({{100, "AcDbBlock2PtParameter"}, {170, "2"}, {91, "x"}}), {0}},
        {"one point",
         groups({{100, "AcDbBlock1PtParameter"}, {1010, "1"}, {1020, "2"}, {93, " 5 "}}), {5}},
        {"one point whose grip id is no number",
         groups({{100, "AcDbBlock1PtParameter"}, {1010, "1"}, {1020, "2"}, {93, "abc"}}), {}},
        {"an empty two-point section gives way to the one-point one",
         groups({{100, "AcDbBlock2PtParameter"}, {100, "AcDbBlock1PtParameter"}, {93, "6"}}), {6}},
        {"neither section", groups({{100, "AcDbBlockParameter"}, {170, "1"}, {91, "3"}}), {}},
    };
    for (const auto& c : cases) {
        // One type serves both section forms, since the grips depend on the sections present and
        // not on the parameter type.
        const DynamicBlock d = one_member("BLOCKXYPARAMETER", c.tags);
        ASSERT_EQ(d.parameters.size(), 1u) << c.what;
        EXPECT_EQ(d.parameters[0].grips, c.grips) << c.what;
    }
}

// The z counts only when it is the group right after the y. After 1020 comes 1011, so the base
// keeps z 0. The 1030 between 1011 and 1021 does not stop the end's y from being found, and 1031
// follows that y at once, giving (3, 4, 5).
TEST(DynblockGraph, PointsKeepAZOnlyWhenItFollowsTheY) {
    const DynamicBlock d = one_member(
        "BLOCKROTATIONPARAMETER",
        groups({{100, "AcDbBlock2PtParameter"}, {1010, "1"}, {1020, "2"}, {1011, "3"}, {1030, "9"},
                {1021, "4"}, {1031, "5"}}));
    ASSERT_EQ(d.parameters.size(), 1u);
    const auto& r = std::get<param::Rotation>(d.parameters[0].kind);
    EXPECT_EQ(r.base, (Vec3{1, 2, 0}));
    EXPECT_EQ(r.end, (Vec3{3, 4, 5}));
}

TEST(DynblockGraph, EveryParameterKind) {
    // The 177 group is present for all two-point kinds, yet of the expected values only the linear
    // one reflects it, as its final `true`.
    const Groups two = groups({{100, "AcDbBlock2PtParameter"}, {1010, "1"}, {1020, "2"}, {1030, "3"},
                               {1011, "4"}, {1021, "5"}, {1031, "6"}, {177, "1"}});
    const Groups one = groups({{100, "AcDbBlock1PtParameter"}, {1010, "7"}, {1020, "8"}, {1030, "9"}});
    const Vec3 base{1, 2, 3}, end{4, 5, 6}, at{7, 8, 9};
    // Bad values are handled in two ways. A single number that overflows or is not finite reads as
    // 0, as "1e999" and "nan" do, while a bad list item is dropped: three 144 groups with "bad" in
    // the middle give {10, 30}. Text keeps its spaces, as " wide " shows. A handle count covers
    // unreadable entries too, so "Shut" with count 2 takes "zz" and "B2" and keeps just B2.
    const struct {
        const char* type;
        Groups tags;
        ParameterKind kind;
    } cases[] = {
        {"BLOCKLINEARPARAMETER",
         two + groups({{100, "AcDbBlockLinearParameter"}, {305, "Width"}, {306, " wide "}, {307, "x"},
                       {96, "9"}, {141, "1.5"}, {142, "1e999"}, {143, "nan"}, {175, "3"},
                       {144, "10"}, {144, "bad"}, {144, "30"}}),
         param::Linear{base, end, "Width", " wide ", ValueSet{9, 1.5, 0.0, 0.0, {10, 30}}, true}},
        {"BLOCKPOLARPARAMETER", two, param::Polar{base, end}},
        {"BLOCKXYPARAMETER", two, param::Xy{base, end}},
        {"BLOCKROTATIONPARAMETER", two, param::Rotation{base, end}},
        {"BLOCKALIGNMENTPARAMETER", two, param::Alignment{base, end}},
        {"BLOCKFLIPPARAMETER", two, param::Flip{base, end}},
        {"BLOCKPOINTPARAMETER",
         one + groups({{100, "AcDbBlockPointParameter"}, {303, "Position"}, {304, "where"}}),
         param::Point{at, "Position", "where"}},
        {"BLOCKLOOKUPPARAMETER",
         one + groups({{100, "AcDbBlockLookupParameter"}, {303, "Size"}, {304, "pick"}}),
         param::Lookup{at, "Size", "pick"}},
        {"BLOCKVISIBILITYPARAMETER",
         one + groups({{100, "AcDbBlockVisibilityParameter"}, {301, "Vis"}, {302, "states"},
                       {93, "2"}, {331, "A1"}, {331, "B2"}, {92, "2"},
                       {303, "Open"}, {94, "1"}, {332, "A1"}, {95, "1"}, {333, "C3"},
                       {303, "Shut"}, {94, "2"}, {332, "zz"}, {332, "B2"}, {95, "0"}}),
         param::Visibility{at, "Vis", "states", {Handle{0xA1}, Handle{0xB2}},
                           {VisibilityState{"Open", {Handle{0xA1}}, {Handle{0xC3}}},
                            VisibilityState{"Shut", {Handle{0xB2}}, {}}}}},
        {"BLOCKBASEPOINTPARAMETER", one, param::BasePoint{at}},
        {"BlockLinearXParameter", two, param::Other{"BLOCKLINEARXPARAMETER"}},
    };
    for (const auto& c : cases) {
        // The common sections come first with 280 set to 1, so each kind is also checked for
        // showing its properties.
        const DynamicBlock d = one_member(c.type, member_head("1") + groups({{100, "AcDbBlockParameter"}, {280, "1"}}) + c.tags);
        ASSERT_EQ(d.parameters.size(), 1u) << c.type;
        EXPECT_EQ(d.parameters[0].kind, c.kind) << c.type;
        EXPECT_TRUE(d.parameters[0].show_properties) << c.type;
    }
    // A linear parameter without its 177 group, or with another value, measures from its base.
    const DynamicBlock d = one_member("BLOCKLINEARPARAMETER", groups({{100, "AcDbBlock2PtParameter"}, {177, "2"}}));
    ASSERT_EQ(d.parameters.size(), 1u);
    EXPECT_FALSE(std::get<param::Linear>(d.parameters[0].kind).from_midpoint);
    EXPECT_FALSE(d.parameters[0].show_properties);
}

TEST(DynblockGraph, EveryActionKind) {
    const Groups head = member_head("9", "Move1") +
                        groups({{100, "AcDbBlockAction"}, {70, "0"}, {71, "3"}, {330, "1F"}, {330, "??"},
                                {330, "2F"}, {1010, "1"}, {1020, "2"}, {1030, "3"}});
    // Each connection is a node group followed by a name group, 92 with 301 and 93 with 302. The
    // unreadable "x" reads as node 0, and its connection is kept with its name.
    const Groups links = groups({{92, "4"}, {301, "UpdatedDistance"}, {93, "x"}, {302, "UpdatedAngle"}});
    // In the stretch case, 73 announces three vertex entries; the one with handle "zz" is dropped
    // together with its index 5, leaving A with {0, 3} and B with none. Inputs come out distinct,
    // ascending and without zeros: the flip groups 2, 2, 2, 0 give {2}, and the polar stretch
    // groups 92 "8" and 97 "1" give {1, 8}, while its 74 "9" lies outside the range of codes.
    const struct {
        const char* type;
        Groups tags;
        ActionKind kind;
        std::vector<std::pair<std::int32_t, std::string>> connections;
        // The nodes a kind the variant does not apply reads: the integers of
        // the groups 92 to 97 after the action's common data.
        std::vector<std::int32_t> inputs = {};
    } cases[] = {
        {"BLOCKMOVEACTION", groups({{100, "AcDbBlockMoveAction"}}) + links + groups({{140, "2"}, {141, "0.5"}}),
         action::Move{2.0, 0.5}, {{4, "UpdatedDistance"}, {0, "UpdatedAngle"}}},
        {"BLOCKSTRETCHACTION",
         groups({{100, "AcDbBlockStretchAction"}}) + links +
             groups({{72, "2"}, {1011, "1"}, {1021, "2"}, {1011, "3"}, {1021, "4"},
                     {73, "3"}, {331, "A"}, {74, "2"}, {94, "0"}, {94, "3"},
                     {331, "zz"}, {74, "1"}, {94, "5"},
                     {331, "b"}, {74, "0"},
                     {75, "0"}, {140, "-1"}, {141, "0.25"}}),
         action::Stretch{{Vec2{1, 2}, Vec2{3, 4}}, {{Handle{0xA}, {0, 3}}, {Handle{0xB}, {}}}, -1.0, 0.25},
         {{4, "UpdatedDistance"}, {0, "UpdatedAngle"}}},
        {"BLOCKLOOKUPACTION",
         groups({{100, "AcDbBlockLookupAction"}, {92, "2"}, {93, "2"}, {301, ""},
                 {302, "10"}, {302, "Small"}, {302, "20"}, {302, "Large"},
                 {303, ""}, {94, "3"}, {282, "0"}, {305, "Custom"}, {304, "Distance"},
                 {303, ""}, {94, "5"}, {282, "1"}, {305, "Unmatched"}, {304, "LookupString"}}),
         action::Lookup{{LookupColumn{3, "Distance", false, "Custom"}, LookupColumn{5, "LookupString", true, "Unmatched"}},
                        {{"10", "Small"}, {"20", "Large"}}},
         {}},
        {"BLOCKROTATEACTION",
         groups({{100, "AcDbBlockActionWithBasePt"}, {92, "3"}, {93, "3"}, {301, "UpdatedBaseX"},
                 {302, "UpdatedBaseY"}, {100, "AcDbBlockRotationAction"}, {94, "5"}, {303, "AngleDelta"}}),
         action::Rotate{}, {}, {3, 5}},
        {"BLOCKSCALEACTION",
         groups({{100, "AcDbBlockActionWithBasePt"}, {92, "4"}, {93, "4"}, {301, "UpdatedBaseX"},
                 {302, "UpdatedBaseY"}, {100, "AcDbBlockScaleAction"}, {94, "6"}, {95, "4"}, {96, "x"},
                 {303, "Scale"}, {304, "XScale"}, {305, "YScale"}}),
         action::Scale{}, {}, {4, 6}},
        {"BLOCKFLIPACTION",
         groups({{100, "AcDbBlockFlipAction"}, {92, "2"}, {93, "2"}, {94, "2"}, {95, "0"}, {301, "Flip"}}),
         action::Flip{}, {}, {2}},
        {"BLOCKARRAYACTION", {}, action::Array{}, {}},
        {"BLOCKPOLARSTRETCHACTION",
         groups({{100, "AcDbBlockPolarStretchAction"}, {92, "8"}, {301, "BaseXDelta"}, {97, "1"},
                 {306, "UpdatedEnd"}, {73, "0"}, {72, "0"}, {74, "9"}}),
         action::PolarStretch{}, {}, {1, 8}},
        {"BlockWhateverAction", {}, action::Other{"BLOCKWHATEVERACTION"}, {}},
    };
    // The same head precedes all kinds, so name, selection and position must decode alike, even
    // for an unknown type or one with no section of its own.
    for (const auto& c : cases) {
        const DynamicBlock d = one_member(c.type, head + c.tags);
        ASSERT_EQ(d.actions.size(), 1u) << c.type;
        const Action& a = d.actions[0];
        EXPECT_EQ(a.node, 9) << c.type;
        EXPECT_EQ(a.name, "Move1") << c.type;
        EXPECT_EQ(a.selection, (std::vector<Handle>{Handle{0x1F}, Handle{0x2F}})) << c.type;
        EXPECT_EQ(a.at, (Vec3{1, 2, 3})) << c.type;
        EXPECT_EQ(a.kind, c.kind) << c.type;
        // Connections are filled for move and stretch, inputs for rotate, scale, flip and polar
        // stretch. Comparing both lists for every case checks that a kind does not fill the wrong
        // one.
        EXPECT_EQ(a.connections, c.connections) << c.type;
        EXPECT_EQ(a.inputs, c.inputs) << c.type;
    }
}

TEST(DynblockGraph, LookupCellsMissingFromTheSectionReadEmpty) {
    // Two rows of three columns, only four cells written, in a section of
    // more than six groups.
    const DynamicBlock d = one_member(
        "BLOCKLOOKUPACTION",
        groups({{100, "AcDbBlockLookupAction"}, {92, "2"}, {93, "3"}, {301, ""},
                {302, "a"}, {302, "b"}, {302, "c"}, {302, "d"}, {1, ""}, {1, ""}}));
    // Two rows of three need six cells. The four present fill the first row and the start of the
    // second, and the other two read as empty text, so the table keeps its shape.
    ASSERT_EQ(d.actions.size(), 1u);
    const auto& l = std::get<action::Lookup>(d.actions[0].kind);
    EXPECT_EQ(l.rows, (std::vector<std::vector<std::string>>{{"a", "b", "c"}, {"d", "", ""}}));
    // No column groups are written at all, yet the 93 count still yields three columns.
    EXPECT_EQ(l.columns.size(), 3u);
}

TEST(DynblockGraph, LookupCellsAreBoundedByTheSection) {
    // 3 × 3 cells asked for in a section of 6 groups: six cells, the last run short.
    const DynamicBlock d = one_member(
        "BLOCKLOOKUPACTION",
        groups({{100, "AcDbBlockLookupAction"}, {92, "3"}, {93, "3"}, {302, "a"}, {1, ""}, {1, ""}, {1, ""}}));
    // The section holds six groups after its marker: 92, 93, one 302 and three fillers. That caps
    // the 9 requested cells at 6, which makes two rows of three instead of three rows.
    ASSERT_EQ(d.actions.size(), 1u);
    const auto& l = std::get<action::Lookup>(d.actions[0].kind);
    EXPECT_EQ(l.rows, (std::vector<std::vector<std::string>>{{"a", "", ""}, {"", "", ""}}));
}

TEST(DynblockGraph, ACursorStopsReadingOnceItsBudgetIsSpent) {
    // 2000 corners asked for and none written: every miss visits the rest of
    // the section, so the budget runs out long before the vertex entry, which
    // is then not read.
    Groups tags = groups({{100, "AcDbBlockStretchAction"}, {72, "2000"}});
    // The fillers have a code no reader here asks for, so a search for a corner passes over all of
    // them. With 2000 corners that would be about 4 million visits.
    for (int i = 0; i < 2000; ++i) tags.push_back({1, "filler"});
    tags = tags + groups({{73, "1"}, {331, "A"}, {74, "0"}, {140, "2"}});
    const DynamicBlock d = one_member("BLOCKSTRETCHACTION", tags);
    ASSERT_EQ(d.actions.size(), 1u);
    const auto& s = std::get<action::Stretch>(d.actions[0].kind);
    // The frame still has the requested 2000 corners, because a missed corner takes up a place.
    // What the spent budget costs is the data after it: the vertex list stays empty and the
    // multiplier stays 0.
    EXPECT_EQ(s.frame.size(), 2000u);
    EXPECT_TRUE(s.vertices.empty());
    EXPECT_EQ(s.multiplier, 0.0);

    // The same record with few corners asked for reads to its end.
    tags[1].value = "3";
    // Index 1 is the 72 group, right after the section marker. Three misses cost about 6,000
    // visits, which the budget allows. A miss also leaves the reading position where it was, or
    // the vertex entry and the multiplier could not be read afterwards.
    const DynamicBlock small = one_member("BLOCKSTRETCHACTION", tags);
    const auto& t = std::get<action::Stretch>(small.actions.at(0).kind);
    EXPECT_EQ(t.vertices.size(), 1u);
    EXPECT_EQ(t.multiplier, 2.0);
}

TEST(DynblockGraph, AtMostTenThousandMembers) {
    DynFixture f;
    std::vector<Handle> members;
    // Node ids equal the list positions, 0 to 10000, so the last node kept shows where the list
    // was cut. Grips suit this because grip_nodes records the node of every one read.
    for (int i = 0; i < 10001; ++i) members.push_back(f.object("BLOCKLINEARGRIP", member_head(std::to_string(i))));
    f.graph("B", members);
    const auto d = dynamic_block(f.d, "B");
    ASSERT_TRUE(d.has_value());
    // Member 10001 is dropped from the end and the first 10000 stay, so the last id is 9999.
    // Passing the limit shortens the result instead of rejecting the graph.
    EXPECT_EQ(d->grip_nodes.size(), 10000u);
    EXPECT_EQ(d->grip_nodes.back().first, 9999);
}

TEST(DynblockGraph, LaterObjectsOfAHandleWin) {
    DynFixture f;
    const Handle m = f.object("BLOCKMOVEACTION", member_head("1"));
    f.graph("B", {m});
    // Pushed directly, because object() would hand out a new handle and the point is to reuse `m`.
    // The graph was built before this, so its 360 group now leads to the second object.
    make_mut(f.d.foreign).objects.push_back(ForeignObject{"BLOCKSCALEACTION", member_head("2"), m});
    const auto d = dynamic_block(f.d, "B");
    ASSERT_TRUE(d.has_value());
    ASSERT_EQ(d->actions.size(), 1u);
    // Both the kind and the node come from the later object, so it replaces the earlier one whole
    // and nothing is merged.
    EXPECT_EQ(d->actions[0].kind, ActionKind{action::Scale{}});
    EXPECT_EQ(d->actions[0].node, 2);
}

TEST(DynblockGraph, JsonForm) {
    DynFixture f;
    // There is no 177, 142 or 143 group, so the expected JSON has fromMidpoint false and a maximum
    // and increment of 0. The six coordinates are written out, since a point takes its z from the
    // group after the y.
    const Handle p = f.object(
        "BLOCKLINEARPARAMETER",
        member_head("3", "Distance1") +
            groups({{100, "AcDbBlockParameter"}, {280, "1"}, {100, "AcDbBlock2PtParameter"}, {1010, "0"},
                    {1020, "0"}, {1030, "0"}, {1011, "2.5"}, {1021, "0"}, {1031, "0"}, {170, "1"}, {91, "4"},
                    {100, "AcDbBlockLinearParameter"}, {305, "Width"}, {306, ""}, {96, "8"}, {175, "1"},
                    {144, "5"}}));
    // Without a one-point section the position falls back to the origin.
    const Handle b = f.object("BLOCKBASEPOINTPARAMETER", member_head("6"));
    // The handle is written in lower case as "1a" and comes back as "1A", because the JSON prints
    // the parsed handle and not the source text.
    const Handle a = f.object(
        "BLOCKSTRETCHACTION",
        member_head("5", "Stretch") +
            groups({{100, "AcDbBlockAction"}, {71, "1"}, {330, "1a"}, {100, "AcDbBlockStretchAction"},
                    {92, "3"}, {301, "UpdatedDistance"}, {93, "3"}, {302, "UpdatedAngle"}, {72, "1"},
                    {1011, "-1"}, {1021, "0.5"}, {73, "1"}, {331, "1a"}, {74, "1"}, {94, "2"}, {140, "1"}}));
    const Handle s = f.object("BLOCKSCALEACTION", member_head("7"));
    const Handle g = f.object("BLOCKLINEARGRIP", member_head("4"));
    // Parameters and actions are mixed here on purpose: the JSON separates them by kind and keeps
    // the graph order within each array.
    f.graph("B", {p, b, a, s, g});
    const auto d = dynamic_block(f.d, "B");
    ASSERT_TRUE(d.has_value());
    // The fixture hands out the handles, so they are spliced in with hex() instead of being fixed
    // in the text. The comparison is exact, so an extra key fails too: the grip appears under
    // "other", and neither grip_nodes nor the actions' inputs have a key.
    const nlohmann::json expected = nlohmann::json::parse(R"({
      "parameters": [
        {"node": 3, "handle": ")" + p.hex() + R"(", "element": "Distance1", "showProperties": true,
         "grips": [4],
         "kind": {"type": "linear", "base": {"x": 0.0, "y": 0.0, "z": 0.0},
                  "end": {"x": 2.5, "y": 0.0, "z": 0.0}, "label": "Width", "description": "",
                  "values": {"flags": 8, "minimum": 0.0, "maximum": 0.0, "increment": 0.0, "list": [5.0]},
                  "fromMidpoint": false}},
        {"node": 6, "handle": ")" + b.hex() + R"(", "element": "", "showProperties": false,
         "kind": {"type": "basePoint", "at": {"x": 0.0, "y": 0.0, "z": 0.0}}}
      ],
      "actions": [
        {"node": 5, "handle": ")" + a.hex() + R"(", "name": "Stretch", "at": {"x": 0.0, "y": 0.0, "z": 0.0},
         "selection": ["1A"], "connections": [[3, "UpdatedDistance"], [3, "UpdatedAngle"]],
         "kind": {"type": "stretch", "frame": [{"x": -1.0, "y": 0.5}], "vertices": [["1A", [2]]],
                  "multiplier": 1.0, "angleOffset": 0.0}},
        {"node": 7, "handle": ")" + s.hex() + R"(", "name": "", "at": {"x": 0.0, "y": 0.0, "z": 0.0},
         "selection": [], "connections": [], "kind": {"type": "scale"}}
      ],
      "other": ["BLOCKLINEARGRIP"]
    })");
    const nlohmann::json actual = to_json(*d);
    // Comparing JSON objects ignores the order of keys, so this check says nothing about the
    // written text. On failure the actual value is printed with an indent of one.
    EXPECT_EQ(actual, expected) << actual.dump(1);
    // Keys are written in sorted order, not in field order.
    const std::string text = actual.dump();
    // A prefix is enough: "actions" comes before "other" and "parameters", and within the action
    // "at" comes before "connections". It also fixes the compact form and that whole numbers keep
    // their ".0".
    EXPECT_TRUE(text.starts_with(R"({"actions":[{"at":{"x":0.0,"y":0.0,"z":0.0},"connections":)")) << text;
}

} // namespace
} // namespace zendral_model::dynblock
