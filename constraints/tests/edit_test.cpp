/*
 * Checks how constraints enter and leave a drawing: the choice of a name, the search for the
 * records that make a new one redundant, the addition itself and the purge of records whose
 * objects are gone. EditSketch hands the search ready-made records and a Jacobian, with no solve
 * involved. AddSketch goes through the addition, and its refusal helper compares the drawing
 * before and after, so a refused case also shows that nothing was written. The ids in the expected
 * messages depend on the order of the additions within a test.
 */
#include "zendral_constraints/edit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <string>

#include "zendral_constraints/params.hpp"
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

// Type and name are independent here. The naming cases build every record as a distance, even one
// called rad1, so their expected answers hold only if names are compared and the kinds of existing
// records are ignored.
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
    // The number counts up from 1 and stops at the first name found in neither list. With d1 and
    // d3 taken, 1 fails and 2 is free, so the answer is d2 and the 3 is never reached.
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
        // Each case needs its own drawing, since names left from an earlier one would count as
        // taken.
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
    // With d1 to d100000 all in use the search gives up. The parameter list alone is enough for
    // this, because a name in either list counts as taken.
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
    // The list began with d1, so index 4999 held d5000. That is now the only gap, and it is found
    // behind 4999 taken names.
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
        // The order of the handles fixes the layout: a has unknowns 0 to 3, b 4 to 7 and c 8 to
        // 11. The lock test drops the columns of a by starting at 4, so a has to stay first. Lines
        // a and b meet at (4, 0) and lie along x and y, so the joins and directions in the culprit
        // cases are already met.
        m = model::Model::build(d, {a, b, c});
    }

    // `rows` must be the number of values the form's eval appends: 1 for a direction, 2 for a
    // join, 0 for a lock. The sum sizes the Jacobian, and with a wrong count its rows would no
    // longer line up with the records.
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
    // A lock brings no equations. It acts by taking unknowns out of the free set, and here the
    // caller has to do that through first_free.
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
        // Rows are appended record by record in the sequence of `order`, so those of the new
        // record come last. The search gets the same sequence and can tell which rows belong to
        // which record.
        const lm::Residual res = [&](const std::vector<double>& x, std::vector<double>& out) {
            for (const Built& r : order) {
                r.eval(m, x, out);
            }
        };
        // The free columns run from first_free to the last unknown: 12 unknowns and a first_free
        // of 4 give the eight columns 4 to 11.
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
    // In the first case dropping 1 leaves the new horizontal alone on a, while dropping the
    // vertical on b would not help. In the second the two joins state the same equations with
    // opposite signs, so only dropping 2 helps. In the third dropping 1 still leaves 3 to repeat
    // the new record, and the reverse. Record 2 lies on c and stays out of that answer; record 4
    // is in it because it touches a.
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
        // Leaving out four columns locks line a only while it is the first slot and four long.
        // Asserting this makes a change of layout fail here and not as a puzzling list of
        // culprits.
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
        // Even ids go on a and odd ones on b. With the vertical on c and the new record 90 that
        // makes 51 records. Record 90 is on a, so the 25 even ids are expected, without 1, the odd
        // ones or 90 itself.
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
        // `alone` holds just the new record, so there is no other to try without. The component
        // still has record 1 on the same line, and that becomes the answer.
        const std::vector<Built> alone{s.horizontal(2, s.a)};
        EXPECT_EQ(redundant_with(component, alone, {1.0, 0.0}, 2, 2),
                  (std::vector<std::uint32_t>{1}));
        // Two records of one row over two columns need 2 * 2 = 4 numbers, and three are handed in.
        EXPECT_EQ(redundant_with(component, component, {1.0, 2.0, 3.0}, 2, 2),
                  (std::vector<std::uint32_t>{1}));
    }
}

// A drawing to add constraints to, and the records the tests hand in.
struct AddSketch {
    zm::Drawing d = zm::Drawing::new_metric();

