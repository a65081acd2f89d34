// The setting-backed system variables: options that commands keep between
// runs (chamfer distances, hatch pattern, offset distance, polygon sides ...)
// in the drawing's header under the variable's own name, so that they are
// saved with the drawing. A variable the header does not hold reads as its
// default. TRANSPARENCYDISPLAY is the one row kept in the drafting settings.
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <string>
#include <variant>

#include "sysvars_detail.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/dim_vars.hpp"
#include "zendral_model/header.hpp"
#include "zendral_engine/sysvars/process_settings.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/sysvars/sysvars.hpp"
#include "zendral_engine/input/units.hpp"

namespace zendral_engine::sysvars::table {

namespace {

using json = nlohmann::json;
using zendral_base::fail;
using zendral_model::HVal;
namespace utf8 = zendral_base::utf8;
using detail::full_turn;
using detail::kDegToRad;
using detail::kRadToDeg;

// Handled by name before the row lookup in get and set, so it can be read and changed with no
// document open.
constexpr std::string_view kTransparencyDisplay = "TRANSPARENCYDISPLAY";

// The most characters of a name value, exclusive.
constexpr std::size_t kNameLimit = 256;

// The rule picks both the check in read_value and the wording in expectation, so a new rule needs
// a case in each switch.
enum class Rule { List, Range, RealAtLeast, Real, Angle, Pattern, Name, ReadOnly };

// A default: an integer, a real, an imperial/metric pair of reals, or a text.
struct Imperial {
    // get chooses between the two when it reads, and nothing is stored. A drawing that holds no
    // value of its own therefore changes its default when its MEASUREMENT changes.
    double imperial;
    double metric;
};
using Default = std::variant<std::int64_t, double, Imperial, std::string_view>;

// The type held in fallback decides how get reads the header: integer by i64, text by str, real or
// pair by f64. It has to match what read_value stores for the rule, so a real default is written
// 0.0, since a plain 0 would become an integer.
struct Row {
    std::string_view name;
    Rule rule;
    Default fallback;
    std::span<const std::int64_t> listed{}; // List
    std::int64_t min = 0;                   // Range
    std::int64_t max = 0;                   // Range
    double bound = 0.0;                     // RealAtLeast
    bool strict = false;                    // RealAtLeast: strictly above the bound
};

// Rows keep a span over these arrays and not a copy, so the arrays must live as long as kRows
// does.
constexpr std::array<std::int64_t, 2> kOff{0, 1};
constexpr std::array<std::int64_t, 3> kThree{0, 1, 2};
constexpr std::array<std::int64_t, 24> kLineweights{0,  5,   9,   13,  15,  18,  20,  25,
                                                    30, 35,  40,  50,  53,  60,  70,  80,
                                                    90, 100, 106, 120, 140, 158, 200, 211};

// The bound stays 0.0, so 0 is accepted and -0.1 refused; above differs in refusing 0 as well.
constexpr Row at_least(std::string_view name, Default d) {
    return {name, Rule::RealAtLeast, d};
}
constexpr Row above(std::string_view name, Default d) {
    Row r{name, Rule::RealAtLeast, d};
    r.strict = true;
    return r;
}
constexpr Row listed(std::string_view name, std::span<const std::int64_t> values, std::int64_t d) {
    Row r{name, Rule::List, d};
    r.listed = values;
    return r;
}
// Both ends are allowed: POLYSIDES takes 3 and 1024 but refuses 2 and 1025.
constexpr Row ranged(std::string_view name, std::int64_t min, std::int64_t max, std::int64_t d) {
    Row r{name, Rule::Range, d};
    r.min = min;
    r.max = max;
    return r;
}

// The rows, in table order (the listing follows it).
const std::array<Row, 33> kRows{{
    // 0 makes new arrays plain copies; any other value associative arrays.
    listed("ARRAYASSOCIATIVITY", kOff, 1),
    at_least("CENTEREXE", Imperial{0.12, 3.5}),
    at_least("CHAMFERA", 0.0),
    at_least("CHAMFERB", 0.0),
    at_least("CHAMFERC", 0.0),
    {"CHAMFERD", Rule::Angle, 0.0},
    listed("CHAMMODE", kOff, 0),
    at_least("CIRCLERAD", 0.0),
    listed("CMLJUST", kThree, 0),
    {"CMLSCALE", Rule::Real, Imperial{1.0, 20.0}},
    {"CPLOTSTYLE", Rule::ReadOnly, std::string_view("ByLayer")},
    listed("DIMASSOC", kThree, 2),
    at_least("DONUTID", 0.5),
    above("DONUTOD", 1.0),
    listed("EDGEMODE", kOff, 0),
    {"HPANG", Rule::Angle, 0.0},
    listed("HPDLGMODE", kOff, 1),
    {"HPNAME", Rule::Pattern, std::string_view("ANSI31")},
    above("HPSCALE", 1.0),
    {"INSNAME", Rule::Name, std::string_view("")},
    listed("LWDEFAULT", kLineweights, 25),
    {"OFFSETDIST", Rule::Real, -1.0},
    listed("OFFSETERASE", kOff, 0),
    listed("OFFSETLAYER", kOff, 0),
    ranged("POLYSIDES", 3, 1024, 4),
    listed("PROJMODE", kThree, 1),
    above("REVCLOUDARCLEN", Imperial{0.5, 15.0}),
    ranged("SPLINESEGS", -32768, 32767, 8),
    listed("SPLKNOTS", kThree, 0),
    listed("TEXTFILL", kOff, 1),
    listed("TRIMEXTENDMODE", kOff, 1),
    listed("TRIMMODE", kOff, 1),
    listed("WIPEOUTFRAME", kThree, 1),
}};

// The comparison is exact and case-sensitive, so callers pass the name in capitals as the table
// spells it. The pointer refers to the static table and stays valid.
const Row* find_row(std::string_view name) {
    for (const Row& row : kRows)
        if (row.name == name) return &row;
    return nullptr;
}

// What a refused value was expected to be.
std::string expectation(const Row& row) {
    // List rows spell out their values, such as "0, 1, 2". ReadOnly falls through to an empty
    // text, as set refuses those rows before it asks for an expectation.
    switch (row.rule) {
    case Rule::RealAtLeast:
        return std::string("a number ") + (row.strict ? "above" : "of at least") + " " +
               detail::shortest(row.bound);
    case Rule::Real:
        return "a number";
    case Rule::Angle:
        return "an angle";
    case Rule::List: {
        std::string out;
        for (std::int64_t v : row.listed) {
            if (!out.empty()) out += ", ";
            out += std::to_string(v);
        }
        return out;
    }
    case Rule::Range:
        return std::to_string(row.min) + " to " + std::to_string(row.max);
    case Rule::Pattern:
        return "a hatch pattern name";
    case Rule::Name:
        return "a name, or . for none";
    case Rule::ReadOnly:
        break;
    }
    return {};
}

// The header value a row stores for a JSON argument; none when the value
// fails the row's rule.
std::optional<HVal> read_value(const Session& session, const Row& row, const json& value) {
    switch (row.rule) {
    case Rule::RealAtLeast: {
        const auto v = as_f64(value);
        // The comparisons are negated so that a NaN, for which both > and >= are false, is refused
        // too.
        if (!v || (row.strict ? !(*v > row.bound) : !(*v >= row.bound))) return std::nullopt;
        return HVal(HVal::Real{*v});
    }
    case Rule::Real: {
        const auto v = as_f64(value);
        if (!v) return std::nullopt;
        return HVal(HVal::Real{*v});
    }
    case Rule::Angle: {
        // A number is degrees; text is read in the drawing's angular units,
        // with neither the base angle nor the direction applied.
        std::optional<double> radians;
        if (value.is_number()) {
            // The header holds radians and get converts back: 90 is stored as about 1.5708 and
            // reads as 90 again.
            radians = value.get<double>() * kDegToRad;
        } else if (value.is_string()) {
            const auto parsed = units::parse_units(value.get_ref<const std::string&>(),
                                                   session.angle_settings().units);
            if (parsed) radians = parsed->radians;
        }
        // This also catches JSON that is neither number nor text, which leaves radians empty. The
        // finiteness test comes before full_turn so that no infinity or NaN reaches it.
        if (!radians || !std::isfinite(*radians)) return std::nullopt;
        return HVal(HVal::Real{full_turn(*radians)});
    }
    case Rule::List: {
        // Going through int_value lets true and 1.0 select the listed value 1 just as 1 does.
        const auto v = int_value(value);
        if (!v) return std::nullopt;
        for (std::int64_t allowed : row.listed)
            if (*v == allowed) return HVal(HVal::Int{*v});
        return std::nullopt;
    }
    case Rule::Range: {
        const auto v = int_value(value);
        if (!v || *v < row.min || *v > row.max) return std::nullopt;
        return HVal(HVal::Int{*v});
    }
    case Rule::Pattern: {
        if (!value.is_string()) return std::nullopt;
        // The normalized name is both looked up and stored, so the header does not keep the
        // caller's own spelling.
        std::string name = detail::normalize(value.get_ref<const std::string&>());
        if (!known_pattern(name)) return std::nullopt;
        return HVal(HVal::Str{std::move(name)});
    }
    case Rule::Name: {
        if (!value.is_string()) return std::nullopt;
        const std::string_view text = utf8::trim(value.get_ref<const std::string&>());
        // Trimming comes first, so a text of blanks counts as empty and is refused; clearing the
        // name takes an explicit dot. 255 characters pass and 256 do not.
        if (text.empty() || utf8::count(text) >= kNameLimit) return std::nullopt;
        return HVal(HVal::Str{text == "." ? std::string() : std::string(text)});
    }
    case Rule::ReadOnly:
        break;
    }
    return std::nullopt;
}

} // namespace

// Returns nothing for a name outside the table and for a table row when no document is open.
// Angles come back in degrees.
std::optional<json> get(const Session& session, std::string_view name) {
    if (name == kTransparencyDisplay) return session.settings.transparencyDisplay ? 1 : 0;
    const Row* row = find_row(name);
    if (row == nullptr || !session.has_document()) return std::nullopt;
    const zendral_model::Header& header = session.docs[session.current].drawing->header;

    if (const auto* i = std::get_if<std::int64_t>(&row->fallback)) return header.i64(name, *i);
    if (const auto* text = std::get_if<std::string_view>(&row->fallback))
        return header.str(name, *text);

    double fallback = 0.0;
    if (const auto* pair = std::get_if<Imperial>(&row->fallback)) {
        const HVal* measurement = header.get("MEASUREMENT");
        // Just an integer 1 counts as metric. A missing MEASUREMENT or another value gives the
        // imperial default, so an unset CENTEREXE reads 0.12 and not 3.5.
        const bool metric = measurement != nullptr && *measurement == HVal(HVal::Int{1});
        fallback = metric ? pair->metric : pair->imperial;
    } else {
        fallback = std::get<double>(row->fallback);
    }
    double v = header.f64(name, fallback);
    // The fallback passes through this conversion as well, so the default of an Angle row has to
    // be given in radians.
    if (row->rule == Rule::Angle) v *= kRadToDeg;
    return detail::real(v);
}

// NotInTable is an answer and not an error, which lets the caller tell an unknown name from a
// refused value.
EngineResult<SetAnswer> set(Session& session, std::string_view name, const json& value) {
    if (name == kTransparencyDisplay) {
        const auto v = int_value(value);
        if (!v || (*v != 0 && *v != 1)) return fail(detail::invalid_value(name, "0 or 1"));
        session.settings.transparencyDisplay = *v == 1;
        return SetAnswer::Done;
    }
    const Row* row = find_row(name);
    if (row == nullptr) return SetAnswer::NotInTable;
    if (row->rule == Rule::ReadOnly) return fail(detail::read_only(name));

    auto stored = read_value(session, *row, value);
    if (!stored) return fail(detail::invalid_value(name, expectation(*row)));
    // The writable drawing is requested after the value has passed its rule, so a refused value
    // does not touch the document.
    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    (*drawing)->header.set(name, std::move(*stored));
    return SetAnswer::Done;
}

void list(const Session& session, json& into) {
    const auto add = [&](std::string_view name) {
        const std::string key(name);
        // A name already present keeps its value, so whatever the caller put in first wins and a
        // name found in two of the lists is read once.
        if (into.contains(key)) return;
        // The qualified call goes to the general lookup, since this table's own get has no rows
        // from kDimVars. Names without a value are left out.
        if (auto value = sysvars::get(session, name)) into[key] = std::move(*value);
    };
    add(kTransparencyDisplay);
    for (const Row& row : kRows) add(row.name);
    for (const zendral_model::DimVar& dim : zendral_model::kDimVars) add(dim.var);
}

bool read_only(std::string_view name) {
    const Row* row = find_row(name);
    return row != nullptr && row->rule == Rule::ReadOnly;
}

// Turns a JSON value into a whole number without rounding: 4.0 gives 4, 4.5 gives nothing.
std::optional<std::int64_t> int_value(const json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    // Tested before the signed case because the JSON library also reports unsigned numbers as
    // integers, and one above the signed maximum would wrap to a negative.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double v = value.get<double>();
        // Below 1e15 a double holds whole numbers exactly, so the cast neither overflows nor loses
        // digits.
        if (!std::isfinite(v) || std::trunc(v) != v || !(std::abs(v) < 1e15)) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    if (value.is_string())
        return zendral_model::parse_decimal_i64(utf8::trim(value.get_ref<const std::string&>()));
    return std::nullopt;
}

} // namespace zendral_engine::sysvars::table
