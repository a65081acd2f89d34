// Reading, setting and listing system variables by name: the resolution order
// (catalogue, setting table, header, dimension style), the conversions of a
// JSON argument, and the angle-list text of the additional polar angles.
#include "zendral_engine/sysvars/sysvars.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "sysvars_detail.hpp"
#include "zendral_base/json_number.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/user_text.hpp"
#include "zendral_model/dim_vars.hpp"
#include "zendral_model/header.hpp"
#include "zendral_model/library.hpp"

namespace zendral_engine::sysvars {

using json = nlohmann::json;
using zendral_base::fail;
using zendral_model::Header;
using zendral_model::HVal;
using zendral_geom::Vec2;
namespace utf8 = zendral_base::utf8;

namespace {

// The names `set` always refuses.
constexpr std::array<std::string_view, 12> kReadOnly = {
    "CMDNAMES", "DWGNAME",  "DBMOD",  "BLOCKEDITOR", "CTAB",    "LASTPOINT",
    "VIEWCTR",  "VIEWSIZE", "EXTMIN", "EXTMAX",      "UNDOCTL", "UNDOMARKS",
};

// The names the listing reads first, in this order.
constexpr std::array<std::string_view, 57> kListed = {
    "OSMODE",
    "OSNAPHATCH",
    "ANNOAUTOSCALE",
    "ORTHOMODE",
    "POLARMODE",
    "POLARANG",
    "POLARADDANG",
    "POLARDIST",
    "SNAPTYPE",
    "AUTOSNAP",
    "QNEWTEMPLATE",
    "GRIDMODE",
    "SNAPMODE",
    "SNAPSTYL",
    "SNAPISOPAIR",
    "SNAPUNIT",
    "GRIDUNIT",
    "UNDOCTL",
    "UNDOMARKS",
    "GRIDMAJOR",
    "DYNDIGRIP",
    "DYNDIVIS",
    "DYNMODE",
    "DYNPIFORMAT",
    "DYNPICOORDS",
    "DYNPROMPT",
    "LWDISPLAY",
    "PLOTTRANSPARENCYOVERRIDE",
    "SELECTSIMILARMODE",
    "OBJECTISOLATIONMODE",
    "QPMODE",
    "HIGHLIGHT",
    "SELECTIONEFFECT",
    "SELECTIONPREVIEW",
    "PREVIEWEFFECT",
    "PREVIEWFILTER",
    "GRIPS",
    "GRIPOBJLIMIT",
    "SELECTIONAREA",
    "WINDOWAREACOLOR",
    "CROSSINGAREACOLOR",
    "SELECTIONAREAOPACITY",
    "PICKBOX",
    "APERTURE",
    "PICKFIRST",
    "ACADLSPASDOC",
    "PICKADD",
    "PICKSTYLE",
    "GRIPSIZE",
    "CURSORSIZE",
    "MAXARRAY",
    "ZOOMFACTOR",
    "LASTPOINT",
    "FONTALT",
    "FONTFALLBACK",
    "SAVETIME",
    "SAVEFILEPATH",
};

using detail::kDegToRad;
using detail::kRadToDeg;
using detail::kTau;
// The most angles one additional-angle list may hold; parse_angle_list refuses a longer list
// instead of cutting it.
constexpr std::size_t kMaxAngles = 10;

// A JSON integer as a signed 64-bit value; none for an unsigned one beyond it.
std::optional<std::int64_t> json_i64(const json& value) {
    // Unsigned must be tested first, because nlohmann's is_number_integer is also true for
    // unsigned values and a large one would turn negative in the signed read below.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
}

// The header value a JSON argument stands for before the existing variable's
// kind is taken into account; none for a value no header variable can hold.
std::optional<HVal> candidate(const json& value) {
    if (value.is_boolean()) return HVal(HVal::Int{value.get<bool>() ? 1 : 0});
    // An unsigned integer too large for 64 signed bits is kept as a real, at the cost of its last
    // digits.
    if (value.is_number_integer()) {
        if (const auto i = json_i64(value)) return HVal(HVal::Int{*i});
        return HVal(HVal::Real{static_cast<double>(value.get<std::uint64_t>())});
    }
    if (value.is_number_float()) {
        const double v = value.get<double>();
        if (!std::isfinite(v)) return std::nullopt;
        return HVal(HVal::Real{v});
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        const std::string_view trimmed = utf8::trim(text);
        // Integer is tried before real, so "12" becomes an Int and "12.5" a Real. Text that is
        // neither stays a string with its outer spaces, since only the trimmed copy was parsed.
        if (const auto i = zendral_model::parse_decimal_i64(trimmed)) return HVal(HVal::Int{*i});
        if (const auto r = zendral_model::parse_decimal_f64(trimmed); r && std::isfinite(*r))
            return HVal(HVal::Real{*r});
        return HVal(HVal::Str{text});
    }
    if (value.is_array() || value.is_object()) {
        if (const auto p = as_pt(value)) return HVal(HVal::Point{{p->x, p->y, 0.0}});
    }
    return std::nullopt;
}

// The JSON text of a number as a string variable stores it.
std::string number_text(const json& value) {
    if (value.is_number_integer()) return value.dump();
    return zendral_base::json_number(value.get<double>());
}

// The candidate fitted to the kind of the variable already in the header; none
// when it does not fit. A header variable keeps its kind once it exists.
std::optional<HVal> fit_existing(const HVal& existing, const HVal& cand, const json& value) {
    // The kind is chosen by what the header already holds, not by the argument. The candidate
    // serves the numeric kinds; strings and points go back to the raw JSON, because the candidate
    // has already lost the original wording.
    return std::visit(
        [&](const auto& old) -> std::optional<HVal> {
            using T = std::decay_t<decltype(old)>;
            if constexpr (std::is_same_v<T, HVal::Int>) {
                if (std::holds_alternative<HVal::Int>(cand.value)) return cand;
                if (const auto* r = std::get_if<HVal::Real>(&cand.value)) {
                    // A real fits an integer variable only when it is whole: 3.0 is stored as 3
                    // and 2.5 is refused. The bound keeps the cast within the 64-bit range.
                    if (std::abs(r->value) < 1e15 && std::trunc(r->value) == r->value)
                        return HVal(HVal::Int{static_cast<std::int64_t>(r->value)});
                }
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, HVal::Real>) {
                // Text that did not parse as a number, and points, are refused here; integers and
                // booleans, already an Int by now, widen to a real.
                if (std::holds_alternative<HVal::Str>(cand.value) ||
                    std::holds_alternative<HVal::Point>(cand.value))
                    return std::nullopt;
                const auto v = cand.as_f64();
                if (!v || !std::isfinite(*v)) return std::nullopt;
                return HVal(HVal::Real{*v});
            } else if constexpr (std::is_same_v<T, HVal::Str>) {
                // Uses the argument itself, so the string "12" stays text although its candidate
                // is an Int. Booleans, arrays and objects do not fit a string variable.
                if (value.is_number()) return HVal(HVal::Str{number_text(value)});
                if (value.is_string()) return HVal(HVal::Str{value.get<std::string>()});
                return std::nullopt;
            } else {
                // A single number fits too and fills both axes, so 5 is stored as (5, 5, 0).
                const auto p = as_pt(value);
                if (!p) return std::nullopt;
                return HVal(HVal::Point{{p->x, p->y, 0.0}});
            }
        },
        existing.value);
}

// Whether a MEASUREMENT value makes a drawing metric, as the pattern library
// reads it.
bool is_metric(const HVal* measurement) {
    // A missing variable counts as not metric, and so does a value other than 1. A change from 0
    // to 2 is therefore no change of units.
    return measurement != nullptr && measurement->as_i64() == 1;
}

const DocState* current_doc(const Session& session) {
    return session.has_document() ? &session.docs[session.current] : nullptr;
}

// A dimension variable the header does not hold, read from the current style.
std::optional<json> dim_style_value(const zendral_model::Drawing& drawing, std::string_view name) {
    for (const zendral_model::DimVar& row : zendral_model::kDimVars) {
        if (row.var != name) continue;
        const zendral_model::DimStyle* style =
            drawing.dim_style(drawing.header.str("DIMSTYLE", "Standard"));
        if (style == nullptr) return std::nullopt;
        // The style is read through its JSON form, so the field name in the table must equal the
        // key written there; a key that is absent gives no value.
        const json fields = zendral_model::to_json_value(*style);
        const auto it = fields.find(std::string(row.field));
        if (it == fields.end()) return std::nullopt;
        // An on/off setting reads as the 0 or 1 the header holds once it is
        // set, so that its value looks the same before and after.
        if (it->is_boolean()) return json(it->get<bool>() ? 1 : 0);
        return *it;
    }
    return std::nullopt;
}

} // namespace

// --- Shared pieces ---

namespace detail {

// Brings an angle into [0, 2π). fmod keeps the sign of its argument, so -π/2 first stays negative
// and then becomes 3π/2.
double full_turn(double radians) {
    double r = std::fmod(radians, kTau);
    if (r < 0.0) r += kTau;
    // Adding a full turn to a tiny negative such as -1e-20 rounds to exactly 2π, which would fall
    // outside the half-open range.
    return r >= kTau ? 0.0 : r;
}

// The lookups in get and set compare names in this form, so " osmode " and "OSMODE" reach the same
// variable. Only ASCII letters change case.
std::string normalize(std::string_view name) {
    return zendral_base::utf8::ascii_upper(utf8::trim(name));
}

// An empty expectation leaves out the bracketed part of the message.
EngineError invalid_value(std::string_view name, std::string_view expectation) {
    if (expectation.empty())
        return EngineError::invalid_params(
            "setvar", UserText("invalid value for {name}", {{"name", std::string(name)}}));
    return EngineError::invalid_params(
        "setvar", UserText("invalid value for {name} ({expected})",
                           {{"name", std::string(name)}, {"expected", std::string(expectation)}}));
}

EngineError read_only(std::string_view name) {
    return EngineError::invalid_params(
        "setvar", UserText("{name} is read-only", {{"name", std::string(name)}}));
}

json real(double value) {
    return std::isfinite(value) ? json(value) : json();
}

std::string shortest(double value) {
    // Room for the longest plain form of any double (about 330 characters).
    char buffer[400];
    // Without a precision argument to_chars writes the fewest digits that read back to the same
    // double, and the fixed format rules out an exponent: 0.1 stays "0.1". It adds no terminating
    // zero, hence the string built up to `end`.
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc()) return zendral_base::json_number(value);
    return std::string(buffer, end);
}

} // namespace detail

