// MSPACE and PSPACE: which viewport model-space work goes through (by handle,
// by a sheet point, the one already active, the first usable one), the
// refusals that leave everything as it was, the selection and pending window
// corner both commands drop, and the picture that stays where it was on the
// screen when switching.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/layout/vp_space.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity/viewport.hpp"

namespace {

using nlohmann::json;
using zendral_engine::View;
using zendral_engine::edit_test::Sheet;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;
using zendral_model::Viewport;

const Space kSpaceSheet = Space::paper("Layout1");

// A layout tab holding its own sheet viewport (id 1), a switched-off viewport
// drawn first, then two usable viewports side by side and a line.
struct SpaceSheet : Sheet {
    Handle sheet_vp, off_vp, left, right, line_h;

    SpaceSheet() {
        sheet_vp = viewport(1, {150, 100}, 300, 200);
        off_vp = viewport(4, {50, 50}, 40, 40, false);
        left = viewport(2, {50, 50}, 40, 40);
        right = viewport(3, {150, 50}, 40, 40);
        line_h = line({0, 0}, {10, 10}, kSpaceSheet);
        EXPECT_TRUE(s.execute("layout.set", {{"name", "Layout1"}}).ok());
        h.echoed();
    }
    Handle viewport(std::uint32_t id, Vec2 center, double w, double height, bool on = true) {
        Viewport vp;
        vp.center = {center.x, center.y, 0};
        vp.width = w;
        vp.height = height;
        vp.viewCenter = {10, 20};
        vp.viewHeight = height * 10; // 1:10
        vp.id = id;
        vp.on = on;
        return add(EntityKind{vp}, kSpaceSheet);
    }
    zendral_engine::DocState& doc() { return s.docs[s.current]; }
    std::string run(std::string_view name, const json& args) {
        auto r = s.execute(name, args);
        return r.ok() ? r->get().dump() : r.error().text();
    }
    // Something selected and a window half drawn, as a user leaves them.
    void busy() {
        doc().selection = {line_h};
        s.window_corner = std::pair{Vec2{1, 1}, false};
    }
};

std::string space_answer_of(Handle h) {
    return json{{"viewport", h.hex()}}.dump();
}

TEST(ModelSpaceSwitch, GoesThroughTheFirstUsableViewportAndDropsTheSelection) {
    SpaceSheet t;
    t.busy();
    const auto drawing = t.doc().drawing;
    EXPECT_EQ(t.run("mspace", json::object()), space_answer_of(t.left));
    EXPECT_EQ(t.doc().active_viewport, t.left);
    EXPECT_EQ(t.s.space(), Space::model());
    EXPECT_TRUE(t.doc().selection.empty());
    EXPECT_FALSE(t.s.window_corner);
    EXPECT_EQ(t.h.echoed(), std::vector<std::string>{"MSPACE"});
    // A switch of space is no change of the drawing and no undo step.
    EXPECT_EQ(t.doc().drawing, drawing);
    EXPECT_TRUE(t.doc().undo.empty());

    t.busy();
    EXPECT_EQ(t.run("pspace", json::object()), R"({"space":"paper"})");
    EXPECT_FALSE(t.doc().active_viewport);
    EXPECT_EQ(t.s.space(), kSpaceSheet);
    EXPECT_TRUE(t.doc().selection.empty());
    EXPECT_FALSE(t.s.window_corner);
    EXPECT_TRUE(t.h.echoed().empty()); // PSPACE says nothing
    EXPECT_TRUE(t.doc().undo.empty());
    // Nothing to leave: PSPACE answers the same.
    EXPECT_EQ(t.run("pspace", nullptr), R"({"space":"paper"})");
}

TEST(ModelSpaceSwitch, WithoutArgumentsKeepsTheActiveViewportUntilPaperSpaceForgetsIt) {
    SpaceSheet t;
    EXPECT_EQ(t.run("mspace", {{"handle", t.right.hex()}}), space_answer_of(t.right));
    EXPECT_EQ(t.run("mspace", json::object()), space_answer_of(t.right));
    EXPECT_EQ(t.run("pspace", json::object()), R"({"space":"paper"})");
    EXPECT_EQ(t.run("mspace", json::object()), space_answer_of(t.left));
    // A recorded viewport that is switched off no longer counts.
    t.doc().active_viewport = t.off_vp;
    EXPECT_EQ(t.run("mspace", nullptr), space_answer_of(t.left));
}

TEST(ModelSpaceSwitch, HandleWinsThenThePointThenTheDefault) {
    SpaceSheet t;
    // A viewport drawn over the right one and reaching past it.
    const Handle top = t.viewport(5, {160, 50}, 40, 40);
    struct Case {
        json args;
        Handle expected;
    };
    const std::vector<Case> cases = {
        {{{"handle", t.right.hex()}, {"at", {50, 50}}}, t.right},
        {{{"handle", t.right.value}}, t.right},         // a JSON integer
        {{{"handle", "zz"}, {"at", {50, 50}}}, t.left}, // not a handle: the point decides
        {{{"handle", -3}, {"at", {50.5, 60}}}, t.left}, // nor is a negative number
        {{{"at", {50, 70}}}, t.left},                   // edges count as inside
        {{{"at", {150, 50}}}, top},                     // overlapping: the one drawn last
        {{{"at", {135, 50}}}, t.right},
        {{{"at", {5}}}, t.left},           // one number is no point: the default
        {{{"at", {"150", "50"}}}, t.left}, // nor are texts
        {{{"at", {150, 50, 9}}}, top},     // more than two numbers: the first two
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.run("pspace", nullptr), R"({"space":"paper"})");
        EXPECT_EQ(t.run("mspace", c.args), space_answer_of(c.expected)) << c.args.dump();
    }
}

