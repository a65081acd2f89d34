// Tiled model viewports: which tiles model space is divided into right now.
//
// The tiling lives in the drawing as the viewport configuration named
// "*Active" (any ASCII case; the first one with two or more tiles counts).
// The document remembers beside it each tile's view and the current tile
// (`DocState::tiles`) as long as the rectangles still match; the current tile
// always shows the document's model view.
//
//   auto [tiles, current] = vports::live(doc, 1200, 800);
//   session.click_tile(1);   // the second tile becomes current
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::view::vports {

// The configuration that divides model space: the first named "*Active"
// with two or more tiles; none when model space is undivided.
const zendral_model::VportConfig* active_config(const zendral_model::Drawing& drawing);

// The live tiles and the index of the current one, for a canvas of the given
// size in pixels (the current tile's, or the whole canvas when undivided).
// Always at least one tile: undivided model space is one full tile.
struct Live {
    std::vector<zendral_model::VportTile> tiles;
    std::size_t current = 0;
};
Live live(const DocState& doc, double width, double height);

// A tile rectangle: lower-left and upper-right corner, fractions of the canvas.
using Rect = std::pair<zendral_geom::Vec2, zendral_geom::Vec2>;

// The most tiles model space shows, and the smallest width and height of a
// piece of a division (a hair under 1/64, so that 64 columns still fit).
inline constexpr std::size_t kMaxTiles = 64;
inline constexpr double kMinPiece = 0.015624;

// The rectangle divided into `count` pieces as `arrangement` says (trimmed,
// ASCII case ignored: "v"/"vertical", "h"/"horizontal" for 2; also
// "r"/"right", "l"/"left", "a"/"above", "b"/"below" for 3; ignored for 4), in
// the order the tiles take. None for any other count or arrangement.
//   split({{0, 0}, {1, 1}}, 2, "")  // left half, right half
std::optional<std::vector<Rect>> split(const Rect& rect, std::size_t count,
                                       std::string_view arrangement);

// The rectangle covering both when they share a whole edge (within 1e-6).
std::optional<Rect> joined(const Rect& a, const Rect& b);

// Installs the tiles as the current document's tiling, the tile at `current`
// first and current. One tile makes model space undivided again. Fails with
// "A viewport configuration needs a viewport." for no tiles.
EngineResult<void> apply(Session& session, std::vector<zendral_model::VportTile> tiles,
                         std::size_t current);

// The current document's named configurations, in list order ("*Active" left
// out); empty without a document.
std::vector<std::string> config_names(const Session& session);

// The tiles of the named configuration (trimmed, ASCII case ignored); the
// live tiles for "*Active". None when there is no such configuration or no
// current document.
std::optional<std::vector<zendral_model::VportTile>> config_tiles(const Session& session,
                                                                  std::string_view name);

// --- The -vports and vports.activate commands ---

// -vports: {"option": single|2|3|4|join|save|restore|delete|list, ...}.
// Divides, joins or undivides model space, or saves, restores, deletes and
// lists named configurations. A count in a layout (or with "layout") goes to
// the paper-space viewport command.
EngineResult<JsonValue> run_vports(Session& session, const nlohmann::json& args);

// vports.activate: {"index": tile number from 1} makes that tile current.
EngineResult<JsonValue> run_activate(Session& session, const nlohmann::json& args);

// run_vports with "option" set to the count (or "single" for 0 and 1).
EngineResult<JsonValue> tile_model(Session& session, const nlohmann::json& args, std::size_t count);

// Fails with "Tiled viewports are for the Model tab; use MVIEW in a layout."
// when the current document shows a layout.
EngineResult<void> model_only(const Session& session);

// A tile number from 1 under `key` (a non-negative integer or its decimal
// text), checked against `count` and given from 0; none when the key is
// missing or null.
EngineResult<std::optional<std::size_t>> tile_param(const nlohmann::json& args,
                                                    std::string_view key, std::size_t count);

// The name patterns under "names" (or "name"): a comma-separated text or a
// list of texts, trimmed, empty pieces dropped, at most 1000.
std::vector<std::string> names(const nlohmann::json& args);

// Whether a configuration may be saved under the name.
bool valid_name(std::string_view name);

// {"tiles": [{"index", "min", "max", "center", "height", "current"}, ...]}.
EngineResult<nlohmann::json> summary(const Session& session);

// The starter of typed -VPORTS: the paper-space viewport command's machine in
// a layout, else the tiling machine.
EngineResult<std::unique_ptr<Interactive>> vports_factory(const Session& session);

// The tiling machine with a count already chosen (the numbered rows).
std::unique_ptr<Interactive> vports_machine(std::optional<std::size_t> preset);

} // namespace zendral_engine::cmd::view::vports
