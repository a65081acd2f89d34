// The canvas's own GPU pipelines in a real (virtual) window: what a list
// looks like drawn through them, that moving the view uploads nothing, and
// clip masks. Skipped without a display.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "../canvas_list_fixture.hpp"
#include "../window_rig.hpp"
#include "gpu/frame_picture.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/gpu/gpu_canvas.hpp"
#include "zendral_ui/gpu/gpu_mesh.hpp"

namespace zendral_ui {
namespace {

using test::drive;
using test::have_display;
using test::pixel;
using test::Rgb;
using zendral_engine::Session;
using zendral_model::HVal;

zendral_model::EntityKind line(Vec2 a, Vec2 b) {
    return zendral_model::EntityKind{zendral_model::Line{{a.x, a.y, 0.0}, {b.x, b.y, 0.0}}};
}

void set_header(Session& s, std::string_view name, HVal v) {
    (*s.doc_mut())->header.set(name, std::move(v));
}

// A red thin line along y = 10 and a 2 mm wide one along y = 40, away from
// the axes, lineweights shown, the canvas filling the window.
CadApp app_with_two_lines(zendral_model::Handle* thin = nullptr) {
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    app.ui_state.showStatusBar = false;
    app.ui_state.showFileTabs = false;
    app.session.settings.lwdisplay = true;
    set_header(app.session, "CECOLOR", HVal::Int{1});
    const auto h = app.session.add_entity(line({0, 10}, {100, 10}));
    EXPECT_TRUE(h);
    if (h && thin != nullptr) *thin = *h;
    set_header(app.session, "CECOLOR", HVal::Int{256});
    set_header(app.session, "CELWEIGHT", HVal::Int{200});
    EXPECT_TRUE(app.session.add_entity(line({0, 40}, {100, 40})));
    app.canvas.zoom_extents_pending = true;
    return app;
}

TEST(GpuCanvasWindow, DrawsTheListThroughItsPipelinesAndMovingTheViewUploadsNothing) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = app_with_two_lines();
    std::optional<Screenshot> shot;
    canvas::ViewMap shown;
    std::uint64_t builds = 0;
    std::uint64_t uploads = 0;
    std::uint64_t installs = 0;
    std::uint64_t pictures = 0;
    std::uint64_t copies = 0;
    const auto res = [&app] { return app.canvas.gpu_resources; };
    drive(app,
          {
              // However small, the list is kept as a picture between frames.
              {[&](RawInput&) {
                   if (res()) res()->keep_from = 1;
               },
               nullptr},
              // The pointer leaves the canvas, so no crosshair lies on the lines.
              {[](RawInput& raw) { raw.events.push_back(PointerGone{}); },
               [&](Frame& f) {
                   ASSERT_TRUE(app.canvas.gpu);
                   ASSERT_TRUE(res());
                   builds = app.canvas.mesh_builds;
                   uploads = res()->uploads;
                   installs = res()->installs;
                   pictures = res()->pictures_drawn;
                   copies = res()->pictures_copied;
                   shown = *app.canvas.view;
                   f.screenshots.push_back(1);
               }},
              // Frames that change nothing build and upload nothing: the one
              // the screenshot reads copies the kept picture instead of
              // drawing the list, the others draw nothing at all.
              {nullptr,
               [&](Frame&) {
                   EXPECT_EQ(app.canvas.mesh_builds, builds);
                   EXPECT_EQ(res()->uploads, uploads);
                   EXPECT_EQ(res()->installs, installs);
                   EXPECT_EQ(res()->pictures_drawn, pictures);
                   EXPECT_GE(res()->pictures_copied, copies + 1);
               }},
              // A pan draws the same mesh with a new view.
              {[](RawInput& raw) { raw.events.push_back(PointerMove{{400, 300}}); }, nullptr},
              {[](RawInput& raw) {
                   raw.events.push_back(PointerButton{{400, 300}, Button::Middle, true, {}});
                   raw.events.push_back(PointerMove{{430, 350}});
               },
               [&](Frame&) {
                   EXPECT_NE(*app.canvas.view, shown);
                   EXPECT_EQ(app.canvas.mesh_builds, builds);
                   EXPECT_EQ(res()->uploads, uploads);
                   EXPECT_EQ(res()->installs, installs);
                   EXPECT_GT(res()->pictures_drawn, pictures); // drawn for the new view
               }},
              {[](RawInput& raw) {
                   raw.events.push_back(PointerButton{{430, 350}, Button::Middle, false, {}});
               },
               nullptr},
          },
          &shot);
    ASSERT_TRUE(shot);
    EXPECT_GE(uploads, 1u);
    const double px = test::pixels_per_point(*shot);

    // The thin line in its own red.
    const Vec2 a = shown.to_screen({50, 10});
    bool red = false;
    for (int dy = -1; dy <= 1; ++dy) {
        const Rgb p = pixel(*shot, static_cast<int>(a.x * px), static_cast<int>(a.y * px) + dy);
        red = red || (p.r > 200 && p.g < 60 && p.b < 60);
    }
    EXPECT_TRUE(red);

    // The wide line: 2 mm is 7.56 points across.
    const Vec2 b = shown.to_screen({50, 40});
    int lit = 0;
    for (int dy = -20; dy <= 20; ++dy) {
        const Rgb p = pixel(*shot, static_cast<int>(b.x * px), static_cast<int>(b.y * px) + dy);
        if (p.r > 200 && p.g > 200 && p.b > 200) ++lit;
    }
    EXPECT_NEAR(lit, 7.56 * px, 1.5);
}

// A zoom that keeps the list (the same level of detail, inside the area it
// was built for) is shown first from the kept picture scaled, a frame that
// never counts as settled, and then drawn sharp in the frame after, which
// does.
TEST(GpuCanvasWindow, AZoomShownFromTheStretchedPictureSettlesOnlyWithItsSharpFrame) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = app_with_two_lines();
    const auto res = [&app] { return app.canvas.gpu_resources; };
    std::uint64_t stretched = 0;
    std::uint64_t zoom_frame = 0;
    drive(app, {
                   {[&](RawInput& raw) {
                        if (res()) res()->keep_from = 1;
                        raw.events.push_back(PointerGone{});
                    },
                    nullptr},
                   {nullptr,
                    [&](Frame&) {
                        ASSERT_TRUE(res());
                        stretched = res()->pictures_stretched;
                    }},
                   {[&](RawInput& raw) {
                        // In by half the way to the next finer level.
                        const double l = std::log2(1.0 / app.canvas.view->scale);
                        const double frac = l - std::floor(l);
                        const double factor = frac > 1e-3 ? std::exp2(frac / 2) : std::exp2(-0.5);
                        ASSERT_TRUE(app.session.zoom_about(factor, {50, 25}));
                        zoom_frame = raw.frame;
                    },
                    [&](Frame&) {
                        EXPECT_GT(res()->pictures_stretched, stretched);
                        EXPECT_FALSE(app.canvas.rebuild_job); // the list was kept
                        bool seen = false;
                        for (const ShownFrame& f : app.shown_frames) {
                            if (f.frame < zoom_frame || !f.stretched) continue;
                            seen = true;
                            EXPECT_FALSE(f.settled()) << "frame " << f.frame;
                        }
                        EXPECT_TRUE(seen);
                        ASSERT_FALSE(app.shown_frames.empty());
                        EXPECT_FALSE(app.shown_frames.back().stretched);
                        EXPECT_TRUE(app.shown_frames.back().settled());
                    }},
               });
}

