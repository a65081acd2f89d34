// The viewport lock and scale controls that a layout's status bar shows
// beside its model/paper switch: a padlock that locks or unlocks the viewport
// the user works with, and a button with its scale (such as 1:50) that opens
// a list of standard scales. Both act through the engine's `viewport.set`.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "chrome/icons.hpp"
#include "zendral_model/entity/viewport.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_ui {

struct CadApp;

namespace vpscale {

// A standard scale: its name as shown and its ratio of paper units to model
// units (1:50 is 0.02).
struct Scale {
    std::string_view name;
    double ratio = 0.0;
};

// The viewport the controls work on: none in model space; the viewport the
// user works through in the layout; else the one viewport entity selected in
// the current layout, unless it is the layout's own paper view (id 1).
std::optional<std::pair<zendral_model::Handle, zendral_model::Viewport>> target(const CadApp& app);

// Whether the current drawing measures in metric units (MEASUREMENT is 1).
bool metric(const CadApp& app);

// height / viewHeight, or 0 when the view height is not above 0.
double current_scale(const zendral_model::Viewport& vp);

// The 20 common scales, followed for a drawing that is not metric by the 16
// architectural and the 7 engineering scales.
std::span<const Scale> scales(bool metric);

// The button's text for a ratio: "?" unless positive and finite; the name
// of the first listed scale within 1e-6 of the ratio (relative); else "N:1"
// at or above 1 and "1:N" below, N rounded to three decimals.
std::string label(bool metric, double ratio);

// The arguments of `viewport.set` for the padlock (`locked`, the new state)
// and for a chosen scale (a ratio that is not finite is sent as null).
nlohmann::json lock_args(zendral_model::Handle h, bool locked);
nlohmann::json scale_args(zendral_model::Handle h, double ratio);

// The padlock shown for the viewport's state: closed while locked.
icons::Icon padlock(bool locked);

// Draws the controls leftwards from `right`, centred on `cy`, and returns
// the scale button's left edge; without a target nothing is drawn and
// `right` comes back.
float status(CadApp& app, float right, float cy);

} // namespace vpscale
} // namespace zendral_ui
