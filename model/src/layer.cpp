/*
 * Turns layers and saved layer states into JSON text and back. Writing appends to a string the
 * caller owns, and the list overloads call the single-record ones. Reading goes from text to a
 * parsed value to records, and an error at a lower level is passed up as a failed Result. Member
 * names are spelled separately in the writer and the reader, so a new or renamed field has to be
 * changed in both, or it is lost on a round trip.
 */
#include "zendral_model/layer.hpp"

#include "record_json.hpp"
#include "zendral_color/color_json.hpp"

namespace zendral_model {

using namespace record_json;
using zendral_base::fail;

Layer Layer::make(std::string name) {
    Layer l;
    l.name = std::move(name);
    return l;
}

void append_json(std::string& out, const Layer& l) {
    out += '{';
    // The true marks the first member, which has no comma before it. Nothing else here writes
    // commas between members, so a key placed ahead of this one must take the flag over.
    key(out, "name", true);
    put(out, l.name);
    key(out, "color");
    zendral_color::append_json(out, l.color);
    key(out, "linetype");
    put(out, l.linetype);
    key(out, "lineweight");
    // The qualifier matters: the append_json overloads of zendral_model hide those that the
    // using-directive brings in.
    record_json::append_json(out, l.lineweight);
    key(out, "on");
    put(out, l.on);
    key(out, "frozen");
    put(out, l.frozen);
    key(out, "locked");
    put(out, l.locked);
    key(out, "plot");
    put(out, l.plot);
    key(out, "transparency");
    put_uint(out, l.transparency);
    key(out, "description");
    put(out, l.description);
    key(out, "plotStyle");
    put(out, l.plotStyle);
    key(out, "vpFreezeNew");
    put(out, l.vpFreezeNew);
    out += '}';
}

void append_json(std::string& out, const std::vector<Layer>& layers) {
    out += '[';
    for (size_t i = 0; i < layers.size(); ++i) {
        // The comma goes before an item, so an empty list gives [] and no comma trails.
        if (i > 0) out += ',';
        append_json(out, layers[i]);
    }
    out += ']';
}

void append_json(std::string& out, const LayerState& state) {
    out += '{';
    key(out, "name", true);
    put(out, state.name);
    key(out, "layers");
    append_json(out, state.layers);
    out += '}';
}

void append_json(std::string& out, const std::vector<LayerState>& states) {
    out += '[';
    for (size_t i = 0; i < states.size(); ++i) {
        if (i > 0) out += ',';
        append_json(out, states[i]);
    }
    out += ']';
}

zendral_base::Result<Layer> layer_from_json(const json& value) {
    // The field list ties JSON names to members of this local, so read_record fills it in place.
    // After an error the partly filled layer is dropped.
    Layer l;
    auto r = read_record(value, "struct Layer",
                         {
                             field("name", l.name),
                             field("color", l.color),
                             field("linetype", l.linetype),
                             field("lineweight", l.lineweight),
                             field("on", l.on),
                             field("frozen", l.frozen),
                             field("locked", l.locked),
                             field("plot", l.plot),
                             field("transparency", l.transparency),
                             field("description", l.description),
                             field("plotStyle", l.plotStyle),
                             field("vpFreezeNew", l.vpFreezeNew),
                         });
    if (!r) return fail(r.error());
    return l;
}

zendral_base::Result<std::vector<Layer>> layers_from_json(const json& value) {
    // Null or an object is an error here, not an empty list.
    if (!value.is_array()) return fail(je::invalid_type(value, "a sequence"));
    std::vector<Layer> layers;
    layers.reserve(value.size());
    for (const json& item : value) {
        auto l = layer_from_json(item);
        // One bad item fails the whole list, and the layers read before it are discarded.
        if (!l) return fail(l.error());
        layers.push_back(std::move(*l));
    }
    return layers;
}

zendral_base::Result<std::vector<Layer>> layers_from_json_text(std::string_view text) {
    auto value = zendral_base::parse_json(text);
    if (!value) return fail(value.error());
    return layers_from_json(*value);
}

namespace {

Result<void> read(const json& v, std::vector<Layer>& out) {
    auto layers = layers_from_json(v);
    if (!layers) return fail(layers.error());
    // Assigned only after the whole list was read, so an error leaves out as it was.
    out = std::move(*layers);
    return {};
}

} // namespace

zendral_base::Result<LayerState> layer_state_from_json(const json& value) {
    constexpr std::string_view kName = "struct LayerState";
    LayerState s;
    // The layers member goes through the read overload above, in a lambda that holds s by
    // reference; it has to run while s is still alive in this function.
    auto r =
        read_record(value, kName,
                    {
                        field("name", s.name, true),
                        Field{"layers", [&s](const json& v) { return read(v, s.layers); }, true},
                    },
                    "struct LayerState with 2 elements");
    if (!r) return fail(r.error());
    return s;
}

zendral_base::Result<std::vector<LayerState>> layer_states_from_json(const json& value) {
    if (!value.is_array()) return fail(je::invalid_type(value, "a sequence"));
    std::vector<LayerState> states;
    states.reserve(value.size());
    for (const json& item : value) {
        auto s = layer_state_from_json(item);
        if (!s) return fail(s.error());
        states.push_back(std::move(*s));
    }
    return states;
}

zendral_base::Result<std::vector<LayerState>> layer_states_from_json_text(std::string_view text) {
    auto value = zendral_base::parse_json(text);
    if (!value) return fail(value.error());
    return layer_states_from_json(*value);
}

} // namespace zendral_model
