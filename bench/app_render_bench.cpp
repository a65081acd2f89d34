// The control channel's `ui.render` of a large drawing against the PDF of the
// same drawing, in the program as the user meets it: the zendral executable
// opens 30,000 splines of 7 fit points each (dxf_gen::splines), the picture
// is left to settle, and then, in turn, three times each, the drawing is
// rendered (`ui.render`, 400 x 300, fitted) and exported as a PDF
// (EXPORTPDF to a file), each reply awaited. A second connection pings all
// the while: the longest wait between its answers is the longest the window
// was silent during the renders (silence_ms), as the render is drawn off the
// interface thread like the exports.
// Counters: the renders' and the PDFs' shortest and longest times, the
// ratio of the render's mean to the PDF's (render_over_pdf) and the silence.
// Needs a display (run it under cmake/with_display.sh); ZENDRAL_BENCH_APP
// names another build of the program to measure.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "app_channel.hpp"

namespace {

namespace fs = std::filesystem;
namespace app_channel = zendral_bench::app_channel;
using Clock = app_channel::Clock;

constexpr std::size_t kSplines = 30'000;
constexpr int kTurns = 3;

struct Range {
    double least = 0.0;
    double most = 0.0;
    double sum = 0.0;
    int count = 0;

    void add(double ms) {
        least = count == 0 ? ms : std::min(least, ms);
        most = std::max(most, ms);
        sum += ms;
        ++count;
    }
    double mean() const { return count > 0 ? sum / count : 0.0; }
};

void BM_RenderAgainstPdf(benchmark::State& state) {
    if (!app_channel::display_or_skip(state)) return;
    const fs::path& file = app_channel::splines_file(kSplines);
    for (auto _ : state) {
        const app_channel::Scratch scratch("zd_render_pdf");
        const auto give_up = Clock::now() + std::chrono::seconds(600);
        app_channel::App app;
        std::string error = app_channel::open_in_app(app, scratch, file, give_up);
        const auto listed = [](std::string_view reply) {
            return app_channel::canvas_listed(reply);
        };
        if (error.empty() &&
            !app_channel::wait_drawing_shown(*app.conn, app.token, file, listed,
                                             std::chrono::milliseconds(20), give_up))
            error = "the drawing never came to rest on the canvas";
        std::optional<int> second;
        if (error.empty()) {
            second = app_channel::answering_connection(app);
            if (!second) error = "no second control connection is answered";
        }
        Range render;
        Range pdf;
        double silence = 0.0;
        if (error.empty()) {
            app_channel::Pings pings(*second, app.token);
            std::vector<std::pair<Clock::time_point, Clock::time_point>> renders;
            for (int turn = 0; turn < kTurns && error.empty(); ++turn) {
                const auto r0 = Clock::now();
                const std::string drawn = app_channel::call(
                    *app.conn, app.token, "ui.render", R"({"width":400,"height":300,"fit":true})");
                const auto r1 = Clock::now();
                renders.emplace_back(r0, r1);
                if (!app_channel::succeeded(drawn))
                    error = "the render failed: " + drawn.substr(0, 200);
                render.add(app_channel::ms_between(r0, r1));

                const std::string target = (scratch.path / "splines.pdf").string();
                const auto p0 = Clock::now();
                const std::string written = app_channel::call(
                    *app.conn, app.token, "engine.execute",
                    R"({"command":"exportpdf","params":{"path":")" + target + R"("}})");
                const auto p1 = Clock::now();
                if (!app_channel::succeeded(written))
                    error = "the export failed: " + written.substr(0, 200);
                pdf.add(app_channel::ms_between(p0, p1));
            }
            pings.finish();
            for (const auto& [from, to] : renders)
                silence = std::max(silence, pings.longest_ms(from, to));
        }
        if (second) ::close(*second);
        app_channel::end(app);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(render.mean() / 1000.0);
        state.counters["render_min_ms"] = render.least;
        state.counters["render_max_ms"] = render.most;
        state.counters["pdf_min_ms"] = pdf.least;
        state.counters["pdf_max_ms"] = pdf.most;
        state.counters["render_over_pdf"] = render.mean() / std::max(pdf.mean(), 1e-9);
        state.counters["silence_ms"] = silence;
    }
}
BENCHMARK(BM_RenderAgainstPdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
