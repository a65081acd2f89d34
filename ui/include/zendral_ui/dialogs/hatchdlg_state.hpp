// The record of the Hatch and Gradient dialog: the fill being set up or
// edited, the boundaries picked for a new hatch, the hatches being edited and
// the canvas pick it waits for. The application object holds one while the
// dialog is open or picking; hatchdlg.hpp fills it and draws it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zendral_color/color.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_ui::hatchdlg {

// The canvas picks the dialog hands over to HATCHPICK.
enum class PickMode : std::uint8_t { Points, Objects, Origin, Hatch };

// What the dialog edits of the fill.
struct Fill {
    std::optional<zendral_geom::Vec2> origin; // picked on the canvas; none = not picked
    std::string pattern;
    std::string gradient_name = "LINEAR"; // one of the five shapes, without "INV"
    std::string origin_mode = "bottomLeft";
    double scale = 1.0;
    double angle = 0.0; // degrees; the pattern's or the gradient's, by page
    zendral_color::Color color1 = zendral_color::Color::Index{5};
    zendral_color::Color color2 = zendral_color::Color::Index{7};
    bool is_gradient = false;
    bool inverted = false;
    bool centered = true;
    bool specified_origin = false;
    bool associative = true;
    std::uint8_t style = 0; // island detection: 0 normal, 1 outer, 2 ignore

    friend bool operator==(const Fill&, const Fill&) = default;
};

struct HatchDlgState {
    Fill fill;
    Fill initial; // as made; Hatch Edit sends only what differs from it
    std::vector<zendral_model::Handle> handles; // hatches edited; empty for a new hatch
    std::vector<zendral_geom::Vec2> points;     // internal points, in pick order
    std::vector<zendral_model::Handle> objects; // boundary objects, each once
    std::optional<std::string> error;           // the last failed call's message
    std::optional<std::string> space;           // none = model space, else the layout
    std::uint64_t doc_id = 0;
    bool separate = false;
    std::optional<PickMode> pending_pick;

    friend bool operator==(const HatchDlgState&, const HatchDlgState&) = default;
};

} // namespace zendral_ui::hatchdlg
