// PLOTWINDOW: the window kept in the session from JSON corners, with its
// refusals, and the typed command: two corners with a rubber band and a
// rectangle preview, Enter asking again, a degenerate window refused while
// the machine waits, Escape keeping the earlier window. The drawing is never
// touched.
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/plot/plot_window.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Session;
using zendral_geom::Vec2;

// Equality is defaulted and exact, so one EXPECT_EQ can compare a whole window; the corners used
// in these tests are exact as doubles.
struct PwinCorners {
    Vec2 min;
    Vec2 max;
    friend bool operator==(const PwinCorners&, const PwinCorners&) = default;
};

// An absent window becomes nullopt, which compares unequal to any PwinCorners, so a missing window
// fails the check instead of being dereferenced.
std::optional<PwinCorners> pwin_kept(const Session& s) {
    if (!s.plot_window) return std::nullopt;
    return PwinCorners{s.plot_window->min, s.plot_window->max};
}

// Smaller and larger are taken per axis, not by picking one of the given points: "-3,4" with x 1,
// y -9 keeps (-3, -9) and (1, 4), neither of which was passed in. The cases also cover a corner as
// array, text or object, and a third number (99) that is ignored.
TEST(PlotWindowJson, TheWindowIsKeptSmallerCornerFirst) {
    struct Case {
        json args;
        json result;
        PwinCorners kept;
    } const cases[] = {
        {{{"p1", {10, 20}}, {"p2", {0, 0}}},
         {{"window", {{0.0, 0.0}, {10.0, 20.0}}}},
         {{0, 0}, {10, 20}}},
        {{{"p1", "-3,4"}, {"p2", {{"x", 1}, {"y", -9}}}},
         {{"window", {{-3.0, -9.0}, {1.0, 4.0}}}},
         {{-3, -9}, {1, 4}}},
        {{{"p1", {0.5, 7, 99}}, {"p2", {2.5, 1}}},
         {{"window", {{0.5, 1.0}, {2.5, 7.0}}}},
         {{0.5, 1}, {2.5, 7}}},
    };
    for (const Case& c : cases) {
        // A fresh session per case, so a window left by one case cannot satisfy the next.
        zendral_engine::testing::Harness h;
        Session& s = h.session();
        // Keeps the pointer, so the later comparison is about the same drawing object, not equal
        // contents.
        const auto drawing = s.docs[0].drawing;
        auto r = s.execute("plotwindow", c.args);
        ASSERT_TRUE(r) << c.args.dump() << ": " << r.error().text();
        EXPECT_EQ(r->get(), c.result);
        EXPECT_EQ(pwin_kept(s), c.kept) << c.args.dump();
        EXPECT_EQ(s.docs[0].drawing, drawing);
        EXPECT_TRUE(s.docs[0].undo.empty());
    }
}

// `p1` is judged before `p2`, so arguments with both corners bad name `p1`. Either side being zero
// is enough to refuse: (5, 5) to (5, 9) has no width, (5, 5) to (1, 5) no height.
TEST(PlotWindowJson, RefusalsKeepTheEarlierWindow) {
    const std::string prefix = "invalid parameters for `plotwindow`: ";
    struct Case {
        json args;
        std::string error;
    } const cases[] = {
        {{{"p1", {5, 5}}, {"p2", {5, 9}}}, "the window needs a width and a height"},
        {{{"p1", {5, 5}}, {"p2", {1, 5}}}, "the window needs a width and a height"},
        {{{"p1", {5, 5}}}, "`p2` ([x, y]) is required"},
        {{{"p1", {5, 5}}, {"p2", "far"}}, "`p2` ([x, y]) is required"},
        {json::object(), "`p1` ([x, y]) is required"},
        {{{"p1", {"a", 1}}, {"p2", nullptr}}, "`p1` ([x, y]) is required"},
        {nullptr, "`p1` ([x, y]) is required"},
    };
    for (const Case& c : cases) {
        zendral_engine::testing::Harness h;
        Session& s = h.session();
        // Without a window already in place, a refusal that cleared or overwrote it would go
        // unnoticed.
        ASSERT_TRUE(s.execute("plotwindow", {{"p1", {1, 2}}, {"p2", {3, 4}}}));
        auto r = s.execute("plotwindow", c.args);
        ASSERT_FALSE(r) << c.args.dump();
        EXPECT_EQ(r.error().text(), prefix + c.error);
        EXPECT_EQ(pwin_kept(s), (PwinCorners{{1, 2}, {3, 4}})) << c.args.dump();
    }
    // A corner that is not a number never becomes a window.
    Session none = Session::empty();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Called directly because JSON has no literal for NaN. Every ordered comparison with NaN is
    // false, so a check for "width <= 0" alone would let it through.
    auto r = zendral_engine::cmd::plotters::set_plot_window(none, {0, 0}, {nan, 1});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), prefix + "the window needs a width and a height");
    EXPECT_FALSE(none.plot_window);
}

