/*
 * Resolves, stores, formats and serialises the cell styles of a table style. A lookup prefers a
 * stored style and otherwise computes the built-in Title, Header or Data style from the table
 * style's own text height and margin, so a stored entry under one of those names acts as an
 * override. Storing goes through sanitized(), which brings names and numbers into range before
 * they are compared. JSON is written in two parallel forms, straight to text and as a json value,
 * and read back through lists of fields bound to a local record.
 */
#include "zendral_model/table_style.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "record_json.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_color/color_json.hpp"

namespace zendral_model {

using namespace record_json;
using zendral_base::fail;
namespace utf8 = zendral_base::utf8;

namespace {

constexpr double kMaxSize = 1e9;
constexpr size_t kMaxNameChars = 255;
// Caps the precision in both sanitized() and format_number(); the buffer in fixed() relies on it.
constexpr std::uint8_t kMaxPrecision = 8;

// The value rounded to p digits after the point from its exact binary value,
// ties to the even digit, no exponent; the sign of a negative zero is kept.
std::string fixed(double value, int p) {
    // The largest finite double has 309 integer digits.
    char buf[400];
    // to_chars writes no terminator, so the string is cut at r.ptr. The longest result is a sign,
    // 309 digits, the point and 8 decimals, 319 characters in all, which fits the buffer.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, p);
    return std::string(buf, r.ptr);
}

// Accepts the exact lower-case names that cell_format_name() returns; a new format needs an entry
// in both. On failure out is left as it was.
Result<void> read_format(const json& v, CellFormat& out) {
    if (!v.is_string()) return fail(je::invalid_type(v, "enum CellFormat"));
    const auto& s = v.get_ref<const std::string&>();
    if (s == "general") {
        out = CellFormat::general;
    } else if (s == "decimal") {
        out = CellFormat::decimal;
    } else if (s == "percent") {
        out = CellFormat::percent;
    } else if (s == "text") {
        out = CellFormat::text;
    } else {
        return fail(je::unknown_variant(s, {"general", "decimal", "percent", "text"}));
    }
    return {};
}

// Reads into a local border and assigns it only on success, so a failed read leaves out unchanged.
Result<void> read_border(const json& v, CellBorder& out) {
    CellBorder b;
    auto r = read_record(
        v, "struct CellBorder",
        {field("visible", b.visible), field("color", b.color), field("lineweight", b.lineweight)});
    if (!r) return r;
    out = b;
    return {};
}

// The lambda keeps a reference to target, so the Field must not outlive that border.
// read_borders() meets this by using the fields within a single read_record call.
Field border_field(std::string_view k, CellBorder& target) {
    return Field{k, [&target](const json& v) { return read_border(v, target); }};
}

Result<void> read_borders(const json& v, CellBorders& out) {
    CellBorders b;
    auto r = read_record(v, "struct CellBorders",
                         {border_field("top", b.top), border_field("insideH", b.insideH),
                          border_field("bottom", b.bottom), border_field("left", b.left),
                          border_field("insideV", b.insideV), border_field("right", b.right)});
    if (!r) return r;
    out = b;
    return {};
}

void append_border(std::string& out, const CellBorder& b) {
    out += '{';
    key(out, "visible", true);
    put(out, b.visible);
    key(out, "color");
    zendral_color::append_json(out, b.color);
    key(out, "lineweight");
    record_json::append_json(out, b.lineweight);
    out += '}';
}

// Holds the same three members that append_border() writes as text; change the two together.
json border_value(const CellBorder& b) {
    return json{{"visible", b.visible},
                {"color", zendral_color::to_json_value(b.color)},
                {"lineweight", record_json::to_json_value(b.lineweight)}};
}

} // namespace

const char* cell_format_name(CellFormat format) {
    switch (format) {
    case CellFormat::general:
        return "general";
    case CellFormat::decimal:
        return "decimal";
    case CellFormat::percent:
        return "percent";
    case CellFormat::text:
        return "text";
    }
    // Reached only by a value outside the four enumerators, which is then named as "general".
    return "general";
}

// Ignores ASCII case but does not trim, so " Data" with a leading space is not built-in until
// sanitized() has trimmed it.
bool CellStyle::is_builtin(std::string_view name) {
    return zendral_base::utf8::ascii_iequal(name, "Data") ||
           zendral_base::utf8::ascii_iequal(name, "Title") ||
           zendral_base::utf8::ascii_iequal(name, "Header");
}

// Works on a copy and returns it; the style itself is not changed.
CellStyle CellStyle::sanitized() const {
    CellStyle s = *this;
    // The negated test also catches NaN, for which every comparison is false. An infinite height
    // becomes 0.18, while a finite 2e9 passes this line and is cut to 1e9 by the next.
    if (!(std::isfinite(s.textHeight) && s.textHeight > 0.0)) s.textHeight = 0.18;
    if (s.textHeight > kMaxSize) s.textHeight = kMaxSize;
    // Both margins follow one rule: negative, NaN or infinite gives 0, and a finite value above
    // the cap gives the cap. Unlike the text height, zero is allowed.
    for (double* m : {&s.marginH, &s.marginV}) {
        if (!(std::isfinite(*m) && *m >= 0.0)) {
            *m = 0.0;
        } else if (*m > kMaxSize) {
            *m = kMaxSize;
        } else if (*m == 0.0) {
            *m = 0.0; // a negative zero counts as zero
        }
    }
    if (s.align < 1 || s.align > 9) s.align = 4;
    if (s.precision > kMaxPrecision) s.precision = kMaxPrecision;
    s.name = std::string(utf8::first_chars(utf8::trim(s.name), kMaxNameChars));
    // Only a blank text style is replaced; any other keeps its surrounding spaces, unlike the
    // name.
    if (utf8::trim(s.textStyle).empty()) s.textStyle = "Standard";
    return s;
}

// Decimal and percent keep all their decimals, while general and text share the path that drops
// trailing zeros. With precision 1, 0.5 gives "0.5" as decimal and "50.0%" as percent.
std::string CellStyle::format_number(double value) const {
    if (!std::isfinite(value)) return "#NUM";
    // Capped again here because the method can be called on a style that never went through
    // sanitized().
    const int p = precision > kMaxPrecision ? kMaxPrecision : precision;
    switch (format) {
    case CellFormat::decimal:
        return fixed(value, p);
    case CellFormat::percent: {
        const double scaled = value * 100.0;
        // A value near the largest double has no finite percentage.
        if (!std::isfinite(scaled)) return "#NUM";
        return fixed(scaled, p) + "%";
    }
    case CellFormat::general:
    case CellFormat::text:
        break;
    }
    std::string text = fixed(value, p);
    // The check for a point protects whole numbers: with precision 0, 100 must not lose its zeros.
    // With precision 2, 2.5 goes from "2.50" to "2.5", and 3 from "3.00" through "3." to "3".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        while (text.back() == '.') text.pop_back();
    }
    // A small negative value can round to nothing: -0.001 at precision 2 becomes "-0.00", is
    // stripped to "-0" and ends as "0".
    if (text == "-0") text = "0";
    return text;
}

