// A session with one drawing open for Lisp tests, lines typed at its command
// line, and the history lines each step added.
#pragma once

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_engine/lisp/print.hpp"
#include "zendral_engine/session/lisp_state.hpp"
#include "zendral_engine/session/session.hpp"

namespace lisp_session_test {

namespace lisp = zendral_engine::lisp;
using Lines = std::vector<std::string>;

// (addline): a line from (0,0) to (1,0) in the current drawing.
inline zendral_base::Result<lisp::Flow, lisp::LispError> t_addline(lisp::Ctx& ctx,
                                                                   std::vector<lisp::Value>) {
    auto added = ctx.session->add_entity(
        zendral_model::EntityKind{zendral_model::Line{{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}}});
    if (!added) return zendral_base::fail(lisp::LispError::catchable(added.error().text()));
    return lisp::Flow{lisp::flow::Value{lisp::Value::sym("T")}};
}
// (boom): a fault of the implementation rather than a Lisp error.
inline zendral_base::Result<lisp::Flow, lisp::LispError> t_boom(lisp::Ctx&,
                                                                std::vector<lisp::Value>) {
    throw std::runtime_error("boom");
}
inline const lisp::Builtin kSessionTestRows[] = {
    {1, 0, "ADDLINE", nullptr, t_addline},
    {1, 0, "BOOM", nullptr, t_boom},
};

struct LispSession {
    zendral_engine::Session s = zendral_engine::Session::empty();
    std::size_t mark = 0;

    LispSession() { s.new_drawing(true); }

    std::uint64_t doc_id() const { return s.docs[s.current].id; }

    // Makes every slice of a program one chunk of steps, however fast the
    // machine: a program of a few chunks then spans as many frames, where
    // the default slice (at least 400,000 steps) needs programs a hundred
    // times longer to show the same.
    void chunk_slices() {
        zendral_engine::SlicePace& pace = s.lisp_state->pace;
        pace.min_us = pace.max_us = 0;
        pace.min_steps = 0;
    }

    // The current drawing's environment with the test built-ins bound.
    void with_test_builtins() {
        lisp::Env env = lisp::Env::fresh();
        for (const lisp::Builtin& row : kSessionTestRows)
            env.set(lisp::Sym::make(row.name), lisp::Value(lisp::Subr{&row}));
        s.lisp_state->envs.insert_or_assign(doc_id(), std::move(env));
    }

    // Types each line; the lines the history gained.
    Lines type(std::initializer_list<std::string_view> lines) {
        const std::size_t from = s.history.size();
        for (std::string_view line : lines) {
            if (auto r = s.cmdline(line); !r) s.echo("failed: " + r.error().text());
        }
        return {s.history.begin() + static_cast<std::ptrdiff_t>(from), s.history.end()};
    }
    // The history lines added since the last call.
    Lines since() {
        Lines out(s.history.begin() + static_cast<std::ptrdiff_t>(mark), s.history.end());
        mark = s.history.size();
        return out;
    }
    std::size_t count() const {
        return s.docs[s.current].drawing->space(zendral_model::Space::model())->size();
    }
    std::string var(std::string_view name) const {
        return lisp::to_text(s.lisp_var(name), true);
    }
};

} // namespace lisp_session_test
