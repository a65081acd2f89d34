/*
 * Checks how JSON becomes a PdfOptions record and how the readers behind it treat odd input. The
 * tests parse short literals or build JSON values, then pass them to from_json or straight to
 * window, links_json and validate_plot_offset_json. In these cases from_json reports no failure: a
 * value of the wrong type or out of range leaves the default or an empty optional.
 * validate_plot_offset_json judges the same offset but returns an error, so a plot can refuse what
 * the record would drop without a word. The tests share no state.
 */
#include "zendral_io/pdf/options.hpp"

#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using zendral_io::pdf::PdfOptions;

// Text that is not valid JSON makes parse throw, so a slip in a literal ends the test with an
// exception instead of a failed comparison.
PdfOptions pdf_opts_of(const char* text) { return PdfOptions::from_json(json::parse(text)); }

TEST(PdfOptions, EmptyObjectNullAndArrayGiveTheDefaultRecord) {
    const PdfOptions d = pdf_opts_of("{}");
    EXPECT_FALSE(d.size);
    EXPECT_FALSE(d.text_as_geometry);
    EXPECT_TRUE(d.layers);
    EXPECT_FALSE(d.off_layers);
    EXPECT_TRUE(d.links.empty());
    EXPECT_TRUE(d.compress);
    EXPECT_TRUE(d.hyperlinks);
    EXPECT_EQ(d.title, "");
    // An optional converts to bool by presence, so this asks that none is set; one holding false
    // would fail here as well.
    EXPECT_FALSE(d.paper || d.landscape || d.fit || d.scale || d.center || d.offset ||
                 d.lineweights || d.window || d.margins || d.plot_transparency ||
                 d.plot_style_table);
    EXPECT_EQ(pdf_opts_of("null"), d);
    EXPECT_EQ(pdf_opts_of("[1, 2]"), d);
    // Wrong types leave defaults; null is a wrong type.
    EXPECT_EQ(pdf_opts_of(R"({"layers": "no", "compress": null, "title": 3, "fit": 1,
                              "paper": false, "hyperlinks": null})"),
              d);
}

TEST(PdfOptions, ReadsEveryFieldOfAFullObject) {
    const PdfOptions o = pdf_opts_of(R"({
        "width": 420, "height": 297.5, "text": "Geometry", "layers": false, "offLayers": true,
        "links": [{"handle": "1F", "url": " https://x.test/a "}], "plotStyleTable": "mono.ctb",
        "paper": "A3", "landscape": false, "fit": false, "scale": 2, "center": false,
        "offset": [100000, -100000], "lineweights": true, "compress": false, "title": "Plan",
        "window": [[10, 10], [0, 0]], "margins": [1, 2, 3, 4], "hyperlinks": false,
        "plotTransparency": true})");
    ASSERT_TRUE(o.size);
    EXPECT_EQ((*o.size)[0], 420.0);
    EXPECT_EQ((*o.size)[1], 297.5);
    EXPECT_TRUE(o.text_as_geometry);
    EXPECT_FALSE(o.layers);
    EXPECT_TRUE(o.off_layers);
    ASSERT_EQ(o.links.size(), 1u);
    // Handle text is read as hex: 1F is 1 * 16 + 15 = 31.
    EXPECT_EQ(o.links[0].first.value, 31u);
    EXPECT_EQ(o.links[0].second, "https://x.test/a");
    EXPECT_EQ(o.plot_style_table, "mono.ctb");
    EXPECT_EQ(o.paper, "A3");
    // An empty optional is not equal to false, so this shows that a given false is stored and kept
    // apart from an option left out.
    EXPECT_EQ(o.landscape, false);
    EXPECT_EQ(o.fit, false);
    EXPECT_EQ(o.scale, 2.0);
    EXPECT_EQ(o.center, false);
    ASSERT_TRUE(o.offset);
    EXPECT_EQ((*o.offset)[0], 100000.0);
    EXPECT_EQ((*o.offset)[1], -100000.0);
    EXPECT_EQ(o.lineweights, true);
    EXPECT_FALSE(o.compress);
    EXPECT_EQ(o.title, "Plan");
    ASSERT_TRUE(o.window);
    // The corners came in as (10, 10) then (0, 0); they are sorted so that min holds the smaller
    // coordinates.
    EXPECT_EQ(o.window->min, (zendral_geom::Vec2{0, 0}));
    EXPECT_EQ(o.window->max, (zendral_geom::Vec2{10, 10}));
    ASSERT_TRUE(o.margins);
    EXPECT_EQ(*o.margins, (std::array<double, 4>{1, 2, 3, 4}));
    EXPECT_FALSE(o.hyperlinks);
    EXPECT_EQ(o.plot_transparency, true);
}

