// RECTANG: the JSON runner and the typed command with its options.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../draw_fixture.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace shapes_rectang_test {

using nlohmann::json;
using zendral_engine::testing::Harness;
using zendral_geom::Vec2;
using zendral_model::Entity;
using zendral_model::LwPolyline;
namespace fx = zendral_engine::draw_fixture;

constexpr double kQuarter = 0.4142135623730951;

struct Corner {
    Vec2 p;
    double bulge = 0.0;
};

struct Rect {
    std::vector<Corner> corners;
    double width = 0.0;
    double elevation = 0.0;
    double thickness = 0.0;
};

std::vector<Corner> plain(std::initializer_list<Vec2> points) {
    std::vector<Corner> out;
    for (Vec2 p : points) out.push_back({p, 0.0});
    return out;
}

void expect_rect(const Entity& e, const Rect& want, const std::string& what) {
    const auto* pl = e.kind.get<LwPolyline>();
    ASSERT_NE(pl, nullptr) << what;
    EXPECT_TRUE(pl->closed) << what;
    EXPECT_FALSE(pl->plinegen) << what;
    EXPECT_EQ(pl->const_width, want.width) << what;
    EXPECT_EQ(pl->elevation, want.elevation) << what;
    EXPECT_EQ(e.common.thickness, want.thickness) << what;
    ASSERT_EQ(pl->vertices.size(), want.corners.size()) << what;
    for (std::size_t i = 0; i < want.corners.size(); ++i) {
        const auto& v = pl->vertices[i];
        EXPECT_NEAR(v.p.x, want.corners[i].p.x, 1e-9) << what << " vertex " << i;
        EXPECT_NEAR(v.p.y, want.corners[i].p.y, 1e-9) << what << " vertex " << i;
        EXPECT_EQ(v.bulge, want.corners[i].bulge) << what << " vertex " << i;
        EXPECT_EQ(v.start_width, 0.0) << what;
        EXPECT_EQ(v.end_width, 0.0) << what;
    }
}

const Rect kTenByFive{plain({{0, 0}, {10, 0}, {10, 5}, {0, 5}})};
const Rect kFilleted{{{{2, 0}, 0},
                      {{8, 0}, kQuarter},
                      {{10, 2}, 0},
                      {{10, 3}, kQuarter},
                      {{8, 5}, 0},
                      {{2, 5}, kQuarter},
                      {{0, 3}, 0},
                      {{0, 2}, kQuarter}}};
const Rect kChamfered{plain({{1, 0}, {9, 0}, {10, 2}, {10, 3}, {9, 5}, {1, 5}, {0, 3}, {0, 2}})};

