// Object snap through the viewports of a layout.
#include "snap/snap_viewport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "snap_modes.hpp"
#include "zendral_engine/snap/snap.hpp"

namespace {

using namespace zendral_model;
namespace snap = zendral_engine::snap;
namespace vpsnap = zendral_engine::snap::viewport;
using snap::SnapHit;
using zendral_geom::Vec2;

using zendral_engine::snap_test::E;
// Checks that object snap on a paper sheet also finds model geometry seen through the sheet's
// viewports. The fixture builds a bare drawing, adds lines to model space or the sheet and
// viewports to the sheet, and runs the snap with a paper cursor and a paper aperture. A hit
// carries its paper point and, when it came through a viewport, a record of the model point, the
// viewport's handle and the scale. Other tests call the projection or the viewport search
// directly. The expected numbers rest on the mapping of half_size, so changing that viewport means
// reworking them.
const Space kSheet = Space::paper("Layout1");

// A sheet whose viewport sits at (100, 100), 40 × 20 paper units, showing
// model space about (10, 5) at half size: the model window is x −30…50,
// y −15…25, and paper = 0.5·(model − (10, 5)) + (100, 100).
Viewport half_size() {
    Viewport vp;
    vp.center = {100, 100, 0};
    vp.width = 40;
    vp.height = 20;
    vp.viewCenter = {10, 5};
    // Scale is height over view height, 20 / 40 = 0.5. The window's width follows from it: 40 /
    // 0.5 = 80 model units, so x runs 10 ± 40 and y runs 5 ± 20.
    vp.viewHeight = 40;
    // Must not be 1: that id marks the sheet's own viewport, which gets no projection.
    vp.id = 2;
    return vp;
}

struct Sheet : ::testing::Test {
    Drawing d = Drawing::bare();

    Handle model_line(Vec2 a, Vec2 b, std::string layer = "0") {
        Common c;
        c.layer = std::move(layer);
        return *d.add(Space::model(), c, EntityKind{Line{{a.x, a.y, 0}, {b.x, b.y, 0}}});
    }
    Handle paper_line(Vec2 a, Vec2 b) {
        return *d.add(kSheet, Common{}, EntityKind{Line{{a.x, a.y, 0}, {b.x, b.y, 0}}});
    }
    // The layer name and visibility belong to the viewport entity itself, not to what it shows, so
    // tests can hide a viewport without touching the model.
    Handle viewport(const Viewport& vp, std::string layer = "0", bool visible = true) {
        Common c;
        c.layer = std::move(layer);
        c.visible = visible;
        return *d.add(kSheet, c, EntityKind{vp});
    }
    // Appends straight to the drawing's layer table. Entities refer to a layer by name, so this
    // works before or after they are added.
    void layer(std::string name, bool on, bool frozen) {
        Layer l;
        l.name = std::move(name);
        l.on = on;
        l.frozen = frozen;
        d.layers.push_back(l);
    }
    // Cursor and aperture are in paper units. Deferred hits stay off unless a test asks for them,
    // so the endpoint tests can't pick one up by accident.
    std::optional<SnapHit> at(std::uint32_t mode, Vec2 cursor, double aperture,
                              bool allow_deferred = false) {
        return snap::osnap(d, kSheet, mode, std::nullopt, allow_deferred, cursor.x, cursor.y,
                           aperture);
    }
};

TEST_F(Sheet, ModelEndpointSnapsOnTheSheetAndKeepsItsModelPoint) {
    model_line({-20, 0}, {12, 0});
    const Handle vp = viewport(half_size());
    // The cursor maps to model (14, 0), 2 model units from the endpoint; a
    // paper aperture of 1 is 2 model units.
    const auto hit = at(E, {102, 97.5}, 1.0);
    ASSERT_TRUE(hit);
    // 0.5 · ((12, 0) − (10, 5)) + (100, 100) = (101, 97.5). That is exactly 1 from the cursor, so
    // a point on the aperture's rim still counts.
    EXPECT_EQ(hit->point, (Vec2{101, 97.5}));
    EXPECT_EQ(hit->kind, E);
    EXPECT_EQ(hit->name, "Endpoint");
    ASSERT_TRUE(hit->viewport);
    EXPECT_EQ(*hit->viewport, (vpsnap::ViewportPoint{{12, 0}, vp, 0.5}));
    // A smaller aperture does not reach it.
    EXPECT_FALSE(at(E, {102, 97.5}, 0.9));
}

TEST_F(Sheet, ProjectionMapsBothWaysAndDescribesItsBoxes) {
    // The scale is a power of two and the corners are small whole numbers, so the results are
    // exact in binary and can be compared without a tolerance.
    const Viewport vp = half_size();
    const auto p = vpsnap::Projection::make(vp, Handle{7});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->scale, 0.5);
    EXPECT_EQ(p->model.min, (Vec2{-30, -15}));
    EXPECT_EQ(p->model.max, (Vec2{50, 25}));
    EXPECT_EQ(p->paper.min, (Vec2{80, 90}));
    EXPECT_EQ(p->paper.max, (Vec2{120, 110}));
    // 0.5 · (50 − 10) + 100 = 120 and 0.5 · (25 − 5) + 100 = 110: the model window's upper corner
    // lands on the paper box's upper corner. The next line takes the opposite corner the other
    // way.
    EXPECT_EQ(p->to_paper({50, 25}), (Vec2{120, 110}));
    EXPECT_EQ(p->to_model({80, 90}), (Vec2{-30, -15}));
}

