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

#include "zendral_engine/session.hpp"
#include "zendral_ui/canvas.hpp"
#include "zendral_ui/cmdline.hpp"
#include "zendral_ui/shell.hpp"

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

    canvas::CanvasState canvas;

    // The command line over the canvas, and how many history lines stand
    // above it (the interface setting historyLines).
    cmdline::CmdLine cmdline;
    std::uint64_t history_lines = 3;

    static CadApp make(zendral_engine::Session session);

    // Shows a message in the status line.
    void set_status(std::string text);

    void raw_input_hook(RawInput& raw);
    void logic(Frame& frame);
    void ui(Frame& frame);
};

// The shell's view of the application object; `app` must outlive the shell run.
ShellApp shell_app(CadApp& app);

} // namespace zendral_ui
