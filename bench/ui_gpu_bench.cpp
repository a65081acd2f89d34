// A pan frame of the canvas showing a drawing of one million lines (read
// from DXF and built by the renderer as the canvas does), drawn two ways in
// the same window and run: through the canvas's own GPU pipelines from its
// mesh, and with the toolkit's draw lists (the list painted for the new view
// and the draw data rendered by the toolkit's GL renderer). Each frame ends
// with glFinish, so the time includes the GPU's work. Also the frame after a
// new list (an edit or a zoom to another level): its mesh built, uploaded
// and drawn, at the extents and zoomed in. Needs a display (run it under
// cmake/with_display.sh); without one it reports an error.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../ui/src/canvas/canvas_paint.hpp"
#include "dxf_gen.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_render/space.hpp"
#include "zendral_ui/canvas/canvas.hpp"
#include "zendral_ui/gpu/gpu_canvas.hpp"
#include "zendral_ui/gpu/gpu_faults.hpp"
#include "zendral_ui/gpu/gpu_mesh.hpp"

namespace {

using namespace zendral_ui;
using zendral_geom::Vec2;

constexpr std::size_t kLines = 1'000'000;
constexpr int kWidth = 1600;
constexpr int kHeight = 900;

// The display list of a drawing of `lines` lines for a view of its extents,
// built as the canvas builds its main list.
canvas::DisplayList build_list(std::size_t lines) {
    auto d = zendral_io::dxf_read::read(zendral_bench::dxf_gen::lines(lines));
    if (!d) return canvas::DisplayList{};
    zendral_render::Options opts;
    opts.tolerance = 0.5 * 8.0;
    opts.min_pattern = 2.0 * 8.0;
    opts.lineweights = false;
    return zendral_render::build_space(*d, zendral_model::Space::model(), opts, false);
}

const canvas::DisplayList& list() {
    static const canvas::DisplayList l = build_list(kLines);
    return l;
}

// A tenth of the lines over the same area.
const canvas::DisplayList& tenth_list() {
    static const canvas::DisplayList l = build_list(kLines / 10);
    return l;
}

// A hidden window with the shell's kind of GL context and a toolkit context
// with its GL renderer.
struct Window {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    ImGuiContext* ui = nullptr;
    std::string error;

