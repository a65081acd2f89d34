// Selection modes typed at a "Select objects" prompt: the keyword that names
// the mode, the points it collects, the prompt for the next one and what the
// finished mode selects.
#include "zendral_engine/select/select_mode.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/select/select.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::select {

namespace utf8 = zendral_base::utf8;
using zendral_geom::Vec2;

namespace {

// One accepted spelling and the mode it starts; a mode may have several spellings.
struct Word {
    std::string_view text;
    SelectKind kind;
};

// Entries must be in lower case, because from_keyword lowers the typed text before comparing and a
// capital here would never match. Only whole words count: "wp" finds WPolygon, "wpo" finds
// nothing.
constexpr std::array<Word, 13> kWords = {{
    {"w", SelectKind::Window},
    {"window", SelectKind::Window},
    {"c", SelectKind::Crossing},
    {"crossing", SelectKind::Crossing},
    {"f", SelectKind::Fence},
    {"fence", SelectKind::Fence},
    {"wp", SelectKind::WPolygon},
    {"wpolygon", SelectKind::WPolygon},
    {"cp", SelectKind::CPolygon},
    {"cpolygon", SelectKind::CPolygon},
    {"box", SelectKind::Box},
    {"g", SelectKind::Group},
    {"group", SelectKind::Group},
}};

// Modes defined by a rectangle: push reports them complete at the second point, while fences and
// polygons go on collecting.
bool two_corners(SelectKind kind) {
    return kind == SelectKind::Window || kind == SelectKind::Crossing || kind == SelectKind::Box;
}

} // namespace

// Gives a fresh mode with no points; blank input and unknown words give nullopt.
std::optional<SelectMode> SelectMode::from_keyword(std::string_view text) {
    const std::string word = utf8::ascii_lower(utf8::trim(text));
    if (word.empty()) return std::nullopt;
    for (const Word& w : kWords) {
        if (w.text == word) return SelectMode{w.kind, {}};
    }
    return std::nullopt;
}

// Returns true once the mode needs no more points. A non-finite point, or one past kMaxModePoints,
// is dropped silently, so a rejected second corner leaves one point stored and the answer false.
bool SelectMode::push(Vec2 point) {
    if (point.is_finite() && points.size() < kMaxModePoints) points.push_back(point);
    return two_corners(kind) && points.size() >= 2;
}

Prompt SelectMode::prompt() const {
    const Accept point_or_enter{.point = true, .enter = true};
    if (kind == SelectKind::Group) {
        return Prompt::make("Enter group name", Accept{.text = true, .enter = true});
    }
    // Wording depends on whether a point is already held, and Undo is offered only when there is
    // one to take back.
    const bool first = points.empty();
    Prompt p;
    if (two_corners(kind)) {
        p = Prompt::make(first ? "Specify first corner" : "Specify opposite corner",
                         point_or_enter);
    } else if (kind == SelectKind::Fence) {
        p = first ? Prompt::make("Specify first fence point", point_or_enter)
                  : Prompt::make("Specify next fence point", point_or_enter).kw({"Undo"});
    } else {
        p = first ? Prompt::make("Specify first polygon point", point_or_enter)
                  : Prompt::make("Specify endpoint of line", point_or_enter).kw({"Undo"});
    }
    // The rubber band runs from the last point given.
    if (!first) p.base = points.back();
    return p;
}

// Runs the mode through the callbacks in session.aids. nullopt means the mode could not select at
// all (too few points, an unset callback, or Group), which is distinct from an empty list returned
// by a callback.
std::optional<std::vector<zendral_model::Handle>> SelectMode::select(const Session& session) const {
    if (points.size() < 2 || kind == SelectKind::Group) return std::nullopt;
    const DraftingAids& aids = session.aids;
    switch (kind) {
    case SelectKind::Fence:
        if (!aids.select_fence) return std::nullopt;
        return aids.select_fence(session, points);
    case SelectKind::WPolygon:
    case SelectKind::CPolygon:
        // Two points enclose no area, so a polygon needs at least three.
        if (points.size() == 2 || !aids.select_polygon) return std::nullopt;
        return aids.select_polygon(session, points, kind == SelectKind::CPolygon);
    case SelectKind::Window:
    case SelectKind::Crossing:
    case SelectKind::Box: {
        if (!aids.select_window) return std::nullopt;
        const Vec2 a = points[0];
        const Vec2 b = points[1];
        const Vec2 lo{std::min(a.x, b.x), std::min(a.y, b.y)};
        const Vec2 hi{std::max(a.x, b.x), std::max(a.y, b.y)};
        // Box takes its meaning from the order of the corners: right to left is crossing,
        // otherwise window. Corners (10,0) then (4,6) give lo (4,0), hi (10,6) and crossing, since
        // 10 > 4. This has to be read from a and b, as lo and hi no longer hold the order.
        const bool crossing =
            kind == SelectKind::Crossing || (kind == SelectKind::Box && a.x > b.x);
        return aids.select_window(session, lo, hi, crossing);
    }
    case SelectKind::Group:
        break;
    }
    return std::nullopt;
}

// Follows the same rules as the session overload but calls the selection functions directly on one
// space of a drawing, so no callback can be unset. A rule changed in one overload has to change in
// the other, or the same points would select differently.
std::optional<std::vector<zendral_model::Handle>>
SelectMode::select(const zendral_model::Drawing& drawing, const zendral_model::Space& space) const {
    if (points.size() < 2 || kind == SelectKind::Group) return std::nullopt;
    switch (kind) {
    case SelectKind::Fence:
        return select_fence(drawing, space, points);
    case SelectKind::WPolygon:
    case SelectKind::CPolygon:
        if (points.size() == 2) return std::nullopt;
        return select_polygon(drawing, space, points, kind == SelectKind::CPolygon);
    case SelectKind::Window:
    case SelectKind::Crossing:
    case SelectKind::Box: {
        const Vec2 a = points[0];
        const Vec2 b = points[1];
        const zendral_geom::Bounds2 rect{{std::min(a.x, b.x), std::min(a.y, b.y)},
                                         {std::max(a.x, b.x), std::max(a.y, b.y)}};
        const bool crossing =
            kind == SelectKind::Crossing || (kind == SelectKind::Box && a.x > b.x);
        return select_window(drawing, space, rect, crossing);
    }
    case SelectKind::Group:
        break;
    }
    return std::nullopt;
}

} // namespace zendral_engine::select
