// The serialization walks of the entity records: one walk per record, handed
// to any serializer, so that the JSON text, the JSON value and the finite
// check see the same members in the same order under the same omissions.
//
// A serializer S offers:
//   bool stopped() const;              // true once the walk may end early
//   bool full();                       // optional: no more elements here
//   void begin_object(); void key(std::string_view); void end_object();
//   void begin_array(); void end_array();
//   void number(double); void uint(std::uint64_t); void sint(std::int64_t);
//   void boolean(bool); void text(std::string_view); void null();
//   void vec(Vec2); void vec(Vec3); void color(const Color&);
//   void spline(const zendral_geom::Spline&);   // the whole kind, "type" included
// Points, colours and the spline keep the JSON forms of their own libraries;
// the serializer decides how to reach them.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_model/entity.hpp"

namespace zendral_model::json_walk {

// Whether a serializer takes no more elements of the array it is in, so that
// the walk leaves the rest of that array out without visiting it. Only a
// serializer that keeps a bounded part of a value says so (`full()`).
template <class S>
bool full(S& s) {
    // The requires-expression is tested per serializer type at compile time. Of the serializers in
    // json.cpp only BoundedBuilder has full(); for the others the call becomes a constant false
    // and costs nothing.
    if constexpr (requires { s.full(); }) {
        // Not a pure query: BoundedBuilder::full() also records that something was cut. Call it
        // only when another element is really waiting, as the loops in put() and walk() do.
        return s.full();
    } else {
        return false;
    }
}

// ---- names of the plain enumerations ----

inline const char* name(HAlign a) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when one is added. A value outside the enumeration falls through to the return below
    // the switch and still yields a valid name.
    switch (a) {
    case HAlign::left:
        return "left";
    case HAlign::center:
        return "center";
    case HAlign::right:
        return "right";
    case HAlign::aligned:
        return "aligned";
    case HAlign::middle:
        return "middle";
    case HAlign::fit:
        return "fit";
    }
    return "left";
}

// The name() overloads have to stand above put(). The enumerations live outside json_walk, so
// argument-dependent lookup does not search this namespace, and put() finds only the overloads
// declared before it.
inline const char* name(VAlign a) {
    switch (a) {
    case VAlign::baseline:
        return "baseline";
    case VAlign::bottom:
        return "bottom";
    case VAlign::middle:
        return "middle";
    case VAlign::top:
        return "top";
    }
    return "baseline";
}

inline const char* name(MTextColumnType t) {
    // Only the dynamic type is tested, so any further enumerator would also be written as "static"
    // until it gets a name of its own.
    return t == MTextColumnType::dynamic ? "dynamic" : "static";
}

inline const char* name(HelixConstrain c) {
    switch (c) {
    case HelixConstrain::turnHeight:
        return "turnHeight";
    case HelixConstrain::turns:
        return "turns";
    case HelixConstrain::height:
        return "height";
    }
    return "turnHeight";
}

inline const char* name(MLineJust j) {
    switch (j) {
    case MLineJust::top:
        return "top";
    case MLineJust::zero:
        return "zero";
    case MLineJust::bottom:
        return "bottom";
    }
    return "top";
}

inline const char* name(BreakDirection d) {
    // The texts are kept with break_direction_name(), not here. The overload exists so that the
    // enum branch of put() can treat this type like the others.
    return break_direction_name(d);
}

// ---- what the generic put() dispatches on ----

template <class T>
inline constexpr bool is_optional_v = false;
// The traits match exact types. That suffices because put() takes const T&, which deduces T
// without const or reference.
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

template <class T>
inline constexpr bool is_pair_v = false;
template <class A, class B>
inline constexpr bool is_pair_v<std::pair<A, B>> = true;

template <class T>
inline constexpr bool is_sequence_v = false;
template <class T>
inline constexpr bool is_sequence_v<std::vector<T>> = true;
template <class T, std::size_t N>
inline constexpr bool is_sequence_v<std::array<T, N>> = true;

// Values with a form of their own (not an object of named members).
template <class T>
inline constexpr bool is_leaf_v =
    std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> || std::is_same_v<T, Color> ||
    std::is_same_v<T, Handle> || std::is_same_v<T, Lineweight> || std::is_same_v<T, Transparency> ||
    std::is_same_v<T, DimKind> || std::is_same_v<T, AssocSnap> ||
    std::is_same_v<T, nlohmann::json> || std::is_same_v<T, EntityKind>;

// ---- declarations, so that put() sees every walk ----

template <class S>
void walk(S& s, Vec2 v);
// The overloads are declared ahead of put() for the same lookup reason as name(): a walk defined
// further down is found only if its declaration stands here. A new leaf type needs three things:
// an entry in is_leaf_v, a declaration here and a definition below.
template <class S>
void walk(S& s, Vec3 v);
template <class S>
void walk(S& s, const Color& c);
template <class S>
void walk(S& s, Handle h);
template <class S>
void walk(S& s, Lineweight w);
template <class S>
void walk(S& s, Transparency t);
template <class S>
void walk(S& s, const DimKind& k);
template <class S>
void walk(S& s, const AssocSnap& a);
template <class S>
void walk(S& s, const nlohmann::json& j);
template <class S>
void walk(S& s, const EntityKind& k);

