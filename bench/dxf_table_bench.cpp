// A table of 1,000 rows and 1,000 columns (a short number in every cell),
// saved once as a DXF file, then opened through a session as the OPEN
// command opens a file (read from disk, read into a drawing, the document
// set up and framed) and saved again through SAVEAS. The goal: open and save
// each under 10 s and 1 GB.
//
// Every round runs in a child process of its own, so that its peak resident
// memory is the round's alone (`max_rss_MiB`, the kernel's account of the
// child); `heap_peak_MiB` is the most heap the timed step had live at once,
// what was live before it included. A save round opens the file first, off
// the clock, so its resident peak is that of the open and the save together.
// `Open/limited` opens the file under a 4 GiB address-space limit, as
// `ulimit -v 4194304` sets it, and fails when the open does.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "support/alloc_count.hpp"
#include "zendral_engine/cmd/file/file_hooks.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_io/io.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace {

namespace fs = std::filesystem;
namespace fl = zendral_engine::cmd::file;
using nlohmann::json;
using zendral_engine::Session;
using zendral_model::Drawing;

constexpr std::size_t kSide = 1000;
constexpr rlim_t kAddressLimit = rlim_t{4} * 1024 * 1024 * 1024; // ulimit -v 4194304

// The hooks the program installs: DXF read and written through the io layer.
void install_hooks() {
    fl::IO.set(fl::IoHooks{
        [](std::string_view bytes, std::string_view name) -> fl::ReadResult {
            auto d = zendral_io::read(bytes, name);
            if (!d) return zendral_base::fail(d.error().display());
            return std::move(*d);
        },
        [](const Drawing& d, std::string_view path) -> fl::BytesResult {
            auto bytes = zendral_io::write_framed(d, path, std::nullopt);
            if (!bytes) return zendral_base::fail(bytes.error().display());
            return std::move(*bytes);
        },
        nullptr});
}

Drawing big_table() {
    Drawing d = Drawing::new_metric();
    zendral_model::Table t;
    t.colWidths.assign(kSide, 2.5);
    t.rowHeights.assign(kSide, 0.42);
    t.cells.resize(kSide);
    for (std::size_t r = 0; r < kSide; ++r) {
        t.cells[r].resize(kSide);
        for (std::size_t c = 0; c < kSide; ++c)
            t.cells[r][c].text = std::to_string((r * 7 + c) % 1000);
    }
    if (!d.add(zendral_model::Space::model(), {}, zendral_model::EntityKind{std::move(t)}).ok())
        std::abort();
    return d;
}

// What a child reports of its round.
struct Round {
    bool ok = false;
    double seconds = 0.0;
    double heap_peak = 0.0; // bytes
    double file_bytes = 0.0;
    char error[240] = {};
};

// Runs `step` in a child process; its round comes back through a pipe and
// its peak resident memory from the kernel's account of it (kilobytes).
std::pair<Round, double> in_child(const std::function<Round()>& step) {
    std::pair<Round, double> out;
    int fds[2];
    if (::pipe(fds) != 0) return out;
    const pid_t child = ::fork();
    if (child < 0) return out;
    if (child == 0) {
        ::close(fds[0]);
        const Round mine = step();
        const ssize_t wrote = ::write(fds[1], &mine, sizeof mine);
        ::_exit(wrote == static_cast<ssize_t>(sizeof mine) ? 0 : 1);
    }
    ::close(fds[1]);
    Round got;
    const bool read_all = ::read(fds[0], &got, sizeof got) == static_cast<ssize_t>(sizeof got);
    ::close(fds[0]);
    int status = 0;
    struct rusage usage {};
    if (::wait4(child, &status, 0, &usage) != child || !read_all) return out;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::snprintf(got.error, sizeof got.error, "the child ended abnormally (status %d)", status);
        got.ok = false;
    }
    out.first = got;
    out.second = static_cast<double>(usage.ru_maxrss) * 1024.0;
    return out;
}

void fail_with(Round& r, const std::string& why) {
    r.ok = false;
    std::snprintf(r.error, sizeof r.error, "%s", why.c_str());
}

