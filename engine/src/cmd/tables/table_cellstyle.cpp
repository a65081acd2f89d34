// TABLESTYLE.CELLSTYLE: cell styles of a table style defined, changed and
// deleted, and the readers of colours, lineweights and alignments that its
// arguments use.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "../props_names.hpp"
#include "cmd/tables/table_cells.hpp"
#include "cmd/tables/table_recalc.hpp"
#include "zendral_base/json_text.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_color/color_json.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/header.hpp"
#include "zendral_model/table_style.hpp"

namespace zendral_engine::cmd::table::cells {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::CellBorder;
using zendral_model::CellFormat;
using zendral_model::CellStyle;
using zendral_model::Color;
using zendral_model::Drawing;
using zendral_model::Lineweight;
using zendral_model::TableStyle;
namespace utf8 = zendral_base::utf8;

constexpr std::string_view kCellStyle = "tablestyle.cellstyle";
constexpr double kMaxCellSize = 1e9;
// A longer name for a new custom style is cut to this many characters, not refused.
constexpr std::size_t kMaxCellNameChars = 255;
constexpr std::uint64_t kMaxPrecision = 8;
// The same as the last entry of the table below, so no accepted width lies beyond the heaviest
// standard weight.
constexpr double kMaxLineweightMm = 2.11;

// In hundredths of a millimetre, thinnest first.
constexpr std::array<int, 24> kStandardWeights = {0,  5,   9,   13,  15,  18,  20,  25,
                                                  30, 35,  40,  50,  53,  60,  70,  80,
                                                  90, 100, 106, 120, 140, 158, 200, 211};

EngineError refused(const std::string& message) {
    return bad(kCellStyle, message);
}

std::string text_of(const json& value) {
    return zendral_base::json_text(value);
}

// A JSON whole number written without fraction or exponent, not negative.
std::optional<std::uint64_t> whole(const json& value) {
    // The library keeps the sign type of a number: 5 read from JSON text is unsigned, while one
    // built from a C++ int is signed and takes the next branch. 5.0 is a floating-point number and
    // gives none.
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    return std::nullopt;
}

// A size in drawing units: null leaves the field, a finite number above 0
// (or from 0 when `zero_allowed`) up to 1e9 sets it, anything else is refused.
EngineResult<void> cell_size(const json& args, std::string_view key, bool zero_allowed,
                             const std::function<void(double)>& store) {
    // A missing key counts the same as null, so one call can change a single size.
    const json* v = member(args, key);
    if (v == nullptr || v->is_null()) return {};
    if (v->is_number()) {
        const double x = v->get<double>();
        const bool low_ok = zero_allowed ? x >= 0.0 : x > 0.0;
        if (std::isfinite(x) && low_ok && x <= kMaxCellSize) {
            store(x);
            return {};
        }
    }
    // Values of the wrong type end here as well: the text "5" is refused just like -1.
    return fail(refused("invalid " + std::string(key) + ": " + text_of(*v)));
}

// The borders a key of `borders` stands for, by their position in CellBorders.
std::optional<std::vector<CellBorder zendral_model::CellBorders::*>>
border_group(std::string_view key) {
    using B = zendral_model::CellBorders;
    // The groups are member pointers, so apply_borders can use them on whichever style it is
    // changing. Key names match in any letter case.
    const std::string k = utf8::ascii_lower(key);
    if (k == "top") return {{&B::top}};
    if (k == "insideh") return {{&B::insideH}};
    if (k == "bottom") return {{&B::bottom}};
    if (k == "left") return {{&B::left}};
    if (k == "insidev") return {{&B::insideV}};
    if (k == "right") return {{&B::right}};
    if (k == "outside") return {{&B::top, &B::bottom, &B::left, &B::right}};
    if (k == "inside") return {{&B::insideH, &B::insideV}};
    if (k == "all") return {{&B::top, &B::insideH, &B::bottom, &B::left, &B::insideV, &B::right}};
    return std::nullopt;
}

// Reads an entry completely before writing it, so a refused color or lineweight writes nothing of
// that entry. Entries before it have already changed `style`, which is why the caller must pass a
// working copy.
EngineResult<void> apply_borders(CellStyle& style, const json& borders) {
    // Keys in byte order: with {all, top} the top border takes "all" first.
    for (const auto& [key, value] : borders.items()) {
        const auto group = border_group(key);
        if (!group) return fail(refused("unknown border " + key));
        CellBorder change;
        // Tells a given `visible` from an absent one, so an entry with only a color leaves the
        // visibility alone.
        bool set_visible = false;
        std::optional<Color> color;
        std::optional<Lineweight> weight;
        // A bare boolean is short for the `visible` member: {"top": false} hides the top border
        // and keeps its color and weight.
        if (value.is_boolean()) {
            change.visible = value.get<bool>();
            set_visible = true;
        } else if (value.is_object()) {
            // A `visible` that is not a boolean is passed over, whereas a color or lineweight that
            // cannot be read ends the run.
            if (const json* v = member(value, "visible"); v && v->is_boolean()) {
                change.visible = v->get<bool>();
                set_visible = true;
            }
            if (const json* c = member(value, "color")) {
                color = color_value(*c);
                if (!color) return fail(refused("invalid border color " + text_of(*c)));
            }
            if (const json* w = member(value, "lineweight")) {
                weight = lineweight_value(*w);
                if (!weight) return fail(refused("invalid lineweight " + text_of(*w)));
            }
        } else {
            // Other kinds of value change nothing, but their key has been checked by now:
            // {"middle": null} is still refused as an unknown border.
            continue;
        }
        // Groups may overlap, and the later key wins: {"left": true, "outside": false} ends with
        // the left border hidden, because "left" sorts before "outside".
        for (auto border : *group) {
            CellBorder& b = style.borders.*border;
            if (set_visible) b.visible = change.visible;
            if (color) b.color = *color;
            if (weight) b.lineweight = *weight;
        }
    }
    return {};
}

std::optional<CellFormat> format_of(std::string_view text) {
    const std::string f = utf8::ascii_lower(utf8::trim(text));
    if (f == "general") return CellFormat::general;
    if (f == "decimal" || f == "number") return CellFormat::decimal;
    if (f == "percent" || f == "percentage") return CellFormat::percent;
    if (f == "text") return CellFormat::text;
    return std::nullopt;
}

// The parameters of the command applied in their fixed order; the first bad
// one ends the run.
EngineResult<void> apply_params(CellStyle& style, const json& args) {
    if (const auto t = str_param(args, "textStyle")) {
        const std::string_view trimmed = utf8::trim(*t);
        // A blank name, or one with control characters, is passed over without a refusal, and the
        // style keeps its text style.
        if (!trimmed.empty() && !props::has_control_character(trimmed))
            style.textStyle = std::string(trimmed);
    }
    if (auto r = cell_size(args, "textHeight", false, [&](double x) { style.textHeight = x; }); !r)
        return r;
    // Unlike a size, a null is refused here, since color_value has no reading for it.
    if (const json* c = member(args, "textColor")) {
        const auto color = color_value(*c);
        if (!color) return fail(refused("invalid textColor " + text_of(*c)));
        style.textColor = *color;
    }
    if (const json* f = member(args, "fill")) {
        // Null, false and "none" in any letter case remove the fill. They are sorted out first
        // because color_value gives none for null and false, which would end in a refusal; true
        // does go on to it and is refused.
        const bool none =
            f->is_null() || (f->is_boolean() && !f->get<bool>()) ||
            (f->is_string() &&
             utf8::ascii_iequal(utf8::trim(f->get_ref<const std::string&>()), "none"));
        if (none) {
            style.fill.reset();
        } else {
            const auto color = color_value(*f);
            if (!color) return fail(refused("invalid fill " + text_of(*f)));
            style.fill = *color;
        }
    }
    if (const json* a = member(args, "align")) {
        std::optional<std::uint8_t> code;
        // A number must be whole and from 1 to 9; 12 or 5.0 matches neither branch and is refused
        // below.
        if (const auto n = whole(*a); n && *n >= 1 && *n <= 9) {
            code = static_cast<std::uint8_t>(*n);
        } else if (a->is_string()) {
            code = align_value(a->get_ref<const std::string&>());
        }
        if (!code)
            return fail(
                refused("invalid align " + text_of(*a) + " (TL, TC, TR, ML, MC, MR, BL, BC, BR)"));
        style.align = *code;
    }
    // A margin of 0 is allowed, unlike a text height.
    if (auto r =
            cell_size(args, "margin", true, [&](double x) { style.marginH = style.marginV = x; });
        !r)
        return r;
    // Read after `margin`, so the narrower key wins: {"margin": 2, "marginH": 5} gives marginH 5
    // and marginV 2.
    if (auto r = cell_size(args, "marginH", true, [&](double x) { style.marginH = x; }); !r)
        return r;
    if (auto r = cell_size(args, "marginV", true, [&](double x) { style.marginV = x; }); !r)
        return r;
    // Anything but an object is ignored here; within an object the entries are checked one by one.
    if (const json* b = member(args, "borders"); b && b->is_object()) {
        if (auto r = apply_borders(style, *b); !r) return r;
    }
    if (const auto f = str_param(args, "format")) {
        const auto format = format_of(*f);
        if (!format)
            return fail(refused("invalid format " + std::string(*f) +
                                " (general, decimal, percent, text)"));
        style.format = *format;
    }
    if (const json* p = member(args, "precision")) {
        const auto n = whole(*p);
        // Checked at full width before the cast to eight bits below, where 256 would otherwise
        // turn into 0.
        if (!n || *n > kMaxPrecision)
            return fail(refused("invalid precision " + text_of(*p) + " (0..8)"));
        style.precision = static_cast<std::uint8_t>(*n);
    }
    if (const json* m = member(args, "merge"); m && m->is_boolean()) style.merge = m->get<bool>();
    return {};
}

// Goes through the names and the lookup of the table style, not through its stored list, so
// built-in styles that have no override are part of the reply too.
json answer(const TableStyle& ts) {
    json styles = json::array();
    for (const std::string& name : ts.cell_style_names())
        styles.push_back(zendral_model::to_json_value(ts.cell_style(name)));
    return json{{"style", ts.name}, {"cellStyles", std::move(styles)}};
}

// Looks only at the styles held in the table style's own list. A built-in without an override is
// not among them, so define_cell_style tests for built-in names separately.
bool stored(const TableStyle& ts, std::string_view name) {
    for (const CellStyle& s : ts.cellStyles)
        if (utf8::ascii_iequal(s.name, name)) return true;
    return false;
}

} // namespace

