// `ui.inspect`: one read-only snapshot of the interface.
#include <imgui.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <utility>

#include "control_internal.hpp"
#include "gpu/frame_picture.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/gpu/gpu_canvas.hpp"
#include "zendral_ui/platform/input.hpp"

namespace zendral_ui::control {

using nlohmann::json;

namespace {

json num(double v) {
    return std::isfinite(v) ? json(v) : json(nullptr);
}

std::string hex_id(std::uint64_t id) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016" PRIx64, id);
    return buf;
}

} // namespace

OutgoingReply inspect(const CadApp& app, const Frame& frame) {
    json out = json::object();
    const Vec2 size = frame.input.screen_size;
    out["window"] = json::array({num(static_cast<float>(size.x)), num(static_cast<float>(size.y))});

    const zendral_engine::Session& s = app.session;
    if (s.current < s.docs.size()) {
        const zendral_engine::View v = s.docs[s.current].view();
        out["view"] = {{"center", json::array({num(v.center.x), num(v.center.y)})},
                       {"height", num(v.height)}};
    } else {
        out["view"] = nullptr;
    }

    const json ui = to_json(app.ui_state);
    out["ui"] = ui.is_object() ? ui : json(nullptr);

    // The theme the frame applied wins; before the first one only a light
    // preference counts as light.
    const bool light =
        app.applied_theme != 2 ? app.applied_theme == 1 : app.ui_state.theme == ThemePref::Light;
    out["theme"] = light ? "light" : "dark";

    switch (app.ui_state.animations) {
    case AnimationPref::On:
        out["animations"] = true;
        break;
    case AnimationPref::Off:
        out["animations"] = false;
        break;
    case AnimationPref::System:
        out["animations"] = app.system_animations != 0;
        break;
    }

    const std::optional<std::uint64_t> focused = focused_widget();
    json focus = {{"id", nullptr},
                  {"keyboardInput", focused.has_value()},
                  {"label", nullptr},
                  {"role", nullptr}};
    if (focused) {
        focus["id"] = hex_id(*focused);
        if (const std::optional<Widget> w = find_widget(*focused)) {
            focus["label"] = w->label;
            focus["role"] = w->role;
        }
    }
    out["focus"] = std::move(focus);

    const auto canvas = detail::canvas_view(app);
    if (canvas) {
        out["canvasRect"] =
            json::array({num(canvas->min_x), num(canvas->min_y), num(canvas->max_x - canvas->min_x),
                         num(canvas->max_y - canvas->min_y)});
    } else {
        out["canvasRect"] = nullptr;
    }
    const canvas::CanvasState& cs = app.canvas;
    out["cursor"] = cs.cursor ? json::array({num(cs.cursor->x), num(cs.cursor->y)}) : json(nullptr);
    if (cs.pending_snap) {
        const zendral_engine::SnapHit& hit = *cs.pending_snap;
        out["snap"] = {{"mode", std::string(hit.name)},
                       {"point", json::array({num(hit.point.x), num(hit.point.y)})}};
    } else {
        out["snap"] = nullptr;
    }
    out["session"] = std::move(s.summary_but_selection().get());
    // The last frame drawn: `ui.elements` lists the controls of this frame.
    out["frame"] = app.shown_frames.empty() ? json(nullptr) : json(app.shown_frames.back().frame);
    // What the window's loop did before the frame that answers: a window at
    // rest answers after "resting".
    switch (frame.input.before) {
    case RawInput::Before::Working: out["loopBefore"] = "working"; break;
    case RawInput::Before::Timer: out["loopBefore"] = "timer"; break;
    case RawInput::Before::Resting: out["loopBefore"] = "resting"; break;
    }
    // The file being written off the interface thread, as the status bar
    // shows it ("Saving plan.dxf... 3 s"); null when none is.
    const std::string writing = s.writes.progress_text(std::chrono::steady_clock::now());
    out["writing"] = writing.empty() ? json(nullptr) : json(writing);
    // The drawing the close prompt asks about; one closed meanwhile has no
    // name to show.
    out["closePrompt"] = nullptr;
    if (app.closing && app.closing->asking) {
        for (const zendral_engine::DocState& d : s.docs) {
            if (d.id != *app.closing->asking) continue;
            out["closePrompt"] = d.name;
            break;
        }
    }
    // Frames the window drew whole, and those that drew only the pixels
    // that changed over the frame shown (the caret's blink).
    const gpu::DrawnFrames drawn = gpu::drawn_frames();
    out["perf"] = {{"buildMs", num(cs.build_ms)},
                   {"building", cs.rebuild_job.has_value()},
                   {"drawMs", num(cs.draw_ms)},
                   {"drawnInPart", drawn.in_part},
                   {"drawnWhole", drawn.whole},
                   // The whole last frame, the GL's work included; `uiMs`
                   // the interface's own pass of the last frame.
                   {"frameMs", num(gpu::frame_ms())},
                   {"uiMs", num(app.draw_ms)},
                   {"meshMs", num(cs.mesh_ms)},
                   {"patches", cs.patches},
                   // The last frame showed the canvas whole: no picture of
                   // it left half drawn for the frames after.
                   {"paintedWhole", gpu::canvas_shown_whole()},
                   {"prims", cs.main_list ? json(cs.main_list->prims.size()) : json(nullptr)},
                   {"programs", cs.gpu_resources ? gpu::programs_linked(*cs.gpu_resources) : 0},
                   {"renderer", cs.gpu ? "gpu" : "cpu"},
                   {"standIn", cs.stand_in},
                   {"stretched", cs.stretched}};

    // The selected handles as texts are a million of them after select all
    // of a large drawing, longer to make than a frame: the handles are
    // copied here, and the connection's thread writes them.
    OutgoingReply reply(ok(std::move(out)));
    if (s.has_document() && !s.docs[s.current].selection.empty()) {
        reply.finish = [chosen = s.docs[s.current].selection](json& body) {
            body["result"]["session"]["selection"] =
                std::move(zendral_engine::selection_json(chosen).get());
        };
    }
    return reply;
}

json shown_json(const ShownFrame& shown) {
    json out = json::object();
    out["frame"] = shown.frame;
    out["modal"] = shown.modal;
    out["settled"] = shown.settled();
    out["document"] = shown.document ? json(*shown.document) : json(nullptr);
    out["revision"] = shown.revision ? json(*shown.revision) : json(nullptr);
    out["canvasRect"] = nullptr;
    out["view"] = nullptr;
    if (shown.canvas) {
        // The same numbers `ui.inspect` and `view.get` give: the rectangle in
        // window points, the view by its centre and height in drawing units.
        const canvas::ViewMap& m = *shown.canvas;
        out["canvasRect"] = json::array({num(m.rect.min_x), num(m.rect.min_y),
                                         num(m.rect.max_x - m.rect.min_x),
                                         num(m.rect.max_y - m.rect.min_y)});
        out["view"] = {{"center", json::array({num(m.center.x), num(m.center.y)})},
                       {"height", num(m.rect.height() / m.scale)}};
    }
    return out;
}

} // namespace zendral_ui::control
