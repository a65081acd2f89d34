// The signatures of drawing comparison: what changes them and what does not.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_engine/cmd/upkeep/compare.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"

namespace {

namespace cmp = zendral_engine::cmd::file::compare;
using nlohmann::json;
using zendral_color::Color;
using zendral_model::Block;
using zendral_model::Boxed;
using zendral_model::Dimension;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Insert;
using zendral_model::Line;
using zendral_model::Lineweight;
using zendral_model::Transparency;

Entity line_entity(double x1 = 1.0) {
    Entity e;
    e.handle = Handle{0x2A};
    e.common.layer = "Walls";
    e.common.color = Color::Index{3};
    e.common.linetype = "Dashed";
    e.common.lineweight = Lineweight::of_mm100(25);
    e.common.ltscale = 1.0;
    e.kind = EntityKind{Line{{x1, 2.0, 0.0}, {5.0, 6.0, 0.0}}};
    return e;
}

Line& line_of(Entity& e) {
    return *e.kind.get<Line>();
}

struct SigCase {
    const char* name;
    std::function<void(Entity&)> change;
    bool geometry_same;
    bool properties_same;
};

// Each case changes one thing of the same line and says which signatures
// must stay.
TEST(CompareSignature, WhatChangesWhich) {
    const SigCase cases[] = {
        {"the same entity under another handle", [](Entity& e) { e.handle = Handle{0x99}; }, true,
         true},
        {"end point moved", [](Entity& e) { line_of(e).b.x = 5.5; }, false, true},
        {"x noise below a millionth", [](Entity& e) { line_of(e).a.x = 1.0000003; }, true, true},
        {"x changed by two millionths", [](Entity& e) { line_of(e).a.x = 1.000002; }, false, true},
        {"kind changed, same points",
         [](Entity& e) {
             e.kind = EntityKind{zendral_model::Ray{{{1.0, 2.0, 0.0}, {5.0, 6.0, 0.0}}}};
         },
         false, true},
        {"layer", [](Entity& e) { e.common.layer = "Doors"; }, true, false},
        {"layer name in another case", [](Entity& e) { e.common.layer = "WALLS"; }, true, true},
        {"colour index", [](Entity& e) { e.common.color = Color::Index{4}; }, true, false},
        {"colour by layer", [](Entity& e) { e.common.color = Color::ByLayer{}; }, true, false},
        {"true colour",
         [](Entity& e) {
             e.common.color = Color::True{{0, 255, 0}};
         },
         true, false},
        {"linetype", [](Entity& e) { e.common.linetype = "Center"; }, true, false},
        {"linetype name in another case", [](Entity& e) { e.common.linetype = "DASHED"; }, true,
         true},
        {"lineweight", [](Entity& e) { e.common.lineweight = Lineweight::of_mm100(35); }, true,
         false},
        {"lineweight by block", [](Entity& e) { e.common.lineweight = Lineweight::by_block(); },
         true, false},
        {"linetype scale", [](Entity& e) { e.common.ltscale = 1.000001; }, true, false},
        {"linetype scale noise", [](Entity& e) { e.common.ltscale = 1.0000004; }, true, true},
        {"transparency", [](Entity& e) { e.common.transparency = Transparency::of_percent(50); },
         true, true},
        {"thickness", [](Entity& e) { e.common.thickness = 2.0; }, true, true},
        {"plot style", [](Entity& e) { e.common.plotStyle = "Thick"; }, true, true},
        {"visibility", [](Entity& e) { e.common.visible = false; }, true, true},
    };
    const Drawing d = Drawing::bare();
    const Entity base = line_entity();
    cmp::Signer base_signer(d);
    const std::uint64_t g0 = base_signer.geometry(base, 0);
    const std::uint64_t p0 = cmp::properties(base);
    for (const SigCase& c : cases) {
        SCOPED_TRACE(c.name);
        Entity e = base;
        c.change(e);
        cmp::Signer s(d);
        EXPECT_EQ(s.geometry(e, 0) == g0, c.geometry_same);
        EXPECT_EQ(cmp::properties(e) == p0, c.properties_same);
    }
}

TEST(CompareSignature, RoundingBoundariesAndNegativeZero) {
    const Drawing d = Drawing::bare();
    const auto geometry = [&](double x) {
        cmp::Signer s(d);
        return s.geometry(line_entity(x), 0);
    };
    // Close values on either side of a rounding step differ.
    EXPECT_NE(geometry(1.0000004), geometry(1.0000006));
    EXPECT_EQ(geometry(1.0000004), geometry(1.0));
    EXPECT_EQ(geometry(1.0000006), geometry(1.000001));
    EXPECT_EQ(geometry(0.0), geometry(-0.0));
    EXPECT_EQ(geometry(0.0), geometry(-0.0000001));
}

TEST(CompareSignature, RoundTable) {
    struct Case {
        json in;
        json out;
    };
    const Case cases[] = {
        {1.0000004, 1.0},
        {1.0000005, 1.000001}, // half away from zero
        {-1.0000005, -1.000001},
        {-0.0000001, 0.0},
        {std::numeric_limits<double>::max(), nullptr}, // ×10⁶ is no longer finite
        {json(7), json(7)},                            // integers stay
        {"1.0000004", "1.0000004"},
        {json{{"a", {0.1234567, true, nullptr}}}, json{{"a", {0.123457, true, nullptr}}}},
    };
    for (const Case& c : cases) {
        json v = c.in;
        cmp::round(v);
        EXPECT_EQ(v, c.out) << c.in.dump();
        if (v.is_number_float()) {
            EXPECT_FALSE(std::signbit(v.get<double>()) && v == 0.0);
        }
    }
    // Deeper than 64 levels nothing is rounded.
    json deep = 1.0000004;
    for (int i = 0; i < 70; ++i) deep = json::array({deep});
    json rounded = deep;
    cmp::round(rounded);
    EXPECT_EQ(rounded, deep);
}

TEST(CompareSignature, DimensionsIgnoreMeasurementBlockAndAutomaticText) {
    const Drawing d = Drawing::bare();
    Dimension dim;
    dim.defpt = {0, 0, 0};
    dim.p13 = {0, 0, 0};
    dim.p14 = {10, 0, 0};
    dim.textMid = {5, 1, 0};
    dim.measurement = 10.0;
    dim.block = "*D1";
    const auto sign = [&](const Dimension& x) {
        Entity e;
        e.kind = EntityKind{Boxed<Dimension>{x}};
        cmp::Signer s(d);
        return s.geometry(e, 0);
    };
    const std::uint64_t g = sign(dim);
    Dimension other = dim;
    other.measurement = 12.5;
    other.block = "*D7";
    other.textMid = {6, 2, 0};
    EXPECT_EQ(sign(other), g);
    // Text placed by the user counts.
    Dimension placed = dim;
    placed.userTextPos = true;
    Dimension moved = placed;
    moved.textMid = {6, 2, 0};
    EXPECT_NE(sign(placed), sign(moved));
    Dimension restyled = dim;
    restyled.p14 = {11, 0, 0};
    EXPECT_NE(sign(restyled), g);
}

// A drawing whose block "Part" holds one line from (0,0) to (x,0).
Drawing with_block(double x, const std::string& name = "Part") {
    Drawing d = Drawing::bare();
    auto b = std::make_shared<Block>();
    b->name = name;
    Entity e;
    e.handle = Handle{d.next_handle++};
    e.kind = EntityKind{Line{{0, 0, 0}, {x, 0, 0}}};
    b->entities.push(std::move(e));
    d.blocks[name] = std::move(b);
    return d;
}

Entity reference(const std::string& block) {
    Insert ins;
    ins.block = block;
    ins.insert = {3, 4, 0};
    Entity e;
    e.kind = EntityKind{Boxed<Insert>{ins}};
    return e;
}

TEST(CompareSignature, BlockReferencesFollowTheirBlock) {
    const Drawing a = with_block(1.0);
    const Drawing b = with_block(2.0);
    const Drawing a_again = with_block(1.0);
    cmp::Signer sa(a), sb(b), sa2(a_again);
    EXPECT_NE(sa.geometry(reference("Part"), 0), sb.geometry(reference("Part"), 0));
    EXPECT_EQ(sa.geometry(reference("Part"), 0), sa2.geometry(reference("Part"), 0));
    // Names that differ only in case share one hashing of the block.
    (void)sa.geometry(reference("PART"), 0);
    EXPECT_EQ(sa.hashed, 1u);
    EXPECT_EQ(sa.memo.size(), 1u);

    // A reference to a block that is not there is signed by its data and name.
    cmp::Signer m1(a), m2(b);
    EXPECT_EQ(m1.geometry(reference("Missing"), 0), m2.geometry(reference("Missing"), 0));
    EXPECT_NE(m1.geometry(reference("Missing"), 0), m1.geometry(reference("Other"), 0));
}

TEST(CompareSignature, BlockMetTooDeepIsKnownByItsNameOnly) {
    const Drawing a = with_block(1.0);
    const Drawing b = with_block(2.0);
    cmp::Signer sa(a), sb(b);
    // First met at depth 16: the content is left out, and the memo keeps
    // that for every later reference, however shallow.
    EXPECT_EQ(sa.geometry(reference("Part"), 16), sb.geometry(reference("Part"), 16));
    EXPECT_EQ(sa.geometry(reference("Part"), 0), sb.geometry(reference("Part"), 0));
    EXPECT_EQ(sa.hashed, 0u);
    // At depth 15 the content still counts.
    cmp::Signer da(a), db(b);
    EXPECT_NE(da.geometry(reference("Part"), 15), db.geometry(reference("Part"), 15));
}

TEST(CompareSignature, BlockBudgetSpentLeavesLaterBlocksByName) {
    const Drawing a = with_block(1.0);
    const Drawing b = with_block(2.0);
    cmp::Signer sa(a), sb(b);
    sa.hashed = cmp::kBlockBudget;
    sb.hashed = cmp::kBlockBudget;
    EXPECT_EQ(sa.geometry(reference("Part"), 0), sb.geometry(reference("Part"), 0));
    EXPECT_EQ(sa.hashed, cmp::kBlockBudget);
}

TEST(CompareSignature, SelfReferencingBlockEnds) {
    Drawing d = Drawing::bare();
    auto b = std::make_shared<Block>();
    b->name = "Loop";
    Entity inner = reference("Loop");
    inner.handle = Handle{d.next_handle++};
    b->entities.push(inner);
    b->entities.push(reference("loop"));
    d.blocks["Loop"] = std::move(b);
    cmp::Signer s(d);
    const std::uint64_t g = s.geometry(reference("Loop"), 0);
    // One entity per level down to depth 15, the second reference of each
    // level found in the memo.
    EXPECT_EQ(s.hashed, 2u * 16u);
    cmp::Signer again(d);
    EXPECT_EQ(again.geometry(reference("Loop"), 0), g);
}

} // namespace