TEST(ModelSpaceSwitch, AClippedViewportHoldsOnlyThePointsInsideItsBoundary) {
    SpaceSheet t;
    // A circle of radius 20 around the left viewport's centre clips it.
    const Handle circle = t.add(EntityKind{zendral_model::Circle{{50, 50, 0}, 20}}, kSpaceSheet);
    EXPECT_TRUE(t.setup().modify_entity(
        t.left, [circle](zendral_model::Entity& e) { e.kind.get<Viewport>()->clip = circle; }));
    EXPECT_EQ(t.run("mspace", {{"at", {60, 60}}}), space_answer_of(t.left));
    EXPECT_EQ(t.run("pspace", nullptr), R"({"space":"paper"})");
    // The corner of its rectangle lies outside the circle.
    EXPECT_EQ(t.run("mspace", {{"at", {32, 32}}}),
              "invalid parameters for `mspace`: no viewport at that point");
    EXPECT_FALSE(t.doc().active_viewport);
}

TEST(ModelSpaceSwitch, RefusalsLeaveSpaceSelectionAndCornerAsTheyWere) {
    SpaceSheet t;
    const std::string m = "invalid parameters for `mspace`: ";
    const std::string not_here = m + "`handle` is not a viewport in this layout";
    struct Case {
        json args;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{{"handle", t.off_vp.hex()}}, not_here},
        {{{"handle", t.sheet_vp.hex()}}, not_here},
        {{{"handle", t.line_h.hex()}, {"at", {50, 50}}}, not_here},
        {{{"handle", "FFFFFF"}}, not_here},
        {{{"at", {250, 150}}}, m + "no viewport at that point"},
    };
    for (const Case& c : cases) {
        t.doc().active_viewport = t.right;
        t.busy();
        EXPECT_EQ(t.run("mspace", c.args), c.error) << c.args.dump();
        EXPECT_EQ(t.doc().active_viewport, t.right) << c.args.dump();
        EXPECT_EQ(t.doc().selection, std::vector<Handle>{t.line_h});
        EXPECT_TRUE(t.s.window_corner);
    }
    EXPECT_TRUE(t.h.echoed().empty());
}