// Where the list is drawn in pieces, each finished before the next (as on a
// rasteriser that runs on the processor), every piece still lands: forty
// vertical red lines drawn six vertices at a time all show.
TEST(GpuCanvasWindow, ListsDrawnInFinishedPiecesShowEveryLine) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    app.ui_state.showStatusBar = false;
    app.ui_state.showFileTabs = false;
    app.ui_state.showToolbar = false;
    app.session.settings.gridmode = false;
    set_header(app.session, "CECOLOR", HVal::Int{1});
    constexpr int kLines = 40;
    for (int i = 0; i < kLines; ++i) {
        ASSERT_TRUE(app.session.add_entity(line({i * 10.0, 0}, {i * 10.0, 50})));
    }
    app.canvas.zoom_extents_pending = true;
    std::uint64_t calls = 0;
    std::uint64_t calls_later = 0;
    std::optional<Screenshot> shot;
    drive(app,
          {
              {nullptr,
               [&](Frame&) {
                   ASSERT_TRUE(app.canvas.gpu_resources);
                   app.canvas.gpu_resources->finish_every = 6;
               }},
              {[](RawInput& raw) { raw.events.push_back(PointerGone{}); },
               [&](Frame& f) {
                   calls = app.canvas.gpu_resources->draw_calls;
                   f.screenshots.push_back(1);
               }},
              {nullptr, [&](Frame&) { calls_later = app.canvas.gpu_resources->draw_calls; }},
          },
          &shot);
    ASSERT_TRUE(shot);
    // 80 vertices six at a time: at least 14 draws in the frame the
    // screenshot reads (the frames after it draw what is on screen already).
    EXPECT_GE(calls_later - calls, 14u);
    const canvas::ViewMap& m = *app.canvas.view;
    const double px = test::pixels_per_point(*shot);
    for (int i = 0; i < kLines; ++i) {
        const Vec2 at = m.to_screen({i * 10.0, 25});
        bool red = false;
        for (int dx = -1; dx <= 1; ++dx) {
            const Rgb p = pixel(*shot, static_cast<int>(at.x * px) + dx, static_cast<int>(at.y * px));
            red = red || (p.r > 200 && p.g < 60 && p.b < 60);
        }
        EXPECT_TRUE(red) << "line " << i;
    }
}

TEST(GpuCanvasWindow, ADashedSelectionHighlightLeavesGapsAlongTheLine) {
    if (!have_display()) GTEST_SKIP() << "no display";
    zendral_model::Handle thin;
    CadApp app = app_with_two_lines(&thin);
    app.session.set_selection({thin});
    app.session.settings.selectioneffect = 0; // dashed
    app.session.settings.gridmode = false;    // no grid line across the highlight
    app.session.settings.grips = 0;           // nor a grip on its midpoint
    const std::optional<Screenshot> shot = test::still_shot(app);
    ASSERT_TRUE(shot);
    ASSERT_TRUE(app.canvas.gpu);
    const canvas::ViewMap& m = *app.canvas.view;
    const double px = test::pixels_per_point(*shot);
    const auto selected = [](Rgb p) { return p.b > 200 && p.r < 160; };
    const auto lined = [](Rgb p) { return p.r > 200 && p.g < 60 && p.b < 60; };
    const Vec2 from = m.to_screen({5, 10});
    const Vec2 to = m.to_screen({95, 10});
    const int y = static_cast<int>(from.y * px);
    // Runs of the highlight colour along the line, with the red line in
    // between: dashes of 6 points and gaps of 4.
    std::vector<int> dashes;
    std::vector<int> gaps;
    int run = 0;
    bool in_dash = false;
    for (int x = static_cast<int>(from.x * px); x < static_cast<int>(to.x * px); ++x) {
        bool sel = false;
        bool red = false;
        for (int dy = -1; dy <= 1; ++dy) {
            sel = sel || selected(pixel(*shot, x, y + dy));
            red = red || lined(pixel(*shot, x, y + dy));
        }
        const Rgb seen = pixel(*shot, x, y);
        // Every column shows the line or its highlight.
        ASSERT_TRUE(sel || red) << x << ": " << seen.r << "," << seen.g << "," << seen.b;
        if (sel != in_dash) {
            if (run > 0) (in_dash ? dashes : gaps).push_back(run);
            run = 0;
            in_dash = sel;
        }
        ++run;
    }
    ASSERT_GT(dashes.size(), 10u);
    ASSERT_GT(gaps.size(), 10u);
    // The first and last runs may be cut by the sampled range.
    for (std::size_t i = 1; i + 1 < dashes.size(); ++i) EXPECT_NEAR(dashes[i], 6 * px, 1.5) << i;
    for (std::size_t i = 1; i + 1 < gaps.size(); ++i) EXPECT_NEAR(gaps[i], 4 * px, 1.5) << i;
}

// Draws meshes straight through the pipelines in a bare window, with the
// world point (5, 5) at the window's centre (200, 200) and 20 points per unit.
struct Bare {
    std::optional<Screenshot> shot;
    std::shared_ptr<gpu::Resources> res;
    std::string error;
};

zendral_render::DisplayList tris(const std::vector<Vec2>& v, std::array<std::uint8_t, 3> rgb) {
    zendral_render::DisplayList l;
    canvas::test::add_prim(l, zendral_render::kTris, v, rgb, 1);
    return l;
}

// One piece of what a clip test draws: a mesh, its key, layer and clip mode.
struct ClipDraw {
    std::shared_ptr<gpu::MeshSlot> slot;
    std::uint64_t key = 0;
    std::size_t layer = 0;
    gpu::ClipMode clip = gpu::ClipMode::None;
};

ClipDraw clip_draw(const zendral_render::DisplayList& list, std::uint64_t key, std::size_t layer,
                   gpu::ClipMode clip) {
    auto slot = std::make_shared<gpu::MeshSlot>();
    slot->put(gpu::build_mesh(list, {0, 0, 0}, false, {0, 0}));
    return ClipDraw{std::move(slot), key, layer, clip};
}

// A 400 × 400 window whose six frames each draw `draws` in order, 20 pixels
// a unit with the world point (5, 5) at its centre; the image of the third
// frame is kept in `bare.shot`.
void clip_run(Bare& bare, const std::vector<ClipDraw>& draws) {
    int frames = 0;
    ShellOptions opts;
    opts.width = 400;
    opts.height = 400;
    opts.vsync = false;
    opts.slow_frames_draw_later = false;
    const auto r = shell::run(opts, [&](const CreationContext&) {
        test::pin_gl_driver();
        auto installed = gpu::install(std::make_shared<gpu::GpuFaults>());
        if (installed) {
            bare.res = *installed;
        } else {
            bare.error = installed.error();
        }
        ShellApp s;
        s.logic = [&](Frame& f) {
            for (InputEvent& e : f.input.events) {
                if (auto* sc = std::get_if<Screenshot>(&e)) bare.shot = std::move(*sc);
            }
        };
        s.ui = [&](Frame& f) {
            f.request_repaint();
            if (++frames > 6 || !bare.res) {
                f.close = true;
                return;
            }
            gpu::begin_frame(*bare.res);
            ImDrawList* dl = ImGui::GetBackgroundDrawList();
            for (const ClipDraw& d : draws) {
                gpu::CanvasCallback c;
                c.pending = d.slot;
                c.key = d.key;
                c.offset = {-5.0f, -5.0f};
                c.center = {200.0f, 200.0f};
                c.layer = d.layer;
                c.scale = 20.0f;
                c.clip = d.clip;
                gpu::add_callback(dl, *bare.res, std::move(c));
            }
            if (frames == 3) f.screenshots.push_back(1);
        };
        return s;
    });
    ASSERT_TRUE(r) << r.error();
    ASSERT_TRUE(bare.res) << bare.error;
    ASSERT_TRUE(bare.res->clip);
    ASSERT_TRUE(bare.shot);
}

// The pixel of `bare.shot` at the world point `w` of `clip_run`'s view.
Rgb clip_pixel(const Bare& bare, Vec2 w) {
    const double px = bare.shot->width / 400.0;
    return pixel(*bare.shot, static_cast<int>((200.0 + (w.x - 5.0) * 20.0) * px),
                 static_cast<int>((200.0 - (w.y - 5.0) * 20.0) * px));
}

bool is_red(Rgb p) {
    return p.r > 200 && p.g < 40 && p.b < 40;
}

bool is_green(Rgb p) {
    return p.g > 200 && p.r < 40 && p.b < 40;
}

// Two triangles covering the square [x0, x1] × [y0, y1].
std::vector<Vec2> square(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
}

