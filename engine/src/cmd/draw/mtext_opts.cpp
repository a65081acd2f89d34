/*
 * Turns typed answers and JSON arguments into the values of a multiline-text entity. On the typed
 * path, options start from the drawing header, a keyword opens a question, the prompt shows the
 * current option as its default where there is one, and an accepted answer is written back into
 * the same options and names the question that follows, so line spacing and columns run as chains.
 * The finished options, the two corners and the attachment then give an insertion point and a
 * width. The JSON readers at the end work without those options: they check their arguments and
 * return contents or columns, or an error.
 */
#include "cmd/draw/mtext_opts.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/draw/draw.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_fonts/mtext_paragraphs.hpp"
#include "zendral_fonts/mtext_parse.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/header.hpp"

namespace zendral_engine::cmd::mtext_opts {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::MTextColumns;
using zendral_model::MTextColumnType;

namespace {

constexpr std::string_view kCmd = "mtext";
// The order is the numbering: position plus one is the attachment number. The row and column
// arithmetic in `mtext` relies on it too, with three codes to a row from top to bottom.
constexpr std::string_view kCodes[] = {"TL", "TC", "TR", "ML", "MC", "MR", "BL", "BC", "BR"};

using Answer = EngineResult<std::optional<MTextAsk>>;

// A success that holds no question, which is how the caller tells a finished question from a
// refused one, where the result itself is an error.
Answer closed() {
    return std::optional<MTextAsk>{};
}
Answer next(MTextAsk::Kind kind) {
    return std::optional<MTextAsk>{MTextAsk{kind}};
}
Answer refuse(UserText said) {
    return fail(draw2::other(std::move(said)));
}

std::string four_decimals(double v) {
    return units::format_distance(v, 2, 4);
}

// The four-decimal text without trailing zeros, then without a trailing
// point: 1.0 gives "1", 0.25 gives "0.25".
std::string trimmed(double v) {
    std::string s = four_decimals(v);
    // Zeros are stripped only after a point, otherwise "100" would shrink to "1".
    if (s.find('.') != std::string::npos) {
        while (s.ends_with('0')) s.pop_back();
        if (s.ends_with('.')) s.pop_back();
    }
    // A tiny negative value that rounds to zero would otherwise leave its sign behind once the
    // zeros and the point are gone.
    if (s == "-0") s = "0";
    return s;
}

// A vector from the first corner split along the text direction and across it.
struct Along {
    double along;
    double across;
};
// Rotates the offset back by `rotation`, so a frame can be measured as if the text were
// horizontal. With a rotation of 90 degrees, a point 5 straight above the first corner gives along
// 5 and across 0.
Along split(Vec2 first, Vec2 p, double rotation) {
    const Vec2 d = p - first;
    const double c = std::cos(rotation);
    const double s = std::sin(rotation);
    return {d.x * c + d.y * s, d.y * c - d.x * s};
}

// The word of a keyword or a typed text.
std::optional<std::string_view> word(const Input& in) {
    // The view does not own its characters, so a caller that keeps the word longer than the input
    // must copy it, as the Style answer does for its error message.
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) return k->text;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) return t->text;
    return std::nullopt;
}

// A value answer: a picked point measured by `from_point`, a typed distance,
// or nothing for Enter and for input kinds that carry no value (those are
// told apart by the caller).
template <class FromPoint>
std::optional<double> value_of(const Input& in, FromPoint from_point) {
    if (const auto* p = std::get_if<Input::Point>(&in.v)) return from_point(p->p);
    if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        // Text that does not read is a refused value, told by NaN.
        return units::parse_distance(t->text).value_or(std::nan(""));
    }
    return std::nullopt;
}

// Must accept exactly the kinds for which `value_of` gives a value: the column questions check
// this first and then dereference that result without another test.
bool is_value_input(const Input& in) {
    return std::holds_alternative<Input::Point>(in.v) || std::holds_alternative<Input::Text>(in.v);
}

// False for NaN as well, which is how typed text that `value_of` could not read ends up refused by
// the same check as a zero or negative number.
bool positive(double v) {
    return std::isfinite(v) && v > 0.0;
}
bool non_negative(double v) {
    return std::isfinite(v) && v >= 0.0;
}