    Handle add_entity(zm::EntityKind kind) {
        auto h = d.add(zm::Space::model(), zm::Common{}, std::move(kind));
        EXPECT_TRUE(h.ok());
        return *h;
    }
    Handle line(double ax, double ay, double bx, double by) {
        return add_entity({zm::Line{{ax, ay, 0}, {bx, by, 0}}});
    }
    Handle point(double x, double y) { return add_entity({zm::Point{{x, y, 0}}}); }
    const zm::Entity& entity(Handle h) const { return **d.entity(h); }

    static zm::GeomRef whole(Handle h) { return {h, {SubKind::whole, 0}}; }
    static zm::GeomRef part(Handle h, SubKind k, std::uint32_t i = 0) { return {h, {k, i}}; }
    // The id keeps its default, because the addition assigns one. For a dimension, an empty name
    // asks for a generated one and an empty expression for the measured value.
    static zm::Constraint make(ConstraintKind kind, std::vector<zm::GeomRef> refs,
                               std::string name = {}, std::string expr = {}) {
        zm::Constraint c;
        c.kind = kind;
        c.refs = std::move(refs);
        c.name = std::move(name);
        c.expr = std::move(expr);
        return c;
    }
    static zm::Constraint horizontal(Handle h) {
        return make({ConstraintType::horizontal}, {whole(h)});
    }
    static zm::Constraint fix(zm::GeomRef r) { return make({ConstraintType::fix}, {r}); }
    static zm::Constraint distance(Handle p, Handle q, std::string expr, std::string name = {}) {
        return make({ConstraintType::distance, DistAxis::aligned}, {whole(p), whole(q)},
                    std::move(name), std::move(expr));
    }

    // A refusal is recorded as a failure and gives 0, so the test goes on without reading a result
    // that is not there. The expected ids start at 1, so a comparison with one of them fails as
    // well.
    std::uint32_t must_add(zm::Constraint c) {
        auto r = zendral_constraints::add(d, std::move(c));
        EXPECT_TRUE(r.ok()) << (r ? "" : r.error().message());
        return r ? *r : 0;
    }
    // The message of a refused addition, checking that nothing changed.
    std::string refusal(zm::Constraint c) {
        const auto constraints = d.constraints;
        const auto parameters = d.parametric.parameters;
        // The model is walked through pointers, so the objects themselves are copied. Keeping the
        // pointers would compare an object changed in place with itself.
        std::vector<zm::Entity> entities;
        for (const auto& e : d.model) {
            entities.push_back(*e);
        }
        auto r = zendral_constraints::add(d, std::move(c));
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(d.constraints, constraints);
        EXPECT_EQ(d.parametric.parameters, parameters);
        std::size_t i = 0;
        for (const auto& e : d.model) {
            // The index is tested first, so an object added by a refused call fails the check
            // instead of being compared with a copy that does not exist. Equality is exact: a
            // solve that was only roughly undone would show.
            EXPECT_TRUE(i < entities.size() && *e == entities[i]) << "entity " << i << " changed";
            ++i;
        }
        // An addition that succeeds against expectation gives an empty message, which also fails
        // the caller's comparison.
        return r ? std::string() : r.error().message();
    }
};

TEST(Add, IdsFollowTheLargestAndNeverRepeat) {
    AddSketch s;
    const Handle a = s.line(0, 0, 4, 0), b = s.line(0, 2, 4, 2), c = s.line(0, 4, 4, 4);
    EXPECT_EQ(s.must_add(AddSketch::fix(AddSketch::whole(a))), 1u);
    EXPECT_EQ(s.must_add(AddSketch::fix(AddSketch::whole(b))), 2u);
    // Rewriting the last id shows that the next one follows the largest id and not the length of
    // the list: two records are present, but 5 + 1 = 6 is given.
    s.d.constraints.back().id = 5;
    EXPECT_EQ(s.must_add(AddSketch::horizontal(c)), 6u);
    s.d.constraints.pop_back();
    // With 6 removed the largest is 5 again, so 6 is handed out a second time. An id is unique
    // among the constraints present, not over the life of the drawing.
    EXPECT_EQ(s.must_add(AddSketch::horizontal(c)), 6u);
    // At the largest 32-bit id the smallest unused one is taken instead.
    s.d.constraints.pop_back();
    s.d.constraints.back().id = 4294967295u;
    EXPECT_EQ(s.must_add(AddSketch::horizontal(c)), 2u);
    // The new record goes to the end of the list even though its id is smaller than the one before
    // it.
    std::vector<std::uint32_t> ids;
    for (const auto& k : s.d.constraints) {
        ids.push_back(k.id);
    }
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 4294967295u, 2}));
}

