// ARRAYPOLAR: the typed machine's steps and prompts, its grips, its preview,
// and the JSON runner. Both end in the shared creation with one polar parameter set.
#include "cmd/arrays/polar.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_engine/cmd/arrays/core.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_model/array.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/extents.hpp"

namespace zendral_engine::cmd::array {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_model::ArrayParams;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::PolarArray;

namespace {

// Gathers a centre, a base point, counts, spacings and angles into one polar parameter set, either
// step by step through a state machine or from JSON. `at` names the question being asked: prompt()
// words it, and input() reads the answer and moves `at` on, so the two switches have to agree
// state by state. The fields hold the answers so far, and grips(), preview() and finish() derive
// their parameters from them afresh. The machine adds nothing to the drawing before finish() calls
// create(). ready() must run once the objects are known, since it sets the defaults.
constexpr std::uint64_t kPolarMax64 = std::numeric_limits<std::uint64_t>::max();

std::uint64_t polar_times(std::uint64_t a, std::uint64_t b) {
    // Saturates instead of wrapping: with plain multiplication 2^33 × 2^33 would come out as 0 and
    // slip under the object limit. The test of `a` guards the division.
    if (a != 0 && b > kPolarMax64 / a) return kPolarMax64;
    return a * b;
}

std::uint32_t polar_narrow(std::uint64_t n) {
    // Counts are asked for and checked in 64 bits, but the parameter set takes 32-bit ones. Larger
    // values stop at 2^32 - 1 rather than losing their high bits.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, 0xFFFFFFFFu));
}

std::string polar_fixed4(double v) {
    // For display only: Enter at a prompt keeps the exact stored value, so an angle shown as
    // 51.4286 stays 360 / 7.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

const Drawing* polar_drawing(const Session& session) {
    auto state = session.state();
    return state ? (*state)->drawing.get() : nullptr;
}

bool polar_assoc_default(const Session& session) {
    const Drawing* d = polar_drawing(session);
    return d ? associative_default(*d) : true;
}

// items × rows × levels × max(1, objects), saturating.
std::uint64_t polar_total(std::uint64_t items, std::uint64_t rows, std::uint64_t levels,
                          std::size_t objects) {
    return polar_times(polar_times(polar_times(items, rows), levels),
                       std::max<std::uint64_t>(1, objects));
}

EngineError polar_too_many(std::uint64_t made, std::uint64_t limit) {
    return too_many_objects(made, limit);
}

// The centre of the first object's box, the origin for an empty box; none
// when there is nothing to measure or the centre is no point.
std::optional<Vec2> polar_first_centre(const Session& session,
                                       const std::vector<Handle>& objects) {
    const Drawing* d = polar_drawing(session);
    if (!d || objects.empty()) return std::nullopt;
    const zendral_model::EntityPtr* e = d->entity(objects.front());
    if (!e) return std::nullopt;
    const Bounds2 box = zendral_model::extents::entity_bounds(*d, **e, 0);
    const Vec2 c = box.is_empty() ? Vec2{0.0, 0.0} : box.center();
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return std::nullopt;
    return c;
}

ArrayParams polar_params(Vec2 center, Vec2 base, std::uint64_t items, double fill, bool rotate,
                         std::uint64_t rows, double row_spacing, double row_elevation,
                         std::uint64_t levels, double level_spacing) {
    ArrayParams p;
    p.source = "*";
    // The centre is stored relative to the base point, as the item positions are: a centre at (10,
    // 0) with the base at (13, 4) becomes (-3, -4). Whoever draws the items adds the base back, as
    // grips() does. The counts are narrowed here, so creation checks the object limit on the
    // 64-bit values beforehand.
    p.kind = PolarArray{center - base,       polar_narrow(items), fill,         rotate,
                        polar_narrow(rows), row_spacing,         row_elevation};
    p.levels = polar_narrow(levels);
    p.level_spacing = level_spacing;
    return p;
}

// A count argument: a JSON integer of zero or more (0 counts as 1), else the
// default.
std::uint64_t polar_count_arg(const json& args, std::string_view key, std::uint64_t fallback) {
    const json* v = member(args, key);
    std::optional<std::uint64_t> n;
    // is_number_integer() is true for unsigned values too, so those are read first; a value above
    // 2^63 - 1 taken as signed would look negative. Negative numbers, floats and other types fall
    // back to the default without an error.
    if (v && v->is_number_unsigned()) n = v->get<std::uint64_t>();
    else if (v && v->is_number_integer() && v->get<std::int64_t>() >= 0)
        n = static_cast<std::uint64_t>(v->get<std::int64_t>());
    if (!n) return fallback;
    return *n == 0 ? 1 : *n;
}

constexpr Accept kPolarPoint{.point = true, .enter = true};
constexpr Accept kPolarNumber{.number = true, .enter = true};
constexpr Accept kPolarDistance{.point = true, .number = true, .enter = true};
constexpr Accept kPolarWord{.enter = true};


// The largest value a count may take: MAXARRAY over the other two counts and
// the objects (each at least 1), never below 1.
std::uint64_t polar_most(const Session& session, std::size_t objects, std::uint64_t other_a,
                         std::uint64_t other_b) {
    // With MAXARRAY at 100000, 3 objects, 2 rows and 5 levels, each item costs 30 objects and the
    // item count may go up to 3333. The product saturates and is at least 1, so the division is
    // never by zero or by a wrapped value.
    const std::uint64_t per = polar_times(std::max<std::uint64_t>(1, polar_times(other_a, other_b)),
                                          std::max<std::uint64_t>(1, objects));
    return std::max<std::uint64_t>(1, session.settings.maxarray / per);
}

EngineError polar_count_refused(std::uint64_t most) {
    return count_refused(most);
}

// How far `to` is turned from `from`, in degrees, in the sense the fill
// angle's sign gives, in [0, 360).
double polar_turn(Vec2 from, Vec2 to, double fill) {
    // atan2 of the cross and dot products gives a signed turn from -180 to 180, counterclockwise
    // positive. A negative fill mirrors it, and a negative result gains 360. From (1, 0) to (0,
    // -1) is -90, which reads as 270 for a positive fill and as 90 for a negative one.
    double t = std::atan2(from.x * to.y - from.y * to.x, from.x * to.x + from.y * to.y) * 180.0 /
               std::numbers::pi;
    if (fill < 0.0) t = -t;
    if (t < 0.0) t += 360.0;
    // A tiny negative turn plus 360 can round to 360 itself, which would break the half-open
    // range.
    return t >= 360.0 ? 0.0 : t;
}

Vec2 polar_turned(Vec2 v, double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    return {std::cos(a) * v.x - std::sin(a) * v.y, std::sin(a) * v.x + std::cos(a) * v.y};
}

// A grip as drawn: a square of the grip size around its point.
zendral_model::EntityKind polar_grip_square(Vec2 at, double half) {
    zendral_model::LwPolyline sq;
    sq.closed = true;
    for (Vec2 c : {Vec2{-half, -half}, Vec2{half, -half}, Vec2{half, half}, Vec2{-half, half}})
        sq.vertices.push_back(zendral_geom::PolyVertex::make(at + c));
    return zendral_model::EntityKind{std::move(sq)};
}


} // namespace

Vec2 PolarM::base_point(const Session& session, Vec2 at_center) const {
    // Worked out afresh on each call: an explicit base wins, then the first object's centre, then
    // the point passed in, which callers here make the array centre.
    if (base) return *base;
    return polar_first_centre(session, objects).value_or(at_center);
}

// There are three outcomes: an error for an unusable distance, an empty optional for input of
// another kind, at which the caller stays in its step, and the value. Typed text may be negative,
// as only the size is tested; a point gives its distance from `from`. Enter returns `current`
// directly.
EngineResult<std::optional<double>> PolarM::distance(const Session&, const Input& in, Vec2 from,
                                                     double current) {
    std::optional<double> v;
    if (const auto* p = std::get_if<Input::Point>(&in.v)) {
        v = p->p.dist(from);
    } else if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        v = units::parse_distance(t->text);
        if (!v) return fail(other(UserText("Requires a nonzero distance.")));
    } else if (std::holds_alternative<Input::Enter>(in.v)) {
        return std::optional<double>(current);
    } else {
        return std::optional<double>();
    }
    if (!std::isfinite(*v) || std::abs(*v) <= 1e-12)
        return fail(other(UserText("Requires a nonzero distance.")));
    return v;
}

// `objects` must already be filled in, and `selected` is left to the caller. The spacings start at
// 1.5 times the longer side of the box around all the objects: a box of 20 by 8 gives 30. Without
// a finite, measurable size they keep the values they had.
void PolarM::ready(Session& session) {
    at = At::Center;
    associative = polar_assoc_default(session);
    if (const Drawing* d = polar_drawing(session); d && !objects.empty()) {
        Bounds2 box;
        for (Handle h : objects) {
            if (const zendral_model::EntityPtr* e = d->entity(h))
                box.merge(zendral_model::extents::entity_bounds(*d, **e, 0));
        }
        if (box.is_valid()) {
            double size = 0.0;
            for (double side : {box.width(), box.height()})
                if (!std::isnan(side)) size = std::max(size, side);
            if (std::isfinite(size) && size > 1e-9) {
                row_spacing = 1.5 * size;
                level_spacing = 1.5 * size;
            }
        }
    }
    session.echo(UserText("Type = Polar  Associative = {associative}",
                          {{"associative", associative ? "Yes" : "No"}}));
}

EngineResult<Step> PolarM::begin(Session& session) {
    select = machines::SelectPhase::begin(session);
    if (select.done) {
        objects = select.picked;
        selected = true;
        ready(session);
    } else {
        at = At::Selecting;
    }
    return Step::Continue;
}

namespace {

// The angle between neighbouring items that the fill angle gives.
double polar_angle_between(std::uint64_t items, double fill) {
    // Fewer than two items have no gap between them. The fill angle stands in, which also keeps
    // the last division away from zero.
    if (items < 2) return fill;
    // A full circle has as many gaps as items, because the last item would otherwise land on the
    // first: 6 items over 360 are 60 apart. A partial fill has one gap fewer: 4 items over 180 are
    // also 60 apart. The machine stores the fill and the count, not this angle, so changing the
    // count changes the angle.
    if (std::abs(std::abs(fill) - 360.0) < 1e-9) return fill / static_cast<double>(items);
    return fill / static_cast<double>(items - 1);
}

} // namespace

Prompt PolarM::prompt(const Session& session) {
    if (!selected) return select.prompt();
    // Gives the prompt the centre as its base, the same point that input() has distance() measure
    // from in these steps.
    const auto with_base = [this](Prompt p) {
        p.base = center;
        return p;
    };
    const auto yes_no_prompt = [](std::string message, bool flag) {
        return Prompt::make(std::move(message), kPolarWord)
            .kw({"Yes", "No"})
            .with_default(flag ? "Yes" : "No");
    };
    switch (at) {
    case At::Selecting:
    case At::Center:
        return Prompt::make("Specify center point of array", kPolarPoint)
            .kw({"Base point", "Axis of rotation"});
    case At::BaseFromCenter:
    case At::BaseFromOptions:
        return Prompt::make("Specify base point", kPolarPoint)
            .kw({"Key point"})
            .with_default("centroid");
    case At::Options:
        return Prompt::make("Select grip to edit array", kPolarPoint)
            .kw({"ASsociative", "Base point", "Items", "Angle between", "Fill angle", "ROWs",
                 "Levels", "ROTate items", "eXit"})
            .with_default("eXit");
    case At::Associative:
        return yes_no_prompt("Create associative array", associative);
    case At::Items:
        return Prompt::make("Enter number of items in array", kPolarNumber)
            .with_default(std::to_string(items));
    case At::AngleBetween:
        return Prompt::make("Specify the angle between items", kPolarNumber)
            .with_default(polar_fixed4(polar_angle_between(items, fill)));
    case At::FillAngle:
        return Prompt::make("Specify the angle to fill (+=ccw, -=cw)", kPolarNumber)
            .with_default(polar_fixed4(fill));
    case At::RotateItems:
        return yes_no_prompt("Rotate arrayed items?", rotate);
    case At::Rows:
        return Prompt::make("Enter the number of rows", kPolarNumber)
            .with_default(std::to_string(rows));
    case At::RowSpacing:
        return with_base(Prompt::make("Specify the distance between rows", kPolarDistance)
                             .kw({"Total"})
                             .with_default(polar_fixed4(row_spacing)));
    case At::TotalRows:
        // The total is the spacing times the gaps, so 4 rows 10 apart offer 30.0000. The test for
        // zero stops the unsigned subtraction from wrapping.
        return with_base(
            Prompt::make("Specify the distance between the first and last row", kPolarDistance)
                .with_default(polar_fixed4(static_cast<double>(rows > 0 ? rows - 1 : 0) *
                                           row_spacing)));
    case At::RowElevation:
        return Prompt::make("Specify the incrementing elevation between rows", kPolarNumber)
            .with_default(polar_fixed4(row_elevation));
    case At::Levels:
        return Prompt::make("Enter the number of levels", kPolarNumber)
            .with_default(std::to_string(levels));
    case At::LevelSpacing:
        return with_base(Prompt::make("Specify the distance between levels", kPolarDistance)
                             .kw({"Total"})
                             .with_default(polar_fixed4(level_spacing)));
    case At::TotalLevels:
        return with_base(
            Prompt::make("Specify the distance between the first and last level", kPolarDistance)
                .with_default(polar_fixed4(static_cast<double>(levels > 0 ? levels - 1 : 0) *
                                           level_spacing)));
    case At::Grip: {
        // Indexed by the value of `held`, so the messages have to stay in the order of the
        // PolarGrip values.
        static constexpr const char* kGripMessages[] = {
            "Specify the point for the number of items",
            "Specify the point for the angle to fill",
            "Specify the point for the number of rows",
            "Specify the new base point",
        };
        Prompt p = Prompt::make(kGripMessages[static_cast<int>(held)], kPolarPoint);
        // The base becomes the grip's present place, and preview() draws its line to the cursor
        // from there.
        for (const PolarGripAt& g : grips(session))
            if (g.grip == held) p.base = g.at;
        return p;
    }
    }
    return Prompt::make("Specify center point of array", kPolarPoint);
}

EngineResult<Step> PolarM::input(Session& session, Input in) {
    if (!selected) {
        const machines::SelectOutcome out = select.feed(session, in);
        if (const auto* chosen = std::get_if<machines::SelectOutcome::Selected>(&out.v)) {
            objects = chosen->handles;
            selected = true;
            ready(session);
            return Step::Continue;
        }
        if (std::holds_alternative<machines::SelectOutcome::Empty>(out.v)) return Step::Done;
        return Step::Continue;
    }

    const auto* point = std::get_if<Input::Point>(&in.v);
    const auto* keyword = std::get_if<Input::Keyword>(&in.v);
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    // Takes the two counts that are not being asked for, as one limit is shared between items,
    // rows, levels and objects.
    const auto most = [&](std::uint64_t other_a, std::uint64_t other_b) {
        return polar_most(session, objects.size(), other_a, other_b);
    };

    switch (at) {
    case At::Selecting:
    case At::Center:
        if (point) {
            center = point->p;
            at = At::Options;
            return Step::Continue;
        }
        if (keyword) {
            if (keyword->text == "Base point") {
                at = At::BaseFromCenter;
            } else {
                session.echo(UserText("A rotation axis (3D) is not available yet; specify the center point."));
            }
            return Step::Continue;
        }
        return fail(other(UserText("Requires a point or an option keyword.")));

    case At::BaseFromCenter:
    case At::BaseFromOptions: {
        // Read before `at` changes: the two states share this code and differ only in where they
        // return to.
        const At back = at == At::BaseFromCenter ? At::Center : At::Options;
        if (point) {
            base = point->p;
            at = back;
        } else if (enter) {
            // Clearing the base brings the default back, so Enter also undoes a point given
            // earlier.
            base.reset();
            at = back;
        } else if (keyword) {
            session.echo(UserText("Key points are not available yet; specify a point."));
        }
        return Step::Continue;
    }

    case At::Options:
        if (keyword) {
            const std::string& k = keyword->text;
            if (k == "ASsociative") at = At::Associative;
            else if (k == "Base point") at = At::BaseFromOptions;
            else if (k == "Items") at = At::Items;
            else if (k == "Angle between") at = At::AngleBetween;
            else if (k == "Fill angle") at = At::FillAngle;
            else if (k == "ROTate items") at = At::RotateItems;
            else if (k == "ROWs") at = At::Rows;
            else if (k == "Levels") at = At::Levels;
            else if (k == "eXit") return finish(session);
            else return fail(other(UserText("Invalid option keyword.")));
            return Step::Continue;
        }
        if (enter) return finish(session);
        if (point) {
            // A grip is taken within the pick box, or within the square it
            // is drawn as when that is larger; the nearest wins.
            const double tolerance = std::max(session.settings.pickbox, session.settings.gripsize) *
                                     session.pixel_size();
            // With a pick box of 3, a grip size of 5 and 0.1 units to the pixel, grips within 0.5
            // units are taken. Of two at equal distance the earlier in the list stays.
            std::optional<PolarGripAt> best;
            for (const PolarGripAt& g : grips(session)) {
                const double d = g.at.dist(point->p);
                if (d <= tolerance && (!best || d < best->at.dist(point->p))) best = g;
            }
            if (!best) return fail(pick_a_grip());
            held = best->grip;
            at = At::Grip;
            return Step::Continue;
        }
        return fail(other(UserText("Invalid option keyword.")));

    case At::Grip: {
        if (enter) {
            at = At::Options;
            return Step::Continue;
        }
        if (!point) return Step::Continue;
        // moved() works on a copy, so a refusal leaves the fields and the held grip as they were.
        // The four fields taken over below are the ones a grip can change. A new grip that changes
        // another field needs it copied here as well, or the preview would show a change that the
        // click then drops.
        auto changed = moved(session, held, point->p);
        if (!changed) return fail(changed.error());
        items = changed->items;
        fill = changed->fill;
        rows = changed->rows;
        base = changed->base;
        at = At::Options;
        return Step::Continue;
    }

    case At::Associative:
    case At::RotateItems: {
        bool& flag = at == At::Associative ? associative : rotate;
        const YesNo answer = yes_no(in, flag);
        if (answer == YesNo::Invalid) return fail(other(UserText("Requires Yes or No.")));
        flag = answer == YesNo::Yes;
        at = At::Options;
        return Step::Continue;
    }

    case At::Items: {
        // The fill angle stays, so a new count changes the angle between the items: 5 items over
        // 180 are 45 apart, 7 are 30 apart. An empty result keeps the question open.
        auto n = count(in, items, most(rows, levels));
        if (!n) return fail(n.error());
        if (*n) {
            items = **n;
            at = At::Options;
        }
        return Step::Continue;
    }

    case At::AngleBetween: {
        // Enter leaves the fill angle untouched rather than working it out again from the derived
        // angle, which could bring in rounding.
        if (enter) {
            at = At::Options;
            return Step::Continue;
        }
        auto f = angle(in, session.angle_settings(), polar_angle_between(items, fill));
        if (!f) return fail(f.error());
        if (!*f) return Step::Continue;
        const double step = **f;
        if (std::abs(step) < 1e-9) return fail(other(UserText("Requires a nonzero angle.")));
        const double n = static_cast<double>(items);
        // Items that meet round the circle fill 360, as 6 at 60 degrees do. Otherwise the spread
        // is the gaps only, so 6 at 30 give 150, while 8 at 60 would need 420 and are refused.
        // copysign keeps the sense of rotation.
        const double spread = std::abs(std::abs(step) * n - 360.0) < 1e-9
                                  ? std::copysign(360.0, step)
                                  : step * static_cast<double>(std::max<std::uint64_t>(
                                               items > 0 ? items - 1 : 0, 1));
        if (std::abs(spread) > 360.000000001) {
            return fail(other(UserText("The items would span more than 360 degrees; enter a smaller angle or fewer items.")));
        }
        fill = spread;
        at = At::Options;
        return Step::Continue;
    }

    case At::FillAngle: {
        auto f = angle(in, session.angle_settings(), fill);
        if (!f) return fail(f.error());
        if (!*f) return Step::Continue;
        const double v = **f;
        if (!(std::abs(v) >= 1e-9 && std::abs(v) <= 360.000000001))
            return fail(other(UserText("Requires a fill angle between -360 and 360 degrees (not 0).")));
        fill = std::clamp(v, -360.0, 360.0);
        at = At::Options;
        return Step::Continue;
    }

    case At::Rows: {
        auto n = count(in, rows, most(items, levels));
        if (!n) return fail(n.error());
        if (*n) {
            rows = **n;
            // The row steps run as a chain, from the count to the spacing or total and on to the
            // elevation, and only the last returns to the options.
            at = At::RowSpacing;
        }
        return Step::Continue;
    }

    case At::RowSpacing: {
        if (keyword) {
            at = At::TotalRows;
            return Step::Continue;
        }
        auto d = distance(session, in, center, row_spacing);
        if (!d) return fail(d.error());
        if (*d) {
            row_spacing = **d;
            at = At::RowElevation;
        }
        return Step::Continue;
    }

    case At::TotalRows: {
        const double gaps = static_cast<double>(rows > 0 ? rows - 1 : 0);
        auto d = distance(session, in, center, gaps * row_spacing);
        if (!d) return fail(d.error());
        if (*d) {
            // 4 rows over a total of 30 are 10 apart. With a single row there is no gap, and
            // dividing by 1 takes the distance as the spacing.
            row_spacing = **d / std::max(gaps, 1.0);
            at = At::RowElevation;
        }
        return Step::Continue;
    }

    case At::RowElevation: {
        if (enter) {
            at = At::Options;
            return Step::Continue;
        }
        const auto* text = std::get_if<Input::Text>(&in.v);
        if (!text) return Step::Continue;
        const std::optional<double> v = units::parse_distance(text->text);
        if (!v || !std::isfinite(*v)) return fail(other(UserText("Requires a number.")));
        row_elevation = *v;
        if (std::abs(*v) > 1e-12 && !associative) {
            session.echo(UserText("Row elevations need an associative array; the copies stay at "
                                  "the same elevation."));
        }
        at = At::Options;
        return Step::Continue;
    }

    case At::Levels: {
        auto n = count(in, levels, most(items, rows));
        if (!n) return fail(n.error());
        if (*n) {
            levels = **n;
            at = At::LevelSpacing;
        }
        return Step::Continue;
    }

    case At::LevelSpacing: {
        if (keyword) {
            at = At::TotalLevels;
            return Step::Continue;
        }
        auto d = distance(session, in, center, level_spacing);
        if (!d) return fail(d.error());
        if (*d) {
            level_spacing = **d;
            at = At::Options;
            if (!associative && levels >= 2) session.echo(UserText("Levels need an associative array; the copies are made on one level."));
        }
        return Step::Continue;
    }

    case At::TotalLevels: {
        const double gaps = static_cast<double>(levels > 0 ? levels - 1 : 0);
        auto d = distance(session, in, center, gaps * level_spacing);
        if (!d) return fail(d.error());
        if (*d) {
            level_spacing = **d / std::max(gaps, 1.0);
            at = At::Options;
        }
        return Step::Continue;
    }
    }
    return Step::Continue;
}

EngineResult<Step> PolarM::finish(Session& session) {
    // Checked before anything is made, so a refusal leaves the drawing and the answers as they
    // are. Without association only one level is made, so the levels don't count toward the limit
    // then.
    const std::uint64_t made =
        polar_total(items, rows, associative ? levels : 1, objects.size());
    const std::uint64_t limit = session.settings.maxarray;
    if (made > limit) return fail(polar_too_many(made, limit));
    if (!associative && levels >= 2) session.echo(UserText("Levels need an associative array; the copies are made on one level."));
    // One base point serves both the parameters and create(). The centre is stored relative to it,
    // so the two have to match.
    const Vec2 b = base_point(session, center);
    ArrayParams params = polar_params(center, b, items, fill, rotate, rows, row_spacing,
                                      row_elevation, associative ? levels : 1, level_spacing);
    auto created = create(session, objects, std::move(params), associative, b);
    if (!created) return fail(created.error());
    session.set_selection({});
    return Step::Done;
}

std::vector<PolarGripAt> PolarM::grips(const Session& session) const {
    std::vector<PolarGripAt> out;
    const Vec2 b = base_point(session, center);
    const ArrayParams params = polar_params(center, b, items, fill, rotate, rows, row_spacing,
                                            row_elevation, 1, level_spacing);
    const std::optional<std::vector<zendral_model::ArrayItem>> listed = params.items();
    if (!listed || listed->empty()) return out;
    const PolarArray& polar = std::get<PolarArray>(params.kind);
    const auto item_at = [&](std::size_t k) { return b + Vec2{(*listed)[k].x, (*listed)[k].y}; };
    // The indices rely on the items being listed round the first row, then round the next: with 6
    // items and 3 rows, 5 is the last item of the first row and 12 the first of the last row. The
    // fill grip sits half way along the fill, because at the end of a full circle it would lie on
    // the base point.
    const PolarGripAt all[] = {
        {PolarGrip::Items, item_at(polar.items - 1)},
        {PolarGrip::FillAngle, center + polar_turned(b - center, fill / 2.0)},
        {PolarGrip::Rows, item_at(static_cast<std::size_t>(polar.rows - 1) * polar.items)},
        {PolarGrip::Base, b},
    };
    const auto same = [](Vec2 p, Vec2 q) {
        // The tolerance grows with the coordinates, as rounding errors do: at 1,000,000 it is
        // 0.001.
        return p.dist(q) <= 1e-9 * std::max({1.0, std::abs(p.x), std::abs(p.y)});
    };
    for (const PolarGripAt& g : all) {
        if (!g.at.is_finite()) continue;
        // A click can't tell coinciding grips apart. One that lands on the base point gives way to
        // the base grip, as the rows grip does with a single row, and of others that meet the
        // first listed stays.
        if (g.grip != PolarGrip::Base && same(g.at, b)) continue;
        bool taken = false;
        for (const PolarGripAt& o : out) taken = taken || same(o.at, g.at);
        if (!taken) out.push_back(g);
    }
    return out;
}

EngineResult<PolarM> PolarM::moved(const Session& session, PolarGrip grip, Vec2 p) const {
    // Changes go to a copy, which lets preview() try each cursor position without touching the
    // machine. Where no new value can be worked out the copy comes back unchanged; a value past a
    // limit is an error.
    PolarM m = *this;
    const Vec2 b = base_point(session, center);
    const Vec2 start = b - center;
    // Turns are measured from the ray to the base point. With the base on the centre there is no
    // such ray, and the positive X axis serves instead.
    const Vec2 ray = start.len() > 1e-9 ? start : Vec2{1.0, 0.0};
    const Vec2 to = p - center;
    switch (grip) {
    case PolarGrip::Base:
        m.base = p;
        return m;
    case PolarGrip::Items: {
        const double step = std::abs(polar_angle_between(items, fill));
        if (!(step > 1e-9) || !p.is_finite()) return m;
        // Whole steps from the base give the index of the last item, and one is added for the
        // first: with 60 between items, a turn of 185 rounds to 3 steps and gives 4 items.
        const double k = std::round(polar_turn(ray, to, fill) / step);
        const std::uint64_t n = static_cast<std::uint64_t>(k) + 1;
        const std::uint64_t most = polar_most(session, objects.size(), rows, levels);
        if (n > most) return fail(polar_count_refused(most));
        // The step is kept and the fill follows, the reverse of the Items prompt. From 6 items
        // over 360, dragging to 4 gives 60 × 3 = 180, and dragging on to 6 closes the circle at
        // 360 again. A single item leaves the fill alone, which would otherwise become 0.
        if (n >= 2) {
            const double whole = step * static_cast<double>(n);
            m.fill = std::abs(whole - 360.0) < 1e-9
                         ? std::copysign(360.0, fill)
                         : std::copysign(step * static_cast<double>(n - 1), fill);
            if (std::abs(m.fill) > 360.000000001) return fail(other(UserText("The items would span more than 360 degrees; enter a smaller angle or fewer items.")));
        }
        m.items = n;
        return m;
    }
    case PolarGrip::FillAngle: {
        if (!p.is_finite()) return m;
        // The grip sits at half the fill, so its turn counts double: dragged to 45 degrees it
        // makes the fill 90. Turns over 180 come to more than 360 and are refused. The sign of the
        // old fill is put back, as polar_turn() measures along it.
        const double f = 2.0 * polar_turn(ray, to, fill);
        if (!(f >= 1e-9 && f <= 360.000000001)) return fail(other(UserText("Requires a fill angle between -360 and 360 degrees (not 0).")));
        m.fill = std::copysign(std::min(f, 360.0), fill);
        return m;
    }
    case PolarGrip::Rows: {
        if (!(std::abs(row_spacing) > 1e-12) || !p.is_finite()) return m;
        // Only the distance from the centre counts, not the direction. With the base 50 from the
        // centre and rows 10 apart, a point 72 away rounds to 2 and gives 3 rows. With a negative
        // spacing the rows grow inward.
        const double k = std::round((to.len() - start.len()) / row_spacing);
        // Anything short of one spacing gives 1 row. The test at 1e18 comes before the cast, since
        // converting a double too large for the type is undefined; the largest value is left for
        // the limit below to refuse.
        const std::uint64_t n =
            k < 1.0 ? 1 : (k >= 1e18 ? kPolarMax64 : static_cast<std::uint64_t>(k) + 1);
        const std::uint64_t most = polar_most(session, objects.size(), items, levels);
        if (n > most) return fail(polar_count_refused(most));
        m.rows = n;
        return m;
    }
    }
    return m;
}

std::vector<zendral_model::Entity> PolarM::preview(const Session& session, Vec2 cursor) {
    std::vector<zendral_model::Entity> out;
    if (!selected) return out;
    PolarM shown = *this;
    // Until a centre is picked the cursor stands in for it, so the array follows the cursor. That
    // includes the base point question asked from the centre step.
    if (at == At::Center || at == At::Selecting || at == At::BaseFromCenter) shown.center = cursor;
    if (at == At::Grip && cursor.is_finite()) {
        if (auto changed = moved(session, held, cursor)) shown = std::move(*changed);
    }
    const zendral_model::Common common = session.current_common();
    const Vec2 b = shown.base_point(session, shown.center);
    // Only level 0 is drawn, so one level lists every item the preview uses.
    const ArrayParams params =
        polar_params(shown.center, b, shown.items, shown.fill, shown.rotate, shown.rows,
                     shown.row_spacing, shown.row_elevation, 1, shown.level_spacing);
    if (const std::optional<std::vector<zendral_model::ArrayItem>> listed = params.items()) {
        const std::vector<zendral_geom::Mat3> mats = item_mats(*listed, b);
        for (zendral_model::EntityKind& kind : preview_copies(session, objects, mats))
            out.push_back(zendral_model::Entity{{}, common, std::move(kind)});
    }
    if (at == At::Options || at == At::Grip) {
        const double half = session.settings.gripsize * session.pixel_size();
        for (const PolarGripAt& g : shown.grips(session))
            out.push_back(zendral_model::Entity{{}, common, polar_grip_square(g.at, half)});
    }
    if (at == At::Grip && cursor.is_finite()) {
        // Asked of the unchanged machine rather than of `shown`, so the line runs from the grip's
        // old place to the cursor.
        if (const std::optional<Vec2> from = prompt(session).base) {
            out.push_back(zendral_model::Entity{
                {}, common,
                zendral_model::EntityKind{zendral_model::Line{{from->x, from->y, 0.0},
                                                              {cursor.x, cursor.y, 0.0}}}});
        }
    }
    return out;
}

EngineResult<JsonValue> run_arraypolar(Session& session, const json& args) {
    auto objects = targets(args, session.selection());
    if (!objects) return fail(objects.error());
    auto center = point_req("arraypolar", args, "center");
    if (!center) return fail(center.error());

    const std::uint64_t items = polar_count_arg(args, "count", 6);
    const std::uint64_t rows = polar_count_arg(args, "rows", 1);
    const std::uint64_t levels = polar_count_arg(args, "levels", 1);
    const std::uint64_t made = polar_total(items, rows, levels, objects->size());
    const std::uint64_t limit = session.settings.maxarray;
    if (made > limit) return fail(polar_too_many(made, limit));

    // The order is the one base_point() uses: the given base, the first object's centre, then the
    // array centre.
    Vec2 base = *center;
    if (const std::optional<Vec2> given = point_param(args, "base")) {
        base = *given;
    } else if (const std::optional<Vec2> first = polar_first_centre(session, *objects)) {
        base = *first;
    }
    // No step measures the objects here as ready() does, so the spacing defaults to a fixed 1.0.
    // It is read before the level spacing, which takes it as its own default.
    const double row_spacing = f64_or(args, "rowSpacing", 1.0);
    const double fill = f64_or(args, "angle", 360.0);
    const bool rotate = bool_or(args, "rotate", true);
    const double row_elevation = f64_or(args, "rowElevation", 0.0);
    const double level_spacing = f64_or(args, "levelSpacing", row_spacing);
    const bool associative = bool_or(args, "associative", polar_assoc_default(session));

    ArrayParams params = polar_params(*center, base, items, fill, rotate, rows, row_spacing,
                                      row_elevation, levels, level_spacing);
    return create(session, *objects, std::move(params), associative, base);
}

EngineResult<std::unique_ptr<Interactive>> start_arraypolar(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<PolarM>());
}

} // namespace zendral_engine::cmd::array
