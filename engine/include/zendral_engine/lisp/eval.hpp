// The Lisp evaluator: a resumable machine with an explicit stack of frames
// instead of recursion through the host's stack. It advances one step at a
// time within a step budget, so a long program runs in slices; a program that
// needs something from outside parks the machine with what it needs and is
// resumed by its owner, who first puts the answer in the machine's state.
//
// Binding is dynamic: parameters, locals and FOREACH variables change the
// environment's one map, and the frames keep the bindings they replaced; the
// bindings come back when the frames are popped, normally, by an error, or
// when the owner ends a parked run with `Machine::abandon`.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_engine/lisp/env.hpp"
#include "zendral_engine/lisp/error.hpp"
#include "zendral_engine/lisp/input.hpp"
#include "zendral_engine/lisp/value.hpp"

namespace zendral_engine {
class Session;
}

namespace zendral_engine::lisp {

inline constexpr std::size_t kFrameLimit = 100'000;
inline constexpr std::uint64_t kSyncDepthLimit = 32;
// The most steps the synchronous calls made within one step may take
// together. Such a call cannot yield to the interface (the built-in that made
// it waits for its value), so this bounds how long one step can hold a frame:
// about a second.
inline constexpr std::uint64_t kSyncStepLimit = 20'000'000;

inline constexpr std::string_view kStackLimit = "internal stack limit reached";
inline constexpr std::string_view kNoInputHere = "this function can't ask for input here";

// Why a program parks.
namespace need {
struct Request {
    GetRequest request; // waits for user input of the kind the request describes
};
struct Command {}; // waits for the command it started to be done with the user
struct Slice {};   // the step budget of this call of Machine::run is used up
} // namespace need
using Need = std::variant<need::Request, need::Command, need::Slice>;

// What the machine does in its next step.
namespace state {
struct Eval {
    Value form;
};
struct Return {
    Value value;
};
struct Apply {
    std::vector<Value> args;
    Value func;
};
} // namespace state
using State = std::variant<state::Eval, state::Return, state::Apply>;

// The continuations on the machine's stack.
namespace frame {
struct Args {
    std::vector<Value> done;
    Value func;
    Value rest;
};
struct Head {
    Value args;
};
struct Progn {
    Value forms;
};
struct If {
    Value then_form;
    Value else_form;
};
struct Cond {
    Value body;
    Value clauses;
};
struct And {
    Value forms;
};
struct Or {
    Value forms;
};
struct Setq {
    Sym symbol;
    Value pairs;
};
struct WhileTest {
    Value test;
    Value body;
    Value last;
};
struct WhileBody {
    Value test;
    Value body;
};
struct RepeatCount {
    Value body;
};
struct RepeatLoop {
    Value body;
    std::int64_t remaining = 0;
};
struct ForeachList {
    Sym variable;
    Value body;
};
struct ForeachLoop {
    Value rest;
    Value body;
    std::optional<Value> saved;
    Sym variable;
};
struct Bindings {
    std::vector<SavedBinding> saved;
};
struct Map {
    std::vector<Value> lists;
    std::vector<Value> results;
    Value func;
};
struct Forms {
    std::vector<Value> forms; // in reverse order: the next form is at the back
};
// A catch point: a catchable error unwinding to it becomes the value of
// the call that set it up.
struct Catch {};
struct Resume {
    Value func;
    std::vector<Value> args;
};
} // namespace frame
using Frame =
    std::variant<frame::Args, frame::Head, frame::Progn, frame::If, frame::Cond, frame::And,
                 frame::Or, frame::Setq, frame::WhileTest, frame::WhileBody, frame::RepeatCount,
                 frame::RepeatLoop, frame::ForeachList, frame::ForeachLoop, frame::Bindings,
                 frame::Map, frame::Forms, frame::Catch, frame::Resume>;

// The successful result of a context built-in: how the machine goes on.
namespace flow {
struct Value {
    lisp::Value value;
};
struct Apply {
    lisp::Value func;
    std::vector<lisp::Value> args;
};
struct Eval {
    lisp::Value form;
};
struct Forms {
    std::vector<lisp::Value> forms;
};
struct Map {
    lisp::Value func;
    std::vector<lisp::Value> lists;
};
// Applies the function under a catch point.
struct Catch {
    lisp::Value func;
    std::vector<lisp::Value> args;
};
struct Wait {
    Need need;
};
struct Park {
    Need need;
    lisp::Value func;
    std::vector<lisp::Value> args;
};
} // namespace flow
struct Flow {
    std::variant<flow::Value, flow::Apply, flow::Eval, flow::Forms, flow::Map, flow::Catch,
                 flow::Wait, flow::Park>
        v;
};

// The flow of a built-in that is done: its value is the call's value.
inline Flow flow_value(lisp::Value value) {
    return Flow{flow::Value{std::move(value)}};
}

// The result of Machine::run.
namespace outcome {
struct Parked {
    Need need;
};
struct Done {
    Value value;
};
struct Failed {
    LispError error;
};
} // namespace outcome
using Outcome = std::variant<outcome::Parked, outcome::Done, outcome::Failed>;

// What the machine works in, and what a context built-in receives.
struct Ctx {
    Session* session = nullptr;
    Env* env = nullptr;      // never null while a machine runs
    std::uint64_t depth = 0; // nesting of synchronous calls; 0 for a run of the session
    // The steps that the synchronous calls made within one step of a machine
    // run at depth 0 may take together; deeper calls share what the call
    // around them has left.
    std::uint64_t sync_budget = kSyncStepLimit;
    // What is left of it in the step now running; set by Machine::run.
    std::uint64_t sync_left = kSyncStepLimit;

