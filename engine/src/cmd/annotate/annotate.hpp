// What every dimension-placing command shares: the record a new dimension
// starts from, the way it enters the drawing (and becomes associative), the
// text-override answer every dimension prompt takes, and the picks that find
// the circle, arc or segment under a point.
//
//   auto kind = annotate::dim(s, DimKind{DimKind::Aligned{}}, "",
//                             {5, 3}, {0, 0}, {10, 0}, {}, {});
//   auto h = annotate::add_dim(s, std::move(kind)); // last_dim is now *h
//
//   DimText t;            // inside a machine
//   t.keyword("Angle");   // the next typed text is the text angle
//   t.answer(s, Input{Input::Text{"30"}});
//   kind = t.apply(std::move(kind)); // textRotation = π/6
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine::cmd::annotate {

// The current drawing; null when none is open.
const zendral_model::Drawing* drawing_of(const Session& session);

// The current dimension style name: the drawing's DIMSTYLE when it holds text
// (also the empty text), else "Standard".
std::string style(const Session& session);

// A new dimension of `kind` with the given text and points (z = 0), the
// current style and the drawing's dimension-variable overrides; every other
// field empty.
zendral_model::EntityKind dim(const Session& session, zendral_model::DimKind kind,
                              std::string text, zendral_geom::Vec2 defpt, zendral_geom::Vec2 p13,
                              zendral_geom::Vec2 p14, zendral_geom::Vec2 p15,
                              zendral_geom::Vec2 p16);

// Whether new dimensions are associated: a drawing is open and DIMASSOC is
// not the integer 0.
bool assoc_enabled(const Session& session);

// Fills a new dimension's measured value and, unless the user placed its
// text, its text point from the layout the display draws it with in the
// current drawing, so that what the dimension reports is what it shows. Any
// other kind, and any kind while no drawing is open, is left as it is.
void measure_new(const Session& session, zendral_model::EntityKind& kind);

// Adds a dimension (or any kind) to the current space. A dimension without
// associations gets those of the geometry under its points unless DIMASSOC
// is 0; it is measured (measure_new). The new handle becomes the session's
// last dimension.
EngineResult<zendral_model::Handle> add_dim(Session& session, zendral_model::EntityKind kind);

// The text-override answer of the dimension prompts: "Mtext"/"Text" asks for
// the text, "Angle" for the text angle; the machine shows `prompt()` while
// something is pending.
struct DimText {
    enum class Pending { Nothing, Text, Angle };

    std::string text;
    double angle = 0.0; // radians
    Pending pending = Pending::Nothing;

    void keyword(std::string_view keyword);
    // True when it consumed the input (anything, while something is pending).
    bool answer(Session& session, const Input& input);
    // The pending question; none when nothing is pending.
    std::optional<Prompt> prompt() const;
    // For a dimension: the text and text rotation replaced.
    zendral_model::EntityKind apply(zendral_model::EntityKind kind) const;
};

// The entity under a point of the current space, at 1.5 pick boxes.
std::optional<zendral_model::Handle> pick_at(const Session& session, zendral_geom::Vec2 point);

struct CircleOf {
    zendral_geom::Vec2 center;
    double radius = 0.0;
};
// The centre and radius of a circle or arc (model space, then each layout).
std::optional<CircleOf> circle_of(const Session& session, zendral_model::Handle handle);

// The curve segment of a line, arc or lightweight polyline nearest the point.
std::optional<zendral_geom::Segment> segment_at(const Session& session,
                                                zendral_model::Handle handle,
                                                zendral_geom::Vec2 point);

// An angle brought into [0, 2π); a non-finite angle gives 0.
double normalize_angle(double a);

} // namespace zendral_engine::cmd::annotate
