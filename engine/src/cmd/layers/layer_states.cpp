// Named layer states: copies of the whole layer table saved in the drawing
// and put back on request. State names are compared byte for byte.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/layer.hpp"

namespace zendral_engine::cmd::layer {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::LayerState;
namespace utf8 = zendral_base::utf8;

namespace {

constexpr std::string_view kNoSuchState = "no such layer state";

EngineResult<std::string_view> required_text(std::string_view command, const json& args,
                                             std::string_view key) {
    const auto text = str_param(args, key);
    if (!text) return fail(bad(command, "`" + std::string(key) + "` is required"));
    return *text;
}

// A name a state is given: trimmed, and held to the layer-name rule so that
// it can be typed back and written into any file.
EngineResult<std::string> state_name(std::string_view command, std::string_view given) {
    std::string name(utf8::trim(given));
    if (!valid_name(name)) return fail(bad(command, "invalid name"));
    return name;
}

EngineResult<const Drawing*> reading(Session& session) {
    auto state = session.state();
    if (!state) return fail(state.error());
    return (*state)->drawing.get();
}

bool named(const LayerState& s, std::string_view name) {
    return s.name == name;
}

} // namespace

EngineResult<JsonValue> run_state_save(Session& session, const json& args) {
    constexpr std::string_view kCmd = "layerstate.save";
    auto given = required_text(kCmd, args, "name");
    if (!given) return fail(given.error());
    auto name = state_name(kCmd, *given);
    if (!name) return fail(name.error());
    if (auto d = reading(session); !d) return fail(d.error());

    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    Drawing& w = **drawing;
    // Saving under a name in use replaces that state and moves it last.
    std::erase_if(w.layer_states, [&](const LayerState& s) { return named(s, *name); });
    w.layer_states.push_back(LayerState{*name, w.layers.records()});
    return JsonValue();
}

EngineResult<JsonValue> run_state_restore(Session& session, const json& args) {
    constexpr std::string_view kCmd = "layerstate.restore";
    auto name = required_text(kCmd, args, "name");
    if (!name) return fail(name.error());
    auto d = reading(session);
    if (!d) return fail(d.error());
    const auto& states = (*d)->layer_states;
    const auto found = std::find_if(states.begin(), states.end(),
                                    [&](const LayerState& s) { return named(s, *name); });
    if (found == states.end()) return fail(bad(kCmd, kNoSuchState));

    // Where each saved layer goes, looked up before the table changes: a
    // saved layer that no longer exists is passed over, none is created.
    // The records are copied now, since taking the drawing for writing may
    // copy it and let the state read here go.
    std::vector<std::pair<std::size_t, zendral_model::Layer>> restored;
    for (const zendral_model::Layer& saved : found->layers)
        if (const auto at = (*d)->layers.index_of(saved.name)) restored.emplace_back(*at, saved);
    if (restored.empty()) return JsonValue();

    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    auto& layers = (*drawing)->layers.records_mut();
    for (auto& [at, saved] : restored) layers[at] = std::move(saved);
    return JsonValue();
}

EngineResult<JsonValue> run_state_list(Session& session, const json&) {
    auto d = reading(session);
    if (!d) return fail(d.error());
    json states = json::array();
    std::string names;
    for (const LayerState& s : (*d)->layer_states) {
        states.push_back({{"name", s.name}, {"layers", s.layers.size()}});
        if (!names.empty()) names += ", ";
        names += s.name;
    }
    if ((*d)->layer_states.empty()) names = "No saved layer states.";
    return JsonValue(json{{"message", std::move(names)}, {"states", std::move(states)}});
}

EngineResult<JsonValue> run_state_delete(Session& session, const json& args) {
    constexpr std::string_view kCmd = "layerstate.delete";
    auto name = required_text(kCmd, args, "name");
    if (!name) return fail(name.error());
    auto d = reading(session);
    if (!d) return fail(d.error());
    const auto& states = (*d)->layer_states;
    if (std::none_of(states.begin(), states.end(),
                     [&](const LayerState& s) { return named(s, *name); }))
        return fail(bad(kCmd, kNoSuchState));

    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    std::erase_if((*drawing)->layer_states, [&](const LayerState& s) { return named(s, *name); });
    return JsonValue();
}

EngineResult<JsonValue> run_state_rename(Session& session, const json& args) {
    constexpr std::string_view kCmd = "layerstate.rename";
    auto from = required_text(kCmd, args, "from");
    if (!from) return fail(from.error());
    auto to = required_text(kCmd, args, "to");
    if (!to) return fail(to.error());
    auto name = state_name(kCmd, *to);
    if (!name) return fail(name.error());

    auto d = reading(session);
    if (!d) return fail(d.error());
    const auto& states = (*d)->layer_states;
    if (std::any_of(states.begin(), states.end(),
                    [&](const LayerState& s) { return named(s, *name); }))
        return fail(bad(kCmd, "layer state `" + *name + "` already exists"));
    const auto found = std::find_if(states.begin(), states.end(),
                                    [&](const LayerState& s) { return named(s, *from); });
    if (found == states.end()) return fail(bad(kCmd, kNoSuchState));
    const auto at = static_cast<std::size_t>(found - states.begin());
    const std::string old_name = found->name;

    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    Drawing& w = **drawing;
    w.layer_states[at].name = *name;
    // Named views that keep their layer snapshot in this state follow it.
    for (zendral_model::NamedView& v : w.views)
        if (v.layerState && *v.layerState == old_name) v.layerState = *name;
    return JsonValue();
}

} // namespace zendral_engine::cmd::layer