std::optional<Color> color_value(const json& value) {
    if (value.is_object()) {
        // The reason for a failed read is dropped; the callers put the value itself into their
        // message.
        auto read = zendral_color::color_from_json(value);
        if (!read) return std::nullopt;
        return *read;
    }
    if (value.is_string()) return Color::parse(value.get_ref<const std::string&>());
    // The range is tested before the cast to eight bits, which would turn 256 into 0.
    if (const auto n = whole(value); n && *n >= 1 && *n <= 255)
        return Color(Color::Index{static_cast<std::uint8_t>(*n)});
    return std::nullopt;
}

std::optional<Lineweight> lineweight_value(const json& value) {
    double mm = 0.0;
    if (value.is_string()) {
        const std::string text = utf8::ascii_lower(utf8::trim(value.get_ref<const std::string&>()));
        if (text == "bylayer") return Lineweight::by_layer();
        if (text == "byblock") return Lineweight::by_block();
        if (text == "default") return Lineweight::default_weight();
        // A view into `text`, which has to outlive it; only the view is shortened.
        std::string_view rest = text;
        while (rest.ends_with("mm")) rest.remove_suffix(2);
        // Trimmed a second time, because taking the unit off "0.25 mm" leaves a space behind the
        // number.
        const auto read = zendral_model::parse_decimal_f64(utf8::trim(rest));
        if (!read) return std::nullopt;
        mm = *read;
    } else if (value.is_number()) {
        mm = value.get<double>();
    } else {
        return std::nullopt;
    }
    // Has to come before the conversion to int below, which is undefined for NaN and for values
    // too large for an int.
    if (!std::isfinite(mm) || mm < 0.0 || mm > kMaxLineweightMm) return std::nullopt;
    // In whole hundredths the distances compare exactly: 0.26 becomes 26, which is 1 away from 25
    // and 4 away from 30, so 25 is taken.
    const int hundredths = static_cast<int>(std::round(mm * 100.0));
    // Starting from the thinnest and walking upwards is what settles ties: 0.14 mm is 14, one away
    // from both 13 and 15, and 13 is met first.
    int best = kStandardWeights.front();
    for (int w : kStandardWeights) {
        // Strictly nearer only: of two equally near the thinner, met first, stays.
        if (std::abs(w - hundredths) < std::abs(best - hundredths)) best = w;
    }
    return Lineweight::of_mm100(static_cast<std::uint16_t>(best));
}

