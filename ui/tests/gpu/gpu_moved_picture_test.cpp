// A move of every object of a large drawing in a real (virtual) window:
// while the moved drawing's picture is drawn over frames, the picture from
// before the move stands in moved by the displacement, which is exactly
// what the moved drawing looks like; it stands in only for a move of
// everything, and whatever the edits, the picture once whole is the one
// drawn from scratch. Skipped without a display.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "../window_rig.hpp"
#include "canvas_pixels.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/gpu/gpu_canvas.hpp"

namespace zendral_ui {
namespace {

// 5,000 short diagonals in four colours on a 10-unit grid: a space large
// enough that a move of all of it remakes its store whole.
zendral_model::Drawing diagonals_grid() {
    zendral_engine::Session s = zendral_engine::Session::empty();
    s.new_drawing(false);
    for (int row = 0; row < 50; ++row) {
        for (int col = 0; col < 100; ++col) {
            (*s.doc_mut())->header.set("CECOLOR", zendral_model::HVal::Int{1 + (row + col) % 4});
            const double x = col * 10.0;
            const double y = row * 10.0;
            EXPECT_TRUE(s.add_entity(zendral_model::EntityKind{
                zendral_model::Line{{x, y, 0.0}, {x + 6.0, y + 4.0, 0.0}}}));
        }
    }
    return *s.docs[s.current].drawing;
}

// One edit, given the displacement of a whole number of device pixels the
// view asks for (7 across, 4 up in the first, 3 across and 5 down in the
// second) in world units.
using MovedEdit = std::function<void(CadApp&, const std::vector<zendral_geom::Vec2>& deltas)>;

void run_ok(CadApp& app, const std::string& name, const nlohmann::json& args) {
    const auto r = app.session.execute(name, args);
    EXPECT_TRUE(r.ok()) << name << ": " << (r.ok() ? std::string() : r.error().text());
}

// The selection is let go after each edit: only the drawing's own picture
// is compared, not its highlight.
void unselect(CadApp& app) {
    app.session.docs[app.session.current].selection.clear();
}

void move_all(CadApp& app, zendral_geom::Vec2 d) {
    run_ok(app, "selectall", nlohmann::json::object());
    run_ok(app, "move", {{"delta", {d.x, d.y}}});
    unselect(app);
}

struct MovedCase {
    const char* name;
    std::vector<MovedEdit> edits; // one a frame, the later ones while the first is drawn
    bool stands_in;               // the moved picture stands in after the last edit
    // The list before took long enough to build that the edited one is built
    // on the regen thread, the mesh before the move kept meanwhile.
    bool list_aside = false;
    // The view is zoomed in before the edits, so that part of the drawing
    // lies off screen: the picture before holds none of it.
    bool zoom_in = false;
};

// What a run shows: the frame of the last edit, the settled frame after it,
// and the settled frame once the list is built again from scratch.
struct MovedRun {
    std::optional<Screenshot> edited;
    std::optional<Screenshot> settled;
    std::optional<Screenshot> scratch;
    bool moved_at_edit = false;          // the canvas showed the moved picture then
    bool aside_at_edit = false;          // the edited list was being built on the regen thread
    std::uint64_t stretched_at_edit = 0; // kept pictures laid over the target in that frame
    bool moved_once_settled = true;
};

bool settled_canvas(const CadApp& app) {
    const auto& res = app.canvas.gpu_resources;
    return res && app.canvas.list_current && !app.canvas.rebuild_job && !app.canvas.stand_in &&
           !app.canvas.stretched && app.canvas.main_mesh_key &&
           gpu::whole_picture(*res, gpu::kMainLayer, *app.canvas.main_mesh_key);
}

MovedRun run_moved(CadApp& app, const MovedCase& c) {
    constexpr int kOpenFrame = 10;
    MovedRun run;
    int frames = 0;
    int settled_frames = 0;
    enum class Phase { Open, Edit, Settle, Scratch, Done } phase = Phase::Open;
    std::size_t next_edit = 0;
    bool zoom_now = false;
    bool zoomed = false;
    std::vector<zendral_geom::Vec2> deltas;
    std::uint64_t stretched_before = 0;
    bool scratch_started = false;
    const ShellOptions opts = test::window_options();
    const auto r = shell::run(opts, [&](const CreationContext&) {
        test::pin_gl_driver();
        ShellApp s = shell_app(app);
        s.raw_input_hook = [&](RawInput& raw) {
            raw.focused = true;
            app.raw_input_hook(raw);
            if (frames == 0) raw.events.push_back(PointerGone{});
            if (frames == kOpenFrame) {
                app.session.open_drawing(diagonals_grid(), "grid", std::nullopt);
                app.canvas.zoom_extents_pending = true;
            }
            // Every picture is kept and drawn over many frames, 600
            // elements a frame, whatever the machine's pace.
            if (const auto& res = app.canvas.gpu_resources) {
                res->keep_from = 1;
                res->frame_elements = 600;
                res->frame_budget_ms = 1e9;
            }
            if (zoom_now) {
                run_ok(app, "zoom", {{"mode", "in"}});
                zoom_now = false;
                settled_frames = 0;
            }
            if (phase == Phase::Edit && next_edit < c.edits.size()) {
                if (next_edit == 0 && app.canvas.gpu_resources)
                    stretched_before = app.canvas.gpu_resources->pictures_stretched;
                if (c.list_aside) app.canvas.mesh_ms = 1e3;
                c.edits[next_edit++](app, deltas);
            }
        };
        s.logic = [&](Frame& f) {
            for (InputEvent& e : f.input.events) {
                if (auto* shot = std::get_if<Screenshot>(&e)) {
                    (shot->id == 1   ? run.edited
                     : shot->id == 2 ? run.settled
                                     : run.scratch) = std::move(*shot);
                }
            }
            app.logic(f);
        };
        s.ui = [&](Frame& f) {
            app.ui(f);
            f.request_repaint();
            ++frames;
            const bool settled = frames > kOpenFrame + 1 && settled_canvas(app);
            settled_frames = settled ? settled_frames + 1 : 0;
            switch (phase) {
            case Phase::Open:
                if (settled_frames >= 3 && c.zoom_in && !zoomed) {
                    zoom_now = zoomed = true;
                } else if (settled_frames >= 3 && app.canvas.view) {
                    const double per_pixel =
                        1.0 / (app.canvas.view->scale * ImGui::GetIO().DisplayFramebufferScale.x);
                    deltas = {{7.0 * per_pixel, 4.0 * per_pixel},
                              {3.0 * per_pixel, -5.0 * per_pixel}};
                    phase = Phase::Edit;
                }
                break;
            case Phase::Edit:
                if (next_edit == c.edits.size()) {
                    run.moved_at_edit = app.canvas.moved.has_value();
                    run.aside_at_edit = app.canvas.rebuild_job.has_value();
                    f.screenshots.push_back(1);
                    phase = Phase::Settle;
                }
                break;
            case Phase::Settle:
                if (app.canvas.gpu_resources && !run.stretched_at_edit)
                    run.stretched_at_edit =
                        app.canvas.gpu_resources->pictures_stretched - stretched_before;
                if (settled_frames >= 3) {
                    run.moved_once_settled = app.canvas.moved.has_value();
                    f.screenshots.push_back(2);
                    phase = Phase::Scratch;
                }
                break;
            case Phase::Scratch:
                // A screenshot is read from the frame after the one that
                // asked for it: the list is dropped only once the settled
                // picture is taken, or on a slow machine that frame would
                // show the new list half drawn.
                if (!run.settled) break;
                if (!scratch_started) {
                    // The same drawing and view, its list built anew.
                    app.canvas.main_list.reset();
                    app.canvas.list_drawing.reset();
                    scratch_started = true;
                    settled_frames = 0;
                    break;
                }
                if (settled_frames >= 3) {
                    f.screenshots.push_back(3);
                    phase = Phase::Done;
                }
                break;
            case Phase::Done:
                if (run.scratch) f.close = true;
                break;
            }
            if (frames > 5000) f.close = true;
        };
        return s;
    });
    EXPECT_TRUE(r) << r.error();
    return run;
}

TEST(GpuMovedPictureWindow, TheMovedPictureStandsInExactlyOnlyForAMoveOfEverything) {
    if (!test::have_display()) GTEST_SKIP() << "no display";
    const std::vector<MovedCase> cases = {
        {"one move of everything", {[](CadApp& a, const auto& d) { move_all(a, d[0]); }}, true},
        {"one move of everything, its list built beside the frames",
         {[](CadApp& a, const auto& d) { move_all(a, d[0]); }},
         true,
         true},
        {"a second move of everything while the first is drawn",
         {[](CadApp& a, const auto& d) { move_all(a, d[0]); },
          [](CadApp& a, const auto& d) { move_all(a, d[1]); }},
         true},
        {"a move of everything with part of it off screen",
         {[](CadApp& a, const auto& d) { move_all(a, d[0]); }},
         false,
         false,
         true},
        {"a move of everything, then an erase while it is drawn",
         {[](CadApp& a, const auto& d) { move_all(a, d[0]); },
          [](CadApp& a, const auto&) {
              run_ok(a, "selectall", nlohmann::json::object());
              auto& sel = a.session.docs[a.session.current].selection;
              sel.resize(1);
              run_ok(a, "erase", nlohmann::json::object());
          }},
         false},
        {"a move of all but one object",
         {[](CadApp& a, const auto& d) {
             run_ok(a, "selectall", nlohmann::json::object());
             a.session.docs[a.session.current].selection.pop_back();
             run_ok(a, "move", {{"delta", {d[0].x, d[0].y}}});
             unselect(a);
         }},
         false},
    };
    for (const MovedCase& c : cases) {
        SCOPED_TRACE(c.name);
        CadApp app = test::app_without_grid();
        const MovedRun run = run_moved(app, c);
        ASSERT_TRUE(run.edited && run.settled && run.scratch) << "the run never settled";
        EXPECT_EQ(run.moved_at_edit, c.stands_in);
        if (c.list_aside) {
            EXPECT_TRUE(run.aside_at_edit);
        }
        EXPECT_FALSE(run.moved_once_settled) << "the stand-in ends with the whole picture";
        // Once whole, the picture is the one drawn from scratch.
        const auto [lit, differ] = test::drawn_and_differing(app, *run.settled, *run.scratch);
        EXPECT_GT(lit, 5'000) << "the settled frame shows the lines";
        EXPECT_LE(differ, lit / 200) << differ << " of " << lit << " lit pixels differ";
        if (!c.stands_in) continue;
        // The frame of the edit showed the picture from before it, moved:
        // what the moved drawing looks like drawn whole (but for pixels
        // where GL's rule for a line's end pixel picks the neighbour).
        EXPECT_GT(run.stretched_at_edit, 0u);
        const auto [lit_moved, differ_moved] =
            test::drawn_and_differing(app, *run.edited, *run.settled);
        EXPECT_LE(differ_moved, lit_moved / 100)
            << differ_moved << " of " << lit_moved << " lit pixels differ";
    }
}

} // namespace
} // namespace zendral_ui
