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
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_model/entity/common.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/named_table.hpp"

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

// The header variable that keeps the layer table as it was before the last
// LAYISO turned layers off, for LAYUNISO.
inline constexpr std::string_view kLayerIsoVar = "ZENDRAL_LAYISO";

// --- Deleting one layer, and the quick toggles ---

// The layer names of the target objects (`handles`, `handle` or the
// selection) as the objects spell them, sorted by bytes, each spelling once.
// Handles that no space holds (block contents included) add nothing.
EngineResult<std::vector<std::string>> obj_layers(const Session& session,
                                                  const nlohmann::json& args);

// A change made to one layer record by a toggle.
using LayerChange = std::function<void(zendral_model::Layer&)>;

// The body of LAYFRZ, LAYOFF, LAYLCK and LAYULK: takes the layer-previous
// snapshot, applies `change` to the record of each layer of the targets (the
// current layer is never left frozen), clears the selection and answers
// {"layers": obj_layers}.
EngineResult<JsonValue> set_obj_layers(Session& session, const nlohmann::json& args,
                                       const LayerChange& change);

// {name}: removes an empty layer (every record of that name, in any letter
// case) and forgets it in the paper-space viewports.
EngineResult<JsonValue> run_delete(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_layfrz(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_layoff(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_laylck(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_layulk(Session& session, const nlohmann::json& args);
// Every layer on, or thawed; the arguments are not read.
EngineResult<JsonValue> run_layon(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_laythw(Session& session, const nlohmann::json& args);

// The typed forms: select, then run the JSON runner of the same name.
EngineResult<std::unique_ptr<Interactive>> start_laycur(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_layfrz(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_layoff(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_laylck(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_layulk(const Session& session);
// Select, then type the layer the objects move to.
EngineResult<std::unique_ptr<Interactive>> start_laymch(const Session& session);

// --- Layer tools on objects ---

// {handles?}: the targets move to the current layer; {"changed": count}.
EngineResult<JsonValue> run_laycur(Session& session, const nlohmann::json& args);
// {handles?, layer}: the layer is created when missing, then the targets
// move to it; {"changed": count}.
EngineResult<JsonValue> run_laymch(Session& session, const nlohmann::json& args);
// {handles?}: the first layer of the targets (in byte order) becomes
// current; {"message": "... is now the current layer."}.
EngineResult<JsonValue> run_laymcur(Session& session, const nlohmann::json& args);

// --- Isolation and the previous layer table ---

// {handles?}: every layer but those of the targets is turned off.
EngineResult<JsonValue> run_layiso(Session& session, const nlohmann::json& args);
// Puts back the layer table saved by the last LAYISO.
EngineResult<JsonValue> run_layuniso(Session& session, const nlohmann::json& args);
// Puts back the layer-previous snapshot.
EngineResult<JsonValue> run_layerp(Session& session, const nlohmann::json& args);

// The current layer's name: CLAYER when it is a text, else "0".
std::string current_layer(const zendral_model::Drawing& drawing);

// --- Merging layers, and deleting layers with their objects ---

namespace merge {

// The most names taken from one JSON array.
inline constexpr std::size_t kMaxNames = 10000;
// The most names taken from one typed list.
inline constexpr std::size_t kMaxTypedNames = 1000;

// The texts under `key`: one text, or the texts of an array (other elements
// skipped, at most kMaxNames); empty for anything else.
std::vector<std::string> names_param(const nlohmann::json& args, std::string_view key);

// Layer 0 (exactly) and Defpoints (any ASCII case) always stay.
bool is_protected(std::string_view name);

// Why the layer cannot be merged away (or deleted), or none.
std::optional<UserText> source_refusal(const zendral_model::Drawing& drawing, std::string_view name,
                                       bool deleting);

// The layers the names stand for (trimmed, any ASCII case), each once, in the
// table's spelling and the order first named; refuses an empty list, an
// unknown name and a layer that `source_refusal` keeps.
EngineResult<std::vector<std::string>> resolve_sources(const zendral_model::Drawing& drawing,
                                                       std::string_view command,
                                                       const std::vector<std::string>& names,
                                                       bool deleting);

// The names as a set that ignores ASCII case.
zendral_model::FoldedSet lower_set(const std::vector<std::string>& names);

// The handles of the store's entities on the set's layers, in store order.
std::vector<zendral_model::Handle> on_layers(const zendral_model::EntityStore& store,
                                             const zendral_model::FoldedSet& set);

// Moves every entity on the set's layers (model space, each layout, each
// block definition that is not an external reference) to `target`; the
// number moved. Stores and blocks without such entities are not copied.
std::size_t for_each_store(zendral_model::Drawing& drawing, const zendral_model::FoldedSet& set,
                           std::string_view target);

// Takes the set's layers out of the frozen-layer lists and the layer colours
// of every paper-space viewport.
void forget_in_viewports(zendral_model::Drawing& drawing, const zendral_model::FoldedSet& set);

// `"A"` or `"A", "B"`: the names alone, which a sentence for one layer or
// for several takes as its value.
std::string quoted_names(const std::vector<std::string>& names);
// `layer "A"` or `layers "A", "B"`.
std::string quoted(const std::vector<std::string>& names);
// "1 object", "0 objects", "5 objects".
std::string plural(std::size_t count);

// {from: name | [names], to}: {merged, into, moved, message}.
EngineResult<JsonValue> run_laymrg(Session& session, const nlohmann::json& args);
// {names?, name?: name | [names]}: {deleted, erased, message}.
EngineResult<JsonValue> run_laydel(Session& session, const nlohmann::json& args);

// The typed LAYMRG and LAYDEL: layers chosen by object or by name, the
// target layer (merging), a warning to confirm, then the JSON runner.
class LayerRemove final : public Interactive {
  public:
    enum class Stage { PickSources, TypeSources, PickTarget, TypeTarget, Confirm };

    explicit LayerRemove(bool delete_mode) : delete_mode(delete_mode) {}

    std::vector<std::string> sources;
    std::optional<std::string> target;
    bool delete_mode = false;
    Stage stage = Stage::PickSources;

    std::string name() const override { return delete_mode ? "LAYDEL" : "LAYMRG"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

  private:
    void add_source(Session& session, std::string_view name);
    void set_target(Session& session, std::string_view name);
    void confirm(Session& session);
    std::vector<std::string> layers_of(const Session& session,
                                       const std::vector<zendral_model::Handle>& handles) const;
    EngineResult<Step> apply(Session& session);
    void typed_list(Session& session, std::string_view text);
    void echo_sources(Session& session) const;
};

EngineResult<std::unique_ptr<Interactive>> start_laymrg(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_laydel(const Session& session);

} // namespace merge

// --- Records and listing ---
// The current layer's name: CLAYER when it is a text, else "0".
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