TEST(Add, RefusesObjectsThatCannotBeConstrained) {
    AddSketch s;
    const Handle text = s.add_entity({zm::Boxed<zm::Text>(zm::Text{})});
    const Handle line = s.line(0, 0, 4, 1);
    auto block = std::make_shared<zm::Block>(zm::Block::make("B"));
    // This object exists, but only inside a block definition and not in model space. A constraint
    // on it has to be refused like one on a handle found nowhere.
    block->entities.push(zm::Entity{Handle{0x999}, zm::Common{}, {zm::Line{{0, 0, 0}, {1, 1, 0}}}});
    s.d.blocks["B"] = block;
    struct Case {
        zm::Constraint c;
        std::string want;
    };
    // The messages begin with the id the new record would have received and print handles in
    // hexadecimal. Since every case is refused, the list stays empty and that id stays 1, so the
    // cases can share one drawing.
    const std::vector<Case> cases{
        {AddSketch::horizontal(text), "constraint 1: Text objects cannot be constrained"},
        {AddSketch::horizontal(Handle{0x2A}), "constraint 1: no such object 2A"},
        {AddSketch::horizontal(Handle{0x999}), "constraint 1: no such object 999"},
        // The first offending reference decides.
        {AddSketch::make(
             {ConstraintType::parallel},
             {AddSketch::whole(line), AddSketch::whole(Handle{0x2A}), AddSketch::whole(text)}),
         "constraint 1: no such object 2A"},
        {AddSketch::make({ConstraintType::radius}, {AddSketch::whole(line)}, "rad1", "3"),
         "constraint 1: Radius needs a circle or arc"},
        {AddSketch::make({ConstraintType::coincident}, {AddSketch::whole(line)}),
         "constraint 1: Coincident needs two references"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.refusal(c.c), c.want);
    }
}

TEST(Add, TooManyConstraintsIsRefusedBeforeAnythingElse) {
    AddSketch s;
    const Handle line = s.line(0, 0, 4, 1);
    for (std::uint32_t id = 1; id <= 5000; ++id) {
        // These records name no existing object and are pushed in directly. The limit goes by the
        // length of the list, not by whether its records can be used.
        s.d.constraints.push_back(AddSketch::horizontal(Handle{0x2A}));
        s.d.constraints.back().id = id;
    }
    EXPECT_EQ(s.refusal(AddSketch::horizontal(line)), "too many constraints");
    // On its own this one would be refused for its missing object. Getting the same message as the
    // sound record shows which check comes first.
    EXPECT_EQ(s.refusal(AddSketch::horizontal(Handle{0x2A})), "too many constraints");
}

