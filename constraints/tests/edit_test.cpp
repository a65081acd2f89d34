#include "zendral_constraints/edit.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "zendral_constraints/solve.hpp"
#include "zendral_model/drawing.hpp"

namespace edit_test {

using namespace zendral_constraints;
using residual::Built;
namespace form = residual::form;
namespace zm = zendral_model;
using zm::ConstraintKind;
using zm::ConstraintType;
using zm::DistAxis;
using zm::Handle;
using zm::SubKind;

zm::Constraint dim_record(std::uint32_t id, ConstraintType type, std::string name) {
    zm::Constraint c;
    c.id = id;
    c.kind = {type};
    c.name = std::move(name);
    c.expr = "1";
    return c;
}

TEST(NextName, FirstFreeNumberOfTheKindsPrefix) {
    struct Case {
        const char* what;
        std::vector<std::string> constraints;
        std::vector<std::string> parameters;
        ConstraintKind kind;
        std::string want;
    };
    const ConstraintKind aligned{ConstraintType::distance, DistAxis::aligned};
    const ConstraintKind horizontal{ConstraintType::distance, DistAxis::horizontal};
    const ConstraintKind vertical{ConstraintType::distance, DistAxis::vertical};
    const std::vector<Case> cases{
        {"empty drawing", {}, {}, aligned, "d1"},
        {"horizontal shares d", {"d1"}, {}, horizontal, "d2"},
        {"vertical shares d", {"d1", "d2"}, {}, vertical, "d3"},
        {"angle", {"d1", "d2", "d3"}, {}, {ConstraintType::angular}, "ang1"},
        {"radius", {"rad1"}, {}, {ConstraintType::radius}, "rad2"},
        {"diameter", {}, {}, {ConstraintType::diameter}, "dia1"},
        {"a gap is filled again", {"d1", "d3"}, {}, aligned, "d2"},
        {"user parameter takes a name", {}, {"d1"}, aligned, "d2"},
        {"names of both lists count", {"d2"}, {"d1"}, aligned, "d3"},
        {"comparison is exact", {"D1", " d1"}, {"d1 "}, aligned, "d1"},
        {"other prefixes do not count", {"ang1", "dia1"}, {"rad1"}, aligned, "d1"},
        {"geometric kind has no name", {}, {}, {ConstraintType::horizontal}, ""},
    };
    for (const Case& c : cases) {
        zm::Drawing d = zm::Drawing::new_metric();
        std::uint32_t id = 1;
        for (const auto& n : c.constraints) {
            d.constraints.push_back(dim_record(id++, ConstraintType::distance, n));
        }
        for (const auto& n : c.parameters) {
            d.parametric.parameters.push_back({n, "1", ""});
        }
        EXPECT_EQ(next_name(d, c.kind), c.want) << c.what;
    }
}

TEST(NextName, AllNumbersTakenGivesTheFallbackName) {
    zm::Drawing d = zm::Drawing::new_metric();
    for (int n = 1; n <= 100000; ++n) {
        d.parametric.parameters.push_back({"d" + std::to_string(n), "1", ""});
    }
    EXPECT_EQ(next_name(d, {ConstraintType::distance}), "d_x");
    // The fallback is offered even when that name is taken itself.
    d.parametric.parameters.push_back({"d_x", "1", ""});
    EXPECT_EQ(next_name(d, {ConstraintType::distance}), "d_x");
    EXPECT_EQ(next_name(d, {ConstraintType::angular}), "ang1");
    // Freeing one number brings it back.
    d.parametric.parameters.erase(d.parametric.parameters.begin() + 4999);
    EXPECT_EQ(next_name(d, {ConstraintType::distance}), "d5000");
}

// Two lines and the records the culprit search runs on; the Jacobian is
// taken the way the addition takes it, over every unknown of the model.
struct EditSketch {
    zm::Drawing d = zm::Drawing::new_metric();
    Handle a, b, c;
    model::Model m;

    Handle seg(double ax, double ay, double bx, double by) {
        return *d.add(zm::Space::model(), zm::Common{},
                      zm::EntityKind{zm::Line{{ax, ay, 0}, {bx, by, 0}}});
    }
    EditSketch() {
        a = seg(0, 0, 4, 0);
        b = seg(4, 0, 4, 3);
        c = seg(10, 0, 10, 5);
        m = model::Model::build(d, {a, b, c});
    }

