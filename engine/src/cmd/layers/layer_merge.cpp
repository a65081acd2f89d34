// LAYMRG and LAYDEL: moving the objects of some layers to another layer, or
// erasing them, and then removing those layers from the table and from the
// paper-space viewports' per-layer lists.
//
// Every name is resolved and checked before the drawing is taken for
// writing. Handles are collected with a read-only walk first and the
// entities then changed one by one, so only the chunks, blocks and viewports
// that hold an affected entity are copied; the rest stays shared with the
// undo snapshots.
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "session/result_message.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/layer.hpp"

namespace zendral_engine::cmd::layer::merge {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityStore;
using zendral_model::FoldedSet;
using zendral_model::Handle;
namespace utf8 = zendral_base::utf8;

namespace {

// Stops at the first match, which keeps the test cheap for blocks_touching, where one entity is
// enough to select a block.
bool store_touches(const EntityStore& store, const FoldedSet& set) {
    for (const auto& e : store.iter())
        if (set.contains(e->common.layer)) return true;
    return false;
}

// Erases the store's entities on the set's layers; the number erased.
std::size_t erase_on_layers(EntityStore& store, const FoldedSet& set) {
    // The handles are gathered before the first removal, so the store is not changed while it is
    // being iterated.
    const std::vector<Handle> doomed = on_layers(store, set);
    for (Handle h : doomed) store.remove(h);
    return doomed.size();
}

std::size_t move_on_layers(EntityStore& store, const FoldedSet& set, std::string_view target) {
    const std::vector<Handle> moving = on_layers(store, set);
    // Only the layer name changes; the entity keeps its handle, so references by handle and the
    // selection still find it.
    for (Handle h : moving) store.modify(h, [&](Entity& e) { e.common.layer = target; });
    return moving.size();
}

// The block definitions that are not external references and hold an entity
// on the set's layers, found without copying any of them.
std::vector<std::string> blocks_touching(const Drawing& drawing, const FoldedSet& set) {
    std::vector<std::string> names;
    // A block with a path is an external reference and is passed over, so its entities are neither
    // moved nor erased and do not count in the totals.
    for (const auto& [name, block] : drawing.blocks)
        if (!block->path && store_touches(block->entities, set)) names.push_back(name);
    return names;
}

// A viewport can name a layer in two places, the frozen list and the colour overrides, and a match
// in either one is enough. forget_in_viewports cleans the same two lists, so a further per-layer
// list would have to be added in both functions.
bool viewport_names(const zendral_model::Viewport& vp, const FoldedSet& set) {
    for (const std::string& name : vp.frozenLayers)
        if (set.contains(name)) return true;
    for (const auto& [name, color] : vp.layerColors)
        if (set.contains(name)) return true;
    return false;
}

void drop_layers(std::vector<zendral_model::Layer>& layers, const FoldedSet& set) {
    std::erase_if(layers, [&](const zendral_model::Layer& l) { return set.contains(l.name); });
}

json name_array(const std::vector<std::string>& names) {
    json out = json::array();
    for (const std::string& n : names) out.push_back(n);
    return out;
}

// The pointer is borrowed from the session and is null when there is no state. The runners use it
// for checks only and switch to the reference from doc_mut() for everything after that.
const Drawing* merge_drawing(const Session& session) {
    auto state = session.state();
    return state ? (*state)->drawing.get() : nullptr;
}

} // namespace

// Accepts a single string or an array of strings; a missing key or any other type gives an empty
// list, which resolve_sources then refuses. Items that are not strings are skipped without an
// error, so ["A", 3, "B"] gives A and B.
std::vector<std::string> names_param(const json& args, std::string_view key) {
    std::vector<std::string> names;
    const json* value = member(args, key);
    if (!value) return names;
    if (value->is_string()) {
        names.push_back(value->get<std::string>());
    } else if (value->is_array()) {
        for (const json& item : *value) {
            if (!item.is_string()) continue;
            // The limit counts the names kept, and the names beyond it are dropped silently.
            if (names.size() >= kMaxNames) break;
            names.push_back(item.get<std::string>());
        }
    }
    return names;
}

bool is_protected(std::string_view name) {
    return name == "0" || utf8::ascii_iequal(name, "Defpoints");
}

// Returns the reason a layer may not be removed, or nothing when it may. The current layer is
// refused only for deleting: LAYMRG can take it as a source because it makes the target current
// afterwards.
std::optional<UserText> source_refusal(const Drawing& drawing, std::string_view name,
                                       bool deleting) {
    std::vector<UserText::Value> named{{"name", std::string(name)}};
    if (is_protected(name)) {
        if (deleting)
            return UserText("Cannot delete layer \"{name}\" (layer 0 and Defpoints always stay).",
                            std::move(named));
        return UserText("Cannot merge layer \"{name}\" (layer 0 and Defpoints always stay).",
                        std::move(named));
    }
    if (name.find('|') != std::string_view::npos) {
        if (deleting)
            return UserText("Cannot delete xref-dependent layer \"{name}\".", std::move(named));
        return UserText("Cannot merge xref-dependent layer \"{name}\".", std::move(named));
    }
    if (deleting && utf8::ascii_iequal(name, current_layer(drawing)))
        return UserText("Cannot delete the current layer \"{name}\".", std::move(named));
    return std::nullopt;
}

// Turns the names as given into the spelling of the layer table, in the order given and each once:
// with a record "Walls", the names " Walls " and "Walls" yield a single "Walls". The first unknown
// or refused name fails the whole call, so there is no partial result.
EngineResult<std::vector<std::string>> resolve_sources(const Drawing& drawing,
                                                       std::string_view command,
                                                       const std::vector<std::string>& names,
                                                       bool deleting) {
    if (names.empty())
        return fail(bad(command, deleting ? "`names` is required" : "`from` is required"));
    std::vector<std::string> sources;
    FoldedSet seen;
    for (const std::string& given : names) {
        const std::string_view wanted = utf8::trim(given);
        const zendral_model::Layer* record = drawing.layer(wanted);
        if (!record) return fail(bad(command, "no layer `" + std::string(wanted) + "`"));
        if (auto refusal = source_refusal(drawing, record->name, deleting))
            return fail(EngineError::invalid_params(std::string(command), std::move(*refusal)));
        if (seen.insert(record->name).second) sources.push_back(record->name);
    }
    return sources;
}

FoldedSet lower_set(const std::vector<std::string>& names) {
    return FoldedSet(names.begin(), names.end());
}

std::vector<Handle> on_layers(const EntityStore& store, const FoldedSet& set) {
    std::vector<Handle> handles;
    for (const auto& e : store.iter())
        if (set.contains(e->common.layer)) handles.push_back(e->handle);
    return handles;
}

// Moves the entities on the set's layers to `target` in model space, in each layout and in the
// block definitions, and returns how many moved. An entity in a block definition counts once,
// however often the block is inserted.
std::size_t for_each_store(Drawing& drawing, const FoldedSet& set, std::string_view target) {
    std::size_t moved = move_on_layers(drawing.model, set, target);
    for (zendral_model::Layout& layout : drawing.layouts)
        moved += move_on_layers(layout.entities, set, target);
    // The names are collected first and only these blocks go through make_mut, so a block without
    // a matching entity is never asked for in writable form.
    for (const std::string& name : blocks_touching(drawing, set)) {
        zendral_model::Block& block = zendral_model::make_mut(drawing.blocks.at(name));
        moved += move_on_layers(block.entities, set, target);
    }
    return moved;
}

// Removes the names without putting the merge target in their place: if B was frozen in a viewport
// and is merged into A, the objects now follow A's own setting in that viewport.
void forget_in_viewports(Drawing& drawing, const FoldedSet& set) {
    for (zendral_model::Layout& layout : drawing.layouts) {
        std::vector<Handle> naming;
        for (const auto& e : layout.entities.iter()) {
            const auto* vp = e->kind.get<zendral_model::Viewport>();
            if (vp && viewport_names(*vp, set)) naming.push_back(e->handle);
        }
        for (Handle h : naming) {
            layout.entities.modify(h, [&](Entity& e) {
                auto* vp = e.kind.get<zendral_model::Viewport>();
                if (!vp) return;
                std::erase_if(vp->frozenLayers,
                              [&](const std::string& name) { return set.contains(name); });
                std::erase_if(vp->layerColors,
                              [&](const auto& pair) { return set.contains(pair.first); });
            });
        }
    }
}

std::string quoted_names(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += "\"" + names[i] + "\"";
    }
    return out;
}

