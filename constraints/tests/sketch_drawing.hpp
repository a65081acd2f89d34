// A drawing the solver's tests add objects to, each add checked.
#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "zendral_geom/vec.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_constraints::test {

struct SketchDrawing {
    zendral_model::Drawing d = zendral_model::Drawing::new_metric();

    // A refused object is reported as a failure of the running test. The check is not fatal,
    // because ASSERT_TRUE cannot be used in a function that returns a value.
    zendral_model::Handle add(zendral_model::EntityKind kind) {
        auto h = d.add(zendral_model::Space::model(), zendral_model::Common{}, std::move(kind));
        EXPECT_TRUE(h.ok());
        return *h;
    }
    // Draws from a to b in the plane z = 0.
    zendral_model::Handle line(zendral_geom::Vec2 a, zendral_geom::Vec2 b) {
        return add({zendral_model::Line{{a.x, a.y, 0}, {b.x, b.y, 0}}});
    }
};

} // namespace zendral_constraints::test
