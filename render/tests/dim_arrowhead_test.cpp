#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_render/dim_arrowhead.hpp"

namespace zendral_render::dim {
namespace {

struct ParseCase {
    std::string_view name;
    Arrowhead::Kind kind;
};

TEST(DimArrowhead, ParseNormalisesTheName) {
    const ParseCase cases[] = {
        // Every spelling of the catalogue.
        {"closedfilled", Arrowhead::ClosedFilled},
        {"filled", Arrowhead::ClosedFilled},
        {"closedblank", Arrowhead::ClosedBlank},
        {"blank", Arrowhead::ClosedBlank},
        {"closed", Arrowhead::Closed},
        {"dot", Arrowhead::Dot},
        {"dotsmall", Arrowhead::DotSmall},
        {"dotblank", Arrowhead::DotBlank},
        {"oblique", Arrowhead::Oblique},
        {"archtick", Arrowhead::ArchTick},
        {"architecturaltick", Arrowhead::ArchTick},
        {"tick", Arrowhead::ArchTick},
        {"open", Arrowhead::Open},
        {"open90", Arrowhead::Open90},
        {"rightangle", Arrowhead::Open90},
        {"open30", Arrowhead::Open30},
        {"origin", Arrowhead::Origin},
        {"originindicator", Arrowhead::Origin},
        {"origin2", Arrowhead::Origin2},
        {"originindicator2", Arrowhead::Origin2},
        {"small", Arrowhead::Small},
        {"boxfilled", Arrowhead::BoxFilled},
        {"boxblank", Arrowhead::BoxBlank},
        {"box", Arrowhead::BoxBlank},
        {"datumfilled", Arrowhead::DatumFilled},
        {"datumtrianglefilled", Arrowhead::DatumFilled},
        {"datumblank", Arrowhead::DatumBlank},
        {"datumtriangle", Arrowhead::DatumBlank},
        {"integral", Arrowhead::Integral},
        {"none", Arrowhead::None},
        // Underscores, case, punctuation and white space around the name.
        {"_ClosedBlank", Arrowhead::ClosedBlank},
        {"ClosedBlank", Arrowhead::ClosedBlank},
        {"  closed-blank\t", Arrowhead::ClosedBlank},
        {"_DATUMTRIANGLE", Arrowhead::DatumBlank},
        {" __Open90 ", Arrowhead::Open90},
        {"RightAngle", Arrowhead::Open90},
        {"Tick", Arrowhead::ArchTick},
        {"Origin 2", Arrowhead::Origin2},
        {"\xC2\xA0_Dot\xE2\x80\x83", Arrowhead::Dot}, // Unicode white space
        {"_None", Arrowhead::None},
        // Unknown names and the empty name fall back to the closed filled arrow.
        {"datum", Arrowhead::ClosedFilled},
        {"", Arrowhead::ClosedFilled},
        {"   ", Arrowhead::ClosedFilled},
        {"___", Arrowhead::ClosedFilled},
        {"MyArrow", Arrowhead::ClosedFilled},
        {"open 9 0 x", Arrowhead::ClosedFilled},
        // Only leading underscores are dropped before the letters are kept;
        // inner ones go with the other punctuation.
        {"_Open_30", Arrowhead::Open30},
        // Non-ASCII letters are not letters of a name.
        {"d\xC3\xB6t", Arrowhead::ClosedFilled},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Arrowhead::parse(c.name).kind, c.kind) << "name \"" << c.name << "\"";
    }
}

TEST(DimArrowhead, EveryKindHasItsStandardBlockName) {
    const std::string_view want[Arrowhead::kCount] = {
        "_ClosedFilled", "_ClosedBlank", "_Closed",     "_Dot",      "_DotSmall",
        "_DotBlank",     "_Oblique",     "_ArchTick",   "_Open",     "_Open90",
        "_Open30",       "_Origin",      "_Origin2",    "_Small",    "_BoxFilled",
        "_BoxBlank",     "_DatumFilled", "_DatumBlank", "_Integral", "_None",
    };
    for (std::uint8_t code = 0; code < Arrowhead::kCount; ++code) {
        const Arrowhead a{static_cast<Arrowhead::Kind>(code)};
        EXPECT_EQ(a.block_name(), want[code]) << "code " << int(code);
        // The standard name reads back as its own kind.
        EXPECT_EQ(Arrowhead::parse(a.block_name()), a) << "code " << int(code);
    }
    EXPECT_EQ((Arrowhead{static_cast<Arrowhead::Kind>(200)}.block_name()), "_None");
}

// ---- geometry ----

using zendral_geom::Vec2;

void expect_points(const std::vector<Vec2>& got, const std::vector<Vec2>& want,
                   const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << what << " point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << what << " point " << i;
    }
}

