#include "zendral_engine/input/units.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numeric>
#include <vector>

#include "zendral_base/utf8.hpp"
#include "zendral_model/header.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::units {

namespace {

namespace utf8 = zendral_base::utf8;

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kGradToDeg = 0.9;

// The plain number syntax every reader here shares: optional sign, digits
// with an optional point and exponent, or the words for infinity and NaN.
std::optional<double> plain(std::string_view text) {
    return zendral_model::parse_decimal_f64(text);
}

bool starts_with(std::string_view s, char c) {
    return !s.empty() && s.front() == c;
}
bool ends_with(std::string_view s, char c) {
    return !s.empty() && s.back() == c;
}

// The pieces of the text between runs of Unicode white space.
std::vector<std::string_view> split_white(std::string_view text) {
    std::vector<std::string_view> pieces;
    size_t start = std::string_view::npos;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t at = pos;
        const bool white = utf8::is_white_space(utf8::decode(text, pos));
        if (white && start != std::string_view::npos) {
            pieces.push_back(text.substr(start, at - start));
            start = std::string_view::npos;
        } else if (!white && start == std::string_view::npos) {
            start = at;
        }
    }
    if (start != std::string_view::npos) pieces.push_back(text.substr(start));
    return pieces;
}

// A plain number, or "a/b" with both sides plain numbers and b not zero.
std::optional<double> number_or_fraction(std::string_view piece) {
    const size_t slash = piece.find('/');
    if (slash == std::string_view::npos) return plain(piece);
    const auto num = plain(utf8::trim(piece.substr(0, slash)));
    const auto den = plain(utf8::trim(piece.substr(slash + 1)));
    if (!num || !den || *den == 0.0) return std::nullopt;
    return *num / *den;
}

// The value with exactly `decimals` decimals, rounded correctly from the
// exact stored value (ties to even); a negative value that rounds to zero
// keeps its minus sign.
std::string fixed(double value, int decimals) {
    // The largest double has 309 integer digits; 8 decimals, a sign and a
    // point fit easily.
    std::array<char, 400> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                                   std::chars_format::fixed, decimals);
    return std::string(buf.data(), res.ptr);
}

// Exponent form with a capital "E" and the exponent without plus sign or
// leading zeros: 1.2500E1, 1.0000E-3.
std::string scientific(double value, int decimals) {
    std::array<char, 64> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                                   std::chars_format::scientific, decimals);
    const std::string_view text(buf.data(), static_cast<size_t>(res.ptr - buf.data()));
    const size_t e = text.find('e');
    std::string out(text.substr(0, e));
    out += 'E';
    std::string_view exp = text.substr(e + 1);
    if (starts_with(exp, '-')) {
        out += '-';
        exp.remove_prefix(1);
    } else if (starts_with(exp, '+')) {
        exp.remove_prefix(1);
    }
    while (exp.size() > 1 && exp.front() == '0') exp.remove_prefix(1);
    out += exp;
    return out;
}

int clamp_precision(std::int64_t precision) {
    return static_cast<int>(std::clamp<std::int64_t>(precision, 0, 8));
}

// Whole feet and the inches left over, a >= 0 and finite. The remainder is
// taken exactly, so a value a hair under a multiple of 12 cannot give
// negative inches through a quotient rounded up.
struct FeetInches {
    double feet;
    double inches;
};
FeetInches split_feet(double a) {
    const double inches = std::fmod(a, 12.0);
    return {std::floor((a - inches) / 12.0), inches};
}

// A whole number of the fraction's denominator as text: " 1/2" for 2 of 4,
// nothing for 0.
std::string fraction_text(double count, std::int64_t den) {
    const auto num = static_cast<std::int64_t>(count);
    if (num == 0) return {};
    const std::int64_t g = std::gcd(num, den);
    return " " + std::to_string(num / g) + "/" + std::to_string(den / g);
}

// Architectural and fractional forms. With D = 2^p the value is rounded half
// away from zero to a whole number m of 1/D; m then splits into whole inches
// and a fraction. Working on the inches below one foot (or below one, for the
// fractional form) is the same arithmetic, because scaling by a power of two
// is exact, and it cannot overflow for the largest values.
std::string format_fraction(double value, int p, bool with_feet) {
    const double a = std::fabs(value);
    const std::int64_t den = std::int64_t{1} << p;
    const double d = static_cast<double>(den);
    std::string out = value < 0.0 ? "-" : "";
    if (with_feet) {
        auto [feet, inches] = split_feet(a);
        double m = std::round(inches * d);
        if (m >= 12.0 * d) { // rounding carried a whole foot
            feet += 1.0;
            m -= 12.0 * d;
        }
        const double whole = std::floor(m / d);
        out += fixed(feet, 0) + "'-" + fixed(whole, 0) + fraction_text(m - whole * d, den) + '"';
    } else {
        double whole = std::floor(a);
        double m = std::round((a - whole) * d);
        if (m >= d) {
            whole += 1.0;
            m -= d;
        }
        out += fixed(whole, 0) + fraction_text(m, den);
    }
    return out;
}

