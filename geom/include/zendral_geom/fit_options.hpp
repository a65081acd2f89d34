// The settings a fitted spline keeps beside its fit points, so that an edit
// can refit it the same way.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "zendral_geom/vec.hpp"

namespace zendral_geom {

// How parameter values are spaced between neighbouring fit points.
enum class KnotParam : std::uint8_t {
    Chord = 0,     // the distance between the points
    SqrtChord = 1, // its square root (centripetal)
    Uniform = 2,   // 1
};

// Reads a user's or a setting's word ("chord", "sqrt", "uniform", "0" ...).
std::optional<KnotParam> parse_knot_param(std::string_view text);
const char* knot_param_name(KnotParam k);

struct FitOptions {
    KnotParam knots = KnotParam::Chord;
    std::optional<Vec2> start_tangent;
    std::optional<Vec2> end_tangent;
    // 0: through every fit point; positive: an approximation within this distance.
    double tolerance = 0.0;

    // Tangents cleaned to unit vectors (or dropped), tolerance to a finite value ≥ 0.
    FitOptions sanitized() const;

    friend bool operator==(const FitOptions&, const FitOptions&) = default;
};

// {"knots":"Chord","start_tangent":null,"end_tangent":null,"tolerance":0.0}
void append_json(std::string& out, const FitOptions& o);
nlohmann::json to_json_value(const FitOptions& o);

} // namespace zendral_geom
