#include "zendral_constraints/bar.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "zendral_constraints/driver.hpp"
#include "zendral_constraints/model.hpp"
#include "zendral_constraints/params.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_constraints {

using model::Model;
using zendral_geom::Vec2;
using zendral_model::Constraint;
using zendral_model::ConstraintType;
using zendral_model::GeomRef;

namespace {

bool is_dimensional(const Constraint& c) {
    return c.kind.type >= ConstraintType::distance;
}

// Where the bar of a reference attaches: the point it names, else the
// midpoint of the line, else the top of the circle, else the object's own
// representative point.
std::optional<Vec2> anchor_of(const Model& m, const GeomRef& ref) {
    const std::span<const double> x = m.initial;
    if (auto p = m.point(x, ref)) return p;
    if (auto l = m.line(x, ref)) return (l->first + l->second) * 0.5;
    if (auto c = m.circle(x, ref)) return Vec2{c->first.x, c->first.y + c->second};
    return m.anchor(x, ref);
}

} // namespace

std::vector<Glyph> glyphs(const zendral_model::Drawing& drawing,
                          std::span<const ConstraintResidual> residuals) {
    const auto& constraints = drawing.constraints;
    if (constraints.empty()) return {};

    std::vector<zendral_model::Handle> handles;
    for (const auto& c : constraints)
        for (const auto& r : c.refs) handles.push_back(r.handle);
    const Model m = Model::build(drawing, handles);

    // The same measure of "holds" as the solve driver's check of the whole
    // drawing, so a bar never disagrees with it.
    double largest = 1.0;
    for (double v : m.initial) largest = std::max(largest, std::abs(v));
    const double tol = 1e-8 * largest;

    // The first entry of an id wins, as the first constraint of that id.
    std::unordered_map<std::uint32_t, std::optional<double>> by_id;
    by_id.reserve(residuals.size());
    for (const auto& [id, r] : residuals) by_id.emplace(id, r);

    auto environment = env(drawing);
    const std::size_t n = std::min(constraints.size(), MAX_GLYPHS);
    std::vector<Glyph> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Constraint& c = constraints[i];
        Glyph g;
        g.id = c.id;
        g.kind = std::string(c.kind.name());
        g.dimensional = is_dimensional(c);
        g.name = c.name;
        g.expr = c.expr;
        if (g.dimensional) {
            if (auto v = constraint_value(environment, c)) g.value = *v;
        }
        const auto found = by_id.find(c.id);
        // A NaN residual fails the comparison and so does not hold.
        g.satisfied = found != by_id.end() && found->second && *found->second <= tol;
        g.handles.reserve(c.refs.size());
        for (const auto& r : c.refs) {
            g.handles.push_back(r.handle.hex());
            if (auto a = anchor_of(m, r)) g.anchors.push_back(*a);
        }
        out.push_back(std::move(g));
    }
    return out;
}

std::vector<Glyph> glyphs(const zendral_model::Drawing& drawing) {
    const auto current = residuals(drawing);
    return glyphs(drawing, current);
}

nlohmann::json to_json(const Glyph& glyph) {
    nlohmann::json anchors = nlohmann::json::array();
    for (const Vec2 a : glyph.anchors) anchors.push_back({{"x", a.x}, {"y", a.y}});
    nlohmann::json j = nlohmann::json::object();
    j["anchors"] = std::move(anchors);
    j["dimensional"] = glyph.dimensional;
    j["expr"] = glyph.expr;
    j["handles"] = glyph.handles;
    j["id"] = glyph.id;
    j["kind"] = glyph.kind;
    j["name"] = glyph.name;
    j["satisfied"] = glyph.satisfied;
    j["value"] = glyph.value ? nlohmann::json(*glyph.value) : nlohmann::json(nullptr);
    return j;
}

nlohmann::json to_json(const std::vector<Glyph>& glyphs) {
    nlohmann::json j = nlohmann::json::array();
    for (const auto& g : glyphs) j.push_back(to_json(g));
    return j;
}

} // namespace zendral_constraints
