// The session's Lisp state: one environment per drawing, the sources of the
// loaded files, the start-up bookkeeping and the one program in progress.
// Programs run on the interface thread a slice at a time (`Session::lisp_eval`,
// `lisp_start`, `lisp_drive`, `lisp_tick` in session.hpp); a program that
// waits for the user, for a command or for the next frame is parked here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_engine/lisp/env.hpp"
#include "zendral_engine/lisp/eval.hpp"
#include "zendral_engine/lisp/value.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/session/slice_pace.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::lisp {

// A slice of a program (one frame's share of it) runs for a time
// (Session::pace), in chunks of this many steps with a look at the clock
// after each; an interactive program yields to the interface after each slice.
inline constexpr std::uint64_t kChunkSteps = 10'000;
// The most steps of a program that may not wait for the user.
inline constexpr std::uint64_t kBatchStepLimit = 500'000'000;
// A slice ends after the chunk of steps in which the program's output reached
// this many lines: the history takes a program's printing a batch a frame, so
// that a program printing without end leaves every frame its time.
inline constexpr std::size_t kSliceOutputLines = 1'000;

inline constexpr std::string_view kAlreadyRunning = "a LISP routine is already running";
inline constexpr std::string_view kFunctionCancelled = "Function cancelled";

// How a program ended: its value, or the message of the error that ended it.
struct RunEnd {
    std::variant<Value, std::string> outcome;

    bool failed() const { return std::holds_alternative<std::string>(outcome); }
};

// One program in progress.
struct Run {
    Machine machine;
    std::optional<Need> parked;
    std::string name; // the title of its undo step
    std::deque<Value> inputs;
    // The drawing and its selection when the run started; the drawing is
    // shared, not copied.
    std::optional<std::pair<std::shared_ptr<const zendral_model::Drawing>,
                            std::vector<zendral_model::Handle>>>
        snapshot;
    std::uint64_t doc = 0;
    std::uint64_t steps = 0;
    std::uint64_t text_used = 0;
    std::uint64_t cells_at_start = 0;
    bool echo = false;
    bool batch = false;
    // A batch run that goes on between frames instead of to its end within
    // the call that started it (see Session::yield_runs).
    bool yields = false;
    bool failed = false; // error handling has begun
    // The error an *ERROR* handler runs for: the run ends with that error,
    // whatever the handler gives back.
    std::optional<std::string> handled;
    // Called once as the run ends, with how it ended: how a caller learns of
    // the end of a run that outlived its call.
    std::function<void(Session&, const RunEnd&)> on_end;
};

// A start-up program still to run for a drawing: a start-up file's text, or
// (without one) S::STARTUP, when the drawing's environment binds it by then.
struct Startup {
    std::uint64_t doc = 0;
    std::string name;
    std::optional<std::string> text;
};

struct LispState {
    std::optional<std::filesystem::path> folder; // the support folder
    std::map<std::uint64_t, Env> envs;           // by drawing id
    std::map<std::string, std::string> sources;  // by file key
    std::set<std::uint64_t> started;
    // The start-up programs still to run, in order; each starts once no
    // program runs and its drawing is current.
    std::deque<Startup> startup;
    std::unique_ptr<Run> run; // null when no program is in progress
    std::uint64_t cell_limit = kDefaultCellLimit;
    std::uint64_t text_limit = kDefaultTextLimit;
    // The most steps of a run that may not wait for the user.
    std::uint64_t step_limit = kBatchStepLimit;
    // How long a slice runs: of a program, and of a script (which the
    // window paces with the programs its lines start).
    SlicePace pace;
    bool busy = false;
    bool acad_loaded = false;
    // The outcome of the last finished run, until the next start takes it.
    std::optional<RunEnd> result;
};

// The key a loaded file is stored under: its base name in lower case without
// the ".lsp" ending.
std::string file_key(std::string_view path);

// Fills the session's Lisp slots: the command road then evaluates typed
// expressions, hands inputs to waiting programs and starts C: functions.
void install_host(LispHost& host);
// A new, empty Lisp state for a session.
std::unique_ptr<LispState, LispStateDelete> make_state();

} // namespace zendral_engine::lisp
