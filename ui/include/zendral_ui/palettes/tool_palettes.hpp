// The panel whose palette this build does not have yet: the Tool Sets
// palette. The workspace can still dock it, so the panel says plainly that
// its palette is missing instead of standing empty.
//
//   palettes::toolsets(app);          // in the panel's body area
#pragma once

namespace zendral_ui {
struct CadApp;
}

namespace zendral_ui::palettes {

void toolsets(CadApp& app);

} // namespace zendral_ui::palettes