std::optional<std::uint8_t> align_value(std::string_view text) {
    // Hyphens, spaces and digits fall away, so "Middle-Center" and "middle center" both become
    // "middlecenter". A text "5" leaves no letters and gives none, although the number 5 is
    // accepted by apply_params.
    std::string letters;
    for (char c : text) {
        // The character functions of the C library are undefined for negative values, which a
        // plain char may hold; bytes from 0x80 up are dropped before isalpha sees them.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80 && std::isalpha(b)) letters += static_cast<char>(std::tolower(b));
    }
    static const std::pair<std::string_view, std::uint8_t> kNames[] = {
        {"tl", 1}, {"topleft", 1},      {"tc", 2},     {"topcenter", 2},
        {"tr", 3}, {"topright", 3},     {"ml", 4},     {"middleleft", 4},
        {"mc", 5}, {"center", 5},       {"middle", 5}, {"middlecenter", 5},
        {"mr", 6}, {"middleright", 6},  {"bl", 7},     {"bottomleft", 7},
        {"bc", 8}, {"bottomcenter", 8}, {"br", 9},     {"bottomright", 9},
    };
    // The letters must match a name as a whole; the beginning of one, such as "top", gives none.
    for (const auto& [name, code] : kNames)
        if (letters == name) return code;
    return std::nullopt;
}

