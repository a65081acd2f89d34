// The one entry point through which interface commands, palettes and the dock
// surface change the panel workspace of the interface state:
//
//   docking::command(app, false, {{"operation", "open"}, {"panel", "layers"}});
//   docking::command(app, false, {{"action", {{"Close", {{"panel", "layers"}}}}}});
//   docking::command(app, true, nullptr); // back to the default workspace
//
// Before the change the workspace is brought in line with the interface
// state's visibility flags; after it the flags follow the workspace. A
// failure leaves the interface state exactly as it was.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "zendral_base/json_box.hpp"
#include "zendral_base/result.hpp"
#include "zendral_ui/docking/docking.hpp"

namespace zendral_ui {
struct CadApp;
struct Frame;
}

namespace zendral_ui::docking {

// showToolsets: the tool sets are in the layout; showPalettes: the layers or
// the properties are (a floating window counts).
void publish_visibility(CadApp& app, const Workspace& workspace);

// With `reset` the default workspace, whatever the arguments. Otherwise the
// arguments are an object with either "action" (a docking action in its JSON
// form) or "operation": "open", "close", "activate", "move", "float",
// "moveFloating", "resizeSplit", "setStackOpen" or "resizeStack" with its
// own arguments. The answer is {"docking": the new workspace}.
zendral_base::Result<zendral_base::JsonBox, std::string> command(CadApp& app, bool reset,
                                                                 const nlohmann::json& args);

// Once per frame, in the window's central region: the workspace, brought in
// line with the visibility flags, drawn through the dock surface with every
// panel's body, and each action the user made there applied through
// `command`. An arrangement that cannot be used gives way to the default one.
void show(CadApp& app, Frame& frame);

} // namespace zendral_ui::docking
