// Hand-over of a request between a connection and the interface thread.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <thread>

#include "zendral_ui/control/control.hpp"

namespace zendral_ui {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using zendral_base::JsonBox;

// Reads the shared atomic as a plain number, for comparison with a RequestState value.
std::uint8_t state_of(const ControlRequest& r) {
    return r.state->load();
}

TEST(ControlRequest, ReplyArrivesFromAnotherThread) {
    auto [request, pending] = ControlRequest::make("ping", JsonBox(json::object()));
    EXPECT_EQ(request.method, "ping");
    std::thread t([req = std::move(request)]() mutable {
        std::uint8_t queued = 0;
        // Taking a request is an atomic step from 0 to 1, so it succeeds only while nobody has
        // taken or abandoned it.
        ASSERT_TRUE(req.state->compare_exchange_strong(queued, 1));
        req.reply.send(JsonBox(json{{"ok", true}}));
    });
    EXPECT_EQ(std::move(pending).wait(10s).get(), (json{{"ok", true}}));
    t.join();
}

// `request` stays alive through the wait, so the wait ends by its time limit and not by a closed
// channel.
TEST(ControlRequest, TimeoutBeforeTakingAbandonsTheRequest) {
    auto [request, pending] = ControlRequest::make("ping", JsonBox());
    EXPECT_EQ(std::move(pending).wait(20ms).get(),
              json::parse(R"({"error":"timeout","ok":false,"state":"not-run"})"));
    // The interface thread must not run it any more.
    std::uint8_t queued = 0;
    EXPECT_FALSE(request.state->compare_exchange_strong(queued, 1));
    EXPECT_EQ(state_of(request), static_cast<std::uint8_t>(RequestState::Abandoned));
}

TEST(ControlRequest, TimeoutAfterTakingMayHaveRun) {
    auto [request, pending] = ControlRequest::make("ping", JsonBox());
    // Once the request is taken, the waiter cannot tell whether it ran, so the timeout answer
    // changes from "not-run" to "may-have-run".
    request.state->store(static_cast<std::uint8_t>(RequestState::Taken));
    EXPECT_EQ(std::move(pending).wait(20ms).get(),
              json::parse(R"({"error":"timeout","ok":false,"state":"may-have-run"})"));
}

TEST(ControlRequest, DroppedReplyChannelEndsTheWaitAtOnce) {
    auto [request, pending] = ControlRequest::make("ping", JsonBox());
    { ControlRequest gone = std::move(request); }
    const auto start = std::chrono::steady_clock::now();
    // The wait allows 60 seconds and the check below only 30, so passing shows that losing the
    // sender ended it. Nobody took the request, hence "not-run".
    EXPECT_EQ(std::move(pending).wait(60s).get()["state"], "not-run");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

} // namespace
} // namespace zendral_ui
