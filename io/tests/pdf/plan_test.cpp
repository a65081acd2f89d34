/*
 * Checks the way from a call's JSON options to the pages of a PDF. plot_items picks the sheets,
 * giving pairs of space and options plus one options record for the whole document. plan_items
 * takes those two results and produces the pages, the title and the font and compression flags,
 * while plot returns the finished bytes or an error. all_links and document_links gather the
 * hyperlinks stored on entities and join them with the explicit ones. Each test builds its own
 * drawings, so their order does not matter.
 */
#include "zendral_io/pdf/plan.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../pdf_test_util.hpp"
#include "zendral_model/entity.hpp"

namespace {

using nlohmann::json;
using zendral_io::pdf::PdfOptions;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::RawTag;
using zendral_model::Space;

// A line 10 long along y.
Handle plan_add_line(Drawing& d, const Space& space, double y, std::string layer = "0",
                     std::vector<RawTag> xdata = {}) {
    return zendral_io::pdf::test::add_line(d, space, {0, y}, {10, y}, std::move(layer),
                                           std::move(xdata));
}

// The sheet names of a plot's sheet list ("Model" or the layout), or its error.
std::string plan_names(const Drawing& d, const json& options) {
    // Success and failure both become one string, so a table row needs a single expected value; an
    // empty string means success with no sheets.
    auto r = zendral_io::pdf::plot_items(d, Space::model(), options);
    if (!r) return "error: " + r.error().display();
    std::string out;
    for (const auto& [space, opts] : r->first) {
        if (!out.empty()) out += ",";
        out += space.is_model() ? "Model" : *space.layout();
    }
    return out;
}

TEST(PdfPlan, SheetChoiceByLayoutsAndPages) {
    Drawing d = Drawing::new_metric(); // layouts Layout1 and Layout2
    // Tab order decides the order of "all", not the position in the list: Layout2 (1), Third (1),
    // Layout1 (2). The tie keeps list order, and Model goes first.
    d.layouts[0].tabOrder = 2;
    d.layouts[1].tabOrder = 1;
    d.layouts.push_back(zendral_model::Layout::make("Third", 1));
    Drawing empty = Drawing::new_metric();
    empty.layouts.clear();
    plan_add_line(d, Space::model(), 0);
    // Names match without regard to case and come back in the layout's own spelling; a list keeps
    // its order and its duplicates. A `layouts` or `pages` key holding null is an error, not the
    // same as a missing key. When `pages` is present it decides alone, even if `layouts` is valid.
    // "all" on a drawing without layouts gives no sheets, not even Model.
    struct {
        const Drawing* drawing;
        const char* options;
        const char* want;
    } cases[] = {
        {&d, "{}", "Model"},
        {&d, "null", "Model"},
        {&d, R"({"layouts": "ALL"})", "Model,Layout2,Third,Layout1"},
        {&d, R"({"layouts": ["MODEL", "layout1", "layout1"]})", "Model,Layout1,Layout1"},
        {&d, R"({"layouts": []})", ""},
        {&d, R"({"layouts": ["Nowhere"]})", "error: no layout `Nowhere`"},
        {&d, R"({"layouts": [1]})", "error: `layouts` must be a list of layout names"},
        {&d, R"({"layouts": "some"})", "error: `layouts` must be a list of layout names"},
        {&d, R"({"layouts": null})", "error: `layouts` must be a list of layout names"},
        {&empty, R"({"layouts": "all"})", ""},
        {&d, R"({"pages": {}})", "error: `pages` must be a list of {window, paper?, landscape?}"},
        {&d, R"({"pages": null, "layouts": "all"})",
         "error: `pages` must be a list of {window, paper?, landscape?}"},
        {&d, R"({"pages": [{}]})", "error: each page needs a `window` with two corners"},
        {&d, R"({"pages": [{"window": [[0, 0], [1, 1]]}, 3]})",
         "error: each page needs a `window` with two corners"},
        {&d, R"({"pages": [{"window": [[0, 0], [1, 1]]}], "layouts": "all"})", "Model"},
        {&d, R"({"offset": null})",
         "error: plot offset must contain exactly two finite values from -100000 to 100000 mm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plan_names(*c.drawing, json::parse(c.options)), c.want) << c.options;

    json many = json::array();
    for (int i = 0; i < 257; ++i) many.push_back(nullptr); // never read: the count fails first
    EXPECT_EQ(plan_names(d, json{{"pages", many}}), "error: at most 256 sheets fit in one PDF");
    EXPECT_EQ(plan_names(d, json{{"layouts", many}}), "error: at most 256 sheets fit in one PDF");
}

TEST(PdfPlan, PlotFailuresReturnTheirMessageAndNoDocument) {
    Drawing d = Drawing::new_metric();
    plan_add_line(d, Space::model(), 0);
    Drawing empty = Drawing::new_metric();
    empty.layouts.clear();
    // An empty sheet list passes plot_items but is an error for plot. One bad sheet fails the
    // whole plot: the first page below is fine, yet the unknown paper of the second leaves no
    // document.
    struct {
        const Drawing* drawing;
        const char* options;
        const char* want;
    } cases[] = {
        {&empty, R"({"layouts": "all"})", "there are no sheets to plot"},
        {&d, R"({"layouts": []})", "there are no sheets to plot"},
        {&d, R"({"paper": "Napkin"})", "unknown paper size `Napkin`"},
        {&d,
         R"({"pages": [{"window": [[0, 0], [1, 1]]}, {"window": [[0, 0], [1, 1]], "paper": "Napkin"}]})",
         "unknown paper size `Napkin`"},
        {&d, R"({"layouts": ["Model", "layout2", "Gone"]})", "no layout `Gone`"},
    };
    for (const auto& c : cases) {
        auto r = zendral_io::pdf::plot(*c.drawing, Space::model(), json::parse(c.options));
        ASSERT_FALSE(r) << c.options;
        EXPECT_EQ(r.error().display(), c.want) << c.options;
    }
    // A plot of the whole call's own space with options that are no object.
    auto plain = zendral_io::pdf::plot(d, Space::paper("LAYOUT2"), json::array());
    // An array holds no options, so the space passed in is plotted, and LAYOUT2 finds Layout2.
    ASSERT_TRUE(plain) << plain.error().display();
    // Only the start of the header is compared, which leaves the minor PDF version open.
    EXPECT_TRUE(plain->starts_with("%PDF-1."));
}

TEST(PdfPlan, PagesTakeTheirOwnPaperAndTheCallsTableButNothingElse) {
    Drawing d = Drawing::new_metric();
    const json options = json::parse(R"({
        "pages": [{"window": [[10, 10], [0, 0]], "paper": "A3", "landscape": false}],
        "plotStyleTable": "mono.ctb", "lineweights": false, "margins": [1, 2, 3, 4],
        "layers": false, "plotTransparency": true, "center": false, "fit": false,
        "title": "Doc"})");
    auto r = zendral_io::pdf::plot_items(d, Space::model(), options);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->first.size(), 1u);
    // The page gets its window, paper and landscape from its own entry, and the plot style table,
    // lineweights and margins from the call. The call's layers, plotTransparency, center and fit
    // do not reach it.
    const PdfOptions& page = r->first[0].second;
    EXPECT_EQ(page.paper, "A3");
    EXPECT_EQ(page.landscape, false);
    EXPECT_EQ(page.plot_style_table, "mono.ctb");
    EXPECT_EQ(page.lineweights, false);
    EXPECT_EQ(page.margins, (std::array<double, 4>{1, 2, 3, 4}));
    EXPECT_TRUE(page.layers);
    EXPECT_FALSE(page.plot_transparency);
    // This tests presence: a false copied from the call would be a set optional and fail here.
    EXPECT_FALSE(page.center);
    // The call said false, but a page is fitted to its sheet regardless.
    EXPECT_EQ(page.fit, true);
    ASSERT_TRUE(page.window);
    EXPECT_EQ(page.window->max, (zendral_geom::Vec2{10, 10}));
    // The second result is the call's own record, so the title and the layers setting that the
    // page lacks are found here.
    EXPECT_EQ(r->second.title, "Doc");
    EXPECT_FALSE(r->second.layers);
}

TEST(PdfPlan, ItemChecksTitleAndOffLayers) {
    Drawing d = Drawing::new_metric();
    plan_add_line(d, Space::model(), 0, "Hidden");
    plan_add_line(d, Space::paper("Layout1"), 0);
    // The result of index_of is dereferenced unchecked, so the layer has to be in the table by
    // this point.
    d.layers[*d.layers.index_of("Hidden")].on = false;

    auto none = zendral_io::pdf::plan_items(d, {}, {});
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().display(), "there are no sheets to plot");

