/*
 * Checks the JSON text of plot style tables in both directions: built tables are written and
 * compared with exact text, and hand-written text is read and compared field by field or by its
 * error message. Two ways of reading are covered. File text must carry the format marker and is
 * normalised on the way in, while the direct JSON functions take the bare table, refuse a repeated
 * key and add no styles. Errors fall into two families told apart by prefix: "not a" for text that
 * is no JSON or has no marker, and "bad plot style table" for a member with a wrong value. Many
 * messages are compared word for word, so rewording one breaks these tests.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "file_text_util.hpp"
#include "zendral_model/plot_style.hpp"
#include "zendral_model/plot_style_file.hpp"

namespace {

using namespace zendral_model;
using namespace zendral_model::plotstyle;
using nlohmann::json;
using zendral_color::Rgb;

// An empty string gives a file with the marker and nothing else, which must still read as a table.
std::string with_marker(const std::string& members) {
    return test::with_file_marker("zendralPlotStyleTable", members);
}
constexpr auto read_ok = test::read_file_ok<PlotStyleTable>;
constexpr auto read_error = test::read_file_error<PlotStyleTable>;

// --- Writing ---

TEST(PlotStyleFile, WrittenIndentedWithSortedKeysAndOnlyWhatDiffers) {
    // Each field of this style is moved off its default so that its key must appear. The quotes in
    // the name have to come out escaped, while the two UTF-8 bytes of the accented letter pass
    // through as they are.
    PlotStyle thick = PlotStyle::object("Thick \"bold\"");
    thick.lineweight = 50;
    thick.color = Rgb{255, 128, 0};
    thick.screening = 40;
    thick.end = EndStyle::round;
    thick.fill = FillStyle::slantLeft;
    thick.description = "caf\xc3\xa9";
    thick.linetype = "Dashed";
    thick.grayscale = true;
    thick.join = JoinStyle::miter;
    // One style goes in and two are expected in the text, because a named table gets "Normal" in
    // front. That style differs from the defaults in nothing, so only its name is written.
    const PlotStyleTable t = PlotStyleTable::named("pens.stb", "", {thick});
    // Leaving out defaults applies to the styles only: the table's own description is written even
    // when empty. The comparison takes in the indentation and the lack of a final line break.
    EXPECT_EQ(t.to_file_text(), R"({
  "description": "",
  "kind": "named",
  "name": "pens.stb",
  "styles": [
    {
      "name": "Normal"
    },
    {
      "color": "#ff8000",
      "description": "café",
      "end": "round",
      "fill": "slantLeft",
      "grayscale": true,
      "join": "miter",
      "linetype": "Dashed",
      "lineweight": 50,
      "name": "Thick \"bold\"",
      "screening": 40
    }
  ],
  "zendralPlotStyleTable": 1
})");
}

TEST(PlotStyleFile, CompactTextKeepsDeclarationOrder) {
    PlotStyle s = PlotStyle::object("A");
    s.fill = FillStyle::solid;
    // Black and zero screening are values in their own right and must be written, not mistaken for
    // unset ones.
    s.color = Rgb{0, 0, 0};
    s.screening = 0;
    std::string out;
    // The table is built as a plain aggregate, not through named(), so no "Normal" is put before A
    // and B.
    append_json(out, PlotStyleTable{"t", "d", PlotStyleKind::named, {s, PlotStyle::object("B")}});
    EXPECT_EQ(out, R"({"name":"t","description":"d","kind":"named","styles":[)"
                   R"({"name":"A","color":"#000000","screening":0,"fill":"solid"},{"name":"B"}]})");
    // And it reads back, as the tables kept in a drawing are.
    const auto back = table_from_json_text(out);
    ASSERT_TRUE(back) << back.error();
    // Index 0 is still A: this way of reading does not add "Normal" as reading a file does.
    EXPECT_EQ(back->styles[0], s);
    // Parsed values are compared here, so the order of keys no longer counts, only their content.
    EXPECT_EQ(to_json_value(*back), json::parse(out));
}

TEST(PlotStyleFile, DefaultCtbHoldsOnlyNames) {
    const json v = json::parse(PlotStyleTable::builtin("default.ctb")->to_file_text());
    ASSERT_EQ(v["styles"].size(), 255u);
    for (std::size_t i = 0; i < 255; ++i) {
        // Positions start at 0 and the names at 1, so position 0 must be Color_1 and position 254
        // Color_255. Comparing the whole object makes any key besides the name a failure.
        EXPECT_EQ(v["styles"][i], json({{"name", "Color_" + std::to_string(i + 1)}}));
    }
}

// Reading a file trims names, fills in styles and drops repeats, so a built-in table comes back
// equal only if it already has the form that reading produces.
TEST(PlotStyleFile, BuiltinTablesRoundTrip) {
    for (const char* name :
         {"default.ctb", "monochrome.ctb", "grayscale.ctb", "default.stb", "monochrome.stb"}) {
        const PlotStyleTable t = *PlotStyleTable::builtin(name);
        EXPECT_EQ(read_ok(t.to_file_text()), t) << name;
    }
}

TEST(PlotStyleFile, EveryFieldRoundTrips) {
    PlotStyle s = PlotStyle::object("S");
    s.description = "d";
    s.color = Rgb{1, 2, 3};
    s.grayscale = true;
    // Zero here and for the lineweight catches a writer or reader that treats 0 as a missing
    // value.
    s.screening = 0;
    s.linetype = "HIDDEN";
    s.lineweight = 0;
    s.end = EndStyle::diamond;
    s.join = JoinStyle::diamond;
    s.fill = FillStyle::verticalBars;
    const PlotStyleTable t = PlotStyleTable::named("x.stb", "all", {s});
    EXPECT_EQ(read_ok(t.to_file_text()), t);
}

// --- Reading: the file ---

TEST(PlotStyleFile, SizeLimit) {
    // Refused before parsing, whatever the text holds.
    EXPECT_EQ(read_error(std::string(kMaxFileBytes + 1, ' ')),
              "the plot style table file is too large");
    // Exactly at the limit the text is read (white space after the object).
    std::string at = with_marker("");
    at.resize(kMaxFileBytes, ' ');
    // The limit is inclusive. The 255 styles are what a file without kind or styles is given,
    // which shows that the padded text was parsed.
    EXPECT_EQ(read_ok(at).styles.size(), 255u);
}

TEST(PlotStyleFile, NotJson) {
    for (const std::string& text : {std::string(""), with_marker("") + " x", std::string("{\"a\":"),
                                    std::string("[1,\n2,,]")}) {
        EXPECT_TRUE(read_error(text).starts_with("not a Vantor CAD plot style table: ")) << text;
    }
    // The position names the line and the column of the fault.
    EXPECT_EQ(read_error("[1,\n2,,]"), "not a Vantor CAD plot style table: unexpected ','; expected "
                                       "'[', '{', or a literal at line 2 column 2");
}

// The marker has to be a non-negative integer as written. 1.0 and 1e0 equal 1 but are
// floating-point in JSON, so they get the same message as a file with no marker.
TEST(PlotStyleFile, MarkerMissingOrOfTheWrongKind) {
    const std::string no_marker = "not a Vantor CAD plot style table (no `zendralPlotStyleTable`)";
    for (const std::string& text :
         {std::string("[]"), std::string("{\"name\": \"t\"}"), std::string("17"),
          std::string("{\"zendralPlotStyleTable\": 1.0}"),
          std::string("{\"zendralPlotStyleTable\": -1}"),
          std::string("{\"zendralPlotStyleTable\": \"1\"}"),
          std::string("{\"zendralPlotStyleTable\": 1e0}"),
          std::string("{\"zendralPlotStyleTable\": null}")}) {
        EXPECT_EQ(read_error(text), no_marker) << text;
    }
    EXPECT_EQ(read_error("{\"zendralPlotStyleTable\": 2}"),
              "plot style table format version 2 is newer than this Vantor CAD reads");
    // The largest unsigned 64-bit value must be reported in full, which a conversion to a signed
    // or narrower type would spoil.
    EXPECT_EQ(read_error("{\"zendralPlotStyleTable\": 18446744073709551615}"),
              "plot style table format version 18446744073709551615 is newer than this Vantor CAD "
              "reads");
    // Zero does count as a marker, so the message speaks of the version and not of a missing key.
    EXPECT_TRUE(read_error("{\"zendralPlotStyleTable\": 0}")
                    .starts_with("plot style table format version 0 "));
}

TEST(PlotStyleFile, MarkerAloneIsAnEmptyColourDependentTable) {
    const PlotStyleTable t = read_ok(with_marker(""));
    EXPECT_EQ(t.name, "");
    EXPECT_EQ(t.description, "");
    EXPECT_EQ(t.kind, PlotStyleKind::colorDependent);
    ASSERT_EQ(t.styles.size(), 255u);
    EXPECT_EQ(t.styles[0], PlotStyle::object("Color_1"));
    EXPECT_EQ(t.styles[254], PlotStyle::object("Color_255"));
}

TEST(PlotStyleFile, NamedWithoutStylesGetsNormal) {
    const PlotStyleTable t = read_ok(with_marker(R"("kind": "named", "name": "  mine.stb  ")"));
    EXPECT_EQ(t.name, "mine.stb");
    EXPECT_EQ(t.styles, std::vector<PlotStyle>{PlotStyle::object("Normal")});
}

TEST(PlotStyleFile, RepeatedKeysInAFileKeepTheLastValue) {
    const PlotStyleTable t = read_ok(with_marker(R"("name": "a", "name": "b")"));
    EXPECT_EQ(t.name, "b");
    // Where the JSON form is read directly, a repeated key is an error.
    EXPECT_FALSE(table_from_json_text(R"({"name": "a", "name": "b"})"));
}

TEST(PlotStyleFile, UnknownKeysAreIgnored) {
    const PlotStyleTable t = read_ok(with_marker(
        R"("extra": {"deep": [1, 2]}, "styles": [{"name": "x", "comment": "hi", "lineweight": 5}])"));
    // With no kind given the table is colour-dependent, so the first style listed sits at index 0.
    // In a named table "Normal" would come before it.
    EXPECT_EQ(t.styles[0].lineweight, 5);
}

// The nesting sits under a key that would otherwise be ignored, so depth is refused even where the
// value is not wanted. The text must stay below the size limit, or the size message would come
// instead.
TEST(PlotStyleFile, DeepNestingIsRefusedNotFollowed) {
    const std::string deep =
        with_marker("\"extra\": " + std::string(100000, '[') + std::string(100000, ']'));
    EXPECT_TRUE(read_error(deep).starts_with("not a Vantor CAD plot style table: "));
}

TEST(PlotStyleFile, RepeatedStylesAreDroppedBeforeTheCut) {
    // 20,000 styles, every other one a repeat of the first in another case.
    std::string styles;
    for (int i = 0; i < 20000; ++i) {
        styles += i == 0 ? "" : ",";
        styles += i % 2 == 0 ? R"({"name":"s)" + std::to_string(i) + "\"}" : R"({"name":"S0"})";
    }
    // The even positions give 10,000 different names and the odd ones repeat the first. Cutting to
    // 1024 before dropping repeats would leave only about half that many styles.
    const PlotStyleTable t = read_ok(with_marker(R"("kind": "named", "styles": [)" + styles + "]"));
    ASSERT_EQ(t.styles.size(), 1024u);
    EXPECT_EQ(t.styles[0].name, "Normal");
    // The first spelling, "s0", is the one kept, and "s2" follows it directly, so dropped repeats
    // leave no gaps.
    EXPECT_EQ(t.styles[1].name, "s0");
    EXPECT_EQ(t.styles[2].name, "s2");
}

// --- Reading: values ---

TEST(PlotStyleFile, Colours) {
    const Rgb orange{255, 128, 0};
    for (const std::string& c : {std::string(R"("  #FF8000 ")"), std::string(R"("##ff8000")"),
                                 std::string(R"("ff8000")"), std::string("[255, 128, 0]")}) {
        const PlotStyleTable t = read_ok(with_marker(R"("styles": [{"color": )" + c + "}]"));
        EXPECT_EQ(t.styles[0].color, orange) << c;
        // Whatever the spelling read, the colour is written in one form: a single "#" and
        // lower-case digits.
        EXPECT_NE(t.to_file_text().find("\"color\": \"#ff8000\""), std::string::npos);
    }
    EXPECT_EQ(read_ok(with_marker(R"("styles": [{"color": null}])")).styles[0].color, std::nullopt);

    // A string of the wrong shape gets this message, and other JSON types get the "invalid type"
    // one below. "+f8000" has six characters but a sign is no hex digit, and an array inside
    // quotes is still a string.
    const std::string hex_message = "bad plot style table: colour must be \"#rrggbb\"";
    for (const std::string& c :
         {std::string(R"("#ff80")"), std::string(R"("+f8000")"), std::string(R"("#ff 8000")"),
          std::string(R"("")"), std::string(R"("[255,128,0]")")}) {
        EXPECT_EQ(read_error(with_marker(R"("styles": [{"color": )" + c + "}]")), hex_message) << c;
    }
    for (const std::string& c :
         {std::string("16744448"), std::string("true"), std::string("{}"), std::string("[1, 2]"),
          std::string("[1, 2, 256]"), std::string("[1, 2, -1]"), std::string("[1, 2, 3.5]"),
          std::string("[1, 2, 3, 4]")}) {
        const std::string e = read_error(with_marker(R"("styles": [{"color": )" + c + "}]"));
        EXPECT_TRUE(e.starts_with("bad plot style table: invalid type: ")) << c << ": " << e;
        EXPECT_NE(e.find("expected a colour"), std::string::npos) << e;
    }
}

TEST(PlotStyleFile, NumbersOutOfRangeOrNotIntegers) {
    // The table is named, so style "A" lands at index 1, behind "Normal".
    const auto style = [](const std::string& members) {
        return with_marker(R"("kind": "named", "styles": [{"name": "A", )" + members + "}]");
    };
    // Excess is handled in two steps. A screening of 150 is lowered to 100, but 300, which no
    // longer fits in a byte, is an error. A lineweight of 300 is lowered to 211, but 70000, too
    // large for 16 bits, is an error.
    EXPECT_EQ(read_ok(style(R"("screening": 150)")).styles[1].screening, 100);
    EXPECT_EQ(read_ok(style(R"("lineweight": 300)")).styles[1].lineweight, 211);
    EXPECT_EQ(read_ok(style(R"("lineweight": null)")).styles[1].lineweight, std::nullopt);
    // 1e1 is refused although it equals 10, since it is not written as an integer. Null unsets a
    // lineweight but is no value for a description.
    for (const char* bad :
         {R"("screening": 300)", R"("screening": 50.5)", R"("screening": -1)",
          R"("screening": 1e1)", R"("lineweight": 70000)", R"("lineweight": "50")",
          R"("grayscale": 1)", R"("name": 5)", R"("linetype": 5)", R"("description": null)"}) {
        EXPECT_TRUE(read_error(style(bad)).starts_with("bad plot style table: ")) << bad;
    }
}

TEST(PlotStyleFile, EnumerationValues) {
    const auto end = [](const std::string& v) {
        return with_marker(R"("styles": [{"end": )" + v + "}]");
    };
    // A value may also be an object whose single key is the name and whose value is null. Any
    // other content, or a second key, is an error, as the cases below show.
    EXPECT_EQ(read_ok(end(R"({"round": null})")).styles[0].end, EndStyle::round);
    EXPECT_EQ(read_ok(end(R"("butt")")).styles[0].end, EndStyle::butt);
    EXPECT_EQ(read_error(end(R"("Round")")),
              "bad plot style table: unknown variant `Round`, expected one of `object`, `butt`, "
              "`square`, `round`, `diamond`");
    for (const char* bad : {R"({"round": 1})", R"({"round": null, "butt": null})", "3", "null"}) {
        EXPECT_TRUE(read_error(end(bad)).starts_with("bad plot style table: ")) << bad;
    }
    EXPECT_EQ(read_error(with_marker(R"("kind": "Named")")),
              "bad plot style table: unknown variant `Named`, expected `colorDependent` or "
              "`named`");
}

TEST(PlotStyleFile, EnumerationsFromTheirNamesAloneWithLetterCaseCounting) {
    struct Case {
        json value;
        std::optional<EndStyle> end;
        std::optional<JoinStyle> join;
        std::optional<FillStyle> fill;
    } const cases[] = {
        {"object", EndStyle::object, JoinStyle::object, FillStyle::object},
        {"round", EndStyle::round, JoinStyle::round, std::nullopt},
        {"diamond", EndStyle::diamond, JoinStyle::diamond, std::nullopt},
        {"butt", EndStyle::butt, std::nullopt, std::nullopt},
        {"miter", std::nullopt, JoinStyle::miter, std::nullopt},
        {"horizontalBars", std::nullopt, std::nullopt, FillStyle::horizontalBars},
        {"verticalBars", std::nullopt, std::nullopt, FillStyle::verticalBars},
        {"Round", std::nullopt, std::nullopt, std::nullopt},
        {"horizontalbars", std::nullopt, std::nullopt, std::nullopt},
        {" round", std::nullopt, std::nullopt, std::nullopt},
        {json::object({{"round", nullptr}}), std::nullopt, std::nullopt, std::nullopt},
        {1, std::nullopt, std::nullopt, std::nullopt},
        {nullptr, std::nullopt, std::nullopt, std::nullopt},
    };
    // These functions answer an unfit value with nullopt instead of an error, and they refuse the
    // object form that reading a file accepts. Names differ by enumeration: "butt" is an end but
    // neither a join nor a fill.
    for (const Case& c : cases) {
        EXPECT_EQ(end_style_from_json(c.value), c.end) << c.value.dump();
        EXPECT_EQ(join_style_from_json(c.value), c.join) << c.value.dump();
        EXPECT_EQ(fill_style_from_json(c.value), c.fill) << c.value.dump();
    }
}

TEST(PlotStyleFile, ArrayForms) {
    // A style may be an array, its values taken in declaration order. This one stops after the
    // screening, so the linetype and what follows keep their defaults.
    const PlotStyleTable t =
        read_ok(with_marker(R"("kind": "named", "styles": [["Pen", "d", "#010203", true, 20]])"));
    ASSERT_EQ(t.styles.size(), 2u);
    const PlotStyle& s = t.styles[1];
    EXPECT_EQ(s.name, "Pen");
    EXPECT_EQ(s.description, "d");
    EXPECT_EQ(s.color, (Rgb{1, 2, 3}));
    EXPECT_TRUE(s.grayscale);
    EXPECT_EQ(s.screening, 20);
    EXPECT_EQ(s.linetype, std::nullopt);

    const auto table = table_from_json(json::parse(R"(["t", "d", "named"])"));
    ASSERT_TRUE(table) << table.error();
    EXPECT_EQ(table->kind, PlotStyleKind::named);

    // A style has ten fields, so the eleventh element is refused rather than ignored, unlike an
    // unknown key in an object.
    EXPECT_TRUE(read_error(with_marker(R"("styles": [["a","","#000000",false,100,null,null,)"
                                       R"("object","object","object","extra"]])"))
                    .starts_with("bad plot style table: invalid length 11"));
    // A table as an array has four places, name, description, kind and styles, and a fifth element
    // is an error too.
    EXPECT_FALSE(table_from_json(json::parse(R"(["t", "d", "named", [], 5])")));
}

} // namespace