// The members of a record, without the braces around them.
template <class S>
void members(S& s, const RawTag& r);
// A record that is not a leaf needs a declaration in this list and a definition below. The braces
// are left to the caller so that the walk of EntityKind can put "type" into the same object as the
// payload's members.
template <class S>
void members(S& s, const AnnoScale& a);
template <class S>
void members(S& s, const Common& c);
template <class S>
void members(S& s, const PolyVertex& v);
template <class S>
void members(S& s, const Line& x);
template <class S>
void members(S& s, const Point& x);
template <class S>
void members(S& s, const Circle& x);
template <class S>
void members(S& s, const Arc& x);
template <class S>
void members(S& s, const Ellipse& x);
template <class S>
void members(S& s, const LwPolyline& x);
template <class S>
void members(S& s, const Polyline3d& x);
template <class S>
void members(S& s, const Helix& x);
template <class S>
void members(S& s, const RayLine& x);
template <class S>
void members(S& s, const Text& x);
template <class S>
void members(S& s, const MTextColumns& x);
template <class S>
void members(S& s, const MTextFill& x);
template <class S>
void members(S& s, const MText& x);
template <class S>
void members(S& s, const AttribProps& x);
template <class S>
void members(S& s, const MultilineAttrib& x);
template <class S>
void members(S& s, const AttribModes& x);
template <class S>
void members(S& s, const Attrib& x);
template <class S>
void members(S& s, const Insert& x);
template <class S>
void members(S& s, const JoggedRadius& x);
template <class S>
void members(S& s, const DimBreak& x);
template <class S>
void members(S& s, const Inspection& x);
template <class S>
void members(S& s, const DimMarks& x);
template <class S>
void members(S& s, const DimAssoc& x);
template <class S>
void members(S& s, const Dimension& x);
template <class S>
void members(S& s, const MLineElement& x);
template <class S>
void members(S& s, const MLineCaps& x);
template <class S>
void members(S& s, const MLineStyle& x);
template <class S>
void members(S& s, const MLineCut& x);
template <class S>
void members(S& s, const MLineVertex& x);
template <class S>
void members(S& s, const MLine& x);
template <class S>
void members(S& s, const Leader& x);
template <class S>
void members(S& s, const MLeader& x);
template <class S>
void members(S& s, const HatchLoop& x);
template <class S>
void members(S& s, const Gradient& x);
template <class S>
void members(S& s, const PatternLine& x);
template <class S>
void members(S& s, const Hatch& x);
template <class S>
void members(S& s, const Solid& x);
template <class S>
void members(S& s, const Face3d& x);
template <class S>
void members(S& s, const PolyMesh& x);
template <class S>
void members(S& s, const Region& x);
template <class S>
void members(S& s, const Viewport& x);
template <class S>
void members(S& s, const Image& x);
template <class S>
void members(S& s, const Wipeout& x);
template <class S>
void members(S& s, const CellBorderOverride& x);
template <class S>
void members(S& s, const CellOverrides& x);
template <class S>
void members(S& s, const TableCell& x);
template <class S>
void members(S& s, const TableBreak& x);
template <class S>
void members(S& s, const DataLink& x);
template <class S>
void members(S& s, const TableKeptBlock& x);
template <class S>
void members(S& s, const TableTextHeights& x);
template <class S>
void members(S& s, const TableMargins& x);
template <class S>
void members(S& s, const TableKeptOverrides& x);
template <class S>
void members(S& s, const Table& x);
template <class S>
void members(S& s, const Tolerance& x);
template <class S>
void members(S& s, const Unknown& x);

// ---- the generic pieces ----

// Any value: plain values straight to the serializer, optionals as the value
// or null, lists and pairs as arrays, records as objects.
template <class S, class T>
void put(S& s, const T& v) {
    // Must come before the integer branches: bool is an unsigned integral type, so
    // std::is_unsigned_v<bool> holds, and true would otherwise be written as 1.
    if constexpr (std::is_same_v<T, bool>) {
        s.boolean(v);
    } else if constexpr (std::is_same_v<T, double>) {
        s.number(v);
    } else if constexpr (std::is_enum_v<T>) {
        s.text(name(v));
    } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
        // One-byte integers such as std::uint8_t land here too and are written as numbers, never
        // as characters.
        s.uint(v);
    } else if constexpr (std::is_integral_v<T>) {
        s.sint(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        s.text(v);
    } else if constexpr (is_optional_v<T>) {
        // An empty optional still writes a value. That keeps a key from standing without one, and
        // inside a list it keeps the later elements at their positions. Members that should vanish
        // instead go through field_opt().
        if (v)
            put(s, *v);
        else
            s.null();
    } else if constexpr (is_pair_v<T>) {
        // Both halves are handed over without a full() test between them, yet each counts as an
        // array element for BoundedBuilder. With two elements left, a pair of numbers inside a
        // list takes one for itself and one for its first number; the second is dropped and the
        // result is marked as cut.
        s.begin_array();
        put(s, v.first);
        put(s, v.second);
        s.end_array();
    } else if constexpr (is_sequence_v<T>) {
        s.begin_array();
        for (const auto& e : v) {
            // Returning here skips end_array(). Only finite::Check ever reports stopped(), and its
            // begin and end calls do nothing, so the missing end is harmless there. A serializer
            // that tracks nesting must not stop early.
            if (s.stopped()) return;
            // A break, not a return, because end_array() must still run: BoundedBuilder has an
            // open frame for this array and places the array in its parent only on closing. The
            // test runs only while an element is waiting, so three elements with an allowance of
            // three are all kept, the loop ends, and the value is not marked as cut.
            if (full(s)) break;
            put(s, e);
        }
        s.end_array();
    } else if constexpr (is_leaf_v<T>) {
        walk(s, v);
    } else {
        // Braces stay balanced even when the walk stops midway, because field() merely returns and
        // control comes back here. A record nested in another gets no kind tag on this path; only
        // the walk of EntityKind adds one.
        s.begin_object();
        members(s, v);
        s.end_object();
    }
}

