// The viewport lock and scale controls that a layout's status bar shows
// beside its model/paper switch.
#pragma once

namespace zendral_ui {

struct CadApp;

namespace vpscale {

// Draws the controls leftwards from `right`, centred on `cy`, and returns
// their left end. The viewport-scale controls are not drawn yet, so the
// status bar gets `right` back and gives that room to its readout.
float status(CadApp& app, float right, float cy);

} // namespace vpscale
} // namespace zendral_ui