TEST(GpuCanvasWindow, AClipMaskKeepsClippedContentInsideItsOutlineByTheEvenOddRule) {
    if (!have_display()) GTEST_SKIP() << "no display";
    // An L-shaped outline: the unit square of side 10 without its upper left
    // quarter, as a fan from its first vertex; the fan covers the missing
    // quarter twice.
    const std::vector<Vec2> outline{{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 5}, {0, 5}};
    std::vector<Vec2> fan;
    for (std::size_t i = 1; i + 1 < outline.size(); ++i) {
        fan.insert(fan.end(), {outline[0], outline[i], outline[i + 1]});
    }
    Bare bare;
    clip_run(bare,
             {clip_draw(tris(fan, {0, 0, 255}), 1, gpu::kClipLayer, gpu::ClipMode::WriteMask),
              clip_draw(tris(square(-5, -5, 15, 15), {255, 0, 0}), 2, gpu::kContentLayer,
                        gpu::ClipMode::Clipped),
              // A triangle beside the outline, drawn without the mask.
              clip_draw(tris({{12, 12}, {14, 12}, {14, 14}}, {0, 255, 0}), 3, gpu::kMainLayer,
                        gpu::ClipMode::None)});
    if (HasFatalFailure()) return;
    const auto at = [&](Vec2 w) { return clip_pixel(bare, w); };
    // Inside the L: the clipped content; the mask itself writes no colour.
    EXPECT_TRUE(is_red(at({3, 1})));
    EXPECT_TRUE(is_red(at({8, 7})));
    EXPECT_TRUE(is_red(at({9.5, 9.5})));
    // Covered twice by the fan (the missing quarter) or not at all: nothing.
    EXPECT_FALSE(is_red(at({4.5, 7.5})));
    EXPECT_FALSE(is_red(at({1, 9})));
    EXPECT_FALSE(is_red(at({-3, -3})));
    // Unclipped drawing beside it is not held to the mask.
    const Rgb g = at({13.5, 12.5});
    EXPECT_TRUE(is_green(g)) << g.r << "," << g.g << "," << g.b;
    // Each mesh was taken and uploaded once, however many frames drew it.
    EXPECT_EQ(bare.res->uploads, 3u);
    EXPECT_EQ(bare.res->installs, 3u);
}

// --- The kept picture, stretched for a zoom and patched for an edit ---

zendral_render::DisplayList kept_picture_lines(
    const std::vector<std::pair<std::vector<Vec2>, std::array<std::uint8_t, 3>>>& lines) {
    zendral_render::DisplayList l;
    std::uint64_t handle = 1;
    for (const auto& [v, rgb] : lines) {
        canvas::test::add_prim(l, zendral_render::kPolyline, v, rgb, handle++);
    }
    return l;
}

// A 400 × 400 window whose frames each draw what `draw` adds for that
// frame (numbered from 1) on the background draw list; the image of frame
// `shot_frame` is kept in `bare.shot`.
void kept_picture_run(Bare& bare, int last_frame, int shot_frame,
                      const std::function<void(int, ImDrawList*)>& draw) {
    int frames = 0;
    ShellOptions opts;
    opts.width = 400;
    opts.height = 400;
    opts.vsync = false;
    opts.slow_frames_draw_later = false;
    const auto r = shell::run(opts, [&](const CreationContext&) {
        test::pin_gl_driver();
        auto installed = gpu::install(std::make_shared<gpu::GpuFaults>());
        if (installed) {
            bare.res = *installed;
            bare.res->keep_from = 1;
        } else {
            bare.error = installed.error();
        }
        ShellApp s;
        s.logic = [&](Frame& f) {
            for (InputEvent& e : f.input.events) {
                if (auto* sc = std::get_if<Screenshot>(&e)) bare.shot = std::move(*sc);
            }
        };
        s.ui = [&](Frame& f) {
            f.request_repaint();
            if (++frames > last_frame || !bare.res) {
                f.close = true;
                return;
            }
            gpu::begin_frame(*bare.res);
            draw(frames, ImGui::GetBackgroundDrawList());
            if (frames == shot_frame) f.screenshots.push_back(1);
        };
        return s;
    });
    ASSERT_TRUE(r) << r.error();
    ASSERT_TRUE(bare.res) << bare.error;
    ASSERT_TRUE(bare.shot);
}

// The main layer's mesh seen from (5, 5) at `scale` pixels per unit.
gpu::CanvasCallback kept_picture_view(std::shared_ptr<gpu::MeshSlot> slot, float scale) {
    gpu::CanvasCallback c;
    c.pending = std::move(slot);
    c.key = 1;
    c.offset = {-5.0f, -5.0f};
    c.center = {200.0f, 200.0f};
    c.view_center = {5.0, 5.0};
    c.layer = gpu::kMainLayer;
    c.scale = scale;
    return c;
}

TEST(GpuCanvasWindow, AStretchedFrameShowsTheKeptPictureScaledToTheNewView) {
    if (!have_display()) GTEST_SKIP() << "no display";
    Bare bare;
    auto slot = std::make_shared<gpu::MeshSlot>();
    // A red square from (4, 4) to (6, 6).
    slot->put(gpu::build_mesh(tris({{4, 4}, {6, 4}, {6, 6}, {4, 4}, {6, 6}, {4, 6}}, {255, 0, 0}),
                              {0, 0, 0}, false, {0, 0}));
    std::uint64_t drawn = 0;
    kept_picture_run(bare, 6, 5, [&](int frame, ImDrawList* dl) {
        // Two sharp frames at 20 pixels a unit, then the zoom to 40 shown
        // from the picture they kept.
        gpu::CanvasCallback cb = kept_picture_view(slot, frame <= 2 ? 20.0f : 40.0f);
        cb.stretch = frame > 2;
        if (frame == 3) drawn = bare.res->pictures_drawn;
        gpu::add_callback(dl, *bare.res, std::move(cb));
    });
    if (HasFatalFailure()) return;
    const double px = bare.shot->width / 400.0;
    const auto red_at = [&](double x, double y) {
        const Rgb p = pixel(*bare.shot, static_cast<int>(x * px), static_cast<int>(y * px));
        return p.r > 200 && p.g < 60 && p.b < 60;
    };
    // At 40 pixels a unit the square spans 160 to 240; it was 180 to 220.
    EXPECT_TRUE(red_at(165, 200));
    EXPECT_TRUE(red_at(200, 235));
    EXPECT_TRUE(red_at(235, 165));
    EXPECT_FALSE(red_at(150, 200));
    EXPECT_FALSE(red_at(250, 250));
    // Shown from the picture, not drawn again: in the zoom's first frame and
    // in the one the screenshot reads; the frames between would show what
    // is on screen already and are not drawn.
    EXPECT_EQ(bare.res->pictures_drawn, drawn);
    EXPECT_GE(bare.res->pictures_stretched, 2u);
}

TEST(GpuCanvasWindow, AnEditPatchClearsItsRectanglesRedrawsWhatElseLiesThereAndLaysTheAddedOver) {
    if (!have_display()) GTEST_SKIP() << "no display";
    Bare bare;
    const std::array<std::uint8_t, 3> red{255, 0, 0};
    const std::array<std::uint8_t, 3> green{0, 255, 0};
    const std::array<std::uint8_t, 3> blue{0, 0, 255};
    // The list on screen: a red line along y = 5 and a green one across it
    // along x = 5.
    auto slot = std::make_shared<gpu::MeshSlot>();
    slot->put(gpu::build_mesh(
        kept_picture_lines({{{{0, 5}, {10, 5}}, red}, {{{5, 0}, {5, 10}}, green}}), {0, 0, 0},
        false, {0, 0}));
    // The edit erased the red line and added a blue one along y = 8.
    auto patch = std::make_shared<gpu::PatchDraw>();
    patch->key = 100;
    patch->region->put(gpu::build_mesh(kept_picture_lines({{{{5, 0}, {5, 10}}, green}}),
                                       {0, 0, 0}, false, {0, 0}));
    patch->overlay->put(gpu::build_mesh(kept_picture_lines({{{{0, 8}, {10, 8}}, blue}}),
                                        {0, 0, 0}, false, {0, 0}));
    patch->rects = {{-0.5, 4.5, 10.5, 5.5}};
    kept_picture_run(bare, 7, 6, [&](int frame, ImDrawList* dl) {
        gpu::CanvasCallback cb = kept_picture_view(slot, 20.0f);
        if (frame > 2) cb.patch = patch; // patched again each frame
        gpu::add_callback(dl, *bare.res, std::move(cb));
    });
    if (HasFatalFailure()) return;
    const double px = bare.shot->width / 400.0;
    // Whether a pixel next to the world point shows the colour.
    const auto near = [&](Vec2 w, std::array<std::uint8_t, 3> rgb) {
        const int x = static_cast<int>((200.0 + (w.x - 5.0) * 20.0) * px);
        const int y = static_cast<int>((200.0 - (w.y - 5.0) * 20.0) * px);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const Rgb p = pixel(*bare.shot, x + dx, y + dy);
                if (std::abs(p.r - rgb[0]) < 60 && std::abs(p.g - rgb[1]) < 60 &&
                    std::abs(p.b - rgb[2]) < 60)
                    return true;
            }
        return false;
    };
    EXPECT_FALSE(near({2, 5}, red));
    EXPECT_FALSE(near({8, 5}, red));
    EXPECT_TRUE(near({5, 2}, green));
    EXPECT_TRUE(near({5, 7}, green));
    EXPECT_TRUE(near({5, 5}, green)); // drawn again inside the cleared rectangle
    EXPECT_TRUE(near({2, 8}, blue));
    // Patched in the first frame of the edit and again in the one the
    // screenshot reads, over the same kept picture.
    EXPECT_GE(bare.res->pictures_patched, 2u);
    EXPECT_EQ(bare.res->pictures_drawn, 1u); // the picture was kept and patched
}

