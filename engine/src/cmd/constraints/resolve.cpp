#include "cmd/constraints/resolve.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>

#include "cmd/constraints/picks.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_constraints/driver.hpp"
#include "zendral_constraints/edit.hpp"
#include "zendral_constraints/infer.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/extents.hpp"

namespace zendral_engine::cmd::constraints {

using zendral_geom::Vec2;
using zendral_model::ConstraintKind;
using zendral_model::ConstraintType;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityPtr;
using zendral_model::Handle;

namespace {
namespace resolve_local {

// What the user reads when the constraints cannot follow an edit.
std::string unsatisfied(const zendral_constraints::SolveError& error) {
    return "Constraints could not be satisfied: " + error.message();
}

bool constrainable(const Entity& e) { return zendral_constraints::constrainable(e.kind.id()); }

// Whether the entity is new or changed against the drawing before: no entity
// of its handle there, or one that differs.
bool changed_since(const Drawing& before, const EntityPtr& now) {
    const EntityPtr* old = before.entity(now->handle);
    if (old == nullptr) return true;
    return *old != now && !(**old == *now);
}

// The kinds inferred after commands, in the order they are offered.
std::vector<std::string> after_command_types(const std::vector<std::string>& allowed) {
    static constexpr ConstraintType kOrder[] = {
        ConstraintType::coincident, ConstraintType::tangent,    ConstraintType::perpendicular,
        ConstraintType::parallel,   ConstraintType::horizontal, ConstraintType::vertical};
    std::vector<std::string> out;
    for (ConstraintType t : kOrder) {
        const std::string_view name = ConstraintKind{t}.name();
        const bool listed =
            allowed.empty() ||
            std::any_of(allowed.begin(), allowed.end(), [&](const std::string& a) {
                return zendral_base::utf8::ascii_lower(a) == zendral_base::utf8::ascii_lower(name);
            });
        if (listed) out.emplace_back(name);
    }
    return out;
}

// The unit direction of a line, zero for one 1e-9 long or shorter.
Vec2 direction(const zendral_model::Line& l) {
    const Vec2 d = l.b.xy() - l.a.xy();
    return d.len() > 1e-9 ? d / d.len() : Vec2{};
}

double gap_to_segment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 d = b - a;
    const double len2 = d.dot(d);
    if (!(len2 > 0.0)) return p.dist(a);
    const double t = std::clamp((p - a).dot(d) / len2, 0.0, 1.0);
    return p.dist(a + d * t);
}

bool same_constraints(const Drawing& a, const Drawing& b) {
    return a.constraints == b.constraints;
}

} // namespace resolve_local
} // namespace
using namespace resolve_local;

void infer_after(Session& session, const Drawing& before) {
    auto state = session.state_mut();
    if (!state) return;
    const DrawingPtr now = (*state)->drawing;
    if (!now) return;
    const Drawing& d = *now;
    const zendral_model::EntityStore* store = d.space(session.space());
    if (store == nullptr) return;

    // 1. The objects the command drew or changed, at most 50. A chunk still shared with the same
    // space before the command holds only entities the command left alone, so a large drawing costs
    // its changed chunks, not every entity.
    std::unordered_set<const void*> unchanged;
    if (const zendral_model::EntityStore* old = before.space(session.space()))
        for (const auto& [id, entities] : old->chunk_slices()) unchanged.insert(id);
    std::vector<Handle> placed;
    std::unordered_set<Handle> placed_set;
    for (const auto& [id, entities] : store->chunk_slices()) {
        if (unchanged.contains(id)) continue;
        for (const EntityPtr& e : entities) {
            if (!constrainable(*e) || !changed_since(before, e)) continue;
            if (placed.size() == kMaxInferObjects) return; // the 51st: too many to infer for
            placed.push_back(e->handle);
            placed_set.insert(e->handle);
        }
    }
    if (placed.empty()) return;

    // 2. The kinds that may be inferred here.
    zendral_constraints::inference::InferOptions options;
    options.types = after_command_types(d.parametric.settings.autoTypes);
    if (options.types.empty()) return;

    // 3. Their characteristic points and slanted directions.
    std::vector<Vec2> points;
    std::vector<Vec2> directions;
    for (Handle h : placed) {
        const EntityPtr* e = d.entity(h);
        if (e == nullptr) continue;
        std::size_t taken = 0;
        for (const auto& [sub, p] : object_points(d, h, (*e)->kind)) {
            if (taken == kMaxPointsPerObject) break;
            if (!p.is_finite()) continue;
            points.push_back(p);
            ++taken;
        }
        if (const auto* line = (*e)->kind.get<zendral_model::Line>()) {
            const Vec2 u = direction(*line);
            if (std::abs(u.x) > 1e-9 && std::abs(u.y) > 1e-9) directions.push_back(u);
        }
    }

    // 4. Only exact relations: tolerances at the rounding level of the
    // coordinates involved.
    double largest = 1.0;
    for (Vec2 p : points) largest = std::max({largest, std::abs(p.x), std::abs(p.y)});
    options.tolerance = 1e-9 * largest;
    options.angle_tolerance = 1e-7;

    // 5. The neighbours: visible constrainable objects whose box holds one of
    // the points, and the nearest line parallel to a new slanted line.
    std::vector<Handle> neighbours;
    std::optional<Handle> parallel;
    double parallel_distance = 0.0;
    const Vec2 first = points.empty() ? Vec2{} : points.front();
    std::size_t scanned = 0;
    for (const EntityPtr& e : *store) {
        if (scanned++ == kMaxNeighbourScan) break;
        if (placed_set.contains(e->handle) || !constrainable(*e) || !d.is_visible(*e)) continue;
        zendral_geom::Bounds2 box = zendral_model::extents::entity_bounds(d, *e, 0);
        if (!box.is_empty()) {
            box.min -= Vec2{options.tolerance, options.tolerance};
            box.max += Vec2{options.tolerance, options.tolerance};
        }
        const bool touches = std::any_of(points.begin(), points.end(), [&](Vec2 p) {
            return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y;
        });
        if (touches) {
            if (neighbours.size() < kMaxNeighbours) neighbours.push_back(e->handle);
            continue;
        }
        const auto* line = e->kind.get<zendral_model::Line>();
        if (line == nullptr) continue;
        const Vec2 u = direction(*line);
        const bool is_parallel = std::any_of(directions.begin(), directions.end(), [&](Vec2 dir) {
            return std::abs(u.y * dir.x - u.x * dir.y) <= 1e-9;
        });
        if (!is_parallel) continue;
        const double dist = gap_to_segment(first, line->a.xy(), line->b.xy());
        if (std::isfinite(dist) && (!parallel || dist < parallel_distance)) {
            parallel = e->handle;
            parallel_distance = dist;
        }
    }
    if (parallel) neighbours.push_back(*parallel);

    // 6. and 7. Infer, and add what the solver accepts; the new objects give
    // way to the geometry that was there.
    std::vector<zendral_model::Constraint> inferred =
        zendral_constraints::inference::infer_placed(d, placed, neighbours, options);
    if (inferred.empty()) return;
    if (inferred.size() > kMaxInferred) inferred.resize(kMaxInferred);
    auto copy = std::make_shared<Drawing>(d);
    const zendral_constraints::SolveOptions solve{.held = neighbours, .loose = placed};
    bool accepted = false;
    for (zendral_model::Constraint& c : inferred)
        if (zendral_constraints::add(*copy, std::move(c), solve)) accepted = true;
    if (accepted) (*state)->drawing = std::move(copy);
}

