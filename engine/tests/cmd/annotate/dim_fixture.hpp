// A drawing to dimension in: the edit sheet with dimensions added straight to
// a space and read back.
#pragma once

#include <string>
#include <utility>

#include "../../fillet_offset_fixture.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_render/dim_layout.hpp"

namespace zendral_engine::dim_test {

using edit_test::error_text;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;
using edit_test::near;
using zendral_model::DimKind;
using zendral_model::Dimension;

inline zendral_geom::Vec3 at3(Vec2 p) { return {p.x, p.y, 0.0}; }

// A dimension record with the points given and the style "Standard".
inline Dimension dimension_of(DimKind kind, Vec2 defpt, Vec2 p13 = {}, Vec2 p14 = {},
                              Vec2 p15 = {}) {
    Dimension d;
    d.kind = kind;
    d.defpt = at3(defpt);
    d.p13 = at3(p13);
    d.p14 = at3(p14);
    d.p15 = at3(p15);
    d.style = "Standard";
    d.overrides = zendral_base::JsonBox(nlohmann::json::object());
    return d;
}

struct DimSheet : edit_test::Sheet {
    Handle add_dimension(Dimension d, const Space& space = Space::model()) {
        return add(EntityKind{zendral_model::Boxed<Dimension>(std::move(d))}, space);
    }
    // A horizontal linear dimension from p13 to p14 with its line through `at`.
    Handle linear(Vec2 p13, Vec2 p14, Vec2 at) {
        return add_dimension(dimension_of(DimKind{DimKind::Linear{0.0}}, at, p13, p14));
    }
    Handle aligned(Vec2 p13, Vec2 p14, Vec2 at) {
        return add_dimension(dimension_of(DimKind{DimKind::Aligned{}}, at, p13, p14));
    }
    Handle radius(Vec2 center, Vec2 on_circle) {
        return add_dimension(dimension_of(DimKind{DimKind::Radius{}}, center, {}, {}, on_circle));
    }
    Handle circle(Vec2 c, double r) {
        return add(EntityKind{zendral_model::Circle{at3(c), r}});
    }
    Handle arc(Vec2 c, double r, double start, double end) {
        return add(EntityKind{zendral_model::Arc{at3(c), r, start, end}});
    }
    // Where the display puts the dimension's text in this drawing: the text
    // point a new dimension holds unless its text was placed.
    Vec2 laid_out_text(const Dimension& d) const {
        return zendral_render::dim::dimension_in(drawing(), d).text_pos;
    }
    const Dimension& dim(Handle h) const {
        const auto* d = kind<Dimension>(h);
        EXPECT_NE(d, nullptr) << h.hex();
        static const Dimension none;
        return d ? *d : none;
    }
};

} // namespace zendral_engine::dim_test