// The typed command, driven as a user does.
struct PwinTyping {
    zendral_engine::testing::Harness h;
    // Must stay declared after `h`: members are initialised in declaration order and this
    // reference comes from the harness.
    Session& s = h.session();
    PwinTyping() { h.echoed(); }
    // A failed ASSERT here returns from this helper only; the calling test carries on with its
    // next line.
    void type(std::string_view line) {
        auto r = h.type(line);
        ASSERT_TRUE(r) << line << ": " << r.error().text();
    }
};

TEST(PlotWindowTyped, TwoCornersMakeTheWindow) {
    PwinTyping t;
    const auto drawing = t.s.docs[0].drawing;
    t.type("plotwindow");
    EXPECT_EQ(t.h.prompt(), "PLOTWINDOW Specify first corner:");
    // Until a first corner exists there is no base point to stretch a rubber band from, and
    // nothing to preview.
    EXPECT_FALSE(t.s.current_prompt()->base);
    EXPECT_TRUE(t.s.preview({4, 6}).empty());

    t.type("1,2");
    EXPECT_EQ(t.h.prompt(), "PLOTWINDOW Specify opposite corner:");
    EXPECT_EQ(t.s.current_prompt()->base, (Vec2{1, 2}));
    // Enter asks again; a window without width is refused and asked again.
    ASSERT_TRUE(t.h.enter());
    EXPECT_EQ(t.h.prompt(), "PLOTWINDOW Specify opposite corner:");
    // Drops what has been echoed so far, so the next check sees the refusal alone.
    t.h.echoed();
    // Shares x = 1 with the first corner, so the width is zero.
    t.type("1,9");
    EXPECT_EQ(t.h.echoed(), std::vector<std::string>{"PLOTWINDOW: the "
                                                     "window needs a width and a height"});
    EXPECT_EQ(t.h.prompt(), "PLOTWINDOW Specify opposite corner:");
    EXPECT_FALSE(t.s.plot_window);

    // The first corner (1, 2) outlived the refusal: with (-4, 8) it gives x from -4 to 1 and y
    // from 2 to 8.
    ASSERT_TRUE(t.h.click({-4, 8}));
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(pwin_kept(t.s), (PwinCorners{{-4, 2}, {1, 8}}));
    EXPECT_EQ(t.s.docs[0].drawing, drawing);
    EXPECT_TRUE(t.s.docs[0].undo.empty());
}

TEST(PlotWindowTyped, TheRectangleFollowsTheCursorFromTheFirstCorner) {
    PwinTyping t;
    t.type("plotwindow");
    t.type("1,2");
    const std::vector<zendral_model::Entity> shown = t.s.preview({4, 6});
    // Order and direction matter, as sides are matched by index: each starts where the one before
    // ended, and the last returns to the first corner.
    const std::vector<std::pair<Vec2, Vec2>> sides = {
        {{1, 2}, {4, 2}}, {{4, 2}, {4, 6}}, {{4, 6}, {1, 6}}, {{1, 6}, {1, 2}}};
    ASSERT_EQ(shown.size(), sides.size());
    for (std::size_t i = 0; i < sides.size(); ++i) {
        const auto* line = shown[i].kind.get<zendral_model::Line>();
        ASSERT_NE(line, nullptr) << i;
        EXPECT_EQ(line->a.xy(), sides[i].first) << i;
        EXPECT_EQ(line->b.xy(), sides[i].second) << i;
    }
}

TEST(PlotWindowTyped, EscapeKeepsTheEarlierWindow) {
    PwinTyping t;
    ASSERT_TRUE(t.s.execute("plotwindow", {{"p1", {0, 0}}, {"p2", {5, 5}}}));
    t.type("plotwindow");
    t.type("1,1");
    // Pressed with one corner already given, so the pending (1, 1) must be dropped without
    // touching the stored window.
    t.h.escape();
    EXPECT_EQ(t.h.echoed().back(), "*Cancel*");
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(pwin_kept(t.s), (PwinCorners{{0, 0}, {5, 5}}));
}

} // namespace