// Keeps `attach - 1` a valid index from 0 to 8. The field is a plain public number, and a 0 would
// otherwise index before the start of the code table. The clamp runs on int and is narrowed back
// afterwards.
std::uint8_t clamp_attach(std::uint8_t a) {
    return static_cast<std::uint8_t>(std::clamp<int>(a, 1, 9));
}

} // namespace

// --- Options ---

MTextOpts MTextOpts::make(const Session& session) {
    MTextOpts o;
    if (auto state = session.state()) {
        const zendral_model::Header& header = (*state)->drawing->header;
        o.height = header.f64("TEXTSIZE", 0.2);
        o.style = header.str("TEXTSTYLE", "Standard");
    }
    return o;
}

zendral_model::MText MTextOpts::mtext(std::optional<Vec2> opposite, Vec2 first,
                                      std::string contents) const {
    zendral_model::MText m;
    // Without an opposite corner these two values go into the entity unchanged.
    Vec2 insert = first;
    double w = width.value_or(0.0);
    if (opposite) {
        const auto [u, v] = split(first, *opposite, rotation);
        // In the split axes the first corner is the origin, so taking the minimum and maximum with
        // 0 orders the frame whichever way the second corner was dragged. Corners (0,0) and (-4,3)
        // without rotation give u from -4 to 0 and v from 0 to 3.
        const double u0 = std::min(u, 0.0), u1 = std::max(u, 0.0);
        const double v0 = std::min(v, 0.0), v1 = std::max(v, 0.0);
        const int k = clamp_attach(attach) - 1;
        // The remainder of k by 3 picks left, middle or right, and the quotient picks top, middle
        // or bottom; the top row is `v1` because the across axis points up. Attachment 6 (MR) has
        // k = 5, so column 2 and row 1: the middle of the right edge.
        const double columns_x[] = {u0, (u0 + u1) / 2.0, u1};
        const double rows_y[] = {v1, (v0 + v1) / 2.0, v0};
        const double x = columns_x[k % 3];
        const double y = rows_y[k / 3];
        const double c = std::cos(rotation);
        const double s = std::sin(rotation);
        // Turns the chosen point back from the text's axes into drawing axes, the inverse of
        // `split`, and adds the first corner that `split` took away.
        insert = first + Vec2{x * c - y * s, x * s + y * c};
        // The frame's own extent replaces the `width` option here, even when one was answered.
        w = u1 - u0;
    }
    m.insert = {insert.x, insert.y, 0.0};
    m.height = height;
    m.width = w;
    m.attach = clamp_attach(attach);
    m.rotation = rotation;
    m.style = style;
    m.contents = std::move(contents);
    m.lineSpacing = line_spacing;
    m.lineSpacingExact = exact;
    if (columns && w > 0.0) m.columns = columns;
    return m;
}

std::optional<std::uint8_t> attach_code(std::string_view text) {
    // Trimming and upper-casing happen before the comparison because the table holds bare
    // upper-case codes.
    const std::string upper = zendral_base::utf8::ascii_upper(zendral_base::utf8::trim(text));
    for (std::size_t i = 0; i < std::size(kCodes); ++i)
        if (kCodes[i] == upper) return static_cast<std::uint8_t>(i + 1);
    return std::nullopt;
}

// --- Questions ---

std::optional<MTextAsk> MTextAsk::from_keyword(std::string_view keyword) {
    // These are only the questions that start a chain or stand alone. The line spacing factor and
    // the column width, count, gutter and height have no keyword, since `input` opens them as
    // follow-ups.
    static constexpr std::pair<std::string_view, Kind> kOpeners[] = {
        {"Height", Height},      {"Justify", Justify}, {"Line spacing", LineSpacingType},
        {"Rotation", Rotation},  {"Style", Style},     {"Width", Width},
        {"Columns", ColumnType},
    };
    for (const auto& [word, kind] : kOpeners)
        if (word == keyword) return MTextAsk{kind};
    return std::nullopt;
}

