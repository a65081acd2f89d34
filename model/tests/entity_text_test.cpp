#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "zendral_model/entity.hpp"

namespace {

using namespace zendral_model;

TEST(MTextLiteral, EscapesWhatMTextReadsAsCodes) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a\r\nb", "a\\Pb"},    // one paragraph break for a CR LF pair
        {"a\rb", "ab"},         // a lone carriage return disappears
        {"a\nb\n", "a\\Pb\\P"}, // every line feed is a paragraph break
        {"{x}", "\\{x\\}"},     // each brace gains one backslash
        {"a\\b", "a\\\\b"},     // one backslash becomes two
        {"\\P", "\\\\P"},       // a code typed as text stays text
        {"%%d ^ ~\t", "%%d ^ ~\t"},
        // Accented letter, degree sign, euro sign and a character beyond the BMP.
        {"\xC3\xA9\xC2\xB0\xE2\x82\xAC\xF0\x9F\x98\x80",
         "\xC3\xA9\xC2\xB0\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"\xC3\xA9{\r\n}", "\xC3\xA9\\{\\P\\}"},
    };
    for (const auto& c : cases) EXPECT_EQ(entity::mtext_literal(c.in), c.out) << c.in;
}

MText stored_mtext() {
    MText m;
    m.insert = {1, 2, 0};
    m.height = 0.25;
    m.width = 12;
    m.attach = 5;
    m.rotation = 0.5;
    m.style = "Notes";
    m.contents = "{\\fArial|b1;Part}\\P{\\C1;A-7}";
    m.lineSpacing = 1.5;
    m.lineSpacingExact = true;
    m.columns = MTextColumns{MTextColumnType::static_, 2, 0.5, 3, false, {}, false};
    return m;
}

Attrib multiline_attrib(std::string value, std::string read_as) {
    Attrib a;
    a.tag = "NAME";
    a.text.value = std::move(value);
    a.multiline = MultilineAttrib{stored_mtext(), std::move(read_as)};
    return a;
}

TEST(AttribMultilineText, SingleLineAttributeHasNone) {
    Attrib a;
    a.text.value = "x";
    EXPECT_FALSE(a.multiline_text().has_value());
}

TEST(AttribMultilineText, UnchangedValueKeepsTheStoredFormatting) {
    const Attrib a = multiline_attrib("Part\nA-7", "Part\nA-7");
    const auto m = a.multiline_text();
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(*m, stored_mtext());
}

TEST(AttribMultilineText, ChangedValueIsShownAsPlainParagraphs) {
    // Differs from the stored reading only by a trailing space.
    const Attrib a = multiline_attrib("Part\n{A-7} ", "Part\n{A-7}");
    const auto m = a.multiline_text();
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->contents, "Part\\P\\{A-7\\} ");
    MText rest = *m;
    rest.contents = stored_mtext().contents;
    EXPECT_EQ(rest, stored_mtext()); // every other member is the stored one
    // The attribute itself is left as it was.
    EXPECT_EQ(a.multiline->mtext, stored_mtext());
}

Common base_common() {
    Common c;
    c.layer = "BASE";
    c.color = Color::Index{3};
    c.linetype = "CENTER";
    c.lineweight = Lineweight::of_mm100(35);
    c.ltscale = 2.0;
    c.transparency = Transparency::of_percent(20);
    c.visible = false;
    c.thickness = 1.5;
    c.extrusion = {0, 0, -1};
    c.plotStyle = "Thin";
    c.annoScales = {AnnoScale{"1:2", 1, 2}};
    c.xdata = {{1001, "APP"}};
    return c;
}

TEST(AttribPropsOver, NoOverridesGiveTheBase) {
    EXPECT_EQ(AttribProps{}.over(base_common()), base_common());
}

TEST(AttribPropsOver, EachOverrideActsAlone) {
    const Common base = base_common();
    {
        AttribProps p;
        p.layer = "TOP";
        Common expected = base;
        expected.layer = "TOP";
        EXPECT_EQ(p.over(base), expected);
    }
    {
        // A by-layer colour is an override like any other.
        AttribProps p;
        p.color = Color::ByLayer{};
        Common expected = base;
        expected.color = Color::ByLayer{};
        EXPECT_EQ(p.over(base), expected);
    }
    {
        AttribProps p;
        p.linetype = "ByBlock";
        Common expected = base;
        expected.linetype = "ByBlock";
        EXPECT_EQ(p.over(base), expected);
    }
    {
        AttribProps p;
        p.lineweight = Lineweight::by_block();
        Common expected = base;
        expected.lineweight = Lineweight::by_block();
        EXPECT_EQ(p.over(base), expected);
    }
}

TEST(AttribPropsOver, AllFourTogether) {
    AttribProps p;
    p.layer = "";
    p.color = Color::True{{1, 2, 3}};
    p.linetype = "DASHED";
    p.lineweight = Lineweight::default_weight();
    Common expected = base_common();
    expected.layer = "";
    expected.color = Color::True{{1, 2, 3}};
    expected.linetype = "DASHED";
    expected.lineweight = Lineweight::default_weight();
    EXPECT_EQ(p.over(base_common()), expected);
}

} // namespace
