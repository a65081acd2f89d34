// The PDFs of our exports read by independent tools: qpdf checks their
// structure, and pdftoppm renders a page that must show what our own
// rasteriser shows for the same sheet.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../pdf_test_util.hpp"
#include "../pixel_mask.hpp"
#include "../tool_check.hpp"
#include "zendral_io/io.hpp"
#include "zendral_io/pdf/plan.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_render/raster.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Space;
namespace iot = zendral_io::test;
using zendral_io::pdf::test::add_line;

// Pixels per inch of the compared renderings.
constexpr int kCheckDpi = 50;

// A frame with diagonals and a circle, on two layers, in millimetres.
Drawing checker_fixture() {
    Drawing d = Drawing::new_metric();
    add_line(d, Space::model(), {0, 0}, {200, 0});
    add_line(d, Space::model(), {200, 0}, {200, 100});
    add_line(d, Space::model(), {200, 100}, {0, 100});
    add_line(d, Space::model(), {0, 100}, {0, 0});
    add_line(d, Space::model(), {0, 0}, {200, 100}, "Diagonals");
    add_line(d, Space::model(), {0, 100}, {200, 0}, "Diagonals");
    Common c;
    EXPECT_TRUE(d.add(Space::model(), c, EntityKind{zendral_model::Circle{{100, 50, 0}, 40}}));
    return d;
}

TEST(PdfCheckers, QpdfAndPdftoppmAcceptOurDocuments) {
    if (!zendral_io::pdf::test::readers_present())
        GTEST_SKIP() << "qpdf or pdftoppm is not installed";
    const Drawing d = checker_fixture();
    struct {
        const char* name;
        json options;
    } cases[] = {
        {"default", json::object()},
        {"uncompressed", {{"compress", false}}},
        {"no_layers", {{"layers", false}}},
        {"pages",
         {{"pages",
           {{{"window", {{0, 0}, {100, 100}}}},
            {{"window", {{100, 0}, {200, 100}}}, {"paper", "A3"}}}}}},
        {"layouts", {{"layouts", "all"}, {"title", "All sheets"}}},
    };
    for (const auto& c : cases) {
        auto pdf = zendral_io::pdf::plot(d, Space::model(), c.options);
        ASSERT_TRUE(pdf) << c.name << ": " << pdf.error().display();
        zendral_io::pdf::test::expect_readers_accept(*pdf, c.name);
    }
    // The file-type dispatch writes the same kind of document.
    auto framed = zendral_io::write_framed(d, "sheet.pdf", std::nullopt);
    ASSERT_TRUE(framed) << framed.error().display();
    EXPECT_TRUE(framed->starts_with("%PDF-1.4"));
    zendral_io::pdf::test::expect_readers_accept(*framed, "framed");
}

TEST(PdfCheckers, PdftoppmRendersWhatWeRender) {
    if (!iot::tool_present("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
    const iot::ScratchDir dir("zendral-pdfcheck", iot::running_test_name());
    const Drawing d = checker_fixture();
    // At 1:1 the frame stays clear of the clip at the printable area's edge,
    // which would cut the outer half of its lines in the PDF only.
    const auto options = zendral_io::pdf::PdfOptions::from_json(json{{"fit", false}});
    auto plan = zendral_io::pdf::plan_items(d, {{Space::model(), options}}, options);
    ASSERT_TRUE(plan) << plan.error().display();
    const zendral_io::pdf::SheetPage& page = plan->pages.at(0);
    auto pdf = zendral_io::pdf::pdf_sheets(d, {Space::model()}, options);
    ASSERT_TRUE(pdf) << pdf.error().display();
    dir.write("page.pdf", *pdf);
    auto [status, out] = iot::run_tool("pdftoppm -png -r " + std::to_string(kCheckDpi) +
                                       " -singlefile '" + (dir.path / "page.pdf").string() + "' '" +
                                       (dir.path / "theirs").string() + "'");
    ASSERT_EQ(status, 0) << out;
    const auto theirs =
        iot::read_png(dir.path / "theirs.png").value_or(zendral_render::raster::Image{});
    ASSERT_GT(theirs.width, 0u);

    // Our picture of the same page: the drawing point under the page's centre
    // at the page's scale, on white paper.
    const auto view =
        zendral_io::pdf::test::page_view(page, kCheckDpi, theirs.width, theirs.height);
    const auto& style = zendral_io::pdf::test::kPaperStyle;
    const auto ours = zendral_render::raster::render(page.display_list, view, style);
    ASSERT_TRUE(ours);
    const double px_per_point = kCheckDpi / 72.0;
    EXPECT_NEAR(theirs.width, std::lround(page.page_size[0] * px_per_point), 1);
    EXPECT_NEAR(theirs.height, std::lround(page.page_size[1] * px_per_point), 1);

    const auto a = zendral_io::pixel_mask::of(*ours, zendral_io::pdf::test::poppler_ink);
    const auto b = zendral_io::pixel_mask::of(theirs, zendral_io::pdf::test::poppler_ink);
    ASSERT_GT(a.count, 500u);
    ASSERT_GT(b.count, 500u);
    if (const char* keep = std::getenv("ZENDRAL_KEEP_PDF_RENDERS")) {
        fs::copy_file(dir.path / "theirs.png", fs::path(keep) / "theirs.png",
                      fs::copy_options::overwrite_existing);
        auto png = zendral_render::raster::render_png(page.display_list, view, style);
        if (png)
            iot::write_bytes(fs::path(keep) / "ours.png", std::string(png->begin(), png->end()));
    }
    EXPECT_LT(zendral_io::pixel_mask::unmatched(a, b, 2), 0.03);
    EXPECT_LT(zendral_io::pixel_mask::unmatched(b, a, 2), 0.03);
}

TEST(PdfCheckers, PdfinfoReportsTheTitleAndTheSheetSize) {
    // pdfinfo reads the title we gave and the size of the A3 sheet.
    if (!iot::tool_present("pdfinfo")) GTEST_SKIP() << "pdfinfo is not installed";
    const iot::ScratchDir dir("zendral-pdfcheck", iot::running_test_name());
    const Drawing d = checker_fixture();
    auto pdf = zendral_io::pdf::plot(d, Space::model(), json{{"paper", "A3"}, {"title", "Frame"}});
    ASSERT_TRUE(pdf) << pdf.error().display();
    dir.write("a3.pdf", *pdf);
    auto [status, out] = iot::run_tool("pdfinfo '" + (dir.path / "a3.pdf").string() + "'");
    ASSERT_EQ(status, 0) << out;
    std::map<std::string, std::string> info = iot::pdfinfo_fields(out);
    EXPECT_EQ(info["Title"], "Frame") << out;
    EXPECT_EQ(info["Page size"], "1190.55 x 841.89 pts (A3)") << out;
    EXPECT_EQ(info["Pages"], "1") << out;
}

} // namespace