EngineResult<JsonValue> define_cell_style(Drawing& drawing, const json& args) {
    // A `style` that is blank after trimming counts as not given, so the header variable still
    // decides.
    std::string style_name = drawing.header.str("CTABLESTYLE", "Standard");
    if (const auto given = str_param(args, "style"); given && !utf8::trim(*given).empty())
        style_name = std::string(utf8::trim(*given));
    // The position serves twice: to copy the style out and, once every step has passed, to put the
    // changed copy back in the same place.
    const auto index = drawing.table_styles.index_of(style_name);
    if (!index) return fail(refused("no such table style"));

    const auto given_name = str_param(args, "name");
    if (!given_name || utf8::trim(*given_name).empty())
        return fail(refused("`name` of the cell style is required"));
    const std::string name(utf8::trim(*given_name));
    const bool builtin = CellStyle::is_builtin(name);

    // All work is done on a copy, put in place only when every step passed.
    TableStyle ts = drawing.table_styles[*index];
    // Only a literal true deletes. With false, or a value that is no boolean, the call goes on to
    // define or change the style.
    if (const json* del = member(args, "delete"); del && del->is_boolean() && del->get<bool>()) {
        const std::size_t removed = std::erase_if(
            ts.cellStyles, [&](const CellStyle& s) { return utf8::ascii_iequal(s.name, name); });
        // Erasing a built-in removes just its override, after which it takes its values from the
        // table style again. Doing so without an override is therefore no error, while an unknown
        // custom name is.
        if (removed == 0 && !builtin) return fail(refused("no cell style " + name));
    } else {
        // A known style skips the limit, the character check and the naming below, all of which
        // concern new custom styles only.
        const bool known = builtin || stored(ts, name);
        // Only custom styles count towards the limit; the built-in names
        // always exist, so their overrides are kept however full the list is.
        const auto custom = static_cast<std::size_t>(
            std::count_if(ts.cellStyles.begin(), ts.cellStyles.end(),
                          [](const CellStyle& c) { return !CellStyle::is_builtin(c.name); }));
        // With 64 custom styles stored, a new name is refused here, while a change to one of the
        // 64 or to a built-in passes this test.
        if (!known && custom >= TableStyle::kMaxCellStyles)
            return fail(refused("too many cell styles"));
        if (!known && props::has_control_character(name))
            return fail(refused("bad cell style name"));
        CellStyle style = ts.cell_style(name);
        // A new style begins as a copy of "Data" and needs its own name before it is stored.
        if (!known) style.name = std::string(utf8::first_chars(name, kMaxCellNameChars));
        // A refusal may leave `style` half changed; it is a local value and has not reached `ts`
        // yet.
        if (auto r = apply_params(style, args); !r) return fail(r.error());
        // A change the full list cannot keep is refused rather than dropped.
        if (!ts.set_cell_style(std::move(style))) return fail(refused("too many cell styles"));
    }
    // Has to be built before `ts` is moved into the drawing.
    json reply = answer(ts);
    // Copied because the next line moves `ts` away and the recalculation still needs the name.
    const std::string stored_name = ts.name;
    // The changed style must be in the drawing before the recalculation, which works from the
    // drawing and is given only the style's name.
    drawing.table_styles[*index] = std::move(ts);
    // The tables in this style show their formula results in its cell styles.
    recalc_tables_of(drawing, stored_name);
    return JsonValue(std::move(reply));
}

