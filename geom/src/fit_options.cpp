#include "zendral_geom/fit_options.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "zendral_base/json_number.hpp"
#include "zendral_base/utf8.hpp"

namespace zendral_geom {

std::optional<KnotParam> parse_knot_param(std::string_view text) {
    const std::string word = zendral_base::utf8::ascii_lower(zendral_base::utf8::trim(text));
    if (word == "chord" || word == "c" || word == "0") return KnotParam::Chord;
    if (word == "sqrt" || word == "squareroot" || word == "square root" || word == "centripetal" ||
        word == "s" || word == "1")
        return KnotParam::SqrtChord;
    if (word == "uniform" || word == "u" || word == "2") return KnotParam::Uniform;
    return std::nullopt;
}

const char* knot_param_name(KnotParam k) {
    switch (k) {
    case KnotParam::Chord:
        return "Chord";
    case KnotParam::SqrtChord:
        return "SqrtChord";
    case KnotParam::Uniform:
        return "Uniform";
    }
    return "Chord";
}

namespace {

// A tangent survives only with finite coordinates and a length above 1e-12.
// It is then made a unit vector, which by the unit rule is the zero vector for
// lengths up to 1e-9: such a tangent stays present and forces a zero end
// derivative in the fit.
std::optional<Vec2> clean_tangent(const std::optional<Vec2>& t) {
    if (!t || !t->is_finite() || !(t->len() > 1e-12)) return std::nullopt;
    return t->unit();
}

} // namespace

FitOptions FitOptions::sanitized() const {
    FitOptions o;
    o.knots = knots;
    o.start_tangent = clean_tangent(start_tangent);
    o.end_tangent = clean_tangent(end_tangent);
    o.tolerance = std::isfinite(tolerance) && tolerance > 0.0 ? tolerance : 0.0;
    return o;
}

namespace {

void append_tangent(std::string& out, const std::optional<Vec2>& t) {
    if (t)
        append_json(out, *t);
    else
        out += "null";
}

nlohmann::json tangent_value(const std::optional<Vec2>& t) {
    return t ? to_json_value(*t) : nlohmann::json(nullptr);
}

} // namespace

void append_json(std::string& out, const FitOptions& o) {
    out += "{\"knots\":\"";
    out += knot_param_name(o.knots);
    out += "\",\"start_tangent\":";
    append_tangent(out, o.start_tangent);
    out += ",\"end_tangent\":";
    append_tangent(out, o.end_tangent);
    out += ",\"tolerance\":";
    zendral_base::append_json_number(out, o.tolerance);
    out += '}';
}

nlohmann::json to_json_value(const FitOptions& o) {
    nlohmann::json j = nlohmann::json::object();
    j["knots"] = knot_param_name(o.knots);
    j["start_tangent"] = tangent_value(o.start_tangent);
    j["end_tangent"] = tangent_value(o.end_tangent);
    j["tolerance"] =
        std::isfinite(o.tolerance) ? nlohmann::json(o.tolerance) : nlohmann::json(nullptr);
    return j;
}

} // namespace zendral_geom
