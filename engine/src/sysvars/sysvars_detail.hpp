// What the three parts of the system-variable layer share: name forms, the
// refusals, and the catalogue of specially handled names that `sysvars::get`
// and `sysvars::set` consult before the table, the header and the dimension
// style.
#pragma once

#include <numbers>

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"

namespace zendral_engine::sysvars::detail {

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kTau = 2.0 * std::numbers::pi;

// A finite angle in radians brought into [0, 2π); a remainder that comes out
// as 2π counts as 0.
double full_turn(double radians);

// Trimmed of white space, ASCII letters raised: the form every name is compared in.
std::string normalize(std::string_view name);

// "invalid parameters for `setvar`: invalid value for NAME", with
// " (expectation)" when one is given.
EngineError invalid_value(std::string_view name, std::string_view expectation = {});
// "invalid parameters for `setvar`: NAME is read-only".
EngineError read_only(std::string_view name);

// A real as a JSON number; null when it is not finite.
nlohmann::json real(double value);
// The shortest plain decimal text, without an exponent, that reads back to
// the same real ("0", "22.5", "0.000001").
std::string shortest(double value);

// What the catalogue says about a name when reading it.
struct CatalogueGet {
    bool handled = false;                // the name is one of the catalogue's
    std::optional<nlohmann::json> value; // its value; none, e.g. without a drawing
};
CatalogueGet catalogue_get(const Session& session, std::string_view name);

// Sets a catalogue name; none when the catalogue does not handle the name.
std::optional<EngineResult<void>> catalogue_set(Session& session, std::string_view name,
                                                const nlohmann::json& value);

} // namespace zendral_engine::sysvars::detail
