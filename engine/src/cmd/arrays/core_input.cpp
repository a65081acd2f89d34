// The readers of the typed answers the array machines take: counts, angles
// and yes-or-no answers.
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <system_error>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/arrays/core.hpp"
#include "zendral_engine/input/units.hpp"

namespace zendral_engine::cmd::array {

using zendral_base::fail;

namespace {

// Degrees in one radian, 180 / pi. The units parser gives radians, while angle() hands out
// degrees.
constexpr double kDegreesPerRadian = 57.29577951308232;

// Accepts the text only when all of it is one finite number: "12abc", "inf" and an empty text give
// nothing. from_chars skips no leading blanks and takes no plus sign, so count() trims first and
// "+5" is refused.
std::optional<double> real_of(std::string_view text) {
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

// Three outcomes: a number, an empty optional when the input is neither Enter nor typed text, so
// the caller can handle it, or an error for typed text that is no valid count. Enter gives back
// current without testing it against maximum.
EngineResult<std::optional<std::uint64_t>> count(const Input& input, std::uint64_t current,
                                                 std::uint64_t maximum) {
    if (std::holds_alternative<Input::Enter>(input.v)) return std::optional<std::uint64_t>{current};
    const auto* typed = std::get_if<Input::Text>(&input.v);
    if (typed == nullptr) return std::optional<std::uint64_t>{};
    const std::optional<double> n = real_of(zendral_base::utf8::trim(typed->text));
    // Compared as reals, so that a huge value is refused rather than wrapped.
    if (n && *n == std::floor(*n) && *n >= 1.0 && *n <= static_cast<double>(maximum))
        return std::optional<std::uint64_t>{static_cast<std::uint64_t>(*n)};
    return fail(count_refused(maximum));
}

// Has the same three outcomes as count(). Enter returns current untouched, so it must already be
// in degrees like the converted result.
EngineResult<std::optional<double>> angle(const Input& input, const units::AngleSettings& settings,
                                          double current) {
    if (std::holds_alternative<Input::Enter>(input.v)) return std::optional<double>{current};
    const auto* typed = std::get_if<Input::Text>(&input.v);
    if (typed == nullptr) return std::optional<double>{};
    if (const auto parsed = units::parse_units(typed->text, settings.units))
        return std::optional<double>{parsed->radians * kDegreesPerRadian};
    return fail(EngineError::message(UserText("Requires a valid angle in degrees.")));
}

// Only the first letter after trimming decides, in either case, so "yes" and "Y" both mean Yes.
YesNo yes_no(const Input& input, bool current) {
    if (std::holds_alternative<Input::Enter>(input.v)) return current ? YesNo::Yes : YesNo::No;
    std::string_view text;
    if (const auto* k = std::get_if<Input::Keyword>(&input.v)) {
        text = k->text;
    } else if (const auto* t = std::get_if<Input::Text>(&input.v)) {
        text = t->text;
    } else {
        return YesNo::Invalid;
    }
    text = zendral_base::utf8::trim(text);
    // front() on an empty view is undefined, so blank text has to leave here.
    if (text.empty()) return YesNo::Invalid;
    if (text.front() == 'y' || text.front() == 'Y') return YesNo::Yes;
    if (text.front() == 'n' || text.front() == 'N') return YesNo::No;
    return YesNo::Invalid;
}

EngineError other(std::string text) {
    return EngineError::message(std::move(text));
}

EngineError other(UserText said) {
    return EngineError::message(std::move(said));
}

EngineError too_many_objects(std::uint64_t made, std::uint64_t limit) {
    return other(UserText("The array would create {n} objects; the limit is {limit} (MAXARRAY). "
                          "Use fewer items or select fewer objects.",
                          {{"n", std::to_string(made)}, {"limit", std::to_string(limit)}}));
}

EngineError pick_a_grip() {
    return other(UserText("Pick a grip of the array, or choose an option."));
}

// count() passes the same maximum it tested, so the message names the bound that was applied.
EngineError count_refused(std::uint64_t most) {
    return other(UserText("Requires an integer between 1 and {n} (MAXARRAY limits the size of the "
                          "array).",
                          {{"n", std::to_string(most)}}));
}

} // namespace zendral_engine::cmd::array