// --- Access ---

std::optional<json> get(const Session& session, std::string_view name) {
    // The first source that knows the name answers. A name the catalogue handles ends the search
    // even when it has no value, so a header variable of the same name is not consulted. The
    // catalogue and the setting table can answer without an open document.
    const std::string key = detail::normalize(name);
    if (const detail::CatalogueGet found = detail::catalogue_get(session, key); found.handled)
        return found.value;
    if (auto value = table::get(session, key)) return value;
    const DocState* doc = current_doc(session);
    if (doc == nullptr) return std::nullopt;
    if (const HVal* v = doc->drawing->header.get(key)) return zendral_model::to_json_value(*v);
    return dim_style_value(*doc->drawing, key);
}

EngineResult<void> set(Session& session, std::string_view name, const json& value) {
    const std::string key = detail::normalize(name);
    // Tested before any source is asked, so a read-only name is refused whatever the value and
    // whether or not a document is open.
    if (is_read_only(key)) return fail(detail::read_only(key));
    // An empty result means the catalogue does not handle this name; otherwise its success or
    // error is final.
    if (auto done = detail::catalogue_set(session, key, value)) return std::move(*done);

    // Three outcomes: an error, Done, or an answer that the table does not own the name, which
    // sends the value on to the header.
    const auto answer = table::set(session, key, value);
    if (!answer) return fail(answer.error());
    if (*answer == table::SetAnswer::Done) return {};

    if (!session.has_document()) return fail(EngineError::no_document());
    // The value is checked before the drawing is taken for change: taking it
    // copies a shared drawing, and a refused value must leave it untouched.
    const auto cand = candidate(value);
    if (!cand) return fail(detail::invalid_value(key));
    const DocState& doc = session.docs[session.current];
    // A name the header lacks takes the kind of the candidate, and later calls must then fit that
    // kind.
    std::optional<HVal> stored = cand;
    if (const HVal* existing = doc.drawing->header.get(key))
        stored = fit_existing(*existing, *cand, value);
    if (!stored) return fail(detail::invalid_value(key));

    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    // The units decide what new hatches take; the hatches already drawn keep
    // the lines they have now.
    if (key == "MEASUREMENT" && is_metric(doc.drawing->header.get(key)) != is_metric(&*stored))
        zendral_model::library::keep_hatch_lines(**drawing);
    (*drawing)->header.set(key, std::move(*stored));
    return {};
}

