// System variables by name: the one door through which the SETVAR, GETVAR
// and SYSVARS commands, a variable name typed at the command line, the
// drafting-settings dialog, the options and Lisp read and write them.
//
// A variable has no storage of its own. A name is trimmed and upper-cased,
// then resolved in this order: the catalogue of specially handled names (the
// drafting settings, process-wide settings, document and session state, a few
// header variables that need a conversion), the table of setting-backed
// variables (chamfer distances, hatch pattern, offset distance ...), the
// drawing's header, and the current dimension style.
//
//   sysvars::set(session, "polysides", 5);   // done
//   sysvars::get(session, " PolySides ");     // 5
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::sysvars {

// The variable's value, none when no variable has that name (or it needs an
// open drawing and there is none).
std::optional<nlohmann::json> get(const Session& session, std::string_view name);
// Sets a variable; a refused value changes nothing.
EngineResult<void> set(Session& session, std::string_view name, const nlohmann::json& value);
// Every listed variable with its value, keyed by name (SYSVARS).
nlohmann::json list(const Session& session);
// The names SET always refuses.
bool is_read_only(std::string_view name);

// The additional polar angles as text: degrees joined by ";" ("45;22.5").
// Reading takes at most 10 finite angles and gives radians.
std::optional<std::vector<double>> parse_angle_list(std::string_view text);
std::string format_angle_list(const std::vector<double>& radians);

// Conversions of a JSON argument.
std::optional<std::int64_t> as_i(const nlohmann::json& value);
std::optional<bool> as_bool(const nlohmann::json& value);
std::optional<double> as_f64(const nlohmann::json& value);
std::optional<zendral_geom::Vec2> as_pt(const nlohmann::json& value);
std::optional<std::uint8_t> small(const nlohmann::json& value, std::uint8_t max);

// The table of setting-backed variables kept in the drawing's header under
// their own names (CHAMFERA, HPNAME, POLYSIDES ...), and TRANSPARENCYDISPLAY.
namespace table {

// What `set` made of a name.
enum class SetAnswer { NotInTable, Done };

// Exact names, already trimmed and upper-cased.
std::optional<nlohmann::json> get(const Session& session, std::string_view name);
EngineResult<SetAnswer> set(Session& session, std::string_view name, const nlohmann::json& value);
// Adds every table variable and dimension variable the object does not hold
// yet, each read through sysvars::get.
void list(const Session& session, nlohmann::json& into);
// Whether the name is a read-only row (CPLOTSTYLE).
bool read_only(std::string_view name);
// The integer reading of the table's list and range rules.
std::optional<std::int64_t> int_value(const nlohmann::json& value);

} // namespace table

} // namespace zendral_engine::sysvars
