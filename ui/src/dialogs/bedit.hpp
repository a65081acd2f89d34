// The ways into the block editor from the interface: a plain `bedit` (or
// `be`) opens the Edit Block Definition dialog, where the user picks a block,
// the drawing itself or types a new name, sees a preview and opens the
// editor; a drawing that opens with block-authoring data in its model space
// asks whether to edit the drawing itself in the block editor.
//
// Both windows change nothing themselves: they run the engine's `bedit`
// (or the interface's `close`) through CadApp::run.
//
//   bedit::route(app, "be", nullptr);          // opens the dialog "bedit"
//   bedit::editable_blocks(drawing);           // "<Current Drawing>", "Door", "window"
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_ui/app.hpp"

namespace zendral_model {
struct Drawing;
}
namespace zendral_render {
struct DisplayList;
}

namespace zendral_ui::bedit {

// The first entry of the list: the drawing itself.
inline constexpr std::string_view kCurrentDrawing = "<Current Drawing>";

// Claims "bedit" and "be" without arguments while a drawing is open, no
// block editor runs and the selection is not exactly one block reference:
// opens the dialog and answers null. Every other call is declined (none) and
// goes on to the engine.
std::optional<RunResult> route(CadApp& app, std::string_view name, const nlohmann::json& args);

// "<Current Drawing>" and then the names of the blocks that can be edited
// (not anonymous, no "*" name, no external reference), sorted by their
// lower-case form; equal keys keep the block table's order.
std::vector<std::string> editable_blocks(const zendral_model::Drawing& drawing);

// The preview of the drawing's model space (for "<Current Drawing>" in any
// case) or of the named block; none when there is no such block.
std::shared_ptr<const zendral_render::DisplayList> preview(const zendral_model::Drawing& drawing,
                                                           std::string_view name);

// Paints the 220 x 170 preview box at the cursor: the list fitted inside, or
// the caption when there is nothing to draw.
void draw_preview(const zendral_render::DisplayList* list, std::string_view caption);

// Runs `bedit` for the trimmed name with `create`; true when the editor
// opened, else the refusal is kept in the dialog's state.
bool confirm(CadApp& app);

// The dialog windows the dialog host draws for "bedit" and "authoring".
void dialog(CadApp& app, bool& open);
void authoring_dialog(CadApp& app, bool& open);

// The name the authoring prompt gives the drawing: its file name, or
// "This drawing" (translated) when it has none.
std::string drawing_name(const std::optional<std::string>& path);

} // namespace zendral_ui::bedit