std::string quoted(const std::vector<std::string>& names) {
    return (names.size() == 1 ? "layer " : "layers ") + quoted_names(names);
}

// Zero takes the plural, "0 objects".
std::string plural(std::size_t count) {
    return count == 1 ? std::string("1 object") : std::to_string(count) + " objects";
}

namespace {

// Whole for one layer or several, one object or several.
UserText merged_text(const std::vector<std::string>& sources, const std::string& target,
                     std::size_t moved) {
    std::vector<UserText::Value> v{
        {"names", quoted_names(sources)}, {"name", target}, {"n", std::to_string(moved)}};
    // The four sentences are written out whole instead of being pieced together, and only a count
    // of exactly 1 takes the singular; an empty layer gives "0 objects moved."
    if (sources.size() == 1)
        return moved == 1 ? UserText("Merged layer {names} into \"{name}\": 1 object moved.", v)
                          : UserText("Merged layer {names} into \"{name}\": {n} objects moved.", v);
    return moved == 1 ? UserText("Merged layers {names} into \"{name}\": 1 object moved.", v)
                      : UserText("Merged layers {names} into \"{name}\": {n} objects moved.", v);
}

UserText deleted_text(const std::vector<std::string>& sources, std::size_t erased) {
    std::vector<UserText::Value> v{{"names", quoted_names(sources)}, {"n", std::to_string(erased)}};
    if (sources.size() == 1)
        return erased == 1 ? UserText("Deleted layer {names} and 1 object.", v)
                           : UserText("Deleted layer {names} and {n} objects.", v);
    return erased == 1 ? UserText("Deleted layers {names} and 1 object.", v)
                       : UserText("Deleted layers {names} and {n} objects.", v);
}

} // namespace