// Computed afresh on each call, so a built-in style without an override follows later changes to
// the table style's text height and margin. Any name but the three built-in ones gives an empty
// optional.
std::optional<CellStyle> TableStyle::base_cell_style(std::string_view name) const {
    CellStyle s;
    s.textHeight = textHeight;
    s.marginH = margin;
    s.marginV = margin;
    if (zendral_base::utf8::ascii_iequal(name, "Data")) return s;
    if (zendral_base::utf8::ascii_iequal(name, "Header")) {
        s.name = "Header";
        s.align = 5;
        return s;
    }
    if (zendral_base::utf8::ascii_iequal(name, "Title")) {
        s.name = "Title";
        // Relative to the table style's height: 10 gives a title height of 14.
        s.textHeight *= 1.4;
        s.merge = true;
        s.align = 5;
        return s;
    }
    return std::nullopt;
}

// Tries four sources in order: a stored style of that name, the computed built-in, a stored
// override of Data, and the computed Data. An unknown name therefore gets the customised Data
// style if there is one.
CellStyle TableStyle::cell_style(std::string_view name) const {
    for (const CellStyle& s : cellStyles) {
        if (zendral_base::utf8::ascii_iequal(s.name, name)) return s;
    }
    if (auto base = base_cell_style(name)) return *base;
    for (const CellStyle& s : cellStyles) {
        if (zendral_base::utf8::ascii_iequal(s.name, "Data")) return s;
    }
    // Always holds a value, since "Data" is one of the names base_cell_style() answers.
    return *base_cell_style("Data");
}

std::vector<std::string> TableStyle::cell_style_names() const {
    std::vector<std::string> names{"Title", "Header", "Data"};
    for (const CellStyle& s : cellStyles) {
        // Overrides of built-in styles are skipped, as their names already head the list. Custom
        // names follow in stored order.
        if (!CellStyle::is_builtin(s.name)) names.push_back(s.name);
    }
    return names;
}

// Adds a style or replaces the one whose name matches without regard to ASCII case. A replaced
// style moves to the end of the list.
zendral_base::Result<void> TableStyle::set_cell_style(CellStyle style) {
    CellStyle s = std::move(style).sanitized();
    // Uses the sanitized name, so surrounding spaces cannot create a second entry. It must run
    // before the early return below, or an old override would survive a reset to the built-in
    // style.
    std::erase_if(cellStyles, [&](const CellStyle& c) {
        return zendral_base::utf8::ascii_iequal(c.name, s.name);
    });
    if (auto base = base_cell_style(s.name)) {
        // Takes over the caller's spelling so that "title" against "Title" does not count as a
        // difference in the comparison.
        base->name = s.name;
        if (*base == s) return {}; // the built-in style is back in force
    }
    // The limit counts the custom styles only: the three built-in names always
    // exist, so their overrides never need room, and a replaced style was
    // removed above.
    const auto custom = static_cast<std::size_t>(
        std::count_if(cellStyles.begin(), cellStyles.end(),
                      [](const CellStyle& c) { return !CellStyle::is_builtin(c.name); }));
    if (!CellStyle::is_builtin(s.name) && custom >= kMaxCellStyles) {
        return fail("the table style \"" + name + "\" already holds " +
                    std::to_string(kMaxCellStyles) + " cell styles; \"" + s.name +
                    "\" was not stored");
    }
    cellStyles.push_back(std::move(s));
    return {};
}