Prompt MTextAsk::prompt(const MTextOpts& o, Vec2 first) const {
    constexpr Accept kValue{.point = true, .number = true, .enter = true};
    constexpr Accept kWord{.text = true, .enter = true};
    constexpr Accept kNumber{.number = true, .enter = true};
    const bool static_columns = o.columns && o.columns->type == MTextColumnType::static_;
    Prompt p;
    bool band = false;
    switch (kind) {
    case Height:
        p = Prompt::make("Specify height", kValue).with_default(four_decimals(o.height));
        band = true;
        break;
    case Justify:
        p = Prompt::make("Enter justification", kWord)
                .kw({"TL", "TC", "TR", "ML", "MC", "MR", "BL", "BC", "BR"})
                .with_default(std::string(kCodes[clamp_attach(o.attach) - 1]));
        break;
    case LineSpacingType:
        p = Prompt::make("Enter line spacing type", kWord)
                .kw({"At least", "Exactly"})
                .with_default(o.exact ? "Exactly" : "At least");
        break;
    case LineSpacingFactor:
        // The "x" marks the default as a factor. Typed back as "1x" it reads as the same factor,
        // while a bare "1" would be taken as a distance between baselines.
        p = Prompt::make("Enter line spacing factor or distance", kNumber)
                .with_default(trimmed(o.line_spacing) + "x");
        break;
    case Rotation:
        // The option is held in radians and shown in degrees.
        p = Prompt::make("Specify rotation angle", kValue)
                .with_default(trimmed(o.rotation * 180.0 / zendral_geom::kPi));
        band = true;
        break;
    case Style:
        p = Prompt::make("Enter style name", kWord).kw({"?"}).with_default(o.style);
        break;
    case Width:
        // No default is shown: Enter leaves the width option as it is, set or not.
        p = Prompt::make("Specify width", kValue);
        band = true;
        break;
    case ColumnType: {
        std::string current = "No";
        if (o.columns) current = static_columns ? "Static" : "Dynamic";
        p = Prompt::make("Enter column type", kWord)
                .kw({"Dynamic", "Static", "No"})
                .with_default(std::move(current));
        break;
    }
    case ColumnWidth:
        p = Prompt::make(static_columns ? "Specify total width" : "Specify column width", kValue);
        // For static columns the larger of the column width and the total is offered, so a width
        // of 20 with no total yet shows 20, and with a total of 45 shows 45. The Enter branch of
        // `input` computes the same value, and the two must stay in step or Enter would apply
        // something other than what is shown.
        if (o.width && *o.width > 0.0)
            p.default_ =
                four_decimals(static_columns ? std::max(*o.width, o.total_width) : *o.width);
        band = true;
        break;
    case ColumnCount:
        // A count of 1 is still offered as 2, in line with what Enter applies in `input`.
        p = Prompt::make("Specify number of columns", kNumber)
                .with_default(o.columns ? std::to_string(std::max<int>(o.columns->count, 2)) : "2");
        break;
    case Gutter:
        p = Prompt::make("Specify gutter width", kValue)
                .with_default(four_decimals(o.columns ? o.columns->gutter : o.height));
        band = true;
        break;
    case ColumnHeight:
        p = Prompt::make("Specify column height", kValue);
        // A height of 0 means none has been given yet, so no default is shown, and Enter is then
        // refused.
        if (o.columns && o.columns->height > 0.0) p.default_ = four_decimals(o.columns->height);
        band = true;
        break;
    }
    // Set after the switch because each case assigns a whole new prompt, which would wipe a base
    // point set earlier.
    if (band) p.base = first;
    return p;
}

