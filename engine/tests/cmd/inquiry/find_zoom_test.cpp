// FIND brings its matches on screen: when a match lies outside the view the
// view fits the matches, and when all of them are shown it stays as it is.
// Either way the drawing is not changed and no undo step is left.

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"

namespace {
namespace find_zoom {

using nlohmann::json;
using zendral_engine::View;
using zendral_geom::Vec2;

bool shows(const View& v, const zendral_engine::Session& s, Vec2 p) {
    const double half_h = v.height / 2;
    const double half_w = half_h * s.canvas_size.x / s.canvas_size.y;
    return p.x > v.center.x - half_w && p.x < v.center.x + half_w &&
           p.y > v.center.y - half_h && p.y < v.center.y + half_h;
}

struct Case {
    const char* what;
    const char* find;
    bool moves; // whether the view changes
    Vec2 shown; // a point of the match that must be on screen afterwards
};

TEST(FindZoom, AMatchOffScreenIsZoomedToAndOneOnScreenLeavesTheView) {
    const Case cases[] = {
        {"a match far off screen", "door", true, {1000.5, 1000.2}},
        {"a match on screen", "window", false, {3.5, 4.2}},
        {"matches on and off screen", "o", true, {1000.5, 1000.2}},
        {"no match", "gate", false, {3.5, 4.2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zendral_engine::testing::Harness h;
        zendral_engine::Session& s = h.session();
        ASSERT_TRUE(s.execute("text", {{"at", {1000, 1000}}, {"text", "door"}, {"height", 1}}).ok());
        ASSERT_TRUE(s.execute("text", {{"at", {3, 4}}, {"text", "window"}, {"height", 1}}).ok());
        const zendral_engine::DocState& doc = s.docs[s.current];
        const View before = doc.view();
        ASSERT_TRUE(shows(before, s, {3.5, 4.2}));
        ASSERT_FALSE(shows(before, s, {1000.5, 1000.2}));
        const auto drawing = doc.drawing;
        const std::size_t steps = doc.undo.size();

        auto r = s.execute("find", {{"find", c.find}});
        ASSERT_TRUE(r.ok()) << r.error().text();
        const View after = s.docs[s.current].view();
        EXPECT_EQ(after != before, c.moves);
        EXPECT_TRUE(shows(after, s, c.shown));
        if (std::string(c.find) == "o") {
            EXPECT_TRUE(shows(after, s, {3.5, 4.2}));
        }
        EXPECT_EQ(s.docs[s.current].drawing, drawing);
        EXPECT_EQ(s.docs[s.current].undo.size(), steps);
    }
}

} // namespace find_zoom
} // namespace
