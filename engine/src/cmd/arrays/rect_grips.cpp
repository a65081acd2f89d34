// The grips of a rectangular array while ARRAYRECT sets it up: where they
// stand, which one a pick takes and what moving one does to the array.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "cmd/arrays/rect.hpp"
#include "zendral_engine/cmd/arrays/core.hpp"

namespace zendral_engine::cmd::array {

using zendral_base::fail;
using zendral_geom::Vec2;

namespace {

constexpr std::uint64_t kRectGripAll = std::numeric_limits<std::uint64_t>::max();

std::uint64_t rect_grip_mul(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > kRectGripAll / a) return kRectGripAll;
    return a * b;
}

// The largest count MAXARRAY leaves when `others` items of the other counts
// and objects stand beside each one.
std::uint64_t rect_grip_max(std::uint64_t maxarray, std::uint64_t others) {
    const std::uint64_t per = std::max<std::uint64_t>(others, 1);
    return std::max<std::uint64_t>(maxarray / per, 1);
}

// The count a point `offset` from the base gives along an axis with that
// spacing: offset / spacing rounded, plus one, at least one; none when the
// spacing is too small to count by or the value is not finite.
std::optional<double> rect_grip_count(double offset, double spacing) {
    if (!(std::abs(spacing) > 1e-12) || !std::isfinite(spacing)) return std::nullopt;
    const double steps = std::round(offset / spacing);
    if (!std::isfinite(steps)) return std::nullopt;
    return std::max(steps + 1.0, 1.0);
}

EngineResult<std::uint64_t> rect_grip_checked(std::optional<double> n, std::uint64_t maximum) {
    if (!n) {
        return fail(EngineError::message(UserText(
            "The spacing along that grip is zero; set a spacing before counting by a point.")));
    }
    if (*n > static_cast<double>(maximum)) return fail(count_refused(maximum));
    return static_cast<std::uint64_t>(*n);
}

EngineResult<double> rect_grip_spacing(double offset) {
    if (!std::isfinite(offset) || !(std::abs(offset) > 1e-12))
        return fail(EngineError::message(UserText("Requires a nonzero distance.")));
    return offset;
}

// Item (i, j) of the grid, from the base point. Counts far beyond what a
// double holds exactly still give a point, only a rounded one.
Vec2 rect_grip_item(const RectLayout& l, std::uint64_t i, std::uint64_t j) {
    return {l.base.x + static_cast<double>(i) * l.col_spacing,
            l.base.y + static_cast<double>(j) * l.row_spacing};
}

} // namespace

std::vector<RectGripAt> rect_grips(const RectLayout& l) {
    const std::uint64_t last_col = l.cols > 0 ? l.cols - 1 : 0;
    const std::uint64_t last_row = l.rows > 0 ? l.rows - 1 : 0;
    const RectGripAt all[] = {
        {RectGrip::ColumnCount, rect_grip_item(l, last_col, 0)},
        {RectGrip::RowCount, rect_grip_item(l, 0, last_row)},
        {RectGrip::BothCounts, rect_grip_item(l, last_col, last_row)},
        {RectGrip::ColumnSpacing, rect_grip_item(l, 1, 0)},
        {RectGrip::RowSpacing, rect_grip_item(l, 0, 1)},
        {RectGrip::Base, l.base},
    };
    std::vector<RectGripAt> out;
    for (const RectGripAt& g : all) {
        // A spacing grip means nothing without a second column or row.
        if (g.grip == RectGrip::ColumnSpacing && l.cols < 2) continue;
        if (g.grip == RectGrip::RowSpacing && l.rows < 2) continue;
        if (!g.at.is_finite()) continue;
        bool taken = false;
        for (const RectGripAt& o : out) taken = taken || (o.at == g.at);
        if (!taken) out.push_back(g);
    }
    return out;
}

std::optional<RectGrip> rect_grip_at(const RectLayout& layout, Vec2 p, double tolerance) {
    if (!p.is_finite() || !(tolerance >= 0.0)) return std::nullopt;
    std::optional<RectGrip> best;
    double nearest = std::numeric_limits<double>::infinity();
    for (const RectGripAt& g : rect_grips(layout)) {
        const double d = (g.at - p).len();
        if (d <= tolerance && d < nearest) {
            nearest = d;
            best = g.grip;
        }
    }
    return best;
}

EngineResult<RectLayout> rect_grip_drag(const RectLayout& layout, RectGrip grip, Vec2 cursor,
                                        const RectLimits& limits) {
    if (!cursor.is_finite()) return fail(EngineError::message(UserText("Requires a valid point.")));
    RectLayout out = layout;
    const Vec2 d = cursor - layout.base;
    const std::uint64_t beside = rect_grip_mul(std::max<std::uint64_t>(limits.levels, 1),
                                               std::max<std::uint64_t>(limits.objects, 1));
    const auto cols_max = [&](std::uint64_t rows) {
        return rect_grip_max(limits.maxarray, rect_grip_mul(std::max<std::uint64_t>(rows, 1), beside));
    };
    const auto rows_max = [&](std::uint64_t cols) {
        return rect_grip_max(limits.maxarray, rect_grip_mul(std::max<std::uint64_t>(cols, 1), beside));
    };
    switch (grip) {
    case RectGrip::ColumnCount: {
        auto n = rect_grip_checked(rect_grip_count(d.x, layout.col_spacing), cols_max(layout.rows));
        if (!n) return fail(n.error());
        out.cols = *n;
        break;
    }
    case RectGrip::RowCount: {
        auto n = rect_grip_checked(rect_grip_count(d.y, layout.row_spacing), rows_max(layout.cols));
        if (!n) return fail(n.error());
        out.rows = *n;
        break;
    }
    case RectGrip::BothCounts: {
        auto c = rect_grip_checked(rect_grip_count(d.x, layout.col_spacing), cols_max(layout.rows));
        if (!c) return fail(c.error());
        auto r = rect_grip_checked(rect_grip_count(d.y, layout.row_spacing), rows_max(*c));
        if (!r) return fail(r.error());
        out.cols = *c;
        out.rows = *r;
        break;
    }
    case RectGrip::ColumnSpacing: {
        auto s = rect_grip_spacing(d.x);
        if (!s) return fail(s.error());
        out.col_spacing = *s;
        break;
    }
    case RectGrip::RowSpacing: {
        auto s = rect_grip_spacing(d.y);
        if (!s) return fail(s.error());
        out.row_spacing = *s;
        break;
    }
    case RectGrip::Base:
        out.base = cursor;
        break;
    }
    return out;
}

} // namespace zendral_engine::cmd::array
