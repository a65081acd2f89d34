// The engine's top-level object: every open drawing, the drafting settings,
// the command in progress and the one it interrupted, the command-line
// history, the point modifiers typed at a point prompt, the selection mode in
// progress and the engine clipboard. One session per application, used from
// the interface thread only.
//
// Everything the user does passes through it: a line typed at the command
// line (`cmdline`), a script (`script`), a click or a typed value for the
// running command (`input`, `typed`), a command run with JSON arguments
// (`execute`), Escape (`cancel`).
//
//   Session s = Session::empty();
//   s.new_drawing(true);
//   s.cmdline("line 0,0 10,0 ");   // draws one line, the final blank is Enter
//   s.prompt_text();               // "Command:"
//   s.undo();                      // "Line"
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_geom/vec.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/space.hpp"
#include "zendral_engine/cmd/annotate/annotate_leader_options.hpp"
#include "zendral_engine/cmd/hatch/hatch_picks.hpp"
#include "zendral_engine/cmd/properties/matchprop_settings.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/comparison.hpp"
#include "zendral_engine/snap/cursor_snap.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/finite.hpp"
#include "zendral_engine/session/guard.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_engine/select/select_mode.hpp"
#include "zendral_engine/session/services.hpp"
#include "zendral_engine/session/writes.hpp"
#include "zendral_engine/sysvars/settings.hpp"
#include "zendral_engine/snap/snap_hit.hpp"
#include "zendral_engine/snap/snap_tracking.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_model::dynblock {
enum class GripPart;
}

namespace zendral_engine {

namespace cmd::file {
struct ReadFile;
}

namespace lisp {
struct Env;
struct LispError;
struct LispState;
struct Machine;
struct RunEnd;
struct Value;
} // namespace lisp
// Releases the Lisp state, whose type the session's users need not see.
struct LispStateDelete {
    void operator()(lisp::LispState* state) const;
};

// One command in progress.
struct Running {
    std::string name;                           // as in the command table
    std::unique_ptr<Interactive> machine;       // always a Guarded
    DrawingPtr before;                          // the current drawing when the command started
    std::vector<zendral_model::Handle> selection; // its selection then
    // The document it started on: a failed command is undone there, even
    // when it made another drawing current meanwhile.
    std::uint64_t doc = 0;
};

class Session;

// A script being fed to the command line, a line at a time (Session::script).
struct ScriptFeed {
    std::string text;
    std::size_t next = 0;  // byte offset of the next line
    std::size_t lines = 0; // lines taken so far
    // Called once as the script ends: after its last line, at the line that
    // failed (with that failure), or cancelled by Escape.
    std::function<void(Session&, const EngineResult<void>&)> on_end;
};

// The answer of a JSON call whose work goes on after the call has returned
// (see Session::yield_runs): empty until the work ends.
using DeferredAnswer = std::shared_ptr<std::optional<EngineResult<JsonValue>>>;

// A click from the canvas after snapping: the snap hit (if any), the input
// built for it and the snapped point.
struct SnappedClick {
    std::optional<SnapHit> hit;
    Input input;
    zendral_geom::Vec2 point;
};

// The most lines the history keeps; past it the oldest 1000 go.
inline constexpr std::size_t kMaxHistory = 5000;
// The most characters one history line keeps (room for the longest lists the
// commands echo on one line, such as a thousand scale names): a longer line
// keeps its first kMaxHistoryChars characters and a note that it was cut,
// with its length ("… (cut: 30,000,000 characters)").
inline constexpr std::size_t kMaxHistoryChars = 32'768;
// The most bytes the history's lines hold together; past it the oldest lines
// go until a quarter of it is free again.
inline constexpr std::size_t kMaxHistoryBytes = std::size_t{4} << 20;

// Where the note of a history line that `Session::echo` cut begins, so that
// a window can show the note however little of the rest fits; none for a
// line that was not cut.
std::optional<std::size_t> history_cut_note(std::string_view line);
// The most point modifiers queued at one point prompt.
inline constexpr std::size_t kMaxPointMods = 32;

class Session final : public SessionView {
  public:
    // --- State (declaration order is release order) ---
    std::vector<DocState> docs; // every open drawing, in tab order
    Settings settings;
    std::optional<Running> running;
    std::optional<Running> suspended;        // interrupted by a transparent command
    std::vector<std::string> history;        // every echoed line, oldest first
    std::uint64_t echoes = 0;                // lines ever echoed, the dropped ones too
    std::size_t history_bytes = 0;           // held by `history` (at most; recounted when full)
    // The English text of the last history lines, one for each line from the
    // end back, where the line was echoed in another language (none where it
    // is English as shown): what the control channel answers. Lines taken out
    // of `history` by others only leave this list longer than it; its extra
    // first entries are dropped by the next echo.
    std::vector<std::optional<std::string>> history_english;
    // Shows the messages echoed with a template (UserText) in the
    // interface's language; the interface installs it. Without it they are
    // echoed in English.
    Translator translate;
    // The templates of the last result's `message`, a line each, kept by
    // its runner (said_message) until the command line echoes it
    // (echo_message); each run starts without them. Where the runner gave
    // the command line other lines than the message holds
    // (said_message_apart), `result_said_for` is the message they stand
    // for: they are echoed in its place and for no other.
    std::vector<UserText> result_said;
    std::optional<std::string> result_said_for;
    std::optional<std::string> last_command; // Enter at the idle prompt starts it again
    // The word of a typed line that started the running command, until the
    // command takes an input: a JSON object typed next is its arguments.
    std::optional<std::string> started_by_word;
    std::vector<PointModifier> point_mods;   // at most kMaxPointMods
    // Acquired tracking points and objects and the last track; the canvas
    // empties it whenever no prompt asks for a point.
    snap::tracking::Tracker tracker;
    std::vector<zendral_model::Entity> clipboard;
    std::optional<select::SelectMode> select_mode;
    std::optional<ClipSource> clip_source;
    // The active drawing comparison; it stays while other documents are
    // current, and the comparison commands and the canvas ignore it then.
    std::optional<Comparison> comparison;

