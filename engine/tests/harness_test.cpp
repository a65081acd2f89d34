// The scripted harness drives a session the way a user does.
#include "zendral_engine/harness.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zendral_engine;
using zendral_model::EntityKind;
using zendral_model::Point;
using zendral_geom::Vec2;

// Places a point entity at every point given; Enter ends it.
class PointsM : public Interactive {
  public:
    std::string name() const override { return "T.POINTS"; }
    Prompt prompt(const Session&) override {
        return Prompt::make("Specify a point", Accept{.point = true, .enter = true});
    }
    EngineResult<Step> input(Session& s, Input in) override {
        if (const auto* p = std::get_if<Input::Point>(&in.v)) {
            // Clicks and typed text both arrive here as `Input::Point`, in 2D, so the entity gets
            // z 0.
            auto added = s.add_entity(EntityKind{Point{{p->p.x, p->p.y, 0}, 0.0}});
            if (!added) return zendral_base::fail(added.error());
            return Step::Continue;
        }
        // Whatever is not a point ends the command, and the points already added stay in the
        // drawing.
        return Step::Done;
    }
};

EngineResult<std::unique_ptr<Interactive>> start_points(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<PointsM>());
}

CommandSpec points_row() {
    CommandSpec spec;
    spec.name = "t.points";
    spec.title = "Test Points";
    spec.interactive = true;
    spec.starter = &start_points;
    spec.enabled = &has_doc;
    spec.undoable = true;
    return spec;
}

std::vector<Vec2> points_of(const zendral_model::Drawing& d) {
    std::vector<Vec2> out;
    // Walks the model in its stored order, so the tests can compare against the order of input.
    // Other entity kinds are skipped and z is dropped.
    for (const auto& e : d.model) {
        if (const Point* p = e->kind.get<Point>()) out.push_back(p->p.xy());
    }
    return out;
}

TEST(Harness, TypesClicksAndReadsBack) {
    zendral_engine::testing::Harness h;
    h.add_command(points_row());
    EXPECT_EQ(h.prompt(), "Command:");

    ASSERT_TRUE(h.type("t.points").ok());
    // Reading the echo also empties it, which is why the check after the last point finds nothing.
    EXPECT_EQ(h.echoed(), std::vector<std::string>{"Command: T.POINTS"});
    EXPECT_EQ(h.prompt(), "T.POINTS Specify a point:");

    ASSERT_TRUE(h.click({1, 2}).ok());
    ASSERT_TRUE(h.type("3,4").ok());
    ASSERT_TRUE(h.enter().ok());
    EXPECT_EQ(h.prompt(), "Command:");
    EXPECT_EQ(points_of(h.drawing()), (std::vector<Vec2>{{1, 2}, {3, 4}}));
    EXPECT_TRUE(h.echoed().empty()); // nothing new since the last call

    // A whole command on one line, and Escape.
    ASSERT_TRUE(h.type("t.points 5,6 ").ok());
    // Two points from the first run and one from this line make three. The trailing space matters,
    // since the next `t.points` has to start a new command.
    EXPECT_EQ(points_of(h.drawing()).size(), 3u);
    ASSERT_TRUE(h.type("t.points").ok());
    h.escape();
    EXPECT_EQ(h.echoed(),
              (std::vector<std::string>{"Command: T.POINTS", "Command: T.POINTS", "*Cancel*"}));
    // One undo step per finished command, not per point: the first run added two points, the
    // second one. The cancelled third run changed nothing and leaves no step.
    EXPECT_EQ(h.session().docs[0].undo.size(), 2u);
}

TEST(Harness, ErrorsComeBackAndDrawingUnitsFollowTheChoice) {
    // Passing false gives a drawing with MEASUREMENT 0; the default is metric, with 1.
    zendral_engine::testing::Harness imperial(false);
    EXPECT_EQ(imperial.drawing().header.get("MEASUREMENT")->as_i64(), 0);
    zendral_engine::testing::Harness metric;
    EXPECT_EQ(metric.drawing().header.get("MEASUREMENT")->as_i64(), 1);

    // The failure comes back as a result that quotes the word as typed.
    const auto r = metric.type("t.nosuchcommand");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "unknown command `t.nosuchcommand`");
}

} // namespace
