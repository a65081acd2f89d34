// The live tiles of a divided model space, dividing and joining tiles,
// installing a tiling, and switching the current tile by number or by a click
// on the canvas.
#include <algorithm>
#include <cmath>
#include <string>

#include "zendral_base/utf8.hpp"

#include "cmd/view/vports.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine {

namespace cmd::view::vports {

namespace {

// The model view as the document stores it: the first view kept for model
// space, the default view when none is.
View model_view(const DocState& doc) {
    for (const auto& [space, v] : doc.views) {
        if (space.is_model()) return v;
    }
    return kDefaultView;
}

bool same_rect(const std::pair<zendral_geom::Vec2, zendral_geom::Vec2>& stored,
               const zendral_model::VportTile& tile) {
    // Exact comparison on purpose: a NaN never matches, and a configuration
    // that changed in the slightest (undo, a file read) resets the memory.
    return stored.first.x == tile.lowerLeft.x && stored.first.y == tile.lowerLeft.y &&
           stored.second.x == tile.upperRight.x && stored.second.y == tile.upperRight.y;
}

} // namespace

// An active configuration with fewer than two tiles counts as undivided. The result points into
// the drawing's own list and must not be kept across a change to vport_configs.
const zendral_model::VportConfig* active_config(const zendral_model::Drawing& drawing) {
    for (const zendral_model::VportConfig& c : drawing.vport_configs) {
        if (c.is_active() && c.tiles.size() >= 2) return &c;
    }
    return nullptr;
}

// Puts the tiling together from three sources: rectangles from the active configuration, views
// from the document's tile memory, and the model view for the current tile. There is at least one
// tile, and `current` is a valid index into the list.
Live live(const DocState& doc, double width, double height) {
    const View mv = model_view(doc);
    const double h = std::max(height, 1.0);
    const zendral_model::VportConfig* config = doc.drawing ? active_config(*doc.drawing) : nullptr;
    if (config == nullptr) {
        // Undivided model space is reported as one tile over the unit square, so callers need no
        // special case. Its aspect is that of the canvas: 1600 by 800 gives 2.
        return Live{
            {zendral_model::VportTile{{0.0, 0.0}, {1.0, 1.0}, mv.center, mv.height, width / h}}, 0};
    }

    // Without a matching memory the first tile is the current one, which is why apply puts the
    // chosen tile in front.
    Live out{config->tiles, 0};
    const std::size_t m = out.tiles.size();
    const ModelTiles& memory = doc.tiles;
    // The memory counts as a whole or not at all. One differing rectangle or a different number of
    // tiles drops the remembered views and the remembered current tile together.
    bool remembered = memory.rects.size() == m && memory.views.size() == m;
    for (std::size_t i = 0; remembered && i < m; ++i) {
        remembered = same_rect(memory.rects[i], out.tiles[i]);
    }
    if (remembered) {
        for (std::size_t i = 0; i < m; ++i) {
            out.tiles[i].center = memory.views[i].center;
            out.tiles[i].height = memory.views[i].height;
        }
        // Clamped so that a stale index cannot point past the last tile.
        out.current = std::min(m - 1, memory.active);
    }
    zendral_model::VportTile& cur = out.tiles[out.current];
    // The current tile shows the model view, which may have been panned or zoomed since the memory
    // was written, so it overrides both the stored and the remembered view.
    cur.center = mv.center;
    cur.height = mv.height;

    // Each tile's aspect on screen, from the pixel size of the whole canvas
    // that the current tile's size implies.
    const double sx = width / std::max(cur.upperRight.x - cur.lowerLeft.x, 1e-6);
    // The canvas size is taken as that of the current tile. With 1600 by 800 pixels and a current
    // tile 0.5 wide and 1 high, the whole area is 3200 by 800, and a neighbour of the same shape
    // gets aspect 1600 / 800 = 2. The lower bounds keep a flat tile from causing a division by
    // zero.
    const double sy = h / std::max(cur.upperRight.y - cur.lowerLeft.y, 1e-6);
    for (zendral_model::VportTile& t : out.tiles) {
        const double w = t.upperRight.x - t.lowerLeft.x;
        const double th = t.upperRight.y - t.lowerLeft.y;
        t.aspect = std::max((w * sx) / std::max(th * sy, 1e-6), 1e-6);
    }
    return out;
}

namespace {

bool is_active_name(std::string_view name) {
    return zendral_base::utf8::ascii_iequal(name, "*Active");
}

} // namespace

// Cuts a rectangle into 2, 3 or 4 pieces that cover it without overlap. The order matters:
// vp_divide makes the first piece the current tile. Another count, or an arrangement unknown for
// that count, gives nullopt.
std::optional<std::vector<Rect>> split(const Rect& rect, std::size_t count,
                                       std::string_view arrangement) {
    const std::string a = zendral_base::utf8::ascii_lower(zendral_base::utf8::trim(arrangement));
    const auto [x0, y0] = rect.first;
    const auto [x1, y1] = rect.second;
    const double mx = (x0 + x1) * 0.5;
    const double my = (y0 + y1) * 0.5;
    // Neighbouring pieces take their common edge from the same variable, so the edges are exactly
    // equal. On the unit square the cuts fall at 1/3 and 2/3.
    const double u1 = x0 + ((x1 - x0) * 1) / 3;
    const double u2 = x0 + ((x1 - x0) * 2) / 3;
    const double t1 = y0 + ((y1 - y0) * 1) / 3;
    const double t2 = y0 + ((y1 - y0) * 2) / 3;
    const auto r = [](double ax, double ay, double bx, double by) {
        return Rect{{ax, ay}, {bx, by}};
    };
    const auto is = [&a](std::string_view letter, std::string_view word) {
        return a == letter || a == word;
    };
    if (count == 2) {
        // An empty arrangement stands for the default, which is vertical for two pieces and right
        // for three.
        if (a.empty() || is("v", "vertical"))
            return std::vector{r(x0, y0, mx, y1), r(mx, y0, x1, y1)};
        if (is("h", "horizontal")) return std::vector{r(x0, my, x1, y1), r(x0, y0, x1, my)};
        return std::nullopt;
    }
    if (count == 3) {
        // The word tells where the large piece goes. In the right, left, above and below forms
        // that piece comes first, followed by the two halves of the other side.
        if (a.empty() || is("r", "right")) {
            return std::vector{r(mx, y0, x1, y1), r(x0, my, mx, y1), r(x0, y0, mx, my)};
        }
        if (is("l", "left"))
            return std::vector{r(x0, y0, mx, y1), r(mx, my, x1, y1), r(mx, y0, x1, my)};
        if (is("a", "above"))
            return std::vector{r(x0, my, x1, y1), r(x0, y0, mx, my), r(mx, y0, x1, my)};
        if (is("b", "below"))
            return std::vector{r(x0, y0, x1, my), r(x0, my, mx, y1), r(mx, my, x1, y1)};
        if (is("v", "vertical"))
            return std::vector{r(x0, y0, u1, y1), r(u1, y0, u2, y1), r(u2, y0, x1, y1)};
        // Rows run from top to bottom, so the one with the largest y comes first.
        if (is("h", "horizontal"))
            return std::vector{r(x0, t2, x1, y1), r(x0, t1, x1, t2), r(x0, y0, x1, t1)};
        return std::nullopt;
    }
    if (count == 4) {
        // Four pieces have one layout, and the arrangement text is not looked at. The order is
        // upper left, upper right, lower left, lower right.
        return std::vector{r(x0, my, mx, y1), r(mx, my, x1, y1), r(x0, y0, mx, my),
                           r(mx, y0, x1, my)};
    }
    return std::nullopt;
}

std::optional<Rect> joined(const Rect& a, const Rect& b) {
    // Edges are compared with a tolerance, as thirds and values read from a file need not agree to
    // the last bit.
    const auto near = [](double p, double q) { return std::abs(p - q) < 1e-6; };
    const auto& [al, au] = a;
    const auto& [bl, bu] = b;
    // Both ends of the shared side have to line up. (0, 0)-(0.5, 1) and (0.5, 0)-(1, 1) join to
    // the unit square, while (0, 0)-(0.5, 0.5) and (0.5, 0)-(1, 1) do not, because their tops
    // differ.
    const bool side_by_side =
        near(al.y, bl.y) && near(au.y, bu.y) && (near(au.x, bl.x) || near(bu.x, al.x));
    const bool stacked =
        near(al.x, bl.x) && near(au.x, bu.x) && (near(au.y, bl.y) || near(bu.y, al.y));
    if (!side_by_side && !stacked) return std::nullopt;
    return Rect{{std::min(al.x, bl.x), std::min(al.y, bl.y)},
                {std::max(au.x, bu.x), std::max(au.y, bu.y)}};
}

// Installs a tiling in place of the active one. The tiles are taken by value, so a caller may pass
// those of a configuration in the list that is changed here.
EngineResult<void> apply(Session& session, std::vector<zendral_model::VportTile> tiles,
                         std::size_t current) {
    if (tiles.empty()) {
        return zendral_base::fail(
            EngineError::message(UserText("A viewport configuration needs a viewport.")));
    }
    // An index past the end means the last tile. The rotation moves just the chosen tile: with
    // index 2, A B C D becomes C A B D.
    const std::size_t front = std::min(current, tiles.size() - 1);
    std::rotate(tiles.begin(), tiles.begin() + static_cast<std::ptrdiff_t>(front),
                tiles.begin() + static_cast<std::ptrdiff_t>(front) + 1);
    auto drawing = session.doc_mut();
    if (!drawing) return zendral_base::fail(drawing.error());
    auto& configs = (*drawing)->vport_configs;
    // Every entry with the active name goes, including duplicates, so at most one is left after
    // the insert below.
    std::erase_if(configs,
                  [](const zendral_model::VportConfig& c) { return is_active_name(c.name); });

    DocState& doc = session.docs[session.current];
    ModelTiles memory;
    // A single tile is stored as no active configuration and an empty memory, the state that live
    // reads as undivided.
    if (tiles.size() >= 2) {
        configs.insert(configs.begin(), zendral_model::VportConfig{"*Active", tiles});
        for (const zendral_model::VportTile& t : tiles) {
            // The memory gets the same rectangles as the configuration, which is what lets the
            // exact comparison in live accept it.
            memory.rects.emplace_back(t.lowerLeft, t.upperRight);
            memory.views.push_back(View{t.center, t.height});
        }
    }
    doc.tiles = std::move(memory);

    const zendral_model::VportTile& first = tiles.front();
    // With a layout or a viewport in front, the view being shown is not that of model space, so it
    // is left alone.
    const bool model_shown = !doc.layout && !doc.active_viewport;
    if (model_shown && first.center.is_finite() && std::isfinite(first.height) &&
        first.height > 1e-12) {
        doc.store_view(View{first.center, first.height});
    }
    ++doc.revision;
    return {};
}

std::vector<std::string> config_names(const Session& session) {
    std::vector<std::string> out;
    if (!session.has_document()) return out;
    const DocState& doc = session.docs[session.current];
    if (!doc.drawing) return out;
    for (const zendral_model::VportConfig& c : doc.drawing->vport_configs) {
        if (!is_active_name(c.name)) out.push_back(c.name);
    }
    return out;
}

std::optional<std::vector<zendral_model::VportTile>> config_tiles(const Session& session,
                                                                  std::string_view name) {
    if (!session.has_document()) return std::nullopt;
    const DocState& doc = session.docs[session.current];
    const std::string_view wanted = zendral_base::utf8::trim(name);
    // The active name stands for the tiling as it is on screen, with current views, and gives one
    // tile when nothing is divided. Other names return the tiles as they were saved.
    if (is_active_name(wanted)) {
        return live(doc, session.canvas_size.x, session.canvas_size.y).tiles;
    }
    if (!doc.drawing) return std::nullopt;
    for (const zendral_model::VportConfig& c : doc.drawing->vport_configs) {
        if (!is_active_name(c.name) && zendral_base::utf8::ascii_iequal(c.name, wanted)) {
            return c.tiles;
        }
    }
    return std::nullopt;
}

} // namespace cmd::view::vports

