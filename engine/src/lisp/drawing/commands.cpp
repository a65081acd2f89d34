/*
 * Hands the arguments of COMMAND to the session one by one: numbers and text as typed input,
 * points and selections as structured inputs. The walk stops early when the user must act or a
 * file write is still busy, and the arguments not yet given go back to the evaluator as a later
 * COMMAND call. A refusal by the session is echoed and the walk goes on, while a value of an
 * unsuitable kind is a Lisp error. GETVAR and SETVAR convert between Lisp values and the JSON form
 * of the system variables.
 */
#include "lisp/drawing/commands.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>

#include <nlohmann/json.hpp>

#include "lisp/drawing/json_bridge.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/lisp/print.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/sysvars/sysvars.hpp"

namespace zendral_engine::lisp::drawing {

namespace {

using zendral_base::fail;

// The one-backslash string the symbol PAUSE is bound to.
constexpr std::string_view kPauseToken = "\\";
// A session refusal never stops the walk: the user sees it as if typed.
void echo_refusal(Session& session, const EngineResult<void>& result) {
    if (!result) session.echo_text(result.error());
}

// A REAL as the shortest fixed-point text that reads back to the same
// number: 2.0 as "2", 0.5 as "0.5", never with an exponent.
std::string real_token(double x) {
    // Fixed notation can be long: 1e300 needs 301 digits and the smallest positive double 326
    // characters, so 400 has room for both and a sign.
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    if (ec != std::errc()) return std::to_string(x);
    return std::string(buf, end);
}

// The handles a selection argument stands for; none when the value is no
// selection.
std::optional<std::vector<zendral_model::Handle>> selection_of(const Value& v) {
    if (const Ename* e = v.get<Ename>()) return std::vector{e->handle};
    if (const Pickset* set = v.get<Pickset>()) {
        // The copy is made while the set's mutex is held, so the input keeps these handles even if
        // the set changes later.
        std::lock_guard lock(set->handles->mutex);
        return set->handles->handles;
    }
    if (v.kind() == Kind::List) {
        // A list that starts with an entity name, as ENTSEL returns, stands for that entity; the
        // rest of the list is not looked at.
        const Value head = v.car();
        if (const Ename* e = head.get<Ename>()) return std::vector{e->handle};
    }
    return std::nullopt;
}

} // namespace

zendral_base::Result<std::string, LispError> string(const Value& value) {
    const Str* s = value.get<Str>();
    if (!s) return fail(LispError::bad_arg("stringp", value));
    return std::string(s->view());
}

void feed(Session& session, Input input) {
    if (!session.running) return;
    echo_refusal(session, session.input(std::move(input)));
}

FlowResult command(Ctx& ctx, std::vector<Value> args) {
    if (!ctx.session) return fail(LispError::catchable(EngineError::no_document().text()));
    Session& session = *ctx.session;
    if (args.empty()) {
        if (session.running) session.cancel();
        return flow_value(Value());
    }
    // The count of writes is compared as well as the busy state, so a write that was already under
    // way before this call does not hold it up.
    const std::uint64_t queued_before = session.writes.added();
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A file an argument started writing off the interface thread is
        // written before the program goes on.
        if (session.writes.added() != queued_before && session.writes.busy()) {
            // Argument i has not been given yet, so the rest starts with it. At a PAUSE the token
            // is used up and the rest starts at i + 1.
            std::vector<Value> rest(std::make_move_iterator(args.begin() + i),
                                    std::make_move_iterator(args.end()));
            Value self = lookup(*ctx.env, Sym::make("COMMAND"));
            return Flow{flow::Park{need::Command{}, std::move(self), std::move(rest)}};
        }
        const Value& arg = args[i];
        // Read again for each argument, since the one before may have started or ended a command:
        // in (command "line" '(0 0)) it is false at "line" and, once that has started, true at the
        // point.
        const bool running = session.running.has_value();
        switch (arg.kind()) {
        case Kind::Nil:
            break;
        case Kind::Int:
            if (running)
                echo_refusal(session, session.typed(std::to_string(arg.get<Int>()->value)));
            break;
        case Kind::Real:
            if (running) echo_refusal(session, session.typed(real_token(arg.get<Real>()->value)));
            break;
        case Kind::Str: {
            const std::string_view text = arg.get<Str>()->view();
            if (text == kPauseToken) {
                if (!running) break;
                std::vector<Value> rest(std::make_move_iterator(args.begin() + i + 1),
                                        std::make_move_iterator(args.end()));
                // With nothing after the pause there is no call to resume, so the run only waits.
                if (rest.empty()) return Flow{flow::Wait{need::Command{}}};
                Value self = lookup(*ctx.env, Sym::make("COMMAND"));
                return Flow{flow::Park{need::Command{}, std::move(self), std::move(rest)}};
            }
            if (text.empty()) {
                // Empty text counts as Enter only while a command runs; with none running it is
                // dropped and starts nothing.
                if (running) echo_refusal(session, session.input(Input{Input::Enter{}}));
            } else if (running) {
                echo_refusal(session, session.typed(text));
            } else if (!zendral_base::utf8::trim(text).empty()) {
                echo_refusal(session, session.start(text));
            }
            break;
        }
        case Kind::List:
            if (auto p = arg.as_point()) {
                // Only x and y go on: '(1 2 5) is fed as the point 1, 2.
                feed(session, Input{Input::Point{{p->x, p->y}}});
                break;
            }
            [[fallthrough]];
        case Kind::Ename:
        case Kind::Pickset: {
            auto handles = selection_of(arg);
            if (!handles) return fail(LispError::bad_arg("command argument", arg));
            feed(session, Input{Input::Selection{std::move(*handles)}});
            break;
        }
        default:
            return fail(LispError::bad_arg("command argument", arg));
        }
    }
    // The check in the loop runs before an argument, so a write started by the last one is noticed
    // only here.
    if (session.writes.added() != queued_before && session.writes.busy())
        return Flow{flow::Wait{need::Command{}}};
    return flow_value(Value());
}

FlowResult getvar(Ctx& ctx, std::vector<Value> args) {
    if (auto e = arity(args.size(), 1, 1)) return fail(*e);
    auto name = string(args[0]);
    if (!name) return fail(name.error());
    if (!ctx.session) return flow_value(Value());
    const std::optional<nlohmann::json> value = sysvars::get(*ctx.session, *name);
    if (!value) return flow_value(Value());
    return flow_value(from_json(*value));
}

FlowResult setvar(Ctx& ctx, std::vector<Value> args) {
    if (auto e = arity(args.size(), 2, 2)) return fail(*e);
    auto name = string(args[0]);
    if (!name) return fail(name.error());
    // Having no session counts as a refusal, so it raises the same error as a value the variable
    // does not take.
    const bool taken = ctx.session && sysvars::set(*ctx.session, *name, to_json(args[1])).ok();
    if (!taken) {
        return fail(LispError::catchable("System variable setting rejected: " +
                                         to_text(args[0], true) + " " + to_text(args[1], true)));
    }
    return flow_value(std::move(args[1]));
}

} // namespace zendral_engine::lisp::drawing