TEST(RectangJson, CornersSizesAndSettings) {
    struct Case {
        json args;
        Rect rect;
    };
    const json o = {0, 0};
    const std::vector<Case> cases = {
        {{{"p1", o}, {"p2", {10, 5}}}, kTenByFive},
        {{{"p1", {10, 5}}, {"p2", o}}, kTenByFive},
        {{{"p1", o}, {"p2", {10, 5}}, {"fillet", 2}}, kFilleted},
        // A fillet that does not fit gives way to the chamfer, then to plain corners.
        {{{"p1", o}, {"p2", {10, 5}}, {"fillet", 3}}, kTenByFive},
        {{{"p1", o}, {"p2", {10, 5}}, {"fillet", 3}, {"chamfer", {1, 2}}}, kChamfered},
        {{{"p1", o}, {"p2", {10, 5}}, {"chamfer", {1, 2}}}, kChamfered},
        {{{"p1", o}, {"p2", {10, 5}}, {"chamfer", {1}}}, kTenByFive},
        {{{"p1", o}, {"p2", {10, 5}}, {"chamfer", {1, "2"}}}, kTenByFive},
        {{{"p1", o}, {"p2", {10, 5}}, {"chamfer", "1,2"}}, kTenByFive},
        // Dimensions: the second point only picks the quadrant.
        {{{"p1", o}, {"dimensions", {4, 3}}, {"p2", {-1, -1}}},
         {plain({{-4, -3}, {0, -3}, {0, 0}, {-4, 0}})}},
        {{{"p1", o}, {"dimensions", {4, 3}}, {"p2", {-1, 1}}, {"rotation", 90}},
         {plain({{0, 0}, {0, 4}, {-3, 4}, {-3, 0}})}},
        {{{"p1", {1, 1}}, {"dimensions", {-4, 3}}}, {plain({{1, 1}, {5, 1}, {5, 4}, {1, 4}})}},
        {{{"p1", o}, {"dimensions", "4,3"}, {"p2", {2, 2}}},
         {plain({{0, 0}, {2, 0}, {2, 2}, {0, 2}})}},
        // Area with one side; length wins over breadth.
        {{{"p1", o}, {"area", 20}, {"length", 5}}, {plain({{0, 0}, {5, 0}, {5, 4}, {0, 4}})}},
        {{{"p1", o}, {"area", 20}, {"breadth", 2}}, {plain({{0, 0}, {10, 0}, {10, 2}, {0, 2}})}},
        {{{"p1", o}, {"area", 20}, {"length", 5}, {"breadth", 2}},
         {plain({{0, 0}, {5, 0}, {5, 4}, {0, 4}})}},
        {{{"p1", o}, {"area", 20}, {"length", -5}, {"breadth", 2}},
         {plain({{0, 0}, {10, 0}, {10, 2}, {0, 2}})}},
        {{{"p1", o}, {"area", "20"}, {"p2", {1, 1}}}, {plain({{0, 0}, {1, 0}, {1, 1}, {0, 1}})}},
        // A turned rectangle: the second point is read in the turned frame.
        {{{"p1", o}, {"p2", {-5, 10}}, {"rotation", 90}},
         {plain({{0, 0}, {0, 10}, {-5, 10}, {-5, 0}})}},
        {{{"p1", o}, {"p2", {0, 10}}, {"rotation", 45}},
         {plain({{0, 0}, {5, 5}, {0, 10}, {-5, 5}})}},
        {{{"p1", o}, {"p2", {10, 5}}, {"rotation", "90"}}, kTenByFive},
        // Width, elevation and thickness; a negative elevation or thickness stays.
        {{{"p1", o}, {"p2", {10, 5}}, {"width", 0.5}, {"elevation", 2}, {"thickness", 3}},
         {kTenByFive.corners, 0.5, 2, 3}},
        {{{"p1", o}, {"p2", {10, 5}}, {"elevation", -2}, {"thickness", -1}, {"width", nullptr}},
         {kTenByFive.corners, 0, -2, -1}},
    };
    for (const Case& c : cases) {
        Harness h;
        auto r = h.session().execute("rectang", c.args);
        ASSERT_TRUE(r.ok()) << c.args.dump() << ": " << r.error().text();
        expect_rect(fx::added(h.session(), *r), c.rect, c.args.dump());
    }
}

TEST(RectangJson, RefusedArgumentsChangeNothing) {
    const std::string bad = "invalid parameters for `rectang`: ";
    const json o = {0, 0};
    const std::vector<std::pair<json, std::string>> cases = {
        {{{"p2", {1, 1}}}, bad + "`p1` ([x, y]) is required"},
        {{{"p1", o}, {"p2", {1, 1}}, {"chamfer", {-1, 1}}},
         bad + "`chamfer` distances must be zero or positive"},
        {{{"p1", o}, {"p2", {1, 1}}, {"chamfer", {1, -1}}},
         bad + "`chamfer` distances must be zero or positive"},
        {{{"p1", o}, {"p2", {1, 1}}, {"fillet", -1}}, bad + "`fillet` must be zero or positive"},
        {{{"p1", o}, {"p2", {1, 1}}, {"width", "x"}}, bad + "`width` must be zero or positive"},
        {{{"p1", o}, {"dimensions", {4}}}, bad + "dimensions: [length, width]"},
        {{{"p1", o}, {"dimensions", {4, "3"}}}, bad + "dimensions: [length, width]"},
        {{{"p1", o}, {"dimensions", {0, 3}}}, bad + "rectangle has no area"},
        {{{"p1", o}, {"area", 0}, {"length", 5}}, bad + "area must be positive"},
        {{{"p1", o}, {"area", -3}, {"length", 5}}, bad + "area must be positive"},
        {{{"p1", o}, {"area", 20}}, bad + "area needs `length` or `breadth`"},
        {{{"p1", o}, {"area", 20}, {"length", 0}}, bad + "area needs `length` or `breadth`"},
        {{{"p1", o}}, bad + "`p2` ([x, y]) is required"},
        {{{"p1", o}, {"p2", {10, 0}}}, bad + "rectangle has no area"},
        {{{"p1", o}, {"p2", {0, 0}}}, bad + "rectangle has no area"},
        {{{"p1", o}, {"area", 1e-300}, {"length", 1e10}}, bad + "rectangle has no area"},
    };
    for (const auto& [args, error] : cases) {
        Harness h;
        const auto before = h.session().docs[h.session().current].drawing;
        auto r = h.session().execute("rectang", args);
        ASSERT_FALSE(r.ok()) << args.dump();
        EXPECT_EQ(r.error().text(), error) << args.dump();
        EXPECT_EQ(h.session().docs[h.session().current].drawing, before) << args.dump();
    }
}

