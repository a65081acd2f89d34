// The interface side of the control channel: the requests that the control
// server's connection threads hand to the interface thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "zendral_base/channel.hpp"
#include "zendral_base/json_box.hpp"

namespace zendral_ui {

struct CadApp;
struct Frame;
struct Screenshot;

// Who owns a request: the interface thread moves it from waiting to taken,
// the server from waiting to abandoned once its own wait ran out.
enum class RequestState : std::uint8_t { Waiting = 0, Taken = 1, Abandoned = 2 };

struct ControlRequest {
    zendral_base::JsonBox body;
    zendral_base::Sender<zendral_base::JsonBox> reply;
    std::shared_ptr<std::atomic<std::uint8_t>> state =
        std::make_shared<std::atomic<std::uint8_t>>(0);
};

namespace control {

// A screenshot to answer later, with the file it should be written to.
struct DeferredShot {
    std::optional<std::string> path;
};
using Handled = std::variant<zendral_base::JsonBox, DeferredShot>;

// Runs one request on the interface thread.
Handled handle(CadApp& app, Frame& frame, const ControlRequest& request);
// The reply for a screenshot that arrived.
zendral_base::JsonBox save_screenshot(const Screenshot& shot,
                                      const std::optional<std::string>& path);

} // namespace control

} // namespace zendral_ui