// Tip at the origin pointing along +x: the kinds with straight-edged
// geometry, point by point.
TEST(DimArrowhead, GeometryOfTheStraightKinds) {
    struct Case {
        Arrowhead::Kind kind;
        double size;
        std::vector<std::vector<Vec2>> lines;
        std::vector<Vec2> tris;
    };
    const double r = 3.0 / std::sqrt(2.0); // half of size 6 along 45°
    // The open arrow's flanks are tan α = 1/6 off the line.
    const double oc = 6 * 0.9863939238321437;
    const double os = 6 * 0.1643989873053573;
    const double c15 = 6 * std::cos(zendral_geom::kPi / 12);
    const double s15 = 6 * std::sin(zendral_geom::kPi / 12);
    const Case cases[] = {
        {Arrowhead::ClosedFilled, 6, {}, {{0, 0}, {-6, 1}, {-6, -1}}},
        {Arrowhead::ClosedBlank, 6, {{{0, 0}, {-6, 1}, {-6, -1}, {0, 0}}}, {}},
        {Arrowhead::Closed, 6, {{{0, 0}, {-6, 1}, {-6, -1}, {0, 0}}, {{-6, 0}, {0, 0}}}, {}},
        {Arrowhead::Oblique, 6, {{{-r, -r}, {r, r}}}, {}},
        {Arrowhead::Open, 6, {{{-oc, -os}, {0, 0}, {-oc, os}}}, {}},
        {Arrowhead::Open90, 6, {{{-3, -3}, {0, 0}, {-3, 3}}}, {}},
        {Arrowhead::Open30, 6, {{{-c15, -s15}, {0, 0}, {-c15, s15}}}, {}},
        {Arrowhead::Small, 6, {}, {{0, 0}, {-3, 0.5}, {-3, -0.5}}},
        {Arrowhead::BoxFilled, 4, {}, {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}}},
        {Arrowhead::BoxBlank, 4, {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}}}, {}},
        {Arrowhead::DatumFilled, 6, {}, {{0, 3}, {0, -3}, {-6, 0}}},
        {Arrowhead::DatumBlank, 6, {{{0, 3}, {0, -3}, {-6, 0}, {0, 3}}}, {}},
        {Arrowhead::None, 6, {}, {}},
    };
    for (const Case& c : cases) {
        const std::string what{Arrowhead{c.kind}.block_name()};
        const ArrowGeom g = arrowhead(Arrowhead{c.kind}, {0, 0}, {1, 0}, c.size);
        ASSERT_EQ(g.lines.size(), c.lines.size()) << what;
        for (std::size_t i = 0; i < g.lines.size(); ++i)
            expect_points(g.lines[i], c.lines[i], what);
        expect_points(g.tris, c.tris, what);
    }
}

// The round kinds: circles of 25 points around the tip, discs of 24
// triangles fanned from it.
TEST(DimArrowhead, RoundKindsCentreOnTheTip) {
    const Vec2 t{5, 7};
    struct Case {
        Arrowhead::Kind kind;
        std::vector<double> ring_radii; // outlines, in order
        double disc_radius;             // 0: no fill
    };
    const Case cases[] = {
        {Arrowhead::Dot, {}, 1.0},           {Arrowhead::DotSmall, {}, 0.5},
        {Arrowhead::DotBlank, {1.0}, 0},     {Arrowhead::Origin, {2.0}, 0},
        {Arrowhead::Origin2, {2.0, 1.0}, 0},
    };
    for (const Case& c : cases) {
        const std::string what{Arrowhead{c.kind}.block_name()};
        const ArrowGeom g = arrowhead(Arrowhead{c.kind}, t, {0, 1}, 4);
        ASSERT_EQ(g.lines.size(), c.ring_radii.size()) << what;
        for (std::size_t i = 0; i < g.lines.size(); ++i) {
            ASSERT_EQ(g.lines[i].size(), 25u) << what;
            EXPECT_EQ(g.lines[i].front(), g.lines[i].back()) << what;
            for (const Vec2 p : g.lines[i]) EXPECT_NEAR((p - t).len(), c.ring_radii[i], 1e-9);
        }
        if (c.disc_radius == 0) {
            EXPECT_TRUE(g.tris.empty()) << what;
            continue;
        }
        ASSERT_EQ(g.tris.size(), 72u) << what;
        for (std::size_t i = 0; i < g.tris.size(); i += 3) {
            EXPECT_EQ(g.tris[i], t);
            EXPECT_NEAR((g.tris[i + 1] - t).len(), c.disc_radius, 1e-9);
        }
    }
}