    // Rows looked up before the command table, by exact name: the tests'
    // own machines.
    std::vector<CommandSpec> extra_commands;

    // The families the session calls but that are built on top of it.
    DraftingAids aids;
    LispHost lisp;
    CommandHooks hooks;
    PaperHost paper;
    // A space the running command made anew and checked for infinite or
    // undefined numbers as it went; the check after the command reads only
    // what changed since. Dropped when the command ends, as it holds the
    // entities of both stores.
    std::optional<finite::Checked> finite_checked;
    // The last command that moved every entity of a space by one
    // displacement and changed nothing else of it: the document, the space,
    // the drawing before, the displacement, and the identities of the chunks
    // of the store it made. A viewer showing the drawing before tells by
    // these chunks that the space it is to show is still exactly that store,
    // and may show its last picture moved until the new one is drawn.
    struct WholeMove {
        std::uint64_t doc = 0;
        zendral_model::Space space = zendral_model::Space::model();
        std::weak_ptr<const zendral_model::Drawing> before;
        zendral_geom::Vec2 by;
        std::vector<const void*> chunks;
    };
    std::optional<WholeMove> whole_move;
    // Recomputes the formula cells of the given tables, or of every table of
    // the current drawing when given none. Filled in by the table family;
    // while empty there is nothing to recompute.
    std::function<EngineResult<void>(Session&, std::span<const zendral_model::Handle>)> recalc_tables;

