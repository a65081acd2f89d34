// RECTANG: a rectangle as one closed lightweight polyline, optionally turned,
// with rounded or cut corners, a line width, an elevation and a thickness.
//
// Every rectangle is built in its own frame: the origin at the first corner,
// the x axis along the rotation. The opposite corner is a point of that frame.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/draw/draw.hpp"
#include "cmd/draw/draw_shapes.hpp"
#include "cmd/draw/shapes.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::draw2 {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::LwPolyline;

namespace {

// Turns a first corner, a size and a set of style options into one closed polyline, from JSON or
// from a typed dialogue. All routes reduce the size to an opposite corner in the rectangle's own
// frame, whose signs tell the direction in which it extends, and hand it to rect_kind. In the
// dialogue, `asking` holds the open option question; while it is empty, input is a corner pick or
// an option keyword. input clears it before answer runs, and answer sets it again to go on asking.
// Thickness is applied in a second step, once the added entity has a handle.
constexpr std::string_view kRectang = "rectang";
constexpr double kRectDefaultSize = 10.0;
constexpr double kRectDefaultArea = 100.0;

// A point of the world in the frame at `origin` turned by `theta`.
Vec2 to_frame(Vec2 origin, double theta, Vec2 p) {
    // Shifts, then turns by -theta. With the origin at (0, 0) and theta 90 degrees, the world
    // point (0, 5) becomes (5, 0), which lies on the frame's x axis.
    const Vec2 d = p - origin;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    return {d.x * c + d.y * s, d.y * c - d.x * s};
}

// The inverse of to_frame: turns by theta first and shifts afterwards. For the same frame, (5, 0)
// goes back to (0, 5).
Vec2 from_frame(Vec2 origin, double theta, Vec2 local) {
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    return {origin.x + local.x * c - local.y * s, origin.y + local.x * s + local.y * c};
}

// The corner of a Dimensions rectangle in the quadrant of `picked`.
Vec2 quadrant_corner(Vec2 picked, std::pair<double, double> dims) {
    // `picked` must already be in the frame and the sizes must not be negative. Sizes 20 and 10
    // with a pick at (-3, 4) give (-20, 10); a coordinate of exactly 0 counts as positive.
    return {picked.x < 0.0 ? -dims.first : dims.first, picked.y < 0.0 ? -dims.second : dims.second};
}

// The angle of a direction in [0, 2π); a zero or non-finite direction gives 0.
double rect_direction(Vec2 d) {
    if (d.x == 0.0 && d.y == 0.0) return 0.0;
    // atan2 answers between -π and π, so a direction straight down, (0, -1), has to be brought
    // from -π/2 to 3π/2.
    return zendral_geom::norm_angle(std::atan2(d.y, d.x));
}

// The comparisons are negated so that a NaN coordinate counts as no area, and is_finite catches
// the infinite ones. One flat side is enough: (10, 0) has no area.
bool has_no_area(Vec2 corner) {
    return !(std::fabs(corner.x) >= 1e-12) || !(std::fabs(corner.y) >= 1e-12) ||
           !corner.is_finite();
}

// Sets the thickness of an added rectangle; zero leaves it as it was added.
EngineResult<void> set_thickness(Session& session, Handle handle, double thickness) {
    if (thickness == 0.0) return {};
    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    auto changed = (*drawing)->modify_entity(
        handle, [thickness](Entity& e) { e.common.thickness = thickness; });
    if (!changed) return fail(EngineError(changed.error()));
    return {};
}

std::string four_places(double v) {
    return units::format_distance(v, 2, 4);
}

// Whole degrees, "-0" shown as "0".
std::string whole_degrees(double radians) {
    char buf[64];
    // The rounding affects only the text shown. Enter at the rotation question keeps the exact
    // angle, not the rounded one. A small negative angle such as -0.3 degrees prints as "-0",
    // hence the replacement below.
    std::snprintf(buf, sizeof buf, "%.0f", radians * 180.0 / zendral_geom::kPi);
    std::string text = buf;
    if (text == "-0") text = "0";
    return text;
}

// The value a numeric question gets: the typed distance, or on Enter the
// current one; none (with the number refusal) for anything else.
EngineResult<double> numeric_answer(const Input& in, double on_enter) {
    if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        // Text that does not parse falls through to the refusal at the end, as a point or a
        // keyword does.
        if (auto v = units::parse_distance(t->text)) return *v;
    } else if (std::holds_alternative<Input::Enter>(in.v)) {
        return on_enter;
    }
    return fail(other(UserText("Requires a number.")));
}

} // namespace

