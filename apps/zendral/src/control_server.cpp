#include "zendral_app/control_server.hpp"

#include "private_fs.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "zendral_base/json_error.hpp"
#include "zendral_base/log.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/inquiry/inquiry.hpp"

// drawing.inspect stops building a reply at the longest line it could be
// sent on, which is this server's.
static_assert(zendral::control_server::kMaxLine == zendral_engine::cmd::inquiry::kMaxReplyLine);

namespace zendral::control_server {

using nlohmann::json;
using zendral_base::JsonBox;
namespace fs = std::filesystem;
namespace zlog = zendral_base::log;

namespace {

constexpr const char* kTarget = "zendral::control_server";

// Requests handed to the interface thread whose reply line is not written
// yet, over every connection: `finish_replies` waits for none to be left.
struct Flights {
    std::mutex mutex;
    std::condition_variable landed;
    int open = 0;
};

Flights& flights() {
    static Flights f;
    return f;
}

// One request from the moment it is queued until its reply is written or
// its connection gives up on it.
class InFlight {
  public:
    InFlight() {
        std::lock_guard lock(flights().mutex);
        ++flights().open;
    }
    ~InFlight() {
        {
            std::lock_guard lock(flights().mutex);
            --flights().open;
        }
        flights().landed.notify_all();
    }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
};

std::string dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Writes all of a text; false when the peer is gone or the write failed.
bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool reply_line(int fd, const json& value) {
    return write_all(fd, dump(value) + "\n");
}

json failure(std::string message) {
    return json{{"error", std::move(message)}, {"ok", false}};
}

using Clock = std::chrono::steady_clock;

// What the connections share: how many are authenticated, and the ones still
// waiting for their first valid request, oldest first.
struct Gate {
    std::mutex mutex;
    int authenticated = 0;
    std::deque<std::pair<std::uint64_t, int>> waiting; // connection number, stream
    std::uint64_t next = 0;
};

// One connection's place at the gate: waiting until it authenticates, then
// holding one of the served slots. Dropping it gives back whichever it holds.
class Ticket {
  public:
    Ticket(std::shared_ptr<Gate> gate, std::uint64_t number)
        : gate_(std::move(gate)), number_(number) {}
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    ~Ticket() {
        std::lock_guard lock(gate_->mutex);
        if (authenticated_) {
            --gate_->authenticated;
        } else {
            leave_waiting();
        }
    }

    bool authenticated() const { return authenticated_; }

    enum class Admission { Admitted, Full, Dropped };

    // Takes a served slot, unless all `limit` are taken or the connection
    // was dropped from the waiting ones meanwhile (its stream is shut down).
    Admission authenticate(int limit) {
        std::lock_guard lock(gate_->mutex);
        if (!leave_waiting()) return Admission::Dropped;
        if (gate_->authenticated >= limit) return Admission::Full;
        ++gate_->authenticated;
        authenticated_ = true;
        return Admission::Admitted;
    }

  private:
    // Whether the connection was still among the waiting ones.
    bool leave_waiting() {
        auto& w = gate_->waiting;
        const auto it = std::find_if(w.begin(), w.end(),
                                     [&](const auto& entry) { return entry.first == number_; });
        if (it == w.end()) return false;
        w.erase(it);
        return true;
    }

    std::shared_ptr<Gate> gate_;
    std::uint64_t number_;
    bool authenticated_ = false;
};

// The bytes of request lines that all connections hold at once.
class LineBudget {
  public:
    explicit LineBudget(std::size_t total) : total_(total) {}

    // Takes `n` bytes, unless that would pass the total.
    bool take(std::size_t n) {
        std::size_t used = used_.load(std::memory_order_relaxed);
        do {
            if (n > total_ - std::min(used, total_)) return false;
        } while (!used_.compare_exchange_weak(used, used + n, std::memory_order_relaxed));
        return true;
    }
    void give(std::size_t n) { used_.fetch_sub(n, std::memory_order_relaxed); }
    std::size_t total() const { return total_; }

