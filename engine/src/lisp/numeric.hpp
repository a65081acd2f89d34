// The numeric built-ins of the Lisp dialect: arithmetic, transcendental,
// bitwise, comparison and predicate functions. All are pure: evaluated
// arguments in, one value or an error out. Integers are signed 32-bit and
// every integer operation wraps around; angles are radians.
//
// Functions whose Lisp names collide with C or C++ names (abs, sqrt, float,
// ...) carry the suffix _fn.
#pragma once

#include <span>

#include "zendral_base/result.hpp"
#include "zendral_engine/lisp/error.hpp"
#include "zendral_engine/lisp/value.hpp"

namespace zendral_engine::lisp {

using NumResult = zendral_base::Result<Value, LispError>;

// + - * /: integer arithmetic when every argument is an INT, otherwise real.
NumResult add(std::span<const Value> args);
NumResult sub(std::span<const Value> args);
NumResult mul(std::span<const Value> args);
NumResult div(std::span<const Value> args);
// REM: the remainder of truncating division, folded from the left.
NumResult rem(std::span<const Value> args);
// 1+ and 1-.
NumResult one_plus(std::span<const Value> args);
NumResult one_minus(std::span<const Value> args);
NumResult abs_fn(std::span<const Value> args);
// MIN and MAX: an INT when every argument is one, otherwise a REAL.
NumResult min_fn(std::span<const Value> args);
NumResult max_fn(std::span<const Value> args);
// SQRT and LOG check the domain of their first argument before the count.
NumResult sqrt_fn(std::span<const Value> args);
NumResult log_fn(std::span<const Value> args);
NumResult exp_fn(std::span<const Value> args);
NumResult sin_fn(std::span<const Value> args);
NumResult cos_fn(std::span<const Value> args);
// ATAN of y, or the two-argument arc tangent of y over x.
NumResult atan_fn(std::span<const Value> args);
NumResult expt(std::span<const Value> args);
// FIX: truncation to an INT, or a REAL when out of the 32-bit range.
NumResult fix(std::span<const Value> args);
NumResult float_fn(std::span<const Value> args);
NumResult gcd(std::span<const Value> args);
NumResult logand(std::span<const Value> args);
NumResult logior(std::span<const Value> args);
// LSH: a logical shift of the 32-bit pattern; negative shifts go right.
NumResult lsh(std::span<const Value> args);
// ~: every bit inverted.
NumResult lognot(std::span<const Value> args);
// = /= < > <= >=: numbers as reals, two strings byte by byte; only
// neighbours are compared, and the first failing pair ends the call.
NumResult num_eq(std::span<const Value> args);
NumResult num_ne(std::span<const Value> args);
NumResult lt(std::span<const Value> args);
NumResult gt(std::span<const Value> args);
NumResult le(std::span<const Value> args);
NumResult ge(std::span<const Value> args);
NumResult zerop(std::span<const Value> args);
NumResult minusp(std::span<const Value> args);
NumResult numberp(std::span<const Value> args);

} // namespace zendral_engine::lisp