    PdfOptions far;
    // Set directly on the record, since from_json would drop 100001 and plan_items would have
    // nothing to refuse.
    far.offset = std::array<double, 2>{0, 100001};
    auto offset = zendral_io::pdf::plan_items(d, {{Space::model(), far}}, {});
    ASSERT_FALSE(offset);
    // The message differs from that of the JSON check. The literal is split because a hex escape
    // takes in every hex digit after it, so the digits of 100000 would become part of \xB1.
    EXPECT_EQ(offset.error().display(), "plot offset must contain two finite values within \xC2\xB1"
                                        "100000 mm");

    // The limit counts entries, not distinct sheets: 257 copies of one item are already too many.
    std::vector<zendral_io::pdf::SheetItem> many(257, {Space::model(), PdfOptions{}});
    auto limit = zendral_io::pdf::plan_items(d, many, {});
    ASSERT_FALSE(limit);
    EXPECT_EQ(limit.error().display(), "at most 256 sheets fit in one PDF");

    auto titled =
        zendral_io::pdf::plan_items(d, {{Space::paper("Layout1"), {}}, {Space::model(), {}}}, {});
    ASSERT_TRUE(titled);
    // With no title given, the first sheet names the document, so the order of the list matters.
    EXPECT_EQ(titled->title, "Layout1");
    EXPECT_TRUE(titled->embed_fonts);
    EXPECT_TRUE(titled->compress);

