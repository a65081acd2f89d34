// The parametric overlay: what the canvas paints over a drawing that has
// constraints. Dimensional labels come first (parametric_annotation.hpp),
// then a blue square at each coincident point, a constraint bar beside each
// constrained object with one glyph cell per geometric constraint and a
// degrees-of-freedom marker, the overall degrees-of-freedom text, and the
// in-place editor of a dimensional value.
//
// The overlay never changes the drawing. It learns the constraints' state
// from the query commands constraints.inspect and constraints.dof, run once
// per drawing revision and kept in a `Cache` the application holds; every
// frame the bars are laid out again from those records and the view, so
// zoom and pan move them without any query or display-list rebuild.
//
//   parametric::refresh(cache, session);           // queries when the revision changed
//   Grouping g = parametric::group(cache.glyphs, drawing.parametric.settings);
//   Shapes out; parametric::paint_bars(out, g.bars, cache.dof, view, fade, sink);
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_model/constraint.hpp"
#include "zendral_ui/canvas/canvas.hpp"
#include "zendral_ui/canvas/canvas_overlays.hpp"

struct ImDrawList;

namespace zendral_ui {
struct CadApp;
}

namespace zendral_ui::parametric {

using canvas::Rect;
using canvas::Shapes;
using canvas::TextMeasure;
using canvas::ViewMap;
using zendral_model::Handle;

// --- What the query commands answer ---

// One constraint as constraints.inspect describes it.
struct Glyph {
    std::uint32_t id = 0;
    std::string kind; // "Coincident", "Aligned", "Radius" ...
    bool dimensional = false;
    std::vector<std::string> handles; // one per reference, hexadecimal
    std::vector<Vec2> anchors;        // world points, at most one per reference
    std::string name;
    std::string expr;
    std::optional<double> value;
    bool satisfied = false;
    friend bool operator==(const Glyph&, const Glyph&) = default;
};

// Reads the array of glyph records. Every key may be missing and unknown
// keys are ignored; a key of the wrong type (or an id beyond 32 bits)
// makes the whole array unreadable. Anchors are {"x", "y"} or [x, y].
zendral_base::Result<std::vector<Glyph>> glyphs_from_json(const nlohmann::json& value);

struct ObjectDof {
    std::string handle;
    std::optional<std::uint64_t> dof;
    std::string status;
    friend bool operator==(const ObjectDof&, const ObjectDof&) = default;
};

// The degrees-of-freedom report as constraints.dof gives it.
struct Dof {
    std::optional<std::uint64_t> dof;
    std::string status;
    std::vector<ObjectDof> objects;
    friend bool operator==(const Dof&, const Dof&) = default;
};

// Reads the report; the same rules as for glyph records.
zendral_base::Result<Dof> dof_from_json(const nlohmann::json& value);

// --- The cache ---

// The pending edit of a dimensional constraint's expression.
struct Act {
    std::string name;
    std::string expr; // the edit buffer
    Vec2 pos;         // left edge and vertical middle of the label box
    friend bool operator==(const Act&, const Act&) = default;
};

// Which revision of which drawing the records describe.
struct CacheKey {
    std::uint64_t document = 0;
    std::uint64_t revision = 0;
    const void* drawing = nullptr;
    friend bool operator==(const CacheKey&, const CacheKey&) = default;
};

struct Cache {
    std::optional<CacheKey> key;
    Dof dof;
    std::vector<Glyph> glyphs;
    std::optional<Act> act;
    std::uint64_t queries = 0; // how often the records were asked for
    // The label boxes and the editor's window as the overlay last drew them,
    // in screen points, and the toolkit frame that drew them.
    std::vector<Rect> pointer_boxes;
    int boxes_frame = -1;
};

// Brings the records up to the current drawing revision: when the key
// changed, empties them and, if the drawing has constraints, runs the two
// query commands (without echo). A failing command or an unreadable result
// leaves its records empty until the next revision. True when refilled.
bool refresh(Cache& cache, zendral_engine::Session& session);

// --- Bars ---

inline constexpr Color32 kCoincidentColor{61, 139, 253, 255};
inline constexpr Color32 kBarFill{185, 190, 198, 255};
inline constexpr Color32 kBarOutline{110, 117, 128, 255};
inline constexpr Color32 kGlyphColor{38, 43, 51, 255};
inline constexpr Color32 kCellHover{242, 244, 247, 255};
inline constexpr Color32 kOverColor{255, 138, 106, 255};
inline constexpr Color32 kFullyColor{76, 175, 80, 255};
inline constexpr Color32 kUnderColor{159, 182, 214, 255};

// Each channel times f, plus 0.5, limited to 0..255.
Color32 fade(Color32 c, double f);
// The fading of bars and markers for a bar transparency in percent: 1 at 0,
// 0.625 at 50, 0.5 from 67 up.
double bar_fade(unsigned transparency);

// The text and colour of a degrees-of-freedom marker.
struct DofMark {
    std::string text;
    Color32 color;
    friend bool operator==(const DofMark&, const DofMark&) = default;
};
// "over", "fully", and "under" with a count have a marker; nothing else does.
std::optional<DofMark> dof_text(std::string_view status, bool has_count, std::uint64_t count);

struct BarEntry {
    std::string kind;
    std::uint32_t id = 0;
    friend bool operator==(const BarEntry&, const BarEntry&) = default;
};
struct Bar {
    Vec2 anchor; // world point
    Handle handle;
    std::vector<BarEntry> entries; // in order of arrival
    friend bool operator==(const Bar&, const Bar&) = default;
};

// Whether an object's bar is shown under the settings.
bool bar_shown(const zendral_model::ParametricSettings& settings, Handle h);

struct Grouping {
    std::vector<Vec2> coincident; // world points
    std::vector<Bar> bars;        // in order of creation
};
// The geometric records (at most 5000) sorted into coincident points and
// per-object bars, leaving out objects whose bars are hidden.
Grouping group(std::span<const Glyph> glyphs, const zendral_model::ParametricSettings& settings);

inline constexpr std::size_t kMaxCells = 16;

// One bar as laid out on the screen this frame.
struct PlacedBar {
    std::size_t bar = 0; // index into the bars
    Rect rect;
    std::optional<DofMark> marker;
    std::size_t cells = 0;
    // The cell rectangle of entry i (from 0), 18 points wide.
    Rect cell(std::size_t i) const;
    // The glyph rectangle inside the cell.
    Rect glyph_rect(std::size_t i) const;
    // The marker's filled rectangle, and the area that shows its text.
    Rect marker_rect() const;
};

// Lays the bars out: right below and right of the anchor's screen point,
// moved down 24 points at a time (at most 12 times) while it meets a bar
// placed before. Bars whose anchor is off the canvas are left out.
std::vector<PlacedBar> place_bars(std::span<const Bar> bars, const Dof& dof, const ViewMap& view);

// The pointer's place among the bars this frame: which cell or marker it is
// over (none without a pointer).
struct BarHover {
    std::optional<std::pair<std::size_t, std::size_t>> cell; // (placed bar, entry)
    std::optional<std::size_t> marker;                       // placed bar
};
BarHover hover_at(std::span<const PlacedBar> placed, std::optional<Vec2> pointer,
                  const Rect& clip);

// The coincident squares, then each placed bar with its cells and marker.
void paint_bars(Shapes& out, std::span<const Vec2> coincident, std::span<const Bar> bars,
                std::span<const PlacedBar> placed, const ViewMap& view, double f,
                const BarHover& hover);

// The hover text of a cell: "Parallel (constraint 7)".
std::string cell_tip(const BarEntry& entry);

// The overall degrees-of-freedom box at the lower left of `canvas` (the part
// the command line leaves free), when the report has a marker and bars are
// shown somewhere. Gives the box and its text when it painted one.
std::optional<std::pair<Rect, std::string>> paint_overall(
    Shapes& out, const Dof& dof, const zendral_model::ParametricSettings& settings,
    const Rect& canvas, Color32 model_bg, const TextMeasure& measure);

// Fills the {name} placeholders of a template, in order of the pairs.
std::string fill(std::string_view templ,
                 std::span<const std::pair<std::string_view, std::string>> values);

// --- The frame ---

// Paints the overlay of the current drawing over the canvas and acts on
// the pointer: label tooltips and double clicks, cell and marker tooltips,
// the in-place editor. The canvas calls it once a frame after the drawing.
void draw_overlay(CadApp& app, ImDrawList* dl, const ViewMap& view);

// Whether the overlay drawn in the frame before (or in this one) has a label
// box or its editor at the screen point: there the pointer is the overlay's,
// not the canvas's.
bool takes_pointer(const CadApp& app, Vec2 p);

// The in-place editor of the pending edit, if any, and its outcome: commit
// runs `parameters` with the trimmed text through the application, cancel
// drops the edit.
void act_take(CadApp& app, Cache& cache);

} // namespace zendral_ui::parametric