    static Built record(std::uint32_t id, ConstraintKind kind, residual::Form f,
                        std::vector<zm::GeomRef> refs, std::uint32_t rows) {
        Built r;
        r.id = id;
        r.kind = kind;
        r.form = f;
        r.refs = std::move(refs);
        r.rows = rows;
        return r;
    }
    Built horizontal(std::uint32_t id, Handle h) const {
        return record(id, {ConstraintType::horizontal}, form::SingleLine{},
                      {{h, {SubKind::whole, 0}}}, 1);
    }
    Built vertical(std::uint32_t id, Handle h) const {
        return record(id, {ConstraintType::vertical}, form::SingleLine{},
                      {{h, {SubKind::whole, 0}}}, 1);
    }
    Built coincident(std::uint32_t id, zm::GeomRef p, zm::GeomRef q) const {
        return record(id, {ConstraintType::coincident}, form::PointPoint{}, {p, q}, 2);
    }
    Built fix(std::uint32_t id, Handle h) const {
        return record(id, {ConstraintType::fix}, form::Locked{}, {{h, {SubKind::whole, 0}}}, 0);
    }

    // The culprits of the last record of `order` within `component`, over
    // the unknowns from `first_free` on (the ones before are locked).
    std::vector<std::uint32_t> culprits(const std::vector<Built>& component,
                                        const std::vector<Built>& order,
                                        std::size_t first_free = 0) const {
        std::uint32_t rows = 0;
        for (const Built& r : order) {
            rows += r.rows;
        }
        const lm::Residual res = [&](const std::vector<double>& x, std::vector<double>& out) {
            for (const Built& r : order) {
                r.eval(m, x, out);
            }
        };
        std::vector<std::size_t> free(m.initial.size() - first_free);
        std::iota(free.begin(), free.end(), first_free);
        const auto j = lm::jacobian(res, m.initial, free, rows);
        return redundant_with(component, order, j, free.size(), order.back().id);
    }
};

TEST(RedundantWith, NamesTheRecordsWhoseRemovalLetsTheNewOneStand) {
    EditSketch s;
    const zm::GeomRef a_end{s.a, {SubKind::end, 0}};
    const zm::GeomRef b_start{s.b, {SubKind::start, 0}};
    struct Case {
        const char* what;
        std::vector<Built> order; // the component's records, the new one last
        std::vector<std::uint32_t> want;
    };
    const std::vector<Case> cases{
        {"a second horizontal names the first",
         {s.horizontal(1, s.a), s.vertical(2, s.b), s.horizontal(3, s.a)},
         {1}},
        {"a repeated join names the join, not the lines' own constraints",
         {s.horizontal(1, s.a), s.coincident(2, a_end, b_start), s.vertical(3, s.b),
          s.coincident(7, b_start, a_end)},
         {2}},
        // With the same constraint twice, neither alone is to blame: the
        // answer falls back to everything on the new record's objects.
        {"no single culprit falls back to the shared objects",
         {s.horizontal(1, s.a), s.vertical(2, s.c), s.horizontal(3, s.a),
          s.coincident(4, a_end, b_start), s.horizontal(5, s.a)},
         {1, 3, 4}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.culprits(c.order, c.order), c.want) << c.what;
    }
}

TEST(RedundantWith, LocksAndLargeComponentsAnswerWithTheSharedObjects) {
    EditSketch s;
    // A lock has no rows, so only the shared-object list can name it: with
    // line a frozen its columns are gone and the new row on it is empty.
    {
        const std::vector<Built> component{s.fix(1, s.a), s.vertical(2, s.c), s.horizontal(3, s.a)};
        const std::size_t line_a_unknowns = 4;
        ASSERT_EQ(s.m.slots.front().handle, s.a);
        ASSERT_EQ(s.m.slots.front().len, line_a_unknowns);
        EXPECT_EQ(s.culprits(component, component, line_a_unknowns),
                  (std::vector<std::uint32_t>{1}));
    }
    // Fifty records or more skip the search; the component's order decides,
    // and records elsewhere in the component stay out.
    {
        std::vector<Built> component;
        component.push_back(s.vertical(1, s.c));
        for (std::uint32_t id = 2; id < 51; ++id) {
            component.push_back(s.horizontal(id, id % 2 == 0 ? s.a : s.b));
        }
        component.push_back(s.horizontal(90, s.a));
        const auto got = s.culprits(component, component);
        std::vector<std::uint32_t> want;
        for (std::uint32_t id = 2; id < 51; id += 2) {
            want.push_back(id);
        }
        EXPECT_EQ(got, want);
    }
    // A single record, or a Jacobian that does not fit the records, is not
    // searched either.
    {
        const std::vector<Built> component{s.horizontal(1, s.a), s.horizontal(2, s.a)};
        const std::vector<Built> alone{s.horizontal(2, s.a)};
        EXPECT_EQ(redundant_with(component, alone, {1.0, 0.0}, 2, 2),
                  (std::vector<std::uint32_t>{1}));
        EXPECT_EQ(redundant_with(component, component, {1.0, 2.0, 3.0}, 2, 2),
                  (std::vector<std::uint32_t>{1}));
    }
}

} // namespace edit_test