// Tick-like kinds slant the same way whichever end of a line they sit on;
// the integral sign runs along that slant.
TEST(DimArrowhead, TickKindsSlantAlikeAtBothEnds) {
    for (const Arrowhead::Kind k : {Arrowhead::Oblique, Arrowhead::ArchTick, Arrowhead::Integral}) {
        const ArrowGeom right = arrowhead(Arrowhead{k}, {0, 0}, {1, 0}, 6);
        const ArrowGeom left = arrowhead(Arrowhead{k}, {0, 0}, {-1, 0}, 6);
        EXPECT_EQ(right.lines, left.lines);
        ASSERT_EQ(right.tris.size(), left.tris.size());
        for (std::size_t i = 0; i < right.tris.size(); ++i)
            EXPECT_NEAR((right.tris[i] - left.tris[i]).len(), 0.0, 1e-12);
    }
    // The tick: a bar of length 6 and width 6/8 along the 45° slant.
    const ArrowGeom tick = arrowhead(Arrowhead{Arrowhead::ArchTick}, {0, 0}, {1, 0}, 6);
    ASSERT_EQ(tick.tris.size(), 6u);
    const double h = std::sqrt(0.5);
    const Vec2 q{-h * 6 / 16, h * 6 / 16};
    expect_points(tick.tris,
                  {Vec2{-3 * h, -3 * h} - q, Vec2{3 * h, 3 * h} - q, Vec2{3 * h, 3 * h} + q,
                   Vec2{-3 * h, -3 * h} - q, Vec2{3 * h, 3 * h} + q, Vec2{-3 * h, -3 * h} + q},
                  "tick");
    // The integral: 17 points from one end of the slant to the other,
    // bulging by 0.12 s a quarter of the way along.
    const ArrowGeom integral = arrowhead(Arrowhead{Arrowhead::Integral}, {0, 0}, {1, 0}, 6);
    ASSERT_EQ(integral.lines.size(), 1u);
    const std::vector<Vec2>& s = integral.lines[0];
    ASSERT_EQ(s.size(), 17u);
    EXPECT_NEAR(s[0].x, -3 * h, 1e-9);
    EXPECT_NEAR(s[16].y, 3 * h, 1e-9);
    EXPECT_NEAR(s[12].x, 1.5 * h - 0.72 * h, 1e-9);
    EXPECT_NEAR(s[12].y, 1.5 * h + 0.72 * h, 1e-9);
}

TEST(DimArrowhead, OddArgumentsAreTamed) {
    const ArrowGeom want = arrowhead(Arrowhead{}, {1, 2}, {1, 0}, 3);
    const double inf = std::numeric_limits<double>::infinity();
    // A zero or non-finite direction points along +x; a negative size counts
    // as its size.
    EXPECT_EQ(arrowhead(Arrowhead{}, {1, 2}, {0, 0}, 3).tris, want.tris);
    EXPECT_EQ(arrowhead(Arrowhead{}, {1, 2}, {inf, 0}, 3).tris, want.tris);
    EXPECT_EQ(arrowhead(Arrowhead{}, {1, 2}, {1, 0}, -3).tris, want.tris);
    // An infinite size collapses onto the tip.
    for (const Vec2 p : arrowhead(Arrowhead{}, {1, 2}, {1, 0}, inf).tris)
        EXPECT_EQ(p, (Vec2{1, 2}));
}

} // namespace
} // namespace zendral_render::dim
