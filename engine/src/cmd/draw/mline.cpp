// MLINE: multilines from JSON and typed vertex by vertex, the remembered
// options (CMLJUST, CMLSCALE, CMLSTYLE), and the helpers other commands call:
// a multiline read and written back by handle, and its explosion into lines
// and arcs.
#include <cmath>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/draw/curves.hpp"
#include "cmd/draw/draw.hpp"
#include "cmd/draw/mline.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::mline {

using nlohmann::json;
using zendral_base::fail;
namespace utf8 = zendral_base::utf8;
using zendral_model::Common;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::HVal;

namespace {

constexpr std::string_view kMline = "mline";
// Bound on the absolute scale, shared by the JSON runner and the typed Scale option. Zero and
// negative scales lie inside it, so -5 passes and 2e12 does not.
constexpr double kMaxScale = 1e12;

const char* just_name(MLineJust j) {
    switch (j) {
    case MLineJust::zero:
        return "Zero";
    case MLineJust::bottom:
        return "Bottom";
    case MLineJust::top:
        break;
    }
    // Reached for top, and also for a value outside the enumerators, so there is a name to show in
    // either case.
    return "Top";
}

// The number stored under CMLJUST. It has to stay the inverse of the reading in mline_defaults: 1
// is zero, 2 is bottom, and anything else reads back as top.
std::int64_t just_code(MLineJust j) {
    return j == MLineJust::zero ? 1 : j == MLineJust::bottom ? 2 : 0;
}

// For prompts and echoes only. The rounded text is not read back: Enter at the scale question
// keeps the full value held in `scale`.
std::string two_decimals(double v) {
    return units::format_distance(v, 2, 2);
}

// Takes the payload by value and moves it into the box, so a caller holding a const payload, as
// store does, keeps its own.
EntityKind mline_kind(MLine payload) {
    return EntityKind{zendral_model::Boxed<MLine>(std::move(payload))};
}

// Whether a linetype name leaves the multiline's own linetype in force.
bool follows_owner(std::string_view linetype) {
    // Blanks around the name and letter case do not matter, so " ByLayer " counts as following the
    // multiline. An empty name does too.
    const std::string_view t = utf8::trim(linetype);
    return t.empty() || utf8::ascii_iequal(t, "BYLAYER") || utf8::ascii_iequal(t, "BYBLOCK");
}

} // namespace

EngineError other(std::string_view text) {
    return EngineError::message(std::string(text));
}

EngineError other(UserText said) {
    return EngineError::message(std::move(said));
}

// ---- Shared helpers ----

std::pair<MLineJust, double> mline_defaults(const Session& session) {
    auto state = session.state();
    // With no document open the typed command can still start, so this answers with fixed values
    // instead of an error.
    if (!state) return {MLineJust::top, 1.0};
    const zendral_model::Header& header = (*state)->drawing->header;
    const zendral_model::HVal* measurement = header.get("MEASUREMENT");
    // Metric needs the variable to be present and to read as the integer 1. A missing or
    // differently typed MEASUREMENT gives the default scale 1.
    const bool metric = measurement && measurement->as_i64() == std::optional<std::int64_t>(1);
    const double scale = header.f64("CMLSCALE", metric ? 20.0 : 1.0);
    MLineJust just = MLineJust::top;
    if (const zendral_model::HVal* v = header.get("CMLJUST")) {
        // Only codes 1 and 2 change the result. A value that does not read as an integer, or any
        // other code, leaves top in force.
        const auto code = v->as_i64();
        if (code == 1) just = MLineJust::zero;
        if (code == 2) just = MLineJust::bottom;
    }
    return {just, scale};
}

std::optional<MLineJust> just_of(std::string_view text) {
    const std::string t = utf8::ascii_lower(utf8::trim(text));
    if (t == "t" || t == "top") return MLineJust::top;
    if (t == "z" || t == "zero") return MLineJust::zero;
    if (t == "b" || t == "bottom") return MLineJust::bottom;
    return std::nullopt;
}

EngineResult<MLineStyle> style_named(const Session& session, std::string_view name) {
    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    const std::string_view wanted = utf8::trim(name);
    // The table alone: the built-in default is not found by name here.
    if (const MLineStyle* s = (*state)->drawing->mline_style(wanted)) return *s;
    return fail(other(
        UserText("Cannot find multiline style \"{name}\".", {{"name", std::string(wanted)}})));
}

// The result is a copy, which is what lets the editing tools change vertices and breaks freely and
// give up halfway: the drawing sees nothing until store is called.
EngineResult<MLine> mline_of(const Session& session, Handle handle) {
    auto e = curves::entity(session, handle);
    if (!e) return fail(e.error());
    if (const MLine* m = e->kind.get<MLine>()) return *m;
    return fail(other(UserText("Select a multiline.")));
}

