// Dynamic blocks: the evaluation graph a block definition carries among the
// drawing's kept DXF objects, decoded into plain data, and the values that
// a reference of such a block shows.
//
// The graph is never modelled as records of our own: a file keeps it as
// objects the drawing passes through, and `dynamic_block` decodes it on
// demand. Readers never fail; missing or malformed groups read as 0, empty
// text or empty lists.
//
//   if (auto d = dynblock::dynamic_block(drawing, "Door"))
//       for (const dynblock::Parameter& p : d->parameters) ...
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_geom/vec.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_model::dynblock {

using zendral_geom::Vec2;
using zendral_geom::Vec3;

// ---------------------------------------------------------------------------
// The evaluation graph of a definition.

// The allowed values of a linear parameter. Flag bits: 1 minimum applies,
// 2 maximum applies, 4 increment applies, 8 list applies.
struct ValueSet {
    std::int32_t flags = 0;
    double minimum = 0.0;
    double maximum = 0.0;
    double increment = 0.0;
    std::vector<double> list;
    friend bool operator==(const ValueSet&, const ValueSet&) = default;
};

struct VisibilityState {
    std::string name;
    std::vector<Handle> visible; // the objects shown in this state
    std::vector<Handle> active;  // the grip objects shown in this state
    friend bool operator==(const VisibilityState&, const VisibilityState&) = default;
};

// One column of a lookup table.
struct LookupColumn {
    std::int32_t node = 0; // the parameter node the column belongs to
    std::string property;
    bool lookup = false; // the lookup parameter's own column, else an input column
    std::string unmatched;
    friend bool operator==(const LookupColumn&, const LookupColumn&) = default;
};

namespace param {
struct Linear {
    Vec3 base, end;
    std::string label, description;
    ValueSet values;
    bool from_midpoint = false;
    friend bool operator==(const Linear&, const Linear&) = default;
};
// The two-point kinds without data of their own.
struct Polar {
    Vec3 base, end;
    friend bool operator==(const Polar&, const Polar&) = default;
};
struct Xy {
    Vec3 base, end;
    friend bool operator==(const Xy&, const Xy&) = default;
};
struct Rotation {
    Vec3 base, end;
    friend bool operator==(const Rotation&, const Rotation&) = default;
};
struct Alignment {
    Vec3 base, end;
    friend bool operator==(const Alignment&, const Alignment&) = default;
};
struct Flip {
    Vec3 base, end;
    friend bool operator==(const Flip&, const Flip&) = default;
};
struct Point {
    Vec3 at;
    std::string label, description;
    friend bool operator==(const Point&, const Point&) = default;
};
struct Visibility {
    Vec3 at;
    std::string label, description;
    std::vector<Handle> controlled;
    std::vector<VisibilityState> states;
    friend bool operator==(const Visibility&, const Visibility&) = default;
};
struct Lookup {
    Vec3 at;
    std::string label, description;
    friend bool operator==(const Lookup&, const Lookup&) = default;
};
struct BasePoint {
    Vec3 at;
    friend bool operator==(const BasePoint&, const BasePoint&) = default;
};
struct Other {
    std::string dxf_type; // the member's type name in upper case
    friend bool operator==(const Other&, const Other&) = default;
};
} // namespace param

// In declaration order: linear, polar, xy, rotation, alignment, flip, point,
// visibility, lookup, basePoint, other.
using ParameterKind = std::variant<param::Linear, param::Polar, param::Xy, param::Rotation,
                                   param::Alignment, param::Flip, param::Point, param::Visibility,
                                   param::Lookup, param::BasePoint, param::Other>;

struct Parameter {
    std::int32_t node = 0;
    Handle handle;
    std::string element; // the element name, verbatim
    bool show_properties = false;
    ParameterKind kind;
    std::vector<std::int32_t> grips; // node ids of the parameter's grips
    friend bool operator==(const Parameter&, const Parameter&) = default;
};

namespace action {
struct Stretch {
    std::vector<Vec2> frame; // the stretch frame's corners
    std::vector<std::pair<Handle, std::vector<std::int32_t>>> vertices;
    double multiplier = 0.0;
    double angle_offset = 0.0; // radians
    friend bool operator==(const Stretch&, const Stretch&) = default;
};
struct Lookup {
    std::vector<LookupColumn> columns;
    std::vector<std::vector<std::string>> rows;
    friend bool operator==(const Lookup&, const Lookup&) = default;
};
struct Move {
    double multiplier = 0.0;
    double angle_offset = 0.0; // radians
    friend bool operator==(const Move&, const Move&) = default;
};
struct Scale {
    friend bool operator==(const Scale&, const Scale&) = default;
};
struct Rotate {
    friend bool operator==(const Rotate&, const Rotate&) = default;
};
struct Flip {
    friend bool operator==(const Flip&, const Flip&) = default;
};
struct Array {
    friend bool operator==(const Array&, const Array&) = default;
};
struct PolarStretch {
    friend bool operator==(const PolarStretch&, const PolarStretch&) = default;
};
struct Other {
    std::string dxf_type; // the member's type name in upper case
    friend bool operator==(const Other&, const Other&) = default;
};
} // namespace action

// In declaration order: stretch, lookup, move, scale, rotate, flip, array,
// polarStretch, other.
using ActionKind = std::variant<action::Stretch, action::Lookup, action::Move, action::Scale,
                                action::Rotate, action::Flip, action::Array, action::PolarStretch,
                                action::Other>;

struct Action {
    std::int32_t node = 0;
    Handle handle;
    std::string name; // the element name, verbatim
    Vec3 at;
    std::vector<Handle> selection; // the block's entities the action changes
    // Move and stretch: exactly two (connected node, property name), the
    // first for the X displacement, the second for Y. Empty otherwise.
    std::vector<std::pair<std::int32_t, std::string>> connections;
    // The kinds a variant does not apply yet (rotate, scale, flip, array,
    // polar stretch): the parameter nodes they read, ascending, without
    // repeats, so that a change they would follow can say it is not applied.
    // Empty for the other kinds; not part of the JSON form.
    std::vector<std::int32_t> inputs;
    ActionKind kind;
    friend bool operator==(const Action&, const Action&) = default;
};

// The decoded graph of one block definition, members in the order read.
struct DynamicBlock {
    std::vector<Parameter> parameters;
    std::vector<Action> actions;
    std::vector<std::string> other; // type names of the other members, as stored
    // (node id, handle) of every member whose type name ends in GRIP; not in
    // the JSON form.
    std::vector<std::pair<std::int32_t, Handle>> grip_nodes;
    friend bool operator==(const DynamicBlock&, const DynamicBlock&) = default;
};

// The parameter at a graph node; none when no parameter is there.
const Parameter* parameter_of(const std::vector<Parameter>& parameters, std::int32_t node);

// ---------------------------------------------------------------------------
// The values of one reference.

namespace reference {
// The stored value of one graph node.
struct Text {
    std::string value;
    friend bool operator==(const Text&, const Text&) = default;
};
struct Point {
    Vec3 at;
    friend bool operator==(const Point&, const Point&) = default;
};
struct Points {
    Vec3 base, end;
    friend bool operator==(const Points&, const Points&) = default;
};
using Value = std::variant<Text, Point, Points>;
} // namespace reference

// A reference's definition and its stored values by node id.
struct Reference {
    std::string block; // as the block table spells it
    std::map<std::int32_t, reference::Value> values;
    friend bool operator==(const Reference&, const Reference&) = default;
};

// A read-only view for evaluating properties; owns nothing.
struct Current {
    const std::vector<Parameter>& parameters;
    const std::map<std::int32_t, reference::Value>& values;

    // The text of a named property of the node's parameter ("distance",
    // "updateddistance", "visibilitystate", "lookupstring", any case), the
    // form lookup tables compare; none when the kind has no such property.
    std::optional<std::string> property(std::int32_t node, std::string_view name) const;
};

struct CustomProperty {
    std::string name;
    std::string value; // as displayed
    std::vector<std::string> choices; // empty for free input
    bool editable = false;
    friend bool operator==(const CustomProperty&, const CustomProperty&) = default;
};

namespace apply {
// The working value of one node while a reference is changed: a visibility
// state or lookup value, a point parameter's position, or the two points of
// a two-point parameter. Block coordinates. Never written to JSON.
struct Val {
    struct Text {
        std::string value;
        friend bool operator==(const Text&, const Text&) = default;
    };
    struct Point {
        Vec3 at;
        friend bool operator==(const Point&, const Point&) = default;
    };
    struct Points {
        Vec3 base, end;
        friend bool operator==(const Points&, const Points&) = default;
    };
    std::variant<Text, Point, Points> v;
    friend bool operator==(const Val&, const Val&) = default;
};

// New values by node id, in ascending node id.
using Changes = std::map<std::int32_t, Val>;
} // namespace apply

// ---------------------------------------------------------------------------
// Grips of a reference.

enum class GripPart { Base, End, At };
enum class GripShape { Linear, Point, List };

struct DynGrip {
    std::string property;
    std::vector<std::string> choices;
    Vec2 at;
    Vec2 dir;
    std::int32_t node = 0;
    GripPart part = GripPart::At;
    GripShape shape = GripShape::Point;
    friend bool operator==(const DynGrip&, const DynGrip&) = default;
};

// ---------------------------------------------------------------------------
// Reading the graph.

// The graph of the named block; none when the block is not a dynamic block.
std::optional<DynamicBlock> dynamic_block(const Drawing& drawing, std::string_view block);

// The name of the dynamic block whose anonymous representation `block` is,
// as the kept data of the representation's block record names it; none when
// the record names no definition the drawing holds.
std::optional<std::string> representation_source(const Drawing& drawing, std::string_view block);

// The JSON form of a graph (the "blocks.dynamic" result): keys sorted,
// handles as upper-case hexadecimal text, no grip nodes.
nlohmann::json to_json(const DynamicBlock& block);

} // namespace zendral_model::dynblock
