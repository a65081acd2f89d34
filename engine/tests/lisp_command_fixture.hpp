// A Lisp environment bound to a real session with one new drawing: program
// text runs through the evaluator machine with the session in its context,
// and a parked run can be driven on after the test gives the session input.
#pragma once

#include <limits>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "lisp_eval_fixture.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/lisp/eval.hpp"
#include "zendral_engine/session.hpp"

namespace lisp_test {

struct LispSession {
    zendral_engine::testing::Harness harness;
    lisp::Env env = test_env();
    lisp::Machine machine;

    zendral_engine::Session& session() { return harness.session(); }

    // Starts a new run of the text.
    lisp::Outcome run(std::string_view text) {
        machine = machine_for(text);
        return resume();
    }
    // Drives the current run on, as the session does after a parked run's
    // command took its next input.
    lisp::Outcome resume() {
        lisp::Ctx ctx{&harness.session(), &env};
        return machine.run(ctx, std::numeric_limits<std::uint64_t>::max());
    }
    // The printed value or "error: " and the message, of a new run.
    std::string eval(std::string_view text) { return outcome_text(run(text)); }

    void bind(std::string_view name, Value value) {
        env.set(lisp::Sym::make(name), std::move(value));
    }
};

} // namespace lisp_test
