#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "zendral_base/json_error.hpp"
#include "zendral_model/table_style.hpp"

#include "model_test_support.hpp"

namespace {

using namespace zendral_model;

using zendral_model::test::kInf;
using zendral_model::test::kNaN;

CellStyle named(std::string name, std::uint8_t align = 7) {
    CellStyle s;
    s.name = std::move(name);
    s.align = align;
    return s;
}

TEST(TableStyle, Defaults) {
    const TableStyle t;
    EXPECT_EQ(t.name, "Standard");
    EXPECT_EQ(t.textHeight, 0.18);
    EXPECT_EQ(t.margin, 0.06);
    EXPECT_TRUE(t.title);
    EXPECT_TRUE(t.header);
    EXPECT_TRUE(t.cellStyles.empty());

    const CellStyle c;
    EXPECT_EQ(c.name, "Data");
    EXPECT_EQ(c.textStyle, "Standard");
    EXPECT_EQ(c.textHeight, 0.18);
    EXPECT_EQ(c.textColor, Color(Color::ByBlock{}));
    EXPECT_FALSE(c.fill.has_value());
    EXPECT_EQ(c.align, 4);
    EXPECT_EQ(c.marginH, 0.06);
    EXPECT_EQ(c.marginV, 0.06);
    EXPECT_EQ(c.format, CellFormat::general);
    EXPECT_EQ(c.precision, 2);
    EXPECT_FALSE(c.merge);
    for (const CellBorder* b : {&c.borders.top, &c.borders.insideH, &c.borders.bottom,
                                &c.borders.left, &c.borders.insideV, &c.borders.right}) {
        EXPECT_TRUE(b->visible);
        EXPECT_EQ(b->color, Color(Color::ByBlock{}));
        EXPECT_EQ(b->lineweight, Lineweight::by_block());
    }
}

TEST(TableStyle, BuiltInStylesComeFromTheTableStyle) {
    TableStyle t;
    for (const char* name : {"Data", "data", "DATA", "dAtA"}) {
        const CellStyle s = t.cell_style(name);
        EXPECT_EQ(s.name, "Data") << name;
        EXPECT_EQ(s.textHeight, 0.18);
        EXPECT_EQ(s.marginH, 0.06);
        EXPECT_EQ(s.marginV, 0.06);
        EXPECT_EQ(s.align, 4);
        EXPECT_EQ(s.precision, 2);
        EXPECT_FALSE(s.merge);
    }
    const CellStyle header = t.cell_style("HEADER");
    EXPECT_EQ(header.name, "Header");
    EXPECT_EQ(header.align, 5);
    EXPECT_FALSE(header.merge);
    EXPECT_EQ(header.textHeight, 0.18);

    const CellStyle title = t.cell_style("title");
    EXPECT_EQ(title.name, "Title");
    EXPECT_EQ(title.textHeight, 0.18 * 1.4);
    EXPECT_TRUE(title.merge);
    EXPECT_EQ(title.align, 5);
    // Everything else stays at the template's values.
    CellStyle rest = title;
    rest.name = "Data";
    rest.textHeight = 0.18;
    rest.merge = false;
    rest.align = 4;
    EXPECT_EQ(rest, CellStyle{});

    t.textHeight = 0.5;
    t.margin = 0.1;
    EXPECT_EQ(t.cell_style("Data").textHeight, 0.5);
    EXPECT_EQ(t.cell_style("Data").marginH, 0.1);
    EXPECT_EQ(t.cell_style("Header").marginV, 0.1);
    EXPECT_DOUBLE_EQ(t.cell_style("Title").textHeight, 0.7);

    EXPECT_FALSE(t.base_cell_style("Notes").has_value());
    EXPECT_FALSE(t.base_cell_style(" Data").has_value());
    EXPECT_FALSE(t.base_cell_style("Data ").has_value());
}

TEST(TableStyle, StoredOverridesDoNotFollowTheTableStyle) {
    TableStyle t;
    CellStyle h = t.cell_style("Header");
    h.fill = Color::Index{3};
    ASSERT_TRUE(t.set_cell_style(h).ok());
    t.textHeight = 1.0;
    const CellStyle got = t.cell_style("header");
    EXPECT_EQ(got.textHeight, 0.18);
    EXPECT_EQ(got.fill, std::optional<Color>(Color::Index{3}));
    EXPECT_EQ(t.cell_style("Data").textHeight, 1.0);
}

TEST(TableStyle, UnknownNamesResolveToData) {
    TableStyle t;
    EXPECT_EQ(t.cell_style("Notes"), *t.base_cell_style("Data"));
    EXPECT_EQ(t.cell_style(""), *t.base_cell_style("Data"));
    EXPECT_EQ(t.cell_style(" Data"), *t.base_cell_style("Data")); // not trimmed on lookup

    CellStyle data = named("data", 9);
    ASSERT_TRUE(t.set_cell_style(data).ok());
    ASSERT_TRUE(t.set_cell_style(named("Notes", 3)).ok());
    EXPECT_EQ(t.cell_style("Notes").align, 3);
    EXPECT_EQ(t.cell_style("NOTES").align, 3);
    // Neither stored nor built in: the stored "data" override.
    EXPECT_EQ(t.cell_style("Other").name, "data");
    EXPECT_EQ(t.cell_style("Other").align, 9);
    EXPECT_EQ(t.cell_style("DATA").align, 9);
}

TEST(TableStyle, NonAsciiLettersAreNotFolded) {
    TableStyle t;
    ASSERT_TRUE(t.set_cell_style(named("Überschrift", 1)).ok());
    EXPECT_EQ(t.cell_style("ÜBERSCHRIFT").align, 1);
    EXPECT_EQ(t.cell_style("überschrift").name, "Data");
    EXPECT_TRUE(CellStyle::is_builtin("tItLe"));
    EXPECT_FALSE(CellStyle::is_builtin("Datа")); // Cyrillic а
    EXPECT_FALSE(CellStyle::is_builtin("Data "));
    EXPECT_FALSE(CellStyle::is_builtin(""));
}

TEST(TableStyle, NamesListBuiltInsFirstWithoutDuplicates) {
    TableStyle t;
    EXPECT_EQ(t.cell_style_names(), (std::vector<std::string>{"Title", "Header", "Data"}));
    ASSERT_TRUE(t.set_cell_style(named("Total")).ok());
    ASSERT_TRUE(t.set_cell_style(named("title")).ok());
    ASSERT_TRUE(t.set_cell_style(named("Notes")).ok());
    EXPECT_EQ(t.cell_style_names(),
              (std::vector<std::string>{"Title", "Header", "Data", "Total", "Notes"}));
}

TEST(TableStyle, StoringReplacesAndMovesToTheEnd) {
    TableStyle t;
    ASSERT_TRUE(t.set_cell_style(named("A", 1)).ok());
    ASSERT_TRUE(t.set_cell_style(named("B", 2)).ok());
    ASSERT_TRUE(t.set_cell_style(named("a", 3)).ok());
    ASSERT_EQ(t.cellStyles.size(), 2u);
    EXPECT_EQ(t.cellStyles[0].name, "B");
    EXPECT_EQ(t.cellStyles[1].name, "a"); // the spelling given
    EXPECT_EQ(t.cellStyles[1].align, 3);

    // Duplicates that came from elsewhere all go.
    t.cellStyles = {named("X", 1), named("B", 2), named("x", 3)};
    ASSERT_TRUE(t.set_cell_style(named("X", 5)).ok());
    ASSERT_EQ(t.cellStyles.size(), 2u);
    EXPECT_EQ(t.cellStyles[0].name, "B");
    EXPECT_EQ(t.cellStyles[1].align, 5);

    // A trimmed name overrides the built-in style; a lower-case override is found.
    ASSERT_TRUE(t.set_cell_style(named(" Data ", 9)).ok());
    EXPECT_EQ(t.cellStyles.back().name, "Data");
    EXPECT_EQ(t.cell_style("Data").align, 9);
    ASSERT_TRUE(t.set_cell_style(named("title", 8)).ok());
    EXPECT_EQ(t.cell_style("Title").align, 8);
    EXPECT_EQ(t.cell_style("Title").name, "title");
}

TEST(TableStyle, StoringTheBuiltInStyleRemovesTheOverride) {
    TableStyle t;
    CellStyle h = t.cell_style("Header");
    h.align = 1;
    ASSERT_TRUE(t.set_cell_style(h).ok());
    ASSERT_EQ(t.cellStyles.size(), 1u);

    CellStyle reset = *t.base_cell_style("Header");
    reset.name = "HEADER";
    ASSERT_TRUE(t.set_cell_style(reset).ok());
    EXPECT_TRUE(t.cellStyles.empty());
    EXPECT_EQ(t.cell_style("Header"), *t.base_cell_style("Header"));

    // Equal to the built-in style only once sanitised: still a reset.
    CellStyle unsanitised = *t.base_cell_style("Title");
    unsanitised.precision = 2;
    unsanitised.name = "  Title";
    ASSERT_TRUE(t.set_cell_style(unsanitised).ok());
    EXPECT_TRUE(t.cellStyles.empty());

    // The built-in style of another table style is not a reset here.
    TableStyle other;
    other.textHeight = 1.0;
    ASSERT_TRUE(t.set_cell_style(*other.base_cell_style("Data")).ok());
    EXPECT_EQ(t.cellStyles.size(), 1u);
}

TEST(TableStyle, TheSixtyFifthStoredStyleIsRefused) {
    TableStyle t;
    for (int i = 0; i < 64; ++i) {
        ASSERT_TRUE(t.set_cell_style(named("S" + std::to_string(i))).ok()) << i;
    }
    ASSERT_EQ(t.cellStyles.size(), TableStyle::kMaxCellStyles);
    const TableStyle before = t;

    auto r = t.set_cell_style(named("New"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(),
              "the table style \"Standard\" already holds 64 cell styles; \"New\" was not stored");
    EXPECT_EQ(t, before);

    // A name already stored is replaced and moves to the end.
    ASSERT_TRUE(t.set_cell_style(named("s3", 2)).ok());
    ASSERT_EQ(t.cellStyles.size(), 64u);
    EXPECT_EQ(t.cellStyles.back().name, "s3");
    EXPECT_EQ(t.cellStyles[3].name, "S4");

    // A reset of a built-in name needs no room.
    ASSERT_TRUE(t.set_cell_style(*t.base_cell_style("Data")).ok());
    EXPECT_EQ(t.cellStyles.size(), 64u);

    // Overrides of the built-in names are kept beside the 64 custom styles,
    // and do not count towards them.
    for (const char* builtin : {"Title", "header", "DATA"}) {
        CellStyle changed = t.cell_style(builtin);
        changed.name = builtin;
        changed.precision = 6;
        ASSERT_TRUE(t.set_cell_style(changed).ok()) << builtin;
        EXPECT_EQ(t.cell_style(builtin).precision, 6) << builtin;
    }
    EXPECT_EQ(t.cellStyles.size(), 67u);
    const TableStyle with_overrides = t;
    EXPECT_FALSE(t.set_cell_style(named("New")).ok());
    EXPECT_EQ(t, with_overrides);
}

TEST(CellStyle, SanitisingBringsValuesIntoRange) {
    struct HeightCase {
        double in, out;
    };
    for (const HeightCase c : {HeightCase{0, 0.18},
                               {-1, 0.18},
                               {kNaN, 0.18},
                               {kInf, 0.18},
                               {-kInf, 0.18},
                               {5e9, 1e9},
                               {1e9, 1e9},
                               {2.5, 2.5}}) {
        CellStyle s;
        s.textHeight = c.in;
        EXPECT_EQ(s.sanitized().textHeight, c.out) << c.in;
    }
    struct MarginCase {
        double in, out;
    };
    for (const MarginCase c :
         {MarginCase{-0.5, 0}, {kInf, 0}, {kNaN, 0}, {2e9, 1e9}, {0.3, 0.3}, {0, 0}}) {
        CellStyle s;
        s.marginH = c.in;
        s.marginV = c.in;
        const CellStyle out = s.sanitized();
        EXPECT_EQ(out.marginH, c.out) << c.in;
        EXPECT_EQ(out.marginV, c.out) << c.in;
    }
    CellStyle negzero;
    negzero.marginH = -0.0;
    EXPECT_FALSE(std::signbit(negzero.sanitized().marginH));

    for (int a = 0; a <= 255; a += 1) {
        CellStyle s;
        s.align = static_cast<std::uint8_t>(a);
        EXPECT_EQ(s.sanitized().align, a >= 1 && a <= 9 ? a : 4) << a;
    }
    CellStyle p;
    p.precision = 12;
    EXPECT_EQ(p.sanitized().precision, 8);
    p.precision = 8;
    EXPECT_EQ(p.sanitized().precision, 8);
    p.precision = 0;
    EXPECT_EQ(p.sanitized().precision, 0);
}

TEST(CellStyle, SanitisingNamesAndTextStyles) {
    CellStyle s;
    s.name = std::string(300, 'n');
    EXPECT_EQ(s.sanitized().name, std::string(255, 'n'));
    // Characters, not bytes: 300 two-byte letters keep 255 letters.
    std::string umlauts;
    for (int i = 0; i < 300; ++i) umlauts += "ü";
    s.name = "\xE2\x80\x83 " + umlauts + "\t\n"; // em space before
    const std::string cut = s.sanitized().name;
    EXPECT_EQ(cut.size(), 510u);
    EXPECT_EQ(cut, umlauts.substr(0, 510));

    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case c : {Case{"", "Standard"},
                         {"   ", "Standard"},
                         {"\t\xC2\xA0", "Standard"},
                         {" Romans ", " Romans "},
                         {"Romans", "Romans"}}) {
        CellStyle t;
        t.textStyle = c.in;
        EXPECT_EQ(t.sanitized().textStyle, c.out) << "[" << c.in << "]";
    }

    // Colours, fill, borders, format and merge are kept as they are.
    CellStyle k;
    k.textColor = Color::Index{0};
    k.fill = Color::True{{1, 2, 3}};
    k.borders.left.visible = false;
    k.format = CellFormat::percent;
    k.merge = true;
    EXPECT_EQ(k.sanitized(), k);
}

TEST(CellStyle, FormatsNumbers) {
    struct Case {
        CellFormat format;
        std::uint8_t precision;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {CellFormat::general, 2, 1.5, "1.5"},
        {CellFormat::general, 2, 100, "100"},
        {CellFormat::general, 2, 0.1 + 0.2, "0.3"},
        {CellFormat::general, 2, -0.001, "0"},
        {CellFormat::general, 2, 0.125, "0.12"}, // a tie goes to the even digit
        {CellFormat::general, 2, 0.375, "0.38"},
        {CellFormat::general, 2, -2.5, "-2.5"},
        {CellFormat::general, 0, -0.4, "0"},
        {CellFormat::general, 0, -0.0, "0"},
        {CellFormat::general, 0, 120, "120"}, // no point: zeros stay
        {CellFormat::text, 3, 2.1, "2.1"},
        {CellFormat::decimal, 2, 1.5, "1.50"},
        {CellFormat::decimal, 2, -0.001, "-0.00"},
        {CellFormat::decimal, 2, -0.0, "-0.00"},
        {CellFormat::decimal, 0, 2.5, "2"},
        {CellFormat::decimal, 0, 3.5, "4"},
        {CellFormat::decimal, 2, 1e21, "1000000000000000000000.00"},
        {CellFormat::decimal, 20, 1.0 / 3.0, "0.33333333"}, // precision above 8 acts as 8
        {CellFormat::general, 20, 1.0 / 3.0, "0.33333333"},
        {CellFormat::decimal, 2, 2.675, "2.67"}, // the binary value is below the tie
        {CellFormat::percent, 1, 0.256, "25.6%"},
        {CellFormat::percent, 0, 0.5, "50%"},
        {CellFormat::percent, 2, -0.0001, "-0.01%"},
    };
    for (const Case& c : cases) {
        CellStyle s;
        s.format = c.format;
        s.precision = c.precision;
        EXPECT_EQ(s.format_number(c.value), c.text)
            << cell_format_name(c.format) << " " << int(c.precision) << " " << c.value;
    }
    for (CellFormat f :
         {CellFormat::general, CellFormat::decimal, CellFormat::percent, CellFormat::text}) {
        CellStyle s;
        s.format = f;
        EXPECT_EQ(s.format_number(kInf), "#NUM");
        EXPECT_EQ(s.format_number(-kInf), "#NUM");
        EXPECT_EQ(s.format_number(kNaN), "#NUM");
    }
    // The largest double has no finite percentage.
    CellStyle pct;
    pct.format = CellFormat::percent;
    EXPECT_EQ(pct.format_number(std::numeric_limits<double>::max()), "#NUM");
    CellStyle dec;
    dec.format = CellFormat::decimal;
    dec.precision = 8;
    EXPECT_EQ(dec.format_number(-std::numeric_limits<double>::max()).size(), 1u + 309u + 9u);
}

zendral_base::Result<CellStyle> read_cell(const std::string& text) {
    return cell_style_from_json_text(text);
}

TEST(CellStyle, JsonTextKeepsFieldOrder) {
    std::string text;
    append_json(text, CellStyle{});
    const std::string border =
        R"({"visible":true,"color":{"kind":"byBlock"},"lineweight":"byBlock"})";
    EXPECT_EQ(text, R"({"name":"Data","textStyle":"Standard","textHeight":0.18,)"
                    R"("textColor":{"kind":"byBlock"},"fill":null,"align":4,"marginH":0.06,)"
                    R"("marginV":0.06,"borders":{"top":)" +
                        border + R"(,"insideH":)" + border + R"(,"bottom":)" + border +
                        R"(,"left":)" + border + R"(,"insideV":)" + border + R"(,"right":)" +
                        border + R"(},"format":"general","precision":2,"merge":false})");
}

TEST(CellStyle, JsonReadsBackEqual) {
    CellStyle s;
    s.name = "Totals \"bold\"";
    s.textStyle = "Romans";
    s.textHeight = 0.25;
    s.textColor = Color::True{{10, 20, 30}};
    s.fill = Color::Index{254};
    s.align = 9;
    s.marginH = 0.5;
    s.marginV = 0;
    s.borders.insideV = CellBorder{false, Color::Index{1}, Lineweight::of_mm100(35)};
    s.borders.right.lineweight = Lineweight::default_weight();
    s.borders.top.color = Color::ByLayer{};
    s.format = CellFormat::text;
    s.precision = 0;
    s.merge = true;

    std::string text;
    append_json(text, s);
    auto back = read_cell(text);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, s);

