// External references: attaching a drawing of 100,000 lines against opening
// the same file as a document, and opening a host that holds 50 references
// of one file.
//
// Both sides of the first comparison run in this program on the same file
// and through the same file hooks: "open" reads and sets up a document,
// "xattach" reads the file, imports it into the reference block and places
// one reference. `attach_over_open` is the attach time over the open time of
// the same round; the target is at most 1.5.
//
// The host of 50 references counts the reads of the referenced file through
// the hook: one open of the host reads it once (`part_reads`), and the
// benchmark stops with an error otherwise.
//
// The reference bomb of the hostile corpus (xref_bomb: A attaches B 31 times,
// B attaches C 31 times, C holds 2,000 lines), and the same with 20,000
// lines in C: opening A (its references loaded) and building the display
// list of model space, each round in a child process of its own so that its
// peak resident memory (`peak_rss_MiB`) is the round's alone; `open_ms` and
// `render_ms` split the time. Every copy of C is held once, so the cost is
// the sum of the files, not their product.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "zendral_engine/cmd/file/file_hooks.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/insert.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_render/space.hpp"
#include "support/hostile_files.hpp"

namespace {

namespace fs = std::filesystem;
namespace fl = zendral_engine::cmd::file;
using nlohmann::json;
using zendral_engine::Session;
using zendral_model::Drawing;
using zendral_model::Space;

constexpr int kLines = 100'000;
constexpr int kReferences = 50;
constexpr int kPartLines = 10'000;

std::atomic<std::uint64_t> g_part_reads{0};

// Reads DXF through the io layer, counting the reads of files named part.dxf.
void install_hooks() {
    static const bool done = [] {
        fl::IO.set(fl::IoHooks{
            [](std::string_view bytes, std::string_view name) -> fl::ReadResult {
                if (fs::path(std::string(name)).filename() == "part.dxf") ++g_part_reads;
                auto d = zendral_io::dxf_read::read(bytes);
                if (!d) return zendral_base::fail(d.error().display());
                return std::move(*d);
            },
            nullptr, nullptr});
        return true;
    }();
    (void)done;
}

std::string dxf_bytes(const Drawing& d) {
    const auto release = zendral_io::dxf_write::save_release(d);
    return zendral_dxf::write_ascii_as(zendral_io::dxf_write::tags_for(d, release, release), true);
}

Drawing lines(int n) {
    Drawing d = Drawing::new_metric();
    d.ensure_layer("Walls");
    for (int i = 0; i < n; ++i) {
        zendral_model::Common c;
        c.layer = i % 2 ? "Walls" : "0";
        const double y = static_cast<double>(i);
        if (!d.add(Space::model(), c,
                   zendral_model::EntityKind{zendral_model::Line{{0.0, y, 0.0}, {10.0, y, 0.0}}}))
            std::abort();
    }
    return d;
}

// A private folder with big.dxf (100,000 lines), part.dxf (10,000 lines) and
// host.dxf, which holds 50 references R0 … R49 of part.dxf, each placed once.
struct Files {
    fs::path dir;
    Files() {
        dir = fs::temp_directory_path() / ("zendral-xref-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        write("big.dxf", dxf_bytes(lines(kLines)));
        write("part.dxf", dxf_bytes(lines(kPartLines)));
        Drawing host = Drawing::new_metric();
        for (int i = 0; i < kReferences; ++i) {
            const std::string name = "R" + std::to_string(i);
            zendral_model::Block b = zendral_model::Block::make(name);
            b.path = "part.dxf";
            host.blocks[name] = std::make_shared<zendral_model::Block>(std::move(b));
            zendral_model::Insert ins;
            ins.block = name;
            ins.insert = {20.0 * i, 0.0, 0.0};
            if (!host.add(Space::model(), {}, zendral_model::EntityKind{ins})) std::abort();
        }
        write("host.dxf", dxf_bytes(host));
    }
    ~Files() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    std::string file(const std::string& name) const { return (dir / name).string(); }
};

const Files& files() {
    static const Files f;
    return f;
}

// A session whose current drawing is a new host saved in the folder.
Session host_session() {
    Session s = Session::empty();
    s.new_drawing(true);
    s.docs[s.current].path = files().file("attaching-host.dxf");
    return s;
}

double seconds_of(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void open_big(Session& s) {
    if (!s.execute("open", json{{"path", files().file("big.dxf")}})) std::abort();
}

void attach_big(Session& s) {
    if (!s.execute("xattach", json{{"path", "big.dxf"}})) std::abort();
}

void BM_OpenDrawing(benchmark::State& state) {
    install_hooks();
    files();
    for (auto _ : state) {
        state.PauseTiming();
        {
            Session s = Session::empty();
            state.ResumeTiming();
            open_big(s);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["entities"] = kLines;
}
BENCHMARK(BM_OpenDrawing)->Unit(benchmark::kMillisecond);

void BM_AttachReference(benchmark::State& state) {
    install_hooks();
    files();
    for (auto _ : state) {
        state.PauseTiming();
        {
            Session s = host_session();
            state.ResumeTiming();
            attach_big(s);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["entities"] = kLines;
}
BENCHMARK(BM_AttachReference)->Unit(benchmark::kMillisecond);

// Open and attach in turns, so that both see the same state of the machine;
// the time reported is the attach's.
void BM_AttachOverOpen(benchmark::State& state) {
    install_hooks();
    files();
    double open_total = 0.0;
    double attach_total = 0.0;
    for (auto _ : state) {
        Session opener = Session::empty();
        const double open_s = seconds_of([&] { open_big(opener); });
        Session attacher = host_session();
        const double attach_s = seconds_of([&] { attach_big(attacher); });
        open_total += open_s;
        attach_total += attach_s;
        state.SetIterationTime(attach_s);
    }
    state.counters["open_ms"] = 1000.0 * open_total / static_cast<double>(state.iterations());
    state.counters["attach_ms"] = 1000.0 * attach_total / static_cast<double>(state.iterations());
    state.counters["attach_over_open"] = attach_total / open_total;
}
BENCHMARK(BM_AttachOverOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenHostOfFiftyReferences(benchmark::State& state) {
    install_hooks();
    files();
    std::uint64_t reads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Session s = Session::empty();
            g_part_reads = 0;
            state.ResumeTiming();
            if (!s.execute("open", json{{"path", files().file("host.dxf")}})) std::abort();
            state.PauseTiming();
            reads = g_part_reads;
            const auto& blocks = s.docs[s.current].drawing->blocks;
            for (int i = 0; i < kReferences; ++i) {
                const auto it = blocks.find("R" + std::to_string(i));
                if (it == blocks.end() || it->second->entities.size() != kPartLines) {
                    state.SkipWithError("a reference did not load");
                    return;
                }
            }
        }
        state.ResumeTiming();
        if (reads != 1) {
            state.SkipWithError(("part.dxf was read " + std::to_string(reads) + " times, not once").c_str());
            return;
        }
    }
    state.counters["references"] = kReferences;
    state.counters["part_reads"] = static_cast<double>(reads);
}
BENCHMARK(BM_OpenHostOfFiftyReferences)->Unit(benchmark::kMillisecond);

using bench_support::Bomb;

struct Round {
    double open_s = 0.0;
    double render_s = 0.0;
    double peak_mib = 0.0;
    std::uint64_t prims = 0;
    bool ok = false;
};

// One open and build in a child process; its times come back through a pipe
// and its peak memory from the kernel's account of it.
Round bomb_round(const fs::path& host) {
    Round r;
    int fds[2];
    if (::pipe(fds) != 0) return r;
    const pid_t child = ::fork();
    if (child < 0) return r;
    if (child == 0) {
        ::close(fds[0]);
        install_hooks();
        Session s = Session::empty();
        Round mine;
        mine.open_s = seconds_of([&] { mine.ok = static_cast<bool>(s.execute("open", json{{"path", host.string()}})); });
        mine.render_s = seconds_of([&] {
            const zendral_render::DisplayList l =
                zendral_render::build_space(*s.docs[s.current].drawing, Space::model(), {}, false);
            mine.prims = l.prims.size();
        });
        const ssize_t wrote = ::write(fds[1], &mine, sizeof mine);
        ::_exit(wrote == static_cast<ssize_t>(sizeof mine) ? 0 : 1);
    }
    ::close(fds[1]);
    Round got;
    const bool read_all = ::read(fds[0], &got, sizeof got) == static_cast<ssize_t>(sizeof got);
    ::close(fds[0]);
    int status = 0;
    struct rusage usage {};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        !read_all)
        return r;
    got.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    return got;
}

void BM_XrefBombOpenAndRender(benchmark::State& state) {
    const Bomb bomb(static_cast<int>(state.range(0)));
    double open_total = 0.0;
    double render_total = 0.0;
    double peak = 0.0;
    std::uint64_t prims = 0;
    for (auto _ : state) {
        const Round r = bomb_round(bomb.dir / "A.dxf");
        if (!r.ok) {
            state.SkipWithError("the bomb did not open");
            return;
        }
        state.SetIterationTime(r.open_s + r.render_s);
        open_total += r.open_s;
        render_total += r.render_s;
        peak = std::max(peak, r.peak_mib);
        prims = r.prims;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["open_ms"] = 1000.0 * open_total / n;
    state.counters["render_ms"] = 1000.0 * render_total / n;
    state.counters["peak_rss_MiB"] = peak;
    state.counters["prims"] = static_cast<double>(prims);
}
BENCHMARK(BM_XrefBombOpenAndRender)->Arg(2000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
