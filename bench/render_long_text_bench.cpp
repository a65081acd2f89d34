// Very long texts: a single-line text of 5 MiB (plain ASCII, and one full of
// percent codes and multi-byte characters) and a multiline text of 4 MB,
// once wrapped at a narrow width into short lines and once as many
// paragraphs with formatting and paragraph codes. Each is timed through the
// three places that meet it when a drawing is opened and shown: its layout
// in the fonts library, its box in the model's extents, and its display list.
//
// One iteration each: these are sizes where the cost of a single layout is
// the figure of interest. Peak memory is read from the outside
// (/usr/bin/time -v) with a filter that picks one benchmark. The counters
// give what the layout kept: glyphs and contour or polyline points. The
// display lists are built as the canvas builds them for a view of the whole
// text, 1000 pixels across.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "zendral_fonts/mtext.hpp"
#include "zendral_fonts/place.hpp"
#include "zendral_fonts/shaped.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/extents.hpp"
#include "zendral_render/detail/space_build.hpp"
#include "zendral_render/display_list.hpp"

namespace {

using namespace zendral_model;

constexpr std::size_t kTextBytes = 5u << 20; // 5 MiB
constexpr std::size_t kMTextBytes = 4'000'000;

// Plain ASCII words and blanks, cut to `bytes`.
std::string ascii_text(std::size_t bytes) {
    static const char* const kWords[] = {"Lorem",       "ipsum",      "dolor", "sit", "amet",
                                         "consectetur", "adipiscing", "elit",  "sed", "do",
                                         "eiusmod",     "tempor",     "42",    "7.5"};
    std::string s;
    s.reserve(bytes + 16);
    for (std::size_t i = 0; s.size() < bytes; ++i) {
        if (i) s += ' ';
        s += kWords[(i * 7) % std::size(kWords)];
    }
    s.resize(bytes);
    return s;
}

// Percent codes (symbols, underline switches, decimal codes) among words of
// two-, three- and four-byte characters.
std::string coded_text(std::size_t bytes) {
    static const char* const kPieces[] = {"%%c25 ", "%%d",   "%%p0.1 ", "%%u",   "Größe ", "%%o",
                                          "€ ",     "%%065", "ΩμЖ ",    "中文 ", "%%%",    "x",
                                          "𝄞 ",     "%%u",   "%%z ",    "é"};
    std::string s;
    s.reserve(bytes + 16);
    for (std::size_t i = 0; s.size() < bytes; ++i) s += kPieces[i % std::size(kPieces)];
    // Cut at a character start, so the text stays valid UTF-8.
    std::size_t n = bytes;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
    return s;
}

// Words and blanks only: wrapped at a narrow width this becomes one line
// per word or two.
std::string narrow_mtext(std::size_t bytes) {
    return ascii_text(bytes);
}

// Paragraphs with indents and tab stops, colour, height and font-width
// changes in groups, stacks and TABs: the paragraph path of the layout.
std::string paragraph_mtext(std::size_t bytes) {
    static const char* const kParas[] = {
        "\\pxi-3,l3,t3;1.\tFirst {\\C1;red} words \\H1.5x;taller\\H0.667x; text\\P",
        "{\\W0.8;narrow} and \\S1/2; stacked {\\L under} {\\O over}\\P",
        "\\pxqc;centred {\\c255;blue} line with\ttab\\P",
        "plain words that wrap at the width of the box and go on\\P",
    };
    std::string s;
    s.reserve(bytes + 128);
    for (std::size_t i = 0; s.size() < bytes; ++i) s += kParas[i % std::size(kParas)];
    s.resize(bytes);
    return s;
}

zendral_fonts::TextFont font_of(const char* name) {
    return zendral_fonts::TextFont::resolve(name);
}

void count_run(const zendral_fonts::Shaped& run, std::size_t& glyphs, std::size_t& points) {
    glyphs += run.glyph_fills.size();
    for (const auto& fill : run.glyph_fills)
        for (const auto& ring : fill) points += ring.size();
    for (const auto& pl : run.polylines) points += pl.size();
}

// ---------------------------------------------------------------- layout

void long_text_layout(benchmark::State& state, const std::string& text, const char* font_name) {
    const zendral_fonts::TextFont font = font_of(font_name);
    std::size_t glyphs = 0;
    std::size_t points = 0;
    for (auto _ : state) {
        zendral_fonts::TextPlacement p;
        p.height = 2.5;
        p.halign = 1; // centred: the advance is needed before placing
        auto placed = zendral_fonts::place(font, text, p);
        glyphs = 0;
        points = 0;
        count_run(placed.first, glyphs, points);
        benchmark::DoNotOptimize(placed);
    }
    state.counters["face"] = font.is_stroke() ? 0 : 1;
    state.counters["glyphs"] = static_cast<double>(glyphs);
    state.counters["points"] = static_cast<double>(points);
}

void long_mtext_layout(benchmark::State& state, const std::string& contents, double width,
                       const char* font_name) {
    zendral_fonts::MTextParams params;
    params.face = font_of(font_name);
    params.height = 2.5;
    params.width = width;
    std::size_t lines = 0;
    std::size_t glyphs = 0;
    std::size_t points = 0;
    for (auto _ : state) {
        const zendral_fonts::MTextLayout layout =
            zendral_fonts::mtext::layout_mtext_with(contents, params);
        lines = layout.lines.size();
        glyphs = 0;
        points = 0;
        for (const auto& piece : layout.pieces) count_run(piece.shaped, glyphs, points);
        benchmark::DoNotOptimize(layout);
    }
    state.counters["face"] = params.face.is_stroke() ? 0 : 1;
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["glyphs"] = static_cast<double>(glyphs);
    state.counters["points"] = static_cast<double>(points);
}

void BM_Text5MiB_Ascii_Stroke(benchmark::State& s) {
    long_text_layout(s, ascii_text(kTextBytes), "Zendral Stroke");
}
void BM_Text5MiB_Ascii_Outline(benchmark::State& s) {
    long_text_layout(s, ascii_text(kTextBytes), "DejaVu Sans");
}
void BM_Text5MiB_Coded_Stroke(benchmark::State& s) {
    long_text_layout(s, coded_text(kTextBytes), "Zendral Stroke");
}
void BM_Text5MiB_Coded_Outline(benchmark::State& s) {
    long_text_layout(s, coded_text(kTextBytes), "DejaVu Sans");
}
void BM_MText4MB_Narrow_Stroke(benchmark::State& s) {
    long_mtext_layout(s, narrow_mtext(kMTextBytes), 10.0, "Zendral Stroke");
}
void BM_MText4MB_Narrow_Outline(benchmark::State& s) {
    long_mtext_layout(s, narrow_mtext(kMTextBytes), 10.0, "DejaVu Sans");
}
void BM_MText4MB_Paragraphs_Stroke(benchmark::State& s) {
    long_mtext_layout(s, paragraph_mtext(kMTextBytes), 40.0, "Zendral Stroke");
}
void BM_MText4MB_Paragraphs_Outline(benchmark::State& s) {
    long_mtext_layout(s, paragraph_mtext(kMTextBytes), 40.0, "DejaVu Sans");
}

// ------------------------------------------------- extents and display list

// A drawing holding only `kind` in model space, in a style whose font is
// `font_name`.
Drawing one_entity(EntityKind kind, const char* font_name) {
    Drawing d = Drawing::bare();
    TextStyle style;
    style.name = "LONG";
    style.font = font_name;
    d.text_styles.push_back(style);
    if (!d.add(Space::model(), Common{}, std::move(kind)).ok()) std::abort();
    return d;
}

Drawing long_text_drawing(const char* font_name) {
    Text t;
    t.height = 2.5;
    t.value = ascii_text(kTextBytes);
    t.style = "LONG";
    return one_entity(EntityKind{std::move(t)}, font_name);
}

Drawing long_mtext_drawing(const char* font_name) {
    MText m;
    m.height = 2.5;
    m.width = 10.0;
    m.contents = narrow_mtext(kMTextBytes);
    m.style = "LONG";
    return one_entity(EntityKind{std::move(m)}, font_name);
}

void extents_of(benchmark::State& state, const Drawing& d) {
    for (auto _ : state) {
        const zendral_geom::Bounds2 b = d.extents(Space::model());
        benchmark::DoNotOptimize(b);
    }
}

void display_list_of(benchmark::State& state, const Drawing& d, double view) {
    std::vector<const Entity*> es;
    for (const auto& e : d.model.iter()) es.push_back(e.get());
    // As the canvas builds it for a view of the whole text 1000 pixels
    // across: tolerance and glyph detail of two pixels.
    const double pixel = view / 1000.0;
    zendral_render::Options o;
    o.tolerance = 2.0 * pixel;
    o.min_pattern = 2.0 * pixel;
    std::size_t prims = 0;
    std::size_t points = 0;
    for (auto _ : state) {
        zendral_render::Builder b(o);
        zendral_render::detail::draw_in_order(b, d, es, nullptr, nullptr);
        prims = b.list.prims.size();
        points = b.list.points.size();
        benchmark::DoNotOptimize(b.list.prims.data());
    }
    state.counters["prims"] = static_cast<double>(prims);
    state.counters["points"] = static_cast<double>(points);
}

void BM_Text5MiB_Extents(benchmark::State& s) {
    extents_of(s, long_text_drawing("Zendral Stroke"));
}
void BM_MText4MB_Extents(benchmark::State& s) {
    extents_of(s, long_mtext_drawing("Zendral Stroke"));
}
// The views: the single line is about 0.9 of a height wide per character;
// the wrapped text stands 5/3 of a height per line, one word a line, as
// many words as the parser's limit of atoms lets through (half its 200000
// atoms are words, half blanks).
constexpr double kTextView = 0.9 * 2.5 * static_cast<double>(kTextBytes);
constexpr double kMTextView = 5.0 / 3.0 * 2.5 * 100'000.0;

void BM_Text5MiB_DisplayList_Stroke(benchmark::State& s) {
    display_list_of(s, long_text_drawing("Zendral Stroke"), kTextView);
}
void BM_Text5MiB_DisplayList_Outline(benchmark::State& s) {
    display_list_of(s, long_text_drawing("DejaVu Sans"), kTextView);
}
void BM_MText4MB_DisplayList_Stroke(benchmark::State& s) {
    display_list_of(s, long_mtext_drawing("Zendral Stroke"), kMTextView);
}
void BM_MText4MB_DisplayList_Outline(benchmark::State& s) {
    display_list_of(s, long_mtext_drawing("DejaVu Sans"), kMTextView);
}

} // namespace

