#include "zendral_constraints/dof.hpp"

#include "zendral_model/drawing.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace zendral_constraints::dof;
using zendral_model::Handle;

namespace {

// A line's unknowns are start x, y and end x, y from `at`.
ObjectSpan line(std::uint64_t handle, std::size_t at) {
    return {Handle{handle}, "Line", at, 4};
}

std::vector<std::size_t> all_free(std::size_t n) {
    std::vector<std::size_t> f(n);
    for (std::size_t i = 0; i < n; ++i) {
        f[i] = i;
    }
    return f;
}

// `count` horizontal constraints on the line at 0: each row is end y − start y.
Component horizontal_line(std::size_t count) {
    Component c;
    c.residual = [count](const std::vector<double>& x, std::vector<double>& out) {
        for (std::size_t i = 0; i < count; ++i) {
            out.push_back(x[3] - x[1]);
        }
    };
    c.x = {0, 0, 3, 1};
    c.free = all_free(4);
    c.rows = count;
    c.records = count;
    c.objects = {line(0x1A, 0)};
    return c;
}

std::optional<LoneObject> no_lone(Handle) {
    return std::nullopt;
}

} // namespace

TEST(DofReport, CountsAndMessagesOfSmallSketches) {
    // A line with a Fix on the whole line: nothing is free, no rows.
    Component fixed = horizontal_line(0);
    fixed.free.clear();
    fixed.records = 1;
    // A start held still plus a horizontal constraint: one motion is left.
    Component one = horizontal_line(1);
    one.free = {2, 3};

    struct Case {
        const char* what;
        Component c;
        std::optional<unsigned> dof;
        DofStatus status;
        unsigned redundant;
        std::string message;
        std::optional<unsigned> own;
        DofStatus object_status;
    };
    const Case cases[] = {
        {"fix", fixed, 0u, DofStatus::Fully, 0, "Fully constrained", 0u, DofStatus::Fully},
        {"horizontal", horizontal_line(1), 3u, DofStatus::Under, 0,
         "3 degrees of freedom remaining", 3u, DofStatus::Under},
        {"one left", one, 1u, DofStatus::Under, 0, "1 degree of freedom remaining", 1u,
         DofStatus::Under},
        {"twice horizontal", horizontal_line(2), 3u, DofStatus::Over, 1,
         "Over-constrained: 1 redundant equation", 3u, DofStatus::Over},
        {"three times", horizontal_line(3), 3u, DofStatus::Over, 2,
         "Over-constrained: 2 redundant equations", 3u, DofStatus::Over},
    };
    for (const auto& c : cases) {
        const DofReport r = report({c.c}, {}, no_lone);
        EXPECT_EQ(r.dof, c.dof) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.redundant, c.redundant) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
        EXPECT_EQ(r.constraints, c.c.records) << c.what;
        ASSERT_EQ(r.objects.size(), 1u) << c.what;
        EXPECT_EQ(r.objects[0].handle, "1A");
        EXPECT_EQ(r.objects[0].params, 4u);
        EXPECT_EQ(r.objects[0].dof, c.own) << c.what;
        EXPECT_EQ(r.objects[0].status, c.object_status) << c.what;
    }
}

TEST(DofReport, OwnCountsSplitAComponent) {
    // Line A is held entirely; line B's start coincides with A's end, so only
    // B's end can move.
    Component c;
    c.residual = [](const std::vector<double>& x, std::vector<double>& out) {
        out.push_back(x[4] - x[2]);
        out.push_back(x[5] - x[3]);
    };
    c.x = {0, 0, 1, 0, 1, 0, 2, 2};
    c.free = {4, 5, 6, 7};
    c.rows = 2;
    c.records = 1;
    c.objects = {line(0xA, 0), line(0xB, 4)};
    const DofReport r = report({c}, {}, no_lone);
    EXPECT_EQ(r.dof, 2u);
    EXPECT_EQ(r.status, DofStatus::Under);
    ASSERT_EQ(r.objects.size(), 2u);
    EXPECT_EQ(r.objects[0].dof, 0u);
    EXPECT_EQ(r.objects[0].status, DofStatus::Fully);
    EXPECT_EQ(r.objects[1].dof, 2u);
    EXPECT_EQ(r.objects[1].status, DofStatus::Under);

    // Freeing A too: A moves on its own in all four directions (B follows),
    // and B has its two end directions plus the two its start shares with A.
    c.free = all_free(8);
    const DofReport loose = report({c}, {}, no_lone);
    EXPECT_EQ(loose.dof, 6u);
    EXPECT_EQ(loose.objects[0].dof, 4u);
    EXPECT_EQ(loose.objects[1].dof, 4u);
}

