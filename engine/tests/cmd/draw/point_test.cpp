// POINT and its multiple form: the shared JSON runner and the typed command.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../draw_fixture.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace point_test {

using nlohmann::json;
using zendral_engine::testing::Harness;
using zendral_geom::Vec2;
using zendral_model::HVal;
namespace fx = zendral_engine::draw_fixture;

// Compares the whole model space in order, so a surplus entity, a missing one or a swapped pair
// fails. A failed ASSERT returns from this helper and not from the calling test, which goes on
// with its next statement.
void expect_points(const zendral_engine::Session& s, const std::vector<Vec2>& want,
                   const std::string& what) {
    const auto model = fx::model(s);
    // Equal sizes are required first because the loop indexes the model by the positions of the
    // expected list.
    ASSERT_EQ(model.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const auto* p = model[i].kind.get<zendral_model::Point>();
        ASSERT_NE(p, nullptr) << what;
        // The inputs are flat, so each point must lie at z = 0.
        EXPECT_EQ(p->p, (zendral_geom::Vec3{want[i].x, want[i].y, 0})) << what;
        EXPECT_EQ(p->angle, 0.0) << what;
    }
}

TEST(PointJson, AtOrPointsForBothRows) {
    struct Case {
        std::string command;
        json args;
        // None and an empty list differ: an empty `points` array is a run that succeeds and adds
        // nothing, as its row below shows.
        std::optional<std::vector<Vec2>> points; // none: the run fails
    };
    // A usable `at` wins over `points`, and "3,4" as text counts as usable. A list is taken as a
    // whole: one bad element, as in [[0, 0], "x"], fails the run instead of adding the good
    // points. Repeated coordinates are kept as separate points.
    const std::vector<Case> cases = {
        {"point", {{"at", {1, 2}}}, std::vector<Vec2>{{1, 2}}},
        {"point", {{"at", "3,4"}, {"points", {{5, 6}}}}, std::vector<Vec2>{{3, 4}}},
        // An `at` that is no point leaves the list.
        {"point", {{"at", "x"}, {"points", {{3, 4}}}}, std::vector<Vec2>{{3, 4}}},
        {"point",
         {{"points", {{0, 0}, {3, 4}, {0, 0}}}},
         std::vector<Vec2>{{0, 0}, {3, 4}, {0, 0}}},
        {"point.multiple", {{"at", {7, 8}}}, std::vector<Vec2>{{7, 8}}},
        {"point", {{"points", json::array()}}, std::vector<Vec2>{}},
        {"point", {{"points", {{0, 0}, "x"}}}, std::nullopt},
        {"point.multiple", {{"points", {{"x", 1}}}}, std::nullopt},
        {"point", {{"at", "x"}}, std::nullopt},
        {"point.multiple", json::object(), std::nullopt},
        {"point", json::array({1, 2}), std::nullopt},
    };
    for (const Case& c : cases) {
        Harness h;
        // Kept from before the run, so that a failing case can prove it left the drawing as it
        // was.
        const auto before = h.session().docs[0].drawing;
        const std::string what = c.command + " " + c.args.dump();
        auto r = h.session().execute(c.command, c.args);
        // Both commands share one runner, so the message names `point` even when `point.multiple`
        // was called.
        if (!c.points) {
            ASSERT_FALSE(r.ok()) << what;
            EXPECT_EQ(r.error().text(),
                      "invalid parameters for `point`: `at` or `points` is required")
                << what;
            EXPECT_EQ(h.session().docs[0].drawing, before) << what;
            continue;
        }
        ASSERT_TRUE(r.ok()) << what << ": " << r.error().text();
        expect_points(h.session(), *c.points, what);
        // The result must list the handles in the order of the model, one for each point added,
        // duplicates included.
        json handles = json::array();
        for (const auto& e : fx::model(h.session())) handles.push_back(e.handle.hex());
        EXPECT_EQ(r->get(), json({{"handles", handles}})) << what;
    }
}