  private:
    const std::size_t total_;
    std::atomic<std::size_t> used_{0};
};

// What one connection holds of the budget; all of it goes back when the
// connection is done with a line, and when it ends.
class Share {
  public:
    explicit Share(std::shared_ptr<LineBudget> budget) : budget_(std::move(budget)) {}
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    ~Share() { release(); }

    bool grow(std::size_t n) {
        if (!budget_->take(n)) return false;
        held_ += n;
        return true;
    }
    void release() {
        budget_->give(held_);
        held_ = 0;
    }
    std::size_t total() const { return budget_->total(); }

  private:
    std::shared_ptr<LineBudget> budget_;
    std::size_t held_ = 0;
};

// Reads lines through one buffer that lives as long as the connection.
struct LineReader {
    int fd;
    std::vector<char> buf = std::vector<char>(kReadBuffer);
    std::size_t pos = 0;
    std::size_t end = 0;

    enum class Got { Line, Eof, Error, Late, OverBudget };

    // Appends bytes up to and including the next "\n" to `line`, at most
    // `limit` + 1 bytes in all, each taken from the connection's share of the
    // budget first (`OverBudget` when the budget has no room). With a
    // deadline, gives `Late` when the line is not complete by then.
    Got read(std::string& line, int& error, std::size_t limit, Share& share,
             std::optional<Clock::time_point> deadline) {
        for (;;) {
            if (pos == end) {
                if (deadline) {
                    const auto left =
                        std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
                    if (left.count() <= 0) return Got::Late;
                    pollfd p{fd, POLLIN, 0};
                    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
                    if (ready < 0 && errno == EINTR) continue;
                    if (ready == 0) return Got::Late;
                }
                const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    error = errno;
                    return Got::Error;
                }
                if (n == 0) return line.empty() ? Got::Eof : Got::Line;
                pos = 0;
                end = static_cast<std::size_t>(n);
            }
            const std::size_t room = limit + 1 - line.size();
            std::size_t take = std::min(end - pos, room);
            const void* nl = std::memchr(buf.data() + pos, '\n', take);
            if (nl != nullptr)
                take =
                    static_cast<std::size_t>(static_cast<const char*>(nl) - (buf.data() + pos)) + 1;
            if (!share.grow(take)) return Got::OverBudget;
            line.append(buf.data() + pos, take);
            pos += take;
            if (nl != nullptr || line.size() > limit) return Got::Line;
        }
    }
};

bool blank(std::string_view line) {
    for (char c : line) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\v') return false;
    }
    return true;
}

std::string random_token() {
    unsigned char bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        got += static_cast<std::size_t>(n);
    }
    std::string out;
    char hex[3];
    for (unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        out += hex;
    }
    return out;
}

} // namespace

bool same_token(std::string_view given, std::string_view expected) {
    // Every byte of the expected token is looked at whatever the given one
    // holds, so the time says nothing about the first difference.
    unsigned diff = given.size() == expected.size() ? 0u : 1u;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
        diff |= g ^ static_cast<unsigned char>(expected[i]);
    }
    return diff == 0 && !expected.empty();
}

bool looks_like_http(std::string_view line) {
    static constexpr std::string_view kMethods[] = {
        "GET ", "POST ", "PUT ", "DELETE ", "HEAD ", "OPTIONS ", "PATCH ", "CONNECT ", "TRACE "};
    for (std::string_view m : kMethods) {
        if (line.starts_with(m)) return true;
    }
    return line.find(" HTTP/") != std::string_view::npos;
}

zendral_base::Result<std::string, std::string> prepare_token(const fs::path& config) {
    std::string token;
    if (const char* env = std::getenv(kTokenVariable); env != nullptr && *env != '\0') {
        token = env;
    } else {
        token = random_token();
        if (token.empty()) {
            return zendral_base::fail(std::string("cannot read the system's random source: ") +
                                      std::strerror(errno));
        }
    }
    const fs::path target = config / kTokenFile;
    if (auto written = detail::write_private_file(target, token); !written) {
        return zendral_base::fail("cannot write " + target.string() + ": " + written.error());
    }
    return token;
}

