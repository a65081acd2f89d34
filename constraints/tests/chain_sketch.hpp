// A large sketch in one component: a chain of rectangles, each closed by four
// coincident corners with a vertical right side, an arc in its bottom left
// corner tangent to the two sides there, and linked to the rectangle before
// by a level bottom corner: eight constraints, four lines and one arc each.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sketch_drawing.hpp"
#include "zendral_model/constraint.hpp"

namespace zendral_constraints::test {

struct Chain {
    SketchDrawing s;
    std::uint32_t next = 1;
    struct Cell {
        zendral_model::Handle bottom, right, corner, top, left;
    };
    std::vector<Cell> cells;

    std::uint32_t constrain(zendral_model::ConstraintKind kind,
                            std::vector<zendral_model::GeomRef> refs, std::string expr = {}) {
        zendral_model::Constraint c;
        c.id = next++;
        c.kind = kind;
        c.refs = std::move(refs);
        c.expr = std::move(expr);
        s.d.constraints.push_back(std::move(c));
        return s.d.constraints.back().id;
    }
};

inline zendral_model::GeomRef start_of(zendral_model::Handle h) {
    return {h, {zendral_model::SubKind::start, 0}};
}
inline zendral_model::GeomRef end_of(zendral_model::Handle h) {
    return {h, {zendral_model::SubKind::end, 0}};
}
inline zendral_model::GeomRef whole(zendral_model::Handle h) {
    return {h, {zendral_model::SubKind::whole, 0}};
}

// `cells` rectangles with every point `off` away from where the constraints
// want it, alternately up and down.
inline Chain chain_sketch(int cells, double off) {
    using zendral_model::ConstraintType;
    Chain c;
    zendral_model::Handle previous{};
    for (int i = 0; i < cells; ++i) {
        const double x = 3.0 * i;
        const double o = (i % 2 == 0) ? off : -off;
        Chain::Cell k;
        k.bottom = c.s.line({x, 0}, {x + 2 + o, o});
        k.right = c.s.line({x + 2 - o, o}, {x + 2, 1 + o});
        k.top = c.s.line({x + 2 + o, 1}, {x - o, 1 + o});
        k.left = c.s.line({x + o, 1 - o}, {x, 0});
        // The quarter of a radius 0.4 circle in the bottom left corner.
        k.corner = c.s.add({zendral_model::Arc{{x + 0.4 + o, 0.4 - o, 0}, 0.4 + o / 2,
                                               3.141592653589793 + o, 4.71238898038469 - o}});
        const zendral_model::ConstraintKind coincident{ConstraintType::coincident};
        const zendral_model::ConstraintKind tangent{ConstraintType::tangent};
        const zendral_model::ConstraintKind horizontal{ConstraintType::horizontal};
        c.constrain(coincident, {end_of(k.bottom), start_of(k.right)});
        c.constrain(coincident, {end_of(k.right), start_of(k.top)});
        c.constrain(coincident, {end_of(k.top), start_of(k.left)});
        c.constrain(coincident, {end_of(k.left), start_of(k.bottom)});
        c.constrain(tangent, {whole(k.bottom), whole(k.corner)});
        c.constrain(tangent, {whole(k.left), whole(k.corner)});
        c.constrain({ConstraintType::vertical}, {whole(k.right)});
        if (i > 0) c.constrain(horizontal, {end_of(previous), start_of(k.bottom)});
        else c.constrain(horizontal, {whole(k.bottom)});
        previous = k.bottom;
        c.cells.push_back(k);
    }
    return c;
}

} // namespace zendral_constraints::test
