// Drawings of a few hundred bytes whose one block array places a million
// copies of a small spline or leader (the array files of the hostile corpus,
// copied beside the tests): each opens, is zoomed to its extents, has its
// canvas list brought up to date for that view as the frames do, and is
// rendered through the control channel. What the canvas builds is bounded:
// its list holds no more
// of the block's drawing than the renderer's budget for block contents
// allows, whatever the copy count, and still covers the whole grid, whose
// box the drawing's extents are.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "../control_rig.hpp"
#include "test_data_dir.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/context.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/canvas/canvas.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::canvas_arrays_test {
namespace {

namespace fs = std::filesystem;
using zendral_geom::Bounds2;
using zendral_model::Drawing;
using zendral_model::Space;

std::optional<Drawing> read_array_file(const std::string& name) {
    std::ifstream f(zendral_test::data_dir() / "arrays" / name, std::ios::binary);
    if (!f) return std::nullopt;
    std::stringstream ss;
    ss << f.rdbuf();
    auto d = zendral_io::dxf_read::read(ss.str());
    if (!d) return std::nullopt;
    return std::move(*d);
}

struct ArrayRig {
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    Frame control_frame;
    canvas::CanvasState canvas;

    // The canvas's list for the current view, as the frames bring it up to
    // date (a large drawing's stand-in first, the full list from a regen
    // thread); false when it never comes.
    bool settle_list() {
        const canvas::Rect rect{0, 0, 1280, 800};
        const canvas::ViewMap view =
            canvas::ViewMap::of_view(rect, app.session.docs[app.session.current].view());
        const std::vector<std::pair<Bounds2, double>> views{{view.visible(), 1.0 / view.scale}};
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        for (;;) {
            canvas::keep_list(canvas, app.session, views);
            if (canvas.main_list && canvas.list_current && !canvas.stand_in) return true;
            const auto now = std::chrono::steady_clock::now();
            if (now > give_up) return false;
            // The full list comes from the regen thread: wait for it to end.
            if (canvas.rebuild_job)
                canvas.rebuild_job->wait(
                    std::chrono::duration_cast<std::chrono::milliseconds>(give_up - now));
        }
    }

    nlohmann::json control(const std::string& method, nlohmann::json params) {
        auto [request, pending] =
            ControlRequest::make(method, zendral_base::JsonBox(std::move(params)));
        auto out = control::handle(app, control_frame, request);
        // A render is drawn on a thread of its own: its reply is waited for.
        if (auto* later = std::get_if<control::DeferredReply>(&out)) {
            if (auto answer = zendral_ui::testing::awaited(app, *later, std::chrono::seconds(300)))
                return *answer;
        }
        auto* reply = std::get_if<OutgoingReply>(&out);
        return reply ? finished(std::move(*reply)).get() : nlohmann::json("deferred");
    }
};

TEST(CanvasArrays, AMillionCopiesOpenZoomAndRenderWithinTheBudget) {
    struct Case {
        const char* name;
        double top; // the grid's last row and the block's height above it
    };
    // Each file's block lies at the origin, its array 1 apart both ways.
    const Case cases[] = {{"minsert_spline_1000x1000.dxf", 999.0},
                          {"minsert_spline_400x400.dxf", 399.0},
                          {"minsert_leader300_1000x1000.dxf", 999.0},
                          {"minsert_leader50_1000x1000.dxf", 999.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Drawing> drawing = read_array_file(c.name);
        ASSERT_TRUE(drawing) << "cannot read " << c.name;
        ArrayRig rig;
        zendral_engine::Session& s = rig.app.session;
        s.canvas_size = {1280, 800};
        s.open_drawing(std::move(*drawing), c.name, std::nullopt);
        ASSERT_TRUE(s.execute("zoom", nlohmann::json{{"mode", "extents"}}));
        ASSERT_TRUE(rig.settle_list()) << "the canvas never held the list of the view";

        // The extents are the grid's: the block's box over every cell.
        const zendral_model::Drawing& d = *s.docs[s.current].drawing;
        const Bounds2 extents = d.extents(Space::model());
        ASSERT_TRUE(extents.is_valid());
        EXPECT_NEAR(extents.min.x, 0.0, 0.5);
        EXPECT_GT(extents.max.x, c.top);
        EXPECT_LT(extents.max.x, c.top + 1.0);
        EXPECT_GT(extents.max.y, c.top);
        EXPECT_LT(extents.max.y, c.top + 1.0);

        const zendral_render::DisplayList& list = *rig.canvas.main_list;
        const std::uint64_t held = list.prims.size() + list.points.size() + list.tris.size();
        EXPECT_LE(held, zendral_render::kHeldBudget + 20'000);
        const double slack = 0.01 * extents.width();
        EXPECT_NEAR(list.bounds.min.x, extents.min.x, slack);
        EXPECT_NEAR(list.bounds.min.y, extents.min.y, slack);
        EXPECT_NEAR(list.bounds.max.x, extents.max.x, slack);
        EXPECT_NEAR(list.bounds.max.y, extents.max.y, slack);

        // The headless render of the control channel draws it too.
        const nlohmann::json shot = rig.control("ui.render", {{"width", 400}, {"height", 300}});
        ASSERT_EQ(shot.value("ok", false), true) << shot.dump().substr(0, 300);
        EXPECT_FALSE(shot["result"]["pngBase64"].get<std::string>().empty());
        EXPECT_EQ(rig.control("ping", nlohmann::json::object())["result"], "pong");
    }
}

} // namespace
} // namespace zendral_ui::canvas_arrays_test