    auto from_value = cell_style_from_json(to_json_value(s));
    ASSERT_TRUE(from_value.ok()) << from_value.error();
    EXPECT_EQ(*from_value, s);
}

TEST(CellStyle, JsonReadingTakesDefaultsForMissingKeys) {
    auto s = read_cell(R"({"name":"Notes","format":"percent"})");
    ASSERT_TRUE(s.ok()) << s.error();
    CellStyle expected;
    expected.name = "Notes";
    expected.format = CellFormat::percent;
    EXPECT_EQ(*s, expected);

    auto nameless = read_cell(R"({"align":2,"unknown":[1,2]})");
    ASSERT_TRUE(nameless.ok()) << nameless.error();
    EXPECT_EQ(nameless->name, "Data");
    EXPECT_EQ(nameless->align, 2);

    auto top = read_cell(R"({"borders":{"top":{"visible":false}}})");
    ASSERT_TRUE(top.ok()) << top.error();
    CellBorders borders;
    borders.top.visible = false;
    EXPECT_EQ(top->borders, borders);
    EXPECT_EQ(top->borders.top.color, Color(Color::ByBlock{}));
    EXPECT_EQ(top->borders.top.lineweight, Lineweight::by_block());

    // Read values are not sanitised.
    auto raw = read_cell(R"({"name":"  x ","textHeight":-3,"align":0,"precision":200})");
    ASSERT_TRUE(raw.ok()) << raw.error();
    EXPECT_EQ(raw->name, "  x ");
    EXPECT_EQ(raw->textHeight, -3);
    EXPECT_EQ(raw->align, 0);
    EXPECT_EQ(raw->precision, 200);

    auto fill = read_cell(R"({"fill":{"kind":"index","value":5}})");
    ASSERT_TRUE(fill.ok()) << fill.error();
    EXPECT_EQ(fill->fill, std::optional<Color>(Color::Index{5}));
}