std::optional<std::string> after_command(Session& session, const DrawingPtr* before, bool run) {
    if (!run || before == nullptr || *before == nullptr) return std::nullopt;
    auto state = session.state_mut();
    if (!state) return std::nullopt;
    const Drawing& old = **before;

    {
        const DrawingPtr& now = (*state)->drawing;
        if (now != *before && now->parametric.settings.infer && same_constraints(*now, old) &&
            now->space(session.space()) != nullptr)
            infer_after(session, old);
    }

    // Step two works on what inference left.
    const DrawingPtr now = (*state)->drawing;
    if (now->constraints.empty() || now == *before) return std::nullopt;

    auto copy = std::make_shared<Drawing>(*now);
    const std::vector<std::uint32_t> removed = zendral_constraints::purge_invalid(*copy);
    const bool satisfied = zendral_constraints::all_satisfied(*copy);
    if (satisfied && removed.empty()) return std::nullopt;

    std::vector<std::string> messages;
    if (!removed.empty())
        messages.push_back(std::to_string(removed.size()) +
                           " constraint(s) removed with their objects.");

    if (!satisfied) {
        // The objects the command edited stay where the user put them; those
        // it created or deleted are not held.
        std::vector<Handle> held;
        std::unordered_set<Handle> seen;
        for (const zendral_model::Constraint& c : copy->constraints) {
            for (const zendral_model::GeomRef& r : c.refs) {
                if (seen.contains(r.handle)) continue;
                const EntityPtr* was = old.entity(r.handle);
                const EntityPtr* is = copy->entity(r.handle);
                if (was == nullptr || is == nullptr) continue;
                if (*was == *is || **was == **is) continue;
                seen.insert(r.handle);
                held.push_back(r.handle);
            }
        }
        auto solved = std::make_shared<Drawing>(*copy);
        auto report = zendral_constraints::solve_keeping_sizes(
            *solved, {.held = std::move(held), .loose = {}});
        if (report) {
            copy = std::move(solved);
        } else if (std::holds_alternative<zendral_constraints::SolveError::Redundant>(
                       report.error().v) &&
                   zendral_constraints::all_satisfied(old)) {
            // The constraints could follow this edit only by turning a line
            // into a point or a circle into nothing: the edit goes whole, so
            // that the drawing keeps both its objects and constraints that
            // hold. A drawing that broke its constraints before the command
            // (as a file may bring it) keeps the edit unsolved instead, as
            // after any failed solve, so that it can still be repaired.
            return unsatisfied(report.error());
        } else {
            messages.push_back(unsatisfied(report.error()));
        }
    }

    (*state)->drawing = std::move(copy);
    for (std::string& m : messages) session.echo(std::move(m));
    return std::nullopt;
}

} // namespace zendral_engine::cmd::constraints
