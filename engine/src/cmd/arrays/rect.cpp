// ARRAYRECT: the typed machine and the JSON runner.
#include "cmd/arrays/rect.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "../machine_detail.hpp"
#include "zendral_engine/cmd/arrays/core.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/extents.hpp"

namespace zendral_engine::cmd::array {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Bounds2;
using zendral_geom::Mat3;
using zendral_geom::Vec2;
using zendral_model::ArrayParams;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;

namespace {

using zendral_engine::cmd::detail::drawing_of;
using zendral_engine::cmd::detail::is_enter;
using zendral_engine::cmd::detail::line;

// Stands for every product too large for 64 bits. It is the top of the range, so the MAXARRAY
// comparisons refuse an overflowed total instead of accepting a small wrapped number.
constexpr std::uint64_t kRectAll = std::numeric_limits<std::uint64_t>::max();

// Multiplies two counts and stops at kRectAll. The division tests for overflow before the product
// is formed, and `a` is tested for zero first because it is the divisor. Example: 2^40 times 2^30
// gives kRectAll, where the plain 64-bit product would wrap to 0.
std::uint64_t rect_mul(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > kRectAll / a) return kRectAll;
    return a * b;
}

// Clamps a count to 32 bits. A bare cast would keep only the low bits and turn 4294967297 into 1;
// here it becomes 4294967295.
std::uint32_t rect_narrow(std::uint64_t n) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, 0xFFFF'FFFFu));
}

// A real default as the prompts show it: four decimals.
std::string rect_fixed(double v) {
    // The text is for display only. Enter at a distance prompt keeps the field itself, so a
    // spacing of 1.23456 is shown as 1.2346 and stays 1.23456.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

// The union of the displayed boxes of the objects found.
Bounds2 rect_box(const zendral_model::Drawing& d, const std::vector<Handle>& objects) {
    // Handles the drawing does not find are skipped, so the box can come back without any extent.
    // Callers test is_valid before they use its corners.
    Bounds2 box;
    for (Handle h : objects) {
        if (const zendral_model::EntityPtr* e = d.entity(h))
            box.merge(zendral_model::extents::entity_bounds(d, **e, 0));
    }
    return box;
}

// The centre of a box, per axis without overflow; (0, 0) for an empty box
// or a centre that is not finite.
Vec2 rect_centre(const Bounds2& box) {
    if (!box.is_valid()) return {0.0, 0.0};
    const auto mid = [](double lo, double hi) {
        // With equal signs the difference cannot overflow. With opposite signs it can, as for
        // -1.5e308 and 1.5e308, so the halves are added instead, which gives 0 there.
        if ((lo < 0.0) == (hi < 0.0)) return (hi - lo) * 0.5 + lo;
        return hi * 0.5 + lo * 0.5;
    };
    const Vec2 c{mid(box.min.x, box.max.x), mid(box.min.y, box.max.y)};
    return c.is_finite() ? c : Vec2{0.0, 0.0};
}

// A distance answer: Enter keeps `current` unchecked; typed text is a
// distance; a picked point its distance from `from`; none for other input.
EngineResult<std::optional<double>> rect_distance(const Input& in, Vec2 from, double current) {
    double v = 0.0;
    if (is_enter(in)) return std::optional<double>(current);
    if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        const std::optional<double> parsed = units::parse_distance(t->text);
        if (!parsed) return fail(EngineError::message(UserText("Requires a nonzero distance.")));
        v = *parsed;
    } else if (const auto* p = std::get_if<Input::Point>(&in.v)) {
        v = (p->p - from).len();
    } else {
        return std::optional<double>();
    }
    // Written as a negated "greater than", so the test refuses a NaN as well as a zero. The sign
    // of typed text is kept: -5 is accepted, while a picked point gives a length and so is never
    // negative.
    if (!std::isfinite(v) || !(std::abs(v) > 1e-12))
        return fail(EngineError::message(UserText("Requires a nonzero distance.")));
    return std::optional<double>(v);
}

