/*
 * Formats distances and angles in the drawing's own units and supplies the angle, echo and
 * length-entry helpers for inquiry commands. The formatters read the drawing header through the
 * session on each call, so changed unit settings show in the next text; without a readable state,
 * fixed defaults apply. The length helper only computes a point, and adding it to a path is left
 * to the caller.
 */
#include "zendral_engine/cmd/inquiry/inquiry.hpp"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>

#include "zendral_engine/session/session.hpp"
#include "zendral_engine/input/units.hpp"

namespace zendral_engine::cmd::inquiry {

using zendral_base::fail;
using zendral_geom::Vec2;

std::string fmt_d(const Session& session, double distance) {
    std::int64_t lunits = 2;
    std::int64_t luprec = 4;
    if (auto st = session.state()) {
        const zendral_model::Header& header = (*st)->drawing->header;
        lunits = header.i64("LUNITS", 2);
        luprec = header.i64("LUPREC", 4);
    }
    return units::format_distance(distance, lunits, luprec);
}

std::string fmt_a(const Session& session, double radians) {
    std::int64_t aunits = 0;
    std::int64_t auprec = 0;
    if (auto st = session.state()) {
        const zendral_model::Header& header = (*st)->drawing->header;
        aunits = header.i64("AUNITS", 0);
        auprec = header.i64("AUPREC", 0);
    }
    return units::format_angle(radians, aunits, auprec);
}

// Returns radians in [0, 2π): (0, -1) gives -π/2 from atan2 and so 3π/2, while a NaN input gives
// 0.
double xy_angle(double dx, double dy) {
    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    const double a = std::atan2(dy, dx);
    if (!std::isfinite(a)) return 0.0;
    double r = std::fmod(a, kTwoPi);
    if (r < 0.0) r += kTwoPi;
    // A tiny negative remainder plus 2π rounds up to 2π: the direction 0
    // again. A negative zero is written as 0 too.
    if (r >= kTwoPi || r == 0.0) r = 0.0;
    return r;
}

// Echoes one line at a time: "a\n\nb" gives "a", an empty line and "b". A final newline adds no
// extra line, and empty text echoes nothing.
void echo_lines(Session& session, std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        session.echo(std::string(line));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// Text that is no finite distance is an error; other kinds of input, an empty path or an
// overflowing result give an empty optional.
EngineResult<std::optional<Vec2>> length_input(std::span<const Vec2> points, Input input) {
    const auto* typed = std::get_if<Input::Text>(&input.v);
    if (typed == nullptr) return std::optional<Vec2>();
    const std::optional<double> length = units::parse_distance(typed->text);
    if (!length || !std::isfinite(*length))
        return fail(EngineError::message(UserText("Requires a distance.")));
    if (points.empty()) return std::optional<Vec2>();

    const Vec2 last = points.back();
    // A single point, or two that nearly coincide, has no usable direction, so +X stands in. After
    // (0,0), (3,4) a length of 10 goes along (0.6, 0.8) to (9, 12).
    Vec2 direction{1.0, 0.0};
    if (points.size() >= 2) {
        const Vec2 d = last - points[points.size() - 2];
        const double len = std::hypot(d.x, d.y);
        if (len > 1e-9) direction = Vec2{d.x / len, d.y / len};
    }
    const Vec2 next = last + direction * *length;
    if (!std::isfinite(next.x) || !std::isfinite(next.y)) return std::optional<Vec2>();
    return std::optional<Vec2>(next);
}

} // namespace zendral_engine::cmd::inquiry