// Shared by the JSON form, the typed command and the preview, so that all three draw the same
// shape. `p1` is a world point, but `corner` is in the frame and may have negative coordinates;
// `rotation` is in radians.
EntityKind rect_kind(Vec2 p1, Vec2 corner, double rotation, double fillet, double chamfer1,
                     double chamfer2, double width, double elevation) {
    std::vector<PolyVertex> vertices =
        rect_with_corners({0.0, 0.0}, corner, fillet, chamfer1, chamfer2);
    // Turning the frame turns every piece alike, so the bulges stay.
    for (PolyVertex& v : vertices) v.p = from_frame(p1, rotation, v.p);
    LwPolyline pl;
    pl.vertices = std::move(vertices);
    // A negative width is drawn as zero.
    pl.const_width = std::max(width, 0.0);
    pl.elevation = elevation;
    pl.closed = true;
    return EntityKind{std::move(pl)};
}

// --- JSON ---

EngineResult<JsonValue> run_rectang2(Session& session, const json& args) {
    auto p1 = point_req(kRectang, args, "p1");
    if (!p1) return fail(p1.error());

    double rotation = 0.0;
    if (const json* r = member(args, "rotation"); r != nullptr && r->is_number()) {
        const double deg = r->get<double>();
        // The JSON angle is in degrees. A missing, non-numeric or non-finite one leaves the
        // rectangle unturned and is not an error.
        if (std::isfinite(deg)) rotation = deg * zendral_geom::kPi / 180.0;
    }

    double d1 = 0.0;
    double d2 = 0.0;
    if (const json* c = member(args, "chamfer"); c != nullptr && c->is_array()) {
        const auto element = [&](std::size_t i) {
            // A missing or non-numeric element counts as 0, so [2] gives distances 2 and 0. The
            // typed command differs: there the first distance is also offered as the second.
            if (i >= c->size() || !(*c)[i].is_number()) return 0.0;
            const double v = (*c)[i].get<double>();
            return std::isfinite(v) ? v : 0.0;
        };
        d1 = element(0);
        d2 = element(1);
        if (d1 < 0.0 || d2 < 0.0)
            return fail(bad(kRectang, "`chamfer` distances must be zero or positive"));
    }

    auto fillet = size_param(kRectang, args, "fillet", true);
    if (!fillet) return fail(fillet.error());
    auto width = size_param(kRectang, args, "width", true);
    if (!width) return fail(width.error());

    Vec2 corner;
    const json* dimensions = member(args, "dimensions");
    const json* area = member(args, "area");
    const auto finite_number = [](const json* v) {
        return v != nullptr && v->is_number() && std::isfinite(v->get<double>());
    };
    // The size comes from the first form present: `dimensions`, then `area`, then the corner `p2`.
    // With `dimensions`, `p2` only chooses the quadrant, and without it the rectangle extends
    // along both positive axes.
    if (dimensions != nullptr && dimensions->is_array()) {
        if (dimensions->size() < 2 || !finite_number(&(*dimensions)[0]) ||
            !finite_number(&(*dimensions)[1]))
            return fail(bad(kRectang, "dimensions: [length, width]"));
        // Signs are dropped because the direction is the quadrant's business; quadrant_corner
        // relies on sizes that are not negative.
        const std::pair<double, double> dims{std::fabs((*dimensions)[0].get<double>()),
                                             std::fabs((*dimensions)[1].get<double>())};
        corner = {dims.first, dims.second};
        if (const auto p2 = point_param(args, "p2"))
            corner = quadrant_corner(to_frame(*p1, rotation, *p2), dims);
    } else if (finite_number(area)) {
        const double a = area->get<double>();
        if (!(a > 0.0)) return fail(bad(kRectang, "area must be positive"));
        // Gives a side only if it is a finite number above zero, which also keeps the divisions
        // below away from zero.
        const auto side = [&](std::string_view key) -> std::optional<double> {
            const json* v = member(args, key);
            if (!finite_number(v) || !(v->get<double>() > 0.0)) return std::nullopt;
            return v->get<double>();
        };
        // `length` wins when both sides are given. Area 200 with length 20 gives the corner (20,
        // 10). The other side is called `breadth` because `width` already means the line width.
        if (const auto length = side("length")) {
            corner = {*length, a / *length};
        } else if (const auto breadth = side("breadth")) {
            corner = {a / *breadth, *breadth};
        } else {
            return fail(bad(kRectang, "area needs `length` or `breadth`"));
        }
    } else {
        auto p2 = point_req(kRectang, args, "p2");
        if (!p2) return fail(p2.error());
        // The point is given in world coordinates and must enter the frame before use. With `p1`
        // (0, 0) and 90 degrees, `p2` (-5, 10) becomes the corner (10, 5).
        corner = to_frame(*p1, rotation, *p2);
    }
    // One check for all three forms, since even valid numbers can lead to a flat rectangle, such
    // as a dimension of 0.
    if (has_no_area(corner)) return fail(bad(kRectang, "rectangle has no area"));

    const double elevation = f64_or(args, "elevation", 0.0);
    auto handle = session.add_entity(rect_kind(*p1, corner, rotation, fillet->value_or(0.0), d1, d2,
                                               width->value_or(0.0), elevation));
    if (!handle) return fail(handle.error());
    if (auto thick = set_thickness(session, *handle, f64_or(args, "thickness", 0.0)); !thick)
        return fail(thick.error());
    return added(*handle);
}

