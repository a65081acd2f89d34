// The signatures of drawing comparison: what changes them and what does not.
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "io_test_util.hpp"
#include "zendral_engine/cmd/upkeep/compare.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity_json.hpp"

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

namespace {

// The value a geometry signature stands for: the kind's JSON value without a
// dimension's measurement, block and automatic text position, every number
// rounded, printed with its keys in byte order.
std::string rounded_form(const Entity& e) {
    json v = zendral_model::to_json_value(e.kind);
    if (const auto* dim = e.kind.get<Dimension>()) {
        v.erase("block");
        v.erase("measurement");
        if (!dim->userTextPos) v.erase("textMid");
    }
    cmp::round(v);
    return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

Entity of_kind(EntityKind kind) {
    Entity e;
    e.kind = std::move(kind);
    return e;
}

} // namespace

// Two kinds sign alike exactly when their rounded values print alike: over
// every entity of a real drawing (model space and block contents), each also
// nudged below and above the rounding, mirrored (negative zeros) and with
// texts that print alike only through replacement.
TEST(CompareSignature, AlikeExactlyWhenTheRoundedValuesAre) {
    std::vector<Entity> pool;
    const auto path = zendral_io::test::corpus_dir() / "sample_AC1032_binary.dxf";
    if (const auto drawing = zendral_io::test::read_file(path)) {
        for (const auto& e : drawing->model) pool.push_back(*e);
        for (const auto& [name, block] : drawing->blocks)
            for (const auto& e : block->entities) pool.push_back(*e);
    } else {
        ADD_FAILURE() << "could not read " << path;
    }
    const std::size_t read = pool.size();
    const zendral_geom::Mat3 changes[] = {
        zendral_geom::Mat3::translate({1e-8, 0.0}), zendral_geom::Mat3::translate({0.0, 3e-7}),
        zendral_geom::Mat3::translate({1e-3, 0.0}), zendral_geom::Mat3::scale(-1.0, 1.0)};
    for (std::size_t i = 0; i < read; ++i) {
        for (const zendral_geom::Mat3& m : changes) {
            Entity moved = pool[i];
            moved.kind.transform(m);
            pool.push_back(std::move(moved));
        }
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const double x : {0.0, -0.0, 4e-7, -4e-7, 1e303, -1e303, nan, inf, 1.0000004, 1.0})
        pool.push_back(of_kind(EntityKind{zendral_model::Point{{x, 0.0, 0.0}, 0.0}}));
    for (const char* value : {"a\xFF", "a\xFE", "a\xEF\xBF\xBD", "a\"b", "a\nb", "a\\b", "\xC3\xA9"}) {
        zendral_model::Text t;
        t.value = value;
        pool.push_back(of_kind(EntityKind{t}));
    }

    // Signed in a drawing without blocks: a reference's block counts by the
    // name its value holds already.
    const Drawing bare = Drawing::bare();
    cmp::Signer signer(bare);
    std::map<std::string, std::uint64_t> by_form;
    std::map<std::uint64_t, std::string> by_signature;
    std::set<std::string> kinds;
    for (const Entity& e : pool) {
        const std::string form = rounded_form(e);
        const std::uint64_t sig = signer.geometry(e, 0);
        kinds.insert(e.kind.type_name());
        const auto [f, form_new] = by_form.emplace(form, sig);
        EXPECT_EQ(f->second, sig) << "alike values signed apart: " << form;
        const auto [g, sig_new] = by_signature.emplace(sig, form);
        EXPECT_EQ(g->second, form) << "values signed alike: " << form << " and " << g->second;
    }
    // The pool holds many kinds, and values that are alike as well as apart.
    EXPECT_GE(kinds.size(), 10u);
    EXPECT_LT(by_form.size(), pool.size());
    EXPECT_GT(by_form.size(), read);
}
