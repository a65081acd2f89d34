// Keeping the canvas's display list: a list is kept while the drawing, the
// display settings and the shown space are the same and the visible area
// stays inside the area it was built for. A change of the view alone is
// built on a regen thread while the old list stays on screen; a large
// drawing that comes on screen is first shown from a quickly built stand-in
// while its full list is built on a regen thread; any other change is built
// here at once.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstddef>
#include <unordered_set>
#include <utility>

#include "siphash.hpp"
#include "zendral_base/log.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/space.hpp"
#include "zendral_render/viewport.hpp"
#include "zendral_ui/canvas/canvas.hpp"
#include "zendral_ui/canvas/canvas_rebuild.hpp"
#include "zendral_ui/shell.hpp"

namespace zendral_ui::canvas {

namespace {

bool inside(const Bounds2& inner, const Bounds2& outer) {
    return inner.min.x >= outer.min.x && inner.max.x <= outer.max.x && inner.min.y >= outer.min.y &&
           inner.max.y <= outer.max.y;
}

// The key of the shown space. An active paper viewport drawn apart is named
// by its handle alone; one drawn inside the paper list makes its view part
// of what the list shows.
std::uint64_t space_key(const zendral_engine::DocState& doc,
                        const std::optional<SplitViewport>& split) {
    if (split) return detail::sip_key(2).u8(1).u64(split->handle.value).finish();
    const auto vp = doc.layout ? doc.active_viewport_data() : std::nullopt;
    if (!vp) return detail::sip_key(1).u8(0).finish();
    const zendral_model::Viewport& v = vp->second;
    auto h = detail::sip_key(5);
    h.u8(0).u64(vp->first.value).f64(v.viewCenter.x).f64(v.viewCenter.y).f64(v.viewHeight);
    return h.finish();
}

ListKey make_key(const zendral_engine::Session& s, const zendral_engine::DocState& doc,
                 std::span<const std::pair<Bounds2, double>> views,
                 const std::optional<SplitViewport>& split) {
    ListKey k;
    k.doc = doc.id;
    k.revision = doc.revision;
    k.drawing = reinterpret_cast<std::uintptr_t>(doc.drawing.get());
    k.level = views.empty() ? 0 : detail_level(views[0].second);
    k.finest = k.level;
    for (const auto& v : views) k.finest = std::min(k.finest, detail_level(v.second));
    k.lwdisplay = s.settings.lwdisplay;
    k.transparency = s.settings.transparencyDisplay;
    k.space = space_key(doc, split);
    return k;
}

} // namespace

std::int32_t detail_level(double units_per_point) {
    const double l = std::floor(std::log2(std::max(units_per_point, 1e-300)));
    if (std::isnan(l)) return 0;
    return static_cast<std::int32_t>(std::clamp(l, double{INT_MIN}, double{INT_MAX}));
}

Rebuild decide(const CanvasState& state, const ListKey& key, const Bounds2& visible,
               std::size_t model_entities) {
    const ListKey& old = state.list_key;
    if (!state.main_list || old.doc != key.doc) {
        const bool large = model_entities >= std::max<std::size_t>(state.stand_in_min, 1);
        return large && !state.build_here ? Rebuild::StandIn : Rebuild::Foreground;
    }
    if (old == key && !state.stand_in &&
        (!state.built_rect || visible.is_empty() || inside(visible, *state.built_rect))) {
        return Rebuild::Keep;
    }
    if (old.revision == key.revision && old.drawing == key.drawing &&
        old.lwdisplay == key.lwdisplay && old.transparency == key.transparency &&
        old.space == key.space) {
        return Rebuild::Background;
    }
    return Rebuild::Foreground;
}

std::optional<Bounds2> build_area(std::span<const std::pair<Bounds2, double>> views) {
    Bounds2 area;
    for (const auto& [b, per_point] : views) {
        if (b.is_empty()) return std::nullopt;
        const double grow = std::max(b.width(), b.height()) / 2.0;
        Bounds2 g{b.min - Vec2{grow, grow}, b.max + Vec2{grow, grow}};
        if (!std::isfinite(grow) || !g.min.is_finite() || !g.max.is_finite()) return std::nullopt;
        area.merge(g);
    }
    if (area.is_empty()) return std::nullopt;
    return area;
}

gpu::MeshDetail mesh_detail(const ListKey& key, const std::optional<Bounds2>& area) {
    gpu::MeshDetail d;
    d.speck = std::exp2(key.finest);
    d.window = area;
    return d;
}

namespace {

constexpr const char* kLogTarget = "zendral_ui::canvas";

// A finished background list is installed only while it shows the drawing,
// the display settings and the space still shown; the levels may differ.
bool same_content(const ListKey& a, const ListKey& b) {
    return a.doc == b.doc && a.revision == b.revision && a.drawing == b.drawing &&
           a.lwdisplay == b.lwdisplay && a.transparency == b.transparency && a.space == b.space;
}

// Takes what the background build in flight brought, if anything.
void poll_job(CanvasState& state, const ListKey& key) {
    if (!state.rebuild_job) return;
    rebuild::PollOutcome out = state.rebuild_job->poll();
    if (std::holds_alternative<rebuild::Pending>(out)) return;
    rebuild::Job job = std::move(*state.rebuild_job);
    state.rebuild_job.reset();
    const bool first = std::exchange(state.first_job, false);
    if (auto* done = std::get_if<rebuild::Done>(&out)) {
        if ((state.main_list || first) && same_content(job.key(), key)) {
            state.install(job.key(), job.rect(), std::move(*done->built));
            state.list_drawing = std::move(state.job_drawing);
        }
        return;
    }
    zendral_base::log::warn(kLogTarget,
                            "canvas: a background rebuild failed; rebuilding on the UI thread");
    state.main_list.reset();
    state.edit_patch.reset();
    state.stand_in = false;
    state.build_here = true;
}

// The options of the main list for `key` and `area`.
zendral_render::Options list_options(const zendral_engine::DocState& doc, const ListKey& key,
                                     const std::optional<Bounds2>& area,
                                     const std::optional<SplitViewport>& split) {
    zendral_render::Options opts;
    opts.window = area;
    if (split) opts.skip_viewport = split->handle;
    opts.tolerance = 0.5 * std::exp2(key.level);
    opts.min_pattern = 2.0 * std::exp2(key.finest);
    opts.point_view = doc.view().height;
    opts.text = true;
    opts.fill = true;
    opts.lineweights = key.lwdisplay;
    opts.transparency = key.transparency;
    return opts;
}

// --- An edit shown over the kept picture ---

// At most this many entities added, changed or erased for an edit to be
// shown over the kept picture; a larger one is drawn anew.
constexpr std::size_t kPatchMost = 256;
// The old shapes of changed and erased entities are cleared from the
// picture piece by piece, each about this many points long, in at most
// this many pieces.
constexpr double kPiecePoints = 32.0;
constexpr std::size_t kPatchPieces = 256;
// Wider than the widest line the canvas draws (12 points), and a point more.
constexpr double kMarginPoints = 14.0;
// At most this many entities drawn again where the old shapes are cleared.
// Building their list and mesh is the interface thread's work in the frame
// of the edit: a line erased across a million-line drawing has tens of
// thousands around it, a good part of a second; such an edit is drawn anew
// on the regen thread instead, the picture before it shown meanwhile.
constexpr std::size_t kRegionMost = 8192;

bool patch_overlaps(const Bounds2& a, const Bounds2& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

Bounds2 patch_grown(const Bounds2& b, double by) {
    return {b.min - Vec2{by, by}, b.max + Vec2{by, by}};
}

// Whether everything of the two drawings that the model space's list reads
// besides its entities is the same.
bool same_but_entities(const zendral_model::Drawing& a, const zendral_model::Drawing& b) {
    if (!(a.header == b.header) || !(a.layers == b.layers) || !(a.linetypes == b.linetypes) ||
        !(a.text_styles == b.text_styles) || !(a.dim_styles == b.dim_styles) ||
        !(a.mleader_styles == b.mleader_styles) || !(a.table_styles == b.table_styles) ||
        !(a.mline_styles == b.mline_styles) ||
        !(a.anno_scales == b.anno_scales) || a.hidden != b.hidden || a.refedit || b.refedit ||
        a.blocks.size() != b.blocks.size()) {
        return false;
    }
    for (auto ia = a.blocks.begin(), ib = b.blocks.begin(); ia != a.blocks.end(); ++ia, ++ib) {
        if (ia->first != ib->first || ia->second != ib->second) return false;
    }
    return true;
}

// The model-space entities added, changed and erased from `old` to `now`,
// found through the store chunks the two share; none when more than
// `most` differ.
struct ModelDiff {
    std::vector<zendral_model::Handle> added, changed, erased;
    std::size_t size() const { return added.size() + changed.size() + erased.size(); }
};
std::optional<ModelDiff> model_diff(const zendral_model::EntityStore& old,
                                    const zendral_model::EntityStore& now, std::size_t most) {
    const auto old_chunks = old.chunk_slices();
    const auto new_chunks = now.chunk_slices();
    std::unordered_set<const void*> old_ids;
    std::unordered_set<const void*> new_ids;
    for (const auto& c : old_chunks) old_ids.insert(c.first);
    for (const auto& c : new_chunks) new_ids.insert(c.first);
    ModelDiff d;
    for (const auto& [id, entities] : new_chunks) {
        if (old_ids.contains(id)) continue;
        for (const zendral_model::EntityPtr& e : entities) {
            const zendral_model::EntityPtr* was = old.get(e->handle);
            if (was == nullptr) {
                d.added.push_back(e->handle);
            } else if (was->get() != e.get()) {
                d.changed.push_back(e->handle);
            }
            if (d.size() > most) return std::nullopt;
        }
    }
    for (const auto& [id, entities] : old_chunks) {
        if (new_ids.contains(id)) continue;
        for (const zendral_model::EntityPtr& e : entities) {
            if (now.contains(e->handle)) continue;
            d.erased.push_back(e->handle);
            if (d.size() > most) return std::nullopt;
        }
    }
    return d;
}

std::vector<zendral_model::Entity> patch_entities(const zendral_model::EntityStore& store,
                                                  std::span<const zendral_model::Handle> a,
                                                  std::span<const zendral_model::Handle> b) {
    std::vector<zendral_model::Entity> out;
    for (const auto handles : {a, b}) {
        for (const zendral_model::Handle h : handles) {
            if (const zendral_model::EntityPtr* e = store.get(h)) out.push_back(**e);
        }
    }
    return out;
}

// The pieces of a list's shapes, each about `piece` long (longer when there
// would be more than kPatchPieces), as boxes grown by `margin`.
std::vector<Bounds2> patch_pieces(const DisplayList& list, double piece, double margin) {
    double count = 0.0;
    for (const DPrim& p : list.prims) {
        const std::span<const Vec2> v = prim_vertices(list, p);
        if (p.kind != zendral_render::kPolyline || v.size() < 2) {
            count += 1.0;
            continue;
        }
        for (std::size_t i = 1; i < v.size(); ++i) {
            count += std::max(1.0, std::ceil(v[i - 1].dist(v[i]) / piece));
        }
    }
    if (count > static_cast<double>(kPatchPieces)) piece *= count / kPatchPieces;
    std::vector<Bounds2> out;
    for (const DPrim& p : list.prims) {
        const std::span<const Vec2> v = prim_vertices(list, p);
        if (v.empty()) continue;
        if (p.kind != zendral_render::kPolyline || v.size() == 1) {
            out.push_back(patch_grown(Bounds2::from_points(v), margin));
            continue;
        }
        for (std::size_t i = 1; i < v.size(); ++i) {
            const Vec2 a = v[i - 1];
            const Vec2 b = v[i];
            const double n = std::clamp(std::ceil(a.dist(b) / piece), 1.0, 1e6);
            for (double k = 0.0; k < n; k += 1.0) {
                const Vec2 from = a + (b - a) * (k / n);
                const Vec2 to = a + (b - a) * ((k + 1.0) / n);
                out.push_back(patch_grown(Bounds2::from_points(std::array{from, to}), margin));
            }
        }
    }
    return out;
}

// The handles of the list's primitives that may paint into any of `rects`
// (grown by `margin`), in the order the list draws them, without `left_out`;
// none when there are more than `most`.
std::optional<std::vector<zendral_model::Handle>>
patch_handles_near(const DisplayList& list, std::span<const Bounds2> boxes,
                   std::span<const Bounds2> rects, double margin,
                   const std::unordered_set<std::uint64_t>& left_out, std::size_t most) {
    std::vector<zendral_model::Handle> out;
    Bounds2 all;
    for (const Bounds2& r : rects) all.merge(patch_grown(r, margin));
    if (all.is_empty() || boxes.size() != list.prims.size()) return out;
    // A coarse grid over the rectangles' bounds says which cells they cover.
    constexpr std::size_t kSide = 256;
    const double cw = std::max(all.width() / kSide, 1e-300);
    const double ch = std::max(all.height() / kSide, 1e-300);
    const auto col = [&](double x) {
        return static_cast<std::size_t>(std::clamp((x - all.min.x) / cw, 0.0, kSide - 1.0));
    };
    const auto row = [&](double y) {
        return static_cast<std::size_t>(std::clamp((y - all.min.y) / ch, 0.0, kSide - 1.0));
    };
    std::vector<std::uint8_t> covered(kSide * kSide, 0);
    for (const Bounds2& r0 : rects) {
        const Bounds2 r = patch_grown(r0, margin);
        for (std::size_t y = row(r.min.y); y <= row(r.max.y); ++y)
            for (std::size_t x = col(r.min.x); x <= col(r.max.x); ++x) covered[y * kSide + x] = 1;
    }
    std::unordered_set<std::uint64_t> seen;
    for (std::size_t i = 0; i < list.prims.size(); ++i) {
        const Bounds2& b = boxes[i];
        const DPrim& p = list.prims[i];
        if (p.kind <= zendral_render::kRay || b.is_empty() || !patch_overlaps(b, all)) continue;
        // The grid first: on a large list most primitives lie off the
        // rectangles, and the two sets are looked up for the few that do not.
        bool near = false;
        for (std::size_t y = row(b.min.y); y <= row(b.max.y) && !near; ++y)
            for (std::size_t x = col(b.min.x); x <= col(b.max.x) && !near; ++x)
                near = covered[y * kSide + x] != 0;
        if (!near) continue;
        if (left_out.contains(p.handle) || !seen.insert(p.handle).second) continue;
        if (out.size() == most) return std::nullopt;
        out.push_back(zendral_model::Handle{p.handle});
    }
    return out;
}

bool unpatchable(const DisplayList& list) {
    for (const DPrim& p : list.prims) {
        if (p.kind <= zendral_render::kRay || p.kind == zendral_render::kMask) return true;
    }
    return false;
}

// Shows a small edit of a large model space over the kept picture of the
// list on screen, and starts the full list of the edited drawing on a regen
// thread (`spawn`); false, with nothing changed, where the edit cannot be
// shown so and is drawn anew.
bool patch_edit(CanvasState& state, const zendral_engine::DocState& doc, const ListKey& key,
                std::span<const std::pair<Bounds2, double>> views,
                const std::optional<rebuild::MeshRequest>& mesh,
                const zendral_render::Options& opts,
                const std::optional<Bounds2>& area, const std::function<bool()>& spawn) {
    const ListKey& old = state.list_key;
    if (!mesh || !state.gpu_resources || !state.main_list || state.stand_in ||
        !state.main_mesh_key || !state.list_drawing || doc.layout || views.size() != 1 || !area) {
        return false;
    }
    if (state.main_list->prims.size() < state.gpu_resources->keep_from) return false;
    if (old.doc != key.doc || old.lwdisplay != key.lwdisplay ||
        old.transparency != key.transparency || old.space != key.space) {
        return false;
    }
    if (!state.built_rect || !inside(views[0].first, *state.built_rect)) return false;
    const zendral_model::Drawing& was = *state.list_drawing;
    const zendral_model::Drawing& now = *doc.drawing;
    if (!same_but_entities(was, now)) return false;
    const std::optional<ModelDiff> diff = model_diff(was.model, now.model, kPatchMost);
    if (!diff || diff->size() == 0) return false;

    const DisplayList old_shapes = zendral_render::build_entities(
        was, patch_entities(was.model, diff->changed, diff->erased), opts);
    const DisplayList overlay = zendral_render::build_entities(
        now, patch_entities(now.model, diff->changed, diff->added), opts);
    if (unpatchable(old_shapes) || unpatchable(overlay)) return false;

    const double per_point = views[0].second;
    const double margin = kMarginPoints * per_point;
    std::vector<Bounds2> rects;
    if (state.edit_patch && state.edit_patch->generation == state.list_generation) {
        rects = state.edit_patch->rects;
    }
    for (const Bounds2& r : patch_pieces(old_shapes, kPiecePoints * per_point, margin)) {
        if (!r.is_empty()) rects.push_back(r);
    }
    // Shapes of many small parts (texts, hatches) give a piece each; past a
    // few times the budget, clearing them costs more than drawing anew.
    if (rects.size() > 4 * kPatchPieces) return false;
    std::unordered_set<std::uint64_t> left_out;
    for (const auto* hs : {&diff->changed, &diff->erased}) {
        for (const zendral_model::Handle h : *hs) left_out.insert(h.value);
    }
    const std::optional<std::vector<zendral_model::Handle>> near = patch_handles_near(
        *state.main_list, state.main_boxes.of(state.list_generation, *state.main_list), rects,
        margin, left_out, kRegionMost);
    if (!near) return false;
    const DisplayList region = zendral_render::build_entities(now, std::span(*near), opts);

    if (!spawn()) return false;
    state.job_drawing = doc.drawing;

    auto draw = std::make_shared<gpu::PatchDraw>();
    const Vec2 origin = state.main_mesh_origin;
    draw->origin = {origin.x, origin.y};
    auto h = detail::sip_key(11);
    h.u64(state.list_generation).u64(++state.patches);
    draw->key = h.finish() & ~std::uint64_t{1};
    const gpu::MeshDetail detail = mesh_detail(key, area);
    draw->region->put(
        gpu::build_mesh(region, mesh->model_background, mesh->show_lineweights, origin, detail));
    draw->overlay->put(
        gpu::build_mesh(overlay, mesh->model_background, mesh->show_lineweights, origin, detail));
    for (const Bounds2& r : rects) draw->rects.push_back({r.min.x, r.min.y, r.max.x, r.max.y});
    state.edit_patch = CanvasState::EditPatch{key, state.list_generation, std::move(rects), draw};
    return true;
}

// Follows the drawing shown with the main picture that stands in moved for
// it: a move of every object of the model space, from the drawing that
// picture stands for and with nothing else changed (told by the moved
// store's own chunks), moves it on; any other change of the drawing ends it.
// The moved picture is exact only when everything its list held lay in
// view when the move came (nothing off screen is missing from the picture)
// and nothing beyond the area that list was built for comes into view
// (`visible`).
void follow_whole_move(CanvasState& state, const zendral_engine::Session& session,
                       const zendral_engine::DocState& doc, std::size_t views,
                       const Bounds2& visible) {
    const std::shared_ptr<const zendral_model::Drawing> base =
        state.moved ? state.moved->stands_for.lock() : state.list_drawing;
    if (base == doc.drawing) return;
    const std::optional<zendral_engine::Session::WholeMove>& wm = session.whole_move;
    bool follows = base && wm && wm->doc == doc.id && wm->doc == state.list_key.doc &&
                   wm->space == zendral_model::Space::model() && !doc.layout && views == 1 &&
                   !state.stand_in && state.main_list && state.main_mesh_key &&
                   state.gpu_resources && state.main_infinite.empty() &&
                   wm->before.lock() == base && base->model.size() == doc.drawing->model.size() &&
                   same_but_entities(*base, *doc.drawing);
    if (follows) {
        const auto chunks = doc.drawing->model.chunk_slices();
        follows = chunks.size() == wm->chunks.size() &&
                  std::equal(chunks.begin(), chunks.end(), wm->chunks.begin(),
                             [](const auto& c, const void* id) { return c.first == id; });
    }
    // The picture that stands in must be whole: one still being drawn shows
    // only part of the content.
    if (follows && !state.moved) {
        follows = gpu::whole_picture(*state.gpu_resources, gpu::kMainLayer, *state.main_mesh_key) &&
                  state.built_rect && !visible.is_empty() &&
                  inside(state.main_list->bounds, visible);
        if (follows) {
            state.moved =
                CanvasState::MovedPicture{*state.main_mesh_key, Vec2{0, 0}, {}, *state.built_rect};
        }
    }
    if (!follows) {
        state.moved.reset();
        return;
    }
    const Vec2 by = state.moved->by + wm->by;
    const Bounds2 seen_before{visible.min - by, visible.max - by};
    if (!inside(seen_before, state.moved->built)) {
        state.moved.reset();
        return;
    }
    state.moved->by = by;
    state.moved->stands_for = doc.drawing;
}

} // namespace

void keep_list(CanvasState& state, const zendral_engine::Session& session,
               std::span<const std::pair<Bounds2, double>> views,
               std::optional<rebuild::MeshRequest> mesh) {
    state.list_current = false;
    const auto st = session.state();
    if (!st || !(*st)->drawing) return;
    const zendral_engine::DocState& doc = **st;
    Bounds2 visible;
    for (const auto& v : views) visible.merge(v.first);
    const std::optional<SplitViewport> split = split_viewport(doc, can_clip(state));
    const ListKey key = make_key(session, doc, views, split);
    poll_job(state, key);
    follow_whole_move(state, session, doc, views.size(), visible);
    // An edit shown over the kept picture, or one too large for that whose
    // list is built beside the frame, waits for its full list.
    if (state.rebuild_job && state.rebuild_job->key() == key &&
        ((state.edit_patch && state.edit_patch->key == key) || state.edit_waits)) {
        return;
    }
    state.edit_waits = false;
    // The first list of this drawing is on its way: a view moved meanwhile
    // (a zoom to the extents as it opens, say) is built after it, from the
    // picture it brings, rather than starting it again at every frame.
    if (state.first_job && state.rebuild_job && same_content(state.rebuild_job->key(), key)) return;
    const Rebuild decision = decide(state, key, visible, doc.layout ? 0 : doc.drawing->model.size());
    if (decision == Rebuild::Keep) {
        state.list_current = true;
        return;
    }
    // A build under way for this key and a covering area is not restarted.
    if (decision == Rebuild::Background && state.rebuild_job &&
        state.rebuild_job->serves(key, visible)) {
        return;
    }
    state.rebuild_job.reset(); // cancels it
    state.first_job = false;

    const std::optional<Bounds2> area = build_area(views);
    const zendral_render::Options opts = list_options(doc, key, area, split);
    const auto spawn_full = [&] {
        rebuild::RebuildRequest request;
        request.options = opts;
        request.space = doc.layout;
        request.mesh = mesh;
        request.mesh_detail = mesh_detail(key, area);
        request.drawing = doc.drawing;
        std::optional<rebuild::Job> job = rebuild::spawn(std::move(request), key, area, shell::wake);
        if (job) state.rebuild_job = std::move(*job);
        state.job_drawing = doc.drawing;
        return job.has_value();
    };

    // A small edit of a large model space is drawn over the kept picture at
    // once, and its full list follows from a regen thread.
    if (decision == Rebuild::Foreground && patch_edit(state, doc, key, views, mesh, opts, area,
                                                      spawn_full)) {
        return;
    }
    state.edit_patch.reset();

    // An edit of a large model space too large to show over the kept
    // picture is built on a regen thread too, the picture before it shown
    // until its list is there, when the list and mesh it replaces took a
    // good part of a frame to build: a million objects' hold the window for
    // a good part of a second. Smaller ones are drawn at once.
    constexpr double kBesideTheFrameMs = 50.0;
    if (decision == Rebuild::Foreground && !doc.layout && !state.stand_in && state.main_list &&
        state.gpu_resources && state.main_mesh_key &&
        state.main_list->prims.size() >= state.gpu_resources->keep_from &&
        state.build_ms + state.mesh_ms >= kBesideTheFrameMs && state.list_key.doc == key.doc &&
        state.list_key.space == key.space && spawn_full()) {
        state.edit_waits = true;
        return;
    }

    // A view-only change is built on a regen thread while the old list stays
    // on screen.
    if (decision == Rebuild::Background && spawn_full()) return;

    // A small model space coming on screen is built on a regen thread like
    // a large one's full list, so that this frame does not wait for it; the
    // list of another document is not shown meanwhile.
    if (decision == Rebuild::Foreground && state.first_aside && !state.build_here &&
        !doc.layout && (!state.main_list || state.list_key.doc != key.doc) && spawn_full()) {
        state.main_list.reset();
        state.list_drawing.reset();
        state.stand_in = false;
        state.first_job = true;
        if (state.first_wait.count() > 0 && state.rebuild_job->wait(state.first_wait)) {
            poll_job(state, key);
            state.list_current = state.main_list && state.list_key == key;
        }
        return;
    }

    // A large drawing coming on screen is shown from a stand-in at once, and
    // its full list follows from a regen thread started in the next frame,
    // so that the work of the regen thread's workers does not compete with
    // drawing this first frame. The stand-in carries the key it stands for,
    // so that an edit or another document meanwhile builds anew and the full
    // list is taken only while the key holds.
    if (decision == Rebuild::StandIn) {
        state.install(key, area,
                      rebuild::stand_in_built(*doc.drawing, opts, mesh, mesh_detail(key, area)));
        state.list_drawing = doc.drawing;
        state.stand_in = true;
        shell::wake();
        return;
    }

    const zendral_model::Space space =
        doc.layout ? zendral_model::Space::paper(*doc.layout) : zendral_model::Space::model();
    const auto start = std::chrono::steady_clock::now();
    rebuild::Built built;
    built.list = zendral_render::build_space(*doc.drawing, space, opts, false);
    built.list_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.install(key, area, std::move(built));
    state.list_drawing = doc.drawing;
    state.build_here = false;
    state.list_current = true;
}

std::optional<SplitViewport> split_viewport(const zendral_engine::DocState& doc, bool can_clip) {
    if (!doc.layout || !doc.drawing) return std::nullopt;
    const auto vp = doc.active_viewport_data();
    if (!vp) return std::nullopt;
    SplitViewport out{vp->first, vp->second, std::nullopt};
    if (const auto poly = zendral_render::viewport_clip(*doc.drawing, vp->first, vp->second)) {
        if (!can_clip) return std::nullopt;
        out.clip = poly->polygon;
    }
    return out;
}

bool can_clip(const CanvasState& state) {
    return state.gpu && state.gpu_resources && state.gpu_resources->clip;
}

namespace {

Bounds2 box_of(Vec2 center, double w, double h) {
    return {center - Vec2{w / 2, h / 2}, center + Vec2{w / 2, h / 2}};
}

Bounds2 overlap(const Bounds2& a, const Bounds2& b) {
    Bounds2 r{Vec2{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)},
              Vec2{std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)}};
    if (!(r.min.x <= r.max.x && r.min.y <= r.max.y)) return Bounds2{};
    return r;
}

// The model box of a sheet box for a viewport showing (c, h), and back.
Bounds2 to_model(const Bounds2& b, Vec2 vpc, double vh, Vec2 c, double h) {
    const double k = h / vh;
    return {c + (b.min - vpc) * k, c + (b.max - vpc) * k};
}
Bounds2 to_sheet(const Bounds2& b, Vec2 vpc, double vh, Vec2 c, double h) {
    const double k = vh / h;
    return {vpc + (b.min - c) * k, vpc + (b.max - c) * k};
}

bool finite_box(const Bounds2& b) {
    return !b.is_empty() && b.min.is_finite() && b.max.is_finite();
}

} // namespace