TEST_F(Sheet, UnusableViewportsMakeNoProjection) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing. Each
        // spoils an otherwise usable viewport, so a refusal can only come from that change.
        void (*spoil)(Viewport&);
    };
    const Case cases[] = {
        {"the sheet's own viewport", [](Viewport& v) { v.id = 1; }},
        {"zero width", [](Viewport& v) { v.width = 0; }},
        {"negative height", [](Viewport& v) { v.height = -20; }},
        {"zero view height", [](Viewport& v) { v.viewHeight = 0; }},
        {"NaN centre", [](Viewport& v) { v.center.x = std::numeric_limits<double>::quiet_NaN(); }},
        {"infinite view centre",
         [](Viewport& v) { v.viewCenter.y = std::numeric_limits<double>::infinity(); }},
        // The scale underflows to 0: no finite inverse.
        {"vanishing scale",
         [](Viewport& v) {
             // Height and view height are both positive and finite here, so checking each alone
             // would let them through. Only their quotient, 1e-600, is too small for a double and
             // becomes 0.
             v.height = 1e-300;
             v.viewHeight = 1e300;
         }},
    };
    for (const Case& c : cases) {
        Viewport vp = half_size();
        c.spoil(vp);
        EXPECT_FALSE(vpsnap::Projection::make(vp, Handle{3})) << c.what;
    }
}

TEST_F(Sheet, InModelSpaceThereIsNoViewportPass) {
    model_line({-20, 0}, {12, 0});
    viewport(half_size());
    // On the sheet, the same cursor would sit right on the projected endpoint. The empty result
    // therefore comes from the space asked for, not from a lack of geometry.
    EXPECT_TRUE(vpsnap::near(d, Space::model(), 101, 97.5, 1).empty());
    // The model search of the same point finds the model endpoint without a
    // viewport record, and nothing on the sheet's side changes it.
    const auto hit = snap::osnap(d, Space::model(), E, std::nullopt, false, 12.5, 0, 1);
    // In model space the cursor and aperture are model units: (12.5, 0) is half a unit from the
    // endpoint, inside the aperture of 1.
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->point, (Vec2{12, 0}));
    EXPECT_FALSE(hit->viewport);
    // A layout name that matches nothing gives an empty result rather than a failure.
    EXPECT_TRUE(vpsnap::near(d, Space::paper("NoSuchLayout"), 101, 97.5, 1).empty());
}

