// The dynamic-input grammar, the completion of typed values into a point's
// text and the cursor they hold.
#include "canvas/dyninput.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/units.hpp"

namespace zendral_ui::dyninput {

namespace utf8 = zendral_base::utf8;
namespace units = zendral_engine::units;
using zendral_geom::Vec2;

namespace {

// Lengths at or below this count as zero in unit_towards, so it never divides by a vanishing
// length.
constexpr double kTiny = 1e-12;
constexpr double kDegrees = 57.29577951308232; // per radian

std::optional<double> distance(std::string_view text) {
    return units::parse_distance(text);
}

// A typed angle in radians, read in decimal degrees counter-clockwise from
// east. A leading "<" or "<<" (the rest of a typed "<<" or "<<<") keeps the
// engine's meaning of the prefix.
std::optional<double> angle(std::string_view text) {
    // At most two "<" are skipped. parse has already cut the text at its first "<", so "10<<30"
    // arrives here as "<30" (lead 1) and "10<<<30" as "<<30" (lead 2).
    std::size_t lead = 0;
    while (lead < text.size() && lead < 2 && text[lead] == '<') ++lead;
    // A further "<" or a comma after the skipped ones rejects the text: four typed "<" leave
    // "<<<30", whose third one is found here.
    if (text.substr(lead).find_first_of(",<") != std::string_view::npos) return std::nullopt;
    if (lead == 0) return units::AngleSettings{}.direction(text);
    // The "<" that parse consumed as the separator is put back, so the engine sees the full
    // prefix: "<30" becomes "<<30".
    return units::AngleSettings{}.direction("<" + std::string(text));
}

// An empty second value is not valid here, although parse accepts it. Callers rely on this before
// they dereference the result of angle or distance.
bool second_valid(const Parsed& p) {
    if (p.second.empty()) return false;
    return p.second_is_angle ? angle(p.second).has_value() : distance(p.second).has_value();
}

// The direction from o to p as a unit vector, east when p is on o.
Vec2 unit_towards(Vec2 o, Vec2 p) {
    const Vec2 v = p - o;
    const double l = v.len();
    return l > kTiny ? v * (1.0 / l) : Vec2{1.0, 0.0};
}

} // namespace

std::string number_text(double value) {
    // Negative zero compares equal to 0.0, so this assignment drops its sign; to_chars would
    // otherwise write "-0".
    if (value == 0.0) value = 0.0; // no "-0"
    // The shortest form of a double takes at most 24 characters, so the conversion cannot run out
    // of room and its error code needs no check.
    std::array<char, 32> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    return std::string(buf.data(), r.ptr);
}

std::string degrees_text(double degrees) {
    // Rounding happens in tenths: 33.69 becomes 336.9, then 337, then 33.7. A small negative such
    // as -0.04 rounds to negative zero, which number_text turns into "0".
    return number_text(std::round(degrees * 10.0) / 10.0) + "\xC2\xB0";
}

bool relative(const cmdline::DynFrame& frame) {
    return frame.base.has_value() && !frame.absolute;
}

Vec2 origin(const cmdline::DynFrame& frame) {
    return relative(frame) ? *frame.base : Vec2{0.0, 0.0};
}

std::optional<Parsed> parse(std::string_view text, const cmdline::DynFrame& frame) {
    const std::string_view t = utf8::trim(text);
    if (t.starts_with('#') || t.starts_with('@')) return std::nullopt;
    Parsed p;
    // A comma is looked for before "<", so "3,4<5" splits into "3" and "4<5" and is then rejected,
    // because a second value after a comma may hold neither separator.
    if (const std::size_t comma = t.find(','); comma != std::string_view::npos) {
        p.first = std::string(utf8::trim(t.substr(0, comma)));
        p.second = std::string(utf8::trim(t.substr(comma + 1)));
        p.state = Parsed::State::Both;
        if (p.second.find_first_of(",<") != std::string::npos) return std::nullopt;
    } else if (const std::size_t lt = t.find('<'); lt != std::string_view::npos) {
        p.first = std::string(utf8::trim(t.substr(0, lt)));
        p.second = std::string(utf8::trim(t.substr(lt + 1)));
        p.second_is_angle = true;
        p.state = Parsed::State::Both;
    } else {
        p.first = std::string(t);
        // Without a separator the frame decides what the missing second value will be: an angle
        // when there is a base point and the frame is not cartesian, else a y value.
        p.second_is_angle = frame.base.has_value() && !frame.cartesian;
    }
    // Empty values pass, so ",4" and "3," both parse; complete later takes the missing one from
    // the cursor. Only a non-empty value that does not read rejects the whole text.
    if (!p.first.empty() && !distance(p.first)) return std::nullopt;
    if (!p.second.empty() && !second_valid(p)) return std::nullopt;
    p.first_locked = p.state == Parsed::State::Both && !p.first.empty();
    return p;
}

bool can_lock_second(std::string_view text, const cmdline::DynFrame& frame) {
    const std::optional<Parsed> p = parse(text, frame);
    return p && p->state == Parsed::State::Both && !p->first.empty() && second_valid(*p);
}

std::optional<std::string> complete(const Parsed& values, const cmdline::DynFrame& frame,
                                    Vec2 cursor, Vec2 last_point) {
    const Vec2 o = origin(frame);
    // An empty optional marks a value that complete must take from the cursor; the same holds for
    // typed_second below.
    const std::optional<double> typed_first =
        values.first.empty() ? std::nullopt : distance(values.first);
    const bool typed_second = second_valid(values);

    double first = 0.0;
    double second = 0.0;
    Vec2 p;
    if (values.second_is_angle) {
        // v supplies whichever polar value is missing. With the origin at 0,0, the cursor at 3,4
        // and a typed distance of 10, v is 6,8 and the angle comes from it; with no distance
        // typed, v is the cursor offset and its length is used.
        const Vec2 v = typed_first ? unit_towards(o, cursor) * *typed_first : cursor - o;
        first = typed_first.value_or(v.len());
        second = typed_second ? *angle(values.second) : std::atan2(v.y, v.x);
        p = o + Vec2{std::cos(second), std::sin(second)} * first;
    } else {
        first = typed_first.value_or(cursor.x - o.x);
        second = typed_second ? *distance(values.second) : cursor.y - o.y;
        p = o + Vec2{first, second};
    }
    if (!p.is_finite()) return std::nullopt;
    // The comparison is exact because "@" text is measured from the engine's last point. With base
    // 1,1 and values 3,4 the result is "@3,4" when the last point is also 1,1, and otherwise
    // "#4,5".
    if (relative(frame) && *frame.base == last_point) {
        if (values.second_is_angle) {
            return "@" + number_text(first) + "<<" + number_text(second * kDegrees);
        }
        return "@" + number_text(first) + "," + number_text(second);
    }
    return "#" + number_text(p.x) + "," + number_text(p.y);
}

Vec2 constrain(const Parsed& values, const cmdline::DynFrame& frame, bool second_locked,
               Vec2 cursor) {
    if (values.state != Parsed::State::Both || values.first.empty()) return cursor;
    const std::optional<double> d = distance(values.first);
    if (!d) return cursor;
    const Vec2 o = origin(frame);
    // The second value holds the cursor only once it is locked; until then the point still follows
    // the cursor along the circle or vertical line that the first value fixes.
    if (second_locked && second_valid(values)) {
        const Vec2 held = values.second_is_angle
                              ? o + Vec2{std::cos(*angle(values.second)),
                                         std::sin(*angle(values.second))} *
                                        *d
                              : Vec2{o.x + *d, o.y + *distance(values.second)};
        // A held point that is not finite is dropped, and the cursor is held by the first value
        // alone.
        if (held.is_finite()) return held;
    }
    if (values.second_is_angle) return o + unit_towards(o, cursor) * *d;
    // A typed x fixes the column while y still follows the cursor: origin 0,0, x 3 and cursor 8,5
    // give 3,5.
    return Vec2{o.x + *d, cursor.y};
}

} // namespace zendral_ui::dyninput