EngineResult<std::optional<MTextAsk>> MTextAsk::input(Session& session, const Input& in,
                                                      MTextOpts& o, Vec2 first) const {
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    // Picked points are measured in the text's axes with the rotation as it stands now, so a
    // Rotation answer changes how later picks count. The sign is dropped: a pick to the left of
    // the first corner gives the same width as one to the right.
    const auto along = [&](Vec2 p) { return std::fabs(split(first, p, o.rotation).along); };
    const auto across = [&](Vec2 p) { return std::fabs(split(first, p, o.rotation).across); };
    const bool static_columns = !o.columns || o.columns->type == MTextColumnType::static_;
    const Answer stay = std::optional<MTextAsk>{*this};

    switch (kind) {
    case Height: {
        if (enter) return closed();
        // A pick counts with its full distance from the first corner, whatever the rotation: an
        // offset of (3, 4) gives a height of 5. Picking the first corner itself gives 0 and is
        // refused.
        const auto v = value_of(in, [&](Vec2 p) { return first.dist(p); });
        if (!v) return stay;
        if (!positive(*v)) return refuse(UserText("Requires a positive height."));
        o.height = *v;
        // Storing the value makes it the starting height for the next `make` that reads this
        // drawing's header.
        auto drawing = session.doc_mut();
        if (!drawing) return fail(drawing.error());
        (*drawing)->header.set("TEXTSIZE", zendral_model::HVal::Real{*v});
        return closed();
    }
    case Justify: {
        if (enter) return closed();
        const auto w = word(in);
        if (!w) return stay;
        const auto code = attach_code(*w);
        if (!code) return refuse(UserText("Invalid option keyword."));
        o.attach = *code;
        return closed();
    }
    case LineSpacingType: {
        // Enter keeps the current type but still moves on to the factor, unlike most questions
        // here, which close on Enter.
        if (enter) return next(LineSpacingFactor);
        const auto w = word(in);
        if (!w) return stay;
        const std::string lower = zendral_base::utf8::ascii_lower(*w);
        if (lower == "a" || lower == "at" || lower == "at least") {
            o.exact = false;
        } else if (lower == "e" || lower == "exactly") {
            o.exact = true;
        } else {
            return refuse(UserText("Invalid option keyword."));
        }
        return next(LineSpacingFactor);
    }
    case LineSpacingFactor: {
        if (enter) return closed();
        const auto* t = std::get_if<Input::Text>(&in.v);
        if (!t) return stay;
        std::string_view text = t->text;
        std::optional<double> factor;
        // A trailing x makes the number a plain factor; without it the number is a distance,
        // scaled by the current text height. With a height of 0.2 one line is 0.3333, so a
        // distance of 0.5 becomes a factor of 1.5.
        if (text.ends_with('x') || text.ends_with('X')) {
            text.remove_suffix(1);
            factor = units::parse_distance(text);
        } else if (const auto d = units::parse_distance(text)) {
            // A distance between baselines; one line is 5/3 of the height.
            factor = *d / (5.0 * o.height / 3.0);
        }
        // The small slack keeps a distance that works out to exactly 0.25 or 4 from being refused
        // over rounding. Writing the range as a negated test also refuses NaN, which a distance of
        // 0 over a height of 0 would give.
        if (!factor || !(*factor >= 0.249999999 && *factor <= 4.000000001))
            return refuse(UserText("Requires a factor between 0.25x and 4x, or a distance."));
        o.line_spacing = *factor;
        return closed();
    }
    case Rotation: {
        if (enter) return closed();
        if (const auto* p = std::get_if<Input::Point>(&in.v)) {
            // A pick gives the direction from the first corner measured from the X axis. Picking
            // the first corner itself gives 0, since atan2 of two zeros is 0.
            const Vec2 d = p->p - first;
            const double a = std::atan2(d.y, d.x);
            o.rotation = std::isfinite(a) ? zendral_geom::norm_angle(a) : 0.0;
            return closed();
        }
        const auto* t = std::get_if<Input::Text>(&in.v);
        if (!t) return stay;
        // Typed angles go through the session's angle settings, whereas a picked direction above
        // does not.
        const auto a = session.angle_settings().direction(t->text);
        if (!a || !std::isfinite(*a)) return refuse(UserText("Requires an angle."));
        o.rotation = *a;
        return closed();
    }
    case Style: {
        if (enter) return closed();
        const auto w = word(in);
        if (!w) return stay;
        auto state = session.state();
        if (!state) return fail(state.error());
        const zendral_model::Drawing& d = *(*state)->drawing;
        // Listing the names answers nothing, so the question stays open for a real name
        // afterwards.
        if (*w == "?") {
            std::string names;
            for (const zendral_model::TextStyle& s : d.text_styles.records()) {
                if (!names.empty()) names += ", ";
                names += s.name;
            }
            session.echo(UserText("Text styles: {names}", {{"names", names}}));
            return stay;
        }
        const zendral_model::TextStyle* found = d.text_style(*w);
        if (!found)
            return refuse(
                UserText("Cannot find text style \"{name}\".", {{"name", std::string(*w)}}));
        // The record's own spelling is stored, not the typed one.
        o.style = found->name;
        return closed();
    }
    case Width: {
        if (enter) return closed();
        const auto v = value_of(in, along);
        if (!v) return stay;
        // Unlike the column widths, 0 is accepted here; `mtext` then leaves out any columns when
        // no opposite corner gives a width.
        if (!non_negative(*v)) return refuse(UserText("Requires a non-negative width."));
        o.width = *v;
        return closed();
    }
    case ColumnType: {
        if (enter) return closed();
        const auto w = word(in);
        if (!w) return refuse(UserText("Invalid option keyword."));
        const std::string lower = zendral_base::utf8::ascii_lower(*w);
        if (lower == "n" || lower == "no") {
            // Only the columns go; a width or total width that was already answered stays in the
            // options.
            o.columns.reset();
            return closed();
        }
        // Either type leads through width, gutter and height; static columns are also asked for
        // their count, between width and gutter.
        const bool dynamic = lower == "d" || lower == "dynamic";
        if (!dynamic && lower != "s" && lower != "static")
            return refuse(UserText("Invalid option keyword."));
        // Built afresh, so what is not copied below returns to its default. Carrying over the
        // gutter, height, count and direction lets a switch between static and dynamic keep
        // earlier answers as defaults.
        MTextColumns c;
        c.type = dynamic ? MTextColumnType::dynamic : MTextColumnType::static_;
        c.autoHeight = dynamic;
        if (o.columns) {
            c.gutter = o.columns->gutter;
            c.height = o.columns->height;
            c.count = o.columns->count;
            c.flowReversed = o.columns->flowReversed;
        } else {
            // First-time values: a gutter as wide as the text is high, two columns, and a height
            // of 0 that stands for not yet given.
            c.gutter = o.height;
            c.height = 0.0;
            c.count = 2;
        }
        o.columns = std::move(c);
        return next(ColumnWidth);
    }
    case ColumnWidth: {
        // Starts as NaN so that Enter with no width to fall back on fails the positive check
        // below.
        double v = std::nan("");
        if (enter) {
            if (o.width) v = static_columns ? std::max(*o.width, o.total_width) : *o.width;
        } else if (!is_value_input(in)) {
            return stay;
        } else {
            v = *value_of(in, along);
        }
        if (!positive(v)) return refuse(UserText("Requires a positive value."));
        // For dynamic columns the answer is already the width of one column, and no count is
        // asked.
        if (!static_columns) {
            o.width = v;
            return next(Gutter);
        }
        // Only the total is known at this point. The width of one column has to wait for the count
        // and the gutter, so the Gutter answer works it out.
        o.total_width = v;
        return next(ColumnCount);
    }
    case ColumnCount: {
        // Enter takes at least 2, matching the default shown, but a typed 1 is accepted.
        std::int64_t n = o.columns ? std::max<std::int64_t>(o.columns->count, 2) : 2;
        if (!enter) {
            const auto* t = std::get_if<Input::Text>(&in.v);
            if (!t) return stay;
            const auto typed = zendral_model::parse_decimal_i64(zendral_base::utf8::trim(t->text));
            if (!typed || *typed < 1 || *typed > 100)
                return refuse(UserText("Requires a whole number of columns from 1 to 100."));
            n = *typed;
        }
        if (o.columns)
            o.columns->count = static_cast<std::uint16_t>(std::min<std::int64_t>(n, 100));
        return next(Gutter);
    }
    case Gutter: {
        double g = o.columns ? o.columns->gutter : o.height;
        if (!enter) {
            if (!is_value_input(in)) return stay;
            g = *value_of(in, along);
            if (!non_negative(g)) return refuse(UserText("Requires a gutter width of 0 or more."));
        }
        if (static_columns) {
            const double n = o.columns ? std::max<double>(o.columns->count, 1.0) : 1.0;
            // There is one gutter fewer than there are columns. A total of 50 with 3 columns and a
            // gutter of 2.5 gives (50 - 5) / 3 = 15 for each; a gutter of 25 leaves 0 and is
            // refused.
            const double column = (o.total_width - g * (n - 1.0)) / n;
            if (!positive(column))
                return refuse(UserText("The columns and gutters don't fit in the total width."));
            o.width = column;
        }
        // Written only after the fit has been checked, so a refused gutter leaves the old one in
        // place.
        if (o.columns) o.columns->gutter = g;
        return next(ColumnHeight);
    }
    case ColumnHeight: {
        double v = std::nan("");
        if (enter) {
            if (o.columns) v = o.columns->height;
        } else if (!is_value_input(in)) {
            return stay;
        } else {
            // The height is the part of the pick across the text direction, so moving the cursor
            // sideways along the text does not change it.
            v = *value_of(in, across);
        }
        if (!positive(v)) return refuse(UserText("Requires a positive value."));
        if (o.columns) o.columns->height = v;
        return closed();
    }
    }
    // Reached only by a `kind` outside the enumerators, as each case above returns.
    return closed();
}

