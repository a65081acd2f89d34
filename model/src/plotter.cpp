/*
 * Turns plotter configurations into JSON text and back, and brings names, sizes and lists into
 * fixed limits on both ways. Reading runs from text to parsed JSON, marker and version check,
 * field readers, then `sanitized`; writing sanitizes a copy first and dumps that. The field
 * readers check kinds and shapes, not ranges, so limits, duplicate papers and the default paper
 * are settled in `sanitized`. Papers are matched by `key`, which ignores ASCII case, white space,
 * hyphens and underscores.
 */
#include "zendral_model/plotter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <unicode/uchar.h>

#include "record_json.hpp"
#include "zendral_base/json_error.hpp"
#include "zendral_base/utf8.hpp"

namespace zendral_model::plotter {

using nlohmann::json;
using zendral_base::fail;
using zendral_base::Result;
namespace je = zendral_base::json_error;
namespace rj = record_json;
namespace u8 = zendral_base::utf8;

namespace {

constexpr std::string_view kPlotterMarker = "zendralPlotter";
constexpr std::size_t kMaxNameChars = 100;
constexpr std::size_t kMaxDescriptionChars = 1000;
constexpr double kMinSide = 1.0;
constexpr double kMaxSide = 5080.0;
constexpr double kMaxMargin = 1000.0;

// The position of a name is its enumerator's numeric value, both when reading and when writing, so
// these two lists must keep the order of their enums.
constexpr std::array<std::string_view, 2> kOrientationNames = {"portrait", "landscape"};
constexpr std::array<std::string_view, 3> kOutputNames = {"pdf", "png", "svg"};

bool plotter_is_control(char32_t cp) {
    return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F);
}

// The text's code points as UTF-8, each kept when `keep` says so, at most
// `limit` of them. Malformed bytes become U+FFFD first, so the result is
// always valid UTF-8.
template <class Keep>
std::string plotter_filter_chars(std::string_view text, std::size_t limit, Keep keep) {
    const std::string valid = u8::lossy(text);
    std::string out;
    // A code point takes at most four bytes in UTF-8, so this covers the longest result without
    // reserving for a huge input.
    out.reserve(std::min(valid.size(), limit * 4));
    std::size_t pos = 0;
    std::size_t kept = 0;
    while (pos < valid.size() && kept < limit) {
        const char32_t cp = u8::decode(valid, pos);
        // Dropped code points do not count towards `limit`: 100 letters mixed with control
        // characters all stay.
        if (!keep(cp)) continue;
        u8::append(out, cp);
        ++kept;
    }
    return out;
}

// A finite value within [lo, hi]; anything else becomes `otherwise`. Adding
// 0.0 turns a negative zero into zero so that it is written as 0.0.
double plotter_clamp(double v, double lo, double hi, double otherwise) {
    if (!std::isfinite(v)) return otherwise;
    return std::clamp(v, lo, hi) + 0.0;
}

// An enumeration value: its exact lower-case name, or {"name": null}. An
// object of several members is refused as such rather than as a map.
template <class E, std::size_t N>
Result<void> plotter_read_enum(const json& v, E& out, const std::array<std::string_view, N>& names,
                               std::string_view type) {
    // An empty object is refused here too, since its size is 0.
    if (v.is_object() && v.size() != 1) {
        return fail(je::invalid_length(v.size(), "an object with exactly one member for enum " +
                                                     std::string(type)));
    }
    return rj::read_unit_variant(v, out, names, type);
}

Result<void> plotter_read_margins(const json& v, std::array<double, 4>& out) {
    constexpr std::string_view kExpected = "an array of 4 numbers (left, bottom, right, top)";
    if (!v.is_array()) return fail(je::invalid_type(v, kExpected));
    if (v.size() != 4) return fail(je::invalid_length(v.size(), kExpected));
    // The four numbers are gathered aside, so a bad third value leaves `out` as it was.
    std::array<double, 4> m{};
    for (std::size_t i = 0; i < 4; ++i) {
        auto r = rj::read(v[i], m[i]);
        if (!r) return r;
    }
    out = m;
    return {};
}

// No field is required: an absent one keeps the default of a new DevicePaper. The array form goes
// by position, so ["A4", 210, 297] sets name, width and height and leaves the margins alone.
// Adding or reordering fields changes what such arrays mean.
Result<DevicePaper> plotter_paper_from_json(const json& value) {
    DevicePaper p;
    auto r = rj::read_record(
        value, "struct DevicePaper",
        {
            rj::field("name", p.name),
            rj::field("width", p.width),
            rj::field("height", p.height),
            rj::Field{"margins",
                      [&p](const json& v) { return plotter_read_margins(v, p.margins); }},
        },
        "struct DevicePaper with at most 4 elements");
    if (!r) return fail(r.error());
    return p;
}

Result<void> plotter_read_papers(const json& v, std::vector<DevicePaper>& out) {
    return rj::read_items(v, out, "a sequence of papers", plotter_paper_from_json);
}

// Only the members of the configuration are read; the marker and any other
// key are skipped. The top level is always an object here (the marker check
// has passed).
Result<PlotterConfig> plotter_config_from_json(const json& value) {
    PlotterConfig c;
    for (const auto& [k, v] : value.items()) {
        // Starts as a success, so a key that matches no branch passes through.
        Result<void> r = {};
        if (k == "name") {
            r = rj::read(v, c.name);
        } else if (k == "description") {
            r = rj::read(v, c.description);
        } else if (k == "output") {
            r = plotter_read_enum(v, c.output, kOutputNames, "PlotOutput");
        } else if (k == "resolution") {
            r = rj::read(v, c.resolution);
        } else if (k == "orientation") {
            r = plotter_read_enum(v, c.orientation, kOrientationNames, "Orientation");
        } else if (k == "defaultPaper") {
            r = rj::read(v, c.defaultPaper);
        } else if (k == "papers") {
            r = plotter_read_papers(v, c.papers);
        }
        // The first failure ends the reading. nlohmann's objects iterate in key order, so with a
        // bad "name" and a bad "description" the error is about "description", wherever they stand
        // in the text.
        if (!r) return fail(r.error());
    }
    return c;
}

json plotter_paper_to_json(const DevicePaper& p) {
    json margins = json::array();
    for (double m : p.margins) margins.push_back(m);
    return json{{"name", p.name},
                {"width", p.width},
                {"height", p.height},
                {"margins", std::move(margins)}};
}

} // namespace

