// Tying hatch loops to the closed objects they follow: the tolerant shape
// comparison, and the search among named objects or the hatch's own space
// with its budget.
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/hatch/hatch_assoc.hpp"
#include "cmd/hatch/hatch_edit.hpp"
#include "zendral_engine/cmd/hatch/hatch.hpp"

namespace {

using zendral_engine::cmd::hatch::assoc::same_shape;
using zendral_engine::cmd::hatch::edit::kLinkBudget;
using zendral_engine::cmd::hatch::edit::link;
using zendral_engine::edit_test::Sheet;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::Circle;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Hatch;
using zendral_model::HatchLoop;
using zendral_model::LwPolyline;
using zendral_model::Space;
using Handles = std::vector<Handle>;

// A circle as two half-circle pieces, starting at its rightmost point.
std::vector<PolyVertex> link_circle_outline(Vec2 c, double r) {
    return {{{c.x + r, c.y}, 1.0}, {{c.x - r, c.y}, 1.0}};
}

std::vector<PolyVertex> link_rect_outline(double x0, double y0, double x1, double y1) {
    return {{{x0, y0}}, {{x1, y0}}, {{x1, y1}}, {{x0, y1}}};
}

EntityKind link_circle(Vec2 c, double r) {
    return EntityKind{Circle{{c.x, c.y, 0.0}, r}};
}

EntityKind link_closed_pline(std::vector<PolyVertex> vertices) {
    LwPolyline pl;
    pl.vertices = std::move(vertices);
    pl.closed = true;
    return EntityKind{std::move(pl)};
}

HatchLoop link_loop(std::vector<PolyVertex> vertices, bool outer, Handles sources = {}) {
    return HatchLoop{std::move(vertices), outer, std::move(sources)};
}

Hatch link_hatch(std::vector<HatchLoop> loops) {
    Hatch h;
    h.pattern = "ANSI31";
    h.loops = std::move(loops);
    return h;
}

// ---- same_shape ----

TEST(HatchSameShape, ToleranceFollowsTheFirstOutline) {
    const auto square = link_rect_outline(0, 0, 10, 10); // S = 21, T = 0.0021
    struct Case {
        const char* what;
        std::vector<PolyVertex> a;
        std::vector<PolyVertex> b;
        bool same;
    };
    const std::vector<Case> cases = {
        {"the same outline", square, square, true},
        {"another start vertex, the other way round",
         {{{10, 10}}, {{10, 0}}, {{0, 0}}, {{0, 10}}},
         square,
         true},
        {"moved by less than the tolerance", square,
         link_rect_outline(0.001, 0.001, 10.001, 10.001), true},
        {"moved by more than the tolerance", square,
         link_rect_outline(0.002, 0.002, 10.002, 10.002), false},
        {"one corner out by more than the tolerance", square, link_rect_outline(0, 0, 10, 10.003),
         false},
        {"same bounds, other area: a circle in the square", link_circle_outline({5, 5}, 5), square,
         false},
        {"same bounds and area, other vertices: a square with an extra point on an edge",
         square,
         {{{0, 0}}, {{5, 0}}, {{10, 0}}, {{10, 10}}, {{0, 10}}},
         true},
        {"a circle as four quarter pieces",
         link_circle_outline({0, 0}, 5),
         {{{5, 0}, 0.41421356237309503},
          {{0, 5}, 0.41421356237309503},
          {{-5, 0}, 0.41421356237309503},
          {{0, -5}, 0.41421356237309503}},
         true},
        {"an empty outline", square, {}, false},
        {"an empty first outline", {}, square, false},
        {"no finite point",
         square,
         {{{std::numeric_limits<double>::quiet_NaN(), 0}},
          {{std::numeric_limits<double>::infinity(), 1}}},
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(same_shape(c.a, c.b), c.same) << c.what;
}

TEST(HatchSameShape, AreaDifferenceIsWeighedByTheSize) {
    // A notch in the bottom edge changes the area by 5 × depth but not the
    // bounds. S = 21, so areas may differ by S × T = 0.0441.
    const auto square = link_rect_outline(0, 0, 10, 10);
    const auto notched = [](double depth) {
        return std::vector<PolyVertex>{{{0, 0}}, {{5, depth}}, {{10, 0}}, {{10, 10}}, {{0, 10}}};
    };
    EXPECT_TRUE(same_shape(square, notched(0.008))); // 0.04
    EXPECT_FALSE(same_shape(square, notched(0.01))); // 0.05
    EXPECT_FALSE(same_shape(notched(0.01), square));
}

// ---- link ----

// Two circles with a hatch over them: loop 0 on the big circle, loop 1 on
// the small one, neither tied to anything yet.
struct LinkSheet : Sheet {
    Handle big = add(link_circle({0, 0}, 5));
    Handle small = add(link_circle({20, 0}, 3));
    Handle hatch = add(EntityKind{link_hatch({link_loop(link_circle_outline({0, 0}, 5), true),
                                              link_loop(link_circle_outline({20, 0}, 3), true)})});

    Hatch copy() const { return *kind<Hatch>(hatch); }
    std::vector<Handles> sources(const Hatch& h) const {
        std::vector<Handles> out;
        for (const HatchLoop& l : h.loops) out.push_back(l.sources);
        return out;
    }
};

TEST(HatchLink, LoopsFindTheirObjectsInTheSpace) {
    LinkSheet sh;
    Hatch h = sh.copy();
    std::size_t budget = kLinkBudget;
    EXPECT_EQ(link(sh.drawing(), sh.hatch, h, std::nullopt, budget), 0u);
    EXPECT_EQ(sh.sources(h), (std::vector<Handles>{{sh.big}, {sh.small}}));
    EXPECT_TRUE(h.associative);
    EXPECT_EQ(budget, kLinkBudget - 2);
    // Only the copy changed.
    EXPECT_FALSE(sh.kind<Hatch>(sh.hatch)->associative);
}

TEST(HatchLink, AMovedObjectNoLongerMatches) {
    LinkSheet sh;
    ASSERT_TRUE(sh.setup().modify_entity(
        sh.small, [](zendral_model::Entity& e) { e.kind.get<Circle>()->center.x += 1.0; }));
    Hatch h = sh.copy();
    std::size_t budget = kLinkBudget;
    EXPECT_EQ(link(sh.drawing(), sh.hatch, h, std::nullopt, budget), 1u);
    EXPECT_EQ(sh.sources(h), (std::vector<Handles>{{sh.big}, {}}));
    EXPECT_FALSE(h.associative);
}

TEST(HatchLink, ThePlaceToleranceFollowsTheLoopSize) {
    // A 10 × 10 square stands in the loop's place when its corners are within
    // 1e-4 × (1 + 10 + 10) = 0.0021 of the loop's, measured straight: 0.0014
    // on both axes is 0.00198 away, 0.0016 on both is 0.00226 away though
    // each axis alone is within.
    struct Case {
        Vec2 shift;
        bool linked;
    };
    for (const Case c : {Case{{0.002, 0}, true}, Case{{0.0014, 0.0014}, true},
                         Case{{0.0016, 0.0016}, false}, Case{{0, 0.003}, false}}) {
        Sheet sh;
        const Vec2 d = c.shift;
        const Handle square =
            sh.add(link_closed_pline(link_rect_outline(d.x, d.y, 10 + d.x, 10 + d.y)));
        const Handle hatch =
            sh.add(EntityKind{link_hatch({link_loop(link_rect_outline(0, 0, 10, 10), true)})});
        Hatch h = *sh.kind<Hatch>(hatch);
        std::size_t budget = kLinkBudget;
        EXPECT_EQ(link(sh.drawing(), hatch, h, std::nullopt, budget), c.linked ? 0u : 1u)
            << d.x << ", " << d.y;
        EXPECT_EQ(h.loops[0].sources, c.linked ? Handles{square} : Handles{}) << d.x << ", " << d.y;
    }
}

TEST(HatchLink, ALoopWithoutFinitePointsFindsNothing) {
    LinkSheet sh;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Hatch h = link_hatch({link_loop({{{nan, nan}}, {{nan, 0}}}, true), link_loop({}, false)});
    std::size_t budget = kLinkBudget;
    EXPECT_EQ(link(sh.drawing(), sh.hatch, h, std::nullopt, budget), 2u);
    EXPECT_FALSE(h.associative);
    EXPECT_EQ(budget, kLinkBudget - 2);
}

TEST(HatchLink, SameBoundsButAnotherShapeDoesNotMatch) {
    Sheet sh;
    // A square polyline around the circle's loop: same corners, other area.
    sh.add(link_closed_pline(link_rect_outline(-5, -5, 5, 5)));
    const Handle hatch =
        sh.add(EntityKind{link_hatch({link_loop(link_circle_outline({0, 0}, 5), true)})});
    Hatch h = *sh.kind<Hatch>(hatch);
    std::size_t budget = kLinkBudget;
    EXPECT_EQ(link(sh.drawing(), hatch, h, std::nullopt, budget), 1u);
    EXPECT_TRUE(h.loops[0].sources.empty());
    EXPECT_FALSE(h.associative);
}

TEST(HatchLink, OpenObjectsDoNotMatch) {
    Sheet sh;
    // Three sides of the square: the same corners, but no closed outline.
    LwPolyline open;
    open.vertices = link_rect_outline(0, 0, 4, 4);
    const Handle path = sh.add(EntityKind{open});
    const Handle hatch =
        sh.add(EntityKind{link_hatch({link_loop(link_rect_outline(0, 0, 4, 4), true)})});
    Hatch h = *sh.kind<Hatch>(hatch);
    std::size_t budget = kLinkBudget;
    EXPECT_EQ(link(sh.drawing(), hatch, h, std::nullopt, budget), 1u);
    EXPECT_TRUE(h.loops[0].sources.empty());

    // Closed, the same polyline is found.
    ASSERT_TRUE(sh.setup().modify_entity(
        path, [](zendral_model::Entity& e) { e.kind.get<LwPolyline>()->closed = true; }));
    Hatch again = *sh.kind<Hatch>(hatch);
    EXPECT_EQ(link(sh.drawing(), hatch, again, std::nullopt, budget), 0u);
    EXPECT_EQ(again.loops[0].sources, Handles{path});
}

TEST(HatchLink, ABoundaryListNamesTheCandidates) {
    LinkSheet sh;
    // The hatch itself is passed over; the circle after it is linked.
    {
        Hatch h = sh.copy();
        std::size_t budget = kLinkBudget;
        EXPECT_EQ(link(sh.drawing(), sh.hatch, h, Handles{sh.hatch, sh.big, sh.small}, budget), 0u);
        EXPECT_EQ(sh.sources(h), (std::vector<Handles>{{sh.big}, {sh.small}}));
        EXPECT_TRUE(h.associative);
    }
    // Only the listed objects count; handles that name nothing are skipped.
    {
        Hatch h = sh.copy();
        std::size_t budget = kLinkBudget;
        EXPECT_EQ(link(sh.drawing(), sh.hatch, h, Handles{Handle{0xFFFFF}, sh.small}, budget), 1u);
        EXPECT_EQ(sh.sources(h), (std::vector<Handles>{{}, {sh.small}}));
        EXPECT_FALSE(h.associative);
    }
    // An empty list offers nothing at all.
    {
        Hatch h = sh.copy();
        std::size_t budget = kLinkBudget;
        EXPECT_EQ(link(sh.drawing(), sh.hatch, h, Handles{}, budget), 2u);
        EXPECT_EQ(sh.sources(h), (std::vector<Handles>{{}, {}}));
        EXPECT_FALSE(h.associative);
        EXPECT_EQ(budget, kLinkBudget - 2);
    }
}

TEST(HatchLink, ExistingSourcesAreKeptUnlessAListIsGiven) {
    LinkSheet sh;
    const Handle stale{0x999};
    ASSERT_TRUE(sh.setup().modify_entity(sh.hatch, [&](zendral_model::Entity& e) {
        e.kind.get<Hatch>()->loops[0].sources = {stale};
    }));

    // Without a list the tied loop is not searched and costs nothing.
    Hatch h = sh.copy();
    std::size_t budget = 5;
    EXPECT_EQ(link(sh.drawing(), sh.hatch, h, std::nullopt, budget), 0u);
    EXPECT_EQ(sh.sources(h), (std::vector<Handles>{{stale}, {sh.small}}));
    EXPECT_TRUE(h.associative);
    EXPECT_EQ(budget, 4u);

    // With a list every loop is searched again and its sources replaced.
    Hatch again = sh.copy();
    budget = 5;
    EXPECT_EQ(link(sh.drawing(), sh.hatch, again, Handles{sh.big, sh.small}, budget), 0u);
    EXPECT_EQ(sh.sources(again), (std::vector<Handles>{{sh.big}, {sh.small}}));
    EXPECT_EQ(budget, 3u);

    // A loop that finds nothing keeps the sources it had.
    Hatch kept = sh.copy();
    budget = 5;
    EXPECT_EQ(link(sh.drawing(), sh.hatch, kept, Handles{sh.small}, budget), 1u);
    EXPECT_EQ(sh.sources(kept), (std::vector<Handles>{{stale}, {sh.small}}));
    EXPECT_FALSE(kept.associative);
}

TEST(HatchLink, TheBudgetCapsTheSearches) {
    LinkSheet sh;
    // One search left: the first loop is linked, the second is not searched.
    Hatch h = sh.copy();
    std::size_t budget = 1;
    EXPECT_EQ(link(sh.drawing(), sh.hatch, h, std::nullopt, budget), 1u);
    EXPECT_EQ(sh.sources(h), (std::vector<Handles>{{sh.big}, {}}));
    EXPECT_EQ(budget, 0u);
    EXPECT_FALSE(h.associative);

    // None left: nothing is searched, and the budget stays at 0.
    Hatch none = sh.copy();
    budget = 0;
    EXPECT_EQ(link(sh.drawing(), sh.hatch, none, Handles{sh.big, sh.small}, budget), 2u);
    EXPECT_EQ(sh.sources(none), (std::vector<Handles>{{}, {}}));
    EXPECT_EQ(budget, 0u);
}

TEST(HatchLink, TheFirstOfTwoMatchingObjectsWins) {
    LinkSheet sh;
    const Handle twin = sh.add(link_circle({0, 0}, 5));
    // Store order without a list.
    Hatch h = sh.copy();
    std::size_t budget = kLinkBudget;
    link(sh.drawing(), sh.hatch, h, std::nullopt, budget);
    EXPECT_EQ(h.loops[0].sources, Handles{sh.big});
    // List order with one.
    Hatch listed = sh.copy();
    link(sh.drawing(), sh.hatch, listed, Handles{twin, sh.big}, budget);
    EXPECT_EQ(listed.loops[0].sources, Handles{twin});
}

TEST(HatchLink, SpacesDecideTheCandidates) {
    Sheet sh;
    const Space paper = Space::paper("Layout1");
    const Handle model_circle = sh.add(link_circle({0, 0}, 5));
    const Handle paper_circle = sh.add(link_circle({0, 0}, 5), paper);
    const Hatch loops = link_hatch({link_loop(link_circle_outline({0, 0}, 5), true)});

    // Without a list, only the hatch's own space is searched.
    const Handle on_paper = sh.add(EntityKind{loops}, paper);
    Hatch h = loops;
    std::size_t budget = kLinkBudget;
    EXPECT_EQ(link(sh.drawing(), on_paper, h, std::nullopt, budget), 0u);
    EXPECT_EQ(h.loops[0].sources, Handles{paper_circle});

    // A list may name an object of another layout.
    const Handle in_model = sh.add(EntityKind{loops});
    Hatch m = loops;
    EXPECT_EQ(link(sh.drawing(), in_model, m, Handles{paper_circle}, budget), 0u);
    EXPECT_EQ(m.loops[0].sources, Handles{paper_circle});

    // A hatch in no space has no candidates of its own.
    Hatch loose = loops;
    EXPECT_EQ(link(sh.drawing(), Handle{0xABCDE}, loose, std::nullopt, budget), 1u);
    EXPECT_TRUE(loose.loops[0].sources.empty());
    (void)model_circle;
}

TEST(HatchLink, AHatchWithoutLoopsBecomesAssociative) {
    LinkSheet sh;
    Hatch empty = link_hatch({});
    std::size_t budget = 0;
    EXPECT_EQ(link(sh.drawing(), sh.hatch, empty, std::nullopt, budget), 0u);
    EXPECT_TRUE(empty.associative);
}

} // namespace

namespace {

TEST(HatchLink, ClosedObjectsOfEverySizeFindTheLoopsMadeFromThem) {
    // The loop HATCH makes from each object, tied again to that object. The
    // loop's outline is flattened, so its bounds fall short of the object's
    // drawn bounds by up to the flattening tolerance, which is more than the
    // place tolerance of a small loop.
    std::vector<std::string> missed;
    const auto check = [&](const std::string& what, EntityKind kind) {
        Sheet sh;
        const Handle object = sh.add(std::move(kind));
        const auto traced = zendral_engine::cmd::hatch::closed_loop(sh.get(object)->kind);
        ASSERT_TRUE(traced) << what;
        const Handle hatch = sh.add(EntityKind{link_hatch({link_loop(*traced, true)})});
        Hatch h = *sh.kind<Hatch>(hatch);
        std::size_t budget = kLinkBudget;
        if (link(sh.drawing(), hatch, h, std::nullopt, budget) != 0 ||
            h.loops[0].sources != Handles{object})
            missed.push_back(what);
    };
    for (double r :
         {0.05, 0.1, 0.25, 0.3, 0.5, 0.7, 1.0, 1.3, 1.7, 2.0, 2.2, 3.0, 5.0, 7.5, 50.0, 1234.5})
        check("circle " + std::to_string(r), link_circle({3, -2}, r));
    for (double a : {0.5, 2.0, 10.0, 100.0}) {
        for (double turn : {0.0, 0.3, 1.0}) {
            zendral_model::Ellipse e;
            e.center = {1, 2, 0};
            e.major = {a * std::cos(turn), a * std::sin(turn), 0};
            e.ratio = 0.4;
            e.start = 0.0;
            e.end = 2.0 * 3.14159265358979323846;
            check("ellipse " + std::to_string(a) + " at " + std::to_string(turn), EntityKind{e});
        }
    }
    EXPECT_EQ(missed, std::vector<std::string>{});
}

} // namespace
