// The layer commands: making, changing and listing layers, the current
// layer, the quick layer tools, isolation, layer states, merge and delete.
//
//   layer::parse_lw(json("0.35mm"));   // Lineweight::of_mm100(35)
//   layer::valid_name("Walls|Old");    // false: "|" marks external layers
//   session.execute("layer.set", {{"name", "Walls"}, {"newName", "Brick"}});
//   session.execute("layerstate.save", {{"name", "Plan"}});
//
// Names that the commands give (layers, layer states) are trimmed and held to
// the layer-name rule. Every runner checks all of its arguments before it
// changes anything, so a refused command leaves the drawing as it was.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_model/entity/common.hpp"

namespace zendral_model {
struct Drawing;
struct Layer;
struct Linetype;
class EntityStore;
} // namespace zendral_model

namespace zendral_engine::cmd::layer {

// The layer-name rule: 1 to 255 bytes, not all white space, no control
// character and none of < > / \ " : ; ? * | , = `. The name is checked as
// given; callers trim it first.
bool valid_name(std::string_view name);

// A lineweight from JSON: "ByLayer", "ByBlock", "Default" (any case), or
// millimetres as a number or a text with an optional "mm". Millimetres are
// rounded to hundredths and clamped to 0 .. 2.11; other values give nothing.
std::optional<zendral_model::Lineweight> parse_lw(const nlohmann::json& value);

// The header variable that keeps the layer table as it was before the last
// layer command that changed layer settings, for LAYERP.
inline constexpr std::string_view kLayerPrevVar = "ZENDRAL_LAYERP";

// Saves the whole layer table (compact JSON text) as the layer-previous
// snapshot, replacing the one before.
void prev_push(zendral_model::Drawing& drawing);

// --- Records and listing ---

// The current layer's name: CLAYER when it is a text, else "0".
std::string current_layer(const zendral_model::Drawing& drawing);

// One layer as the listing shows it: name, flags, colour and its screen
// colour ("#rrggbb"), linetype, lineweight, transparency, description,
// plot style, new-viewport freeze and whether it is `current`.
nlohmann::json layer_json(const zendral_model::Layer& layer, bool current);

// The layers that hold objects, each name lower-cased (ASCII): the entities
// of model space, of every layout and of every block definition, at most the
// first kUsedLayersBudget of them.
inline constexpr std::size_t kUsedLayersBudget = 5'000'000;
std::unordered_set<std::string> used_layers(const zendral_model::Drawing& drawing);

// LAYER {} → {layers: [layer_json + used], states: [names]}.
EngineResult<JsonValue> run_list(Session& session, const nlohmann::json& args);

// --- Creation and settings ---

// The linetype a layer command names under `linetype`, spelt as the table
// holds it; none when the key is absent or null. ByLayer, ByBlock and
// linetypes the drawing has not loaded are `command`'s errors.
EngineResult<std::optional<std::string>>
loaded_linetype(const std::vector<zendral_model::Linetype>& linetypes, std::string_view command,
                const nlohmann::json& args);

// Writes the optional settings of `args` onto a layer record: on, frozen,
// locked, plot, plotStyle, color, linetype, lineweight, transparency,
// newVpFreeze, description. A value that fails its check is an error of
// `layer`; the record may then be half written, so callers pass a copy.
EngineResult<void> apply(zendral_model::Layer& layer, const nlohmann::json& args);

// Puts every entity of the store whose layer matches `from` (ASCII case
// ignored) on layer `to`, one by one, so untouched chunks stay shared.
void repoint(zendral_model::EntityStore& store, std::string_view from, std::string_view to);

// LAYER.NEW {name, color?, linetype?, lineweight?, current?, ...apply keys} → null.
EngineResult<JsonValue> run_new(Session& session, const nlohmann::json& args);
// LAYER.SET {name, newName?, ...apply keys} → null. A rename follows the
// layer into every object, the current layer, the saved layer states, the
// layer snapshots and the viewports' frozen lists and colours.
EngineResult<JsonValue> run_set(Session& session, const nlohmann::json& args);
// LAYER.CURRENT {name} → null: thaws the layer, snapshots the table for
// LAYERP and makes the layer current.
EngineResult<JsonValue> run_current(Session& session, const nlohmann::json& args);

// --- Layer states ---

// LAYERSTATE.SAVE {name}: the whole layer table under that (trimmed) name,
// replacing a state of exactly that name.
EngineResult<JsonValue> run_state_save(Session& session, const nlohmann::json& args);
// LAYERSTATE.RESTORE {name}: each saved layer that still exists gets its
// saved settings back; no layer is created.
EngineResult<JsonValue> run_state_restore(Session& session, const nlohmann::json& args);
// LAYERSTATE.LIST {} → {states: [{name, layers}], message}.
EngineResult<JsonValue> run_state_list(Session& session, const nlohmann::json& args);
// LAYERSTATE.DELETE {name}.
EngineResult<JsonValue> run_state_delete(Session& session, const nlohmann::json& args);
// LAYERSTATE.RENAME {from, to}.
EngineResult<JsonValue> run_state_rename(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::layer
