// Catch points and program exits in Lisp.
//
// VL-CATCH-ALL-APPLY applies a function under a catch point: a catchable
// error raised anywhere below it, synchronous calls included, comes back as a
// catch-all error object, the pair (*VL-CATCH-ALL-APPLY-ERROR* . "message"),
// after the bindings of the calls it unwound have been restored. Uncatchable
// errors, EXIT and QUIT among them, pass through every catch point.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_engine/lisp/error.hpp"
#include "zendral_engine/lisp/eval.hpp"
#include "zendral_engine/lisp/value.hpp"

namespace zendral_engine::lisp {

inline constexpr std::string_view kCatchAllTag = "*VL-CATCH-ALL-APPLY-ERROR*";
inline constexpr std::string_view kExitMessage = "quit / exit abort";

// A new catch-all error object holding the message.
Value catch_all_error(std::string_view message);
// The cdr of a list whose car is the symbol *VL-CATCH-ALL-APPLY-ERROR*,
// whatever its kind; none for any other value.
std::optional<Value> catch_all_message(const Value& value);

// (vl-catch-all-apply f list): f applied to the list's elements under a catch
// point. Errors in resolving f or in the list are the call's own and are not
// caught.
zendral_base::Result<Flow, LispError> vl_catch_all_apply(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Value, LispError> vl_catch_all_error_p(std::span<const Value> args);
zendral_base::Result<Value, LispError> vl_catch_all_error_message(std::span<const Value> args);
// EXIT and QUIT: any arguments are ignored; the program ends with the
// uncatchable "quit / exit abort".
zendral_base::Result<Flow, LispError> exit(Ctx& ctx, std::vector<Value> args);

} // namespace zendral_engine::lisp