// Wraps a shape as an entity with the session's current common properties. preview uses it for the
// copies, the grip squares and the rubber band alike; the first member is left at its default.
Entity rect_shape(const Session& session, EntityKind kind) {
    return Entity{{}, session.current_common(), std::move(kind)};
}

// A grip as drawn: a square of the grip size around its point.
EntityKind rect_grip_square(Vec2 at, double half) {
    zendral_model::LwPolyline sq;
    sq.closed = true;
    for (Vec2 c : {Vec2{-half, -half}, Vec2{half, -half}, Vec2{half, half}, Vec2{-half, half}})
        sq.vertices.push_back({at + c, 0.0, 0.0, 0.0});
    return EntityKind{std::move(sq)};
}

// A count of the JSON arguments: a JSON integer of 1 or more; a number below
// 1 (0, -5, 0.5) is refused, since an array of no rows or no columns cannot
// be made; anything else gives the fallback.
struct RectCountArg {
    // Stays 1 for a refused count, so that the count can still be used as a factor when
    // run_arrayrect works out the range for the message.
    std::uint64_t value = 1;
    bool refused = false;
};

RectCountArg rect_count_arg(const json& args, std::string_view key, std::uint64_t fallback) {
    const json* v = member(args, key);
    if (!v || !v->is_number()) return {fallback, false};
    // Unsigned is tested first because the library's is_number_integer is true for unsigned values
    // too, and one above the signed 64-bit range would be misread by the signed branch below.
    if (v->is_number_unsigned()) {
        const auto n = v->get<std::uint64_t>();
        return {std::max<std::uint64_t>(n, 1), n < 1};
    }
    if (v->is_number_integer()) {
        const auto n = v->get<std::int64_t>();
        if (n < 1) return {1, true};
        return {static_cast<std::uint64_t>(n), false};
    }
    const double d = v->get<double>();
    // Only numbers stored as floating point get here. 0.5 is refused, while 2.5 and even 2.0 are
    // not JSON integers and give the fallback.
    if (d < 1.0) return {1, true};
    return {fallback, false};
}

// Numbers of the JSON arguments: only from a finite JSON number.
std::optional<double> rect_number_arg(const json& args, std::string_view key) {
    const json* v = member(args, key);
    if (!v || !v->is_number()) return std::nullopt;
    const double d = v->get<double>();
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

} // namespace

// ---------------------------------------------------------------- values

ArrayParams RectM::params() const {
    // finish and preview both start from these values. Without associativity the levels drop to 1,
    // which matches the count that finish checks. The 0.0 is the axis angle: the dialogue has no
    // step for it, and run_arrayrect passes its `axisAngle` in that place.
    ArrayParams p;
    p.source = "*";
    p.kind = zendral_model::RectArray{rect_narrow(cols), rect_narrow(rows), col_spacing,
                                      row_spacing, 0.0, row_elevation};
    p.levels = associative ? rect_narrow(levels) : 1;
    p.level_spacing = level_spacing;
    return p;
}

// The part of the state that a grip can change, as the grip functions take it. Levels are not in
// it, so grip_point and preview pass them separately in RectLimits.
RectLayout RectM::layout() const { return {cols, rows, col_spacing, row_spacing, base}; }

namespace {

// Counts at least one object, so the result can serve as a divisor in rect_max_of.
std::uint64_t rect_objects(const RectM& m) {
    return std::max<std::uint64_t>(m.objects.size(), 1);
}

std::uint64_t rect_max_of(const Session& session, std::uint64_t a, std::uint64_t b,
                          std::uint64_t objects) {
    // Divides MAXARRAY by what one more column, row or level costs. With a limit of 1000, 4
    // columns, 1 level and 5 objects, `others` is 20 and up to 50 rows fit. Both factors are at
    // least 1, so the division is defined, and the result is at least 1 even when the other counts
    // already exceed the limit.
    const std::uint64_t others = rect_mul(std::max<std::uint64_t>(rect_mul(a, b), 1), objects);
    return std::max<std::uint64_t>(session.settings.maxarray / others, 1);
}

} // namespace

