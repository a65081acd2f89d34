/*
 * Adds single-line text entities by two routes that meet in make_text and session.add_entity.
 * run_text takes its values at once from JSON and checks them before anything is added. TextM
 * gathers the same values answer by answer: an empty start, height or rotation marks the question
 * still open, and prompt and input test these in the same order, so a question and its answer stay
 * paired. Once the three are filled, typed lines become entities, and the count in placed moves
 * them down. TEXTSTYLE and TEXTSIZE in the drawing header supply the defaults for both routes.
 */
#include "cmd/draw/text.hpp"

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "cmd/draw/draw.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::draw {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::HAlign;
using zendral_model::VAlign;
using zendral_geom::Vec2;

namespace {

constexpr std::string_view kName = "text";

EngineError message(UserText said) {
    return EngineError::message(std::move(said));
}

// Without a drawing state the answer is "Standard" rather than an error, so callers get a plain
// name and must test for a document themselves where that matters.
std::string text_style(const Session& session) {
    auto state = session.state();
    if (!state) return "Standard";
    return (*state)->drawing->header.str("TEXTSTYLE", "Standard");
}

// Shared by the opening echo and the default of the height question, so both show a height in the
// same form.
std::string four_decimals(double v) {
    return units::format_distance(v, 2, 4);
}

// The justification as the justification question names it: Left, Center,
// Right, Align, Middle and Fit on the baseline, TL to BR above and below it.
std::string justify_name(HAlign h, VAlign v) {
    // The six baseline cases return from the switch; the other vertical alignments go on to the
    // two-letter code below.
    if (v == VAlign::baseline) {
        switch (h) {
        case HAlign::left:
            return "Left";
        case HAlign::center:
            return "Center";
        case HAlign::right:
            return "Right";
        case HAlign::aligned:
            return "Align";
        case HAlign::middle:
            return "Middle";
        case HAlign::fit:
            return "Fit";
        }
    }
    // First letter for the row, second for the column: {center, top} gives "T" then "C", so "TC".
    // A horizontal value other than left or right reads as C.
    std::string code(1, v == VAlign::top ? 'T' : v == VAlign::middle ? 'M' : 'B');
    code += h == HAlign::right ? 'R' : h == HAlign::left ? 'L' : 'C';
    return code;
}

} // namespace

// TextM::height_input writes a typed height to the same header variable, which makes it the
// default offered for the next text. The 0.2 also covers a session without a drawing state, so
// this cannot fail.
double default_text_height(const Session& session) {
    auto state = session.state();
    if (!state) return 0.2;
    return (*state)->drawing->header.f64("TEXTSIZE", 0.2);
}

std::optional<std::pair<HAlign, VAlign>> justify(std::string_view code) {
    struct Code {
        std::string_view code;
        HAlign h;
        VAlign v;
    };
    // Holds upper-case spellings only, because the lookup compares against an upper-cased code.
    // "M" and "MIDDLE" mean {middle, baseline}, which is a different alignment from "MC", {center,
    // middle}. A keyword added to the justification question in TextM::prompt needs a row here, or
    // its answer is treated as unknown.
    static constexpr Code kCodes[] = {
        {"L", HAlign::left, VAlign::baseline},    {"LEFT", HAlign::left, VAlign::baseline},
        {"C", HAlign::center, VAlign::baseline},  {"CENTER", HAlign::center, VAlign::baseline},
        {"R", HAlign::right, VAlign::baseline},   {"RIGHT", HAlign::right, VAlign::baseline},
        {"A", HAlign::aligned, VAlign::baseline}, {"ALIGN", HAlign::aligned, VAlign::baseline},
        {"M", HAlign::middle, VAlign::baseline},  {"MIDDLE", HAlign::middle, VAlign::baseline},
        {"F", HAlign::fit, VAlign::baseline},     {"FIT", HAlign::fit, VAlign::baseline},
        {"TL", HAlign::left, VAlign::top},        {"TC", HAlign::center, VAlign::top},
        {"TR", HAlign::right, VAlign::top},       {"ML", HAlign::left, VAlign::middle},
        {"MC", HAlign::center, VAlign::middle},   {"MR", HAlign::right, VAlign::middle},
        {"BL", HAlign::left, VAlign::bottom},     {"BC", HAlign::center, VAlign::bottom},
        {"BR", HAlign::right, VAlign::bottom},
    };
    const std::string upper = zendral_base::utf8::ascii_upper(code);
    // Whole codes are compared, not prefixes: "le" becomes "LE", matches no row and gives none.
    for (const Code& c : kCodes)
        if (c.code == upper) return std::pair{c.h, c.v};
    return std::nullopt;
}