TEST(PdfOptions, CustomPaperNeedsBothPositiveFiniteSides) {
    // One unusable side drops the pair: a missing, zero, negative or quoted number leaves size
    // empty even when the other side is fine.
    for (const char* text : {R"({"width": 420})", R"({"width": 0, "height": 297})",
                             R"({"width": 420, "height": -1})", R"({"width": "420", "height": 297})"})
        EXPECT_FALSE(pdf_opts_of(text).size) << text;
    EXPECT_TRUE(pdf_opts_of(R"({"width": 1e-3, "height": 1})").size);
}

TEST(PdfOptions, TextIsGeometryOnlyForThatWord) {
    EXPECT_TRUE(pdf_opts_of(R"({"text": "GEOMETRY"})").text_as_geometry);
    EXPECT_FALSE(pdf_opts_of(R"({"text": true})").text_as_geometry);
    // Case is ignored but spaces are not trimmed, unlike in the url of a link.
    EXPECT_FALSE(pdf_opts_of(R"({"text": " geometry"})").text_as_geometry);
    EXPECT_FALSE(pdf_opts_of(R"({"text": "outline"})").text_as_geometry);
}

TEST(PdfOptions, ScaleMustBePositive) {
    EXPECT_FALSE(pdf_opts_of(R"({"scale": 0})").scale);
    EXPECT_FALSE(pdf_opts_of(R"({"scale": -2})").scale);
    EXPECT_EQ(pdf_opts_of(R"({"scale": 2})").scale, 2.0);
}

TEST(PdfOptions, PlotStyleTableKeepsTheFirst260Characters) {
    std::string name;
    for (int i = 0; i < 300; ++i) name += "\xC3\xA9"; // é: two bytes, one character
    const PdfOptions o = PdfOptions::from_json(json{{"plotStyleTable", name}});
    ASSERT_TRUE(o.plot_style_table);
    // The limit counts characters, not bytes: 300 characters go in as 600 bytes, and 260 * 2 = 520
    // bytes come out.
    EXPECT_EQ(o.plot_style_table->size(), 520u);
    EXPECT_EQ(PdfOptions::from_json(json{{"plotStyleTable", "abc"}}).plot_style_table, "abc");
}