// --- The typed command ---

Prompt RectM2::prompt(const Session&) {
    constexpr Accept kPoint{.point = true, .enter = true};
    constexpr Accept kNumber{.number = true, .enter = true};
    const auto number = [&](const char* message, double current) {
        return Prompt::make(message, kNumber).with_default(four_places(current));
    };
    // With no question open, the presence of the first corner decides the prompt and the keywords.
    // Style options are offered before it, size and rotation after it.
    if (!asking) {
        if (!first) {
            return Prompt::make("Specify first corner point", kPoint)
                .kw({"Chamfer", "Elevation", "Fillet", "Thickness", "Width"});
        }
        Prompt p = Prompt::make("Specify other corner point", kPoint)
                       .kw({"Area", "Dimensions", "Rotation"});
        p.base = first;
        return p;
    }
    switch (*asking) {
    case Ask::chamfer1:
        return number("Specify first chamfer distance for rectangles", chamfer1);
    case Ask::chamfer2:
        return number("Specify second chamfer distance for rectangles", chamfer2);
    case Ask::fillet:
        return number("Specify fillet radius for rectangles", fillet);
    case Ask::width:
        return number("Specify line width for rectangles", width);
    case Ask::elevation:
        return number("Specify the elevation for rectangles", elevation);
    case Ask::thickness:
        return number("Specify thickness for rectangles", thickness);
    case Ask::area:
        // The fallback must match the one in answer, or Enter would take a value other than the
        // one shown.
        return number("Enter area of rectangle in current units",
                      area > 0.0 ? area : kRectDefaultArea);
    case Ask::area_basis:
        return Prompt::make("Calculate rectangle dimensions based on", {.enter = true})
            .kw({"Length", "Width"})
            .with_default("Length");
    case Ask::area_length:
        return number("Enter rectangle length", kRectDefaultSize);
    case Ask::area_width:
        return number("Enter rectangle width", kRectDefaultSize);
    case Ask::dim_length:
        return number("Specify length for rectangles", dims ? dims->first : kRectDefaultSize);
    case Ask::dim_width:
        return number("Specify width for rectangles", dims ? dims->second : kRectDefaultSize);
    case Ask::rotation: {
        // The message's own "or" is left to the keyword list that follows.
        Prompt p =
            Prompt::make("Specify rotation angle", {.point = true, .number = true, .enter = true})
                .kw({"Pick points"})
                .with_default(whole_degrees(rotation));
        p.base = first;
        return p;
    }
    case Ask::pick_first:
        return Prompt::make("Specify first point", kPoint);
    case Ask::pick_second: {
        Prompt p = Prompt::make("Specify second point", kPoint);
        p.base = pick;
        return p;
    }
    }
    return Prompt::make("", kPoint);
}

