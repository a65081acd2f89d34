// The multiline text of attributes and attribute definitions: the groups after
// the embedded-object marker read as multiline text, whose plain reading
// becomes the attribute's value.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "dxf/attrib_form.hpp"
#include "dxf/mtext.hpp"
#include "dxf/read/entity_text.hpp"
#include "dxf/read/walker.hpp"
#include "entity_test_util.hpp"
#include "../io_test_util.hpp"

namespace zendral_io::entity_test {
namespace {

using zendral_model::Attrib;
using zendral_model::MText;
using zendral_model::MultilineAttrib;
using zendral_geom::kPi;
using zendral_geom::Vec3;

// The groups after the marker as a file holds them: contents split over a 3
// and a 1 group, with a caret-escaped line feed.
Groups mtext_tail() {
    Groups t = {g(0, "MTEXT"), g(100, "AcDbEntity"), g(100, "AcDbMText")};
    add_point(t, 10, 1.0, 2.0, 0.0);
    t.insert(t.end(),
             {g(40, 0.5), g(41, 12.0), g(71, 1), g(72, 5), g(3, "{\\fArial|b1;First} line\\P"),
              g(1, "Second^Jthird \\S1/2;"), g(7, "Notes")});
    return t;
}

constexpr const char* kPlain = "First line\nSecond\nthird 1/2";

TEST(DxfAttribMultiline, TailReadsAsMultilineTextWithItsPlainReading) {
    const std::optional<MultilineAttrib> m = dxf_read::multiline_attrib(mtext_tail(), 1.0);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->mtext.contents, "{\\fArial|b1;First} line\\PSecond\nthird \\S1/2;");
    EXPECT_EQ(m->mtext.insert, (Vec3{1.0, 2.0, 0.0}));
    EXPECT_EQ(m->mtext.height, 0.5);
    EXPECT_EQ(m->mtext.width, 12.0);
    EXPECT_EQ(m->mtext.style, "Notes");
    EXPECT_EQ(m->mtext.attach, 1);
    EXPECT_EQ(m->readAs, kPlain);
    // The multiline text is exactly what the multiline text reader makes of
    // the same groups.
    EXPECT_EQ(m->mtext, dxf_read::mtext_from(mtext_tail(), 1.0));

    EXPECT_EQ(dxf_read::multiline_attrib({}, 1.0), std::nullopt);
    // A single group after the marker is still multiline text, all defaults.
    const auto bare = dxf_read::multiline_attrib(Groups{g(1, "x\\Py")}, 1.0);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->readAs, "x\ny");
    EXPECT_EQ(bare->mtext.height, 0.2);
}

TEST(DxfAttribMultiline, DownwardExtrusionMirrorsTheMultilineText) {
    const auto up = dxf_read::multiline_attrib(mtext_tail(), 1.0);
    const auto down = dxf_read::multiline_attrib(mtext_tail(), -1.0);
    ASSERT_TRUE(up && down);
    EXPECT_EQ(up->mtext.attach, 1);
    EXPECT_EQ(down->mtext.attach, 3);
    EXPECT_DOUBLE_EQ(down->mtext.rotation, kPi);
    EXPECT_EQ(down->readAs, up->readAs);
}

// An attribute definition as a file holds it, with room for its own extrusion.
Groups attdef_head(const Groups& extra = {}) {
    Groups h = {g(8, "Titles"), g(100, "AcDbText")};
    add_point(h, 10, 4.0, 5.0, 0.0);
    h.insert(h.end(), {g(40, 2.5), g(1, "SHORT")});
    h.insert(h.end(), extra.begin(), extra.end());
    h.insert(h.end(), {g(100, "AcDbAttributeDefinition"), g(280, 0), g(3, "Address?"),
                       g(2, "ADDRESS"), g(70, 1), g(74, 2), g(280, 1)});
    return h;
}

Groups with_tail(Groups head) {
    head.push_back(g(101, "Embedded Object"));
    return concat(std::move(head), mtext_tail());
}

TEST(DxfAttribMultiline, DefinitionWithEmbeddedText) {
    const Attrib a = payload<Attrib>("ATTDEF", with_tail(attdef_head()));
    ASSERT_TRUE(a.multiline);
    EXPECT_EQ(a.multiline->readAs, kPlain);
    EXPECT_EQ(a.text.value, kPlain);
    // Everything else comes from the groups before the marker.
    EXPECT_EQ(a.tag, "ADDRESS");
    EXPECT_EQ(a.prompt, "Address?");
    EXPECT_EQ(a.text.height, 2.5);
    EXPECT_EQ(a.text.insert, (Vec3{4.0, 5.0, 0.0}));
    EXPECT_TRUE(a.invisible);
    EXPECT_TRUE(a.modes.lockPosition);
    EXPECT_EQ(a.multiline->mtext.height, 0.5);

    // The marker as the last group leaves nothing to read: single-line.
    Groups marker_only = attdef_head();
    marker_only.push_back(g(101, "Embedded Object"));
    const Attrib single = payload<Attrib>("ATTDEF", marker_only);
    EXPECT_EQ(single.multiline, std::nullopt);
    EXPECT_EQ(single.text.value, "SHORT");
    EXPECT_EQ(payload<Attrib>("ATTDEF", attdef_head()).multiline, std::nullopt);
}