EngineResult<void> store(Session& session, Handle handle, const MLine& payload) {
    // Only a multiline takes a multiline payload: another entity is never
    // turned into one behind the user's back.
    auto state = session.state();
    // This check reads the session state before doc_mut is asked for, so a wrong kind of entity is
    // refused without requesting write access. A handle that finds no entity passes here and is
    // left to modify_entity, whose error is returned below.
    if (!state) return fail(EngineError::no_document());
    if (const zendral_model::EntityPtr* e = (*state)->drawing->entity(handle);
        e && !(*e)->kind.get<MLine>())
        return fail(other(UserText("Select a multiline.")));
    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    auto changed =
        (*drawing)->modify_entity(handle, [&](Entity& e) { e.kind = mline_kind(payload); });
    if (!changed) return fail(EngineError(changed.error()));
    return {};
}

// Element lines come first and cross segments after them, in the order geometry() lists them. Each
// new entity starts from a copy of the multiline's common properties, and only element lines may
// then override colour and linetype.
std::vector<Entity> explode(const Common& common, const MLine& payload) {
    const zendral_model::MLineGeometry g = payload.geometry();
    std::vector<Entity> out;
    out.reserve(g.element_lines.size() + g.cross_segments.size());
    for (const zendral_model::MLineElementLine& l : g.element_lines) {
        Common c = common;
        // An element index beyond the style's definition is tolerated: the line then keeps the
        // multiline's own colour and linetype.
        if (l.element < payload.def.elements.size()) {
            const zendral_model::MLineElement& el = payload.def.elements[l.element];
            // Only an indexed or a true colour counts as the element's own. The other colour
            // alternatives leave the multiline's colour in place, because once the line stands
            // alone it has no multiline to refer to.
            const bool own_colour =
                std::holds_alternative<zendral_model::Color::Index>(el.color.value) ||
                std::holds_alternative<zendral_model::Color::True>(el.color.value);
            if (own_colour) c.color = el.color;
            if (!follows_owner(el.linetype)) c.linetype = el.linetype;
        }
        // The pieces are flat: only x and y are taken from the geometry, and z is written as 0.
        out.push_back(Entity{
            {},
            std::move(c),
            EntityKind{zendral_model::Line{{l.start.x, l.start.y, 0.0}, {l.end.x, l.end.y, 0.0}}}});
    }
    // These pieces belong to no single element, so they take the common properties unchanged. A
    // segment that is neither a line nor an arc adds nothing, which makes the reserve above an
    // upper bound.
    for (const zendral_geom::Segment& s : g.cross_segments) {
        if (const auto* line = s.as_line()) {
            out.push_back(Entity{{},
                                 common,
                                 EntityKind{zendral_model::Line{{line->start.x, line->start.y, 0.0},
                                                                {line->end.x, line->end.y, 0.0}}}});
        } else if (const auto* arc = s.as_arc()) {
            const zendral_geom::Arc& a = arc->arc;
            out.push_back(Entity{{},
                                 common,
                                 EntityKind{zendral_model::Arc{
                                     {a.center.x, a.center.y, 0.0}, a.radius, a.start, a.end}}});
        }
    }
    return out;
}

// ---- JSON ----

EngineResult<JsonValue> run_mline(Session& session, const json& args) {
    const auto given = points_param(args, "points");
    if (!given) return fail(bad(kMline, "`points` (2 or more) is required"));
    // The count below is taken on the list distinct_points returns, not on the points as given, so
    // the limits of 2 and kMaxVertices apply after that reduction.
    const std::vector<Vec2> points = distinct_points(*given);
    if (points.size() < 2 || points.size() > kMaxVertices)
        return fail(bad(kMline, "need 2 or more distinct points"));

    // The remembered options come first and the arguments override them one by one. A
    // justification that is not a string, or a scale that is not a number, is passed over and the
    // remembered value stays; a string that names no justification is an error.
    auto [just, scale] = mline_defaults(session);
    if (const json* j = member(args, "justification"); j && j->is_string()) {
        const auto parsed = just_of(j->get_ref<const std::string&>());
        if (!parsed) return fail(bad(kMline, "justification must be top, zero or bottom"));
        just = *parsed;
    }
    if (const json* s = member(args, "scale"); s && s->is_number()) scale = s->get<double>();
    // Written as a negated comparison so that NaN fails it as well as infinity. It also covers a
    // scale that came from CMLSCALE, not just one given in the arguments.
    if (!(std::fabs(scale) <= kMaxScale)) return fail(bad(kMline, "scale is out of range"));

    MLineStyle style;
    // A named style has to be in the drawing's table, and a miss ends the command. Without a name
    // the current style is used, which again needs an open document.
    if (const auto name = str_param(args, "style")) {
        auto named = style_named(session, *name);
        if (!named) return fail(named.error());
        style = std::move(*named);
    } else {
        auto state = session.state();
        if (!state) return fail(EngineError::no_document());
        style = (*state)->drawing->current_mline_style();
    }
    // Closing needs a third point. With two points `closed` is dropped and an open multiline is
    // drawn, since the closing segment would only retrace the first.
    const bool closed = bool_or(args, "closed", false) && points.size() > 2;
    auto handle = session.add_entity(mline_kind(MLine::make(style, points, closed, just, scale)));
    if (!handle) return fail(handle.error());
    return draw::added(*handle);
}

