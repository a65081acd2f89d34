/*
 * Converts plot styles and their tables to and from JSON, both as bare records and as a versioned
 * file. The file form is the table's JSON object with an extra marker key that holds the format
 * version. Reading a file goes through size limit, parsing, marker and version before the fields
 * are read, and ends with the table being sanitized; the bare record readers leave that last step
 * out. Two writers exist, one building a JSON value and one appending text directly, and they must
 * agree on which fields they leave out.
 */
#include "zendral_model/plot_style_file.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <vector>

#include "record_json.hpp"
#include "zendral_base/json_error.hpp"
#include "zendral_base/json_string.hpp"
#include "zendral_base/utf8.hpp"

namespace zendral_model {

using nlohmann::json;
using zendral_base::fail;
using zendral_base::Result;
using zendral_color::Rgb;
namespace je = zendral_base::json_error;
namespace rj = record_json;

namespace {

constexpr std::string_view kMarker = "zendralPlotStyleTable";

// In these name lists the index is the numeric value of the enumerator, for writing and for
// enum_named. Reordering a list or an enum alone would silently change the meaning of stored
// styles.
constexpr std::array<std::string_view, 2> kKinds = {"colorDependent", "named"};
constexpr std::array<std::string_view, 5> kEnds = {"object", "butt", "square", "round", "diamond"};
constexpr std::array<std::string_view, 5> kJoins = {"object", "miter", "bevel", "round", "diamond"};
constexpr std::array<std::string_view, 10> kFills = {
    "object",         "solid",     "checkerboard", "crosshatch", "diamonds",
    "horizontalBars", "slantLeft", "slantRight",   "squareDots", "verticalBars"};

template <std::size_t N>
std::string_view name_of(const std::array<std::string_view, N>& names, std::uint8_t value) {
    // A value outside the list is written as its first name, so a damaged enum cannot read past
    // the array.
    return value < N ? names[value] : names[0];
}

// The enumerator whose name the value is, exactly.
template <class E, std::size_t N>
std::optional<E> enum_named(const json& v, const std::array<std::string_view, N>& names) {
    // Checked before get_ref, which throws when the value is not a string.
    if (!v.is_string()) return std::nullopt;
    const std::string& text = v.get_ref<const std::string&>();
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == text) return static_cast<E>(i);
    return std::nullopt;
}

Result<void> read_optional_string(const json& v, std::optional<std::string>& out) {
    // An explicit null clears the setting and is not an error.
    if (v.is_null()) {
        out.reset();
        return {};
    }
    if (!v.is_string()) return fail(je::invalid_type(v, "a string or null"));
    out = v.get<std::string>();
    return {};
}

Result<void> read_optional_u16(const json& v, std::optional<std::uint16_t>& out) {
    if (v.is_null()) {
        out.reset();
        return {};
    }
    // Read into a local first, so that a failed read leaves the previous value of the output
    // untouched.
    std::uint16_t n = 0;
    auto r = rj::read(v, n);
    if (!r) return r;
    out = n;
    return {};
}

Result<void> read_color(const json& v, std::optional<Rgb>& out) {
    auto c = plotstyle::rgb_hex::deserialize(v);
    if (!c) return fail(c.error());
    // The result holds an optional of its own: a null colour is a success that clears the setting,
    // which differs from the failure handled above.
    out = *c;
    return {};
}

Result<void> read_styles(const json& v, std::vector<PlotStyle>& out) {
    return rj::read_items(v, out, "a sequence", plotstyle::style_from_json);
}

// A key repeated within an object keeps its last value, and nesting is
// bounded so that hostile text cannot exhaust memory.
Result<json> parse_file(std::string_view text) {
    return zendral_base::parse_json(text, {.last_duplicate_wins = true, .max_depth = 256});
}

} // namespace