std::uint64_t RectM::max_cols(const Session& session) const {
    // The column count itself is left out, since the answer being checked will replace it.
    // max_rows and max_levels do the same with their own counts.
    return rect_max_of(session, rows, levels, rect_objects(*this));
}
std::uint64_t RectM::max_rows(const Session& session) const {
    return rect_max_of(session, cols, levels, rect_objects(*this));
}
std::uint64_t RectM::max_levels(const Session& session) const {
    return rect_max_of(session, cols, rows, rect_objects(*this));
}

// ---------------------------------------------------------------- dialogue

EngineResult<Step> RectM::begin(Session& session) {
    const std::vector<Handle> current = session.selection();
    // A pick-first selection skips the selection phase altogether: it is remembered, taken as the
    // objects, and the dialogue goes straight to ready.
    if (!current.empty() && session.settings.pickfirst) {
        session.remember_selection(current);
        objects = current;
        selected = true;
        return ready(session);
    }
    // `selected` is what sends input to the selection phase; `at` is set as well so that prompt
    // and preview know no objects are there yet.
    select = machines::SelectPhase{};
    at = At::Selecting;
    return Step::Continue;
}

// Reached from begin with a pick-first selection and from input once selecting ends. It sets all
// the starting values from the objects, so `objects` must be filled before the call.
EngineResult<Step> RectM::ready(Session& session) {
    const zendral_model::Drawing* d = drawing_of(session);
    if (!d) return fail(EngineError::no_document());
    const Bounds2 box = rect_box(*d, objects);
    double w = 0.0;
    double h = 0.0;
    if (box.is_valid()) {
        w = box.max.x - box.min.x;
        h = box.max.y - box.min.y;
    }
    const auto counts = [](double s) { return std::isfinite(s) && s > 1e-9; };
    col_spacing = counts(w) ? 1.5 * w : counts(h) ? 1.5 * h : 1.0;
    row_spacing = counts(h) ? 1.5 * h : counts(w) ? 1.5 * w : 1.0;
    level_spacing = row_spacing;
    cols = 4;
    rows = 3;
    levels = 1;
    row_elevation = 0.0;
    at = At::Options;
    associative = associative_default(*d);
    // Kept apart from `base`, because Enter at the base point prompt returns to this centre after
    // `base` has been moved.
    centroid = rect_centre(box);
    base = centroid;
    session.echo(UserText("Type = Rectangular  Associative = {associative}",
                          {{"associative", associative ? "Yes" : "No"}}));
    return Step::Continue;
}