// The rotation is in radians: run_text converts its degrees first and TextM already stores
// radians. The function only builds the entity; adding it to the drawing is left to the caller.
zendral_model::EntityKind make_text(const Session& session, std::string text, HAlign halign,
                                  VAlign valign, Vec2 point, double height, double rotation) {
    zendral_model::Text t;
    t.insert = {point.x, point.y, 0.0};
    // For left/baseline alignPt stays unset, since the insertion point alone places the text.
    if (halign != HAlign::left || valign != VAlign::baseline) t.alignPt = t.insert;
    t.height = height;
    t.value = std::move(text);
    t.rotation = rotation;
    t.widthFactor = 1.0;
    t.oblique = 0.0;
    // Read from the drawing at each call, so lines placed by one command each take the style
    // current at that moment.
    t.style = text_style(session);
    t.halign = halign;
    t.valign = valign;
    return zendral_model::EntityKind{std::move(t)};
}

EngineResult<JsonValue> run_text(Session& session, const json& args) {
    auto at = point_req(kName, args, "at");
    if (!at) return fail(at.error());
    const auto text = str_param(args, "text");
    if (!text) return fail(bad(kName, "`text` is required"));
    // Tested before the height is read: default_text_height would answer 0.2 without a document
    // and hide its absence.
    if (!session.has_document()) return fail(EngineError::no_document());
    const double height = f64_or(args, "height", default_text_height(session));
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // together with zero and negative heights.
    if (!(height > 0.0)) return fail(bad(kName, "height must be positive"));
    const auto code = str_param(args, "justify");
    // A missing `justify` counts as "L", which is left/baseline; a code that is given but unknown
    // is an error here, unlike in the typed command.
    const auto align = justify(code ? *code : "L");
    if (!align) return fail(bad(kName, "unknown justification"));
    // JSON gives degrees and the entity wants radians: 90 becomes about 1.5708.
    const double rotation = f64_or(args, "rotation", 0.0) * (zendral_geom::kPi / 180.0);
    auto handle = session.add_entity(
        make_text(session, std::string(*text), align->first, align->second, *at, height, rotation));
    if (!handle) return fail(handle.error());
    return added(*handle);
}

// --- The typed command ---

EngineResult<Step> TextM::begin(Session& session) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const std::string style = text_style(session);
    // The named style may have no record in the drawing; the null test on the next line then makes
    // the echo say "No" for annotative.
    const zendral_model::TextStyle* record = (*state)->drawing->text_style(style);
    const bool annotative = record && record->annotative;
    session.echo(UserText("Current text style:  \"{style}\"  Text height:  {height}  Annotative:  "
                          "{annotative}  Justify:  {justify}",
                          {{"style", style},
                           {"height", four_decimals(default_text_height(session))},
                           {"annotative", annotative ? "Yes" : "No"},
                           {"justify", justify_name(halign, valign)}}));
    return Step::Continue;
}

// Shows the first question still unanswered. The justification question comes ahead of the others
// because it interrupts the start point question, which returns once asking_justify is cleared. A
// change to this order must be made in input as well.
Prompt TextM::prompt(const Session& session) {
    constexpr Accept kValue{.point = true, .number = true, .enter = true};
    if (asking_justify)
        return Prompt::make("Enter an option", {.text = true, .enter = true})
            .kw({"Left", "Center", "Right", "Align", "Middle", "Fit", "TL", "TC", "TR", "ML", "MC",
                 "MR", "BL", "BC", "BR"});
    if (!start)
        return Prompt::make("Specify start point of text", {.point = true, .enter = true})
            .kw({"Justify", "Style"});
    if (!height) {
        Prompt p = Prompt::make("Specify height", kValue)
                       .with_default(four_decimals(default_text_height(session)));
        // height_input measures a picked point from start, so start is given as the prompt's base.
        p.base = start;
        return p;
    }
    if (!rotation) {
        Prompt p = Prompt::make("Specify rotation angle of text", kValue).with_default("0");
        p.base = start;
        return p;
    }
    return Prompt::make("Enter text", {.text = true, .enter = true});
}