TEST(PdfOptions, OffsetAndMarginsRules) {
    EXPECT_FALSE(pdf_opts_of(R"({"offset": [1, 2, 3]})").offset);
    // The limit is inclusive: 100000 is kept in the full object above, while 100001 drops both
    // values.
    EXPECT_FALSE(pdf_opts_of(R"({"offset": [1, 100001]})").offset);
    EXPECT_FALSE(pdf_opts_of(R"({"offset": [1, "2"]})").offset);
    // Entries that are not numbers are passed over, so [10, "x", 10, 10, 10] still yields four
    // sides, while five numbers are one too many. Each side must lie from 0 to 1000, ends
    // included; a single one outside drops all four.
    struct {
        const char* margins;
        std::optional<std::array<double, 4>> want;
    } cases[] = {
        {"[10, 10, 10]", std::nullopt},
        {R"([10, "x", 10, 10, 10])", std::array<double, 4>{10, 10, 10, 10}},
        {"[10, 10, 10, 10, 10]", std::nullopt},
        {"[0, 1000, 5, 5]", std::array<double, 4>{0, 1000, 5, 5}},
        {"[-1, 10, 10, 10]", std::nullopt},
        {"[10, 10, 1000.5, 10]", std::nullopt},
        {R"([1, 2, 3, "x", 4, 5])", std::array<double, 4>{1, 2, 3, 4}}, // the sixth is not looked at
        {R"({"a": 1})", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(R"({"margins": )") + c.margins + "}";
        EXPECT_EQ(pdf_opts_of(text.c_str()).margins, c.want) << c.margins;
    }
}

TEST(PdfOptions, WindowRule) {
    using zendral_io::pdf::window;
    EXPECT_FALSE(window(nullptr));
    // A window needs two corners of at least two numbers each and an extent above zero, so equal x
    // values give none. Third coordinates and further corners are ignored.
    struct {
        const char* value;
        std::optional<std::array<double, 4>> want;
    } cases[] = {
        {"[[0, 0], [0, 10]]", std::nullopt},
        {"[[10, 10], [0, 0]]", std::array<double, 4>{0, 0, 10, 10}},
        {"[[0, 0, 5], [10, 10, 5], [99, 99]]", std::array<double, 4>{0, 0, 10, 10}},
        {"[[0, 0]]", std::nullopt},
        {"[[0, 0], [10]]", std::nullopt},
        {R"([[0, "0"], [10, 10]])", std::nullopt},
        {R"({"min": [0, 0]})", std::nullopt},
    };
    for (const auto& c : cases) {
        const json v = json::parse(c.value);
        auto got = window(&v);
        // Presence is compared first, so past the skip below both optionals hold a value and
        // *c.want can be read.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.value;
        if (!got) continue;
        EXPECT_EQ((std::array<double, 4>{got->min.x, got->min.y, got->max.x, got->max.y}), *c.want)
            << c.value;
    }
    // JSON text has no way to write infinity, so this value has to be built in code.
    const json inf = json::array({json::array({0.0, 0.0}),
                                  json::array({std::numeric_limits<double>::infinity(), 10.0})});
    EXPECT_FALSE(window(&inf));
}

TEST(PdfOptions, LinkListKeepsUsableElementsInOrder) {
    // A handle may be hex text, with a leading plus allowed, or a whole number that is not
    // negative. The last handle is 16 to the 16th, one more than 64 bits hold, so it is dropped.
    // Urls lose Unicode spaces at both ends, and one that is blank after that is dropped.
    const json v = json::parse(R"([
        {"handle": "1F", "url": "a"}, {"handle": 31, "url": "b"}, {"handle": -1, "url": "c"},
        {"handle": 3.5, "url": "d"}, {"handle": "xyz", "url": "e"}, {"handle": "2", "url": " \t "},
        {"handle": "+ff", "url": "\u00a0f\u2003"}, 7, {"url": "g"}, {"handle": "1F", "url": "h"},
        {"handle": "10000000000000000", "url": "i"}])");
    const auto links = zendral_io::pdf::links_json(v);
    ASSERT_EQ(links.size(), 4u);
    EXPECT_EQ(links[0], (zendral_io::pdf::Link{{31}, "a"}));
    EXPECT_EQ(links[1], (zendral_io::pdf::Link{{31}, "b"}));
    EXPECT_EQ(links[2], (zendral_io::pdf::Link{{255}, "f"}));
    // Handle 31 appears three times in the result: the list is not reduced to one link per handle.
    EXPECT_EQ(links[3], (zendral_io::pdf::Link{{31}, "h"}));
}

TEST(PdfOptions, AtMost10000LinkElementsAreExamined) {
    json arr = json::array();
    for (int i = 0; i < 10001; ++i) arr.push_back({{"handle", i + 1}, {"url", "u"}});
    EXPECT_EQ(zendral_io::pdf::links_json(arr).size(), 10000u);
    // A usable element past the first 10000 stays out even when earlier ones fail.
    json bad = json::array();
    for (int i = 0; i < 10000; ++i) bad.push_back(nullptr);
    bad.push_back({{"handle", 1}, {"url", "u"}});
    EXPECT_TRUE(zendral_io::pdf::links_json(bad).empty());
}

TEST(PdfOptions, OffsetCheckOfThePlotPath) {
    using zendral_io::pdf::validate_plot_offset_json;
    const std::string msg =
        "plot offset must contain exactly two finite values from -100000 to 100000 mm";
    // Here a null offset is an error, although from_json treats null like any wrong type and
    // leaves the default.
    for (const char* bad : {R"({"offset": [1, 2, 3]})", R"({"offset": null})",
                            R"({"offset": [1, 100000.5]})", R"({"offset": "1,2"})"}) {
        auto r = validate_plot_offset_json(json::parse(bad));
        ASSERT_FALSE(r) << bad;
        EXPECT_EQ(r.error().display(), msg);
    }
    for (const char* good : {R"({"offset": [100000, -100000]})", "{}", "null", "[1]"})
        EXPECT_TRUE(validate_plot_offset_json(json::parse(good))) << good;
}

} // namespace