TEST(RectangJson, AddedIsOneUndoStep) {
    Harness h;
    auto r = h.session().execute("rectang", {{"p1", {0, 0}}, {"p2", {1, 1}}, {"thickness", 2}});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(fx::model(h.session()).size(), 1u);
    auto undone = h.session().undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Rectangle"));
    EXPECT_TRUE(fx::model(h.session()).empty());
}

// --- The typed RECTANG ---

struct Typed : fx::Script {
    Typed() { h.echoed(); }
    std::vector<Entity> model() const { return fx::model(h.session()); }
};

TEST(RectangTyped, EachOptionMakesItsRectangle) {
    struct Case {
        std::vector<std::string> lines;
        Rect rect;
    };
    const std::vector<Case> cases = {
        {{"rectang", "0,0", "10,5"}, kTenByFive},
        {{"rec", "10,5", "0,0"}, kTenByFive},
        {{"rectangle", "f", "2", "0,0", "10,5"}, kFilleted},
        // Enter at the first chamfer takes its current value for both.
        {{"rectang", "c", "1", "", "0,0", "10,5"},
         {plain({{1, 0}, {9, 0}, {10, 1}, {10, 4}, {9, 5}, {1, 5}, {0, 4}, {0, 1}})}},
        {{"rectang", "c", "1", "2", "0,0", "10,5"}, kChamfered},
        {{"rectang", "w", "-1", "0,0", "10,5"}, kTenByFive},
        {{"rectang", "w", "0.5", "e", "-2", "t", "-3", "0,0", "10,5"},
         {kTenByFive.corners, 0.5, -2, -3}},
        // Area: by length (Enter takes 10) or by width.
        {{"rectang", "0,0", "a", "20", "", ""}, {plain({{0, 0}, {10, 0}, {10, 2}, {0, 2}})}},
        {{"rectang", "0,0", "a", "20", "w", "4"}, {plain({{0, 0}, {5, 0}, {5, 4}, {0, 4}})}},
        {{"rectang", "0,0", "a", "", "l", "5"}, {plain({{0, 0}, {5, 0}, {5, 20}, {0, 20}})}},
        // Dimensions: the next pick chooses the quadrant.
        {{"rectang", "0,0", "d", "4", "3", "-1,-1"}, {plain({{-4, -3}, {0, -3}, {0, 0}, {-4, 0}})}},
        {{"rectang", "0,0", "d", "-4", "", "1,1"}, {plain({{0, 0}, {4, 0}, {4, 10}, {0, 10}})}},
        // Rotation typed, picked from the first corner, or by two points.
        {{"rectang", "0,0", "r", "90", "-5,10"}, {plain({{0, 0}, {0, 10}, {-5, 10}, {-5, 0}})}},
        {{"rectang", "0,0", "r", "5,5", "0,10"}, {plain({{0, 0}, {5, 5}, {0, 10}, {-5, 5}})}},
        {{"rectang", "0,0", "r", "p", "3,3", "3,4", "-5,10"},
         {plain({{0, 0}, {0, 10}, {-5, 10}, {-5, 0}})}},
        {{"rectang", "0,0", "r", "", "10,5"}, kTenByFive},
    };
    for (const Case& c : cases) {
        Typed t;
        t.type(c.lines);
        const std::string what = fx::script_of(c.lines);
        const auto model = t.model();
        ASSERT_EQ(model.size(), 1u) << what;
        expect_rect(model[0], c.rect, what);
        EXPECT_EQ(t.h.prompt(), "Command:") << what;
    }
}

