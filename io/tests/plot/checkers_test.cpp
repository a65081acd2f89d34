// The plot devices' output read by independent tools: qpdf checks the PDF,
// pdfinfo reads its sheet size, pdftotext its text, and pdftoppm and
// rsvg-convert draw the PDF and the SVG of a sheet with the same ink as our
// own PNG of that sheet.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../io_test_util.hpp"
#include "../pixel_mask.hpp"
#include "../tool_check.hpp"
#include "zendral_io/plotter.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_render/raster.hpp"

namespace zendral_io {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using zendral_model::Drawing;
using zendral_model::Space;

// Anything visibly off white is ink, light colours such as yellow included:
// the SVG's hairlines come out faint.
pixel_mask::Mask pchk_ink(const zendral_render::raster::Image& img) {
    return pixel_mask::of(img, [](int r, int g, int b) { return std::min({r, g, b}) < 240; });
}

// pdfinfo's "Page size" in points, width then height.
std::optional<std::pair<double, double>> pchk_page_size(const fs::path& pdf) {
    auto [status, out] = test::run_tool("pdfinfo " + test::quoted(pdf));
    if (status != 0) return std::nullopt;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("Page size:")) continue;
        double w = 0, h = 0;
        if (std::sscanf(line.c_str(), "Page size: %lf x %lf", &w, &h) == 2) return std::pair{w, h};
    }
    return std::nullopt;
}

std::optional<Drawing> pchk_corpus_drawing() {
    return test::read_file(test::corpus_dir() / "sample_AC1032_ascii.dxf");
}

