// The block editor overlay's logic without a window: the wash colour, where
// the origin mark shows and what it is made of, what the bar offers as the
// editor's drawing changes and is saved, and the bar's commands.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "canvas/canvas_blockedit.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/chrome/theme.hpp"

namespace zendral_ui::canvas {
namespace {

using zendral_engine::Session;
using zendral_model::Block;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Line;

// A drawing with the block DOOR (one line) current in the application.
CadApp door_app() {
    CadApp app = CadApp::make(Session::empty());
    Drawing d = Drawing::bare();
    Block door = Block::make("DOOR");
    // The entity is pushed straight into the block, so its handle is taken from the drawing's
    // counter by hand. Advancing the counter keeps later entities from getting the same handle.
    door.entities.push({Handle{d.next_handle++}, {}, EntityKind{Line{{0, 0, 0}, {1, 0, 0}}}});
    d.blocks["DOOR"] = std::make_shared<Block>(std::move(door));
    app.session.open_drawing(std::move(d), "door.dxf", std::nullopt);
    return app;
}

// A failed ASSERT in a helper returns from the helper alone. The calling test goes on, so it must
// still check what it relies on.
void run(CadApp& app, std::string_view name, const nlohmann::json& args) {
    auto r = app.session.execute(name, args);
    ASSERT_TRUE(r.ok()) << name << ": " << r.error().text();
}

// The wash is premultiplied: all four channels, alpha included, are scaled by 0.12 and rounded to
// the nearest. For the dark accent 61 gives 7.32, so 7; 139 gives 16.68, so 17; and alpha 255
// gives 30.6, so 31.
TEST(CanvasBlockEdit, TheWashIsTheAccentAtTwelvePercent) {
    struct Case {
        Color32 accent;
        Color32 wash;
    };
    const Case cases[] = {
        {{61, 139, 253, 255}, {7, 17, 30, 31}},  // dark theme
        {{47, 124, 246, 255}, {6, 15, 30, 31}},  // light theme
        {{0, 4, 5, 0}, {0, 0, 1, 0}},            // 0.48 down, 0.6 up
        {{255, 255, 255, 255}, {31, 31, 31, 31}},
    };
    for (const Case& c : cases) EXPECT_EQ(blockedit::tint(c.accent), c.wash);
}

// The margin is inclusive. At scale 2 a centre x of 108 puts the origin at 200 − 216 = −16, which
// still shows, while 108.5 puts it at −17 and gives no mark. The other three sides are checked in
// the same way, for example 300 + 16 = 316 at the bottom.
TEST(CanvasBlockEdit, TheOriginMarkShowsUpTo16PointsOutsideTheCanvas) {
    const Rect canvas{0, 0, 400, 300};
    // Screen x of the origin = 200 − 2 · centre x; screen y = 150 + 2 · centre y.
    struct Case {
        Vec2 centre;
        std::optional<Vec2> at;
    };
    const Case cases[] = {
        {{0, 0}, Vec2{200, 150}},
        {{108, 0}, Vec2{-16, 150}},
        {{108.5, 0}, std::nullopt},
        {{-108, 0}, Vec2{416, 150}},
        {{-108.5, 0}, std::nullopt},
        {{0, 83}, Vec2{200, 316}},
        {{0, 83.5}, std::nullopt},
        {{0, -83}, Vec2{200, -16}},
        {{0, -83.5}, std::nullopt},
    };
    for (const Case& c : cases) {
        const ViewMap view{canvas, c.centre, 2.0};
        EXPECT_EQ(blockedit::origin_mark(view, canvas), c.at) << c.centre.x << "," << c.centre.y;
    }

    Shapes shapes;
    const Color32 accent{61, 139, 253, 255};
    blockedit::mark(shapes, {50, 60}, accent);
    // Stops here on a wrong count, because the shapes are read by index below: the ring first,
    // then the horizontal and the vertical stroke.
    ASSERT_EQ(shapes.size(), 3u);
    const auto* ring = std::get_if<Circle>(&shapes[0]);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->center, (Vec2{50, 60}));
    EXPECT_EQ(ring->radius, 6.0f);
    EXPECT_EQ(ring->width, 1.5f);
    EXPECT_FALSE(ring->filled);
    const auto* across = std::get_if<Segment>(&shapes[1]);
    const auto* down = std::get_if<Segment>(&shapes[2]);
    ASSERT_TRUE(across && down);
    // Each stroke reaches 12 points either way from the centre, 50 − 12 = 38 to 50 + 12 = 62,
    // twice the ring's radius, so the cross sticks out of the circle.
    EXPECT_EQ(across->a, (Vec2{38, 60}));
    EXPECT_EQ(across->b, (Vec2{62, 60}));
    EXPECT_EQ(down->a, (Vec2{50, 48}));
    EXPECT_EQ(down->b, (Vec2{50, 72}));
    EXPECT_EQ(down->width, 1.5f);
    EXPECT_EQ(down->color, accent);
}

TEST(CanvasBlockEdit, TheBarFollowsTheUnsavedState) {
    CadApp app = door_app();
    Shapes shapes;
    // With no block open there is no bar, and the wash must leave the shape list untouched.
    EXPECT_FALSE(blockedit::bar_of(app.session));
    blockedit::wash(app, shapes, {0, 0, 100, 100});
    EXPECT_TRUE(shapes.empty());

    // The block is found whatever the case of the typed name, and the bar shows the stored
    // spelling, DOOR.
    run(app, "bedit", {{"name", "door"}});
    auto bar = blockedit::bar_of(app.session);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->block, "DOOR");
    EXPECT_FALSE(bar->unsaved);
    EXPECT_FALSE(bar->save_enabled());
    // Saving under another name is offered even without changes, unlike the plain save.
    EXPECT_TRUE(bar->save_as_enabled());
    blockedit::wash(app, shapes, {10, 20, 110, 220});
    ASSERT_EQ(shapes.size(), 1u);
    const auto* fill = std::get_if<FilledRect>(&shapes[0]);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->min, (Vec2{10, 20}));
    EXPECT_EQ(fill->max, (Vec2{110, 220}));
    EXPECT_EQ(fill->rounding, 0.0f);
    EXPECT_EQ(fill->color, blockedit::tint(theme::Tokens::get().accent));

    run(app, "line", {{"points", {{0, 0}, {5, 5}}}});
    // The bar is a snapshot of the session, so it is asked for again after each command.
    bar = blockedit::bar_of(app.session);
    EXPECT_TRUE(bar->unsaved);
    EXPECT_TRUE(bar->save_enabled());

    // The bar's Save Block runs BSAVE; afterwards nothing is unsaved.
    blockedit::perform(app, {"bsave", false});
    EXPECT_FALSE(blockedit::bar_of(app.session)->unsaved);
    // The host drawing is reached through the editor's saved state, since the current document is
    // still the block editor. Two entities there, the original line and the new one, show that the
    // save reached the host's block.
    const auto& host = *app.session.docs[app.session.current].block_edit->saved->drawing;
    EXPECT_EQ((**host.block("DOOR")).entities.size(), 2u);

    // Close Block Editor starts BCLOSE, which closes at once: nothing unsaved.
    blockedit::perform(app, {"bclose", true});
    EXPECT_FALSE(blockedit::bar_of(app.session));
}

