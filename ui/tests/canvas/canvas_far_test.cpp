// Drawings far from the origin, up to the coordinates the model holds
// (1e20): each opens, is zoomed to its extents and drawn frame by frame in a
// toolkit context without a window, with the grid on (rectangular and
// isometric), the snap lattice on and a polar tracking path through the far
// point; the drawing holds a dashed circle and a pattern hatch there. Every
// drawing aid makes only what the screen can show: the frame's vertices,
// the canvas list, the grid and the tracking figures stay within a few
// thousand whatever the coordinates.
#include <imgui.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../docking_frame.hpp"
#include "../headless_context.hpp"
#include "docking/docking_command.hpp"
#include "test_data_dir.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/svg_read.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/canvas/canvas.hpp"
#include "zendral_ui/canvas/canvas_overlays.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/shell.hpp"

namespace zendral_ui::canvas_far_test {
namespace {

namespace fs = std::filesystem;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Space;

// Vertices of one whole frame, and shapes of one canvas aid, that no view of
// these drawings may pass: the grid alone may make 2 × 2000 lines.
constexpr int kMaxFrameVertices = 200'000;
constexpr std::size_t kMaxShapes = 4'100;
constexpr std::size_t kMaxListPrims = 2'000;

// The far drawings of the hostile corpus, copied beside the tests.
fs::path hostile(const char* name) {
    return zendral_test::data_dir() / "far" / name;
}

std::optional<Drawing> read_file(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    std::stringstream ss;
    ss << f.rdbuf();
    auto d = path.extension() == ".svg" ? zendral_io::svg_read::read(ss.str())
                                        : zendral_io::dxf_read::read(ss.str());
    if (!d) return std::nullopt;
    return std::move(*d);
}

// A dashed circle of radius 1 and a hatch of the ANSI31 pattern over the
// square around it, centred on `at`.
void add_far_entities(Drawing& d, Vec2 at) {
    d.linetypes.push_back(zendral_model::Linetype::simple("DASHED", "", {0.05, -0.02}));
    zendral_model::Common dashed;
    dashed.linetype = "DASHED";
    ASSERT_TRUE(d.add(Space::model(), dashed,
                      EntityKind{zendral_model::Circle{{at.x, at.y, 0}, 1.0}}));
    zendral_model::Hatch h;
    h.pattern = "ANSI31";
    h.scale = 0.01;
    zendral_model::HatchLoop loop;
    loop.outer = true;
    for (Vec2 c : {Vec2{-1, -1}, Vec2{1, -1}, Vec2{1, 1}, Vec2{-1, 1}})
        loop.vertices.push_back(zendral_geom::PolyVertex::make(at + c));
    h.loops.push_back(loop);
    ASSERT_TRUE(d.add(Space::model(), {}, EntityKind{h}));
}

struct FarRig {
    test::HeadlessContext toolkit{ImVec2(1280.0f, 900.0f)};
    CadApp app = CadApp::make(zendral_engine::Session::empty());

    // One frame of the window's docking area with the pointer at `at`; the
    // vertices it made.
    int frame(ImVec2 at = ImVec2(-1.0f, -1.0f)) {
        return test::docking_frame(app, at).TotalVtxCount;
    }
    // Frames until the canvas's list is built beside them; the vertices of
    // the last.
    int picture() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int vertices = frame();
        while (app.canvas.rebuild_job && std::chrono::steady_clock::now() < until) {
            (void)app.canvas.rebuild_job->wait(std::chrono::milliseconds(100));
            vertices = frame();
        }
        return vertices;
    }
};

struct Case {
    std::string name;
    std::optional<Drawing> drawing;
    Vec2 far; // where the drawing lies
};

std::vector<Case> cases() {
    std::vector<Case> out;
    out.push_back({"far_circle_1e16.dxf", read_file(hostile("far_circle_1e16.dxf")), {0, 1e16}});
    out.push_back({"far_insert_1e20.dxf", read_file(hostile("far_insert_1e20.dxf")), {0, 1e20}});
    // The SVG's y points down and its lengths become millimetres.
    out.push_back({"far_circle_1e17.svg", read_file(hostile("far_circle_1e17.svg")), {0, -1e17}});
    for (int k = 14; k <= 20; ++k) {
        Drawing d = Drawing::new_metric();
        const Vec2 at{0, std::pow(10.0, k)};
        add_far_entities(d, at);
        out.push_back({"generated at 1e" + std::to_string(k), std::move(d), at});
    }
    return out;
}

TEST(CanvasFar, EveryDrawingAidStaysWithinWhatTheScreenShows) {
    for (Case& c : cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.drawing) << "cannot read " << c.name;
        FarRig rig;
        zendral_engine::Session& s = rig.app.session;
        s.open_drawing(std::move(*c.drawing), c.name, std::nullopt);
        s.settings.gridmode = true;
        s.settings.snapmode = true;
        EXPECT_LE(rig.frame(), kMaxFrameVertices);
        ASSERT_TRUE(s.execute("zoom", nlohmann::json{{"mode", "extents"}}));
        // The view cube's home button zooms to the extents as well.
        ASSERT_TRUE(s.execute("zoom.extents", nlohmann::json::object()));
        EXPECT_LE(rig.frame(), kMaxFrameVertices);
        EXPECT_LE(rig.picture(), kMaxFrameVertices);
        ASSERT_TRUE(rig.app.canvas.view);
        const canvas::ViewMap view = *rig.app.canvas.view;
        ASSERT_TRUE(rig.app.canvas.main_list);
        EXPECT_LE(rig.app.canvas.main_list->prims.size(), kMaxListPrims);

        // The grid and the snap lattice, rectangular and isometric.
        for (bool iso : {false, true}) {
            s.settings.isodraft = iso;
            canvas::Shapes grid;
            canvas::draw_grid(grid, s, view, theme::dark_tokens());
            EXPECT_LE(grid.size(), kMaxShapes) << iso;
            EXPECT_LE(rig.frame(ImVec2(view.rect.min_x + 300.0f, view.rect.min_y + 200.0f)),
                      kMaxFrameVertices)
                << iso;
        }
        s.settings.isodraft = false;

        // A line from the far point, the pointer moved along the polar path.
        ASSERT_TRUE(s.cmdline("line"));
        ASSERT_TRUE(s.cmdline(std::to_string(c.far.x) + "," + std::to_string(c.far.y)));
        const Vec2 p = view.to_screen(c.far);
        for (float dx : {40.0f, 80.0f, 160.0f}) {
            EXPECT_LE(rig.frame(ImVec2(static_cast<float>(p.x) + dx, static_cast<float>(p.y))),
                      kMaxFrameVertices)
                << dx;
        }
        namespace tracking = zendral_engine::snap::tracking;
        tracking::Track track;
        track.point = c.far + Vec2{1.0, 0.0};
        track.paths.push_back({{tracking::PathShape::Line{c.far, {1, 0}}}, "Polar", c.far});
        tracking::PathShape::Circle around;
        around.centre = c.far;
        around.radius = 1.0;
        track.paths.push_back({{around}, "Extension", c.far});
        canvas::Shapes feedback;
        canvas::draw_tracking(feedback, view, {}, track, theme::dark_tokens(), nullptr);
        EXPECT_LE(feedback.size(), kMaxShapes);
        s.cancel();
    }
}

} // namespace
} // namespace zendral_ui::canvas_far_test
