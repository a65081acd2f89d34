// Saving DXF files: the 100,000-line drawing and the 50,000-entity drawing of
// mixed kinds that the open benchmark reads, each read once before timing.
// One iteration is one whole save: the writer's group list and the ASCII (or
// binary) bytes of the file. The target is to save at least as fast as the
// same file opens (bench_dxf_open_bench).
#include <benchmark/benchmark.h>

#include <string>

#include "dxf_gen.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"

namespace {

namespace gen = zendral_bench::dxf_gen;
using zendral_dxf::Version;

const zendral_model::Drawing& lines_drawing() {
    static const auto d = *zendral_io::dxf_read::read(gen::lines(100'000));
    return d;
}

const zendral_model::Drawing& mixed_drawing() {
    static const auto d = *zendral_io::dxf_read::read(gen::mixed(50'000));
    return d;
}

void save(benchmark::State& state, const zendral_model::Drawing& d, bool binary) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto tags = zendral_io::dxf_write::tags_for(d, Version::R2018, Version::R2018);
        const std::string out = binary ? zendral_dxf::write_binary(tags, true)
                                       : zendral_dxf::write_ascii_as(tags, true);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

void BM_DxfSaveLines(benchmark::State& state) {
    save(state, lines_drawing(), false);
}
BENCHMARK(BM_DxfSaveLines)->Unit(benchmark::kMillisecond);

void BM_DxfSaveMixed(benchmark::State& state) {
    save(state, mixed_drawing(), false);
}
BENCHMARK(BM_DxfSaveMixed)->Unit(benchmark::kMillisecond);

void BM_DxfSaveMixedBinary(benchmark::State& state) {
    save(state, mixed_drawing(), true);
}
BENCHMARK(BM_DxfSaveMixedBinary)->Unit(benchmark::kMillisecond);

} // namespace
