/*
 * Holds DimStyle to its JSON form, to the lookup of fields by variable or key, to edits through
 * apply_fields and with_overrides, and to follow_text, which moves a dimension line after its
 * text. Two ways of taking values are kept apart: dim_style_from_json is strict and fails whole
 * with a message, while apply_fields converts what it can, keeps those changes and returns the
 * keys it rejected. The apply tables run through run_cases, which compares a style before and
 * after as json, so they rely on to_json_value, checked by the record tests at the top.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "zendral_base/json_error.hpp"
#include "zendral_model/dim_style.hpp"
#include "zendral_model/entity/dimension.hpp"

namespace {

using namespace zendral_model;
using nlohmann::json;
using Strings = std::vector<std::string>;

// Malformed text fails the test and yields null. apply_fields takes null as no change, so further
// failures may follow from the first one.
json parse(const char* text) {
    auto r = zendral_base::parse_json(text);
    EXPECT_TRUE(r.ok()) << text;
    return r.ok() ? *r : json();
}

// A dimension of the given kind with every other field at its default. (The
// compiler cannot default-construct DimKind, whose first alternative has a
// member initialiser, so the kind is given and the other fields left out.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
template <class Kind>
Dimension dimension(Kind kind) {
    return Dimension{.kind = DimKind{kind}};
}
#pragma GCC diagnostic pop

// --- the record and its JSON form -------------------------------------------------

TEST(DimStyleRecord, Iso25DiffersFromStandardInExactlyFifteenFields) {
    // Comparing the JSON forms finds a difference in any written field, without a list of fields
    // to maintain here.
    const json standard = to_json_value(DimStyle{});
    const json iso = to_json_value(DimStyle::iso25());
    const json expected = parse(R"({
        "name": "ISO-25", "arrowSize": 2.5, "extOffset": 0.625, "extExtend": 1.25,
        "textHeight": 2.5, "textGap": 0.625, "decimals": 2, "textAbove": 1,
        "textInsideHorizontal": false, "textOutsideHorizontal": false, "centerMark": 2.5,
        "zeroSuppression": 8, "baselineSpacing": 3.75, "forceLineInside": true, "tolJust": 0})");
    // Collects only the keys whose values differ, so the comparison fails both when a listed
    // difference is gone and when an unlisted one appears.
    json changed = json::object();
    for (auto it = iso.begin(); it != iso.end(); ++it)
        if (standard.at(it.key()) != it.value()) changed[it.key()] = it.value();
    EXPECT_EQ(changed, expected);
    // Neither field is in the list above, so ISO-25 shares these values with Standard.
    EXPECT_EQ(DimStyle::iso25().decimalSeparator, ".");
    EXPECT_EQ(DimStyle::iso25().altFactor, 25.4);
}

TEST(DimStyleRecord, StandardWrittenAsSixtyNineTypedKeys) {
    const json j = to_json_value(DimStyle{});
    // A new field changes this count, and its key then also needs its place in the array list
    // further down.
    EXPECT_EQ(j.size(), 69u);
    // json treats 1 and 1.0 as equal, so a comparison alone cannot show which was written. The
    // type check and the dumped text can.
    EXPECT_TRUE(j.at("scale").is_number_float());
    EXPECT_EQ(j.at("scale").dump(), "1.0");
    EXPECT_TRUE(j.at("dimLineweight").is_number_integer());
    EXPECT_EQ(j.at("dimLineweight"), -2);
    EXPECT_EQ(j.at("extLineweight"), -2);
    EXPECT_TRUE(j.at("decimals").is_number_integer());
    EXPECT_EQ(j.at("decimals"), 4);
    EXPECT_EQ(j.at("dimLineColor"), parse(R"({"kind":"byBlock"})"));
    EXPECT_EQ(j.at("textInsideHorizontal"), true);
    EXPECT_EQ(j.at("textStyle"), "Standard");
    EXPECT_EQ(j.at("arrowBlock"), "");
    EXPECT_EQ(j.at("jogAngle").dump(), "45.0");
    // Keys of an in-memory object come out in byte order.
    EXPECT_EQ(j.begin().key(), "alt");

    auto back = dim_style_from_json(j);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, DimStyle{});

    auto iso = dim_style_from_json(to_json_value(DimStyle::iso25()));
    ASSERT_TRUE(iso.ok());
    EXPECT_EQ(*iso, DimStyle::iso25());
}

// A weight is written as a bare integer: 35 as given to of_mm100, -3 for the default weight. A
// colour is an object with a kind and, for an index, a value. The three colours set here take
// three different kinds, so each has to survive the trip.
TEST(DimStyleRecord, LineweightsAndColoursRoundTrip) {
    DimStyle s;
    s.dimLineweight = Lineweight::of_mm100(35);
    s.extLineweight = Lineweight::default_weight();
    s.textColor = Color::Index{3};
    s.extLineColor = Color::True{{255, 128, 0}};
    s.dimLineColor = Color::ByLayer{};
    const json j = to_json_value(s);
    EXPECT_EQ(j.at("dimLineweight"), 35);
    EXPECT_EQ(j.at("extLineweight"), -3);
    EXPECT_EQ(j.at("textColor"), parse(R"({"kind":"index","value":3})"));
    auto back = dim_style_from_json(j);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, s);
}

// Reading starts from DimStyle{} and overwrites the fields whose keys are present. The spelling of
// keys is strict: "Scale" is skipped as unknown and scale stays at 1.0, although apply_fields
// would accept it. An integer is good enough for a float field, but a float is refused for an
// integer field, even 2.0.
TEST(DimStyleRecord, ReadsObjectsKeyByKeyFromStandard) {
    auto empty = dim_style_from_json(json::object());
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(*empty, DimStyle{});

    auto named = dim_style_from_json(parse(R"({"name":"Mine"})"));
    ASSERT_TRUE(named.ok());
    DimStyle mine;
    mine.name = "Mine";
    EXPECT_EQ(*named, mine);

    // Keys match with their case; unknown keys are ignored.
    auto ignored = dim_style_from_json(parse(R"({"Scale":5,"bogus":[1],"arrowSize":0.3})"));
    ASSERT_TRUE(ignored.ok());
    EXPECT_EQ(ignored->scale, 1.0);
    EXPECT_EQ(ignored->arrowSize, 0.3);

    auto integer_scale = dim_style_from_json(parse(R"({"scale":2})"));
    ASSERT_TRUE(integer_scale.ok());
    EXPECT_EQ(integer_scale->scale, 2.0);

    // The reader takes 300 as it stands, though apply_fields refuses that same integer. The two
    // have different limits for weights.
    auto lw = dim_style_from_json(parse(R"({"dimLineweight":-1,"extLineweight":300})"));
    ASSERT_TRUE(lw.ok()) << lw.error();
    EXPECT_EQ(lw->dimLineweight, Lineweight::by_layer());
    EXPECT_EQ(lw->extLineweight, Lineweight::of_mm100(300));
}

TEST(DimStyleRecord, ReadsTheArrayFormInFieldOrder) {
    // A short array fills the leading fields, here name, scale and arrowSize, and leaves the rest
    // at Standard.
    auto r = dim_style_from_json(parse(R"(["Arr", 2, 0.2])"));
    ASSERT_TRUE(r.ok()) << r.error();
    DimStyle expected;
    expected.name = "Arr";
    expected.scale = 2.0;
    expected.arrowSize = 0.2;
    EXPECT_EQ(*r, expected);

    // The whole array form of a style reads back to it.
    const json obj = to_json_value(DimStyle::iso25());
    json arr = json::array();
    // The order has to be spelled out because iterating over obj would give byte order and put
    // values into the wrong fields. Two swapped keys of the same type would pass the reader's type
    // checks and show up only in the final comparison, and only if their values differ.
    for (const char* key : {"name",
                            "scale",
                            "arrowSize",
                            "extOffset",
                            "extExtend",
                            "textHeight",
                            "textGap",
                            "decimals",
                            "angularDecimals",
                            "linearFactor",
                            "textAbove",
                            "textInsideHorizontal",
                            "textOutsideHorizontal",
                            "arrowBlock",
                            "tickSize",
                            "dimLineColor",
                            "extLineColor",
                            "textColor",
                            "textStyle",
                            "post",
                            "centerMark",
                            "zeroSuppression",
                            "linearUnit",
                            "tolerance",
                            "tolPlus",
                            "tolMinus",
                            "baselineSpacing",
                            "annotative",
                            "arrowBlock1",
                            "arrowBlock2",
                            "dimLineExtend",
                            "textJust",
                            "round",
                            "decimalSeparator",
                            "fractionFormat",
                            "limits",
                            "tolDecimals",
                            "tolScale",
                            "tolZeroSuppression",
                            "alt",
                            "altFactor",
                            "altDecimals",
                            "altPost",
                            "altRound",
                            "altUnit",
                            "altZeroSuppression",
                            "angularUnit",
                            "suppressExt1",
                            "suppressExt2",
                            "suppressDim1",
                            "suppressDim2",
                            "fit",
                            "textInside",
                            "suppressOutsideArrows",
                            "forceLineInside",
                            "textMove",
                            "textVerticalPos",
                            "tolJust",
                            "angularZeroSuppression",
                            "arcSymbol",
                            "leaderArrowBlock",
                            "dimLinetype",
                            "extLinetype1",
                            "extLinetype2",
                            "dimLineweight",
                            "extLineweight",
                            "fixedExt",
                            "fixedExtLength",
                            "jogAngle"})
        arr.push_back(obj.at(key));
    // A list that lost its last key would still read and still compare equal, since jogAngle is
    // the same in ISO-25 and Standard. The count catches that.
    ASSERT_EQ(arr.size(), 69u);
    auto full = dim_style_from_json(arr);
    ASSERT_TRUE(full.ok()) << full.error();
    EXPECT_EQ(*full, DimStyle::iso25());

    // One element too many is an error, whereas an unknown key in an object is ignored.
    arr.push_back(1);
    auto too_long = dim_style_from_json(arr);
    ASSERT_FALSE(too_long.ok());
    EXPECT_EQ(too_long.error(), "invalid length 70, expected fewer elements in array");
}

// The messages are compared to the letter. "Invalid type" is for a value of another kind, "invalid
// value" for a number of the right kind outside the range: for decimals 2.0 is the first, although
// it is whole, and 300 the second. A lineweight of -4 fits i16 but falls below the lowest code,
// -3, so it gets wording of its own. The last three cases show an array element and two top-level
// values of the wrong kind.
TEST(DimStyleRecord, ReadingFailsWholeOnAValueOfTheWrongKind) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {R"({"decimals":2.5})", "invalid type: floating point `2.5`, expected u8"},
        {R"({"decimals":2.0})", "invalid type: floating point `2.0`, expected u8"},
        {R"({"decimals":-1})", "invalid value: integer `-1`, expected u8"},
        {R"({"decimals":300})", "invalid value: integer `300`, expected u8"},
        {R"({"scale":null})", "invalid type: null, expected f64"},
        {R"({"scale":"2"})", "invalid type: string \"2\", expected f64"},
        {R"({"tolerance":1})", "invalid type: integer `1`, expected a boolean"},
        {R"({"post":5})", "invalid type: integer `5`, expected a string"},
        {R"({"dimLineweight":2.0})", "invalid type: floating point `2.0`, expected i16"},
        {R"({"dimLineweight":40000})", "invalid value: integer `40000`, expected i16"},
        {R"({"dimLineweight":-4})",
         "invalid value: integer `-4`, expected a lineweight code of -3 or more"},
        {R"({"textColor":7})", "invalid type: integer `7`, expected adjacently tagged enum Color"},
        {R"([5])", "invalid type: integer `5`, expected a string"},
        {R"("Standard")", "invalid type: string \"Standard\", expected struct DimStyle"},
        {R"(null)", "invalid type: null, expected struct DimStyle"},
    };
    for (const Case& c : cases) {
        auto r = dim_style_from_json(parse(c.text));
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error(), c.error) << c.text;
    }
}

TEST(DimStyleRecord, TextsThatAreNotUtf8AreQuotedPrintably) {
    json bad = json::object();
    // JSON text has to be UTF-8, so the stray byte is put straight into the value instead of going
    // through parse.
    bad["scale"] = "2\xFF";
    auto r = dim_style_from_json(bad);
    ASSERT_FALSE(r.ok());
    // The bad byte appears as EF BF BD, the UTF-8 form of the replacement character U+FFFD, which
    // keeps the message valid text.
    EXPECT_EQ(r.error(), "invalid type: string \"2\xEF\xBF\xBD\", expected f64");

    json colour = json::object();
    colour["textColor"] = "\xFE";
    // json's dump() throws on invalid UTF-8 by default, so an error message about this value has
    // to be built without hitting that. The read must fail by its result, not by an exception.
    EXPECT_FALSE(dim_style_from_json(colour).ok());

    // Text fields keep whatever bytes they are given.
    json name = json::object();
    name["name"] = "x\xFF";
    auto n = dim_style_from_json(name);
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(n->name, "x\xFF");
}

// JSON has no NaN, so null stands in for it, and null is refused for a float field. A style
// holding such a value can be written but not read back, so apply_fields has to keep non-finite
// numbers out.
TEST(DimStyleRecord, NonFiniteFloatIsWrittenNullAndNotReadBack) {
    DimStyle s;
    s.scale = std::numeric_limits<double>::quiet_NaN();
    const json j = to_json_value(s);
    EXPECT_TRUE(j.at("scale").is_null());
    EXPECT_FALSE(dim_style_from_json(j).ok());
}

// --- field names ------------------------------------------------------------------

TEST(DimStyleFieldName, VariablesAndKeysInAnyAsciiCase) {
    struct Case {
        const char* name;
        std::optional<std::string_view> field;
    };
    const Case cases[] = {
        {"DIMASZ", "arrowSize"},
        {"dimasz", "arrowSize"},
        {"arrowSize", "arrowSize"},
        {"ARROWSIZE", "arrowSize"},
        {"aRrOwSiZe", "arrowSize"},
        {"DIMSCALE", "scale"},
        {"Scale", "scale"},
        {"DIMJOGANG", "jogAngle"},
        {"dimlwe", "extLineweight"},
        {"NAME", "name"},
        {"name", "name"},
        {"Annotative", "annotative"},
        {"DIMSTYLE", std::nullopt},
        {"DIMFOO", std::nullopt},
        {"", std::nullopt},
        {" DIMASZ", std::nullopt},
        {"DIMASZ ", std::nullopt},
        {"DIMAS\xC5\xBB", std::nullopt}, // non-ASCII letters are not folded
    };
    for (const Case& c : cases) EXPECT_EQ(DimStyle::field_name(c.name), c.field) << c.name;
}

// --- apply_fields -----------------------------------------------------------------

struct ApplyCase {
    const char* label;
    const char* map;      // JSON object given to apply_fields
    const char* expected; // JSON object of the fields expected to change
    // The refused keys as spelled in the map, in the map's byte order; the comparison depends on
    // that order.
    Strings rejected;
};

// Runs each case on a fresh "Standard" style (with `prepare` applied) and checks
// that exactly the expected fields changed.
void run_cases(const std::vector<ApplyCase>& cases, void (*prepare)(DimStyle&) = nullptr) {
    for (const ApplyCase& c : cases) {
        DimStyle s;
        if (prepare) prepare(s);
        // Taken after prepare, so its changes are not counted as made by apply_fields. A field set
        // to the value it already had does not show either: such a case expects {} or needs a
        // prepare step that first moves the field away.
        const json before = to_json_value(s);
        const Strings rejected = s.apply_fields(parse(c.map));
        EXPECT_EQ(rejected, c.rejected) << c.label;
        const json after = to_json_value(s);
        json changed = json::object();
        for (auto it = after.begin(); it != after.end(); ++it)
            if (before.at(it.key()) != it.value()) changed[it.key()] = it.value();
        EXPECT_EQ(changed, parse(c.expected)) << c.label;
    }
}

// Text is trimmed before it is read as a number, and true counts as 1. "inf" and "NaN" are refused
// although a double could hold them. Limits differ by field: scale may be 0 but not negative, text
// height and tolerance scale may not be 0, the jog angle runs from 5 to 90 with both ends allowed,
// and an extension offset of -5 is accepted. A refused value leaves its field as it was.
TEST(DimStyleApply, NumbersFromTextAndRangeChecks) {
    run_cases({
        {"padded text", R"({"DIMASZ":" 0.25 "})", R"({"arrowSize":0.25})", {}},
        {"letters", R"({"DIMASZ":"abc"})", "{}", {"DIMASZ"}},
        {"text infinity", R"({"DIMSCALE":"inf"})", "{}", {"DIMSCALE"}},
        {"text nan", R"({"DIMSCALE":"NaN"})", "{}", {"DIMSCALE"}},
        {"bool into number", R"({"DIMASZ":true})", R"({"arrowSize":1.0})", {}},
        {"negative scale", R"({"DIMSCALE":-1})", "{}", {"DIMSCALE"}},
        {"zero scale", R"({"DIMSCALE":0})", R"({"scale":0.0})", {}},
        {"zero text height", R"({"DIMTXT":0})", "{}", {"DIMTXT"}},
        {"zero tol scale", R"({"DIMTFAC":0.0})", "{}", {"DIMTFAC"}},
        {"negative tick", R"({"DIMTSZ":-0.1})", "{}", {"DIMTSZ"}},
        {"negative fixed length", R"({"DIMFXL":-1})", "{}", {"DIMFXL"}},
        {"jog 4.9", R"({"DIMJOGANG":4.9})", "{}", {"DIMJOGANG"}},
        {"jog 90.5", R"({"DIMJOGANG":90.5})", "{}", {"DIMJOGANG"}},
        {"jog 5", R"({"DIMJOGANG":5})", R"({"jogAngle":5.0})", {}},
        {"jog 90", R"({"DIMJOGANG":90})", R"({"jogAngle":90.0})", {}},
        {"fit 4", R"({"DIMATFIT":4})", "{}", {"DIMATFIT"}},
        {"fit 0", R"({"DIMATFIT":0})", R"({"fit":0})", {}},
        {"azin 4", R"({"DIMAZIN":4})", "{}", {"DIMAZIN"}},
        {"tolj 3", R"({"DIMTOLJ":3})", "{}", {"DIMTOLJ"}},
        {"tmove 3", R"({"DIMTMOVE":3})", "{}", {"DIMTMOVE"}},
        {"arcsym 2", R"({"DIMARCSYM":2})", R"({"arcSymbol":2})", {}},
        {"negative offset has no range", R"({"DIMEXO":-5})", R"({"extOffset":-5.0})", {}},
        {"null", R"({"DIMASZ":null})", "{}", {"DIMASZ"}},
        {"array", R"({"DIMASZ":[1]})", "{}", {"DIMASZ"}},
    });
}

TEST(DimStyleApply, EightBitFieldsRound) {
    run_cases({
        {"2.6", R"({"DIMDEC":2.6})", R"({"decimals":3})", {}},
        {"2.5 away from zero", R"({"DIMDEC":2.5})", R"({"decimals":3})", {}},
        {"-1", R"({"DIMDEC":-1})", R"({"decimals":0})", {}},
        {"300", R"({"DIMDEC":300})", "{}", {"DIMDEC"}},
        {"300.0 clamps", R"({"DIMDEC":300.0})", R"({"decimals":255})", {}},
        {"text 2", R"({"DIMDEC":"2"})", R"({"decimals":2})", {}},
        {"text 2.5", R"({"dimdec":"2.5"})", R"({"decimals":3})", {}},
        {"bool", R"({"DIMTAD":true})", R"({"textAbove":1})", {}},
        {"text word", R"({"DIMDEC":"four"})", "{}", {"DIMDEC"}},
    });
}

// A number other than 0 is true. The words on, yes, 1 and true are true, with no trimming, and
// other text is false instead of rejected. Two cases expect no change because the result equals
// Standard: 0.5 makes DIMTIH true, which it already is, and " yes" makes DIMTOL false, which it
// already is.
TEST(DimStyleApply, BooleansFromNumbersAndWords) {
    run_cases({
        {"0", R"({"DIMTIH":0})", R"({"textInsideHorizontal":false})", {}},
        {"0.5", R"({"DIMTIH":0.5})", "{}", {}},
        {"ON", R"({"DIMTOL":"ON"})", R"({"tolerance":true})", {}},
        {"yes", R"({"DIMTOL":"yes"})", R"({"tolerance":true})", {}},
        {"1", R"({"DIMTOL":"1"})", R"({"tolerance":true})", {}},
        {"True", R"({"DIMTOL":"True"})", R"({"tolerance":true})", {}},
        {"padded yes", R"({"DIMTOL":" yes"})", "{}", {}},
        {"off", R"({"DIMTIH":"off"})", R"({"textInsideHorizontal":false})", {}},
        {"no", R"({"DIMTIH":"no"})", R"({"textInsideHorizontal":false})", {}},
        {"anything", R"({"DIMTIH":"maybe"})", R"({"textInsideHorizontal":false})", {}},
        {"annotative by key", R"({"ANNOTATIVE":1})", R"({"annotative":true})", {}},
        {"null", R"({"DIMTOL":null})", "{}", {"DIMTOL"}},
    });
}

// Words are trimmed and matched in any case, unlike the words for booleans. An integer that is not
// an accepted code is refused, such as 300 or -4. A float is rounded and clamped to -3 to 211
// instead: 13.5 gives 14, -13.5 gives -3 and 300.0 gives 211. The value 2^64-1 is too large for a
// signed 64-bit integer and ends at 211 as a large float does.
TEST(DimStyleApply, LineweightsTakeCodesWordsAndRoundedFloats) {
    run_cases({
        {"ByLayer", R"({"DIMLWD":"ByLayer"})", R"({"dimLineweight":-1})", {}},
        {"padded default", R"({"DIMLWE":" DEFAULT "})", R"({"extLineweight":-3})", {}},
        {"13.5", R"({"DIMLWD":13.5})", R"({"dimLineweight":14})", {}},
        {"-13.5", R"({"DIMLWD":-13.5})", R"({"dimLineweight":-3})", {}},
        {"300", R"({"DIMLWD":300})", "{}", {"DIMLWD"}},
        {"-4", R"({"DIMLWD":-4})", "{}", {"DIMLWD"}},
        {"300.0", R"({"DIMLWD":300.0})", R"({"dimLineweight":211})", {}},
        {"2^64-1", R"({"DIMLWD":18446744073709551615})", R"({"dimLineweight":211})", {}},
        {"text 50", R"({"DIMLWD":"50"})", R"({"dimLineweight":50})", {}},
        {"other word", R"({"DIMLWD":"thick"})", "{}", {"DIMLWD"}},
    });
    // A word wins whatever the current weight.
    run_cases({{"ByLayer over 25", R"({"DIMLWD":"ByLayer"})", R"({"dimLineweight":-1})", {}}},
              [](DimStyle& s) { s.dimLineweight = Lineweight::of_mm100(25); });
}

// Numbers are stricter here than in the other numeric fields: 1.5 is refused instead of rounded,
// and true is refused instead of counting as 1. Both 256 and -1 mean by layer, while 40000 and
// -40000 are out of range. Text may be a colour name, with blanks trimmed, or three
// comma-separated parts. The tagged object written by to_json_value is accepted as well, so a
// written colour can be handed straight back.
TEST(DimStyleApply, ColoursFromNumbersAndText) {
    run_cases({
        {"7", R"({"DIMCLRD":7})", R"({"dimLineColor":{"kind":"index","value":7}})", {}},
        {"256", R"({"DIMCLRD":256})", R"({"dimLineColor":{"kind":"byLayer"}})", {}},
        {"-1", R"({"DIMCLRE":-1})", R"({"extLineColor":{"kind":"byLayer"}})", {}},
        {"1.5", R"({"DIMCLRD":1.5})", "{}", {"DIMCLRD"}},
        {"40000", R"({"DIMCLRD":40000})", "{}", {"DIMCLRD"}},
        {"-40000", R"({"DIMCLRD":-40000})", "{}", {"DIMCLRD"}},
        {"red", R"({"DIMCLRT":" Red "})", R"({"textColor":{"kind":"index","value":1}})", {}},
        {"rgb",
         R"({"DIMCLRT":"255,128,0"})",
         R"({"textColor":{"kind":"true","value":[255,128,0]}})",
         {}},
        {"not a colour", R"({"DIMCLRT":"purple-ish"})", "{}", {"DIMCLRT"}},
        {"object",
         R"({"textColor":{"kind":"index","value":5}})",
         R"({"textColor":{"kind":"index","value":5}})",
         {}},
        {"bad object", R"({"textColor":{"kind":"pink"}})", "{}", {"textColor"}},
        {"bool", R"({"DIMCLRD":true})", "{}", {"DIMCLRD"}},
    });
    // 0 is by block: start from a by-layer colour so that the change shows.
    run_cases({{"0", R"({"DIMCLRD":0})", R"({"dimLineColor":{"kind":"byBlock"}})", {}}},
              [](DimStyle& s) { s.dimLineColor = Color::ByLayer{}; });
}

// A number becomes the text JSON would print, so 2.0 keeps its decimal point. A boolean is refused
// and does not turn into the word "true".
TEST(DimStyleApply, TextsFromNumbers) {
    run_cases({
        {"5", R"({"DIMPOST":5})", R"({"post":"5"})", {}},
        {"2.5", R"({"DIMAPOST":2.5})", R"({"altPost":"2.5"})", {}},
        {"2.0", R"({"DIMPOST":2.0})", R"({"post":"2.0"})", {}},
        {"-3", R"({"DIMPOST":-3})", R"({"post":"-3"})", {}},
        {"true", R"({"DIMPOST":true})", "{}", {"DIMPOST"}},
        {"text", R"({"DIMTXSTY":"Romans"})", R"({"textStyle":"Romans"})", {}},
    });
}

// Nothing is rolled back when a key fails: with DIMASZ 1 and DIMTXT -1 the arrow size stays at 1
// and only DIMTXT is reported. The style's name cannot be changed this way, in either spelling
// tried.
TEST(DimStyleApply, NameUnknownKeysAndOrder) {
    run_cases({
        {"name kept",
         R"({"NAME":"Other","Name":"x","DIMASZ":1})",
         R"({"arrowSize":1.0})",
         {"NAME", "Name"}},
        {"unknown keys listed, others applied",
         R"({"DIMFOO":1,"DIMTXT":0.5,"zzz":2})",
         R"({"textHeight":0.5})",
         {"DIMFOO", "zzz"}},
        // Upper-case keys come first in byte order, so the field key wins.
        {"variable then key", R"({"DIMASZ":1,"arrowSize":0.25})", R"({"arrowSize":0.25})", {}},
        {"two cases", R"({"DIMASZ":1,"dimasz":2})", R"({"arrowSize":2.0})", {}},
        {"failure keeps earlier keys",
         R"({"DIMASZ":1,"DIMTXT":-1})",
         R"({"arrowSize":1.0})",
         {"DIMTXT"}},
    });

    // Input that is not an object has no keys to report, so the result is empty although nothing
    // was applied. An empty result therefore does not prove that a change was made.
    DimStyle s;
    EXPECT_TRUE(s.apply_fields(json()).empty());
    EXPECT_TRUE(s.apply_fields(parse("[1,2]")).empty());
    EXPECT_EQ(s, DimStyle{});
}

TEST(DimStyleApply, StyleWithANonFiniteFieldStillTakesThatField) {
    DimStyle s;
    // The field is set directly because apply_fields would refuse infinity. A style with a
    // non-finite field may not survive a trip through JSON, so apply_fields must not judge an edit
    // by whether the whole style reads back.
    s.scale = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(s.apply_fields(parse(R"({"DIMSCALE":2})")).empty());
    EXPECT_EQ(s.scale, 2.0);

    // Nor does a non-finite field keep the others from taking their values.
    s.scale = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(s.apply_fields(parse(R"({"DIMASZ":0.5})")).empty());
    EXPECT_EQ(s.arrowSize, 0.5);
}

// Tries every written key with every odd value and states one rule instead of a result per pair:
// whatever apply_fields makes of the value, the style must still be readable from its own JSON,
// compare equal and keep its name.
TEST(DimStyleApply, OddValuesNeverLeaveAnUnreadableStyle) {
    const double inf = std::numeric_limits<double>::infinity();
    // Built mostly as json values because NaN, the infinities and invalid UTF-8 cannot be written
    // as JSON text. "1e999" is well-formed as a number but overflows a double, so it tests text
    // that would turn into infinity.
    const std::vector<json> odd = {
        json(nullptr),
        json::array(),
        json::object(),
        parse(R"({"kind":"index","value":300})"),
        json(std::numeric_limits<double>::quiet_NaN()),
        json(inf),
        json(-inf),
        json(1e300),
        json(-1e300),
        json(std::numeric_limits<std::int64_t>::min()),
        json(std::numeric_limits<std::uint64_t>::max()),
        json(std::int64_t{-1}),
        json(""),
        json("  "),
        json("1e999"),
        json("\xFF\xFE"),
        json(true),
    };
    // The keys come from a written style, so a new field is covered without a change here.
    const json keys = to_json_value(DimStyle{});
    for (auto key = keys.begin(); key != keys.end(); ++key) {
        for (const json& value : odd) {
            DimStyle s = DimStyle::iso25();
            json map = json::object();
            map[key.key()] = value;
            (void)s.apply_fields(map);
            auto back = dim_style_from_json(to_json_value(s));
            ASSERT_TRUE(back.ok()) << key.key() << " " << value.dump() << ": " << back.error();
            EXPECT_EQ(*back, s) << key.key() << " " << value.dump();
            // This has to hold for the key "name" as well, which apply_fields refuses whatever the
            // value.
            EXPECT_EQ(s.name, "ISO-25");
        }
    }
}

TEST(DimStyleOverrides, AppliesWhatItCanAndLeavesTheStyleAlone) {
    const DimStyle base = DimStyle::iso25();
    EXPECT_EQ(base.with_overrides(json::object()), base);
    EXPECT_EQ(base.with_overrides(json()), base);

    // with_overrides returns a changed copy and no list of rejected keys, so "nothing" is dropped
    // without a word. Callers that need to know what was refused have to use apply_fields.
    const DimStyle seen = base.with_overrides(parse(R"({"DIMTXT":0.25,"nothing":1})"));
    DimStyle expected = base;
    expected.textHeight = 0.25;
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(base, DimStyle::iso25());

    Dimension dim = dimension(DimKind::Aligned{});
    // Overrides kept on a dimension may mix JSON keys and variables, just as in apply_fields.
    // ISO-25 has textAbove 1, so the 0 read below can only come from the override.
    dim.overrides.get() = parse(R"({"arrowSize":4,"DIMTAD":0})");
    const DimStyle from_entity = base.with_overrides(dim.overrides.get());
    EXPECT_EQ(from_entity.arrowSize, 4.0);
    EXPECT_EQ(from_entity.textAbove, 0);
}

// --- follow_text ------------------------------------------------------------------

Dimension aligned(Vec3 p13, Vec3 p14, Vec3 defpt, Vec3 text) {
    // p13 and p14 give an aligned dimension its direction, defpt is the point that follow_text
    // moves, and textMid is where the text sits.
    Dimension d = dimension(DimKind::Aligned{});
    d.p13 = p13;
    d.p14 = p14;
    d.defpt = defpt;
    d.textMid = text;
    // follow_text leaves a dimension alone unless this flag is set, so without it the line would
    // not move in the tests below.
    d.userTextPos = true;
    return d;
}

void expect_near(Vec3 got, Vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-12);
    EXPECT_NEAR(got.y, want.y, 1e-12);
    // z is compared exactly because follow_text moves the line in x and y only. One case below has
    // defpt at z 4 and the text at z 0, and 4 has to remain.
    EXPECT_EQ(got.z, want.z);
}

TEST(DimStyleFollowText, DimensionLineFollowsTheText) {
    DimStyle s;
    s.textAbove = 0;
    s.textVerticalPos = 0;
    // The text is at y 7 and the line at y 2. With both text settings at 0 there is no offset, so
    // the line goes right through the text at 7.
    Dimension d = aligned({0, 0, 0}, {10, 0, 0}, {5, 2, 0}, {5, 7, 0});
    s.follow_text(d, 1.0);
    expect_near(d.defpt, {5, 7, 0});

    // Text above: the line sits a gap and half a text height below the text.
    s.textAbove = 1;
    // Half the height, 0.09, plus the gap, 0.09, gives an offset of 0.18 at scale 1, so the line
    // ends at 7 - 0.18 = 6.82.
    s.textHeight = 0.18;
    s.textGap = 0.09;
    s.scale = 1;
    d = aligned({0, 0, 0}, {10, 0, 0}, {5, 2, 0}, {5, 7, 0});
    s.follow_text(d, 1.0);
    expect_near(d.defpt, {5, 6.82, 0});

    // Away from the measured points: the text stays below a line drawn below.
    s.textAbove = 2;
    // The line is on the negative side here, so the offset changes sign with it: -7 + 0.18 =
    // -6.82, nearer to the measured points than the text.
    d = aligned({0, 0, 0}, {10, 0, 0}, {5, -2, 0}, {5, -7, 0});
    s.follow_text(d, 1.0);
    expect_near(d.defpt, {5, -6.82, 0});

    // Below: the line sits above the text.
    s.textAbove = 4;
    // The same offset of 0.18 is now added, which puts the line at 7.18, beyond the text.
    d = aligned({0, 0, 0}, {10, 0, 0}, {5, 2, 4}, {5, 7, 0});
    s.follow_text(d, 1.0);
    expect_near(d.defpt, {5, 7.18, 4});

    // A vertical linear dimension moves sideways only; the text's own offset
    // along the line does not count.
    s.textAbove = 0;
    // The angle is in radians. At pi/2 the line runs along y, so only x follows the text, from 3
    // to 8, and y stays at 1 although the text is at 5. The direction comes from the angle, so p13
    // and p14 are not set.
    Dimension lin = dimension(DimKind::Linear{zendral_geom::kPi / 2});
    lin.defpt = {3, 1, 0};
    lin.textMid = {8, 5, 0};
    lin.userTextPos = true;
    s.follow_text(lin, 1.0);
    expect_near(lin.defpt, {8, 1, 0});
}

TEST(DimStyleFollowText, ScaleFallsBackToTheGivenScaleThenOne) {
    DimStyle s;
    s.textAbove = 1;
    s.textHeight = 0.18;
    s.textGap = -0.09; // its magnitude is used
    // A style scale of 0 hands over to the scale passed in: (0.09 + 0.09) * 2 = 0.36, and 7 - 0.36
    // = 6.64.
    s.scale = 0;
    Dimension d = aligned({0, 0, 0}, {10, 0, 0}, {5, 2, 0}, {5, 7, 0});
    s.follow_text(d, 2.0);
    expect_near(d.defpt, {5, 6.64, 0});

    d = aligned({0, 0, 0}, {10, 0, 0}, {5, 2, 0}, {5, 7, 0});
    // A negative scale is no use either, so 1 is taken and the offset is 0.18 again.
    s.follow_text(d, -1.0);
    expect_near(d.defpt, {5, 6.82, 0});
}

TEST(DimStyleFollowText, LeavesTheDimensionAloneWhenItCannotFollow) {
    DimStyle s;
    // The cases below each spoil one condition of this kind of dimension, so a failure points to
    // the check concerned.
    const Dimension start = aligned({0, 0, 0}, {10, 0, 0}, {5, 2, 0}, {5, 7, 0});

    // With textMove 1 or 2 the text moves without the line. The whole dimension is compared, so no
    // other field may change either.
    for (std::uint8_t move : {1, 2}) {
        DimStyle moved = s;
        moved.textMove = move;
        Dimension d = start;
        moved.follow_text(d, 1.0);
        EXPECT_EQ(d, start);
    }

    Dimension not_user = start;
    not_user.userTextPos = false;
    s.follow_text(not_user, 1.0);
    EXPECT_EQ(not_user.defpt, start.defpt);

    Dimension radius = start;
    // Only the kind changes, and the points stay usable, so it is the kind alone that must stop
    // the move.
    radius.kind.v = DimKind::Radius{};
    s.follow_text(radius, 1.0);
    EXPECT_EQ(radius.defpt, start.defpt);

    // Two equal measured points give an aligned dimension no direction. Dividing by their zero
    // distance would put NaN into defpt.
    Dimension coincident = aligned({1, 1, 0}, {1, 1, 0}, {5, 2, 0}, {5, 7, 0});
    s.follow_text(coincident, 1.0);
    EXPECT_EQ(coincident.defpt, (Vec3{5, 2, 0}));

    Dimension bad_angle = start;
    // A NaN angle would pass through sine and cosine into both coordinates, so it has to be caught
    // before defpt is written.
    bad_angle.kind.v = DimKind::Linear{std::numeric_limits<double>::quiet_NaN()};
    s.follow_text(bad_angle, 1.0);
    EXPECT_EQ(bad_angle.defpt, start.defpt);

    Dimension far_text = start;
    // An infinite text position gives an infinite distance to move, which must not reach defpt.
    far_text.textMid = {5, std::numeric_limits<double>::infinity(), 0};
    s.follow_text(far_text, 1.0);
    EXPECT_EQ(far_text.defpt, start.defpt);
}

} // namespace