EngineResult<JsonValue> run_cellstyle_def(Session& session, const json& args) {
    // A refusal leaves the very drawing it found, not an equal copy.
    return all_or_nothing(session, [&]() -> EngineResult<JsonValue> {
        auto drawing = session.doc_mut();
        if (!drawing) return fail(drawing.error());
        return define_cell_style(**drawing, args);
    });
}

EngineResult<void> tablestyle_cell_style(Drawing& drawing, std::string_view table_style,
                                         const json& args) {
    const json* cell = member(args, "cellStyle");
    // A `cellStyle` that is missing or not an object is no error; the table style is then left as
    // it is.
    if (cell == nullptr || !cell->is_object()) return {};
    json params = *cell;
    // Set after the copy, so it replaces a `style` named inside the object.
    params["style"] = std::string(table_style);
    // The reply is not used; only a failure is passed on.
    auto done = define_cell_style(drawing, params);
    if (!done) return fail(done.error());
    return {};
}

// --- The typed command ---

namespace {

struct CellOption {
    std::string_view keyword;
    std::string_view prompt;
};

// The keyword is also what `pending` holds and what value_answer compares, letter case included,
// so a changed spelling must be changed there too. A keyword that value_answer does not compare is
// handled there as the text style.
constexpr CellOption kCellOptions[] = {
    {"Height", "Enter text height"},
    {"Color", "Enter text color (name, index or ByBlock)"},
    {"Fill", "Enter fill color or None"},
    {"Alignment", "Enter alignment [TL/TC/TR/ML/MC/MR/BL/BC/BR]"},
    {"Margins", "Enter cell margin"},
    {"Borders", "Show borders? [On/Off]"},
    {"fOrmat", "Enter data format [General/Decimal/Percent/Text]"},
    {"Precision", "Enter precision (0-8)"},
    {"Textstyle", "Enter text style name"},
};

// Keywords and free text are treated alike, both trimmed. Every other input, Enter included, gives
// none, so callers test for Enter on their own.
std::optional<std::string> typed_text(const Input& in) {
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) return std::string(utf8::trim(k->text));
    if (const auto* t = std::get_if<Input::Text>(&in.v)) return std::string(utf8::trim(t->text));
    return std::nullopt;
}

// What the dialogue echoes of a refusal: the message alone for a bad
// parameter, the whole text otherwise.
std::string echoed(const EngineError& e) {
    if (const auto* p = std::get_if<EngineError::InvalidParams>(&e.v)) return p->message;
    return e.text();
}

} // namespace

EngineResult<void> CellStyleM::set(Session& session, json params) const {
    // Both names are written over whatever `params` holds, so an answer lands in the style this
    // dialogue is about.
    params["style"] = table_style;
    params["name"] = cell_style.value_or("Data");
    auto done = all_or_nothing(session, [&]() -> EngineResult<JsonValue> {
        auto drawing = session.doc_mut();
        if (!drawing) return fail(drawing.error());
        return define_cell_style(**drawing, params);
    });
    if (!done) return fail(done.error());
    return {};
}

Prompt CellStyleM::prompt(const Session&) {
    // The state lies in two members: no `cell_style` means the name is asked, a `pending` option
    // means its value is asked, otherwise the option list is shown. input() tests them in the same
    // order, and the two must agree.
    if (!cell_style) {
        return Prompt::filled("Enter cell style name of table style {style}",
                              {{"style", table_style}}, Accept{.text = true, .enter = true})
            .with_default("Data");
    }
    if (pending) {
        for (const CellOption& o : kCellOptions)
            if (o.keyword == *pending)
                return Prompt::make(std::string(o.prompt), Accept{.text = true, .enter = true});
    }
    std::vector<std::string> keywords;
    for (const CellOption& o : kCellOptions) keywords.emplace_back(o.keyword);
    // Kept out of kCellOptions because it asks for no value; input() handles it before anything
    // becomes pending.
    keywords.emplace_back("eXit");
    return Prompt::make("Enter an option", Accept{.text = true, .enter = true})
        .kw(std::move(keywords))
        .with_default("eXit");
}

