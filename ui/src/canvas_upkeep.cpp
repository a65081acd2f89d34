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

#include "siphash.hpp"
#include "zendral_base/log.hpp"
#include "zendral_render/space.hpp"
#include "zendral_ui/canvas.hpp"
#include "zendral_ui/canvas_rebuild.hpp"
#include "zendral_ui/shell.hpp"

namespace zendral_ui::canvas {

namespace {

bool inside(const Bounds2& inner, const Bounds2& outer) {
    return inner.min.x >= outer.min.x && inner.max.x <= outer.max.x && inner.min.y >= outer.min.y &&
           inner.max.y <= outer.max.y;
}

// The key of the shown space: the active paper viewport is drawn inside the
// paper list, so its view is part of what the list shows.
std::uint64_t space_key(const zendral_engine::DocState& doc) {
    const auto vp = doc.layout ? doc.active_viewport_data() : std::nullopt;
    if (!vp) return detail::sip_key(1).u8(0).finish();
    const zendral_model::Viewport& v = vp->second;
    auto h = detail::sip_key(5);
    h.u8(0).u64(vp->first.value).f64(v.viewCenter.x).f64(v.viewCenter.y).f64(v.viewHeight);
    return h.finish();
}

ListKey make_key(const zendral_engine::Session& s, const zendral_engine::DocState& doc,
                 std::span<const std::pair<Bounds2, double>> views) {
    ListKey k;
    k.doc = doc.id;
    k.revision = doc.revision;
    k.drawing = reinterpret_cast<std::uintptr_t>(doc.drawing.get());
    k.level = views.empty() ? 0 : detail_level(views[0].second);
    k.finest = k.level;
    for (const auto& v : views) k.finest = std::min(k.finest, detail_level(v.second));
    k.lwdisplay = s.settings.lwdisplay;
    k.transparency = s.settings.transparencyDisplay;
    k.space = space_key(doc);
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
    if (auto* done = std::get_if<rebuild::Done>(&out)) {
        if (state.main_list && same_content(job.key(), key)) {
            state.install(job.key(), job.rect(), std::move(*done->built));
        }
        return;
    }
    zendral_base::log::warn(kLogTarget,
                            "canvas: a background rebuild failed; rebuilding on the UI thread");
    state.main_list.reset();
    state.stand_in = false;
    state.build_here = true;
}

// The options of the main list for `key` and `area`.
zendral_render::Options list_options(const zendral_engine::DocState& doc, const ListKey& key,
                                     const std::optional<Bounds2>& area) {
    zendral_render::Options opts;
    opts.window = area;
    opts.tolerance = 0.5 * std::exp2(key.level);
    opts.min_pattern = 2.0 * std::exp2(key.finest);
    opts.point_view = doc.view().height;
    opts.text = true;
    opts.fill = true;
    opts.lineweights = key.lwdisplay;
    opts.transparency = key.transparency;
    return opts;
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
    const ListKey key = make_key(session, doc, views);
    poll_job(state, key);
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

    const std::optional<Bounds2> area = build_area(views);
    const zendral_render::Options opts = list_options(doc, key, area);
    const auto spawn_full = [&] {
        rebuild::RebuildRequest request;
        request.options = opts;
        request.space = doc.layout;
        request.mesh = mesh;
        request.mesh_detail = mesh_detail(key, area);
        request.drawing = doc.drawing;
        std::optional<rebuild::Job> job = rebuild::spawn(std::move(request), key, area, shell::wake);
        if (job) state.rebuild_job = std::move(*job);
        return job.has_value();
    };

    // A view-only change is built on a regen thread while the old list stays
    // on screen.
    if (decision == Rebuild::Background && spawn_full()) return;

    // A large drawing coming on screen is shown from a stand-in at once, and
    // its full list follows from a regen thread started in the next frame,
    // so that the work of the regen thread's workers does not compete with
    // drawing this first frame. The stand-in carries the key it stands for,
    // so that an edit or another document meanwhile builds anew and the full
    // list is taken only while the key holds.
    if (decision == Rebuild::StandIn) {
        state.install(key, area,
                      rebuild::stand_in_built(*doc.drawing, opts, mesh, mesh_detail(key, area)));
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
    state.build_here = false;
    state.list_current = true;
}

} // namespace zendral_ui::canvas