EngineResult<JsonValue> run_laymrg(Session& session, const json& args) {
    constexpr std::string_view kCmd = "laymrg";
    const std::optional<std::string_view> to = str_param(args, "to");
    if (!to) return fail(bad(kCmd, "`to` is required"));
    const std::string wanted(utf8::trim(*to));

    const Drawing* drawing = merge_drawing(session);
    if (!drawing) return fail(EngineError::no_document());
    const zendral_model::Layer* target_record = drawing->layer(wanted);
    if (!target_record) return fail(bad(kCmd, "no layer `" + wanted + "`"));
    // A copy, not a reference to the record: the name is still needed after the drawing is taken
    // for writing and the layer table has been cut down.
    const std::string target = target_record->name;
    if (target.find('|') != std::string::npos)
        return fail(bad(kCmd, "cannot merge into xref-dependent layer \"" + target + "\""));

    auto sources = resolve_sources(*drawing, kCmd, names_param(args, "from"), false);
    if (!sources) return fail(sources.error());
    // Without this check the target would be in the set, and its record would be dropped with its
    // objects still on it.
    for (const std::string& source : *sources)
        if (utf8::ascii_iequal(source, target))
            return fail(bad(kCmd, "cannot merge layer \"" + target + "\" into itself"));

    const FoldedSet set = lower_set(*sources);
    auto writable = session.doc_mut();
    if (!writable) return fail(writable.error());
    Drawing& d = **writable;

    // Objects move before the records go, so no moved object is left naming a layer without a
    // record.
    const std::size_t moved = for_each_store(d, set, target);
    forget_in_viewports(d, set);
    drop_layers(d.layers.records_mut(), set);

    std::vector<UserText> said{merged_text(*sources, target, moved)};
    // CLAYER still holds its old name here, so this finds the case where the current layer was
    // merged away. The target's record has survived the drop, and it is thawed before it becomes
    // current.
    if (set.contains(current_layer(d))) {
        if (zendral_model::Layer* record = d.layer_mut(target)) record->frozen = false;
        d.header.set_str("CLAYER", target);
        said.push_back(UserText("Layer \"{name}\" is now current.", {{"name", target}}));
    }
    std::string message = said_message(session, std::move(said));
    return JsonValue(json{{"merged", name_array(*sources)},
                          {"into", target},
                          {"moved", moved},
                          {"message", std::move(message)}});
}

// Names under `names` and `name` are joined, in that order, and either key takes a string or an
// array. No new current layer has to be chosen at the end, because resolve_sources has already
// refused the current one.
EngineResult<JsonValue> run_laydel(Session& session, const json& args) {
    constexpr std::string_view kCmd = "laydel";
    std::vector<std::string> names = names_param(args, "names");
    for (std::string& name : names_param(args, "name")) names.push_back(std::move(name));

    const Drawing* drawing = merge_drawing(session);
    if (!drawing) return fail(EngineError::no_document());
    auto sources = resolve_sources(*drawing, kCmd, names, true);
    if (!sources) return fail(sources.error());

    const FoldedSet set = lower_set(*sources);
    auto writable = session.doc_mut();
    if (!writable) return fail(writable.error());
    Drawing& d = **writable;

    std::size_t erased = erase_on_layers(d.model, set);
    for (zendral_model::Layout& layout : d.layouts) erased += erase_on_layers(layout.entities, set);
    // Objects inside block definitions are erased too, which changes every insert of such a block,
    // while `erased` counts them once per definition.
    for (const std::string& name : blocks_touching(d, set)) {
        zendral_model::Block& block = zendral_model::make_mut(d.blocks.at(name));
        erased += erase_on_layers(block.entities, set);
    }
    forget_in_viewports(d, set);
    drop_layers(d.layers.records_mut(), set);
    // The selection may hold handles of objects just erased, so it is emptied as a whole.
    session.set_selection({});

    return JsonValue(json{{"deleted", name_array(*sources)},
                          {"erased", erased},
                          {"message", said_message(session, {deleted_text(*sources, erased)})}});
}

} // namespace zendral_engine::cmd::layer::merge
