// The built-in function table and what fills a fresh environment from it,
// the resolution of function designators, the output channel of the print
// functions, and the built-ins that hand work back to the evaluator (EVAL,
// APPLY) or print (PRIN1, PRINC, PRINT, TERPRI).
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_engine/lisp/env.hpp"
#include "zendral_engine/lisp/error.hpp"
#include "zendral_engine/lisp/eval.hpp"
#include "zendral_engine/lisp/value.hpp"

namespace zendral_engine::lisp {

// The rows of the built-in table, in table order.
std::span<const Builtin> builtin_table();
// The row named so (upper-case), or null.
const Builtin* find_builtin(std::string_view name);

// Binds every row's name to its SUBR, then T to itself, PI to the REAL pi and
// PAUSE to a one-backslash string.
void install(Env& env);

// A SUBR or USUBR for a designator: the function itself, the function bound to
// a symbol, or a (LAMBDA ...) list made into a function.
zendral_base::Result<Value, LispError> callable(const Env& env, const Value& designator);

// Writes printed text, its bytes charged to the text budget: with no target
// or nil to the environment's output, with a FILE open for writing in this
// environment to that file's pending text. Any other target (a file opened
// for reading, closed or unknown here, or not a FILE) is refused naming
// "streamp" and nothing is charged.
zendral_base::Result<void, LispError> emit(Env& env, std::string_view text, const Value* target);

zendral_base::Result<Flow, LispError> eval_fn(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> apply(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> prin1(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> princ(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> print(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> terpri(Ctx& ctx, std::vector<Value> args);

} // namespace zendral_engine::lisp
