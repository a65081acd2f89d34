// The window shell: one SDL2 window with an OpenGL 3.3 core context and Dear
// ImGui on it, driving an application frame by frame.
//
// Every frame, on the main thread and in this order, the shell calls the
// application's `raw_input_hook` with the frame's raw input (the application
// may append synthetic events), feeds the part of the events the frame takes
// to the toolkit (see `split_frame`), then calls `logic` and `ui` with the
// frame. What the application asks of the window (repaint, keep the window
// open, screenshots, clipboard text) goes back through the `Frame`.
//
//   ShellOptions opts;                       // title, sizes, vertical sync
//   auto r = shell::run(opts, make_app);     // returns when the window closed
//   if (!r) fprintf(stderr, "Error: %s\n", r.error().c_str());
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_ui/platform/input.hpp"

namespace zendral_ui {

// What the application sees of the window in one frame, and what it asks of it.
struct Frame {
    RawInput input;               // this frame's events, in order
    bool close_requested = false; // a CloseRequested event is among them
    // Whether the desktop asks for a light theme; none when it does not say.
    std::optional<bool> system_light;
    // Set by the logic when it changed a drawing or its view (a command
    // ran). Only such a frame, when slow, may leave its drawing to the next:
    // a frame slow because the machine is busy while it answered a question
    // is drawn, so that a picture still being built keeps showing its
    // progress.
    bool edited = false;

    // --- Requests back to the window ---
    bool cancel_close = false; // keep the window open despite the close request
    bool close = false;        // close the window after this frame
    // Run the next frame no later than this many seconds from now (0: at once).
    std::optional<double> repaint_after;
    // Take an image of the window after this frame is drawn; it arrives as a
    // `Screenshot` event with the id in a later frame.
    std::vector<std::uint64_t> screenshots;
    // Text to put on the system clipboard.
    std::optional<std::string> clipboard;

    // Set the window's inner size, in points, after this frame.
    std::optional<std::pair<float, float>> inner_size;
    // Raise the window and give it the input focus after this frame.
    bool focus = false;
    // How the pointer looks after this frame: the shape the toolkit asked
    // for, the system crosshair, or hidden (where the program draws its own).
    enum class PointerLook : std::uint8_t { Toolkit, Crosshair, Hidden };
    PointerLook pointer = PointerLook::Toolkit;

