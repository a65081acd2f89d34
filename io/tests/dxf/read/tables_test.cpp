/*
 * Checks how the records of a TABLES section turn into the layers, linetypes, text styles,
 * coordinate systems and views of a Drawing. Most tests build records with rec, chain them with
 * join, send them through read_tables and look only at the Drawing that comes back. The handle-map
 * tests call dxf_read::tables themselves, because the maps live in an Rx that the caller passes in
 * and that keeps its contents from one call to the next. The extended-data test works on a flat
 * tag list and needs neither a section nor a Drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>

#include "dxf/ext/read.hpp"
#include "../../io_test_util.hpp"
#include "zendral_io/dxf_read.hpp"

namespace zendral_io {
namespace {

using test::Groups;
using test::join;
using test::read_groups;
using test::section;
using zendral_color::Color;
using zendral_model::DashElement;
using zendral_model::Drawing;
using zendral_model::Layer;
using zendral_model::Lineweight;

// Wraps the records in a TABLES section of their own, so a test sees what the whole reader makes
// of them and not just the table step.
Drawing read_tables(const Groups& body) {
    return read_groups(section("TABLES", body));
}

// One record: its type and groups.
Groups rec(const std::string& type, const Groups& groups) {
    // Group 0 has to come first because it starts the record. The other groups keep the caller's
    // order, which matters for repeated codes and for extended data.
    Groups out{{0, type}};
    out.insert(out.end(), groups.begin(), groups.end());
    return out;
}

// Every value stays text whatever its code, so handles such as " 1a " reach the reader with their
// blanks and letter case intact.
std::vector<zendral_dxf::Tag> tags_of(const Groups& groups) {
    std::vector<zendral_dxf::Tag> out;
    for (const auto& [code, text] : groups) out.push_back({code, zendral_dxf::Value::Str{text}});
    return out;
}

// The other fields keep their defaults, so comparing with dash(x) also proves that no text, shape,
// style or offset was set.
DashElement dash(double length) {
    DashElement e;
    e.length = length;
    return e;
}

// The sign of group 62 switches the layer and its size gives the index: -5 is index 5 and off. An
// index of 0 becomes 1, a missing group gives 7, and -300 is held at 255 and still off. Group 420
// overrides the colour, 16711680 being 0xFF0000 or (255, 0, 0), while on or off still comes from
// 62.
TEST(DxfReadLayers, ColourAndOnFromGroup62And420) {
    struct Case {
        Groups groups;
        Color color;
        bool on;
    } cases[] = {
        {{{62, "-5"}}, Color::Index{5}, false},
        {{{62, "0"}}, Color::Index{1}, true},
        {{}, Color::Index{7}, true},
        {{{62, "-300"}}, Color::Index{255}, false},
        {{{62, "3"}, {420, "16711680"}}, Color::True{{255, 0, 0}}, true},
    };
    for (const auto& c : cases) {
        Groups g{{2, "L"}};
        g.insert(g.end(), c.groups.begin(), c.groups.end());
        const Drawing d = read_tables(rec("LAYER", g));
        const Layer* l = d.layer("L");
        // The pointer is used on the next lines, so a missing layer has to stop the test here.
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->color, c.color) << testing::PrintToString(c.groups);
        EXPECT_EQ(l->on, c.on) << testing::PrintToString(c.groups);
    }
}

// Values from 0 to 211 are widths in hundredths of a millimetre. 212 is just past the end and
// falls back to by-layer, while a missing group gives the default weight, so the two fallbacks
// differ.
TEST(DxfReadLayers, Lineweights) {
    struct Case {
        const char* value; // nullptr: no group 370
        Lineweight expect;
    } cases[] = {
        {"211", Lineweight::of_mm100(211)},
        {"0", Lineweight::of_mm100(0)},
        {"212", Lineweight::by_layer()},
        {"-1", Lineweight::by_layer()},
        {"-2", Lineweight::by_block()},
        {"-3", Lineweight::default_weight()},
        {nullptr, Lineweight::default_weight()},
        // Only the low 16 bits count: 65536 + 25.
        {"65561", Lineweight::of_mm100(25)},
    };
    for (const auto& c : cases) {
        Groups g{{2, "L"}};
        // The group is left out altogether for a null value, since a string cannot be built from a
        // null pointer.
        if (c.value) g.emplace_back(370, c.value);
        const Drawing d = read_tables(rec("LAYER", g));
        EXPECT_EQ(d.layer("L")->lineweight, c.expect) << (c.value ? c.value : "(none)");
    }
}

// Group 70 is a bit set: 7 is 1 + 2 + 4, which gives frozen, frozen in new viewports and locked.
// Group 290 turns plotting off only when it is 0.
TEST(DxfReadLayers, FlagsLinetypePlotAndDefaults) {
    const Drawing d = read_tables(join({
        rec("LAYER", {{2, "A"}, {70, "7"}, {6, "DASHED"}, {290, "0"}}),
        rec("LAYER", {{2, "B"}, {290, "1"}}),
    }));
    const Layer* a = d.layer("A");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->frozen);
    EXPECT_TRUE(a->vpFreezeNew);
    EXPECT_TRUE(a->locked);
    EXPECT_EQ(a->linetype, "DASHED");
    EXPECT_FALSE(a->plot);
    // Comparing whole layers shows that a record with nothing but a name and 290 = 1 differs in no
    // field from a freshly made layer.
    Layer b = Layer::make("B");
    EXPECT_EQ(*d.layer("B"), b);
}

// The low byte is an alpha value and the result is the missing share in percent: 0x7F is 127, and
// (255 - 127) / 255 is about 50. Alpha 0 would give 100 but stops at 90. In the last case the top
// byte is 1 and not 2, so the value is ignored although its low byte is again 0x7F.
TEST(DxfReadLayers, TransparencyFromExtendedData) {
    struct Case {
        const char* value;
        int expect;
    } cases[] = {
        {"33554559", 50}, // 0x0200007F
        {"33554432", 90}, // alpha 0, capped
        {"33554687", 0},  // alpha 255
        {"16777343", 0},  // bits 24 to 31 hold 1
    };
    for (const auto& c : cases) {
        // Group 1001 must come before 1071, since it opens the data of the application that the
        // value belongs to.
        const Drawing d =
            read_tables(rec("LAYER", {{2, "L"}, {1001, "AcCmTransparency"}, {1071, c.value}}));
        EXPECT_EQ(d.layer("L")->transparency, c.expect) << c.value;
    }
}

// A layer names its plot style by handle. The name is found through the root dictionary:
// ACAD_PLOTSTYLENAME leads to dictionary E, whose entry "Heavy" has handle F. The layer's " f "
// matches once blanks and case are put aside. The dictionaries follow the layers in the input, so
// the lookup must not depend on their having been read already.
TEST(DxfReadLayers, DescriptionAndPlotStyle) {
    const Drawing d = read_groups(join({
        section("TABLES", join({
                              rec("LAYER", {{2, "A"},
                                            {390, " f "},
                                            {1001, "AcAecLayerStandard"},
                                            {1000, ""},
                                            {1000, "Outer walls"}}),
                              rec("LAYER", {{2, "B"}, {390, "99"}}),
                          })),
        section("OBJECTS", {{0, "DICTIONARY"},
                            {5, "C"},
                            {3, "ACAD_PLOTSTYLENAME"},
                            {350, "E"},
                            {0, "ACDBDICTIONARYWDFLT"},
                            {5, "E"},
                            {3, "Heavy"},
                            {350, "F"}}),
    }));
    // The description is the second string after the application name. The first one is empty here
    // and must not be taken for it.
    EXPECT_EQ(d.layer("A")->description, "Outer walls");
    EXPECT_EQ(d.layer("A")->plotStyle, "Heavy");
    // Handle 99 is in no dictionary, so the style falls back to "Normal".
    EXPECT_EQ(d.layer("B")->plotStyle, "Normal");
}

// Layer names are compared without case and the last record wins, its spelling included, so "x"
// takes the place of "X". Records with a missing or empty name add nothing, which leaves three
// layers from six records.
TEST(DxfReadLayers, SameNameReplacesWhole) {
    const Drawing d = read_tables(join({
        rec("LAYER", {{2, "defpoints"}, {62, "3"}}),
        rec("LAYER", {{2, "0"}, {62, "2"}}),
        rec("LAYER", {{2, "X"}, {62, "4"}}),
        rec("LAYER", {{2, "x"}, {62, "5"}}),
        rec("LAYER", {{62, "6"}}),
        rec("LAYER", {{2, ""}}),
    }));
    ASSERT_EQ(d.layers.size(), 3u);
    // Layer "0" heads the list although its record came second.
    EXPECT_EQ(d.layers[0].name, "0");
    EXPECT_EQ(d.layers[0].color, Color::Index{2});
    EXPECT_EQ(d.layers[1].name, "defpoints");
    EXPECT_EQ(d.layers[1].color, Color::Index{3});
    EXPECT_EQ(d.layers[2].name, "x");
    EXPECT_EQ(d.layers[2].color, Color::Index{5});
}

// Linetypes follow the opposite rule to layers: the first definition of a name stays, and "Dashed"
// changes neither the spelling nor the description of "DASHED".
TEST(DxfReadLinetypes, FirstDefinitionWinsAndBuiltInsStay) {
    const Drawing d = read_tables(join({
        rec("LTYPE", {{2, "DASHED"}, {3, "first"}, {49, "0.5"}, {49, "-0.25"}}),
        rec("LTYPE", {{2, "Dashed"}, {3, "second"}}),
        rec("LTYPE", {{2, "Continuous"}, {3, "mine"}, {49, "1"}}),
        rec("LTYPE", {{3, "nameless"}}),
    }));
    // Only DASHED is new. The other three were there before the records were read, and the
    // nameless record adds none.
    ASSERT_EQ(d.linetypes.size(), 4u);
    const auto* dashed = d.linetype("dashed");
    ASSERT_NE(dashed, nullptr);
    EXPECT_EQ(dashed->name, "DASHED");
    EXPECT_EQ(dashed->description, "first");
    ASSERT_EQ(dashed->elements.size(), 2u);
    EXPECT_EQ(dashed->elements[1], dash(-0.25));
    // The file gives Continuous a dash of length 1, but the built-in definition has no elements
    // and must stay that way.
    EXPECT_TRUE(d.linetype("Continuous")->elements.empty());
}

// Group 74 says what decorates a dash: 2 is text, 4 is a shape, and an added 1 makes the rotation
// absolute. The groups that follow a 49 belong to the dash which that 49 started.
TEST(DxfReadLinetypes, EmbeddedTextAndShapes) {
    // Linetypes refer to styles by handle. Style 12 has no name, so elements that use it carry its
    // font file instead.
    const Groups styles = join({
        rec("STYLE", {{5, "11"}, {2, "Standard"}, {3, "txt"}}),
        rec("STYLE", {{5, "12"}, {2, ""}, {3, "ltypeshp.shx"}}),
    });
    // Reads a linetype "T" with one dash of length 1 followed by the given groups. The element is
    // returned by value, as the Drawing it sits in ends with the call.
    auto element = [&](const Groups& after49) {
        Groups g{{2, "T"}, {49, "1"}};
        g.insert(g.end(), after49.begin(), after49.end());
        const Drawing d = read_tables(join({styles, rec("LTYPE", g)}));
        return d.linetype("T")->elements.at(0);
    };
    const DashElement text = element(
        {{74, "2"}, {9, "GAS"}, {340, "11"}, {44, "0.1"}, {45, "-0.05"}, {46, "0.2"}, {50, "0.5"}});
    EXPECT_EQ(text.text, "GAS");
    EXPECT_EQ(text.style, "Standard");
    EXPECT_EQ(text.offsetX, 0.1);
    EXPECT_EQ(text.offsetY, -0.05);
    EXPECT_EQ(text.scale, 0.2);
    // The rotation is taken as it stands, unlike the oblique angle of a text style, which is
    // converted from degrees.
    EXPECT_EQ(text.rotation, 0.5);
    EXPECT_FALSE(text.absoluteRotation);
    // Without 74 nothing decorates the element.
    EXPECT_EQ(element({{9, "GAS"}, {340, "11"}, {44, "0.1"}}), dash(1.0));
    // 5 is 4 + 1, a shape with absolute rotation. The shape number 70000 is out of range and gives
    // 0; cutting it to 16 bits would have given 4464.
    const DashElement big = element({{74, "5"}, {75, "70000"}, {340, "12"}});
    EXPECT_EQ(big.shape, 0);
    EXPECT_TRUE(big.absoluteRotation);
    EXPECT_EQ(big.style, "ltypeshp.shx");
    EXPECT_EQ(element({{74, "4"}, {75, "131"}}).shape, 131);
    // An unknown style handle clears the style.
    EXPECT_EQ(element({{74, "2"}, {340, "11"}, {340, "77"}}).style, std::nullopt);
    // Extended data ends the elements.
    EXPECT_EQ(element({{74, "2"}, {1001, "X"}, {44, "3"}}).offsetX, 0.0);
}

// Group 71 holds two bits, and 6 is 2 + 4: backwards and upside down. Group 70 = 4 means vertical.
// The oblique angle comes in degrees and is stored in radians, so 15 becomes about 0.262.
TEST(DxfReadTextStyles, FieldsAndDefaults) {
    const Drawing d = read_tables(join({
        rec("STYLE", {{2, "Slanted"},
                      {3, "arial.ttf"},
                      {4, "big.shx"},
                      {40, "2.5"},
                      {50, "15"},
                      {71, "6"},
                      {70, "4"}}),
        rec("STYLE", {{2, "Plain"}}),
    }));
    const auto* s = d.text_style("Slanted");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->font, "arial.ttf");
    EXPECT_EQ(s->bigFont, "big.shx");
    EXPECT_EQ(s->height, 2.5);
    // No group 41 was given, and the factor defaults to 1 rather than 0.
    EXPECT_EQ(s->widthFactor, 1.0);
    EXPECT_DOUBLE_EQ(s->oblique, 15 * std::numbers::pi / 180);
    EXPECT_TRUE(s->backwards);
    EXPECT_TRUE(s->upsideDown);
    EXPECT_TRUE(s->vertical);
    EXPECT_FALSE(s->annotative);
    zendral_model::TextStyle plain;
    plain.name = "Plain";
    // Without a group 3 the font is read as empty. All other fields must equal those of a new
    // TextStyle.
    plain.font = "";
    EXPECT_EQ(*d.text_style("Plain"), plain);
}

// A FONT entry in the extended data replaces the font only if group 3 names txt, with or without
// .shx and in any case or padding. Thus romans.shx stays, and so does txt when the entry is blank.
// The string under ACAD is used, trimmed, when group 3 is empty.
TEST(DxfReadTextStyles, FontFromExtendedData) {
    // The lambda returns a copy of the string, which is needed because the Drawing is a temporary
    // that is gone when the call ends.
    auto font_of = [](const Groups& groups) {
        Groups g{{2, "S"}};
        g.insert(g.end(), groups.begin(), groups.end());
        return read_tables(rec("STYLE", g)).text_style("S")->font;
    };
    EXPECT_EQ(font_of({{3, "txt"}, {1001, "ZENDRAL"}, {1000, "FONT"}, {1000, "Zendral Stroke"}}),
              "Zendral Stroke");
    EXPECT_EQ(font_of({{3, " TXT.SHX "}, {1001, "ZENDRAL"}, {1000, "FONT"}, {1000, "Mono"}}),
              "Mono");
    EXPECT_EQ(font_of({{3, "romans.shx"}, {1001, "ZENDRAL"}, {1000, "FONT"}, {1000, "Mono"}}),
              "romans.shx");
    EXPECT_EQ(font_of({{3, "txt"}, {1001, "ZENDRAL"}, {1000, "FONT"}, {1000, " "}}), "txt");
    EXPECT_EQ(font_of({{3, ""}, {1001, "ACAD"}, {1000, "  Arial  "}, {1071, "0"}}), "Arial");
    // With neither a group 3 nor a usable string the font stays empty, and no default is put in.
    EXPECT_EQ(font_of({{1001, "ACAD"}, {1000, ""}}), "");
}

// The second 1070 inside the braces decides: 1, 1 is annotative and 1, 0 is not. Reading the first
// number would make both styles annotative.
TEST(DxfReadTextStyles, AnnotativeAndReplacement) {
    const Drawing d = read_tables(join({
        rec("STYLE", {{2, "standard"},
                      {3, "simplex.shx"},
                      {1001, "AcadAnnotative"},
                      {1000, "AnnotativeData"},
                      {1002, "{"},
                      {1070, "1"},
                      {1070, "1"},
                      {1002, "}"}}),
        rec("STYLE", {{2, "Off"},
                      {1001, "AcadAnnotative"},
                      {1000, "AnnotativeData"},
                      {1002, "{"},
                      {1070, "1"},
                      {1070, "0"},
                      {1002, "}"}}),
    }));
    // Two records leave two styles, so "standard" replaced the style already present under that
    // name and kept its place at the front.
    ASSERT_EQ(d.text_styles.size(), 2u);
    EXPECT_EQ(d.text_styles[0].name, "standard");
    EXPECT_EQ(d.text_styles[0].font, "simplex.shx");
    EXPECT_TRUE(d.text_styles[0].annotative);
    EXPECT_FALSE(d.text_styles[1].annotative);
}

using Names = std::map<std::string, std::string>;

// Every name of the table, by handle text.
Names entries(const NamesByHandle& names) {
    Names out;
    // The result is a sorted map, so the order in which the names are visited does not affect a
    // comparison.
    names.each(
        [&](std::optional<std::uint64_t> number, std::string_view text, const std::string& name) {
            // A handle that comes with a number is written in hex, and one without keeps its text,
            // which is how "02A" stays apart from "2A". The first entry for a key stays, so a
            // handle visited twice would not show up here.
            out.emplace(number ? zendral_model::Handle{*number}.hex() : std::string(text), name);
        });
    return out;
}

// Handles are trimmed and put in upper case before they become keys. That makes " 1a " and "1A"
// one handle, and the later layer takes it over.
TEST(DxfReadSymbolTables, HandleMaps) {
    const std::vector<zendral_dxf::Tag> body = tags_of(join({
        rec("LAYER", {{5, " 1a "}, {2, "Walls"}}),
        rec("LTYPE", {{5, "14"}, {2, "DASHED"}}),
        rec("STYLE", {{5, "11"}, {2, ""}, {3, "shapes.shx"}}),
        rec("BLOCK_RECORD", {{5, "1f"}, {2, "Door"}, {70, "4"}, {280, "0"}}),
        rec("BLOCK_RECORD", {{5, "20"}, {2, "*Model_Space"}, {70, "300"}}),
        rec("BLOCK_RECORD", {{2, "NoHandle"}}),
        rec("LAYER", {{5, "1A"}, {2, "Later"}}),
    }));
    // The tables step is called directly, as the maps it fills are in rx and cannot be seen from
    // the Drawing.
    Drawing d = Drawing::bare();
    dxf_read::Rx rx;
    dxf_read::tables(body, d, rx);
    using Map = std::unordered_map<std::string, std::string>;
    EXPECT_EQ(rx.layer_names, (Map{{"1A", "Later"}}));
    EXPECT_EQ(rx.linetype_names, (Map{{"14", "DASHED"}}));
    // A style with an empty name still gets a map entry, though it adds no text style to the
    // drawing.
    EXPECT_EQ(rx.text_style_names, (Map{{"11", ""}}));
    EXPECT_EQ(entries(rx.block_names), (Names{{"1F", "Door"}, {"20", "*Model_Space"}}));
    using Props = std::unordered_map<std::string, dxf_read::BlockProps>;
    // The keys are block names in upper case. The value 300 in group 70 is out of range and reads
    // as 0. Group 280 = 0 gives false, and a missing 280 gives true. The record without a handle
    // appears in neither map.
    EXPECT_EQ(rx.block_props, (Props{{"DOOR", {4, false}}, {"*MODEL_SPACE", {0, true}}}));
    // Block records add nothing to the tables.
    EXPECT_EQ(d.text_styles.size(), 1u);
}

TEST(DxfReadSymbolTables, BlockNamesTakeTheLastRecordOfAHandle) {
    // A handle written with a leading zero is another text, kept apart; a
    // second TABLES section adds to the names, a lower handle among them.
    Drawing d = Drawing::bare();
    dxf_read::Rx rx;
    dxf_read::tables(tags_of(join({
                         rec("BLOCK_RECORD", {{5, "2A"}, {2, "First"}}),
                         rec("BLOCK_RECORD", {{5, "2B"}, {2, "B"}}),
                         rec("BLOCK_RECORD", {{5, "2A"}, {2, "Second"}}),
                         rec("BLOCK_RECORD", {{5, "02A"}, {2, "Padded"}}),
                     })),
                     d, rx);
    // The same rx is passed again, so these names join those of the first call instead of starting
    // afresh.
    dxf_read::tables(tags_of(join({
                         rec("BLOCK_RECORD", {{5, "2B"}, {2, "B again"}}),
                         rec("BLOCK_RECORD", {{5, "10"}, {2, "Low"}}),
                     })),
                     d, rx);
    // The later record wins within one section, as "Second" does over "First", and also across
    // sections, as "B again" does over "B".
    EXPECT_EQ(entries(rx.block_names),
              (Names{{"02A", "Padded"}, {"10", "Low"}, {"2A", "Second"}, {"2B", "B again"}}));
    ASSERT_NE(rx.block_names.find("2A"), nullptr);
    EXPECT_EQ(*rx.block_names.find("2A"), "Second");
    EXPECT_EQ(*rx.block_names.find("02A"), "Padded");
    EXPECT_EQ(rx.block_names.find("2C"), nullptr);
}

// A later entry of the same name, case aside, replaces the earlier one completely. The origin is
// (7, 0, 0) with no 2 or 3 left over, and the first axis is zero although "Tilted" had given (0,
// 1, 0). The nameless record is skipped.
TEST(DxfReadSymbolTables, UcsEntries) {
    const Drawing d = read_tables(join({
        rec("UCS", {{2, "Tilted"}, {10, "1"}, {20, "2"}, {30, "3"}, {11, "0"}, {21, "1"}}),
        rec("UCS", {{10, "5"}}),
        rec("UCS", {{2, "tilted"}, {10, "7"}, {12, "1"}}),
    }));
    ASSERT_EQ(d.ucs.size(), 1u);
    const zendral_model::Ucs want{"tilted", {7, 0, 0}, {0, 0, 0}, {1, 0, 0}};
    EXPECT_EQ(d.ucs[0], want);
}

// Six records leave three views: "Flat" is dropped for its height of 0, and "front" replaces
// "Front" in the same position.
TEST(DxfReadSymbolTables, NamedViews) {
    const Drawing d = read_tables(join({
        rec("VIEW",
            {{2, "Front"}, {40, "10"}, {41, "20"}, {10, "1"}, {20, "2"}, {30, "9"}, {50, "-90"}}),
        rec("VIEW", {{2, "Flat"}, {40, "0"}, {41, "20"}}),
        rec("VIEW", {{2, "Sheet"},
                     {40, "5"},
                     {41, "5"},
                     {70, "1"},
                     {1001, "ZENDRAL"},
                     {1000, "LAYOUT"},
                     {1000, "Layout1"},
                     {1000, "LAYERSTATE"},
                     {1000, "Plan"}}),
        rec("VIEW", {{2, "Bare"}, {40, "5"}, {41, "5"}, {70, "1"}, {50, "720"}}),
        rec("VIEW", {{2, "front"}, {40, "1"}, {41, "1"}}),
    }));
    ASSERT_EQ(d.views.size(), 3u);
    // Neither the centre nor the twist of the first "Front" may survive in its replacement.
    const zendral_model::NamedView front{"front", std::nullopt, std::nullopt, {0, 0}, 1, 1, 0};
    EXPECT_EQ(d.views[0], front);
    EXPECT_EQ(d.views[1].layout, "Layout1");
    EXPECT_EQ(d.views[1].layerState, "Plan");
    // With 70 = 1 and no layout named, the layout is an empty string. A view without that flag has
    // no layout value at all, so the two cases can be told apart.
    EXPECT_EQ(d.views[2].layout, "");
    // 720 degrees is two full turns and comes down to 0.
    EXPECT_EQ(d.views[2].twist, 0.0);

    // The twist is brought into one positive turn: -90 degrees becomes 270, or 3 pi / 2. This
    // takes a read of its own, because the rotated view above was replaced.
    const Drawing twisted = read_tables(rec("VIEW", {{2, "T"}, {40, "1"}, {41, "1"}, {50, "-90"}}));
    EXPECT_DOUBLE_EQ(twisted.views.at(0).twist, 3 * std::numbers::pi / 2);
    EXPECT_EQ(twisted.views.at(0).layout, std::nullopt);
}

// Record types are matched with their case, so "layer" is not a LAYER. Types that are not handled
// are skipped without being listed as dropped.
TEST(DxfReadSymbolTables, OtherRecordsArePassedOver) {
    const Drawing d = read_tables(join({
        rec("TABLE", {{2, "LAYER"}}),
        rec("APPID", {{2, "ZENDRAL"}}),
        rec("layer", {{2, "lower"}}),
        rec("ENDTAB", {}),
    }));
    EXPECT_EQ(d.layer("lower"), nullptr);
    EXPECT_TRUE(d.dropped_records.empty());
}

// The application name is matched without blanks or case, and its data runs up to the next 1001.
// That gives seven tags: A, the four braces, B and C.
TEST(DxfExt, ExtendedDataOfAnApplication) {
    const auto tags = tags_of({{8, "0"},
                               {1001, "other"},
                               {1000, "x"},
                               {1001, " zendral "},
                               {1000, "A"},
                               {1002, "{"},
                               {1000, "B"},
                               {1002, "{"},
                               {1002, "}"},
                               {1002, "}"},
                               {1000, "C"},
                               {1001, "Z2"},
                               {1000, "D"}});
    const auto ours = dxf_ext::xdata(tags, "ZENDRAL");
    ASSERT_EQ(ours.size(), 7u);
    EXPECT_EQ(ours.front().str(), "A");
    EXPECT_EQ(ours.back().str(), "C");
    EXPECT_TRUE(dxf_ext::xdata(tags, "none").empty());
    // The list is what stands between the outer braces. The inner pair is counted and kept, so the
    // result is B and two braces, and the first closing brace does not end it.
    const auto list = dxf_ext::xdata_list(ours, "a");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].str(), "B");
    // A list name not followed by a brace gives nothing.
    EXPECT_TRUE(dxf_ext::xdata_list(ours, "C").empty());
    // An unclosed list runs to the end.
    EXPECT_EQ(dxf_ext::xdata_list(tags_of({{1000, "L"}, {1002, "{"}, {1000, "x"}}), "L").size(),
              1u);
}

} // namespace
} // namespace zendral_io
