// Dynamic input: the coordinates of the point a command asks for, typed into
// small boxes next to the cursor. The boxes are a view of the command line's
// buffer; this module reads that text as a first and a second value.
//
//   parse("10<30", frame);   // 10 at 30°
//   parse("3,4", frame);     // x 3, y 4
//   parse("@10<45", frame);  // none: goes to the engine as typed
//
// Relative values (the frame has a base point and `absolute` is off) are
// measured from the base point, others from the origin. Enter turns the
// values into the text of a point: "@d<<deg" or "@x,y" when the base point
// is the engine's last point, else the absolute "#x,y".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zendral_geom/vec.hpp"
#include "zendral_ui/cmdline/cmdline.hpp"

namespace zendral_ui::dyninput {

// A text read as dynamic input.
struct Parsed {
    enum class State : std::uint8_t { FirstOnly, Both };
    std::string first;  // trimmed; empty or a distance
    std::string second; // trimmed; empty or valid for its kind
    bool second_is_angle = false;
    State state = State::FirstOnly;
    // A separator follows a typed distance, so that distance holds the cursor.
    bool first_locked = false;

    friend bool operator==(const Parsed&, const Parsed&) = default;
};

// The values of a text for a frame; none when the text is not dynamic input
// (it begins with "#" or "@", or a value does not read).
std::optional<Parsed> parse(std::string_view text, const cmdline::DynFrame& frame);

// Whether Tab may lock the second value of the text: both values typed and
// valid.
bool can_lock_second(std::string_view text, const cmdline::DynFrame& frame);

// Whether the values are measured from the frame's base point.
bool relative(const cmdline::DynFrame& frame);
// The point values are measured from: the base point when relative, else
// the origin.
zendral_geom::Vec2 origin(const cmdline::DynFrame& frame);

// The text of the point the values denote, missing values taken from the
// cursor; none when that point is not finite (the text is then sent as typed).
std::optional<std::string> complete(const Parsed& values, const cmdline::DynFrame& frame,
                                    zendral_geom::Vec2 cursor, zendral_geom::Vec2 last_point);

// The cursor held to the typed values: to the typed distance (and the
// locked second value); unchanged without a separator after a distance.
zendral_geom::Vec2 constrain(const Parsed& values, const cmdline::DynFrame& frame,
                             bool second_locked, zendral_geom::Vec2 cursor);

// The shortest decimal text that reads back to the same number ("3", "0.1").
std::string number_text(double value);
// Degrees rounded to one decimal, halves away from zero, in their shortest
// form with the degree sign: "45°", "33.7°", "-12.5°".
std::string degrees_text(double degrees);

} // namespace zendral_ui::dyninput
