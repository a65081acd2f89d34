// An environment for evaluator tests: a fresh drawing environment plus a few
// small built-ins the tests lean on (parking, a synchronous call and a
// machine-driven map), and helpers that run program text and print the result.
#pragma once

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "lisp/builtins.hpp"
#include "lisp_test_util.hpp"
#include "zendral_engine/lisp/env.hpp"
#include "zendral_engine/lisp/eval.hpp"
#include "zendral_engine/lisp/print.hpp"
#include "zendral_engine/lisp/read.hpp"

namespace lisp_test {

namespace lisp = zendral_engine::lisp;
using lisp::Value;

inline zendral_base::Result<Value, lisp::LispError> t_same(std::span<const Value> a) {
    return a[0];
}
// A new string of the given number of bytes.
inline zendral_base::Result<Value, lisp::LispError> t_make_string(std::span<const Value> a) {
    return Value::str(std::string(static_cast<std::size_t>(a[0].get<lisp::Int>()->value), 'x'));
}
// Waits as if for a command; the resumer's value is the call's value.
inline zendral_base::Result<lisp::Flow, lisp::LispError> t_park(lisp::Ctx&, std::vector<Value>) {
    return lisp::Flow{lisp::flow::Wait{lisp::need::Command{}}};
}
// Parks once and asks to be called again; the second call gives READY.
inline zendral_base::Result<lisp::Flow, lisp::LispError> t_once(lisp::Ctx& ctx,
                                                                std::vector<Value> args) {
    const auto ready = lisp::Sym::make("READY");
    if (!lisp::lookup(*ctx.env, ready).is_nil())
        return lisp::Flow{lisp::flow::Value{lisp::lookup(*ctx.env, ready)}};
    ctx.env->set(ready, Value::integer(7));
    Value self = lisp::lookup(*ctx.env, lisp::Sym::make("ONCE"));
    return lisp::Flow{lisp::flow::Park{lisp::need::Command{}, self, std::move(args)}};
}
// (sync f args...): f called to completion through the synchronous call.
inline zendral_base::Result<lisp::Flow, lisp::LispError> t_sync(lisp::Ctx& ctx,
                                                                std::vector<Value> args) {
    auto f = lisp::callable(*ctx.env, args.at(0));
    if (!f) return zendral_base::fail(f.error());
    auto r = ctx.call_sync(*f, {args.begin() + 1, args.end()});
    if (!r) return zendral_base::fail(r.error());
    return lisp::Flow{lisp::flow::Value{*r}};
}
// (tmap f list...): maps through the machine, as a mapping built-in does.
inline zendral_base::Result<lisp::Flow, lisp::LispError> t_map(lisp::Ctx& ctx,
                                                               std::vector<Value> args) {
    auto f = lisp::callable(*ctx.env, args.at(0));
    if (!f) return zendral_base::fail(f.error());
    return lisp::Flow{lisp::flow::Map{*f, {args.begin() + 1, args.end()}}};
}

inline const lisp::Builtin kTestRows[] = {
    {0, 0, "SAME", t_same, nullptr}, {0, 0, "MKSTR", t_make_string, nullptr},
    {1, 0, "PARK", nullptr, t_park}, {1, 0, "ONCE", nullptr, t_once},
    {1, 0, "SYNC", nullptr, t_sync}, {1, 0, "TMAP", nullptr, t_map},
};

inline lisp::Env test_env() {
    lisp::Env env = lisp::Env::fresh();
    for (const lisp::Builtin& row : kTestRows)
        env.set(lisp::Sym::make(row.name), Value(lisp::Subr{&row}));
    return env;
}

inline lisp::Machine machine_for(std::string_view text) {
    auto forms = lisp::read_all(text);
    EXPECT_TRUE(forms.ok()) << text;
    return lisp::Machine::forms(forms.ok() ? *forms : std::vector<Value>{});
}

inline lisp::Outcome run_text(lisp::Env& env, std::string_view text,
                              std::uint64_t budget = std::numeric_limits<std::uint64_t>::max()) {
    lisp::Machine m = machine_for(text);
    lisp::Ctx ctx{nullptr, &env};
    return m.run(ctx, budget);
}

// The value printed readably, or "error: " and the message.
inline std::string outcome_text(const lisp::Outcome& out) {
    if (auto* done = std::get_if<lisp::outcome::Done>(&out))
        return lisp::to_text(done->value, true);
    if (auto* failed = std::get_if<lisp::outcome::Failed>(&out))
        return "error: " + failed->error.message;
    return "parked";
}

inline std::string eval_text(lisp::Env& env, std::string_view text) {
    return outcome_text(run_text(env, text));
}

// The printed value of a symbol in the environment.
inline std::string var(const lisp::Env& env, std::string_view name) {
    return lisp::to_text(lisp::lookup(env, lisp::Sym::make(name)), true);
}

// A program and what it evaluates to (outcome_text), each run in a fresh
// test environment.
struct Case {
    const char* program;
    const char* expected;
};

inline void expect_cases(std::span<const Case> cases) {
    for (const Case& c : cases) {
        lisp::Env env = test_env();
        EXPECT_EQ(eval_text(env, c.program), c.expected) << c.program;
    }
}

} // namespace lisp_test