EngineResult<Step> CellStyleM::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    const std::optional<std::string> text = typed_text(in);

    if (!cell_style) {
        // Inputs that are neither typed nor Enter, such as a picked point, leave the same question
        // standing.
        if (!enter && !text) return Step::Continue;
        // Enter and an answer that is blank after trimming both choose the default shown in the
        // prompt.
        const std::string name = text && !text->empty() ? *text : "Data";
        // Must be set before the call below, since set() takes the name from this member and would
        // otherwise work on "Data".
        cell_style = name;
        // Storing at once makes a new custom style exist before its options.
        if (auto done = set(session, json::object()); !done) {
            session.echo_text(done.error());
            // A name that cannot be stored ends the command; a refused option value, in contrast,
            // returns to the option list.
            return Step::Cancelled;
        }
        return Step::Continue;
    }

    if (pending) {
        // Enter in place of a value drops the option and leaves its setting unchanged.
        if (enter) {
            pending.reset();
            return Step::Continue;
        }
        if (!text) return Step::Continue;
        // Copied out first, because the reset destroys the string that `pending` holds.
        const std::string option = *pending;
        // Cleared before the value is tried, so a refused value leads back to the option list and
        // not to the same question.
        pending.reset();
        return value_answer(session, option, *text);
    }

    if (enter) return Step::Done;
    if (!text) return Step::Continue;
    // At this point a cell style is chosen and nothing is pending, so prompt() returns the option
    // list, and its keywords are the ones matched.
    const std::optional<std::string> keyword = prompt(session).match_keyword(*text);
    if (!keyword) {
        session.echo(UserText("Invalid option keyword."));
        return Step::Continue;
    }
    if (*keyword == "eXit") return Step::Done;
    pending = *keyword;
    return Step::Continue;
}

EngineResult<Step> CellStyleM::value_answer(Session& session, const std::string& option,
                                            const std::string& answer) {
    // Starts out as JSON null, which the first assignment by key turns into an object.
    json params;
    if (option == "Height" || option == "Margins") {
        // Only the reading as a number is checked here; the range is left to cell_size, which
        // takes 0 for a margin and refuses it for a text height.
        const auto x = units::parse_distance(answer);
        if (!x || !std::isfinite(*x)) {
            session.echo(UserText("Requires a number."));
            return Step::Continue;
        }
        params[option == "Height" ? "textHeight" : "margin"] = *x;
    } else if (option == "Color") {
        // Sent as text even when it is a number, so "5" is read by Color::parse and not by the
        // palette branch of color_value.
        params["textColor"] = answer;
    } else if (option == "Fill") {
        params["fill"] = answer;
    } else if (option == "Alignment") {
        params["align"] = answer;
    } else if (option == "Borders") {
        // One answer covers all six borders; "off" in any letter case hides them, any other answer
        // shows them.
        params["borders"] = {{"all", {{"visible", !utf8::ascii_iequal(answer, "off")}}}};
    } else if (option == "fOrmat") {
        params["format"] = answer;
    } else if (option == "Precision") {
        // An answer that is no count is sent as 99, which the range check
        // refuses with the usual message.
        std::uint64_t n = 99;
        // At most 18 digits stay below 10^18 and so fit into 64 bits, which keeps stoull from
        // throwing. "007" is read as 7; "-1", "2.5" and an empty answer keep the 99.
        const bool digits = !answer.empty() && answer.size() <= 18 &&
                            answer.find_first_not_of("0123456789") == std::string::npos;
        if (digits) n = std::stoull(answer);
        params["precision"] = n;
    } else {
        // What remains is the Textstyle option. apply_params passes over a blank answer, so the
        // style then keeps its text style.
        params["textStyle"] = answer;
    }
    // A refusal is echoed and the dialogue goes on; answers accepted earlier are already stored
    // and stay.
    if (auto done = set(session, std::move(params)); !done) session.echo(echoed(done.error()));
    return Step::Continue;
}

EngineResult<std::unique_ptr<Interactive>> start_cellstyle(const Session& session) {
    auto m = std::make_unique<CellStyleM>();
    if (auto state = session.state(); state) {
        // The name is taken as it stands; whether such a table style exists shows only when the
        // first answer runs define_cell_style.
        if (const auto* v = (*state)->drawing->header.get("CTABLESTYLE")) {
            if (const auto* s = std::get_if<zendral_model::HVal::Str>(&v->value))
                m->table_style = s->value;
        }
    }
    return std::unique_ptr<Interactive>(std::move(m));
}

} // namespace zendral_engine::cmd::table::cells
