// Layout of feature control frames: boxes around cells, stacked rows, texts and
// stroked symbols, rotated and moved to the insertion point; and the text size
// that a frame takes from its dimension style.
#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

#include "zendral_base/utf8.hpp"
#include "zendral_model/dim_style.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/tolerance.hpp"
#include "zendral_model/gdt.hpp"
#include "zendral_model/header.hpp"
#include "zendral_model/styles.hpp"

namespace zendral_model {

namespace utf8 = zendral_base::utf8;
using zendral_geom::norm_angle;

namespace {

constexpr double kDefaultHeight = 0.18;
constexpr double kMaxHeight = 1e12;
constexpr double kMaxTextWidth = 4096.0; // in text heights

double deg(double d) {
    return d * zendral_geom::kPi / 180.0;
}

GdtPrim path(std::vector<Vec2> points) {
    return GdtPrim{GdtPrim::Path{std::move(points)}};
}
GdtPrim circle(double r, Vec2 c) {
    return GdtPrim{GdtPrim::Circle{r, c}};
}
GdtPrim arc(double r, double start_deg, double end_deg, Vec2 c) {
    return GdtPrim{GdtPrim::Arc{r, norm_angle(deg(start_deg)), norm_angle(deg(end_deg)), c}};
}

// A filled arrowhead with its tip at the end of a stroke running along `dir`.
GdtPrim arrowhead(Vec2 tip, Vec2 dir) {
    const Vec2 d = dir.unit();
    const Vec2 n = d.perp();
    return GdtPrim{GdtPrim::Triangle{tip, tip - 0.3 * d + 0.1 * n, tip - 0.3 * d - 0.1 * n}};
}

bool positive(double v) {
    return std::isfinite(v) && v > 0.0;
}

// A cell gets a box only when it shows something: a symbol or a text that is
// not all white space.
bool shows_something(const GdtCell& cell) {
    for (const GdtRun& run : cell) {
        if (std::holds_alternative<GdtRun::Symbol>(run.v)) return true;
        const std::string& t = std::get<GdtRun::Text>(run.v).text;
        for (std::size_t pos = 0; pos < t.size();)
            if (!utf8::is_white_space(utf8::decode(t, pos))) return true;
    }
    return false;
}

} // namespace

std::pair<double, double> Tolerance::text_size(const NamedTable<DimStyle>& dim_styles,
                                               const NamedTable<TextStyle>& text_styles,
                                               const Header& header) const {
    static const DimStyle kDefaultStyle{};
    const DimStyle* found = dim_styles.find(style);
    const DimStyle* ds = found ? found : &kDefaultStyle;

    double scale = 1.0;
    if (positive(ds->scale)) {
        scale = ds->scale;
    } else if (const HVal* v = header.get("DIMSCALE")) {
        const std::optional<double> h = v->as_f64();
        if (h && positive(*h)) scale = *h;
    }

    double height = ds->textHeight * scale;
    // A text style of fixed height wins and is not scaled.
    if (const TextStyle* ts = text_styles.find(ds->textStyle); ts && positive(ts->height))
        height = ts->height;
    if (!positive(height)) height = kDefaultHeight;

    return {height, ds->textGap * scale};
}

std::pair<double, double> Tolerance::text_size(const Drawing& drawing) const {
    return text_size(drawing.dim_styles, drawing.text_styles, drawing.header);
}

namespace gdt {

std::vector<GdtPrim> symbol_prims(GdtSymbol symbol) {
    const Vec2 mid{0.5, 0.5};
    switch (symbol.value) {
    case GdtSymbol::position:
        return {circle(0.3, mid), path({{0, 0.5}, {1, 0.5}}), path({{0.5, 0}, {0.5, 1}})};
    case GdtSymbol::concentricity:
        return {circle(0.45, mid), circle(0.25, mid)};
    case GdtSymbol::symmetry:
        return {path({{0, 0.5}, {1, 0.5}}), path({{0.2, 0.2}, {0.8, 0.2}}),
                path({{0.2, 0.8}, {0.8, 0.8}})};
    case GdtSymbol::parallelism:
        return {path({{0.1, 0.05}, {0.5, 0.95}}), path({{0.5, 0.05}, {0.9, 0.95}})};
    case GdtSymbol::perpendicularity:
        return {path({{0.05, 0.05}, {0.95, 0.05}}), path({{0.5, 0.05}, {0.5, 0.95}})};
    case GdtSymbol::angularity:
        return {path({{0.95, 0.05}, {0.05, 0.05}, {0.85, 0.75}})};
    case GdtSymbol::cylindricity: {
        // Two unit strokes at 65°, each touching the circle at its midpoint.
        const Vec2 along{std::cos(deg(65)), std::sin(deg(65))};
        const Vec2 side = 0.3 * along.perp();
        const Vec2 c1 = mid + side;
        const Vec2 c2 = mid - side;
        return {circle(0.3, mid), path({c1 - 0.5 * along, c1 + 0.5 * along}),
                path({c2 - 0.5 * along, c2 + 0.5 * along})};
    }
    case GdtSymbol::flatness:
        return {path({{0, 0.25}, {0.7, 0.25}, {1, 0.75}, {0.3, 0.75}, {0, 0.25}})};
    case GdtSymbol::circularity:
        return {circle(0.45, mid)};
    case GdtSymbol::straightness:
        return {path({{0, 0.5}, {1, 0.5}})};
    case GdtSymbol::surfaceprofile:
        return {arc(0.45, 0, 180, {0.5, 0.2}), path({{0.05, 0.2}, {0.95, 0.2}})};
    case GdtSymbol::lineprofile:
        return {arc(0.45, 0, 180, {0.5, 0.2})};
    case GdtSymbol::circularrunout:
        return {path({{0.2, 0.05}, {0.7, 0.95}}), arrowhead({0.7, 0.95}, {0.5, 0.9})};
    case GdtSymbol::totalrunout:
        return {path({{0.05, 0.05}, {0.5, 0.05}}), path({{0.05, 0.05}, {0.45, 0.95}}),
                path({{0.5, 0.05}, {0.9, 0.95}}), arrowhead({0.45, 0.95}, {0.4, 0.9}),
                arrowhead({0.9, 0.95}, {0.4, 0.9})};
    case GdtSymbol::diameter:
        return {circle(0.35, mid), path({{0.1, 0}, {0.9, 1}})};
    case GdtSymbol::mmc: // M in a circle
        return {circle(0.5, mid),
                path({{0.3, 0.25}, {0.3, 0.75}, {0.5, 0.45}, {0.7, 0.75}, {0.7, 0.25}})};
    case GdtSymbol::lmc: // L in a circle
        return {circle(0.5, mid), path({{0.38, 0.75}, {0.38, 0.25}, {0.65, 0.25}})};
    case GdtSymbol::rfs: // S in a circle
        return {circle(0.5, mid), arc(0.125, 20, 270, {0.5, 0.625}),
                arc(0.125, 200, 90, {0.5, 0.375})};
    case GdtSymbol::projected: // P in a circle
        return {circle(0.5, mid), path({{0.5, 0.5}, {0.38, 0.5}, {0.38, 0.75}, {0.5, 0.75}}),
                arc(0.125, -90, 90, {0.5, 0.625}), path({{0.38, 0.5}, {0.38, 0.25}})};
    }
    return {};
}

GdtPrim map_prim(const GdtPrim& prim, double scale, double rotation,
                 const std::function<Vec2(Vec2)>& map) {
    return std::visit(
        [&](const auto& p) -> GdtPrim {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, GdtPrim::Path>) {
                GdtPrim::Path out;
                out.points.reserve(p.points.size());
                for (Vec2 q : p.points) out.points.push_back(map(q));
                return GdtPrim{std::move(out)};
            } else if constexpr (std::is_same_v<T, GdtPrim::Circle>) {
                return GdtPrim{GdtPrim::Circle{p.radius * scale, map(p.center)}};
            } else if constexpr (std::is_same_v<T, GdtPrim::Arc>) {
                return GdtPrim{GdtPrim::Arc{p.radius * scale, norm_angle(p.start + rotation),
                                            norm_angle(p.end + rotation), map(p.center)}};
            } else {
                return GdtPrim{GdtPrim::Triangle{map(p.a), map(p.b), map(p.c)}};
            }
        },
        prim.v);
}

GdtLayout layout_frame(std::string_view text, const GdtMeasure& measure, double x, double y,
                       double rotation, double height, double gap) {
    const double h = positive(height) ? std::min(height, kMaxHeight) : kDefaultHeight;
    const double margin = std::isfinite(gap) ? std::clamp(std::fabs(gap), h / 4, 2 * h) : h / 2;
    const double rot = std::isfinite(rotation) ? norm_angle(rotation) : 0.0;
    const Vec2 origin = std::isfinite(x) && std::isfinite(y) ? Vec2{x, y} : Vec2{};

    GdtLayout out;

    std::vector<GdtRow> rows;
    for (GdtRow& row : parse_frame(text)) {
        GdtRow kept;
        for (GdtCell& cell : row)
            if (shows_something(cell)) kept.push_back(std::move(cell));
        if (!kept.empty()) rows.push_back(std::move(kept));
    }
    if (rows.empty()) {
        out.bounds.add(origin);
        return out;
    }

    const double cs = std::cos(rot);
    const double sn = std::sin(rot);
    auto world = [&](Vec2 p) {
        return Vec2{cs * p.x - sn * p.y + origin.x, sn * p.x + cs * p.y + origin.y};
    };
    auto edge = [&](Vec2 a, Vec2 b) { out.lines.push_back(path({world(a), world(b)})); };
    auto text_width = [&](const std::string& t) {
        const double w = measure ? measure(t, h) : 0.0;
        return std::isfinite(w) ? std::clamp(w, 0.0, kMaxTextWidth * h) : 0.0;
    };
    const double run_gap = h / 4;

    double prev_width = 0.0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double top = h - 2 * h * static_cast<double>(i);
        const double bottom = top - 2 * h;
        const double baseline = top - h - h / 2; // lower edge of texts and symbols
        double cx = 0.0;

        for (const GdtCell& cell : rows[i]) {
            std::vector<double> widths;
            double content = run_gap * static_cast<double>(cell.size() - 1);
            for (const GdtRun& run : cell) {
                const auto* t = std::get_if<GdtRun::Text>(&run.v);
                widths.push_back(t ? text_width(t->text) : h);
                content += widths.back();
            }
            const double w = std::max(2 * margin + content, 2 * h);
            edge({cx, top}, {cx, bottom});

            double c = cx + (w - content) / 2;
            for (std::size_t r = 0; r < cell.size(); ++r) {
                const Vec2 corner{c, baseline};
                if (const auto* t = std::get_if<GdtRun::Text>(&cell[r].v)) {
                    out.texts.push_back(GdtText{t->text, world(corner), h, rot});
                } else {
                    const GdtSymbol s = std::get<GdtRun::Symbol>(cell[r].v).symbol;
                    auto place = [&](Vec2 p) { return world(Vec2{h * p.x, h * p.y} + corner); };
                    for (const GdtPrim& p : symbol_prims(s))
                        out.symbols.push_back(map_prim(p, h, rot, place));
                }
                c += widths[r] + run_gap;
            }
            cx += w;
        }

        edge({cx, top}, {cx, bottom});
        if (i == 0) {
            edge({0, top}, {cx, top});
        } else if (cx > prev_width) {
            // The rest of this line is the bottom edge of the row above.
            edge({prev_width, top}, {cx, top});
        }
        edge({0, bottom}, {cx, bottom});

        for (Vec2 p : {Vec2{0, top}, Vec2{cx, bottom}, Vec2{0, bottom}, Vec2{cx, top}})
            out.bounds.add(world(p));
        prev_width = cx;
    }
    return out;
}

} // namespace gdt

} // namespace zendral_model
