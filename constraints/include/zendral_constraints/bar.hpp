// The records the canvas draws constraint bars and dimensional labels from:
// one `Glyph` per constraint, saying what it is, which objects it binds,
// where in the current geometry each reference sits, its dimensional value
// and whether it holds. Building them only reads the drawing.
//
//   nlohmann::json bars = to_json(glyphs(drawing));
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zendral_geom/vec.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_constraints {

// Only this many constraints of a drawing get a record, as many as the
// solver considers.
inline constexpr std::size_t MAX_GLYPHS = 5000;

struct Glyph {
    std::uint32_t id = 0;
    std::string kind;                 // the kind's display name ("Coincident", "Aligned")
    bool dimensional = false;         // distance, angular, radius or diameter
    std::vector<std::string> handles; // one per reference, upper-case hexadecimal
    // One per reference that has a place in the geometry, in reference order;
    // shorter than `handles` when some reference has none.
    std::vector<zendral_geom::Vec2> anchors;
    std::string name;
    std::string expr;
    std::optional<double> value; // a dimensional constraint's evaluated expression
    bool satisfied = false;

    friend bool operator==(const Glyph&, const Glyph&) = default;
};

// The largest absolute residual of one constraint by id, nothing when the
// constraint could not be evaluated.
using ConstraintResidual = std::pair<std::uint32_t, std::optional<double>>;

// The records of the drawing's first MAX_GLYPHS constraints, in list order,
// judged by the residuals of the current geometry.
std::vector<Glyph> glyphs(const zendral_model::Drawing& drawing);

// The same with the residuals given, as `residuals` of the solve driver
// gives them. A constraint holds when its residual is known and within 1e-8
// of the size of the geometry (1e-8 × max(1, largest coordinate)); one
// missing from `residuals` does not hold.
std::vector<Glyph> glyphs(const zendral_model::Drawing& drawing,
                          std::span<const ConstraintResidual> residuals);

// An object of the nine keys; anchors as {"x", "y"} objects, a missing value
// as null.
nlohmann::json to_json(const Glyph& glyph);
nlohmann::json to_json(const std::vector<Glyph>& glyphs);

} // namespace zendral_constraints
