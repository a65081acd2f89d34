// The view cube's layout and hit test, and the viewport scale control's
// target, scale list, labels and command arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "canvas/viewcube.hpp"
#include "canvas/vpscale.hpp"
#include "zendral_model/entity/viewport.hpp"
#include "zendral_model/space.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui {
namespace {

using viewcube::CubeGeometry;
using viewcube::CubeRegion;
using zendral_geom::Vec2;
using zendral_model::Handle;

TEST(ViewCubeLayout, SitsInTheTopRightCornerOfTheCanvas) {
    const CubeGeometry g = viewcube::layout({10, 20, 910, 620});
    EXPECT_EQ(g.centre, (viewcube::Point{818, 102}));
    EXPECT_EQ(g.radius, 58.0f);
    EXPECT_EQ(g.face, (canvas::Rect{796, 80, 840, 124}));
    EXPECT_EQ(g.home, (canvas::Rect{752, 36, 772, 56}));
    EXPECT_EQ(g.wcs, (canvas::Rect{790, 178, 846, 194}));
    EXPECT_EQ(g.widget, (canvas::Rect{750, 34, 886, 170}));
    EXPECT_EQ(viewcube::ucs_origin({10, 20, 910, 620}), (Vec2{46, 586}));
}

TEST(ViewCubeHit, HomeBeforeFaceBeforeRing) {
    const CubeGeometry g = viewcube::layout({0, 0, 900, 600});
    const Vec2 c{g.centre.x, g.centre.y};
    struct Case {
        Vec2 offset;
        CubeRegion region;
    };
    const std::vector<Case> cases = {
        {{0, 0}, CubeRegion::Face},
        {{22, 22}, CubeRegion::Face}, // the face's edges belong to it
        {{22.1, 0}, CubeRegion::None},
        // The home button's inner corner lies in the ring's band (65 from the
        // centre) and its outer corner beyond it: both are Home.
        {{-46, -46}, CubeRegion::Home},
        {{-66, -66}, CubeRegion::Home},
        {{-56, -56}, CubeRegion::Home},
        {{-45.9, -46}, CubeRegion::Ring},
        // The ring's band runs from 48 to 68, both ends included.
        {{48, 0}, CubeRegion::Ring},
        {{0, -68}, CubeRegion::Ring},
        {{58, 0}, CubeRegion::Ring},
        {{0, 47.9}, CubeRegion::None},
        {{-68.1, 0}, CubeRegion::None},
        {{30, 30}, CubeRegion::None}, // 42.4 from the centre, outside the face
    };
    for (const Case& k : cases) {
        EXPECT_EQ(viewcube::hit(g, c + k.offset), k.region)
            << "offset " << k.offset.x << ", " << k.offset.y;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(viewcube::hit(g, {nan, c.y}), CubeRegion::None);
}

TEST(VpScaleList, MetricDrawingsGetTheCommonScalesOnly) {
    ASSERT_EQ(vpscale::scales(true).size(), 20u);
    ASSERT_EQ(vpscale::scales(false).size(), 43u);
    // Both lists begin alike; the longer one ends with the engineering scales.
    EXPECT_EQ(vpscale::scales(false)[19].name, "100:1");
    EXPECT_EQ(vpscale::scales(false)[27].name, "1/4\" = 1'-0\"");
    EXPECT_DOUBLE_EQ(vpscale::scales(false)[27].ratio, 1.0 / 48.0);
    EXPECT_EQ(vpscale::scales(false)[42].name, "1\" = 100'-0\"");
    EXPECT_DOUBLE_EQ(vpscale::scales(false)[42].ratio, 1.0 / 1200.0);
    // Every ratio of a list reads back as the name of the first entry with
    // that ratio: 1/16 is "1:16" rather than 3/4" = 1'-0", which comes later.
    for (const bool metric : {true, false}) {
        const auto list = vpscale::scales(metric);
        for (const vpscale::Scale& s : list) {
            std::string_view first;
            for (const vpscale::Scale& e : list) {
                if (e.ratio == s.ratio) {
                    first = e.name;
                    break;
                }
            }
            EXPECT_EQ(vpscale::label(metric, s.ratio), first);
        }
    }
    EXPECT_EQ(vpscale::label(false, 1.0 / 16.0), "1:16");
    EXPECT_EQ(vpscale::label(false, 1.0 / 12.0), "1\" = 1'-0\"");
}

TEST(VpScaleLabel, NamesListedScalesAndWritesOthersAsRatios) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        bool metric;
        double ratio;
        const char* text;
    };
    const std::vector<Case> cases = {
        {true, 0.02, "1:50"},
        {true, 0.02 * (1 + 5e-7), "1:50"}, // within the relative tolerance
        {true, 0.021, "1:47.619"},
        {true, 2.5, "2.5:1"},
        {true, 1.0 / 3.0, "1:3"},
        {true, 10.0 / 3.0, "3.333:1"},
        {true, 1.0 / 37.5, "1:37.5"},
        {true, 1.0 / 0.9995, "1.001:1"},
        {true, 1.0 / 48.0, "1:48"},
        {false, 1.0 / 48.0, "1/4\" = 1'-0\""},
        {false, 1.0 / 1200.0, "1\" = 100'-0\""},
        {true, 1.0 / 1200.0, "1:1200"},
        {true, 1e25, "10000000000000000905969664:1"},
        {true, 0.0, "?"},
        {true, -0.02, "?"},
        {true, inf, "?"},
        {true, nan, "?"},
        {true, 5e-324, "?"}, // its inverse is not finite
    };
    for (const Case& k : cases) {
        EXPECT_EQ(vpscale::label(k.metric, k.ratio), k.text)
            << "ratio " << k.ratio << (k.metric ? " metric" : " imperial");
    }
}

