// The bodies of the manager windows the host draws: the text, table and
// multileader style managers, the Linetype Manager and the Point Style
// dialog. Each reads the drawing it is given and leaves at most one command
// in `pending` (a later one in the same frame replaces an earlier one);
// none of them changes the drawing.
//
//   std::optional<Request> pending;
//   managers::linetype(drawing, open, {}, pending);   // no file dialog offered
//   if (pending) app.run(pending->command, pending->args.get());
//
// The pictures (a linetype's pattern, a point mode's symbol) are built as
// plain marks first, so what a preview draws can be read without a toolkit.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zendral_ui/managers/manager_fields.hpp"
#include "zendral_ui/chrome/theme.hpp"

struct ImDrawList;

namespace zendral_model {
struct Drawing;
struct TextStyle;
struct TableStyle;
struct MLeaderStyle;
} // namespace zendral_model

namespace zendral_ui::managers {

// --- Style managers ---

struct NumberField {
    double value = 0.0;
};
struct CheckField {
    bool value = false;
};
struct ChoiceField {
    std::string current;
    std::vector<std::string> offered;
};

// One editable property of a style: its key in the style command, its label
// and its value.
struct Field {
    std::string key;
    std::string label;
    std::variant<NumberField, CheckField, ChoiceField> value;
};

struct Style {
    std::string name;
    std::vector<Field> fields;
};

Style text_style(const zendral_model::TextStyle& style);
Style table_style(const zendral_model::TableStyle& style);
Style mleader_style(const zendral_model::MLeaderStyle& style,
                    const std::vector<std::string>& text_styles);

// One of the three style managers: what the window lists and edits.
struct StyleKind {
    std::string_view manager; // "textstyle", "tablestyle", "mleaderstyle"
    std::string_view title;   // "Text Style" ...
    std::string_view command; // "style", "tablestyle", "mleaderstyle"
    std::string_view current_var; // TEXTSTYLE, CTABLESTYLE, CMLEADERSTYLE
};
// The kind of a style manager's name, if it is one.
std::optional<StyleKind> style_kind(std::string_view manager);

// The styles of that kind in the drawing, in table order; a single
// "Standard" without fields when the drawing has none.
std::vector<Style> styles_of(const zendral_model::Drawing& drawing, const StyleKind& kind);
// The current style's name: the header variable as text, else "Standard".
std::string current_style(const zendral_model::Drawing& drawing, const StyleKind& kind);

// Draws the window (its id fixed by the command) for one frame.
void style_manager(bool& open, std::string_view title, std::string_view command,
                   std::string_view current, const std::vector<Style>& styles,
                   std::optional<Request>& pending);

// --- Pictures ---

struct Stroke {
    float width = 1.5f;
    Color32 colour{};
};

struct Segment {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const Segment&, const Segment&) = default;
};
// A filled dot in the stroke colour.
struct Dot {
    float x = 0, y = 0, r = 0;
    friend bool operator==(const Dot&, const Dot&) = default;
};
// A circle outline.
struct Ring {
    float x = 0, y = 0, r = 0;
    friend bool operator==(const Ring&, const Ring&) = default;
};
// A square outline.
struct Square {
    Box box;
    friend bool operator==(const Square&, const Square&) = default;
};
using Mark = std::variant<Segment, Dot, Ring, Square>;

// A linetype pattern along the middle of the box: two repeats fill its
// width; positive lengths are dashes, zero a dot, negative a gap. No
// lengths, or a total that is zero or not finite, give one solid line.
std::vector<Mark> pattern_marks(const Box& box, const std::vector<double>& dashes,
                                float stroke_width);
// A point display mode's symbol at (x, y) with size r: its lowest three bits
// choose a dot, nothing, a plus, a cross or a tick; 32 adds a circle, 64 a
// square.
std::vector<Mark> point_marks(std::int64_t mode, float stroke_width, float x, float y, float r);

void paint(ImDrawList* painter, const std::vector<Mark>& marks, const Stroke& stroke);
void draw_pattern(ImDrawList* painter, const Box& box, const std::vector<double>& dashes,
                  const Stroke& stroke);
void draw_point(ImDrawList* painter, std::int64_t mode, const Stroke& stroke, float x, float y,
                float r);

// --- Linetype Manager ---

struct LinetypeRow {
    std::string name;
    std::string description;
    std::vector<double> dashes;
};

// What the Linetype Manager shows of a drawing.
struct LinetypeView {
    std::vector<LinetypeRow> rows;     // ByLayer, ByBlock, then the drawing's own
    std::vector<std::string> loadable; // library linetypes the drawing lacks
    std::string current;               // CELTYPE, else "ByLayer"
    double scale = 1.0;                // LTSCALE, else 1
};
LinetypeView linetype_view(const zendral_model::Drawing& drawing);

// The open-file dialog of the application: a chosen path, or nothing. An
// empty function means there is no such dialog.
using PickFile = std::function<std::optional<std::string>()>;

void linetype(const zendral_model::Drawing& drawing, bool& open, const PickFile& pick,
              std::optional<Request>& pending);

// --- Point Style ---

// The twenty modes of the grid, row by row.
inline constexpr std::int64_t kPointModes[20] = {0,  1,  2,  3,  4,  32, 33, 34, 35, 36,
                                                 64, 65, 66, 67, 68, 96, 97, 98, 99, 100};

// The point size as the dialog shows it: relative to the screen when PDSIZE
// is 0 or less, 5 when it is 0, else its absolute value.
struct PointSize {
    bool relative = true;
    double shown = 5.0;
};
PointSize point_size(const zendral_model::Drawing& drawing);

void point_style(const zendral_model::Drawing& drawing, bool& open,
                 std::optional<Request>& pending);

} // namespace zendral_ui::managers