// The region an edit draws again is drawn once however many rectangles the
// erased shapes are cleared in (a long line has hundreds), each rectangle
// taking its pixels: the picture is the same, and so are the draws.
TEST(GpuCanvasWindow, AnEditPatchDrawsItsRegionOnceForAllItsRectangles) {
    if (!have_display()) GTEST_SKIP() << "no display";
    const std::array<std::uint8_t, 3> red{255, 0, 0};
    const std::array<std::uint8_t, 3> green{0, 255, 0};
    std::optional<std::uint64_t> calls_with_one;
    for (const int pieces : {1, 24}) {
        SCOPED_TRACE(pieces);
        Bare bare;
        // A red line along y = 5, green ones across it at x = 2, 5 and 8.
        auto slot = std::make_shared<gpu::MeshSlot>();
        slot->put(gpu::build_mesh(kept_picture_lines({{{{0, 5}, {10, 5}}, red},
                                                      {{{2, 0}, {2, 10}}, green},
                                                      {{{5, 0}, {5, 10}}, green},
                                                      {{{8, 0}, {8, 10}}, green}}),
                                  {0, 0, 0}, false, {0, 0}));
        // The red line erased, its place cleared in `pieces` overlapping
        // rectangles, the green lines drawn again there.
        auto patch = std::make_shared<gpu::PatchDraw>();
        patch->key = 100;
        patch->region->put(gpu::build_mesh(kept_picture_lines({{{{2, 0}, {2, 10}}, green},
                                                               {{{5, 0}, {5, 10}}, green},
                                                               {{{8, 0}, {8, 10}}, green}}),
                                           {0, 0, 0}, false, {0, 0}));
        patch->overlay->put(gpu::build_mesh(zendral_render::DisplayList{}, {0, 0, 0}, false,
                                            {0, 0}));
        const double step = 11.0 / pieces;
        for (int i = 0; i < pieces; ++i) {
            patch->rects.push_back({-0.5 + i * step - 0.1, 4.5, -0.5 + (i + 1) * step + 0.1, 5.5});
        }
        kept_picture_run(bare, 7, 6, [&](int frame, ImDrawList* dl) {
            gpu::CanvasCallback cb = kept_picture_view(slot, 20.0f);
            if (frame > 2) cb.patch = patch;
            gpu::add_callback(dl, *bare.res, std::move(cb));
        });
        if (HasFatalFailure()) return;
        const double px = bare.shot->width / 400.0;
        // Whether a pixel next to the world point shows the colour.
        const auto near = [&](Vec2 w, std::array<std::uint8_t, 3> rgb) {
            const int x = static_cast<int>((200.0 + (w.x - 5.0) * 20.0) * px);
            const int y = static_cast<int>((200.0 - (w.y - 5.0) * 20.0) * px);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const Rgb p = pixel(*bare.shot, x + dx, y + dy);
                    if (std::abs(p.r - rgb[0]) < 60 && std::abs(p.g - rgb[1]) < 60 &&
                        std::abs(p.b - rgb[2]) < 60)
                        return true;
                }
            return false;
        };
        for (const double x : {0.5, 3.5, 6.5, 9.5}) {
            EXPECT_FALSE(near({x, 5}, red)) << "the erased line at x = " << x;
        }
        for (const double x : {2.0, 5.0, 8.0}) {
            EXPECT_TRUE(near({x, 5}, green)) << "the line across at x = " << x;
            EXPECT_TRUE(near({x, 7}, green)) << "the line across at x = " << x;
        }
        EXPECT_GE(bare.res->pictures_patched, 2u);
        EXPECT_EQ(bare.res->pictures_drawn, 1u);
        if (!calls_with_one) {
            calls_with_one = bare.res->draw_calls;
        } else {
            EXPECT_EQ(bare.res->draw_calls, *calls_with_one);
        }
    }
}

// --- A kept picture drawn over several frames ---

namespace spread {

// Lines crossing each other in four colours, a fill laid over them (which
// cuts the mesh into segments) and more lines over the fill, around (5, 5):
// what the picture shows depends on the order everything was drawn in.
zendral_render::DisplayList crossing(std::array<std::uint8_t, 3> tint = {0, 0, 0}) {
    const std::array<std::array<std::uint8_t, 3>, 4> inks{
        {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}}};
    std::vector<std::pair<std::vector<Vec2>, std::array<std::uint8_t, 3>>> lines;
    for (int i = 0; i < 30; ++i) {
        auto ink = inks[static_cast<std::size_t>(i) % inks.size()];
        for (std::size_t k = 0; k < 3; ++k) ink[k] = static_cast<std::uint8_t>(ink[k] | tint[k]);
        lines.push_back({{{0.2 + i * 0.3, 0.5}, {9.5 - i * 0.25, 9.5}}, ink});
    }
    zendral_render::DisplayList l = kept_picture_lines(lines);
    canvas::test::add_prim(l, zendral_render::kTris, {{2, 2}, {8, 3}, {4, 8}}, {255, 0, 255}, 99);
    for (int i = 0; i < 20; ++i) {
        const double y = 1.0 + i * 0.4;
        canvas::test::add_prim(l, zendral_render::kPolyline, {{0.5, y}, {9.5, y + 0.3}},
                               inks[static_cast<std::size_t>(i + 1) % inks.size()], 100 + i);
    }
    return l;
}

gpu::MeshData mesh_of(const zendral_render::DisplayList& l) {
    return gpu::build_mesh(l, {0, 0, 0}, false, {0, 0});
}

std::size_t elements(const gpu::MeshData& m) {
    return (m.lines.size() + m.fills.size()) / gpu::kLineStride + m.quads.size() / gpu::kQuadStride;
}

// The picture of `mesh` drawn in a single frame, in the image of frame
// `last - 1` of `last`.
void drawn_at_once(Bare& bare, gpu::MeshData mesh, int last) {
    auto slot = std::make_shared<gpu::MeshSlot>();
    slot->put(std::move(mesh));
    kept_picture_run(bare, last, last - 1, [&](int, ImDrawList* dl) {
        bare.res->frame_elements = 0;
        gpu::add_callback(dl, *bare.res, kept_picture_view(slot, 20.0f));
    });
}

// How many pixels of two images of the same size differ.
std::size_t differing(const Screenshot& a, const Screenshot& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < std::min(a.rgba.size(), b.rgba.size()); i += 4) {
        if (!std::equal(a.rgba.begin() + static_cast<std::ptrdiff_t>(i),
                        a.rgba.begin() + static_cast<std::ptrdiff_t>(i + 3),
                        b.rgba.begin() + static_cast<std::ptrdiff_t>(i)))
            ++n;
    }
    return n;
}

} // namespace spread

