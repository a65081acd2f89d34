// Single-line text and the attribute fields around it.

#include <gtest/gtest.h>

#include <optional>

#include "dxf/read/entity_text.hpp"
#include "../entity_test_util.hpp"

namespace zendral_io::entity_test {
namespace {

using zendral_model::Attrib;
using zendral_model::AttribModes;
using zendral_model::HAlign;
using zendral_model::Text;
using zendral_model::VAlign;
using zendral_geom::kPi;
using zendral_geom::kTau;
using zendral_geom::Vec3;

// The text every field of which took its default.
Text default_text() {
    Text t;
    t.height = 0.2;
    t.style = "Standard";
    return t;
}

TEST(DxfEntityText, FieldsAndDefaults) {
    const Text t = payload<Text>("TEXT", {g(1, "Room ^J 101 \\P"), g(7, "Notes"), g(10, 1.0),
                                          g(20, 2.0), g(30, 3.0), g(40, 0.35), g(41, 0.8),
                                          g(50, 30.0), g(51, 15.0), g(1, "second")});
    EXPECT_EQ(t.insert, (Vec3{1, 2, 3}));
    EXPECT_EQ(t.alignPt, std::nullopt);
    EXPECT_EQ(t.height, 0.35);
    EXPECT_EQ(t.value, "Room ^J 101 \\P"); // no caret or code decoding; the first 1 only
    EXPECT_DOUBLE_EQ(t.rotation, 30 * kDeg);
    EXPECT_EQ(t.widthFactor, 0.8);
    EXPECT_DOUBLE_EQ(t.oblique, 15 * kDeg);
    EXPECT_EQ(t.style, "Notes");
    EXPECT_EQ(t.halign, HAlign::left);
    EXPECT_EQ(t.valign, VAlign::baseline);

    EXPECT_EQ(payload<Text>("TEXT", {}), default_text());
}

TEST(DxfEntityText, SingleFieldRules) {
    const struct {
        const char* what;
        Groups groups;
        void (*change)(Text&);
    } cases[] = {
        {"height 0 is 1e-9", {g(40, 0.0)}, [](Text& t) { t.height = 1e-9; }},
        {"negative height is 1e-9", {g(40, -3.0)}, [](Text& t) { t.height = 1e-9; }},
        {"width factor that does not read is 0",
         {g(41, "wide")},
         [](Text& t) { t.widthFactor = 0; }},
        {"width factor is not clamped", {g(41, 250.0)}, [](Text& t) { t.widthFactor = 250; }},
        {"an empty style stays empty", {g(7, "")}, [](Text& t) { t.style = ""; }},
        {"72 = 1 center", {g(72, 1)}, [](Text& t) { t.halign = HAlign::center; }},
        {"72 = 5 fit", {g(72, 5)}, [](Text& t) { t.halign = HAlign::fit; }},
        {"72 = 7 left", {g(72, 7)}, [](Text&) {}},
        {"72 = -1 left", {g(72, -1)}, [](Text&) {}},
        {"73 = 3 top", {g(73, 3)}, [](Text& t) { t.valign = VAlign::top; }},
        {"74 = 3 without 73 is top", {g(74, 3)}, [](Text& t) { t.valign = VAlign::top; }},
        {"73 = 5 settles it even before a 74", {g(73, 5), g(74, 2)}, [](Text&) {}},
        {"73 wins over 74", {g(74, 1), g(73, 2)}, [](Text& t) { t.valign = VAlign::middle; }},
        {"73 = 0 baseline", {g(73, 0)}, [](Text&) {}},
        {"11 with left baseline gives no alignment point", {g(11, 4.0), g(21, 5.0)}, [](Text&) {}},
        {"11 with center",
         {g(72, 1), g(11, 4.0), g(21, 5.0), g(31, 6.0)},
         [](Text& t) {
             t.halign = HAlign::center;
             t.alignPt = Vec3{4, 5, 6};
         }},
        {"11 with left bottom",
         {g(73, 1), g(11, 4.0)},
         [](Text& t) {
             t.valign = VAlign::bottom;
             t.alignPt = Vec3{4, 0, 0};
         }},
        {"an extrusion upwards changes nothing",
         {g(10, 5.0), g(210, 0.0), g(220, 0.0), g(230, 1.0)},
         [](Text& t) {
             t.insert = {5, 0, 0};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Text expected = default_text();
        c.change(expected);
        EXPECT_EQ(dxf_read::text_from(c.groups), expected);
    }
}

// Text seen from below: points to world coordinates, rotation reversed,
// horizontal alignment swapped where the text would read backwards.
TEST(DxfEntityText, MirroredFromBelow) {
    const std::optional<Vec3> none;
    const struct {
        const char* what;
        Groups groups;
        HAlign halign;
        Vec3 insert;
        std::optional<Vec3> align;
    } cases[] = {
        {"left, no 11: the point twice, now right",
         {g(10, 5.0)},
         HAlign::right,
         {-5, 0, 0},
         Vec3{-5, 0, 0}},
        {"left baseline with 11: the 11 is not used",
         {g(10, 5.0), g(11, 9.0)},
         HAlign::right,
         {-5, 0, 0},
         Vec3{-5, 0, 0}},
        {"left top with 11",
         {g(73, 3), g(10, 5.0), g(11, 9.0)},
         HAlign::right,
         {-5, 0, 0},
         Vec3{-9, 0, 0}},
        {"right baseline with 11: placed at 11, now left",
         {g(72, 2), g(10, 5.0), g(20, 1.0), g(11, 9.0), g(21, 2.0)},
         HAlign::left,
         {-9, 2, 0},
         none},
        {"right top with 11",
         {g(72, 2), g(73, 3), g(10, 5.0), g(11, 9.0)},
         HAlign::left,
         {-9, 0, 0},
         Vec3{-9, 0, 0}},
        {"right without 11", {g(72, 2), g(10, 5.0)}, HAlign::left, {-5, 0, 0}, none},
        {"aligned: the two points change places",
         {g(72, 3), g(10, 5.0), g(11, 9.0)},
         HAlign::aligned,
         {-9, 0, 0},
         Vec3{-5, 0, 0}},
        {"fit without 11", {g(72, 5), g(10, 5.0)}, HAlign::fit, {-5, 0, 0}, Vec3{-5, 0, 0}},
        {"center with 11",
         {g(72, 1), g(10, 5.0), g(11, 9.0), g(31, 1.0)},
         HAlign::center,
         {-5, 0, 0},
         Vec3{-9, 0, -1}},
        {"middle without 11", {g(72, 4), g(10, 5.0)}, HAlign::middle, {-5, 0, 0}, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Text t = dxf_read::text_from(concat(c.groups, kDown));
        EXPECT_EQ(t.halign, c.halign);
        EXPECT_EQ(t.insert, c.insert);
        EXPECT_EQ(t.alignPt, c.align);
    }

    // The rotation is reversed into [0, 2π); height, style and the rest stay.
    const Text t = dxf_read::text_from(
        concat({g(50, 30.0), g(40, 2.0), g(7, "S"), g(1, "v"), g(73, 2)}, kDown));
    EXPECT_NEAR(t.rotation, kTau - 30 * kDeg, 1e-12);
    EXPECT_EQ(t.height, 2.0);
    EXPECT_EQ(t.style, "S");
    EXPECT_EQ(t.value, "v");
    EXPECT_EQ(t.valign, VAlign::middle);
    EXPECT_EQ(dxf_read::text_from(concat({g(50, 0.0)}, kDown)).rotation, 0.0);
}

TEST(DxfEntityText, OnlyANegativeNumberIn230Mirrors) {
    const struct {
        const char* what;
        Tag z;
        bool mirrored;
    } cases[] = {
        {"integer -1", g(230, -1), true},
        {"text -1", g(230, " -1 "), true},
        {"small negative real", g(230, -1e-6), true},
        {"positive", g(230, 1.0), false},
        {"text that does not read", g(230, "down"), false},
        {"text beyond a double", g(230, "-1e999"), false},
        {"flag", flag(230, true), false},
        {"binary", bin(230, "FF"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Text t = dxf_read::text_from(Groups{g(10, 5.0), c.z});
        EXPECT_EQ(t.halign, c.mirrored ? HAlign::right : HAlign::left);
        EXPECT_EQ(t.insert.x, c.mirrored ? -5.0 : 5.0);
    }
    // No 230 at all: x and y of the extrusion alone do not count.
    EXPECT_EQ(dxf_read::text_from(Groups{g(10, 5.0), g(210, -1.0)}).insert, (Vec3{5, 0, 0}));
}

TEST(DxfEntityAttribModes, FlagsAndLockPosition) {
    const struct {
        const char* what;
        Groups groups;
        AttribModes expected;
    } cases[] = {
        {"none", {}, {}},
        {"70 = 12: verify and preset", {g(70, 12)}, {true, true, false}},
        {"70 = 4: verify", {g(70, 4)}, {true, false, false}},
        {"only the low eight bits", {g(70, 256 + 8)}, {false, true, false}},
        {"280 after the tag locks",
         {g(100, "AcDbText"), g(100, "AcDbAttribute"), g(280, 0), g(2, "TAG"), g(70, 0), g(280, 1)},
         {false, false, true}},
        {"the version 280 before the tag never locks",
         {g(100, "AcDbAttributeDefinition"), g(280, 1), g(3, "Prompt"), g(2, "TAG"), g(280, 0)},
         {}},
        {"any later nonzero 280 locks", {g(2, "TAG"), g(280, 0), g(280, 2)}, {false, false, true}},
        {"without a marker the tag is looked for from the start",
         {g(280, 1), g(2, "TAG"), g(280, 1)},
         {false, false, true}},
        {"a tag before the marker is not the tag",
         {g(2, "X"), g(280, 1), g(100, " AcDbAttribute "), g(280, 1)},
         {}},
        {"no tag, no lock", {g(100, "AcDbAttribute"), g(280, 1)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dxf_read::attrib_modes(c.groups), c.expected);
    }
}

TEST(DxfEntityAttrib, SplitAtTheEmbeddedMarker) {
    const Groups groups = {g(1, "v"), g(2, "T"), g(101, "Embedded Object"), g(10, 1.0),
                           g(101, "x")};
    const auto [head, tail] = dxf_read::split_embedded(groups);
    ASSERT_EQ(head.size(), 2u);
    EXPECT_EQ(head[1], g(2, "T"));
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(tail[0], g(10, 1.0));

    const Groups plain = {g(1, "v")};
    EXPECT_EQ(dxf_read::split_embedded(plain).first.size(), 1u);
    EXPECT_TRUE(dxf_read::split_embedded(plain).second.empty());

    const Groups last = {g(1, "v"), g(101, "")};
    EXPECT_EQ(dxf_read::split_embedded(last).first.size(), 1u);
    EXPECT_TRUE(dxf_read::split_embedded(last).second.empty());
}

TEST(DxfEntityAttrib, HeadOfDefinitionAndAttribute) {
    const Groups head = {g(100, "AcDbText"),
                         g(10, 2.0),
                         g(40, 0.5),
                         g(1, "default"),
                         g(100, "AcDbAttributeDefinition"),
                         g(280, 0),
                         g(3, "Enter value"),
                         g(2, "PART_NO"),
                         g(70, 3),
                         g(74, 2),
                         g(280, 1)};

    const Attrib def = dxf_read::attrib_head(head, true);
    EXPECT_EQ(def.tag, "PART_NO");
    EXPECT_TRUE(def.invisible);
    EXPECT_TRUE(def.constant);
    EXPECT_EQ(def.prompt, "Enter value");
    EXPECT_EQ(def.text, dxf_read::text_from(head));
    EXPECT_EQ(def.text.value, "default");
    EXPECT_EQ(def.text.valign, VAlign::middle);
    EXPECT_EQ(def.modes, (AttribModes{false, false, true}));
    EXPECT_TRUE(def.props.is_default());
    EXPECT_EQ(def.multiline, std::nullopt);

    // An attribute of a block reference has no prompt and is never constant.
    const Attrib att = dxf_read::attrib_head(head, false);
    EXPECT_TRUE(att.invisible);
    EXPECT_FALSE(att.constant);
    EXPECT_EQ(att.prompt, "");
    EXPECT_EQ(att.tag, "PART_NO");

    const Attrib bare = dxf_read::attrib_head({}, true);
    EXPECT_EQ(bare.tag, "");
    EXPECT_FALSE(bare.invisible || bare.constant);
    EXPECT_EQ(bare.text, default_text());
    EXPECT_EQ(dxf_read::attrib_head(Groups{g(70, 12)}, true).modes,
              (AttribModes{true, true, false}));
}

} // namespace
} // namespace zendral_io::entity_test
