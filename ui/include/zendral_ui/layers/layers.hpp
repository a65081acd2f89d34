// The Layer Properties Manager: a floating window that lists the layers of
// the current drawing, sorted by name, filtered and searched, with a toolbar
// to create, delete and make current layers and to save, restore and delete
// layer states.
//
// The window never changes the drawing itself. While it is drawn, clicks
// only queue commands (an id and a JSON object); after the window, the
// queued commands run in order through `CadApp::run`, each its own undo step,
// and their effect shows from the next frame on.
//
// What the window lists is built once per document revision and reused
// while neither the document nor the search, filter or sort changes.
//
//   layers::dialog(app, open);                 // drawn by the dialog host for "layers"
//   layers::crate_wild("lay*", "layer1");      // true
//   layers::new_layer_name(drawing);           // "Layer1" when there is none
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zendral_base/json_box.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_ui {

struct CadApp;

namespace layers {

// Which layers the list shows: every layer, or those entities use.
enum class LayerFilter : std::uint8_t { All, AllUsed };

// What the manager keeps between frames, one instance for every drawing
// ("lpm_state" of the toolkit context, never saved). The names it holds
// stay when their layer or state goes; a name no row has selects nothing.
struct LpmState {
    std::string search;         // the search box
    std::string new_state_name; // the "New state name" box
    std::optional<std::string> selected;
    // The layer whose name, or description, is being edited: (layer, text).
    std::optional<std::pair<std::string, std::string>> renaming;
    std::optional<std::pair<std::string, std::string>> editing_description;
    std::optional<std::string> selected_state; // the layer state chosen in the list
    bool sort_desc = false;                    // the Name column sorts descending
    LayerFilter filter = LayerFilter::All;

    friend bool operator==(const LpmState&, const LpmState&) = default;
};

// A command a click queued: its id and its JSON object of arguments.
struct Queued {
    std::string command;
    zendral_base::JsonBox args;

    friend bool operator==(const Queued&, const Queued&) = default;
};
using Pending = std::vector<Queued>;

// The paper-space viewport the user works through: its handle and copies of
// its per-viewport layer settings.
struct ActiveViewport {
    zendral_model::Handle handle;
    std::vector<std::string> frozenLayers;
    std::vector<std::pair<std::string, zendral_model::Color>> layerColors;
};

// What the manager shows of one document revision, and what each row is
// handed besides its layer.
struct Listing {
    std::string current_layer; // CLAYER when it is text, else "0"
    // The layer names entities use, ASCII letters lowered.
    std::unordered_set<std::string> used;
    std::optional<ActiveViewport> viewport;
    std::vector<zendral_model::Linetype> linetypes; // the drawing's table
    // The built-in linetypes the drawing lacks, in the library's order.
    std::vector<std::string> missing_linetypes;
    std::vector<std::string> state_names; // the saved layer states, in order
    std::size_t total = 0;                // layers in the drawing's table
    std::vector<zendral_model::Layer> layers; // sorted, filtered and searched
    // Which walk of the document's entities the listing comes from; the
    // same number means nothing was walked again.
    std::uint64_t walk = 0;
};

// Entities past this many do not count towards the used layers.
inline constexpr std::size_t kUsedLayerWalk = 5'000'000;

// --- The window ---

// The window, while the open-dialog name is "layers". Clears `open` when
// there is no current drawing (nothing is drawn then) and when the user
// closes the window.
void dialog(CadApp& app, bool& open);

// The manager's state in the current toolkit context, made with the
// defaults on first use; it lasts as long as the context.
LpmState& state();

// --- What it lists ---

// Whether the name matches the search pattern, byte by byte: a pattern
// without `*` or `?` is looked for anywhere in the name; with them the whole
// name must match, `*` standing for any run of bytes and `?` for one byte.
bool crate_wild(std::string_view pattern, std::string_view name);

// The order the manager lists the layers in, and every other list of layers
// that follows it: indices into the drawing's layer table, by name in full
// Unicode lower case compared byte by byte (so by code point), names equal
// that way in table order.
std::vector<std::size_t> name_order(const zendral_model::Drawing& drawing);

// The first of Layer1, Layer2, ... that no layer has (ASCII case ignored).
std::string new_layer_name(const zendral_model::Drawing& drawing);

// CLAYER when it is text, else "0".
std::string current_layer_name(const zendral_model::Drawing& drawing);

// The layer names, ASCII letters lowered, of the entities of model space,
// then of each layout in order, then of each block definition in name
// order; entities past `limit` do not count.
std::unordered_set<std::string> used_layers(const zendral_model::Drawing& drawing,
                                            std::size_t limit = kUsedLayerWalk);

// The names of the built-in linetypes the drawing has no linetype of (ASCII
// case ignored), in the library's order.
std::vector<std::string> missing_standard_linetypes(const zendral_model::Drawing& drawing);

// Everything the window shows of the document under the state's search,
// filter and sort, built afresh.
Listing build_listing(const zendral_engine::DocState& doc, const LpmState& state);

// The same, kept in the current toolkit context: built again only when the
// document (its id, revision, drawing, layout or entered viewport) or the
// search, filter or sort differ from the last call; the entity walk and the
// sort are redone only when the document differs. Valid until the next call.
const Listing& listing(const zendral_engine::DocState& doc, const LpmState& state);

// "Layers displayed: {shown} of {total}.   Current layer: {layer}"
std::string status_text(const Listing& shown);

// --- One row of the table ---

// The cells of one layer's row in column order, inside the table's current
// row; the manager ends the row. Edits only queue commands into `pending`
// and set the editing fields of `state`. The control channel lists the
// icon buttons under their tooltips, the colour buttons under their colour's
// name, the name cell (or its editor) under the layer's name, and the other
// cells as "Status of NAME", "Transparency of NAME", "Description of NAME".
void row(const zendral_model::Layer& layer, const Listing& shown, LpmState& state,
         Pending& pending);

} // namespace layers
} // namespace zendral_ui
