// The interface's application object: it owns the engine session and what
// the interface keeps between frames, and the window shell drives it once per
// frame (raw input, logic, drawing).
//
// Every interface action reaches the engine through four methods: `run` (a
// command with JSON arguments), `start` (a command started as if typed),
// `run_cmdline` (a typed line) and `open_path` (a file). Names beginning
// "ui." are interface commands and never reach the engine.
//
//   CadApp app = CadApp::make(Session::empty());
//   app.session.new_drawing(false);
//   shell::run(options, [&](const CreationContext&) { return shell_app(app); });
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_base/channel.hpp"
#include "zendral_base/json_box.hpp"
#include "zendral_base/result.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_ui/canvas/canvas.hpp"
#include "zendral_ui/cmdline/cmdline.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/dialogs/about.hpp"
#include "zendral_ui/dialogs/file_browser.hpp"
#include "zendral_ui/app/dialog_states.hpp"
#include "zendral_ui/gpu/gpu.hpp"
#include "zendral_ui/gpu/gpu_faults.hpp"
#include "zendral_ui/platform/input.hpp"
#include "zendral_ui/app/opening.hpp"
#include "zendral_ui/shell.hpp"
#include "zendral_ui/platform/spacemouse.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/app/ui_state.hpp"

namespace zendral_ui {

namespace parametric {
struct Cache;
}

struct Status {
    std::string text;
    double time = 0.0; // wall clock, milliseconds since the Unix epoch
};

// The file dialogs the executable supplies; either may be absent. Each starts
// in the folder it is given, or, given an empty path, in a folder of its own
// choosing (the user's documents).
struct Services {
    // The chosen path, or none when the user cancelled.
    std::function<std::optional<std::string>(const std::filesystem::path& start)> open_dialog;
    // Asks for a path, the suggested file name preset, and tries each path
    // the user confirms with `save` while the dialog is open (`SaveTry`: the
    // file written, the dialog closes; refused, the dialog shows the error
    // text and stays open; still being written, the dialog waits for it).
    // The path saved, or none when the user cancelled.
    std::function<std::optional<std::string>(
        std::string_view suggested, const std::filesystem::path& start,
        const SaveAttempt& save)>
        save_dialog;
    // The About box's branded header (its texts, left to right or not, the
    // input time in seconds, reduce motion) and its licences view (left to
    // right or not), drawn by the brand-dialog library; the About box leaves
    // out what is absent.
    std::function<about::AboutAction(const about::AboutInfo&, bool, double, bool)> about_header = {};
    std::function<void(bool)> about_licences = {};
    // Whether this build can save drawings as DWG; where it cannot, saving
    // proposes DXF in place of DWG.
    bool dwg_writable = false;
    // The open dialog offering other file types than drawings, the first
    // one chosen (a linetype file, say). Absent: `open_dialog` asks.
    std::function<std::optional<std::string>(const std::filesystem::path& start,
                                             const std::vector<BrowserFilter>& types)>
        open_typed_dialog = {};
    // The New from Template dialog: drawing templates offered from the
    // templates folder, or from `start` while that is a folder (the folder of
    // the QNEWTEMPLATE template). The chosen path, or none when the user
    // cancelled. Absent: `open_dialog` asks.
    std::function<std::optional<std::string>(const std::filesystem::path& start)>
        template_dialog = {};
    // The save dialog offering only `types` (what a plot writes, say); a
    // typed name without one of their extensions takes the chosen type's.
    // Absent: `save_dialog` asks.
    std::function<std::optional<std::string>(
        std::string_view suggested, const std::filesystem::path& start,
        const std::vector<BrowserFilter>& types,
        const SaveAttempt& save)>
        save_typed_dialog = {};
};

// A control-channel screenshot waiting for its image.
struct PendingShot {
    std::uint64_t id = 0;
    std::optional<std::string> path;
    zendral_base::Sender<OutgoingReply> reply;
    double deadline = 0.0; // milliseconds since the Unix epoch
    double asked = 0.0;    // when the request came, the same
};

// A control request whose reply waits for the end of the work it started.
struct PendingCall {
    control::DeferredReply reply_when;
    zendral_base::Sender<OutgoingReply> reply;
};

// A screenshot still to be asked of the window.
struct QueuedShot {
    std::uint64_t id = 0;
    double time = 0.0; // when the request came, milliseconds since the epoch
    std::uint32_t frames = 0; // frames drawn since
};

// What one drawn frame showed, so that a screenshot can say which state of
// the program its image is of.
struct ShownFrame {
    std::uint64_t frame = 0; // `RawInput::frame`
    bool modal = false;      // a modal window's frame: it shows that window alone
    // The canvas's mapping, when the frame drew the current drawing on it.
    std::optional<canvas::ViewMap> canvas;
    // The current drawing and its revision as the frame drew them.
    std::optional<std::size_t> document;
    std::optional<std::uint64_t> revision;
    // The canvas showed a display list made for the drawing as it stood (no
    // background rebuild still to replace it).
    bool list_current = true;
    // The canvas showed its kept picture scaled to a zoom whose sharp frame
    // is still to come, or in place of a picture still being drawn.
    bool stretched = false;
    // Synthetic input, or input the shell held back, was still to reach the
    // program after this frame.
    bool input_waiting = false;

