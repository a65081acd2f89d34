// The interface's application object: it owns the engine session and what
// the interface keeps between frames, and the window shell drives it once per
// frame (raw input, logic, drawing).
//
//   CadApp app = CadApp::make(Session::empty());
//   app.session.new_drawing(false);
//   shell::run(options, [&](const CreationContext&) { return shell_app(app); });
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_base/json_box.hpp"
#include "zendral_base/result.hpp"
#include "zendral_engine/session.hpp"
#include "zendral_ui/input.hpp"
#include "zendral_ui/shell.hpp"
#include "zendral_ui/ui_state.hpp"

namespace zendral_ui {

struct Status {
    std::string text;
    double time = 0.0; // seconds since the shell started
};

struct CadApp {
    zendral_engine::Session session;
    std::optional<Status> status;
    bool quit_requested = false;
    bool close_allowed = false;

    UiState ui_state = UiState::defaults();
    std::vector<InputEvent> injected_events; // synthetic input still to feed

    static CadApp make(zendral_engine::Session session);

    // Shows a message in the status line.
    void set_status(std::string text);

    // A command with JSON arguments; its message lines or its error are
    // echoed on the command line.
    zendral_base::Result<zendral_base::JsonBox, std::string> run(std::string_view name,
                                                                 const nlohmann::json& args);
    // A command started as if typed; errors are echoed.
    void start(std::string_view name);
    // A line typed at the command line; the error text is also echoed.
    zendral_base::Result<void, std::string> run_cmdline(std::string_view line);

    void raw_input_hook(RawInput& raw);
    void logic(Frame& frame);
    void ui(Frame& frame);
};

// The shell's view of the application object; `app` must outlive the shell run.
ShellApp shell_app(CadApp& app);

} // namespace zendral_ui