// --- JSON arguments ---

namespace {

EngineError bad_mtext(std::string_view text) {
    return bad(kCmd, text);
}

// A number given under `key`: none when the key is absent; when present it
// must be a finite number of at most 1000 either way.
EngineResult<std::optional<double>> bounded(const json& args, std::string_view key) {
    const json* v = member(args, key);
    if (!v) return std::optional<double>{};
    if (v->is_number()) {
        const double x = v->get<double>();
        if (std::isfinite(x) && std::fabs(x) <= 1000.0) return std::optional<double>{x};
    }
    return fail(bad_mtext("`" + std::string(key) + "` must be a number"));
}

std::optional<zendral_fonts::para::ListStyle> list_style(const json& v) {
    using zendral_fonts::para::ListStyle;
    if (!v.is_string()) return std::nullopt;
    const std::string s = zendral_base::utf8::ascii_lower(v.get_ref<const std::string&>());
    if (s == "bullet" || s == "bullets") return ListStyle::Bullet;
    if (s == "number" || s == "numbers" || s == "numbered") return ListStyle::Number;
    // "letter" without a case means lower-case letters.
    if (s == "letter" || s == "letters" || s == "lower") return ListStyle::Lower;
    if (s == "upper") return ListStyle::Upper;
    return std::nullopt;
}

std::optional<std::uint8_t> alignment(const json& v) {
    if (!v.is_string()) return std::nullopt;
    const std::string s = zendral_base::utf8::ascii_lower(v.get_ref<const std::string&>());
    if (s == "left" || s == "l") return 1;
    if (s == "center" || s == "centre" || s == "c") return 2;
    if (s == "right" || s == "r") return 3;
    if (s == "justify" || s == "j") return 4;
    if (s == "distributed" || s == "d") return 5;
    return std::nullopt;
}

// Gives at least one paragraph, even for empty text, and keeps empty ones: "a\Pb\P" gives "a", "b"
// and an empty third.
std::vector<std::string> paragraphs_of(std::string_view text) {
    std::vector<std::string> out;
    for (;;) {
        const std::size_t at = text.find("\\P");
        out.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos) return out;
        text.remove_prefix(at + 2);
    }
}

} // namespace