// One member, always written.
template <class S, class T>
void field(S& s, std::string_view key, const T& v) {
    // Tested before the key, so a key is never written without its value. Because each field
    // checks for itself, the members() functions need no checks of their own: after a stop their
    // remaining calls fall through.
    if (s.stopped()) return;
    s.key(key);
    // Members of an object do not use up BoundedBuilder's allowance; only array elements do. A
    // bounded record therefore keeps all the keys the walk gives it, and its lists alone get
    // shorter.
    put(s, v);
}

// One member, written only when `present`.
template <class S, class T>
void field_if(S& s, bool present, std::string_view key, const T& v) {
    // The caller evaluates the argument for v even when present is false, so it must be valid in
    // both cases. A dereferenced optional does not qualify; field_opt() is there for that.
    if (present) field(s, key, v);
}

// An optional member that is left out when absent.
template <class S, class T>
void field_opt(S& s, std::string_view key, const std::optional<T>& v) {
    // Passes the contained value, so put() never sees the optional. Calling field() with the
    // optional itself gives the other convention used in this header: the key stays and its value
    // is null. Switching a member between the two changes the written form.
    if (v) field(s, key, *v);
}

// A variant that carries data: {"name":{...members...}}.
template <class S, class F>
void tagged(S& s, std::string_view variant, F&& fields) {
    // The callback runs while the inner object is open and should only write fields. A linear
    // dimension with rotation 0.5 comes out as {"linear":{"rotation":0.5}}.
    s.begin_object();
    s.key(variant);
    s.begin_object();
    fields();
    s.end_object();
    s.end_object();
}

// ---- leaves ----

template <class S>
void walk(S& s, Vec2 v) {
    // The point goes over as one value, not as two numbers, so a list of ten points uses ten of
    // BoundedBuilder's elements. Each serializer picks the form: the text writer calls the
    // geometry library, the token forwarder spells out x and y, and the finite check tests both
    // coordinates.
    s.vec(v);
}

template <class S>
void walk(S& s, Vec3 v) {
    s.vec(v);
}

template <class S>
void walk(S& s, const Color& c) {
    s.color(c);
}

template <class S>
void walk(S& s, Handle h) {
    // Written as a bare unsigned integer, the form that handle_from_json() reads back. Zero gets
    // no special treatment here; absence is expressed by an empty optional, which put() writes as
    // null.
    s.uint(h.value);
}

template <class S>
void walk(S& s, Lineweight w) {
    // These texts are a contract with lineweight_from_json(), which accepts the same three names
    // and the "mm100" object, so both sides must change together. A new kind needs a case here:
    // without one nothing is written, and a key already sent would have no value.
    switch (w.kind) {
    case Lineweight::Kind::ByLayer:
        s.text("byLayer");
        return;
    case Lineweight::Kind::ByBlock:
        s.text("byBlock");
        return;
    case Lineweight::Kind::Default:
        s.text("default");
        return;
    case Lineweight::Kind::Mm100:
        s.begin_object();
        s.key("mm100");
        // A weight of 25 is written as {"mm100":25}. The reader accepts this number only from 0 to
        // 65535.
        s.uint(w.mm100);
        s.end_object();
        return;
    }
}

template <class S>
void walk(S& s, Transparency t) {
    // Same shape as the line weight: a bare name for the kinds without data, a one-member object
    // for the one with a number, so 40 percent gives {"percent":40}. A new kind needs its own case
    // here as well.
    switch (t.kind) {
    case Transparency::Kind::ByLayer:
        s.text("byLayer");
        return;
    case Transparency::Kind::ByBlock:
        s.text("byBlock");
        return;
    case Transparency::Kind::Percent:
        s.begin_object();
        s.key("percent");
        s.uint(t.percent);
        s.end_object();
        return;
    }
}