std::string clean_name(std::string_view text) {
    const std::string kept = plotter_filter_chars(
        u8::trim(text), kMaxNameChars, [](char32_t cp) { return !plotter_is_control(cp); });
    // Trimmed again because the filter can leave new white space at an end: 99 letters, a space
    // and more text are cut to 100 characters, the last of them the space, and this brings it to
    // 99.
    return std::string(u8::trim(kept));
}

// The form in which paper names are compared, not shown: "ISO A4" and "iso_a-4" both give "isoa4".
// Only ASCII letters are folded, so "É" and "é" stay different. A name made of separators alone
// gives an empty key.
std::string key(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const char32_t cp = u8::decode(text, pos);
        // Tested on whole code points, since white space outside ASCII takes several bytes.
        if (cp == '-' || cp == '_' || u8::is_white_space(cp)) continue;
        if (cp >= 'A' && cp <= 'Z') {
            out += static_cast<char>(cp - 'A' + 'a');
        } else {
            // Kept byte for byte, malformed bytes included.
            out.append(text.substr(start, pos - start));
        }
    }
    return out;
}

// More lenient than the JSON reader, which wants the exact name: " PDF " is accepted here and
// refused there.
std::optional<PlotOutput> parse_plot_output(std::string_view text) {
    const std::string lowered = u8::ascii_lower(u8::trim(text));
    for (std::size_t i = 0; i < kOutputNames.size(); ++i) {
        if (lowered == kOutputNames[i]) return static_cast<PlotOutput>(i);
    }
    return std::nullopt;
}