// A picture drawn six elements a frame: the first one shows in parts as it
// grows; after a zoom the last whole picture stands in, scaled, for every
// frame until the new one is whole (each such frame marked as not showing
// the drawing as it stands), and the whole picture is, pixel for pixel,
// the one drawn in a single frame.
TEST(GpuCanvasWindow, APictureDrawnOverFramesShowsTheLastWholeOneUntilItIsTheOneDrawnAtOnce) {
    if (!have_display()) GTEST_SKIP() << "no display";
    const gpu::MeshData mesh = spread::mesh_of(spread::crossing());
    ASSERT_FALSE(mesh.cuts.empty());
    const int frames_each = static_cast<int>((spread::elements(mesh) + 5) / 6);
    ASSERT_GT(frames_each, 10);
    // Time aside: only the six elements a frame cut the pieces.
    const auto six_a_frame = [](gpu::Resources& res) {
        res.frame_elements = 6;
        res.frame_budget_ms = 1e9;
    };
    const int zoom_at = 2 * frames_each;
    const int whole_by = zoom_at + 2 * frames_each;

    // Drawn at once: two frames at 20 pixels a unit, then the zoom to 30.
    Bare at_once;
    auto slot = std::make_shared<gpu::MeshSlot>();
    slot->put(spread::mesh_of(spread::crossing()));
    kept_picture_run(at_once, 6, 5, [&](int frame, ImDrawList* dl) {
        at_once.res->frame_elements = 0;
        gpu::CanvasCallback cb = kept_picture_view(slot, frame <= 2 ? 20.0f : 30.0f);
        cb.scene = 1;
        gpu::add_callback(dl, *at_once.res, std::move(cb));
    });
    if (HasFatalFailure()) return;
    EXPECT_EQ(at_once.res->pictures_spread, 0u);
    EXPECT_EQ(at_once.res->unfinished_frame, 0u);

    Bare spread_out;
    slot = std::make_shared<gpu::MeshSlot>();
    slot->put(spread::mesh_of(spread::crossing()));
    std::vector<int> before_zoom; // frames whose paint showed a picture not yet whole
    std::vector<int> after_zoom;
    std::uint64_t stretched_before = 0;
    std::uint64_t stretched_during = 0;
    kept_picture_run(spread_out, whole_by + 3, whole_by + 2, [&](int frame, ImDrawList* dl) {
        gpu::Resources& res = *spread_out.res;
        six_a_frame(res);
        // `begin_frame` has counted this frame: the paint before was of frame - 1.
        if (frame > 1 && res.unfinished_frame + 1 == res.frames) {
            (frame - 1 < zoom_at ? before_zoom : after_zoom).push_back(frame - 1);
        }
        if (frame == zoom_at) stretched_before = res.pictures_stretched;
        if (frame == whole_by) stretched_during = res.pictures_stretched - stretched_before;
        gpu::CanvasCallback cb = kept_picture_view(slot, frame < zoom_at ? 20.0f : 30.0f);
        cb.scene = 1;
        gpu::add_callback(dl, res, std::move(cb));
    });
    if (HasFatalFailure()) return;
    // Each picture took frame after frame from its first, as many as six
    // elements a frame need, and the same for both.
    const auto run_from = [](const std::vector<int>& frames, int first) {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (frames[i] != first + static_cast<int>(i)) return false;
        }
        return true;
    };
    EXPECT_TRUE(run_from(before_zoom, 1));
    EXPECT_TRUE(run_from(after_zoom, zoom_at));
    EXPECT_GE(static_cast<int>(before_zoom.size()), frames_each - 2);
    EXPECT_EQ(after_zoom.size(), before_zoom.size());
    // While the second was drawn, the first stood in for it, stretched.
    EXPECT_EQ(stretched_during, after_zoom.size());
    EXPECT_EQ(spread_out.res->pictures_drawn, 2u);
    EXPECT_EQ(spread::differing(*spread_out.shot, *at_once.shot), 0u);
}

// A frame whose mesh uploads took its whole share of time draws no piece of
// the picture; the frame after draws one whatever it uploads, and the
// picture ends as the one drawn at once.
TEST(GpuCanvasWindow, AFrameSpentSendingAMeshDrawsNoPieceAndThePictureStillEndsWhole) {
    if (!have_display()) GTEST_SKIP() << "no display";
    const gpu::MeshData mesh = spread::mesh_of(spread::crossing());
    const int frames_each = static_cast<int>((spread::elements(mesh) + 5) / 6);
    // One piece a frame, cut at the mesh's segments too: well within this.
    const int last = 3 * frames_each + 4;

    Bare at_once;
    spread::drawn_at_once(at_once, spread::mesh_of(spread::crossing()), last);
    if (HasFatalFailure()) return;

    // No time at all for drawing: every upload takes the whole share, and
    // each frame draws one piece of six elements at most.
    Bare spread_out;
    auto slot = std::make_shared<gpu::MeshSlot>();
    slot->put(spread::mesh_of(spread::crossing()));
    std::vector<int> stopped; // frames that drew no piece
    int whole_at = 0;
    kept_picture_run(spread_out, last, last - 1, [&](int frame, ImDrawList* dl) {
        gpu::Resources& res = *spread_out.res;
        res.frame_elements = 6;
        res.frame_budget_ms = 0.0;
        // `begin_frame` has counted this frame: what it read is of frame - 1.
        if (frame > 1 && !res.drew_last_frame) stopped.push_back(frame - 1);
        if (whole_at == 0 && res.pictures_drawn > 0) whole_at = frame - 1;
        gpu::add_callback(dl, res, kept_picture_view(slot, 20.0f));
    });
    if (HasFatalFailure()) return;
    EXPECT_EQ(stopped, (std::vector<int>{1})) << "only the frame that sent the mesh";
    EXPECT_GT(whole_at, frames_each) << "one piece a frame from the second frame on";
    EXPECT_EQ(spread_out.res->uploads, 1u);
    EXPECT_EQ(spread::differing(*spread_out.shot, *at_once.shot), 0u);
}