// ---- The typed command ----

EngineResult<std::unique_ptr<Interactive>> start_mline(const Session& session) {
    // Justification, scale and style are copied into the command here, so the prompts, the preview
    // and the final entity all read the same members. Where run_mline fails without a document,
    // this falls back to the built-in style.
    auto m = std::make_unique<MlineM>();
    std::tie(m->just, m->scale) = mline_defaults(session);
    if (auto state = session.state()) {
        m->style = (*state)->drawing->current_mline_style();
    } else {
        m->style = MLineStyle::default_style();
    }
    return std::unique_ptr<Interactive>(std::move(m));
}

// Nothing has been asked yet at this point; the call is made for its echo, which shows the
// settings before the first prompt.
EngineResult<Step> MlineM::begin(Session& session) {
    close_question(session);
    return Step::Continue;
}

// Back to the vertices, with the settings as they now stand.
void MlineM::close_question(Session& session) {
    asking = Asking::Points;
    session.echo(UserText("Current settings: Justification = {justification}, Scale = {scale}, "
                          "Style = {style}",
                          {{"justification", std::string(just_name(just))},
                           {"scale", two_decimals(scale)},
                           {"style", style.name}}));
}

Prompt MlineM::prompt(const Session&) {
    // The three option questions return from inside the switch. Only the Points state falls out of
    // it, to the vertex prompts below.
    switch (asking) {
    case Asking::Justification: {
        std::string shown = utf8::ascii_lower(just_name(just));
        return Prompt::make("Enter justification type", {.enter = true})
            .kw({"Top", "Zero", "Bottom"})
            .with_default(std::move(shown));
    }
    case Asking::Scale:
        return Prompt::make("Enter mline scale", {.number = true, .enter = true})
            .with_default(two_decimals(scale));
    case Asking::Style:
        return Prompt::make("Enter mline style name or [?]", {.text = true, .enter = true})
            .with_default(style.name);
    case Asking::Points:
        break;
    }
    constexpr Accept kPoint{.point = true, .enter = true};
    // The options are tied to the list being empty, so undoing back past the first vertex offers
    // them again.
    if (points.empty())
        return Prompt::make("Specify start point", kPoint).kw({"Justification", "Scale", "STyle"});
    // Close appears from the third vertex on, the same threshold point_input applies before it
    // acts on the word.
    Prompt p = points.size() >= 3 ? Prompt::make("Specify next point", kPoint).kw({"Close", "Undo"})
                                  : Prompt::make("Specify next point", kPoint).kw({"Undo"});
    p.base = points.back();
    return p;
}

EngineResult<Step> MlineM::input(Session& session, Input in) {
    // `asking` alone decides how input is read, so whatever finishes an option question must set
    // it back to Points, which close_question does.
    if (asking == Asking::Points) return point_input(session, in);
    return option_input(session, in);
}

EngineResult<Step> MlineM::point_input(Session& session, const Input& in) {
    if (const auto* p = std::get_if<Input::Point>(&in.v)) {
        // Only the last vertex is compared, so a double click adds one point while a path may
        // still return to an earlier vertex. Repeats, and points beyond kMaxVertices, are ignored
        // and the command goes on.
        const bool repeat = !points.empty() && points.back().dist(p->p) <= 1e-12;
        if (!repeat && points.size() < kMaxVertices) points.push_back(p->p);
        return Step::Continue;
    }
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
        // Keywords are compared exactly as the prompt spells them, including "STyle". Undo on an
        // empty list and Close with fewer than three vertices do nothing.
        if (k->text == "Undo") {
            if (!points.empty()) points.pop_back();
        } else if (k->text == "Justification") {
            asking = Asking::Justification;
        } else if (k->text == "Scale") {
            asking = Asking::Scale;
        } else if (k->text == "STyle") {
            asking = Asking::Style;
        } else if (k->text == "Close" && points.size() >= 3) {
            return finish(session);
        }
        return Step::Continue;
    }
    if (std::holds_alternative<Input::Enter>(in.v)) {
        // Enter with no vertex or a single one ends the command without adding anything. From two
        // on it adds an open multiline; Close goes through finish instead.
        if (points.size() < 2) return Step::Cancelled;
        auto handle =
            session.add_entity(mline_kind(MLine::make(style, points, false, just, scale)));
        if (!handle) return fail(handle.error());
        return Step::Done;
    }
    return Step::Continue;
}

