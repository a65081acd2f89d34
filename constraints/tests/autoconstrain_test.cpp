// AUTOCONSTRAIN keeps exactly what offering each proposal to `add` in turn
// keeps, in the same order, and leaves the same geometry: on drawings drawn
// true (where it answers most proposals without `add`), on drawings a little
// out of true (where accepted constraints move the geometry), with curves,
// and on drawings that already hold constraints.
#include "zendral_constraints/infer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zendral_constraints/edit.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace {

using namespace zendral_constraints::inference;
namespace zm = zendral_model;
using zm::ConstraintType;
using zm::SubKind;

struct Board {
    zm::Drawing d = zm::Drawing::new_metric();
    std::vector<Handle> objects;

    Handle add(zm::EntityKind k) {
        const Handle h = *d.add(zm::Space::model(), zm::Common{}, std::move(k));
        objects.push_back(h);
        return h;
    }
    Handle line(double ax, double ay, double bx, double by) {
        return add({zm::Line{{ax, ay, 0}, {bx, by, 0}}});
    }
    void constrain(ConstraintType t, std::vector<zm::GeomRef> refs, std::string name = {},
                   std::string expr = {}) {
        zm::Constraint c;
        c.kind = zm::ConstraintKind{t};
        c.refs = std::move(refs);
        c.name = std::move(name);
        c.expr = std::move(expr);
        ASSERT_TRUE(zendral_constraints::add(d, std::move(c)));
    }
};

// Steps alternately level and upright; `off` moves every corner a little
// apart and out of true, within the inference tolerance.
void staircase(Board& b, int steps, double off) {
    double x = 0.0, y = 0.0;
    for (int i = 0; i < steps; ++i) {
        const bool level = i % 2 == 0;
        const double length = 4.0 + (i % 3);
        const double o = off * ((i * 7) % 5 - 2) / 2.0;
        const double nx = level ? x + length : x + o;
        const double ny = level ? y + o : y + length;
        b.line(x, y, nx, ny);
        x = nx + o;
        y = ny - o;
    }
}

// Squares side by side, each with a circle inside touching its bottom and
// an arc on its top right corner; every other square slightly askew.
void squares(Board& b, int count) {
    for (int i = 0; i < count; ++i) {
        const double x = 12.0 * i;
        const double o = i % 2 == 0 ? 0.0 : 0.01;
        b.line(x, 0, x + 8, o);
        b.line(x + 8, o, x + 8 + o, 8);
        b.line(x + 8 + o, 8, x, 8);
        b.line(x, 8, x, 0);
        b.add({zm::Circle{{x + 4, 2 + o, 0}, 2}});
        b.add({zm::Arc{{x + 8, 8, 0}, 1.5, 0.0, 1.5}});
    }
}

zm::GeomRef whole(Handle h) {
    return {h, {SubKind::whole, 0}};
}

// "7 Parallel 1A2 1A4.start": what a failing comparison prints.
std::vector<std::string> texts(const std::vector<zm::Constraint>& list) {
    std::vector<std::string> out;
    for (const zm::Constraint& c : list) {
        std::string t = std::to_string(c.id) + " " + std::string(c.kind.name());
        for (const zm::GeomRef& r : c.refs)
            t += " " + r.handle.hex() + (r.sub.kind == SubKind::whole ? "" : "." + r.sub.label());
        if (!c.name.empty() || !c.expr.empty()) t += " " + c.name + "=" + c.expr;
        out.push_back(std::move(t));
    }
    return out;
}

struct Case {
    std::string what;
    std::function<void(Board&)> draw;
    InferOptions options;
};

TEST(AutoConstrain, KeepsWhatAddingEachProposalInTurnKeeps) {
    // Each `add` of the comparison solves and ranks the whole component, the
    // greater part of the test's time. Twelve true steps (48 unknowns) take
    // the components past the solver's change from dense to sparse steps at
    // 24 rows and repeat the pattern of lengths and directions (six steps
    // long) twice; thirty steps, which took five times as long, met no other
    // bound of either path.
    const std::vector<Case> cases{
        {"a staircase drawn true", [](Board& b) { staircase(b, 12, 0.0); }, {}},
        {"a staircase out of true", [](Board& b) { staircase(b, 12, 0.01); }, {}},
        {"squares with circles and arcs", [](Board& b) { squares(b, 2); }, {}},
        {"only some kinds", [](Board& b) { squares(b, 2); },
         {{"Parallel", "Equal", "Horizontal"}, 0.05, 1.0}},
        {"a polyline, points and lines",
         [](Board& b) {
             zm::LwPolyline p;
             for (const auto& [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 5.0}, {0.0, 5.0}}) {
                 zendral_geom::PolyVertex v;
                 v.p = {x, y};
                 p.vertices.push_back(v);
             }
             b.add({p});
             b.add({zm::Point{{0, 5, 0}}});
             b.add({zm::Point{{10, 5.02, 0}}});
             b.line(10, 0, 20, 0);
             b.line(20, 0, 20, 5);
         },
         {}},
        {"lines that already hold constraints",
         [](Board& b) {
             staircase(b, 8, 0.0);
             b.constrain(ConstraintType::horizontal, {whole(b.objects[0])});
             b.constrain(ConstraintType::parallel, {whole(b.objects[1]), whole(b.objects[3])});
         },
         {}},
        {"lines with a dimension and a fixed one",
         [](Board& b) {
             staircase(b, 8, 0.0);
             b.constrain(ConstraintType::distance, {whole(b.objects[2])});
             b.constrain(ConstraintType::fix, {whole(b.objects[5])});
         },
         {}},
    };
    for (const Case& c : cases) {
        Board board;
        c.draw(board);
        zm::Drawing expected = board.d;
        std::vector<std::uint32_t> expected_ids;
        for (Constraint& p : infer(expected, board.objects, c.options))
            if (auto id = zendral_constraints::add(expected, std::move(p))) expected_ids.push_back(*id);
        ASSERT_FALSE(expected_ids.empty()) << c.what;

        zm::Drawing got = board.d;
        EXPECT_EQ(autoconstrain(got, board.objects, c.options), expected_ids) << c.what;
        EXPECT_EQ(texts(got.constraints), texts(expected.constraints)) << c.what;
        EXPECT_TRUE(got.constraints == expected.constraints) << c.what;
        for (const Handle h : board.objects) {
            ASSERT_NE(got.entity(h), nullptr);
            EXPECT_TRUE(**got.entity(h) == **expected.entity(h)) << c.what << ": " << h.hex();
        }
        // A second run finds what the first kept and keeps nothing more.
        const std::size_t kept = got.constraints.size();
        EXPECT_TRUE(autoconstrain(got, board.objects, c.options).empty()) << c.what;
        EXPECT_EQ(got.constraints.size(), kept) << c.what;
    }
}

} // namespace