EngineResult<std::string> json_paragraphs(const json& args, std::string text, double height) {
    // A list takes over completely: `firstIndent`, `rightIndent`, `align` and `tabs` are neither
    // applied nor checked when it is present. Its indent defaults to three text heights, 0.6 for a
    // height of 0.2.
    if (const json* list = member(args, "list")) {
        const auto style = list_style(*list);
        if (!style) return fail(bad_mtext("`list` must be bullet, number, lower or upper"));
        auto indent = bounded(args, "indent");
        if (!indent) return fail(indent.error());
        return zendral_fonts::para::list_contents(paragraphs_of(text), *style,
                                                  indent->value_or(3.0 * height));
    }

    zendral_fonts::ParaProps props;
    auto indent = bounded(args, "indent");
    if (!indent) return fail(indent.error());
    auto first = bounded(args, "firstIndent");
    if (!first) return fail(first.error());
    auto right = bounded(args, "rightIndent");
    if (!right) return fail(right.error());
    // Negative left and right indents become 0, but `firstIndent` keeps its sign, so the first
    // line can hang out to the left.
    props.indent = std::max(indent->value_or(0.0), 0.0);
    props.first_indent = first->value_or(0.0);
    props.right_indent = std::max(right->value_or(0.0), 0.0);

    if (const json* align = member(args, "align")) {
        const auto a = alignment(*align);
        if (!a)
            return fail(bad_mtext("`align` must be left, center, right, justify or distributed"));
        props.align = *a;
    }

    if (const json* tabs = member(args, "tabs")) {
        constexpr std::string_view kBadTabs = "`tabs` must be an array of numbers";
        if (!tabs->is_array()) return fail(bad_mtext(kBadTabs));
        // Only the first 64 stops are read; the rest are not looked at.
        const std::size_t n = std::min<std::size_t>(tabs->size(), 64);
        for (std::size_t i = 0; i < n; ++i) {
            const json& t = (*tabs)[i];
            // Anything that is not a number becomes NaN, which fails the negated range test below,
            // so one check covers both wrong types and wrong values.
            const double x = t.is_number() ? t.get<double>() : std::nan("");
            if (!(x >= 0.0 && x <= 1000.0)) return fail(bad_mtext(kBadTabs));
            props.tabs.emplace_back(x, zendral_fonts::TabKind::Left);
        }
        // Stops may be given in any order, and duplicates are kept: 8, 4, 4 becomes 4, 4, 8.
        std::stable_sort(props.tabs.begin(), props.tabs.end(), [](const auto& a, const auto& b) {
            return std::strong_order(a.first, b.first) < 0;
        });
    }

    // The comparison is on the resulting values, not on which keys were given: an `indent` of -3
    // was raised to 0 and so counts the same as none.
    if (zendral_fonts::ParaProps::eq(props, zendral_fonts::DEFAULT_PROPS)) return text;
    return props.code() + text;
}

