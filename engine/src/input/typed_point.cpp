#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_engine/input/units.hpp"

namespace zendral_engine {

namespace utf8 = zendral_base::utf8;
using units::AngleSettings;
using units::parse_distance;
using units::parse_units;
using zendral_geom::Vec2;

namespace {

// A plain decimal number: an optional sign, digits with an optional point, an
// optional exponent, or the words for infinity and not-a-number; nothing
// around it. Out-of-range values read as infinity or (nearly) zero.
std::optional<double> parse_plain_number(std::string_view text) {
    std::string_view t = text;
    if (!t.empty() && t.front() == '+') {
        t.remove_prefix(1);
        if (!t.empty() && (t.front() == '+' || t.front() == '-')) return std::nullopt;
    }
    if (t.empty()) return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (end != t.data() + t.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone here; strtod gives the overflowed
        // or underflowed result.
        const std::string copy(t);
        return std::strtod(copy.c_str(), nullptr);
    }
    if (ec != std::errc()) return std::nullopt;
    return value;
}

bool take_prefix(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

} // namespace

std::optional<Vec2> parse_point_with(std::string_view text, const AngleSettings& angles,
                                     Vec2 base) {
    std::string_view t = utf8::trim(text);
    if (t.empty()) return std::nullopt;

    // "*" and "#" mark an absolute point, "@" a relative one; "*" may stand
    // before either, and after "@" it changes nothing.
    bool relative = false;
    if (take_prefix(t, '*')) t = zendral_base::utf8::trim_start(t);
    if (take_prefix(t, '#')) t = utf8::trim(t);
    if (take_prefix(t, '@')) {
        relative = true;
        t = utf8::trim(t);
        if (take_prefix(t, '*')) t = zendral_base::utf8::trim_start(t);
        if (t.empty()) return base;
    }
    const Vec2 origin = relative ? base : Vec2{0.0, 0.0};

    Vec2 p;
    if (const std::size_t lt = t.find('<'); lt != std::string_view::npos) {
        const std::optional<double> distance = parse_distance(t.substr(0, lt));
        if (!distance) return std::nullopt;
        // D<<A and D<<<A keep their marks: the angle text is <<A or <<<A.
        std::string angle_text(t.substr(lt + 1));
        if (!angle_text.empty() && angle_text.front() == '<') angle_text.insert(0, 1, '<');
        const std::optional<double> angle = angles.direction(angle_text);
        if (!angle) return std::nullopt;
        p = Vec2{origin.x + *distance * std::cos(*angle), origin.y + *distance * std::sin(*angle)};
    } else {
        double coords[3] = {0.0, 0.0, 0.0};
        std::size_t count = 0;
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = t.find(',', start);
            const std::string_view part = t.substr(
                start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
            if (count == 3) return std::nullopt;
            const std::optional<double> v = parse_distance(part);
            if (!v) return std::nullopt;
            coords[count++] = *v;
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
        if (count < 2) return std::nullopt;
        // A third coordinate is the z of a 3D point: read, then dropped.
        p = Vec2{origin.x + coords[0], origin.y + coords[1]};
    }
    if (!p.is_finite()) return std::nullopt;
    return p;
}

std::optional<std::pair<double, double>> parse_polar_text(std::string_view text,
                                                          const AngleSettings& angles) {
    std::string_view t = utf8::trim(text);
    if (!take_prefix(t, '@')) return std::nullopt;
    const std::size_t lt = t.find('<');
    if (lt == std::string_view::npos) return std::nullopt;
    const std::optional<double> distance = parse_plain_number(utf8::trim(t.substr(0, lt)));
    const auto angle = parse_units(utf8::trim(t.substr(lt + 1)), angles.units);
    if (!distance || !angle) return std::nullopt;
    const double radians = angle->radians;
    if (!std::isfinite(*distance) || !std::isfinite(radians)) return std::nullopt;
    return std::pair{*distance, radians};
}

} // namespace zendral_engine
