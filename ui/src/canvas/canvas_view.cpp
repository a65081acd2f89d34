// The view mapping and the tiled model viewports' rectangles.
#include <algorithm>
#include <cmath>

#include "zendral_ui/canvas/canvas.hpp"

namespace zendral_ui::canvas {

Vec2 Rect::center() const {
    return {(static_cast<double>(min_x) + max_x) / 2.0, (static_cast<double>(min_y) + max_y) / 2.0};
}

bool Rect::contains(Vec2 p) const {
    return p.x >= min_x && p.x <= max_x && p.y >= min_y && p.y <= max_y;
}

ViewMap ViewMap::of_view(const Rect& rect, const zendral_engine::View& view) {
    return ViewMap{rect, view.center, rect.height() / std::max(view.height, 1e-12)};
}

Vec2 ViewMap::to_screen(Vec2 p) const {
    const Vec2 c = rect.center();
    return {c.x + (p.x - center.x) * scale, c.y - (p.y - center.y) * scale};
}

Vec2 ViewMap::to_world(Vec2 q) const {
    const Vec2 c = rect.center();
    return {center.x + (q.x - c.x) / scale, center.y - (q.y - c.y) / scale};
}

Bounds2 ViewMap::visible() const {
    Vec2 a = to_world({rect.min_x, rect.min_y});
    Vec2 b = to_world({rect.max_x, rect.max_y});
    const auto nan = [](Vec2 v) { return std::isnan(v.x) || std::isnan(v.y); };
    if (nan(a)) a = b;
    if (nan(b)) b = a;
    Bounds2 r;
    r.min = {std::min(a.x, b.x), std::min(a.y, b.y)};
    r.max = {std::max(a.x, b.x), std::max(a.y, b.y)};
    return r;
}

zendral_engine::View tile_view(const ModelTile& tile) {
    return zendral_engine::View{tile.view_center, tile.view_height};
}

std::vector<Rect> tile_rects(const Rect& canvas, std::span<const ModelTile> tiles) {
    std::vector<Rect> out;
    out.reserve(tiles.size());
    const double l = canvas.min_x;
    const double b = canvas.max_y;
    const double w = canvas.width();
    const double h = canvas.height();
    const auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
    for (const ModelTile& t : tiles) {
        const double x0 = unit(t.lower_left.x);
        const double y0 = unit(t.lower_left.y);
        const double x1 = unit(t.upper_right.x);
        const double y1 = unit(t.upper_right.y);
        out.push_back(
            Rect{static_cast<float>(l + x0 * w + 1.0), static_cast<float>(b - y1 * h + 1.0),
                 static_cast<float>(l + x1 * w - 1.0), static_cast<float>(b - y0 * h - 1.0)});
    }
    return out;
}

bool tile_click(zendral_engine::Session& session, std::span<const ModelTile> tiles,
                std::span<const Rect> rects, const Rect& view_rect, const PointerFrame& pointer,
                bool over_canvas) {
    if (!pointer.primary_click || !pointer.pos || !over_canvas) return false;
    const Vec2 at = *pointer.pos;
    if (view_rect.contains(at)) return false;
    const std::size_t n = std::min(tiles.size(), rects.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (tiles[i].current || !rects[i].contains(at)) continue;
        if (auto r = session.click_tile(i); !r) session.echo(r.error());
        return true;
    }
    return false;
}

} // namespace zendral_ui::canvas
