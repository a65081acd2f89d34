// The layer listing: one layer as JSON, the layers that hold objects, and
// the LAYER command's JSON runner.
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/layer.hpp"

namespace zendral_engine::cmd::layer {

using nlohmann::json;
using zendral_model::Drawing;

namespace {

// "#rrggbb", lower-case digits.
std::string hex_rgb(zendral_color::Rgb c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

// Walks one store into the set until the budget is spent. Neighbouring
// entities mostly share a layer, so a name equal to the one just seen is
// passed over before any hashing, and a name already in the set is found
// without building its lower-cased copy.
void collect_layers(const zendral_model::EntityStore& store, zendral_model::FoldedSet& seen,
                    const std::string*& last, std::size_t& budget) {
    for (const zendral_model::EntityPtr& e : store.iter()) {
        if (budget == 0) return;
        --budget;
        const std::string& name = e->common.layer;
        if (last != nullptr && name == *last) continue;
        last = &name;
        if (seen.find(std::string_view(name)) == seen.end()) seen.insert(name);
    }
}

} // namespace

std::string current_layer(const Drawing& drawing) {
    return drawing.header.str("CLAYER", "0");
}

json layer_json(const zendral_model::Layer& layer, bool current) {
    const zendral_color::Color white = zendral_color::Color::Index{7};
    json out = json::object();
    out["name"] = layer.name;
    out["on"] = layer.on;
    out["frozen"] = layer.frozen;
    out["locked"] = layer.locked;
    out["plot"] = layer.plot;
    out["color"] = layer.color.name();
    out["colorRgb"] = hex_rgb(layer.color.resolve(white, white));
    out["linetype"] = layer.linetype;
    out["lineweight"] = layer.lineweight.name();
    out["transparency"] = layer.transparency;
    out["description"] = layer.description;
    out["current"] = current;
    out["newVpFreeze"] = layer.vpFreezeNew;
    out["plotStyle"] = layer.plotStyle;
    return out;
}

std::unordered_set<std::string> used_layers(const Drawing& drawing) {
    // The names are gathered with ASCII letters folded in the comparison and
    // lowered only once each, at the end.
    zendral_model::FoldedSet seen;
    const std::string* last = nullptr; // the drawing is not changed while it is walked
    std::size_t budget = kUsedLayersBudget;
    collect_layers(drawing.model, seen, last, budget);
    for (const zendral_model::Layout& layout : drawing.layouts)
        collect_layers(layout.entities, seen, last, budget);
    for (const auto& [name, block] : drawing.blocks)
        collect_layers(block->entities, seen, last, budget);

    std::unordered_set<std::string> used;
    used.reserve(seen.size());
    for (const std::string& name : seen) used.insert(zendral_base::utf8::ascii_lower(name));
    return used;
}

EngineResult<JsonValue> run_list(Session& session, const json&) {
    auto state = session.state();
    if (!state) return zendral_base::fail(state.error());
    const Drawing& d = *(*state)->drawing;
    const std::string current = current_layer(d);
    const std::unordered_set<std::string> used = used_layers(d);

    json layers = json::array();
    for (const zendral_model::Layer& l : d.layers) {
        json item = layer_json(l, zendral_base::utf8::ascii_iequal(l.name, current));
        item["used"] = used.contains(zendral_base::utf8::ascii_lower(l.name));
        layers.push_back(std::move(item));
    }
    json states = json::array();
    for (const zendral_model::LayerState& s : d.layer_states) states.push_back(s.name);
    return JsonValue(json{{"layers", std::move(layers)}, {"states", std::move(states)}});
}

} // namespace zendral_engine::cmd::layer