TEST(DxfAttribMultiline, DefinitionSeenFromBelowMirrorsItsMultilineText) {
    const Groups down = {g(210, 0.0), g(220, 0.0), g(230, -1.0)};
    const Attrib a = payload<Attrib>("ATTDEF", with_tail(attdef_head(down)));
    ASSERT_TRUE(a.multiline);
    EXPECT_EQ(a.multiline->mtext.attach, 3);
    EXPECT_DOUBLE_EQ(a.multiline->mtext.rotation, kPi);
    // The single-line part is mirrored by its own rule.
    EXPECT_EQ(a.text.insert, (Vec3{-4.0, 5.0, 0.0}));
}

TEST(DxfAttribMultiline, AttributeOfAReferenceKeepsItsOwnProperties) {
    Groups head = {
        g(8, "Notes"),   g(62, 3), g(100, "AcDbText"), g(1, "SHORT"), g(100, "AcDbAttribute"),
        g(2, "ADDRESS"), g(70, 0)};
    const Attrib a = dxf_read::attrib_record(with_tail(head), "Walls");
    ASSERT_TRUE(a.multiline);
    EXPECT_EQ(a.text.value, kPlain);
    EXPECT_EQ(a.tag, "ADDRESS");
    EXPECT_EQ(a.props.layer, "Notes");
    EXPECT_EQ(a.props.color, zendral_model::Color(zendral_model::Color::Index{3}));
    EXPECT_FALSE(a.constant);
    EXPECT_TRUE(a.prompt.empty());
}

// A whole file: a block with a multiline attribute definition, and a
// reference to it whose attribute carries multiline text.
TEST(DxfAttribMultiline, ReadFromAFile) {
    using test::join;
    using test::section;
    const test::Groups tail = {
        {100, "AcDbEntity"}, {100, "AcDbMText"}, {10, "1"}, {20, "2"},
        {30, "0"},           {40, "0.5"},        {71, "1"}, {1, "Line\\Pone^Jtwo"}};
    test::Groups attdef = {{0, "ATTDEF"},
                           {5, "B1"},
                           {8, "0"},
                           {10, "0"},
                           {20, "0"},
                           {30, "0"},
                           {40, "1"},
                           {1, "Line"},
                           {100, "AcDbAttributeDefinition"},
                           {3, "Label?"},
                           {2, "LABEL"},
                           {70, "0"},
                           {101, "Embedded Object"}};
    attdef.insert(attdef.end(), tail.begin(), tail.end());
    test::Groups attrib = {{0, "ATTRIB"}, {5, "A2"},    {8, "0"},
                           {10, "5"},     {20, "5"},    {30, "0"},
                           {40, "1"},     {1, "Value"}, {100, "AcDbAttribute"},
                           {2, "LABEL"},  {70, "0"},    {101, "Embedded Object"}};
    attrib.insert(attrib.end(), tail.begin(), tail.end());
    // The attribute's contents differ from the definition's.
    attrib.back() = {1, "Value\\Pon {\\H2x;two}\\Plines"};

    const zendral_model::Drawing d = test::read_groups(
        join({section("BLOCKS", join({{{0, "BLOCK"}, {2, "Tag"}}, attdef, {{0, "ENDBLK"}}})),
              section("ENTITIES", join({{{0, "INSERT"}, {5, "A1"}, {2, "Tag"}, {66, "1"}},
                                        attrib,
                                        {{0, "SEQEND"}, {5, "A3"}}}))}));

    ASSERT_TRUE(d.blocks.contains("Tag"));
    const auto& block = *d.blocks.at("Tag");
    ASSERT_EQ(block.entities.size(), 1u);
    const Attrib* def = (*block.entities.begin())->kind.get<Attrib>();
    ASSERT_NE(def, nullptr);
    ASSERT_TRUE(def->multiline);
    EXPECT_EQ(def->multiline->mtext.contents, "Line\\Pone\ntwo");
    EXPECT_EQ(def->text.value, "Line\none\ntwo");
    EXPECT_EQ(def->prompt, "Label?");

    ASSERT_EQ(d.model.size(), 1u);
    const auto* ins = (*d.model.begin())->kind.get<zendral_model::Insert>();
    ASSERT_NE(ins, nullptr);
    ASSERT_EQ(ins->attribs.size(), 1u);
    const Attrib& att = ins->attribs[0];
    ASSERT_TRUE(att.multiline);
    EXPECT_EQ(att.multiline->mtext.insert, (Vec3{1.0, 2.0, 0.0}));
    EXPECT_EQ(att.multiline->mtext.height, 0.5);
    EXPECT_EQ(att.text.value, "Value\non two\nlines");
    EXPECT_EQ(att.text.insert, (Vec3{5.0, 5.0, 0.0}));
    // The stored contents read back as the value: the multiline text shows.
    EXPECT_EQ(att.multiline_text(), att.multiline->mtext);
}

