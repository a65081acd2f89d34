/*
 * Checks the helpers for multileader edits one by one, without running a command. The geometric
 * ones, for the nearest leader and the direction into the landing, work on MLeader values built in
 * memory, while the lookup by handle needs a sheet with a drawing. These three may find nothing,
 * so the tests check for a result before reading it.
 */
#include "cmd/annotate/mleader_edit.hpp"

#include <gtest/gtest.h>

#include "../../fillet_offset_fixture.hpp"

namespace zendral_engine {
namespace {

using cmd::mleader_edit::get_mleader;
using cmd::mleader_edit::kw_is;
using cmd::mleader_edit::nearest_leader;
using cmd::mleader_edit::segment_dir;
using zendral_geom::Vec2;
using zendral_geom::Vec3;
using zendral_model::MLeader;

// Landing at (10, 0); leaders given by their points before the landing.
MLeader mledit_fixture(std::vector<std::vector<Vec3>> leaders) {
    MLeader ml;
    ml.landing = {10, 0, 0};
    ml.leaders = std::move(leaders);
    return ml;
}

TEST(MLeaderShared, NearestLeaderPicksByPathDistance) {
    // Leader 0 runs (0, 4) → landing, leader 1 (0, -4) → landing, leader 2 is
    // the arrowhead (10, 8) alone, whose path is its segment to the landing.
    const MLeader ml = mledit_fixture({{{0, 4, 0}}, {{0, -4, 0}}, {{10, 8, 0}}});
    // (11, 6) is 1 away from leader 2's segment at x 10. (0, 0) is about 3.71 from both leader 0
    // and leader 1, which mirror each other.
    struct Case {
        Vec2 q;
        std::size_t want;
    } cases[] = {
        {{0, 5}, 0},
        {{1, -4}, 1},
        {{11, 6}, 2},
        {{0, 0}, 0},        // exactly between 0 and 1: the lower number
        {{-500, -600}, 1},  // no distance limit
    };
    for (const Case& c : cases) {
        const auto got = nearest_leader(ml, c.q);
        ASSERT_TRUE(got) << c.q.x << "," << c.q.y;
        EXPECT_EQ(*got, c.want) << c.q.x << "," << c.q.y;
    }
    EXPECT_FALSE(nearest_leader(mledit_fixture({}), {0, 0}));
    EXPECT_FALSE(nearest_leader(mledit_fixture({{}}), {0, 0})) << "an empty leader has no path";
}

TEST(MLeaderShared, SegmentDirIntoTheLanding) {
    // The last point before the landing decides: (7, 4) to (10, 0) is (3, -4), of length 5. The
    // first point would give (1, 0).
    const auto d = segment_dir(mledit_fixture({{{0, 0, 0}, {7, 4, 0}}}));
    ASSERT_TRUE(d);
    EXPECT_NEAR(d->x, 0.6, 1e-12);
    EXPECT_NEAR(d->y, -0.8, 1e-12);
    EXPECT_FALSE(segment_dir(mledit_fixture({{{10, 0, 0}}}))) << "ends on the landing";
    EXPECT_FALSE(segment_dir(mledit_fixture({})));
    // Just short of the landing there is a result, but it is the zero vector, so a value does not
    // promise unit length.
    const auto tiny = segment_dir(mledit_fixture({{{10 - 5e-10, 0, 0}}}));
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->x, 0.0);
    EXPECT_EQ(tiny->y, 0.0);
}

TEST(MLeaderShared, KeywordMatchesABeginning) {
    // "removed" fails at its last letter, where the keyword has a space. Blank input matches
    // nothing, although an empty text begins every word.
    struct Case {
        const char* typed;
        bool want;
    } cases[] = {{"r", true},  {"Re", true},     {"remove l", true}, {"removed", false},
                 {"  a ", false}, {"", false}, {"   ", false},      {"REMOVE LEADERS", true}};
    for (const Case& c : cases) EXPECT_EQ(kw_is(c.typed, "Remove leaders"), c.want) << c.typed;
    EXPECT_TRUE(kw_is("  a ", "Add leaders"));
}

TEST(MLeaderShared, GetMLeaderCopiesOnlyMultileaders) {
    edit_test::Sheet sheet;
    const MLeader ml = mledit_fixture({{{0, 4, 0}}});
    const auto h = sheet.add(zendral_model::EntityKind{zendral_model::Boxed<MLeader>(ml)});
    const auto line = sheet.line({0, 0}, {1, 1});
    const auto got = get_mleader(sheet.s, h);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, ml);
    EXPECT_FALSE(get_mleader(sheet.s, line));
    EXPECT_FALSE(get_mleader(sheet.s, zendral_model::Handle{0xFFFFF}));
}

} // namespace
} // namespace zendral_engine
