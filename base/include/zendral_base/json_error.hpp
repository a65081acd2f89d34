// The system's JSON reading messages. Every reader of a JSON argument or a
// stored JSON payload phrases its failures with these, so that a bad argument
// reads the same wherever it is given:
//
//   missing field `x`
//   duplicate field `x`
//   unknown variant `foo`, expected one of `a`, `b`, `c`
//   invalid type: string "abc", expected struct Vec2
//   invalid value: integer `300`, expected u8
//   invalid length 1, expected struct Vec2 with 2 elements
#pragma once

#include <cstddef>
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "zendral_base/result.hpp"

namespace zendral_base::json_error {

std::string missing_field(std::string_view field);
std::string duplicate_field(std::string_view field);
std::string unknown_variant(std::string_view found,
                            std::initializer_list<std::string_view> expected);
std::string invalid_type(const nlohmann::json& found, std::string_view expected);
std::string invalid_value(const nlohmann::json& found, std::string_view expected);
std::string invalid_length(size_t found, std::string_view expected);

// How a value is named in an error: string "abc", integer `5`, floating
// point `1.5`, boolean `true`, null, map, sequence.
std::string describe(const nlohmann::json& value);

} // namespace zendral_base::json_error

namespace zendral_base {

// Parses JSON text. Syntax errors and keys repeated within one object are
// errors whose message ends with " at line L column C".
Result<nlohmann::json> parse_json(std::string_view text);

struct JsonParseOptions {
    // A key repeated within one object keeps its last value instead of
    // failing the parse (files that hand-editing may leave so).
    bool last_duplicate_wins = false;
    // Arrays and objects nested deeper than this fail with "recursion limit
    // exceeded (more than N nested arrays and objects)"; 0 means no limit.
    std::size_t max_depth = 0;
};
Result<nlohmann::json> parse_json(std::string_view text, const JsonParseOptions& options);

} // namespace zendral_base