    // The off layer draws nothing by default, and is shown with offLayers;
    // the caller's drawing keeps it off.
    auto hidden = zendral_io::pdf::plan_items(d, {{Space::model(), {}}}, {});
    ASSERT_TRUE(hidden);
    // The only line in model space is on the off layer, and the line in Layout1 belongs to another
    // sheet, so nothing is left to draw.
    EXPECT_TRUE(hidden->pages[0].display_list.prims.empty());
    const PdfOptions show = PdfOptions::from_json(json{{"offLayers", true}, {"text", "geometry"}});
    // The record is passed twice, once for the sheet and once for the document; embed_fonts below
    // is false because text is drawn as geometry.
    auto shown = zendral_io::pdf::plan_items(d, {{Space::model(), show}}, show);
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->pages[0].display_list.prims.empty());
    EXPECT_FALSE(shown->embed_fonts);
    EXPECT_FALSE(d.layers[*d.layers.index_of("Hidden")].on);
    PdfOptions no_layers = show;
    // offLayers has an effect only together with layers: without layers in the document the line
    // stays out, as if offLayers were not set.
    no_layers.layers = false;
    auto still = zendral_io::pdf::plan_items(d, {{Space::model(), no_layers}}, no_layers);
    ASSERT_TRUE(still);
    EXPECT_TRUE(still->pages[0].display_list.prims.empty());
}

TEST(PdfPlan, EntityHyperlinks) {
    Drawing d = Drawing::new_metric();
    const std::string long_url(2049, 'u');
    // Extended data is a flat tag list in which 1001 opens an application's section and 1000 holds
    // a string. The name matches after trimming and without regard to case, the brace tag is
    // stepped over, and the url is trimmed.
    const Handle plain = plan_add_line(
        d, Space::model(), 0, "0", {{1001, "  PE_Url "}, {1002, "{"}, {1000, " https://a.test "}});
    const Handle skipped =
        plan_add_line(d, Space::model(), 1, "0", {{1001, "PE_URL"}, {1000, long_url}});
    // A section ends at the next 1001. The first string belongs to OTHER and the last to x, so the
    // pe_url section is empty and the line has no link.
    const Handle later = plan_add_line(
        d, Space::model(), 2, "0",
        {{1001, "OTHER"}, {1000, "not this"}, {1001, "pe_url"}, {1001, "x"}, {1000, "nor this"}});
    const Handle paper = plan_add_line(d, Space::paper("Layout1"), 0, "0",
                                       {{1001, "pe_url"}, {1000, "mailto:x@y.test"}});
    plan_add_line(d, Space::model(), 3);
    (void)skipped;
    (void)later;

    auto found = zendral_io::pdf::all_links(d, {});
    // Only two of the five lines give a link: the 2049-character url is refused, and the last line
    // has no extended data. Entities in paper space count too, after those of model space.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], (zendral_io::pdf::Link{plain, "https://a.test"}));
    EXPECT_EQ(found[1], (zendral_io::pdf::Link{paper, "mailto:x@y.test"}));

    // An explicit link wins over the entity's own.
    PdfOptions whole;
    whole.links = {{plain, "https://explicit.test"}};
    auto links = zendral_io::pdf::document_links(d, whole);
    // One explicit link plus two from entities would make three; the entity's own link for the
    // same handle is left out.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].second, "https://explicit.test");
    EXPECT_EQ(links[1].first, paper);
    whole.hyperlinks = false;
    // Turning hyperlinks off removes the links read from entities; the explicit one stays.
    EXPECT_EQ(zendral_io::pdf::document_links(d, whole).size(), 1u);

    // 10000 explicit links leave no room.
    PdfOptions full;
    // These handles must not be those of the two linked lines. Otherwise the lines' own links
    // would drop out as overridden, and the count of 10000 would no longer show that the limit
    // holds.
    for (std::uint64_t i = 0; i < 10000; ++i) full.links.push_back({Handle{0x100000 + i}, "u"});
    EXPECT_EQ(zendral_io::pdf::document_links(d, full).size(), 10000u);
}

} // namespace
