// The real program started for a benchmark and driven through its control
// channel: a free port, the start with a configuration folder of its own,
// the wait for the channel and its token, one request at a time, and the end.
//
//   auto app = app_channel::start(path, config, {"--sample"}, give_up);
//   if (app.error.empty()) reply = app_channel::call(*app.conn, app.token, "ui.inspect");
//   auto ended = app_channel::end(app);
//
// The program is measured as a user meets it on a small machine: it, its GL
// threads and its workers on three processor cores (`program_cores`), on the
// screen the benchmark runs under (cmake/with_display.sh makes one of
// ZENDRAL_TEST_SCREEN pixels; the figures are taken at 1920x1200).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "dxf_gen.hpp"

namespace zendral_bench::app_channel {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A drawing of the shared corpus: its folder is ZENDRAL_CORPUS when set.
inline std::filesystem::path corpus_file(const char* name) {
    const char* dir = std::getenv("ZENDRAL_CORPUS");
    return std::filesystem::path(dir != nullptr && *dir != '\0' ? dir : "/work/shared/corpus") /
           name;
}

// The whole number after `"key":` in a reply; none when it is absent or null.
inline std::optional<std::uint64_t> number_after(std::string_view reply, std::string_view key) {
    const std::string k = "\"" + std::string(key) + "\":";
    const std::size_t at = reply.find(k);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t i = at + k.size();
    if (i >= reply.size() || reply[i] < '0' || reply[i] > '9') return std::nullopt;
    std::uint64_t v = 0;
    while (i < reply.size() && reply[i] >= '0' && reply[i] <= '9') v = v * 10 + (reply[i++] - '0');
    return v;
}

// A scratch folder under /tmp, removed with what it holds when this goes;
// `path` is empty when none could be made.
struct Scratch {
    std::filesystem::path path;
    explicit Scratch(const std::string& prefix) {
        std::string name = "/tmp/" + prefix + "_XXXXXX";
        if (const char* made = ::mkdtemp(name.data())) path = made;
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

// Whether a display is named; without one the benchmark is skipped, saying
// how to run it.
inline bool display_or_skip(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0') return true;
    state.SkipWithError("no display: run under cmake/with_display.sh");
    return false;
}

// A drawing of the shared corpus, or none with the benchmark skipped when it
// is missing.
inline std::optional<std::filesystem::path> corpus_file_or_skip(benchmark::State& state,
                                                                const char* name) {
    std::filesystem::path file = corpus_file(name);
    if (std::filesystem::exists(file)) return file;
    state.SkipWithError("the corpus drawing is missing: set ZENDRAL_CORPUS");
    return std::nullopt;
}

// The program built with the benchmarks. Its path is the checkout's own, so
// it is given by one small generated source of each benchmark instead of a
// definition on every compile, which would key each benchmark's objects in
// the compiler cache to the checkout's folder.
const char* built_app_path();

// The program measured: ZENDRAL_BENCH_APP when set (to compare two builds),
// else the one built with the benchmark.
inline const char* app_path() {
    const char* own = std::getenv("ZENDRAL_BENCH_APP");
    return own != nullptr && *own != '\0' ? own : built_app_path();
}

// The cores the program runs on: ZENDRAL_BENCH_CPUS, a list as `taskset -c`
// takes it ("4-6", "0,2,4"), else the first three this process may use. Empty
// when the list does not read (the program then runs where it may).
inline std::vector<int> program_cores() {
    std::vector<int> cores;
    if (const char* list = std::getenv("ZENDRAL_BENCH_CPUS"); list != nullptr && *list != '\0') {
        std::string_view rest(list);
        while (!rest.empty()) {
            const std::string_view item = rest.substr(0, rest.find(','));
            rest.remove_prefix(std::min(rest.size(), item.size() + 1));
            const std::size_t dash = item.find('-');
            const auto number = [](std::string_view t) -> std::optional<int> {
                int n = 0;
                if (t.empty()) return std::nullopt;
                for (char c : t) {
                    if (c < '0' || c > '9' || n > 4096) return std::nullopt;
                    n = n * 10 + (c - '0');
                }
                return n;
            };
            const auto lo = number(item.substr(0, dash));
            const auto hi = dash == std::string_view::npos ? lo : number(item.substr(dash + 1));
            if (!lo || !hi || *hi < *lo || *hi >= CPU_SETSIZE) return {};
            for (int c = *lo; c <= *hi; ++c) cores.push_back(c);
        }
        return cores;
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return {};
    for (int c = 0; c < CPU_SETSIZE && cores.size() < 3; ++c)
        if (CPU_ISSET(c, &allowed)) cores.push_back(c);
    return cores;
}

// "1920x1200 on cores 0-2"-like words for a benchmark's label: the screen
// and the cores the program is measured on.
inline std::string measured_on(const std::vector<int>& cores) {
    const char* screen = std::getenv("ZENDRAL_TEST_SCREEN");
    std::string out = screen != nullptr && *screen != '\0' ? screen : "1280x1024";
    out += " on cores ";
    if (cores.empty()) return out + "unpinned";
    for (std::size_t i = 0; i < cores.size(); ++i) {
        if (i > 0) out += ',';
        out += std::to_string(cores[i]);
    }
    return out;
}

// A port that was free a moment ago.
inline int free_port() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

inline std::optional<int> connect_to(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
    ::close(s);
    return std::nullopt;
}

// One request and its reply line; empty when the connection closed.
inline std::string call(int s, const std::string& token, const std::string& method,
                        const std::string& params = "null") {
    const std::string req = R"({"id":1,"method":")" + method + R"(","params":)" + params +
                            R"(,"token":")" + token + "\"}\n";
    if (::send(s, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size()))
        return {};
    // Read in blocks: a reply may be megabytes (the window's state names
    // every selected object), which a byte at a time would take seconds
    // over. A connection carries one request at a time, so nothing follows
    // the reply's line.
    std::string line;
    char block[1 << 16];
    while (line.empty() || line.back() != '\n') {
        const ssize_t got = ::recv(s, block, sizeof block, 0);
        if (got <= 0) return line.substr(0, line.find('\n'));
        line.append(block, static_cast<std::size_t>(got));
    }
    line.pop_back();
    return line;
}

// Whether a reply says the request succeeded.
inline bool succeeded(std::string_view reply) {
    return reply.find("\"ok\":true") != std::string_view::npos;
}

// From `ui.inspect`: the canvas holds the drawing's full list, with nothing
// left to build; its picture may still be drawn in pieces over frames.
inline bool canvas_listed(std::string_view reply) {
    return number_after(reply, "prims").value_or(0) > 0 &&
           reply.find("\"building\":false") != std::string_view::npos &&
           reply.find("\"standIn\":false") != std::string_view::npos;
}

// ... and the frame showed it sharp and whole.
inline bool canvas_sharp(std::string_view reply) {
    return canvas_listed(reply) && reply.find("\"stretched\":false") != std::string_view::npos;
}

inline double seconds_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

inline double ms_between(Clock::time_point a, Clock::time_point b) {
    return 1000.0 * seconds_between(a, b);
}

// A started program; `conn` is its open channel, unless `error` says why not.
struct App {
    pid_t pid = -1;
    int port = 0; // the channel's, for more connections
    std::optional<int> conn;
    std::string token;
    std::string error;
};

// Starts `program` with a channel on a free port and `config` as its
// configuration folder, plus `args`, and waits until the channel answers and
// the token is written, or `give_up` passes.
inline App start(const char* program, const std::filesystem::path& config,
                 const std::vector<std::string>& args, Clock::time_point give_up) {
    App app;
    const int port = free_port();
    app.port = port;
    const std::string port_text = std::to_string(port);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    argv.push_back(const_cast<char*>("--control"));
    argv.push_back(const_cast<char*>(port_text.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    const std::vector<int> cores = program_cores();
    for (int c : cores) CPU_SET(c, &pinned);
    app.pid = ::fork();
    if (app.pid == 0) {
        // Every thread the program starts inherits the set, the GL's too.
        if (!cores.empty()) (void)::sched_setaffinity(0, sizeof pinned, &pinned);
        ::setenv("ZENDRAL_CONFIG_DIR", config.c_str(), 1);
        ::setenv("VT_NO_SPLASH", "1", 1);
        // The frame times the program reports then hold the GL's work.
        ::setenv("ZENDRAL_FINISH_FRAMES", "1", 1);
        ::unsetenv("ZENDRAL_CONTROL_TOKEN");
        ::unsetenv("ZENDRAL_CONTROL_PORT");
        ::execv(program, argv.data());
        ::_exit(127);
    }
    while (Clock::now() < give_up) {
        int status = 0;
        if (::waitpid(app.pid, &status, WNOHANG) == app.pid) {
            app.pid = -1;
            app.error = "the program ended before its control channel opened";
            return app;
        }
        app.conn = connect_to(port);
        if (app.conn) {
            // The token file is written before the channel listens.
            std::ifstream in(config / "control-token");
            if (in >> app.token) return app;
            ::close(*app.conn);
            app.conn.reset();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    app.error = "the control channel did not open";
    return app;
}

// How the program ended.
struct Ended {
    int status = 0;
    rusage usage{};
};

// Asks the program to quit through its channel (or kills it without one) and
// waits for it.
inline Ended end(App& app) {
    Ended ended;
    if (app.conn) {
        (void)call(*app.conn, app.token, "app.quit");
        ::close(*app.conn);
        app.conn.reset();
    } else if (app.pid > 0) {
        ::kill(app.pid, SIGKILL);
    }
    if (app.pid > 0) ::wait4(app.pid, &ended.status, 0, &ended.usage);
    app.pid = -1;
    return ended;
}

// The DXF file of `lines` generated lines, written once per run of the
// benchmark program into a scratch folder of its own.
inline const std::filesystem::path& lines_file(std::size_t lines) {
    static std::map<std::size_t, std::filesystem::path> files;
    static const Scratch scratch("zd_lines");
    auto it = files.find(lines);
    if (it != files.end()) return it->second;
    const std::filesystem::path folder =
        scratch.path.empty() ? std::filesystem::temp_directory_path() : scratch.path;
    const std::filesystem::path p = folder / ("lines" + std::to_string(lines) + ".dxf");
    std::ofstream(p, std::ios::binary) << dxf_gen::lines(lines);
    return files.emplace(lines, p).first->second;
}

// The DXF file of `count` generated splines (dxf_gen::splines), written once
// per run of the benchmark program into a scratch folder of its own.
inline const std::filesystem::path& splines_file(std::size_t count) {
    static std::map<std::size_t, std::filesystem::path> files;
    static const Scratch scratch("zd_splines");
    auto it = files.find(count);
    if (it != files.end()) return it->second;
    const std::filesystem::path folder =
        scratch.path.empty() ? std::filesystem::temp_directory_path() : scratch.path;
    const std::filesystem::path p = folder / ("splines" + std::to_string(count) + ".dxf");
    std::ofstream(p, std::ios::binary) << dxf_gen::splines(count);
    return files.emplace(count, p).first->second;
}

// The DXF file of a small drawing of `count` entities of mixed kinds
// (dxf_gen::mixed: lines, polylines, circles, arcs, texts, a hatch, and from
// ten entities on multiline texts and dimensions), written once per run.
inline const std::filesystem::path& mixed_file(std::size_t count) {
    static std::map<std::size_t, std::filesystem::path> files;
    static const Scratch scratch("zd_mixed");
    auto it = files.find(count);
    if (it != files.end()) return it->second;
    const std::filesystem::path folder =
        scratch.path.empty() ? std::filesystem::temp_directory_path() : scratch.path;
    const std::filesystem::path p = folder / ("mixed" + std::to_string(count) + ".dxf");
    std::ofstream(p, std::ios::binary) << dxf_gen::mixed(count);
    return files.emplace(count, p).first->second;
}

// Waits until the window is up and laid out (the canvas has its place), or
// the channel stops answering, or `give_up` passes.
inline void wait_laid_out(int conn, const std::string& token, Clock::time_point give_up) {
    while (Clock::now() < give_up) {
        const std::string reply = call(conn, token, "ui.inspect");
        if (reply.empty() || reply.find("\"canvasRect\":[") != std::string::npos) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Waits until the window draws no frames of its own (the start-up splash
// over, nothing animating): four looks a tenth of a second apart in which it
// drew no whole frame and at most the one small frame a look itself asks
// for; or until the channel stops answering or `give_up` passes.
inline void wait_at_rest(int conn, const std::string& token, Clock::time_point give_up) {
    std::optional<std::uint64_t> whole;
    std::optional<std::uint64_t> part;
    int quiet = 0;
    while (quiet < 4 && Clock::now() < give_up) {
        const std::string reply = call(conn, token, "ui.inspect");
        if (reply.empty()) return;
        const std::optional<std::uint64_t> w = number_after(reply, "drawnWhole");
        const std::optional<std::uint64_t> p = number_after(reply, "drawnInPart");
        const bool still = w && p && whole && part && *w == *whole && *p <= *part + 1;
        quiet = still ? quiet + 1 : 0;
        whole = w;
        part = p;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Starts the program on a configuration folder of its own (`scratch`),
// waits until its window is laid out and opens `file` (an answer saying the
// open may have run, past the channel's limit, counts as opened). Empty when
// all went well, else what failed; `app.conn` is set once the program
// answers, and the caller ends `app` either way.
inline std::string open_in_app(App& app, const Scratch& scratch, const std::filesystem::path& file,
                               Clock::time_point give_up) {
    if (scratch.path.empty()) return "no scratch folder";
    app = start(app_path(), scratch.path / "config", {}, give_up);
    if (!app.error.empty()) return app.error;
    wait_laid_out(*app.conn, app.token, give_up);
    const std::string opened =
        call(*app.conn, app.token, "app.open", "{\"path\":\"" + file.string() + "\"}");
    if (!succeeded(opened) && opened.find("\"may-have-run\"") == std::string::npos)
        return "the open failed: " + opened.substr(0, 200);
    return {};
}

// One run of a benchmark of the window's silence: the longest wait between
// two pings answered while the step ran, how long the step took, and the
// pings answered meanwhile; or what failed.
struct SilenceRun {
    double silence_ms = 0.0;
    double step_ms = 0.0;
    std::uint64_t pings = 0;
    std::string error;
};

// Runs `once()` for each iteration, its silence the iteration's time, and
// reports the longest silence (silence_ms) and the average step time (under
// `step_counter`) and pings.
template <class Once>
void report_silence(benchmark::State& state, const char* step_counter, Once once) {
    double silence = 0.0;
    double step = 0.0;
    double pings = 0.0;
    for (auto _ : state) {
        const SilenceRun run = once();
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        state.SetIterationTime(run.silence_ms / 1000.0);
        silence = std::max(silence, run.silence_ms);
        step += run.step_ms;
        pings += static_cast<double>(run.pings);
    }
    state.counters["silence_ms"] = silence;
    state.counters[step_counter] = benchmark::Counter(step, benchmark::Counter::kAvgIterations);
    state.counters["pings"] = benchmark::Counter(pings, benchmark::Counter::kAvgIterations);
}

// Asks `ui.inspect` every `pause` until an answer names the drawing of
// `file` and `shown` holds for it: false when the channel closed or
// `give_up` passed first.
template <class Shown>
bool wait_drawing_shown(int conn, const std::string& token, const std::filesystem::path& file,
                        Shown shown, std::chrono::milliseconds pause, Clock::time_point give_up) {
    const std::string title = "\"title\":\"" + file.filename().string() + "\"";
    while (Clock::now() < give_up) {
        const std::string reply = call(conn, token, "ui.inspect");
        if (reply.empty()) return false;
        if (reply.find(title) != std::string::npos && shown(std::string_view(reply))) return true;
        std::this_thread::sleep_for(pause);
    }
    return false;
}

// `ping` after `ping` on a connection of its own, from the start until
// `finish`, each answer's time kept: how long the window went silent.
//
//   app_channel::Pings pings(second, token);
//   ... the step on the first connection, from t0 to t1 ...
//   pings.finish();
//   double ms = pings.longest_ms(t0, t1);
class Pings {
  public:
    Pings(int conn, const std::string& token) {
        answers_.reserve(1 << 16);
        answers_.push_back(Clock::now());
        thread_ = std::thread([this, conn, token] {
            while (!stop_.load(std::memory_order_relaxed)) {
                if (call(conn, token, "ping").find("pong") == std::string::npos) break;
                answers_.push_back(Clock::now());
            }
        });
        // The pings run before the step starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~Pings() { finish(); }
    Pings(const Pings&) = delete;
    Pings& operator=(const Pings&) = delete;

    // Stops after one more answer, which closes the last wait.
    void finish() {
        if (!thread_.joinable()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        stop_ = true;
        thread_.join();
    }
    // After `finish`: the longest wait between two answers of those that
    // overlap [from, to], and how many answers that took.
    double longest_ms(Clock::time_point from, Clock::time_point to) const {
        double longest = 0.0;
        for (std::size_t i = 1; i < answers_.size(); ++i) {
            if (answers_[i] < from) continue;
            if (answers_[i - 1] > to) break;
            longest = std::max(longest, ms_between(answers_[i - 1], answers_[i]));
        }
        return longest;
    }
    // After `finish`: of the answers that overlap [from, to], how many came
    // more than `ms` after the one before.
    std::uint64_t later_than(Clock::time_point from, Clock::time_point to, double ms) const {
        std::uint64_t n = 0;
        for (std::size_t i = 1; i < answers_.size(); ++i) {
            if (answers_[i] < from) continue;
            if (answers_[i - 1] > to) break;
            if (ms_between(answers_[i - 1], answers_[i]) > ms) ++n;
        }
        return n;
    }
    std::uint64_t count(Clock::time_point from, Clock::time_point to) const {
        std::uint64_t n = 0;
        for (std::size_t i = 1; i < answers_.size(); ++i) {
            if (answers_[i] < from) continue;
            if (answers_[i - 1] > to) break;
            ++n;
        }
        return n;
    }

  private:
    std::atomic<bool> stop_{false};
    std::vector<Clock::time_point> answers_;
    std::thread thread_;
};

// What `pings` saw of the window while a step ran from `from` to `to`.
inline void take_silence(SilenceRun& run, const Pings& pings, Clock::time_point from,
                         Clock::time_point to) {
    run.step_ms = ms_between(from, to);
    run.silence_ms = pings.longest_ms(from, to);
    run.pings = pings.count(from, to);
}

// A further connection to the program's channel, once it answers `ping`;
// none when it cannot be had.
inline std::optional<int> answering_connection(const App& app) {
    const std::optional<int> conn = connect_to(app.port);
    if (conn && call(*conn, app.token, "ping").find("pong") != std::string::npos) return conn;
    if (conn) ::close(*conn);
    return std::nullopt;
}

// The rectangle of the one visible control of that label and role, once two
// looks a frame apart agree (a new dialog finds its place over its first
// frames); none when it never shows.
inline std::optional<std::array<double, 4>> settled_rect(int conn, const std::string& token,
                                                         std::string_view label,
                                                         std::string_view role,
                                                         Clock::time_point give_up) {
    const std::string params =
        R"({"label":")" + std::string(label) + R"(","role":")" + std::string(role) + R"("})";
    const auto look = [&]() -> std::optional<std::array<double, 4>> {
        const std::string reply = app_channel::call(conn, token, "ui.elements", params);
        const std::size_t at = reply.find("\"rect\":[");
        if (at == std::string::npos || reply.find("\"visible\":true") == std::string::npos)
            return std::nullopt;
        std::array<double, 4> r{};
        const char* p = reply.c_str() + at + 8;
        for (double& v : r) {
            char* end = nullptr;
            v = std::strtod(p, &end);
            if (end == p) return std::nullopt;
            p = end + 1;
        }
        return r;
    };
    std::optional<std::array<double, 4>> last;
    while (Clock::now() < give_up) {
        const std::optional<std::array<double, 4>> now = look();
        if (now && last && *now == *last) return now;
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

inline std::string centre(const std::array<double, 4>& r) {
    return R"({"x":)" + std::to_string(r[0] + r[2] / 2) + R"(,"y":)" +
           std::to_string(r[1] + r[3] / 2) + "}";
}

} // namespace zendral_bench::app_channel
