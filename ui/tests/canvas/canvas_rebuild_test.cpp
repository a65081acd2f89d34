// The background build of the canvas's main list: which views a job serves,
// what its thread sends back, and that a dropped or failed job sends nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_model/entity/text.hpp"
#include "zendral_model/layer.hpp"
#include "zendral_model/space.hpp"
#include "zendral_render/raster.hpp"
#include "zendral_render/space.hpp"
#include "zendral_ui/canvas/canvas_rebuild.hpp"

namespace zendral_ui::canvas::rebuild {
namespace {

using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_model::Drawing;

// A drawing of `count` short lines side by side.
std::shared_ptr<const Drawing> lines(int count) {
    auto s = zendral_engine::Session::empty();
    s.new_drawing(false);
    for (int i = 0; i < count; ++i) {
        const double x = i;
        EXPECT_TRUE(s.add_entity(zendral_model::EntityKind{
            zendral_model::Line{{x, 0.0, 0.0}, {x, 1.0, 0.0}}}));
    }
    return s.docs[s.current].drawing;
}

RebuildRequest request_for(std::shared_ptr<const Drawing> drawing) {
    RebuildRequest r;
    r.drawing = std::move(drawing);
    r.options.tolerance = 0.01;
    return r;
}

// Polls like the canvas does each frame, until the job is no longer pending.
PollOutcome settle(Job& job) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        PollOutcome out = job.poll();
        if (!std::holds_alternative<Pending>(out) || std::chrono::steady_clock::now() > until) {
            return out;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Waits until the job's thread let go of its drawing snapshot: it has ended.
bool thread_ended(const std::shared_ptr<const Drawing>& drawing) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (drawing.use_count() > 1) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

ListKey some_key() {
    ListKey k;
    k.doc = 3;
    k.revision = 7;
    k.drawing = 0x1000;
    k.level = -2;
    k.finest = -3;
    k.lwdisplay = true;
    k.transparency = false;
    k.space = 99;
    return k;
}

TEST(CanvasRebuild, ServesTheSameKeyInsideItsArea) {
    const ListKey key = some_key();
    auto drawing = lines(0);
    auto job = spawn(request_for(drawing), key, Bounds2{{0, 0}, {100, 100}}, {});
    auto whole = spawn(request_for(drawing), key, std::nullopt, {});
    ASSERT_TRUE(job && whole);

    struct Case {
        Bounds2 visible;
        bool served;
    };
    const Case cases[] = {
        {{{10, 10}, {100, 100}}, true}, // edges included
        {{{0, 0}, {100, 100}}, true},
        {{{10, 10}, {101, 50}}, false}, // one edge outside
        {{{-1, 10}, {50, 50}}, false},
        {{{50, 50}, {10, 10}}, false}, // minimum above maximum
    };
    for (const Case& c : cases) {
        EXPECT_EQ(job->serves(key, c.visible), c.served)
            << c.visible.min.x << "," << c.visible.min.y << " " << c.visible.max.x << ","
            << c.visible.max.y;
        EXPECT_TRUE(whole->serves(key, c.visible)); // no area: every view
    }

    // Any one field of the key changed: the job serves nothing.
    struct Change {
        const char* what;
        void (*change)(ListKey&);
    };
    const Change changes[] = {
        {"doc", [](ListKey& k) { ++k.doc; }},
        {"revision", [](ListKey& k) { ++k.revision; }},
        {"drawing", [](ListKey& k) { ++k.drawing; }},
        {"level", [](ListKey& k) { ++k.level; }},
        {"finest", [](ListKey& k) { ++k.finest; }},
        {"lwdisplay", [](ListKey& k) { k.lwdisplay = !k.lwdisplay; }},
        {"transparency", [](ListKey& k) { k.transparency = !k.transparency; }},
        {"space", [](ListKey& k) { ++k.space; }},
    };
    for (const Change& c : changes) {
        ListKey other = key;
        c.change(other);
        EXPECT_FALSE(whole->serves(other, Bounds2{{10, 10}, {20, 20}})) << c.what;
        EXPECT_FALSE(job->serves(other, Bounds2{{10, 10}, {20, 20}})) << c.what;
    }
    job.reset();
    whole.reset();
    EXPECT_TRUE(thread_ended(drawing));
}

TEST(CanvasRebuild, SendsTheListOnceAndAsksForARepaint) {
    auto drawing = lines(20);
    std::atomic<int> wakes{0};
    auto job = spawn(request_for(drawing), some_key(), std::nullopt, [&] { ++wakes; });
    ASSERT_TRUE(job);
    PollOutcome out = settle(*job);
    auto* done = std::get_if<Done>(&out);
    ASSERT_TRUE(done && done->built);
    EXPECT_EQ(done->built->list.prims.size(), 20u);
    EXPECT_FALSE(done->built->list.sheet); // model space
    EXPECT_FALSE(done->built->mesh);       // none asked for
    EXPECT_GE(done->built->list_ms, 0.0);
    EXPECT_TRUE(thread_ended(drawing));
    EXPECT_EQ(wakes.load(), 1);
    // One message per job: the end of the thread follows it.
    EXPECT_TRUE(std::holds_alternative<Failed>(job->poll()));
}

TEST(CanvasRebuild, BuildsTheNamedLayout) {
    auto drawing = lines(3);
    RebuildRequest r = request_for(drawing);
    r.space = "Layout1";
    const std::optional<Built> built = run(r);
    ASSERT_TRUE(built);
    EXPECT_TRUE(built->list.sheet); // the paper, not the model
}

// The colour of the first thin line vertex of a mesh.
std::array<std::uint8_t, 4> first_line_rgba(const gpu::MeshData& mesh) {
    if (mesh.lines.size() < gpu::kLineStride) return {};
    return {mesh.lines[8], mesh.lines[9], mesh.lines[10], mesh.lines[11]};
}

TEST(CanvasRebuild, MeshesTheListOnTheBackgroundOfItsSpace) {
    auto s = zendral_engine::Session::empty();
    s.new_drawing(false);
    ASSERT_TRUE(s.add_entity(zendral_model::EntityKind{zendral_model::XLine{{{0, 0, 0}, {1, 0, 0}}}}));
    ASSERT_TRUE(s.add_entity(zendral_model::EntityKind{
        zendral_model::Line{{1000.0, 0.0, 0.0}, {1010.0, 0.0, 0.0}}}));
    ASSERT_TRUE(s.add_entity(zendral_model::EntityKind{zendral_model::Ray{{{0, 0, 0}, {0, 1, 0}}}}));
    const Rgb dark{34, 40, 47};
    const Rgb white{255, 255, 255};

    RebuildRequest r = request_for(s.docs[s.current].drawing);
    r.mesh = MeshRequest{{1005.0, 0.0}, 20.0, dark, white, true};
    const std::optional<Built> model = run(r);
    ASSERT_TRUE(model && model->mesh);
    const BuiltMesh& m = *model->mesh;
    EXPECT_EQ(m.background, dark);
    EXPECT_TRUE(m.show_lineweights);
    EXPECT_FALSE(m.mesh.uploaded); // no device here: the paint callback uploads it
    ASSERT_EQ(m.mesh.lines.size(), 2 * gpu::kLineStride); // one thin segment
    // The line in the drawing's default colour stands out of the dark background.
    EXPECT_EQ(first_line_rgba(m.mesh), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    // Construction line and ray are drawn by the canvas, in list order.
    ASSERT_EQ(model->list.prims.size(), 3u);
    EXPECT_EQ(m.infinite, (std::vector<std::uint32_t>{0, 2}));
    // The origin follows the mesh-origin rule for the list's bounds.
    const Vec2 want = gpu::mesh_origin(model->list.bounds, {1005.0, 0.0}, 20.0);
    EXPECT_EQ(m.origin.x, want.x);
    EXPECT_EQ(m.origin.y, want.y);
    EXPECT_GE(m.mesh_ms, 0.0);

    // The same drawing's layout: meshed on the paper.
    r.space = "Layout1";
    const std::optional<Built> paper = run(r);
    ASSERT_TRUE(paper && paper->mesh && paper->list.sheet);
    EXPECT_EQ(paper->mesh->background, white);
}

TEST(CanvasRebuild, ASimplifiedMeshLeavesTheListAndItsPictureExact) {
    // 400 lines a hundredth long, 0.05 apart: under a point at a speck of 1.
    auto s = zendral_engine::Session::empty();
    s.new_drawing(false);
    for (int i = 0; i < 400; ++i) {
        const double x = 0.05 * i + 0.02;
        ASSERT_TRUE(s.add_entity(zendral_model::EntityKind{
            zendral_model::Line{{x, 0.2, 0.0}, {x + 0.01, 0.21, 0.0}}}));
    }
    const std::shared_ptr<const Drawing> drawing = s.docs[s.current].drawing;
    RebuildRequest r = request_for(drawing);
    r.mesh = MeshRequest{{10.0, 0.0}, 20.0, {34, 40, 47}, {255, 255, 255}, false};
    r.mesh_detail.speck = 1.0;
    const std::optional<Built> built = run(r);
    ASSERT_TRUE(built && built->mesh);
    // The mesh: one speck per cell two specks wide along the row, no segment.
    EXPECT_TRUE(built->mesh->mesh.lines.empty());
    EXPECT_EQ(built->mesh->mesh.quads.size(), 10 * gpu::kQuadStride);
    // The list keeps every segment, and its picture is the one a list built
    // apart from the canvas gives, as exports and plots build theirs.
    ASSERT_EQ(built->list.prims.size(), 400u);
    for (const zendral_render::DPrim& p : built->list.prims) EXPECT_EQ(p.count, 2u);
    const zendral_render::DisplayList apart =
        zendral_render::build_space(*drawing, zendral_model::Space::model(), r.options, false);
    const auto view = zendral_render::raster::View::fit(apart.bounds, 2000, 40, 0.05);
    const auto a = zendral_render::raster::render(built->list, view, {});
    const auto b = zendral_render::raster::render(apart, view, {});
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->rgba == b->rgba);
}

TEST(CanvasRebuild, AFailedBuildEndsTheJobWithARepaint) {
    std::atomic<int> wakes{0};
    auto job = spawn(RebuildRequest{}, some_key(), std::nullopt, [&] { ++wakes; });
    ASSERT_TRUE(job);
    EXPECT_TRUE(std::holds_alternative<Failed>(settle(*job)));
    // The repaint follows the end of the channel; give it the moment it needs.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (wakes.load() == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(wakes.load(), 1);
}

TEST(CanvasRebuild, ACancelledBuildGivesNothing) {
    auto drawing = lines(5);
    RebuildRequest r = request_for(drawing);
    auto flag = std::make_shared<std::atomic<bool>>(true);
    r.options.cancel = flag;
    EXPECT_FALSE(run(r)); // set while the list was built: stopped without a result
    flag->store(false);
    const std::optional<Built> built = run(r);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->list.prims.size(), 5u);
}

TEST(CanvasRebuild, ADroppedJobSendsNothingAndAsksForNoRepaint) {
    // Large enough that the job is dropped long before its list is built.
    auto drawing = lines(20'000);
    std::atomic<int> wakes{0};
    auto job = spawn(request_for(drawing), some_key(), std::nullopt, [&] { ++wakes; });
    ASSERT_TRUE(job);
    job.reset();
    ASSERT_TRUE(thread_ended(drawing));
    EXPECT_EQ(wakes.load(), 0);
}

TEST(CanvasRebuild, ReplacingAJobCancelsTheOldOne) {
    auto big = lines(20'000);
    auto small = lines(1);
    std::atomic<int> wakes{0};
    auto job = spawn(request_for(big), some_key(), std::nullopt, [&] { ++wakes; });
    ASSERT_TRUE(job);
    auto next = spawn(request_for(small), some_key(), std::nullopt, [&] { ++wakes; });
    ASSERT_TRUE(next);
    *job = std::move(*next);
    ASSERT_TRUE(thread_ended(big));
    PollOutcome out = settle(*job);
    auto* done = std::get_if<Done>(&out);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->built->list.prims.size(), 1u); // the new job's result
    ASSERT_TRUE(thread_ended(small));
    EXPECT_EQ(wakes.load(), 1); // the cancelled one asked for none
}

// The first primitive of each entity in a list, by handle.
std::map<std::uint64_t, zendral_render::DPrim> standin_first_prims(
    const zendral_render::DisplayList& list) {
    std::map<std::uint64_t, zendral_render::DPrim> out;
    for (const zendral_render::DPrim& p : list.prims) out.emplace(p.handle, p);
    return out;
}

std::vector<Vec2> standin_vertices(const zendral_render::DisplayList& list,
                                   const zendral_render::DPrim& p) {
    return {list.points.begin() + p.first, list.points.begin() + p.first + p.count};
}

TEST(CanvasStandIn, ShowsWhatTheFullListShowsExceptTexts) {
    using zendral_model::Color;
    using zendral_model::Common;
    using zendral_model::Entity;
    using zendral_model::EntityKind;
    using zendral_model::Handle;
    Drawing d = Drawing::bare();
    for (const char* name : {"Off", "Frozen", "Red"}) d.layers.push_back(zendral_model::Layer::make(name));
    d.layer_mut("Off")->on = false;
    d.layer_mut("Frozen")->frozen = true;
    d.layer_mut("Red")->color = Color::Index{1};
    const auto on = [](const char* layer, Color color = Color::ByLayer{}, bool visible = true) {
        Common c;
        c.layer = layer;
        c.color = color;
        c.visible = visible;
        return c;
    };
    const auto line = [](Vec2 a, Vec2 b) {
        return EntityKind{zendral_model::Line{{a.x, a.y, 0.0}, {b.x, b.y, 0.0}}};
    };
    zendral_model::LwPolyline square;
    for (const Vec2 p : {Vec2{0, 0}, Vec2{4, 0}, Vec2{4, 4}, Vec2{0, 4}})
        square.vertices.push_back(zendral_geom::PolyVertex::make(p));
    square.closed = true;
    zendral_model::LwPolyline arc = square;
    arc.closed = false;
    arc.vertices[1].bulge = 1.0;
    zendral_model::Text text;
    text.insert = {0, 10, 0};
    text.height = 2.0;
    text.value = "AB";
    // (handle, common, kind, drawn by the quick path, shown in the stand-in)
    struct Case {
        std::uint64_t handle;
        Common common;
        EntityKind kind;
        bool quick;
        bool shown;
    };
    const Case cases[] = {
        {0x10, on("0"), line({0, 0}, {10, 0}), true, true},
        {0x11, on("Red"), line({0, 1}, {10, 1}), true, true},
        {0x12, on("Red", Color::Index{3}), line({0, 2}, {10, 2}), true, true},
        {0x13, on("Off"), line({0, 3}, {10, 3}), true, false},
        {0x14, on("Frozen"), line({0, 4}, {10, 4}), true, false},
        {0x15, on("0", Color::ByLayer{}, false), line({0, 5}, {10, 5}), true, false},
        {0x16, on("Red"), EntityKind{square}, true, true},
        {0x17, on("0"), EntityKind{arc}, false, true},
        {0x18, on("0"), EntityKind{zendral_model::Circle{{20, 0, 0}, 3.0}}, false, true},
        {0x19, on("0"), EntityKind{text}, false, false},
        {0x1A, on("0"), line({0, 6}, {10, 6}), true, false}, // a hidden object
    };
    for (const Case& c : cases) d.model.push(Entity{Handle{c.handle}, c.common, c.kind});
    d.hidden.insert(Handle{0x1A});

    zendral_render::Options opts;
    opts.tolerance = 0.01;
    const zendral_render::DisplayList full =
        zendral_render::build_space(d, zendral_model::Space::model(), opts, false);
    const zendral_render::DisplayList quick = stand_in(d, opts);
    const auto full_prims = standin_first_prims(full);
    const auto quick_prims = standin_first_prims(quick);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        const auto q = quick_prims.find(c.handle);
        ASSERT_EQ(q != quick_prims.end(), c.shown);
        if (!c.shown) continue;
        const auto f = full_prims.find(c.handle);
        ASSERT_NE(f, full_prims.end());
        EXPECT_EQ(q->second.rgb, f->second.rgb);
        EXPECT_EQ(q->second.fg, f->second.fg);
        if (c.quick) {
            EXPECT_EQ(standin_vertices(quick, q->second), standin_vertices(full, f->second));
        }
    }
    // Texts aside, both lists cover the same drawing.
    ASSERT_TRUE(full_prims.contains(0x19));
    zendral_geom::Bounds2 without_text;
    for (const zendral_render::DPrim& p : full.prims) {
        if (p.handle == 0x19) continue;
        for (const Vec2 v : standin_vertices(full, p)) without_text.add(v);
    }
    EXPECT_EQ(quick.bounds.min, without_text.min);
    EXPECT_EQ(quick.bounds.max, without_text.max);
}

TEST(CanvasStandIn, ChunksJoinInDrawingOrder) {
    // More entities than one chunk holds, so several workers draw them.
    const std::shared_ptr<const Drawing> d = lines(5000);
    zendral_render::Options opts;
    const zendral_render::DisplayList full =
        zendral_render::build_space(*d, zendral_model::Space::model(), opts, false);
    const zendral_render::DisplayList quick = stand_in(*d, opts);
    ASSERT_EQ(quick.prims.size(), full.prims.size());
    for (std::size_t i = 0; i < quick.prims.size(); ++i) {
        ASSERT_EQ(quick.prims[i].handle, full.prims[i].handle) << i;
        ASSERT_EQ(standin_vertices(quick, quick.prims[i]), standin_vertices(full, full.prims[i]))
            << i;
    }
}

TEST(CanvasStandIn, ItsMeshIsTheMeshOfTheStandInList) {
    // Many chunks, meshed side by side about one origin, then joined; with
    // specks of 2.5 the unit lines of neighbouring chunks share cells (five
    // units wide, not aligned with the chunks), and the whole list keeps one
    // speck per cell.
    const std::shared_ptr<const Drawing> d = lines(5000);
    zendral_render::Options opts;
    MeshRequest m;
    m.view_center = {2500, 0.5};
    m.visible_height = 10.0;
    m.model_background = {33, 40, 48};
    m.paper_background = {255, 255, 255};
    const zendral_render::DisplayList list = stand_in(*d, opts);
    const Vec2 origin = gpu::mesh_origin(list.bounds, m.view_center, m.visible_height);
    gpu::MeshDetail specks;
    specks.speck = 2.5;
    for (const gpu::MeshDetail& detail : {gpu::MeshDetail{}, specks}) {
        SCOPED_TRACE(detail.speck);
        const Built built = stand_in_built(*d, opts, m, detail);
        ASSERT_TRUE(built.mesh);
        ASSERT_EQ(built.list.prims, list.prims);
        EXPECT_EQ(built.mesh->origin, origin);
        EXPECT_EQ(built.mesh->background, m.model_background);
        const gpu::MeshData whole =
            gpu::build_mesh(list, m.model_background, false, origin, detail);
        EXPECT_EQ(built.mesh->mesh.lines, whole.lines);
        EXPECT_EQ(built.mesh->mesh.fills, whole.fills);
        EXPECT_EQ(built.mesh->mesh.quads, whole.quads);
        EXPECT_EQ(built.mesh->mesh.cuts, whole.cuts);
        EXPECT_TRUE(built.mesh->infinite.empty());
    }
    // Without the GPU only the list.
    EXPECT_FALSE(stand_in_built(*d, opts, std::nullopt, {}).mesh);
}

// The background build meshes its list as one pass over it would, also
// where the list is simplified for the screen and its pieces share speck
// cells.
TEST(CanvasRebuild, ItsMeshIsTheMeshOfItsWholeList) {
    const std::shared_ptr<const Drawing> d = lines(40'000);
    RebuildRequest r = request_for(d);
    r.mesh = MeshRequest{{20'000, 0.5}, 10.0, {33, 40, 48}, {255, 255, 255}, false};
    r.mesh_detail.speck = 2.5;
    const std::optional<Built> built = run(r);
    ASSERT_TRUE(built && built->mesh);
    const gpu::MeshData whole = gpu::build_mesh(built->list, r.mesh->model_background, false,
                                                built->mesh->origin, r.mesh_detail);
    EXPECT_FALSE(whole.quads.empty());
    EXPECT_EQ(built->mesh->mesh.lines, whole.lines);
    EXPECT_EQ(built->mesh->mesh.quads, whole.quads);
    EXPECT_EQ(built->mesh->mesh.cuts, whole.cuts);
}

} // namespace
} // namespace zendral_ui::canvas::rebuild
