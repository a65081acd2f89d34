#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "dxf/write/sections.hpp"
#include "dxf/write/tables.hpp"
#include "../write_test_util.hpp"
#include "zendral_model/dim_style.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_read.hpp"

namespace zendral_io {
namespace {
// Named as well: the test sources may be compiled together.
namespace write_styles_test {

using dxf_write::Ctx;
using dxf_write::PendingStyleRef;
using dxf_write::TablesState;
using dxf_write::W;
using test::kInf;
using test::kNan;
using test::show;
using test::values;
using zendral_model::DimStyle;
using zendral_model::Drawing;
using zendral_model::NamedView;
using zendral_model::TextStyle;
using zendral_model::Ucs;
using zendral_dxf::Tag;
using zendral_dxf::Value;
using zendral_dxf::Version;

std::vector<std::string> show(const std::vector<Tag>& tags, std::size_t from, std::size_t to) {
    std::vector<std::string> out;
    for (std::size_t k = from; k < to && k < tags.size(); ++k) out.push_back(show(tags[k]));
    return out;
}

// The groups of one table, from 0 "TABLE" and its 2 name through 0 "ENDTAB".
std::vector<std::string> table(const std::vector<Tag>& tags, const std::string& name) {
    for (std::size_t k = 0; k + 1 < tags.size(); ++k) {
        if (tags[k].code != 0 || tags[k].str() != "TABLE" || tags[k + 1].str() != name) continue;
        std::size_t end = k;
        while (end < tags.size() && !(tags[end].code == 0 && tags[end].str() == "ENDTAB")) ++end;
        return show(tags, k, end + 1);
    }
    ADD_FAILURE() << "no table " << name;
    return {};
}

// The groups of the record of `type` whose group 2 is `name`, up to the next
// code 0 group.
std::vector<std::string> record(const std::vector<Tag>& tags, const std::string& type,
                                const std::string& name) {
    for (std::size_t k = 0; k < tags.size(); ++k) {
        if (tags[k].code != 0 || tags[k].str() != type) continue;
        std::size_t end = k + 1;
        while (end < tags.size() && tags[end].code != 0) ++end;
        for (std::size_t j = k; j < end; ++j)
            if (tags[j].code == 2 && tags[j].str() == name) return show(tags, k, end);
    }
    ADD_FAILURE() << "no " << type << " record " << name;
    return {};
}

// The groups from the first one equal to `from` to the end.
std::vector<std::string> from(const std::vector<std::string>& groups, const std::string& first) {
    for (std::size_t k = 0; k < groups.size(); ++k)
        if (groups[k] == first)
            return {groups.begin() + static_cast<std::ptrdiff_t>(k), groups.end()};
    return {};
}

// The five tables of a drawing from a fresh writer (first handle 1100).
std::vector<Tag> style_tables(const Drawing& d, Ctx& ctx, Version release = Version::R2018) {
    W w = W::starting_at(0);
    TablesState st;
    dxf_write::write_style_tables(w, ctx, d, st, release);
    return w.tags;
}

std::vector<Tag> style_tables(const Drawing& d, Version release = Version::R2018) {
    Ctx ctx;
    return style_tables(d, ctx, release);
}

TextStyle text_style(std::string name, std::string font = "Zendral Stroke") {
    TextStyle s;
    s.name = std::move(name);
    s.font = std::move(font);
    return s;
}

// ---- STYLE -----------------------------------------------------------------

// A writer whose output starts with one 340 "0" placeholder per element, as
// the LTYPE table leaves them.
struct Pending {
    W w = W::starting_at(0);
    TablesState st;