Prompt RectM::prompt(const Session&) {
    const Accept number{.number = true, .enter = true};
    const Accept distance{.point = true, .number = true, .enter = true};
    // Gives the prompt the base point as its reference point. set_distance measures picked points
    // from the same `base`, so the two must stay in step.
    const auto with_base = [this](Prompt p) {
        p.base = base;
        return p;
    };
    switch (at) {
    case At::Selecting:
        return select.prompt();
    case At::Options:
        return Prompt::make("Select grip to edit array", {.point = true, .enter = true})
            .kw({"ASsociative", "Base point", "COUnt", "Spacing", "COLumns", "Rows", "Levels",
                 "eXit"})
            .with_default("eXit");
    case At::Associative:
        return Prompt::make("Create associative array", {.enter = true})
            .kw({"Yes", "No"})
            .with_default(associative ? "Yes" : "No");
    case At::BasePoint:
        return Prompt::make("Specify base point", {.point = true, .enter = true})
            .kw({"Key point"})
            .with_default("centroid");
    // Two steps share this wording but lead to different places: CountColumns goes on to the row
    // count, Columns to the column spacing. The row steps below are paired the same way.
    case At::CountColumns:
    case At::Columns:
        return Prompt::make("Enter the number of columns", number).with_default(std::to_string(cols));
    case At::CountRows:
    case At::Rows:
        return Prompt::make("Enter the number of rows", number).with_default(std::to_string(rows));
    case At::SpacingColumns:
        return with_base(Prompt::make("Specify the distance between columns", distance)
                             .kw({"Unit cell"})
                             .with_default(rect_fixed(col_spacing)));
    case At::SpacingRows:
        return with_base(Prompt::make("Specify the distance between rows", distance)
                             .with_default(rect_fixed(row_spacing)));
    case At::UnitCell: {
        // One state serves both corners: while `first_corner` is empty the first is asked for,
        // afterwards the second, measured from the first.
        if (!first_corner) {
            return with_base(Prompt::make("Specify first corner of the unit cell",
                                          {.point = true, .enter = true}));
        }
        Prompt p = Prompt::make("Specify other corner", {.point = true, .enter = true});
        p.base = *first_corner;
        return p;
    }
    case At::ColumnSpacing:
        return with_base(Prompt::make("Specify the distance between columns", distance)
                             .kw({"Total"})
                             .with_default(rect_fixed(col_spacing)));
    case At::TotalColumns:
        // The default is the spacing times the gaps, which are one fewer than the columns: 4
        // columns at 10 show 30. input computes the same value for Enter.
        return with_base(
            Prompt::make("Specify the distance between the first and last column", distance)
                .with_default(rect_fixed(static_cast<double>(cols > 0 ? cols - 1 : 0) *
                                         col_spacing)));
    case At::RowSpacing:
        return with_base(Prompt::make("Specify the distance between rows", distance)
                             .kw({"Total"})
                             .with_default(rect_fixed(row_spacing)));
    case At::TotalRows:
        return with_base(
            Prompt::make("Specify the distance between the first and last row", distance)
                .with_default(rect_fixed(static_cast<double>(rows > 0 ? rows - 1 : 0) *
                                         row_spacing)));
    case At::RowElevation:
        return Prompt::make("Specify the incrementing elevation between rows", number)
            .with_default(rect_fixed(row_elevation));
    case At::Levels:
        return Prompt::make("Enter the number of levels", number)
            .with_default(std::to_string(levels));
    case At::LevelSpacing:
        return with_base(Prompt::make("Specify the distance between levels", distance)
                             .kw({"Total"})
                             .with_default(rect_fixed(level_spacing)));
    case At::TotalLevels:
        return with_base(
            Prompt::make("Specify the distance between the first and last level", distance)
                .with_default(rect_fixed(static_cast<double>(levels > 0 ? levels - 1 : 0) *
                                         level_spacing)));
    case At::Grip: {
        // Indexed by the value of `held`, so the messages must keep the order of the RectGrip
        // enumerators, and a new grip needs its own entry.
        static constexpr const char* kGripMessages[] = {
            "Specify the point for the number of columns",
            "Specify the point for the number of rows",
            "Specify the point for the numbers of columns and rows",
            "Specify the point for the distance between columns",
            "Specify the point for the distance between rows",
            "Specify the new base point",
        };
        Prompt p = Prompt::make(kGripMessages[static_cast<int>(held)],
                                {.point = true, .enter = true});
        // The reference point is where the held grip stands now. It stays unset if rect_grips does
        // not list that grip.
        for (const RectGripAt& g : rect_grips(layout()))
            if (g.grip == held) p.base = g.at;
        return p;
    }
    }
    return select.prompt();
}

