// Quick select: a selection built from a filter (object type, layer, colour
// and one property condition), applied to the current space or to the
// current selection and merged into the selection as a new set, an addition
// or an exclusion. `qselect.info` tells a dialog which types are present and
// which properties they offer.
//
// Also the wildcard name matcher, shared by quick select and every name
// filter (layer names, linetypes loaded from a file, views, blocks,
// attributes).
//
//   run_qselect(s, {{"type", "Circle"}, {"property", "radius"}, {"operator", ">"}, {"value", 5}});
//   // {"handles":["2A"],"message":"1 item(s) selected","selected":1}
//   qselect::wildcard("L##", "l12");   // true: "#" is one ASCII digit
//   qselect::wildcard("a?c", "ac");    // false: "?" is exactly one character
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Drawing;
struct Entity;
struct EntityKind;
} // namespace zendral_model

namespace zendral_engine::cmd::qselect {

// The most entities of the current space quick select looks at, in draw order.
inline constexpr std::size_t kMaxCandidates = 2'000'000;
// `qselect.info` stops collecting property names from further objects once
// its list holds this many.
inline constexpr std::size_t kMaxInfoProperties = 200;

enum class Op { Equal, NotEqual, Greater, Less, Wildcard };

// An operator spelling, trimmed and ASCII lower-cased: "=", "==", "eq",
// "equals", "!=", "<>", "ne", "notequal", "not equal", ">", "gt", "greater",
// "greater than", "<", "lt", "less", "less than", "*", "like", "wildcard",
// "wildcard match". None for anything else.
std::optional<Op> parse_operator(std::string_view text);

// One property of an entity: its name and a JSON boolean, number or text.
using Property = std::pair<std::string, nlohmann::json>;
using Properties = std::vector<Property>;

// `qselect`: {type?, property?, operator?, value?, mode?, applyTo?, layer?,
// color?} → {selected, handles, message}. Changes only the selection.
EngineResult<JsonValue> run_qselect(Session& session, const nlohmann::json& args);
// `qselect.info`: {applyTo?, type?} → {count, types, properties, operators}.
EngineResult<JsonValue> run_info(Session& session, const nlohmann::json& args);

// The handles quick select looks at: the current selection when `applyTo`
// says so ("current", or more than two characters starting with "sel"),
// else the first kMaxCandidates entities of the current space.
EngineResult<std::vector<zendral_model::Handle>> candidates(const Session& session,
                                                            const nlohmann::json& args);

// Whether the kind passes the type filter: no filter, "", "*", "all" and
// "multiple" pass every kind; otherwise the display name or the DXF name,
// ignoring ASCII case ("Polyline" names both polyline kinds).
bool type_matches(const zendral_model::EntityKind& kind, std::optional<std::string_view> filter);

// The entity's properties from its property record: type, layer, color,
// linetype, lineweight, ltscale, handle, visible, the record's other scalar
// keys, then the kind's own values with points split into X, Y and Z. No two
// names share a key (`norm`).
Properties properties(const zendral_model::Drawing& drawing, const zendral_model::Entity& entity);

// The same list, without measuring the entity's bounds where its record
// needs them for nothing else.
Properties quick_properties(const zendral_model::Drawing& drawing,
                            const zendral_model::Entity& entity);

// The value of the first property whose name has the key of `name`; null
// when there is none.
const nlohmann::json* property(const Properties& list, std::string_view name);

// The value `properties` would give under the key `key` (already `norm`ed),
// worked out without building the whole list where that is possible; none
// when the entity has no such property.
std::optional<nlohmann::json> property_value(const zendral_model::Drawing& drawing,
                                             const zendral_model::Entity& entity,
                                             std::string_view key);

// The entity's value against the wanted one: numerically when the entity's
// value is a number and both read as numbers, else as texts (equal also when
// both texts name the same colour); the wildcard operator always on texts.
bool compare(const nlohmann::json& value, Op op, const nlohmann::json& wanted);

// A number from a JSON value: a text read as a distance or a decimal, a
// number, a boolean as 1 or 0; none for anything else or a non-finite result.
std::optional<double> as_num(const nlohmann::json& value);
// "Yes"/"No" for booleans, a text as itself, any other value as compact JSON.
std::string as_text(const nlohmann::json& value);

// A property name's key: white space, "-" and "_" removed, lower-cased
// ("Center X", "center-x" and "CENTERX" all give "centerx").
std::string norm(std::string_view name);

// Whether the whole of `text` matches `pattern`, without regard to case
// (full Unicode lower-casing). "*" matches any run of characters, also an
// empty one; "?" any one character; "#" one ASCII digit; every other
// character itself. Only the first 1024 characters of the lowered pattern
// and the first 4096 of the lowered text take part.
bool wildcard(std::string_view pattern, std::string_view text);

// Whether `text` matches at least one pattern of a comma-separated list, each
// trimmed of white space: "DOOR*, win?" . An empty piece matches only an
// empty text.
bool wildcard_any(std::string_view patterns, std::string_view text);

} // namespace zendral_engine::cmd::qselect
