// Changing a dynamic block reference: a custom property set to a typed value
// or a dynamic grip dragged to a point becomes new values for graph nodes,
// checked against the parameter's allowed values and completed through the
// definition's lookup tables (`Plan::chain`, `Plan::lookup`), then handed to
// `apply`, which builds the variant the reference shows.
//
// Both requests give nothing on success or a one-sentence message; a
// refused request leaves the drawing as it was.
//
//   if (auto msg = dynblock::apply::set_property(drawing, h, "Width", "12")) echo(*msg);
//   dynblock::apply::drag_grip(drawing, h, 7, GripPart::End, {40, 0});
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zendral_base/result.hpp"
#include "zendral_model/dynblock.hpp"
#include "zendral_model/dynblock_plan.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_model::dynblock::apply {

// Sets the custom property `name` ("Width", "Position X", a visibility or a
// lookup label; letter case ignored) to the value text. Distances and
// positions are in drawing units, converted by the reference's scale.
std::optional<std::string> set_property(Drawing& drawing, Handle reference, std::string_view name,
                                        std::string_view value);

// Moves the grip (node, part) of the reference to the point, in drawing
// coordinates: a point parameter's position follows it, a linear
// parameter's distance becomes the distance along its direction.
std::optional<std::string> drag_grip(Drawing& drawing, Handle reference, std::int32_t node,
                                     GripPart part, Vec2 to);

// The nearest value the set allows: the nearest list entry, rounded to the
// increment from the minimum, clamped to the minimum and maximum, each step
// only when its flag bit is set.
double allowed(const ValueSet& values, double x);

// A finite decimal number from trimmed text, or `"text" is not a number.`
zendral_base::Result<double> number(std::string_view text);

} // namespace zendral_model::dynblock::apply