    void add(std::optional<std::string> style, bool shape) {
        st.pending_styles.push_back(PendingStyleRef{std::move(style), w.tags.size(), shape});
        w.s(340, "0");
    }
    std::vector<std::string> placeholders(std::size_t n) const { return show(w.tags, 0, n); }
};

TEST(DxfWriteStyle, TextStylesShapeFilesAndLinetypeReferences) {
    Drawing d;
    d.text_styles.push_back(TextStyle{});
    TextStyle notes = text_style("Notes", "arial.ttf");
    notes.bigFont = "bigfont.shx";
    notes.height = 2.5;
    notes.widthFactor = 0.75;
    notes.backwards = true;
    notes.upsideDown = true;
    notes.vertical = true;
    notes.annotative = true;
    d.text_styles.push_back(notes);

    Pending p;
    p.add("ltypeshp.shx", true);   // a shape file: gets its own record
    p.add(" LTYPESHP.SHX ", true); // the same file in another case and with blanks
    p.add("notes", true);          // a shape element naming a text style
    p.add(" Notes ", false);       // a text element naming a text style
    p.add("Missing", false);       // unknown: the default style
    p.add(std::nullopt, false);    // no style: the default style
    p.add("  ", true);             // blank: the default style, no record
    Ctx ctx;
    dxf_write::write_style_tables(p.w, ctx, d, p.st, Version::R2018);

    const std::vector<std::string> want{
        "0 s TABLE",
        "2 s STYLE",
        "5 s 1100",
        "330 s 0",
        "100 s AcDbSymbolTable",
        "70 i 3",
        "0 s STYLE",
        "5 s 1101",
        "330 s 1100",
        "100 s AcDbSymbolTableRecord",
        "100 s AcDbTextStyleTableRecord",
        "2 s Standard",
        "70 i 0",
        "40 r 0",
        "41 r 1",
        "50 r 0",
        "71 i 0",
        "42 r 0.20000000000000001",
        "3 s txt",
        "4 s ",
        "1001 s ZENDRAL",
        "1000 s FONT",
        "1000 s Zendral Stroke",
        "0 s STYLE",
        "5 s 1102",
        "330 s 1100",
        "100 s AcDbSymbolTableRecord",
        "100 s AcDbTextStyleTableRecord",
        "2 s Notes",
        "70 i 4",
        "40 r 2.5",
        "41 r 0.75",
        "50 r 0",
        "71 i 6",
        "42 r 0.20000000000000001",
        "3 s arial.ttf",
        "4 s bigfont.shx",
        "1001 s AcadAnnotative",
        "1000 s AnnotativeData",
        "1002 s {",
        "1070 i 1",
        "1070 i 1",
        "1002 s }",
        "0 s STYLE",
        "5 s 1103",
        "330 s 1100",
        "100 s AcDbSymbolTableRecord",
        "100 s AcDbTextStyleTableRecord",
        "2 s ",
        "70 i 1",
        "40 r 0",
        "41 r 1",
        "50 r 0",
        "71 i 0",
        "42 r 0.20000000000000001",
        "3 s ltypeshp.shx",
        "4 s ",
        "0 s ENDTAB",
    };
    EXPECT_EQ(table(p.w.tags, "STYLE"), want);
    EXPECT_EQ(p.placeholders(7), (std::vector<std::string>{
                                     "340 s 1103",
                                     "340 s 1103",
                                     "340 s 1102",
                                     "340 s 1102",
                                     "340 s 1101",
                                     "340 s 1101",
                                     "340 s 1101",
                                 }));
    EXPECT_TRUE(p.st.pending_styles.empty());
    EXPECT_EQ(ctx.text_styles, (std::unordered_map<std::string, std::string>{{"STANDARD", "1101"},
                                                                             {"NOTES", "1102"}}));
}

TEST(DxfWriteStyle, UnresolvedElementsFallBackToStandardOrTheFirstStyle) {
    struct Case {
        std::vector<std::string> styles;
        std::string want; // handle given to an element naming no style
    };
    const Case cases[] = {
        {{"Alpha", "STANDARD"}, "1102"}, // Standard found in any case
        {{"Alpha", "Beta"}, "1101"},     // no Standard: the first style
        {{}, "0"},                       // no styles at all
    };
    for (const auto& c : cases) {
        Drawing d;
        for (const auto& n : c.styles) d.text_styles.push_back(text_style(n));
        Pending p;
        p.add("Nowhere", false);
        p.add(std::nullopt, true);
        Ctx ctx;
        dxf_write::write_style_tables(p.w, ctx, d, p.st, Version::R2018);
        EXPECT_EQ(p.placeholders(2),
                  (std::vector<std::string>{"340 s " + c.want, "340 s " + c.want}))
            << c.styles.size() << " styles";
    }
}

TEST(DxfWriteStyle, ShapeFileNamedLikeATextStyleGetsNoRecord) {
    Drawing d;
    d.text_styles.push_back(text_style("Standard"));
    d.text_styles.push_back(text_style("Symbols", "symbols.shx"));
    Pending p;
    p.add("SYMBOLS", true);
    Ctx ctx;
    dxf_write::write_style_tables(p.w, ctx, d, p.st, Version::R2018);
    const auto groups = table(p.w.tags, "STYLE");
    EXPECT_EQ(values(groups, 70).front(), "2"); // the table's count: two text styles
    EXPECT_EQ(values(groups, 2), (std::vector<std::string>{"STYLE", "Standard", "Symbols"}));
    EXPECT_EQ(p.placeholders(1), (std::vector<std::string>{"340 s 1102"}));
}

TEST(DxfWriteStyle, FontAngleAndNumbers) {
    struct Case {
        TextStyle style;
        std::vector<std::string> font; // group 3, then the groups of any extended data
        double oblique;                // group 50, degrees
    };
    TextStyle slanted = text_style("Slanted", "romans.shx");
    slanted.oblique = 0.2617993877991494; // 15 degrees
    TextStyle broken = text_style("Broken", "zendral stroke");
    broken.height = kNan;
    broken.widthFactor = kInf;
    broken.oblique = kNan;
    const Case cases[] = {
        {slanted, {"3 s romans.shx"}, 15.0},
        // Only the exact name of the stroke font becomes "txt".
        {broken, {"3 s zendral stroke"}, 0.0},
        {text_style("Empty", ""), {"3 s "}, 0.0},
        {text_style("Stroke"),
         {"3 s txt", "1001 s ZENDRAL", "1000 s FONT", "1000 s Zendral Stroke"},
         0.0},
    };
    for (const auto& c : cases) {
        Drawing d;
        d.text_styles.push_back(c.style);
        const auto groups = record(style_tables(d), "STYLE", c.style.name);
        // Group 3 and every extended-data group (codes 1000 and up).
        std::vector<std::string> font;
        for (const auto& g : groups)
            if (g.rfind("3 ", 0) == 0 || std::stoi(g) >= 1000) font.push_back(g);
        EXPECT_EQ(font, c.font) << c.style.name;
        const auto oblique = values(groups, 50);
        ASSERT_EQ(oblique.size(), 1u) << c.style.name;
        EXPECT_NEAR(std::stod(oblique[0]), c.oblique, 1e-12) << c.style.name;
    }
    Drawing d;
    d.text_styles.push_back(broken);
    const auto groups = record(style_tables(d), "STYLE", "Broken");
    EXPECT_EQ(values(groups, 40), std::vector<std::string>{"0"});
    EXPECT_EQ(values(groups, 41), std::vector<std::string>{"0"});
}

// ---- VIEW, UCS, APPID -----------------------------------------------------

NamedView view(std::string name) {
    NamedView v;
    v.name = std::move(name);
    v.center = {1.0, 2.0};
    v.height = 10.0;
    v.width = 16.0;
    return v;
}

TEST(DxfWriteView, ModelAndPaperSpaceViews) {
    Drawing d;
    d.views.push_back(view("Plan"));
    NamedView sheet = view("Sheet");
    sheet.layout = "Layout1";
    sheet.layerState = ""; // present, though empty
    d.views.push_back(sheet);
    const std::vector<std::string> want{
        "0 s TABLE",
        "2 s VIEW",
        "5 s 1101",
        "330 s 0",
        "100 s AcDbSymbolTable",
        "70 i 2",
        "0 s VIEW",
        "5 s 1102",
        "330 s 1101",
        "100 s AcDbSymbolTableRecord",
        "100 s AcDbViewTableRecord",
        "2 s Plan",
        "70 i 0",
        "40 r 10",
        "10 r 1",
        "20 r 2",
        "41 r 16",
        "11 r 0",
        "21 r 0",
        "31 r 1",
        "12 r 0",
        "22 r 0",
        "32 r 0",
        "42 r 50",
        "43 r 0",
        "44 r 0",
        "50 r 0",
        "71 i 0",
        "281 i 0",
        "72 i 0",
        "0 s VIEW",
        "5 s 1103",
        "330 s 1101",
        "100 s AcDbSymbolTableRecord",
        "100 s AcDbViewTableRecord",
        "2 s Sheet",
        "70 i 1",
        "40 r 10",
        "10 r 1",
        "20 r 2",
        "41 r 16",
        "11 r 0",
        "21 r 0",
        "31 r 1",
        "12 r 0",
        "22 r 0",
        "32 r 0",
        "42 r 50",
        "43 r 0",
        "44 r 0",
        "50 r 0",
        "71 i 0",
        "281 i 0",
        "72 i 0",
        "1001 s ZENDRAL",
        "1000 s LAYERSTATE",
        "1000 s ",
        "1000 s LAYOUT",
        "1000 s Layout1",
        "0 s ENDTAB",
    };
    EXPECT_EQ(table(style_tables(d), "VIEW"), want);
}

TEST(DxfWriteView, SpaceFlagTwistAndExtendedData) {
    struct Case {
        std::optional<std::string> layout;
        std::optional<std::string> layerState;
        double twist;
        std::string flag;
        std::string twist_deg;
        std::vector<std::string> xdata;
    };
    const std::string long_state = std::string(254, 's') + "\xC3\xA9"; // 256 bytes
    const Case cases[] = {
        // An empty layout still marks a paper-space view, but names none.
        {"", std::nullopt, 0.0, "1", "0", {}},
        {std::nullopt,
         "Walls",
         0.0,
         "0",
         "0",
         {"1001 s ZENDRAL", "1000 s LAYERSTATE", "1000 s Walls"}},
        {"A1", std::nullopt, 0.0, "1", "0", {"1001 s ZENDRAL", "1000 s LAYOUT", "1000 s A1"}},
        // Names longer than a group holds are cut before a whole character.
        {std::nullopt,
         long_state,
         0.0,
         "0",
         "0",
         {"1001 s ZENDRAL", "1000 s LAYERSTATE", "1000 s " + std::string(254, 's')}},
        {std::nullopt, std::nullopt, 0.5235987755982988, "0", "29.999999999999996", {}},
        {std::nullopt, std::nullopt, kNan, "0", "0", {}},
        {std::nullopt, std::nullopt, -kInf, "0", "0", {}},
    };
    for (const auto& c : cases) {
        Drawing d;
        NamedView v = view("V");
        v.layout = c.layout;
        v.layerState = c.layerState;
        v.twist = c.twist;
        d.views.push_back(v);
        const auto groups = record(style_tables(d), "VIEW", "V");
        EXPECT_EQ(values(groups, 70), std::vector<std::string>{c.flag});
        EXPECT_EQ(values(groups, 50), std::vector<std::string>{c.twist_deg});
        EXPECT_EQ(from(groups, "1001 s ZENDRAL"), c.xdata);
    }
}

TEST(DxfWriteUcs, RecordsWithNonFiniteCoordinatesAsZero) {
    Drawing d;
    Ucs u;
    u.name = "Tilted";
    u.origin = {1.0, kNan, 3.0};
    u.xAxis = {0.0, 1.0, 0.0};
    u.yAxis = {-1.0, 0.0, kInf};
    d.ucs.push_back(u);
    const std::vector<std::string> want{
        "0 s TABLE",
        "2 s UCS",
        "5 s 1102",
        "330 s 0",
        "100 s AcDbSymbolTable",
        "70 i 1",
        "0 s UCS",
        "5 s 1103",
        "330 s 1102",
        "100 s AcDbSymbolTableRecord",
        "100 s AcDbUCSTableRecord",
        "2 s Tilted",
        "70 i 0",
        "10 r 1",
        "20 r 0",
        "30 r 3",
        "11 r 0",
        "21 r 1",
        "31 r 0",
        "12 r -1",
        "22 r 0",
        "32 r 0",
        "79 i 0",
        "146 r 0",
        "0 s ENDTAB",
    };
    EXPECT_EQ(table(style_tables(d), "UCS"), want);
}

TEST(DxfWriteAppid, AlwaysTheFiveApplications) {
    const std::vector<std::string> want{
        "0 s TABLE",
        "2 s APPID",
        "5 s 1103",
        "330 s 0",
        "100 s AcDbSymbolTable",
        "70 i 5",
        "0 s APPID",
        "5 s 1104",
        "330 s 1103",
        "100 s AcDbSymbolTableRecord",
        "100 s AcDbRegAppTableRecord",
        "2 s ACAD",
        "70 i 0",
        "0 s APPID",
        "5 s 1105",
        "330 s 1103",
        "100 s AcDbSymbolTableRecord",
        "100 s AcDbRegAppTableRecord",
        "2 s ZENDRAL",
        "70 i 0",
        "0 s APPID",
        "5 s 1106",
        "330 s 1103",
        "100 s AcDbSymbolTableRecord",
        "100 s AcDbRegAppTableRecord",
        "2 s AcadAnnotative",
        "70 i 0",
        "0 s APPID",
        "5 s 1107",
        "330 s 1103",
        "100 s AcDbSymbolTableRecord",
        "100 s AcDbRegAppTableRecord",
        "2 s AcCmTransparency",
        "70 i 0",
        "0 s APPID",
        "5 s 1108",
        "330 s 1103",
        "100 s AcDbSymbolTableRecord",
        "100 s AcDbRegAppTableRecord",
        "2 s AcAecLayerStandard",
        "70 i 0",
        "0 s ENDTAB",
    };
    EXPECT_EQ(table(style_tables(Drawing{}), "APPID"), want);
}

TEST(DxfWriteTablesOrder, StyleViewUcsAppidDimstyle) {
    std::vector<std::string> names;
    const auto tags = style_tables(Drawing::bare());
    for (std::size_t k = 0; k + 1 < tags.size(); ++k)
        if (tags[k].code == 0 && tags[k].str() == "TABLE") names.push_back(tags[k + 1].str());
    EXPECT_EQ(names, (std::vector<std::string>{"STYLE", "VIEW", "UCS", "APPID", "DIMSTYLE"}));
    EXPECT_EQ(show(tags.back()), "0 s ENDTAB");
}

// ---- DIMSTYLE --------------------------------------------------------------

// A context that already knows the arrow block "_Dot" and the linetype
// "Dashed", as the blocks and the LTYPE table leave them.
Ctx known_blocks() {
    Ctx ctx;
    ctx.arrow_blocks["_DOT"] = "AB";
    ctx.linetypes["DASHED"] = "1F";
    return ctx;
}

// The DIMSTYLE record of one style, beside a "Standard" text style (1101).
std::vector<std::string> dim_record(const DimStyle& s, Version release = Version::R2018) {
    Drawing d;
    d.text_styles.push_back(TextStyle{});
    d.dim_styles.push_back(s);
    Ctx ctx = known_blocks();
    return record(style_tables(d, ctx, release), "DIMSTYLE", s.name);
}

TEST(DxfWriteDimstyle, DefaultStyleAfterTheTableHead) {
    Drawing d;
    d.text_styles.push_back(TextStyle{});
    d.dim_styles.push_back(DimStyle{});
    const std::vector<std::string> want{
        "0 s TABLE",
        "2 s DIMSTYLE",
        "5 s 110A",
        "330 s 0",
        "100 s AcDbSymbolTable",
        "70 i 1",
        "100 s AcDbDimStyleTable",
        "71 i 0",
        "0 s DIMSTYLE",
        "105 s 110B",
        "330 s 110A",
        "100 s AcDbSymbolTableRecord",
        "100 s AcDbDimStyleTableRecord",
        "2 s Standard",
        "70 i 0",
        "40 r 1",
        "41 r 0.17999999999999999",
        "42 r 0.0625",
        "43 r 0.38",
        "44 r 0.17999999999999999",
        "45 r 0",
        "46 r 0",
        "47 r 0",
        "48 r 0",
        "140 r 0.17999999999999999",
        "141 r 0.089999999999999997",
        "142 r 0",
        "143 r 25.399999999999999",
        "144 r 1",
        "146 r 1",
        "147 r 0.089999999999999997",
        "148 r 0",
        "71 i 0",
        "72 i 0",
        "73 i 1",
        "74 i 1",
        "75 i 0",
        "76 i 0",
        "77 i 0",
        "78 i 0",
        "170 i 0",
        "171 i 2",
        "176 i 0",
        "177 i 0",
        "178 i 0",
        "179 i 0",
        "271 i 4",
        "272 i 4",
        "273 i 2",
        "275 i 0",
        "276 i 0",
        "277 i 2",
        "278 i 46",
        "280 i 0",
        "284 i 0",
        "285 i 0",
        "340 s 1101",
        "49 r 1",
        "50 r 0.78539816339744828",
        "79 i 0",
        "90 i 0",
        "145 r 0",
        "172 i 0",
        "174 i 0",
        "175 i 0",
        "279 i 0",
        "281 i 0",
        "282 i 0",
        "283 i 1",
        "289 i 3",
        "290 i 0",
        "371 i -2",
        "372 i -2",
        "0 s ENDTAB",
    };
    EXPECT_EQ(table(style_tables(d), "DIMSTYLE"), want);
}

TEST(DxfWriteDimstyle, VariableGroups) {
    struct Case {
        std::string what;
        std::function<void(DimStyle&)> change;
        int code;
        std::vector<std::string> want; // the values written at `code`
    };
    const std::vector<Case> cases = {
        {"empty post", [](DimStyle&) {}, 3, {}},
        {"post", [](DimStyle& s) { s.post = "<> mm"; }, 3, {"<> mm"}},
        {"alternate post", [](DimStyle& s) { s.altPost = "[]\""; }, 4, {"[]\""}},
        {"blank arrow", [](DimStyle& s) { s.arrowBlock = "  "; }, 342, {}},
        {"known arrow", [](DimStyle& s) { s.arrowBlock = " _dot "; }, 342, {"AB"}},
        {"unknown arrow", [](DimStyle& s) { s.arrowBlock = "_Open"; }, 342, {}},
        {"leader arrow", [](DimStyle& s) { s.leaderArrowBlock = "_Dot"; }, 341, {"AB"}},
        {"text style in any case", [](DimStyle& s) { s.textStyle = "STANDARD"; }, 340, {"1101"}},
        {"missing text style", [](DimStyle& s) { s.textStyle = "Missing"; }, 340, {}},
        {"comma separator", [](DimStyle& s) { s.decimalSeparator = ","; }, 278, {"44"}},
        {"empty separator", [](DimStyle& s) { s.decimalSeparator = ""; }, 278, {"46"}},
        // A code point beyond the 16-bit range cannot be written.
        {"wide separator", [](DimStyle& s) { s.decimalSeparator = "\xF0\x9F\x98\x80"; }, 278, {}},
        {"true colour",
         [](DimStyle& s) {
             s.textColor = zendral_color::Color::True{{255, 0, 0}};
         },
         178,
         {"1"}},
        {"by-layer colour",
         [](DimStyle& s) { s.extLineColor = zendral_color::Color::ByLayer{}; },
         177,
         {"256"}},
        {"lineweight",
         [](DimStyle& s) { s.extLineweight = zendral_model::Lineweight::of_mm100(35); },
         372,
         {"35"}},
        {"flag", [](DimStyle& s) { s.textInside = true; }, 174, {"1"}},
        {"linetype", [](DimStyle& s) { s.dimLinetype = "dashed"; }, 345, {"1F"}},
        {"missing linetype", [](DimStyle& s) { s.extLinetype1 = "Hidden"; }, 346, {}},
        {"jog angle in radians",
         [](DimStyle& s) { s.jogAngle = 30.0; },
         50,
         {"0.52359877559829882"}},
        // A scale that is not finite has no JSON value to write.
        {"scale not finite", [](DimStyle& s) { s.scale = kNan; }, 40, {}},
        {"no separate arrows", [](DimStyle& s) { s.arrowBlock1 = " "; }, 173, {}},
        {"first arrow", [](DimStyle& s) { s.arrowBlock1 = "_Dot"; }, 173, {"1"}},
        // Separate arrows are marked even when the block is not written.
        {"second arrow unknown", [](DimStyle& s) { s.arrowBlock2 = "Mine"; }, 173, {"1"}},
        {"second arrow unknown, no group", [](DimStyle& s) { s.arrowBlock2 = "Mine"; }, 344, {}},
    };
    for (const auto& c : cases) {
        DimStyle s;
        s.name = "Case";
        c.change(s);
        EXPECT_EQ(values(dim_record(s), c.code), c.want) << c.what;
    }
}

TEST(DxfWriteDimstyle, SeparateArrowsAndAnnotativeDataFollowTheVariables) {
    DimStyle s;
    s.name = "Arch";
    s.arrowBlock1 = "_Dot";
    s.arrowBlock2 = "_Dot";
    s.annotative = true;
    const auto groups = dim_record(s);
    EXPECT_EQ(from(groups, "372 i -2"), (std::vector<std::string>{
                                            "372 i -2",
                                            "173 i 1",
                                            "1001 s AcadAnnotative",
                                            "1000 s AnnotativeData",
                                            "1002 s {",
                                            "1070 i 1",
                                            "1070 i 1",
                                            "1002 s }",
                                        }));
    EXPECT_EQ(values(groups, 343), std::vector<std::string>{"AB"});
    EXPECT_EQ(values(groups, 344), std::vector<std::string>{"AB"});
}

TEST(DxfWriteDimstyle, Release2000KeepsNewerVariablesInExtendedData) {
    struct Case {
        std::string what;
        std::function<void(DimStyle&)> change;
        std::vector<std::string> dimvars; // the extended data, empty for none
    };
    const std::vector<std::string> none;
    const auto list = [](std::vector<std::string> pairs) {
        std::vector<std::string> out{"1001 s ZENDRAL", "1000 s DIMVARS", "1002 s {"};
        out.insert(out.end(), pairs.begin(), pairs.end());
        out.push_back("1002 s }");
        return out;
    };
    const std::vector<Case> cases = {
        {"defaults", [](DimStyle&) {}, none},
        {"default jog angle", [](DimStyle& s) { s.jogAngle = 45.0; }, none},
        {"jog angle", [](DimStyle& s) { s.jogAngle = 30.0; },
         list({"1070 i 50", "1040 r 0.52359877559829882"})},
        {"fixed length", [](DimStyle& s) { s.fixedExtLength = 2.5; },
         list({"1070 i 49", "1040 r 2.5"})},
        {"linetype", [](DimStyle& s) { s.dimLinetype = "Dashed"; },
         list({"1070 i 345", "1005 s 1F"})},
        // Differs from the default, but a blank linetype has nothing to write.
        {"blank linetype", [](DimStyle& s) { s.extLinetype2 = " "; }, none},
        {"unknown linetype", [](DimStyle& s) { s.extLinetype1 = "Hidden"; }, none},
        {"in table order",
         [](DimStyle& s) {
             s.extLinetype2 = "DASHED";
             s.fixedExt = true;
             s.arcSymbol = 2;
             s.jogAngle = 90.0;
         },
         list({"1070 i 50", "1040 r 1.5707963267948966", "1070 i 90", "1070 i 2", "1070 i 290",
               "1070 i 1", "1070 i 347", "1005 s 1F"})},
    };
    const int newer[] = {49, 50, 90, 290, 345, 346, 347};
    for (const auto& c : cases) {
        DimStyle s;
        s.name = "Old";
        c.change(s);
        const auto groups = dim_record(s, Version::R2000);
        EXPECT_EQ(from(groups, "1001 s ZENDRAL"), c.dimvars) << c.what;
        for (int code : newer) EXPECT_EQ(values(groups, code), none) << c.what << " " << code;
        // Every other variable stays in the record.
        EXPECT_EQ(values(groups, 40), std::vector<std::string>{"1"}) << c.what;
        EXPECT_EQ(values(groups, 79), std::vector<std::string>{"0"}) << c.what;
    }
}

TEST(DxfWriteDimstyle, LaterReleasesWriteNewerVariablesInTheRecord) {
    DimStyle s;
    s.name = "New";
    s.jogAngle = 30.0;
    s.fixedExtLength = 2.5;
    s.fixedExt = true;
    s.arcSymbol = 1;
    s.dimLinetype = "Dashed";
    s.extLinetype1 = "Dashed";
    for (Version release : {Version::R2004, Version::R2007, Version::R2013, Version::R2018}) {
        const auto groups = dim_record(s, release);
        EXPECT_EQ(values(groups, 49), std::vector<std::string>{"2.5"});
        EXPECT_EQ(values(groups, 50), std::vector<std::string>{"0.52359877559829882"});
        EXPECT_EQ(values(groups, 90), std::vector<std::string>{"1"});
        EXPECT_EQ(values(groups, 290), std::vector<std::string>{"1"});
        EXPECT_EQ(values(groups, 345), std::vector<std::string>{"1F"});
        EXPECT_EQ(values(groups, 346), std::vector<std::string>{"1F"});
        EXPECT_EQ(values(groups, 347), std::vector<std::string>{});
        EXPECT_EQ(from(groups, "1001 s ZENDRAL"), std::vector<std::string>{});
    }
}

TEST(DxfWriteDimstyle, AnnotativeDataComesBeforeTheVariableList) {
    DimStyle s;
    s.name = "Both";
    s.annotative = true;
    s.fixedExtLength = 3.0;
    EXPECT_EQ(from(dim_record(s, Version::R2000), "1001 s AcadAnnotative"),
              (std::vector<std::string>{
                  "1001 s AcadAnnotative",
                  "1000 s AnnotativeData",
                  "1002 s {",
                  "1070 i 1",
                  "1070 i 1",
                  "1002 s }",
                  "1001 s ZENDRAL",
                  "1000 s DIMVARS",
                  "1002 s {",
                  "1070 i 49",
                  "1040 r 3",
                  "1002 s }",
              }));
}

// ---- Reading back --------------------------------------------------------

// A drawing whose styles, views and coordinate systems the reader gives back
// unchanged.
Drawing styled_drawing() {
    Drawing d = Drawing::bare();
    TextStyle notes = text_style("Notes", "arial.ttf");
    notes.height = 2.5;
    notes.widthFactor = 0.75;
    notes.oblique = 0.25;
    notes.backwards = true;
    notes.vertical = true;
    notes.annotative = true;
    d.text_styles.push_back(notes);

    zendral_model::Linetype fence;
    fence.name = "Fence";
    fence.description = "-- o --";
    zendral_model::DashElement dash;
    dash.length = 1.0;
    zendral_model::DashElement text;
    text.length = -0.5;
    text.text = "GAS";
    text.style = "NOTES";
    zendral_model::DashElement shape;
    shape.length = -0.5;
    shape.shape = 132;
    shape.style = "ltypeshp.shx";
    fence.elements = {dash, text, shape};
    d.linetypes.push_back(fence);
    d.linetypes.push_back(zendral_model::Linetype::simple("Dashed", "__ __", {0.5, -0.25}));

    NamedView plan = view("Plan");
    plan.twist = 0.5;
    plan.layerState = "Walls";
    d.views.push_back(plan);
    NamedView sheet = view("Sheet");
    sheet.layout = "Layout1";
    d.views.push_back(sheet);

    Ucs u;
    u.name = "Tilted";
    u.origin = {1.0, 2.0, 3.0};
    u.xAxis = {0.0, 1.0, 0.0};
    u.yAxis = {-1.0, 0.0, 0.0};
    d.ucs.push_back(u);

    DimStyle mech;
    mech.name = "Mech";
    mech.post = "<> mm";
    mech.textStyle = "Notes";
    mech.decimalSeparator = ",";
    mech.textColor = zendral_color::Color::Index{3};
    mech.dimLineColor = zendral_color::Color::ByLayer{};
    mech.decimals = 2;
    mech.textInside = true;
    mech.jogAngle = 30.0;
    mech.fixedExt = true;
    mech.fixedExtLength = 2.5;
    mech.arcSymbol = 1;
    mech.dimLinetype = "Dashed";
    mech.dimLineweight = zendral_model::Lineweight::of_mm100(25);
    mech.annotative = true;
    d.dim_styles.push_back(mech);
    return d;
}

TEST(DxfWriteStyleTables, ReaderGetsTheSameStylesViewsAndDimensionStyles) {
    const Drawing d = styled_drawing();
    for (Version release : {Version::R2000, Version::R2018}) {
        W w = W::starting_at(0);
        Ctx ctx;
        TablesState st;
        dxf_write::begin_tables(w);
        dxf_write::write_ltype_table(w, ctx, d.linetypes, st);
        dxf_write::write_layer_table(w, d.layers);
        dxf_write::write_style_tables(w, ctx, d, st, release);
        w.s(0, "ENDSEC");
        w.s(0, "EOF");

        const auto back = dxf_read::read(zendral_dxf::write_ascii_as(w.tags, true));
        ASSERT_TRUE(back) << to_string(release);
        EXPECT_EQ(back->text_styles, d.text_styles) << to_string(release);
        EXPECT_EQ(back->views, d.views) << to_string(release);
        EXPECT_EQ(back->ucs, d.ucs) << to_string(release);
        EXPECT_EQ(back->dim_styles, d.dim_styles) << to_string(release);
        // The elements point at the text style and the shape file again.
        const zendral_model::Linetype* fence = back->linetype("Fence");
        ASSERT_NE(fence, nullptr);
        ASSERT_EQ(fence->elements.size(), 3u);
        EXPECT_EQ(fence->elements[1].style, std::optional<std::string>("Notes"));
        EXPECT_EQ(fence->elements[2].style, std::optional<std::string>("ltypeshp.shx"));
    }
}

} // namespace write_styles_test
} // namespace
} // namespace zendral_io