TEST(ModelSpaceSwitch, LayoutWithoutUsableViewportAndTheModelTabRefuse) {
    SpaceSheet t;
    // Layout2 holds only a viewport that is off.
    Viewport off;
    off.center = {50, 50, 0};
    off.width = off.height = 40;
    off.viewHeight = 40;
    off.id = 6;
    off.on = false;
    t.add(EntityKind{off}, Space::paper("Layout2"));
    ASSERT_TRUE(t.s.execute("layout.set", {{"name", "Layout2"}}).ok());
    EXPECT_EQ(t.run("mspace", json::object()),
              "invalid parameters for `mspace`: There are no active model space viewports.");

    ASSERT_TRUE(t.s.execute("layout.set", {{"name", "Model"}}).ok());
    t.busy();
    EXPECT_EQ(t.run("mspace", {{"handle", t.left.hex()}}),
              "invalid parameters for `mspace`: ** Command not allowed in Model Tab **");
    EXPECT_EQ(t.run("pspace", json::object()),
              "invalid parameters for `pspace`: ** Command not allowed in Model Tab **");
    EXPECT_EQ(t.doc().selection, std::vector<Handle>{t.line_h});
    EXPECT_TRUE(t.s.window_corner);
    EXPECT_FALSE(t.doc().active_viewport);
}

TEST(ModelSpaceSwitch, NoDrawingIsRefusedLikeTheModelTab) {
    zendral_engine::Session none = zendral_engine::Session::empty();
    namespace lay = zendral_engine::cmd::layout;
    EXPECT_EQ(zendral_engine::edit_test::error_text(lay::run_mspace(none, json::object())),
              "invalid parameters for `mspace`: ** Command not allowed in Model Tab **");
    EXPECT_EQ(zendral_engine::edit_test::error_text(lay::run_pspace(none, json::object())),
              "invalid parameters for `pspace`: ** Command not allowed in Model Tab **");
}

TEST(ModelSpaceSwitch, ThePictureStaysWhereItWasOnTheScreen) {
    SpaceSheet t;
    const View paper{{120, 80}, 150};
    ASSERT_TRUE(t.doc().set_view_quiet(paper));
    const auto stored = t.doc().views;
    ASSERT_EQ(t.run("mspace", {{"handle", t.right.hex()}}), space_answer_of(t.right));
    // The right viewport shows the model at 1:10 around (10, 20) from its
    // centre (150, 50): the sheet centre (120, 80) lies on the model point
    // (10, 20) + 10 × (-30, 30).
    const View through = t.doc().view();
    EXPECT_DOUBLE_EQ(through.center.x, -290.0);
    EXPECT_DOUBLE_EQ(through.center.y, 320.0);
    EXPECT_DOUBLE_EQ(through.height, 1500.0);
    EXPECT_EQ(t.doc().views, stored); // no stored view was touched
    ASSERT_EQ(t.run("pspace", json::object()), R"({"space":"paper"})");
    EXPECT_EQ(t.doc().view(), paper);
    EXPECT_EQ(t.doc().views, stored);
}

TEST(ModelSpaceSwitch, TypedByTheirShortNames) {
    SpaceSheet t;
    t.busy();
    ASSERT_TRUE(t.h.type("ms").ok());
    EXPECT_EQ(t.h.echoed(), (std::vector<std::string>{"Command: MSPACE", "MSPACE"}));
    EXPECT_EQ(t.doc().active_viewport, t.left);
    EXPECT_TRUE(t.doc().selection.empty());
    ASSERT_TRUE(t.h.type("ps").ok());
    EXPECT_EQ(t.h.echoed(), std::vector<std::string>{"Command: PSPACE"});
    EXPECT_FALSE(t.doc().active_viewport);
    EXPECT_TRUE(t.doc().undo.empty());
    EXPECT_EQ(t.h.prompt(), "Command:");
}

} // namespace
