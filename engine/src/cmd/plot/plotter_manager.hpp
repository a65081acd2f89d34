// PLOTTERMANAGER: the plotter devices listed, reported, copied into new user
// devices, changed (settings and papers), deleted, loaded from configuration
// file text and saved as such text. The three built-in devices are never
// changed; user devices live in the plotter store (plotter_store.hpp). The
// drawing is not touched and nothing becomes an undo step.
//
//   run_plottermanager(s, {{"action", "new"}, {"name", "A3 Laser"}, {"output", "png"}});
//   // {"builtin": false, "defaultPaper": "ISO A4 (210.00 x 297.00 MM)",
//   //  "description": "", "name": "A3 Laser", "output": "png", "papers": 25}
//   run_plottermanager(s, {{"action", "set"}, {"name", "a3 laser"},
//                          {"paper", {{"name", "Poster"}, {"width", 600}, {"height", 900}}}});
//   run_plottermanager(s, {{"action", "delete"}, {"name", "A3 Laser"}});
//   // {"deleted": "A3 Laser"}
//
// Typed, both rows start the option dialogue `PlotterManagerM`:
//
//   PLOTTERMANAGER Enter a plotter option or [?/New/Delete/Paper] <?>: p
//   PLOTTERMANAGER Enter the plotter to add a paper size to: a3 laser
//   PLOTTERMANAGER Enter the paper name: Poster
//   PLOTTERMANAGER Enter the paper width,height in mm: 600,900
//   Paper "Poster" added to "A3 Laser".
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_model/plotter.hpp"

namespace zendral_engine::cmd::plotters {

// The device's JSON form: {defaultPaper, description, name, orientation,
// output, papers: [{height, margins: [l, b, r, t], name, width}], resolution}.
nlohmann::json device_json(const zendral_model::plotter::PlotterConfig& device);

// Applies the editing keys of the arguments to the device, in this order:
// description, output, resolution, orientation, removePaper, paper,
// defaultPaper; stops at the first bad value with its invalid-parameters
// error for `plottermanager` (the device may then be half edited).
EngineResult<void> edit_device(zendral_model::plotter::PlotterConfig& device,
                               const nlohmann::json& args);

// The runner of "plottermanager" and "-plottermanager": {action?: list
// (default) | get | new | set | delete | load | save, ...}. A failed action
// leaves the store as it was.
EngineResult<JsonValue> run_plottermanager(Session& session, const nlohmann::json& args);

// The typed dialogue: list the devices, make a device, delete one, or add a
// paper size to a user device, each ending in one call of the runner.
class PlotterManagerM final : public Interactive {
  public:
    enum class Stage { Main, NewName, NewOutput, DeleteName, PaperPlotter, PaperName, PaperSize };

    Stage stage = Stage::Main;
    std::string device; // NewOutput: the new name; PaperName, PaperSize: the device's name
    std::string paper;  // PaperSize: the paper's name

    std::string name() const override { return "PLOTTERMANAGER"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

    // Echoes one line per device: `NAME (PDF, built-in, 25 paper sizes)`.
    static void list(Session& session);
};

EngineResult<std::unique_ptr<Interactive>> start_plottermanager(const Session& session);

} // namespace zendral_engine::cmd::plotters
