// The common groups of entity records and the text value groups, checked as
// the exact group lists they append.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dxf/write/common.hpp"
#include "../entity_test_util.hpp"
#include "dxf_test_util.hpp"
#include "../write_test_util.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_io {
namespace {

using dxf_write::AttribData;
using dxf_write::ExtensionPair;
using dxf_write::W;
using test::expect_groups;
using test::sample_text;
using zendral_color::Color;
using zendral_color::Rgb;
using zendral_model::Attrib;
using zendral_model::Common;
using zendral_model::Entity;
using zendral_model::Handle;
using zendral_model::Lineweight;
using zendral_model::Text;
using zendral_model::Transparency;
using zendral_dxf::Tag;
using zendral_dxf::Value;
using zendral_geom::kPi;
using zendral_geom::Vec3;
using Tags = std::vector<Tag>;

using zendral_dxf::test::I;
using zendral_dxf::test::R;
using zendral_dxf::test::S;

Entity line_entity(const Common& c) {
    // The kind stays at its default. That is enough here, because common_x is given the subclass
    // marker as an argument.
    Entity e;
    e.handle = Handle{0x2A};
    e.common = c;
    return e;
}

// ---- common_x -------------------------------------------------------------

TEST(DxfWriteCommon, CommonGroupsByProperty) {
    struct Case {
        const char* name;
        Common common;
        Tags props; // between 100 "AcDbEntity" and the subclass marker
    };
    // Starts from a default Common, so each case shows just the properties that differ from it.
    auto with = [](auto change) {
        Common c;
        change(c);
        return c;
    };
    const std::vector<Case> cases = {
        {"all by layer", Common{}, {S(8, "0")}},
        {"by block",
         with([](Common& c) {
             c.layer = "Walls";
             c.color = Color::ByBlock{};
             c.linetype = "ByBlock";
             // Special weights are written as negative numbers: -2 for by block here, -3 for the
             // default weight and -1 for by layer in the parent cases below.
             c.lineweight = Lineweight::by_block();
             c.transparency = Transparency::by_block();
         }),
         {S(8, "Walls"), S(6, "ByBlock"), I(62, 0), I(370, -2), I(440, 0x1000000)}},
        {"index, heavy weight, opaque, scaled, hidden",
         with([](Common& c) {
             c.color = Color::Index{5};
             c.linetype = "Continuous";
             // Above the highest weight that is written, so 250 comes out as 211. The case with
             // exactly 211 shows that the limit itself passes unchanged.
             c.lineweight = Lineweight::of_mm100(250);
             // Group 440 holds opacity rather than transparency in its low byte, so 0 per cent
             // clear gives FF. The higher bits tell a value of its own (0x2000000) from by block
             // (0x1000000).
             c.transparency = Transparency::of_percent(0);
             c.ltscale = 2.5;
             // Only a hidden entity gets the 60 group; a visible one is written without it.
             c.visible = false;
         }),
         {S(8, "0"), S(6, "Continuous"), I(62, 5), I(370, 211), R(48, 2.5), I(60, 1),
          I(440, 0x20000FF)}},
        {"true red, default weight, half clear",
         with([](Common& c) {
             // A true colour is written twice: as a palette index in 62 and as one number in 420,
             // with red in the highest byte. 255 * 65536 gives 16711680.
             c.color = Color::True{Rgb{255, 0, 0}};
             c.lineweight = Lineweight::default_weight();
             // Half of 255 is 127.5, cut down to 127, which is the 7F at the end of the 440 value.
             c.transparency = Transparency::of_percent(50);
         }),
         {S(8, "0"), I(62, 1), I(420, 16711680), I(370, -3), I(440, 0x200007F)}},
        {"true blue, weight at the limit, too clear",
         with([](Common& c) {
             c.color = Color::True{Rgb{0, 0, 255}};
             c.lineweight = Lineweight::of_mm100(211);
             // The result ends in 0x19, which is 25: a tenth of 255, cut down. So 95 per cent
             // comes out as 90, and the entity never gets clearer than that.
             c.transparency = Transparency::of_percent(95);
         }),
         {S(8, "0"), I(62, 5), I(420, 255), I(370, 211), I(440, 0x2000019)}},
        {"true colour between palette entries",
         with([](Common& c) {
             // No palette entry matches exactly, so 62 gets the nearest index, 1, while 420 keeps
             // the exact bytes FE, 01 and 02.
             c.color = Color::True{Rgb{254, 1, 2}};
         }),
         {S(8, "0"), I(62, 1), I(420, 0xFE0102)}},
        {"upper-case BYLAYER linetype, zero weight",
         with([](Common& c) {
             // By layer is recognised whatever its case and then leaves out group 6. An empty name
             // is not taken for by layer: the case after this one expects an empty group 6.
             c.linetype = "BYLAYER";
             // Zero is a weight of its own and has to be written; leaving it out would turn the
             // entity into a by-layer one.
             c.lineweight = Lineweight::of_mm100(0);
         }),
         {S(8, "0"), I(370, 0)}},
        {"empty linetype", with([](Common& c) { c.linetype = ""; }), {S(8, "0"), S(6, "")}},
        {"linetype scale within 1e-12 of one",
         with([](Common& c) { c.ltscale = 1.0000000000005; }),
         {S(8, "0")}},
        {"linetype scale just off one",
         with([](Common& c) { c.ltscale = 1.00001; }),
         {S(8, "0"), R(48, 1.00001)}},
        {"plot style found trimmed and upper-cased",
         with([](Common& c) { c.plotStyle = " thick "; }),
         {S(8, "0"), S(390, "3A")}},
        {"plot style not in the map", with([](Common& c) { c.plotStyle = "Thin"; }), {S(8, "0")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh W for each case, since the writers append to w.tags and never clear it.
        W w;
        // The keys of this map are upper case. The style " thick " finds this entry after trimming
        // and upper-casing, and 390 gets the handle, not the name. A style without an entry writes
        // no 390.
        w.plot_style_handles["THICK"] = "3A";
        // The owner handle, the paper flag and the subclass marker all come from the caller; the
        // entity supplies its handle and its properties.
        dxf_write::common_x(w, line_entity(c.common), "1F", false, "AcDbLine");
        Tags expected = {S(5, "2A"), S(330, "1F"), S(100, "AcDbEntity")};
        expected.insert(expected.end(), c.props.begin(), c.props.end());
        expected.push_back(S(100, "AcDbLine"));
        expect_groups(w.tags, expected);
    }
}

TEST(DxfWriteCommon, PaperSpaceFlagFollowsTheEntityMarker) {
    W w;
    // Nothing in the entity says that it lies in paper space. The flag passed to common_x alone
    // decides, and 67 then comes before the layer.
    Common c;
    c.layer = "Notes";
    dxf_write::common_x(w, line_entity(c), "B0", true, "AcDbCircle");
    expect_groups(w.tags, {S(5, "2A"), S(330, "B0"), S(100, "AcDbEntity"), I(67, 1), S(8, "Notes"),
                           S(100, "AcDbCircle")});
}

TEST(DxfWriteCommon, ReactorsAndExtensionDictionary) {
    W w;
    w.reactors[Handle{0x2A}] = {"R1", "R2"};
    // Belongs to another entity. If "OTHER" turned up below, the reactors would not be looked up
    // by the entity's own handle.
    w.reactors[Handle{0x2B}] = {"OTHER"};
    const Entity e = line_entity(Common{});

    // The first handle of the pair is the dictionary, written as 360 in its own group. The second
    // one is written as 330 among the reactors. Both groups come between the entity's handle and
    // its owner.
    dxf_write::common_x(w, e, "1F", false, "AcDbDimension", ExtensionPair{"D9", "A7"});
    // The associativity object reacts first, then the mapped reactors.
    expect_groups(w.tags,
                  {S(5, "2A"), S(102, "{ACAD_REACTORS"), S(330, "A7"), S(330, "R1"), S(330, "R2"),
                   S(102, "}"), S(102, "{ACAD_XDICTIONARY"), S(360, "D9"), S(102, "}"),
                   S(330, "1F"), S(100, "AcDbEntity"), S(8, "0"), S(100, "AcDbDimension")});

    // Clears the tags but not the reactor map, so the second call shows what the same entity gets
    // without a pair.
    w.tags.clear();
    dxf_write::common_x(w, e, "1F", false, "AcDbLine");
    expect_groups(w.tags,
                  {S(5, "2A"), S(102, "{ACAD_REACTORS"), S(330, "R1"), S(330, "R2"), S(102, "}"),
                   S(330, "1F"), S(100, "AcDbEntity"), S(8, "0"), S(100, "AcDbLine")});

    // With an extension pair but nothing mapped, the pair's reactor alone.
    W bare;
    dxf_write::common_x(bare, e, "1F", false, "AcDbDimension", ExtensionPair{"D9", "A7"});
    expect_groups(bare.tags, {S(5, "2A"), S(102, "{ACAD_REACTORS"), S(330, "A7"), S(102, "}"),
                              S(102, "{ACAD_XDICTIONARY"), S(360, "D9"), S(102, "}"), S(330, "1F"),
                              S(100, "AcDbEntity"), S(8, "0"), S(100, "AcDbDimension")});

    // The extension dictionary the writer gives an entity (an annotative
    // one's), after the reactors; the pair's stands in its place.
    W own;
    own.xdictionaries[Handle{0x2A}] = "E4";
    own.xdictionaries[Handle{0x2B}] = "E5";
    dxf_write::common_x(own, e, "1F", false, "AcDbLine");
    expect_groups(own.tags, {S(5, "2A"), S(102, "{ACAD_XDICTIONARY"), S(360, "E4"), S(102, "}"),
                             S(330, "1F"), S(100, "AcDbEntity"), S(8, "0"), S(100, "AcDbLine")});
    own.tags.clear();
    // E4 must not appear at all: an entity has one extension dictionary, and here the pair's D9
    // takes that place.
    dxf_write::common_x(own, e, "1F", false, "AcDbDimension", ExtensionPair{"D9", "A7"});
    expect_groups(own.tags, {S(5, "2A"), S(102, "{ACAD_REACTORS"), S(330, "A7"), S(102, "}"),
                             S(102, "{ACAD_XDICTIONARY"), S(360, "D9"), S(102, "}"), S(330, "1F"),
                             S(100, "AcDbEntity"), S(8, "0"), S(100, "AcDbDimension")});
}

TEST(DxfWriteCommon, EntityHandleIsUpperCaseHexOfItsValue) {
    W w;
    Entity e = line_entity(Common{});
    // Wider than 32 bits, so a handle that passed through a 32-bit number on the way would lose
    // its upper digits.
    e.handle = Handle{0xABCDEF0123ULL};
    dxf_write::common_x(w, e, "1F", false, "AcDbLine");
    ASSERT_FALSE(w.tags.empty());
    EXPECT_EQ(w.tags.front(), S(5, "ABCDEF0123"));
}

// ---- layer_and_props with a parent ----------------------------------------

TEST(DxfWriteCommon, ByLayerWrittenOutWhereTheParentIsNot) {
    struct Case {
        const char* name;
        Common parent;
        Tags expected;
    };
    // Changes the parent, not the entity: in these cases the entity itself stays entirely by
    // layer.
    auto parent_with = [](auto change) {
        Common c;
        change(c);
        return c;
    };
    const std::vector<Case> cases = {
        {"parent all by layer", Common{}, {S(8, "0")}},
        {"parent colour index 3",
         parent_with([](Common& c) { c.color = Color::Index{3}; }),
         {S(8, "0"), I(62, 256)}},
        {"parent colour by block",
         parent_with([](Common& c) { c.color = Color::ByBlock{}; }),
         {S(8, "0"), I(62, 256)}},
        {"parent linetype dashed",
         parent_with([](Common& c) { c.linetype = "Dashed"; }),
         {S(8, "0"), S(6, "ByLayer")}},
        {"parent linetype BYLAYER",
         parent_with([](Common& c) { c.linetype = "BYLAYER"; }),
         {S(8, "0")}},
        {"parent lineweight 0.25 mm",
         parent_with([](Common& c) { c.lineweight = Lineweight::of_mm100(25); }),
         {S(8, "0"), I(370, -1)}},
        {"parent all set",
         parent_with([](Common& c) {
             c.color = Color::True{Rgb{1, 2, 3}};
             c.linetype = "Center";
             c.lineweight = Lineweight::by_block();
         }),
         {S(8, "0"), S(6, "ByLayer"), I(62, 256), I(370, -1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        W w;
        // Without a parent, by-layer values are left out. With one, each value is compared with
        // the parent's and spelled out where the parent has something else: 62 = 256, 370 = -1 and
        // 6 = "ByLayer". A parent that is by block counts as something else too, and a linetype of
        // "BYLAYER" does not.
        dxf_write::layer_and_props(w, Common{}, &c.parent);
        expect_groups(w.tags, c.expected);
    }

    // Values that are not by layer are written as without a parent.
    Common own;
    own.layer = "Tags";
    own.color = Color::Index{2};
    own.linetype = "Hidden";
    own.lineweight = Lineweight::of_mm100(35);
    W w;
    // Uses the last case, "parent all set", so that every property differs from the parent's. A
    // case appended after it would change which parent is tested here.
    dxf_write::layer_and_props(w, own, &cases.back().parent);
    expect_groups(w.tags, {S(8, "Tags"), S(6, "Hidden"), I(62, 2), I(370, 35)});
}

TEST(DxfWriteCommon, AnnotativeMarker) {
    W w;
    dxf_write::annotative_xdata(w);
    expect_groups(w.tags, {S(1001, "AcadAnnotative"), S(1000, "AnnotativeData"), S(1002, "{"),
                           I(1070, 1), I(1070, 1), S(1002, "}")});
}

// ---- text_tags ------------------------------------------------------------

TEST(DxfWriteText, PlainTextWithEverythingAtItsDefault) {
    W w;
    // For a plain text the subclass marker comes again at the end, even with nothing after it.
    // Rotation, width factor, oblique angle and alignment are left out while they have their
    // default values.
    dxf_write::text_tags(w, sample_text(), AttribData{}, dxf_write::kPlainText);
    expect_groups(w.tags, {R(10, 1.0), R(20, 2.0), R(30, 3.0), R(40, 2.5), S(1, "Hello"),
                           S(7, "Standard"), S(100, "AcDbText")});
}

TEST(DxfWriteText, PlainTextWithEveryOptionalGroup) {
    Text t = sample_text();
    // Angles are kept in radians and written in degrees: this one becomes 90 in group 50, and the
    // oblique angle of -kPi / 12 becomes -15 in group 51. Negative angles are not turned into
    // positive ones here, unlike in oblique_52.
    t.rotation = kPi / 2;
    t.widthFactor = 0.8;
    t.oblique = -kPi / 12;
    t.halign = zendral_model::HAlign::middle;
    // The vertical alignment goes after the second marker, as 73, apart from the horizontal one in
    // 72, which stands before it.
    t.valign = zendral_model::VAlign::top;
    t.alignPt = Vec3{4.0, 5.0, 0.0};
    W w;
    dxf_write::text_tags(w, t, AttribData{}, dxf_write::kPlainText);
    expect_groups(w.tags, {R(10, 1.0), R(20, 2.0), R(30, 3.0), R(40, 2.5), S(1, "Hello"),
                           R(50, 90.0), R(41, 0.8), R(51, -15.0), S(7, "Standard"), I(72, 4),
                           R(11, 4.0), R(21, 5.0), R(31, 0.0), S(100, "AcDbText"), I(73, 3)});
}

TEST(DxfWriteText, NearlyUnitWidthAndNotFiniteRotation) {
    Text t = sample_text();
    t.widthFactor = 1.0000000000001;
    t.rotation = std::numeric_limits<double>::quiet_NaN();
    // An infinite coordinate is written as 0.0 too, and the other two coordinates keep their
    // values.
    t.insert.x = std::numeric_limits<double>::infinity();
    W w;
    dxf_write::text_tags(w, t, AttribData{}, dxf_write::kPlainText);
    // The NaN rotation is not 0, so it is written, as 0.0; no 41.
    expect_groups(w.tags, {R(10, 0.0), R(20, 2.0), R(30, 3.0), R(40, 2.5), S(1, "Hello"),
                           R(50, 0.0), S(7, "Standard"), S(100, "AcDbText")});
}

TEST(DxfWriteText, AttributeGroupsByRelease) {
    AttribData a;
    a.tag = "PART";
    // Set to true so that its group can be told from the other 280, which is 0. Modes 0 and 1 drop
    // the lock without a word; from mode 2 on it comes last.
    a.lockPosition = true;
    // The part before the marker is the same in every mode, so the cases list just what follows
    // it.
    const Tags head = {R(10, 1.0), R(20, 2.0),    R(30, 3.0),
                         R(40, 2.5), S(1, "Hello"), S(7, "Standard")};
    struct Case {
        std::uint8_t mode;
        Tags tail;
    };
    const Case cases[] = {
        {0, {S(100, "AcDbAttribute"), S(2, "PART"), I(70, 0)}},
        {1, {S(100, "AcDbAttribute"), S(2, "PART"), I(70, 0)}},
        {2, {S(100, "AcDbAttribute"), S(2, "PART"), I(70, 0), I(280, 1)}},
        {3, {S(100, "AcDbAttribute"), I(280, 0), S(2, "PART"), I(70, 0), I(280, 1)}},
        {5, {S(100, "AcDbAttribute"), I(280, 0), S(2, "PART"), I(70, 0), I(280, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        W w;
        dxf_write::text_tags(w, sample_text(), a, c.mode);
        Tags expected = head;
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        expect_groups(w.tags, expected);
    }
}

TEST(DxfWriteText, AttributeDefinitionWithPromptFlagsAndJustification) {
    Attrib def;
    def.tag = "NUMBER";
    def.text = sample_text();
    // Attributes write the vertical alignment in 74, where a plain text uses 73.
    def.text.valign = zendral_model::VAlign::middle;
    // All four modes together give 1 + 2 + 4 + 8 = 15 in group 70. The loop below then sets them
    // one at a time, since a sum alone would not show two swapped bits.
    def.invisible = true;
    def.constant = true;
    def.modes.verify = true;
    def.modes.preset = true;
    def.prompt = "Number?";

    W w;
    // The prompt is passed separately because AttribData doesn't take it along; it is written as
    // group 3, before the tag. The last 280 is 0 since def does not lock its position.
    dxf_write::text_tags(w, def.text, AttribData::of(def), 4, std::string_view(def.prompt));
    expect_groups(w.tags, {R(10, 1.0), R(20, 2.0), R(30, 3.0), R(40, 2.5), S(1, "Hello"),
                           S(7, "Standard"), S(100, "AcDbAttributeDefinition"), I(280, 0),
                           S(3, "Number?"), S(2, "NUMBER"), I(70, 15), I(74, 2), I(280, 0)});

    // Each mode has its own bit.
    const struct {
        bool invisible, constant, verify, preset;
        std::int64_t flags;
    } bits[] = {{true, false, false, false, 1},
                {false, true, false, false, 2},
                {false, false, true, false, 4},
                {false, false, false, true, 8}};
    for (const auto& b : bits) {
        AttribData a;
        a.invisible = b.invisible;
        a.constant = b.constant;
        a.verify = b.verify;
        a.preset = b.preset;
        W one;
        dxf_write::text_tags(one, sample_text(), a, 0);
        // Looking at the last tag works because mode 0 ends with the flags. From mode 2 on the
        // lock group would stand there.
        EXPECT_EQ(one.tags.back(), I(70, b.flags));
    }
}

// ---- multiline_tags -------------------------------------------------------

Attrib multiline_attrib(const std::string& contents) {
    Attrib a;
    a.tag = "NOTE";
    a.text = sample_text();
    a.text.value = contents;
    zendral_model::MultilineAttrib m;
    // Point and height differ from those of sample_text, so the expected lists show which groups
    // come from the attribute's text and which from the multiline text.
    m.mtext.insert = Vec3{7.0, 8.0, 0.0};
    m.mtext.height = 1.5;
    m.mtext.width = 30.0;
    m.mtext.attach = 4;
    m.mtext.style = "Notes";
    m.mtext.contents = contents;
    m.mtext.lineSpacing = 1.25;
    m.readAs = contents;
    a.multiline = m;
    return a;
}

TEST(DxfWriteText, SingleLineAttributeHasNoEmbeddedText) {
    Attrib a;
    a.text = sample_text();
    W w;
    dxf_write::multiline_tags(w, a, false);
    dxf_write::multiline_tags(w, a, true);
    EXPECT_TRUE(w.tags.empty());
}

TEST(DxfWriteText, EmbeddedTextOfADefinitionAndOfAnAttribute) {
    Attrib a = multiline_attrib("First\nSecond");
    W def;
    // Group 11 appears before the embedded object with the attribute's own point. No alignment
    // point is set, so the insertion point 1, 2, 3 is used. The line break in the contents is
    // written as the two characters "^J".
    dxf_write::multiline_tags(def, a, true);
    expect_groups(def.tags, {I(71, 4), I(72, 0), R(11, 1.0), R(21, 2.0), R(31, 3.0),
                             S(101, "Embedded Object"), R(10, 7.0), R(20, 8.0), R(30, 0.0),
                             R(40, 1.5), R(41, 30.0), R(46, 0.0), I(71, 4), I(72, 5),
                             S(1, "First^JSecond"), S(7, "Notes"), I(73, 1), R(44, 1.25)});

    // An attribute with an alignment point, a rotated text and exact spacing.
    a.text.alignPt = Vec3{9.0, 10.0, 11.0};
    // The rotation is written as a direction, (cos, sin, 0) = (0, 1, 0), in a second 11/21/31
    // inside the embedded object. Without rotation, as in the definition above, there is no such
    // group.
    a.multiline->mtext.rotation = kPi / 2;
    // Changes 73 from 1 to 2; the factor in 44 stays 1.25.
    a.multiline->mtext.lineSpacingExact = true;
    W att;
    dxf_write::multiline_tags(att, a, false);
    expect_groups(att.tags, {I(71, 2),      I(72, 1),    R(11, 9.0),
                             R(21, 10.0),   R(31, 11.0), S(101, "Embedded Object"),
                             R(10, 7.0),    R(20, 8.0),  R(30, 0.0),
                             R(40, 1.5),    R(41, 30.0), R(46, 0.0),
                             I(71, 4),      I(72, 5),    S(1, "First^JSecond"),
                             S(7, "Notes"), R(11, 0.0),  R(21, 1.0),
                             R(31, 0.0),    I(73, 2),    R(44, 1.25)});
}

TEST(DxfWriteText, EmbeddedContentsFollowTheAttributeValue) {
    // The value was changed after the multiline text was stored: the value
    // is what gets written.
    Attrib a = multiline_attrib("old");
    // Both the stored contents and readAs still say "old" here, so a writer that used either of
    // them would fail the check.
    a.text.value = "new";
    W w;
    dxf_write::multiline_tags(w, a, false);
    EXPECT_NE(std::find(w.tags.begin(), w.tags.end(), S(1, "new")), w.tags.end())
        << testing::PrintToString(w.tags);
}

// The text groups (3 and 1) of the embedded text, in order.
Tags content_groups(const Tags& tags) {
    Tags out;
    // Keeps 1 and 3 in their written order, because a long text is read back by joining the pieces
    // in sequence.
    for (const Tag& t : tags)
        if (t.code == 1 || t.code == 3) out.push_back(t);
    return out;
}

std::string repeat(std::string_view piece, std::size_t n) {
    std::string s;
    // Appends whole pieces, as one character may take several bytes; the string constructor that
    // repeats a single char could not do that.
    for (std::size_t k = 0; k < n; ++k) s += piece;
    return s;
}

TEST(DxfWriteText, LongContentsAreCutIntoPiecesOf250Characters) {
    // A different letter for each piece, so a cut at the wrong place shows up as mixed letters.
    const std::string a600 = repeat("a", 250) + repeat("b", 250) + repeat("c", 100);
    const std::string e251 = repeat("\xC3\xA9", 251); // é, two bytes each
    const struct {
        const char* name;
        std::string contents;
        Tags expected;
    } cases[] = {
        {"600", a600, {S(3, repeat("a", 250)), S(3, repeat("b", 250)), S(1, repeat("c", 100))}},
        {"exactly 250", repeat("x", 250), {S(1, repeat("x", 250))}},
        {"251", repeat("x", 251), {S(3, repeat("x", 250)), S(1, "x")}},
        {"empty", "", {S(1, "")}},
        {"two-byte characters count once", e251, {S(3, repeat("\xC3\xA9", 250)), S(1, "\xC3\xA9")}},
        // Escapes are counted after encoding: 249 letters and "^J" make 251.
        {"escape across the cut",
         repeat("y", 249) + "\n",
         {S(3, repeat("y", 249) + "^"), S(1, "J")}},
    };
    // Full pieces go into 3 and the rest into a final 1. A text of exactly 250 characters
    // therefore has no 3, and an empty one still writes its 1. Pieces are measured in characters:
    // the two-byte case has 502 bytes but is cut after 250 characters, which are 500 bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        W w;
        dxf_write::multiline_tags(w, multiline_attrib(c.contents), true);
        expect_groups(content_groups(w.tags), c.expected);
    }
}

// ---- oblique_52 -----------------------------------------------------------

TEST(DxfWriteText, ObliqueAngleRelativeToTheReference) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        bool flag;
        double angle, reference;
        // No value means that no 52 is written at all, which differs from writing 0.
        std::optional<double> degrees;
    } cases[] = {
        {"flag off", false, 1.0, 0.0, std::nullopt},
        {"NaN angle", true, nan, 0.0, std::nullopt},
        {"infinite angle", true, inf, 0.0, std::nullopt},
        {"negative", true, -kPi / 6, 0.0, 330.0},
        {"equal to the reference", true, 0.7, 0.7, 0.0},
        {"beyond a turn", true, 2 * zendral_geom::kTau + kPi / 2, 0.0, 90.0},
        {"from a reference", true, kPi, kPi / 4, 135.0},
        {"reference not finite", true, 1.0, inf, 0.0},
        {"reference NaN", true, 1.0, nan, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        W w;
        // The result is angle minus reference, in degrees, brought into the range from 0 up to but
        // not including 360: -30 becomes 330, two turns and a quarter become 90, and 180 - 45
        // gives 135. An angle that is not finite writes nothing, but a reference that is not
        // finite still writes a 0.
        dxf_write::oblique_52(w, c.flag, c.angle, c.reference);
        if (c.degrees)
            expect_groups(w.tags, {R(52, *c.degrees)});
        else
            EXPECT_TRUE(w.tags.empty());
    }

    // A difference a hair below zero rounds up to a full turn once a turn is
    // added; it is written as 0, never as 360.
    W w;
    // 1e-300 is far below the precision of a double near a full turn, so adding the turn gives
    // exactly the turn, and bringing the angle into range once is not enough.
    dxf_write::oblique_52(w, true, -1e-300, 0.0);
    ASSERT_EQ(w.tags.size(), 1u);
    EXPECT_EQ(w.tags[0], R(52, 0.0));
}

} // namespace
} // namespace zendral_io