template <class S>
void walk(S& s, const DimKind& k) {
    // Only these two alternatives carry data and become objects; the others are written as a bare
    // name. A consumer of this value has to accept both a string and an object.
    if (const auto* linear = std::get_if<DimKind::Linear>(&k.v)) {
        tagged(s, "linear", [&] { field(s, "rotation", linear->rotation); });
    } else if (const auto* ordinate = std::get_if<DimKind::Ordinate>(&k.v)) {
        tagged(s, "ordinate", [&] { field(s, "x_type", ordinate->x_type); });
    } else {
        // Indexed by the position of the active alternative, so the order must follow the
        // variant's. "linear" and "ordinate" are never read from the table, as they are handled
        // above, but their entries hold the places that keep the later names aligned.
        static constexpr const char* kNames[] = {"linear",   "aligned", "angular",  "angular3P",
                                                 "diameter", "radius",  "ordinate", "arcLength"};
        s.text(kNames[k.v.index()]);
    }
}

template <class S>
void walk(S& s, const AssocSnap& a) {
    if (const auto* on = std::get_if<AssocSnap::OnCircle>(&a.v)) {
        tagged(s, "onCircle", [&] { field(s, "angle", on->angle); });
    } else if (const auto* x = std::get_if<AssocSnap::Intersection>(&a.v)) {
        tagged(s, "intersection", [&] { field(s, "other", x->other); });
    } else if (const auto* vertex = std::get_if<AssocSnap::Vertex>(&a.v)) {
        tagged(s, "vertex", [&] { field(s, "index", vertex->index); });
    } else {
        // The table covers only the snaps without data, so these four must be the first
        // alternatives of the variant, in this order. The three that carry data are handled above
        // and must come after them; one placed earlier would shift the index.
        static constexpr const char* kNames[] = {"start", "end", "mid", "center"};
        s.text(kNames[a.v.index()]);
    }
}

// A stored JSON value (the dimension's overrides): objects in their key order,
// every number in its own kind.
template <class S>
void walk(S& s, const nlohmann::json& j) {
    using T = nlohmann::json::value_t;
    switch (j.type()) {
    case T::object:
        s.begin_object();
        // Iterators are used because a range-for over a JSON object yields the values without
        // their keys. There is no full() test in this loop, since members of an object are not
        // counted against the bounded allowance.
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (s.stopped()) return;
            // ValueBuilder and BoundedBuilder keep only a view of this key until its value is
            // complete. That works because it.key() refers to the string stored in the object
            // being walked, which must therefore stay unchanged during the walk.
            s.key(it.key());
            walk(s, it.value());
        }
        s.end_object();
        return;
    case T::array:
        s.begin_array();
        for (const auto& e : j) {
            if (s.stopped()) return;
            // The same rule as in put(): leave the loop but still close the array. Arrays inside
            // stored JSON thus draw on the same allowance as the lists of the records.
            if (full(s)) break;
            walk(s, e);
        }
        s.end_array();
        return;
    case T::string:
        s.text(j.get_ref<const std::string&>());
        return;
    case T::boolean:
        s.boolean(j.get<bool>());
        return;
    // Signed and unsigned integers are kept apart because neither type holds the range of the
    // other: 18446744073709551615 fits only the unsigned case, and -1 only the signed one.
    case T::number_integer:
        s.sint(j.get<std::int64_t>());
        return;
    case T::number_unsigned:
        s.uint(j.get<std::uint64_t>());
        return;
    // A float stays a float even when it is whole, so 2.0 does not turn into an integer in a built
    // value. This is also the only case whose value the finite check tests.
    case T::number_float:
        s.number(j.get<double>());
        return;
    default:
        s.null();
        return; // null; binary and discarded values never come from JSON text
    }
}

// ---- common properties ----

template <class S>
void members(S& s, const RawTag& r) {
    field(s, "code", r.code);
    field(s, "value", r.value);
}

template <class S>
void members(S& s, const AnnoScale& a) {
    field(s, "name", a.name);
    field(s, "paperUnits", a.paperUnits);
    field(s, "drawingUnits", a.drawingUnits);
}

template <class S>
void members(S& s, const Common& c) {
    field(s, "layer", c.layer);
    field(s, "color", c.color);
    field(s, "linetype", c.linetype);
    field(s, "lineweight", c.lineweight);
    field(s, "ltscale", c.ltscale);
    field(s, "transparency", c.transparency);
    field(s, "visible", c.visible);
    field(s, "thickness", c.thickness);
    field(s, "extrusion", c.extrusion);
    // The form is chosen from the static type of the argument, so get() passes the held value; the
    // holder itself is not a type that put() knows.
    field(s, "plotStyle", c.plotStyle.get());
    // For this list and the next, a missing key means empty. The walk never writes an empty array
    // for them.
    field_if(s, !c.annoScales.empty(), "annoScales", c.annoScales.get());
    field_if(s, !c.xdata.empty(), "xdata", c.xdata.get());
}

// ---- lines, curves and planar kinds ----

template <class S>
void members(S& s, const PolyVertex& v) {
    field(s, "p", v.p);
    field(s, "bulge", v.bulge);
    field(s, "start_width", v.start_width);
    field(s, "end_width", v.end_width);
}

template <class S>
void members(S& s, const Line& x) {
    field(s, "a", x.a);
    field(s, "b", x.b);
}

template <class S>
void members(S& s, const Point& x) {
    field(s, "p", x.p);
    field(s, "angle", x.angle);
}

