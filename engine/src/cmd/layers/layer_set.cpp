// Making a layer, changing its settings and its name, and making it current.
//
// Every runner reads and checks all of its arguments against the drawing
// before it takes the drawing for writing, so a refusal changes nothing.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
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
using zendral_model::Entity;
using zendral_model::Layer;
namespace utf8 = zendral_base::utf8;

namespace {

constexpr std::size_t kMaxPlotStyleChars = 255;
// Errors raised while writing settings onto a record name this command,
// whichever runner asked.
constexpr std::string_view kApplyCommand = "layer";

// A key's value, treating null as absent.
const json* given(const json& args, std::string_view key) {
    const json* v = member(args, key);
    return v != nullptr && !v->is_null() ? v : nullptr;
}

// A flag: absent or null gives none, a boolean itself, anything else fails.
EngineResult<std::optional<bool>> flag_arg(std::string_view command, const json& args,
                                           std::string_view key) {
    const json* v = given(args, key);
    if (v == nullptr) return std::optional<bool>{};
    if (!v->is_boolean())
        return fail(bad(command, "`" + std::string(key) + "` must be true or false"));
    return std::optional<bool>{v->get<bool>()};
}

// An optional text argument; another kind of value fails.
EngineResult<std::optional<std::string>> text_arg(std::string_view command, const json& args,
                                                  std::string_view key) {
    const json* v = given(args, key);
    if (v == nullptr) return std::optional<std::string>{};
    if (!v->is_string()) return fail(bad(command, "`" + std::string(key) + "` must be a text"));
    return std::optional<std::string>{v->get<std::string>()};
}

EngineResult<zendral_color::Color> layer_color(const json& value) {
    std::optional<zendral_color::Color> c;
    if (value.is_string()) {
        c = zendral_color::Color::parse(value.get_ref<const std::string&>());
    } else if (value.is_number_integer()) {
        // 7 or 7u, never 7.0: a palette index is a whole number as written.
        const auto n = value.get<std::int64_t>();
        if (n >= 1 && n <= 255) c = zendral_color::Color::Index{static_cast<std::uint8_t>(n)};
    }
    if (!c) return fail(bad(kApplyCommand, "bad colour"));
    if (std::holds_alternative<zendral_color::Color::ByLayer>(c->value) ||
        std::holds_alternative<zendral_color::Color::ByBlock>(c->value))
        return fail(bad(kApplyCommand, "a layer colour must be an index or true colour"));
    return *c;
}

// Whether the entity names the layer anywhere: as its own layer, as an
// attribute's layer, or in a viewport's frozen list or layer colours.
bool mentions(const Entity& e, std::string_view name) {
    if (utf8::ascii_iequal(e.common.layer, name)) return true;
    if (const auto* vp = e.kind.get<zendral_model::Viewport>()) {
        for (const std::string& f : vp->frozenLayers)
            if (utf8::ascii_iequal(f, name)) return true;
        for (const auto& [layer, color] : vp->layerColors)
            if (utf8::ascii_iequal(layer, name)) return true;
    }
    if (const auto* ins = e.kind.get<zendral_model::Insert>()) {
        for (const zendral_model::Attrib& a : ins->attribs)
            if (a.props.layer && utf8::ascii_iequal(*a.props.layer, name)) return true;
    }
    return false;
}

void rename_in_entity(Entity& e, std::string_view from, const std::string& to) {
    if (utf8::ascii_iequal(e.common.layer, from)) e.common.layer = to;
    if (auto* vp = e.kind.get<zendral_model::Viewport>()) {
        for (std::string& f : vp->frozenLayers)
            if (utf8::ascii_iequal(f, from)) f = to;
        for (auto& [layer, color] : vp->layerColors)
            if (utf8::ascii_iequal(layer, from)) layer = to;
    }
    if (auto* ins = e.kind.get<zendral_model::Insert>()) {
        for (zendral_model::Attrib& a : ins->attribs)
            if (a.props.layer && utf8::ascii_iequal(*a.props.layer, from)) a.props.layer = to;
    }
}

// Renames the layer in every entity of the store that names it; true when
// one did.
bool rename_in_store(zendral_model::EntityStore& store, std::string_view from,
                     const std::string& to) {
    std::vector<zendral_model::Handle> hits;
    for (const zendral_model::EntityPtr& e : store.iter())
        if (mentions(*e, from)) hits.push_back(e->handle);
    for (zendral_model::Handle h : hits)
        store.modify(h, [&](Entity& e) { rename_in_entity(e, from, to); });
    return !hits.empty();
}

// The first record of the list that matches, as a lookup would find it.
bool rename_first(std::vector<Layer>& layers, std::string_view from, const std::string& to) {
    for (Layer& l : layers) {
        if (utf8::ascii_iequal(l.name, from)) {
            l.name = to;
            return true;
        }
    }
    return false;
}

// A layer-table text kept in a header variable: the renamed layer follows
// there too, so putting the table back keeps the objects' layer. A text that
// does not read as a layer table is left as it is.
void rename_in_table_text(Drawing& d, std::string_view var, std::string_view from,
                          const std::string& to) {
    const zendral_model::HVal* v = d.header.get(var);
    const auto* text = v != nullptr ? std::get_if<zendral_model::HVal::Str>(&v->value) : nullptr;
    if (text == nullptr) return;
    auto layers = zendral_model::layers_from_json_text(text->value);
    if (!layers || !rename_first(*layers, from, to)) return;
    std::string out;
    zendral_model::append_json(out, *layers);
    d.header.set_str(var, out);
}

// Everything that names the layer takes its new name: the objects of every
// space and block definition (with attribute layers and viewport frozen
// lists and colours), the saved layer states and the layer snapshots.
void rename_everywhere(Drawing& d, std::string_view from, const std::string& to) {
    rename_in_store(d.model, from, to);
    for (zendral_model::Layout& layout : d.layouts) rename_in_store(layout.entities, from, to);
    for (auto& [name, block] : d.blocks) {
        const bool holds =
            std::any_of(block->entities.begin(), block->entities.end(),
                        [&](const zendral_model::EntityPtr& e) { return mentions(*e, from); });
        // A block without the layer stays shared with the undo snapshots.
        if (holds) rename_in_store(zendral_model::make_mut(block).entities, from, to);
    }
    for (zendral_model::LayerState& state : d.layer_states) rename_first(state.layers, from, to);
    rename_in_table_text(d, kLayerPrevVar, from, to);
    rename_in_table_text(d, kLayerIsoVar, from, to);
}

} // namespace