    std::size_t current = 0; // the current drawing; none when not below docs.size()
    zendral_geom::Vec2 last_point{0.0, 0.0};
    // The dimension added last; DIMCONTINUE and DIMBASELINE chain from it.
    std::optional<zendral_model::Handle> last_dim;
    std::optional<std::pair<zendral_geom::Vec2, zendral_geom::Vec2>> last_segment;
    // What the polar reader made of the last typed point: (distance, angle).
    std::optional<std::pair<double, double>> typed_polar;
    std::optional<SnapHit> input_snap;             // only while one snapped click is handled
    zendral_geom::Vec2 cursor{0.0, 0.0};           // drawing units, written by the canvas
    zendral_geom::Vec2 canvas_size{1200.0, 800.0}; // pixels, written by the canvas
    // The pixels the overlays drawn over the canvas take at its bottom (the
    // command line and its history lines), written by the canvas: a zoom that
    // fits a drawing keeps it out of them.
    double canvas_bottom_overlay = 0.0;
    // First corner of a selection window; the flag is set when it belongs to
    // a command's selection prompt.
    std::optional<std::pair<zendral_geom::Vec2, bool>> window_corner;
    zendral_geom::Vec2 clip_base{0.0, 0.0};
    std::uint32_t untitled_count = 0;
    bool script_running = false;
    // The script being fed while one runs (script_running is set then).
    std::optional<ScriptFeed> script_feed;
    // Scripts, and the Lisp programs that may not wait for the user (those of
    // the `lisp` and `appload` commands with JSON arguments and the start-up
    // files), run a slice at a time between frames instead of to their end
    // within the call that starts them: the window sets this, and calls
    // lisp_tick and script_tick once a frame. Unset, they run to their end.
    bool yield_runs = false;
    // Drawing files opened or saved are claimed with a lock file beside them
    // (zendral_base/file_claim.hpp), so that another instance of the program
    // opening one says it is open here: the window sets this. Unset (tests,
    // tools), nothing is written beside the files.
    bool claim_files = false;
    // Left by a JSON runner whose work goes on after it returned (a script,
    // or a Lisp program, while runs yield): its answer, filled in when the
    // work ends. A caller that waits for the answer takes it out.
    DeferredAnswer deferred;
    // The saves, exports, plots and publishes that run off the interface
    // thread while runs yield (writes.hpp); the window ticks it once a frame.
    writes::Queue writes;
    bool single_select = false;
    // The answers of the last ROTATE (radians) and SCALE, offered as the next
    // run's defaults in any drawing; never saved.
    double last_rotation = 0.0;
    double last_scale = 1.0;
    // The last inscribed/circumscribed choice of the typed POLYGON, offered as
    // the next run's default in any drawing; never saved.
    bool polygon_circumscribed = false;
    // The property groups the typed MATCHPROP copies, for every drawing and
    // every run until changed; all on at first. Never saved.
    cmd::props::matchprop::MatchProps match_props;
    // The options of the typed MLEADER, offered again in its next run in any
    // drawing; never saved.
    cmd::annotate::MLeaderOptions mleader_options;
    // The picks HATCHPICK leaves for the hatch dialog, which takes them out
    // when it comes back.
    std::optional<cmd::hatch::pick::HatchPicks> hatch_picks;
    // Whether the last typed HATCH or GRADIENT was switched to selecting
    // objects; the next one starts that way.
    bool hatch_objects_mode = false;
    // The window PLOTWINDOW picked (smaller corner, larger corner), kept for
    // the Plot dialog, which takes it out when it comes back.
    std::optional<zendral_geom::Bounds2> plot_window;
    // The Lisp interpreter's state (lisp_state.hpp); made by `empty`.
    std::unique_ptr<lisp::LispState, LispStateDelete> lisp_state;

    // No drawing open, every field at its initial value.
    static Session empty();

    Session() = default;
    Session(Session&&) noexcept = default;
    Session& operator=(Session&&) noexcept = default;
    ~Session();

    // --- History ---
    // Appends a line to the history (and the debug log), cut to
    // kMaxHistoryChars characters; every message of every command reaches
    // the user through it.
    void echo(std::string line);
    // A message in the interface's language (through `translate`), the history
    // keeping its English text for the control channel; the line stays as
    // shown when the language changes later.
    void echo(const UserText& said);
    // An error as the user reads it (EngineError::user_text), translated the
    // same way; an error that lists problems takes a line for each
    // (EngineError::echoed_lines).
    void echo(const EngineError& error);
    // An error as JSON callers read it (EngineError::text), translated and
    // in lines the same way: the refusals a command echoes as it goes on,
    // whose English lines scripts read as they always have.
    void echo_text(const EngineError& error);
    // The English text of the history line at `index` (which is below
    // history.size()): its own text unless it was echoed translated.
    std::string_view english_line(std::size_t index) const;
    // The names of the most recently started commands, newest first, without
    // repeats, at most `limit`.
    std::vector<std::string> recent_commands(std::size_t limit) const;

