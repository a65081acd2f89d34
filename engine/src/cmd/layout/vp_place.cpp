/*
 * Divides a sheet rectangle into viewports, stores them, and works out which viewports a set of
 * handles or a point refers to. add_viewports checks the rectangle, then takes the pieces from
 * split one at a time, building each record with new_viewport and adding it before the next is
 * numbered. The numbering scans the drawing itself, so build and add must alternate. The view a
 * new viewport shows comes from fit_view. Number 1 belongs to the sheet's own viewport: it is not
 * handed out here and is not designated by handles.
 */
#include "cmd/layout/vp_place.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/layout/vp_props.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/viewport.hpp"

namespace zendral_engine::cmd::layout {

namespace {

using zendral_base::fail;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::Viewport;

constexpr std::string_view kPlaceCmd = "mview";
// Both limits apply to each side separately, and a side exactly at a limit is accepted.
constexpr double kPlaceMinSide = 1e-6;
constexpr double kPlaceMaxSide = 10'000'000.0;

Bounds2 place_box(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y1}};
}

// The middle of an axis without overflow: ends of different signs add their
// halves, otherwise the lower end plus half the extent.
double place_mid(double lo, double hi) {
    // For -1e308 and 1e308 the extent would overflow to infinity, while the halves add up to 0.
    if ((lo < 0.0) != (hi < 0.0)) return lo * 0.5 + hi * 0.5;
    // For 1e308 and 1.5e308 the sum would overflow, while the extent is 5e307 and the result
    // 1.25e308.
    return lo + (hi - lo) * 0.5;
}

// Folds A to Z only; other bytes pass through unchanged, whatever the locale.
std::string place_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

// Neighbouring pieces share their edge exactly, because they are built from the same computed
// coordinates. The y axis points up, so the top half runs from ym to y1.
std::vector<Bounds2> split(const Bounds2& rect, int count, std::string_view arrangement) {
    const double x0 = rect.min.x, y0 = rect.min.y, x1 = rect.max.x, y1 = rect.max.y;
    const double xm = (x0 + x1) * 0.5, ym = (y0 + y1) * 0.5;
    // The thirds serve only the three-way horizontal and vertical divisions; a width from 0 to 300
    // is cut near 100 and 200.
    const double xa = x0 + (x1 - x0) * (1.0 / 3.0), xb = x0 + (x1 - x0) * (2.0 / 3.0);
    const double ya = y0 + (y1 - y0) * (1.0 / 3.0), yb = y0 + (y1 - y0) * (2.0 / 3.0);
    const std::string a = place_lower(arrangement);
    const Bounds2 top = place_box(x0, ym, x1, y1), bottom = place_box(x0, y0, x1, ym);
    const Bounds2 left = place_box(x0, y0, xm, y1), right = place_box(xm, y0, x1, y1);
    const Bounds2 top_left = place_box(x0, ym, xm, y1), top_right = place_box(xm, ym, x1, y1);
    const Bounds2 bottom_left = place_box(x0, y0, xm, ym), bottom_right = place_box(xm, y0, x1, ym);
    switch (count) {
    case 2:
        // Only the first letter counts here, whereas the three-way division compares the whole
        // word. Any other text, empty included, gives side by side.
        if (!a.empty() && a.front() == 'h') return {top, bottom};
        return {left, right};
    case 3:
        if (a == "a" || a == "above") return {top, bottom_left, bottom_right};
        if (a == "b" || a == "below") return {bottom, top_left, top_right};
        if (a == "l" || a == "left") return {left, top_right, bottom_right};
        if (a == "h" || a == "horizontal")
            return {place_box(x0, yb, x1, y1), place_box(x0, ya, x1, yb),
                    place_box(x0, y0, x1, ya)};
        if (a == "v" || a == "vertical")
            return {place_box(x0, y0, xa, y1), place_box(xa, y0, xb, y1),
                    place_box(xb, y0, x1, y1)};
        // Unmatched words end here, "r" and "right" among them. A 200 by 100 sheet gives two 100
        // by 50 pieces on the left and one 100 by 100 piece on the right.
        return {top_left, bottom_left, right};
    case 4:
        return {top_left, top_right, bottom_left, bottom_right};
    default:
        return {rect};
    }
}

