// Whole plots as independent readers see them: every document a plot writes
// (one sheet, layouts, model-space pages, off layers, links, text as
// geometry) passes qpdf's check and renders in pdftoppm page by page, pdfinfo
// reads its page count and title, and rendered sheets show what our own
// rasteriser shows for the same sheet.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../pdf_test_util.hpp"
#include "../pixel_mask.hpp"
#include "../tool_check.hpp"
#include "zendral_io/pdf/plan.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_render/raster.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;
namespace iot = zendral_io::test;
using zendral_io::pdf::test::add_line;

// Pixels per inch of the renderings.
constexpr int kReadersDpi = 40;

#define READERS_NEED_TOOLS()                                                                       \
    for (const char* tool : {"qpdf", "pdftoppm", "pdfinfo"})                                       \
        if (!iot::tool_present(tool))                                                              \
    GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh adds it)"

// "Key:   value" lines of pdfinfo.
std::map<std::string, std::string> readers_info(const fs::path& file) {
    auto [status, out] = iot::run_tool("pdfinfo '" + file.string() + "'");
    EXPECT_EQ(status, 0) << out;
    return iot::pdfinfo_fields(out);
}

// Page `page` (from 1) as pdftoppm draws it; empty when it failed or
// complained about the file.
zendral_render::raster::Image readers_render(const fs::path& file, std::size_t page) {
    const fs::path stem = file.parent_path() / (file.stem().string() + "-" + std::to_string(page));
    const std::string n = std::to_string(page);
    auto [status, out] =
        iot::run_tool("pdftoppm -png -r " + std::to_string(kReadersDpi) + " -f " + n + " -l " + n +
                      " -singlefile '" + file.string() + "' '" + stem.string() + "'");
    EXPECT_EQ(status, 0) << file << " page " << page << ":\n" << out;
    // Poppler reports every operator and object it cannot read.
    EXPECT_EQ(out, "") << file << " page " << page;
    return iot::read_png(stem.string() + ".png").value_or(zendral_render::raster::Image{});
}

// Model space: a 200 x 100 mm frame whose bottom edge links to a web page and
// whose top edge carries a script address, diagonals, a circle, and a line on
// a layer that is off. Layout1: a border and a viewport onto the frame.
struct ReadersFixture {
    Drawing d = Drawing::new_metric();
    Handle bottom, top, right;

    ReadersFixture() {
        bottom = add_line(d, Space::model(), {0, 0}, {200, 0}, "0",
                          {{1001, "PE_URL"}, {1000, "https://example.test/plan"}});
        right = add_line(d, Space::model(), {200, 0}, {200, 100});
        top = add_line(d, Space::model(), {200, 100}, {0, 100}, "0",
                       {{1001, "pe_url"}, {1000, "javascript:alert(1)"}});
        add_line(d, Space::model(), {0, 100}, {0, 0});
        add_line(d, Space::model(), {0, 0}, {200, 100}, "Diagonals");
        add_line(d, Space::model(), {0, 100}, {200, 0}, "Diagonals");
        add_line(d, Space::model(), {20, 80}, {180, 80}, "Hidden");
        d.layers[*d.layers.index_of("Hidden")].on = false;
        EXPECT_TRUE(
            d.add(Space::model(), Common{}, EntityKind{zendral_model::Circle{{100, 50, 0}, 40}}));

        const Space layout = Space::paper("Layout1");
        add_line(d, layout, {20, 20}, {250, 20});
        add_line(d, layout, {250, 20}, {250, 180});
        add_line(d, layout, {250, 180}, {20, 180});
        add_line(d, layout, {20, 180}, {20, 20});
        zendral_model::Viewport vp;
        vp.center = {135, 100, 0};
        vp.width = 200;
        vp.height = 120;
        vp.viewCenter = {100, 50};
        vp.viewHeight = 110;
        vp.id = 2;
        EXPECT_TRUE(d.add(layout, Common{}, EntityKind{vp}));
    }
};

