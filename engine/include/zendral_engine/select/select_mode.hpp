// A way of selecting typed at a "Select objects" prompt: a window, a crossing
// window, a fence, a window or crossing polygon, a box or a named group,
// together with the points given so far.
//
//   auto m = select::SelectMode::from_keyword(" WP ");   // window polygon
//   m->push({0, 0});                                     // false: ends with Enter
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/space.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::select {

enum class SelectKind { Window, Crossing, Fence, WPolygon, CPolygon, Box, Group };

// The most points one mode collects.
inline constexpr std::size_t kMaxModePoints = 10000;

struct SelectMode {
    SelectKind kind = SelectKind::Window;
    std::vector<zendral_geom::Vec2> points;

    // "w"/"window", "c"/"crossing", "f"/"fence", "wp"/"wpolygon",
    // "cp"/"cpolygon", "box", "g"/"group"; trimmed, ASCII case ignored.
    static std::optional<SelectMode> from_keyword(std::string_view text);
    // Adds a finite point while fewer than kMaxModePoints are held; whether
    // the mode is complete (window, crossing and box with two points).
    bool push(zendral_geom::Vec2 point);
    // What to ask for next.
    Prompt prompt() const;
    // What the finished mode selects in the current space, through the
    // selection tools of the session; none for too few points or a group.
    std::optional<std::vector<zendral_model::Handle>> select(const Session& session) const;
    // What the finished mode selects in a space of the drawing; none for too
    // few points or a group.
    std::optional<std::vector<zendral_model::Handle>> select(const zendral_model::Drawing& drawing,
                                                           const zendral_model::Space& space) const;
};

} // namespace zendral_engine::select
