// The names by which users and callers choose a constraint kind, the kind a
// dimensional command creates, and the solver's error as an engine error.
//
//   kind_from_name(" GCgcFix ");      // Fix
//   dc_from_name("radial");           // DcKind::Radius
//   dc_kind(d, DcKind::Linear, refs); // the horizontal or vertical distance
//   return fail(err(solve_error));    // the solver's sentence, unchanged
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "zendral_engine/session/error.hpp"
#include "zendral_model/constraint.hpp"

namespace zendral_model {
struct Drawing;
}
namespace zendral_constraints {
struct SolveError;
}

namespace zendral_engine::cmd::constraints {

// The seven dimensional command families. Linear is no kind of its own: it
// becomes a horizontal or a vertical distance once the references are known.
enum class DcKind : std::uint8_t {
    Linear,
    Aligned,
    Horizontal,
    Vertical,
    Angular,
    Radius,
    Diameter
};

// A geometric kind by its name: surrounding blanks, any number of leading
// "gc" and ASCII case do not matter; no abbreviations. None for anything
// else, the empty text included.
std::optional<zendral_model::ConstraintKind> kind_from_name(std::string_view text);

// A dimensional family by its name, read like kind_from_name with the prefix
// "dc"; "distance", "angle" and "radial" are taken too.
std::optional<DcKind> dc_from_name(std::string_view text);

// The kind a command of the family creates for these references. Linear
// measures them both ways and takes the horizontal distance unless the
// vertical one is larger (a measure that fails counts as 0).
zendral_model::ConstraintKind dc_kind(const zendral_model::Drawing& drawing, DcKind family,
                                      const std::vector<zendral_model::GeomRef>& refs);

// The plain-message engine error carrying the solver's own sentence.
EngineError err(const zendral_constraints::SolveError& error);

} // namespace zendral_engine::cmd::constraints