EngineResult<std::optional<std::string>>
loaded_linetype(const std::vector<zendral_model::Linetype>& linetypes, std::string_view command,
                const json& args) {
    auto name = text_arg(command, args, "linetype");
    if (!name) return fail(name.error());
    if (!*name) return std::optional<std::string>{};
    const std::string& wanted = **name;
    if (utf8::ascii_iequal(wanted, "ByLayer") || utf8::ascii_iequal(wanted, "ByBlock"))
        return fail(bad(command, "a layer linetype cannot be ByLayer or ByBlock"));
    for (const zendral_model::Linetype& lt : linetypes)
        if (utf8::ascii_iequal(lt.name, wanted)) return std::optional<std::string>{lt.name};
    return fail(bad(command, "linetype `" + wanted + "` is not loaded (load it with LINETYPE)"));
}

EngineResult<void> apply(Layer& layer, const json& args) {
    if (!args.is_object()) return {};

    struct FlagKey {
        std::string_view key;
        bool Layer::*field;
    };
    for (const FlagKey& f : {FlagKey{"on", &Layer::on}, FlagKey{"frozen", &Layer::frozen},
                             FlagKey{"locked", &Layer::locked}, FlagKey{"plot", &Layer::plot}}) {
        auto value = flag_arg(kApplyCommand, args, f.key);
        if (!value) return fail(value.error());
        if (*value) layer.*f.field = **value;
    }

    if (const json* v = given(args, "plotStyle")) {
        const std::string_view style =
            v->is_string() ? utf8::trim(v->get_ref<const std::string&>()) : std::string_view();
        if (style.empty() || utf8::ascii_iequal(style, "ByLayer") ||
            utf8::ascii_iequal(style, "ByBlock"))
            return fail(
                bad(kApplyCommand, "a layer's plot style is a style name (such as Normal)"));
        layer.plotStyle = std::string(utf8::first_chars(style, kMaxPlotStyleChars));
    }

    if (const json* v = given(args, "color")) {
        auto c = layer_color(*v);
        if (!c) return fail(c.error());
        layer.color = *c;
    }

    if (const json* v = given(args, "linetype"); v != nullptr && v->is_string())
        layer.linetype = v->get<std::string>();

    if (const json* v = given(args, "lineweight")) {
        const auto lw = parse_lw(*v);
        if (!lw) return fail(bad(kApplyCommand, "bad lineweight"));
        layer.lineweight = *lw;
    }

    if (const json* v = given(args, "transparency")) {
        // A whole percentage; above the 90 a layer can take it is held at 90.
        if (!v->is_number_integer() || v->get<std::int64_t>() < 0)
            return fail(bad(kApplyCommand, "bad transparency"));
        layer.transparency =
            static_cast<std::uint8_t>(std::min<std::uint64_t>(v->get<std::uint64_t>(), 90));
    }

    auto vp_freeze = flag_arg(kApplyCommand, args, "newVpFreeze");
    if (!vp_freeze) return fail(vp_freeze.error());
    if (*vp_freeze) layer.vpFreezeNew = **vp_freeze;

    auto description = text_arg(kApplyCommand, args, "description");
    if (!description) return fail(description.error());
    if (*description) layer.description = std::move(**description);
    return {};
}

