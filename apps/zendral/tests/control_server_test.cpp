// The control server on a free loopback port, driven by plain socket clients;
// a small loop stands in for the interface thread and answers every request
// with its method and parameters.
#include "zendral_app/control_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "test_support.hpp"

namespace zendral::control_server {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kToken = "s3cret-token";

// A connected client with a ten-second read limit.
class Client {
  public:
    explicit Client(std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        timeval tv{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~Client() { ::close(fd_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return connected_; }
    void send(std::string_view text) const {
        ASSERT_EQ(::send(fd_, text.data(), text.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(text.size()));
    }
    void end_sending() const { ::shutdown(fd_, SHUT_WR); }
    // One reply line without its "\n"; none when the server closed.
    std::optional<std::string> line() {
        for (;;) {
            if (const auto nl = buf_.find('\n'); nl != std::string::npos) {
                std::string out = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                return out;
            }
            char chunk[4096];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) return std::nullopt;
            buf_.append(chunk, static_cast<std::size_t>(n));
        }
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
    std::string buf_;
};

std::string request(const json& body) {
    json r = body;
    r["token"] = kToken;
    return r.dump() + "\n";
}

class ControlServer : public ::testing::Test {
  protected:
    void SetUp() override {
        auto fd = listen_loopback(0);
        ASSERT_TRUE(fd) << fd.error();
        listener_ = *fd;
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        auto [tx, rx] = zendral_base::channel<zendral_ui::ControlRequest>();
        accept_ = std::thread(
            accept_loop, listener_, std::move(tx), std::string(kToken), [this] { ++repaints_; },
            limits());
        interface_ = std::thread([this, rx = std::move(rx)]() mutable {
            while (!stop_) {
                auto got = rx.recv_for(20ms);
                if (got.state != zendral_base::RecvState::Value) continue;
                zendral_ui::ControlRequest& req = *got.value;
                std::uint8_t queued = 0;
                if (!req.state->compare_exchange_strong(queued, 1)) continue;
                if (req.method == "hold") {
                    // Answered only when the test lets go.
                    std::lock_guard lock(held_mutex_);
                    held_.push_back(std::move(req));
                    held_changed_.notify_all();
                    continue;
                }
                if (req.method == "big") {
                    // A reply of the size asked for.
                    const std::size_t n = req.params.get().value("bytes", 0);
                    req.reply.send(
                        zendral_base::JsonBox(json{{"ok", true}, {"result", std::string(n, 'b')}}));
                    continue;
                }
                req.reply.send(zendral_base::JsonBox(
                    json{{"ok", true},
                         {"result", {{"method", req.method}, {"params", req.params.get()}}}}));
            }
        });
    }
    virtual Limits limits() const { return {}; }

    // Waits until `n` "hold" requests wait for their reply.
    bool wait_held(std::size_t n) {
        std::unique_lock lock(held_mutex_);
        return held_changed_.wait_for(lock, 10s, [&] { return held_.size() >= n; });
    }
    // Answers every held request.
    void release_held() {
        std::lock_guard lock(held_mutex_);
        for (zendral_ui::ControlRequest& req : held_)
            req.reply.send(zendral_base::JsonBox(json{{"ok", true}, {"result", "released"}}));
        held_.clear();
    }

    void TearDown() override {
        ::shutdown(listener_, SHUT_RDWR);
        accept_.join();
        stop_ = true;
        interface_.join();
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<int> repaints_{0};
    std::atomic<bool> stop_{false};
    std::thread accept_;
    std::thread interface_;
    std::mutex held_mutex_;
    std::condition_variable held_changed_;
    std::vector<zendral_ui::ControlRequest> held_;
};

TEST_F(ControlServer, RepliesCarryTheRequestIdWithSortedKeys) {
    Client c(port_);
    ASSERT_TRUE(c.connected());
    struct Case {
        std::string line;
        std::string reply;
    };
    const std::string tok = std::string(",\"token\":\"") + kToken + "\"";
    const Case cases[] = {
        {"{\"id\":7,\"method\":\"ping\"" + tok + "}\n",
         R"({"id":7,"ok":true,"result":{"method":"ping","params":{}}})"},
        {"{\"method\":\"ping\"" + tok + "}\r\n",
         R"({"id":null,"ok":true,"result":{"method":"ping","params":{}}})"},
        {"{\"id\":\"a\",\"method\":5,\"params\":[1.5]" + tok + "}\n",
         R"({"id":"a","ok":true,"result":{"method":"","params":[1.5]}})"},
        {"{\"id\":{\"z\":1,\"b\":[2]},\"method\":\"x\",\"params\":null" + tok + "}\n",
         R"({"id":{"b":[2],"z":1},"ok":true,"result":{"method":"x","params":null}})"},
    };
    for (const Case& k : cases) {
        c.send(k.line);
        EXPECT_EQ(c.line(), k.reply) << k.line;
    }
    EXPECT_GE(repaints_.load(), 4);
}

TEST_F(ControlServer, BlankAndBadLinesKeepTheConnection) {
    Client c(port_);
    // Authenticated first: before that no line may be as long as the deep
    // one below.
    c.send(request({{"id", 0}, {"method", "ping"}}));
    ASSERT_TRUE(c.line());
    c.send("   \n");
    c.send("{bad\n");
    const auto bad = c.line();
    ASSERT_TRUE(bad);
    const json reply = json::parse(*bad);
    EXPECT_EQ(reply["ok"], false);
    EXPECT_FALSE(reply.contains("id"));
    EXPECT_EQ(reply["error"].get<std::string>().rfind("bad JSON: ", 0), 0u) << *bad;
    // Nesting no request needs is refused before anything copies the value.
    c.send(std::string(100000, '[') + std::string(100000, ']') + "\n");
    const auto deep = c.line();
    ASSERT_TRUE(deep);
    EXPECT_EQ(json::parse(*deep)["error"],
              "bad JSON: recursion limit exceeded (more than 512 nested arrays and objects)");
    // Two requests in one write, the last one without "\n" before the end.
    c.send(request({{"id", 1}, {"method", "a"}}) + request({{"id", 2}, {"method", "b"}}) +
           json{{"id", 3}, {"method", "c"}, {"token", kToken}}.dump());
    c.end_sending();
    for (int id = 1; id <= 3; ++id) {
        const auto r = c.line();
        ASSERT_TRUE(r);
        EXPECT_EQ(json::parse(*r)["id"], id);
    }
    EXPECT_FALSE(c.line());
}

// A program that quits right after answering must not take the reply with
// it: finish_replies waits while any request is queued or running, or its
// reply not yet written, and lets the program go once each is written.
TEST_F(ControlServer, FinishRepliesWaitsForEveryReplyLine) {
    Client answered(port_);
    Client dropped(port_);
    ASSERT_TRUE(answered.connected() && dropped.connected());
    answered.send(request({{"id", 1}, {"method", "hold"}, {"params", {{"answer", true}}}}));
    dropped.send(request({{"id", 2}, {"method", "hold"}, {"params", {{"answer", false}}}}));
    ASSERT_TRUE(wait_held(2)) << "waited for both requests to reach the interface thread";
    EXPECT_FALSE(finish_replies(0ms)) << "two requests wait for their replies";
    {
        // One is answered; the other is dropped unanswered, which ends its
        // connection's wait at once.
        std::lock_guard lock(held_mutex_);
        for (zendral_ui::ControlRequest& req : held_) {
            if (req.params.get().value("answer", false))
                req.reply.send(zendral_base::JsonBox(json{{"ok", true}, {"result", "last"}}));
        }
        held_.clear();
    }
    ASSERT_TRUE(finish_replies(60s)) << "waited for every reply line to be written";
    EXPECT_EQ(answered.line(), std::optional<std::string>(R"({"id":1,"ok":true,"result":"last"})"));
    EXPECT_EQ(dropped.line(), std::optional<std::string>(
                                  R"({"error":"timeout","id":2,"ok":false,"state":"may-have-run"})"));
}

TEST_F(ControlServer, RefusedRequestsCloseTheConnection) {
    struct Case {
        const char* name;
        std::string line;
        std::optional<std::string> reply;
    };
    const Case cases[] = {
        {"no token",
         R"({"method":"ping"})"
         "\n",
         R"({"error":"unauthorized","ok":false})"},
        {"wrong token",
         R"({"method":"ping","token":"s3cret-tokem"})"
         "\n",
         R"({"error":"unauthorized","ok":false})"},
        {"token not text",
         R"({"method":"ping","token":1})"
         "\n",
         R"({"error":"unauthorized","ok":false})"},
        {"not an object", "[1,2]\n", R"({"error":"unauthorized","ok":false})"},
        {"HTTP request line", "GET / HTTP/1.1\r\n", std::nullopt},
        {"HTTP request line with a token", "POST /" + request({{"method", "ping"}}), std::nullopt},
        {"not UTF-8", "{\"method\":\"\xff\"}\n", std::nullopt},
    };
    for (const Case& k : cases) {
        Client c(port_);
        c.send(k.line);
        if (k.reply) {
            EXPECT_EQ(c.line(), *k.reply) << k.name;
        }
        EXPECT_FALSE(c.line()) << k.name << ": the connection stays open";
    }
}

TEST_F(ControlServer, SeventeenthConnectionIsRefused) {
    std::vector<std::unique_ptr<Client>> open;
    for (int i = 0; i < kMaxConnections; ++i) {
        open.push_back(std::make_unique<Client>(port_));
        // Each one served, so all sixteen hold their slot.
        open.back()->send(request({{"id", i}, {"method", "ping"}}));
        ASSERT_TRUE(open.back()->line());
    }
    Client extra(port_);
    EXPECT_EQ(extra.line(), R"({"error":"too many control connections","ok":false})");
    EXPECT_FALSE(extra.line());

    open.pop_back(); // frees a slot once its thread has seen the close
    std::optional<std::string> served;
    for (int attempt = 0; attempt < 100 && !served; ++attempt) {
        Client again(port_);
        again.send(request({{"id", "again"}, {"method", "ping"}}));
        auto r = again.line();
        if (r && json::parse(*r).contains("result"))
            served = r;
        else
            std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(served);
    EXPECT_EQ(json::parse(*served)["id"], "again");
}

TEST_F(ControlServer, SilentConnectionsDoNotKeepTheClientOut) {
    // More silent connections than served slots and than waiting places: the
    // newest ones push the oldest out, and the real client is served.
    std::vector<std::unique_ptr<Client>> silent;
    for (int i = 0; i < kMaxConnections + 4; ++i) {
        silent.push_back(std::make_unique<Client>(port_));
        ASSERT_TRUE(silent.back()->connected());
    }
    Client real(port_);
    real.send(request({{"id", "real"}, {"method", "ping"}}));
    const auto reply = real.line();
    ASSERT_TRUE(reply);
    EXPECT_EQ(json::parse(*reply)["id"], "real") << *reply;
    EXPECT_TRUE(json::parse(*reply).contains("result")) << *reply;
    // The oldest silent one was closed without a word.
    EXPECT_FALSE(silent.front()->line());
}

TEST_F(ControlServer, FirstLineIsLimitedUntilTheTokenArrives) {
    const std::string too_long = "request line longer than " + std::to_string(kMaxFirstLine) +
                                 " bytes; closing the connection";
    {
        Client c(port_);
        c.send(std::string(kMaxFirstLine + 1, 'x'));
        EXPECT_EQ(c.line(), R"({"error":")" + too_long + R"(","ok":false})");
        EXPECT_FALSE(c.line());
    }
    {
        // A valid request does not lift the limit for its own line.
        Client c(port_);
        std::string line = request({{"method", "ping"}, {"pad", ""}});
        line.insert(line.find(R"("pad":")") + 7, kMaxFirstLine + 1 - (line.size() - 1), 'p');
        ASSERT_EQ(line.size(), kMaxFirstLine + 2);
        c.send(line);
        EXPECT_EQ(c.line(), R"({"error":")" + too_long + R"(","ok":false})");
        EXPECT_FALSE(c.line());
    }
    {
        // Exactly the limit is served, and after the token longer lines are.
        Client c(port_);
        std::string line = request({{"id", 1}, {"method", "ping"}, {"pad", ""}});
        line.insert(line.find(R"("pad":")") + 7, kMaxFirstLine - (line.size() - 1), 'p');
        ASSERT_EQ(line.size(), kMaxFirstLine + 1);
        c.send(line);
        const auto first = c.line();
        ASSERT_TRUE(first);
        EXPECT_EQ(json::parse(*first)["id"], 1);
        c.send(
            request({{"id", 2}, {"method", "ping"}, {"pad", std::string(kMaxFirstLine * 2, 'p')}}));
        const auto second = c.line();
        ASSERT_TRUE(second);
        EXPECT_EQ(json::parse(*second)["id"], 2);
    }
}

// Small limits, so that the tests need no long lines: a line may hold 32 KiB,
// and all connections together 80000 bytes, two such lines and a little.
class ControlServerSmallLines : public ControlServer {
  protected:
    static constexpr std::size_t kLine = 32768;
    static constexpr std::size_t kBudget = 80000;
    Limits limits() const override {
        Limits l;
        l.first_line = 4096;
        l.line = kLine;
        l.line_budget = kBudget;
        return l;
    }
    // A request line of exactly `bytes` bytes, its "\n" included.
    static std::string padded(const json& body, std::size_t bytes) {
        json r = body;
        r["pad"] = "";
        std::string line = request(r);
        line.insert(line.find(R"("pad":")") + 7, bytes - line.size(), 'p');
        return line;
    }
};

TEST_F(ControlServerSmallLines, RequestsAndRepliesKeepToTheLineLimit) {
    const auto id_of = [](const std::optional<std::string>& r) {
        return r ? json::parse(*r).value("id", json()) : json("none");
    };
    Client c(port_);
    c.send(request({{"id", 0}, {"method", "ping"}}));
    ASSERT_TRUE(c.line());
    // The limit itself is served.
    c.send(padded({{"id", 1}, {"method", "ping"}}, kLine + 1));
    EXPECT_EQ(id_of(c.line()), 1);

    // A reply past the limit is refused with a clear error, and the
    // connection goes on.
    c.send(request({{"id", 2}, {"method", "big"}, {"params", {{"bytes", kLine}}}}));
    const json refused = json::parse(c.line().value_or("null"));
    EXPECT_EQ(refused, json({{"error", "the reply of " + std::to_string(kLine + 30) +
                                           " bytes is longer than the line limit of " +
                                           std::to_string(kLine) + " bytes"},
                             {"id", 2},
                             {"ok", false}}));
    c.send(request({{"id", 3}, {"method", "big"}, {"params", {{"bytes", kLine - 30}}}}));
    const auto fits = c.line();
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->size(), kLine);

    // One byte more than the limit closes the connection. (Sent without its
    // "\n", so that the server has read everything when it closes.)
    std::string over = padded({{"id", 4}, {"method", "ping"}}, kLine + 2);
    over.pop_back();
    c.send(over);
    EXPECT_EQ(c.line(), R"({"error":"request line longer than 32768 bytes; closing the connection","ok":false})");
    EXPECT_FALSE(c.line());
}

TEST_F(ControlServerSmallLines, AllConnectionsShareOneBudget) {
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<Client>(port_));
        clients.back()->send(request({{"id", i}, {"method", "ping"}}));
        ASSERT_TRUE(clients.back()->line());
    }
    Client& a = *clients[0];
    Client& b = *clients[1];
    Client& c = *clients[2];
    // Two long requests in progress hold their lines until answered.
    const std::string first = padded({{"id", "a"}, {"method", "hold"}}, 30000);
    const std::string second = padded({{"id", "b"}, {"method", "hold"}}, 30000);
    a.send(first);
    ASSERT_TRUE(wait_held(1));
    b.send(second);
    ASSERT_TRUE(wait_held(2));

    // A third line that does not fit beside them: its connection is told
    // and closed. (It sends one byte past the room, so that the server has
    // read everything when it closes.)
    c.send(std::string(kBudget - first.size() - second.size() + 1, 'x'));
    EXPECT_EQ(c.line(),
              R"({"error":"control requests in progress hold more than 80000 bytes; closing the connection","ok":false})");
    EXPECT_FALSE(c.line());

    // The others carry on, and once answered their room is free again.
    release_held();
    EXPECT_EQ(json::parse(a.line().value_or("null"))["id"], "a");
    EXPECT_EQ(json::parse(b.line().value_or("null"))["id"], "b");
    a.send(padded({{"id", "again"}, {"method", "ping"}}, 30000));
    EXPECT_EQ(json::parse(a.line().value_or("null"))["id"], "again");
    // A line's bytes go back to the budget after its reply is written, when
    // the connection turns to its next line: the reply to a short ping after
    // it shows that the long line's room is free, however slowly the
    // server's thread got there.
    a.send(request({{"id", "short"}, {"method", "ping"}}));
    EXPECT_EQ(json::parse(a.line().value_or("null"))["id"], "short");
    Client d(port_);
    d.send(request({{"id", "d"}, {"method", "ping"}}));
    ASSERT_TRUE(d.line());
    d.send(padded({{"id", "d2"}, {"method", "ping"}}, 30000));
    b.send(padded({{"id", "b2"}, {"method", "ping"}}, 30000));
    EXPECT_EQ(json::parse(d.line().value_or("null"))["id"], "d2");
    EXPECT_EQ(json::parse(b.line().value_or("null"))["id"], "b2");
}

class ControlServerShortWait : public ControlServer {
  protected:
    Limits limits() const override {
        Limits l;
        l.first_line_wait = 300ms;
        return l;
    }
};

TEST_F(ControlServerShortWait, ConnectionsWithoutAValidRequestInTimeAreClosed) {
    const std::string late =
        R"({"error":"no request with a valid token within 300 ms; closing the connection","ok":false})";
    {
        Client silent(port_);
        EXPECT_EQ(silent.line(), late);
        EXPECT_FALSE(silent.line());
    }
    {
        // Blank lines and half a request do not keep it open.
        Client slow(port_);
        slow.send("\n");
        slow.send("{\"method\":");
        EXPECT_EQ(slow.line(), late);
        EXPECT_FALSE(slow.line());
    }
    {
        // An authenticated connection has no deadline.
        Client c(port_);
        c.send(request({{"id", 1}, {"method", "ping"}}));
        ASSERT_TRUE(c.line());
        std::this_thread::sleep_for(600ms);
        c.send(request({{"id", 2}, {"method", "ping"}}));
        const auto again = c.line();
        ASSERT_TRUE(again);
        EXPECT_EQ(json::parse(*again)["id"], 2);
    }
}

TEST(ControlServerStart, PortInUseLogsAndGivesAQueueThatNeverYields) {
    auto& log = zendral_test::captured();
    auto fd = listen_loopback(0);
    ASSERT_TRUE(fd);
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    ::getsockname(*fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::uint16_t port = ntohs(addr.sin_port);
    auto rx = start(port, kToken, {});
    EXPECT_EQ(rx.try_recv().state, zendral_base::RecvState::Disconnected);
    const auto records = log.take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].rfind("ERROR zendral::control_server: control server failed to bind "
                               "127.0.0.1:" +
                                   std::to_string(port) + ": ",
                               0),
              0u)
        << records[0];
    ::close(*fd);
}

TEST(ControlToken, ComparisonAndRequestLineShapes) {
    EXPECT_TRUE(same_token("abc", "abc"));
    for (const char* other : {"abd", "ab", "abcd", "", "ABC"})
        EXPECT_FALSE(same_token(other, "abc"));
    EXPECT_FALSE(same_token("", ""));
    for (const char* line : {"GET / HTTP/1.1", "OPTIONS * HTTP/1.1", "FOO /x HTTP/1.0", "PUT /a"})
        EXPECT_TRUE(looks_like_http(line)) << line;
    for (const char* line : {R"({"method":"ping"})", "get / http/1.1", "GETTER"})
        EXPECT_FALSE(looks_like_http(line)) << line;
}

TEST(ControlToken, FileIsPrivateAndHoldsTheToken) {
    zendral_test::TempDir dir;
    {
        zendral_test::EnvVar unset(kTokenVariable, nullptr);
        auto a = prepare_token(dir.path() / "cfg");
        ASSERT_TRUE(a) << a.error();
        EXPECT_EQ(a->size(), 32u);
        EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos);
        const auto file = dir.path() / "cfg" / kTokenFile;
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        std::ifstream in(file);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, *a);
        auto b = prepare_token(dir.path() / "cfg");
        ASSERT_TRUE(b);
        EXPECT_NE(*a, *b);
    }
    zendral_test::EnvVar set(kTokenVariable, "from-the-environment");
    auto c = prepare_token(dir.path());
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, "from-the-environment");
    const auto records = zendral_test::captured().take();
    for (const std::string& r : records) EXPECT_EQ(r.find(*c), std::string::npos);
}

} // namespace
} // namespace zendral::control_server