// Here the drawing itself is edited, so there is no block to save under another name. The plain
// save still follows the unsaved state.
TEST(CanvasBlockEdit, TheCurrentDrawingCannotBeSavedAs) {
    CadApp app = door_app();
    run(app, "bedit", {{"name", "<current drawing>"}});
    auto bar = blockedit::bar_of(app.session);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->block, "<Current Drawing>");
    EXPECT_FALSE(bar->save_as_enabled());
    EXPECT_FALSE(bar->save_enabled());
    run(app, "line", {{"points", {{0, 0}, {5, 5}}}});
    EXPECT_TRUE(blockedit::bar_of(app.session)->save_enabled());

    // Save Block As starts its typed command, which asks for a name.
    CadApp other = door_app();
    run(other, "bedit", {{"name", "door"}});
    run(other, "line", {{"points", {{0, 0}, {5, 5}}}});
    blockedit::perform(other, {"bsaveas", true});
    // The command must still be running, waiting for the name, before its prompt can be compared.
    ASSERT_TRUE(other.session.running.has_value());
    EXPECT_EQ(other.session.prompt_text(), "BSAVEAS Enter block name:");
}

TEST(CanvasBlockEdit, TheBarHangsCentredBelowTheCanvasTop) {
    EXPECT_EQ(blockedit::bar_anchor({0, 0, 400, 300}), (Vec2{200, 8}));
    // The offset canvas shows that both coordinates count from the canvas, not from the window:
    // (100 + 900) / 2 = 500 and 40 + 8 = 48.
    EXPECT_EQ(blockedit::bar_anchor({100, 40, 900, 600}), (Vec2{500, 48}));
}

} // namespace
} // namespace zendral_ui::canvas
