// Isolating the layers of chosen objects (LAYISO), and putting back a saved
// layer table: the one LAYISO saved (LAYUNISO) or the layer-previous
// snapshot (LAYERP). Both saved tables live as JSON text in header variables,
// so they travel with the drawing and its undo snapshots; restoring one does
// not consume it.
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "session/result_message.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/layer.hpp"

namespace zendral_engine::cmd::layer {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::FoldedSet;
using zendral_model::Layer;

namespace {

void iso_collect_used(const zendral_model::EntityStore& store, FoldedSet& used) {
    for (const auto& e : store.iter()) used.insert(e->common.layer);
}

// The saved table, followed by the records of the present table that it
// lacks and that something still names: an object anywhere (block
// definitions included) or CLAYER. A restore must not leave objects on a
// layer that no longer has a record, even one made after the save.
std::vector<Layer> iso_with_layers_in_use(const Drawing& drawing, std::vector<Layer> saved) {
    FoldedSet used;
    iso_collect_used(drawing.model, used);
    for (const auto& layout : drawing.layouts) iso_collect_used(layout.entities, used);
    for (const auto& [name, block] : drawing.blocks) iso_collect_used(block->entities, used);
    used.insert(current_layer(drawing));

    FoldedSet present;
    for (const Layer& l : saved) present.insert(l.name);
    for (const Layer& l : drawing.layers)
        if (used.contains(l.name) && present.insert(l.name).second) saved.push_back(l);
    return saved;
}

// Replaces the layer table with the one kept in the header variable `var`;
// `missing` is the refusal when there is none to read.
EngineResult<void> iso_restore(Session& session, std::string_view var, std::string_view cmd,
                               std::string_view missing) {
    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    const Drawing& drawing = *(*state)->drawing;
    auto saved = zendral_model::layers_from_json_text(drawing.header.str(var, ""));
    if (!saved) return fail(bad(cmd, missing));
    std::vector<Layer> table = iso_with_layers_in_use(drawing, std::move(*saved));

    auto writable = session.doc_mut();
    if (!writable) return fail(writable.error());
    (*writable)->layers = std::move(table);
    return {};
}

} // namespace

EngineResult<JsonValue> run_layiso(Session& session, const json& args) {
    auto names = obj_layers(session, args);
    if (!names) return fail(names.error());
    if (names->empty()) return fail(bad("layiso", "select objects on the layers to isolate"));
    auto writable = session.doc_mut();
    if (!writable) return fail(writable.error());
    Drawing& d = **writable;

    prev_push(d);
    std::string text;
    zendral_model::append_json(text, d.layers.records());
    d.header.set_str(kLayerIsoVar, text);

    const FoldedSet isolated(names->begin(), names->end());
    for (Layer& l : d.layers.records_mut())
        if (!isolated.contains(l.name)) l.on = false;
    d.header.set_str("CLAYER", names->front());

    std::string list;
    for (const std::string& name : *names) {
        if (!list.empty()) list += ", ";
        list += name;
    }
    return JsonValue(
        json{{"message", said_message(session, {UserText("Layer(s) {names} have been isolated.",
                                                         {{"names", std::string(list)}})})}});
}

EngineResult<JsonValue> run_layuniso(Session& session, const json&) {
    if (auto done = iso_restore(session, kLayerIsoVar, "layuniso", "No isolated layers."); !done)
        return fail(done.error());
    return JsonValue();
}

EngineResult<JsonValue> run_layerp(Session& session, const json&) {
    if (auto done = iso_restore(session, kLayerPrevVar, "layerp", "No previous layer state.");
        !done)
        return fail(done.error());
    return JsonValue(
        json{{"message", said_message(session, {UserText("Restored previous layer states.")})}});
}

} // namespace zendral_engine::cmd::layer
