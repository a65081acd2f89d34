// The format commands: the drawing-wide defaults that new objects take
// (colour, lineweight), the global linetype scale, the point style, the unit
// settings and the drawing limits, each kept in header variables.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "cmd/properties/props.hpp"
#include "props_colour.hpp"
#include "session/result_message.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::props {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::HVal;

namespace detail {

// Text is left to Color::parse. A number must be whole and within -32768..32767, so 3.0 and 40000
// give none. In that range 0 means ByBlock, 1..255 an index and the rest ByLayer, so both 300 and
// -3 come back as ByLayer.
std::optional<zendral_color::Color> colour_value(const json& value) {
    using zendral_color::Color;
    if (value.is_string()) return Color::parse(value.get_ref<const std::string&>());
    if (!value.is_number_integer()) return std::nullopt;
    std::int64_t n = 0;
    // nlohmann's is_number_integer also holds for unsigned values, so these are bounded before the
    // cast; read straight as signed, the largest 64-bit number would turn into -1 and pass as
    // ByLayer.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > 32767) return std::nullopt;
        n = static_cast<std::int64_t>(u);
    } else {
        n = value.get<std::int64_t>();
    }
    if (n < -32768 || n > 32767) return std::nullopt;
    if (n == 0) return Color::ByBlock{};
    if (n >= 1 && n <= 255) return Color::Index{static_cast<std::uint8_t>(n)};
    return Color::ByLayer{};
}

} // namespace detail

namespace {

// The largest lineweight, in hundredths of a millimetre.
constexpr double kMaxWeight = 211.0;

// The unit variables in the order they are written, with their ranges and
// the value each reads as when the drawing does not hold it.
struct UnitVar {
    // The argument name in run_units and also the key of the value in its answer.
    std::string_view key;
    std::string_view var;
    // Both bounds are inclusive, and a given number outside them is pulled to the nearer one, not
    // refused.
    std::int64_t min;
    std::int64_t max;
    std::int64_t fallback;
};
// run_units sizes its array of given values from this table and pairs the two by index, so a new
// row is read, written and answered without other changes there.
constexpr std::array kUnitVars{
    UnitVar{"lunits", "LUNITS", 1, 5, 2},      UnitVar{"luprec", "LUPREC", 0, 8, 4},
    UnitVar{"aunits", "AUNITS", 0, 4, 0},      UnitVar{"auprec", "AUPREC", 0, 8, 0},
    UnitVar{"insunits", "INSUNITS", 0, 24, 1},
};

// A JSON whole number that fits a signed 64-bit integer.
std::optional<std::int64_t> format_whole_number(const json& v) {
    // Unsigned values come first because is_number_integer accepts them too; one above INT64_MAX
    // has no signed form and gives none.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    return std::nullopt;
}

// The point display modes: a shape 0..4, plus 32 (circle) and/or 64 (square).
bool format_point_mode(std::int64_t mode) {
    // Clearing bits 32 and 64 must leave a shape: 66 leaves 2 and passes, 37 leaves 5 and fails.
    // The test for negatives is needed, since a masked negative number would still be at most 4.
    return mode >= 0 && mode <= 100 && (mode & ~std::int64_t{96}) <= 4;
}

} // namespace

// Keeps CECOLOR and CECOLOR_RGB in step: a true colour writes both, while any other colour writes
// the first and removes the second. A missing and an unreadable colour get the same refusal,
// before the drawing is taken for writing.
EngineResult<JsonValue> run_color(Session& session, const json& args) {
    const json* v = member(args, "color");
    const std::optional<zendral_color::Color> colour = v ? detail::colour_value(*v) : std::nullopt;
    if (!colour) return fail(bad("color", "`color` is required"));
    auto d = session.doc_mut();
    if (!d) return fail(d.error());
    zendral_model::Header& header = (*d)->header;
    if (const auto* rgb = std::get_if<zendral_color::Color::True>(&colour->value)) {
        // Objects keep the true colour; the index stands in where one is needed.
        header.set("CECOLOR", HVal::Int{zendral_color::nearest_aci(rgb->rgb)});
        // Packed as 0xRRGGBB: red 255, green 128, blue 0 becomes 16711680 + 32768 + 0 = 16744448.
        header.set("CECOLOR_RGB",
                   HVal::Int{std::int64_t{rgb->rgb.r} * 65536 + rgb->rgb.g * 256 + rgb->rgb.b});
    } else {
        header.set("CECOLOR", HVal::Int{colour->to_aci()});
        // Left in place, the RGB of an earlier true colour would contradict the index just
        // written.
        header.remove("CECOLOR_RGB");
    }
    return JsonValue();
}

