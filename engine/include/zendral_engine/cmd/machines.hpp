// The "Select objects" stage that editing commands run before they act, and
// the machine that selects objects and hands them to a command's JSON runner.
//
// A command's machine holds a `SelectPhase`: it calls `begin` when it starts
// (and goes straight on when the phase is already done, the pick-first
// selection taken), shows `prompt` and passes each input to `feed` until the
// outcome is `Selected` or `Empty`.
//
//   SelectPhase phase = SelectPhase::begin(session);
//   SelectOutcome o = phase.feed(session, Input{Input::Selection{{a, b}}});
//   // echoes "2 found, 2 total"; o is Continue
//   o = phase.feed(session, Input{Input::Enter{}}); // Selected {a, b}
//
// `SelectRun` is a whole command built on the phase ("layfrz", "hideobjects",
// "zoom.object"...): select, then run the named row once with {"handles": [...]}.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zendral_model/handle.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"

namespace zendral_engine::cmd::machines {

// The most selection steps a phase can undo.
inline constexpr std::size_t kMaxSelectHistory = 1000;

// What one selection input added to the set, or took out of it.
struct SelectStep {
    std::vector<zendral_model::Handle> handles;
    bool removed = false; // a step of Remove mode

    friend bool operator==(const SelectStep&, const SelectStep&) = default;
};

// The answer of the phase to one input.
struct SelectOutcome {
    struct Continue {
        friend bool operator==(const Continue&, const Continue&) = default;
    };
    // The selection is complete: a copy of the set, never empty.
    struct Selected {
        std::vector<zendral_model::Handle> handles;
        friend bool operator==(const Selected&, const Selected&) = default;
    };
    // Enter with nothing selected.
    struct Empty {
        friend bool operator==(const Empty&, const Empty&) = default;
    };

    std::variant<Continue, Selected, Empty> v;

    friend bool operator==(const SelectOutcome&, const SelectOutcome&) = default;
};

struct SelectPhase {
    // The objects selected so far, in the order they entered, no repeats.
    std::vector<zendral_model::Handle> picked;
    // Oldest first, at most kMaxSelectHistory.
    std::vector<SelectStep> history;
    bool done = false;   // the set is final
    bool single = false; // the first input that selects something completes the phase
    bool remove = false; // Remove mode: selection inputs take objects out

    // A fresh phase. With pick-first on and objects already selected, those
    // objects are the set (and the previous selection) and the phase is done.
    static SelectPhase begin(Session& session);

    // "Remove objects", "Select object" (single) or "Select objects"; takes
    // points, object picks and Enter.
    Prompt prompt() const;

    // Handles one input: the words a/add, r/remove and u/undo, a selection, or
    // Enter. Echoes counts and keeps the drawing's selection equal to the set.
    SelectOutcome feed(Session& session, const Input& input);

  private:
    void undo(Session& session);
};

// Feeds the selection phase of a machine that selects before it acts: none
// while the phase goes on; when it ends the phase is dropped and the chosen
// objects are given, empty after Enter with nothing chosen.
std::optional<std::vector<zendral_model::Handle>> feed_phase(std::optional<SelectPhase>& phase,
                                                             Session& session, const Input& input);

// Select objects, then run one command's JSON runner on them.
class SelectRun final : public Interactive {
  public:
    // `command`: the row to run ("layfrz"); `reported`: the machine's name
    // ("LAYFRZ"); `own_prompt`: a message of its own, which also makes the
    // phase complete on the first pick that selects something.
    SelectRun(std::string command, std::string reported,
              std::optional<std::string> own_prompt = std::nullopt);

    SelectPhase phase;
    std::string command;
    std::string reported;
    std::optional<std::string> own_prompt;

    std::string name() const override { return reported; }
    Prompt prompt(const Session& session) override;
    // Feeds the phase; a finished selection is run and, when the run
    // succeeds, the drawing's selection is cleared.
    EngineResult<Step> input(Session& session, Input input) override;
    // Runs at once on a pick-first selection; otherwise starts selecting.
    EngineResult<Step> begin(Session& session) override;
    // Both answer a runner's error unchanged. A machine with its own prompt
    // then asks for its one object afresh; otherwise the set is kept.

    // Runs the row `command` (from the session's own rows or the command
    // table) with {"handles": [upper-case hex, ...]}, straight through its
    // runner: no availability check, no hooks, no undo step of its own. A
    // `message` text in the result is echoed.
    static EngineResult<Step> run(std::string_view command, Session& session,
                                  const std::vector<zendral_model::Handle>& handles);

  private:
    // An empty phase in Add mode; single when there is an own prompt.
    void start_selecting();
    // After the runner refused the objects.
    void refused();
};

} // namespace zendral_engine::cmd::machines