EngineResult<std::optional<MTextColumns>> json_columns(const json& args, double height,
                                                       double width) {
    const json* given = member(args, "columns");
    if (!given || given->is_null()) return std::optional<MTextColumns>{};
    // Anything else that is not an object reads as an object without keys.
    static const json kEmpty = json::object();
    // A value such as `true` therefore goes on as static columns with no settings, and is refused
    // further down for want of a height.
    const json& c = given->is_object() ? *given : kEmpty;

    std::string type = "static";
    if (const auto t = str_param(c, "type")) type = zendral_base::utf8::ascii_lower(*t);
    const bool dynamic = type == "d" || type == "dynamic";
    // Tested before the width and height, so turning columns off needs neither.
    if (type == "no" || type == "none") return std::optional<MTextColumns>{};
    if (!dynamic && type != "s" && type != "static")
        return fail(bad_mtext("`columns.type` must be static or dynamic"));
    if (!(width > 0.0)) return fail(bad_mtext("columns need a `width` (the width of one column)"));

    std::vector<double> heights;
    if (const json* hs = member(c, "heights"); hs && hs->is_array()) {
        // Entries that are not positive numbers are skipped rather than refused, and entries past
        // the first 1000 are not read: 5, "x", -1, 8 leaves 5 and 8.
        const std::size_t n = std::min<std::size_t>(hs->size(), 1000);
        for (std::size_t i = 0; i < n; ++i) {
            const json& h = (*hs)[i];
            if (!h.is_number()) continue;
            const double x = h.get<double>();
            if (positive(x)) heights.push_back(x);
        }
    }

    // An explicit `height` wins, and 0 counts as explicit, so it is refused below instead of
    // falling back. A missing, negative or non-numeric one falls back to the tallest entry of
    // `heights`.
    std::optional<double> column_height;
    if (const json* h = member(c, "height");
        h && h->is_number() && non_negative(h->get<double>())) {
        column_height = h->get<double>();
    } else if (!heights.empty()) {
        column_height = *std::max_element(heights.begin(), heights.end());
    }
    if (!column_height || !(*column_height > 0.0))
        return fail(bad_mtext("columns need a positive `height`"));

    MTextColumns out;
    out.type = dynamic ? MTextColumnType::dynamic : MTextColumnType::static_;
    out.height = *column_height;
    std::uint64_t count = dynamic ? 1 : 2;
    // A fraction, even 3.0, or a negative count is ignored and the default for the type stays.
    if (const json* n = member(c, "count"); n && n->is_number_integer()) {
        // An unsigned value, or a signed one that is not negative.
        if (n->is_number_unsigned()) {
            count = n->get<std::uint64_t>();
        } else if (n->get<std::int64_t>() >= 0) {
            count = static_cast<std::uint64_t>(n->get<std::int64_t>());
        }
    }
    // Clamped at 64 bits before narrowing; the other way round, 65537 would wrap to 1 instead of
    // becoming 100. A count of 0 becomes 1.
    out.count = static_cast<std::uint16_t>(std::clamp<std::uint64_t>(count, 1, 100));
    out.gutter = height;
    if (const json* g = member(c, "gutter"); g && g->is_number() && non_negative(g->get<double>()))
        out.gutter = g->get<double>();
    if (dynamic) {
        // Listed heights turn automatic height off. The emptiness test must come before the move
        // on the next line, which empties the list. For static columns the list serves only to
        // find the height above and is not stored.
        out.autoHeight = heights.empty();
        out.heights = std::move(heights);
    }
    out.flowReversed = bool_or(c, "reversed", false);
    return std::optional<MTextColumns>{std::move(out)};
}

} // namespace zendral_engine::cmd::mtext_opts