json list(const Session& session) {
    json out = json::object();
    // Names without a value at present, such as header variables while no document is open, are
    // left out of the listing.
    for (std::string_view name : kListed) {
        if (auto value = get(session, name)) out[std::string(name)] = std::move(*value);
    }
    if (const DocState* doc = current_doc(session)) {
        for (const auto& [name, value] : doc->drawing->header.vars()) {
            // These variables are kept out of the listing only; get has no such filter.
            if (name.starts_with("ZENDRAL_")) continue;
            // These three are read through get, so the listing shows them as a single read does;
            // the others show the header value directly.
            if (name == "ANGBASE" || name == "SNAPUNIT" || name == "GRIDUNIT")
                out[name] = get(session, name).value_or(json());
            else
                out[name] = zendral_model::to_json_value(value);
        }
    }
    // Runs last and receives the object with everything gathered so far.
    table::list(session, out);
    return out;
}

// Trims and ignores case itself, so callers may pass a name as typed; the table is given the
// upper-case form.
bool is_read_only(std::string_view name) {
    const std::string_view trimmed = utf8::trim(name);
    for (std::string_view ro : kReadOnly)
        if (utf8::ascii_iequal(trimmed, ro)) return true;
    return table::read_only(zendral_base::utf8::ascii_upper(trimmed));
}