TEST(RectangTyped, PromptsOfEachState) {
    struct Case {
        std::vector<std::string> lines;
        std::string prompt;
        std::optional<Vec2> base;
    };
    const std::string first = "RECTANG Specify first corner point or "
                              "[Chamfer/Elevation/Fillet/Thickness/Width]:";
    const std::string other = "RECTANG Specify other corner point or [Area/Dimensions/Rotation]:";
    const std::vector<Case> cases = {
        {{"rectang"}, first, {}},
        {{"rectang", "1,2"}, other, Vec2{1, 2}},
        {{"rectang", "c"}, "RECTANG Specify first chamfer distance for rectangles <0.0000>:", {}},
        {{"rectang", "c", "1.5"},
         "RECTANG Specify second chamfer distance for rectangles <1.5000>:",
         {}},
        {{"rectang", "c", "1.5", "2"}, first, {}},
        {{"rectang", "f"}, "RECTANG Specify fillet radius for rectangles <0.0000>:", {}},
        {{"rectang", "f", "3", "f"}, "RECTANG Specify fillet radius for rectangles <3.0000>:", {}},
        {{"rectang", "w"}, "RECTANG Specify line width for rectangles <0.0000>:", {}},
        {{"rectang", "e"}, "RECTANG Specify the elevation for rectangles <0.0000>:", {}},
        {{"rectang", "t", "-1", "t"}, "RECTANG Specify thickness for rectangles <-1.0000>:", {}},
        {{"rectang", "0,0", "a"},
         "RECTANG Enter area of rectangle in current units <100.0000>:",
         {}},
        {{"rectang", "0,0", "a", "20"},
         "RECTANG Calculate rectangle dimensions based on or [Length/Width] <Length>:",
         {}},
        {{"rectang", "0,0", "a", "20", ""}, "RECTANG Enter rectangle length <10.0000>:", {}},
        {{"rectang", "0,0", "a", "20", "Width"}, "RECTANG Enter rectangle width <10.0000>:", {}},
        {{"rectang", "0,0", "d"}, "RECTANG Specify length for rectangles <10.0000>:", {}},
        {{"rectang", "0,0", "d", "4"}, "RECTANG Specify width for rectangles <10.0000>:", {}},
        {{"rectang", "0,0", "d", "4", "3"}, other, Vec2{0, 0}},
        {{"rectang", "0,0", "d", "4", "3", "d"},
         "RECTANG Specify length for rectangles <4.0000>:",
         {}},
        {{"rectang", "0,0", "d", "4", "3", "d", ""},
         "RECTANG Specify width for rectangles <3.0000>:",
         {}},
        {{"rectang", "2,2", "r"},
         "RECTANG Specify rotation angle or [Pick points] <0>:",
         Vec2{2, 2}},
        {{"rectang", "0,0", "r", "30", "r"},
         "RECTANG Specify rotation angle or [Pick points] <30>:",
         Vec2{0, 0}},
        {{"rectang", "0,0", "r", "p"}, "RECTANG Specify first point:", {}},
        {{"rectang", "0,0", "r", "p", "5,6"}, "RECTANG Specify second point:", Vec2{5, 6}},
        // Input a question has no rule for goes back to the corners.
        {{"rectang", "0,0", "r", "p", ""}, other, Vec2{0, 0}},
        {{"rectang", "0,0", "r", "p", "5,6", ""}, other, Vec2{0, 0}},
    };
    for (const Case& c : cases) {
        Typed t;
        t.type(c.lines);
        const std::string what = fx::script_of(c.lines);
        EXPECT_EQ(t.h.prompt(), c.prompt) << what;
        EXPECT_EQ(t.h.session().current_prompt()->base, c.base) << what;
        EXPECT_TRUE(t.model().empty()) << what;
    }
}

