// The parametric data a drawing carries: its constraints, its user parameters
// and its constraint settings.
//
// The drawing holds and copies these records; the constraint solver gives
// `Constraint` and `Parameter` their contents and everything that reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zendral_model/handle.hpp"

namespace zendral_model {

struct Constraint {
    friend bool operator==(const Constraint&, const Constraint&) = default;
};

struct Parameter {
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

} // namespace zendral_model
