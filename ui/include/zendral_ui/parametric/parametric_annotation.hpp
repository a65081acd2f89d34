// Dimensional constraints on the canvas: each is drawn like a small
// dimension (extension lines and a dimension line with arrowheads, a radius
// leader, or an angle arc) with a label box holding a padlock and
// "name=value". The geometry is plain data so it can be checked without a
// window; the overlay paints it and makes the label boxes interactive.
//
//   auto notes = parametric::annotations(drawing, cache.glyphs, view, measure);
//   for (const Annotation& a : notes) parametric::paint_annotation(out, a, tokens.model_bg);
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_model/constraint.hpp"
#include "zendral_ui/parametric/parametric_overlay.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_ui::parametric {

inline constexpr Color32 kDimNormal{159, 182, 214, 255};
inline constexpr Color32 kDimFailing{255, 138, 106, 255};
// At most this many dimensional constraints are annotated a frame.
inline constexpr std::size_t kMaxAnnotations = 2000;

// Where a constraint reference lies in the drawing (model space first, then
// each layout), or none.
std::optional<Vec2> ref_point(const zendral_model::Drawing& drawing,
                              const zendral_model::GeomRef& ref);

// The value with that many decimals, trailing zeros and then a trailing
// point removed: 12.5 at 2 is "12.5", −0.001 at 2 is "-0".
std::string trim_num(int decimals, double value);

// The label box of an annotation, centred on its label point.
struct LabelBox {
    Rect box;
    Vec2 lock_at;                // top-left of the 13-point padlock cell
    std::optional<Vec2> text_at; // none for an empty text
};
LabelBox label_box(Vec2 at, Vec2 text_size);

struct Annotation {
    std::uint32_t id = 0;
    std::string kind; // the constraint kind's display name
    std::string name;
    std::string expr;
    std::string label; // "d1=12.5000"
    Color32 color;
    Shapes lines;               // extension and dimension lines, arcs and arrowheads
    std::optional<LabelBox> box; // none when the label point is well off the canvas
};

// The annotations of the drawing's shown dimensional constraints (the first
// kMaxAnnotations of them, hidden ones counted), in constraint order.
std::vector<Annotation> annotations(const zendral_model::Drawing& drawing,
                                    std::span<const Glyph> glyphs, const ViewMap& view,
                                    const TextMeasure& measure);

// The lines, then the label box with its padlock and text.
void paint_annotation(Shapes& out, const Annotation& a, Color32 model_bg);

// "Aligned constraint d1 = 10  (double-click to edit)".
std::string label_tip(const Annotation& a);

} // namespace zendral_ui::parametric
