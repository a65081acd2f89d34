/*
 * Rounds a length or angle, splits it into the parts its unit kind shows and joins them as text.
 * format_linear applies the rounding step first, then hands the value to one writer per unit kind.
 * The feet, fraction and degree writers round the total before splitting it, so a carry reaches
 * the larger unit instead of showing 12 inches or 60 minutes. format_decimal and mixed write the
 * numbers, and feet_inches decides which halves appear and where the sign goes. No state is kept
 * between calls.
 */
#include "units.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

namespace zendral_render::units {
namespace {

constexpr double kDegPerRad = 57.29577951308232;
// Just below 2^53, the limit up to which a double holds every integer.
constexpr double kFractionCap = 9e15; // numerators stay exact in a double
constexpr std::string_view kDegreeSign = "\xC2\xB0";

double finite_or_zero(double v) {
    return std::isfinite(v) ? v : 0.0;
}

// The cap keeps fraction denominators at 2^8 = 256 or less.
int places(std::uint8_t precision) {
    return std::min<int>(precision, 8);
}

// Rounds x to the nearest multiple of 1 / m (half away from zero); a
// product too large for a double leaves x as it is.
double round_to(double x, double m) {
    const double scaled = x * m;
    return std::isfinite(scaled) ? std::round(scaled) / m : x;
}

// Truncates toward zero into the 64-bit range, saturating at its ends.
std::int64_t saturate(double x) {
    constexpr double kMax = 9223372036854775807.0; // rounds up to 2^63
    // The negated test also sends NaN to the maximum. 2^63 itself must be caught here, since
    // converting it to a signed 64-bit integer is undefined.
    if (!(x < kMax)) return std::numeric_limits<std::int64_t>::max();
    if (!(x > -kMax)) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x);
}

std::string digits(std::int64_t n) {
    return std::to_string(n);
}

} // namespace

// The order matters: sign and zeros are handled while the point is still ".", and the separator
// goes in last. With both zero bits, 0.5 at two places goes from "0.50" to "0.5" to ".5".
std::string format_decimal(std::uint8_t precision, std::uint8_t zero_bits,
                           std::string_view separator, double value) {
    value = finite_or_zero(value);
    // The largest double has 309 integer digits; 8 decimals, sign and point
    // fit easily.
    char buf[400];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, places(precision));
    std::string text(buf, res.ptr);

    // Tested on the digits, not the value, because -0.001 at two places also writes "-0.00".
    if (text.find_first_not_of("-.0") == std::string::npos && !text.empty() && text[0] == '-')
        text.erase(0, 1);

    // Without a point the zeros belong to the integer, so "100" must stay. "2.00" becomes "2." and
    // then "2".
    if ((zero_bits & kNoTrailingZeros) && text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }

    // A bare "0" has no point and is kept, while "-0.5" becomes "-.5".
    if (zero_bits & kNoLeadingZero) {
        if (text.size() > 1 && text.starts_with("0."))
            text.erase(0, 1);
        else if (text.size() > 2 && text.starts_with("-0."))
            text.erase(1, 1);
    }

    if (text.empty() || text == "-") text = "0";

    if (separator.empty() || separator == ".") return text;
    std::string out;
    out.reserve(text.size() + separator.size());
    for (char c : text) {
        if (c == '.')
            out += separator;
        else
            out += c;
    }
    return out;
}

