// Bold chosen for text in the stroke font is heavier in every output, as the
// text editor shows it: more ink in the PNG and in a PDF reader's picture of
// the PDF, and each stroke drawn again across the bold pen in the PDF, the SVG
// export and the SVG plot.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "svg/export.hpp"
#include "scratch_dir.hpp"
#include "tool_check.hpp"
#include "zendral_io/io.hpp"
#include "zendral_io/pdf/options.hpp"
#include "zendral_io/pdf/plan.hpp"
#include "zendral_io/plotter.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_io::text_weight_outputs_test {
namespace {

using zendral_geom::Bounds2;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Space;

// One word in the stroke font, 5 high, bold or plain.
Drawing word(bool bold) {
    Drawing d = Drawing::new_metric();
    zendral_model::MText m;
    m.insert = {0, 10, 0};
    m.height = 5;
    m.contents = bold ? "{\\fZendral Stroke|b1|i0;HEAVY}" : "HEAVY";
    EXPECT_TRUE(d.add(Space::model(), {}, EntityKind{zendral_model::Boxed<zendral_model::MText>(
                                              std::move(m))}));
    return d;
}

// Pixels of the picture that differ clearly from its corner pixel (the paper
// or the background).
std::size_t ink(const zendral_render::raster::Image& img) {
    std::size_t n = 0;
    if (img.rgba.size() < 4) return 0;
    for (std::size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
        int d = 0;
        for (std::size_t k = 0; k < 3; ++k)
            d = std::max(d, std::abs(int{img.rgba[i + k]} - int{img.rgba[k]}));
        n += d > 60 ? 1 : 0;
    }
    return n;
}

// How often the token stands alone in the content streams of an
// uncompressed PDF: "m" begins each stroked path.
std::size_t stream_tokens(const std::string& doc, const std::string& token) {
    std::istringstream in(doc);
    bool inside = false;
    std::size_t n = 0;
    for (std::string tok; in >> tok;) {
        if (tok == "stream" || tok == "endstream") {
            inside = tok == "stream";
            continue;
        }
        n += inside && tok == token ? 1 : 0;
    }
    return n;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Each stroke of the bold word is drawn again across the pen: at least three
// more times, as often as the output's resolution asks.
bool drawn_across_the_pen(std::size_t bold, std::size_t plain) {
    return plain > 0 && bold >= 4 * plain && bold % plain == 0;
}

TEST(TextWeightOutputs, BoldStrokeTextIsHeavierInEveryOutput) {
    const Drawing plain = word(false);
    const Drawing bold = word(true);
    const Bounds2 window{{-2, 0}, {40, 20}};

    {
        SCOPED_TRACE("PNG");
        const auto a = png_framed(plain, Space::model(), 420, 200, window);
        const auto b = png_framed(bold, Space::model(), 420, 200, window);
        ASSERT_TRUE(a && b);
        const auto ia = test::decode_png(*a);
        const auto ib = test::decode_png(*b);
        ASSERT_TRUE(ia && ib);
        ASSERT_GT(ink(*ia), 200u);
        EXPECT_GT(ink(*ib), 2 * ink(*ia));
    }

    std::string pdf_plain, pdf_bold;
    {
        SCOPED_TRACE("PDF");
        pdf::PdfOptions options;
        options.compress = false;
        const auto a = pdf::pdf_sheets(plain, {Space::model()}, options);
        const auto b = pdf::pdf_sheets(bold, {Space::model()}, options);
        ASSERT_TRUE(a) << a.error().display();
        ASSERT_TRUE(b) << b.error().display();
        const std::size_t paths = stream_tokens(*a, "m");
        ASSERT_GT(paths, 5u);
        EXPECT_PRED2(drawn_across_the_pen, stream_tokens(*b, "m"), paths);
        pdf_plain = *a;
        pdf_bold = *b;
    }

    {
        SCOPED_TRACE("SVG export and SVG plot");
        const std::string a = svg::export_window_with(plain, Space::model(), window, true);
        const std::string b = svg::export_window_with(bold, Space::model(), window, true);
        const std::size_t lines = occurrences(a, "<polyline");
        ASSERT_GT(lines, 5u);
        EXPECT_PRED2(drawn_across_the_pen, occurrences(b, "<polyline"), lines);
        const auto pa = plotter::svg(plain, Space::model(), nlohmann::json{{"output", "svg"}});
        const auto pb = plotter::svg(bold, Space::model(), nlohmann::json{{"output", "svg"}});
        ASSERT_TRUE(pa) << pa.error().display();
        ASSERT_TRUE(pb) << pb.error().display();
        const std::size_t plotted = occurrences(*pa, "<polyline");
        ASSERT_GT(plotted, 5u);
        EXPECT_PRED2(drawn_across_the_pen, occurrences(*pb, "<polyline"), plotted);
    }

    // A PDF reader's picture of the page carries the heavier word too.
    if (!test::tool_present("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
    const test::ScratchDir dir("zendral-textweight", test::running_test_name());
    const auto picture = [&](const std::string& doc, const std::string& name) {
        dir.write(name + ".pdf", doc);
        const auto [status, out] =
            test::run_tool("pdftoppm -png -r 150 -singlefile " + test::quoted(dir.path / (name + ".pdf")) +
                           " " + test::quoted(dir.path / name));
        EXPECT_EQ(status, 0) << out;
        return test::read_png(dir.path / (name + ".png"));
    };
    const auto ra = picture(pdf_plain, "plain");
    const auto rb = picture(pdf_bold, "bold");
    ASSERT_TRUE(ra && rb);
    ASSERT_GT(ink(*ra), 100u);
    EXPECT_GT(ink(*rb), 2 * ink(*ra));
}

} // namespace
} // namespace zendral_io::text_weight_outputs_test
