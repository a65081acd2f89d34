// A real drawing from start to PDF, as a user meets it: the zendral
// executable started with a 2.6 MB DXF file of the corpus (a real drawing
// with blocks, texts, dimensions and hatches), until the window shows its
// full list; then the drawing saved as a PDF file through the control
// channel, and the program asked to quit. Reports the whole time (start to
// the PDF written) and, as counters, the time until the drawing was on
// screen and the time of the PDF alone.
// Needs a display (run it under cmake/with_display.sh). ZENDRAL_CORPUS names
// the corpus folder (default /work/shared/corpus); ZENDRAL_BENCH_APP another
// build of the program to measure.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app_channel.hpp"

namespace {

namespace fs = std::filesystem;
namespace app_channel = zendral_bench::app_channel;
using Clock = app_channel::Clock;

constexpr const char* kDrawing = "sample_AC1032_ascii.dxf";

struct Run {
    double shown = 0.0;
    double pdf = 0.0;
    double total = 0.0;
    std::string error;
};

Run plot_once(const fs::path& drawing) {
    Run run;
    const app_channel::Scratch scratch("zd_corpus_plot");
    if (scratch.path.empty()) {
        run.error = "no scratch folder";
        return run;
    }
    const fs::path config = scratch.path / "config";
    const fs::path pdf = scratch.path / "plot.pdf";

    const auto t0 = Clock::now();
    const auto give_up = t0 + std::chrono::seconds(120);
    app_channel::App app = app_channel::start(app_channel::app_path(), config,
                                              {drawing.string()}, give_up);
    const std::string title = "\"title\":\"" + drawing.filename().string() + "\"";
    bool shown = false;
    while (app.error.empty() && Clock::now() < give_up) {
        const std::string reply = app_channel::call(*app.conn, app.token, "ui.inspect");
        if (reply.empty()) break;
        // Each reply follows a frame: the drawing is on screen once a frame
        // shows its full list, not a stand-in.
        if (reply.find(title) != std::string::npos &&
            reply.find("\"building\":false") != std::string::npos &&
            reply.find("\"standIn\":true") == std::string::npos) {
            shown = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run.shown = app_channel::seconds_since(t0);
    if (app.error.empty() && !shown) run.error = "the window did not show the drawing";

    if (run.error.empty()) {
        const auto t1 = Clock::now();
        const std::string saved = app_channel::call(*app.conn, app.token, "app.save",
                                                    "{\"path\":\"" + pdf.string() + "\"}");
        run.pdf = app_channel::seconds_since(t1);
        run.total = app_channel::seconds_since(t0);
        std::error_code ec;
        if (saved.find("\"ok\":true") == std::string::npos)
            run.error = "the PDF save failed: " + saved.substr(0, 200);
        else if (fs::file_size(pdf, ec) == 0 || ec)
            run.error = "no PDF was written";
    }
    if (run.error.empty() && !app.error.empty()) run.error = app.error;
    app_channel::end(app);
    return run;
}

// Iteration time: the program's start to the PDF written.
void BM_CorpusStartOpenPdf(benchmark::State& state) {
    if (!app_channel::display_or_skip(state)) return;
    const std::optional<fs::path> file = app_channel::corpus_file_or_skip(state, kDrawing);
    if (!file) return;
    const fs::path& drawing = *file;
    double shown = 0.0;
    double pdf = 0.0;
    for (auto _ : state) {
        const Run run = plot_once(drawing);
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        state.SetIterationTime(run.total);
        shown += run.shown;
        pdf += run.pdf;
    }
    state.counters["shown_s"] = benchmark::Counter(shown, benchmark::Counter::kAvgIterations);
    state.counters["pdf_s"] = benchmark::Counter(pdf, benchmark::Counter::kAvgIterations);
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(drawing));
}
BENCHMARK(BM_CorpusStartOpenPdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
