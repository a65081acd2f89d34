// The five arc constructions: which arc each gives, and when it gives none.
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "arc_test_util.hpp"
#include "cmd/draw/arc_constructions.hpp"

#include "../../engine_test_support.hpp"

namespace {

namespace curves = zendral_engine::cmd::curves;
using zendral_engine::arc_test::ArcShape;
using zendral_engine::arc_test::same_arc;
using zendral_engine::arc_test::shape_of;
using zendral_geom::Arc;
using zendral_geom::kPi;
using zendral_geom::Vec2;

using zendral_engine::test::kNaN;
// Shared by the cases whose centre lies as far from the chord as half its length. The two radii to
// the ends then stand at 90 degrees, so the radius is half the chord times the root of 2: 1 *
// kRoot2 for a chord of 2, 5 * kRoot2 for a chord of 10.
const double kRoot2 = std::sqrt(2.0);

// The construction is held as a callable so that it runs inside check, next to its label. The
// lambdas capture the points of the calling test by reference, which works because check runs them
// before that test returns.
struct ArcCase {
    std::string what;
    std::function<std::optional<Arc>()> make;
    std::optional<ArcShape> expected; // none: no arc
};

// A failed ASSERT leaves this function, so the rows after it do not run, whereas a failed EXPECT
// lets the loop go on. The assertion has to come before the optional is dereferenced.
void check(const std::vector<ArcCase>& cases) {
    for (const ArcCase& c : cases) {
        const std::optional<Arc> arc = c.make();
        if (!c.expected) {
            EXPECT_FALSE(arc) << c.what;
            continue;
        }
        ASSERT_TRUE(arc) << c.what;
        EXPECT_TRUE(same_arc(shape_of(*arc), *c.expected)) << c.what;
        // Both angles must be stored within [0, 2 pi), with 2 pi itself excluded. An arc that
        // closes at the positive X axis therefore ends at 0, and a full circle from there has
        // start and end both 0.
        EXPECT_GE(arc->start, 0.0) << c.what;
        EXPECT_LT(arc->start, 2 * kPi) << c.what;
        EXPECT_GE(arc->end, 0.0) << c.what;
        EXPECT_LT(arc->end, 2 * kPi) << c.what;
    }
}

// Arcs are stored counter-clockwise, so a negative angle swaps the ends: from angle 0 a turn of
// -90 degrees reaches 270, and the arc is kept as 3 pi/2 to 0. A sweep beyond one turn is cut to
// one turn, while a sweep of 1e-13 counts as none.
TEST(ArcConstructions, StartCenterAngle) {
    const Vec2 s{10, 0}, c{0, 0};
    check({
        {"quarter ccw", [&] { return curves::arc_sca(s, c, kPi / 2); },
         ArcShape{c, 10, 0, kPi / 2}},
        {"quarter cw is stored from its far end", [&] { return curves::arc_sca(s, c, -kPi / 2); },
         ArcShape{c, 10, 3 * kPi / 2, 0}},
        {"two turns clamp to a full circle", [&] { return curves::arc_sca(s, c, 4 * kPi); },
         ArcShape{c, 10, 0, 0}},
        {"start (0,10) turned 90",
         [&] {
             return curves::arc_sca({0, 10}, c, kPi / 2);
         },
         ArcShape{c, 10, kPi / 2, kPi}},
        {"no angle", [&] { return curves::arc_sca(s, c, 1e-13); }, std::nullopt},
        {"angle not a number", [&] { return curves::arc_sca(s, c, kNaN); }, std::nullopt},
        {"start on the centre", [&] { return curves::arc_sca(c, c, 1.0); }, std::nullopt},
    });
}

TEST(ArcConstructions, StartCenterChordLength) {
    const Vec2 s{5, 0}, c{0, 0};
    // A chord of length L in a circle of radius r spans 2 * asin(L / 2r). Here 6 / 10 gives 0.6
    // and about 1.287 radians, and the major arc takes the remaining 4.996. Both arcs start at
    // angle 0 and run counter-clockwise; the sign of the chord changes the sweep, not the
    // direction.
    const double major = 2 * kPi - 2 * std::asin(0.6);
    check({
        {"diameter gives a half circle", [&] { return curves::arc_scl(s, c, 10); },
         ArcShape{c, 5, 0, kPi}},
        {"negative chord gives the major arc", [&] { return curves::arc_scl(s, c, -6); },
         ArcShape{c, 5, 0, major}},
        {"positive chord gives the minor arc", [&] { return curves::arc_scl(s, c, 6); },
         ArcShape{c, 5, 0, 2 * std::asin(0.6)}},
        {"within 1e-9 over the diameter", [&] { return curves::arc_scl(s, c, 10.0000000005); },
         ArcShape{c, 5, 0, kPi}},
        {"longer than the diameter", [&] { return curves::arc_scl(s, c, 10.1); }, std::nullopt},
        {"zero chord", [&] { return curves::arc_scl(s, c, 0); }, std::nullopt},
        {"no radius", [&] { return curves::arc_scl(c, c, 1e-12); }, std::nullopt},
    });
}

// The radius is half the chord over sin(angle / 2), and the centre lies half the chord over
// tan(angle / 2) to the left of the chord's midpoint. With a chord of 2, 90 degrees puts it at (1,
// 1); at 270 the tangent is -1 and it moves to (1, -1). Near a full turn the sine goes to zero, so
// distinct ends have no such arc.
TEST(ArcConstructions, StartEndAngle) {
    const Vec2 s{0, 0}, e{2, 0};
    check({
        {"half turn ccw: the lower half about the midpoint",
         [&] { return curves::arc_sea(s, e, kPi); }, ArcShape{{1, 0}, 1, kPi, 0}},
        {"half turn cw: the upper half", [&] { return curves::arc_sea(s, e, -kPi); },
         ArcShape{{1, 0}, 1, 0, kPi}},
        {"quarter turn", [&] { return curves::arc_sea(s, e, kPi / 2); },
         ArcShape{{1, 1}, kRoot2, 5 * kPi / 4, 7 * kPi / 4}},
        {"three quarters: centre across the chord",
         [&] { return curves::arc_sea(s, e, 3 * kPi / 2); },
         ArcShape{{1, -1}, kRoot2, 3 * kPi / 4, kPi / 4}},
        {"full turn", [&] { return curves::arc_sea(s, e, 2 * kPi); }, std::nullopt},
        {"within 1e-9 of a full turn", [&] { return curves::arc_sea(s, e, 2 * kPi - 5e-10); },
         std::nullopt},
        {"tiny angle", [&] { return curves::arc_sea(s, e, 1e-10); }, std::nullopt},
        {"same ends", [&] { return curves::arc_sea(s, s, 1.0); }, std::nullopt},
    });
}

// The centre is where the normal to the direction at the start meets the chord's perpendicular
// bisector. From (10, 0) heading along +X the normal is x = 10, the bisector to (10, 10) is y = 5,
// so the centre is (10, 5). When the end lies on the tangent line the two are parallel and there
// is no arc.
TEST(ArcConstructions, StartEndDirection) {
    const Vec2 s{0, 0}, e{2, 0};
    check({
        {"upward start runs clockwise, stored 0 to pi",
         [&] {
             return curves::arc_sed(s, e, {0, 1});
         },
         ArcShape{{1, 0}, 1, 0, kPi}},
        {"the direction's length does not matter",
         [&] {
             return curves::arc_sed(s, e, {0, 7});
         },
         ArcShape{{1, 0}, 1, 0, kPi}},
        {"downward start runs counter-clockwise",
         [&] {
             return curves::arc_sed(s, e, {0, -1});
         },
         ArcShape{{1, 0}, 1, kPi, 0}},
        {"continuing a line along +X up to (10,10)",
         [&] {
             return curves::arc_sed({10, 0}, {10, 10}, {1, 0});
         },
         ArcShape{{10, 5}, 5, 3 * kPi / 2, kPi / 2}},
        {"end on the tangent line",
         [&] {
             return curves::arc_sed(s, e, {1, 0});
         },
         std::nullopt},
        {"no direction",
         [&] {
             return curves::arc_sed(s, e, {1e-10, 0});
         },
         std::nullopt},
        {"same ends",
         [&] {
             return curves::arc_sed(s, s, {0, 1});
         },
         std::nullopt},
    });
}

TEST(ArcConstructions, StartEndRadius) {
    const Vec2 s{0, 0}, e{10, 0};
    // With this radius the centre is sqrt(50 - 25) = 5 from the chord's midpoint, at (5, 5) or (5,
    // -5) by the sign. Seen from (5, 5), the ends lie at 225 and 315 degrees, which gives the
    // expected angles.
    const double r = 5 * kRoot2;
    check({
        {"half the chord: a half circle", [&] { return curves::arc_ser(s, e, 5); },
         ArcShape{{5, 0}, 5, kPi, 0}},
        {"within 1e-9 below half the chord", [&] { return curves::arc_ser(s, e, 5 - 5e-10); },
         ArcShape{{5, 0}, 5 - 5e-10, kPi, 0}},
        {"positive: the minor arc, centre left of the chord",
         [&] { return curves::arc_ser(s, e, r); }, ArcShape{{5, 5}, r, 5 * kPi / 4, 7 * kPi / 4}},
        {"negative: the major arc", [&] { return curves::arc_ser(s, e, -r); },
         ArcShape{{5, -5}, r, 3 * kPi / 4, kPi / 4}},
        {"too short to span the chord", [&] { return curves::arc_ser(s, e, 3); }, std::nullopt},
        {"radius not a number", [&] { return curves::arc_ser(s, e, kNaN); }, std::nullopt},
        {"same ends", [&] { return curves::arc_ser(s, s, 1); }, std::nullopt},
    });
}

} // namespace