// The folder of the file, made once per run and removed at exit.
struct Files {
    fs::path dir;
    fs::path table;
    bool ok = false;
    Files() {
        dir = fs::temp_directory_path() / ("zendral-table-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        table = dir / "table.dxf";
        // Made in a child, so that the rounds fork from a small process.
        const auto [made, rss] = in_child([&] {
            Round r;
            auto bytes = zendral_io::write_framed(big_table(), table.string(), std::nullopt);
            if (!bytes) {
                fail_with(r, bytes.error().display());
                return r;
            }
            std::ofstream(table, std::ios::binary) << *bytes;
            r.file_bytes = static_cast<double>(bytes->size());
            r.ok = true;
            return r;
        });
        (void)rss;
        ok = made.ok && fs::exists(table);
    }
    ~Files() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

const Files& files() {
    static const Files f;
    return f;
}

double seconds_of(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The open through the session; false with the reason in `r` when it fails
// or the table is not all there.
bool open_table(Session& s, Round& r) {
    auto opened = s.execute("open", json{{"path", files().table.string()}});
    if (!opened) {
        fail_with(r, opened.error().text());
        return false;
    }
    const Drawing& d = *s.docs[s.current].drawing;
    const auto* t = d.model.size() == 1 ? (*d.model.begin())->kind.get<zendral_model::Table>()
                                        : nullptr;
    if (t == nullptr || t->cells.size() != kSide || t->cells.back().size() != kSide) {
        fail_with(r, "the file did not open as one table of 1000 x 1000 cells");
        return false;
    }
    return true;
}

Round open_round(bool limited) {
    Round r;
    if (limited) {
        const struct rlimit lim {kAddressLimit, kAddressLimit};
        if (::setrlimit(RLIMIT_AS, &lim) != 0) {
            fail_with(r, "the address-space limit could not be set");
            return r;
        }
    }
    install_hooks();
    Session s = Session::empty();
    alloc_count::start();
    bool ok = false;
    r.seconds = seconds_of([&] { ok = open_table(s, r); });
    r.heap_peak = static_cast<double>(alloc_count::peak());
    r.file_bytes = static_cast<double>(fs::file_size(files().table));
    r.ok = ok;
    return r;
}

Round save_round() {
    Round r;
    install_hooks();
    Session s = Session::empty();
    if (!open_table(s, r)) return r;
    const fs::path out = files().dir / ("saved-" + std::to_string(::getpid()) + ".dxf");
    alloc_count::start();
    bool ok = false;
    r.seconds = seconds_of([&] {
        auto saved = s.execute("saveas", json{{"path", out.string()}});
        if (!saved) fail_with(r, saved.error().text());
        ok = static_cast<bool>(saved);
    });
    r.heap_peak = static_cast<double>(alloc_count::peak());
    std::error_code ec;
    r.file_bytes = static_cast<double>(fs::file_size(out, ec));
    fs::remove(out, ec);
    r.ok = ok;
    return r;
}

void report(benchmark::State& state, const std::function<Round()>& step) {
    if (!files().ok) {
        state.SkipWithError("the table's file could not be made");
        return;
    }
    Round last;
    double rss = 0.0;
    for (auto _ : state) {
        const auto [r, peak_rss] = in_child(step);
        if (!r.ok) {
            state.SkipWithError(r.error[0] != '\0' ? r.error : "the round failed");
            return;
        }
        state.SetIterationTime(r.seconds);
        last = r;
        rss = std::max(rss, peak_rss);
    }
    constexpr double kMiB = 1024.0 * 1024.0;
    state.counters["max_rss_MiB"] = rss / kMiB;
    state.counters["heap_peak_MiB"] = last.heap_peak / kMiB;
    state.counters["file_MiB"] = last.file_bytes / kMiB;
}

void BM_TableOpen(benchmark::State& state) {
    report(state, [] { return open_round(false); });
}
BENCHMARK(BM_TableOpen)->Name("Open/table_1000x1000")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TableOpenLimited(benchmark::State& state) {
    report(state, [] { return open_round(true); });
}
BENCHMARK(BM_TableOpenLimited)
    ->Name("Open/limited/table_1000x1000")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_TableSave(benchmark::State& state) {
    report(state, save_round);
}
BENCHMARK(BM_TableSave)->Name("Save/table_1000x1000")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