// ---- the form of releases before 2007 ----------------------------------------

// An XRECORD holding an attribute's multiline text as releases before 2007
// keep it in the attribute's extension dictionary, from its groups after the
// 0 group; `tail` are the multiline text's groups after the marker.
Groups form_groups(const Groups& tail) {
    const Groups head = {g(5, "E1"),   g(102, "{ACAD_REACTORS"),
                         g(330, "E0"), g(102, "}"),
                         g(330, "E0"), g(100, "AcDbXrecord"),
                         g(280, 1),    g(70, 2),
                         g(70, 0),     g(70, 0),
                         g(40, 1.0),   g(2, "ADDRESS")};
    return concat(concat(head, {g(1, "Embedded Object")}), tail);
}

TEST(DxfAttribForm, TheFormOfRelease2000ReadsAsTheEmbeddedText) {
    const auto form = dxf_attrib_form::read(form_groups(mtext_tail()), 1.0);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->tag, "ADDRESS");
    EXPECT_EQ(form->multiline, dxf_read::multiline_attrib(mtext_tail(), 1.0));
    EXPECT_EQ(form->multiline.readAs, kPlain);
    // Seen from below, mirrored as the embedded text is.
    const auto down = dxf_attrib_form::read(form_groups(mtext_tail()), -1.0);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->multiline.mtext.attach, 3);

    // No marker, or nothing after it: no multiline text.
    Groups unmarked = form_groups(mtext_tail());
    for (Tag& t : unmarked)
        if (t.code == 1 && t.str() == "Embedded Object") t = g(1, "Something else");
    EXPECT_EQ(dxf_attrib_form::read(unmarked, 1.0), std::nullopt);
    EXPECT_EQ(dxf_attrib_form::read(form_groups({}), 1.0), std::nullopt);
    EXPECT_EQ(dxf_attrib_form::read({}, 1.0), std::nullopt);
}

TEST(DxfAttribForm, AttributesTakeTheFormUnlessTheyAreMultilineAlready) {
    const auto form = dxf_attrib_form::read(form_groups(mtext_tail()), 1.0);
    ASSERT_TRUE(form);
    Attrib single;
    single.tag = "ADDRESS_001"; // the single-line tag another program gives it
    single.text.value = "First line Second third 1/2";
    dxf_attrib_form::apply(*form, single);
    EXPECT_EQ(single.multiline, form->multiline);
    EXPECT_EQ(single.text.value, kPlain);
    EXPECT_EQ(single.tag, "ADDRESS");

    // The record held the form of 2007 and later as well: it stands.
    Attrib embedded = payload<Attrib>("ATTDEF", with_tail(attdef_head()));
    const Attrib before = embedded;
    Groups other = form_groups({g(1, "other")});
    dxf_attrib_form::apply(*dxf_attrib_form::read(other, 1.0), embedded);
    EXPECT_EQ(embedded, before);
}

TEST(DxfAttribForm, WrittenFormReadsBackAsTheMultilineText) {
    Attrib a =
        dxf_read::attrib_record(with_tail({g(8, "0"), g(100, "AcDbText"), g(1, "x"),
                                           g(100, "AcDbAttribute"), g(2, "ADDRESS"), g(70, 0)}),
                                "0");
    ASSERT_TRUE(a.multiline);
    EXPECT_TRUE(dxf_attrib_form::records(Attrib{}, false, "A2", "E0", "E1").empty());
    const Groups written = dxf_attrib_form::records(a, false, "A2", "E0", "E1");
    // The dictionary, then the XRECORD it names.
    const auto xrecord = std::find_if(written.begin(), written.end(), [](const Tag& t) {
        return t.code == 0 && t.str() == "XRECORD";
    });
    ASSERT_NE(xrecord, written.end());
    EXPECT_EQ(Groups(written.begin(), xrecord),
              (Groups{g(0, "DICTIONARY"), g(5, "E0"), g(330, "A2"), g(100, "AcDbDictionary"),
                      g(280, 1), g(281, 1), g(3, "ACAD_MLATT"), g(360, "E1")}));
    const auto back = dxf_attrib_form::read(Groups(xrecord + 1, written.end()), 1.0);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->tag, "ADDRESS");
    EXPECT_EQ(back->multiline.mtext, *a.multiline_text());
}

TEST(DxfAttribForm, TheHeightBesideTheFormAlone) {
    const Groups head = {g(5, "E2"), g(330, "E0"), g(100, "AcDbXrecord"), g(280, 1)};
    EXPECT_TRUE(
        dxf_attrib_form::only_height(concat(head, {g(102, "ACAD_MATT_HEIGHT"), g(140, 1.72)})));
    EXPECT_FALSE(dxf_attrib_form::only_height(head));
    EXPECT_FALSE(dxf_attrib_form::only_height(concat(
        head, {g(102, "ACAD_MATT_HEIGHT"), g(140, 1.72), g(102, "ACAD_OTHER"), g(40, 2.0)})));
}

} // namespace
} // namespace zendral_io::entity_test
