// Continued and baseline dimensions: where each new dimension's points lie
// (shared dimension line, baseline spacing from the style, DIMSCALE and the
// side of the first origin), the JSON runner's errors and its all-or-nothing
// run, associativity, and the typed machine with Undo.
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate_linear.hpp"
#include "dim_fixture.hpp"

namespace zendral_engine::dim_test {
namespace {

namespace an = cmd::annotate;
using nlohmann::json;
using zendral_model::HVal;

json chain_points(const std::vector<Vec2>& points) {
    json list = json::array();
    for (Vec2 p : points) list.push_back({p.x, p.y});
    return json{{"points", list}};
}

struct ChainSheet : DimSheet {
    // The dimensions a chain run made, in order.
    std::vector<Handle> chain(std::string_view name, const std::vector<Vec2>& points) {
        auto r = s.execute(name, chain_points(points));
        EXPECT_TRUE(r.ok()) << error_text(r);
        std::vector<Handle> out;
        if (!r.ok()) return out;
        for (const json& h : r->get().at("handles")) out.push_back(*Handle::parse_hex(h.get<std::string>()));
        return out;
    }
    // The current dimension style's scale and baseline spacing.
    void style(double scale, double spacing) {
        for (zendral_model::DimStyle& st : setup().dim_styles.records_mut()) {
            if (st.name != "Standard") continue;
            st.scale = scale;
            st.baselineSpacing = spacing;
        }
    }
};

TEST(DimContinueRun, EachStartsWhereThePreviousEnded) {
    ChainSheet sheet;
    sheet.s.last_dim = sheet.linear({0, 0}, {10, 0}, {5, 4});
    const auto made = sheet.chain("dimcontinue", {{20, 0}, {35, 2}});
    ASSERT_EQ(made.size(), 2u);
    struct Expected {
        Vec2 p13, p14, defpt;
    };
    const Expected expected[] = {{{10, 0}, {20, 0}, {5, 4}}, {{20, 0}, {35, 2}, {5, 4}}};
    for (std::size_t i = 0; i < 2; ++i) {
        const Dimension& d = sheet.dim(made[i]);
        EXPECT_EQ(d.p13, at3(expected[i].p13)) << i;
        EXPECT_EQ(d.p14, at3(expected[i].p14)) << i;
        EXPECT_EQ(d.defpt, at3(expected[i].defpt)) << i;
        EXPECT_EQ(d.kind, (DimKind{DimKind::Linear{0.0}}));
        EXPECT_EQ(d.text, "");
        EXPECT_TRUE(d.block); // drawn again
    }
    EXPECT_EQ(sheet.s.last_dim, made[1]);
}

TEST(DimBaselineRun, SpacingIsTheStylesTimesItsScale) {
    ChainSheet sheet;
    sheet.style(2.0, 0.38);
    sheet.set("DIMSCALE", HVal::Real{5.0}); // the style's own scale wins
    sheet.s.last_dim = sheet.linear({0, 0}, {10, 0}, {5, 4});
    const auto made = sheet.chain("dimbaseline", {{20, 0}, {30, 0}, {40, 0}});
    ASSERT_EQ(made.size(), 3u);
    const double offsets[] = {0.76, 1.52, 2.28};
    for (std::size_t i = 0; i < 3; ++i) {
        const Dimension& d = sheet.dim(made[i]);
        EXPECT_EQ(d.p13, at3({0, 0})) << i;
        EXPECT_TRUE(near(d.defpt.xy(), {5, 4 + offsets[i]}, 1e-12)) << i;
    }
    EXPECT_EQ(sheet.dim(made[2]).p14, at3({40, 0}));
}

// Where the next baseline dimension line goes, for one previous dimension.
TEST(DimBaselineRun, MovesAwayFromTheFirstOriginOnItsSide) {
    struct Case {
        const char* what;
        Dimension previous;
        double style_scale;
        std::optional<double> dimscale;
        Vec2 defpt;
    };
    const Dimension below = dimension_of(DimKind{DimKind::Linear{0.0}}, {5, -4}, {0, 0}, {10, 0});
    const Dimension through = dimension_of(DimKind{DimKind::Linear{0.0}}, {5, 0}, {0, 0}, {10, 0});
    const Dimension vertical =
        dimension_of(DimKind{DimKind::Linear{std::numbers::pi / 2}}, {6, 5}, {0, 0}, {0, 10});
    const Dimension aligned = dimension_of(DimKind{DimKind::Aligned{}}, {-4, 3}, {0, 0}, {3, 4});
    const Dimension point_aligned = dimension_of(DimKind{DimKind::Aligned{}}, {0, 3}, {1, 1}, {1, 1});
    const Case cases[] = {
        {"below the origins", below, 1.0, std::nullopt, {5, -4.38}},
        {"through the first origin: to the left", through, 1.0, std::nullopt, {5, 0.38}},
        // d = (0, 1), n = (−1, 0); the line lies right of d.
        {"vertical", vertical, 1.0, std::nullopt, {6.38, 5}},
        // d = (0.6, 0.8), n = (−0.8, 0.6); the line lies left of d.
        {"aligned", aligned, 1.0, std::nullopt, {-4 - 0.304, 3 + 0.228}},
        // Origins on one point: no direction, so the line stays.
        {"aligned without length", point_aligned, 1.0, std::nullopt, {0, 3}},
        {"style scale 0 uses DIMSCALE", through, 0.0, 3.0, {5, 1.14}},
        {"both scales 0 use 1", through, 0.0, 0.0, {5, 0.38}},
    };
    for (const Case& c : cases) {
        ChainSheet sheet;
        sheet.style(c.style_scale, 0.38);
        if (c.dimscale) sheet.set("DIMSCALE", HVal::Real{*c.dimscale});
        const Dimension next = an::chained(sheet.s, c.previous, true, {20, 20});
        EXPECT_TRUE(near(next.defpt.xy(), c.defpt, 1e-12)) << c.what;
        EXPECT_EQ(next.p13, c.previous.p13) << c.what;
        EXPECT_EQ(next.p14, at3({20, 20})) << c.what;
    }
}

TEST(DimBaselineRun, SpacingFollowsTheDimensionsOwnStyleAndOverrides) {
    ChainSheet sheet;
    zendral_model::DimStyle wide;
    wide.name = "Wide";
    wide.baselineSpacing = 2.0;
    sheet.setup().dim_styles.records_mut().push_back(wide);
    Dimension d = dimension_of(DimKind{DimKind::Linear{0.0}}, {5, 1}, {0, 0}, {10, 0});
    d.style = "wide"; // any case
    EXPECT_DOUBLE_EQ(an::baseline_spacing(sheet.s, d), 2.0);
    d.overrides = zendral_base::JsonBox(json{{"baselineSpacing", 0.5}});
    EXPECT_DOUBLE_EQ(an::baseline_spacing(sheet.s, d), 0.5);
    d.style = "Missing"; // the default style's, with the override
    EXPECT_DOUBLE_EQ(an::baseline_spacing(sheet.s, d), 0.5);
    EXPECT_DOUBLE_EQ(an::baseline_spacing(Session::empty(), d), 0.38);
}

TEST(DimChainRun, AssociatesUnlessDimassocIsZero) {
    for (const bool on : {true, false}) {
        ChainSheet sheet;
        if (!on) sheet.set("DIMASSOC", HVal::Int{0});
        sheet.line({0, 0}, {10, 0});
        const Handle second = sheet.line({10, 0}, {20, 0});
        sheet.s.last_dim = sheet.linear({0, 0}, {10, 0}, {5, 4});
        // The second point lies on no geometry.
        const auto made = sheet.chain("dimcontinue", {{20, 0}, {27, 3}});
        ASSERT_EQ(made.size(), 2u);
        const Dimension& first = sheet.dim(made[0]);
        if (on) {
            ASSERT_EQ(first.assoc.size(), 2u);
            EXPECT_EQ(first.assoc[1].point, "p14");
            EXPECT_EQ(first.assoc[1].handle, second);
            ASSERT_EQ(sheet.dim(made[1]).assoc.size(), 1u);
            EXPECT_EQ(sheet.dim(made[1]).assoc[0].point, "p13");
        } else {
            EXPECT_TRUE(first.assoc.empty());
            EXPECT_TRUE(sheet.dim(made[1]).assoc.empty());
        }
    }
}

TEST(DimChainRun, ErrorsAndFailuresLeaveTheDrawingAlone) {
    ChainSheet sheet;
    const Handle radius = sheet.radius({0, 0}, {1, 0});
    const Handle line = sheet.linear({0, 0}, {10, 0}, {5, 4});
    json too_many = json::object();
    too_many["points"] = json::array();
    for (std::size_t i = 0; i <= an::kMaxChainPoints; ++i) too_many["points"].push_back("x");
    struct Case {
        const char* name;
        json args;
        std::optional<Handle> last;
        std::string error;
    };
    const Case cases[] = {
        {"dimcontinue", json::object(), line, "invalid parameters for `dimcontinue`: `points` is required"},
        {"dimbaseline", {{"points", "1,2"}}, line,
         "invalid parameters for `dimbaseline`: `points` is required"},
        {"dimcontinue", too_many, line,
         "invalid parameters for `dimcontinue`: at most 100000 `points` per call"},
        {"dimcontinue", {{"points", {{1, 2}, "nope"}}}, line,
         "invalid parameters for `dimcontinue`: `points` must be a list of points"},
        {"dimbaseline", chain_points({{1, 2}}), radius,
         "invalid parameters for `dimbaseline`: no linear dimension to continue"},
        {"dimcontinue", chain_points({{1, 2}}), std::nullopt,
         "invalid parameters for `dimcontinue`: no linear dimension to continue"},
        {"dimcontinue", chain_points({{1, 2}}), Handle{0xFFFFF},
         "invalid parameters for `dimcontinue`: no linear dimension to continue"},
    };
    const std::size_t before = sheet.count();
    for (const Case& c : cases) {
        sheet.s.last_dim = c.last;
        EXPECT_EQ(error_text(sheet.s.execute(c.name, c.args)), c.error);
        EXPECT_EQ(sheet.count(), before) << c.error;
        EXPECT_EQ(sheet.s.last_dim, c.last);
    }

    // An empty list adds nothing, even with nothing to continue.
    sheet.s.last_dim.reset();
    auto empty = sheet.s.execute("dimcontinue", chain_points({}));
    ASSERT_TRUE(empty.ok()) << error_text(empty);
    EXPECT_EQ(empty->get(), json({{"handles", json::array()}}));
    Session none = Session::empty();
    EXPECT_EQ(error_text(an::run_continue(none, chain_points({}))), "no active document");

    // The drawing runs out of handles at the second point: the first
    // dimension goes too, and the last dimension stays what it was.
    sheet.s.last_dim = line;
    sheet.setup().next_handle = std::numeric_limits<std::uint64_t>::max() - 1;
    // No free handle is left below the counter either.
    sheet.setup().free_from = std::numeric_limits<std::uint64_t>::max();
    const auto before_run = sheet.s.docs[sheet.s.current].drawing;
    EXPECT_FALSE(an::run_continue(sheet.s, chain_points({{20, 0}, {30, 0}})).ok());
    EXPECT_EQ(sheet.s.docs[sheet.s.current].drawing, before_run);
    EXPECT_EQ(sheet.count(), before);
    EXPECT_EQ(sheet.s.last_dim, line);
}

// --- Typed ---

TEST(DimChainTyped, PointsUndoAndEnter) {
    ChainSheet sheet;
    const Handle first = sheet.linear({0, 0}, {10, 0}, {5, 4});
    sheet.s.last_dim = first;
    sheet.type({"dimcontinue"});
    EXPECT_EQ(sheet.h.prompt(),
              "DIMCONTINUE Specify a second extension line origin or [Select/Undo] <Select>:");
    ASSERT_TRUE(sheet.s.current_prompt());
    EXPECT_EQ(sheet.s.current_prompt()->base, (Vec2{10, 0}));
    sheet.type({"20,0", "30,0"});
    const Handle second = *sheet.s.last_dim;
    EXPECT_EQ(sheet.dim(second).p13, at3({20, 0}));
    EXPECT_EQ(sheet.dim(second).p14, at3({30, 0}));
    EXPECT_EQ(sheet.count(), 3u);

    sheet.type({"u"});
    EXPECT_EQ(sheet.count(), 2u);
    EXPECT_EQ(sheet.dim(*sheet.s.last_dim).p14, at3({20, 0}));
    sheet.type({"u"});
    EXPECT_EQ(sheet.count(), 1u);
    EXPECT_FALSE(sheet.s.last_dim);
    sheet.type({"u"}); // nothing left to undo
    EXPECT_EQ(sheet.count(), 1u);
    sheet.type({"40,0"});
    EXPECT_TRUE(sheet.said("no linear dimension"));
    EXPECT_EQ(sheet.count(), 1u);
    // Enter asks for a dimension to go on from; Enter there ends.
    sheet.type({""});
    EXPECT_EQ(sheet.h.prompt(), "DIMCONTINUE Select continued dimension:");
    sheet.type({""});
    EXPECT_EQ(sheet.h.prompt(), "Command:");
}

// Enter (the default Select) at the origin prompt asks for the next base
// dimension; the chain goes on from the one picked, and Enter there ends.
TEST(DimChainTyped, EnterAsksForTheNextBaseDimension) {
    ChainSheet sheet;
    const Handle first = sheet.linear({0, 0}, {10, 0}, {5, 4});
    const Handle other = sheet.linear({100, 0}, {110, 0}, {105, 6});
    sheet.radius({200, 0}, {205, 0});
    sheet.s.last_dim = first;
    sheet.type({"dimbaseline", "20,0"});
    EXPECT_EQ(sheet.count(), 4u);
    sheet.type({""});
    EXPECT_EQ(sheet.h.prompt(), "DIMBASELINE Select base dimension:");
    EXPECT_TRUE(sheet.s.preview({30, 0}).empty());

    // Nothing there, then a dimension that is not linear: asked again.
    sheet.type({"50,50"});
    EXPECT_TRUE(sheet.said("*Invalid selection*"));
    sheet.type({"205,0"});
    EXPECT_TRUE(sheet.said("Select a linear or aligned dimension."));
    EXPECT_EQ(sheet.h.prompt(), "DIMBASELINE Select base dimension:");
    EXPECT_EQ(sheet.count(), 4u);

    // The dimension line of the other dimension: the next one stacks on it.
    sheet.type({"102,6"});
    EXPECT_EQ(sheet.s.last_dim, other);
    EXPECT_EQ(sheet.h.prompt(),
              "DIMBASELINE Specify a second extension line origin or [Select/Undo] <Select>:");
    sheet.type({"120,0"});
    const Dimension& next = sheet.dim(*sheet.s.last_dim);
    EXPECT_EQ(next.p13, at3({100, 0}));
    EXPECT_EQ(next.p14, at3({120, 0}));
    EXPECT_TRUE(near(next.defpt.xy(), {105, 6.38}, 1e-12));

    // The keyword asks the same; Enter at that prompt ends the command.
    sheet.type({"s"});
    EXPECT_EQ(sheet.h.prompt(), "DIMBASELINE Select base dimension:");
    sheet.type({""});
    EXPECT_EQ(sheet.h.prompt(), "Command:");
    EXPECT_EQ(sheet.count(), 5u);
}

TEST(DimChainTyped, BaselineStacksAndPreviews) {
    ChainSheet sheet;
    sheet.line({0, 0}, {10, 0});
    sheet.line({10, 0}, {20, 0});
    sheet.s.last_dim = sheet.linear({0, 0}, {10, 0}, {5, 4});
    sheet.type({"dimbaseline"});
    ASSERT_TRUE(sheet.s.current_prompt());
    EXPECT_EQ(sheet.s.current_prompt()->base, (Vec2{0, 0}));
    const auto shown = sheet.s.preview({15, 0});
    ASSERT_EQ(shown.size(), 1u);
    const auto* ghost = shown[0].kind.get<Dimension>();
    ASSERT_NE(ghost, nullptr);
    EXPECT_TRUE(near(ghost->defpt.xy(), {5, 4.38}, 1e-12));
    sheet.type({"20,0", "30,0", "", ""});
    const Dimension& last = sheet.dim(*sheet.s.last_dim);
    EXPECT_TRUE(near(last.defpt.xy(), {5, 4.76}, 1e-12));
    EXPECT_EQ(last.p13, at3({0, 0}));
    // Added with add_dim: tied to the geometry under its origins.
    EXPECT_EQ(last.assoc.size(), 1u);
    EXPECT_EQ(sheet.count(), 5u);
}

TEST(DimChainTyped, RefusesToStartWithoutALinearDimension) {
    for (const char* name : {"dimcontinue", "dimbaseline"}) {
        ChainSheet sheet;
        sheet.s.last_dim = sheet.radius({0, 0}, {1, 0});
        sheet.type({name});
        EXPECT_TRUE(sheet.said("No linear dimension to continue. Create one with DIMLINEAR first."))
            << name;
        EXPECT_EQ(sheet.h.prompt(), "Command:");
    }
}

TEST(DimChainTyped, ContinuesWhatDimlinearJustMade) {
    ChainSheet sheet;
    sheet.type({"dimlinear", "0,0", "10,0", "5,4", "dimcontinue", "25,0", "", ""});
    const Dimension& d = sheet.dim(*sheet.s.last_dim);
    EXPECT_EQ(d.p13, at3({10, 0}));
    EXPECT_EQ(d.p14, at3({25, 0}));
    EXPECT_EQ(d.defpt, at3({5, 4}));
}

} // namespace
} // namespace zendral_engine::dim_test