// Turns a world pick into the opposite corner in the frame. Once `dims` is set the pick no longer
// sets the size, only the quadrant in which the fixed size is laid out.
Vec2 RectM2::local_corner(Vec2 picked) const {
    const Vec2 local = to_frame(first.value_or(Vec2{0.0, 0.0}), rotation, picked);
    return dims ? quadrant_corner(local, *dims) : local;
}

EngineResult<Step> RectM2::corner_input(Session& session, const Input& in) {
    if (const auto* p = std::get_if<Input::Point>(&in.v)) {
        if (!first) {
            first = p->p;
            return Step::Continue;
        }
        // The second pick completes the rectangle, whether it gives the size or only the quadrant.
        return make(session, local_corner(p->p));
    }
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
        const std::string& word = k->text;
        if (word == "Chamfer") {
            asking = Ask::chamfer1;
        } else if (word == "Fillet") {
            asking = Ask::fillet;
        } else if (word == "Width") {
            asking = Ask::width;
        } else if (word == "Elevation") {
            asking = Ask::elevation;
        } else if (word == "Thickness") {
            asking = Ask::thickness;
        } else if (word == "Area") {
            asking = Ask::area;
        } else if (word == "Dimensions") {
            asking = Ask::dim_length;
        } else {
            // Rotation is the one offered keyword left at this point. A new keyword needs its own
            // branch above, or it would open the rotation question.
            asking = Ask::rotation;
        }
        return Step::Continue;
    }
    // Enter at either corner prompt ends the command without a rectangle.
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
    return Step::Continue;
}

EngineResult<Step> RectM2::answer(Session& session, Ask question, const Input& in) {
    switch (question) {
    case Ask::chamfer1: {
        auto v = numeric_answer(in, chamfer1);
        if (!v) return fail(v.error());
        // Copies the distance to both sides, so the next question offers it as its default: typing
        // 3 and then Enter gives 3 and 3. Negative answers become 0.
        chamfer1 = chamfer2 = std::max(*v, 0.0);
        asking = Ask::chamfer2;
        return Step::Continue;
    }
    case Ask::chamfer2:
    case Ask::fillet:
    case Ask::width: {
        // Picks the member the question is about, so that its current value serves as the answer
        // on Enter and the new value goes back to the same place.
        double& field = question == Ask::chamfer2 ? chamfer2
                        : question == Ask::fillet ? fillet
                                                  : width;
        auto v = numeric_answer(in, field);
        if (!v) return fail(v.error());
        field = std::max(*v, 0.0);
        return Step::Continue;
    }
    case Ask::elevation:
    case Ask::thickness: {
        // Unlike widths and corner sizes, these two keep their sign, so negative values are stored
        // as typed.
        double& field = question == Ask::elevation ? elevation : thickness;
        auto v = numeric_answer(in, field);
        if (!v) return fail(v.error());
        field = *v;
        return Step::Continue;
    }
    case Ask::area: {
        auto v = numeric_answer(in, area > 0.0 ? area : kRectDefaultArea);
        if (!v) return fail(v.error());
        if (!(*v > 0.0)) {
            // input has already cleared the question, so it must be set again for the area to be
            // asked once more. Without this the user would be back at the corner prompt.
            asking = Ask::area;
            return fail(other(UserText("Value must be positive.")));
        }
        area = *v;
        asking = Ask::area_basis;
        return Step::Continue;
    }
    case Ask::area_basis: {
        std::string_view word;
        if (const auto* k = std::get_if<Input::Keyword>(&in.v)) word = k->text;
        if (const auto* t = std::get_if<Input::Text>(&in.v)) word = t->text;
        // Only a leading "w" in either case selects the width. Everything else, Enter included,
        // means length, in line with the default shown by prompt.
        const bool by_width = !word.empty() && (word.front() == 'w' || word.front() == 'W');
        asking = by_width ? Ask::area_width : Ask::area_length;
        return Step::Continue;
    }
    case Ask::area_length:
    case Ask::area_width: {
        auto v = numeric_answer(in, kRectDefaultSize);
        if (!v) return fail(v.error());
        if (!(*v > 0.0)) {
            asking = question;
            return fail(other(UserText("Value must be positive.")));
        }
        // The rectangle runs along the frame's positive axes from the first
        // corner.
        return make(session,
                    question == Ask::area_length ? Vec2{*v, area / *v} : Vec2{area / *v, *v});
    }
    case Ask::dim_length: {
        auto v = numeric_answer(in, dims ? dims->first : kRectDefaultSize);
        if (!v) return fail(v.error());
        // Fills both members at once, the width with its earlier value or 10, so `dims` is already
        // set when the width is asked.
        dims = std::pair{std::fabs(*v), dims ? dims->second : kRectDefaultSize};
        asking = Ask::dim_width;
        return Step::Continue;
    }
    case Ask::dim_width: {
        auto v = numeric_answer(in, dims ? dims->second : kRectDefaultSize);
        if (!v) return fail(v.error());
        dims = std::pair{dims ? dims->first : kRectDefaultSize, std::fabs(*v)};
        // Leaves no question open, so the corner prompt returns and the next pick chooses the
        // quadrant.
        return Step::Continue;
    }
    case Ask::rotation:
        if (const auto* p = std::get_if<Input::Point>(&in.v)) {
            // A picked point sets the angle of the line from the first corner to it.
            rotation = first ? rect_direction(p->p - *first) : 0.0;
        } else if (std::holds_alternative<Input::Keyword>(in.v)) {
            asking = Ask::pick_first;
        } else if (const auto* t = std::get_if<Input::Text>(&in.v)) {
            // Typed text goes through the session's angle settings, not through parse_distance.
            // Enter matches none of the branches and leaves the rotation as it was.
            const auto a = session.angle_settings().direction(t->text);
            if (!a) return fail(other(UserText("Requires a valid angle.")));
            rotation = *a;
        }
        return Step::Continue;
    case Ask::pick_first:
        if (const auto* p = std::get_if<Input::Point>(&in.v)) {
            pick = p->p;
            // Without a point the question is not renewed, and the command goes back to the corner
            // prompt with the rotation unchanged.
            asking = Ask::pick_second;
        }
        return Step::Continue;
    case Ask::pick_second:
        if (const auto* p = std::get_if<Input::Point>(&in.v))
            rotation = rect_direction(p->p - pick);
        return Step::Continue;
    }
    return Step::Continue;
}

