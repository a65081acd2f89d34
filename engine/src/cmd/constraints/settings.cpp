/*
 * Applies a JSON patch to the drawing's parametric settings. The runner copies the stored settings
 * through clamped, overwrites the copy with the usable keys, and compares it with what is stored.
 * Only a difference makes it ask for the document for writing. On success the reply is built from
 * the copy, so it shows the values in force, not the ones requested.
 */
#include "cmd/constraints/settings.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/constraints/errors.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::constraints {

using json = nlohmann::json;
using zendral_model::ParametricSettings;

namespace {
namespace settings_local {

// The most kind names a settings call keeps.
constexpr std::size_t kMaxAutoTypes = 32;

// A tolerance within [low, high]; not-a-number counts as the low end.
double within(double v, double low, double high) {
    // Needed before the clamp: comparisons with NaN are false, so std::clamp would hand it back
    // unchanged.
    if (std::isnan(v)) return low;
    return std::clamp(v, low, high);
}

// An empty result means "leave this setting alone", whether the key is absent, not a number or not
// finite.
std::optional<double> finite_number(const json& args, const char* key) {
    const json* v = member(args, key);
    if (v == nullptr || !v->is_number()) return std::nullopt;
    const double d = v->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// Strictly boolean: a numeric 1 yields nothing and the setting stays as it was.
std::optional<bool> flag(const json& args, const char* key) {
    const json* v = member(args, key);
    if (v == nullptr || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

} // namespace settings_local
} // namespace
using namespace settings_local;

json settings_json(const ParametricSettings& settings) {
    std::string text;
    zendral_model::append_json(text, settings);
    return json::parse(text);
}

ParametricSettings clamped(ParametricSettings s) {
    s.distanceTolerance = within(s.distanceTolerance, 0.0, 1'000'000.0);
    s.angleTolerance = within(s.angleTolerance, 0.0, 45.0);
    return s;
}

EngineResult<JsonValue> run_constraintsettings(Session& session, const json& args) {
    auto state = session.state();
    if (!state) return zendral_base::fail(state.error());
    const ParametricSettings& stored = (*state)->drawing->parametric.settings;

    // Out-of-range tolerances read from a file are corrected by any call.
    ParametricSettings s = clamped(stored);
    if (auto b = flag(args, "infer")) s.infer = *b;
    if (auto v = finite_number(args, "distanceTolerance"))
        s.distanceTolerance = within(*v, 0.0, 1'000'000.0);
    if (auto v = finite_number(args, "angleTolerance")) s.angleTolerance = within(*v, 0.0, 45.0);
    if (const json* types = member(args, "autoTypes"); types != nullptr && types->is_array()) {
        std::vector<std::string> names;
        for (const json& entry : *types) {
            // The cap counts accepted names, so skipped entries do not use it up.
            if (names.size() == kMaxAutoTypes) break;
            if (!entry.is_string()) continue;
            const auto kind = kind_from_name(entry.get_ref<const std::string&>());
            if (kind) names.emplace_back(kind->name());
        }
        // An empty array, or one with no known name, stores an empty list, which
        // after_command_types reads as every kind allowed.
        s.autoTypes = std::move(names);
    }
    if (auto b = flag(args, "barsVisible")) s.barsVisible = *b;
    if (auto b = flag(args, "dimsVisible")) s.dimsVisible = *b;
    // Clamping first keeps the cast in range: 120 gives 90, 45.9 gives 45, -5 gives 0.
    if (auto v = finite_number(args, "barTransparency"))
        s.barTransparency = static_cast<std::uint8_t>(std::trunc(std::clamp(*v, 0.0, 90.0)));

    if (!(s == stored)) {
        auto drawing = session.doc_mut();
        if (!drawing) return zendral_base::fail(drawing.error());
        (*drawing)->parametric.settings = s;
    }
    return JsonValue(settings_json(s));
}

} // namespace zendral_engine::cmd::constraints
