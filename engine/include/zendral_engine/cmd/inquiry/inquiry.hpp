// The inquiry family's shared helpers and its machine-readable queries of the
// current drawing: `drawing.inspect` (one snapshot of the drawing, its tables,
// selection, undo steps and view) and the paged searches `entities` (entity
// summaries by kind, layer and window) and `texts` (the readable text of
// texts, multiline texts, attributes and multileaders).
//
// The queries only read: the drawing, the selection, the view and the undo
// history stay as they are.
//
//   run_inspect(session, {{"limit", 10}});              // {"blocks":[...],"counts":{...},...}
//   run_entities(session, {{"type", "insert"}});        // {"count":3,"entities":[...],...}
//   run_texts(session, {{"contains", "note"}});         // {"count":1,"texts":[...],...}
//   fmt_d(session, 3.14159);                            // "3.1416" with LUNITS 2, LUPREC 4
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_model/entity.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::inquiry {

// --- Shared helpers ---

// A distance in the current drawing's linear units: LUNITS (default 2) and
// LUPREC (default 4), each read as an integer; both defaults without a drawing.
std::string fmt_d(const Session& session, double distance);

// An angle in radians in the current drawing's angular units: AUNITS and
// AUPREC (both default 0), read like fmt_d's variables.
std::string fmt_a(const Session& session, double radians);

// The direction of (dx, dy) in the XY plane, in [0, 2π); 0 when it cannot be
// computed (a vector with an infinite or NaN part).
double xy_angle(double dx, double dy);

// Echoes a multi-line text one line at a time: split at line feeds, a
// carriage return before a line feed dropped, no empty trailing line.
void echo_lines(Session& session, std::string_view text);

// The next point of a measurement from a typed length: the last point moved by
// the length along the direction of the last two points ((1, 0) with one
// point, or when they are 1e-9 or less apart). None for input other than typed
// text, with no points so far, or when the new point is not finite; the error
// "Requires a distance." when the text is no distance.
EngineResult<std::optional<zendral_geom::Vec2>>
length_input(std::span<const zendral_geom::Vec2> points, Input input);

// --- Drawing queries ---

// The record of one entity: "color" (its colour's name), "geometry" (the
// JSON form of its kind), "handle" (upper-case hexadecimal), "layer",
// "transparency" and "type" (the kind's display name). Never fails.
nlohmann::json entity_summary(const zendral_model::Entity& entity);
// The same record with at most `items` elements in all the lists of its
// geometry together (vertices, points, loops, knots ...), the first ones in
// the order the form writes them; `items` is lowered by those kept. A record
// whose geometry lost elements says so with "truncated": true. A reply of
// summaries is bounded this way however large one entity is: its size and
// the time to make it follow what is kept.
nlohmann::json entity_summary(const zendral_model::Entity& entity, std::uint64_t& items);

// The list elements that the geometry of at most `limit` summaries holds in
// one reply of drawing.inspect or `entities`: 100 for each on average
// (saturating). The summary that reaches it is the last of the reply.
inline constexpr std::uint64_t kElementsPerSummary = 100;
std::uint64_t element_budget(std::uint64_t limit);

// The longest reply line of the control channel, in bytes: a drawing of
// 64 MiB in base64 with room for its envelope.
inline constexpr std::size_t kMaxReplyLine = 4 * (((std::size_t{64} << 20) + 2) / 3) + 65536;

// drawing.inspect {entities?: bool, limit?: n}: the snapshot of the current
// drawing, within the channel's reply line; fails with "no active document"
// and as `inspect_within` does.
EngineResult<JsonValue> run_inspect(Session& session, const nlohmann::json& args);
// The same snapshot, refused (invalid parameters: "the reply would be longer
// than the line limit of N bytes; ask for fewer entities with `limit`") as
// soon as its text, counted as the entity summaries are made, would pass
// `max_bytes`: a limit in the millions never builds a reply that cannot be
// sent.
EngineResult<JsonValue> inspect_within(Session& session, const nlohmann::json& args, std::size_t max_bytes);

// entities {type?, layer?, window?, crossing?, limit?, offset?} →
// {count, entities, offset, returned}.
EngineResult<JsonValue> run_entities(Session& session, const nlohmann::json& args);

// texts {contains?, layer?, window?, limit?, offset?} →
// {count, offset, returned, texts}.
EngineResult<JsonValue> run_texts(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::inquiry