TEST_F(Sheet, ModelPointsOutsideTheViewportWindowAreNotFound) {
    // Model x 50 is the window's right edge (paper x 120).
    model_line({50.5, 0}, {60, 0});
    // This line crosses the window's edge with its left end exactly on it. What counts is where
    // the snap point lies, not whether the whole line is inside.
    model_line({50, 20}, {70, 20});
    viewport(half_size());
    // (50.5, 0) is within the model aperture of the cursor but outside the
    // window.
    EXPECT_FALSE(at(E, {119.5, 97.5}, 1.0));
    // The window's edge counts as inside.
    const auto edge = at(E, {119.5, 107.5}, 1.0);
    // The cursor maps to model (49, 20), one unit from the endpoint at (50, 20), within the 2
    // model units that the aperture covers.
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->point, (Vec2{120, 107.5}));
}

TEST_F(Sheet, LayersFrozenInOneViewportAreStillSeenThroughAnother) {
    layer("Walls", true, false);
    model_line({-20, 0}, {12, 0}, "Walls");
    Viewport freezing = half_size();
    // Spelled in capitals while the layer is "Walls": the viewport's frozen list is matched
    // without regard to case.
    freezing.frozenLayers = {"WALLS"};
    viewport(freezing);
    Viewport other = half_size();
    // Only the paper centre moves, by 100 in x. The model window stays the same, so the endpoint
    // appears at (201, 97.5) instead of (101, 97.5).
    other.center = {200, 100, 0};
    const Handle seeing = viewport(other);

    // The cursor is half a unit from where the endpoint would be, so only the frozen layer can
    // keep it from being found.
    EXPECT_FALSE(at(E, {101.5, 97.5}, 1.0));
    const auto hit = at(E, {201.5, 97.5}, 1.0);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->point, (Vec2{201, 97.5}));
    // The handle tells apart two viewports that show the same model point.
    EXPECT_EQ(hit->viewport->viewport, seeing);
}

TEST_F(Sheet, WhichViewportsAreSearched) {
    layer("Frozen", true, true);
    layer("Off", false, false);
    struct Case {
        const char* what;
        std::string layer;
        bool visible;
        bool on;
        bool locked;
        std::uint32_t id;
        bool searched;
        bool hidden;
    };
    const Case cases[] = {
        {"ordinary", "0", true, true, false, 2, true, false},
        {"the sheet's own viewport", "0", true, true, false, 1, false, false},
        {"on a frozen layer", "Frozen", true, true, false, 2, false, false},
        {"own visibility off", "0", false, true, false, 2, false, false},
        {"switched off", "0", true, false, false, 2, false, false},
        {"on a layer that is merely off", "Off", true, true, false, 2, true, false},
        {"locked", "0", true, true, true, 2, true, false},
        {"hidden by HIDEOBJECTS", "0", true, true, false, 2, false, true},
    };
    for (const Case& c : cases) {
        Drawing fresh = Drawing::bare();
        // Each case starts with a drawing of its own. Otherwise a viewport left by an earlier case
        // would answer for one that should not be searched.
        std::swap(d, fresh);
        // The swap replaced the layer table too, so the layers added at the top of the test are
        // gone and must be added again.
        layer("Frozen", true, true);
        layer("Off", false, false);
        model_line({-20, 0}, {12, 0});
        Viewport vp = half_size();
        vp.on = c.on;
        vp.locked = c.locked;
        vp.id = c.id;
        const Handle h = viewport(vp, c.layer, c.visible);
        // Hiding goes by handle, so it can only follow the adding of the viewport.
        if (c.hidden) d.hidden.insert(h);
        const auto hit = at(E, {101.5, 97.5}, 1.0);
        // The sheet holds nothing but the viewport, so a hit here means the model line was reached
        // through it.
        EXPECT_EQ(hit.has_value(), c.searched) << c.what;
        if (hit) {
            EXPECT_EQ(hit->point, (Vec2{101, 97.5})) << c.what;
        }
    }
}