// Degrees-minutes-seconds. A whole number of steps is counted in integers:
// per degree 1 step at p = 0, 60 at p = 1 and 2, 3600 at p = 3 and 4, and
// 3600 · 10^(p-4) above.
std::string format_dms(double degrees, int p) {
    const int sec_decimals = std::max(p - 4, 0);
    std::int64_t sec_scale = 1;
    for (int i = 0; i < sec_decimals; ++i) sec_scale *= 10;
    const std::int64_t per_degree = p == 0 ? 1 : p <= 2 ? 60 : 3600 * sec_scale;
    auto n = static_cast<std::int64_t>(std::round(degrees * static_cast<double>(per_degree)));
    n %= 360 * per_degree;

    std::string out = std::to_string(n / per_degree) + "d";
    if (p == 0) return out;
    const std::int64_t rest = n % per_degree;
    const std::int64_t per_minute = per_degree / 60;
    out += std::to_string(rest / per_minute) + "'";
    if (p < 3) return out;
    const std::int64_t sec = rest % per_minute;
    out += std::to_string(sec / sec_scale);
    if (sec_decimals > 0) {
        std::string frac = std::to_string(sec % sec_scale);
        out += '.';
        out.append(static_cast<size_t>(sec_decimals) - frac.size(), '0');
        out += frac;
    }
    out += '"';
    return out;
}

std::string format_surveyor(double c, int p) {
    if (c <= 90.0) return "N " + fixed(90.0 - c, p) + "d E";
    if (c <= 180.0) return "N " + fixed(c - 90.0, p) + "d W";
    if (c <= 270.0) return "S " + fixed(270.0 - c, p) + "d W";
    return "S " + fixed(c - 270.0, p) + "d E";
}

} // namespace

std::optional<double> parse_distance(std::string_view text) {
    std::string_view s = utf8::trim(text);
    if (s.empty()) return std::nullopt;
    if (const auto v = plain(s)) {
        if (!std::isfinite(*v)) return std::nullopt;
        return *v;
    }

    const bool negative = starts_with(s, '-');
    if (negative) s = utf8::trim(s.substr(1));

    double feet = 0.0;
    bool has_feet = false;
    std::string_view inch_part = s;
    if (const size_t apos = s.find('\''); apos != std::string_view::npos) {
        const auto f = plain(utf8::trim(s.substr(0, apos)));
        if (!f) return std::nullopt;
        feet = *f;
        has_feet = true;
        inch_part = s.substr(apos + 1);
        // 5'-6" writes the dash only to separate feet from inches.
        while (starts_with(inch_part, '-')) inch_part.remove_prefix(1);
        inch_part = utf8::trim(inch_part);
    }
    while (ends_with(inch_part, '"')) inch_part.remove_suffix(1);
    inch_part = utf8::trim(inch_part);

    // No inches count as 0 after feet ("5'"); a text with neither feet nor
    // inches ("-", "\"") holds no number and is no distance.
    if (inch_part.empty() && !has_feet) return std::nullopt;
    double inches = 0.0;
    if (!inch_part.empty()) {
        const auto pieces = split_white(inch_part);
        if (pieces.size() == 1) {
            const auto v = number_or_fraction(pieces[0]);
            if (!v) return std::nullopt;
            inches = *v;
        } else if (pieces.size() == 2) {
            const auto whole = plain(pieces[0]);
            const auto frac = number_or_fraction(pieces[1]);
            if (!whole || !frac) return std::nullopt;
            inches = *whole + *frac;
        } else {
            return std::nullopt;
        }
    }

    double result = feet * 12.0 + inches;
    if (negative) result = -result;
    if (!std::isfinite(result)) return std::nullopt;
    return result;
}

std::optional<double> parse_dms(std::string_view text) {
    std::string_view s = utf8::trim(text);
    const bool negative = starts_with(s, '-');
    if (negative) s = utf8::trim(s.substr(1));

    const size_t d = s.find('d');
    const auto degrees = plain(utf8::trim(s.substr(0, d)));
    if (!degrees) return std::nullopt;
    double sum = *degrees;

    const std::string_view rest =
        d == std::string_view::npos ? std::string_view{} : utf8::trim(s.substr(d + 1));
    if (!rest.empty()) {
        const size_t apos = rest.find('\'');
        const std::string_view min_text = utf8::trim(rest.substr(0, apos));
        if (!min_text.empty()) {
            const auto minutes = plain(min_text);
            if (!minutes) return std::nullopt;
            sum += *minutes / 60.0;
        }
        std::string_view sec_text =
            apos == std::string_view::npos ? std::string_view{} : utf8::trim(rest.substr(apos + 1));
        while (ends_with(sec_text, '"')) sec_text.remove_suffix(1);
        if (!sec_text.empty()) {
            const auto seconds = plain(sec_text);
            if (!seconds) return std::nullopt;
            sum += *seconds / 3600.0;
        }
    }

    if (!std::isfinite(sum)) return std::nullopt;
    return negative ? -sum : sum;
}