    // Calls a function to completion and gives its value. The call may not
    // park: asking for input fails, and so does running past what is left of
    // the synchronous budget (uncatchably, like a routine stopped from
    // outside); either way the nested machine is unwound first, so its
    // bindings are restored. The steps it took count as work of the step
    // that called it.
    zendral_base::Result<Value, LispError> call_sync(const Value& func, std::vector<Value> args);
};

struct Machine {
    std::optional<Need> need;
    std::vector<Frame> frames;
    State state = state::Return{};
    // Emptied argument vectors of finished calls, kept for the next calls'
    // arguments so that a call does not allocate a vector every time.
    std::vector<std::vector<Value>> spare_args;
    // Emptied binding lists of finished user-function calls, kept the same
    // way for the next calls.
    std::vector<std::vector<SavedBinding>> spare_bindings;

    // A machine that evaluates the forms in order; its value is the last
    // one's, nil for none.
    static Machine forms(std::vector<Value> forms);
    // A machine that applies a function to evaluated arguments.
    static Machine call(Value func, std::vector<Value> args);

    // The steps the last call of run took, the work of its built-ins
    // included (see charge_work in value.hpp).
    std::uint64_t steps_used = 0;

    // Advances by at most `budget` steps; the step that reaches the budget
    // may take it past, by the work of that step's built-in.
    Outcome run(Ctx& ctx, std::uint64_t budget);

    // Pops frames after an error, restoring the bindings they saved. A
    // catchable error stops at the first catch point, which is popped too:
    // the machine then goes on with the catch-all error object as the value
    // returned there, and the result is none. Otherwise the failure.
    std::optional<Outcome> unwind(Env& env, const LispError& error);
    // Ends a run from outside (cancelled, stopped after too many steps): pops
    // every frame, restoring the bindings they saved, and leaves the machine
    // empty.
    void abandon(Env& env);
};

// A USUBR from (parameter-list . body); "/" in the parameter list starts the
// locals.
zendral_base::Result<Value, LispError> make_func(std::optional<Sym> name, const Value& definition);

// The message of a synchronous call stopped after its step budget.
std::string steps_stopped_message(std::uint64_t steps);

} // namespace zendral_engine::lisp
