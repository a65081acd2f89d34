// The longest the window goes without answering while a file of a large
// drawing is written, in the program as the user meets it: the zendral
// executable is started with the control channel, a DXF file of 100,000 or
// 1,000,000 random lines across a 10,000-unit sheet is opened and its picture
// left to settle. A second control connection then sends `ping` after `ping`
// while the first saves the drawing (SAVEAS to a DXF file) or exports it
// (EXPORTPDF) and waits for the reply, which comes once the file is written.
// The save through the dialog (save_dialog) types SAVEAS at the command line
// instead, fills the save dialog's name field and clicks its Save button: the
// dialog waits for the file and closes once it is written, when the typed
// line's reply comes; the silence is measured from the click.
// The crowded exports (export_pdf_crowd, save_dxf_crowd) have every
// connection the channel admits but the writer's ping at once, as many
// clients watching the program do, and count the answers that came more
// than 100 ms after the one before on their connection (counter late_pings,
// of pings): what the writer hands the interface thread must fit a frame.
// They are meant for the program on one core (ZENDRAL_BENCH_CPUS=<one>). The
// mixed ones write a drawing of 10,000 or 100,000 entities of mixed kinds,
// multiline texts and dimensions among them; export_pdf_data_crowd names no
// file, and the PDF comes back in the reply.
// Every request is answered by the interface thread between two frames, so
// the longest wait between two answers of the second connection is the
// longest the window was silent: the figure reported (iteration time and the
// counter silence_ms). The counters also give the time from the request to
// its reply (write_ms) and the pings answered meanwhile.
// Needs a display (run it under cmake/with_display.sh); without one it
// reports an error. ZENDRAL_BENCH_APP names another build of the program to
// measure.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app_channel.hpp"

