// The canvas's drawing through its own GPU pipelines: the main list and the
// highlights as meshes kept on the GPU, drawn each frame with a new view,
// and construction lines and rays, which no mesh can hold, clipped to each
// view and painted with the toolkit.
#include <imgui.h>

#include <algorithm>
#include <chrono>

#include "canvas_paint.hpp"
#include "siphash.hpp"
#include "zendral_ui/canvas/canvas.hpp"
#include "zendral_ui/gpu/gpu_canvas.hpp"
#include "zendral_ui/gpu/gpu_mesh.hpp"
#include "zendral_render/space.hpp"
#include "zendral_ui/shell.hpp"

namespace zendral_ui::canvas {

namespace {

// World units the view shows from top to bottom.
double visible_height(const ViewMap& view) {
    return view.rect.height() / std::max(view.scale, 1e-300);
}

std::vector<std::uint32_t> infinite_of(const DisplayList& list,
                                       std::span<const std::uint32_t> prims) {
    std::vector<std::uint32_t> out;
    for (const std::uint32_t i : prims) {
        if (i < list.prims.size() && list.prims[i].kind <= zendral_render::kRay) out.push_back(i);
    }
    return out;
}

gpu::CanvasCallback mesh_callback(const std::shared_ptr<gpu::MeshSlot>& slot, std::uint64_t key,
                                  Vec2 origin, const ViewMap& view, std::size_t layer) {
    gpu::CanvasCallback cb;
    cb.pending = slot;
    cb.key = key;
    cb.offset = {static_cast<float>(origin.x - view.center.x),
                 static_cast<float>(origin.y - view.center.y)};
    const Vec2 c = view.rect.center();
    cb.center = {static_cast<float>(c.x), static_cast<float>(c.y)};
    cb.layer = layer;
    cb.scale = static_cast<float>(view.scale);
    cb.view_center = {view.center.x, view.center.y};
    return cb;
}

// Construction lines and rays of `list` as 1-point segments across the view.
void paint_infinite(ImDrawList* dl, const ViewMap& view, const DisplayList& list,
                    std::span<const std::uint32_t> prims, const std::optional<Color32>& color,
                    std::array<std::uint8_t, 3> background, float width) {
    if (prims.empty()) return;
    Shapes shapes;
    for (const std::uint32_t i : prims) {
        if (i >= list.prims.size()) continue;
        const DPrim& p = list.prims[i];
        const std::span<const Vec2> v = prim_vertices(list, p);
        if (v.size() < 2) continue;
        const auto [a, b] = clip_infinite(view, p.kind == zendral_render::kRay, v[0], v[1]);
        shapes.push_back(Segment{a, b, width, color ? *color : prim_color32(p, background)});
    }
    paint(dl, shapes);
}

} // namespace

void build_main_mesh(CanvasState& state, const DisplayList& list,
                     std::array<std::uint8_t, 3> background, bool lineweights, Vec2 origin) {
    const auto start = std::chrono::steady_clock::now();
    state.main_mesh->put(gpu::build_mesh_parallel(list, background, lineweights, origin,
                                                  mesh_detail(state.list_key, state.built_rect)));
    state.main_mesh_key =
        list_mesh_key(state.list_key, state.list_generation, background, lineweights, origin);
    state.main_mesh_origin = origin;
    state.main_infinite.clear();
    for (std::size_t i = 0; i < list.prims.size(); ++i) {
        if (list.prims[i].kind <= zendral_render::kRay) {
            state.main_infinite.push_back(static_cast<std::uint32_t>(i));
        }
    }
    ++state.mesh_builds;
    state.mesh_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void draw_main_gpu(ImDrawList* dl, CanvasState& state, const ViewMap& view,
                   std::array<std::uint8_t, 3> background, bool lineweights, bool keep_mesh) {
    if (!state.gpu_resources || !state.main_list) return;
    const DisplayList& list = *state.main_list;
    if (!keep_mesh || !state.main_mesh_key) {
        const Vec2 origin = gpu::mesh_origin(list.bounds, view.center, visible_height(view));
        const std::uint64_t key =
            list_mesh_key(state.list_key, state.list_generation, background, lineweights, origin);
        if (state.main_mesh_key != key) {
            build_main_mesh(state, list, background, lineweights, origin);
        }
    }
    gpu::CanvasCallback cb = mesh_callback(state.main_mesh, *state.main_mesh_key,
                                           state.main_mesh_origin, view, gpu::kMainLayer);
    if (!keep_mesh && state.edit_patch && state.edit_patch->generation == state.list_generation) {
        cb.patch = state.edit_patch->draw;
    }
    // After a move of everything, the picture from before it stands in moved
    // until the list's own picture is whole.
    if (state.moved && state.gpu_resources &&
        (state.moved->key == *state.main_mesh_key ||
         !gpu::whole_picture(*state.gpu_resources, gpu::kMainLayer, *state.main_mesh_key))) {
        cb.moved = gpu::CanvasCallback::Moved{state.moved->key,
                                              {state.moved->by.x, state.moved->by.y}};
    } else {
        state.moved.reset();
    }
    // No frame of a stand-in counts as settled, so its first picture need not
    // be GL's to the pixel. A drawing's own first picture may be drawn so
    // too, to be on screen sooner, and is drawn again by GL.
    cb.quick_picture = true;
    cb.quick_until_exact = !state.stand_in;
    // While a new picture of the drawing is drawn over frames, the last one
    // of the same drawing and space stands in for it; never one of another.
    auto scene = detail::sip_key(2);
    scene.u64(state.list_key.doc).u64(state.list_key.space);
    cb.scene = std::max<std::uint64_t>(scene.finish(), 1);
    if (!keep_mesh) {
        // A zoom of a large list is shown at once from the last sharp
        // picture scaled to the new view, while the regen thread builds the
        // list for it or, when the list is kept, until the frame after the
        // zoom stops; that frame draws it sharp. A pan at the same scale is
        // drawn sharp from the mesh: the moved picture would leave the
        // margins it uncovers empty for as long as a drag lasts.
        const bool moving = !state.main_view_shown || !(view == *state.main_view_shown);
        cb.stretch = list.prims.size() >= state.gpu_resources->keep_from &&
                     state.sharp_scale && view.scale != *state.sharp_scale &&
                     (state.rebuild_job.has_value() || moving);
        state.stretched = cb.stretch;
        state.main_view_shown = view;
        if (!cb.stretch) state.sharp_scale = view.scale;
        // The regen thread asks for the frame once its list is there; a kept
        // list is drawn sharp in the next frame.
        if (cb.stretch && !state.rebuild_job) shell::wake();
    }
    gpu::add_callback(dl, *state.gpu_resources, std::move(cb));
    paint_infinite(dl, view, list, state.main_infinite, std::nullopt, background, 1.0f);
}

namespace {

// Appends `part` to `into`: a highlight's primitives stand alone (no cuts,
// no specks shared between them), so the meshes of consecutive runs of
// them joined in order are the bytes of one build over all of them.
void append_mesh(gpu::MeshData& into, gpu::MeshData&& part) {
    if (into.fills.capacity() == 0 && into.quads.capacity() == 0) {
        into.fills = std::move(part.fills);
        into.quads = std::move(part.quads);
        return;
    }
    into.fills.insert(into.fills.end(), part.fills.begin(), part.fills.end());
    into.quads.insert(into.quads.end(), part.quads.begin(), part.quads.end());
}

// Carries a highlight's build on by at most `budget` items looked up plus
// primitives meshed, at least one of either, in runs of at most `kRun`, and
// no further run once `spend` has passed since the start: on a busy machine
// the budget's work took the frame several times its share. True once its
// mesh is whole.
bool build_on(HighlightBuild& b, const DisplayList& list, std::size_t items,
              const HighlightIndices& indices, Color32 color, bool dashed, float width,
              std::size_t budget, std::chrono::duration<double, std::milli> spend) {
    constexpr std::size_t kRun = 65'536;
    const auto stop_at = std::chrono::steady_clock::now() +
                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(spend);
    budget = std::max<std::size_t>(budget, 1);
    std::size_t done = 0;
    const auto out_of_time = [&] {
        return done > 0 && std::chrono::steady_clock::now() >= stop_at;
    };
    while (!b.found && done < budget && !out_of_time()) {
        const std::size_t n = std::min({budget - done, items - b.looked_up, kRun});
        if (n > 0) {
            const std::vector<std::uint32_t> part = indices(b.looked_up, n);
            b.prims.insert(b.prims.end(), part.begin(), part.end());
            b.looked_up += n;
            done += n;
        }
        if (b.looked_up < items) continue;
        if (!std::is_sorted(b.prims.begin(), b.prims.end()))
            std::sort(b.prims.begin(), b.prims.end());
        b.prims.erase(std::unique(b.prims.begin(), b.prims.end()), b.prims.end());
        b.found = true;
    }
    while (b.found && b.meshed < b.prims.size() && done < budget && !out_of_time()) {
        const std::size_t n = std::min({budget - done, b.prims.size() - b.meshed, kRun});
        const std::span<const std::uint32_t> run(b.prims.data() + b.meshed, n);
        gpu::MeshData part = gpu::build_highlight_mesh(list, run, color, dashed, b.origin, width);
        // The whole mesh is about as many bytes for each primitive as this
        // run's: reserved once, so that a million primitives are not copied
        // again at each doubling.
        if (b.meshed == 0 && n < b.prims.size()) {
            const double per = static_cast<double>(b.prims.size()) / static_cast<double>(n);
            b.mesh.fills.reserve(static_cast<std::size_t>(part.fills.size() * per * 1.05));
            b.mesh.quads.reserve(static_cast<std::size_t>(part.quads.size() * per * 1.05));
        }
        append_mesh(b.mesh, std::move(part));
        b.meshed += n;
        done += n;
    }
    return b.found && b.meshed == b.prims.size();
}

} // namespace

void draw_highlight_gpu(ImDrawList* dl, CanvasState& state, GpuHighlight& cache,
                        std::size_t layer, std::uint64_t identity, const ViewMap& view,
                        const DisplayList& list, std::size_t items,
                        const HighlightIndices& indices, Color32 color, float width,
                        bool dashed) {
    if (!state.gpu_resources) return;
    const Vec2 origin = gpu::mesh_origin(list.bounds, view.center, visible_height(view));
    auto h = detail::sip_key(9);
    h.u64(identity).f64(origin.x).f64(origin.y);
    h.u8(color.r).u8(color.g).u8(color.b).u8(color.a).f64(width).u8(dashed);
    const std::uint64_t key = h.finish();
    if (cache.key != key) {
        // A build for another key (another selection, list or view) is
        // dropped; one for this key goes on where it stopped.
        if (!cache.building || cache.building->key != key) {
            cache.building = HighlightBuild{};
            cache.building->key = key;
            cache.building->origin = origin;
        }
        HighlightBuild& b = *cache.building;
        ++cache.frames_built;
        if (!build_on(b, list, items, indices, color, dashed, width, state.highlight_frame_work,
                      state.highlight_frame_ms)) {
            // Not whole yet: the frames go on, none showing the drawing as
            // it stands, and none showing the highlight of before.
            state.stretched = true;
            shell::wake();
            return;
        }
        cache.slot->put(std::move(b.mesh));
        cache.infinite = infinite_of(list, b.prims);
        const std::size_t prims = b.prims.size();
        cache.building.reset();
        cache.key = key;
        cache.origin = origin;
        ++state.mesh_builds;
        // With the rasteriser on the processor, building the highlight of a
        // large selection and sending it to GL are each a good part of a
        // frame: it is sent, and drawn over frames, from the next frame on.
        const std::uint64_t spread = state.gpu_resources->frame_elements;
        if (spread > 0 && prims >= spread) {
            state.stretched = true;
            shell::wake();
            return;
        }
    }
    cache.building.reset();
    gpu::CanvasCallback cb = mesh_callback(cache.slot, key, cache.origin, view, layer);
    cb.dash = dashed ? 10.0f : 0.0f;
    gpu::add_callback(dl, *state.gpu_resources, std::move(cb));
    paint_infinite(dl, view, list, cache.infinite, color, {}, width);
}

void draw_viewport_content(ImDrawList* dl, CanvasState& state, const SplitViewport& split,
                           const ViewMap& paper, std::array<std::uint8_t, 3> background,
                           bool lineweights) {
    VpContent& vc = state.vp_content;
    if (!vc.list || !vc.transform) return;
    const DisplayList& list = *vc.list;
    const auto [k, shift] = *vc.transform;
    const zendral_model::Viewport& vp = split.viewport;
    const Vec2 vpc{vp.center.x, vp.center.y};
    if (!state.gpu || !state.gpu_resources) {
        // Sheet point = k · built point + (1 − k) · vpc + shift: the sheet's
        // mapping scaled by k about a moved centre.
        const ViewMap shown{paper.rect, (paper.center - vpc * (1.0 - k) - shift) / k,
                            paper.scale * k};
        const Vec2 a = paper.to_screen(vpc + Vec2{-vp.width / 2, vp.height / 2});
        const Vec2 b = paper.to_screen(vpc + Vec2{vp.width / 2, -vp.height / 2});
        dl->PushClipRect(ImVec2(static_cast<float>(a.x), static_cast<float>(a.y)),
                         ImVec2(static_cast<float>(b.x), static_cast<float>(b.y)), true);
        Shapes shapes;
        draw_list(shapes, shown, list, background, lineweights);
        paint(dl, shapes);
        dl->PopClipRect();
        return;
    }
    gpu::Resources& res = *state.gpu_resources;
    if (res.clip) {
        // The clip outline, or the rectangle, as one triangle fan.
        std::vector<Vec2> outline =
            split.clip ? *split.clip
                       : std::vector<Vec2>{vpc + Vec2{-vp.width / 2, -vp.height / 2},
                                           vpc + Vec2{vp.width / 2, -vp.height / 2},
                                           vpc + Vec2{vp.width / 2, vp.height / 2},
                                           vpc + Vec2{-vp.width / 2, vp.height / 2}};
        auto h = detail::sip_key(1 + 2 * outline.size());
        for (const Vec2 p : outline) h.f64(p.x).f64(p.y);
        const std::uint64_t mask_key = h.finish();
        if (vc.mask_key != mask_key) {
            DisplayList mask;
            const Bounds2 box = Bounds2::from_points(outline);
            vc.mask_origin = box.is_empty() ? Vec2{0, 0} : box.center();
            zendral_render::DPrim prim;
            prim.kind = zendral_render::kTris;
            prim.rgb = {255, 255, 255};
            for (std::size_t i = 1; i + 1 < outline.size(); ++i) {
                mask.tris.insert(mask.tris.end(), {outline[0], outline[i], outline[i + 1]});
            }
            prim.count = static_cast<std::uint32_t>(mask.tris.size());
            mask.prims.push_back(prim);
            for (const Vec2 p : mask.tris) mask.bounds.add(p);
            vc.mask_slot->put(gpu::build_mesh(mask, background, false, vc.mask_origin));
            vc.mask_key = mask_key;
            ++state.mesh_builds;
        }
        gpu::CanvasCallback m =
            mesh_callback(vc.mask_slot, *vc.mask_key, vc.mask_origin, paper, gpu::kClipLayer);
        m.clip = gpu::ClipMode::WriteMask;
        gpu::add_callback(dl, res, std::move(m));
    }
    const Vec2 origin = gpu::mesh_origin(list.bounds, paper.center, visible_height(paper));
    auto h = detail::sip_key(7);
    h.u64(vc.builds).f64(origin.x).f64(origin.y);
    h.u8(background[0]).u8(background[1]).u8(background[2]).u8(lineweights);
    const std::uint64_t key = h.finish();
    if (vc.mesh_key != key) {
        const auto start = std::chrono::steady_clock::now();
        vc.mesh_slot->put(gpu::build_mesh(list, background, lineweights, origin));
        vc.mesh_key = key;
        vc.mesh_origin = origin;
        ++state.mesh_builds;
        state.mesh_ms = std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now() - start)
                            .count();
    }
    gpu::CanvasCallback cb =
        mesh_callback(vc.mesh_slot, key, vc.mesh_origin, paper, gpu::kContentLayer);
    // Mesh points are relative to the origin o: the sheet point k · (p + o)
    // + (1 − k) · vpc + shift is reached by k · p plus this translation.
    const Vec2 e = (vpc - vc.mesh_origin) * (1.0 - k) + shift;
    cb.transform = {static_cast<float>(k), 0.0f, 0.0f, static_cast<float>(k)};
    cb.translation = {static_cast<float>(e.x), static_cast<float>(e.y)};
    if (res.clip) cb.clip = gpu::ClipMode::Clipped;
    gpu::add_callback(dl, res, std::move(cb));
}

bool draw_drag_gpu(ImDrawList* dl, CanvasState& state, const zendral_engine::Session& session,
                   const ViewMap& view, std::array<std::uint8_t, 3> background, Shapes& shapes) {
    if (!state.gpu || !state.gpu_resources || !state.cursor) return false;
    const auto st = session.state();
    if (!st || !(*st)->drawing) return false;
    const zendral_model::Drawing& drawing = *(*st)->drawing;
    auto drag = session.drag(*state.cursor, *state.cursor);
    if (!drag) return false;
    const auto& [d, extra] = *drag;
    const bool transparency = session.settings.transparencyDisplay;
    if (!d.handles.empty()) {
        keep_drag_mesh(state, drawing, d.handles, d.clipboard, view.scale, background,
                       transparency);
        const DragMesh& dm = state.drag_mesh;
        gpu::CanvasCallback cb = mesh_callback(dm.slot, *dm.key, dm.origin, view, gpu::kDragLayer);
        // World point M · (p + o) of a mesh point p relative to the origin o:
        // the linear part on p, then L · o + t − o.
        const std::array<double, 6>& m = d.transform.m;
        const Vec2 o = dm.origin;
        const Vec2 e{m[0] * o.x + m[2] * o.y + m[4] - o.x, m[1] * o.x + m[3] * o.y + m[5] - o.y};
        cb.transform = {static_cast<float>(m[0]), static_cast<float>(m[1]),
                        static_cast<float>(m[2]), static_cast<float>(m[3])};
        cb.translation = {static_cast<float>(e.x), static_cast<float>(e.y)};
        gpu::add_callback(dl, *state.gpu_resources, std::move(cb));
    }
    if (!extra.empty()) {
        zendral_render::Options opts;
        opts.tolerance = 0.5 / view.scale;
        opts.min_pattern = 2.0 / view.scale;
        opts.lineweights = false;
        opts.transparency = false;
        const DisplayList pl = zendral_render::build_entities(drawing, extra, opts);
        draw_list(shapes, view, pl, background, false);
    }
    return true;
}

} // namespace zendral_ui::canvas
