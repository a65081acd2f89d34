// The parametric data a drawing carries: its constraints, its user parameters
// and its constraint settings.
//
// The drawing holds and copies these records and stores them in its files as
// compact JSON, keys in field order:
//
//   {"id":7,"kind":{"distance":"horizontal"},"refs":[{"handle":640,"sub":{"kind":"start"}}],
//    "name":"d1","expr":"25"}
//
// Handles are plain decimal numbers there. Reading takes the keys in any
// order, skips unknown ones, and also takes each record as an array of its
// field values in field order.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {

// The last four kinds are dimensional: they carry a name and an expression.
enum class ConstraintType : std::uint8_t {
    coincident,
    collinear,
    concentric,
    fix,
    parallel,
    perpendicular,
    horizontal,
    vertical,
    tangent,
    smooth,
    symmetric,
    equal,
    distance,
    angular,
    radius,
    diameter,
};

enum class DistAxis : std::uint8_t { aligned, horizontal, vertical };

struct ConstraintKind {
    ConstraintType type = ConstraintType::coincident;
    DistAxis axis = DistAxis::aligned; // meaningful for `distance` only

    // The display name used in listings, results and messages ("Fix",
    // "HorizontalDistance"); also the spelling of the settings' `autoTypes`.
    std::string_view name() const;

    friend bool operator==(const ConstraintKind& a, const ConstraintKind& b) {
        return a.type == b.type && (a.type != ConstraintType::distance || a.axis == b.axis);
    }
};

// The part of an object a constraint refers to.
enum class SubKind : std::uint8_t { whole, start, end, mid, center, vertex, segment };

struct Sub {
    SubKind kind = SubKind::whole;
    std::uint32_t index = 0; // meaningful for `vertex` and `segment` only

    // "whole", "start", "end", "mid", "center", "v3", "seg12".
    std::string label() const;
    // Reads a part as a user names it beside an object: the labels, the words
    // "object", "s", "e", "midpoint", "m", "centre", "c", and "vertex N",
    // "segment N", "sN". Case and surrounding blanks do not matter; blank text
    // is the whole object. Nothing when the text names no part.
    static std::optional<Sub> parse(std::string_view text);

    friend bool operator==(const Sub& a, const Sub& b) {
        const bool indexed = a.kind == SubKind::vertex || a.kind == SubKind::segment;
        return a.kind == b.kind && (!indexed || a.index == b.index);
    }
};

struct GeomRef {
    Handle handle;
    Sub sub;

    friend bool operator==(const GeomRef&, const GeomRef&) = default;
};

struct Constraint {
    std::uint32_t id = 0; // unique within the drawing
    ConstraintKind kind;
    std::vector<GeomRef> refs;
    std::string name; // dimensional constraints only
    std::string expr; // dimensional constraints only

    friend bool operator==(const Constraint&, const Constraint&) = default;
};

// A user parameter that expressions refer to by name.
struct Parameter {
    std::string name;
    std::string expr;
    std::string description;

    friend bool operator==(const Parameter&, const Parameter&) = default;
};

struct ParametricSettings {
    bool infer = false;              // infer constraints for new objects
    double distanceTolerance = 0.05; // drawing units
    double angleTolerance = 1.0;     // degrees
    // The geometric kinds inference may add, by name.
    std::vector<std::string> autoTypes{"Coincident",    "Collinear",  "Parallel",
                                       "Perpendicular", "Horizontal", "Vertical",
                                       "Tangent",       "Concentric", "Equal"};
    bool barsVisible = true;
    std::vector<Handle> barExceptions; // shown the other way from barsVisible
    bool dimsVisible = true;
    std::vector<Handle> dimExceptions; // shown the other way from dimsVisible
    std::uint8_t barTransparency = 50; // percent

    friend bool operator==(const ParametricSettings&, const ParametricSettings&) = default;
};

struct Parametric {
    std::vector<Parameter> parameters;
    ParametricSettings settings;

    friend bool operator==(const Parametric&, const Parametric&) = default;
};

// Compact JSON text, keys in field order.
void append_json(std::string& out, const Constraint& c);
void append_json(std::string& out, const std::vector<Constraint>& constraints);
void append_json(std::string& out, const ParametricSettings& settings);
void append_json(std::string& out, const Parametric& parametric);

// Reading fails as a whole on a missing required key, an unknown name of a
// kind, axis or part, an integer out of its range and a value of the wrong
// type. Repeated keys are the text parser's to reject.
zendral_base::Result<Constraint> constraint_from_json(const nlohmann::json& value);
zendral_base::Result<std::vector<Constraint>> constraints_from_json(const nlohmann::json& value);
zendral_base::Result<ParametricSettings> parametric_settings_from_json(const nlohmann::json& value);
zendral_base::Result<Parametric> parametric_from_json(const nlohmann::json& value);

} // namespace zendral_model