    void request_repaint(double after_seconds = 0.0) {
        if (!repaint_after || after_seconds < *repaint_after) repaint_after = after_seconds;
    }
};

// What the shell drives. `quit` is read after every frame: true closes the
// window as `Frame::close` does.
struct ShellApp {
    std::function<void(RawInput&)> raw_input_hook;
    std::function<void(Frame&)> logic;
    std::function<void(Frame&)> ui;
    std::function<bool()> quit;
    // Stores what outlives the run (preference texts); called every
    // `ShellOptions::save_interval` seconds and once when the window closes.
    std::function<void()> save;
    // While a modal window runs its own loop (`shell::modal`), each of its
    // frames calls these in place of `raw_input_hook` and `logic`, before the
    // modal's body draws: what must not wait for the modal to end (control
    // requests, their synthetic input and screenshots) goes on there. The
    // modal loop honours the frame's screenshots, size, focus, repaint and
    // close requests; a close ends the modal as a close request does.
    std::function<void(RawInput&)> modal_input_hook;
    std::function<void(Frame&)> modal_logic;
    // Called once, with the window's GL context current, the first time the
    // loop has nothing to do after its first frame was shown (it waits for
    // input or a timer): preparation that would otherwise delay a later
    // frame.
    std::function<void()> first_rest;
    // Called once, with the window's GL context current, when the first
    // frames have laid the window out: a frame was shown, no input waits and
    // no frame is left to settle the layout (or, under input that never
    // stops, a second after the start), and the icon and the first rest are
    // done when they fell in the same moment. An animation (the splash) may
    // still be asking for frames.
    std::function<void()> laid_out;
    // Called after each frame was shown: work whose result the frame does
    // not show waits until the frame is on the screen.
    std::function<void()> after_frame;
};

// RGBA pixels (straight alpha, rows from the top) of `width` × `height`.
struct WindowIcon {
    std::vector<std::uint8_t> rgba;
    int width = 0;
    int height = 0;
};

struct ShellOptions {
    std::string title = "Vantor CAD";
    int width = 1600; // initial inner size in points
    int height = 1000;
    int min_width = 900;
    int min_height = 560;
    bool vsync = true;
    // A frame whose own work took long leaves its drawing to the next frame,
    // and one that took a while draws less of a canvas picture spread over
    // frames, so that the window answers sooner. Window tests that check
    // frame by frame what each frame drew turn it off: whether a frame is
    // slow is a matter of the machine's load.
    bool slow_frames_draw_later = true;
    // For measuring: every frame waits until the GL has done its work for
    // it, so that the frame times reported (`gpu::frame_ms`) hold all of it
    // on a driver that returns from the swap before its rasteriser is done.
    bool finish_frames = false;
    // How long a frame's commands and requests take before the frame counts
    // as slow: half of the 80 ms a frame should hold the window at most.
    // Only a frame whose logic says it edited a drawing (`Frame::edited`)
    // counts.
    double slow_frame_ms = 40.0;
    // The window icon, made once the first frame has been shown and the
    // window first has nothing to do (a second after the start at the
    // latest), so that decoding it does not delay the window; its pixels are
    // dropped as soon as the window has them. None, or an icon of no
    // pixels: no icon.
    std::function<std::optional<WindowIcon>()> icon;
    // Opaque rectangles of one colour of at least this many pixels (the
    // backgrounds of windows and panels) are set by clearing their pixels
    // rather than shading them (`gpu::fills_as_clears`); 0 shades every one.
    std::size_t clear_fills_from = 4096;
    // Runs of at least this many one-pixel rectangles in a row (the grid's
    // lines) are drawn as GL lines rather than as the toolkit's triangles
    // (`gpu::pixel_rects_as_lines`); 0 draws every one as it is.
    std::size_t pixel_lines_from = 4;
    // Seconds between two calls of `ShellApp::save` while the window is open.
    double save_interval = 30.0;
    // How long a text field's caret blinks after the last input; then it
    // stays lit and a window whose field holds the keyboard rests.
    double caret_blink_seconds = 10.0;
};

// What the application creator gets once the window and the GL context exist.
struct CreationContext {
    bool has_gpu = true; // an OpenGL 3.3 core context is current
};

namespace shell {

// Opens the window, calls `create` once and drives what it returns until the
// window closes. Fails, before any window appears, with the framework's
// error text when SDL, the window or the OpenGL context cannot start (no
// display, for one).
zendral_base::Result<void, std::string>
run(const ShellOptions& options, const std::function<ShellApp(const CreationContext&)>& create);

// How a modal loop ended.
enum class ModalEnd {
    Done,     // the body reported that it is done
    Closed,   // the window was asked to close; the main loop gets the request
    NoWindow, // no window is open (outside `run`), so nothing was shown
};

// Shows a modal window the way a native modal dialog blocks its caller: it
// keeps pumping the window's events and draws only `body` every frame, until
// `body` returns true. It may be called from inside a frame of `run` (a
// menu click, say): the body draws with a toolkit context of its own that
// shares the main one's fonts, and the main context is current again on
// return. The running application's `modal_input_hook` and `modal_logic`
// are called every frame; `raw_input_hook` may append further synthetic events
// to each frame's input.
ModalEnd modal(const std::function<bool()>& body,
               const std::function<void(RawInput&)>& raw_input_hook = {});

// Wakes the shell from another thread so a frame runs soon (a control request
// or a finished opening arrived). Safe to call at any time, also before or
// after `run`.
void wake();

} // namespace shell

} // namespace zendral_ui
