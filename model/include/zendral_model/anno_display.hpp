// How an annotative entity shows at the current annotation scale, and the
// copy of an entity with its annotation sizes multiplied by a factor.
//
// Annotative sizes (text heights, arrow sizes, block scales, pattern scales,
// the dimension scale) are stored as paper sizes. The display-list builder,
// the extents and explode ask Drawing::anno_draw how to show an entity and,
// for the scaled outcome, use anno::anno_scaled's copy in place of the
// stored entity, which neither operation changes.
//
//   switch on d.anno_draw(e):
//     Plain     -> draw e
//     Scaled{f} -> draw anno::anno_scaled(e, f)
//     Hidden    -> draw nothing, no extents
#pragma once

#include <variant>

#include "zendral_model/entity.hpp"

namespace zendral_model {

struct AnnoDisplay {
    // Not annotative: shown as stored.
    struct Plain {
        friend bool operator==(Plain, Plain) = default;
    };
    // Shown as the copy anno::anno_scaled makes with this factor.
    struct Scaled {
        double factor = 1.0;
        friend bool operator==(const Scaled&, const Scaled&) = default;
    };
    // Not shown, and given no extents.
    struct Hidden {
        friend bool operator==(Hidden, Hidden) = default;
    };

    std::variant<Plain, Scaled, Hidden> v;

    friend bool operator==(const AnnoDisplay&, const AnnoDisplay&) = default;
};

namespace anno {

// Whether two scale factors stand for the same scale: they differ by at most
// 1e-9 times the largest of the two and 1e-12.
bool same_factor(double a, double b);

// A copy of the entity with the annotation sizes of its kind multiplied by
// the factor (1 when the factor is not positive and finite). Handle and common
// properties, the scale list included, are copied unchanged; kinds without
// annotation sizes are copied exactly.
Entity anno_scaled(const Entity& entity, double factor);

} // namespace anno

} // namespace zendral_model
