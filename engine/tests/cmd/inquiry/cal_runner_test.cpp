// The calculator's JSON runners: expressions with variables, the unit lists,
// unit conversion, measurements from points, and the refusals of each, worded
// as the invalid-parameters error of `cal`.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../error_text.hpp"
#include "cmd/inquiry/cal.hpp"
#include "zendral_engine/session/session.hpp"

namespace {
namespace cal_runner {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::tests::error_text;
namespace utility = zendral_engine::cmd::utility;
namespace calc = zendral_engine::cmd::utility::calc;

// The runner's result as compact JSON text, or its error text.
std::string cal(Session& s, const std::string& args) {
    // Malformed JSON makes parse throw before the runner starts, so the refusals compared below
    // come from the runner and not from the parser.
    auto r = utility::run_cal(s, json::parse(args));
    // dump writes object keys in alphabetical order, so `message` stands before `point` and
    // `value` in the expected texts, and a double keeps its fraction: 28 is written 28.0.
    return r ? r->get().dump() : error_text(r);
}

// Calls the pick runner directly, bypassing the session's check for an open drawing, so an empty
// session is enough for these tests.
std::string pick(Session& s, const std::string& args) {
    auto r = utility::run_veredazuz_pick(s, json::parse(args));
    return r ? r->get().dump() : error_text(r);
}

// Builds the full error text around a runner's message. The pick runner's refusals are compared
// through it too, since they also name `cal`.
std::string refused(const std::string& message) {
    return "invalid parameters for `cal`: " + message;
}

// Each result is compared for exact equality, so convert has to return rounded values: 90 degrees
// is expected as 1.5707963267949, while the nearest double to pi/2 is 1.5707963267948966. The
// cases also show that ids are matched whatever their case and surrounding blanks, and that
// symbols such as `gal (US)` and the degree sign serve as unit names.
TEST(CalConvert, UnitsConvertWithinTheirTable) {
    struct Case {
        // When null, the case leaves the table to be found from the units themselves. A type given
        // here is matched whatever its case.
        const char* type; // nullptr: none
        const char* from;
        const char* to;
        double value;
        double want;
    };
    const Case cases[] = {
        {nullptr, "in", "mm", 1, 25.4},
        {nullptr, "MM", "in", 25.4, 1},
        {nullptr, "deg", "rad", 90, 1.5707963267949},
        {nullptr, "galuk", "galus", 1, 1.2009499255049},
        {nullptr, "gal (US)", "l", 1, 3.785411784},
        {"Area", "m2", "ha", 1, 0.0001},
        {"length", "mi", "ft", 1, 5280},
        {nullptr, "\u00b5m", "mm", 1000, 1},
        {nullptr, " mm\t", "CM", 10, 1},
        {nullptr, "\u00b0", "rev", 720, 2},
        {"ANGLE", "grad", "deg", 100, 90},
        {nullptr, "acre", "ft2", 1, 43560},
        {nullptr, "yd3", "ft3", 1, 27},
        {nullptr, "ml", "cm3", 5, 5},
        {nullptr, "km", "mm", 0, 0},
        {nullptr, "nmi", "m", -2, -3704},
    };
    for (const Case& c : cases) {
        // The null pointer has to become nullopt before the call, because building a string_view
        // from a null pointer is undefined.
        auto r = calc::convert(c.type ? std::optional<std::string_view>(c.type) : std::nullopt,
                               c.from, c.to, c.value);
        // ASSERT rather than EXPECT, since the next line dereferences the result. The streamed
        // error is evaluated just when the assertion fails.
        ASSERT_TRUE(r.ok()) << c.from << " → " << c.to << ": " << r.error();
        EXPECT_EQ(*r, c.want) << c.from << " → " << c.to;
    }
}

// The messages repeat units and types exactly as given. A symbol must match in case, so `gal (us)`
// is refused although `gal (US)` converts, and a type is not trimmed, so ` length` is refused
// although ` mm` with a blank is a valid unit.
TEST(CalConvert, RefusalsNameWhatWasGiven) {
    struct Case {
        const char* type;
        const char* from;
        const char* to;
        double value;
        const char* message;
    };
    // A named type confines both units to its table, hence `ha` is not found under length. In the
    // last case 1e300 km is 1e309 um, beyond the largest double of about 1.8e308, and is reported
    // instead of returning infinity.
    const Case cases[] = {
        {nullptr, "m", "m2", 1, "can't convert `m` to `m2`"},
        {nullptr, "gal (us)", "l", 1, "can't convert `gal (us)` to `l`"},
        {nullptr, "furlong", "m", 1, "can't convert `furlong` to `m`"},
        {"length", "m", "ha", 1, "can't convert `m` to `ha`"},
        {"volumes", "l", "ml", 1, "unit type must be length, area, volume or angle, got `volumes`"},
        {" length", "m", "mm", 1, "unit type must be length, area, volume or angle, got ` length`"},
        {nullptr, "km", "um", 1e300, "result is not a finite number"},
    };
    for (const Case& c : cases) {
        auto r = calc::convert(c.type ? std::optional<std::string_view>(c.type) : std::nullopt,
                               c.from, c.to, c.value);
        // The placeholder text turns an unexpected success into a plain mismatch, so error() is
        // not called on a result that holds a value.
        EXPECT_EQ(r ? std::string("(no error)") : r.error(), c.message) << c.from;
    }
}

TEST(CalRunner, ExpressionsAnswerWithTheirValueAndText) {
    Session s = Session::empty(); // no drawing is needed
    // The power binds tighter than the product: 7 * 2^2 = 7 * 4 = 28.
    EXPECT_EQ(cal(s, R"({"expr": "(3+4)*2^2"})"), R"({"message":"28","value":28.0})");
    EXPECT_EQ(cal(s, R"({"expr": "[1,2]+[2,2]"})"), R"({"message":"3,4","point":[3.0,4.0]})");
    // Variable names match whatever their case: `W` supplies `w`, giving 2 * 2.5 = 5.
    EXPECT_EQ(cal(s, R"({"expr": "w*h", "vars": {"W": 2, "h": 2.5}})"),
              R"({"message":"5","value":5.0})");
    // The expected 1 is the plane cross product, 1*1 - 0*0; a dot product would give 0. The third
    // coordinate of `q` has no effect.
    EXPECT_EQ(cal(s, R"({"expr": "p&q", "vars": {"p": [1, 0], "q": [0, 1, 9]}})"),
              R"({"message":"1","value":1.0})");
    // Variables that are no object are none at all.
    EXPECT_EQ(cal(s, R"({"expr": "1", "vars": [1]})"), R"({"message":"1","value":1.0})");
    // The text `x=1` is not parsed as an assignment, so `x` stays undefined.
    EXPECT_EQ(cal(s, R"({"expr": "x", "vars": "x=1"})"), refused("unknown name `x`"));
    // Other branches that are absent or null leave the expression.
    EXPECT_EQ(cal(s, R"({"expr": "2", "units": false, "convert": null, "pick": null})"),
              R"({"message":"2","value":2.0})");
    EXPECT_EQ(cal(s, R"({"expr": "1/0"})"), refused("division by zero"));
    EXPECT_EQ(cal(s, R"({"expr": "1+"})"), refused("expected a number"));
    // Arguments that are no object, and an `expr` that is no text, count as a missing expression.
    // `units` must be the boolean true to choose the lists; the text "true" falls through to the
    // expression and is refused there.
    for (const char* args : {"{}", "null", "[1]", R"("1+1")", R"({"expr": 5})", R"({"expr": null})",
                             R"({"units": "true"})"}) {
        EXPECT_EQ(cal(s, args), refused("`expr` is required")) << args;
    }
}

TEST(CalRunner, CalRunsWithoutADrawingAndPicksNeedOne) {
    Session s = Session::empty();
    // Goes through the session's command table instead of the runner, to check that `cal` is
    // allowed without a document.
    auto r = s.execute("cal", json{{"expr", "2+3"}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get().dump(), R"({"message":"5","value":5.0})");
    // The refusal comes before the points are measured; the runner called directly on an empty
    // session accepts the same kind of arguments, as the forwarding test shows.
    EXPECT_EQ(error_text(s.execute("veredazuz.pick", json::parse(R"({"points": [[1, 2]]})"))),
              "command `veredazuz.pick` is not available right now: no drawing open");
}

TEST(CalRunner, UnitListsInTableOrder) {
    Session s = Session::empty();
    auto r = utility::run_cal(s, json::parse(R"({"units": true})"));
    ASSERT_TRUE(r.ok()) << error_text(r);
    const json& units = r->get().at("units");
    // The runner hands out the same JSON as units_json, so the checks below cover both.
    EXPECT_EQ(units, calc::units_json());
    // Collects the ids of one table in array order. A missing table or id throws from at, which
    // fails the test.
    const auto ids = [&](const char* table) {
        std::vector<std::string> out;
        for (const json& u : units.at(table)) out.push_back(u.at("id").get<std::string>());
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(ids("length"), (V{"um", "mm", "cm", "dm", "m", "km", "in", "ft", "yd", "mi", "nmi"}));
    EXPECT_EQ(ids("area"),
              (V{"mm2", "cm2", "m2", "ha", "km2", "in2", "ft2", "yd2", "acre", "mi2"}));
    EXPECT_EQ(ids("volume"),
              (V{"mm3", "cm3", "ml", "l", "m3", "in3", "ft3", "yd3", "galus", "galuk"}));
    EXPECT_EQ(ids("angle"), (V{"deg", "rad", "grad", "rev"}));
    // dump leaves non-ASCII characters as UTF-8, so the micro sign is compared as itself and not
    // as an escape.
    EXPECT_EQ(units.at("length").at(0).dump(), "{\"id\":\"um\",\"symbol\":\"\u00b5m\"}");
    // Index 9 is the last of the ten volumes, `galuk`.
    EXPECT_EQ(units.at("volume").at(9).at("symbol"), "gal (UK)");
    EXPECT_EQ(units.at("angle").at(0).at("symbol"), "\u00b0");
    // Guards against a fifth table, which the lookups by name above would not notice.
    EXPECT_EQ(units.size(), 4u);
}

TEST(CalRunner, ConversionsAnswerWithAMessage) {
    Session s = Session::empty();
    EXPECT_EQ(cal(s, R"({"convert": {"from": "in", "to": "mm", "value": 1}})"),
              R"({"message":"1 in = 25.4 mm","value":25.4})");
    // The message rounds more than the value does: ten decimals against thirteen. It also writes
    // `deg`, not the degree sign that is the unit's symbol.
    EXPECT_EQ(cal(s, R"({"convert": {"from": "deg", "to": "rad", "value": 90}})"),
              R"({"message":"90 deg = 1.5707963268 rad","value":1.5707963267949})");
    EXPECT_EQ(cal(s, R"({"convert": {"type": "Area", "from": "m2", "to": "ha", "value": 1}})"),
              R"({"message":"1 m2 = 0.0001 ha","value":0.0001})");
    // A text value is evaluated as an expression first: 2*3 = 6, then 6 ft * 12 = 72 in. The
    // message shows the evaluated amount, not the expression.
    EXPECT_EQ(cal(s, R"({"convert": {"from": "ft", "to": "in", "value": "2*3"}})"),
              R"({"message":"6 ft = 72 in","value":72.0})");
    // `vars` stands beside `convert`, not inside it, and the value expression reads it from there:
    // 3*2 = 6.
    EXPECT_EQ(
        cal(s, R"({"convert": {"from": "ft", "to": "in", "value": "w*2"}, "vars": {"w": 3}})"),
        R"({"message":"6 ft = 72 in","value":72.0})");
    // A type that is not text is no type.
    EXPECT_EQ(cal(s, R"({"convert": {"type": 3, "from": "l", "to": "ml", "value": 1}})"),
              R"({"message":"1 l = 1000 ml","value":1000.0})");
    // The convert branch comes before an expression.
    EXPECT_EQ(cal(s, R"({"expr": "5", "convert": {"from": "m", "to": "cm", "value": 1}})"),
              R"({"message":"1 m = 100 cm","value":100.0})");

    // An absent or null value is required, while a boolean or list is of the wrong kind, and the
    // two have different messages. A `convert` that is no object has none of the three members,
    // and its message shows that the value is looked at first. Failures inside a value expression
    // keep the evaluator's own wording.
    const std::pair<const char*, const char*> refusals[] = {
        {R"({"convert": {"from": "m", "to": "m2", "value": 1}})", "can't convert `m` to `m2`"},
        {R"({"convert": {"type": "volumes", "from": "l", "to": "ml", "value": 1}})",
         "unit type must be length, area, volume or angle, got `volumes`"},
        {R"({"convert": {"from": "ft", "to": "in", "value": "[1,2]"}})",
         "the result is a point, not a number"},
        {R"({"convert": {"from": "ft", "to": "in", "value": "1/0"}})", "division by zero"},
        {R"({"convert": {"from": "ft", "to": "in", "value": true}})",
         "`convert.value` must be a number or an expression"},
        {R"({"convert": {"from": "ft", "to": "in", "value": [1]}})",
         "`convert.value` must be a number or an expression"},
        {R"({"convert": {"from": "ft", "to": "in"}})", "`convert.value` is required"},
        {R"({"convert": {"from": "ft", "to": "in", "value": null}})",
         "`convert.value` is required"},
        {R"({"convert": "1 ft in in"})", "`convert.value` is required"},
        {R"({"convert": {"to": "in", "value": 1}})", "`convert.from` is required"},
        {R"({"convert": {"from": 1, "to": "in", "value": 1}})", "`convert.from` is required"},
        {R"({"convert": {"from": "ft", "value": 1}})", "`convert.to` is required"},
        {R"({"convert": {"from": "km", "to": "um", "value": 1e300}})",
         "result is not a finite number"},
    };
    for (const auto& [args, message] : refusals) EXPECT_EQ(cal(s, args), refused(message)) << args;
}

TEST(CalRunner, PicksMeasureTheGivenPoints) {
    Session s = Session::empty();
    EXPECT_EQ(cal(s, R"({"pick": "d", "points": [[0,0],[3,4]]})"),
              R"({"message":"5","value":5.0})");
    // The angle runs counterclockwise from the x axis in degrees and is kept non-negative, so
    // straight down is 270 and not -90.
    EXPECT_EQ(cal(s, R"({"pick": "angle", "points": [[0,0],[0,-1]]})"),
              R"({"message":"270","value":270.0})");
    EXPECT_EQ(cal(s, R"({"pick": "Point", "points": [[1,2]]})"),
              R"({"message":"1,2","point":[1.0,2.0]})");
    // The mode is trimmed before it is matched, and the third coordinate is dropped from the
    // answer.
    EXPECT_EQ(cal(s, R"({"pick": " coordinates ", "points": [[1,2,3]]})"),
              R"({"message":"1,2","point":[1.0,2.0]})");
    // Points 1 and 2 make the first line, 3 and 4 the second. The two diagonals of the square
    // cross at 1,1.
    EXPECT_EQ(cal(s, R"({"pick": "I", "points": [[0,0],[2,2],[0,2],[2,0]]})"),
              R"({"message":"1,1","point":[1.0,1.0]})");
    // Points in every notation a point argument takes.
    EXPECT_EQ(cal(s, R"({"pick": "distance", "points": ["0,0", {"x": 3, "y": 4}]})"),
              R"({"message":"5","value":5.0})");

    // The count must match exactly: three points for a distance are refused just as two for an
    // intersection. An unusable point spoils the whole list instead of being skipped. A `pick` of
    // the wrong type is refused here, whereas null means no pick at all.
    const std::pair<const char*, const char*> refusals[] = {
        {R"({"pick": "distance", "points": [[0,0],[1,1],[2,2]]})", "2 point(s) are needed"},
        {R"({"pick": "i", "points": [[0,0],[1,1]]})", "4 point(s) are needed"},
        {R"({"pick": "p", "points": []})", "1 point(s) are needed"},
        {R"({"pick": "i", "points": [[0,0],[1,0],[0,1],[1,1]]})", "the lines are parallel"},
        {R"({"pick": "volume", "points": [[0,0]]})",
         "`pick` must be point, distance, angle or intersection"},
        {R"({"pick": "", "points": [[0,0]]})",
         "`pick` must be point, distance, angle or intersection"},
        {R"({"pick": 1, "points": [[0,0]]})",
         "`pick` must be point, distance, angle or intersection"},
        {R"({"pick": "p"})", "`points` must be a list of [x, y] points"},
        {R"({"pick": "p", "points": "1,2"})", "`points` must be a list of [x, y] points"},
        {R"({"pick": "p", "points": [[1,"a"]]})", "`points` must be a list of [x, y] points"},
        {R"({"pick": "d", "points": [[0,0], [true, 0]]})",
         "`points` must be a list of [x, y] points"},
    };
    for (const auto& [args, message] : refusals) EXPECT_EQ(cal(s, args), refused(message)) << args;
}

TEST(CalRunner, VeredazuzPickForwardsToCal) {
    Session s = Session::empty();
    // Without a mode the pick measures a point.
    EXPECT_EQ(pick(s, R"({"points": [[1,2]]})"), R"({"message":"1,2","point":[1.0,2.0]})");
    // A mode that is not text is treated as absent and falls back to the point, unlike a numeric
    // `pick` given to `cal`.
    EXPECT_EQ(pick(s, R"({"mode": 7, "points": [[1,2]]})"),
              R"({"message":"1,2","point":[1.0,2.0]})");
    EXPECT_EQ(pick(s, R"({"mode": "d", "points": [[0,0],[3,4]]})"),
              R"({"message":"5","value":5.0})");
    // An unknown text mode is passed on, so the refusal speaks of `pick` although the argument was
    // called `mode`.
    EXPECT_EQ(pick(s, R"({"mode": "x", "points": [[0,0]]})"),
              refused("`pick` must be point, distance, angle or intersection"));
    // Arguments that are no object reach the same refusal as an object without points.
    for (const char* args : {"{}", "null", R"("point")", R"({"mode": "a"})"}) {
        EXPECT_EQ(pick(s, args), refused("`points` must be a list of [x, y] points")) << args;
    }
}

TEST(CalPick, ModesByNameAndTheirMeasures) {
    using M = calc::Pick::Mode;
    // Full names, their first letters and `coordinates` are accepted after trimming and ignoring
    // case. Other abbreviations such as `pt` and `dist` give no mode.
    const std::pair<const char*, std::optional<M>> names[] = {
        {"point", M::Point},       {" P ", M::Point},
        {"Coordinates", M::Point}, {"DISTANCE", M::Distance},
        {"d", M::Distance},        {"angle", M::Angle},
        {"A", M::Angle},           {"intersection", M::Intersection},
        {"i\n", M::Intersection},  {"", std::nullopt},
        {"pt", std::nullopt},      {"dist", std::nullopt},
    };
    for (const auto& [text, mode] : names) EXPECT_EQ(calc::Pick::parse(text), mode) << text;

    // Two points are given, but one has a NaN coordinate. The expected refusal is the one for too
    // few points, so no NaN distance gets out.
    const std::vector<zendral_geom::Vec2> nan{{0, 0}, {std::nan(""), 0}};
    EXPECT_EQ(calc::Pick::value(M::Distance, nan).error(), "2 point(s) are needed");
    // An angle a hair below a full turn stays below it.
    const std::vector<zendral_geom::Vec2> turn{{0, 0}, {1, -1e-300}};
    const double a = std::get<double>(calc::Pick::value(M::Angle, turn)->v);
    EXPECT_TRUE(a >= 0.0 && a < 360.0) << a;
}

} // namespace cal_runner
} // namespace
