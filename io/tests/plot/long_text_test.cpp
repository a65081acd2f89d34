// Texts far longer than a page, made here: a one-word multiline text and a
// single-line text of 200,000 characters in an outline face. Fitted to what
// it draws, a plot (PDF, PNG, SVG) holds the whole word on one line, its
// letters far below what the page can show: they become bars, not a glyph
// record or outline each. A window over the word's start shows the letters
// there, and nothing of the rest is drawn. An ordinary word stays text.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "zendral_io/io.hpp"
#include "zendral_io/pdf/options.hpp"
#include "zendral_io/pdf/sheet.hpp"
#include "zendral_io/plotter.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_io::plot_long_text_test {
namespace {

using nlohmann::json;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Space;

constexpr std::size_t kLong = 200'000;
constexpr double kHeight = 2.5;

// Letters, no blank anywhere.
std::string one_word(std::size_t n) {
    std::string s(n, 'x');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7) % 26);
    return s;
}

Drawing with_outline_style() {
    Drawing d = Drawing::new_metric();
    zendral_model::TextStyle style;
    style.name = "SANS";
    style.font = "DejaVu Sans";
    d.text_styles.push_back(style);
    return d;
}

// A multiline text 100 wide that cannot break its one word.
Drawing mtext_of(std::string contents) {
    Drawing d = with_outline_style();
    zendral_model::MText m;
    m.height = kHeight;
    m.width = 100.0;
    m.style = "SANS";
    m.contents = std::move(contents);
    EXPECT_TRUE(d.add(Space::model(), {}, EntityKind{std::move(m)}));
    return d;
}

Drawing text_of(std::string value) {
    Drawing d = with_outline_style();
    zendral_model::Text t;
    t.height = kHeight;
    t.style = "SANS";
    t.value = std::move(value);
    EXPECT_TRUE(d.add(Space::model(), {}, EntityKind{std::move(t)}));
    return d;
}

pdf::SheetPage page_of(const Drawing& d, const json& options = json::object()) {
    auto page = pdf::sheet(d, Space::model(), pdf::PdfOptions::from_json(options), {});
    EXPECT_TRUE(page);
    return page ? std::move(*page) : pdf::SheetPage{};
}

TEST(PlotLongText, AWordLongerThanThePageHoldsIsOneLineOfBars) {
    struct Case {
        const char* what;
        Drawing drawing;
    };
    const Case cases[] = {{"one-word multiline text", mtext_of(one_word(kLong))},
                          {"single-line text", text_of(one_word(kLong))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const pdf::SheetPage page = page_of(c.drawing);
        const zendral_render::DisplayList& list = page.display_list;
        // The whole word, on one line: far wider than the 100 its box says.
        EXPECT_GT(list.bounds.width(), 1000.0 * 100.0);
        EXPECT_LT(list.bounds.height(), 3.0 * kHeight);
        EXPECT_LE(list.texts.size(), 16u);
        EXPECT_LE(list.prims.size(), 64u);

        const auto pdf = write_framed(c.drawing, "plot.pdf", std::nullopt);
        ASSERT_TRUE(pdf);
        EXPECT_LT(pdf->size(), std::size_t{200'000});
        const auto svg = plotter::svg(c.drawing, Space::model(), json::object());
        ASSERT_TRUE(svg);
        EXPECT_LT(svg->size(), std::size_t{200'000});
        const auto png = plotter::png(c.drawing, Space::model(), json{{"resolution", 72}});
        ASSERT_TRUE(png);
    }
}

TEST(PlotLongText, AWindowShowsTheLettersOnItsPageOnly) {
    const Drawing d = mtext_of(one_word(kLong));
    const pdf::SheetPage page = page_of(d, {{"window", {{0.0, -5.0}, {60.0, 5.0}}}});
    const std::size_t texts = page.display_list.texts.size();
    // Sixty units of 2.5 high letters and the paper around them, not the
    // 200,000 of the word.
    EXPECT_GT(texts, 20u);
    EXPECT_LT(texts, 2000u);
}

TEST(PlotLongText, AnOrdinaryWordStaysText) {
    for (const Drawing& d : {mtext_of("Hello"), text_of("Hello")}) {
        EXPECT_EQ(page_of(d).display_list.texts.size(), 5u);
        EXPECT_EQ(page_of(d, {{"window", {{-10.0, -10.0}, {20.0, 10.0}}}}).display_list.texts.size(),
                  5u);
    }
}

} // namespace
} // namespace zendral_io::plot_long_text_test