// However slow each piece seems (a busy machine), a frame draws at least a
// 64th of the picture, so that the picture gets whole within some 64 frames
// rather than a handful of elements a frame; and it is the one drawn at once.
TEST(GpuCanvasWindow, APictureWhosePiecesAreSlowStillGetsWholeWithinSixtyFourFrames) {
    if (!have_display()) GTEST_SKIP() << "no display";
    // 6,400 short lines in a grid, 12,800 elements: two thousand frames at
    // six elements a frame.
    const auto grid = [] {
        std::vector<std::pair<std::vector<Vec2>, std::array<std::uint8_t, 3>>> lines;
        for (int row = 0; row < 80; ++row) {
            for (int col = 0; col < 80; ++col) {
                const double x = 0.5 + col * 0.115;
                const double y = 0.5 + row * 0.115;
                lines.push_back({{{x, y}, {x + 0.08, y + 0.05}},
                                 {static_cast<std::uint8_t>(60 + 2 * col),
                                  static_cast<std::uint8_t>(60 + 2 * row), 200}});
            }
        }
        return spread::mesh_of(kept_picture_lines(lines));
    };
    ASSERT_EQ(spread::elements(grid()), 12'800u);
    constexpr int kLast = 80;

    Bare at_once;
    spread::drawn_at_once(at_once, grid(), kLast);
    if (HasFatalFailure()) return;

    Bare spread_out;
    auto slot = std::make_shared<gpu::MeshSlot>();
    slot->put(grid());
    int whole_at = 0;
    kept_picture_run(spread_out, kLast, kLast - 1, [&](int frame, ImDrawList* dl) {
        gpu::Resources& res = *spread_out.res;
        res.frame_elements = 1'000'000;
        // Every piece takes all of a frame's share, each element as long as
        // a frame: by time alone a frame would draw the smallest piece
        // there is.
        res.frame_budget_ms = 1e-6;
        res.element_ms = 1e6;
        if (whole_at == 0 && res.pictures_drawn > 0) whole_at = frame - 1;
        gpu::add_callback(dl, res, kept_picture_view(slot, 20.0f));
    });
    if (HasFatalFailure()) return;
    ASSERT_GT(whole_at, 0) << "the picture never got whole in " << kLast << " frames";
    EXPECT_GE(whole_at, 60) << "drawn in pieces, a 64th of it a frame";
    EXPECT_LE(whole_at, 66);
    EXPECT_EQ(spread::differing(*spread_out.shot, *at_once.shot), 0u);
}

// A picture of a little more than a frame's share of elements (a small
// drawing of many letters) is drawn within its first frame when the time
// allows, rather than its last few elements in a second one; one of more
// than twice the share is still spread. Either way it ends as drawn at once.
TEST(GpuCanvasWindow, APictureOfUpToTwoFramesSharesIsDrawnInOneFrameWhenTheTimeAllows) {
    if (!have_display()) GTEST_SKIP() << "no display";
    const std::size_t elements = spread::elements(spread::mesh_of(spread::crossing()));
    ASSERT_GT(elements, 100u);
    constexpr int kLast = 40;
    Bare at_once;
    spread::drawn_at_once(at_once, spread::mesh_of(spread::crossing()), kLast);
    if (HasFatalFailure()) return;
    struct Case {
        std::uint64_t share;
        bool one_frame;
    };
    // Pieces end on whole segments and triangles, so the shares keep clear
    // of half the elements.
    for (const Case c : {Case{elements * 2 / 3, true}, Case{elements * 3 / 5, true},
                         Case{elements * 2 / 5, false}, Case{elements / 4, false}}) {
        SCOPED_TRACE(testing::Message() << "a share of " << c.share << " of " << elements);
        Bare bare;
        auto slot = std::make_shared<gpu::MeshSlot>();
        slot->put(spread::mesh_of(spread::crossing()));
        std::uint64_t spread_after_first = 0;
        kept_picture_run(bare, kLast, kLast - 1, [&](int frame, ImDrawList* dl) {
            gpu::Resources& res = *bare.res;
            res.frame_elements = c.share;
            res.frame_budget_ms = 1e9; // the share in elements alone
            if (frame == 2) spread_after_first = res.pictures_spread;
            gpu::add_callback(dl, res, kept_picture_view(slot, 20.0f));
        });
        if (HasFatalFailure()) return;
        EXPECT_EQ(bare.res->pictures_drawn, 1u);
        if (c.one_frame) {
            EXPECT_EQ(bare.res->pictures_spread, 0u);
        } else {
            EXPECT_EQ(spread_after_first, 1u) << "the first frame drew a part";
            EXPECT_GE(bare.res->pictures_spread, 2u);
        }
        EXPECT_EQ(spread::differing(*bare.shot, *at_once.shot), 0u);
    }
}

// On a rasteriser on the processor the first kept picture is sized by a
// pace measured on a scratch picture in that frame, before the window's
// warm-up; the frame's own picture is as if nothing had been measured.
TEST(GpuCanvasWindow, ThePaceMeasuredWithinAFrameLeavesThatFramesPictureAsWithoutIt) {
    if (!have_display()) GTEST_SKIP() << "no display";
    const auto first_frame = [](bool measured_before) {
        Bare bare;
        auto slot = std::make_shared<gpu::MeshSlot>();
        slot->put(spread::mesh_of(spread::crossing()));
        kept_picture_run(bare, 2, 1, [&](int frame, ImDrawList* dl) {
            if (frame == 1 && measured_before) bare.res->pace_measured = true;
            gpu::add_callback(dl, *bare.res, kept_picture_view(slot, 20.0f));
        });
        return bare;
    };
    const Bare measured_there = first_frame(false);
    if (HasFatalFailure()) return;
    if (!measured_there.res->processor_rasteriser)
        GTEST_SKIP() << "the pace is measured only where the rasteriser runs on the processor";
    const Bare without = first_frame(true);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(measured_there.res->pace_measured);
    EXPECT_GT(measured_there.res->element_ms, 0.0);
    EXPECT_EQ(measured_there.res->pictures_drawn, 1u);
    EXPECT_EQ(spread::differing(*measured_there.shot, *without.shot), 0u);
}

// The warm-up leaves a picture of the window's size ready, which the first
// drawing kept in a picture takes rather than a new one.
TEST(GpuCanvasWindow, TheWarmUpsPictureIsTheOneTheFirstDrawingIsKeptIn) {
    if (!have_display()) GTEST_SKIP() << "no display";
    Bare bare;
    auto slot = std::make_shared<gpu::MeshSlot>();
    slot->put(spread::mesh_of(spread::crossing()));
    std::size_t after_warm_up = 0;
    std::uint32_t texture = 0;
    kept_picture_run(bare, 4, 3, [&](int frame, ImDrawList* dl) {
        gpu::Resources& res = *bare.res;
        if (frame == 1) {
            gpu::warm_up(res);
            after_warm_up = res.pictures.size();
            if (!res.pictures.empty()) texture = res.pictures.front().texture;
            return;
        }
        gpu::add_callback(dl, res, kept_picture_view(slot, 20.0f));
    });
    if (HasFatalFailure()) return;
    ASSERT_EQ(after_warm_up, 1u);
    ASSERT_EQ(bare.res->pictures.size(), 1u);
    const gpu::Resources::Picture& pic = bare.res->pictures.front();
    EXPECT_EQ(pic.texture, texture);
    EXPECT_TRUE(pic.valid);
    EXPECT_EQ(pic.width, bare.shot->width);
    EXPECT_EQ(pic.height, bare.shot->height);
    EXPECT_EQ(bare.res->pictures_drawn, 1u);
}

// Without a whole picture of the same scene, the part drawn so far is what
// shows: never the picture of another drawing.
TEST(GpuCanvasWindow, APictureDrawnOverFramesNeverShowsAnotherScenesPictureInItsPlace) {
    if (!have_display()) GTEST_SKIP() << "no display";
    Bare bare;
    auto first = std::make_shared<gpu::MeshSlot>();
    first->put(spread::mesh_of(spread::crossing()));
    // The other scene: the same crossing lines in white, its own mesh.
    auto second = std::make_shared<gpu::MeshSlot>();
    second->put(spread::mesh_of(spread::crossing({255, 255, 255})));
    const std::size_t frames_each = (spread::elements(spread::mesh_of(spread::crossing())) + 5) / 6;
    const int switch_at = static_cast<int>(frames_each) + 3;
    // A few frames into the second scene's picture.
    const int shot_at = switch_at + 3;
    kept_picture_run(bare, shot_at + 1, shot_at, [&](int frame, ImDrawList* dl) {
        bare.res->frame_elements = 6;
        bare.res->frame_budget_ms = 1e9;
        const bool later = frame >= switch_at;
        gpu::CanvasCallback cb = kept_picture_view(later ? second : first, 20.0f);
        cb.key = later ? 2 : 1;
        cb.scene = later ? 2 : 1;
        gpu::add_callback(dl, *bare.res, std::move(cb));
    });
    if (HasFatalFailure()) return;
    // Nothing of the first scene shows: every lit pixel is one of the white
    // lines drawn so far, which are only a part of the picture.
    std::size_t lit = 0;
    std::size_t foreign = 0;
    const Screenshot& s = *bare.shot;
    for (std::size_t i = 0; i + 3 < s.rgba.size(); i += 4) {
        const int r = s.rgba[i];
        const int g = s.rgba[i + 1];
        const int b = s.rgba[i + 2];
        if (r + g + b == 0) continue;
        ++lit;
        if (!(r == 255 && g == 255 && b == 255)) ++foreign;
    }
    EXPECT_GT(lit, 0u);
    EXPECT_EQ(foreign, 0u);
    EXPECT_EQ(bare.res->pictures_drawn, 1u); // the first only: the second is not whole yet
}

// With every kept picture whole and in use, two layers whose new pictures
// are both drawn over frames (a drawing moved whole and the highlight of all
// of it) each get whole: neither takes the other's half-drawn picture, and
// the frames stop showing pictures that are not whole.
TEST(GpuCanvasWindow, TwoLayersDrawnOverFramesAtOnceBothGetWhole) {
    if (!have_display()) GTEST_SKIP() << "no display";
    const auto filled = [] {
        auto slot = std::make_shared<gpu::MeshSlot>();
        slot->put(spread::mesh_of(spread::crossing()));
        return slot;
    };
    auto main_before = filled();
    auto highlight_before = filled();
    auto main_after = filled();
    auto highlight_after = filled();
    const int frames_each =
        static_cast<int>((spread::elements(spread::mesh_of(spread::crossing())) + 5) / 6);
    // Four whole pictures first: the drawing in three views, its highlight
    // in the last; then both change at once.
    const int change_at = 5;
    const int last = change_at + 2 * frames_each + 10;
    std::uint64_t drawn_before = 0;
    Bare bare;
    kept_picture_run(bare, last + 1, last, [&](int frame, ImDrawList* dl) {
        gpu::Resources& res = *bare.res;
        const bool changed = frame >= change_at;
        res.frame_elements = changed ? 6 : 0;
        res.frame_budget_ms = 1e9;
        if (frame == change_at) drawn_before = res.pictures_drawn;
        gpu::CanvasCallback main = kept_picture_view(changed ? main_after : main_before,
                                                     frame <= 2 ? 10.0f * frame : 30.0f);
        main.key = changed ? 2 : 1;
        main.scene = 1;
        gpu::add_callback(dl, res, std::move(main));
        if (frame < 4) return;
        gpu::CanvasCallback highlight =
            kept_picture_view(changed ? highlight_after : highlight_before, 30.0f);
        highlight.layer = gpu::kHighlightLayer;
        highlight.key = changed ? 4 : 3;
        gpu::add_callback(dl, res, std::move(highlight));
    });
    if (HasFatalFailure()) return;
    EXPECT_EQ(drawn_before, 4u);
    EXPECT_EQ(bare.res->pictures_drawn, drawn_before + 2);
    EXPECT_LT(bare.res->unfinished_frame + 5, bare.res->frames);
}

// In the application: after a zoom, the frames that show the last whole
// picture while the new one is drawn six elements a frame are not settled,
// and the settled frame's canvas is the one drawn in a single frame.
TEST(GpuCanvasWindow, AZoomDrawnOverFramesSettlesOnlyWhenItsPictureIsWholeAndAsIfDrawnAtOnce) {
    if (!have_display()) GTEST_SKIP() << "no display";
    struct Run {
        std::optional<Screenshot> shot;
        std::vector<bool> settled_since_zoom; // frames after the zoom, before the check's own
        canvas::Rect canvas;
    };
    const auto run = [](std::uint64_t frame_elements) {
        Run out;
        CadApp app = CadApp::make(Session::empty());
        app.session.new_drawing(false);
        app.ui_state.showStatusBar = false;
        app.ui_state.showFileTabs = false;
        app.session.settings.gridmode = false;
        for (int i = 0; i < 40; ++i) {
            set_header(app.session, "CECOLOR", HVal::Int{1 + i % 6});
            EXPECT_TRUE(app.session.add_entity(line({i * 10.0, 0}, {400 - i * 7.0, 50})));
        }
        app.canvas.zoom_extents_pending = true;
        const auto res = [&app] { return app.canvas.gpu_resources; };
        std::uint64_t zoom_frame = 0;
        drive(app,
              {
                  {[&](RawInput& raw) {
                       if (res()) {
                           res()->keep_from = 1;
                           res()->frame_elements = frame_elements;
                           res()->frame_budget_ms = 1e9;
                       }
                       raw.events.push_back(PointerGone{});
                   },
                   [](Frame& f) { f.screenshots.push_back(1); }},
                  {[&](RawInput& raw) {
                       // In by half the way to the next finer level: the
                       // list is kept.
                       const double l = std::log2(1.0 / app.canvas.view->scale);
                       const double frac = l - std::floor(l);
                       const double factor = frac > 1e-3 ? std::exp2(frac / 2) : std::exp2(-0.5);
                       ASSERT_TRUE(app.session.zoom_about(factor, {200, 25}));
                       zoom_frame = raw.frame;
                   },
                   [&](Frame& f) {
                       EXPECT_FALSE(app.canvas.rebuild_job);
                       for (const ShownFrame& s : app.shown_frames) {
                           if (s.frame >= zoom_frame && s.frame < f.input.frame)
                               out.settled_since_zoom.push_back(s.settled());
                       }
                       f.screenshots.push_back(2);
                   }},
                  {nullptr, nullptr},
              },
              &out.shot);
        if (app.canvas.view) out.canvas = app.canvas.view->rect;
        return out;
    };
    const Run at_once = run(0);
    const Run spread_out = run(6);
    ASSERT_TRUE(at_once.shot);
    ASSERT_TRUE(spread_out.shot);
    // Drawn at once, the frame after the zoom's own is sharp and settled.
    ASSERT_GE(at_once.settled_since_zoom.size(), 2u);
    EXPECT_FALSE(at_once.settled_since_zoom[0]);
    EXPECT_TRUE(at_once.settled_since_zoom[1]);
    // Six elements a frame: none of the frames after the zoom settled yet.
    ASSERT_GE(spread_out.settled_since_zoom.size(), 3u);
    for (std::size_t i = 0; i < spread_out.settled_since_zoom.size(); ++i) {
        EXPECT_FALSE(spread_out.settled_since_zoom[i]) << "frame " << i << " after the zoom";
    }
    // The settled canvases match; the command line floats over the foot of
    // the canvas, with its caret, so the top four fifths are compared.
    const Screenshot& a = *at_once.shot;
    const Screenshot& b = *spread_out.shot;
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    const double px = test::pixels_per_point(a);
    const canvas::Rect& r = at_once.canvas;
    const int x0 = static_cast<int>(r.min_x * px);
    const int x1 = static_cast<int>(r.max_x * px);
    const int y0 = static_cast<int>(r.min_y * px);
    const int y1 = static_cast<int>((r.min_y + r.height() * 4 / 5) * px);
    std::size_t differing = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, a.height); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, a.width); ++x) {
            const Rgb p = pixel(a, x, y);
            const Rgb q = pixel(b, x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b) ++differing;
        }
    }
    EXPECT_EQ(differing, 0u);
}