std::string_view plot_output_name(PlotOutput output) {
    const auto i = static_cast<std::size_t>(output);
    // A value outside the enum falls back to the first name, so the index never runs past the
    // array.
    return i < kOutputNames.size() ? kOutputNames[i] : kOutputNames[0];
}

std::string_view orientation_name(Orientation orientation) {
    const auto i = static_cast<std::size_t>(orientation);
    return i < kOrientationNames.size() ? kOrientationNames[i] : kOrientationNames[0];
}

std::optional<std::string> plotter_file_name(std::string_view config_name) {
    const std::string cleaned = clean_name(config_name);
    // Nothing is left of a name made of white space and control characters, so there is no file
    // name to give.
    if (cleaned.empty()) return std::nullopt;
    std::string stem;
    stem.reserve(cleaned.size());
    std::size_t pos = 0;
    while (pos < cleaned.size()) {
        const char32_t cp = u8::decode(cleaned, pos);
        const auto c = static_cast<UChar32>(cp);
        const auto category = u_charType(c);
        // Letters and digits of any script are kept, as is a superscript two (an other number). A
        // dot or a slash is not, so "v1.2/b" becomes "v1_2_b.plotter.json".
        const bool alphanumeric = u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
                                  category == U_DECIMAL_DIGIT_NUMBER ||
                                  category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
        const bool allowed = alphanumeric || cp == ' ' || cp == '(' || cp == ')' || cp == '+' ||
                             cp == ',' || cp == '-' || cp == '_';
        if (allowed) {
            u8::append(stem, cp);
        } else {
            stem += '_';
        }
    }
    return stem + ".plotter.json";
}

DevicePaper DevicePaper::sanitized() const {
    DevicePaper p;
    // A side that is NaN or infinite becomes 1.0, while a finite one goes to the nearer limit:
    // 9000 becomes 5080.
    const double w = plotter_clamp(width, kMinSide, kMaxSide, kMinSide);
    const double h = plotter_clamp(height, kMinSide, kMaxSide, kMinSide);
    // Papers are stored upright: 297 by 210 becomes 210 by 297.
    p.width = std::min(w, h);
    p.height = std::max(w, h);
    for (std::size_t i = 0; i < 4; ++i) {
        p.margins[i] = plotter_clamp(margins[i], 0.0, kMaxMargin, 0.0);
    }
    // Margins that leave nothing printable on either axis are dropped whole.
    if (p.margins[0] + p.margins[2] >= p.width || p.margins[1] + p.margins[3] >= p.height) {
        p.margins = {0.0, 0.0, 0.0, 0.0};
    }
    p.name = clean_name(name);
    if (p.name.empty()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "User (%.2f x %.2f MM)", p.width, p.height);
        p.name = buf;
    }
    return p;
}

PlotterConfig PlotterConfig::sanitized() const {
    PlotterConfig c;
    c.name = clean_name(name);
    // Line feeds survive in a description, other control characters such as tabs do not, and the
    // ends are not trimmed.
    c.description = plotter_filter_chars(description, kMaxDescriptionChars, [](char32_t cp) {
        return cp == '\n' || !plotter_is_control(cp);
    });
    c.output = output;
    c.orientation = orientation;
    c.resolution = std::clamp(resolution, kMinResolution, kMaxResolution);

    // Each considered paper is compared with the ones kept before it; the cap
    // on considered papers bounds this quadratic test.
    std::vector<std::string> kept_keys;
    // The cap counts papers looked at, not papers kept: a duplicate uses up a place.
    const std::size_t considered = std::min(papers.size(), kMaxPapers);
    c.papers.reserve(considered);
    kept_keys.reserve(considered);
    for (std::size_t i = 0; i < considered; ++i) {
        // Sanitized before its key is taken, since cleaning can change the name. Two unnamed
        // papers whose sides agree to two decimals get the same name, and the second is dropped.
        DevicePaper p = papers[i].sanitized();
        std::string k = key(p.name);
        if (std::find(kept_keys.begin(), kept_keys.end(), k) != kept_keys.end()) continue;
        kept_keys.push_back(std::move(k));
        c.papers.push_back(std::move(p));
    }

    // Looked up among the kept papers, so the default cannot name one that was dropped. It takes
    // the kept paper's spelling: "iso_a4" becomes "ISO A4". Without a match the first paper is the
    // default; without papers the field stays as a new PlotterConfig has it.
    if (const DevicePaper* found = c.paper(defaultPaper)) {
        c.defaultPaper = found->name;
    } else if (!c.papers.empty()) {
        c.defaultPaper = c.papers.front().name;
    }
    return c;
}

