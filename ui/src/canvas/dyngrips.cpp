// Dynamic-block grips: collecting them for the selection, their figures on
// the screen, which one lies under the pointer, painting them and a click.
#include "canvas/dyngrips.hpp"

#include <algorithm>
#include <cmath>

#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/canvas/canvas_overlays.hpp"

namespace zendral_ui::dyngrips {

namespace {

using zendral_engine::Session;

constexpr Color32 kDynGripHover{255, 127, 159, 255};
constexpr Color32 kDynGripOutline{16, 48, 128, 255};

// The size unit: the grip size as the single-precision number it is drawn at.
float size_unit(const Session& session) {
    return static_cast<float>(session.settings.gripsize);
}

// The selected references whose grips are shown: found in a space, block
// references, not on a locked layer (a layer missing from the table counts
// as unlocked); the first 200 of them.
std::vector<Handle> grip_references(const zendral_model::Drawing& drawing,
                                    const std::vector<Handle>& selection) {
    std::vector<Handle> kept;
    for (const Handle h : selection) {
        if (kept.size() == kMaxReferences) break;
        const zendral_model::EntityPtr* e = drawing.entity(h);
        if (e == nullptr || (*e)->kind.id() != zendral_model::KindId::Insert) continue;
        const zendral_model::Layer* layer = drawing.layer((*e)->common.layer);
        if (layer != nullptr && layer->locked) continue;
        kept.push_back(h);
    }
    return kept;
}

// The figure's box grown by the hit margin holds the point (edges included).
bool near_figure(const std::vector<Vec2>& figure, Vec2 p) {
    if (figure.empty()) return false;
    double lo_x = figure[0].x, hi_x = figure[0].x, lo_y = figure[0].y, hi_y = figure[0].y;
    for (const Vec2& q : figure) {
        lo_x = std::min(lo_x, q.x);
        hi_x = std::max(hi_x, q.x);
        lo_y = std::min(lo_y, q.y);
        hi_y = std::max(hi_y, q.y);
    }
    return p.x >= lo_x - kHitMargin && p.x <= hi_x + kHitMargin && p.y >= lo_y - kHitMargin &&
           p.y <= hi_y + kHitMargin;
}

} // namespace

GripList of_selection(CanvasState& state, const Session& session) {
    const auto st = session.state();
    if (!st) return std::make_shared<const std::vector<Hit>>();
    const zendral_engine::DocState& doc = **st;
    Cache& cache = state.dyn_cache;
    if (cache.grips && cache.doc_id == doc.id && cache.revision == doc.revision &&
        cache.selection == doc.selection) {
        return cache.grips;
    }
    auto grips = std::make_shared<std::vector<Hit>>();
    if (doc.drawing && state.dyn_services.grips) {
        const zendral_model::Drawing& drawing = *doc.drawing;
        for (const Handle h : grip_references(drawing, doc.selection)) {
            for (DynGrip& g : state.dyn_services.grips(drawing, h)) grips->emplace_back(h, std::move(g));
        }
    }
    cache.doc_id = doc.id;
    cache.revision = doc.revision;
    cache.selection = doc.selection;
    cache.grips = std::move(grips);
    return cache.grips;
}

std::vector<Vec2> outline(const ViewMap& view, const DynGrip& grip, float size) {
    const Vec2 p = view.to_screen(grip.at);
    const double s = size;
    switch (grip.shape) {
    case GripShape::Linear: {
        const Vec2 d = view.to_screen(grip.at + grip.dir) - p;
        const double len = d.len();
        // A direction too short to see on the screen points right.
        const Vec2 u = len > 1e-6 ? d / len : Vec2{1.0, 0.0};
        const Vec2 n{-u.y, u.x};
        const Vec2 base = p - u * (0.8 * s);
        return {base + n * (1.1 * s), p + u * (1.28 * s), base - n * (1.1 * s)};
    }
    case GripShape::Point:
        return {{p.x - s, p.y - s}, {p.x + s, p.y - s}, {p.x + s, p.y + s}, {p.x - s, p.y + s}};
    case GripShape::List: {
        const double m = 1.3 * s;
        return {{p.x - m, p.y - 0.6 * m}, {p.x + m, p.y - 0.6 * m}, {p.x, p.y + 0.9 * m}};
    }
    }
    return {};
}

std::optional<Hit> at(CanvasState& state, const Session& session, const ViewMap& view,
                      std::optional<Vec2> pointer) {
    // Grips that are not painted take no clicks.
    if (!pointer || !canvas::grips_shown(session)) return std::nullopt;
    const GripList grips = of_selection(state, session);
    const float s = size_unit(session);
    for (const Hit& hit : *grips) {
        if (near_figure(outline(view, hit.second, s), *pointer)) return hit;
    }
    return std::nullopt;
}

void draw(CanvasState& state, const Session& session, Shapes& out, const ViewMap& view,
          const Rect& clip, std::optional<Vec2> hover, const theme::Tokens& tokens) {
    const GripList grips = of_selection(state, session);
    const float s = size_unit(session);
    for (const auto& [handle, grip] : *grips) {
        const Vec2 p = view.to_screen(grip.at);
        if (!p.is_finite() || !clip.contains(p)) continue;
        std::vector<Vec2> figure = outline(view, grip, s);
        Color32 fill = tokens.grip_dynamic;
        if (state.active_dyn_grip == GripId{handle, grip.node, grip.part}) {
            fill = tokens.grip_hot;
        } else if (hover && near_figure(figure, *hover)) {
            fill = kDynGripHover;
        }
        // Every figure is convex: a fan from its first point fills it.
        canvas::Mesh mesh;
        mesh.vertices = figure;
        mesh.colors.assign(figure.size(), fill);
        for (std::uint32_t i = 1; i + 1 < figure.size(); ++i) {
            mesh.indices.insert(mesh.indices.end(), {0u, i, i + 1});
        }
        out.push_back(std::move(mesh));
        out.push_back(canvas::Path{std::move(figure), 1.0f, kDynGripOutline, true});
    }
}

void click(CanvasState& state, Session& session, const Hit& hit) {
    const auto& [handle, grip] = hit;
    if (grip.shape == GripShape::List) {
        state.dyn_menu = hit;
        state.dyn_menu_opened = true;
        return;
    }
    state.hot_grips.clear();
    zendral_engine::EngineResult<void> r = zendral_base::fail(
        zendral_engine::EngineError::message("dynamic grip editing is not available yet"));
    if (state.dyn_services.start_drag) {
        r = state.dyn_services.start_drag(session, handle, grip.node, grip.part);
    }
    if (r) {
        state.active_dyn_grip = GripId{handle, grip.node, grip.part};
    } else {
        session.echo(r.error());
    }
}

} // namespace zendral_ui::dyngrips