    // --- Command line and command start ---
    // A line typed in the command-line panel.
    EngineResult<void> cmdline(std::string_view line);
    // Splits a line into tokens and routes each one.
    EngineResult<void> input_line(std::string_view line, bool script);
    // Runs each line of a script: to its end, or while runs yield, its first
    // slice now and the others from script_tick. A failing line ends it with
    // that line's failure (the result, when the line ran within the call).
    EngineResult<void> script(std::string_view text);
    // Feeds the running script's next slice of lines; while runs yield it
    // waits, before a line, for a Lisp program that an earlier line started
    // and that is still computing. The failure of a line that ended it.
    EngineResult<void> script_slice();
    // Once per frame: the next slice of a running script.
    void script_tick();
    // Whether a Lisp program is in progress and neither waits for an input
    // nor for the command it started: one that goes on between frames.
    bool lisp_computing() const;
    // Starts the command, alias, system variable or Lisp command function a
    // word names; a leading "'" asks for a transparent start.
    EngineResult<void> start(std::string_view word);
    // Starts a command chosen in a menu, toolbar or palette as `start` does,
    // but the history names it as a user types it (`typed_word`): a pick of
    // layer.current echoes "Command: CLAYER".
    EngineResult<void> pick(std::string_view word);
    // `start` and `pick`: whether the echo names the typed word of the row.
    EngineResult<void> start_word(std::string_view word, bool picked);
    // Starting a found row: the enabled checks, the echo and the machine or
    // the JSON runner (the part of `start` after the name is resolved). A
    // runner that misses an argument has it asked for at the prompt, as the
    // new value of the system variable `typed_name` names when there is one.
    EngineResult<void> launch(const CommandSpec& spec, bool transparent,
                              std::string_view typed_name = {}, bool picked = false);
    // Makes a new machine the running command (for a transparent start,
    // suspending the one that runs) and begins it.
    EngineResult<void> begin_machine(const std::string& name, std::unique_ptr<Interactive> machine,
                                     bool transparent);
    // The row of that name: `extra_commands` first, then the command table.
    const CommandSpec* find_spec(std::string_view name) const;

    // --- Running commands ---
    // Hands the running machine an input; none begins it.
    EngineResult<void> feed(std::optional<Input> input);
    // After-command work for a command that ended.
    void finish(Running ended);
    // Cancels the running command, the transparent one and the one it
    // interrupted, and a Lisp program in progress.
    void cancel();
    // The user's Escape: cancel, and a running script ends too (its
    // on_end hears "script cancelled after line N").
    void escape();
    // Makes the suspended command the running one again.
    void resume_suspended();
    std::optional<Prompt> current_prompt() const;
    // "Command:", "LINE Specify next point or [Undo]:", ">>ZOOM ...".
    std::string prompt_text() const;
    // Rubber-band entities for the cursor point.
    std::vector<zendral_model::Entity> preview(zendral_geom::Vec2 cursor) const;
    // The running machine's drag, with its shapes as entities.
    std::optional<std::pair<Drag, std::vector<zendral_model::Entity>>>
    drag(zendral_geom::Vec2 from, zendral_geom::Vec2 cursor) const;

    // --- Typed input and routing ---
    EngineResult<void> typed(std::string_view text);
    EngineResult<void> input(Input input);
    // A click while no command runs: selects.
    EngineResult<void> idle_click(zendral_geom::Vec2 point, bool shift);

    // --- JSON runs ---
    // Runs a command's JSON runner by its table name, with the checks, hooks,
    // non-finite check and undo step of an interactive command. A runner of
    // an undoable row that fails leaves the drawing and selection as they
    // were, with no undo step and no new revision.
    EngineResult<JsonValue> execute(std::string_view name, const nlohmann::json& args);
    // The same for a row that is already found.
    EngineResult<JsonValue> execute(const CommandSpec& spec, const nlohmann::json& args);