template <class S>
void members(S& s, const Circle& x) {
    field(s, "center", x.center);
    field(s, "radius", x.radius);
}

template <class S>
void members(S& s, const Arc& x) {
    field(s, "center", x.center);
    field(s, "radius", x.radius);
    field(s, "start", x.start);
    field(s, "end", x.end);
}

template <class S>
void members(S& s, const Ellipse& x) {
    field(s, "center", x.center);
    field(s, "major", x.major);
    field(s, "ratio", x.ratio);
    field(s, "start", x.start);
    field(s, "end", x.end);
}

template <class S>
void members(S& s, const LwPolyline& x) {
    // Each vertex counts once against a bounded build, and its own members are free. With 100
    // elements left and 1000 vertices, the first 100 are kept and the value is marked as cut,
    // while "closed", the width and the elevation below are still written.
    field(s, "vertices", x.vertices);
    field(s, "closed", x.closed);
    field(s, "const_width", x.const_width);
    field(s, "elevation", x.elevation);
    field(s, "plinegen", x.plinegen);
    // Written only when true, so the value false never appears and a missing key stands for it.
    field_if(s, x.heavy, "heavy", x.heavy);
    // Only a frame that belongs to the vertices is the polyline's.
    field_if(s, x.framed(), "frame", x.frame);
    // Two conditions: without a valid frame the curve type is dropped along with it, and with one
    // a type of 0 is implied by the missing key. The 3D polyline follows the same rule.
    field_if(s, x.framed() && x.curve_type != 0, "curveType", x.curve_type);
}

template <class S>
void members(S& s, const Polyline3d& x) {
    field(s, "points", x.points);
    field(s, "closed", x.closed);
    field_if(s, x.framed(), "frame", x.frame);
    field_if(s, x.framed() && x.curve_type != 0, "curveType", x.curve_type);
}

template <class S>
void members(S& s, const Helix& x) {
    // The members go out as stored, not as sanitized() would clean them: turns of 0 is written as
    // 0, although the cleaned helix has 0.001. Because of this the finite check can still see a
    // NaN or infinite radius. The derived points and spline are not written.
    field(s, "center", x.center);
    field(s, "baseRadius", x.baseRadius);
    field(s, "topRadius", x.topRadius);
    field(s, "height", x.height);
    field(s, "turns", x.turns);
    field(s, "startAngle", x.startAngle);
    field(s, "ccw", x.ccw);
    field(s, "constrain", x.constrain);
}

template <class S>
void members(S& s, const RayLine& x) {
    field(s, "base", x.base);
    field(s, "dir", x.dir);
}

template <class S>
void members(S& s, const Solid& x) {
    field(s, "corners", x.corners);
}

template <class S>
void members(S& s, const Face3d& x) {
    field(s, "corners", x.corners);
    field(s, "hidden_edges", x.hidden_edges);
}

template <class S>
void members(S& s, const PolyMesh& x) {
    field(s, "vertices", x.vertices);
    field(s, "faces", x.faces);
    field(s, "m", x.m);
    field(s, "n", x.n);
    // The keys are the external form and are independent of the C++ member names, here "closedM"
    // for closed_m. A member can be renamed freely; a changed key changes the written data.
    field(s, "closedM", x.closed_m);
    field(s, "closedN", x.closed_n);
    field(s, "smoothM", x.smooth_m);
    field(s, "smoothN", x.smooth_n);
    field(s, "smoothType", x.smooth_type);
    // The three frame keys appear or vanish together under the same test, so a reader that finds
    // "frame" can rely on both of its sizes, even when one of them is zero.
    field_if(s, x.framed(), "frame", x.frame);
    field_if(s, x.framed(), "frameM", x.frame_m);
    field_if(s, x.framed(), "frameN", x.frame_n);
}

template <class S>
void members(S& s, const Wipeout& x) {
    field(s, "boundary", x.boundary);
}

// ---- text ----

template <class S>
void members(S& s, const Text& x) {
    field(s, "insert", x.insert);
    field(s, "alignPt", x.alignPt); // null when absent, never left out
    field(s, "height", x.height);
    field(s, "value", x.value);
    field(s, "rotation", x.rotation);
    field(s, "widthFactor", x.widthFactor);
    field(s, "oblique", x.oblique);
    field(s, "style", x.style);
    field(s, "halign", x.halign);
    field(s, "valign", x.valign);
}

template <class S>
void members(S& s, const MTextColumns& x) {
    field(s, "type", x.type);
    field(s, "count", x.count);
    field(s, "gutter", x.gutter);
    field(s, "height", x.height);
    field(s, "autoHeight", x.autoHeight);
    field_if(s, !x.heights.empty(), "heights", x.heights);
    field(s, "flowReversed", x.flowReversed);
}

template <class S>
void members(S& s, const MTextFill& x) {
    // The cast fixes the branch: put() receives a std::uint64_t and writes a number, whatever type
    // the flags are declared with.
    field(s, "flags", static_cast<std::uint64_t>(x.flags));
    field(s, "color", x.color);
    field_if(s, !x.colorName.empty(), "colorName", x.colorName);
    field(s, "scale", x.scale);
    field_opt(s, "transparency", x.transparency);
}

