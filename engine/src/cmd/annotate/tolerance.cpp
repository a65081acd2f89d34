// TOLERANCE from JSON: the frame text given whole or composed from its parts,
// checked for content and style, and added as one feature control frame.
#include "cmd/annotate/tolerance.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate.hpp"
#include "zendral_base/json_number.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity/tolerance.hpp"

namespace zendral_engine::cmd::tolerance {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::GdtDatum;
using zendral_model::GdtLine;
using zendral_model::GdtSymbol;
using zendral_model::GdtTol;
namespace utf8 = zendral_base::utf8;

namespace {

// Turns the JSON arguments of the tolerance command into one feature control frame and adds it to
// the drawing. run_tolerance takes the frame text as given or has line_value build each line from
// tol_value and datums_value, then composes the text from those lines. Both routes meet at
// frame_is_empty, and the style is checked before the entity is made, so a refused call adds
// nothing. The small parsers keep no state and pass absent values on as empty optionals.
constexpr std::string_view kTolCmd = "tolerance";
// The frame text is cut here, the same limit as the frame reader's.
constexpr std::size_t kMaxFrameChars = 4096;

// The text without Unicode white space at its end.
std::string_view tol_trim_end(std::string_view text) {
    const std::string_view t = utf8::trim(text);
    // Blank text returns early, because the subtraction below needs a view that points into the
    // original. For "  0.1 " the offset 2 plus the length 3 keeps "  0.1", with its leading
    // blanks.
    if (t.empty()) return {};
    return text.substr(0, static_cast<std::size_t>(t.data() - text.data()) + t.size());
}

// A JSON number as the text a user would have typed: an integer as it is, a
// real in its shortest round-trip form. A non-finite real gives no text.
std::string tol_number_text(const json& n) {
    if (n.is_number_integer()) return n.dump();
    const double v = n.get<double>();
    return std::isfinite(v) ? zendral_base::json_number(v) : std::string{};
}

std::optional<std::string> tol_string_of(const json& object, std::string_view key) {
    if (auto s = str_param(object, key)) return std::string(*s);
    return std::nullopt;
}

// The one code point of a text, when it holds exactly one.
std::optional<char32_t> tol_single_char(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::size_t pos = 0;
    const char32_t c = utf8::decode(text, pos);
    // Decoding moves pos past one code point, so reaching the end means there was just one. "ab"
    // stops at 1 of 2 and gives nothing.
    return pos == text.size() ? std::optional<char32_t>(c) : std::nullopt;
}

} // namespace

std::string current_dimstyle(const Session& session) {
    return annotate::style(session);
}

MaterialSplit split_material(std::string_view text) {
    // Changing ASCII case keeps the byte length, so positions found in the upper-case copy also
    // fit the original. "0.1 (m)" gives the value "0.1" and the material "M"; "A(X)" stays whole,
    // without a material.
    const std::string upper = utf8::ascii_upper(text);
    for (const char* letter : {"M", "L", "S"}) {
        if (upper.ends_with(std::string("(") + letter + ")"))
            return {std::string(tol_trim_end(text.substr(0, text.size() - 3))), letter};
    }
    return {std::string(text), std::nullopt};
}

GdtTol parse_tol(std::string_view text) {
    // The diameter mark comes off the front before the material comes off the end. "%%c0.1(M)"
    // gives diameter true, value "0.1" and material "M".
    std::string_view rest = utf8::trim(text);
    bool diameter = false;
    // "dia" counts only with its blank and in one of these two spellings.
    for (std::string_view prefix : {"%%c", "%%C", "\u00d8", "\u00f8", "\u2300", "dia ", "DIA "}) {
        if (rest.starts_with(prefix)) {
            diameter = true;
            rest = utf8::trim_start(rest.substr(prefix.size()));
            break;
        }
    }
    MaterialSplit split = split_material(rest);
    return GdtTol{std::move(split.value), diameter, std::move(split.material)};
}

GdtDatum parse_datum(std::string_view text) {
    MaterialSplit split = split_material(utf8::trim(text));
    return GdtDatum{std::move(split.value), std::move(split.material)};
}

std::vector<GdtDatum> datums_value(const json& array) {
    std::vector<GdtDatum> out;
    if (!array.is_array()) return out;
    // The limit counts array elements, not datums found. In [1, "A", "B", "C"] the number is
    // skipped but uses up a place, so the result is A and B.
    const std::size_t n = std::min<std::size_t>(array.size(), 3);
    for (std::size_t i = 0; i < n; ++i) {
        const json& e = array[i];
        if (e.is_string()) {
            out.push_back(parse_datum(e.get_ref<const std::string&>()));
        } else if (e.is_object()) {
            out.push_back(
                GdtDatum{tol_string_of(e, "letter").value_or(""), tol_string_of(e, "material")});
        }
    }
    return out;
}

std::optional<GdtTol> tol_value(const json* value) {
    if (!value) return std::nullopt;
    if (value->is_number()) return GdtTol{tol_number_text(*value), false, std::nullopt};
    if (value->is_string()) return parse_tol(value->get_ref<const std::string&>());
    if (!value->is_object()) return std::nullopt;
    // In the object form the value is taken as written, without looking for a diameter mark or
    // material in it; those have their own keys.
    GdtTol tol;
    if (const json* v = member(*value, "value")) {
        if (v->is_string())
            tol.value = v->get<std::string>();
        else if (v->is_number())
            tol.value = tol_number_text(*v);
    }
    tol.diameter = bool_or(*value, "diameter", false);
    tol.material = tol_string_of(*value, "material");
    return tol;
}

EngineResult<GdtLine> line_value(const json& value) {
    GdtLine line;
    // A value that is not an object gives an empty line rather than an error.
    if (!value.is_object()) return line;
    if (auto symbol = str_param(value, "symbol")) {
        const std::string_view word = utf8::trim(*symbol);
        if (!word.empty() && !utf8::ascii_iequal(word, "none")) {
            std::optional<GdtSymbol> found = GdtSymbol::parse(word);
            // A single letter may be the symbol's letter in the GDT font.
            if (!found) {
                if (auto c = tol_single_char(word)) found = GdtSymbol::from_code(*c);
            }
            // Codes from diameter upwards are symbols too, but not geometric characteristics, so
            // they are refused like an unknown word.
            if (!found || found->value >= GdtSymbol::diameter)
                return fail(
                    bad(kTolCmd, "unknown geometric characteristic `" + std::string(word) + "`"));
            line.symbol = *found;
        }
    }
    line.tol1 = tol_value(member(value, "tol1"));
    line.tol2 = tol_value(member(value, "tol2"));
    if (const json* d = member(value, "datums"); d && d->is_array()) line.datums = datums_value(*d);
    return line;
}

// A symbol counts as content, and so does text that is more than white space. Rows and cells that
// hold neither leave the frame empty.
bool frame_is_empty(std::string_view text) {
    for (const zendral_model::GdtRow& row : zendral_model::gdt::parse_frame(text)) {
        for (const zendral_model::GdtCell& cell : row) {
            for (const zendral_model::GdtRun& run : cell) {
                if (std::holds_alternative<zendral_model::GdtRun::Symbol>(run.v)) return false;
                if (!utf8::trim(std::get<zendral_model::GdtRun::Text>(run.v).text).empty())
                    return false;
            }
        }
    }
    return true;
}

EngineResult<JsonValue> run_tolerance(Session& session, const json& args) {
    auto at = point_req(kTolCmd, args, "at");
    if (!at) return fail(at.error());

    std::string text;
    if (auto given = str_param(args, "text")) {
        // Text that is too long is cut, not refused. On this route the separate fields are not
        // read, so an unknown symbol in them raises no error.
        text = std::string(utf8::first_chars(*given, kMaxFrameChars));
    } else {
        zendral_model::GdtFrame frame;
        // The arguments themselves serve as the first line, which is why its fields stand at the
        // top level.
        auto first = line_value(args);
        if (!first) return fail(first.error());
        frame.lines.push_back(std::move(*first));
        if (const json* l2 = member(args, "line2"); l2 && l2->is_object()) {
            auto second = line_value(*l2);
            if (!second) return fail(second.error());
            frame.lines.push_back(std::move(*second));
        }
        if (const json* h = member(args, "height")) {
            if (h->is_string())
                frame.height = h->get<std::string>();
            else if (h->is_number())
                frame.height = tol_number_text(*h);
        }
        frame.projected = bool_or(args, "projected", false);
        frame.datum_id = tol_string_of(args, "datumId").value_or("");
        text = zendral_model::gdt::compose_frame(frame);
    }
    if (frame_is_empty(text)) return fail(bad(kTolCmd, "the feature control frame is empty"));

    std::string style;
    if (auto s = str_param(args, "style"))
        style = std::string(*s);
    else
        style = current_dimstyle(session);
    // This must come before the lookup below, which indexes the open documents by the current one.
    if (!session.has_document()) return fail(EngineError::no_document());
    if (!session.docs[session.current].drawing->dim_style(style))
        return fail(bad(kTolCmd, "no dimension style `" + style + "`"));

    double degrees = 0.0;
    // A rotation that is not a number, or not finite, counts as 0.
    if (const json* r = member(args, "rotation"); r && r->is_number()) {
        degrees = r->get<double>();
        if (!std::isfinite(degrees)) degrees = 0.0;
    }
    const double radians = degrees * std::numbers::pi / 180.0;

    zendral_model::Tolerance frame;
    frame.insert = {at->x, at->y, 0.0};
    // The angle is stored as a unit direction: 0 degrees gives (1, 0, 0), and 90 gives (0, 1, 0)
    // up to rounding.
    frame.dir = {std::cos(radians), std::sin(radians), 0.0};
    frame.style = style;
    // Copied, not moved, because the answer below returns the text as well.
    frame.text = text;
    auto added = session.add_entity(zendral_model::EntityKind{
        zendral_model::Boxed<zendral_model::Tolerance>(std::move(frame))});
    if (!added) return fail(added.error());
    return JsonValue(json{{"handle", added->hex()}, {"text", std::move(text)}});
}

} // namespace zendral_engine::cmd::tolerance