TEST(PlotterCheckers, EveryOutputOfTheCorpusSheetsIsReadByTheIndependentTools) {
    for (const char* tool : {"qpdf", "pdfinfo", "pdftoppm", "rsvg-convert"}) {
        if (!test::tool_present(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    const auto d = pchk_corpus_drawing();
    if (!d) GTEST_SKIP() << "no sample corpus at " << test::corpus_dir();
    const test::ScratchDir dir("zendral-plotcheck", test::running_test_name());
    // This inch drawing's model space plots on ANSI A across, and its layouts
    // are on Letter turned to landscape: 11 x 8.5 inches either way.
    for (const char* sheet : {"Model", "Layout1", "Layout2", "MyLayout"}) {
        const Space space =
            std::string_view(sheet) == "Model" ? Space::model() : Space::paper(sheet);
        const std::string stem = sheet;

        auto pdf = plotter::plot(*d, space, json::object());
        ASSERT_TRUE(pdf) << sheet << ": " << pdf.error().display();
        const fs::path pdf_file = dir.write(stem + ".pdf", *pdf);
        auto [check_status, check] = test::run_tool("qpdf --check " + test::quoted(pdf_file));
        EXPECT_EQ(check_status, 0) << sheet << ":\n" << check;
        const auto size = pchk_page_size(pdf_file);
        ASSERT_TRUE(size) << sheet;
        if (stem == "MyLayout") {
            // A4 across.
            EXPECT_NEAR(size->first, 841.89, 0.01) << sheet;
            EXPECT_NEAR(size->second, 595.28, 0.01) << sheet;
        } else {
            EXPECT_NEAR(size->first, 792.0, 0.01) << sheet;
            EXPECT_NEAR(size->second, 612.0, 0.01) << sheet;
        }
        auto [ppm_status, ppm] =
            test::run_tool("pdftoppm -png -r 20 -singlefile " + test::quoted(pdf_file) + " " +
                           test::quoted(dir.path / (stem + "-pdf")));
        ASSERT_EQ(ppm_status, 0) << sheet << ":\n" << ppm;
        const auto drawn = test::read_png(dir.path / (stem + "-pdf.png"));
        ASSERT_TRUE(drawn) << sheet;
        EXPECT_GT(pchk_ink(*drawn).count, 50u) << sheet;

        auto svg = plotter::plot(*d, space, json{{"output", "svg"}});
        ASSERT_TRUE(svg) << sheet << ": " << svg.error().display();
        const fs::path svg_file = dir.write(stem + ".svg", *svg);
        const fs::path svg_png = dir.path / (stem + "-svg.png");
        auto [rsvg_status, rsvg] =
            test::run_tool("rsvg-convert -b white -w 400 -o " + test::quoted(svg_png) + " " +
                           test::quoted(svg_file));
        ASSERT_EQ(rsvg_status, 0) << sheet << ":\n" << rsvg;
        const auto rendered = test::read_png(svg_png);
        ASSERT_TRUE(rendered) << sheet;
        EXPECT_GT(pchk_ink(*rendered).count, 50u) << sheet;
    }
}

// One layout sheet drawn three ways at 50 dpi: our PNG, pdftoppm's picture of
// our PDF and rsvg-convert's picture of our SVG. Drawn one to one, with
// every line one pixel wide, all three carry the same ink.
TEST(PlotterCheckers, PdfSvgAndPngOfALayoutShowTheSameInk) {
    for (const char* tool : {"pdftoppm", "rsvg-convert"}) {
        if (!test::tool_present(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    const auto d = pchk_corpus_drawing();
    if (!d) GTEST_SKIP() << "no sample corpus at " << test::corpus_dir();
    const test::ScratchDir dir("zendral-plotcheck", test::running_test_name());
    const Space layout = Space::paper("Layout1");
    const json options = {{"lineweights", false}, {"resolution", 50}};

    json png_options = options;
    png_options["output"] = "png";
    auto png = plotter::plot(*d, layout, png_options);
    ASSERT_TRUE(png) << png.error().display();
    const auto ours = test::decode_png(*png);
    ASSERT_TRUE(ours);
    ASSERT_EQ(ours->width, 550u);
    ASSERT_EQ(ours->height, 425u);

    auto pdf = plotter::plot(*d, layout, options);
    ASSERT_TRUE(pdf) << pdf.error().display();
    const fs::path pdf_file = dir.write("sheet.pdf", *pdf);
    auto [ppm_status, ppm] =
        test::run_tool("pdftoppm -png -r 50 -singlefile " + test::quoted(pdf_file) + " " +
                       test::quoted(dir.path / "pdf"));
    ASSERT_EQ(ppm_status, 0) << ppm;
    const auto from_pdf = test::read_png(dir.path / "pdf.png");
    ASSERT_TRUE(from_pdf);
    ASSERT_EQ(from_pdf->width, ours->width);
    ASSERT_EQ(from_pdf->height, ours->height);

    json svg_options = options;
    svg_options["output"] = "svg";
    auto svg = plotter::plot(*d, layout, svg_options);
    ASSERT_TRUE(svg) << svg.error().display();
    const fs::path svg_file = dir.write("sheet.svg", *svg);
    auto [rsvg_status, rsvg] =
        test::run_tool("rsvg-convert -b white -w 550 -h 425 -o " +
                       test::quoted(dir.path / "svg.png") + " " + test::quoted(svg_file));
    ASSERT_EQ(rsvg_status, 0) << rsvg;
    const auto from_svg = test::read_png(dir.path / "svg.png");
    ASSERT_TRUE(from_svg);

    if (const char* keep = std::getenv("ZENDRAL_KEEP_PLOT_RENDERS")) {
        fs::copy(dir.path, keep,
                 fs::copy_options::overwrite_existing | fs::copy_options::recursive);
        dir.write("ours.png", *png);
        fs::copy_file(dir.path / "ours.png", fs::path(keep) / "ours.png",
                      fs::copy_options::overwrite_existing);
    }
    const pixel_mask::Mask a = pchk_ink(*ours);
    const pixel_mask::Mask b = pchk_ink(*from_pdf);
    const pixel_mask::Mask c = pchk_ink(*from_svg);
    ASSERT_GT(a.count, 500u);
    ASSERT_GT(b.count, 500u);
    ASSERT_GT(c.count, 500u);
    EXPECT_LT(pixel_mask::unmatched(a, b, 2), 0.05);
    EXPECT_LT(pixel_mask::unmatched(b, a, 2), 0.05);
    EXPECT_LT(pixel_mask::unmatched(a, c, 2), 0.05);
    EXPECT_LT(pixel_mask::unmatched(c, a, 2), 0.05);
}

// A layout with a title in a TrueType style: the PDF plot carries the title as
// text that pdftotext reads, on the layout's own A4 sheet.
TEST(PlotterCheckers, LayoutTextIsRealTextOnTheLayoutsSheet) {
    for (const char* tool : {"pdfinfo", "pdftotext"}) {
        if (!test::tool_present(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    Drawing d = Drawing::new_metric();
    zendral_model::TextStyle sans;
    sans.name = "Sans";
    sans.font = "DejaVuSans.ttf";
    d.text_styles.records_mut().push_back(sans);
    zendral_model::Text title;
    title.insert = {20, 20, 0};
    title.height = 5;
    title.value = "Ground floor plan";
    title.style = "Sans";
    ASSERT_TRUE(d.add(Space::paper("Layout1"), {}, zendral_model::EntityKind{title}));
    zendral_model::Layout* layout = nullptr;
    for (zendral_model::Layout& l : d.layouts) {
        if (l.name == "Layout1") layout = &l;
    }
    ASSERT_NE(layout, nullptr);
    layout->page.widthMm = 210;
    layout->page.heightMm = 297;
    layout->page.landscape = false;

    auto pdf = plotter::plot(d, Space::paper("LAYOUT1"), json::object());
    ASSERT_TRUE(pdf) << pdf.error().display();
    const test::ScratchDir dir("zendral-plotcheck", test::running_test_name());
    const fs::path file = dir.write("title.pdf", *pdf);
    const auto size = pchk_page_size(file);
    ASSERT_TRUE(size);
    EXPECT_NEAR(size->first, 595.28, 0.01);
    EXPECT_NEAR(size->second, 841.89, 0.01);
    auto [status, text] = test::run_tool("pdftotext -q " + test::quoted(file) + " -");
    ASSERT_EQ(status, 0) << text;
    EXPECT_NE(text.find("Ground floor plan"), std::string::npos) << text;
}

} // namespace
} // namespace zendral_io