TEST_F(Sheet, TheSheetsOwnHitWinsAnEqualScore) {
    // Model endpoint (12, 0) lands at paper (101, 97.5); a paper line ends at
    // (102, 97.5); the cursor halfway between them.
    model_line({-20, 0}, {12, 0});
    viewport(half_size());
    paper_line({102, 97.5}, {110, 105});
    const auto tie = at(E, {101.5, 97.5}, 1.0);
    // Both endpoints are 0.5 paper units from the cursor. Scores must be compared in paper units
    // for this to be a tie.
    ASSERT_TRUE(tie);
    EXPECT_EQ(tie->point, (Vec2{102, 97.5}));
    EXPECT_FALSE(tie->viewport);
    // Nearer to the model endpoint, the viewport's hit wins.
    const auto nearer = at(E, {101.25, 97.5}, 1.0);
    // Now the model endpoint is 0.25 away and the paper one 0.75.
    ASSERT_TRUE(nearer);
    EXPECT_EQ(nearer->point, (Vec2{101, 97.5}));
    EXPECT_TRUE(nearer->viewport);
}

TEST_F(Sheet, DeferredTangentKeepsItsCircleOnTheSheet) {
    Common c;
    *d.add(Space::model(), c, EntityKind{Circle{{10, 5, 0}, 4.0}});
    const Handle vp = viewport(half_size());
    // Model (14.5, 5), half a unit outside the circle, is paper (102.25, 100).
    const auto hit = at(snap::kTangent, {102.25, 100}, 0.5, true);
    // The cursor is 0.25 paper units outside the projected circle, within the aperture of 0.5. The
    // hit comes back only because deferred hits were allowed.
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->name, "Deferred Tangent");
    EXPECT_EQ(hit->point, (Vec2{102, 100}));
    ASSERT_TRUE(hit->deferred);
    // The deferred part must be mapped along with the point. A pick or circle left in model units
    // would not match the sheet: centre (10, 5) becomes (100, 100) and radius 4 becomes 2.
    EXPECT_EQ(hit->deferred->pick, (Vec2{102, 100}));
    EXPECT_EQ(hit->deferred->curve,
              zendral_engine::DeferredCurve(zendral_engine::DeferredCircle{{100, 100}, 2.0}));
    EXPECT_EQ(*hit->viewport, (vpsnap::ViewportPoint{{14, 5}, vp, 0.5}));
}

TEST_F(Sheet, ProjectionDropsHitsOutsideItsPaperBox) {
    const Viewport vp = half_size();
    const auto p = vpsnap::Projection::make(vp, Handle{9});
    ASSERT_TRUE(p);
    // Model x 60 maps to paper x 125, beyond the box's right edge at 120.
    SnapHit outside{{60, 0}, E, "Endpoint", {}, {}};
    EXPECT_FALSE(p->hit(outside));
    // NaN compares false with every number, so the box test has to ask whether the point is
    // inside, not whether it is outside.
    SnapHit nan{{std::numeric_limits<double>::quiet_NaN(), 0}, E, "Endpoint", {}, {}};
    EXPECT_FALSE(p->hit(nan));
    // A deferred line is mapped end by end.
    SnapHit line{{10, 5},
                 snap::kPerpendicular,
                 "Deferred Perpendicular",
                 zendral_engine::Input::Deferred{zendral_engine::DeferredSegment{{0, 5}, {20, 5}},
                                                 {10, 5},
                                                 snap::kPerpendicular},
                 {}};
    const auto mapped = p->hit(line);
    ASSERT_TRUE(mapped);
    // (0, 5) maps to (95, 100) and (20, 5) to (105, 100). The pick is the view centre, so it lands
    // on the viewport's centre.
    EXPECT_EQ(mapped->deferred->curve, zendral_engine::DeferredCurve(
                                           zendral_engine::DeferredSegment{{95, 100}, {105, 100}}));
    EXPECT_EQ(mapped->deferred->pick, (Vec2{100, 100}));
}

} // namespace