    // --- The current document ---
    EngineResult<const DocState*> state() const;
    EngineResult<DocState*> state_mut();
    // The current drawing for writing, copied first when shared.
    EngineResult<zendral_model::Drawing*> doc_mut();
    // One more revision of the current document.
    void touch();
    zendral_model::Space space() const;
    std::optional<std::string> layout_space() const;
    std::vector<zendral_model::Handle> selection() const;
    // Replaces the selection, keeping the first of repeated handles.
    void set_selection(std::vector<zendral_model::Handle> handles);
    void remember_selection(std::vector<zendral_model::Handle> handles);

    // --- Drawings ---
    // A new current document holding `plain_drawing(metric)`, named
    // "Drawing{n}" by the count of new drawings.
    std::size_t new_drawing(bool metric);
    std::size_t open_drawing(zendral_model::Drawing drawing, std::string name,
                             std::optional<std::string> path);
    // Completes a file read in the background as a new current document
    // (cmd/file.hpp). A fault inside that step removes whatever it added and
    // gives the internal error of `open`.
    EngineResult<JsonValue> finish_open(cmd::file::ReadFile read);

    // --- Entities ---
    zendral_model::Common current_common() const;
    EngineResult<zendral_model::Handle> add_entity(zendral_model::EntityKind kind);

    // --- Undo and redo: the label of the step, none when there is none ---
    EngineResult<std::optional<std::string>> undo();
    EngineResult<std::optional<std::string>> redo();

    // --- Views and canvas ---
    double pixel_size() const;
    EngineResult<void> zoom_about(double factor, zendral_geom::Vec2 point);
    EngineResult<std::pair<zendral_geom::Vec2, zendral_geom::Vec2>> zoom_limits() const;
    EngineResult<void> zoom_extents();
    // The height in pixels of the canvas part the overlays leave free, and
    // its width-to-height ratio.
    double free_canvas_height() const;
    double free_aspect() const;
    // The canvas view that shows `frame` (a centre and a height fitted at
    // free_aspect()) in the part of the canvas the overlays leave free.
    View free_area_view(View frame) const;
    // Shows `frame` (a centre and a height fitted at free_aspect()) in the
    // part of the canvas the overlays leave free; through a layout's
    // viewport the frame is the viewport's, as set_zoom_frame takes it.
    bool set_fitted_frame(DocState& doc, View frame) const;
    // A vertical drag on the canvas (pixels, positive downwards) while the
    // typed ZOOM waits in its realtime step: dragging up by half the canvas
    // height halves the view height. Does nothing at any other time.
    EngineResult<void> realtime_zoom(double dy);
    bool begin_window(zendral_geom::Vec2 point);
    EngineResult<void> input_snapped(SnappedClick click);
    // The point a point prompt gets for the cursor (drawing units of the
    // current space), with the snap marker to draw. Changes nothing when no
    // drawing is open or the cursor is not finite.
    CursorSnap snap_cursor(const CursorQuery& query, zendral_geom::Vec2 cursor);
    bool previews_selection() const;

    // --- Grips ---
    // The grip points of an entity of the current drawing, looked up in model
    // space, then in each layout: "no such object" when none holds it.
    EngineResult<std::vector<zendral_geom::Vec2>> grips_of(zendral_model::Handle handle) const;
    // Cancels a running command, then starts grip editing at the given grips
    // (the first is the base grip) as the command `grip`: "no grip" for an
    // empty list.
    EngineResult<void> start_grip_edit(std::vector<GripRef> grips);
    // Cancels a running command, then starts the grip edit of the dynamic
    // grip (node, part) of a block reference as the command `grip` (its
    // machine in cmd/dyngrip.hpp): "no such grip", and "a list grip is
    // chosen from, not dragged" for a grip that offers choices.
    EngineResult<void> start_dyn_grip(zendral_model::Handle handle, std::int32_t node,
                                      zendral_model::dynblock::GripPart part);