template <class S>
void members(S& s, const MText& x) {
    field(s, "insert", x.insert);
    field(s, "height", x.height);
    field(s, "width", x.width);
    field(s, "attach", x.attach);
    field(s, "rotation", x.rotation);
    field(s, "style", x.style);
    field(s, "contents", x.contents);
    field(s, "lineSpacing", x.lineSpacing);
    field(s, "lineSpacingExact", x.lineSpacingExact);
    // Left out when absent, unlike the alignment point of Text, which is written as null.
    field_opt(s, "fill", x.fill);
    field_opt(s, "columns", x.columns);
}

template <class S>
void members(S& s, const AttribProps& x) {
    // Presence itself carries meaning: an absent line weight has no key, whereas one that is set
    // to the layer's is written as "byLayer". Attrib leaves out the whole object when is_default()
    // holds.
    field_opt(s, "layer", x.layer);
    field_opt(s, "color", x.color);
    field_opt(s, "linetype", x.linetype);
    field_opt(s, "lineweight", x.lineweight);
}

template <class S>
void members(S& s, const MultilineAttrib& x) {
    field(s, "mtext", x.mtext);
    field(s, "readAs", x.readAs);
}

template <class S>
void members(S& s, const AttribModes& x) {
    field(s, "verify", x.verify);
    field(s, "preset", x.preset);
    field(s, "lockPosition", x.lockPosition);
}

template <class S>
void members(S& s, const Attrib& x) {
    field(s, "tag", x.tag);
    field(s, "text", x.text);
    field(s, "invisible", x.invisible);
    field(s, "constant", x.constant);
    field(s, "prompt", x.prompt);
    field_if(s, !x.props.is_default(), "props", x.props);
    field_opt(s, "multiline", x.multiline);
    // The modes go together or not at all: once any() holds, all three flags are written,
    // including the false ones.
    field_if(s, x.modes.any(), "modes", x.modes);
}

template <class S>
void members(S& s, const Insert& x) {
    field(s, "block", x.block);
    // The placement is written as its parts. The matrix from Insert::transform() is not included,
    // since it also depends on a base point that the caller supplies.
    field(s, "insert", x.insert);
    field(s, "scale", x.scale);
    field(s, "rotation", x.rotation);
    field(s, "attribs", x.attribs);
    field(s, "cols", x.cols);
    field(s, "rows", x.rows);
    field(s, "colSpacing", x.colSpacing);
    field(s, "rowSpacing", x.rowSpacing);
}

// ---- dimensions and leaders ----

template <class S>
void members(S& s, const JoggedRadius& x) {
    field(s, "center", x.center);
    field(s, "jog", x.jog);
}

template <class S>
void members(S& s, const DimBreak& x) {
    field(s, "at", x.at);
    field(s, "size", x.size);
    // The member has a trailing underscore because auto is a keyword; the key does not need it.
    field(s, "auto", x.auto_);
}

template <class S>
void members(S& s, const Inspection& x) {
    field(s, "shape", x.shape);
    field(s, "label", x.label);
    field(s, "rate", x.rate);
}

template <class S>
void members(S& s, const DimMarks& x) {
    field_opt(s, "oblique", x.oblique);
    field_opt(s, "jogLine", x.jogLine);
    field_opt(s, "jogged", x.jogged);
    field_if(s, !x.breaks.empty(), "breaks", x.breaks);
    field_opt(s, "inspect", x.inspect);
}

template <class S>
void members(S& s, const DimAssoc& x) {
    field(s, "point", x.point);
    field(s, "handle", x.handle);
    field(s, "snap", x.snap);
}

template <class S>
void members(S& s, const Dimension& x) {
    // Either a string or a one-member object, depending on the kind. The points that follow are
    // written for every kind alike, as this walk never looks at which one is active.
    field(s, "kind", x.kind);
    field(s, "defpt", x.defpt);
    field(s, "textMid", x.textMid);
    field(s, "p13", x.p13);
    field(s, "p14", x.p14);
    field(s, "p15", x.p15);
    field(s, "p16", x.p16);
    field(s, "text", x.text);
    field(s, "style", x.style);
    field(s, "measurement", x.measurement);
    field(s, "textRotation", x.textRotation);
    field(s, "userTextPos", x.userTextPos);
    field(s, "block", x.block); // null when absent
    field_opt(s, "blockOffset", x.blockOffset);
    // The stored JSON is walked value by value rather than copied, so is_finite() also reaches
    // floats nested in the overrides and a bounded build shortens their arrays.
    field_if(s, !x.overrides.empty(), "overrides", x.overrides.get());
    field_if(s, !x.assoc.empty(), "assoc", x.assoc);
    field_if(s, !x.marks.empty(), "marks", x.marks);
}

template <class S>
void members(S& s, const Leader& x) {
    field(s, "vertices", x.vertices);
    field(s, "arrow", x.arrow);
    field(s, "spline", x.spline);
    field(s, "style", x.style);
}

template <class S>
void members(S& s, const MLeader& x) {
    field(s, "leaders", x.leaders);
    field(s, "landing", x.landing);
    field(s, "dogleg", x.dogleg);
    field(s, "text", x.text); // null when absent
    field(s, "style", x.style);
    field(s, "arrowSize", x.arrowSize);
    field(s, "spline", x.spline);
    field(s, "block", x.block); // null when absent
}