namespace {

namespace fs = std::filesystem;
namespace app_channel = zendral_bench::app_channel;
using Clock = app_channel::Clock;

struct Write {
    std::string_view name;
    std::string_view command;
    std::string_view file; // written in the run's scratch folder
    bool dialog = false;   // through the save dialog, the command typed
    int clients = 1;       // connections pinging meanwhile
    bool mixed = false;    // of a drawing of mixed kinds (texts among them), not lines
};

// The connections the channel admits at once, the writer's among them.
constexpr int kChannelConnections = 16;
constexpr double kLateMs = 100.0;

const std::vector<Write>& writes() {
    static const std::vector<Write> table = {
        {"save_dxf", "saveas", "saved.dxf"},
        {"export_pdf", "exportpdf", "sheet.pdf"},
        {"save_dialog", "saveas", "dialog.dxf", true},
        {"export_pdf_crowd", "exportpdf", "crowd.pdf", false, kChannelConnections - 1},
        {"save_dxf_crowd", "saveas", "crowd.dxf", false, kChannelConnections - 1},
        {"export_pdf_data_crowd", "exportpdf", "", false, kChannelConnections - 1},
        {"export_pdf_crowd_mixed", "exportpdf", "crowd.pdf", false, kChannelConnections - 1, true},
        {"save_dxf_crowd_mixed", "saveas", "crowd.dxf", false, kChannelConnections - 1, true},
    };
    return table;
}

// Types SAVEAS on `conn` and saves through the dialog to `target`, driven
// from `driver`: the typed line's reply, and the time of the click on Save.
std::string save_through_dialog(int conn, int driver, const std::string& token,
                                const std::string& target, Clock::time_point give_up,
                                Clock::time_point& clicked) {
    std::string reply;
    std::thread typed(
        [&] { reply = app_channel::call(conn, token, "cmdline.input", R"({"text":"saveas"})"); });
    const auto field = app_channel::settled_rect(driver, token, "File name", "field", give_up);
    const auto save =
        field ? app_channel::settled_rect(driver, token, "Save", "button", give_up) : std::nullopt;
    if (save) {
        (void)app_channel::call(driver, token, "ui.key", R"({"key":"A","ctrl":true})");
        (void)app_channel::call(driver, token, "ui.move", app_channel::centre(*field));
        (void)app_channel::call(driver, token, "ui.text", R"({"text":")" + target + R"("})");
        clicked = Clock::now();
        (void)app_channel::call(driver, token, "ui.click", app_channel::centre(*save));
    } else {
        (void)app_channel::call(driver, token, "ui.key", R"({"key":"Escape"})");
    }
    typed.join();
    return save ? reply : "the save dialog never showed";
}

bool wait_rest(int conn, const std::string& token, Clock::time_point give_up) {
    while (Clock::now() < give_up) {
        const std::string reply = app_channel::call(conn, token, "ui.inspect");
        if (reply.empty()) return false;
        if (app_channel::canvas_listed(reply)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// One write measured: the silence, as every write's, and for a crowd the
// answers that came late.
struct WriteRun {
    app_channel::SilenceRun silence;
    std::uint64_t late = 0;
};

WriteRun run_once(const fs::path& file, const Write& write) {
    WriteRun out;
    app_channel::SilenceRun& run = out.silence;
    const app_channel::Scratch scratch("zd_write_silence");
    const auto give_up = Clock::now() + std::chrono::seconds(600);
    app_channel::App app;
    run.error = app_channel::open_in_app(app, scratch, file, give_up);
    if (!app.conn) {
        app_channel::end(app);
        return out;
    }
    const int conn = *app.conn;
    const std::string& token = app.token;
    if (run.error.empty() && !wait_rest(conn, token, give_up))
        run.error = "the drawing never came to rest on the canvas";

    std::vector<int> pinging;
    std::optional<int> driver;
    if (run.error.empty()) {
        for (int c = 0; c < write.clients; ++c) {
            if (const std::optional<int> more = app_channel::answering_connection(app))
                pinging.push_back(*more);
        }
        if (write.dialog) driver = app_channel::connect_to(app.port);
        if (static_cast<int>(pinging.size()) != write.clients || (write.dialog && !driver))
            run.error = "no second control connection is answered";
    }

    if (run.error.empty()) {
        std::vector<std::unique_ptr<app_channel::Pings>> crowd;
        for (int c : pinging) crowd.push_back(std::make_unique<app_channel::Pings>(c, token));
        app_channel::Pings& pings = *crowd.front();
        const std::string target = (scratch.path / std::string(write.file)).string();
        // No file named: the bytes come back in the reply.
        const std::string params = write.file.empty() ? std::string(R"({"format":"pdf"})")
                                                      : R"({"path":")" + target + R"("})";
        auto t0 = Clock::now();
        const std::string reply =
            write.dialog ? save_through_dialog(conn, *driver, token, target, give_up, t0)
                         : app_channel::call(conn, token, "engine.execute",
                                             R"({"command":")" + std::string(write.command) +
                                                 R"(","params":)" + params + "}");
        const auto t1 = Clock::now();
        for (const auto& p : crowd) p->finish();
        if (!app_channel::succeeded(reply)) run.error = "the write failed: " + reply.substr(0, 200);
        if (run.error.empty() && !write.file.empty() && !fs::exists(target))
            run.error = "no file was written";
        if (run.error.empty()) {
            app_channel::take_silence(run, pings, t0, t1);
            run.pings = 0;
            for (const auto& p : crowd) {
                run.silence_ms = std::max(run.silence_ms, p->longest_ms(t0, t1));
                run.pings += p->count(t0, t1);
                out.late += p->later_than(t0, t1, kLateMs);
            }
        }
    }
    for (int c : pinging) ::close(c);
    if (driver) ::close(*driver);
    app_channel::end(app);
    return out;
}

// Iteration time: the longest silence of the window while the file is written.
void BM_WriteSilence(benchmark::State& state, const Write& write) {
    if (!app_channel::display_or_skip(state)) return;
    const auto count = static_cast<std::size_t>(state.range(0));
    const fs::path& file =
        write.mixed ? app_channel::mixed_file(count) : app_channel::lines_file(count);
    double late = 0.0;
    app_channel::report_silence(state, "write_ms", [&] {
        const WriteRun run = run_once(file, write);
        late += static_cast<double>(run.late);
        return run.silence;
    });
    if (write.clients > 1)
        state.counters["late_pings"] = benchmark::Counter(late, benchmark::Counter::kAvgIterations);
}

const bool registered = [] {
    for (const Write& write : writes()) {
        const std::string name = "BM_WriteSilence/" + std::string(write.name);
        // A reply holds the PDF of 100,000 lines, not of a million.
        const std::vector<std::int64_t> sizes =
            write.mixed          ? std::vector<std::int64_t>{10'000, 100'000}
            : write.file.empty() ? std::vector<std::int64_t>{100'000}
                                 : std::vector<std::int64_t>{100'000, 1'000'000};
        for (const std::int64_t lines : sizes) {
            benchmark::RegisterBenchmark(name.c_str(), BM_WriteSilence, write)
                ->Arg(lines)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2);
        }
    }
    return true;
}();

} // namespace
