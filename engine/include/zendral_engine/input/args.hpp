// Reading a command's JSON argument object, the same way for every command
// family: optional numbers, flags and texts with defaults, required numbers and
// points, sizes, points in their three notations, lists of points, the objects
// a command acts on, and support-file text given inline or by path.
//
// A key is looked up only when the argument value is an object; for any other
// value every key counts as missing. Optional helpers never fail: a value of
// the wrong type gives the default or nothing. Required helpers fail with
// `EngineError::InvalidParams`, whose message names the parameter in
// backquotes:
//
//   auto r = f64_req("circle", args, "radius");
//   // {"radius": "5"} → "invalid parameters for `circle`: `radius` (number) is required"
//   double start = f64_or(args, "startAngle", 0.0);
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_model/handle.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine {

// The key's value; null when `args` is not an object or lacks the key.
const nlohmann::json* member(const nlohmann::json& args, std::string_view key);

// The key's number (any JSON number, read as a double) when it is finite;
// otherwise `fallback`.
double f64_or(const nlohmann::json& args, std::string_view key, double fallback);

// The key's value when it is a JSON boolean; otherwise `fallback`.
bool bool_or(const nlohmann::json& args, std::string_view key, bool fallback);

// The key's text when it is a JSON string, borrowed from `args`.
std::optional<std::string_view> str_param(const nlohmann::json& args, std::string_view key);

// The key's text as a file path, like `str_param`, but failing with
// "`key` must not contain a NUL character" when it holds one: the system
// would end the name there and use another file.
EngineResult<std::optional<std::string_view>>
path_param(std::string_view cmd, const nlohmann::json& args, std::string_view key);

// The key's finite number; else "`key` (number) is required".
EngineResult<double> f64_req(std::string_view cmd, const nlohmann::json& args,
                             std::string_view key);

// A size: nothing when the key is missing or null; the number when it is
// finite and above 0 (or exactly 0 when `zero_allowed`); anything else fails
// with "`key` must be positive" or "`key` must be zero or positive".
EngineResult<std::optional<double>> size_param(std::string_view cmd, const nlohmann::json& args,
                                               std::string_view key, bool zero_allowed);

// A point in one of three notations: typed point text ("3,4", "@1,2", "5<90",
// read relative to the origin in decimal degrees counter-clockwise from east),
// an array whose first two elements are finite numbers (a z is ignored), or
// an object with finite numbers under `x` and `y`.
std::optional<zendral_geom::Vec2> point_value(const nlohmann::json& value);

// point_value of the key's value.
std::optional<zendral_geom::Vec2> point_param(const nlohmann::json& args, std::string_view key);

// The key's point; else "`key` ([x, y]) is required".
EngineResult<zendral_geom::Vec2> point_req(std::string_view cmd, const nlohmann::json& args,
                                           std::string_view key);

// The key's array of points; nothing when it is not an array or any element is
// not a point.
std::optional<std::vector<zendral_geom::Vec2>> points_param(const nlohmann::json& args,
                                                            std::string_view key);

// The points without consecutive near-duplicates: a point is kept when it lies
// more than 1e-12 from the last point kept. A repeated point that is not
// adjacent (a closed outline's first point at its end) stays.
std::vector<zendral_geom::Vec2> distinct_points(std::span<const zendral_geom::Vec2> points);

// A handle given as a hexadecimal string (`Handle::parse_hex`) or as a JSON
// integer stored without a fraction and not negative; nothing for any other
// value (a real such as 26.0, a negative number, null, a bool, an array...).
std::optional<zendral_model::Handle> handle_value(const nlohmann::json& value);

// The handles a command acts on. `handles` (an array) or else `handle` (one
// value), each handle a hexadecimal string or a non-negative integer, in the
// order given, duplicates kept and existence not checked; when neither key
// holds a value other than null, the given selection (the current drawing's,
// empty without a drawing). A malformed value fails with `EngineError::Message`.
EngineResult<std::vector<zendral_model::Handle>>
targets(const nlohmann::json& args, std::span<const zendral_model::Handle> selection);

// The size limit of support text, inline or read from a file: 8 MB.
inline constexpr std::size_t kSupportTextLimit = 8 * 1024 * 1024;

// The text of a support file (aliases, hatch patterns, linetypes) and where it
// came from: the path as given, or "the given text".
struct SupportText {
    std::string text;
    std::string source;

    friend bool operator==(const SupportText&, const SupportText&) = default;
};

// Support text: the string under `text_key` when there is one (the file is
// then not read), else the file named under `path_key`, decoded as UTF-8 with
// each invalid sequence replaced by U+FFFD. Nothing when args is not an object
// or neither key gives a value. Fails on text or a file above 8 MB, a file that
// cannot be read, and a path that is not a string.
EngineResult<std::optional<SupportText>> support_text(std::string_view cmd,
                                                      const nlohmann::json& args,
                                                      std::string_view path_key,
                                                      std::string_view text_key);

// The invalid-parameters error of `cmd` with `message`.
EngineError bad(std::string_view cmd, std::string_view message);
// The same with the message as a template, which the command line shows in
// the interface's language.
EngineError bad(std::string_view cmd, UserText message);

} // namespace zendral_engine