    Window() {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            return;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        window = SDL_CreateWindow("zd_bench", 0, 0, kWidth, kHeight,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window == nullptr) {
            error = SDL_GetError();
            return;
        }
        gl = SDL_GL_CreateContext(window);
        if (gl == nullptr) {
            error = SDL_GetError();
            return;
        }
        SDL_GL_MakeCurrent(window, gl);
        ui = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(kWidth, kHeight);
        io.DeltaTime = 1.0f / 60.0f;
        if (!ImGui_ImplOpenGL3_Init("#version 330 core")) error = "the toolkit's GL renderer";
    }
    ~Window() {
        if (ui != nullptr) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui::DestroyContext(ui);
        }
        if (gl != nullptr) SDL_GL_DeleteContext(gl);
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

Window& window() {
    static Window w;
    return w;
}

// The extents view, moved `step` points sideways.
canvas::ViewMap pan_view(int step) {
    const zendral_geom::Bounds2& b = list().bounds;
    const double height = std::max(b.width(), b.height()) * 1.05;
    canvas::ViewMap v = canvas::ViewMap::of_view(canvas::Rect{0, 0, kWidth, kHeight},
                                                 zendral_engine::View{b.center(), height});
    v.center.x += (step % 64) * (height / kHeight);
    return v;
}

// One frame: the toolkit's frame around `draw`, rendered and finished.
template <class Draw>
void frame(Draw&& draw) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    ImGui::Begin("zd_canvas", nullptr, ImGuiWindowFlags_NoDecoration);
    draw(ImGui::GetWindowDrawList());
    ImGui::End();
    ImGui::Render();
    glViewport(0, 0, kWidth, kHeight);
    glStencilMask(0xFF);
    glClearColor(0.13f, 0.16f, 0.18f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glFinish();
}

bool ready(benchmark::State& state) {
    if (!window().error.empty()) {
        state.SkipWithError(("no window: " + window().error).c_str());
        return false;
    }
    if (list().prims.size() != kLines) {
        state.SkipWithError("the generated drawing does not read");
        return false;
    }
    return true;
}

constexpr std::array<std::uint8_t, 3> kBackground{34, 40, 47};

void BM_PanFrameGpu(benchmark::State& state) {
    if (!ready(state)) return;
    auto installed = gpu::install(std::make_shared<gpu::GpuFaults>());
    if (!installed) {
        state.SkipWithError(installed.error().c_str());
        return;
    }
    gpu::Resources& res = **installed;
    canvas::CanvasState cs;
    cs.gpu = true;
    cs.gpu_resources = *installed;
    cs.main_list = list();
    ++cs.list_generation;
    int step = 0;
    // The mesh is built and uploaded once, in the first frame, as the canvas does.
    frame([&](ImDrawList* dl) {
        gpu::begin_frame(res);
        canvas::draw_main_gpu(dl, cs, pan_view(step), kBackground, false);
    });
    const std::uint64_t uploads = res.uploads;
    for (auto _ : state) {
        ++step;
        frame([&](ImDrawList* dl) {
            gpu::begin_frame(res);
            canvas::draw_main_gpu(dl, cs, pan_view(step), kBackground, false);
        });
    }
    if (res.uploads != uploads || cs.mesh_builds != 1) state.SkipWithError("a pan frame uploaded");
    state.counters["lines"] = static_cast<double>(kLines);
}
BENCHMARK(BM_PanFrameGpu)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame after the main list changed (an edit, or a zoom whose list the
// regen thread built): the main mesh built on the interface thread, uploaded
// and drawn, as the canvas does for a new list. Arg: how many times the view
// is zoomed in from the extents (the list serving its build area and level),
// and 1 for the million lines or 10 for a tenth of them.
// Counters: the mesh's build time and its elements (line vertices, fill
// vertices and quad instances), which the GL work follows.
void BM_NewListFrameGpu(benchmark::State& state) {
    if (!ready(state)) return;
    auto installed = gpu::install(std::make_shared<gpu::GpuFaults>());
    if (!installed) {
        state.SkipWithError(installed.error().c_str());
        return;
    }
    gpu::Resources& res = **installed;
    canvas::CanvasState cs;
    cs.gpu = true;
    cs.gpu_resources = *installed;
    const canvas::DisplayList& shown_list = state.range(1) == 10 ? tenth_list() : list();
    cs.main_list = shown_list;
    canvas::ViewMap view = pan_view(0);
    view.scale *= static_cast<double>(state.range(0));
    const std::pair<zendral_geom::Bounds2, double> shown{view.visible(), 1.0 / view.scale};
    cs.built_rect = canvas::build_area(std::span(&shown, 1));
    cs.list_key.level = canvas::detail_level(1.0 / view.scale);
    cs.list_key.finest = cs.list_key.level;
    double mesh_ms = 0.0;
    for (auto _ : state) {
        ++cs.list_generation; // a new list: a new mesh and a new picture
        frame([&](ImDrawList* dl) {
            gpu::begin_frame(res);
            canvas::draw_main_gpu(dl, cs, view, kBackground, false);
        });
        mesh_ms += cs.mesh_ms;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["mesh_ms"] = iterations > 0 ? mesh_ms / iterations : 0.0;
    gpu::MeshData probe = gpu::build_mesh(shown_list, kBackground, false, cs.main_mesh_origin,
                                          canvas::mesh_detail(cs.list_key, cs.built_rect));
    state.counters["elements"] =
        static_cast<double>(probe.lines.size() / gpu::kLineStride +
                            probe.fills.size() / gpu::kLineStride +
                            probe.quads.size() / gpu::kQuadStride);
}
BENCHMARK(BM_NewListFrameGpu)
    ->ArgsProduct({{1, 8, 64}, {1, 10}})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// The highlight mesh of every primitive of the list, as the canvas builds it
// after select all. Args: 1 for the million lines or 10 for a tenth of them;
// 0 for one pass on one thread, 1 for pieces on every core (the canvas's
// way). Needs no display.
void BM_SelectAllHighlightMesh(benchmark::State& state) {
    const canvas::DisplayList& l = state.range(0) == 10 ? tenth_list() : list();
    std::vector<std::uint32_t> prims(l.prims.size());
    for (std::uint32_t i = 0; i < prims.size(); ++i) prims[i] = i;
    const std::size_t piece = state.range(1) == 0 ? prims.size() : gpu::kMeshPiece;
    const Vec2 origin = l.bounds.center();
    std::size_t quads = 0;
    for (auto _ : state) {
        gpu::MeshData m =
            gpu::build_highlight_mesh(l, prims, {0, 120, 255, 255}, false, origin, 1.5f, piece);
        quads = m.quads.size() / gpu::kQuadStride;
        benchmark::DoNotOptimize(m.quads.data());
    }
    state.counters["quads"] = static_cast<double>(quads);
}
BENCHMARK(BM_SelectAllHighlightMesh)
    ->ArgsProduct({{1, 10}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// --- A zoom and an edit of a drawing on screen, as the canvas lives them ---

// A session showing the generated drawing of `lines` lines at its extents on
// the bench's canvas size.
zendral_engine::Session shown_session(std::size_t lines) {
    zendral_engine::Session s = zendral_engine::Session::empty();
    auto d = zendral_io::dxf_read::read(zendral_bench::dxf_gen::lines(lines));
    if (!d) return s;
    s.open_drawing(std::move(*d), "Lines", std::nullopt);
    s.canvas_size = {static_cast<double>(kWidth), static_cast<double>(kHeight)};
    if (!s.zoom_extents().ok()) return zendral_engine::Session::empty();
    return s;
}

// The canvas's upkeep of its main list for the session's view, as each
// frame does it first: a view-only change built on the regen thread, an
// edit at once.
canvas::ViewMap upkeep(canvas::CanvasState& cs, zendral_engine::Session& s) {
    const zendral_engine::DocState& doc = s.docs[s.current];
    const canvas::ViewMap view =
        canvas::ViewMap::of_view(canvas::Rect{0, 0, kWidth, kHeight}, doc.view());
    cs.view = view;
    const std::pair<zendral_geom::Bounds2, double> views[] = {{view.visible(), 1.0 / view.scale}};
    const canvas::rebuild::MeshRequest mesh{view.center, view.rect.height() / view.scale,
                                            kBackground, {255, 255, 255}, false};
    canvas::keep_list(cs, s, views, mesh);
    return view;
}

// One canvas frame: the upkeep, then the main mesh drawn.
void canvas_frame(canvas::CanvasState& cs, zendral_engine::Session& s) {
    const canvas::ViewMap view = upkeep(cs, s);
    frame([&](ImDrawList* dl) {
        gpu::begin_frame(*cs.gpu_resources);
        if (cs.main_list) canvas::draw_main_gpu(dl, cs, view, kBackground, false);
    });
}

// Frames until the canvas shows the drawing as it stands from its full list
// (no background build left, the list current, the picture sharp): what a
// settled screenshot waits for. While a build runs no frame is drawn, as the
// window sleeps until the regen thread wakes it.
void settle(canvas::CanvasState& cs, zendral_engine::Session& s) {
    for (int i = 0; i < 1000; ++i) {
        while (cs.rebuild_job) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            upkeep(cs, s);
        }
        canvas_frame(cs, s);
        if (!cs.rebuild_job && cs.list_current && !cs.stretched) return;
    }
}

double ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

struct Shown {
    zendral_engine::Session session = zendral_engine::Session::empty();
    canvas::CanvasState canvas;
};

// The canvas showing `lines` lines at the extents, settled.
bool shown_canvas(benchmark::State& state, Shown& out) {
    if (!window().error.empty()) {
        state.SkipWithError(("no window: " + window().error).c_str());
        return false;
    }
    auto installed = gpu::install(std::make_shared<gpu::GpuFaults>());
    if (!installed) {
        state.SkipWithError(installed.error().c_str());
        return false;
    }
    out.session = shown_session(static_cast<std::size_t>(state.range(0)));
    if (!out.session.has_document()) {
        state.SkipWithError("the generated drawing does not read");
        return false;
    }
    out.canvas.gpu = true;
    out.canvas.gpu_resources = *installed;
    settle(out.canvas, out.session);
    return true;
}

// A zoom of a drawing of Arg lines shown at its extents, in by 1.5 and out
// again in turn, about a point off the centre: the time until the first
// frame that shows the new view. Counter settled_ms: until the frame drawn
// from the full list built for the new view.
void BM_ZoomUntilShownGpu(benchmark::State& state) {
    Shown shown;
    if (!shown_canvas(state, shown)) return;
    zendral_engine::Session& s = shown.session;
    canvas::CanvasState& cs = shown.canvas;
    const zendral_geom::Bounds2 b = cs.main_list->bounds;
    const zendral_geom::Vec2 at = b.min + (b.max - b.min) * 0.3;
    bool in = true;
    double settled_ms = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!s.zoom_about(in ? 1.5 : 1.0 / 1.5, at).ok()) {
            state.SkipWithError("the zoom failed");
            return;
        }
        in = !in;
        canvas_frame(cs, s);
        state.PauseTiming();
        settle(cs, s);
        settled_ms += ms_since(start);
        state.ResumeTiming();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["settled_ms"] = iterations > 0 ? settled_ms / iterations : 0.0;
}
BENCHMARK(BM_ZoomUntilShownGpu)
    ->Arg(10'000)->Arg(100'000)->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// A one-line edit of a drawing of Arg lines shown at its extents: a line
// added across the middle, and taken away again by undo, in turn; the time
// until the first frame that shows the drawing as it stands. Counter
// settled_ms: until the frame drawn from the full list of the edited drawing.
void BM_EditUntilShownGpu(benchmark::State& state) {
    Shown shown;
    if (!shown_canvas(state, shown)) return;
    zendral_engine::Session& s = shown.session;
    canvas::CanvasState& cs = shown.canvas;
    const zendral_geom::Bounds2 b = cs.main_list->bounds;
    const zendral_geom::Vec2 p = b.min + (b.max - b.min) * 0.25;
    const zendral_geom::Vec2 q = b.min + (b.max - b.min) * 0.75;
    bool add = true;
    double settled_ms = 0.0;
    double list_ms = 0.0;
    double mesh_ms = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The entity call leaves the revision to its caller, as a command does.
        const bool ok =
            add ? s.add_entity(zendral_model::EntityKind{zendral_model::Line{
                                   {p.x, p.y, 0.0}, {q.x, q.y, 0.0}}})
                      .ok()
                : s.undo().ok();
        if (add) s.touch();
        if (!ok) {
            state.SkipWithError("the edit failed");
            return;
        }
        add = !add;
        canvas_frame(cs, s);
        state.PauseTiming();
        list_ms += cs.build_ms;
        mesh_ms += cs.mesh_ms;
        settle(cs, s);
        settled_ms += ms_since(start);
        state.ResumeTiming();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["settled_ms"] = iterations > 0 ? settled_ms / iterations : 0.0;
    // What the first frame spent building the list and its mesh.
    state.counters["list_ms"] = iterations > 0 ? list_ms / iterations : 0.0;
    state.counters["mesh_ms"] = iterations > 0 ? mesh_ms / iterations : 0.0;
}
BENCHMARK(BM_EditUntilShownGpu)
    ->Arg(10'000)->Arg(100'000)->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PanFrameDrawList(benchmark::State& state) {
    if (!ready(state)) return;
    const std::vector<zendral_geom::Bounds2> boxes = canvas::prim_boxes(list());
    canvas::ListPaint cache;
    int step = 0;
    for (auto _ : state) {
        ++step;
        frame([&](ImDrawList* dl) {
            canvas::paint_list(dl, cache, pan_view(step), list(), 1, boxes, kBackground, false);
        });
    }
    state.counters["lines"] = static_cast<double>(kLines);
}
BENCHMARK(BM_PanFrameDrawList)->Unit(benchmark::kMillisecond)->UseRealTime();

// A pan inside the active paper viewport of a layout whose viewport shows
// the million lines: per frame the sheet's list kept (or rebuilt: it holds
// the sheet alone), the viewport's content kept and moved by its view, and
// both drawn through the GPU pipelines, its content behind its mask. The
// content and its mesh are built once, before the timing; a frame that
// built either again ends the run with an error.
void BM_ViewportPanFrameGpu(benchmark::State& state) {
    if (!window().error.empty()) {
        state.SkipWithError(("no window: " + window().error).c_str());
        return;
    }
    auto installed = gpu::install(std::make_shared<gpu::GpuFaults>());
    if (!installed) {
        state.SkipWithError(installed.error().c_str());
        return;
    }
    zendral_engine::Session s = shown_session(kLines);
    if (!s.has_document() || s.docs[s.current].drawing->layouts.empty()) {
        state.SkipWithError("the generated drawing does not read");
        return;
    }
    zendral_engine::DocState& doc = s.docs[s.current];
    const std::string layout = doc.drawing->layouts.front().name;
    const zendral_geom::Bounds2 b = list().bounds;
    zendral_model::Viewport vp;
    vp.center = {6, 4.5, 0};
    vp.width = 10;
    vp.height = 8;
    vp.viewCenter = b.center();
    vp.viewHeight = std::max(b.width(), b.height()) * 1.05;
    vp.id = 2;
    auto h = (*s.doc_mut())->add(zendral_model::Space::paper(layout), zendral_model::Common{},
                                 zendral_model::EntityKind{vp});
    if (!h) {
        state.SkipWithError("no viewport");
        return;
    }
    doc.layout = layout;
    doc.active_viewport = *h;
    canvas::CanvasState cs;
    cs.gpu = true;
    cs.gpu_resources = *installed;
    const canvas::Rect rect{0, 0, kWidth, kHeight};
    int step = 0;
    const auto one = [&] {
        const canvas::ViewMap view = canvas::ViewMap::of_view(rect, doc.view());
        const canvas::ViewMap paper = canvas::paper_map(doc, rect);
        const std::pair<zendral_geom::Bounds2, double> views[] = {
            {view.visible(), 1.0 / view.scale}};
        const canvas::rebuild::MeshRequest mesh{paper.center,
                                                paper.rect.height() / paper.scale, kBackground,
                                                {255, 255, 255}, false};
        canvas::keep_list(cs, s, views, mesh);
        while (cs.rebuild_job) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            canvas::keep_list(cs, s, views, mesh);
        }
        const auto split = canvas::split_viewport(doc, canvas::can_clip(cs));
        const double now = std::chrono::duration<double, std::milli>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
        if (split) canvas::keep_viewport_content(cs, s, *split, paper, now);
        frame([&](ImDrawList* dl) {
            gpu::begin_frame(*cs.gpu_resources);
            if (split)
                canvas::draw_viewport_content(dl, cs, *split, paper, {255, 255, 255}, false);
            if (cs.main_list) canvas::draw_main_gpu(dl, cs, paper, {255, 255, 255}, false);
        });
    };
    one();
    const std::uint64_t builds = cs.vp_content.builds;
    const std::optional<std::uint64_t> mesh_key = cs.vp_content.mesh_key;
    for (auto _ : state) {
        ++step;
        // Up to 63 points sideways in the viewport: inside the built area.
        const double shift = (step % 64) * (vp.viewHeight / vp.height) / (kHeight / 10.0);
        (*s.doc_mut())
            ->space_mut(zendral_model::Space::paper(layout))
            ->modify(*h, [&](zendral_model::Entity& e) {
                e.kind.get<zendral_model::Viewport>()->viewCenter =
                    vp.viewCenter + zendral_geom::Vec2{shift, 0.0};
            });
        one();
    }
    if (builds != 1 || cs.vp_content.builds != builds || cs.vp_content.mesh_key != mesh_key) {
        state.SkipWithError("a pan frame built the viewport's content again");
    }
    state.counters["lines"] = static_cast<double>(kLines);
    state.counters["content_prims"] =
        cs.vp_content.list ? static_cast<double>(cs.vp_content.list->prims.size()) : 0.0;
}
BENCHMARK(BM_ViewportPanFrameGpu)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