namespace {

// The two prompts of the viewport commands that ask for a tile by number.
bool asks_for_tile(const std::optional<Prompt>& prompt) {
    // The prompts are recognised by their exact text. If either message is reworded elsewhere, it
    // has to change here too, or a click would switch tiles instead of answering the prompt.
    return prompt && (prompt->message == "Select viewport to join" ||
                      prompt->message == "Select dominant viewport");
}

} // namespace

std::vector<ModelTile> Session::model_tiles() const {
    std::vector<ModelTile> out;
    if (!has_document()) return out;
    const DocState& doc = docs[current];
    // An empty list means there is no tile to choose: a layout is shown, or model space is
    // undivided.
    if (doc.layout || !doc.drawing || !cmd::view::vports::active_config(*doc.drawing)) return out;
    const auto live = cmd::view::vports::live(doc, canvas_size.x, canvas_size.y);
    out.reserve(live.tiles.size());
    for (std::size_t i = 0; i < live.tiles.size(); ++i) {
        const zendral_model::VportTile& t = live.tiles[i];
        // The order is that of live, so a position in this list is a valid index for
        // activate_tile.
        out.push_back(ModelTile{t.lowerLeft, t.upperRight, t.center, t.height, i == live.current});
    }
    return out;
}

// Takes an index from 0. It needs a divided model space, so even index 0 is refused while there is
// one tile.
EngineResult<void> Session::activate_tile(std::size_t index) {
    if (!has_document()) return zendral_base::fail(EngineError::no_document());
    DocState& doc = docs[current];
    const auto live = cmd::view::vports::live(doc, canvas_size.x, canvas_size.y);
    if (live.tiles.size() < 2 || index >= live.tiles.size()) {
        return zendral_base::fail(EngineError::message(UserText("No such viewport.")));
    }
    // Nothing has changed in this case, so the revision is not raised.
    if (index == live.current) return {};

    // The tile left behind keeps the model view it was showing.
    ModelTiles next;
    // The views come from live, where the current tile already carries the model view. Rebuilding
    // the whole memory also replaces one that no longer matched the configuration.
    for (const zendral_model::VportTile& t : live.tiles) {
        next.rects.emplace_back(t.lowerLeft, t.upperRight);
        next.views.push_back(View{t.center, t.height});
    }
    next.active = index;
    doc.tiles = std::move(next);
    // Read back from the document, because `next` has been moved from.
    const View v = doc.tiles.views[index];
    const bool model_shown = !doc.layout && !doc.active_viewport;
    // As when a tiling is installed: a view that cannot be shown (a
    // configuration from a file may hold one) is not made the model view.
    if (model_shown && v.center.is_finite() && std::isfinite(v.height) && v.height > 1e-12)
        doc.store_view(v);
    ++doc.revision;
    return {};
}

EngineResult<void> Session::click_tile(std::size_t index) {
    if (!has_document()) return zendral_base::fail(EngineError::no_document());
    // Clicks name tiles as the canvas shows them: none outside model space.
    if (index >= model_tiles().size()) {
        return zendral_base::fail(EngineError::message(UserText("No such viewport.")));
    }
    // A waiting command gets the click as typed text, counted from 1: index 0 is sent as "1".
    // Otherwise the click makes the tile current.
    if (asks_for_tile(current_prompt())) {
        return input(Input{Input::Text{std::to_string(index + 1)}});
    }
    return activate_tile(index);
}

} // namespace zendral_engine
