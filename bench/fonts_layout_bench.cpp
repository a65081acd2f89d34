// Text layout with cold and warm glyph caches: 10,000 single-line texts and
// 1,000 paragraphs of multiline text, laid out in an outline face (glyph
// outlines come from a process-wide cache). Each workload runs once while its
// font's glyphs are not cached yet, then again warm; the first-run benchmarks
// are registered before the warm ones and each workload has a face of its
// own, so its first run starts with an empty cache for that face.
//
// The word list holds one character neither face has (U+03A2, unassigned):
// the first run that meets it searches the fallback fonts, whose answers the
// font database keeps for every face. That search falls in the single-line
// first run; the paragraph first run finds it answered. The counters, taken
// after the timed loop, give the output one run builds: outline glyphs and
// contour points.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zendral_fonts/mtext.hpp"
#include "zendral_fonts/place.hpp"
#include "zendral_fonts/shaped.hpp"

namespace {

using namespace zendral_fonts;

// Words over a few hundred letters (Latin, Greek, Cyrillic), so that a cold
// run has many distinct glyphs to build.
std::vector<std::string> words(std::size_t n, std::uint32_t seed) {
    std::vector<char32_t> pool;
    for (char32_t c = U'A'; c <= U'Z'; ++c) pool.push_back(c);
    for (char32_t c = U'a'; c <= U'z'; ++c) pool.push_back(c);
    for (char32_t c = U'0'; c <= U'9'; ++c) pool.push_back(c);
    for (char32_t c = 0xC0; c <= 0x17F; ++c) pool.push_back(c);
    for (char32_t c = 0x391; c <= 0x3A9; ++c) pool.push_back(c);
    for (char32_t c = 0x3B1; c <= 0x3C9; ++c) pool.push_back(c);
    for (char32_t c = 0x410; c <= 0x44F; ++c) pool.push_back(c);
    std::vector<std::string> out;
    std::uint32_t x = seed;
    for (std::size_t i = 0; i < n; ++i) {
        std::string w;
        const std::size_t len = 4 + i % 9;
        for (std::size_t k = 0; k < len; ++k) {
            x = x * 1664525u + 1013904223u;
            const char32_t c = pool[(x >> 8) % pool.size()];
            if (c < 0x80) {
                w += static_cast<char>(c);
            } else {
                w += static_cast<char>(0xC0 | (c >> 6));
                w += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        out.push_back(std::move(w));
    }
    return out;
}

void single_lines(benchmark::State& state, const char* font_name) {
    const TextFont font = TextFont::resolve(font_name);
    const std::vector<std::string> texts = words(10'000, 7);
    for (auto _ : state) {
        std::size_t glyphs = 0;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            TextPlacement p;
            p.insert = {static_cast<double>(i % 100) * 40.0, static_cast<double>(i / 100) * 4.0};
            p.height = 2.5;
            auto placed = place(font, texts[i], p);
            glyphs += placed.first.glyph_fills.size();
        }
        benchmark::DoNotOptimize(glyphs);
    }
    state.counters["face"] = font.is_stroke() ? 0 : 1;
    std::size_t glyphs = 0;
    std::size_t points = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        TextPlacement p;
        p.height = 2.5;
        const Shaped run = place(font, texts[i], p).first;
        glyphs += run.glyph_fills.size();
        for (const auto& fill : run.glyph_fills)
            for (const Contour& ring : fill) points += ring.size();
    }
    state.counters["glyphs"] = static_cast<double>(glyphs);
    state.counters["points"] = static_cast<double>(points);
}

void paragraphs(benchmark::State& state, const char* font_name) {
    MTextParams params;
    params.face = TextFont::resolve(font_name);
    params.height = 2.5;
    params.width = 60.0;
    const std::vector<std::string> w = words(12'000, 11);
    std::vector<std::string> contents;
    for (std::size_t i = 0; i < 1'000; ++i) {
        std::string c;
        for (std::size_t k = 0; k < 12; ++k) {
            if (k) c += k == 6 ? "\\P" : " ";
            c += w[i * 12 + k];
        }
        contents.push_back(std::move(c));
    }
    for (auto _ : state) {
        std::size_t pieces = 0;
        for (std::size_t i = 0; i < contents.size(); ++i) {
            params.insert = {static_cast<double>(i % 20) * 80.0,
                             static_cast<double>(i / 20) * 20.0};
            const MTextLayout layout = mtext::layout_mtext_with(contents[i], params);
            pieces += layout.pieces.size();
        }
        benchmark::DoNotOptimize(pieces);
    }
    state.counters["face"] = params.face.is_stroke() ? 0 : 1;
    // Every contour point is held twice: in its piece and in `paths`.
    std::size_t glyphs = 0;
    std::size_t points = 0;
    for (const std::string& c : contents) {
        const MTextLayout layout = mtext::layout_mtext_with(c, params);
        for (const MTextPiece& piece : layout.pieces) glyphs += piece.shaped.glyph_fills.size();
        for (const auto& path : layout.paths) points += path.size();
    }
    state.counters["glyphs"] = static_cast<double>(glyphs);
    state.counters["points"] = static_cast<double>(points);
}

void BM_SingleLines_FirstRun(benchmark::State& s) {
    single_lines(s, "DejaVu Sans");
}
void BM_Paragraphs_FirstRun(benchmark::State& s) {
    paragraphs(s, "DejaVu Serif");
}
void BM_SingleLines_SecondRun(benchmark::State& s) {
    single_lines(s, "DejaVu Sans");
}
void BM_Paragraphs_SecondRun(benchmark::State& s) {
    paragraphs(s, "DejaVu Serif");
}

} // namespace

BENCHMARK(BM_SingleLines_FirstRun)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paragraphs_FirstRun)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleLines_SecondRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paragraphs_SecondRun)->Unit(benchmark::kMillisecond);