    // Nothing given to the program before the frame is still to show.
    bool settled() const { return list_current && !stretched && !input_waiting; }
};

// A close sequence under way: drawings closed one after another, those with
// unsaved changes after the close prompt's answer. Drawings are named by
// their document id, since positions shift as drawings close.
struct CloseState {
    std::optional<std::uint64_t> asking; // the drawing the prompt asks about
    std::deque<std::uint64_t> queue;     // still to close, the front being handled
    bool quit = false;                   // quit the application once the queue is done
    // The answer of the save of the drawing asked about while its file is
    // written off the interface thread: the drawing closes once it says the
    // file was written, and stays open when it failed.
    zendral_engine::DeferredAnswer saving;
};

// The close prompt's answers.
enum class CloseAnswer : std::uint8_t { Save = 0, DontSave = 1, Cancel = 2 };

// The question whether a save replaces the drawing's file, which someone
// else (another program, another instance of this one) has written since the
// drawing read or saved it: the drawing's id and the file.
struct ReplaceAsk {
    std::uint64_t document = 0;
    std::string path;
};

// What a command run through the interface answers.
using RunResult = zendral_base::Result<zendral_base::JsonBox, std::string>;

// Wall-clock milliseconds since the Unix epoch; 0 before 1970.
double now_ms();

struct CadApp {
    // --- In release order ---
    std::vector<std::string> system_languages; // most preferred first
    zendral_engine::Session session;
    UiState ui_state = UiState::defaults();
    Services services;
    std::optional<Status> status;
    opening::Opening opening;
    std::optional<zendral_base::Receiver<ControlRequest>> control;
    std::vector<PendingShot> pending_shots;
    std::vector<PendingCall> pending_calls;
    std::vector<QueuedShot> shot_queue;
    // The last few frames drawn, oldest first: a screenshot's image comes a
    // frame or two after the frame it shows.
    std::deque<ShownFrame> shown_frames;
    std::vector<InputEvent> injected_events; // synthetic input still to feed
    std::optional<CloseState> closing;
    std::optional<ReplaceAsk> replace_asked;

    // Autosave copies offered for recovery; the GPU fault record shared with
    // the GPU callbacks, and the notice it led to; the dialogs' own states.
    autosave::Recovery recovery;
    // The running autosaver, once enabled.
    std::optional<zendral_engine::autosave::Autosaver> autosaver;
    // Why autosave was failing when the user was last told; none while it
    // works.
    std::optional<std::string> autosave_failure;
    std::shared_ptr<gpu::GpuFaults> gpu_faults = std::make_shared<gpu::GpuFaults>();
    std::optional<GpuNotice> gpu_notice;
    std::optional<HatchDlgState> hatch_dialog;
    bedit::State block_editor;