// The pages a plot with these options gets, as the sheet builder made them.
std::vector<zendral_io::pdf::SheetPage> readers_pages(const Drawing& d, const json& options) {
    auto chosen = zendral_io::pdf::plot_items(d, Space::model(), options);
    EXPECT_TRUE(chosen) << chosen.error().display();
    if (!chosen) return {};
    auto plan = zendral_io::pdf::plan_items(d, chosen->first, chosen->second);
    EXPECT_TRUE(plan) << plan.error().display();
    return plan ? std::move(plan->pages) : std::vector<zendral_io::pdf::SheetPage>{};
}

struct ReadersCase {
    const char* name;
    json options;
    std::size_t pages;
    const char* title;
};

std::vector<ReadersCase> readers_cases(const ReadersFixture& f) {
    return {
        {"model", json::object(), 1, "Model"},
        {"layout", {{"layouts", {"layout1"}}}, 1, "Layout1"},
        {"all", {{"layouts", "all"}, {"title", "Set"}}, 3, "Set"},
        {"pages",
         {{"pages",
           {{{"window", {{0, 0}, {100, 100}}}, {"paper", "A3"}, {"landscape", false}},
            {{"window", {{100, 0}, {200, 100}}}}}}},
         2,
         "Model"},
        {"off_layers", {{"offLayers", true}}, 1, "Model"},
        {"links_uncompressed",
         {{"compress", false}, {"links", {{{"handle", f.right.hex()}, {"url", "plan b.pdf"}}}}},
         1,
         "Model"},
        {"text_geometry_no_layers", {{"text", "geometry"}, {"layers", false}}, 1, "Model"},
        {"offset",
         {{"fit", false}, {"center", false}, {"offset", {10, 20}}, {"paper", "A3"}},
         1,
         "Model"},
    };
}

TEST(PdfPlotReaders, EveryPlotPassesQpdfAndRendersInPoppler) {
    READERS_NEED_TOOLS();
    const iot::ScratchDir dir("zendral-plotreaders", iot::running_test_name());
    const ReadersFixture f;
    for (const ReadersCase& c : readers_cases(f)) {
        auto pdf = zendral_io::pdf::plot(f.d, Space::model(), c.options);
        ASSERT_TRUE(pdf) << c.name << ": " << pdf.error().display();
        const fs::path file = dir.write(std::string(c.name) + ".pdf", *pdf);

        auto [status, out] = iot::run_tool("qpdf --check '" + file.string() + "'");
        EXPECT_EQ(status, 0) << c.name << ":\n" << out;

        const auto info = readers_info(file);
        EXPECT_EQ(info.count("Pages") ? info.at("Pages") : "", std::to_string(c.pages)) << c.name;
        EXPECT_EQ(info.count("Title") ? info.at("Title") : "", c.title) << c.name;

        // Each page renders at the size of its sheet.
        const auto pages = readers_pages(f.d, c.options);
        ASSERT_EQ(pages.size(), c.pages) << c.name;
        for (std::size_t k = 0; k < pages.size(); ++k) {
            const auto img = readers_render(file, k + 1);
            ASSERT_GT(img.width, 0u) << c.name << " page " << k + 1;
            EXPECT_NEAR(img.width, pages[k].page_size[0] * kReadersDpi / 72.0, 1.0) << c.name;
            EXPECT_NEAR(img.height, pages[k].page_size[1] * kReadersDpi / 72.0, 1.0) << c.name;
        }
    }
}

