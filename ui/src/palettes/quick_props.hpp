// Quick Properties: while QPMODE is on and objects are selected, a small
// window next to the pointer that edits the colour, layer and linetype of the
// whole selection and, for one line, circle, arc, lightweight polyline, text,
// multiline text, block reference or dimension, a few of its geometry values.
//
//   quick::quick_properties(app);   // every frame, by the dialog host
//
// Every edit becomes one `properties.set` over all selected handles, and the
// window's Close turns QPMODE off through `qpmode`; both run after the window
// is drawn, at most one of each per frame. What the window shows is worked
// out once per document state and selection and kept in the toolkit context;
// so is where it was placed for the selection shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_color/color.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_ui/canvas/canvas.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_ui {

struct CadApp;

namespace quick {

inline constexpr float kQpWidth = 250.0f;
// The window size that placement keeps on the canvas, and how far from the
// pointer its corner goes.
inline constexpr float kQpKeepWidth = 270.0f;
inline constexpr float kQpKeepHeight = 200.0f;
inline constexpr float kQpOffset = 28.0f;

// One geometry row of a single object.
struct QpRow {
    enum class Form : std::uint8_t { ReadOnly, Number, Text };
    Form form = Form::ReadOnly;
    std::string label; // English
    std::string name;  // the short name in the field id; empty for a read-only row
    std::string key;   // the `properties.set` key; "cx" and "cy" stand for `center`
    double number = 0.0;
    std::string text; // what the row shows
    friend bool operator==(const QpRow&, const QpRow&) = default;
};

// The geometry rows of an object's kind, in their order; none for the kinds
// without them. Numbers show with four decimals, angles in degrees.
std::vector<QpRow> geometry_rows(const zendral_model::EntityKind& kind);

// What the window shows for one drawing and selection.
struct QpModel {
    // Every selected handle as upper-case hexadecimal, stale ones included.
    std::vector<std::string> handles;
    // A short text made from the handles, for the toolkit ids of the window
    // and its fields.
    std::string identity;
    std::size_t found = 0; // selected handles that name an object
    // The kind all found objects share, empty when they differ.
    std::string kind;
    std::optional<zendral_color::Color> color; // none when the colours differ
    std::string layer;                         // "*VARIES*" when they differ
    std::string linetype;
    std::vector<std::string> layers;    // table order
    std::vector<std::string> linetypes; // table order
    // With exactly one object found: its kind and its geometry rows.
    std::optional<zendral_model::EntityKind> single;
    std::vector<QpRow> rows;
};

QpModel qp_model(const zendral_model::Drawing& drawing,
                 const std::vector<zendral_model::Handle>& selection);

// The title: the kind's display name for one object; the translated kind
// and the count, "Line (3)", for several of one kind; "All (5)" for mixed
// kinds.
std::string qp_title(const QpModel& model);

// The entries of the Linetype list: ByLayer, ByBlock, then the drawing's
// linetypes except those named exactly ByLayer or ByBlock.
std::vector<std::string> linetype_entries(const std::vector<std::string>& linetypes);

// A typed number: a distance as `units::parse_distance` reads it, else a
// plain decimal number; none unless finite.
std::optional<double> read_number(std::string_view text);

// A screen point in points.
struct QpPoint {
    float x = 0.0f;
    float y = 0.0f;
    friend bool operator==(const QpPoint&, const QpPoint&) = default;
};

// Where the window's corner goes: 28 points right of and below the pointer,
// or of the reference rectangle's centre when the pointer is absent or off
// it, kept so that a 270 × 200 window stays inside the rectangle (the left
// and top edges win).
QpPoint placement(const canvas::Rect& reference, std::optional<QpPoint> pointer);

// What is kept between frames ("qp_state").
struct QpState {
    std::vector<zendral_model::Handle> placed_for; // the selection last placed for
    std::optional<QpPoint> pos;
};

// The window for this frame, and the commands it sends.
void quick_properties(CadApp& app);

// The state in the current toolkit context; null before the first frame.
const QpState* held_qp_state();
// How many times the current context worked the model out.
std::uint64_t qp_model_builds();

} // namespace quick
} // namespace zendral_ui