#define LONG_TEXT_BENCH(fn) BENCHMARK(fn)->Iterations(1)->Unit(benchmark::kMillisecond)
LONG_TEXT_BENCH(BM_Text5MiB_Ascii_Stroke);
LONG_TEXT_BENCH(BM_Text5MiB_Ascii_Outline);
LONG_TEXT_BENCH(BM_Text5MiB_Coded_Stroke);
LONG_TEXT_BENCH(BM_Text5MiB_Coded_Outline);
LONG_TEXT_BENCH(BM_MText4MB_Narrow_Stroke);
LONG_TEXT_BENCH(BM_MText4MB_Narrow_Outline);
LONG_TEXT_BENCH(BM_MText4MB_Paragraphs_Stroke);
LONG_TEXT_BENCH(BM_MText4MB_Paragraphs_Outline);
LONG_TEXT_BENCH(BM_Text5MiB_Extents);
LONG_TEXT_BENCH(BM_MText4MB_Extents);
LONG_TEXT_BENCH(BM_Text5MiB_DisplayList_Stroke);
LONG_TEXT_BENCH(BM_Text5MiB_DisplayList_Outline);
LONG_TEXT_BENCH(BM_MText4MB_DisplayList_Stroke);
LONG_TEXT_BENCH(BM_MText4MB_DisplayList_Outline);
