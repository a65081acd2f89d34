// The correctly rounded double of a decimal whose digits fit 64 bits, for the
// fast reading of reals in ASCII DXF files. Whatever it cannot prove is left
// to the general conversion.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>

namespace zendral_dxf::detail {

// The double nearest to digits / 10^after_point (ties to even), when it can
// be shown to be that; none otherwise, for the general conversion to decide.
// - digits up to 2^53 and a power of ten up to 10^22 are both exact doubles,
//   and one division rounds correctly;
// - a whole number converts correctly rounded as it is;
// - otherwise the quotient of the rounded digits is within a few units in
//   the last place of the true value, and it (or its neighbour on the side
//   of the true value) is taken only when the true value lies strictly
//   inside the half-unit interval around it, checked in exact integer
//   arithmetic, digits * 2^s against (2m +- 1) * 10^k, scaled by the power
//   of two of the quotient.
[[gnu::always_inline]] inline std::optional<double> decimal_value(std::uint64_t digits,
                                                                  unsigned after_point) {
    static constexpr std::uint64_t kWholeTens[] = {1ull,
                                                   10ull,
                                                   100ull,
                                                   1000ull,
                                                   10000ull,
                                                   100000ull,
                                                   1000000ull,
                                                   10000000ull,
                                                   100000000ull,
                                                   1000000000ull,
                                                   10000000000ull,
                                                   100000000000ull,
                                                   1000000000000ull,
                                                   10000000000000ull,
                                                   100000000000000ull,
                                                   1000000000000000ull,
                                                   10000000000000000ull,
                                                   100000000000000000ull,
                                                   1000000000000000000ull,
                                                   10000000000000000000ull};
    static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (after_point == 0) return static_cast<double>(digits);
    if (after_point > 19) return std::nullopt;
    if (digits <= (std::uint64_t{1} << 53)) return static_cast<double>(digits) / kTens[after_point];

    const double q = static_cast<double>(digits) / kTens[after_point];
    const auto bits = std::bit_cast<std::uint64_t>(q);
    const auto biased = static_cast<int>(bits >> 52);
    // Digits above 2^53 over at most 10^19 give a normal number. A bare power
    // of two has a narrower interval below it than above: left to the
    // general conversion.
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1));
    if (biased == 0 || mantissa == 0) return std::nullopt;
    const std::uint64_t m = mantissa | (std::uint64_t{1} << 52);
    // q = m * 2^e, the true value digits / ten; q is the nearest double when
    // |digits * 2^(1 - e) - 2m * ten| < ten, in units of ten scaled by the
    // power of two on whichever side keeps both integers.
    const int half_exp = biased - 1075 - 1;
    __extension__ using U128 = unsigned __int128;
    U128 value = digits;
    U128 unit = kWholeTens[after_point];
    if (half_exp < 0) {
        if (half_exp < -63) return std::nullopt;
        value <<= -half_exp;
    } else {
        // The quotient is below 2^64, so a small shift fits.
        if (half_exp > 8) return std::nullopt;
        unit <<= half_exp;
    }
    const U128 centre = static_cast<U128>(2 * m) * unit;
    const bool above = value > centre;
    const U128 off = above ? value - centre : centre - value;
    if (off < unit) return q;
    // The digits were rounded before the division, so the quotient is now
    // and then one unit in the last place off: the neighbour on the side of
    // the true value is taken when the value lies strictly inside its
    // interval, (1, 3) units away, and the neighbour is neither a power of
    // two nor in another binade (which would change its interval). A tie,
    // one unit away, is left to the general conversion.
    if (off == unit || off >= 3 * unit) return std::nullopt;
    const std::uint64_t next = above ? m + 1 : m - 1;
    if (next <= (std::uint64_t{1} << 52) || next >= (std::uint64_t{1} << 53)) return std::nullopt;
    return std::bit_cast<double>(above ? bits + 1 : bits - 1);
}

} // namespace zendral_dxf::detail