Mixed mixed(std::uint8_t precision, std::uint8_t fraction_format, double value) {
    value = finite_or_zero(value);
    // The value is counted in units of 1/d: 2.375 at precision 3 gives d = 8 and a count of 19,
    // hence whole 2 and rest 3, written "2 3/8".
    const std::int64_t d = std::int64_t{1} << places(precision);
    // Clamping before the cast keeps huge products, even infinite ones, within the integer range.
    const double scaled =
        std::clamp(std::round(value * static_cast<double>(d)), -kFractionCap, kFractionCap);
    const auto n = static_cast<std::int64_t>(scaled);
    const bool negative = n < 0;
    const std::int64_t magnitude = negative ? -n : n;
    const std::int64_t whole = magnitude / d;
    const std::int64_t rest = magnitude % d;
    const std::string sign = negative ? "-" : "";

    Mixed out;
    // The sign is lost here when the whole part is 0, as for -1/2; only the texts carry it then.
    out.whole = negative ? -whole : whole;
    // A small negative value that rounds to 0 has a count of 0, so it is not negative and shows no
    // sign.
    if (rest == 0) {
        out.plain = sign + digits(whole);
        out.styled = out.plain;
        out.zero = whole == 0;
        return out;
    }

    // rest is at least 1 here, so the divisor is never 0; 4/8 becomes 1/2.
    const std::int64_t g = std::gcd(rest, d);
    const std::string a = digits(rest / g);
    const std::string b = digits(d / g);
    const std::string plain_fraction = a + "/" + b;
    std::string styled_fraction;
    bool stacked = true;
    // In MTEXT, \S opens a stack and ";" closes it; "/" stacks horizontally and "#" diagonally.
    if (fraction_format == 0)
        styled_fraction = "\\S" + a + "/" + b + ";";
    else if (fraction_format == 1)
        styled_fraction = "\\S" + a + "#" + b + ";";
    else {
        styled_fraction = plain_fraction;
        stacked = false;
    }

    if (whole != 0) {
        out.plain = sign + digits(whole) + " " + plain_fraction;
        // A stack sits right against the whole number; a plain fraction
        // needs the blank to be read apart from it.
        out.styled = sign + digits(whole) + (stacked ? "" : " ") + styled_fraction;
    } else {
        out.plain = sign + plain_fraction;
        out.styled = sign + styled_fraction;
    }
    return out;
}

Texts feet_inches(bool negative, std::int64_t feet, std::string_view inch_plain,
                  std::string_view inch_mtext, bool inches_zero, std::uint8_t zero_bits) {
    const int z = zero_bits & kFeetInchesMask;
    // At least one half is always shown: feet are dropped only when they are 0 under bits 0 or 3,
    // and both of those then show the inches, even zero ones. Under bits 0, five feet and no
    // inches give 5', while nothing at all gives 0".
    const bool feet_shown = !(feet == 0 && (z == 0 || z == 3));
    const bool inches_shown = !inches_zero || z == 1 || z == 3 || (z == 0 && feet == 0);

    std::string head = negative ? "-" : "";
    if (feet_shown) {
        head += digits(feet);
        head += '\'';
        if (inches_shown) head += '-';
    }
    // The sign is already in the head, so the inch texts must come in unsigned.
    Texts out{head, head};
    if (inches_shown) {
        out.plain.append(inch_plain).push_back('"');
        out.mtext.append(inch_mtext).push_back('"');
    }
    return out;
}

namespace {

std::string scientific(const LinearFormat& f, double value) {
    const int p = places(f.precision);
    const std::uint8_t bits = f.zero_bits & kNoTrailingZeros;
    // Zero has no logarithm, so it is written directly.
    if (value == 0.0) return format_decimal(f.precision, bits, f.separator, 0.0) + "E+00";

    // 1234.5 has a logarithm of about 3.09, so the exponent is 3 and the mantissa 1.2345; at two
    // places that is "1.23E+03".
    int e = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    // Two factors, so that 10^-e of a subnormal value does not overflow.
    const int half = -e / 2;
    double mantissa = value * std::pow(10.0, half) * std::pow(10.0, -e - half);
    // log10 may land one short or over near a power of ten.
    if (std::fabs(mantissa) < 1.0) {
        mantissa *= 10.0;
        --e;
    } else if (std::fabs(mantissa) >= 10.0) {
        mantissa /= 10.0;
        ++e;
    }
    const double m = std::pow(10.0, p);
    // Rounding can push the mantissa to 10: 9.999 at two places would write "10.00E+00", so it
    // becomes 0.9999 with the exponent raised, which writes "1.00E+01".
    if (std::round(std::fabs(mantissa) * m) / m >= 10.0) {
        mantissa /= 10.0;
        ++e;
    }

    std::string text = format_decimal(f.precision, bits, f.separator, mantissa);
    text += 'E';
    text += e < 0 ? '-' : '+';
    const std::string exponent = digits(e < 0 ? -e : e);
    // The exponent has at least two digits: 5 becomes "05", 308 stays.
    if (exponent.size() < 2) text += '0';
    return text + exponent;
}

Texts engineering(const LinearFormat& f, double value) {
    const double m = std::pow(10.0, places(f.precision));
    // Rounding precedes the split into feet: 11.999 at two places becomes 12 and gives 1 foot and
    // 0 inches, not 12.00 inches.
    const double q = round_to(std::fabs(value), m);
    // The small addend lifts a quotient that falls a hair below a whole number; the inches may
    // then come out slightly negative, hence the floor at 0.
    const double feet = std::floor(q / 12.0 + 1e-12);
    const double inches = std::max(q - 12.0 * feet, 0.0);
    const std::string inch_text = format_decimal(
        f.precision, f.zero_bits & (kNoLeadingZero | kNoTrailingZeros), f.separator, inches);
    // A value that rounds to nothing shows no sign, as in the other kinds.
    const bool negative = value < 0.0 && q != 0.0;
    // Inches below half of the last decimal place count as zero, so leftover floating-point error
    // does not keep them visible.
    return feet_inches(negative, saturate(feet), inch_text, inch_text, inches < 0.5 / m,
                       f.zero_bits);
}

Texts architectural(const LinearFormat& f, double value) {
    const std::int64_t d = std::int64_t{1} << places(f.precision);
    // Counts the whole length in 1/d inches before splitting. 66.5 at precision 4 gives 1064
    // sixteenths; 5 feet take 960, and the remaining 104 are 6.5 inches.
    const double scaled =
        std::min(std::round(std::fabs(value) * static_cast<double>(d)), kFractionCap);
    const auto n = static_cast<std::int64_t>(scaled);
    const std::int64_t feet = n / (12 * d);
    const double inches = static_cast<double>(n - feet * 12 * d) / static_cast<double>(d);
    // The inches are already a multiple of 1/d, so mixed does not round them up to 12.
    const Mixed in = mixed(f.precision, f.fraction_format, inches);
    const bool negative = value < 0.0 && n != 0;
    return feet_inches(negative, feet, in.plain, in.styled, in.zero, f.zero_bits);
}

Texts fractional(const LinearFormat& f, double value) {
    const Mixed in = mixed(f.precision, f.fraction_format, std::fabs(value));
    Texts out{in.plain, in.styled};
    // mixed saw only the magnitude, so the sign is added here, except when the value rounded to 0.
    if (value < 0.0 && in.plain != "0") {
        out.plain.insert(0, 1, '-');
        out.mtext.insert(0, 1, '-');
    }
    return out;
}

} // namespace