namespace plotstyle {

namespace rgb_hex {

// Writes two lower-case digits per channel, high half first. For a channel of 200, 200 >> 4 is 12
// and 200 & 15 is 8, giving "c8"; the colour 200, 16, 0 becomes "#c81000".
std::string serialize(Rgb c) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "#";
    for (std::uint8_t b : {c.r, c.g, c.b}) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// Accepts null for no colour, a string of six hex digits, or an array of three integers. The text
// may have blanks around it and zero or more leading # signs, so "FF8000" and " #ff8000 " both
// pass, but the three-digit form "#f80" does not.
Result<std::optional<Rgb>> deserialize(const json& v) {
    if (v.is_null()) return std::optional<Rgb>();
    if (v.is_string()) {
        std::string_view s = zendral_base::utf8::trim(v.get_ref<const std::string&>());
        while (!s.empty() && s.front() == '#') s.remove_prefix(1);
        // Length and digits are checked here, so parse_hex only ever sees six hex digits and the
        // accepted forms don't depend on how lenient it is.
        const bool hex = s.size() == 6 && std::all_of(s.begin(), s.end(), [](char ch) {
                             return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') ||
                                    (ch >= 'A' && ch <= 'F');
                         });
        const auto rgb = hex ? Rgb::parse_hex(s) : std::nullopt;
        if (!rgb) return fail(std::string("colour must be \"#rrggbb\""));
        return std::optional<Rgb>(*rgb);
    }
    if (v.is_array() && v.size() == 3) {
        std::array<std::uint8_t, 3> parts{};
        bool ok = true;
        // Stops at the first part that cannot be read; the array then gets the same error as a
        // value of the wrong type.
        for (std::size_t i = 0; i < 3 && ok; ++i) ok = static_cast<bool>(rj::read(v[i], parts[i]));
        if (ok) return std::optional<Rgb>(Rgb{parts[0], parts[1], parts[2]});
    }
    return fail(je::invalid_type(v, "a colour: a \"#rrggbb\" string or an array of three "
                                    "integers from 0 to 255"));
}

} // namespace rgb_hex

// Writes the name in every case and other fields only where they differ from the plain object
// style, which keeps tables of 255 mostly unchanged styles small. A field added here also belongs
// in append_json and style_from_json.
json to_json_value(const PlotStyle& s) {
    json o = json::object();
    o["name"] = s.name;
    if (!s.description.empty()) o["description"] = s.description;
    if (s.color) o["color"] = rgb_hex::serialize(*s.color);
    if (s.grayscale) o["grayscale"] = true;
    // Full screening of 100 is the unchanged state and is left out; 0 is a real setting and is
    // written.
    if (s.screening < 100) o["screening"] = s.screening;
    if (s.linetype) o["linetype"] = *s.linetype;
    if (s.lineweight) o["lineweight"] = *s.lineweight;
    if (s.end != EndStyle::object)
        o["end"] = std::string(name_of(kEnds, static_cast<std::uint8_t>(s.end)));
    if (s.join != JoinStyle::object)
        o["join"] = std::string(name_of(kJoins, static_cast<std::uint8_t>(s.join)));
    if (s.fill != FillStyle::object)
        o["fill"] = std::string(name_of(kFills, static_cast<std::uint8_t>(s.fill)));
    return o;
}

// Unlike a style, a table has all its fields written, even an empty description.
json to_json_value(const PlotStyleTable& t) {
    json styles = json::array();
    for (const PlotStyle& s : t.styles) styles.push_back(to_json_value(s));
    return json{{"name", t.name},
                {"description", t.description},
                {"kind", std::string(name_of(kKinds, static_cast<std::uint8_t>(t.kind)))},
                {"styles", std::move(styles)}};
}

// Appends the same fields under the same conditions as to_json_value, but without building a JSON
// tree. The order of the keys differs: here it is the order of the calls, while nlohmann::json
// sorts its object keys, so the two texts should not be compared byte by byte.
void append_json(std::string& out, const PlotStyle& s) {
    out += '{';
    rj::key(out, "name", true);
    rj::put(out, s.name);
    if (!s.description.empty()) {
        rj::key(out, "description");
        rj::put(out, s.description);
    }
    if (s.color) {
        rj::key(out, "color");
        rj::put(out, rgb_hex::serialize(*s.color));
    }
    if (s.grayscale) {
        rj::key(out, "grayscale");
        rj::put(out, true);
    }
    if (s.screening < 100) {
        rj::key(out, "screening");
        rj::put_uint(out, s.screening);
    }
    if (s.linetype) {
        rj::key(out, "linetype");
        rj::put(out, *s.linetype);
    }
    if (s.lineweight) {
        rj::key(out, "lineweight");
        rj::put_uint(out, *s.lineweight);
    }
    if (s.end != EndStyle::object) {
        rj::key(out, "end");
        rj::put(out, name_of(kEnds, static_cast<std::uint8_t>(s.end)));
    }
    if (s.join != JoinStyle::object) {
        rj::key(out, "join");
        rj::put(out, name_of(kJoins, static_cast<std::uint8_t>(s.join)));
    }
    if (s.fill != FillStyle::object) {
        rj::key(out, "fill");
        rj::put(out, name_of(kFills, static_cast<std::uint8_t>(s.fill)));
    }
    out += '}';
}

void append_json(std::string& out, const PlotStyleTable& t) {
    out += '{';
    rj::key(out, "name", true);
    rj::put(out, t.name);
    rj::key(out, "description");
    rj::put(out, t.description);
    rj::key(out, "kind");
    rj::put(out, name_of(kKinds, static_cast<std::uint8_t>(t.kind)));
    rj::key(out, "styles");
    out += '[';
    for (std::size_t i = 0; i < t.styles.size(); ++i) {
        // The comma goes before each style but the first, so an empty table gives "[]" and no
        // comma trails.
        if (i > 0) out += ',';
        append_json(out, t.styles[i]);
    }
    out += "]}";
}

std::optional<EndStyle> end_style_from_json(const json& value) {
    return enum_named<EndStyle>(value, kEnds);
}

std::optional<JoinStyle> join_style_from_json(const json& value) {
    return enum_named<JoinStyle>(value, kJoins);
}

std::optional<FillStyle> fill_style_from_json(const json& value) {
    return enum_named<FillStyle>(value, kFills);
}

// Starts from a plain object style and lets the field readers write straight into it. The value is
// returned as read: names are not trimmed and limits such as the top screening of 100 are not
// applied, which is left to PlotStyleTable::sanitized.
Result<PlotStyle> style_from_json(const json& value) {
    PlotStyle s = PlotStyle::object("");
    auto r = rj::read_record(
        value, "struct PlotStyle",
        {
            rj::field("name", s.name),
            rj::field("description", s.description),
            rj::Field{"color", [&s](const json& v) { return read_color(v, s.color); }},
            rj::field("grayscale", s.grayscale),
            rj::field("screening", s.screening),
            rj::Field{"linetype",
                      [&s](const json& v) { return read_optional_string(v, s.linetype); }},
            rj::Field{"lineweight",
                      [&s](const json& v) { return read_optional_u16(v, s.lineweight); }},
            rj::Field{
                "end",
                [&s](const json& v) { return rj::read_unit_variant(v, s.end, kEnds, "EndStyle"); }},
            rj::Field{"join",
                      [&s](const json& v) {
                          return rj::read_unit_variant(v, s.join, kJoins, "JoinStyle");
                      }},
            rj::Field{"fill",
                      [&s](const json& v) {
                          return rj::read_unit_variant(v, s.fill, kFills, "FillStyle");
                      }},
        },
        "struct PlotStyle with 10 elements");
    // The error is wrapped again because the record reader returns a Result without a value, a
    // different type from the one returned here.
    if (!r) return fail(r.error());
    return s;
}

// Reads the fields only. It neither looks at the file marker nor sanitizes, so a table obtained
// here may have duplicate names or lack Normal; from_file_text adds both steps.
Result<PlotStyleTable> table_from_json(const json& value) {
    PlotStyleTable t;
    auto r = rj::read_record(
        value, "struct PlotStyleTable",
        {
            rj::field("name", t.name),
            rj::field("description", t.description),
            rj::Field{"kind",
                      [&t](const json& v) {
                          return rj::read_unit_variant(v, t.kind, kKinds, "PlotStyleKind");
                      }},
            rj::Field{"styles",
                      [&t](const json& v) { return read_styles(v, t.styles.records_mut()); }},
        },
        "struct PlotStyleTable with 4 elements");
    if (!r) return fail(r.error());
    return t;
}

Result<PlotStyleTable> table_from_json_text(std::string_view text) {
    // Uses the parser's default options, not the ones parse_file sets for table files.
    auto value = zendral_base::parse_json(text);
    if (!value) return fail(value.error());
    return table_from_json(*value);
}

} // namespace plotstyle

