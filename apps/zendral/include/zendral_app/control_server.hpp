// The network side of the control channel: a TCP server on 127.0.0.1 that
// reads one JSON request per line, hands it to the interface thread and
// writes back one JSON reply per line.
//
// Only the user who runs the application may drive it: at start a secret
// token is made (or taken from ZENDRAL_CONTROL_TOKEN) and written to the file
// "control-token" (mode 0600) in the configuration directory. Every request
// carries it as "token"; a request without it, or with another one, gets
// {"error":"unauthorized","ok":false} and the connection is closed. A first
// line that looks like an HTTP request closes the connection at once.
//
// The memory of all connections is held to one budget: the bytes of the
// request lines they hold at once, each from its first byte until its reply
// is written. A line that would take the budget past its limit gets
// {"error":"control requests in progress hold more than N bytes; closing the
// connection","ok":false} and its connection is closed; the others carry on.
// A reply longer than the line limit is not sent: the request gets
// {"error":"the reply of N bytes is longer than the line limit of M
// bytes","id":…,"ok":false} instead, and the connection stays open.
//
// A connection counts against the limit of served connections only once it
// has sent a valid token. Before that its lines may hold at most
// `Limits::first_line` bytes and a request with the token must arrive within
// `Limits::first_line_wait`, else it is closed; such connections have a limit
// of their own, and a new one beyond it drops the oldest, so connections that
// never authenticate cannot keep the real client out.
//
//   auto token = control_server::prepare_token(config_dir);
//   if (token) app.control = control_server::start(port, *token, &shell::wake);
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "zendral_base/channel.hpp"
#include "zendral_base/result.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral::control_server {

inline constexpr int kMaxConnections = 16;
inline constexpr int kMaxUnauthenticated = 16;
inline constexpr std::size_t kMaxFirstLine = 65536; // bytes, before a valid token
inline constexpr std::chrono::seconds kFirstLineWait{5};
inline constexpr std::size_t kReadBuffer = 8192;
// The largest drawing a request carries in base64 (`open` with `data`): a
// larger one is opened from its file by `path`.
inline constexpr std::size_t kMaxDataDrawing = std::size_t{64} << 20;
// Room in the longest line beside that drawing: the method, the token, the
// name and the id.
inline constexpr std::size_t kLineEnvelope = 65536;
// The longest request line, and the longest reply line (bytes, without the
// final "\n"): the largest legitimate request, a drawing of kMaxDataDrawing
// bytes in base64 with its envelope.
inline constexpr std::size_t kMaxLine = 4 * ((kMaxDataDrawing + 2) / 3) + kLineEnvelope;
// The bytes of request lines that all connections hold at once, counted
// together: a line from its first byte until its reply has been written.
// Two of the longest lines fit.
inline constexpr std::size_t kLineBudget = 2 * kMaxLine;
// Arrays and objects nested deeper than this in a request line are refused
// before anything copies the value (copying recurses once per level).
inline constexpr std::size_t kMaxNesting = 512;
inline constexpr std::chrono::seconds kReplyWait{60};
inline constexpr const char* kTokenFile = "control-token";
inline constexpr const char* kTokenVariable = "ZENDRAL_CONTROL_TOKEN";

using Queue = zendral_base::Sender<zendral_ui::ControlRequest>;
// Asks the interface for a frame; safe from any thread.
using Repaint = std::function<void()>;

// What the server allows its connections; tests shorten the wait.
struct Limits {
    int connections = kMaxConnections;         // authenticated ones served at once
    int unauthenticated = kMaxUnauthenticated; // not yet authenticated; the oldest goes
    std::size_t first_line = kMaxFirstLine;    // longest line before a valid token
    std::size_t line = kMaxLine;               // longest request or reply line after it
    std::size_t line_budget = kLineBudget;     // line bytes of all connections at once
    // Time from the accept until a request with a valid token has arrived.
    std::chrono::milliseconds first_line_wait = kFirstLineWait;
};

// The token of this run: ZENDRAL_CONTROL_TOKEN when set and not empty, else
// 128 random bits from the system as 32 hexadecimal digits. It is written to
// `config/control-token` (0600, through a temporary name) and never logged.
zendral_base::Result<std::string, std::string> prepare_token(const std::filesystem::path& config);

// Whether two tokens are equal, in a time that does not depend on where they
// differ.
bool same_token(std::string_view given, std::string_view expected);

// Whether the first line of a connection is an HTTP request line.
bool looks_like_http(std::string_view line);

// A listening socket on 127.0.0.1 and the port (0: any free port); the
// operating system's error text on failure.
zendral_base::Result<int, std::string> listen_loopback(std::uint16_t port);

// Binds 127.0.0.1:port, starts the accept thread and returns at once with the
// receiving end of the request queue. When the bind fails the error is logged
// and the queue never yields a request.
zendral_base::Receiver<zendral_ui::ControlRequest> start(std::uint16_t port, std::string token,
                                                         Repaint repaint);

// Accepts connections on `listener` until it is shut down. At most
// `limits.connections` authenticated connections are served at once: while
// that many are open a new connection is refused at once, and one that
// authenticates when the others took the last slot meanwhile is refused then.
// At most `limits.unauthenticated` connections wait for their first valid
// request; a new one beyond that closes the oldest of them.
void accept_loop(int listener, Queue queue, std::string token, Repaint repaint, Limits limits = {});

// Waits up to `limit` until every request handed to the interface thread has
// had its reply line written: true when none is left. A program that quits
// calls it after dropping its end of the queue (which answers the requests it
// never ran), so that the reply to the request that made it quit is not lost
// with the process.
bool finish_replies(std::chrono::milliseconds limit);

} // namespace zendral::control_server