TEST(Add, NamesDimensionalConstraintsAndClearsGeometricOnes) {
    AddSketch s;
    const Handle p = s.point(0, 0), q = s.point(10, 0), r = s.point(0, 5), t = s.point(3, 3);
    const Handle a = s.line(0, 0, 4, 0), b = s.line(0, 0, 0, 4);
    // Each distance here is already met or taken from the geometry, so the points stay where they
    // are and the measured values can be worked out from the starting coordinates.
    s.must_add(AddSketch::distance(p, q, "10"));
    const auto second = s.must_add(AddSketch::distance(p, r, "5"));
    s.must_add(AddSketch::distance(q, t, ""));
    s.must_add(
        AddSketch::make({ConstraintType::angular}, {AddSketch::whole(a), AddSketch::whole(b)}));
    std::vector<std::string> names;
    for (const auto& c : s.d.constraints) {
        names.push_back(c.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"d1", "d2", "d3", "ang1"}));
    // A blank expression holds the geometry as measured.
    EXPECT_EQ(s.d.constraints[2].expr, zendral_constraints::format_value(std::hypot(7.0, 3.0)));
    EXPECT_EQ(s.d.constraints[3].expr, "90");

    // A freed number is used again; a parameter's name is skipped.
    std::erase_if(s.d.constraints, [&](const auto& c) { return c.id == second; });
    // d1 and d3 are still in use, so the gap at d2 is filled, although the record itself goes to
    // the end. An expression of spaces counts as blank.
    s.must_add(AddSketch::distance(r, t, " "));
    EXPECT_EQ(s.d.constraints.back().name, "d2");
    // Constraints hold d1 to d3 and the parameter holds d4, so the next name is d5. The horizontal
    // distance of 3 is already there between p at x = 0 and t at x = 3.
    s.d.parametric.parameters.push_back({"d4", "1", ""});
    s.must_add(AddSketch::make({ConstraintType::distance, DistAxis::horizontal},
                               {AddSketch::whole(p), AddSketch::whole(t)}, "", "3"));
    EXPECT_EQ(s.d.constraints.back().name, "d5");
    EXPECT_EQ(s.d.constraints.back().expr, "3");

    // A geometric record keeps neither name nor expression.
    const Handle slant = s.line(20, 0, 24, 1);
    auto h = AddSketch::horizontal(slant);
    h.name = "h1";
    h.expr = "5";
    // The name and expression are not a reason to refuse; the addition drops them and goes on.
    s.must_add(h);
    EXPECT_EQ(s.d.constraints.back().name, "");
    EXPECT_EQ(s.d.constraints.back().expr, "");
}

TEST(Add, RefusesNamesThatAreInvalidOrTaken) {
    AddSketch s;
    const Handle p = s.point(0, 0), q = s.point(10, 0);
    s.d.parametric.parameters.push_back({"width", "10", ""});
    s.must_add(AddSketch::distance(p, q, "width"));
    // `width` is taken by a parameter and `d1` by the constraint just added, so both lists are
    // searched. A distance of 1 would also clash with the 10 between the same points, so a message
    // about the name shows that names are checked before the geometry.
    EXPECT_EQ(s.refusal(AddSketch::distance(p, q, "1", "width")),
              "parameter name `width` is already used");
    EXPECT_EQ(s.refusal(AddSketch::distance(p, q, "1", "d1")),
              "parameter name `d1` is already used");
    EXPECT_EQ(s.refusal(AddSketch::distance(p, q, "1", "2x")), "invalid parameter name `2x`");
    // The expression of the new one is evaluated with all the others.
    EXPECT_TRUE(
        s.refusal(AddSketch::distance(p, q, "nosuch + 1", "d9")).starts_with("parameter `d9`: "));
}

TEST(Add, RadiusWithoutExpressionHoldsTheCircleAsItIs) {
    AddSketch s;
    const Handle c = s.add_entity({zm::Circle{{1, 2, 0}, 12.5}});
    const zm::Entity before = s.entity(c);
    s.must_add(AddSketch::make({ConstraintType::radius}, {AddSketch::whole(c)}));
    EXPECT_EQ(s.d.constraints.back().name, "rad1");
    EXPECT_EQ(s.d.constraints.back().expr, "12.5");
    // Exact equality: holding the circle at its own measured radius must not move it, not even by
    // rounding.
    EXPECT_EQ(s.entity(c), before);
}

TEST(Add, SolvesOnlyTheNewConstraintsComponent) {
    AddSketch s;
    const Handle slant = s.line(0, 0, 4, 1);
    const Handle other = s.line(10, 0, 14, 3);
    // An unsatisfied constraint elsewhere stays unsolved.
    s.d.constraints.push_back(AddSketch::horizontal(other));
    s.d.constraints.back().id = 1;
    const zm::Entity untouched = s.entity(other);
    // The two lines share no constraint and so belong to separate components. A solve of the whole
    // drawing would level `other` as well, which rises by 3 and must come out exactly as it was.
    EXPECT_EQ(s.must_add(AddSketch::horizontal(slant)), 2u);
    const auto* l = s.entity(slant).kind.get<zm::Line>();
    ASSERT_NE(l, nullptr);
    EXPECT_NEAR(l->a.y, l->b.y, 1e-8);
    EXPECT_EQ(s.entity(other), untouched);
}

