// Dynamic input: the coordinates of the point a command asks for, typed into
// small boxes next to the cursor. The boxes are a view of the command line's
// buffer; this module reads that text as a first and a second value.
//
// The grammar is not built yet. Until it is, no text reads as dynamic input:
// `parse` answers none, so the command line's Tab and Enter and the canvas's
// cursor behave as without dynamic input, and every line goes to the engine
// as it was typed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zendral_geom/vec.hpp"
#include "zendral_ui/cmdline.hpp"

namespace zendral_ui::dyninput {

// A text read as dynamic input.
struct Parsed {
    enum class State : std::uint8_t { FirstOnly, Both };
    std::string first;
    std::string second;
    bool second_is_angle = false;
    State state = State::FirstOnly;
    // The first value was typed and is a valid distance, so it holds the cursor.
    bool first_locked = false;
};

// The values of a text for a frame; none when the text is not dynamic input.
std::optional<Parsed> parse(std::string_view text, const cmdline::DynFrame& frame);

// Whether Tab may lock the second value of the text.
bool can_lock_second(std::string_view text, const cmdline::DynFrame& frame);

// The text of the point the values denote, from the cursor and the last
// point; none leaves the typed text as it is.
std::optional<std::string> complete(const Parsed& values, const cmdline::DynFrame& frame,
                                    zendral_geom::Vec2 cursor, zendral_geom::Vec2 last_point);

// The cursor held to the typed values.
zendral_geom::Vec2 constrain(const Parsed& values, const cmdline::DynFrame& frame,
                             bool second_locked, zendral_geom::Vec2 cursor);

} // namespace zendral_ui::dyninput