EngineResult<Step> RectM::input(Session& session, Input in) {
    // Until objects are chosen every input belongs to the selection phase. Ending it with nothing
    // selected ends the command without an array.
    if (!selected) {
        const machines::SelectOutcome outcome = select.feed(session, in);
        if (std::holds_alternative<machines::SelectOutcome::Continue>(outcome.v))
            return Step::Continue;
        if (std::holds_alternative<machines::SelectOutcome::Empty>(outcome.v)) return Step::Done;
        objects = std::get<machines::SelectOutcome::Selected>(outcome.v).handles;
        selected = true;
        return ready(session);
    }
    const bool keyword = std::holds_alternative<Input::Keyword>(in.v);
    // Handles a count answer in three ways: an error leaves the field and the step alone, an empty
    // result means the input did not apply and the same prompt stays, and a value is stored and
    // moves the dialogue to `next`.
    const auto set_count = [&](std::uint64_t& field, std::uint64_t maximum,
                               At next) -> EngineResult<Step> {
        auto n = count(in, field, maximum);
        if (!n) return fail(n.error());
        if (*n) {
            field = **n;
            at = next;
        }
        return Step::Continue;
    };
    // Works like set_count, but `current` is passed apart from `field`, so the total steps can
    // offer a computed default while writing into a local variable.
    const auto set_distance = [&](double& field, double current,
                                  At next) -> EngineResult<Step> {
        auto v = rect_distance(in, base, current);
        if (!v) return fail(v.error());
        if (*v) {
            field = **v;
            at = next;
        }
        return Step::Continue;
    };
    switch (at) {
    case At::Selecting:
        return Step::Continue;
    case At::Options:
        return options(session, in);
    case At::Grip:
        return grip_point(session, in);
    case At::Associative: {
        const YesNo answer = yes_no(in, associative);
        if (answer == YesNo::Invalid) return fail(other(UserText("Requires Yes or No.")));
        associative = answer == YesNo::Yes;
        at = At::Options;
        return Step::Continue;
    }
    case At::BasePoint:
        if (const auto* p = std::get_if<Input::Point>(&in.v)) {
            base = p->p;
            at = At::Options;
        } else if (is_enter(in)) {
            // Enter does not keep the base point in force. It goes back to the centre that ready
            // found, as the prompt's default says.
            base = centroid;
            at = At::Options;
        } else if (keyword) {
            session.echo(UserText("Key points are not available yet; specify a point."));
        }
        return Step::Continue;
    case At::CountColumns:
        // Count asks for columns and then rows and returns to the options without touching the
        // spacings, while Columns and Rows each go on to their spacing.
        return set_count(cols, max_cols(session), At::CountRows);
    case At::Columns:
        return set_count(cols, max_cols(session), At::ColumnSpacing);
    case At::CountRows:
        return set_count(rows, max_rows(session), At::Options);
    case At::Rows:
        return set_count(rows, max_rows(session), At::RowSpacing);
    case At::SpacingColumns:
        if (keyword) {
            // Clears a corner left from before, so the unit cell starts with its first corner.
            first_corner.reset();
            at = At::UnitCell;
            return Step::Continue;
        }
        return set_distance(col_spacing, col_spacing, At::SpacingRows);
    case At::SpacingRows:
        if (keyword) return Step::Continue;
        return set_distance(row_spacing, row_spacing, At::Options);
    case At::UnitCell:
        if (const auto* p = std::get_if<Input::Point>(&in.v)) {
            if (!first_corner) {
                first_corner = p->p;
                return Step::Continue;
            }
            // The difference keeps its sign, so the direction of the second corner counts: from
            // (2, 1) to (-3, 5) the column spacing is -5 and the row spacing 4. A cell without
            // width or height is refused, and the first corner is kept so that the other one can
            // be given again.
            const Vec2 d = p->p - *first_corner;
            if (!(std::abs(d.x) > 1e-12) || !(std::abs(d.y) > 1e-12))
                return fail(other(UserText("The unit cell must have a width and a height.")));
            col_spacing = d.x;
            row_spacing = d.y;
            first_corner.reset();
            at = At::Options;
        } else if (is_enter(in)) {
            // Enter leaves at either corner with the spacings unchanged.
            first_corner.reset();
            at = At::Options;
        }
        return Step::Continue;
    case At::ColumnSpacing:
        if (keyword) {
            at = At::TotalColumns;
            return Step::Continue;
        }
        return set_distance(col_spacing, col_spacing, At::Options);
    case At::TotalColumns: {
        // A total spans the gaps between columns, not the columns: 30 over 4 columns is 3 gaps of
        // 10.
        const std::uint64_t gaps = cols > 0 ? cols - 1 : 0;
        double total = 0.0;
        auto r = set_distance(total, static_cast<double>(gaps) * col_spacing, At::Options);
        // A successful result alone does not mean a value was given, since ignored input succeeds
        // too. Only the move to Options shows that `total` was filled; without that test, ignored
        // input would set the spacing to 0.
        if (r && at == At::Options)
            col_spacing = total / static_cast<double>(std::max<std::uint64_t>(gaps, 1));
        return r;
    }
    case At::RowSpacing:
        if (keyword) {
            at = At::TotalRows;
            return Step::Continue;
        }
        return set_distance(row_spacing, row_spacing, At::RowElevation);
    case At::TotalRows: {
        const std::uint64_t gaps = rows > 0 ? rows - 1 : 0;
        double total = 0.0;
        auto r = set_distance(total, static_cast<double>(gaps) * row_spacing, At::RowElevation);
        // The same test as for columns, but an accepted row total moves on to the elevation step,
        // so that is the state to compare with.
        if (r && at == At::RowElevation)
            row_spacing = total / static_cast<double>(std::max<std::uint64_t>(gaps, 1));
        return r;
    }
    case At::RowElevation:
        // Elevation is parsed here rather than through set_distance because 0 and negative values
        // are valid answers.
        if (is_enter(in)) {
            at = At::Options;
        } else if (const auto* t = std::get_if<Input::Text>(&in.v)) {
            const std::optional<double> v = units::parse_distance(t->text);
            if (!v || !std::isfinite(*v)) return fail(other(UserText("Requires a number.")));
            row_elevation = *v;
            // The value is stored even when the array is not associative, so it takes effect if
            // the user turns associativity on later.
            if (std::abs(*v) > 1e-12 && !associative) {
                session.echo(UserText("Row elevations need an associative array; the copies stay "
                                      "at the same elevation."));
            }
            at = At::Options;
        }
        return Step::Continue;
    case At::Levels:
        return set_count(levels, max_levels(session), At::LevelSpacing);
    case At::LevelSpacing: {
        if (keyword) {
            at = At::TotalLevels;
            return Step::Continue;
        }
        auto r = set_distance(level_spacing, level_spacing, At::Options);
        // Told only once the spacing is accepted and only for two levels or more. The level count
        // is kept, and params applies it if the array becomes associative again.
        if (r && at == At::Options && !associative && levels >= 2) session.echo(UserText("Levels need an associative array; the copies are made on one level."));
        return r;
    }
    case At::TotalLevels: {
        const std::uint64_t gaps = levels > 0 ? levels - 1 : 0;
        double total = 0.0;
        auto r = set_distance(total, static_cast<double>(gaps) * level_spacing, At::Options);
        if (r && at == At::Options)
            level_spacing = total / static_cast<double>(std::max<std::uint64_t>(gaps, 1));
        return r;
    }
    }
    return Step::Continue;
}