TEST(CellStyle, BadJsonFails) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {R"({"format":"currency"})",
         "unknown variant `currency`, expected one of `general`, `decimal`, `percent`, `text`"},
        {R"({"format":"Percent"})",
         "unknown variant `Percent`, expected one of `general`, `decimal`, `percent`, `text`"},
        {R"({"format":1})", "invalid type: integer `1`, expected enum CellFormat"},
        {"[1]", "invalid type: integer `1`, expected a string"},
        {"7", "invalid type: integer `7`, expected struct CellStyle"},
        {R"({"borders":[]})", ""}, // an empty array form is all defaults
        {R"({"borders":5})", "invalid type: integer `5`, expected struct CellBorders"},
        {R"({"borders":{"left":"none"}})",
         R"(invalid type: string "none", expected struct CellBorder)"},
        {R"({"borders":{"left":{"visible":"no"}}})",
         R"(invalid type: string "no", expected a boolean)"},
        {R"({"align":300})", "invalid value: integer `300`, expected u8"},
        {R"({"textHeight":"big"})", R"(invalid type: string "big", expected f64)"},
        {R"({"merge":null})", "invalid type: null, expected a boolean"},
        {R"({"textColor":null})", "invalid type: null, expected adjacently tagged enum Color"},
    };
    for (const Case& c : cases) {
        auto s = read_cell(c.text);
        if (*c.error == '\0') {
            EXPECT_TRUE(s.ok()) << c.text;
            continue;
        }
        ASSERT_FALSE(s.ok()) << c.text;
        EXPECT_EQ(s.error(), c.error) << c.text;
    }
    for (const char* broken :
         {"", "{", R"({"name":"a",})", R"({"name":"a"} x)", R"({"align":1,"align":2})"}) {
        auto s = read_cell(broken);
        EXPECT_FALSE(s.ok()) << broken;
    }
}

TEST(TableStyle, JsonValue) {
    TableStyle t;
    EXPECT_EQ(to_json_value(t).dump(),
              R"({"header":true,"margin":0.06,"name":"Standard","textHeight":0.18,"title":true})");
    ASSERT_TRUE(t.set_cell_style(named("Notes")).ok());
    t.textHeight = kNaN;
    const nlohmann::json v = to_json_value(std::vector<TableStyle>{t});
    ASSERT_EQ(v.size(), 1u);
    EXPECT_TRUE(v[0]["textHeight"].is_null());
    ASSERT_EQ(v[0]["cellStyles"].size(), 1u);
    EXPECT_EQ(v[0]["cellStyles"][0]["name"], "Notes");
    EXPECT_EQ(v[0]["cellStyles"][0]["align"], 7);
    EXPECT_EQ(v[0]["cellStyles"][0]["format"], "general");
    EXPECT_TRUE(v[0]["cellStyles"][0]["fill"].is_null());
    EXPECT_EQ(v[0]["cellStyles"][0]["borders"]["insideH"]["lineweight"], "byBlock");
}

} // namespace