std::optional<ParsedAngle> parse_units(std::string_view text, std::int64_t units) {
    const std::string lowered = utf8::ascii_lower(utf8::trim(text));
    const std::string_view s = lowered;
    if (s.empty()) return std::nullopt;

    std::optional<ParsedAngle> angle;
    if (ends_with(s, 'g')) {
        const auto v = plain(utf8::trim(s.substr(0, s.size() - 1)));
        if (!v) return std::nullopt;
        angle = ParsedAngle{*v * kGradToDeg * kDegToRad, AngleKind::Relative};
    } else if (ends_with(s, 'r')) {
        const auto v = plain(utf8::trim(s.substr(0, s.size() - 1)));
        if (!v) return std::nullopt;
        angle = ParsedAngle{*v, AngleKind::Relative};
    }

    // A bearing: N or S, degrees-minutes-seconds, E or W. Text that only
    // looks like one (it starts and ends with those letters) falls through to
    // the other readers.
    if (!angle && s.size() > 1 && (s.front() == 'n' || s.front() == 's') &&
        (s.back() == 'e' || s.back() == 'w')) {
        if (const auto d = parse_dms(s.substr(1, s.size() - 2))) {
            const bool north = s.front() == 'n';
            const bool east = s.back() == 'e';
            const double deg =
                north ? (east ? 90.0 - *d : 90.0 + *d) : (east ? 270.0 + *d : 270.0 - *d);
            angle = ParsedAngle{deg * kDegToRad, AngleKind::Absolute};
        }
    }

    if (!angle) {
        if (const auto v = plain(s)) {
            const double rad = units == 2   ? *v * kGradToDeg * kDegToRad
                               : units == 3 ? *v
                                            : *v * kDegToRad;
            angle = ParsedAngle{rad, AngleKind::Relative};
        } else if (const auto d = parse_dms(s)) {
            angle = ParsedAngle{*d * kDegToRad, AngleKind::Relative};
        }
    }

    if (!angle || !std::isfinite(angle->radians)) return std::nullopt;
    return angle;
}

std::optional<double> AngleSettings::direction(std::string_view text) const {
    const std::string_view s = utf8::trim(text);
    if (s.starts_with("<<<")) {
        const auto a = parse_units(s.substr(3), units);
        if (!a) return std::nullopt;
        return a->radians;
    }
    if (s.starts_with("<<")) {
        const auto a = parse_units(s.substr(2), 0);
        if (!a) return std::nullopt;
        return a->radians;
    }
    const auto a = parse_units(s, units);
    if (!a) return std::nullopt;
    if (a->kind == AngleKind::Absolute) return a->radians;
    const double r = clockwise ? base - a->radians : base + a->radians;
    if (!std::isfinite(r)) return std::nullopt;
    return r;
}

std::string format_distance(double value, std::int64_t mode, std::int64_t precision) {
    if (!std::isfinite(value)) return "0";
    const int p = clamp_precision(precision);
    switch (mode) {
    case 1:
        return scientific(value, p);
    case 3: {
        // Inches are not carried into the feet after rounding: 11.999 inches
        // at two decimals shows as 12.00.
        const auto [feet, inches] = split_feet(std::fabs(value));
        return (value < 0.0 ? "-" : "") + fixed(feet, 0) + "'-" + fixed(inches, p) + '"';
    }
    case 4:
        return format_fraction(value, p, true);
    case 5:
        return format_fraction(value, p, false);
    default:
        return fixed(value, p);
    }
}

std::string format_angle(double radians, std::int64_t mode, std::int64_t precision) {
    const int p = clamp_precision(precision);
    // Adding 0 turns the -0 that a negative whole turn reduces to into +0, so
    // that no minus sign shows.
    const double r = zendral_geom::norm_angle(std::isfinite(radians) ? radians : 0.0) + 0.0;
    const double c = r * kRadToDeg;
    switch (mode) {
    case 1:
        return format_dms(c, p);
    case 2:
        return fixed(c / kGradToDeg, p) + "g";
    case 3:
        return fixed(r, p) + "r";
    case 4:
        return format_surveyor(c, p);
    default:
        return fixed(c, p);
    }
}

} // namespace zendral_engine::units