EngineResult<Step> RectM::options(Session& session, const Input& in) {
    // Enter and eXit both create the array. If finish fails, `at` is still Options, so the user
    // can change a value and try again.
    if (is_enter(in)) return finish(session);
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
        const std::string& w = k->text;
        // The words are compared in full, so they must be spelt exactly as in the keyword list
        // that prompt gives for this step.
        if (w == "eXit") return finish(session);
        if (w == "ASsociative") at = At::Associative;
        else if (w == "Base point") at = At::BasePoint;
        else if (w == "COUnt") at = At::CountColumns;
        else if (w == "Spacing") at = At::SpacingColumns;
        else if (w == "COLumns") at = At::Columns;
        else if (w == "Rows") at = At::Rows;
        else if (w == "Levels") at = At::Levels;
        else return fail(other(UserText("Invalid option keyword.")));
        return Step::Continue;
    }
    if (const auto* p = std::get_if<Input::Point>(&in.v)) {
        // A grip is taken within the pick box, or within the square it is
        // drawn as when that is larger.
        const double tolerance =
            std::max(session.settings.pickbox, session.settings.gripsize) * session.pixel_size();
        // The tolerance is in drawing units: pixels times the size of a pixel. With a pick box of
        // 3, a grip size of 5 and 0.1 units to a pixel, a pick within 0.5 can take a grip.
        const std::optional<RectGrip> grip = rect_grip_at(layout(), p->p, tolerance);
        if (!grip) return fail(pick_a_grip());
        held = *grip;
        at = At::Grip;
        return Step::Continue;
    }
    return fail(other(UserText("Invalid option keyword.")));
}