// Routes an answer to the question prompt last showed, using the same tests in the same order. A
// refused answer leaves the open field empty, so the same question comes up again.
EngineResult<Step> TextM::input(Session& session, Input in) {
    if (asking_justify) {
        // A chosen keyword and a typed code are read alike, so "tc" works as well as TC. Other
        // kinds of input are refused and the question stays open.
        std::optional<std::string_view> code;
        if (const auto* k = std::get_if<Input::Keyword>(&in.v)) code = k->text;
        if (const auto* t = std::get_if<Input::Text>(&in.v)) code = t->text;
        if (!code) return fail(message(point_or_keyword_required()));
        // An unknown code closes the question and keeps the justification.
        if (auto align = justify(*code)) std::tie(halign, valign) = *align;
        asking_justify = false;
        return Step::Continue;
    }
    if (!session.has_document()) return fail(EngineError::no_document());
    // start is filled once and not cleared here, so later points go to the height and rotation
    // questions.
    if (!start) {
        if (const auto* p = std::get_if<Input::Point>(&in.v)) {
            start = p->p;
            return Step::Continue;
        }
        if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
            if (k->text == "Justify") {
                asking_justify = true;
                return Step::Continue;
            }
            // Offered, but every text takes the drawing's current style.
            if (k->text == "Style") return fail(message(UserText("The Style option is not available yet; the text takes the current text style.")));
        }
        return fail(message(point_or_keyword_required()));
    }
    if (!height) return height_input(session, in);
    if (!rotation) return rotation_input(session, in);
    return text_input(session, in);
}

// Enter takes the current default, a typed value is parsed as a distance, and a point gives its
// distance from start. Only the typed value is stored back into TEXTSIZE.
EngineResult<Step> TextM::height_input(Session& session, const Input& in) {
    if (std::holds_alternative<Input::Enter>(in.v)) {
        height = default_text_height(session);
    } else if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        const auto v = units::parse_distance(t->text);
        if (!v || !(*v > 0.0)) return fail(message(UserText("Requires a positive height.")));
        // The header is written before height is set: if the drawing cannot be opened for change,
        // height stays empty and the question remains.
        auto drawing = session.doc_mut();
        if (!drawing) return fail(drawing.error());
        (*drawing)->header.set("TEXTSIZE", zendral_model::HVal::Real{*v});
        height = *v;
    } else if (const auto* p = std::get_if<Input::Point>(&in.v)) {
        // With start (0, 0) and a point at (3, 4) the height is 5. The lower bound keeps it above
        // zero when the point falls on start.
        height = std::max(start->dist(p->p), 1e-9);
    } else {
        return fail(message(UserText("Requires a positive height.")));
    }
    return Step::Continue;
}

EngineResult<Step> TextM::rotation_input(const Session& session, const Input& in) {
    if (std::holds_alternative<Input::Enter>(in.v)) {
        rotation = 0.0;
    } else if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        // Typed angles follow the session's angle settings, whereas run_text reads plain degrees.
        const auto a = session.angle_settings().direction(t->text);
        if (!a) return fail(message(UserText("Requires an angle.")));
        rotation = *a;
    } else if (const auto* p = std::get_if<Input::Point>(&in.v)) {
        // The text runs from start towards the point: one straight above gives a quarter turn. A
        // point on start gives atan2(0, 0), which is 0.
        const Vec2 d = p->p - *start;
        rotation = zendral_geom::norm_angle(std::atan2(d.y, d.x));
    } else {
        return fail(message(UserText("Requires an angle.")));
    }
    return Step::Continue;
}

EngineResult<Step> TextM::text_input(Session& session, const Input& in) {
    // Enter finishes the command; lines placed earlier are already entities and stay.
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
    const auto* t = std::get_if<Input::Text>(&in.v);
    if (!t) return fail(message(point_or_keyword_required()));
    // Each line one pitch of 5/3 of the height further down the text's own y axis.
    const double pitch = static_cast<double>(placed) * (5.0 * *height / 3.0);
    // A quarter turn clockwise from the writing direction. With height 3 and rotation 0 the pitch
    // is 5 a line and down points along negative y, so the third line (placed is 2) lands 10 below
    // start.
    const double down = *rotation - zendral_geom::kPi / 2.0;
    const Vec2 at = *start + Vec2{std::cos(down), std::sin(down)} * pitch;
    auto handle =
        session.add_entity(make_text(session, t->text, halign, valign, at, *height, *rotation));
    if (!handle) return fail(handle.error());
    // Counted only after the entity was added, so a line that failed leaves no gap.
    ++placed;
    return one_line ? Step::Done : Step::Continue;
}

EngineResult<std::unique_ptr<Interactive>> start_text(const Session& session) {
    auto m = std::make_unique<TextM>();
    // busy is tested before it is called, because an empty callable cannot be invoked; without one
    // the command takes lines until Enter. The answer is fixed here for the life of the command.
    m->one_line = session.lisp.busy && session.lisp.busy(session);
    return std::unique_ptr<Interactive>(std::move(m));
}

} // namespace zendral_engine::cmd::draw