EngineResult<Step> RectM2::input(Session& session, Input in) {
    if (!asking) return corner_input(session, in);
    // The question is answered now; only an answer that asks another one, or
    // asks the same again, puts a question back.
    const Ask question = *asking;
    asking.reset();
    return answer(session, question, in);
}

// Ends the command for a second pick as well as for an area. On a refusal the members keep their
// values, so the options already given still apply to the next try.
EngineResult<Step> RectM2::make(Session& session, Vec2 corner) {
    // A size given before the first corner spans nothing either.
    if (!first || has_no_area(corner)) return fail(other(UserText("The rectangle has no area.")));
    auto handle = session.add_entity(
        rect_kind(*first, corner, rotation, fillet, chamfer1, chamfer2, width, elevation));
    if (!handle) return fail(handle.error());
    // Set on the entity after it was added, because rect_kind describes only the shape while the
    // thickness belongs to the common properties.
    if (auto thick = set_thickness(session, *handle, thickness); !thick) return fail(thick.error());
    return Step::Done;
}

std::vector<Entity> RectM2::preview(const Session& session, Vec2 cursor) {
    // Nothing is shown while an option question is open, since the cursor does not stand for the
    // opposite corner then.
    if (asking || !first) return {};
    const Vec2 corner = local_corner(cursor);
    // A cursor level with the first corner in the frame spans nothing, so it yields an empty
    // preview instead of a refusal.
    if (!(std::fabs(corner.x) > 1e-12) || !(std::fabs(corner.y) > 1e-12)) return {};
    std::vector<Entity> out;
    out.push_back(
        Entity{{},
               session.current_common(),
               rect_kind(*first, corner, rotation, fillet, chamfer1, chamfer2, width, elevation)});
    return out;
}

EngineResult<std::unique_ptr<Interactive>> start_rectang(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<RectM2>());
}

} // namespace zendral_engine::cmd::draw2