EngineResult<Step> RectM::grip_point(Session& session, const Input& in) {
    // Enter lets go of the grip and leaves the array as it was.
    if (is_enter(in)) {
        at = At::Options;
        return Step::Continue;
    }
    const auto* p = std::get_if<Input::Point>(&in.v);
    if (!p) return Step::Continue;
    const RectLimits limits{levels, static_cast<std::uint64_t>(objects.size()),
                            session.settings.maxarray};
    // The drag works on a copy of the layout. Fields are taken over only when it succeeds, so a
    // refused point changes nothing and the same grip stays held for another try.
    auto moved = rect_grip_drag(layout(), held, p->p, limits);
    if (!moved) return fail(moved.error());
    cols = moved->cols;
    rows = moved->rows;
    col_spacing = moved->col_spacing;
    row_spacing = moved->row_spacing;
    base = moved->base;
    at = At::Options;
    return Step::Continue;
}

EngineResult<Step> RectM::finish(Session& session) {
    // Levels count only for an associative array, because params makes a single level otherwise.
    // For 4 columns, 3 rows, 2 levels and 5 objects that is 120 associative and 60 plain.
    const std::uint64_t n =
        rect_mul(rect_mul(rect_mul(cols, rows), associative ? levels : 1), rect_objects(*this));
    const std::uint64_t limit = session.settings.maxarray;
    // Checked before anything is created, and on the full 64-bit product, since params clamps the
    // counts to 32 bits.
    if (n > limit) return fail(too_many_objects(n, limit));
    if (!associative && levels >= 2) session.echo(UserText("Levels need an associative array; the copies are made on one level."));
    auto made = create(session, objects, params(), associative, base);
    if (!made) return fail(made.error());
    // The selection is cleared only after creation succeeded; on an error above, it and the
    // machine's values stay as they were.
    session.set_selection({});
    return Step::Done;
}

// ---------------------------------------------------------------- preview

std::vector<Entity> RectM::preview(const Session& session, Vec2 cursor) {
    if (!selected || at == At::Selecting) return {};
    // While a grip is held the array is shown as the cursor would leave it.
    RectLayout shown = layout();
    if (at == At::Grip && cursor.is_finite()) {
        const RectLimits limits{levels, static_cast<std::uint64_t>(objects.size()),
                                session.settings.maxarray};
        // A drag that is refused leaves `shown` at the current layout, so the preview falls back
        // to the array as it stands instead of disappearing.
        if (auto moved = rect_grip_drag(shown, held, cursor, limits)) shown = *moved;
    }
    ArrayParams p = params();
    // Replaces the grid from params with the layout being shown, which differs from the fields
    // only while a grip is dragged.
    p.kind = zendral_model::RectArray{rect_narrow(shown.cols), rect_narrow(shown.rows),
                                      shown.col_spacing, shown.row_spacing, 0.0, row_elevation};
    std::vector<Entity> out;
    if (const auto items = p.items()) {
        // Only the copies of the first level are drawn.
        std::vector<zendral_model::ArrayItem> level0;
        for (const zendral_model::ArrayItem& it : *items)
            if (it.level == 0) level0.push_back(it);
        // Uses the base of the shown layout, not the field, so that dragging the base grip is seen
        // in the copies as well.
        const std::vector<Mat3> mats = item_mats(level0, shown.base);
        for (EntityKind& k : preview_copies(session, objects, mats))
            out.push_back(rect_shape(session, std::move(k)));
    }
    if (at == At::Options || at == At::Grip) {
        // Grip squares have a fixed size on the screen, so their size in the drawing follows the
        // pixel size.
        const double half = session.settings.gripsize * session.pixel_size();
        for (const RectGripAt& g : rect_grips(shown))
            out.push_back(rect_shape(session, rect_grip_square(g.at, half)));
    }
    // Copies and grips do not need the cursor, but the band ends at it, so a cursor that is not
    // finite stops here.
    if (!cursor.is_finite()) return out;
    // The band runs from the base point in the spacing and total steps, from
    // the first corner of a unit cell, and from a held grip.
    std::optional<Vec2> from;
    switch (at) {
    case At::SpacingColumns:
    case At::SpacingRows:
    case At::ColumnSpacing:
    case At::TotalColumns:
    case At::RowSpacing:
    case At::TotalRows:
    case At::LevelSpacing:
    case At::TotalLevels:
        from = base;
        break;
    case At::UnitCell:
        from = first_corner;
        break;
    case At::Grip:
        // Asks prompt for the held grip's point, so the band starts exactly where the prompt
        // measures from. That point comes from the unchanged layout, not from the dragged one.
        from = prompt(session).base;
        break;
    default:
        break;
    }
    if (from) out.push_back(rect_shape(session, line(*from, cursor)));
    return out;
}

