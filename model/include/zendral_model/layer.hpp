// Layers and saved layer states, with their JSON text form.
//
// The JSON text is how layer snapshots are kept inside drawings (header
// variables, DXF extension data), so it is written byte for byte the same
// every time: keys in field order, no blanks.
//
//   Layer l = Layer::make("Walls");
//   std::string text;
//   append_json(text, std::vector<Layer>{l});
//   auto back = layers_from_json_text(text);   // Result<std::vector<Layer>>
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_model/entity/common.hpp"

namespace zendral_model {

struct Layer {
    std::string name = "0";
    Color color = Color::Index{7};
    std::string linetype = "Continuous";
    Lineweight lineweight = Lineweight::default_weight();
    bool on = true;
    bool frozen = false;
    bool locked = false; // editing commands refuse the layer's entities
    bool plot = true;
    std::uint8_t transparency = 0; // percent; 0 is opaque
    std::string description;
    std::string plotStyle = "Normal";
    bool vpFreezeNew = false; // frozen in paper-space viewports created from now on

    // The default layer under another name; the name is not checked.
    static Layer make(std::string name);

    friend bool operator==(const Layer&, const Layer&) = default;
};

// A named snapshot of every layer record of a drawing, in layer order.
struct LayerState {
    std::string name;
    std::vector<Layer> layers;

    friend bool operator==(const LayerState&, const LayerState&) = default;
};

// Compact JSON text: one object with the twelve keys in field order.
void append_json(std::string& out, const Layer& layer);
// "[" layers separated by "," "]".
void append_json(std::string& out, const std::vector<Layer>& layers);
// {"name":...,"layers":[...]}.
void append_json(std::string& out, const LayerState& state);
void append_json(std::string& out, const std::vector<LayerState>& states);

// An object (every key optional, unknown keys skipped) or an array of the
// values in field order (up to twelve).
zendral_base::Result<Layer> layer_from_json(const nlohmann::json& value);
zendral_base::Result<std::vector<Layer>> layers_from_json(const nlohmann::json& value);
// The whole text must be one array of layers; only white space may follow it.
zendral_base::Result<std::vector<Layer>> layers_from_json_text(std::string_view text);

// Both keys required; the array form holds exactly the name and the layers.
zendral_base::Result<LayerState> layer_state_from_json(const nlohmann::json& value);
zendral_base::Result<std::vector<LayerState>> layer_states_from_json(const nlohmann::json& value);
zendral_base::Result<std::vector<LayerState>> layer_states_from_json_text(std::string_view text);

} // namespace zendral_model