EngineResult<std::vector<Handle>> add_viewports(Session& session, const zendral_model::Space& space,
                                                const Bounds2& rect, int count,
                                                std::string_view arrangement) {
    if (count < 1 || count > 4) return fail(bad(kPlaceCmd, "count must be 1, 2, 3 or 4"));
    const double x0 = rect.min.x, y0 = rect.min.y, x1 = rect.max.x, y1 = rect.max.y;
    // Comparisons with NaN are false, so a NaN coordinate already fails here; the finite test
    // below is what stops infinities.
    const bool ordered = x0 <= x1 && y0 <= y1;
    const bool finite =
        std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
    if (!ordered || !finite || y1 - y0 < kPlaceMinSide || x1 - x0 < kPlaceMinSide)
        return fail(bad(kPlaceCmd, "the viewport has no area"));
    if (x1 - x0 > kPlaceMaxSide || y1 - y0 > kPlaceMaxSide)
        return fail(bad(kPlaceCmd, "the viewport is too large"));

    // Read once before the loop, so that all the new viewports get the same common properties.
    const zendral_model::Common common = session.current_common();
    // All or nothing: a document error on a later viewport takes the earlier
    // ones away again.
    return all_or_nothing(session, [&]() -> EngineResult<std::vector<Handle>> {
        auto doc = session.doc_mut();
        if (!doc) return fail(doc.error());
        Drawing& d = **doc;
        std::vector<Handle> made;
        for (const Bounds2& r : split(rect, count, arrangement)) {
            // The number is looked up again on each turn and counts the viewport just added: with
            // 4 as the largest so far, three pieces get 5, 6 and 7.
            Viewport vp = viewports::new_viewport(d, r, viewports::next_viewport_id(d));
            auto added = d.add(space, common, zendral_model::EntityKind{std::move(vp)});
            if (!added) return fail(EngineError(added.error()));
            made.push_back(*added);
        }
        return made;
    });
}

} // namespace zendral_engine::cmd::layout

namespace zendral_engine::cmd::layout::viewports {

Viewport new_viewport(const Drawing& drawing, const Bounds2& rect, std::uint32_t id) {
    Viewport vp;
    // A reversed or NaN rectangle leaves size and centre at the record's defaults.
    if (rect.min.x <= rect.max.x && rect.min.y <= rect.max.y) {
        vp.width = rect.max.x - rect.min.x;
        vp.height = rect.max.y - rect.min.y;
        vp.center = {place_mid(rect.min.x, rect.max.x), place_mid(rect.min.y, rect.max.y), 0.0};
    }
    // Needs the width and height set above, since the fit depends on their ratio.
    const FitView view = fit_view(drawing, vp.width, vp.height);
    vp.viewCenter = view.center;
    vp.viewHeight = view.height;
    vp.id = id;
    vp.locked = false;
    vp.on = true;
    for (const auto& layer : drawing.layers.records())
        if (layer.vpFreezeNew) vp.frozenLayers.push_back(layer.name);
    return vp;
}

std::uint32_t next_viewport_id(const Drawing& drawing) {
    std::uint32_t largest = 0;
    for (const auto& layout : drawing.layouts)
        for (const auto& e : layout.entities)
            if (const auto* vp = e->kind.get<Viewport>()) largest = std::max(largest, vp->id);
    // Adding one would wrap round to 0, so at the ceiling the largest number itself is returned.
    if (largest == std::numeric_limits<std::uint32_t>::max()) return largest;
    // With no viewports the sum is 1, which is raised to 2 to keep clear of the sheet's own
    // number.
    return std::max<std::uint32_t>(largest + 1, 2);
}

std::vector<Handle> viewports_in(const Drawing& drawing, const zendral_model::Space& space,
                                 std::span<const Handle> handles) {
    std::vector<Handle> out;
    const auto* store = drawing.space(space);
    if (store == nullptr) return out;
    auto add = [&out](Handle h) {
        if (std::find(out.begin(), out.end(), h) == out.end()) out.push_back(h);
    };
    for (Handle h : handles) {
        // Handles that are not in this space are skipped without an error.
        const auto* e = store->get(h);
        if (e == nullptr) continue;
        const auto* vp = (*e)->kind.get<Viewport>();
        if (vp != nullptr && vp->id != 1) {
            add(h);
            continue;
        }
        // A clip boundary stands for the viewport it clips; the sheet's own
        // viewport is never designated, even through a clip link.
        for (const auto& other : *store) {
            const auto* clipped = other->kind.get<Viewport>();
            // A viewport without a clip never matches. If several share the boundary, the first in
            // store order is taken.
            if (clipped != nullptr && clipped->id != 1 && clipped->clip == h) {
                add(other->handle);
                break;
            }
        }
    }
    return out;
}

nlohmann::json with(nlohmann::json value, std::string_view key, nlohmann::json member) {
    // A member already stored under this key is replaced.
    if (value.is_object()) value[std::string(key)] = std::move(member);
    return value;
}

bool contains(const Drawing& drawing, Handle handle, const Viewport& vp, Vec2 point) {
    const auto outline = zendral_render::viewport_clip(drawing, handle, vp);
    if (!outline) {
        // A NaN coordinate makes these comparisons false and so counts as outside. With centre 50
        // and width 100, x from 0 to 100 is inside.
        return std::abs(point.x - vp.center.x) <= vp.width / 2.0 &&
               std::abs(point.y - vp.center.y) <= vp.height / 2.0;
    }
    // The bounds test below looks for reasons to reject, and NaN would slip past it, so such
    // points are turned away first.
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return false;
    const Bounds2& b = outline->bounds;
    if (point.x < b.min.x || point.x > b.max.x || point.y < b.min.y || point.y > b.max.y)
        return false;
    // By the even-odd rule, a region the outline encloses twice counts as outside.
    return zendral_geom::even_odd_contains(outline->polygon, point);
}

} // namespace zendral_engine::cmd::layout::viewports
