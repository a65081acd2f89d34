// Splitting a hatch into its separate areas. The areas come from how the
// loops nest: a loop inside an even number of others starts an area, a loop
// inside an odd number is an island of the smallest loop around it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cmd/hatch/hatch_edit.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/store.hpp"

namespace zendral_engine::cmd::hatch::edit {

using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::Hatch;
using zendral_model::HatchLoop;

namespace {

// Beyond this many loops the pairwise containment tests cost too much.
constexpr std::size_t kSeparateMaxLoops = 2000;

// The polygon's enclosed area; 0 for fewer than three points. A polygon with
// a non-finite point sorts as the largest, which keeps the sort's order
// strict (a NaN would not).
double areas_abs_area(const std::vector<Vec2>& poly) {
    if (poly.size() < 3) return 0.0;
    const double a = std::fabs(zendral_geom::shoelace(poly));
    return std::isfinite(a) ? a : std::numeric_limits<double>::infinity();
}

} // namespace

std::vector<Vec2> outline(const HatchLoop& loop) {
    const zendral_geom::Polyline closed{loop.vertices, true};
    return closed.tessellate(0.001);
}

std::vector<std::vector<HatchLoop>> areas(std::span<const HatchLoop> loops) {
    const std::size_t n = loops.size();
    std::vector<std::vector<Vec2>> outlines;
    outlines.reserve(n);
    for (const HatchLoop& loop : loops) outlines.push_back(outline(loop));
    std::vector<double> sizes;
    sizes.reserve(n);
    for (const auto& o : outlines) sizes.push_back(areas_abs_area(o));

    // The loops around each loop, smallest first (equal sizes keep index order).
    std::vector<std::vector<std::size_t>> containers(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (outlines[i].empty()) continue;
        const Vec2 first = outlines[i].front();
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i || outlines[j].size() < 3) continue;
            if (zendral_geom::even_odd_contains(outlines[j], first)) containers[i].push_back(j);
        }
        std::stable_sort(containers[i].begin(), containers[i].end(),
                         [&](std::size_t a, std::size_t b) { return sizes[a] < sizes[b]; });
    }

    std::vector<std::vector<HatchLoop>> result;
    std::vector<std::optional<std::size_t>> area_of(n); // the area a loop started
    for (std::size_t i = 0; i < n; ++i) {
        if (containers[i].size() % 2 != 0) continue;
        HatchLoop copy = loops[i];
        copy.outer = true;
        area_of[i] = result.size();
        result.push_back({std::move(copy)});
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (containers[i].size() % 2 == 0) continue;
        HatchLoop copy = loops[i];
        copy.outer = false;
        // Loops that cross rather than nest can leave an island whose smallest
        // container is itself an island. It stays with the first area, the
        // one the hatch itself keeps, so that separating never drops a loop.
        const std::optional<std::size_t> area = area_of[containers[i].front()];
        if (area) {
            result[*area].push_back(std::move(copy));
        } else if (!result.empty()) {
            result.front().push_back(std::move(copy));
        }
    }
    return result;
}

EngineResult<std::vector<Handle>> separate(Session& session, Handle handle) {
    auto state = session.state_mut();
    if (!state) return zendral_base::fail(state.error());
    const Drawing& current = *(*state)->drawing;

    const zendral_model::EntityPtr* found = current.entity(handle);
    if (!found) return std::vector<Handle>{};
    const Hatch* hatch = (*found)->kind.get<Hatch>();
    if (!hatch) return std::vector<Handle>{};
    const Hatch original = *hatch;
    const zendral_model::Common common = (*found)->common;
    const std::optional<zendral_model::Space> space = current.space_of(handle);

    if (original.loops.size() > kSeparateMaxLoops)
        return zendral_base::fail(EngineError::invalid_params(
            "hatchedit", UserText("a hatch with more than {n} loops can't be separated",
                                  {{"n", std::to_string(kSeparateMaxLoops)}})));

    std::vector<std::vector<HatchLoop>> parts = areas(original.loops);
    if (parts.size() < 2 || !space) return std::vector<Handle>{};

    // All changes go to a copy that replaces the drawing only when every one
    // of them worked, so a failure half way leaves the drawing as it was.
    Drawing work = current;
    Hatch bare = original;
    bare.loops.clear();
    std::vector<Handle> added;
    for (std::size_t a = 1; a < parts.size(); ++a) {
        Hatch piece = bare;
        piece.associative = original.associative && std::all_of(parts[a].begin(), parts[a].end(),
                                                                [](const HatchLoop& loop) {
                                                                    return !loop.sources.empty();
                                                                });
        piece.loops = std::move(parts[a]);
        auto made = work.add(*space, common, zendral_model::EntityKind{std::move(piece)});
        if (!made) return zendral_base::fail(EngineError(made.error()));
        // Beneath everything else of its space; a paper space without its
        // layout has no store to reorder, and the hatch stays where it went.
        if (zendral_model::EntityStore* store = work.space_mut(*space)) {
            if (zendral_model::EntityPtr moved = store->remove(*made)) store->push_front(*moved);
        }
        added.push_back(*made);
    }

    std::vector<HatchLoop> first = std::move(parts.front());
    auto rewritten = work.modify_entity(handle, [&](zendral_model::Entity& e) {
        if (Hatch* h = e.kind.get<Hatch>()) h->loops = std::move(first);
    });
    if (!rewritten) return zendral_base::fail(EngineError(rewritten.error()));

    (*state)->drawing = std::make_shared<const Drawing>(std::move(work));
    return added;
}

} // namespace zendral_engine::cmd::hatch::edit
