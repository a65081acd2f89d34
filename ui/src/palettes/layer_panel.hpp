// The docked Layers panel: the layer tools, the current layer with its state
// in a drop-down from which any layer can be made current (which closes it)
// or toggled, and on
// demand the full list of layers with their on, freeze and lock buttons, a
// colour swatch and the layer shortcut menu.
//
// Drawn anew every frame into whatever toolkit window the dock cell opened;
// every click only records a command, which the panel runs through the
// application after its last widget:
//
//   palettes::layers_section(app);
//
// What the panel lists is worked out once per document state (identity and
// revision), kept in the toolkit context's memory, and reused by the frames
// in between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zendral_color/color.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_ui {
struct CadApp;
}

namespace zendral_ui::palettes {

// One record of the layer table as the panel shows it.
struct LayerEntry {
    std::string name;
    bool on = true;
    bool frozen = false;
    bool locked = false;
    zendral_color::Color color = zendral_color::Color::Index{7};
    friend bool operator==(const LayerEntry&, const LayerEntry&) = default;
};

// Every layer, in the order the Layer Properties Manager lists them (by
// name), the current layer name (`CLAYER` when it is text, else "0") and the
// first entry of that name, ASCII case ignored.
struct LayerPanelModel {
    std::vector<LayerEntry> layers;
    std::string current = "0";
    std::optional<std::size_t> current_entry;
    friend bool operator==(const LayerPanelModel&, const LayerPanelModel&) = default;
};

LayerPanelModel layer_panel_model(const zendral_model::Drawing& drawing);

// The "Layers" section of the docked panel.
void layers_section(CadApp& app);

// The panel's memory in the current toolkit context, and how many times it
// was worked out; null before the first frame with a drawing.
struct HeldLayerPanel {
    std::uint64_t doc = 0;
    std::uint64_t revision = 0;
    const void* drawing = nullptr;
    LayerPanelModel model;
    std::uint64_t builds = 0;
};
const HeldLayerPanel* held_layer_panel();

} // namespace zendral_ui::palettes