Texts format_linear(const LinearFormat& format, double value) {
    value = finite_or_zero(value);
    const double step = format.round;
    if (std::isfinite(step) && step > 0.0) {
        // The step comes before the unit's own precision: 66.4 with a step of 0.5 becomes 66.5.
        const double stepped = std::round(value / step) * step;
        // A quotient too large for a double leaves the value unrounded.
        if (std::isfinite(stepped)) value = stepped;
    }

    switch (format.unit) {
    case 1: {
        std::string text = scientific(format, value);
        return {text, text};
    }
    case 3:
        return engineering(format, value);
    case 4:
        return architectural(format, value);
    case 5:
        return fractional(format, value);
    default: {
        std::string text =
            format_decimal(format.precision, format.zero_bits, format.separator, value);
        return {text, text};
    }
    }
}

std::string format_angle(std::uint8_t unit, std::uint8_t precision, std::uint8_t zero_bits,
                         double radians) {
    radians = finite_or_zero(radians);
    const double degrees = radians * kDegPerRad;
    switch (unit) {
    case 1: {
        // Seconds in the smallest part shown: whole degrees, minutes at precision 1 or 2, seconds
        // from 3 up. Counting in that part makes carries work: 29.9999 degrees at precision 3
        // rounds to 108000 seconds, so it shows 30 degrees, 0 minutes and 0 seconds.
        const std::int64_t u = precision == 0 ? 3600 : precision <= 2 ? 60 : 1;
        // Negative angles show as 0; no reduction below 360 degrees.
        const std::int64_t count = std::max<std::int64_t>(
            saturate(std::round(degrees * 3600.0 / static_cast<double>(u))), 0);
        // Multiplying back to seconds could overflow for a huge angle, so the result saturates.
        const std::int64_t s = count > std::numeric_limits<std::int64_t>::max() / u
                                   ? std::numeric_limits<std::int64_t>::max()
                                   : count * u;
        std::string text = digits(s / 3600);
        text += kDegreeSign;
        // Minutes and seconds are not padded to two digits, and the zero bits have no effect in
        // this kind.
        if (precision >= 1) text += digits((s / 60) % 60) + "'";
        if (precision >= 3) text += digits(s % 60) + "\"";
        return text;
    }
    case 2:
        // A grad is 0.9 degrees, so a right angle gives 100.
        return format_decimal(precision, zero_bits, ".", degrees / 0.9) + "g";
    case 3:
        return format_decimal(precision, zero_bits, ".", radians) + "r";
    default:
        return format_decimal(precision, zero_bits, ".", degrees) + std::string(kDegreeSign);
    }
}

} // namespace zendral_render::units