// ---- multilines ----

template <class S>
void members(S& s, const MLineElement& x) {
    field(s, "offset", x.offset);
    field(s, "color", x.color);
    field(s, "linetype", x.linetype);
}

template <class S>
void members(S& s, const MLineCaps& x) {
    field(s, "line", x.line);
    field(s, "outerArc", x.outerArc);
    field(s, "innerArcs", x.innerArcs);
    field(s, "angle", x.angle);
}

template <class S>
void members(S& s, const MLineStyle& x) {
    field(s, "name", x.name);
    field(s, "description", x.description);
    field(s, "elements", x.elements);
    field(s, "startCaps", x.startCaps);
    field(s, "endCaps", x.endCaps);
    field(s, "joints", x.joints);
    field(s, "fill", x.fill); // null when absent
}

template <class S>
void members(S& s, const MLineCut& x) {
    field(s, "element", x.element);
    field(s, "start", x.start);
    field(s, "end", x.end);
}

template <class S>
void members(S& s, const MLineVertex& x) {
    field(s, "p", x.p);
    field_if(s, !x.cuts.empty(), "cuts", x.cuts);
}

template <class S>
void members(S& s, const MLine& x) {
    field(s, "style", x.style);
    field(s, "def", x.def);
    field(s, "scale", x.scale);
    field(s, "justification", x.justification);
    field(s, "closed", x.closed);
    field(s, "noStartCaps", x.noStartCaps);
    field(s, "noEndCaps", x.noEndCaps);
    field(s, "vertices", x.vertices);
}

// ---- hatches and regions ----

template <class S>
void members(S& s, const HatchLoop& x) {
    field(s, "vertices", x.vertices);
    field(s, "outer", x.outer);
    field_if(s, !x.sources.empty(), "sources", x.sources);
}

template <class S>
void members(S& s, const Gradient& x) {
    field(s, "name", x.name);
    field(s, "color1", x.color1);
    field(s, "color2", x.color2);
    field(s, "angle", x.angle);
    field(s, "centered", x.centered);
}

template <class S>
void members(S& s, const PatternLine& x) {
    field(s, "angle", x.angle);
    field(s, "origin", x.origin);
    field(s, "delta", x.delta);
    field(s, "dashes", x.dashes);
}

template <class S>
void members(S& s, const Hatch& x) {
    field(s, "pattern", x.pattern);
    field(s, "solid", x.solid);
    // Walk order decides who gets a bounded allowance. With 5 elements left and a first loop of 10
    // vertices, the loop takes one and four vertices are kept; pattern lines come later, so
    // nothing remains and their list is written empty.
    field(s, "loops", x.loops);
    field(s, "scale", x.scale);
    field(s, "angle", x.angle);
    field(s, "associative", x.associative);
    field(s, "style", x.style);
    field(s, "elevation", x.elevation);
    field(s, "gradient", x.gradient); // null when absent
    field(s, "origin", x.origin);
    field(s, "background", x.background); // null when absent
    field_if(s, !x.patternLines.empty(), "patternLines", x.patternLines);
}

template <class S>
void members(S& s, const Region& x) {
    field(s, "loops", x.loops);
}

// ---- viewports, images, tables, tolerances, proxies ----

template <class S>
void members(S& s, const Viewport& x) {
    field(s, "center", x.center);
    field(s, "width", x.width);
    field(s, "height", x.height);
    field(s, "viewCenter", x.viewCenter);
    field(s, "viewHeight", x.viewHeight);
    field(s, "id", x.id);
    field(s, "locked", x.locked);
    field(s, "frozenLayers", x.frozenLayers);
    field_if(s, !x.layerColors.empty(), "layerColors", x.layerColors);
    field_opt(s, "clip", x.clip);
    field(s, "on", x.on);
}

template <class S>
void members(S& s, const Image& x) {
    field(s, "insert", x.insert);
    field(s, "u", x.u);
    field(s, "v", x.v);
    field(s, "size", x.size);
    field(s, "path", x.path);
    field_if(s, !x.name.empty(), "name", x.name);
    // The outline is left out when empty, but the "clipping" flag is written regardless, so the
    // flag can be true without a "clip" key beside it.
    field_if(s, !x.clip.empty(), "clip", x.clip);
    field(s, "clipping", x.clipping);
    field(s, "display", x.display);
    field(s, "brightness", x.brightness);
    field(s, "contrast", x.contrast);
    field(s, "fade", x.fade);
    field(s, "pixelSize", x.pixelSize);
    field(s, "resolutionUnits", x.resolutionUnits);
}

template <class S>
void members(S& s, const CellBorderOverride& x) {
    field_opt(s, "color", x.color);
    field_opt(s, "lineweight", x.lineweight);
    // Three states: no key when not overridden, otherwise true or false. field_opt() tests whether
    // a value is present, not the value, so an override to false is kept.
    field_opt(s, "visible", x.visible);
}