TEST(Add, RefusesRedundantConstraintsNamingTheCulprits) {
    AddSketch s;
    const Handle a = s.line(0, 0, 4, 1);
    EXPECT_EQ(s.must_add(AddSketch::horizontal(a)), 1u);
    EXPECT_EQ(s.refusal(AddSketch::horizontal(a)),
              "constraint would over-constrain the geometry (redundant with #1)");

    // A Fix on a free line is kept and moves nothing; a second one is not.
    const Handle b = s.line(0, 5, 3, 9);
    const zm::Entity before = s.entity(b);
    EXPECT_EQ(s.must_add(AddSketch::fix(AddSketch::whole(b))), 2u);
    EXPECT_EQ(s.entity(b), before);
    EXPECT_EQ(s.refusal(AddSketch::fix(AddSketch::whole(b))),
              "constraint would over-constrain the geometry (redundant with #2)");

    // Both ends fixed leave nothing for a Fix on the whole line.
    const Handle c = s.line(10, 0, 12, 7);
    // Each Fix takes out the two coordinates of one end, together all four of the line. A Fix on
    // the whole line then has nothing left to hold, and both earlier ones are named in list order.
    const auto start = s.must_add(AddSketch::fix(AddSketch::part(c, SubKind::start)));
    const auto end = s.must_add(AddSketch::fix(AddSketch::part(c, SubKind::end)));
    EXPECT_EQ(s.refusal(AddSketch::fix(AddSketch::whole(c))),
              "constraint would over-constrain the geometry (redundant with #" +
                  std::to_string(start) + ", #" + std::to_string(end) + ")");
    // A point held through rows takes the rank test instead.
    const Handle e = s.line(20, 0, 24, 0);
    // The midpoint (22, 0) is not an unknown of its own but follows from both ends, so fixing it
    // adds equations. Both ends are already locked, so these equations have nothing free to act
    // on, and the earlier Fix is named.
    const auto held = s.must_add(AddSketch::fix(AddSketch::whole(e)));
    EXPECT_EQ(s.refusal(AddSketch::fix(AddSketch::part(e, SubKind::mid))),
              "constraint would over-constrain the geometry (redundant with #" +
                  std::to_string(held) + ")");
}

TEST(Add, RefusesWhatOnlyAnObjectWithoutSizeWouldSatisfy) {
    // Each pair of equations can be met, but only by shrinking the object to
    // nothing: the second constraint is refused and nothing moves.
    AddSketch s;
    const Handle slant = s.line(0, 0, 6, 8);
    // Horizontal makes the y of both ends equal, which a line of any length can meet. Vertical on
    // top of it would make the x equal too and put both ends in one place.
    EXPECT_EQ(s.must_add(AddSketch::horizontal(slant)), 1u);
    EXPECT_EQ(s.refusal(AddSketch::make({ConstraintType::vertical}, {AddSketch::whole(slant)})),
              "constraint would over-constrain the geometry (redundant with #1)");
    const auto* l = s.entity(slant).kind.get<zm::Line>();
    ASSERT_NE(l, nullptr);
    EXPECT_GT(std::hypot(l->b.x - l->a.x, l->b.y - l->a.y), 1.0);

    // A circle whose centre lies on a line cannot also touch it.
    const Handle ground = s.line(20, 0, 40, 0);
    const Handle wheel = s.add_entity({zm::Circle{{30, 4, 0}, 3}});
    // Tangency asks for a distance from centre to line equal to the radius. Once the centre lies
    // on the line that distance is 0, so only a radius of 0 would do.
    const auto on = s.must_add(AddSketch::make(
        {ConstraintType::coincident},
        {AddSketch::part(wheel, SubKind::center), AddSketch::whole(ground)}));
    EXPECT_EQ(s.refusal(AddSketch::make({ConstraintType::tangent},
                                        {AddSketch::whole(ground), AddSketch::whole(wheel)})),
              "constraint would over-constrain the geometry (redundant with #" +
                  std::to_string(on) + ")");
    // The bound only asks that the circle kept a real size. The solve that put the centre on the
    // line was free to change the radius, so no exact value is expected.
    EXPECT_GT(s.entity(wheel).kind.get<zm::Circle>()->radius, 1.0);

    // The same constraints on objects that keep their size are accepted.
    const Handle upright = s.line(50, 0, 53, 9);
    s.must_add(AddSketch::make({ConstraintType::vertical}, {AddSketch::whole(upright)}));
    const Handle floating = s.add_entity({zm::Circle{{60, 4, 0}, 3}});
    s.must_add(AddSketch::make({ConstraintType::tangent},
                               {AddSketch::whole(ground), AddSketch::whole(floating)}));
    EXPECT_GT(s.entity(floating).kind.get<zm::Circle>()->radius, 1.0);
}

