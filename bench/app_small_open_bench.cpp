// Small real drawings as the user meets them in a fresh process, beside the
// independent reader reading them: a drawing of images, a drawing of many
// kinds (the corpus's R12 sample, in ASCII and binary) and a drawing of many
// multiline texts, each under 1 MB. For each drawing, every iteration a new
// process:
//   BM_SmallFromCommandLine    `zendral <file>`: from the start of the
//                              process to the first frame showing the drawing
//                              whole (`from_window_s`: from the window's
//                              first answer to that frame);
//   BM_SmallOpenInFreshWindow  a new window asked to open the file as soon as
//                              it answers (its channel opens once the window
//                              is laid out): from the request to the first
//                              frame showing the drawing;
//   BM_SmallOpenInWindowAtRest the same asked of a window that has come to
//                              rest after its start (laid out, its splash
//                              over and no frames drawn, then half a second
//                              without input): the open and the drawing's
//                              own frames alone;
//   BM_SmallReaderReadfile     python3-ezdxf's `readfile` of the file in a new
//                              interpreter, timed around `readfile` alone (the
//                              interpreter's start and import excluded).
// The reader runs on the same cores as the program (`program_cores`). The
// drawings of images and of multiline texts are written by the reader itself
// (its own DXF writer), with the images beside them, once per run: each bare
// (the reader's own few tables and objects, 20 and 74 KB), and each again
// (`*_objects.dxf`) into the corpus's geolocation drawing, which holds the
// tables and the 180 objects the widely used program writes into every
// drawing of its own, as the public drawings of these kinds do (the reader
// spends 8-12 ms on those alone).
// Needs a display (cmake/with_display.sh) and /usr/bin/python3 with ezdxf.
// ZENDRAL_BENCH_APP names another build of the program to measure.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app_channel.hpp"

// Named, as its neighbours in a unity batch name their own `Run` and
// `registered`.
namespace small_open {
namespace {

namespace fs = std::filesystem;
namespace app_channel = zendral_bench::app_channel;
using Clock = app_channel::Clock;

constexpr const char* kPython = "/usr/bin/python3";

// Writes images8.dxf (eight raster images, each a 1600 x 1200 PNG beside the
// drawing) and mtexts.dxf (123 multiline texts of one to three paragraphs
// among 132 lines, arcs and circles) into the folder named by argv[1]; and,
// where argv[2] names a drawing, the same entities into copies of it as
// images8_objects.dxf and mtexts_objects.dxf.
constexpr const char* kMakeDrawings = R"PY(
import os, random, struct, sys, zlib
import ezdxf
folder = sys.argv[1]
base = sys.argv[2]
def start(objects):
    return ezdxf.readfile(base) if objects else ezdxf.new("R2018")
def png(path, w, h):
    rows = b"".join(b"\x00" + bytes((x * 7 + y * 3) & 255 for x in range(w)) for y in range(h))
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 0, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))
for i in range(8):
    png(os.path.join(folder, "picture%d.png" % i), 1600, 1200)
kinds = (False, True) if base else (False,)
for objects in kinds:
    doc = start(objects)
    msp = doc.modelspace()
    for i in range(8):
        image_def = doc.add_image_def(filename="picture%d.png" % i, size_in_pixel=(1600, 1200))
        msp.add_image(image_def, insert=(i * 170, 0), size_in_units=(160, 120))
    doc.saveas(os.path.join(folder, "images8_objects.dxf" if objects else "images8.dxf"))
words = ("wall door window stair beam column slab footing grid level section detail "
         "north south east west concrete steel timber glass finish").split()
def sentence(n):
    return " ".join(random.choice(words) for _ in range(n))
