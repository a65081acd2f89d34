// The editing model's share of a keystroke on a 10,000-character multiline
// text (a paragraph every ten words, about 170) with mixed formats: the text
// field hands over its whole text as UTF-8 after each key, and the model
// takes it by its smallest change. Also the paragraph lookup the toolbar and
// ruler make every frame, and writing the contents once, as OK does.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "zendral_fonts/mtext_edit.hpp"

namespace {

using namespace zendral_fonts;

constexpr std::size_t kChars = 10000;

// Words in Latin, Greek and CJK script, a line feed after every tenth; every seventh word
// bold, every eleventh in a height of its own, so the formats make many runs.
Formatted big_model() {
    const char32_t* const words[] = {U"drawing", U"λόγος", U"文字", U"layer", U"3.5mm"};
    std::u32string text;
    Formatted m;
    std::size_t w = 0;
    while (text.size() < kChars) {
        std::u32string word = words[w % 5];
        word += (w % 10 == 9) ? U'\n' : U' ';
        CharFmt f;
        f.bold = w % 7 == 0;
        if (w % 11 == 0) f.height = 2.5;
        word = word.substr(0, kChars - text.size());
        text += word;
        m.set_text(text, f);
        ++w;
    }
    return m;
}

void BM_TypeOneCharacterInTheMiddle(benchmark::State& state) {
    Formatted m = big_model();
    const std::string before = m.text_utf8();
    std::string after = before;
    after.insert(before.find(' ', before.size() / 2), "x"); // before a blank
    const CharFmt typing;
    bool typed = false;
    for (auto _ : state) {
        const bool ok = m.set_text_utf8(typed ? before : after, typing);
        benchmark::DoNotOptimize(ok);
        typed = !typed;
    }
    state.counters["chars"] = static_cast<double>(m.text.size());
    state.counters["paras"] = static_cast<double>(m.paras.size());
}

void BM_ParagraphsOfTheCursor(benchmark::State& state) {
    const Formatted m = big_model();
    for (auto _ : state) benchmark::DoNotOptimize(m.paras_of(kChars - 10, kChars - 1));
}

void BM_WriteContents(benchmark::State& state) {
    const Formatted m = big_model();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string contents = m.to_contents();
        bytes = contents.size();
        benchmark::DoNotOptimize(contents.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

} // namespace

BENCHMARK(BM_TypeOneCharacterInTheMiddle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParagraphsOfTheCursor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteContents)->Unit(benchmark::kMicrosecond);
