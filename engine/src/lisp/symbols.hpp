// The Lisp built-ins that name the kind of a value, work with symbols and
// their values, read a datum from a string and answer the version query, and
// three that are accepted and do nothing. SET, BOUNDP and VL-SYMBOL-VALUE
// reach the run's environment; the others are pure.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_engine/lisp/error.hpp"
#include "zendral_engine/lisp/eval.hpp"
#include "zendral_engine/lisp/value.hpp"

namespace zendral_engine::lisp {

inline constexpr std::string_view kVersionText = "Visual LISP 2026 (en)";

// TYPE: the symbol naming the value's kind (INT, REAL, STR, ...); nil for nil.
zendral_base::Result<Value, LispError> type(std::span<const Value> args);
// READ: the first datum of a string, nil without one; the rest is ignored.
zendral_base::Result<Value, LispError> read_fn(std::span<const Value> args);
zendral_base::Result<Value, LispError> vl_symbol_name(std::span<const Value> args);
zendral_base::Result<Value, LispError> vl_symbolp(std::span<const Value> args);
// VL-LOAD-COM, GC and REDRAW: any arguments, nil.
zendral_base::Result<Value, LispError> vl_load_com(std::span<const Value> args);
zendral_base::Result<Value, LispError> gc(std::span<const Value> args);
zendral_base::Result<Value, LispError> redraw(std::span<const Value> args);
// VER: any arguments, the version text.
zendral_base::Result<Value, LispError> ver(std::span<const Value> args);

// SET: changes the symbol's current binding (nil removes it) and gives the
// value.
zendral_base::Result<Flow, LispError> set_fn(Ctx& ctx, std::vector<Value> args);
// BOUNDP: T when the environment holds a value for the symbol.
zendral_base::Result<Flow, LispError> boundp(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> vl_symbol_value(Ctx& ctx, std::vector<Value> args);

} // namespace zendral_engine::lisp