// A selection of all of a drawing made while its picture is still drawn six
// elements a frame: with a frame's highlight work cut to seven items, the
// highlight is looked up and meshed over frames, none of them settled; the
// pieces of the picture drawn before are not drawn again; and the settled
// frame is, pixel for pixel, the one whose highlight was built at once.
TEST(GpuCanvasWindow, AHighlightBuiltOverFramesEndsAsTheOneBuiltAtOnceAndRedrawsNoPiece) {
    if (!have_display()) GTEST_SKIP() << "no display";
    struct Run {
        std::optional<Screenshot> shot;
        std::uint64_t frames_built = 0;
        std::uint64_t main_drawn = 0;    // elements drawn into the drawing's pictures
        std::uint64_t main_elements = 0; // the drawing's picture's elements
        bool partial_at_selection = false;
        std::vector<bool> settled_since_selection; // before the check's own frame
        canvas::Rect canvas;
    };
    const auto run = [](std::size_t frame_work) {
        Run out;
        CadApp app = CadApp::make(Session::empty());
        app.session.new_drawing(false);
        app.ui_state.showStatusBar = false;
        app.ui_state.showFileTabs = false;
        app.session.settings.gridmode = false;
        app.session.settings.selectioneffect = 1; // solid
        app.canvas.highlight_frame_work = frame_work;
        std::vector<zendral_model::Handle> all;
        std::uint64_t selected_at = 0;
        const auto res = [&app] { return app.canvas.gpu_resources; };
        drive(app,
              {
                  {[](RawInput& raw) { raw.events.push_back(PointerGone{}); }, nullptr},
                  {[&](RawInput&) {
                       ASSERT_TRUE(res());
                       res()->keep_from = 1;
                       res()->frame_elements = 6;
                       res()->frame_budget_ms = 1e9;
                       for (int i = 0; i < 40; ++i) {
                           const auto h =
                               app.session.add_entity(line({i * 10.0, 0}, {400 - i * 7.0, 50}));
                           ASSERT_TRUE(h);
                           all.push_back(*h);
                       }
                       app.canvas.zoom_extents_pending = true;
                   },
                   nullptr},
                  {[&](RawInput& raw) {
                       // The paint of the frame before left the picture unfinished.
                       out.partial_at_selection = res()->unfinished_frame == res()->frames;
                       app.session.set_selection(all);
                       selected_at = raw.frame;
                   },
                   [&](Frame& f) {
                       for (const ShownFrame& shown : app.shown_frames) {
                           if (shown.frame >= selected_at && shown.frame < f.input.frame)
                               out.settled_since_selection.push_back(shown.settled());
                       }
                       f.screenshots.push_back(1);
                   }},
                  {nullptr,
                   [&](Frame&) {
                       if (app.canvas.view) out.canvas = app.canvas.view->rect;
                       out.frames_built = app.canvas.selection_gpu.frames_built;
                       out.main_drawn = res()->picture_elements[gpu::kMainLayer];
                       const gpu::Layer& main = res()->layers[gpu::kMainLayer];
                       for (const auto* batches : {&main.lines, &main.fills, &main.quads}) {
                           for (const gpu::Batch& b : *batches) out.main_elements += b.count;
                       }
                   }},
                  {nullptr, nullptr},
              },
              &out.shot);
        return out;
    };
    const Run at_once = run(canvas::kHighlightFrameWork);
    const Run spread_out = run(7);
    ASSERT_TRUE(at_once.shot);
    ASSERT_TRUE(spread_out.shot);
    // The selection came while the picture was still in pieces.
    EXPECT_TRUE(spread_out.partial_at_selection);
    EXPECT_EQ(at_once.frames_built, 1u);
    // Forty handles and forty primitives, seven a frame.
    EXPECT_EQ(spread_out.frames_built, 12u);
    // The frames after the selection, building the highlight, are not
    // settled.
    ASSERT_GE(spread_out.settled_since_selection.size(), 3u);
    for (std::size_t i = 0; i < spread_out.settled_since_selection.size(); ++i) {
        EXPECT_FALSE(spread_out.settled_since_selection[i]) << "frame " << i << " after it";
    }
    // The drawing's picture was drawn once, whole, its pieces never again.
    EXPECT_GT(spread_out.main_elements, 0u);
    EXPECT_EQ(spread_out.main_drawn, spread_out.main_elements);
    EXPECT_EQ(at_once.main_drawn, at_once.main_elements);
    // The settled canvases match; the command line floats over the foot of
    // the canvas, with its caret, so the top four fifths are compared.
    const Screenshot& a = *at_once.shot;
    const Screenshot& b = *spread_out.shot;
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    const double px = test::pixels_per_point(a);
    const canvas::Rect& r = at_once.canvas;
    ASSERT_GT(r.height(), 0.0f);
    std::size_t differing = 0;
    std::size_t selected = 0;
    // The selection colour, a strong blue, as the highlight test reads it.
    const auto blue = [](Rgb p) { return p.b > 200 && p.r < 160 && p.b - p.r > 80; };
    for (int y = std::max(static_cast<int>(r.min_y * px), 0);
         y < std::min(static_cast<int>((r.min_y + r.height() * 4 / 5) * px), a.height); ++y) {
        for (int x = std::max(static_cast<int>(r.min_x * px), 0);
             x < std::min(static_cast<int>(r.max_x * px), a.width); ++x) {
            const Rgb p = pixel(a, x, y);
            const Rgb q = pixel(b, x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b) ++differing;
            if (blue(p)) ++selected;
        }
    }
    EXPECT_EQ(differing, 0u);
    // The highlight is there in both.
    EXPECT_GT(selected, 100u);
}