EngineResult<JsonValue> run_lweight(Session& session, const json& args) {
    const json* v = member(args, "lineweight");
    if (!v) return fail(bad("lweight", "`lineweight` is required"));
    std::int64_t weight = 0;
    // Only the three words are understood as text, in any ASCII letter case; a number written as a
    // string, such as "0.25", is refused.
    if (v->is_string()) {
        const std::string word = zendral_base::utf8::ascii_lower(v->get_ref<const std::string&>());
        if (word == "bylayer") {
            // The words take negative codes, which a number can never produce because numbers are
            // clamped to 0 and above.
            weight = -1;
        } else if (word == "byblock") {
            weight = -2;
        } else if (word == "default") {
            weight = -3;
        } else {
            return fail(bad("lweight", "bad lineweight"));
        }
    } else if (v->is_number()) {
        // Millimetres become whole hundredths: 0.25 gives 25, 5 gives 500 and is cut to 211, and
        // -1 ends at 0. The clamp runs before the cast, so infinity also becomes 211 and not an
        // undefined conversion.
        const double mm100 = std::round(v->get<double>() * 100.0);
        // NaN cannot come from JSON text, but a caller's value may hold one.
        weight =
            static_cast<std::int64_t>(std::isnan(mm100) ? 0.0 : std::clamp(mm100, 0.0, kMaxWeight));
    } else {
        return fail(bad("lweight", "bad lineweight"));
    }
    auto d = session.doc_mut();
    if (!d) return fail(d.error());
    (*d)->header.set("CELWEIGHT", HVal::Int{weight});
    return JsonValue();
}

EngineResult<JsonValue> run_ltscale(Session& session, const json& args) {
    auto scale = f64_req("ltscale", args, "scale");
    if (!scale) return fail(scale.error());
    if (*scale <= 0.0) return fail(bad("ltscale", "scale must be positive"));
    auto d = session.doc_mut();
    if (!d) return fail(d.error());
    (*d)->header.set("LTSCALE", HVal::Real{*scale});
    return JsonValue(json{{"message", said_message(session, {UserText("Regenerating model.")})}});
}

// Either setting may be left out or null. Both are checked before the first write, so a bad
// `pdsize` also keeps a good `pdmode` from being stored.
EngineResult<JsonValue> run_ptype(Session& session, const json& args) {
    std::optional<std::int64_t> mode;
    if (const json* v = member(args, "pdmode"); v && !v->is_null()) {
        mode = format_whole_number(*v);
        if (!mode || !format_point_mode(*mode))
            return fail(bad("ddptype", "`pdmode` must be 0..4, plus 32 and/or 64"));
    }
    std::optional<double> size;
    if (const json* v = member(args, "pdsize"); v && !v->is_null()) {
        if (!v->is_number() || !std::isfinite(v->get<double>()))
            return fail(bad("ddptype", "`pdsize` must be a number"));
        size = v->get<double>();
    }
    auto state = session.state();
    if (!state) return fail(state.error());
    // With nothing to set, the call succeeds without taking the drawing for writing; a session
    // error has already been reported by then.
    if (!mode && !size) return JsonValue();
    auto d = session.doc_mut();
    if (!d) return fail(d.error());
    if (mode) (*d)->header.set("PDMODE", HVal::Int{*mode});
    if (size) (*d)->header.set("PDSIZE", HVal::Real{*size});
    return JsonValue();
}

// Serves as both query and change: it writes the settings that were given and answers with all the
// settings in the table, so empty arguments just read them.
EngineResult<JsonValue> run_units(Session& session, const json& args) {
    auto state = session.state();
    if (!state) return fail(state.error());
    std::array<std::optional<std::int64_t>, kUnitVars.size()> given;
    for (std::size_t i = 0; i < kUnitVars.size(); ++i) {
        const UnitVar& u = kUnitVars[i];
        const json* v = member(args, u.key);
        if (!v || v->is_null()) continue;
        const std::optional<std::int64_t> n = format_whole_number(*v);
        if (!n) return fail(bad("units", "`" + std::string(u.key) + "` must be a whole number"));
        // A wrong type refuses the whole call, but a number out of range is adjusted: `luprec` 12
        // is stored as 8.
        given[i] = std::clamp(*n, u.min, u.max);
    }
    // The test is whether the optional holds a value, so a given 0 counts as a write.
    const bool writes = std::any_of(given.begin(), given.end(), [](const auto& g) { return g; });
    const zendral_model::Drawing* drawing = (*state)->drawing.get();
    if (writes) {
        auto d = session.doc_mut();
        if (!d) return fail(d.error());
        for (std::size_t i = 0; i < kUnitVars.size(); ++i)
            if (given[i]) (*d)->header.set(kUnitVars[i].var, HVal::Int{*given[i]});
        // The answer must show the values just written, so it is read through the writable drawing
        // and not the pointer taken before.
        drawing = *d;
    }
    json out = json::object();
    for (const UnitVar& u : kUnitVars) {
        const HVal* v = drawing->header.get(u.var);
        // The fallback also covers a variable that has no integer reading. Stored values are not
        // clamped here, only given ones are.
        out[std::string(u.key)] = (v ? v->as_i64() : std::nullopt).value_or(u.fallback);
    }
    return JsonValue(std::move(out));
}

// Both corners are read before the drawing is taken, so a bad `max` leaves LIMMIN alone. Only x
// and y are used; z is stored as 0.
EngineResult<JsonValue> run_limits(Session& session, const json& args) {
    auto min = point_req("limits", args, "min");
    if (!min) return fail(min.error());
    auto max = point_req("limits", args, "max");
    if (!max) return fail(max.error());
    auto d = session.doc_mut();
    if (!d) return fail(d.error());
    (*d)->header.set("LIMMIN", HVal::Point{{min->x, min->y, 0.0}});
    (*d)->header.set("LIMMAX", HVal::Point{{max->x, max->y, 0.0}});
    return JsonValue();
}

} // namespace zendral_engine::cmd::props