// Writes the same members as the CellStyle overload of to_json_value(), so a new member belongs in
// both and in cell_style_from_json(). The true argument to key() marks the first member of each
// object, including the nested borders.
void append_json(std::string& out, const CellStyle& s) {
    out += '{';
    key(out, "name", true);
    put(out, s.name);
    key(out, "textStyle");
    put(out, s.textStyle);
    key(out, "textHeight");
    put(out, s.textHeight);
    key(out, "textColor");
    zendral_color::append_json(out, s.textColor);
    key(out, "fill");
    zendral_color::append_json(out, s.fill);
    key(out, "align");
    put_uint(out, s.align);
    key(out, "marginH");
    put(out, s.marginH);
    key(out, "marginV");
    put(out, s.marginV);
    key(out, "borders");
    out += '{';
    key(out, "top", true);
    append_border(out, s.borders.top);
    key(out, "insideH");
    append_border(out, s.borders.insideH);
    key(out, "bottom");
    append_border(out, s.borders.bottom);
    key(out, "left");
    append_border(out, s.borders.left);
    key(out, "insideV");
    append_border(out, s.borders.insideV);
    key(out, "right");
    append_border(out, s.borders.right);
    out += '}';
    key(out, "format");
    put(out, cell_format_name(s.format));
    key(out, "precision");
    put_uint(out, s.precision);
    key(out, "merge");
    put(out, s.merge);
    out += '}';
}

json to_json_value(const CellStyle& s) {
    return json{
        {"name", s.name},
        {"textStyle", s.textStyle},
        {"textHeight", number(s.textHeight)},
        {"textColor", zendral_color::to_json_value(s.textColor)},
        {"fill", zendral_color::to_json_value(s.fill)},
        {"align", s.align},
        {"marginH", number(s.marginH)},
        {"marginV", number(s.marginV)},
        {"borders", json{{"top", border_value(s.borders.top)},
                         {"insideH", border_value(s.borders.insideH)},
                         {"bottom", border_value(s.borders.bottom)},
                         {"left", border_value(s.borders.left)},
                         {"insideV", border_value(s.borders.insideV)},
                         {"right", border_value(s.borders.right)}}},
        {"format", cell_format_name(s.format)},
        {"precision", s.precision},
        {"merge", s.merge},
    };
}

json to_json_value(const TableStyle& t) {
    json out{
        {"name", t.name},
        {"textHeight", number(t.textHeight)},
        {"margin", number(t.margin)},
        {"title", t.title},
        {"header", t.header},
    };
    // Without stored styles the "cellStyles" member is left out altogether instead of being
    // written as an empty array.
    if (!t.cellStyles.empty()) {
        json styles = json::array();
        for (const CellStyle& s : t.cellStyles) styles.push_back(to_json_value(s));
        out["cellStyles"] = std::move(styles);
    }
    return out;
}

json to_json_value(const std::vector<TableStyle>& styles) {
    json out = json::array();
    for (const TableStyle& t : styles) out.push_back(to_json_value(t));
    return out;
}

// The fields write directly into the local style, which is dropped if the read fails. This
// function does not call sanitized(); that happens when the style is passed to set_cell_style().
zendral_base::Result<CellStyle> cell_style_from_json(const json& value) {
    CellStyle s;
    auto r = read_record(
        value, "struct CellStyle",
        {
            field("name", s.name),
            field("textStyle", s.textStyle),
            field("textHeight", s.textHeight),
            field("textColor", s.textColor),
            field("fill", s.fill),
            field("align", s.align),
            field("marginH", s.marginH),
            field("marginV", s.marginV),
            Field{"borders", [&s](const json& v) { return read_borders(v, s.borders); }},
            Field{"format", [&s](const json& v) { return read_format(v, s.format); }},
            field("precision", s.precision),
            field("merge", s.merge),
        });
    if (!r) return fail(r.error());
    return s;
}

// Malformed text and a record that does not fit both come back as an error in the result.
zendral_base::Result<CellStyle> cell_style_from_json_text(std::string_view text) {
    auto value = zendral_base::parse_json(text);
    if (!value) return fail(value.error());
    return cell_style_from_json(*value);
}

} // namespace zendral_model
