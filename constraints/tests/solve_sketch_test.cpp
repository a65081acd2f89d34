// The solver and the degrees-of-freedom analysis on a real drawing through the
// solver model: a horizontal line held at its start, and a vertical line whose
// start is coincident with the first line's end.
#include "zendral_constraints/dof.hpp"
#include "zendral_constraints/model.hpp"
#include "zendral_constraints/solve.hpp"

#include "zendral_model/drawing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace cm = zendral_constraints::model;
namespace dof = zendral_constraints::dof;
namespace lm = zendral_constraints::lm;
using zendral_model::GeomRef;
using zendral_model::Handle;
using zendral_model::SubKind;

namespace {

struct SolveSketch {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    Handle a, b;
};

// Takes A's end, B's start and B's end; A's start is fixed at the origin. The points need not meet
// the constraints, which lets the solver begin from a perturbed sketch.
SolveSketch sketch(double ax, double ay, double bx, double by, double ex, double ey) {
    SolveSketch s;
    auto add = [&](zendral_geom::Vec3 p, zendral_geom::Vec3 q) {
        return s.d
            .add(zendral_model::Space::model(), {},
                 zendral_model::EntityKind{zendral_model::Line{p, q}})
            .value();
    };
    // A lies at height 7 and B at 0, so a change of z during solving or writing back would show.
    s.a = add({0, 0, 7}, {ax, ay, 7});
    s.b = add({bx, by, 0}, {ex, ey, 0});
    return s;
}

GeomRef at(Handle h, SubKind k) {
    return {h, {k, 0}};
}

// Horizontal A, B's start on A's end, vertical B: four rows.
lm::Residual residual_of(const cm::Model& m, Handle a, Handle b) {
    // The model is captured by reference and has to outlive the returned function; the handles are
    // copied.
    return [&m, a, b](const std::vector<double>& x, std::vector<double>& out) {
        // The points are read from x and not from the drawing, so the rows follow the solver's
        // trial values.
        const auto a0 = m.point(x, at(a, SubKind::start));
        const auto a1 = m.point(x, at(a, SubKind::end));
        const auto b0 = m.point(x, at(b, SubKind::start));
        const auto b1 = m.point(x, at(b, SubKind::end));
        out.push_back(a1->y - a0->y);
        out.push_back(b0->x - a1->x);
        out.push_back(b0->y - a1->y);
        out.push_back(b1->x - b0->x);
    };
}

// Gives the remaining indices in ascending order. Whatever is locked is not offered to the solver
// and keeps its initial value.
std::vector<std::size_t> free_without(const cm::Model& m, const std::vector<std::size_t>& locked) {
    std::vector<std::size_t> free;
    for (std::size_t i = 0; i < m.initial.size(); ++i) {
        if (std::find(locked.begin(), locked.end(), i) == locked.end()) {
            free.push_back(i);
        }
    }
    return free;
}

} // namespace

TEST(SolveSketch, PerturbedStartsSolveAndWriteBack) {
    struct Start {
        double ax, ay, bx, by, ex, ey;
    };
    // The starts include a nearly solved sketch, an A that points left, and gaps between the two
    // lines.
    const Start starts[] = {
        {4, 0.3, 4.2, -0.1, 5, 3},
        {-2, 1.5, 0, 0, 1, -4},
        {10, -3, 9, 2, 11, 8},
    };
    for (const auto& st : starts) {
        SolveSketch s = sketch(st.ax, st.ay, st.bx, st.by, st.ex, st.ey);
        const cm::Model m = cm::Model::build(s.d, {s.a, s.b});
        ASSERT_EQ(m.slots.size(), 2u);
        const auto locked = m.lock_indices(at(s.a, SubKind::start)).value();
        const auto res =
            lm::solve(residual_of(m, s.a, s.b), m.initial, free_without(m, locked), 1e-10, {}, 200);
        // Fatal, so that an unsolved result is not written to the drawing.
        ASSERT_TRUE(res.converged) << st.ax;
        EXPECT_EQ(m.write_back(s.d, res.x), (std::vector<Handle>{s.a, s.b}));

        // Read only after write_back, as the solver's result is held in res.x until then.
        const auto& la = std::get<zendral_model::Line>((*s.d.entity(s.a))->kind.v);
        const auto& lb = std::get<zendral_model::Line>((*s.d.entity(s.b))->kind.v);
        // Exact comparison is right here, since the start was locked; the solved coordinates below
        // are compared within a tolerance.
        EXPECT_EQ(la.a.x, 0.0); // held still
        EXPECT_EQ(la.a.y, 0.0);
        EXPECT_NEAR(la.b.y, 0.0, 1e-10);
        EXPECT_NEAR(lb.a.x, la.b.x, 1e-10);
        EXPECT_NEAR(lb.a.y, la.b.y, 1e-10);
        EXPECT_NEAR(lb.b.x, lb.a.x, 1e-10);
        EXPECT_EQ(la.b.z, 7.0); // the solver never touches z
    }
}

TEST(SolveSketch, DegreesOfFreedomThroughTheModel) {
    // This sketch already meets its constraints, so the count is taken at a solution.
    SolveSketch s = sketch(4, 0, 4, 0, 4, 3);
    const cm::Model m = cm::Model::build(s.d, {s.a, s.b});
    dof::Component c;
    c.residual = residual_of(m, s.a, s.b);
    c.x = m.initial;
    c.free = free_without(m, m.lock_indices(at(s.a, SubKind::start)).value());
    c.rows = 4;
    c.records = 4;
    c.objects = dof::object_spans(s.d, m);
    ASSERT_EQ(c.objects.size(), 2u);
    EXPECT_EQ(c.objects[1].type, "Line");
    // A's two points take the first four unknowns, so B begins at index 4.
    EXPECT_EQ(c.objects[1].at, 4u);

    const dof::DofReport r =
        dof::report({c}, {}, [&](Handle h) { return dof::lone_object(s.d, h); });
    // A's length and B's length remain.
    EXPECT_EQ(r.dof, 2u);
    EXPECT_EQ(r.message, "2 degrees of freedom remaining");
    ASSERT_EQ(r.objects.size(), 2u);
    // The counts for single objects need not add up to the total. A's end can slide along x, which
    // is 1; B can follow that slide and also change its length, which is 2. The slide is shared,
    // so 1 + 2 exceeds the 2 of the sketch.
    EXPECT_EQ(r.objects[0].dof, 1u);
    EXPECT_EQ(r.objects[1].dof, 2u);

    // A point outside the sketch is listed with its two unknowns; a text is not.
    const Handle p = s.d.add(zendral_model::Space::model(), {},
                             zendral_model::EntityKind{zendral_model::Point{}})
                         .value();
    const Handle t =
        s.d.add(zendral_model::Space::model(), {}, zendral_model::EntityKind{zendral_model::Text{}})
            .value();
    // Only x and y count as unknowns; z is not one of them.
    EXPECT_EQ(dof::lone_object(s.d, p)->params, 2u);
    EXPECT_EQ(dof::lone_object(s.d, p)->type, "Point");
    EXPECT_FALSE(dof::lone_object(s.d, t));
}
