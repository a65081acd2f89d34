// Building a language's lookup map from its catalog (the first translation
// into a language pays it once; the target is under 1 ms), and one
// translation through a built map, as every label pays it every frame.
#include <benchmark/benchmark.h>

#include <string_view>

#include "zendral_ui/i18n/i18n.hpp"
#include "zendral_ui/i18n/i18n_catalog.hpp"

namespace {

using namespace zendral_ui::i18n;

void BM_BuildLookupMap(benchmark::State& state) {
    const Language& lang = languages()[static_cast<std::size_t>(state.range(0))];
    std::size_t entries = 0;
    for (auto _ : state) {
        Parsed p = parse(lang.catalog);
        entries = p.map.size();
        benchmark::DoNotOptimize(p);
    }
    state.SetLabel(std::string(lang.code) + ", " + std::to_string(entries) + " entries");
}
// Every catalog, in table order (Ukrainian first, Arabic last).
BENCHMARK(BM_BuildLookupMap)->DenseRange(1, 12)->Unit(benchmark::kMicrosecond);

void BM_TranslateOneLabel(benchmark::State& state) {
    set_current("de");
    (void)catalog("de");
    for (auto _ : state) {
        std::string_view s = t("Layer Properties Manager");
        benchmark::DoNotOptimize(s);
    }
    set_current("en");
}
BENCHMARK(BM_TranslateOneLabel);

} // namespace
