// A drawing to zoom and pan in, and short ways to read and compare views.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "error_text.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/viewport.hpp"

namespace zendral_engine::view_test {

// The view every fixture starts from (that of a new metric drawing).
inline const View kStart{{210.0, 148.5}, 297.0};

// A new metric drawing with one line from (0, 0) to (100, 20) in model space
// and the limits (0, 0) to (40, 10), on a canvas of 1000 × 500 pixels (aspect
// 2). Gives the line's handle.
inline zendral_model::Handle prepare(Session& s) {
    s.canvas_size = {1000.0, 500.0};
    auto d = s.doc_mut();
    EXPECT_TRUE(d.ok());
    (*d)->header.set("LIMMIN", zendral_model::HVal::Point{{0.0, 0.0, 0.0}});
    (*d)->header.set("LIMMAX", zendral_model::HVal::Point{{40.0, 10.0, 0.0}});
    auto h = s.add_entity(
        zendral_model::EntityKind{zendral_model::Line{{0.0, 0.0, 0.0}, {100.0, 20.0, 0.0}}});
    EXPECT_TRUE(h.ok());
    // Setting up is not part of what is tested: nothing to go back to.
    s.docs[s.current].previous_views.clear();
    return *h;
}

inline Session session_with_line(zendral_model::Handle* line = nullptr) {
    Session s = Session::empty();
    s.new_drawing(true);
    const zendral_model::Handle h = prepare(s);
    if (line) *line = h;
    return s;
}

// Switches to Layout1 and adds a viewport there, `width` × `height` on paper
// around (100, 100), showing the model around `view_center` at
// `view_height`; work then goes on inside it. Gives its handle.
inline zendral_model::Handle enter_viewport(Session& s, double width, double height,
                                           zendral_geom::Vec2 view_center, double view_height) {
    zendral_model::Viewport vp;
    vp.center = {100.0, 100.0, 0.0};
    vp.width = width;
    vp.height = height;
    vp.viewCenter = view_center;
    vp.viewHeight = view_height;
    EXPECT_TRUE(s.execute("layout.set", {{"name", "Layout1"}}).ok());
    auto added = s.add_entity(zendral_model::EntityKind{vp});
    EXPECT_TRUE(added.ok());
    s.docs[s.current].active_viewport = *added;
    return *added;
}

inline View view_of(const Session& s) {
    return s.docs[s.current].view();
}

inline const std::vector<View>& previous(const Session& s) {
    return s.docs[s.current].previous_views;
}

inline std::string show(const View& v) {
    return "(" + std::to_string(v.center.x) + ", " + std::to_string(v.center.y) + ") h " +
           std::to_string(v.height);
}

// Centre and height equal within a few units in the last place.
inline ::testing::AssertionResult same_view(const View& actual, const View& expected) {
    const auto near = [](double a, double b) {
        using F = ::testing::internal::FloatingPoint<double>;
        return F(a).AlmostEquals(F(b));
    };
    if (near(actual.center.x, expected.center.x) && near(actual.center.y, expected.center.y) &&
        near(actual.height, expected.height))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "view " << show(actual) << ", expected " << show(expected);
}

using tests::error_text;

} // namespace zendral_engine::view_test