// The pointer leads into `papers` and holds only until that list changes. If several keys match,
// the first paper wins.
const DevicePaper* PlotterConfig::paper(std::string_view paper_name) const {
    const std::string wanted = key(paper_name);
    // An empty key would match any paper whose name is only separators, so it matches none.
    if (wanted.empty()) return nullptr;
    for (const DevicePaper& p : papers) {
        if (key(p.name) == wanted) return &p;
    }
    return nullptr;
}

// Null only when there are no papers.
const DevicePaper* PlotterConfig::default_paper() const {
    if (const DevicePaper* p = paper(defaultPaper)) return p;
    return papers.empty() ? nullptr : &papers.front();
}

std::string PlotterConfig::to_file_text() const {
    const PlotterConfig c = sanitized();
    json papers_json = json::array();
    for (const DevicePaper& p : c.papers) papers_json.push_back(plotter_paper_to_json(p));
    // nlohmann's objects keep their keys in byte order, which puts the marker
    // last; its reals are written shortest-round-trip with whole numbers as
    // "210.0".
    json value = json::object();
    value["name"] = c.name;
    value["description"] = c.description;
    value["output"] = std::string(plot_output_name(c.output));
    value["resolution"] = c.resolution;
    value["orientation"] = std::string(orientation_name(c.orientation));
    value["defaultPaper"] = c.defaultPaper;
    value["papers"] = std::move(papers_json);
    value[std::string(kPlotterMarker)] = kFileVersion;
    // Text outside ASCII is written as it is, and invalid UTF-8 is replaced instead of making the
    // dump throw.
    return value.dump(2, ' ', false, json::error_handler_t::replace);
}

Result<PlotterConfig> PlotterConfig::from_file_text(std::string_view text) {
    if (text.size() > kMaxFileBytes) {
        return fail(std::string("the plotter configuration file is too large"));
    }
    // A key named twice keeps its later value; nesting is bounded so that
    // hostile text cannot exhaust the stack.
    auto value = zendral_base::parse_json(text, {.last_duplicate_wins = true, .max_depth = 256});
    if (!value) return fail("not a Vantor CAD plotter configuration: " + value.error());
    // Also proves that the value is an object, which `plotter_config_from_json` relies on.
    const auto version = rj::file_marker(*value, kPlotterMarker);
    if (!version) {
        return fail(std::string("not a Vantor CAD plotter configuration (no `zendralPlotter`)"));
    }
    // Tested before the general mismatch, so that a later format gets its own message; what
    // remains for the next test is a lower version.
    if (*version > kFileVersion) {
        return fail("plotter configuration format version " + std::to_string(*version) +
                    " is newer than this Vantor CAD reads");
    }
    if (*version != kFileVersion) {
        return fail("plotter configuration format version " + std::to_string(*version) +
                    " is not one this Vantor CAD reads");
    }
    auto config = plotter_config_from_json(*value);
    if (!config) return fail("bad plotter configuration: " + config.error());
    // The name is tested after cleaning, so one made only of spaces is refused like an empty one.
    PlotterConfig sane = config->sanitized();
    if (sane.name.empty()) return fail(std::string("the plotter configuration has no name"));
    return sane;
}

} // namespace zendral_model::plotter
