// Opening a drawing in the program as the user meets it: the zendral
// executable is started with the control channel, asked to open a DXF file
// of 100,000 or 1,000,000 lines, and watched until the opened drawing is on
// the canvas. Reports, from the start of the open request, the time until
// the request answered (the read), until the first frame showed the drawing
// (a canvas list of its primitives drawn), and until the canvas's full list
// was installed (no background build left and no stand-in list shown).
// Needs a display (run it under cmake/with_display.sh); without one it
// reports an error. ZENDRAL_BENCH_APP names another build of the program to
// measure.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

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

#include "dxf_gen.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A port that was free a moment ago.
int open_frame_free_port() {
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

std::optional<int> open_frame_connect(int port) {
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
std::string open_frame_call(int s, const std::string& token, const std::string& method,
                            const std::string& params = "null") {
    const std::string req = R"({"id":1,"method":")" + method + R"(","params":)" + params +
                            R"(,"token":")" + token + "\"}\n";
    if (::send(s, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size()))
        return {};
    std::string line;
    char c = 0;
    while (::recv(s, &c, 1, 0) == 1 && c != '\n') line.push_back(c);
    return line;
}

// The whole number after `"key":` in a reply; none when it is absent or null.
std::optional<std::uint64_t> number_after(std::string_view reply, std::string_view key) {
    const std::string k = "\"" + std::string(key) + "\":";
    const std::size_t at = reply.find(k);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t i = at + k.size();
    if (i >= reply.size() || reply[i] < '0' || reply[i] > '9') return std::nullopt;
    std::uint64_t v = 0;
    while (i < reply.size() && reply[i] >= '0' && reply[i] <= '9') v = v * 10 + (reply[i++] - '0');
    return v;
}

// A scratch folder removed, with what it holds, when the program ends.
struct OpenFrameScratch {
    fs::path path;
    OpenFrameScratch() {
        char scratch[] = "/tmp/zd_openframe_XXXXXX";
        if (const char* made = ::mkdtemp(scratch)) path = made;
    }
    ~OpenFrameScratch() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// The DXF file of `lines` lines, written once per run of the program.
const fs::path& drawing_of(std::size_t lines) {
    static std::map<std::size_t, fs::path> files;
    static const OpenFrameScratch scratch;
    const fs::path folder = scratch.path.empty() ? fs::temp_directory_path() : scratch.path;
    auto it = files.find(lines);
    if (it != files.end()) return it->second;
    const fs::path p = folder / ("lines" + std::to_string(lines) + ".dxf");
    std::ofstream(p, std::ios::binary) << zendral_bench::dxf_gen::lines(lines);
    return files.emplace(lines, p).first->second;
}

// The program measured: ZENDRAL_BENCH_APP when set (to compare two builds),
// else the one built with this benchmark.
const char* app_path() {
    const char* own = std::getenv("ZENDRAL_BENCH_APP");
    return own != nullptr && *own != '\0' ? own : ZENDRAL_APP_PATH;
}

struct OpenRun {
    double answered = 0.0;
    double first_frame = 0.0;
    double full_list = 0.0;
    std::string error;
};

OpenRun open_once(const fs::path& file) {
    OpenRun run;
    char scratch[] = "/tmp/zd_openframe_cfg_XXXXXX";
    if (::mkdtemp(scratch) == nullptr) {
        run.error = "no scratch folder";
        return run;
    }
    const fs::path config = fs::path(scratch) / "config";
    const std::string port_text = std::to_string(open_frame_free_port());

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("ZENDRAL_CONFIG_DIR", config.c_str(), 1);
        ::setenv("VT_NO_SPLASH", "1", 1);
        ::unsetenv("ZENDRAL_CONTROL_TOKEN");
        ::unsetenv("ZENDRAL_CONTROL_PORT");
        ::execl(app_path(), app_path(), "--control", port_text.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }

    std::optional<int> conn;
    std::string token;
    const auto give_up = Clock::now() + std::chrono::seconds(300);
    while (Clock::now() < give_up) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            run.error = "the program ended before its control channel opened";
            fs::remove_all(scratch);
            return run;
        }
        conn = open_frame_connect(std::stoi(port_text));
        if (conn) {
            std::ifstream in(config / "control-token");
            if (in >> token) break;
            ::close(*conn);
            conn.reset();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The window is up and laid out before the open starts.
    while (conn && Clock::now() < give_up) {
        const std::string reply = open_frame_call(*conn, token, "ui.inspect");
        if (reply.empty() || reply.find("\"canvasRect\":[") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    const std::string title = "\"title\":\"" + file.filename().string() + "\"";
    const auto t0 = Clock::now();
    const std::string opened =
        conn ? open_frame_call(*conn, token, "app.open", "{\"path\":\"" + file.string() + "\"}")
             : std::string();
    run.answered = seconds_since(t0);
    // A read longer than the channel's wait (a sanitizer build's, of a
    // million lines) answers "may-have-run" and goes on: the read is then
    // taken as done by the first reply that names the drawing.
    const bool waited_out = opened.find("\"may-have-run\"") != std::string::npos;
    if (opened.find("\"ok\":true") == std::string::npos && !waited_out) {
        run.error = "the open failed: " + opened.substr(0, 200);
    }
    bool named = !waited_out;
    // Each reply comes after a frame: the first that shows primitives of the
    // opened drawing, then the first whose list is the full one.
    bool first = false;
    bool full = false;
    while (run.error.empty() && conn && Clock::now() < give_up) {
        const std::string reply = open_frame_call(*conn, token, "ui.inspect");
        if (reply.empty()) break;
        if (!named && reply.find(title) != std::string::npos) {
            named = true;
            run.answered = seconds_since(t0);
        }
        const bool this_drawing = reply.find(title) != std::string::npos &&
                                  number_after(reply, "prims").value_or(0) > 0;
        if (!this_drawing) continue;
        if (!first) {
            first = true;
            run.first_frame = seconds_since(t0);
        }
        if (reply.find("\"building\":false") != std::string::npos &&
            reply.find("\"standIn\":true") == std::string::npos) {
            full = true;
            run.full_list = seconds_since(t0);
            break;
        }
    }
    if (run.error.empty() && !full) run.error = "the canvas never showed the full list";

    if (conn) {
        (void)open_frame_call(*conn, token, "app.quit");
        ::close(*conn);
    } else {
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    fs::remove_all(scratch);
    return run;
}

// Iteration time: open start to the first frame of the drawing.
void BM_OpenToFirstFrame(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        state.SkipWithError("no display: run under cmake/with_display.sh");
        return;
    }
    const fs::path& file = drawing_of(static_cast<std::size_t>(state.range(0)));
    double answered = 0.0;
    double full = 0.0;
    for (auto _ : state) {
        const OpenRun run = open_once(file);
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        state.SetIterationTime(run.first_frame);
        answered += run.answered;
        full += run.full_list;
    }
    state.counters["open_answered_s"] =
        benchmark::Counter(answered, benchmark::Counter::kAvgIterations);
    state.counters["full_list_s"] = benchmark::Counter(full, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenToFirstFrame)
    ->Arg(100'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_OpenToFirstFrame)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