TEST(RectangTyped, RefusedInput) {
    struct Case {
        std::vector<std::string> lines;
        std::string message;
        std::string prompt;
    };
    const std::string first = "RECTANG Specify first corner point or "
                              "[Chamfer/Elevation/Fillet/Thickness/Width]:";
    const std::string other = "RECTANG Specify other corner point or [Area/Dimensions/Rotation]:";
    const std::vector<Case> cases = {
        // A number question given no number drops the option.
        {{"rectang", "f", "abc"}, "Requires a number.", first},
        {{"rectang", "0,0", "d", "x"}, "Requires a number.", other},
        {{"rectang", "0,0", "a", "0"},
         "Value must be positive.",
         "RECTANG Enter area of rectangle in current units <100.0000>:"},
        {{"rectang", "0,0", "a", "-5"},
         "Value must be positive.",
         "RECTANG Enter area of rectangle in current units <100.0000>:"},
        {{"rectang", "0,0", "a", "20", "", "-1"},
         "Value must be positive.",
         "RECTANG Enter rectangle length <10.0000>:"},
        {{"rectang", "0,0", "r", "abc"}, "Requires a valid angle.", other},
        {{"rectang", "0,0", "10,0"}, "The rectangle has no area.", other},
        {{"rectang", "0,0", "0,0"}, "The rectangle has no area.", other},
        {{"rectang", "5,5", "d", "0", "3", "9,9"}, "The rectangle has no area.", other},
    };
    for (const Case& c : cases) {
        Typed t;
        t.type(c.lines);
        const std::string what = fx::script_of(c.lines);
        EXPECT_TRUE(t.echoed(c.message)) << what;
        EXPECT_EQ(t.h.prompt(), c.prompt) << what;
        EXPECT_TRUE(t.model().empty()) << what;
    }
}

TEST(RectangTyped, AClickAtANumberQuestionKeepsTheSettings) {
    Typed t;
    t.type({"rectang", "c", "1", "1"});
    t.type({"c"});
    ASSERT_TRUE(t.h.click({4, 4}).ok());
    t.type({});
    EXPECT_TRUE(t.echoed("Requires a number."));
    EXPECT_EQ(t.h.prompt(), "RECTANG Specify first corner point or "
                            "[Chamfer/Elevation/Fillet/Thickness/Width]:");
    // The chamfers set before still apply.
    t.type({"0,0", "10,5"});
    const auto model = t.model();
    ASSERT_EQ(model.size(), 1u);
    expect_rect(model[0],
                {plain({{1, 0}, {9, 0}, {10, 1}, {10, 4}, {9, 5}, {1, 5}, {0, 4}, {0, 1}})},
                "after the click");
}

TEST(RectangTyped, EnterAtTheCornersEndsWithoutDrawing) {
    for (const std::vector<std::string>& lines :
         {std::vector<std::string>{"rectang", ""}, {"rectang", "1,1", ""}}) {
        Typed t;
        t.type(lines);
        EXPECT_EQ(t.h.prompt(), "Command:") << fx::script_of(lines);
        EXPECT_FALSE(t.echoed("*Cancel*")) << fx::script_of(lines);
        EXPECT_TRUE(t.model().empty()) << fx::script_of(lines);
    }
}

TEST(RectangTyped, EveryRunStartsWithoutSettings) {
    Typed t;
    t.type({"rectang", "f", "1", "w", "2", "e", "3", "t", "4", "0,0", "r", "90", "10,-5"});
    ASSERT_EQ(t.model().size(), 1u);
    t.type({"rectang", "f"});
    EXPECT_EQ(t.h.prompt(), "RECTANG Specify fillet radius for rectangles <0.0000>:");
    t.type({"", "0,0", "10,5"});
    const auto model = t.model();
    ASSERT_EQ(model.size(), 2u);
    expect_rect(model[1], kTenByFive, "second run");
    auto undone = t.h.session().undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Rectangle"));
    EXPECT_EQ(t.model().size(), 1u);
}

TEST(RectangTyped, PreviewFollowsTheCursor) {
    struct Case {
        std::vector<std::string> lines;
        Vec2 cursor;
        std::optional<Rect> rect;
    };
    const std::vector<Case> cases = {
        {{"rectang"}, {10, 5}, std::nullopt},
        {{"rectang", "0,0"}, {10, 5}, kTenByFive},
        {{"rectang", "w", "1", "0,0"}, {10, 5}, Rect{kTenByFive.corners, 1}},
        {{"rectang", "0,0"}, {10, 0}, std::nullopt},
        {{"rectang", "0,0", "d", "4", "3"},
         {-7, 1},
         Rect{plain({{-4, 0}, {0, 0}, {0, 3}, {-4, 3}})}},
        {{"rectang", "0,0", "r"}, {10, 5}, std::nullopt},
    };
    for (const Case& c : cases) {
        Typed t;
        t.type(c.lines);
        const auto preview = t.h.session().preview(c.cursor);
        const std::string what = fx::script_of(c.lines);
        if (!c.rect) {
            EXPECT_TRUE(preview.empty()) << what;
            continue;
        }
        ASSERT_EQ(preview.size(), 1u) << what;
        expect_rect(preview[0], *c.rect, what);
    }
}

} // namespace shapes_rectang_test