zendral_base::Result<int, std::string> listen_loopback(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return zendral_base::fail(std::string(std::strerror(errno)));
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        const int code = errno;
        ::close(fd);
        return zendral_base::fail(std::string(std::strerror(code)));
    }
    return fd;
}

zendral_base::Receiver<zendral_ui::ControlRequest> start(std::uint16_t port, std::string token,
                                                         Repaint repaint) {
    auto [tx, rx] = zendral_base::channel<zendral_ui::ControlRequest>();
    auto listener = listen_loopback(port);
    if (!listener) {
        zlog::error(kTarget, "control server failed to bind 127.0.0.1:" + std::to_string(port) +
                                 ": " + listener.error());
        return std::move(rx);
    }
    zlog::info(kTarget, "control server listening on 127.0.0.1:" + std::to_string(port));
    std::thread(accept_loop, *listener, std::move(tx), std::move(token), std::move(repaint),
                Limits{})
        .detach();
    return std::move(rx);
}

namespace {

// Serves one connection until it ends; the caller closes `stream`.
void serve(int stream, Queue queue, const std::string& token, const Repaint& repaint,
           const Limits& limits, Ticket& ticket, Share& share) {
    const int reader_fd = ::dup(stream);
    if (reader_fd < 0) return;
    LineReader reader{reader_fd};
    std::string line;
    bool first = true;
    const Clock::time_point deadline = Clock::now() + limits.first_line_wait;
    for (;;) {
        // The line before this one, with its request and reply, is done with:
        // its bytes go back to the budget, and a long one's memory too.
        share.release();
        line.clear();
        if (line.capacity() > kReadBuffer) line.shrink_to_fit();
        int error = 0;
        const bool authenticated = ticket.authenticated();
        const std::size_t limit = authenticated ? limits.line : limits.first_line;
        const LineReader::Got got = reader.read(
            line, error, limit, share, authenticated ? std::nullopt : std::optional(deadline));
        if (got == LineReader::Got::OverBudget) {
            reply_line(stream, failure("control requests in progress hold more than " +
                                       std::to_string(share.total()) +
                                       " bytes; closing the connection"));
            break;
        }
        if (got == LineReader::Got::Error) {
            reply_line(stream, failure(std::strerror(error)));
            break;
        }
        if (got == LineReader::Got::Late) {
            reply_line(stream, failure("no request with a valid token within " +
                                       std::to_string(limits.first_line_wait.count()) +
                                       " ms; closing the connection"));
            break;
        }
        if (got == LineReader::Got::Eof) break;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            if (!line.empty() && line.back() == '\r') line.pop_back();
        } else if (line.size() > limit) {
            reply_line(stream, failure("request line longer than " + std::to_string(limit) +
                                       " bytes; closing the connection"));
            break;
        }
        if (!zendral_base::utf8::is_valid(line)) break;
        if (first && looks_like_http(line)) break;
        first = false;
        if (blank(line)) continue;

        auto parsed = zendral_base::parse_json(line, {.max_depth = kMaxNesting});
        if (!parsed) {
            if (!reply_line(stream, failure("bad JSON: " + parsed.error()))) break;
            continue;
        }
        json id = nullptr;
        std::string method;
        json params = json::object();
        std::string given;
        if (parsed->is_object()) {
            if (auto it = parsed->find("id"); it != parsed->end()) id = *it;
            if (auto it = parsed->find("method"); it != parsed->end() && it->is_string())
                method = it->get<std::string>();
            // Taken out of the request, not copied: a typed line in it may
            // be millions of characters long.
            if (auto it = parsed->find("params"); it != parsed->end()) params = std::move(*it);
            if (auto it = parsed->find("token"); it != parsed->end() && it->is_string())
                given = it->get<std::string>();
        }
        if (!same_token(given, token)) {
            reply_line(stream, failure("unauthorized"));
            break;
        }
        if (!ticket.authenticated()) {
            const Ticket::Admission admitted = ticket.authenticate(limits.connections);
            if (admitted == Ticket::Admission::Full)
                reply_line(stream, failure("too many control connections"));
            if (admitted != Ticket::Admission::Admitted) break;
        }

        auto [request, pending] =
            zendral_ui::ControlRequest::make(std::move(method), JsonBox(std::move(params)));
        const InFlight flight;
        if (!queue.send(std::move(request))) break;
        if (repaint) repaint();
        JsonBox reply = std::move(pending).wait(kReplyWait);
        json& out = reply.get();
        if (out.is_object()) out["id"] = id;
        std::string text = dump(out);
        if (text.size() > limits.line) {
            json refused = failure("the reply of " + std::to_string(text.size()) +
                                   " bytes is longer than the line limit of " +
                                   std::to_string(limits.line) + " bytes");
            refused["id"] = id;
            text = dump(refused);
        }
        text += '\n';
        if (!write_all(stream, text)) break;
    }
    ::close(reader_fd);
}

} // namespace