TEST(Add, ConflictingDistancesNameTheNewOneFirst) {
    AddSketch s;
    const Handle p = s.point(0, 0), q = s.point(10, 0);
    EXPECT_EQ(s.must_add(AddSketch::distance(p, q, "10")), 1u);
    // A distance cannot be 10 and 20 at once, so this is a conflict and not a redundancy. #2 is
    // the id the refused record would have had; it is not in the list afterwards.
    EXPECT_EQ(s.refusal(AddSketch::distance(p, q, "20")), "constraints conflict: #2, #1");
}

TEST(PurgeInvalid, RemovesWhatLostItsObjectsAndKeepsTheRest) {
    AddSketch s;
    const Handle a = s.line(0, 0, 4, 0), b = s.line(4, 0, 4, 3), c = s.line(9, 0, 9, 3);
    const Handle e = s.line(20, 0, 20, 3);
    zm::LwPolyline pl;
    // The four vertices have indexes 0 to 3. The Fix below sits on the last one, so dropping a
    // vertex later leaves its reference without a target.
    for (double x : {0.0, 1.0, 2.0, 3.0}) {
        pl.vertices.push_back(zendral_geom::PolyVertex{{x, 10}});
    }
    const Handle poly = s.add_entity({pl});
    // The four additions get the ids 1 to 4 in this order, and the lists at the end of the test
    // rely on that.
    s.must_add(AddSketch::make({ConstraintType::coincident}, {AddSketch::part(a, SubKind::end),
                                                              AddSketch::part(b, SubKind::start)}));
    s.must_add(AddSketch::fix(AddSketch::whole(c)));
    s.must_add(AddSketch::fix(AddSketch::part(poly, SubKind::vertex, 3)));
    s.must_add(AddSketch::make({ConstraintType::distance, DistAxis::vertical},
                               {AddSketch::whole(e)}, "", "3"));
    // An expression that fails is no reason to go.
    s.d.constraints.back().expr = "nosuch";

    // The first purge runs while every object is still present. It returns the ids it removed, so
    // an empty result and an equal list mean that no record was touched, the one with the failing
    // expression included.
    const auto all = s.d.constraints;
    EXPECT_TRUE(zendral_constraints::purge_invalid(s.d).empty());
    EXPECT_EQ(s.d.constraints, all);

    // Line a is still there, but the join needs both of its lines. Neither this removal nor the
    // change to the polyline edits the constraint list: records 1 and 3 stay in it until the purge
    // takes them out and reports their ids.
    ASSERT_TRUE(s.d.remove_entity(b));
    ASSERT_TRUE(s.d.modify_entity(poly,
                                  [](zm::Entity& e) {
                                      e.kind.template get<zm::LwPolyline>()->vertices.pop_back();
                                  })
                    .ok());
    EXPECT_EQ(zendral_constraints::purge_invalid(s.d), (std::vector<std::uint32_t>{1, 3}));
    // The records that remain keep their ids and their order; nothing is renumbered to close the
    // gaps.
    std::vector<std::uint32_t> left;
    for (const auto& k : s.d.constraints) {
        left.push_back(k.id);
    }
    EXPECT_EQ(left, (std::vector<std::uint32_t>{2, 4}));
    EXPECT_EQ(s.d.constraints.back().expr, "nosuch");
}

} // namespace edit_test