// ---------------------------------------------------------------- JSON

EngineResult<JsonValue> run_arrayrect(Session& session, const json& args) {
    auto objects = targets(args, session.selection());
    if (!objects) return fail(objects.error());
    // The fallbacks 3, 4 and 1 are the counts that ready gives the typed command.
    const RectCountArg row_arg = rect_count_arg(args, "rows", 3);
    const RectCountArg col_arg = rect_count_arg(args, "cols", 4);
    const RectCountArg level_arg = rect_count_arg(args, "levels", 1);
    const std::uint64_t rows = row_arg.value;
    const std::uint64_t cols = col_arg.value;
    const std::uint64_t levels = level_arg.value;
    const std::uint64_t objects_n = std::max<std::uint64_t>(objects->size(), 1);
    // The first count refused names the range the other counts leave it, as
    // the typed count does.
    for (const auto& [arg, a, b] :
         {std::tuple{row_arg, cols, levels}, std::tuple{col_arg, rows, levels},
          std::tuple{level_arg, rows, cols}}) {
        // Rows are looked at first, then columns, then levels. With rows 0, 5 columns, 2 levels, 3
        // objects and a limit of 1000, the largest row count named is 1000 / 30 = 33.
        if (arg.refused) return fail(count_refused(rect_max_of(session, a, b, objects_n)));
    }
    const std::uint64_t n =
        rect_mul(rect_mul(rect_mul(rows, cols), levels),
                 std::max<std::uint64_t>(objects->size(), 1));
    if (n > session.settings.maxarray) return fail(too_many_objects(n, session.settings.maxarray));

    // Without a given spacing this is 1, not a value taken from the objects' size as in the typed
    // command.
    const double col_spacing = rect_number_arg(args, "colSpacing").value_or(1.0);
    const double row_spacing = rect_number_arg(args, "rowSpacing").value_or(1.0);
    // The argument is in degrees and the array takes radians: 90 becomes pi / 2.
    const double axis = rect_number_arg(args, "axisAngle").value_or(0.0) * std::numbers::pi / 180.0;
    const double elevation = rect_number_arg(args, "rowElevation").value_or(0.0);
    const zendral_model::Drawing* d = drawing_of(session);
    // The base is the given point, else the centre of the objects' box, else the origin when there
    // is no drawing.
    Vec2 base{0.0, 0.0};
    if (std::optional<Vec2> given = point_param(args, "base")) base = *given;
    else if (d) base = rect_centre(rect_box(*d, *objects));
    // Follows the row spacing when not given, as the typed command does in ready.
    const double level_spacing = rect_number_arg(args, "levelSpacing").value_or(row_spacing);
    bool associative = d ? associative_default(*d) : true;
    // Only a real JSON boolean overrides the drawing's default; a value such as 1 or "yes" is
    // ignored.
    if (const json* a = member(args, "associative"); a && a->is_boolean())
        associative = a->get<bool>();

    ArrayParams p;
    p.source = "*";
    p.kind = zendral_model::RectArray{rect_narrow(cols), rect_narrow(rows), col_spacing,
                                      row_spacing, axis, elevation};
    p.levels = rect_narrow(levels);
    p.level_spacing = level_spacing;
    // The parameters are moved, but the objects are passed on as they are. An error from the
    // creation goes straight back to the caller.
    return create(session, *objects, std::move(p), associative, base);
}

// Only makes the machine. Its working values are set later, when begin or the end of the selection
// calls ready.
EngineResult<std::unique_ptr<Interactive>> start_arrayrect(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<RectM>());
}

} // namespace zendral_engine::cmd::array