template <class S>
void members(S& s, const CellOverrides& x) {
    field_opt(s, "align", x.align);
    field_opt(s, "textStyle", x.textStyle);
    field_opt(s, "textColor", x.textColor);
    field_opt(s, "noFill", x.noFill);
    field_opt(s, "fillColor", x.fillColor);
    // A side equal to a default-constructed override would only give an empty object, so it is
    // left out. The comparison must cover every member of the type, or a side that differs only in
    // an uncompared one would be lost.
    field_if(s, x.top != CellBorderOverride{}, "top", x.top);
    field_if(s, x.right != CellBorderOverride{}, "right", x.right);
    field_if(s, x.bottom != CellBorderOverride{}, "bottom", x.bottom);
    field_if(s, x.left != CellBorderOverride{}, "left", x.left);
}

template <class S>
void members(S& s, const TableCell& x) {
    field(s, "text", x.text);
    field(s, "merged", x.merged); // null when absent
    field_if(s, !x.style.empty(), "style", x.style);
    field_opt(s, "formula", x.formula);
    field_opt(s, "textHeight", x.textHeight);
    field_if(s, !x.overrides.empty(), "overrides", x.overrides);
}

template <class S>
void members(S& s, const TableBreak& x) {
    field(s, "enabled", x.enabled);
    field(s, "direction", x.direction);
    field(s, "repeatTop", x.repeatTop);
    field(s, "repeatBottom", x.repeatBottom);
    field(s, "height", x.height);
    // Written even when empty, as an empty array, and so are the offsets below. This differs from
    // lists such as the table's row styles, whose key disappears.
    field(s, "heights", x.heights);
    field(s, "spacing", x.spacing);
    field(s, "offsets", x.offsets);
}

template <class S>
void members(S& s, const DataLink& x) {
    field(s, "path", x.path);
    field(s, "startRow", x.startRow);
}

template <class S>
void members(S& s, const TableKeptBlock& x) {
    field(s, "block", x.block);
    field(s, "rotation", x.rotation);
    field(s, "scale", x.scale);
}

template <class S>
void members(S& s, const TableTextHeights& x) {
    field(s, "flags", x.flags);
    field(s, "heights", x.heights);
}

template <class S>
void members(S& s, const TableMargins& x) {
    field_opt(s, "horizontal", x.horizontal);
    field_opt(s, "vertical", x.vertical);
}

template <class S>
void members(S& s, const TableKeptOverrides& x) {
    field(s, "flags", x.flags);
    field(s, "borderColors", x.borderColors);
    field(s, "borderLineweights", x.borderLineweights);
    field(s, "borderVisibility", x.borderVisibility);
}

template <class S>
void members(S& s, const Table& x) {
    field(s, "insert", x.insert);
    field(s, "colWidths", x.colWidths);
    field(s, "rowHeights", x.rowHeights);
    // In a bounded build the widths and heights above are served first: 3 columns and 10 rows use
    // 13 elements before the first cell is considered.
    field(s, "cells", x.cells);
    field(s, "style", x.style);
    field(s, "textHeight", x.textHeight);
    field(s, "title", x.title);
    field(s, "header", x.header);
    field_if(s, !x.rowStyles.empty(), "rowStyles", x.rowStyles);
    field_opt(s, "breaks", x.breaks);
    field_opt(s, "dataLink", x.dataLink);
    field_opt(s, "keptBlock", x.keptBlock);
    field_opt(s, "keptTextHeights", x.keptTextHeights);
    // Compared with a default value because the margins are a plain member, not an optional; with
    // neither margin set the key is left out.
    field_if(s, x.margins != TableMargins{}, "margins", x.margins);
    field_opt(s, "keptOverrides", x.keptOverrides);
}

template <class S>
void members(S& s, const Tolerance& x) {
    field(s, "insert", x.insert);
    field(s, "dir", x.dir);
    field(s, "style", x.style);
    field(s, "text", x.text);
}

template <class S>
void members(S& s, const Unknown& x) {
    // The source type has a key of its own because "type" is already taken by the kind's tag in
    // the same object.
    field(s, "dxf_type", x.dxf_type);
    field(s, "tags", x.tags);
}

// ---- the kind ----

// "type" first, then the payload's members. Kinds that share a payload
// (ray and construction line, solid and trace) differ only in the tag. The
// spline's form, "type" included, belongs to the geometry library.
template <class S>
void walk(S& s, const EntityKind& k) {
    k.visit([&](const auto& payload) {
        using P = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<P, zendral_geom::Spline>) {
            // The geometry library writes the complete object with its own "type", so no braces
            // are opened here; doing so would nest one object in another.
            s.spline(payload);
        } else {
            s.begin_object();
            // No payload may use the key "type" itself. The value builders place members with
            // emplace(), which keeps the first entry and drops a second, while the text writer
            // would write the key twice. Being first matters only for text and tokens, since
            // nlohmann::json sorts its keys by default.
            s.key("type");
            s.text(k.tag());
            // Calls members() and not put(), which would open a second object. Every payload type
            // other than the spline therefore needs a members() overload, and a new kind without
            // one does not compile.
            members(s, payload);
            s.end_object();
        }
    });
}

} // namespace zendral_model::json_walk
