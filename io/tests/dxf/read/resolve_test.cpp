// Post-read resolution: the current multileader style, table entities, the
// annotation scale list, multileader styles, layout paper views and groups,
// each from an `Objects` record built by hand.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dxf/read/objects.hpp"
#include "dxf/read/resolve.hpp"
#include "../entity_test_util.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_io {
namespace {

using dxf_read::KeptRecord;
using dxf_read::Objects;
using dxf_read::PaperView;
using dxf_read::Rx;
using entity_test::g;
using Tags = std::vector<zendral_dxf::Tag>;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::HVal;
using zendral_model::MLeaderStyle;
using zendral_model::Space;

// Adds with default common data, in model space unless told otherwise. A failed add is recorded
// with EXPECT, so the test goes on and the caller gets a default handle instead of reading an
// empty result.
Handle add(Drawing& d, EntityKind kind, const Space& space = Space::model()) {
    auto h = d.add(space, zendral_model::Common{}, std::move(kind));
    EXPECT_TRUE(static_cast<bool>(h));
    return h ? *h : Handle{};
}

// Sets only the name and the text height, the two things the table cases look up; the other fields
// keep their defaults.
zendral_model::TableStyle table_style(std::string name, double text_height) {
    zendral_model::TableStyle s;
    s.name = std::move(name);
    s.textHeight = text_height;
    return s;
}

// Sets every field the group tests compare, so that a whole group can be checked with one
// EXPECT_EQ.
zendral_model::Group group(std::string name, std::string description, std::vector<Handle> members,
                         bool selectable) {
    zendral_model::Group g;
    g.name = std::move(name);
    g.description = std::move(description);
    g.members = std::move(members);
    g.selectable = selectable;
    return g;
}

// An xrecord listed under `name`, holding the groups.
void add_xrecord(Objects& o, const std::string& handle, const std::string& name, Tags tags) {
    // The name list and the record map must use the same handle: the name leads to the handle, and
    // the handle to the groups.
    o.entry_names.add(handle, name);
    o.entry_names.seal();
    o.xrecords[handle] = std::move(tags);
}

// ---- current multileader style ----

TEST(ResolveCurrentMLeaderStyle, SetsTheStoredNameUnlessBlank) {
    struct Case {
        const char* what;
        // No value means that no xrecord is added, which differs from a record that is there but
        // holds no usable text.
        std::optional<Tags> record; // none: no record at all
        std::string expected;
    };
    // A value of spaces alone counts as blank and leaves the variable, yet " Fancy " is stored
    // with its spaces: blankness is tested without trimming what is kept. Group 2 is not read as
    // text. Groups 3 and 1 are joined in the order they come, "Fan" and "cy" giving "Fancy".
    const std::vector<Case> cases = {
        {"no record", std::nullopt, "Before"},
        {"blank record", Tags{g(1, "   ")}, "Before"},
        {"empty record", Tags{g(2, "Fancy")}, "Before"},
        {"spaces kept", Tags{g(1, " Fancy ")}, " Fancy "},
        {"1 and 3 joined", Tags{g(3, "Fan"), g(1, "cy")}, "Fancy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Objects o;
        if (c.record) add_xrecord(o, "A1", "ZENDRAL_MLEADERSTYLE", *c.record);
        Drawing d = Drawing::bare();
        // Set before resolving, so that a variable left alone can be told from one that was
        // written.
        d.header.set("CMLEADERSTYLE", HVal::Str{"Before"});
        dxf_read::resolve(o, Rx{}, d);
        EXPECT_EQ(d.header.str("CMLEADERSTYLE", "?"), c.expected);
    }
}

// The entry name differs from the one read only in case, so this pins an exact match. The header
// variable is not set beforehand; finding none afterwards shows that resolving did not create it.
TEST(ResolveCurrentMLeaderStyle, OtherEntryNamesAreNotRead) {
    Objects o;
    add_xrecord(o, "A1", "zendral_mleaderstyle", {g(1, "Fancy")});
    Drawing d = Drawing::bare();
    dxf_read::resolve(o, Rx{}, d);
    EXPECT_EQ(d.header.get("CMLEADERSTYLE"), nullptr);
}

// ---- table entities ----

struct TableScene {
    Drawing d = Drawing::bare();
    Handle table;
    Handle line;

    // The table starts with a height of 1.0, which no case expects, so a height that was not
    // resolved shows up. The styles are named "Big" and "standard" so that a lookup of "BIG" or of
    // the Standard fallback succeeds only if it ignores case.
    TableScene() {
        zendral_model::Table t;
        t.style = "Mine";
        t.textHeight = 1.0;
        table = add(d, EntityKind{t});
        line = add(d, EntityKind{zendral_model::Line{{0, 0, 0}, {1, 0, 0}}});
        // Clears what the bare drawing brings, so that the heights 0.5 and 0.25 have no rival.
        d.table_styles.clear();
        d.table_styles.push_back(table_style("Big", 0.5));
        d.table_styles.push_back(table_style("standard", 0.25));
    }
    // Dereferences without a check: the handle must still name an entity of the table kind, as it
    // does after the constructor.
    const zendral_model::Table& get_table() const {
        return *(*d.entity(table))->kind.get<zendral_model::Table>();
    }
};

TEST(ResolveTables, StyleNameAndTextHeight) {
    // Name and height are settled in turn. 2F gives "BIG", which finds the style "Big" and its
    // height 0.5, while the table keeps the dictionary's spelling. 99 is not listed, so "Mine"
    // stays; no style has that name, and the height comes from "standard", 0.25. With no styles at
    // all the name is still taken from the dictionary, and the height is 0.18.
    const struct {
        const char* what;
        std::string entry_name; // the name the dictionary lists handle 2F under
        std::string ref;        // the table's style handle
        bool styles;            // whether the drawing holds the styles Big and standard
        std::string style;
        double height;
    } cases[] = {
        {"known style: its name and height", "BIG", "2F", true, "BIG", 0.5},
        {"unknown handle: name kept, height of Standard", "BIG", "99", true, "Mine", 0.25},
        {"no matching style: the default height", "Big", "2F", false, "Big", 0.18},
    };
    for (const auto& c : cases) {
        TableScene s;
        if (!c.styles) s.d.table_styles.clear();
        Objects o;
        o.entry_names = {{"2F", c.entry_name}};
        Rx rx;
        rx.table_refs = {{s.table, c.ref}};
        dxf_read::resolve(o, rx, s.d);
        EXPECT_EQ(s.get_table().style, c.style) << c.what;
        EXPECT_DOUBLE_EQ(s.get_table().textHeight, c.height) << c.what;
    }
}

TEST(ResolveTables, OtherKindsAndMissingEntitiesAreLeftAlone) {
    TableScene s;
    const Drawing before = s.d;
    Objects o;
    o.entry_names = {{"2F", "Big"}};
    Rx rx;
    // One reference names a line and the other a handle that no entity has. Both name a listed
    // style, so only the target can be the reason they are passed over.
    rx.table_refs = {{s.line, "2F"}, {Handle{0xABCDEF}, "2F"}};
    dxf_read::resolve(o, rx, s.d);
    EXPECT_EQ(**s.d.entity(s.line), **before.entity(s.line));
    // The table has no reference of its own here, so its style name must not change either.
    EXPECT_EQ(s.get_table().style, "Mine");
    EXPECT_EQ(s.d.entity(Handle{0xABCDEF}), nullptr);
}

// ---- annotation scale list ----

TEST(ResolveScales, FileScalesElseMetricForMetricDrawings) {
    const auto file_scales = std::vector{zendral_model::AnnoScale::make("1:7", 1, 7),
                                         zendral_model::AnnoScale::make("2:3", 2, 3)};
    // Given to each drawing before resolving; a case that expects this list back shows that
    // nothing was replaced.
    const auto custom = std::vector{zendral_model::AnnoScale::make("Only", 1, 1)};
    struct Case {
        const char* what;
        bool with_file_scales;
        std::optional<HVal> measurement;
        std::vector<zendral_model::AnnoScale> expected;
    };
    // The order of choice is the file's own scales, then the metric list if MEASUREMENT is 1, then
    // whatever the drawing already has. Text counts as a number once trimmed, so " 1 " is metric.
    // The value 2 is not, which shows that the test is for 1 and not for any nonzero value.
    const std::vector<Case> cases = {
        {"file scales win", true, HVal{HVal::Int{1}}, file_scales},
        {"metric", false, HVal{HVal::Int{1}}, zendral_model::anno::metric_scales()},
        {"metric as text", false, HVal{HVal::Str{" 1 "}}, zendral_model::anno::metric_scales()},
        {"imperial stays", false, HVal{HVal::Int{0}}, custom},
        {"other number stays", false, HVal{HVal::Int{2}}, custom},
        {"no variable stays", false, std::nullopt, custom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Objects o;
        if (c.with_file_scales) o.scales = file_scales;
        Drawing d = Drawing::bare();
        d.anno_scales = custom;
        if (c.measurement) d.header.set("MEASUREMENT", *c.measurement);
        dxf_read::resolve(o, Rx{}, d);
        EXPECT_EQ(d.anno_scales, c.expected);
    }
}

// ---- multileader styles ----

MLeaderStyle style_of(const Drawing& d, const std::string& name) {
    // Matches the name exactly and returns a copy. A missing style is recorded as a failure and a
    // default one returned, so the remaining cases still run.
    for (const auto& s : d.mleader_styles) {
        if (s.name == name) return s;
    }
    ADD_FAILURE() << "no multileader style " << name;
    return {};
}

TEST(ResolveMLeaderStyles, FieldsAndTheirDefaults) {
    struct Case {
        const char* what;
        Tags tags;
        MLeaderStyle expected; // name "S"
    };
    // Starts from a default style, so each case states only what its groups change and the
    // comparison also covers the fields that must stay.
    auto with = [](auto change) {
        MLeaderStyle s;
        s.name = "S";
        change(s);
        return s;
    };
    const std::vector<Case> cases = {
        {"no groups: defaults", {}, with([](MLeaderStyle&) {})},
        {"zero sizes", {g(44, 0.0), g(45, 0.0), g(42, 0.0), g(43, 0.0)}, with([](MLeaderStyle& s) {
             // Only three of the four zeros are taken. A text height of zero (group 45) is refused
             // and the default stays, whereas negative values are refused for all four sizes.
             s.arrowSize = 0.0;
             s.landingGap = 0.0;
             s.dogleg = 0.0;
         })},
        {"negative sizes",
         {g(44, -1.0), g(45, -2.0), g(42, -1.0), g(43, -1.0)},
         with([](MLeaderStyle&) {})},
        {"values taken",
         {g(44, 0.5), g(45, 0.7), g(42, 0.2), g(43, 0.9), g(296, 1)},
         with([](MLeaderStyle& s) {
             s.arrowSize = 0.5;
             s.textHeight = 0.7;
             s.landingGap = 0.2;
             s.dogleg = 0.9;
             s.annotative = true;
         })},
        {"first group counts", {g(44, 0.5), g(44, 0.6)}, with([](MLeaderStyle& s) {
             s.arrowSize = 0.5;
         })},
        {"sizes as text", {g(44, " 0.25 ")}, with([](MLeaderStyle& s) { s.arrowSize = 0.25; })},
        {"296 zero", {g(296, 0)}, with([](MLeaderStyle&) {})},
        {"known text style", {g(342, " 1a ")}, with([](MLeaderStyle& s) {
             // The reference " 1a " finds the key "1A", so spaces and case do not matter. A handle
             // that is not listed, and one listed with an empty name, both leave the default text
             // style.
             s.textStyle = "Romans";
         })},
        {"unknown text style", {g(342, "99")}, with([](MLeaderStyle&) {})},
        {"text style with empty name", {g(342, "1B")}, with([](MLeaderStyle&) {})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Objects o;
        o.entry_names = {{"C1", "S"}};
        o.mleader_styles.push_back(KeptRecord{"C1", c.tags});
        Rx rx;
        rx.text_style_names = {{"1A", "Romans"}, {"1B", ""}};
        Drawing d = Drawing::bare();
        dxf_read::resolve(o, rx, d);
        EXPECT_EQ(style_of(d, "S"), c.expected);
    }
}

TEST(ResolveMLeaderStyles, CapitalisedNameReplacesTheExistingStyle) {
    Drawing d = Drawing::bare();
    ASSERT_EQ(d.mleader_styles.size(), 1u);
    ASSERT_EQ(d.mleader_styles[0].name, "Standard");
    // Changed from the default so that the test can tell replacing from merging: the expected
    // style has only a name and an arrow size set, so this flag must be gone afterwards.
    d.mleader_styles[0].annotative = true;
    d.mleader_styles.push_back({.name = "Other"});
    Objects o;
    o.entry_names = {{"C1", "STANDARD"}};
    o.mleader_styles.push_back(KeptRecord{"C1", {g(44, 0.3)}});
    dxf_read::resolve(o, Rx{}, d);
    ASSERT_EQ(d.mleader_styles.size(), 2u);
    // The new style takes the old one's place at index 0, with the spelling from the file, and
    // "Other" stays behind it.
    EXPECT_EQ(d.mleader_styles[0], (MLeaderStyle{.name = "STANDARD", .arrowSize = 0.3}));
    EXPECT_EQ(d.mleader_styles[1].name, "Other");
}

TEST(ResolveMLeaderStyles, UnlistedOrEmptyNamesAreSkippedAndNewNamesAppended) {
    Drawing d = Drawing::bare();
    Objects o;
    // C1 has an empty name and C2 is not listed, so both are skipped. C3 is appended after
    // "Standard", and C4 then takes its place, which leaves two styles.
    o.entry_names = {{"C1", ""}, {"C3", "Second"}, {"C4", "second"}};
    o.mleader_styles = {KeptRecord{"C1", {}}, KeptRecord{"C2", {}}, KeptRecord{"C3", {}},
                        KeptRecord{"C4", {g(44, 0.4)}}};
    dxf_read::resolve(o, Rx{}, d);
    ASSERT_EQ(d.mleader_styles.size(), 2u);
    EXPECT_EQ(d.mleader_styles[0].name, "Standard");
    // The later object of the same name (in another case) replaces the earlier.
    EXPECT_EQ(d.mleader_styles[1], (MLeaderStyle{.name = "second", .arrowSize = 0.4}));
}

// ---- layout paper views ----

TEST(ResolvePaperViews, LaterEntryWinsAndNamesMatchExactly) {
    Drawing d = Drawing::bare();
    ASSERT_EQ(d.layouts.size(), 2u);
    Objects o;
    // The last "Layout1" entry overrides the first, so the view becomes {10, 11} with 12. Unlike
    // style names, "layout2" does not match in another case, and "Nowhere" must not create a
    // layout.
    o.paper_views = {PaperView{"Layout1", 1, 2, 3}, PaperView{"layout2", 4, 5, 6},
                     PaperView{"Nowhere", 7, 8, 9}, PaperView{"Layout1", 10, 11, 12}};
    dxf_read::resolve(o, Rx{}, d);
    ASSERT_TRUE(d.layouts[0].paperView.has_value());
    EXPECT_EQ(*d.layouts[0].paperView, (zendral_model::PaperView{{10, 11}, 12}));
    EXPECT_FALSE(d.layouts[1].paperView.has_value());
    EXPECT_EQ(d.layouts.size(), 2u);
}

TEST(ResolvePaperViews, OnlyTheFirstLayoutOfTheNameGetsTheView) {
    Drawing d = Drawing::bare();
    // Gives both layouts the same name, so that only their order can decide which one gets the
    // view.
    d.layouts[1].name = "Layout1";
    Objects o;
    o.paper_views = {PaperView{"Layout1", 1, 2, 3}};
    dxf_read::resolve(o, Rx{}, d);
    EXPECT_TRUE(d.layouts[0].paperView.has_value());
    EXPECT_FALSE(d.layouts[1].paperView.has_value());
}

// ---- groups ----

struct GroupScene {
    Drawing d = Drawing::bare();
    Handle model_line;
    Handle paper_line;
    // A fixed handle, because this line is put straight into a block's list and gets none from the
    // drawing's own add.
    Handle block_line{0x9000};

    GroupScene() {
        model_line = add(d, EntityKind{zendral_model::Line{}});
        paper_line = add(d, EntityKind{zendral_model::Line{}}, Space::paper("Layout2"));
        auto block = std::make_shared<zendral_model::Block>(zendral_model::Block::make("B"));
        block->entities.push(Entity{block_line, {}, EntityKind{zendral_model::Line{}}});
        d.blocks["B"] = block;
    }
};

TEST(ResolveGroups, MembersFlagsAndDescription) {
    GroupScene s;
    Objects o;
    o.entry_names = {{"D1", "Doors"}, {"D2", "Hidden"}};
    // Of the five members, "zz" is not a handle, ABCDEF names no entity, and the block's line is
    // in neither model nor paper space, so these are dropped. The paper line and the model line
    // remain in the record's order, the latter although its handle has spaces around it. Only the
    // first group 300 gives the description.
    o.groups = {
        KeptRecord{"D1",
                   {g(300, "front doors"), g(300, "ignored"), g(340, s.paper_line.hex().c_str()),
                    g(340, "zz"), g(340, "ABCDEF"), g(340, s.block_line.hex().c_str()),
                    g(340, (" " + s.model_line.hex() + " ").c_str())}},
        KeptRecord{"D2", {g(71, 0), g(71, 1)}},
    };
    dxf_read::resolve(o, Rx{}, s.d);
    ASSERT_EQ(s.d.groups.size(), 2u);
    EXPECT_EQ(s.d.groups[0], group("Doors", "front doors", {s.paper_line, s.model_line}, true));
    // The first group 71 decides, so 0 followed by 1 is not selectable; without a 71, as in
    // "Doors", a group is selectable. A group with no members is still kept.
    EXPECT_EQ(s.d.groups[1], group("Hidden", "", {}, false));
}

TEST(ResolveGroups, ReplacesAGroupOfTheSameNameInAnyCase) {
    GroupScene s;
    // The old "doors" has a description and a member so that the test shows neither carries over:
    // the new group replaces it whole, at the same index.
    s.d.groups = {group("Walls", "", {}, true), group("doors", "old", {s.model_line}, true)};
    Objects o;
    o.entry_names = {{"D1", "DOORS"}};
    o.groups = {KeptRecord{"D1", {g(71, 0)}}};
    dxf_read::resolve(o, Rx{}, s.d);
    ASSERT_EQ(s.d.groups.size(), 2u);
    EXPECT_EQ(s.d.groups[0].name, "Walls");
    EXPECT_EQ(s.d.groups[1], group("DOORS", "", {}, false));
}

TEST(ResolveGroups, GroupsWithoutAListedNameAreSkipped) {
    GroupScene s;
    Objects o;
    // D1 has an empty name and D2 none at all. The name listed under XX belongs to no group
    // record, and a name alone must not make a group.
    o.entry_names = {{"D1", ""}, {"XX", "Elsewhere"}};
    o.groups = {KeptRecord{"D1", {}}, KeptRecord{"D2", {}}};
    dxf_read::resolve(o, Rx{}, s.d);
    EXPECT_TRUE(s.d.groups.empty());
}

} // namespace
} // namespace zendral_io
