// A keystroke in the multiline-text editor on a 10,000-character text with
// mixed formats (a paragraph every ten words, about 170): one frame of the
// toolbar, the ruler and the text area, in which the text area takes the key,
// hands the new text to the model and lays out and draws the whole text.
// Keys alternate between typing a letter in the middle and taking it away
// again, so the text keeps its length.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <cstddef>
#include <string>

#include "zendral_ui/platform/input.hpp"
#include "zendral_ui/mtext/mtext_editor.hpp"
#include "zendral_ui/shell.hpp"

namespace {

using namespace zendral_ui;
using namespace zendral_ui::mtext_editor;

constexpr std::size_t kChars = 10000;
constexpr double kTextHeight = 2.5;
constexpr float kFontSize = 20.0f;
constexpr float kWidth = 380.0f;

// Latin, Greek, CJK and Arabic words; every seventh bold, every eleventh in
// a height of its own.
State big_state() {
    const char32_t* const words[] = {U"drawing", U"λόγος", U"文字", U"layer", U"نص"};
    State s;
    std::u32string text;
    std::size_t w = 0;
    while (text.size() < kChars) {
        std::u32string word = words[w % 5];
        word += (w % 10 == 9) ? U'\n' : U' ';
        CharFmt f;
        f.bold = w % 7 == 0;
        if (w % 11 == 0) f.height = 2.0 * kTextHeight;
        text += word.substr(0, kChars - text.size());
        s.model.set_text(text, f);
        ++w;
    }
    s.primary = s.secondary = s.synced_cursor = kChars / 2;
    s.field.focused = true;
    return s;
}

// A toolkit context of its own with the built-in font.
struct Toolkit {
    Toolkit() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr; // nothing written beside the benchmark
        io.DisplaySize = ImVec2(1280.0f, 1000.0f);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~Toolkit() { ImGui::DestroyContext(); }
    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;
};

void BM_KeystrokeFrame(benchmark::State& state) {
    Toolkit toolkit;
    State s = big_state();
    Frame typed;
    typed.input.events.push_back(TextInput{"x"});
    Frame erased;
    erased.input.events.push_back(KeyEvent{Key::Backspace, true, false, {}});
    bool type = true;
    for (auto _ : state) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(10.0f, 10.0f));
        ImGui::Begin("mtext_bench", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
        toolbar(s, kTextHeight);
        ruler(s, kFontSize, kWidth, kTextHeight);
        text_box(s, type ? typed : erased, kTextHeight, kFontSize, kWidth);
        ImGui::End();
        ImGui::Render();
        type = !type;
    }
    state.counters["chars"] = static_cast<double>(s.model.text.size());
    state.counters["paras"] = static_cast<double>(s.model.paras.size());
}

// The text area's share alone: the layout of the whole text.
void BM_LayOutWholeText(benchmark::State& state) {
    const State s = big_state();
    const Measure measure = [](char32_t, float size) { return size * 0.5f; };
    for (auto _ : state)
        benchmark::DoNotOptimize(lay_out(s.model, kFontSize, kTextHeight, kWidth, measure));
}

} // namespace

BENCHMARK(BM_KeystrokeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayOutWholeText)->Unit(benchmark::kMillisecond);
