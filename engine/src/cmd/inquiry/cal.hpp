// The calculator: expressions of numbers and points with variables and
// built-in geometric functions (`calc::eval_val`), unit conversion
// (`calc::convert`), measurements from picked points (`calc::Pick`), and the
// commands that offer them: `cal` (typed, transparently inside another
// command, or with a JSON argument object) and `veredazuz.pick`.
//
// Everything here is a pure function of its arguments except the typed
// machines, which only echo: nothing in the drawing changes. The calculator
// palette calls the `cal` runner with JSON objects; the evaluator itself can
// be called directly as well.
//
//   calc::eval_val("(3+4)*2^2", vars)->text();          // "28"
//   calc::eval_val("dist([0,0],[3,4])", vars)->json();  // {"value": 5.0}
//   calc::convert("length", "in", "mm", 1.0);           // 25.4
//   run_cal(session, {{"expr", "[1,2]+[2,2]"}});         // {"message":"3,4","point":[3.0,4.0]}
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "zendral_base/result.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::utility::calc {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kE = 2.718281828459045;
inline constexpr double kDegToRad = 0.017453292519943295;
inline constexpr double kRadToDeg = 57.29577951308232;

// The longest expression text evaluated, in bytes.
inline constexpr std::size_t kMaxExpressionBytes = 10000;
// The deepest nesting of sums (brackets, arguments, coordinates) and point
// literals. It also bounds the parser's recursion, so no text can exhaust
// the stack.
inline constexpr int kMaxDepth = 200;

// The value of an expression: a number, or a point (which also serves as a
// vector).
struct Val {
    std::variant<double, zendral_geom::Vec2> v;

    static Val num(double n) { return Val{n}; }
    static Val point(zendral_geom::Vec2 p) { return Val{p}; }

    bool is_point() const { return std::holds_alternative<zendral_geom::Vec2>(v); }
    // Finite number, or a point with both coordinates finite.
    bool is_finite() const;

    // A number's number text; a point's two joined by a comma ("3,4").
    std::string text() const;
    // {"value": n} or {"point": [x, y]}; a non-finite number is null.
    nlohmann::json json() const;

    friend bool operator==(const Val&, const Val&) = default;
};

// Evaluates one expression with the variables (a JSON object from name to a
// number or an [x, y] array; any other value is taken as no variables).
// Fails with the sentence the user sees ("division by zero", "missing )"...).
zendral_base::Result<Val> eval_val(std::string_view text, const nlohmann::json& vars);

// The display text of a number: 10 decimals at most with trailing zeros
// dropped ("28", "0.3333333333"), the shortest scientific form from 1e15 up
// and below 1e-6 ("1e15", "1.5e-7"), "inf", "-inf" and "NaN".
std::string num_text(double n);

// Applies the built-in function of that (lower-case) name. Angles in and out
// are degrees.
zendral_base::Result<Val> call(std::string_view name, std::span<const Val> args);

// Where the infinite line through p1 and p2 crosses the one through p3 and p4;
// "the lines are parallel" for parallel lines and for lines given by two
// coincident points.
zendral_base::Result<zendral_geom::Vec2> intersection(zendral_geom::Vec2 p1, zendral_geom::Vec2 p2,
                                                      zendral_geom::Vec2 p3, zendral_geom::Vec2 p4);

// `value` in unit `from` expressed in unit `to`, rounded to 14 significant
// digits. With a type ("length", "area", "volume", "angle", any case) both
// units come from that table; without one, from the first table that holds
// both. Units are found by id ignoring ASCII case or by symbol exactly.
zendral_base::Result<double> convert(std::optional<std::string_view> type, std::string_view from,
                                     std::string_view to, double value);

// {"angle": [{"id", "symbol"}...], "area": [...], "length": [...], "volume": [...]},
// each list in table order.
nlohmann::json units_json();

// The measurements taken from points picked on the drawing.
struct Pick {
    enum class Mode {
        Point,        // 1 point: the point
        Distance,     // 2 points: their distance
        Angle,        // 2 points: the direction from the first to the second, degrees
        Intersection, // 4 points: where the line of the first two crosses that of the last two
    };

    // The mode a text names ("point", "p", "coordinates", "distance", "d",
    // "angle", "a", "intersection", "i"; any case, trimmed), or none.
    static std::optional<Mode> parse(std::string_view text);
    // How many points the mode measures.
    static std::size_t count(Mode mode);
    // The measurement; "{n} point(s) are needed" when the number of points
    // is not the mode's or a point is not finite.
    static zendral_base::Result<Val> value(Mode mode, std::span<const zendral_geom::Vec2> points);
};

} // namespace zendral_engine::cmd::utility::calc

namespace zendral_engine::cmd::utility {

// cal {expr, vars?} → {message, value | point}; {units: true} → {units};
// {convert: {type?, from, to, value}, vars?} → {message, value};
// {pick: mode, points} → {message, value | point}. Failures are the
// invalid-parameters error of `cal`.
EngineResult<JsonValue> run_cal(Session& session, const nlohmann::json& args);

// veredazuz.pick {mode? (default point), points} → as cal's pick, failures
// named for `cal`.
EngineResult<JsonValue> run_veredazuz_pick(Session& session, const nlohmann::json& args);

// The typed CAL: one expression, its value echoed. Started transparently
// inside another command, the value then answers that command's prompt.
EngineResult<std::unique_ptr<Interactive>> start_cal(const Session& session);

// The typed VEREDAZUZ pick: a mode, then its points picked on the drawing;
// the measurement is echoed after "VeredAzuz: ".
EngineResult<std::unique_ptr<Interactive>> start_veredazuz_pick(const Session& session);

} // namespace zendral_engine::cmd::utility