// pdftoppm's picture of page `page` of a plot and ours of the same sheet have
// their ink in the same places; ours is drawn from the sheet of `ours_from`
// when that is given.
void readers_expect_same_picture(const ReadersFixture& f, const char* name, const json& options,
                                 std::size_t page, const iot::ScratchDir& dir,
                                 const json* ours_from = nullptr) {
    const auto pages = readers_pages(f.d, ours_from ? *ours_from : options);
    ASSERT_GT(pages.size(), page) << name;
    const zendral_io::pdf::SheetPage& sheet = pages[page];
    auto pdf = zendral_io::pdf::plot(f.d, Space::model(), options);
    ASSERT_TRUE(pdf) << name << ": " << pdf.error().display();
    const auto theirs = readers_render(dir.write(std::string(name) + ".pdf", *pdf), page + 1);
    ASSERT_GT(theirs.width, 0u) << name;

    const auto ours = zendral_render::raster::render(
        sheet.display_list,
        zendral_io::pdf::test::page_view(sheet, kReadersDpi, theirs.width, theirs.height),
        zendral_io::pdf::test::kPaperStyle);
    ASSERT_TRUE(ours) << name;

    const auto a = zendral_io::pixel_mask::of(*ours, zendral_io::pdf::test::poppler_ink);
    const auto b = zendral_io::pixel_mask::of(theirs, zendral_io::pdf::test::poppler_ink);
    ASSERT_GT(a.count, 300u) << name;
    ASSERT_GT(b.count, 300u) << name;
    EXPECT_LT(zendral_io::pixel_mask::unmatched(a, b, 2), 0.03) << name;
    EXPECT_LT(zendral_io::pixel_mask::unmatched(b, a, 2), 0.03) << name;
}

TEST(PdfPlotReaders, RenderedSheetsMatchOurOwnPictures) {
    READERS_NEED_TOOLS();
    const iot::ScratchDir dir("zendral-plotreaders", iot::running_test_name());
    const ReadersFixture f;
    // A layout drawn one to one, its viewport showing the frame.
    readers_expect_same_picture(f, "layout", {{"layouts", {"Layout1"}}}, 0, dir);
    // The second of two model-space pages: a window around the frame,
    // fitted on A3 upright.
    readers_expect_same_picture(
        f, "pages",
        {{"pages",
          {{{"window", {{-10, -10}, {90, 110}}}},
           {{"window", {{-20, -20}, {220, 120}}}, {"paper", "A3"}, {"landscape", false}}}}},
        1, dir);
    // At half size, the lower-left corner moved by the offset.
    const json placed = {{"fit", false}, {"scale", 0.5}, {"center", false}, {"offset", {20, 30}}};
    readers_expect_same_picture(f, "placed", placed, 0, dir);
    // With off layers the line of the layer that is off is in the document,
    // but its group starts hidden: the page shows what it shows without.
    json shown = placed;
    shown["offLayers"] = true;
    ASSERT_GT(readers_pages(f.d, shown).at(0).display_list.prims.size(),
              readers_pages(f.d, placed).at(0).display_list.prims.size());
    readers_expect_same_picture(f, "off_layers", shown, 0, dir, &placed);
}

TEST(PdfPlotReaders, LinksLeadOnlyToWebMailAndRelativeAddresses) {
    READERS_NEED_TOOLS();
    const iot::ScratchDir dir("zendral-plotreaders", iot::running_test_name());
    const ReadersFixture f;
    // The entity data's script address and an explicit local file stay plain
    // drawing; the web page of the bottom edge, an explicit mail address on
    // the right edge and a relative file remain links.
    const json options = {{"links",
                           {{{"handle", f.right.hex()}, {"url", "mailto:office@example.test"}},
                            {{"handle", f.right.value}, {"url", "file:///etc/passwd"}},
                            {{"handle", f.right.hex()}, {"url", "sheets/plan b.pdf"}}}}};
    auto pdf = zendral_io::pdf::plot(f.d, Space::model(), options);
    ASSERT_TRUE(pdf) << pdf.error().display();
    const fs::path file = dir.write("links.pdf", *pdf);
    auto [status, out] = iot::run_tool("pdfinfo -url '" + file.string() + "'");
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("https://example.test/plan"), std::string::npos) << out;
    EXPECT_NE(out.find("mailto:office@example.test"), std::string::npos) << out;
    EXPECT_NE(out.find("sheets/plan%20b.pdf"), std::string::npos) << out;
    EXPECT_EQ(out.find("javascript"), std::string::npos) << out;
    EXPECT_EQ(out.find("file:"), std::string::npos) << out;
    auto [check, check_out] = iot::run_tool("qpdf --check '" + file.string() + "'");
    EXPECT_EQ(check, 0) << check_out;
}

} // namespace
