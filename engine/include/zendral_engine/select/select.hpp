// Selection geometry: which entities of one space a click, a window, a
// crossing window, a fence, a polygon or a group name selects, and how far a
// point lies from an entity.
//
// Every answer holds only visible entities of the given space (a locked
// layer keeps nothing out); window, crossing, fence and polygon answers are in
// draw order; a pick answers the single nearest entity, the one drawn last
// among equals. Unusable input selects nothing; nothing here fails.
//
//   auto hit = select::pick(drawing, Space::model(), 5, 5, 0.1);
//   auto inside = select::select_window(drawing, Space::model(), {{0, 0}, {10, 10}}, false);
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/space.hpp"
#include "zendral_engine/select/spatial.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine {
struct DraftingAids;
}

namespace zendral_engine::select {

// Open polylines; a one-point list is a single point.
using Outlines = std::vector<std::vector<zendral_geom::Vec2>>;

// The block-expansion work of one question that outlines many entities (a
// selection, a pick): every outline drawn for it spends from one counter, so
// that the whole question stays within the budget of one drawing however
// many block references it meets (references past it are outlined by their
// boxes). Null: each outline has a budget of its own. The first form allows
// the whole drawing budget, the second `units` of it: a pick, asked again
// whenever the pointer moves over the canvas and looking at the few points
// around it, allows kPickUnits.
using OutlineBudget = std::shared_ptr<std::atomic<std::uint64_t>>;
inline constexpr std::uint64_t kPickUnits = 200'000;
OutlineBudget outline_budget();
OutlineBudget outline_budget(std::uint64_t units);

// An entity met by the candidate walk, with its indexed bounds when it came
// from the spatial index (absent when the store was scanned).
struct Candidate {
    const zendral_model::Entity* entity = nullptr;
    std::optional<zendral_geom::Bounds2> bounds;
};

// The entities of a space that may meet the rectangle, in draw order (or
// reversed): from the index when one is given and it can answer, else every
// entity of the store. Rays and construction lines come from the index only
// with `include_unbounded`. None only when the layout does not exist.
std::optional<std::vector<Candidate>> candidates(const zendral_model::Drawing& drawing,
                                                 const zendral_model::Space& space,
                                                 const std::optional<spatial::IndexPtr>& index,
                                                 const zendral_geom::Bounds2& rect,
                                                 bool include_unbounded, bool reverse);

// The index the selections use for a space: present only for stores of at
// least spatial::kIndexMin entities.
std::optional<spatial::IndexPtr> index_for(const zendral_model::Drawing& drawing,
                                           const zendral_model::Space& space);

// The visible entity nearest to (x, y) within the tolerance; among equal
// distances the one drawn last.
std::optional<zendral_model::Handle> pick(const zendral_model::Drawing& drawing,
                                        const zendral_model::Space& space, double x, double y,
                                        double tolerance);

// Entities inside the rectangle (window) or inside or touching it (crossing).
std::vector<zendral_model::Handle> select_window(const zendral_model::Drawing& drawing,
                                               const zendral_model::Space& space,
                                               const zendral_geom::Bounds2& rect, bool crossing);

// Without crossing: the entity's bounds (given, or measured when absent) lie
// within the window, edges included; rays and construction lines never do.
// With crossing: also when an outline of the entity, made at `tolerance`,
// has a point in the window or meets one of its edges, or the window lies
// inside a text, multiline text or block reference, or inside the fill of a
// 2D solid or trace. Entities with empty bounds (other than rays and
// construction lines) are never in a window.
bool in_window(const zendral_model::Drawing& drawing, const zendral_model::Entity& entity,
               std::optional<zendral_geom::Bounds2> bounds, const zendral_geom::Bounds2& window,
               bool crossing, double tolerance, const OutlineBudget& budget = nullptr);

// Entities whose outline the fence (an open chain of points) crosses.
std::vector<zendral_model::Handle> select_fence(const zendral_model::Drawing& drawing,
                                              const zendral_model::Space& space,
                                              const std::vector<zendral_geom::Vec2>& fence);

// Entities wholly inside the closed polygon (window polygon) or inside or
// crossing it (crossing polygon).
std::vector<zendral_model::Handle> select_polygon(const zendral_model::Drawing& drawing,
                                                const zendral_model::Space& space,
                                                const std::vector<zendral_geom::Vec2>& polygon,
                                                bool crossing);

// The visible members of the group named `name` (trimmed, ASCII case
// ignored) held by the space, in member order; none when there is no such
// group or layout.
std::optional<std::vector<zendral_model::Handle>> select_group(const zendral_model::Drawing& drawing,
                                                             const zendral_model::Space& space,
                                                             std::string_view name);

// The entity's outlines at a tolerance: box kinds by their bounds rectangle
// (block references, dimensions and multileaders first by their drawing),
// other kinds by their drawing primitives, pattern hatches also by their
// pattern lines. With `near`, a drawing is made for that area only: block
// instances whose boxes lie outside it and pattern lines away from it are
// left out, which is all a question about that area needs.
Outlines hit_polylines(const zendral_model::Drawing& drawing, const zendral_model::Entity& entity,
                       double tolerance,
                       const std::optional<zendral_geom::Bounds2>& near = std::nullopt,
                       const OutlineBudget& budget = nullptr);

// The entity's outlines as drawn, for a search of the areas they bound: a
// block reference by the curves its block draws where it is placed, without
// the box a pick adds; other kinds as `hit_polylines` gives them.
Outlines drawn_polylines(const zendral_model::Drawing& drawing,
                         const zendral_model::Entity& entity, double tolerance,
                         const std::optional<zendral_geom::Bounds2>& near = std::nullopt,
                         const OutlineBudget& budget = nullptr);

// Distance from the point to the entity's outlines; 0 inside a text box, a
// solid fill, a 2D solid or the text of a dimension or multileader; +inf when
// the entity has no outline. With `near` (an area around the point), outlines
// of the drawing outside it may be left out: distances to what lies within
// it are exact.
double entity_distance(const zendral_model::Drawing& drawing, const zendral_model::Entity& entity,
                       zendral_geom::Vec2 point, double tolerance,
                       const std::optional<zendral_geom::Bounds2>& near = std::nullopt,
                       const OutlineBudget& budget = nullptr);

// Whether PREVIEWFILTER's bits leave the entity out of the selection preview:
// 1 locked layer, 2 external reference, 4 table, 8 multiline text, 16 hatch,
// 32 group member.
bool preview_filtered(const zendral_model::Drawing& drawing, const zendral_model::Entity& entity,
                      std::uint32_t bits);

// Fills the session's pick, window, fence, polygon and group slots with the
// functions above, applied to the current drawing and space.
void install(DraftingAids& aids);

} // namespace zendral_engine::select