void repoint(zendral_model::EntityStore& store, std::string_view from, std::string_view to) {
    std::vector<zendral_model::Handle> hits;
    for (const zendral_model::EntityPtr& e : store.iter())
        if (utf8::ascii_iequal(e->common.layer, from)) hits.push_back(e->handle);
    for (zendral_model::Handle h : hits)
        store.modify(h, [&](Entity& e) { e.common.layer = std::string(to); });
}

EngineResult<JsonValue> run_new(Session& session, const json& args) {
    constexpr std::string_view kCmd = "layer.new";
    const auto given_name = str_param(args, "name");
    if (!given_name) return fail(bad(kCmd, "`name` is required"));
    const std::string name(utf8::trim(*given_name));
    if (!valid_name(name)) return fail(bad(kCmd, "invalid layer name"));
    auto current = flag_arg(kCmd, args, "current");
    if (!current) return fail(current.error());

    auto state = session.state();
    if (!state) return fail(state.error());
    const Drawing& d = *(*state)->drawing;
    if (d.layer(name) != nullptr) return fail(bad(kCmd, "layer `" + name + "` already exists"));
    auto linetype = loaded_linetype(d.linetypes.records(), kCmd, args);
    if (!linetype) return fail(linetype.error());
    Layer record = Layer::make(name);
    if (auto applied = apply(record, args); !applied) return fail(applied.error());
    if (*linetype) record.linetype = **linetype;

    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    (*drawing)->layers.push_back(std::move(record));
    if (current->value_or(false)) (*drawing)->header.set_str("CLAYER", name);
    return JsonValue();
}

EngineResult<JsonValue> run_set(Session& session, const json& args) {
    constexpr std::string_view kCmd = "layer.set";
    const auto name = str_param(args, "name");
    if (!name) return fail(bad(kCmd, "`name` is required"));
    auto new_name_arg = text_arg(kCmd, args, "newName");
    if (!new_name_arg) return fail(new_name_arg.error());

    auto state = session.state();
    if (!state) return fail(state.error());
    const Drawing& d = *(*state)->drawing;
    const std::string current = current_layer(d);
    const auto index = d.layers.index_of(*name);
    if (!index) return fail(bad(kCmd, "no layer `" + std::string(*name) + "`"));

    const Layer& old = d.layers[*index];
    Layer changed = old;
    auto linetype = loaded_linetype(d.linetypes.records(), kCmd, args);
    if (!linetype) return fail(linetype.error());
    if (auto applied = apply(changed, args); !applied) return fail(applied.error());
    if (*linetype) changed.linetype = **linetype;

    const json* frozen = member(args, "frozen");
    if (frozen != nullptr && frozen->is_boolean() && frozen->get<bool>() &&
        utf8::ascii_iequal(old.name, current))
        return fail(bad(kCmd, "cannot freeze the current layer"));

    std::optional<std::string> new_name;
    if (*new_name_arg) {
        if (old.name == "0" || utf8::ascii_iequal(old.name, "Defpoints"))
            return fail(bad(kCmd, "cannot rename layer 0 or Defpoints"));
        new_name = std::string(utf8::trim(**new_name_arg));
        if (!valid_name(*new_name)) return fail(bad(kCmd, "invalid layer name"));
        // Any other record of that name blocks the rename, also one that
        // differs from this layer only in letter case: both are kept apart.
        for (std::size_t i = 0; i < d.layers.size(); ++i) {
            if (i != *index && utf8::ascii_iequal(d.layers[i].name, *new_name))
                return fail(bad(kCmd, "layer `" + *new_name + "` already exists"));
        }
    }

    const std::string old_name = old.name;
    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    Drawing& w = **drawing;
    if (new_name) changed.name = *new_name;
    w.layers[*index] = std::move(changed);
    if (new_name && *new_name != old_name) {
        rename_everywhere(w, old_name, *new_name);
        if (utf8::ascii_iequal(current, old_name)) w.header.set_str("CLAYER", *new_name);
    }
    return JsonValue();
}

EngineResult<JsonValue> run_current(Session& session, const json& args) {
    constexpr std::string_view kCmd = "layer.current";
    const auto name = str_param(args, "name");
    if (!name) return fail(bad(kCmd, "`name` is required"));
    auto state = session.state();
    if (!state) return fail(state.error());
    const auto index = (*state)->drawing->layers.index_of(*name);
    if (!index) return fail(bad(kCmd, "no layer `" + std::string(*name) + "`"));

    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    Drawing& w = **drawing;
    // Making a frozen layer current thaws it; the snapshot is taken after,
    // so LAYERP does not freeze it again.
    w.layers[*index].frozen = false;
    prev_push(w);
    w.header.set_str("CLAYER", w.layers[*index].name);
    return JsonValue();
}

} // namespace zendral_engine::cmd::layer