    canvas::CanvasState canvas;
    // The parametric overlay's query answers and pending edit; made on first use.
    std::shared_ptr<parametric::Cache> parametric;
    // The 3D mouse: what its link reports, the user's settings.
    spacemouse::State spacemouse;

    // The command line over the canvas; how many history lines stand above
    // it is the interface setting `ui_state.historyLines`.
    cmdline::CmdLine cmdline;

    // A right-click on the canvas with Shift or Ctrl held asks for the
    // object-snap menu; the flag keeps its value until the next right-click.
    bool snap_menu = false;

    bool quit_requested = false;
    bool close_allowed = false; // a close request is no longer intercepted
    // Set while a control request runs a command: no file dialog opens then
    // (the request would wait on it); a command that would ask in one fails.
    bool control_call = false;
    // Set while a line typed at the command line runs: a save typed there
    // over a file someone else wrote since refuses, as a script's does,
    // where the menu's Save asks.
    bool typed_call = false;
    // A command name typed alone that the interface answered, often with a
    // dialog (the blank after a name ends it at once): a JSON object typed
    // as the next line is that command's arguments, run without the dialog,
    // which gives way to the one shown before.
    struct TypedWord {
        std::string name;
        std::optional<std::string> dialog_before;
        std::optional<std::string> dialog_opened;
        // The file dialog the word asked for at its blank was held back
        // (see `file_dialog_hold`): Enter or a blank typed next opens it.
        bool file_dialog_held = false;
    };
    std::optional<TypedWord> typed_word;
    // Set while the blank after a typed word runs the word's interface
    // command: a file dialog would take the keys typed next (a JSON object
    // of arguments among them), so `ask_open` and `ask_save` show none and
    // note here that one was asked for.
    struct FileDialogHold {
        bool asked = false;
    };
    std::optional<FileDialogHold> file_dialog_hold;

    std::optional<gpu::FrameCap> frame_cap;
    std::uint64_t next_shot_id = 0;
    std::optional<std::string> fonts_language;
    double draw_ms = 0.0;
    // The thread of `prepare_fonts`.
    std::jthread font_prep;
    // Frames in a row that left the palettes' bodies for later while the
    // canvas had yet to show the drawing coming on screen.
    std::uint32_t palette_waits = 0;
    bool applied_follow_system = false;
    std::uint8_t system_animations = 2; // 0 off, 1 on, 2 not read yet
    std::uint8_t applied_theme = 2;     // 1 light, 0 dark, 2 none yet
    std::uint8_t applied_animations = 2;
    // Where autosave copies go, once enabled; the Lisp support folder.
    std::optional<std::filesystem::path> autosave_dir;
    std::optional<std::filesystem::path> support_folder;

    // The canvas choices of the user profile (absent: the theme's colour),
    // and the right-click behaviour the context menus follow.
    std::optional<Color32> model_background_color;
    std::optional<Color32> paper_background_color;
    std::optional<Color32> selection_color;
    float snap_marker_size = 11.0f;
    bool time_sensitive_right_click = true;

    // Loads nothing and starts nothing.
    static CadApp make(zendral_engine::Session session, Services services = {});

    // Shows a message in the status line, stamped with the wall clock.
    void set_status(std::string text);
    // The folder the file dialogs start in: the current drawing's, when it
    // has a file; else the folder they were last used in (kept in the
    // workspace file), while it exists; else none (an empty path), and the
    // dialog chooses.
    std::filesystem::path dialog_folder() const;
    // The file dialogs of `services` started in `dialog_folder`; a chosen
    // path makes its folder the last one used. The open dialog must be there.
    std::optional<std::string> ask_open();
    // The open dialog offering `types` (`Services::open_typed_dialog`).
    std::optional<std::string> ask_open(const std::vector<BrowserFilter>& types);
    // The New from Template dialog (`Services::template_dialog`), started in
    // the folder of the QNEWTEMPLATE template when there is one. The folder
    // last used stays as it was: templates live apart from drawings.
    std::optional<std::string> ask_template();
    // The same for the save dialog (see `Services::save_dialog`).
    std::optional<std::string>
    ask_save(std::string_view suggested,
             const SaveAttempt& save);
    // The save dialog offering `types` (`Services::save_typed_dialog`).
    std::optional<std::string>
    ask_save(std::string_view suggested, const std::vector<BrowserFilter>& types,
             const SaveAttempt& save);
    // Puts the path first in the recent files (at most 9, no repeats).
    void remember_recent(const std::string& path);
    // The interface language in effect ("en", "de", "pt-BR" ...).
    std::string language() const;

