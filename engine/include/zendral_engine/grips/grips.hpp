// Editing an entity through its grips: what one grip dragged to a point makes
// of the entity, the matrices of the MOVE, ROTATE, SCALE and MIRROR grip
// modes, and the grip actions (add or remove a polyline vertex, bend or
// straighten a polyline segment, lengthen a line or arc, change a radius).
//
// A grip is the index of a point in `EntityKind::grips()`. Every function
// works on a copy and answers none when the edit does not apply or would make
// a degenerate object; none of them touches a drawing.
//
//   auto longer = grips::grip_action(line, 2, GripAction::Lengthen, {}, 5.0);
//   auto moved = grips::stretch_grip(circle, 0, {3, 4});
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_model/entity.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::grips {

// The grip actions, in the order the grip menu numbers them (0 … 5).
enum class GripAction : std::uint8_t { AddVertex, RemoveVertex, ToArc, ToLine, Lengthen, Radius };

// "addVertex", "removeVertex", "toArc", "toLine", "lengthen", "radius".
std::string_view action_name(GripAction action);
// The action a JSON value names: the name as a string, or an object whose
// single key is the name with no content; none for anything else.
std::optional<GripAction> action_from_json(const nlohmann::json& value);

// The grip editing modes, numbered as the hot-grip machine cycles them.
enum class GripMode : std::uint8_t { Stretch, Move, Rotate, Scale, Mirror };

// What a grip index of a lightweight polyline stands for: a vertex, the
// midpoint of the segment that starts at a vertex, or nothing.
struct PolyGrip {
    enum class Kind : std::uint8_t { None, Vertex, Mid };
    Kind kind = Kind::None;
    std::size_t index = 0; // the vertex, or the segment's first vertex

    friend bool operator==(const PolyGrip&, const PolyGrip&) = default;
};

PolyGrip poly_grip(const zendral_model::LwPolyline& polyline, std::size_t grip);

// The entity with grip `grip` dragged to `to`.
std::optional<zendral_model::EntityKind> stretch_grip(const zendral_model::EntityKind& kind,
                                                      std::size_t grip, zendral_geom::Vec2 to);

// `stretch_grip` of an entity with `to` where the grip is drawn (see
// `zendral_model::drawn_grips`): a grip of a tilted plane moves within its
// plane to the point seen at `to`. A tilted ellipse, held in world points,
// moves whole by its centre grip and refuses its other grips; a plane seen
// edge on refuses every grip.
std::optional<zendral_model::EntityKind>
stretch_drawn_grip(const zendral_model::Entity& e, std::size_t grip, zendral_geom::Vec2 to);

// The matrix of a grip mode from its base point and the picked point; none
// for STRETCH and for points that give no transformation.
std::optional<zendral_geom::Mat3> mode_matrix(GripMode mode, zendral_geom::Vec2 base,
                                              zendral_geom::Vec2 point);

// The actions a grip offers, in menu order; empty for most grips.
std::vector<GripAction> grip_actions(const zendral_model::EntityKind& kind, std::size_t grip);

// The entity after `action` at `grip`, with the point and the value the
// action takes.
std::optional<zendral_model::EntityKind>
grip_action(const zendral_model::EntityKind& kind, std::size_t grip, GripAction action,
            std::optional<zendral_geom::Vec2> point, std::optional<double> value);

// `grip_action` of an entity with `point` where it is drawn; a tilted
// plane's lengths and radii are measured in the plane. None for a tilted
// ellipse and a plane seen edge on.
std::optional<zendral_model::EntityKind> drawn_grip_action(const zendral_model::Entity& e,
                                                           std::size_t grip, GripAction action,
                                                           std::optional<zendral_geom::Vec2> point,
                                                           std::optional<double> value);

// For an action that adds or removes a polyline vertex: for each vertex of
// the result, the vertex it was before (none for the one added), so that
// ties to the vertices follow their new numbers. None for every other
// action, which keeps the numbering.
std::optional<std::vector<std::optional<std::size_t>>>
vertex_origins(const zendral_model::EntityKind& kind, std::size_t grip, GripAction action);

// Shifts an elliptical arc's parameters by −π/2 after its axes were
// exchanged; a full ellipse stays as it is.
void shift_params(zendral_model::Ellipse& ellipse);

// A copy of the entity moved by `d`.
zendral_model::EntityKind translated(const zendral_model::EntityKind& kind, zendral_geom::Vec2 d);

} // namespace zendral_engine::grips
