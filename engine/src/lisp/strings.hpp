// The string built-ins of the Lisp dialect: making, measuring, cutting,
// converting, searching and trimming strings, and taking file names apart.
// All are pure built-ins. Positions and lengths count characters (a malformed
// UTF-8 byte counts as one), never bytes; a fresh result is bounded by the
// evaluator like any new string, and STRCAT refuses to build one past 8 MiB.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "zendral_base/result.hpp"
#include "zendral_engine/lisp/error.hpp"
#include "zendral_engine/lisp/value.hpp"

namespace zendral_engine::lisp {

// The whole text in upper (or lower) case by the root locale's full Unicode
// rules, as STRCASE changes it; text the mapper refuses keeps ASCII mapping.
std::string map_case(std::string_view text, bool upper);

// Named with "_fn" where the C library has a function of the same name.

using StringResult = zendral_base::Result<Value, LispError>;

StringResult strcat_fn(std::span<const Value> args);
StringResult strlen_fn(std::span<const Value> args);
StringResult substr(std::span<const Value> args);
StringResult strcase(std::span<const Value> args);
StringResult itoa_fn(std::span<const Value> args);
StringResult atoi_fn(std::span<const Value> args);
StringResult atof_fn(std::span<const Value> args);
StringResult chr(std::span<const Value> args);
StringResult ascii(std::span<const Value> args);

StringResult vl_string_search(std::span<const Value> args);
StringResult vl_string_subst(std::span<const Value> args);
StringResult vl_string_trim(std::span<const Value> args);
StringResult vl_string_left_trim(std::span<const Value> args);
StringResult vl_string_right_trim(std::span<const Value> args);
StringResult vl_string_translate(std::span<const Value> args);
StringResult vl_string_to_list(std::span<const Value> args);
StringResult vl_list_to_string(std::span<const Value> args);
StringResult vl_filename_base(std::span<const Value> args);
StringResult vl_filename_extension(std::span<const Value> args);
StringResult vl_filename_directory(std::span<const Value> args);

} // namespace zendral_engine::lisp