    // --- Tiled model viewports ---
    // The live tiles of a divided model space for the canvas size, in the
    // order clicks name them; empty outside model space or when undivided.
    std::vector<ModelTile> model_tiles() const;
    // Makes the tile at `index` (from 0) current; "No such viewport." when
    // there is none.
    EngineResult<void> activate_tile(std::size_t index);
    // A click on the tile at `index`: its number for the prompts that ask for
    // a tile, otherwise the tile becomes current.
    EngineResult<void> click_tile(std::size_t index);

    // --- Settings and summary ---
    Settings drafting_settings() const;
    units::AngleSettings angle_settings() const;
    // The open documents, prompt, running command, selection and settings.
    JsonValue summary() const;
    // The same with an empty `selection`: a caller answering between two
    // frames fills it in with `selection_json` on a thread of its own, as
    // the handles of a million selected objects take longer than a frame.
    JsonValue summary_but_selection() const;

    // --- Rollback ---
    // Puts the drawing and the selection of the document with id `doc` back
    // as a command found them: a pointer swap, as drawings are shared
    // copy-on-write. The undo stacks and the change counter are left as they
    // are. Does nothing when that document has been closed meanwhile.
    void roll_back(std::uint64_t doc, const DrawingPtr& drawing,
                   const std::vector<zendral_model::Handle>& selection);

    // --- Non-finite check ---
    // Puts the drawing and selection back and fails when the command left an
    // infinite or undefined number; `doc` finds the document by identity,
    // none means the current one.
    EngineResult<void> refuse_non_finite(std::optional<std::uint64_t> doc, const DrawingPtr& before,
                                         const std::vector<zendral_model::Handle>& selection,
                                         std::string_view command);

    // --- Lisp programs ---
    // The outcome of a run: none while it is parked, else its value or the
    // message of the error that ended it.
    using LispOutcome = std::optional<lisp::RunEnd>;
    // Reads the text as Lisp forms and runs them as a program named LISP.
    EngineResult<LispOutcome> lisp_eval(std::string_view text, bool echo, bool batch,
                                        std::vector<lisp::Value> inputs);
    // Starts a run of a prepared machine for the current drawing and drives it.
    EngineResult<LispOutcome> lisp_start(lisp::Machine machine, bool echo, bool batch,
                                         std::vector<lisp::Value> inputs, std::string name);
    // Drives the run in progress until it ends or parks.
    void lisp_drive();
    // Ends the run in progress: its output, the echo of its value, its undo step.
    void lisp_end(lisp::RunEnd outcome);
    // Moves the environment's printed lines into the history; `final` also
    // moves an unfinished last line.
    void lisp_flush(lisp::Env& env, bool final);
    // Reports an error that ended the run in progress: its *ERROR* handler
    // runs, or "; error: " and the message is echoed.
    void lisp_error(lisp::LispError error);
    // Once per frame: the start-up files of a drawing not started yet, and a
    // run waiting for the next slice.
    void lisp_tick();
    // The value of a variable in the current drawing's environment; nil when
    // there is none.
    lisp::Value lisp_var(std::string_view name) const;
    // ANGBASE in radians, 0 when it is not a number.
    double lisp_angbase() const;
    // A command runs, or a Lisp program waits for an input.
    bool prompting() const;
    // The stored source of the file key of the path.
    std::optional<std::string> lisp_file(std::string_view path) const;
    // Stores a file's text as a source, evaluates it and reports the load.
    EngineResult<LispOutcome> lisp_load(std::string_view path, std::string_view text, bool batch);

    // --- SessionView ---
    bool has_document() const override { return current < docs.size(); }
    bool selection_empty() const override;

    // The modifiers the guard shows in the prompt.
    ModifierSource modifier_source() const;
};

// The `selection` of the summary: the handles as hex texts, in order. Reads
// only the handles given, so it may run on any thread.
JsonValue selection_json(std::span<const zendral_model::Handle> selection);

// The drawing NEW makes without a template: the model's new metric drawing,
// or its bare drawing with the imperial header.
zendral_model::Drawing plain_drawing(bool metric);

} // namespace zendral_engine
