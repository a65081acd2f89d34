// Autosave of a drawing of one million entities: what the interface thread
// spends to start a write (the due check, the shared snapshot and the hand-off
// to a writer thread), which must stay well under a frame (16 ms), and, for
// scale, the whole write that the worker then does (DXF text through a
// temporary file).
#include <benchmark/benchmark.h>

#include "bench_support.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "zendral_engine/autosave/autosave.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_io/io.hpp"

namespace {

namespace as = zendral_engine::autosave;
namespace fs = std::filesystem;
using zendral_engine::DocState;

as::native::WriteHook dxf_writer() {
    return [](const zendral_model::Drawing& d,
              std::string_view path) -> zendral_engine::cmd::file::BytesResult {
        auto bytes = zendral_io::write_framed(d, path, std::nullopt);
        if (!bytes) return zendral_base::fail(bytes.error().display());
        return std::move(*bytes);
    };
}

struct Folder {
    fs::path path =
        fs::temp_directory_path() / ("zendral-autosave-bench-" + std::to_string(::getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() { fs::remove_all(path); }
};

// Each iteration: the drawing changes (outside the timing), then the pass
// that finds it due plans the write and starts its thread. The writer is
// waited for outside the timing.
void BM_StartAutosaveOnTheInterfaceThread(benchmark::State& state) {
    Folder folder;
    const auto hook = dxf_writer();
    std::vector<DocState> docs;
    docs.push_back(DocState::make(zendral_bench::million_lines(), "Drawing1", std::nullopt));
    as::Autosaver saver("1-bench");
    double now = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        docs[0].drawing = std::make_shared<const zendral_model::Drawing>(*docs[0].drawing);
        now += 1000.0;
        state.ResumeTiming();
        auto jobs = saver.plan_with(docs, 600.0, folder.path.string(), now, true);
        saver.perform(std::move(jobs), &hook);
        state.PauseTiming();
        if (saver.busy().size() != 1) std::abort();
        saver.reap(true);
        if (!saver.take_reports().empty()) std::abort();
        state.ResumeTiming();
    }
    saver.shutdown();
}
BENCHMARK(BM_StartAutosaveOnTheInterfaceThread)->Unit(benchmark::kMicrosecond)->Iterations(5);

// A pass with nothing due, as every frame runs it.
void BM_TickWithNothingDue(benchmark::State& state) {
    std::vector<DocState> docs;
    docs.push_back(DocState::make(zendral_bench::million_lines(), "Drawing1", std::nullopt));
    docs[0].drawing = std::make_shared<const zendral_model::Drawing>(*docs[0].drawing);
    as::Autosaver saver("1-bench");
    for (auto _ : state) {
        auto jobs = saver.plan_with(docs, 600.0, "/nowhere", 1.0, false);
        benchmark::DoNotOptimize(jobs);
    }
}
BENCHMARK(BM_TickWithNothingDue)->Unit(benchmark::kNanosecond);

// The worker's side: the whole copy written, for scale.
void BM_WriteTheCopyOnTheWorker(benchmark::State& state) {
    Folder folder;
    const auto hook = dxf_writer();
    const zendral_model::Drawing d = zendral_bench::million_lines();
    const std::string path = (folder.path / "Drawing1_1-bench_1.sv$").string();
    for (auto _ : state)
        if (!as::native::write_file(hook, d, path)) std::abort();
    state.SetBytesProcessed(static_cast<std::int64_t>(fs::file_size(path)) *
                            static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_WriteTheCopyOnTheWorker)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