TEST(VpScaleArgs, HandleInHexThenTheNewValue) {
    EXPECT_EQ(vpscale::lock_args(Handle{0x2AF}, true).dump(), R"({"handle":"2AF","locked":true})");
    EXPECT_EQ(vpscale::lock_args(Handle{255}, false).dump(),
              R"({"handle":"FF","locked":false})");
    EXPECT_EQ(vpscale::scale_args(Handle{255}, 0.02), (nlohmann::json{{"handle", "FF"},
                                                                      {"scale", 0.02}}));
    EXPECT_EQ(vpscale::scale_args(Handle{255}, std::numeric_limits<double>::infinity()).dump(),
              R"({"handle":"FF","scale":null})");
    // The padlock shows the viewport's state, closed while locked.
    EXPECT_EQ(vpscale::padlock(true), icons::Icon::Locked);
    EXPECT_EQ(vpscale::padlock(false), icons::Icon::Unlocked);
}

// A drawing shown on Layout1, with two viewports on its sheet: the layout's
// own paper view (id 1) and a model view at 1:50 (id 2).
struct LayoutFixture {
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    Handle paper_view;
    Handle model_view;

    LayoutFixture() {
        app.session.new_drawing(true);
        zendral_engine::DocState& doc = app.session.docs[app.session.current];
        auto d = std::make_shared<zendral_model::Drawing>(*doc.drawing);
        const auto sheet = zendral_model::Space::paper("Layout1");
        zendral_model::Viewport own;
        own.id = 1;
        own.height = 200;
        own.viewHeight = 200;
        zendral_model::Viewport vp;
        vp.id = 2;
        vp.center = {100, 100, 0};
        vp.width = 150;
        vp.height = 100;
        vp.viewHeight = 5000;
        paper_view = d->add(sheet, {}, zendral_model::EntityKind{own}).value();
        model_view = d->add(sheet, {}, zendral_model::EntityKind{vp}).value();
        doc.drawing = d;
        doc.saved = d;
        doc.layout = "Layout1";
    }
    zendral_engine::DocState& doc() { return app.session.docs[app.session.current]; }
};

TEST(VpScaleTarget, TheActiveViewportElseOneSelectedModelViewport) {
    LayoutFixture f;
    // Nothing active, nothing selected.
    EXPECT_FALSE(vpscale::target(f.app));
    // The layout's own paper view is never the target.
    f.doc().selection = {f.paper_view};
    EXPECT_FALSE(vpscale::target(f.app));
    f.doc().selection = {f.model_view};
    ASSERT_TRUE(vpscale::target(f.app));
    EXPECT_EQ(vpscale::target(f.app)->first, f.model_view);
    EXPECT_DOUBLE_EQ(vpscale::current_scale(vpscale::target(f.app)->second), 0.02);
    // Two selected entities are not one viewport.
    f.doc().selection = {f.model_view, f.paper_view};
    EXPECT_FALSE(vpscale::target(f.app));
    // The viewport worked through wins over the selection.
    f.doc().selection = {f.paper_view};
    f.doc().active_viewport = f.model_view;
    ASSERT_TRUE(vpscale::target(f.app));
    EXPECT_EQ(vpscale::target(f.app)->first, f.model_view);
    // Model space has no viewport control.
    f.doc().layout.reset();
    EXPECT_FALSE(vpscale::target(f.app));
}

TEST(VpScaleTarget, AZeroViewHeightGivesNoScale) {
    zendral_model::Viewport vp;
    vp.height = 100;
    vp.viewHeight = 0;
    EXPECT_EQ(vpscale::current_scale(vp), 0.0);
    vp.viewHeight = -5;
    EXPECT_EQ(vpscale::current_scale(vp), 0.0);
    EXPECT_EQ(vpscale::label(true, vpscale::current_scale(vp)), "?");
}

TEST(VpScaleMetric, ReadsTheMeasurementVariable) {
    LayoutFixture f;
    EXPECT_TRUE(vpscale::metric(f.app));
    auto d = std::make_shared<zendral_model::Drawing>(*f.doc().drawing);
    d->header.remove("MEASUREMENT");
    f.doc().drawing = d;
    EXPECT_FALSE(vpscale::metric(f.app));
    CadApp empty = CadApp::make(zendral_engine::Session::empty());
    EXPECT_FALSE(vpscale::metric(empty));
    EXPECT_FALSE(vpscale::target(empty));
}

} // namespace
} // namespace zendral_ui