EngineResult<Step> MlineM::finish(Session& session) {
    if (points.size() < 2) return Step::Continue;
    auto handle =
        session.add_entity(mline_kind(MLine::make(style, points, points.size() > 2, just, scale)));
    if (!handle) return fail(handle.error());
    return Step::Done;
}

EngineResult<Step> MlineM::option_input(Session& session, const Input& in) {
    // Both keywords and typed text are accepted, so "Zero" chosen as a keyword and "z" typed as
    // text reach the same parser. The view points into `in`, which outlives this call.
    std::optional<std::string_view> word;
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) word = k->text;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) word = t->text;
    if (!word) {
        // Enter, a click or anything else leaves the setting as it was.
        close_question(session);
        return Step::Continue;
    }
    switch (asking) {
    case Asking::Justification: {
        const auto j = just_of(*word);
        // An error return skips close_question, so `asking` is unchanged and the same question
        // stands. The other branches behave the same way.
        if (!j) return fail(other(UserText("Enter Top, Zero or Bottom.")));
        // The header is written before the member, so when the drawing cannot be changed the
        // command keeps the setting it had.
        auto drawing = session.doc_mut();
        if (!drawing) return fail(drawing.error());
        (*drawing)->header.set("CMLJUST", HVal::Int{just_code(*j)});
        just = *j;
        break;
    }
    case Asking::Scale: {
        const auto v = units::parse_distance(*word);
        // Refuses text that does not parse, values that are not finite and magnitudes above
        // kMaxScale. Zero and negative numbers are accepted.
        if (!v || !std::isfinite(*v) || std::fabs(*v) > kMaxScale)
            return fail(other(UserText("Requires a number.")));
        auto drawing = session.doc_mut();
        if (!drawing) return fail(drawing.error());
        (*drawing)->header.set("CMLSCALE", HVal::Real{*v});
        scale = *v;
        break;
    }
    case Asking::Style: {
        const std::string_view name = utf8::trim(*word);
        // A blank answer keeps the style, then leaves the question through close_question like a
        // real choice.
        if (name.empty()) break;
        // Listing returns directly and does not close the question, so a style name can be typed
        // next.
        if (name == "?") {
            auto state = session.state();
            if (!state) return fail(state.error());
            std::string list;
            bool first = true;
            for (const MLineStyle& s : (*state)->drawing->mline_styles) {
                if (!first) list += ", ";
                list += s.name;
                first = false;
            }
            session.echo(UserText("Loaded multiline styles: {names}", {{"names", list}}));
            return Step::Continue;
        }
        // The header receives the name as the table spells it, not as it was typed. It must be
        // read before the style is moved out below.
        auto named = style_named(session, name);
        if (!named) return fail(named.error());
        auto drawing = session.doc_mut();
        if (!drawing) return fail(drawing.error());
        (*drawing)->header.set_str("CMLSTYLE", named->name);
        style = std::move(*named);
        break;
    }
    case Asking::Points:
        break;
    }
    close_question(session);
    return Step::Continue;
}

std::vector<Entity> MlineM::preview(const Session& session, Vec2 cursor) {
    // No preview while an option question is open, because the cursor is not placing a vertex
    // then.
    if (points.empty() || asking != Asking::Points) return {};
    std::vector<Vec2> through = points;
    // A cursor resting on the last vertex is left out, as point_input would ignore that click.
    // With a single vertex this leaves fewer than two points and nothing is shown.
    if (points.back().dist(cursor) > 1e-12) through.push_back(cursor);
    if (through.size() < 2) return {};
    // Shown open even when Close is on offer, matching what a click followed by Enter would draw.
    // The entity is only returned, not added to the session.
    std::vector<Entity> out;
    out.push_back(Entity{
        {}, session.current_common(), mline_kind(MLine::make(style, through, false, just, scale))});
    return out;
}

} // namespace zendral_engine::cmd::mline