void viewport_view_set(CanvasState& state) {
    // The sheet's list holds the content of a viewport that is not drawn
    // apart, and the kept content of one that is would be stretched.
    state.main_list.reset();
    state.vp_content.key.reset();
    shell::wake();
}

std::optional<double> keep_viewport_content(CanvasState& state,
                                            const zendral_engine::Session& session,
                                            const SplitViewport& split, const ViewMap& paper,
                                            double now_ms) {
    VpContent& vc = state.vp_content;
    vc.transform.reset();
    const auto st = session.state();
    if (!st || !(*st)->drawing || !(*st)->layout) return std::nullopt;
    const zendral_engine::DocState& doc = **st;
    const zendral_model::Viewport& vp = split.viewport;
    const Vec2 vpc{vp.center.x, vp.center.y};
    const zendral_engine::View now{vp.viewCenter, vp.viewHeight};
    const std::int32_t level = detail_level(1.0 / paper.scale);
    if (!vc.last_seen || !(*vc.last_seen == now)) {
        vc.last_seen = now;
        vc.seen_ms = now_ms;
    }
    const Bounds2 sheet = box_of(vpc, vp.width, vp.height);
    const Bounds2 shown = overlap(paper.visible(), sheet);
    const Bounds2 visible = shown.is_empty()
                                ? Bounds2{}
                                : to_model(shown, vpc, vp.height, now.center, now.height);
    // Moving the viewport's view writes the viewport entity, which gives
    // the document a new drawing snapshot whenever the old one is still
    // held (by the main list, say); the change counter alone tells edits,
    // so that the content outlives moves of the view.
    auto kh = detail::sip_key(6);
    kh.u64(doc.id).u64(doc.revision);
    kh.u64(split.handle.value).u64(static_cast<std::uint64_t>(static_cast<std::int64_t>(level)));
    kh.u8(session.settings.lwdisplay).u8(session.settings.transparencyDisplay);
    const std::uint64_t key = kh.finish();

    const auto transform_for = [&]() -> std::optional<std::pair<double, Vec2>> {
        const double k = vc.built.height / now.height;
        const Vec2 shift = (vc.built.center - now.center) * (vp.height / now.height);
        if (!std::isfinite(k) || !shift.is_finite()) return std::nullopt;
        return std::pair{k, shift};
    };

    std::optional<double> repaint;
    bool keep = false;
    if (vc.list && vc.key == key) {
        if (const auto t = transform_for()) {
            const double k = t->first;
            const double e = now_ms - vc.seen_ms;
            const bool scaled = std::abs(k - 1.0) > 1e-9;
            if (scaled && e < 150.0) repaint = std::max(150.0 - e, 1.0);
            keep = k >= 0.5 && k < 2.0 &&
                   (visible.is_empty() || vc.area.is_empty() || inside(visible, vc.area)) &&
                   !(e >= 150.0 && scaled);
        }
    }
    if (!keep) {
        repaint.reset();
        Bounds2 area = visible;
        if (finite_box(area)) {
            const double grow = std::max(area.width(), area.height()) / 2.0;
            area = {area.min - Vec2{grow, grow}, area.max + Vec2{grow, grow}};
        }
        // The content is clipped to the viewport's rectangle on the sheet as
        // well as to the area, so that it never reaches past the viewport.
        const Bounds2 rect = finite_box(area)
                                 ? overlap(to_sheet(area, vpc, vp.height, now.center, now.height),
                                           sheet)
                                 : sheet;
        zendral_render::Options opts;
        opts.tolerance = 0.5 * std::exp2(level);
        opts.min_pattern = 2.0 * std::exp2(level);
        opts.point_view = paper.rect.height() / std::max(paper.scale, 1e-300);
        opts.text = true;
        opts.fill = true;
        opts.lineweights = session.settings.lwdisplay;
        opts.transparency = session.settings.transparencyDisplay;
        const auto start = std::chrono::steady_clock::now();
        vc.list = zendral_render::viewport_content(*doc.drawing,
                                                   zendral_model::Space::paper(*doc.layout),
                                                   split.handle, rect, opts);
        state.build_ms = std::chrono::duration<double, std::milli>(
                             std::chrono::steady_clock::now() - start)
                             .count();
        vc.key = key;
        vc.built = now;
        vc.area = finite_box(area) ? area : Bounds2{};
        ++vc.builds;
    }
    vc.transform = transform_for();
    return repaint;
}