TEST(PointTyped, StartLineReportsThePointModes) {
    struct Case {
        std::optional<HVal> pdmode;
        std::optional<HVal> pdsize;
        std::string line;
    };
    // Numbers stored as text are read with their blanks trimmed, and text that is no number counts
    // as 0. PDMODE is a whole number, so 2.5 is shown as 3; PDSIZE keeps its sign and gets four
    // decimals.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, "Current point modes:  PDMODE=0  PDSIZE=0.0000"},
        {HVal::Int{35}, HVal::Str{" 0.25 "}, "Current point modes:  PDMODE=35  PDSIZE=0.2500"},
        {HVal::Real{2.5}, HVal::Real{-5}, "Current point modes:  PDMODE=3  PDSIZE=-5.0000"},
        {HVal::Str{"abc"}, HVal::Int{2}, "Current point modes:  PDMODE=0  PDSIZE=2.0000"},
        {HVal::Str{" -2 "}, HVal::Str{"wide"}, "Current point modes:  PDMODE=-2  PDSIZE=0.0000"},
    };
    for (const Case& c : cases) {
        Harness h;
        auto* d = *h.session().doc_mut();
        // Both variables are removed first, so a row without a value really tests an absent one,
        // whatever a new drawing starts with.
        d->header.remove("PDMODE");
        d->header.remove("PDSIZE");
        if (c.pdmode) d->header.set("PDMODE", *c.pdmode);
        if (c.pdsize) d->header.set("PDSIZE", *c.pdsize);
        // Takes away what was echoed so far; otherwise the count and the index below would include
        // earlier lines.
        h.echoed();
        ASSERT_TRUE(h.type("point").ok());
        const auto echoes = h.echoed();
        ASSERT_EQ(echoes.size(), 2u) << c.line;
        EXPECT_EQ(echoes[1], c.line);
        EXPECT_EQ(h.prompt(), "POINT Specify a point:");
    }
}

TEST(PointTyped, SingleEndsAtTheFirstPointMultipleAtEnter) {
    struct Case {
        std::string command;
        std::vector<std::string> lines; // after the command
        std::vector<Vec2> points;
        std::string prompt;
    };
    // "abc" is refused without ending the command, so the following "1,2" still completes it. The
    // multiple form appears with and without the closing Enter: the points are in the drawing
    // either way, and the prompt is what differs.
    const std::vector<Case> cases = {
        {"point", {"1,2"}, {{1, 2}}, "Command:"},
        {"po", {"abc", "1,2"}, {{1, 2}}, "Command:"},
        {"point", {""}, {}, "Command:"},
        {"point.multiple",
         {"1,2", "3,4", "5,6"},
         {{1, 2}, {3, 4}, {5, 6}},
         "POINT.MULTIPLE Specify a point:"},
        {"point.multiple", {"1,2", "3,4", "5,6", ""}, {{1, 2}, {3, 4}, {5, 6}}, "Command:"},
    };
    for (const Case& c : cases) {
        Harness h;
        ASSERT_TRUE(h.type(c.command).ok());
        for (const std::string& l : c.lines) ASSERT_TRUE(h.type(l).ok()) << l;
        expect_points(h.session(), c.points, c.command);
        EXPECT_EQ(h.prompt(), c.prompt) << c.command;
    }
    // All points of one run are one undo step.
    Harness h;
    // The empty last line is the Enter that ends the run, before undo is asked for.
    for (const char* l : {"point.multiple", "1,2", "3,4", ""}) ASSERT_TRUE(h.type(l).ok());
    auto undone = h.session().undo();
    ASSERT_TRUE(undone.ok());
    // The undo step carries the title of the multiple form, and one undo removes both points.
    EXPECT_EQ(*undone, std::optional<std::string>("Multiple Point"));
    EXPECT_TRUE(fx::model(h.session()).empty());
}

} // namespace point_test