bool finish_replies(std::chrono::milliseconds limit) {
    std::unique_lock lock(flights().mutex);
    return flights().landed.wait_for(lock, limit, [] { return flights().open == 0; });
}

namespace {

// The name of each connection's thread (at most 15 bytes).
constexpr const char* kConnectionThread = "zendral-control";

} // namespace

void accept_loop(int listener, Queue queue, std::string token, Repaint repaint, Limits limits) {
    auto gate = std::make_shared<Gate>();
    auto budget = std::make_shared<LineBudget>(limits.line_budget);
    // Connection threads may outlive this loop.
    const auto secret = std::make_shared<const std::string>(std::move(token));
    for (;;) {
        const int stream = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (stream < 0) {
            // The listener itself is gone: nothing more will come.
            if (errno == EBADF || errno == EINVAL || errno == ENOTSOCK) break;
            // Out of descriptors and the like: try again without spinning.
            if (errno != EINTR && errno != ECONNABORTED) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            continue;
        }
        std::uint64_t number = 0;
        {
            std::lock_guard lock(gate->mutex);
            if (gate->authenticated >= limits.connections) {
                reply_line(stream, failure("too many control connections"));
                ::close(stream);
                continue;
            }
            number = gate->next++;
            gate->waiting.emplace_back(number, stream);
            // Past the limit of waiting connections the oldest goes: one that
            // has not authenticated by now is the least likely to be the
            // real client. Its thread sees the shut-down stream end; it
            // leaves the list under this lock before it closes the stream, so
            // the descriptor is still its own here.
            while (static_cast<int>(gate->waiting.size()) > std::max(limits.unauthenticated, 1)) {
                ::shutdown(gate->waiting.front().second, SHUT_RDWR);
                gate->waiting.pop_front();
            }
        }
        auto ticket = std::make_shared<Ticket>(gate, number);
        try {
            std::thread([stream, queue, secret, repaint, limits, ticket, budget]() mutable {
                // Named, so that a look at the process tells its connections
                // from its other threads.
                ::pthread_setname_np(::pthread_self(), kConnectionThread);
                Share share(std::move(budget));
                serve(stream, std::move(queue), *secret, repaint, limits, *ticket, share);
                // Its place and its bytes are free before the client sees
                // the connection end.
                share.release();
                ticket.reset();
                ::close(stream);
                // What the connection's requests and replies took (a long
                // line is megabytes) goes back to the system, not only to
                // the heap.
                ::malloc_trim(0);
            }).detach();
        } catch (const std::system_error&) {
            ticket.reset();
            ::close(stream);
        }
    }
    ::close(listener);
}

} // namespace zendral::control_server
