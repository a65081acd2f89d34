// Associative dimensions: keeping the ties of dimension points to geometry
// up to date after every command, and finding the geometry under the points
// of a new or re-associated dimension.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zendral_geom/curve.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/store.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine {
class Session;
}

namespace zendral_engine::assoc {

using DrawingPtr = std::shared_ptr<const zendral_model::Drawing>;
using zendral_geom::Vec2;
using zendral_model::AssocSnap;
using zendral_model::DimAssoc;
using zendral_model::Dimension;
using zendral_model::Handle;

// --- upkeep ---

// The after-command hook. `before` is the drawing from the start of the
// command (nothing happens without it); `only_doc`, when set, restricts the
// hook to the document with that id.
void after_command(Session& s, const DrawingPtr* before, std::optional<std::uint64_t> only_doc);

// Rewrites the dimensions whose associated geometry changed between `before`
// and `doc`; `doc` is copied (once) only when a dimension really changes.
// Returns how many dimensions were rewritten.
std::size_t update(DrawingPtr& doc, const zendral_model::Drawing& before);
// The same for the given entities of `doc` only: those that may be
// associative dimensions (the others are passed over).
std::size_t update(DrawingPtr& doc, const zendral_model::Drawing& before,
                   std::span<const zendral_model::EntityPtr> candidates);

// The entities of the drawing, in draw order, that follow other objects:
// dimensions with associations and associative hatches with source objects.
// The entities are looked at only in the chunks of the entity stores that the
// drawing last given here (on this thread) did not share, so that the upkeep
// after a small command on a large drawing costs what the command changed.
std::vector<zendral_model::EntityPtr> followers(const zendral_model::Drawing& drawing);

// The new state of `current` after its geometry changed; `old` is the same
// dimension in `before`, when it was there.
Dimension recompute(const Dimension& current, const Dimension* old,
                    const zendral_model::Drawing& before, const zendral_model::Drawing& now);

// Where the association's snap lies in the drawing; none when the entity is
// gone or can no longer give that snap.
std::optional<Vec2> snap_point(const zendral_model::Drawing& d, const DimAssoc& a);

// The dimension point an association may set: "defpt", "p13" ... "p16";
// null for "text" and any other name.
zendral_model::Vec3* def_point_mut(Dimension& dim, std::string_view name);

// The arc with |radius| and both angles brought into [0, 2π).
zendral_geom::Arc arc_geom(const zendral_model::Arc& a);

// --- renumbered points ---
//
// A command that adds or removes vertices of a polyline, or replaces an
// entity by others (pieces, a joined polyline), changes what a vertex number
// means. Ties that name a point by its number would then land on another
// vertex, so the command says where each former point went and `renumber`
// rewrites the ties before the upkeep above runs:
//
//   Renumbering r = renumbering_of(h, old_kind);     // every point gone
//   r.points[0].now = PointHome{h, AssocSnap{AssocSnap::Vertex{0}}};
//   renumber(drawing, {&r, 1});

// Where a former point of an entity is now: a snap of an entity (the same
// one or another).
struct PointHome {
    Handle handle;
    AssocSnap snap;
    friend bool operator==(const PointHome&, const PointHome&) = default;
};

// What a command did to the points of one entity. `points` lists them as
// they were: the vertices of a lightweight polyline, or the start and end of
// a line or an arc, each with its position then and its home now (none: the
// point is gone). `outline` names the entities that carry the entity's
// outline now when the entity itself was replaced; empty when it stays.
struct Renumbering {
    struct Point {
        Vec2 was;
        std::optional<PointHome> now;
    };
    Handle from;
    bool polyline = false; // `points` are vertices, so `vertex` snaps count
    std::vector<Point> points;
    std::vector<Handle> outline;
};

// The points of `was` (the entity's geometry before the change), every one
// gone until the caller gives it a home. An entity of another kind has no
// points.
Renumbering renumbering_of(Handle from, const zendral_model::EntityKind& was);

// The renumbering of a polyline rebuilt in place from `origin`: for each
// vertex of the new list, the former vertex it is (none for a vertex the
// command made). A former vertex named twice lives at its first place.
Renumbering renumbering_by_origin(Handle from, const zendral_model::EntityKind& was,
                                  const std::vector<std::optional<std::size_t>>& origin);

// The renumbering of an entity replaced by `pieces` (entities of `d`) that
// keep its points where they were, as a break or a trim leaves them: each
// former point goes to the first place among the pieces' points (a
// polyline's vertices, a line's or an arc's start and end) that lies where
// it lay; a point no piece has there is gone. The pieces carry the outline.
Renumbering renumbering_onto(const zendral_model::Drawing& d, Handle from,
                             const zendral_model::EntityKind& was, std::span<const Handle> pieces);

// Rewrites what names the renumbered points, in every space of `d`: a
// dimension's tie to a point that moved to another number or entity follows
// it, and a tie to a point that is gone is dropped (the dimension keeps its
// points); ties whose dimension point had already left the point are left
// for the upkeep to judge. Associative hatch loops that named a replaced
// entity name its outline instead. Returns how many entities it rewrote.
std::size_t renumber(zendral_model::Drawing& d, std::span<const Renumbering> changes);

// --- finding snaps ---

using Found = std::pair<Handle, AssocSnap>;
using Layout = std::optional<std::string>; // none: model space

// The snaps an entity offers to a new association, in order.
std::vector<std::pair<AssocSnap, Vec2>> candidates(const zendral_model::EntityKind& kind);

// The best snap of the space at `p` (lowest rank, then earliest).
std::optional<Found> find_snap(const zendral_model::Drawing& d, const Layout& layout, Vec2 p);

// The snaps of one space, sorted by x, for many lookups in one command. It
// does not follow later changes of the drawing.
struct SnapIndex {
    struct Entry {
        Vec2 position;
        std::uint32_t rank = 0;
        std::uint64_t order = 0;
        Handle handle;
        AssocSnap snap;
    };
    std::vector<Entry> entries;

    static SnapIndex build(const zendral_model::Drawing& d, const Layout& layout);
    std::optional<Found> find(Vec2 p) const;
    std::vector<DimAssoc> auto_assoc(const std::vector<std::pair<std::string, Vec2>>& points) const;
};

// One association for each named point that lies on a snap, in order.
std::vector<DimAssoc> auto_assoc(const zendral_model::Drawing& d, const Layout& layout,
                                 const std::vector<std::pair<std::string, Vec2>>& points);

// The associations to store in `dim`, found from its definition points.
std::vector<DimAssoc> reassociate(const zendral_model::Drawing& d, const Layout& layout,
                                  const Dimension& dim);

} // namespace zendral_engine::assoc