    // --- Stored preferences ---
    // Applies a stored preference text member by member; what is missing or
    // unusable leaves its preference as it was. Reports nothing.
    void load_prefs(std::string_view text);
    // Theme, animations, language, save format and release, recent files
    // and the 3D-mouse settings as compact JSON with sorted keys.
    std::string prefs_json() const;
    // Applies a stored user profile: its system variables and the interface
    // settings it holds. A text that is not a JSON object (or longer than
    // 64 KiB) changes nothing; a bad member is skipped.
    void load_profile(std::string_view text);
    // The user profile as compact JSON with sorted keys.
    std::string profile_json() const;
    // The four canvas choices as the theme reads them.
    theme::Canvas canvas_settings() const;

    // --- Routing ---
    RunResult run(std::string_view name, const nlohmann::json& args);
    // Starts a command picked in a menu, toolbar or palette.
    void start(std::string_view name);
    // `at_blank`: a key of the command line ended the line, the blank after
    // a word (a file dialog the word opens waits for the next key) or Enter
    // on an empty line (a repeat opens no file dialog).
    zendral_base::Result<void, std::string> run_cmdline(std::string_view line,
                                                        bool at_blank = false);
    void load_lisp(const std::string& path, const std::string& source);
    void open_path(const std::string& path);
    void raw_input_hook(RawInput& raw);

    // --- Frame ---
    // Hands the toolkit the fonts of the interface language and of the
    // drawings' names when they changed since the last call; true when it
    // did. `logic` calls it every frame; called once the toolkit exists and
    // before the first frame, that frame is drawn with them at once. `typed`
    // is text the user typed this frame: a script the fonts lack (Arabic at
    // the command line of a Latin interface) is baked for the next frame.
    bool refresh_fonts(std::string_view typed = {});
    // Prepares, in a moment with nothing else to do, what the first frame of
    // the first drawing would otherwise wait for: the canvas's GL pipelines
    // (with the window's context current).
    void warm_up();
    // Starts finding the fonts text falls back to on a thread of its own
    // (the scan of the font folders, the first fallback file and the
    // substitute for missing fonts read), so that the first text of the
    // first drawing finds them read. At most once; the thread is joined
    // with the application.
    void prepare_fonts();
    void logic(Frame& frame);
    void ui(Frame& frame);
    void draw(Frame& frame);
    // Runs the control requests that have arrived; `modal` while a modal
    // window (a file dialog) runs its own loop, when only the methods that
    // leave the application's state alone are run (see `control::handle`).
    void answer_control(Frame& frame, bool modal);
    // Sends the replies of the pending calls whose work has ended.
    void answer_pending_calls();
    // The frames of a modal window: its synthetic input, then the control
    // requests and screenshots.
    void modal_input_hook(RawInput& raw);
    void modal_logic(Frame& frame);

    // --- Opening ---
    // Control requests that wait for a background opening of a path: the
    // first for a path gets the outcome of the first opening of it to end.
    std::vector<std::pair<std::string, std::shared_ptr<std::optional<RunResult>>>> open_answers;
    void finish_opening();
    void opened(RunResult outcome);