bool keep_drag_mesh(CanvasState& state, const zendral_model::Drawing& drawing,
                    std::span<const Handle> handles, bool clipboard, double scale,
                    std::array<std::uint8_t, 3> background, bool transparency) {
    const ListKey& k = state.list_key;
    const double level = std::round(std::log2(std::max(scale, 1e-300)));
    const std::int64_t n =
        std::isfinite(level) ? static_cast<std::int64_t>(std::clamp(level, -1e6, 1e6)) : 0;
    auto h = detail::sip_key(13 + handles.size());
    h.u64(k.doc).u64(k.revision).u64(k.drawing).u64(static_cast<std::uint64_t>(k.level));
    h.u64(static_cast<std::uint64_t>(k.finest)).u8(k.lwdisplay).u8(k.transparency).u64(k.space);
    h.u64(static_cast<std::uint64_t>(n)).u8(background[0]).u8(background[1]).u8(background[2]);
    h.u64(handles.size());
    for (const Handle x : handles) h.u64(x.value);
    h.u8(transparency).u8(clipboard);
    const std::uint64_t key = h.finish();
    DragMesh& dm = state.drag_mesh;
    if (dm.key == key) return false;
    const double per_point = std::exp2(-static_cast<double>(n));
    zendral_render::Options opts;
    opts.tolerance = 0.5 * per_point;
    opts.min_pattern = 2.0 * per_point;
    opts.text = true;
    opts.fill = true;
    opts.lineweights = false;
    opts.transparency = transparency;
    const DisplayList list = zendral_render::build_entities(drawing, handles, opts);
    dm.origin = list.bounds.is_empty() ? Vec2{0, 0} : list.bounds.center();
    dm.slot->put(gpu::build_mesh(list, background, false, dm.origin));
    dm.key = key;
    ++dm.builds;
    ++state.mesh_builds;
    return true;
}

} // namespace zendral_ui::canvas