for objects in kinds:
    random.seed(7)
    doc = start(objects)
    msp = doc.modelspace()
    for i in range(123):
        text = "\\P".join(sentence(random.randint(6, 24)) for _ in range(random.randint(1, 3)))
        mtext = msp.add_mtext(text, dxfattribs={"char_height": 2.5, "width": 60})
        mtext.set_location((i % 10 * 70, i // 10 * 30))
    for i in range(132):
        x, y = random.uniform(0, 700), random.uniform(0, 360)
        if i % 3 == 0:
            msp.add_circle((x, y), random.uniform(1, 8))
        elif i % 3 == 1:
            msp.add_arc((x, y), random.uniform(2, 10), 0, random.uniform(30, 300))
        else:
            msp.add_line((x, y), (x + random.uniform(-30, 30), y + random.uniform(-30, 30)))
    doc.saveas(os.path.join(folder, "mtexts_objects.dxf" if objects else "mtexts.dxf"))
)PY";

// Prints the milliseconds `readfile` of argv[1] took.
constexpr const char* kTimeRead = R"PY(
import sys, time
import ezdxf
t = time.perf_counter()
ezdxf.readfile(sys.argv[1])
print("%.6f" % ((time.perf_counter() - t) * 1000.0))
)PY";

// Runs /usr/bin/python3 -c `script` with `args` on the program's cores and
// returns what it printed, or none when it failed.
std::optional<std::string> run_python(const char* script, const std::vector<std::string>& args) {
    int out[2];
    if (::pipe(out) != 0) return std::nullopt;
    std::vector<char*> argv{const_cast<char*>(kPython), const_cast<char*>("-c"),
                            const_cast<char*>(script)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    const std::vector<int> cores = app_channel::program_cores();
    for (int c : cores) CPU_SET(c, &pinned);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!cores.empty()) (void)::sched_setaffinity(0, sizeof pinned, &pinned);
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execv(kPython, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char block[4096];
    for (ssize_t got; (got = ::read(out[0], block, sizeof block)) > 0;)
        text.append(block, static_cast<std::size_t>(got));
    ::close(out[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

// The folder the made drawings are in, written on first use; empty when the
// reader could not write them.
const fs::path& made_drawings() {
    static const app_channel::Scratch scratch("zd_small_open");
    static const fs::path folder = [] {
        const fs::path base = app_channel::corpus_file("geolocation/geoloc_AC1021.dxf");
        const std::string with = fs::exists(base) ? base.string() : std::string();
        if (scratch.path.empty() || !run_python(kMakeDrawings, {scratch.path.string(), with}))
            return fs::path();
        return scratch.path;
    }();
    return folder;
}

// The drawing `name`: a made one, or one of the corpus.
std::optional<fs::path> drawing_or_skip(benchmark::State& state, const std::string& name) {
    if (name.starts_with("images8") || name.starts_with("mtexts")) {
        const fs::path& folder = made_drawings();
        if (folder.empty()) {
            state.SkipWithError("the drawings could not be made: needs /usr/bin/python3 with ezdxf");
            return std::nullopt;
        }
        if (!fs::exists(folder / name)) {
            state.SkipWithError("the corpus drawing is missing: set ZENDRAL_CORPUS");
            return std::nullopt;
        }
        return folder / name;
    }
    return app_channel::corpus_file_or_skip(state, name.c_str());
}

// The window shows the drawing whole: its list is made and the last frame
// drew none of its pictures in part (a list too large for one frame's share
// of the processor is drawn over several).
bool shows(const std::string& reply, const std::string& title) {
    return reply.find("\"canvasRect\":[") != std::string::npos &&
           reply.find(title) != std::string::npos &&
           app_channel::number_after(reply, "prims").value_or(0) > 0 &&
           reply.find("\"paintedWhole\":true") != std::string::npos;
}

struct Run {
    double seconds = 0.0;     // the figure the benchmark reports
    double from_window = 0.0; // from the window's first answer to the drawing's frame
    std::string error;
};

// How the drawing reaches a fresh program.
enum class Way {
    command_line, // named on its command line
    fresh_window, // asked over the channel as soon as the channel answers
    at_rest,      // asked once the window is laid out and has rested
};

// One fresh program, given the file the `way` says.
Run fresh_open(const fs::path& file, Way way) {
    const bool on_command_line = way == Way::command_line;
    Run run;
    const app_channel::Scratch scratch("zd_small_open_cfg");
    if (scratch.path.empty()) {
        run.error = "no scratch folder";
        return run;
    }
    const std::vector<std::string> args =
        on_command_line ? std::vector<std::string>{file.string()} : std::vector<std::string>{};
    const auto t0 = Clock::now();
    const auto give_up = t0 + std::chrono::seconds(60);
    app_channel::App app =
        app_channel::start(app_channel::app_path(), scratch.path / "config", args, give_up);
    if (!app.error.empty()) {
        run.error = app.error;
        app_channel::end(app);
        return run;
    }
    const auto answering = Clock::now();
    auto from = on_command_line ? t0 : answering;
    if (way == Way::at_rest) {
        app_channel::wait_laid_out(*app.conn, app.token, give_up);
        app_channel::wait_at_rest(*app.conn, app.token, give_up);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    if (!on_command_line) {
        from = Clock::now();
        const std::string opened =
            app_channel::call(*app.conn, app.token, "app.open", "{\"path\":\"" + file.string() + "\"}");
        if (!app_channel::succeeded(opened)) run.error = "the open failed: " + opened.substr(0, 200);
    }
    const std::string title = "\"title\":\"" + file.filename().string() + "\"";
    bool shown = false;
    while (run.error.empty() && Clock::now() < give_up) {
        const std::string reply = app_channel::call(*app.conn, app.token, "ui.inspect");
        if (reply.empty()) break;
        if (shows(reply, title)) {
            shown = true;
            break;
        }
    }
    const auto at = Clock::now();
    run.seconds = app_channel::seconds_between(from, at);
    run.from_window = app_channel::seconds_between(answering, at);
    if (run.error.empty() && !shown) run.error = "the window never showed the drawing";
    app_channel::end(app);
    return run;
}

void program_open(benchmark::State& state, const std::string& name, Way way) {
    if (!app_channel::display_or_skip(state)) return;
    const std::optional<fs::path> file = drawing_or_skip(state, name);
    if (!file) return;
    double from_window = 0.0;
    for (auto _ : state) {
        const Run run = fresh_open(*file, way);
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
        from_window += run.from_window;
    }
    if (way == Way::command_line)
        state.counters["from_window_s"] =
            benchmark::Counter(from_window, benchmark::Counter::kAvgIterations);
    state.SetLabel(app_channel::measured_on(app_channel::program_cores()));
}

void reader_read(benchmark::State& state, const std::string& name) {
    const std::optional<fs::path> file = drawing_or_skip(state, name);
    if (!file) return;
    for (auto _ : state) {
        const std::optional<std::string> printed = run_python(kTimeRead, {file->string()});
        if (!printed) {
            state.SkipWithError("the reader failed to read the drawing");
            return;
        }
        state.SetIterationTime(std::strtod(printed->c_str(), nullptr) / 1000.0);
    }
    state.SetLabel(app_channel::measured_on(app_channel::program_cores()));
}

const bool registered = [] {
    for (const char* name : {"images8.dxf", "images8_objects.dxf", "sample_AC1009_ascii.dxf",
                             "sample_AC1009_binary.dxf", "mtexts.dxf", "mtexts_objects.dxf"}) {
        const std::string n = name;
        benchmark::RegisterBenchmark(("BM_SmallFromCommandLine/" + n).c_str(),
                                     [n](benchmark::State& s) { program_open(s, n, Way::command_line); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
        benchmark::RegisterBenchmark(("BM_SmallOpenInFreshWindow/" + n).c_str(),
                                     [n](benchmark::State& s) { program_open(s, n, Way::fresh_window); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
        benchmark::RegisterBenchmark(("BM_SmallOpenInWindowAtRest/" + n).c_str(),
                                     [n](benchmark::State& s) { program_open(s, n, Way::at_rest); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
        benchmark::RegisterBenchmark(("BM_SmallReaderReadfile/" + n).c_str(),
                                     [n](benchmark::State& s) { reader_read(s, n); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
    return true;
}();

} // namespace
} // namespace small_open
