// Deleting one empty layer, and the quick layer toggles: freeze, turn off,
// lock or unlock the layers of chosen objects, and turn on or thaw every
// layer. The toggles save the layer-previous snapshot first, so that LAYERP
// can put the table back.
#include <algorithm>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"
#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/layer.hpp"

namespace zendral_engine::cmd::layer {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::Layer;
namespace utf8 = zendral_base::utf8;

namespace {

// Objects carry their layer as a name, so use is decided by comparing names without regard to
// ASCII case: an object on "WALLS" counts as being on layer "walls".
bool toggle_store_uses(const zendral_model::EntityStore& store, std::string_view name) {
    for (const auto& e : store.iter())
        if (utf8::ascii_iequal(e->common.layer, name)) return true;
    return false;
}

// Whether any entity anywhere, block definitions included (used or not),
// lies on the layer.
bool toggle_layer_in_use(const Drawing& drawing, std::string_view name) {
    // Model space, every layout's own store and every block definition are searched in turn,
    // stopping at the first hit. Leaving one out would let run_delete drop a record that objects
    // still name.
    if (toggle_store_uses(drawing.model, name)) return true;
    for (const auto& layout : drawing.layouts)
        if (toggle_store_uses(layout.entities, name)) return true;
    for (const auto& [block_name, block] : drawing.blocks)
        if (toggle_store_uses(block->entities, name)) return true;
    return false;
}

// Every layer record changed the same way, after the layer-previous snapshot.
EngineResult<JsonValue> toggle_all(Session& session, void (*change)(Layer&)) {
    // The drawing is taken for writing first, so a refusal returns before any snapshot is pushed.
    // The snapshot must come before the loop, or it would hold the layers already changed.
    auto writable = session.doc_mut();
    if (!writable) return fail(writable.error());
    Drawing& d = **writable;
    prev_push(d);
    for (Layer& layer : d.layers.records_mut()) change(layer);
    return JsonValue();
}

// Builds the interactive form of a toggle. The first argument is the command's name in the table
// and has to match its row there; the machine is handed back as its Interactive base, owned by the
// caller.
EngineResult<std::unique_ptr<Interactive>> toggle_machine(std::string command, std::string name,
                                                          std::optional<std::string> prompt) {
    return std::unique_ptr<Interactive>(std::make_unique<machines::SelectRun>(
        std::move(command), std::move(name), std::move(prompt)));
}

} // namespace

// Gives the layer names of the target objects, in byte order and without exact repeats. The result
// can be empty, which run_laymcur checks before it takes the front name.
EngineResult<std::vector<std::string>> obj_layers(const Session& session, const json& args) {
    auto handles = targets(args, session.selection());
    if (!handles) return fail(handles.error());
    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    const Drawing& drawing = *(*state)->drawing;

    std::vector<std::string> names;
    // A handle that finds no entity is passed over here, whereas run_laycur and run_laymch fail on
    // one.
    for (Handle h : *handles)
        if (const zendral_model::EntityPtr* e = drawing.entity(h))
            names.push_back((*e)->common.layer);
    // std::unique drops only neighbouring repeats, so the sort has to come first: "Walls", "0",
    // "Walls" becomes "0", "Walls". Spellings that differ in case both stay.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

EngineResult<JsonValue> set_obj_layers(Session& session, const json& args,
                                       const LayerChange& change) {
    // The names are worked out before the drawing is taken for writing, so bad arguments fail with
    // nothing touched.
    auto names = obj_layers(session, args);
    if (!names) return fail(names.error());
    auto writable = session.doc_mut();
    if (!writable) return fail(writable.error());
    Drawing& d = **writable;

    const std::string current = current_layer(d);
    prev_push(d);
    // One pass over the table: each name changes the first record that
    // answers it, as a lookup by name would find it.
    const zendral_model::FoldedSet wanted(names->begin(), names->end());
    // Holds the names already answered. With "DOORS" and then "doors" in the table and "Doors"
    // wanted, the first record is changed and the second is skipped, because its insert finds the
    // name present.
    zendral_model::FoldedSet done;
    for (Layer& record : d.layers.records_mut()) {
        if (!wanted.contains(record.name) || !done.insert(record.name).second) continue;
        // Kept so that the guard below takes back only a freeze made by this change; locking a
        // layer that was already frozen leaves it frozen.
        const bool was_frozen = record.frozen;
        change(record);
        // The current layer is never left frozen.
        if (!was_frozen && record.frozen && utf8::ascii_iequal(record.name, current))
            record.frozen = false;
    }
    // The selection is emptied even when the objects came from `args`.
    session.set_selection({});

    // The reply lists the spellings the objects carry, not those of the layer records.
    json list = json::array();
    for (const std::string& name : *names) list.push_back(name);
    return JsonValue(json{{"layers", std::move(list)}});
}

EngineResult<JsonValue> run_layfrz(Session& session, const json& args) {
    return set_obj_layers(session, args, [](Layer& l) { l.frozen = true; });
}

// The guard in set_obj_layers looks at the frozen flag alone, so the current layer can be turned
// off this way.
EngineResult<JsonValue> run_layoff(Session& session, const json& args) {
    return set_obj_layers(session, args, [](Layer& l) { l.on = false; });
}

EngineResult<JsonValue> run_laylck(Session& session, const json& args) {
    return set_obj_layers(session, args, [](Layer& l) { l.locked = true; });
}

EngineResult<JsonValue> run_layulk(Session& session, const json& args) {
    return set_obj_layers(session, args, [](Layer& l) { l.locked = false; });
}

EngineResult<JsonValue> run_layon(Session& session, const json&) {
    return toggle_all(session, [](Layer& l) { l.on = true; });
}

EngineResult<JsonValue> run_laythw(Session& session, const json&) {
    return toggle_all(session, [](Layer& l) { l.frozen = false; });
}

// Checks run from cheap to costly on the read-only drawing: the name, the protected and current
// layers, the record, then the search through all objects.
EngineResult<JsonValue> run_delete(Session& session, const json& args) {
    constexpr std::string_view kCmd = "layer.delete";
    const std::optional<std::string_view> given = str_param(args, "name");
    if (!given) return fail(bad(kCmd, "`name` is required"));
    const std::string name(*given);

    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    const Drawing& drawing = *(*state)->drawing;
    if (merge::is_protected(name) || utf8::ascii_iequal(name, current_layer(drawing)))
        return fail(bad(kCmd, "cannot delete layer 0, Defpoints or the current layer"));
    // A name that no record answers is a mistake worth telling, not a
    // delete that quietly did nothing.
    if (!drawing.layer(name)) return fail(bad(kCmd, "no layer `" + name + "`"));
    if (toggle_layer_in_use(drawing, name)) return fail(bad(kCmd, "layer has objects on it"));

    // Reached only when each check has passed, so a refused delete never takes the drawing for
    // writing.
    auto writable = session.doc_mut();
    if (!writable) return fail(writable.error());
    Drawing& d = **writable;
    // Removes every record that matches ignoring ASCII case, so a table holding both "Walls" and
    // "WALLS" loses the two together.
    std::erase_if(d.layers.records_mut(),
                  [&](const Layer& l) { return utf8::ascii_iequal(l.name, name); });
    merge::forget_in_viewports(d, merge::lower_set({name}));
    return JsonValue();
}

// No prompt of its own is passed, since the objects picked here are moved and do not stand for a
// layer to change.
EngineResult<std::unique_ptr<Interactive>> start_laycur(const Session&) {
    return toggle_machine("laycur", "LAYCUR", std::nullopt);
}

EngineResult<std::unique_ptr<Interactive>> start_layfrz(const Session&) {
    return toggle_machine("layfrz", "LAYFRZ", "Select an object on the layer to be frozen");
}

EngineResult<std::unique_ptr<Interactive>> start_layoff(const Session&) {
    return toggle_machine("layoff", "LAYOFF", "Select an object on the layer to be turned off");
}

EngineResult<std::unique_ptr<Interactive>> start_laylck(const Session&) {
    return toggle_machine("laylck", "LAYLCK", "Select an object on the layer to be locked");
}

EngineResult<std::unique_ptr<Interactive>> start_layulk(const Session&) {
    return toggle_machine("layulk", "LAYULK", "Select an object on the layer to be unlocked");
}

} // namespace zendral_engine::cmd::layer
