// The panels whose palettes this build does not have yet: the Tool Sets
// palette and the VeredAzuz calculator. The workspace can still dock them, so
// each panel says plainly that its palette is missing instead of standing
// empty.
//
//   palettes::toolsets(app);          // in the panel's body area
#pragma once

namespace zendral_ui {
struct CadApp;
}

namespace zendral_ui::palettes {

void toolsets(CadApp& app);

namespace quickcalc {
void show(CadApp& app);
}

} // namespace zendral_ui::palettes
