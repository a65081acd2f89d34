// The records of text, attribute definitions and block references with their
// attributes, checked as the exact group lists the entity writer appends, and
// read back through the reader.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "dxf/kept/attrib_handles.hpp"
#include "dxf/read/walker.hpp"
#include "dxf_test_util.hpp"
#include "../write_test_util.hpp"
#include "zendral_dxf/tokenizer.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_io/dxf_write_entity.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_io {
namespace {
// Named as well: the test sources may be compiled together.
namespace write_text_test {

using dxf_write::Ctx;
using dxf_write::W;
using test::cat;
using test::expect_groups;
using test::head;
using test::make;
using test::P;
using test::read_back;
using test::release;
using test::sample_text;
using test::written;
using zendral_color::Color;
using zendral_model::Attrib;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::EntityKindVariant;
using zendral_model::Handle;
using zendral_model::Insert;
using zendral_model::Lineweight;
using zendral_model::MText;
using zendral_model::Text;
using zendral_dxf::Tag;
using zendral_dxf::Value;
using zendral_dxf::Version;
using zendral_geom::kPi;
using zendral_geom::Vec3;
using Tags = std::vector<Tag>;

using zendral_dxf::test::I;
using zendral_dxf::test::R;
using zendral_dxf::test::S;

// ---- TEXT -----------------------------------------------------------------

TEST(DxfWriteTextRecords, TextRecords) {
    // Every optional group gets a value that differs from its default: the thickness comes out as
    // 39, the quarter turn of pi/2 radians as 50 with 90.0 degrees, centre as 72 with 1 and top as
    // 73 with 3.
    Common thick;
    thick.thickness = 1.5;
    Text aligned = sample_text();
    aligned.halign = zendral_model::HAlign::center;
    aligned.valign = zendral_model::VAlign::top;
    aligned.alignPt = Vec3{4.0, 5.0, 0.0};
    aligned.rotation = kPi / 2;

    struct Case {
        const char* name;
        Entity e;
        Tags expected;
    };
    // The plain case shows what is left out at the defaults: no 39, 50, 72, 73 or second point 11.
    // The second case fixes where they go when present: 39 before the insertion point, 50 between
    // the value and the style, and 73 alone after the second "AcDbText" marker, because the
    // vertical alignment belongs to that section.
    const std::vector<Case> cases = {
        {"plain", make(sample_text()),
         cat(head("TEXT", "AcDbText"),
             cat(P(10, 1, 2, 3),
                 {R(40, 2.5), S(1, "Hello"), S(7, "Standard"), S(100, "AcDbText")}))},
        {"with thickness, aligned and turned", make(aligned, thick),
         cat(head("TEXT", "AcDbText"),
             cat({R(39, 1.5)},
                 cat(P(10, 1, 2, 3),
                     cat({R(40, 2.5), S(1, "Hello"), R(50, 90.0), S(7, "Standard"), I(72, 1)},
                         cat(P(11, 4, 5, 0), {S(100, "AcDbText"), I(73, 3)})))))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_groups(written(c.e), c.expected);
    }
}

// ---- MTEXT ----------------------------------------------------------------

MText sample_mtext() {
    // No rotation, exact spacing or columns are set, so those groups stay out until a test asks
    // for them. The doubled backslash is C++ escaping: the contents hold the two characters \P,
    // the paragraph break of MTEXT, which the writer passes on unchanged.
    MText m;
    m.insert = Vec3{1.0, 2.0, 0.0};
    m.height = 0.5;
    m.width = 10.0;
    m.attach = 5;
    m.style = "Notes";
    m.contents = "Line one\\PLine two";
    m.lineSpacing = 1.0;
    return m;
}

// The groups are compared in order, and order carries meaning here: 50 is the rotation when it
// stands after the style, but a column height when it stands after 49.
TEST(DxfWriteTextRecords, MTextRecord) {
    expect_groups(written(make(sample_mtext())),
                  cat(head("MTEXT", "AcDbMText"),
                      cat(P(10, 1, 2, 0),
                          {R(40, 0.5), R(41, 10.0), I(71, 5), I(72, 1), S(1, "Line one\\PLine two"),
                           S(7, "Notes"), I(73, 1), R(44, 1.0)})));

    // Turned, exactly spaced, in two static columns; a thickness is never
    // written.
    MText m = sample_mtext();
    // pi/6 radians is written as 30.0 degrees between the style and 73. The unturned record above
    // has no 50 at all.
    m.rotation = kPi / 6;
    m.lineSpacingExact = true;
    m.lineSpacing = 1.5;
    // Two columns give 76 with 2, the gutter as 49 and the height 4.0 repeated once for each
    // column, hence the two closing 50 groups. No column width is set here: 48 comes out as 10.0,
    // the same as the text's own width in 41.
    zendral_model::MTextColumns cols;
    cols.count = 2;
    cols.gutter = 0.5;
    cols.height = 4.0;
    m.columns = cols;
    Common c;
    c.thickness = 2.0;
    expect_groups(written(make(m, c)),
                  cat(head("MTEXT", "AcDbMText"),
                      cat(P(10, 1, 2, 0),
                          {R(40, 0.5), R(41, 10.0), I(71, 5), I(72, 1), S(1, "Line one\\PLine two"),
                           S(7, "Notes"), R(50, 30.0), I(73, 2), R(44, 1.5), I(75, 1), I(76, 2),
                           I(78, 0), I(79, 0), R(48, 10.0), R(49, 0.5), R(50, 4.0), R(50, 4.0)})));
}

// Contents are split so that full pieces go out as group 3 and the last piece as group 1. A reader
// joins them in that order, so the final piece has to be a 1 even when it is exactly full or
// empty.
TEST(DxfWriteTextRecords, MTextContentsInPiecesOf250Characters) {
    const std::string a249(249, 'a');
    const std::string a250(250, 'a');
    std::string e251; // 251 two-byte characters
    // Each pass adds one character in two UTF-8 bytes, 502 bytes in all. The first piece must
    // therefore end at byte 500, after 250 whole characters; counting bytes would cut after 125 of
    // them.
    for (int k = 0; k < 251; ++k) e251 += "\xC3\xA9";
    struct Case {
        const char* name;
        std::string contents;
        Tags pieces;
    };
    // The lengths sit on both sides of the limit: 250 fits in one piece, 251 needs a second, and
    // 500 gives one 3 and a full 1 rather than two 3s and an empty 1. Encoding comes before
    // cutting, so 249 letters and a line feed count as 251 characters and split inside "^J", while
    // a dropped control character leaves 250 and no split. A literal caret gains a space after it,
    // which keeps "y^z" from reading back as an escape.
    const std::vector<Case> cases = {
        {"empty", "", {S(1, "")}},
        {"250 characters", a250, {S(1, a250)}},
        {"251 characters", a250 + "b", {S(3, a250), S(1, "b")}},
        {"500 characters", a250 + a250, {S(3, a250), S(1, a250)}},
        {"501 characters", a250 + a250 + "c", {S(3, a250), S(3, a250), S(1, "c")}},
        {"characters, not bytes", e251, {S(3, e251.substr(0, 500)), S(1, "\xC3\xA9")}},
        // The line feed becomes "^J": the pieces are cut from the encoded text.
        {"line feed encoded first", a249 + "\n", {S(3, a249 + "^"), S(1, "J")}},
        {"tab and caret", "x\ty^z", {S(1, "x^Iy^ z")}},
        {"other control characters dropped", a250 + "\x01", {S(1, a250)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sample for each case, with only the contents replaced, so that a difference
        // outside the pieces points at the writer and not at the case.
        MText m = sample_mtext();
        m.contents = c.contents;
        const Tags g = written(make(m));
        // The contents sit between 72 and 7.
        const Tags expected =
            cat(cat(head("MTEXT", "AcDbMText"),
                    cat(P(10, 1, 2, 0), {R(40, 0.5), R(41, 10.0), I(71, 5), I(72, 1)})),
                cat(c.pieces, {S(7, "Notes"), I(73, 1), R(44, 1.0)}));
        expect_groups(g, expected);
    }
}

// ---- ATTDEF ---------------------------------------------------------------

Attrib sample_definition() {
    // The constant flag appears as 70 with 2. The locked position appears as 280 with 1, and only
    // in the releases that have that group.
    Attrib a;
    a.tag = "NUMBER";
    a.text = sample_text();
    a.prompt = "Number?";
    a.modes.lockPosition = true;
    a.constant = true;
    return a;
}

// An attribute (or definition) with an embedded multiline text.
Attrib with_multiline(Attrib a) {
    // The argument is taken by value and the changed copy returned, so the caller's attribute
    // stays single-line. The point, height and style differ from those of the sample text on
    // purpose: a 10 of 7, 8, 0 can only come from the embedded text, and a 10 of 1, 2, 3 only from
    // the record. Contents and readAs both repeat the attribute's value, so the two forms of the
    // text agree.
    zendral_model::MultilineAttrib m;
    m.mtext.insert = Vec3{7.0, 8.0, 0.0};
    m.mtext.height = 1.5;
    m.mtext.width = 30.0;
    m.mtext.attach = 1;
    m.mtext.style = "Notes";
    m.mtext.contents = a.text.value;
    m.readAs = a.text.value;
    a.multiline = m;
    return a;
}

// The groups of the multiline text of `with_multiline` after its marker.
Tags sample_embedded_groups(const char* contents) {
    // The list resembles an MTEXT record but is not the same: it has 46 after the width and 72
    // with 5, where the entity has 72 with 1. Both the embedded form and the XRECORD form end with
    // it, which is why it is built once.
    return cat(P(10, 7, 8, 0), {R(40, 1.5), R(41, 30.0), R(46, 0.0), I(71, 1), I(72, 5),
                                S(1, contents), S(7, "Notes"), I(73, 1), R(44, 1.0)});
}

// The records of a multiline attribute's text in the form of releases before
// 2007: its extension dictionary, owned by the attribute's record, and the
// XRECORD that dictionary names.
Tags form_records(const char* owner, const char* dictionary, const char* xrecord, bool definition,
                  const char* tag, const char* contents) {
    // The handles have to close a loop: the attribute's record names the dictionary in its 360,
    // the dictionary points back with 330 and names the XRECORD under ACAD_MLATT, and the XRECORD
    // names the dictionary as both reactor and owner. With owner 2A, dictionary 40 and XRECORD 41,
    // each value must match in every place. The first 70 tells the kinds apart: 4 for a
    // definition, 2 for an attribute.
    return cat({S(0, "DICTIONARY"),
                S(5, dictionary),
                S(330, owner),
                S(100, "AcDbDictionary"),
                I(280, 1),
                I(281, 1),
                S(3, "ACAD_MLATT"),
                S(360, xrecord),
                S(0, "XRECORD"),
                S(5, xrecord),
                S(102, "{ACAD_REACTORS"),
                S(330, dictionary),
                S(102, "}"),
                S(330, dictionary),
                S(100, "AcDbXrecord"),
                I(280, 1),
                I(70, definition ? 4 : 2),
                I(70, 0),
                I(70, 0),
                R(40, 1.0),
                S(2, tag),
                S(1, "Embedded Object")},
               sample_embedded_groups(contents));
}

TEST(DxfWriteTextRecords, AttributeDefinitionByRelease) {
    // The record's own single-line text is the same in each release, with or without the embedded
    // text, so a program that ignores the multiline part still finds a value.
    const Tags text = cat(P(10, 1, 2, 3), {R(40, 2.5), S(1, "Hello"), S(7, "Standard")});
    // The embedded text of a definition, written from 2007 on.
    const Tags embedded =
        cat({I(71, 4), I(72, 0)},
            cat(P(11, 1, 2, 3), cat({S(101, "Embedded Object")}, sample_embedded_groups("Hello"))));
    // Before 2007 the definition's extension dictionary holds it.
    const Tags with_form = {S(0, "ATTDEF"),       S(5, "2A"),  S(102, "{ACAD_XDICTIONARY"),
                            S(360, "40"),         S(102, "}"), S(330, "1F"),
                            S(100, "AcDbEntity"), S(8, "0"),   S(100, "AcDbText")};
    struct Case {
        Version version;
        Tags tail;
    };
    // Two different groups 280 are at play. The one after 70 is the locked position and is
    // expected from 2007 on; the one right after the marker is expected from 2010 on with 0. Only
    // their places tell them apart, so moving either would change what a reader takes it for.
    const std::vector<Case> cases = {
        {Version::R2000,
         {S(100, "AcDbAttributeDefinition"), S(3, "Number?"), S(2, "NUMBER"), I(70, 2)}},
        {Version::R2004,
         {S(100, "AcDbAttributeDefinition"), S(3, "Number?"), S(2, "NUMBER"), I(70, 2)}},
        {Version::R2007, cat({S(100, "AcDbAttributeDefinition"), S(3, "Number?"), S(2, "NUMBER"),
                              I(70, 2), I(280, 1)},
                             embedded)},
        {Version::R2010, cat({S(100, "AcDbAttributeDefinition"), I(280, 0), S(3, "Number?"),
                              S(2, "NUMBER"), I(70, 2), I(280, 1)},
                             embedded)},
        {Version::R2018, cat({S(100, "AcDbAttributeDefinition"), I(280, 0), S(3, "Number?"),
                              S(2, "NUMBER"), I(70, 2), I(280, 1)},
                             embedded)},
    };
    Common c;
    c.thickness = 3.0; // never written for a definition
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(zendral_dxf::to_string(k.version)));
        W w;
        // The counter gives the handles of the older form: the dictionary takes 40 and the XRECORD
        // 41, the values expected below. The definition itself keeps its own handle, 2A.
        w.next = 0x40;
        const bool form = k.version < Version::R2007;
        // The dictionary and the XRECORD are not part of the entity's own groups: the writer
        // collects them apart in attrib_forms, and only the reference to the dictionary goes into
        // the record. Both lists are checked, so text written in the wrong place shows up in one
        // of them.
        expect_groups(written(make(with_multiline(sample_definition()), c), w, release(k.version)),
                      cat(form ? with_form : head("ATTDEF", "AcDbText"), cat(text, k.tail)));
        // One form of the multiline text, never both.
        expect_groups(w.attrib_forms,
                      form ? form_records("2A", "40", "41", true, "NUMBER", "Hello") : Tags{});
    }

    // A single-line definition has no embedded text in any release.
    expect_groups(written(make(sample_definition()), release(Version::R2018)),
                  cat(head("ATTDEF", "AcDbText"),
                      cat(text, {S(100, "AcDbAttributeDefinition"), I(280, 0), S(3, "Number?"),
                                 S(2, "NUMBER"), I(70, 2), I(280, 1)})));
}

// ---- INSERT ---------------------------------------------------------------

Insert sample_insert() {
    // The three scales differ, so that swapping 41, 42 and 43 would show. Rows, columns and
    // spacings are left at their defaults, which write none of the array groups.
    Insert r;
    r.block = "Door";
    r.insert = Vec3{10.0, 20.0, 0.0};
    r.scale = Vec3{2.0, 3.0, 1.0};
    return r;
}

// Covers references without attributes. The rotation is written even when it is zero, unlike that
// of a text, whereas the array groups are written all together or not at all.
TEST(DxfWriteTextRecords, BlockReferenceHead) {
    Insert turned = sample_insert();
    turned.rotation = kPi;
    Insert rows = sample_insert();
    rows.rows = 3;
    rows.colSpacing = 5.0;
    rows.rowSpacing = 7.0;
    Insert cols = sample_insert();
    cols.cols = 4;
    Insert single = sample_insert();
    single.colSpacing = 5.0;
    single.rowSpacing = 7.0;
    Common thick;
    thick.thickness = 2.0;

    // Thickness is set on the first case only to show that nothing comes of it: a 39 would stand
    // in front of these groups and break the comparison.
    const Tags place = cat(P(10, 10, 20, 0), {R(41, 2.0), R(42, 3.0), R(43, 1.0)});
    struct Case {
        const char* name;
        Entity e;
        Tags tail; // after 2 and the placement
    };
    // More than one row or more than one column is enough to bring out 70, 71, 44 and 45 together,
    // the other count then being 1 and an unset spacing 0.0. With one of each, spacings of 5.0 and
    // 7.0 are dropped, so they do not survive a write and a read.
    const std::vector<Case> cases = {
        {"rotation zero is written, no thickness", make(sample_insert(), thick), {R(50, 0.0)}},
        {"turned half a turn", make(turned), {R(50, 180.0)}},
        {"one column, three rows",
         make(rows),
         {R(50, 0.0), I(70, 1), I(71, 3), R(44, 5.0), R(45, 7.0)}},
        {"four columns, one row",
         make(cols),
         {R(50, 0.0), I(70, 4), I(71, 1), R(44, 0.0), R(45, 0.0)}},
        {"one by one keeps no spacing", make(single), {R(50, 0.0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        W w;
        w.next = 0x400;
        expect_groups(
            written(c.e, w, Drawing::bare()),
            cat(head("INSERT", "AcDbBlockReference"), cat({S(2, "Door")}, cat(place, c.tail))));
        // Without attributes: no 66, no ATTRIB, no SEQEND, no handle taken.
        EXPECT_EQ(w.next, 0x400u);
    }
}

// A drawing whose block "Door" holds the given entities.
Drawing with_block(const std::vector<Entity>& entities) {
    // The entities are pushed in the order given, and that order decides which of two definitions
    // with one tag is used. A reference finds its block through this name, "Door".
    Drawing d = Drawing::bare();
    auto block = std::make_shared<zendral_model::Block>(zendral_model::Block::make("Door"));
    for (const Entity& e : entities) block->entities.push(e);
    d.blocks["Door"] = block;
    return d;
}

// The properties go on the entity, not into the attribute's own props, because the writer takes a
// definition's layer, colour and the rest from there.
Entity definition(std::uint64_t handle, const std::string& tag, Common c) {
    Attrib a;
    a.tag = tag;
    a.text = sample_text();
    return Entity{Handle{handle}, std::move(c), EntityKind{a}};
}

// The props are left empty, meaning that nothing is set for the attribute itself and its
// properties must come from a definition, the reference's layer or the defaults.
Attrib attribute(const std::string& tag, const std::string& value) {
    Attrib a;
    a.tag = tag;
    a.text = sample_text();
    a.text.value = value;
    return a;
}

TEST(DxfWriteTextRecords, BlockReferenceWithAttributes) {
    Common def_props;
    def_props.color = Color::Index{3};
    // The tag is in capitals while the attribute's is "width": the two must match whatever the
    // case, and the record must still carry the attribute's own spelling.
    const Drawing drawing = with_block({definition(0x90, "WIDTH", def_props)});

    Insert r = sample_insert();
    r.block = "door"; // found whatever the letter case
    Attrib height = attribute("HEIGHT", "2100");
    height.props.layer = "Notes";
    height.modes.lockPosition = true;
    r.attribs = {attribute("width", "900"), height};
    Common ref;
    ref.layer = "Walls";
    ref.ltscale = 2.0;
    // Half transparent is expected as 440 with 0x200007F: the low byte is 0x7F, or 127, about half
    // of 255, under the flag in the top byte that marks an explicit value.
    ref.transparency = zendral_model::Transparency::of_percent(50);

    W paper;
    paper.next = 0x500;
    // The owner B0 and the paper space flag are passed directly; the flag is what brings out 67
    // with 1 on the reference.
    dxf_write::entity(paper, drawing, make(r, ref), "B0", true, release(Version::R2018));

    const Tags text_head = cat(P(10, 1, 2, 3), {R(40, 2.5)});
    // 66 with 1 announces that ATTRIB records follow, up to a SEQEND. The block name is written as
    // the reference spells it, "door", not as the drawing stores it.
    Tags expected = {
        S(0, "INSERT"), S(5, "2A"), S(330, "B0"),      S(100, "AcDbEntity"),         I(67, 1),
        S(8, "Walls"),  R(48, 2.0), I(440, 0x200007F), S(100, "AcDbBlockReference"), I(66, 1),
        S(2, "door")};
    expected = cat(expected, P(10, 10, 20, 0));
    expected = cat(expected, {R(41, 2.0), R(42, 3.0), R(43, 1.0), R(50, 0.0)});
    // The first attribute takes the definition's colour, and the reference's
    // layer for the definition's layer "0"; none of the reference's 67, 48
    // or 440.
    expected = cat(expected, {S(0, "ATTRIB"), S(5, "500"), S(330, "2A"), S(100, "AcDbEntity"),
                              S(8, "Walls"), I(62, 3), S(100, "AcDbText")});
    expected = cat(expected, text_head);
    // The last 280 is the locked position, 0 here and 1 for the second attribute. It comes from
    // the attribute itself; the definition supplies properties, not modes.
    expected = cat(expected, {S(1, "900"), S(7, "Standard"), S(100, "AcDbAttribute"), I(280, 0),
                              S(2, "width"), I(70, 0), I(280, 0)});
    // The second has no definition: its own layer over the defaults.
    expected = cat(expected, {S(0, "ATTRIB"), S(5, "501"), S(330, "2A"), S(100, "AcDbEntity"),
                              S(8, "Notes"), S(100, "AcDbText")});
    expected = cat(expected, text_head);
    expected = cat(expected, {S(1, "2100"), S(7, "Standard"), S(100, "AcDbAttribute"), I(280, 0),
                              S(2, "HEIGHT"), I(70, 0), I(280, 1)});
    // The SEQEND is owned by the reference, like the attributes, and lies on the reference's
    // layer, not on that of the last attribute, "Notes".
    expected = cat(
        expected, {S(0, "SEQEND"), S(5, "502"), S(330, "2A"), S(100, "AcDbEntity"), S(8, "Walls")});
    expect_groups(paper.tags, expected);
    // Three handles were taken in the order of writing: 500 and 501 for the attributes, 502 for
    // the SEQEND. The reference uses its own.
    EXPECT_EQ(paper.next, 0x503u);
}

// The groups of the first ATTRIB record from its layer up to its "AcDbText"
// marker (both included).
Tags attrib_props(const Tags& g) {
    // If there is no ATTRIB or no marker after it, the result is empty, and the comparison in the
    // caller fails instead of reading past the end.
    std::size_t at = 0;
    while (at < g.size() && !(g[at].code == 0 && g[at].str() == "ATTRIB")) ++at;
    // This counts on exactly four groups in front of the layer. An extension dictionary adds
    // groups after the handle, so records of a multiline attribute before 2007 cannot be cut this
    // way.
    at += 4; // 0, 5, 330, 100 "AcDbEntity"
    std::size_t end = at;
    while (end < g.size() && !(g[end].code == 100 && g[end].str() == "AcDbText")) ++end;
    if (end >= g.size()) return {};
    return Tags(g.begin() + static_cast<std::ptrdiff_t>(at),
                  g.begin() + static_cast<std::ptrdiff_t>(end) + 1);
}

// Each property is settled on its own: the attribute's value if it has one, else the definition's,
// else the default. Layer "0" is special only when it comes from the definition or the default,
// where the reference's layer replaces it.
TEST(DxfWriteTextRecords, AttributePropertiesOverTheirDefinition) {
    auto props = [](auto change) {
        Common c;
        change(c);
        return c;
    };
    // By-layer set on purpose is not the same as no colour set. Over a definition with colour 2,
    // an empty value would give 62 with 2; this one must give 62 with 256, or the definition's
    // colour would come back.
    zendral_model::AttribProps own_colour_bylayer;
    own_colour_bylayer.color = Color::ByLayer{};
    zendral_model::AttribProps own_layer_zero;
    own_layer_zero.layer = "0";
    zendral_model::AttribProps own_all;
    own_all.layer = "Tags";
    own_all.color = Color::Index{6};
    own_all.linetype = "Hidden";
    own_all.lineweight = Lineweight::of_mm100(50);

    struct Case {
        const char* name;
        std::vector<Entity> block; // none: the block is missing
        // An empty list alone could also mean an empty block, so the missing block is stated
        // separately.
        bool has_block;
        std::string tag;
        zendral_model::AttribProps own;
        Tags expected;
    };
    const Common plain;
    // A missing block and a missing tag must both end in the defaults, not in an error. Of two
    // definitions tagged "A", the one pushed first wins, giving 62 with 2 and not 4. Tags match in
    // either letter case here too, as the definition "a" shows. The last case guards the lookup
    // against taking the properties of an entity that is not a definition.
    const std::vector<Case> cases = {
        {"no block: defaults, layer 0 becomes the reference's",
         {},
         false,
         "A",
         {},
         {S(8, "Walls"), S(100, "AcDbText")}},
        {"no definition of that tag",
         {definition(0x90, "B", props([](Common& c) { c.color = Color::Index{1}; }))},
         true,
         "A",
         {},
         {S(8, "Walls"), S(100, "AcDbText")}},
        {"definition's linetype and lineweight",
         {definition(0x90, "a", props([](Common& c) {
                         c.linetype = "Dashed";
                         c.lineweight = Lineweight::of_mm100(35);
                     }))},
         true,
         "A",
         {},
         {S(8, "Walls"), S(6, "Dashed"), I(370, 35), S(100, "AcDbText")}},
        {"definition on its own layer keeps it",
         {definition(0x90, "A", props([](Common& c) { c.layer = "Dims"; }))},
         true,
         "A",
         {},
         {S(8, "Dims"), S(100, "AcDbText")}},
        {"first matching definition in draw order",
         {definition(0x90, "A", props([](Common& c) { c.color = Color::Index{2}; })),
          definition(0x91, "A", props([](Common& c) { c.color = Color::Index{4}; }))},
         true,
         "A",
         {},
         {S(8, "Walls"), I(62, 2), S(100, "AcDbText")}},
        {"own by-layer colour over a definition's colour is written out",
         {definition(0x90, "A", props([](Common& c) { c.color = Color::Index{2}; }))},
         true,
         "A",
         own_colour_bylayer,
         {S(8, "Walls"), I(62, 256), S(100, "AcDbText")}},
        {"own layer 0 is stored as it is: it only shows on the reference's layer",
         {definition(0x90, "A", props([](Common& c) { c.layer = "Dims"; }))},
         true,
         "A",
         own_layer_zero,
         {S(8, "0"), S(100, "AcDbText")}},
        {"all own properties",
         {definition(0x90, "A", props([](Common& c) { c.color = Color::Index{2}; }))},
         true,
         "A",
         own_all,
         {S(8, "Tags"), S(6, "Hidden"), I(62, 6), I(370, 50), S(100, "AcDbText")}},
        {"invisible definition",
         {definition(0x90, "A", props([](Common& c) { c.visible = false; }))},
         true,
         "A",
         {},
         {S(8, "Walls"), I(60, 1), S(100, "AcDbText")}},
        {"a text in the block is no definition",
         {Entity{Handle{0x90}, props([](Common& c) { c.color = Color::Index{1}; }),
                 EntityKind{sample_text()}}},
         true,
         "A",
         {},
         {S(8, "Walls"), S(100, "AcDbText")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawing d = c.has_block ? with_block(c.block) : Drawing::bare();
        Insert r = sample_insert();
        Attrib a = attribute(c.tag, "v");
        a.props = c.own;
        r.attribs = {a};
        // The layer is the one thing an attribute may take from its reference. Colour 5 is there
        // so that any leak appears as 62 with 5 in the expected groups.
        Common ref;
        ref.layer = "Walls";
        ref.color = Color::Index{5}; // never a parent of the attribute
        W w;
        expect_groups(attrib_props(written(make(r, ref), w, d)), c.expected);
    }
}

TEST(DxfWriteTextRecords, MultilineAttributesInTheFormOfTheirRelease) {
    Insert r = sample_insert();
    r.attribs = {with_multiline(attribute("NOTE", "Hello"))};
    // The groups in front of the marker differ from those of a definition: 71 is 2 instead of 4,
    // and 72 is 1 instead of 0. The point 11 repeats the place of the single-line text, not that
    // of the embedded one.
    const Tags embedded =
        cat({I(71, 2), I(72, 1)},
            cat(P(11, 1, 2, 3), cat({S(101, "Embedded Object")}, sample_embedded_groups("Hello"))));
    const Tags text =
        cat(P(10, 1, 2, 3), {R(40, 2.5), S(1, "Hello"), S(7, "Standard"), S(100, "AcDbAttribute")});
    const Tags attrib_head = cat({S(0, "ATTRIB"), S(5, "10"), S(330, "2A"), S(100, "AcDbEntity"),
                                  S(8, "0"), S(100, "AcDbText")},
                                 text);
    // Before 2007 the attribute's extension dictionary holds its multiline
    // text (handles 11 and 12), and the record itself has a line of text.
    const Tags form_head =
        cat({S(0, "ATTRIB"), S(5, "10"), S(102, "{ACAD_XDICTIONARY"), S(360, "11"), S(102, "}"),
             S(330, "2A"), S(100, "AcDbEntity"), S(8, "0"), S(100, "AcDbText")},
            text);
    const auto seqend = [](const char* handle) {
        return Tags{S(0, "SEQEND"), S(5, handle), S(330, "2A"), S(100, "AcDbEntity"), S(8, "0")};
    };
    struct Case {
        Version version;
        Tags record; // from the ATTRIB record on
        Tags forms;
    };
    // The handles show the order in which they are taken. From 10 on, the older form uses 10 for
    // the attribute, 11 and 12 for the dictionary and its XRECORD, and 13 for the SEQEND; without
    // those two records the SEQEND gets 11. The groups 280 follow the same releases as in a
    // definition.
    const std::vector<Case> cases = {
        {Version::R2000, cat(form_head, cat({S(2, "NOTE"), I(70, 0)}, seqend("13"))),
         form_records("10", "11", "12", false, "NOTE", "Hello")},
        {Version::R2004, cat(form_head, cat({S(2, "NOTE"), I(70, 0)}, seqend("13"))),
         form_records("10", "11", "12", false, "NOTE", "Hello")},
        {Version::R2007,
         cat(attrib_head, cat(cat({S(2, "NOTE"), I(70, 0), I(280, 0)}, embedded), seqend("11"))),
         {}},
        {Version::R2013,
         cat(attrib_head,
             cat(cat({I(280, 0), S(2, "NOTE"), I(70, 0), I(280, 0)}, embedded), seqend("11"))),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(zendral_dxf::to_string(c.version)));
        W w;
        w.next = 0x10;
        const Tags g = written(make(r), w, Drawing::bare(), release(c.version));
        std::size_t at = 0;
        while (at < g.size() && g[at] != S(0, "ATTRIB")) ++at;
        expect_groups(Tags(g.begin() + static_cast<std::ptrdiff_t>(at), g.end()), c.record);
        expect_groups(w.attrib_forms, c.forms);
    }
}

// An attribute read from a file is written under its record's handle while
// it is still that reference's, so that what the file kept for the record
// finds it again; a copy of the reference, or a handle another record has,
// gives it a new one.
TEST(DxfWriteTextRecords, AttributesKeepTheHandleTheyWereReadWith) {
    // Builds an attribute as the reader would leave it: the handle of its record, the handle of
    // the reference it was read with, and the place, height and rotation, here equal to those of
    // the text.
    const auto read_from = [](std::uint64_t handle, std::uint64_t reference) {
        Attrib a = attribute("NOTE", "x");
        a.readFrom = zendral_model::AttribRecord{Handle{handle}, Handle{reference}, a.text.insert,
                                                 a.text.height, a.text.rotation};
        return a;
    };
    struct Case {
        const char* why;
        Attrib attrib;
        bool in_ctx; // the preparation listed it as keeping its handle
        const char* handle;
    };
    // The first two attributes are equal and differ only in whether the context lists them. The
    // writer must go by that list and not by readFrom, since a copy of a reference carries the
    // same readFrom as the original.
    const Case cases[] = {
        {"kept", read_from(0x79D, 0x2A), true, "79D"},
        {"not listed: a copy, or another record's handle", read_from(0x79D, 0x2A), false, "500"},
        {"never read", attribute("NOTE", "x"), false, "500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Insert r = sample_insert();
        r.attribs = {c.attrib};
        const Entity e = make(r);
        Ctx ctx = release(Version::R2018);
        // The list holds the address of the attribute, so it has to be taken from the entity that
        // is written. The address of c.attrib, or of the one in r, would name an equal but
        // different object.
        const auto* stored = e.kind.get<Insert>();
        if (c.in_ctx) ctx.kept_attribs.emplace(Handle{0x79D}, &stored->attribs.front());
        W w;
        w.next = 0x500;
        dxf_write::entity(w, Drawing::bare(), e, "1F", false, ctx);
        std::size_t at = 0;
        while (at < w.tags.size() && w.tags[at] != S(0, "ATTRIB")) ++at;
        // An assertion rather than an expectation, because the next line indexes the group after
        // the record's start.
        ASSERT_LT(at + 1, w.tags.size());
        EXPECT_EQ(w.tags[at + 1], S(5, c.handle));
    }

    // The preparation lists what keeps its handle: the attribute of the
    // reference it was read with, below the drawing's counter, whose handle
    // no entity has.
    Drawing d = Drawing::bare();
    // The counter bounds the handles that may be kept: 41 lies below 1000, while 2000 does not and
    // is refused, since the counter could hand it out later.
    d.next_handle = 0x1000;
    const auto reference = [&](std::uint64_t handle, std::vector<Attrib> attribs) {
        Insert r = sample_insert();
        r.attribs = std::move(attribs);
        Entity e = make(r);
        e.handle = Handle{handle};
        d.model.push(std::move(e));
    };
    // Of these two, only the attribute with 41 qualifies. The copy under 50 still names 40 as its
    // reference and is left out. Under 60, handle 70 belongs to the line pushed further down, so
    // only 61 stays. Under 80, the first of the two attributes with 81 keeps it and the other must
    // get a new handle.
    reference(0x40, {read_from(0x41, 0x40), read_from(0x2000, 0x40)});
    reference(0x50, {read_from(0x41, 0x40)}); // a copy of the first
    reference(0x60, {read_from(0x70, 0x60), read_from(0x61, 0x60)});
    reference(0x80, {read_from(0x81, 0x80), read_from(0x81, 0x80)}); // a file gave one handle twice
    // The line is added after the reference that claims its handle, so the clash is found only if
    // all entities are considered and not just those before the reference.
    Entity line = make(zendral_model::Line{});
    line.handle = Handle{0x70};
    d.model.push(std::move(line));
    const auto kept = dxf_attribs::kept_handles(d);
    const auto attribs = [&](std::uint64_t h) {
        return &(*d.model.get(Handle{h}))->kind.get<Insert>()->attribs;
    };
    // A null pointer stands for a handle that is not listed, so a missing entry fails the
    // comparison below instead of being dereferenced.
    const auto at = [&](std::uint64_t h) -> const Attrib* {
        const auto it = kept.find(Handle{h});
        return it == kept.end() ? nullptr : it->second;
    };
    // With the size fixed at three, the checks below also prove that nothing else was listed.
    // Comparing addresses shows which attribute holds the handle, which equal values could not for
    // 41 and 81.
    EXPECT_EQ(kept.size(), 3u);
    EXPECT_EQ(at(0x41), &attribs(0x40)->at(0));
    EXPECT_EQ(at(0x61), &attribs(0x60)->at(1));
    EXPECT_EQ(at(0x81), &attribs(0x80)->at(0));
}

// ---- reading back ---------------------------------------------------------

TEST(DxfWriteTextRecords, EachKindReadsBackEqual) {
    Common props;
    props.layer = "Notes";
    props.color = Color::Index{2};
    props.lineweight = Lineweight::of_mm100(25);
    // No linetype scale of its own: the column width of MTEXT (also group 48)
    // must not be read back as one.

    Text aligned = sample_text();
    aligned.halign = zendral_model::HAlign::right;
    aligned.valign = zendral_model::VAlign::bottom;
    aligned.alignPt = Vec3{9.0, 2.0, 3.0};
    aligned.widthFactor = 0.75;

    MText long_mtext = sample_mtext();
    // The contents are longer than one piece and hold a tab, a caret and a line feed, so that
    // joining the pieces and undoing each escape are tested together.
    long_mtext.contents = std::string(300, 'x') + "\ttab^caret\nline";
    long_mtext.lineSpacingExact = true;
    long_mtext.lineSpacing = 1.25;
    zendral_model::MTextColumns cols;
    cols.count = 2;
    cols.gutter = 0.5;
    cols.height = 4.0;
    MText columns = sample_mtext();
    columns.columns = cols;

    // With the constant flag of the sample, three modes are set besides the locked position, so
    // the reader has to separate several bits of one group 70.
    Attrib def = sample_definition();
    def.invisible = true;
    def.modes.verify = true;
    Attrib multiline_def = with_multiline(sample_definition());

    Insert plain = sample_insert();
    plain.rotation = 0.0;
    // Three columns and two rows are needed for the spacings to be written at all. The negative
    // one checks that the sign survives.
    Insert array = sample_insert();
    array.cols = 3;
    array.rows = 2;
    array.colSpacing = 4.0;
    array.rowSpacing = -6.0;
    Insert with_attribs = sample_insert();
    Attrib own = attribute("B", "second");
    own.props.layer = "Tags";
    own.props.color = Color::Index{6};
    own.modes.preset = true;
    // The embedded text's own 72 and 11 stand right before the embedded
    // object; a left-aligned multiline attribute must not read them as its
    // alignment.
    Attrib centred = attribute("C", "third");
    centred.text.halign = zendral_model::HAlign::center;
    centred.text.alignPt = Vec3{4.0, 2.0, 3.0};
    // Single-line and multiline attributes follow each other in one reference, and D comes right
    // after the centred C, so an alignment carried over from one record to the next would show.
    with_attribs.attribs = {attribute("A", "first"), own, with_multiline(centred),
                            with_multiline(attribute("D", "fourth"))};

    struct Case {
        const char* name;
        Entity e;
    };
    const std::vector<Case> cases = {
        {"text", make(sample_text(), props)},
        {"aligned text", make(aligned, props)},
        {"multiline text in pieces, with escapes", make(long_mtext, props)},
        {"multiline text in columns", make(columns, props)},
        {"attribute definition", make(def, props)},
        {"multiline attribute definition", make(multiline_def, props)},
        {"block reference", make(plain, props)},
        {"multiple block reference", make(array, props)},
        {"block reference with attributes", make(with_attribs, props)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        W w;
        // The attributes and the SEQEND take their handles from here, clear of 2A, which the
        // reference itself uses.
        w.next = 0x300;
        const auto back = read_back(written(c.e, w, Drawing::bare()));
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].owner, "1F");
        // The reader notes the record each attribute came from: the one just
        // written, after this reference, where the attribute lies.
        Entity got = back[0].entity;
        if (auto* r = got.kind.get<Insert>()) {
            for (Attrib& a : r->attribs) {
                ASSERT_TRUE(a.readFrom);
                EXPECT_EQ(a.readFrom->reference, got.handle);
                EXPECT_EQ(a.readFrom->insert, a.text.insert);
                // The expected entity was never read from a file and has no such note, so it is
                // removed after checking; otherwise the whole comparison below would fail on it.
                a.readFrom.reset();
            }
        }
        EXPECT_EQ(got, c.e);
    }
}

} // namespace write_text_test
} // namespace
} // namespace zendral_io
