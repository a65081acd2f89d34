// Units of distance and angle: every distance and angle the engine reads from
// typed text or shows to the user goes through these functions.
//
// Reading accepts every notation the unit modes allow, whatever mode is
// current: decimal and scientific numbers, feet and inches with fractions
// (5'6 1/2"), degrees-minutes-seconds (45d30'15"), grads (50g), radians
// (1.5r) and surveyor's bearings (N45dE). Writing follows the given mode and
// precision exactly. With feet and inches one drawing unit is one inch; angles
// are radians counter-clockwise from the positive x axis unless said otherwise.
//
//   units::parse_distance("5' 6 1/2\"");               // 66.5
//   units::format_distance(18.5, 4, 2);                 // 1'-6 1/2"
//   units::AngleSettings{0, kPi / 2, true}.direction("30"); // π/3: 90° - 30°
//   units::format_angle(kPi / 4, 4, 4);                 // N 45.0000d E
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zendral_engine::units {

// Whether a typed angle is measured from the drawing's base direction
// (relative) or names a direction by itself (absolute: a surveyor's bearing).
enum class AngleKind { Relative, Absolute };

struct ParsedAngle {
    double radians = 0.0;
    AngleKind kind = AngleKind::Relative;
};

// The angle conventions of a drawing: its AUNITS, ANGBASE and ANGDIR.
struct AngleSettings {
    // 0 decimal degrees, 1 degrees-minutes-seconds, 2 grads, 3 radians,
    // 4 surveyor's units.
    std::int64_t units = 0;
    // Direction of angle 0, radians.
    double base = 0.0;
    // Angles are measured clockwise.
    bool clockwise = false;

    // Reads a typed direction and turns it into radians counter-clockwise from
    // the positive x axis. "<<<a" reads a in the drawing's units with neither
    // base nor direction applied, "<<a" the same in decimal degrees; any other
    // text is read in the drawing's units and measured from `base` in the
    // drawing's sense, except a bearing, which is taken as it is. None when the
    // text is no angle or the result is not finite.
    std::optional<double> direction(std::string_view text) const;
};

// A distance in drawing units: a plain number, or feet (counted as 12 units)
// and inches with an optional fraction and inch marks. None when the text does
// not read or the result is not finite.
std::optional<double> parse_distance(std::string_view text);

// An angle in radians: a number with the suffix "g" (grads) or "r" (radians),
// a surveyor's bearing (absolute), a plain number in the angular unit mode
// `units` (2 grads, 3 radians, else degrees), or degrees-minutes-seconds.
// Letters are read in any case. None when the text does not read or the
// result is not finite.
std::optional<ParsedAngle> parse_units(std::string_view text, std::int64_t units);

// Degrees from degrees-minutes-seconds text ("-10d30'36\"", "10d30", "10");
// only a lower-case "d" ends the degrees. None when it does not read or the
// sum is not finite.
std::optional<double> parse_dms(std::string_view text);

// The distance in a linear unit mode: 1 scientific, 2 decimal, 3 engineering,
// 4 architectural, 5 fractional, any other value decimal. The precision is
// limited to 0..8 (decimals, or the power of two of the smallest fraction);
// a value that is not finite gives "0".
std::string format_distance(double value, std::int64_t mode, std::int64_t precision);

// The angle, reduced to [0, 2π), in an angular unit mode: 0 decimal degrees,
// 1 degrees-minutes-seconds, 2 grads, 3 radians, 4 surveyor's units, any other
// value decimal degrees. The precision is limited to 0..8; a value that is not
// finite counts as 0.
std::string format_angle(double radians, std::int64_t mode, std::int64_t precision);

} // namespace zendral_engine::units