    // --- Screenshots for the control channel ---
    // Notes what the frame shows; the main frames at the end of their
    // drawing, a modal window's frames in their logic.
    void record_frame(const Frame& frame, bool modal);
    // The record of a frame still kept, if any.
    const ShownFrame* shown_frame(std::uint64_t number) const;
    // Whether the last frame drawn was settled (true before the first).
    bool last_frame_settled() const;
    // Takes what the last frame's GL paint found into that frame's record;
    // called first thing in each frame, before anything reads the record.
    void note_painted();
    // Answers the requests whose images arrived in this frame's events. An
    // image of a frame that was not settled is asked for again while the
    // request is younger than the settling grace.
    void collect_screenshots(Frame& frame, double now);
    // Asks the window for the queued images that are due: at least three
    // frames after their request, and once the last frame was settled (or
    // the settling grace ran out).
    void issue_screenshots(Frame& frame, double now, bool settled);

    // --- GPU faults ---
    // Turns a new fault of `gpu_faults` into the notice.
    void gpu_fault_tick(Frame& frame);

    // --- Autosave and recovery ---
    // At start-up: makes `folder` the autosave folder unless the stored
    // preferences set one, starts the autosaver and lists the copies that
    // dead sessions left behind for the recovery prompt.
    void enable_autosave(const std::filesystem::path& folder);
    // Opens the recovery copy at the index as an unsaved drawing, which
    // goes on being autosaved into the same file; the message of a failure.
    std::optional<std::string> recover_item(std::size_t index);
    // Deletes the recovery copy at the index; out of range does nothing.
    void discard_item(std::size_t index);
    // Once a frame: the autosaver's pass, the repaint when the next write
    // falls due, and, once each, that autosave is failing (and why) and that
    // it works again, on the command line and in the status line.
    void autosave_tick(Frame& frame);
    // Whether some open drawing has unsaved changes.
    bool has_unsaved() const;

    // --- Closing ---
    // Each request starts a close sequence unless one is already under way,
    // in which case it is ignored. Drawings without unsaved changes close at
    // once; for each of the others the close prompt asks Save, Don't Save or
    // Cancel, and Cancel (or a save that did not happen) ends the sequence
    // with the remaining drawings left open.
    //
    // One drawing (the current one when none is given); an index that names
    // no drawing is reported on the command line.
    void request_close(std::optional<std::size_t> index);
    void request_close_all();
    // Every drawing but the one at `keep`.
    void request_close_others(std::size_t keep);
    // Quits the application as closing its window does: every drawing, then
    // the application once the last one is closed.
    void request_quit();
    // Closes the drawing at `index` through the engine and drops the front
    // of the sequence's queue.
    void close_front(std::size_t index);
    // Works through the sequence until it needs an answer or ends.
    void advance_close();
    // The close prompt's answer about the drawing it asks about. While its
    // save is written only Cancel counts: it stops the save (when it has
    // not begun writing) and the sequence, and the drawing stays open.
    void answer_close(CloseAnswer answer);
    // Once a frame: a sequence whose save has its answer goes on (the
    // drawing closes) or ends (the save failed; the drawing stays open).
    void follow_close_save();
    // What the save of the drawing `id` for the close prompt came to: the
    // drawing closes and the sequence goes on, or the sequence ends.
    void end_close_save(std::uint64_t id, const RunResult& outcome);

    // --- Replacing a file someone else saved ---
    // The answer to `replace_asked`: Replace saves the drawing over the file
    // (its save then no longer asks), Cancel leaves the file as it is and
    // the drawing unsaved.
    void answer_replace(bool replace);
};

// Installs the canvas's GPU pipelines in the current GL context; without
// them (a context below OpenGL 3.3, a shader that fails) the canvas paints
// with the toolkit's shapes. Called by `shell_app`.
void install_canvas_gpu(CadApp& app);

// The shell's view of the application object; `app` must outlive the shell
// run. Needs the window's GL context to be current.
ShellApp shell_app(CadApp& app);

// The batch of queued synthetic input one frame takes (removed from `queue`).
std::vector<InputEvent> take_injected_batch(std::vector<InputEvent>& queue);

using zendral_engine::message_lines;

// Whether a path names a Lisp file (extension "lsp" in any letter case).
bool is_lisp_path(std::string_view path);

} // namespace zendral_ui