TEST(DofReport, RequestsAndLoneObjects) {
    const DofReport none = report({}, {}, no_lone);
    EXPECT_EQ(none.dof, 0u);
    EXPECT_EQ(none.status, DofStatus::Unconstrained);
    EXPECT_EQ(none.message, "No constraints");
    EXPECT_TRUE(none.objects.empty());

    // An unconstrained line keeps its four unknowns; a text is not listed.
    auto lone = [](Handle h) -> std::optional<LoneObject> {
        if (h.value == 0x30) {
            return LoneObject{"Line", 4};
        }
        return std::nullopt;
    };
    const DofReport free_line = report({}, {Handle{0x30}, Handle{0x31}}, lone);
    EXPECT_EQ(free_line.dof, 4u);
    EXPECT_EQ(free_line.status, DofStatus::Unconstrained);
    EXPECT_EQ(free_line.message, "4 degrees of freedom remaining");
    ASSERT_EQ(free_line.objects.size(), 1u);
    EXPECT_EQ(free_line.objects[0].dof, 4u);
    EXPECT_EQ(free_line.objects[0].params, 4u);
    EXPECT_EQ(free_line.objects[0].status, DofStatus::Unconstrained);

    // A request that does not touch the component leaves it unexamined.
    const DofReport apart = report({horizontal_line(2)}, {Handle{0x30}}, lone);
    EXPECT_EQ(apart.redundant, 0u);
    EXPECT_EQ(apart.constraints, 0u);
    ASSERT_EQ(apart.objects.size(), 1u);
    EXPECT_EQ(apart.objects[0].handle, "30");

    // A request that touches it adds the lone line's unknowns to its count,
    // and a handle listed twice appears once.
    const DofReport both =
        report({horizontal_line(1)}, {Handle{0x1A}, Handle{0x30}, Handle{0x1A}}, lone);
    EXPECT_EQ(both.dof, 7u);
    EXPECT_EQ(both.status, DofStatus::Under);
    EXPECT_EQ(both.message, "7 degrees of freedom remaining");
    ASSERT_EQ(both.objects.size(), 2u);
    EXPECT_EQ(both.objects[1].status, DofStatus::Unconstrained);
}

TEST(DofReport, ComponentsBeyondTheLimits) {
    // 801 rows: no Jacobian, the count is unknown.
    Component rows = horizontal_line(801);
    int calls = 0;
    rows.residual = [&calls](const std::vector<double>& x, std::vector<double>& out) {
        ++calls;
        out.assign(801, x[3] - x[1]);
    };
    const DofReport big = report({rows}, {}, no_lone);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(big.dof);
    EXPECT_EQ(big.status, DofStatus::Unknown);
    EXPECT_EQ(big.message, "Too large to analyse");
    ASSERT_EQ(big.objects.size(), 1u);
    EXPECT_FALSE(big.objects[0].dof);
    EXPECT_EQ(big.objects[0].status, DofStatus::Unknown);

    // Redundancy elsewhere still takes the message.
    const DofReport mixed = report({rows, horizontal_line(2)}, {}, no_lone);
    EXPECT_EQ(mixed.status, DofStatus::Over);
    EXPECT_FALSE(mixed.dof);

    // 601 free unknowns: the component is counted, its objects are not.
    Component wide;
    wide.residual = [](const std::vector<double>& x, std::vector<double>& out) {
        out.push_back(x[0] - x[1]);
    };
    wide.x.assign(601, 0.0);
    wide.free = all_free(601);
    wide.rows = 1;
    wide.records = 1;
    wide.objects = {{Handle{0x40}, "Spline", 0, 601}};
    const DofReport r = report({wide}, {}, no_lone);
    EXPECT_EQ(r.dof, 600u);
    EXPECT_EQ(r.status, DofStatus::Under);
    ASSERT_EQ(r.objects.size(), 1u);
    EXPECT_FALSE(r.objects[0].dof);
    EXPECT_EQ(r.objects[0].status, DofStatus::Unknown);
}

TEST(DofReport, JsonFormAndObjectTypes) {
    Component rows = horizontal_line(801);
    rows.objects[0].handle = Handle{255};
    rows.residual = [](const std::vector<double>&, std::vector<double>& out) {
        out.assign(801, 1.0);
    };
    EXPECT_EQ(
        to_json(report({rows}, {}, no_lone)).dump(),
        R"({"constraints":801,"dof":null,"message":"Too large to analyse",)"
        R"("objects":[{"dof":null,"handle":"FF","params":4,"status":"unknown","type":"Line"}],)"
        R"("redundant":0,"status":"unknown"})");
    EXPECT_EQ(to_json(report({horizontal_line(1)}, {}, no_lone))["dof"], 3);

    auto d = zendral_model::Drawing::bare();
    const Handle model =
        d.add(zendral_model::Space::model(), {}, zendral_model::EntityKind{zendral_model::Circle{}})
            .value();
    const Handle paper = d.add(zendral_model::Space::paper("Layout2"), {},
                               zendral_model::EntityKind{zendral_model::Line{}})
                             .value();
    EXPECT_EQ(object_type(d, model), "Circle");
    EXPECT_EQ(object_type(d, paper), "Line");
    EXPECT_EQ(object_type(d, Handle{0xFFFFFF}), "");
}
