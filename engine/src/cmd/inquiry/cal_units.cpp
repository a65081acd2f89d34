// The calculator's unit tables and conversion, and the measurements taken
// from picked points.
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cmd/inquiry/cal.hpp"
#include "zendral_base/utf8.hpp"

namespace zendral_engine::cmd::utility::calc {

using zendral_base::fail;
using zendral_geom::Vec2;
namespace utf8 = zendral_base::utf8;

namespace {

// A unit can be named by its id, in plain ASCII, or by its symbol, which may hold other
// characters. Two units of one table convert through the ratio of their factors.
struct Unit {
    std::string_view id;
    std::string_view symbol;
    double factor; // the unit's size in its table's base unit
};

// Base units: metre, square metre, cubic metre, radian.
constexpr Unit kLength[] = {
    {"um", "\u00b5m", 1e-6}, {"mm", "mm", 0.001},    {"cm", "cm", 0.01},   {"dm", "dm", 0.1},
    {"m", "m", 1},           {"km", "km", 1000},     {"in", "in", 0.0254}, {"ft", "ft", 0.3048},
    {"yd", "yd", 0.9144},    {"mi", "mi", 1609.344}, {"nmi", "nmi", 1852},
};
// These are squares of the length factors where such a unit exists: a square foot is 0.3048 *
// 0.3048 = 0.09290304.
constexpr Unit kArea[] = {
    {"mm2", "mm\u00b2", 1e-6},
    {"cm2", "cm\u00b2", 0.0001},
    {"m2", "m\u00b2", 1},
    {"ha", "ha", 10000},
    {"km2", "km\u00b2", 1000000},
    {"in2", "in\u00b2", 0.00064516},
    {"ft2", "ft\u00b2", 0.09290304},
    {"yd2", "yd\u00b2", 0.83612736},
    {"acre", "acre", 4046.8564224},
    {"mi2", "mi\u00b2", 2589988.110336},
};
// Cubes of the length factors in the same way. `ml` and `cm3` share a factor, so converting
// between them leaves the value as it is, apart from the rounding.
constexpr Unit kVolume[] = {
    {"mm3", "mm\u00b3", 1e-9},
    {"cm3", "cm\u00b3", 1e-6},
    {"ml", "ml", 1e-6},
    {"l", "l", 0.001},
    {"m3", "m\u00b3", 1},
    {"in3", "in\u00b3", 1.6387064e-5},
    {"ft3", "ft\u00b3", 0.028316846592},
    {"yd3", "yd\u00b3", 0.764554857984},
    {"galus", "gal (US)", 0.003785411784},
    {"galuk", "gal (UK)", 0.00454609},
};
// Radians per unit: pi / 180, 1, pi / 200 and 2 pi.
constexpr Unit kAngle[] = {
    {"deg", "\u00b0", 0.017453292519943295},
    {"rad", "rad", 1},
    {"grad", "grad", 0.015707963267948967},
    {"rev", "rev", 6.283185307179586},
};

// The type word serves both as the name convert() accepts and as the key in units_json(). The
// message in convert() spells out the four words itself, so a new table must be added there too.
struct Table {
    std::string_view type;
    std::span<const Unit> units;
};

// In the order they are searched when no type is given.
constexpr Table kTables[] = {
    {"length", kLength},
    {"area", kArea},
    {"volume", kVolume},
    {"angle", kAngle},
};

// The factor of the unit a text names in the table: by id ignoring ASCII
// case, or by symbol exactly, the text trimmed.
std::optional<double> factor(const Table& table, std::string_view text) {
    const std::string_view t = utf8::trim(text);
    for (const Unit& u : table.units) {
        // `MM` finds millimetres through the id, while `°` must match its symbol byte for byte.
        if (utf8::ascii_iequal(u.id, t) || u.symbol == t) return u.factor;
    }
    return std::nullopt;
}

// 10 to a whole power by squaring; a negative power is the reciprocal of the
// positive one.
double power_of_ten(int n) {
    // significant14 keeps n within -300 to 300, so the powers used stay inside a double's range.
    // For n = 5, binary 101, the result takes 10, skips 100 and takes 10000, which makes 100000.
    unsigned k = static_cast<unsigned>(n < 0 ? -n : n);
    double result = 1.0;
    double base = 10.0;
    while (k != 0) {
        if (k & 1U) result *= base;
        base *= base;
        k >>= 1U;
    }
    return n < 0 ? 1.0 / result : result;
}

// r rounded to 14 significant digits, so that 1 in is 25.4 mm and not
// 25.400000000000002.
double significant14(double r) {
    // Zero, subnormal values, infinities and NaN go back unchanged; the logarithm of zero would
    // give no usable digit count.
    if (!std::isnormal(r)) return r;
    const double d = std::floor(std::log10(std::fabs(r)));
    if (d < -287.0 || d > 313.0) return r;
    // The scale that puts 14 digits before the decimal point: for 25.400000000000002 d is 1, s is
    // 1e12, and rounding 25400000000000.002 and dividing back gives 25.4.
    const double s = power_of_ten(13 - static_cast<int>(d));
    const double rounded = std::round(r * s) / s;
    return std::isfinite(rounded) ? rounded : r;
}

} // namespace

zendral_base::Result<double> convert(std::optional<std::string_view> type, std::string_view from,
                                     std::string_view to, double value) {
    const auto cannot = [&] {
        return fail("can't convert `" + std::string(from) + "` to `" + std::string(to) + "`");
    };
    std::optional<std::pair<double, double>> factors;
    if (type) {
        const Table* table = nullptr;
        for (const Table& t : kTables) {
            // The type ignores ASCII case but is not trimmed, unlike the unit names.
            if (utf8::ascii_iequal(t.type, *type)) table = &t;
        }
        if (table == nullptr) {
            return fail("unit type must be length, area, volume or angle, got `" +
                        std::string(*type) + "`");
        }
        const auto f = factor(*table, from);
        const auto g = factor(*table, to);
        // With a type given, both units must be in that one table; a unit found in another table
        // still counts as unknown.
        if (!f || !g) return cannot();
        factors = std::pair{*f, *g};
    } else {
        // Units of different tables never convert.
        for (const Table& t : kTables) {
            const auto f = factor(t, from);
            const auto g = factor(t, to);
            // Both units must come from the same table, so a table that holds only one of them is
            // passed over.
            if (f && g) {
                factors = std::pair{*f, *g};
                break;
            }
        }
        if (!factors) return cannot();
    }
    // Multiplying first gives the value in the base unit: 1 in to mm is 1 * 0.0254 / 0.001, or
    // 25.4 after rounding.
    const double r = significant14(value * factors->first / factors->second);
    // Catches a value that was already infinite or NaN as well as one that overflowed in the
    // conversion.
    if (!std::isfinite(r)) return fail("result is not a finite number");
    return r;
}

nlohmann::json units_json() {
    // The JSON object sorts its keys by name, so the types come out alphabetically; the units
    // within a type keep their table order.
    nlohmann::json out = nlohmann::json::object();
    for (const Table& t : kTables) {
        nlohmann::json list = nlohmann::json::array();
        for (const Unit& u : t.units) list.push_back({{"id", u.id}, {"symbol", u.symbol}});
        out[std::string(t.type)] = std::move(list);
    }
    return out;
}

std::optional<Pick::Mode> Pick::parse(std::string_view text) {
    // Trimmed and lowered first, so ` D ` means a distance. Text that matches no word, empty text
    // included, gives no mode.
    const std::string t = utf8::ascii_lower(utf8::trim(text));
    if (t == "point" || t == "p" || t == "coordinates") return Mode::Point;
    if (t == "distance" || t == "d") return Mode::Distance;
    if (t == "angle" || t == "a") return Mode::Angle;
    if (t == "intersection" || t == "i") return Mode::Intersection;
    return std::nullopt;
}

std::size_t Pick::count(Mode mode) {
    switch (mode) {
    case Mode::Point:
        return 1;
    case Mode::Distance:
    case Mode::Angle:
        return 2;
    case Mode::Intersection:
        return 4;
    }
    // Reached only by a value outside the enumeration, since each mode returns above.
    return 1;
}

zendral_base::Result<Val> Pick::value(Mode mode, std::span<const Vec2> points) {
    const std::size_t n = count(mode);
    bool usable = points.size() == n;
    // A wrong number of points makes the loop end before it reads one. Once it passes, the switch
    // can use its fixed indexes.
    for (std::size_t i = 0; usable && i < n; ++i) usable = points[i].is_finite();
    if (!usable) return fail(std::to_string(n) + " point(s) are needed");
    switch (mode) {
    case Mode::Point:
        return Val::point(points[0]);
    case Mode::Distance:
        return Val::num((points[1] - points[0]).len());
    case Mode::Angle: {
        const Vec2 d = points[1] - points[0];
        // Brings the angle into [0, 360) as `ang` does with two points, so a pick and a typed call
        // agree. Two equal points give 0.
        double a = std::fmod(std::atan2(d.y, d.x) * kRadToDeg, 360.0);
        if (a < 0.0) a += 360.0;
        return Val::num(a >= 360.0 ? 0.0 : a);
    }
    case Mode::Intersection: {
        // The first two points set one line and the last two the other; the message for parallel
        // lines is passed on as it is.
        auto crossing = intersection(points[0], points[1], points[2], points[3]);
        if (!crossing) return fail(crossing.error());
        return Val::point(*crossing);
    }
    }
    return fail(std::to_string(n) + " point(s) are needed");
}

} // namespace zendral_engine::cmd::utility::calc
