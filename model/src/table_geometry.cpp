// Table layout into parts, and the grips, cell picking and bounds built on it.

#include <algorithm>
#include <cmath>

#include "zendral_model/table_geometry.hpp"

namespace zendral_model {

using zendral_geom::Bounds2;

namespace {

constexpr std::size_t kMaxRows = 10000;
constexpr std::size_t kMaxParts = 1000;
// A row still fits when it overshoots the part's limit by no more than this.
constexpr double kFitSlack = 1e-9;

// A length counts only when finite and above zero.
double usable(double v) {
    return std::isfinite(v) && v > 0.0 ? v : 0.0;
}

double row_height(const Table& t, std::size_t r) {
    return r < t.rowHeights.size() ? usable(t.rowHeights[r]) : 0.0;
}

double rows_height(const Table& t, const std::vector<std::size_t>& rows) {
    double h = 0.0;
    for (std::size_t r : rows) h += row_height(t, r);
    return h;
}

double table_width(const Table& t) {
    double w = 0.0;
    for (double c : t.colWidths) w += usable(c);
    return w;
}

std::size_t row_count(const Table& t) {
    return std::min(t.rowHeights.size(), kMaxRows);
}

bool breaking_active(const Table& t) {
    if (!t.breaks || !t.breaks->enabled) return false;
    const TableBreak& b = *t.breaks;
    return usable(b.height) > 0.0 || std::any_of(b.heights.begin(), b.heights.end(),
                                                 [](double h) { return usable(h) > 0.0; });
}

std::vector<TablePart> single_part(const Table& t) {
    TablePart p;
    p.rows.resize(row_count(t));
    for (std::size_t i = 0; i < p.rows.size(); ++i) p.rows[i] = i;
    p.origin = t.insert.xy();
    return {std::move(p)};
}

// The row lists of the parts, before any repeated bottom row is added.
std::vector<TablePart> fill_parts(const Table& t, std::size_t header_rows, std::size_t end,
                                  double reserved) {
    const TableBreak& b = *t.breaks;
    std::vector<TablePart> parts;
    std::size_t r = header_rows;
    for (std::size_t k = 0; r < end; ++k) {
        if (parts.size() == kMaxParts) {
            for (; r < end; ++r) parts.back().rows.push_back(r);
            break;
        }
        const double own = k < b.heights.size() ? usable(b.heights[k]) : 0.0;
        const double limit = own > 0.0 ? own : usable(b.height);

        TablePart part;
        double used = 0.0;
        if ((k == 0 || b.repeatTop) && header_rows > 0) {
            for (std::size_t i = 0; i < header_rows; ++i) part.rows.push_back(i);
            used = rows_height(t, part.rows);
        }
        const std::size_t leading = part.rows.size();
        if (limit == 0.0) {
            for (; r < end; ++r) part.rows.push_back(r);
        } else {
            used += reserved;
            for (; r < end; ++r) {
                const double h = row_height(t, r);
                // Every part takes at least one body row, however tall.
                if (used + h > limit + kFitSlack && part.rows.size() > leading) break;
                part.rows.push_back(r);
                used += h;
            }
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

} // namespace

std::vector<TablePart> Table::parts() const {
    if (!breaking_active(*this)) return single_part(*this);
    const TableBreak& b = *breaks;
    const std::size_t n = row_count(*this);
    const std::size_t header_rows =
        std::min<std::size_t>((title ? 1 : 0) + (header ? 1 : 0), rowHeights.size());

    // The last row, taken out of the flow and repeated under every part.
    const bool bottom = b.repeatBottom && header_rows + 1 < n;
    const std::size_t end = bottom ? n - 1 : n;
    const double reserved = bottom ? row_height(*this, n - 1) : 0.0;

    std::vector<TablePart> parts = fill_parts(*this, header_rows, end, reserved);
    if (parts.empty()) return single_part(*this);
    if (bottom) {
        for (TablePart& p : parts) p.rows.push_back(n - 1);
    }

    // Each part sits one step on from the one before; an offset moves its own
    // part only, never the parts after it.
    const double gap = usable(b.spacing);
    const double w = table_width(*this);
    Vec2 cursor = insert.xy();
    parts[0].origin = cursor;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        switch (b.direction) {
        case BreakDirection::right:
            cursor.x += w + gap;
            break;
        case BreakDirection::left:
            cursor.x -= w + gap;
            break;
        case BreakDirection::down:
            cursor.y -= rows_height(*this, parts[i - 1].rows) + gap;
            break;
        }
        const bool shifted = i - 1 < b.offsets.size() && b.offsets[i - 1].is_finite();
        parts[i].origin = shifted ? cursor + b.offsets[i - 1] : cursor;
    }
    return parts;
}

std::vector<Vec2> Table::grip_points() const {
    std::vector<Vec2> out{insert.xy()};
    if (!breaking_active(*this)) return out;
    const std::vector<TablePart> ps = parts();
    for (std::size_t i = 1; i < ps.size(); ++i) out.push_back(ps[i].origin);
    return out;
}

// Running sums decide: a point on the line between two rows (columns) belongs
// to the upper row (left column), and the outer edges belong to the part.
std::optional<std::pair<std::size_t, std::size_t>> Table::cell_at_point(Vec2 p) const {
    for (const TablePart& part : parts()) {
        const double dx = p.x - part.origin.x;
        const double dy = part.origin.y - p.y;
        if (!std::isfinite(dx) || !std::isfinite(dy) || dx < 0.0 || dy < 0.0) continue;
        if (part.rows.empty()) continue;

        std::optional<std::size_t> row;
        double sum = 0.0;
        for (std::size_t r : part.rows) {
            sum += row_height(*this, r);
            if (sum >= dy) {
                row = r;
                break;
            }
        }
        if (!row) continue;

        sum = 0.0;
        for (std::size_t c = 0; c < colWidths.size(); ++c) {
            sum += usable(colWidths[c]);
            if (sum >= dx) return std::pair{*row, c};
        }
    }
    return std::nullopt;
}

std::optional<Insert> Table::kept_reference() const {
    if (!keptBlock) return std::nullopt;
    Insert ins;
    ins.block = keptBlock->block;
    ins.insert = insert;
    ins.rotation = keptBlock->rotation;
    ins.scale = keptBlock->scale;
    return ins;
}

Bounds2 Table::bounds() const {
    const double w = table_width(*this);
    Bounds2 box;
    for (const TablePart& part : parts()) {
        // Corners with a coordinate that is not finite are left out.
        box.add(part.origin);
        box.add({part.origin.x + w, part.origin.y - rows_height(*this, part.rows)});
    }
    return box;
}

} // namespace zendral_model