// Every pixel of `a` is the one of `b`; else says where the first differs.
void expect_same_pixels(const Screenshot& a, const Screenshot& b) {
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    ASSERT_EQ(a.rgba.size(), b.rgba.size());
    std::size_t differ = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
        if (std::equal(a.rgba.begin() + static_cast<std::ptrdiff_t>(i),
                       a.rgba.begin() + static_cast<std::ptrdiff_t>(i + 4),
                       b.rgba.begin() + static_cast<std::ptrdiff_t>(i)))
            continue;
        if (differ++ == 0) first = i / 4;
    }
    const auto width = static_cast<std::size_t>(a.width);
    EXPECT_EQ(differ, 0u) << "the first at x " << first % width << ", y " << first / width;
}

// A 400 x 300 window with `opts`, its background list drawn by `paint`
// every frame: the screenshot of its third frame.
std::optional<Screenshot> backdrop_shot(ShellOptions opts, const std::function<void(ImDrawList*)>& paint) {
    opts.width = 400;
    opts.height = 300;
    opts.vsync = false;
    return test::third_frame_shot(opts, [&](Frame&) {
        ImDrawList* dl = ImGui::GetBackgroundDrawList();
        dl->AddRectFilled(ImVec2(0, 0), ImVec2(400, 300), IM_COL32(30, 34, 40, 255));
        // Small squares under what `paint` draws: a fill or a line a
        // pixel too wide or short shows against them.
        for (int y = 0; y < 300; y += 7)
            for (int x = 0; x < 400; x += 7)
                dl->AddRectFilled(ImVec2(x, y), ImVec2(x + 3, y + 3), IM_COL32(200, 60, 60, 255));
        paint(dl);
    });
}

// `paint` drawn with a shortcut of the renderer's on (`on`, which `done`
// counts the uses of: at least `least` of them) and off (`off`): the same
// pixels.
void expect_shortcut_keeps_pixels(const ShellOptions& on, const ShellOptions& off,
                                  const std::function<void(ImDrawList*)>& paint,
                                  std::uint64_t (*done)(), std::uint64_t least) {
    const std::uint64_t before = done();
    const std::optional<Screenshot> with = backdrop_shot(on, paint);
    EXPECT_GE(done(), before + least) << "the shortcut was taken";
    const std::optional<Screenshot> without = backdrop_shot(off, paint);
    ASSERT_TRUE(with && without);
    expect_same_pixels(*with, *without);
}

// Fills whose corners lie at fractions of a pixel (as a docked panel's do)
// are cleared over exactly the pixels their shading sets: a window of such
// fills over small squares is drawn both ways and compared pixel for pixel.
TEST(GpuCanvasWindow, FillsAtFractionsOfAPixelAreClearedOverThePixelsTheirShadingSets) {
    if (!have_display()) GTEST_SKIP() << "no display";
    ShellOptions shaded;
    shaded.clear_fills_from = 0;
    // The backdrop and eight fills.
    expect_shortcut_keeps_pixels(ShellOptions{}, shaded, [](ImDrawList* dl) {
        dl->AddRectFilled(ImVec2(10.3f, 20.7f), ImVec2(150.6f, 120.2f),
                          IM_COL32(60, 200, 60, 255));
        dl->AddRectFilled(ImVec2(170.8f, 30.1f), ImVec2(390.4f, 180.49f),
                          IM_COL32(60, 60, 200, 255));
        dl->AddRectFilled(ImVec2(40.6f, 200.2f), ImVec2(300.2f, 290.9f),
                          IM_COL32(220, 220, 220, 255));
        // A hair from the centres: shaded either way.
        dl->AddRectFilled(ImVec2(310.51f, 200.2f), ImVec2(395.3f, 290.9f),
                          IM_COL32(220, 220, 60, 255));
        // Five more, so that one frame's clears outnumber what a few
        // frames of the backdrop's alone would give.
        for (int k = 0; k < 5; ++k) {
            const float x = 5.37f + 78.0f * static_cast<float>(k);
            dl->AddRectFilled(ImVec2(x, 125.6f), ImVec2(x + 70.4f, 195.8f),
                              IM_COL32(60, 40 * k, 160, 255));
        }
    }, &gpu::fills_cleared, 9);
}

// One-pixel lines along rows and columns (a grid's, ends on pixel centres
// as the canvas's grid has them, crossing, see-through, over squares and
// cut by a clip rectangle) drawn as GL lines set the pixels their
// rectangles' shading sets: a window of them is drawn both ways and
// compared pixel for pixel.
TEST(GpuCanvasWindow, OnePixelRectanglesDrawnAsLinesSetThePixelsTheirShadingSets) {
    if (!have_display()) GTEST_SKIP() << "no display";
    ShellOptions shaded;
    shaded.pixel_lines_from = 0;
    // The grid and the short lines.
    expect_shortcut_keeps_pixels(ShellOptions{}, shaded, [](ImDrawList* dl) {
        dl->PushClipRect(ImVec2(12.5f, 9.0f), ImVec2(380.0f, 281.7f));
        // Columns, then rows across them, every 9 pixels; every fifth
        // one brighter, the rows see-through, and the last few of each
        // reaching past the clip rectangle.
        for (int k = 0; k < 40; ++k) {
            const float x = 10.0f + 9.0f * static_cast<float>(k);
            const bool past = k >= 36;
            dl->AddRectFilled(ImVec2(x, past ? 2.5f : 20.5f),
                              ImVec2(x + 1.0f, past ? 290.5f : 270.5f),
                              k % 5 == 0 ? IM_COL32(90, 100, 110, 255)
                                         : IM_COL32(60, 66, 74, 255));
        }
        for (int k = 0; k < 31; ++k) {
            const float y = 6.0f + 9.0f * static_cast<float>(k);
            const bool past = k >= 28;
            dl->AddRectFilled(ImVec2(past ? 4.5f : 20.5f, y),
                              ImVec2(past ? 395.5f : 370.5f, y + 1.0f),
                              IM_COL32(220, 230, 240, k % 5 == 0 ? 160 : 70));
        }
        // Short ones, a pixel long and more, ending between centres.
        for (int k = 0; k < 6; ++k) {
            const float x = 30.0f + 20.0f * static_cast<float>(k);
            dl->AddRectFilled(ImVec2(x, 150.3f),
                              ImVec2(x + 1.0f, 151.3f + static_cast<float>(k)),
                              IM_COL32(250, 250, 0, 255));
        }
        dl->PopClipRect();
    }, &gpu::rects_drawn_as_lines, 77);
}

// The whole window, bars, file tabs, panels and canvas, drawn with its large
// backgrounds cleared and again with every one of them shaded: the same
// pixels.
TEST(GpuCanvasWindow, BackgroundsClearedShowThePixelsTheirShadingShows) {
    if (!have_display()) GTEST_SKIP() << "no display";
    const auto shot_with = [](std::size_t clear_fills_from) {
        CadApp app = app_with_two_lines();
        app.ui_state.showStatusBar = true;
        app.ui_state.showFileTabs = true;
        // The caret held lit: the two pictures come whenever their frames do.
        app.cmdline.blink_seconds = 0.0;
        std::optional<Screenshot> shot;
        drive(app,
              {
                  {[](RawInput& raw) { raw.events.push_back(PointerGone{}); },
                   [](Frame& f) { f.screenshots.push_back(1); }},
                  {nullptr, nullptr},
              },
              &shot, clear_fills_from);
        return shot;
    };
    const std::uint64_t before = gpu::fills_cleared();
    const std::optional<Screenshot> cleared = shot_with(ShellOptions{}.clear_fills_from);
    const std::uint64_t after = gpu::fills_cleared();
    const std::optional<Screenshot> shaded = shot_with(0);
    EXPECT_GT(after, before) << "the window's backgrounds were cleared";
    EXPECT_EQ(gpu::fills_cleared(), after) << "and none without the option";
    ASSERT_TRUE(cleared && shaded);
    expect_same_pixels(*cleared, *shaded);
}

} // namespace
} // namespace zendral_ui
