// A session whose objects are added straight to a layout's sheet, shared by
// the VPCLIP tests from JSON and typed: the worked example's viewport
// (100 × 100 around (150, 100) at 1:50), polylines, circles and clip links,
// and looks at what the sheet holds.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::clip_test {

// The corners of the rectangle, counter-clockwise from (x0, y0).
inline std::vector<zendral_geom::PolyVertex> clip_square(double x0, double y0, double x1,
                                                         double y1) {
    return {zendral_geom::PolyVertex::make({x0, y0}), zendral_geom::PolyVertex::make({x1, y0}),
            zendral_geom::PolyVertex::make({x1, y1}), zendral_geom::PolyVertex::make({x0, y1})};
}

struct ClipFixture {
    zendral_engine::testing::Harness h;
    Session& s = h.session();

    zendral_model::Drawing& setup() { return zendral_model::make_mut(s.docs[s.current].drawing); }

    zendral_model::Handle add(zendral_model::EntityKind kind,
                              const std::string& layout = "Layout1") {
        auto added = setup().add(zendral_model::Space::paper(layout), {}, std::move(kind));
        EXPECT_TRUE(added);
        return *added;
    }
    // The worked example's viewport: 100 × 100 around (150, 100) at 1:50.
    zendral_model::Handle viewport(zendral_geom::Vec2 center = {150, 100}, double size = 100,
                                   double view_height = 5000,
                                   const std::string& layout = "Layout1") {
        zendral_model::Viewport vp;
        vp.center = {center.x, center.y, 0};
        vp.width = vp.height = size;
        vp.viewCenter = {0, 0};
        vp.viewHeight = view_height;
        vp.id = 2;
        return add(zendral_model::EntityKind{vp}, layout);
    }
    zendral_model::Handle polyline(std::vector<zendral_geom::PolyVertex> vertices,
                                   bool closed = true, const std::string& layout = "Layout1") {
        zendral_model::LwPolyline pl;
        pl.vertices = std::move(vertices);
        pl.closed = closed;
        return add(zendral_model::EntityKind{pl}, layout);
    }
    zendral_model::Handle circle(zendral_geom::Vec2 c, double r) {
        return add(zendral_model::EntityKind{zendral_model::Circle{{c.x, c.y, 0}, r}});
    }
    void link(zendral_model::Handle viewport, zendral_model::Handle clip) {
        auto done = setup().modify_entity(viewport, [clip](zendral_model::Entity& e) {
            e.kind.get<zendral_model::Viewport>()->clip = clip;
        });
        EXPECT_TRUE(done);
    }

    const zendral_model::Viewport& vp(zendral_model::Handle x) const {
        return *(*h.drawing().entity(x))->kind.get<zendral_model::Viewport>();
    }
    bool exists(zendral_model::Handle x) const { return h.drawing().entity(x) != nullptr; }
    std::size_t sheet_size() const {
        return h.drawing().space(zendral_model::Space::paper("Layout1"))->size();
    }
};

} // namespace zendral_engine::clip_test