std::string PlotStyleTable::to_file_text() const {
    json value = plotstyle::to_json_value(*this);
    // The marker sits beside the table's own fields in the top-level object. As keys are sorted,
    // it comes last in the text, after "styles".
    value[std::string(kMarker)] = plotstyle::kFileVersion;
    // Text that is not UTF-8 is written with U+FFFD in place of the bad bytes,
    // as every JSON text of the system is, so the writer cannot fail.
    return value.dump(2, ' ', false, json::error_handler_t::replace);
}

Result<PlotStyleTable> PlotStyleTable::from_file_text(std::string_view text) {
    // Tested before parsing, so that an oversized text costs no parsing work. A text of exactly
    // the limit is still accepted.
    if (text.size() > plotstyle::kMaxFileBytes) {
        return fail(std::string("the plot style table file is too large"));
    }
    auto value = parse_file(text);
    if (!value) return fail("not a Vantor CAD plot style table: " + value.error());
    // The marker is looked up before the fields are read, so that some other JSON document is
    // reported as not being a table and not as a table with bad fields.
    const auto version = rj::file_marker(*value, kMarker);
    if (!version) {
        return fail(std::string("not a Vantor CAD plot style table (no `zendralPlotStyleTable`)"));
    }
    // A newer version has its own message, as the user can act on it; the next test then catches
    // the remaining mismatches, which are lower numbers.
    if (*version > plotstyle::kFileVersion) {
        return fail("plot style table format version " + std::to_string(*version) +
                    " is newer than this Vantor CAD reads");
    }
    if (*version != plotstyle::kFileVersion) {
        return fail("plot style table format version " + std::to_string(*version) +
                    " is not one this Vantor CAD reads");
    }
    auto table = plotstyle::table_from_json(*value);
    if (!table) return fail("bad plot style table: " + table.error());
    // Brings the values from the file into the limits the rest of the model relies on: a screening
    // of 150 becomes 100, and a colour-dependent table with 3 styles is filled up to 255.
    return sanitized(std::move(*table));
}

} // namespace zendral_model