// --- Angle lists ---

std::optional<std::vector<double>> parse_angle_list(std::string_view text) {
    // Takes degrees and returns radians: "90" gives about 1.5708. One bad piece refuses the whole
    // list, so no partial list comes out, while empty text gives an empty list.
    std::vector<double> angles;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = utf8::trim(text.substr(start, end - start));
        start = end + 1;
        // Empty pieces are skipped, so "15;;30;" holds two angles.
        if (piece.empty()) continue;
        const auto degrees = zendral_model::parse_decimal_f64(piece);
        if (!degrees || !std::isfinite(*degrees)) return std::nullopt;
        // Tested before adding, so ten angles pass and the eleventh refuses the list.
        if (angles.size() == kMaxAngles) return std::nullopt;
        angles.push_back(*degrees * kDegToRad);
    }
    return angles;
}

// The reverse of parse_angle_list up to rounding: π/6 and π/4 give "30;45". Rounding hides the
// small error of the trip through radians, which could otherwise show as a long tail of digits.
std::string format_angle_list(const std::vector<double>& radians) {
    std::string out;
    for (std::size_t i = 0; i < radians.size(); ++i) {
        if (i > 0) out += ';';
        // Six decimals, halves away from zero; a rounded -0 is written as 0.
        double degrees = std::round(radians[i] * kRadToDeg * 1e6) / 1e6;
        if (degrees == 0.0) degrees = 0.0;
        out += detail::shortest(degrees);
    }
    return out;
}

// --- Conversions ---

std::optional<std::int64_t> as_i(const json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer()) return json_i64(value);
    if (value.is_string())
        return zendral_model::parse_decimal_i64(utf8::trim(value.get_ref<const std::string&>()));
    return std::nullopt;
}

// Every integer other than 0 counts as true, in a number or in text: -1 and "2" are true, "0" is
// false.
std::optional<bool> as_bool(const json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number_integer()) {
        const auto i = json_i64(value);
        if (!i) return std::nullopt;
        return *i != 0;
    }
    if (value.is_string()) {
        const auto i =
            zendral_model::parse_decimal_i64(utf8::trim(value.get_ref<const std::string&>()));
        if (!i) return std::nullopt;
        return *i != 0;
    }
    return std::nullopt;
}

// Text goes through the distance parser, so it may be written as a distance is typed. Booleans
// give none, unlike in as_i.
std::optional<double> as_f64(const json& value) {
    std::optional<double> v;
    if (value.is_number())
        v = value.get<double>();
    else if (value.is_string())
        v = units::parse_distance(value.get_ref<const std::string&>());
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

// A full point is tried first; a lone number or distance then serves for both axes, so 10 becomes
// (10, 10), as equal grid or snap spacing needs.
std::optional<Vec2> as_pt(const json& value) {
    if (const auto p = point_value(value)) return p;
    if (value.is_number() || value.is_string()) {
        if (const auto v = as_f64(value)) return Vec2{*v, *v};
    }
    return std::nullopt;
}

std::optional<std::uint8_t> small(const json& value, std::uint8_t max) {
    const auto i = as_i(value);
    // The range is checked on the 64-bit value before narrowing; otherwise 256 would wrap to 0 and
    // pass as valid. With max 3, the values 0 to 3 are accepted and 4 is refused.
    if (!i || *i < 0 || *i > max || *i > 255) return std::nullopt;
    return static_cast<std::uint8_t>(*i);
}

} // namespace zendral_engine::sysvars
