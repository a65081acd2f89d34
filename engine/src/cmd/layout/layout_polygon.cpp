#include "cmd/layout/layout_polygon.hpp"

#include <cmath>
#include <string>
#include <utility>
#include <variant>

#include "zendral_base/utf8.hpp"
#include "zendral_model/entity/basic.hpp"

namespace zendral_engine::cmd::layout::viewports {

using zendral_base::fail;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;

namespace {

EngineError poly_unknown_word() {
    return EngineError::message(UserText("Requires a point or option keyword."));
}

using Finished = std::optional<std::vector<PolyVertex>>;

// The direction in which the boundary leaves its last vertex: +x for a lone
// vertex, else the end direction of the last segment (its chord turned by
// half the included angle, which is twice the arc tangent of the bulge).
double polygon_end_direction(const std::vector<PolyVertex>& v) {
    if (v.size() < 2) return 0.0;
    const PolyVertex& before = v[v.size() - 2];
    const Vec2 chord = v.back().p - before.p;
    return std::atan2(chord.y, chord.x) + 2.0 * std::atan(before.bulge);
}

// The bulge of the arc that leaves the last vertex along its end direction and
// ends at p; none when the arc would turn by π − 1e-6 or more (p behind the
// tangent) or the bulge is not finite.
std::optional<double> polygon_tangent_bulge(const std::vector<PolyVertex>& v, Vec2 p) {
    const double dir = polygon_end_direction(v);
    const Vec2 d{std::cos(dir), std::sin(dir)};
    const Vec2 chord = p - v.back().p;
    const double turn = std::atan2(d.cross(chord), d.dot(chord));
    const double bulge = std::tan(turn / 2.0);
    if (!(std::abs(turn) < kPolygonLargestTurn) || !std::isfinite(bulge)) return std::nullopt;
    return bulge;
}

bool polygon_is_duplicate(const std::vector<PolyVertex>& v, Vec2 p) {
    return !v.empty() && (p - v.back().p).len() <= kPolygonDuplicate;
}

} // namespace

EngineResult<std::vector<PolyVertex>> PolygonInput::close() {
    if (vertices.size() < 3)
        return fail(
            EngineError::message(UserText("A polygonal boundary needs at least three points.")));
    std::vector<PolyVertex> out = std::move(vertices);
    // The closing segment follows the tangent as an arc when one fits;
    // otherwise it is drawn straight rather than refused.
    if (arc) out.back().bulge = polygon_tangent_bulge(out, out.front().p).value_or(0.0);
    vertices.clear();
    arc = false;
    return out;
}

EngineResult<Finished> PolygonInput::input(const Input& in) {
    std::optional<Vec2> point;
    if (const auto* p = std::get_if<Input::Point>(&in.v)) point = p->p;
    if (const auto* d = std::get_if<Input::Deferred>(&in.v)) point = d->pick;
    if (point) {
        const Vec2 p = *point;
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return fail(poly_unknown_word());
        if (polygon_is_duplicate(vertices, p)) return Finished{};
        if (vertices.size() >= kPolygonMostVertices)
            return fail(EngineError::message(
                UserText("At most {n} points.", {{"n", std::to_string(kPolygonMostVertices)}})));
        if (arc && !vertices.empty()) {
            auto bulge = polygon_tangent_bulge(vertices, p);
            if (!bulge) return fail(EngineError::message(UserText("Invalid arc endpoint.")));
            vertices.back().bulge = *bulge;
        }
        vertices.push_back(PolyVertex::make(p));
        return Finished{};
    }

    std::optional<std::string> word;
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) word = k->text;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) word = t->text;
    if (word) {
        const std::string w = zendral_base::utf8::ascii_lower(zendral_base::utf8::trim(*word));
        if ((w == "a" || w == "arc") && !vertices.empty()) {
            arc = true;
            return Finished{};
        }
        if (w == "l" || w == "line") {
            arc = false;
            return Finished{};
        }
        if (w == "u" || w == "undo") {
            if (!vertices.empty()) vertices.pop_back();
            // The segment that led to the removed vertex is redrawn from scratch.
            if (!vertices.empty()) vertices.back().bulge = 0.0;
            return Finished{};
        }
        if (w == "c" || w == "close") {
            auto closed = close();
            if (!closed) return fail(closed.error());
            return Finished{std::move(*closed)};
        }
        return fail(poly_unknown_word());
    }

    if (std::holds_alternative<Input::Enter>(in.v)) {
        auto closed = close();
        if (!closed) return fail(closed.error());
        return Finished{std::move(*closed)};
    }
    // Selections (and a cancel, which the session handles itself) change nothing.
    return Finished{};
}

Prompt PolygonInput::prompt() const {
    const Accept accept{.point = true, .enter = true};
    if (vertices.empty()) return Prompt::make("Specify start point", accept);
    Prompt p = arc ? Prompt::make("Specify endpoint of arc", accept).kw({"Line", "Close", "Undo"})
                   : Prompt::make("Specify next point", accept).kw({"Arc", "Close", "Undo"});
    p.base = vertices.back().p;
    return p;
}

std::vector<zendral_model::Entity> PolygonInput::preview(Vec2 cursor) const {
    if (vertices.empty()) return {};
    zendral_model::LwPolyline pl;
    pl.vertices = vertices;
    if (arc && !polygon_is_duplicate(vertices, cursor))
        if (auto bulge = polygon_tangent_bulge(vertices, cursor)) pl.vertices.back().bulge = *bulge;
    pl.vertices.push_back(PolyVertex::make(cursor));
    pl.closed = true;
    return {zendral_model::Entity{{}, {}, zendral_model::EntityKind{std::move(pl)}}};
}

} // namespace zendral_engine::cmd::layout::viewports
