// Attribute definitions: the entity, the JSON runner and the typed ATTDEF.
#include "cmd/blocks/attdef.hpp"

#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::blocks {

using nlohmann::json;
using zendral_base::fail;

namespace {

constexpr std::string_view kAttdef = "attdef";
constexpr double kDefaultAttdefHeight = 0.2;

// Null when the session has no state, in which case callers use built-in values.
const zendral_model::Drawing* attdef_drawing(const Session& session) {
    auto state = session.state();
    return state ? (*state)->drawing.get() : nullptr;
}

} // namespace

// Builds the entity without adding it, so the JSON and the typed command share one form. The point
// gets z 0, the default value is stored as the attribute's text, and ASCII letters of the tag are
// raised: "part_no" becomes "PART_NO".
zendral_model::EntityKind attdef_kind(const Session& session, std::string_view tag,
                                      std::string_view prompt, double x, double y, double height,
                                      std::string_view default_value, bool invisible) {
    const zendral_model::Drawing* drawing = attdef_drawing(session);
    zendral_model::Attrib a;
    a.text.insert = {x, y, 0.0};
    a.text.height = height;
    a.text.value = std::string(default_value);
    // The name is taken as the variable holds it, known to the drawing or not.
    a.text.style = drawing ? drawing->header.str("TEXTSTYLE", "Standard") : "Standard";
    a.tag = zendral_base::utf8::ascii_upper(tag);
    a.prompt = std::string(prompt);
    a.invisible = invisible;
    return zendral_model::EntityKind{std::move(a)};
}

// Without a drawing the height is 0.2, the same value the header lookup is given as its fallback.
double attdef_height(const Session& session) {
    const zendral_model::Drawing* drawing = attdef_drawing(session);
    return drawing ? drawing->header.f64("TEXTSIZE", kDefaultAttdefHeight) : kDefaultAttdefHeight;
}

// Arguments are checked before the document, so a missing tag is reported even with no drawing
// open. Left-out values fall back: the height to attdef_height, the prompt to the tag as given,
// before it is raised to upper case, and the default to empty text.
EngineResult<JsonValue> run_attdef(Session& session, const json& args) {
    const std::optional<std::string_view> tag = str_param(args, "tag");
    if (!tag) return fail(bad(kAttdef, "`tag` is required"));
    if (tag->empty() || tag->find(' ') != std::string_view::npos)
        return fail(bad(kAttdef, "tag must be non-empty without spaces"));
    auto at = point_req(kAttdef, args, "at");
    if (!at) return fail(at.error());
    if (!session.has_document()) return fail(EngineError::no_document());

    const double height = f64_or(args, "height", attdef_height(session));
    const std::string_view prompt = str_param(args, "prompt").value_or(*tag);
    const std::string_view default_value = str_param(args, "default").value_or("");
    const bool invisible = bool_or(args, "invisible", false);
    auto handle = session.add_entity(
        attdef_kind(session, *tag, prompt, at->x, at->y, height, default_value, invisible));
    if (!handle) return fail(handle.error());
    return JsonValue(json{{"handle", handle->hex()}});
}

// --- The typed ATTDEF ---

Prompt AttdefM::prompt(const Session&) {
    // The first field still unset decides the question, so the order of these tests must match the
    // order in input.
    constexpr Accept kTextOrEnter{.text = true, .enter = true};
    if (!tag) return Prompt::make("Enter attribute tag name", kTextOrEnter);
    if (!prompt_text) return Prompt::make("Enter attribute prompt", kTextOrEnter);
    if (!default_value) return Prompt::make("Enter default attribute value", kTextOrEnter);
    return Prompt::make("Specify start point of text", Accept{.point = true, .enter = true});
}

// A call fills at most one field and returns Continue, and the next prompt follows from that.
// Input of the wrong kind, such as a point while text is asked for, changes nothing.
EngineResult<Step> AttdefM::input(Session& session, Input in) {
    // Enter answers the three questions with the empty text.
    std::optional<std::string> text;
    if (auto* t = std::get_if<Input::Text>(&in.v)) text = std::move(t->text);
    // The tag test below refuses this empty text, but for the prompt and the default it is a valid
    // answer: the optional is then set, though empty, and the questions move on.
    if (std::holds_alternative<Input::Enter>(in.v)) text = std::string();

    if (!tag) {
        // A refused tag asks again without a word.
        if (text && !zendral_base::utf8::trim(*text).empty() &&
            text->find(' ') == std::string::npos) {
            tag = zendral_base::utf8::ascii_upper(*text);
        }
        return Step::Continue;
    }
    if (!prompt_text) {
        if (text) prompt_text = std::move(text);
        return Step::Continue;
    }
    if (!default_value) {
        if (text) default_value = std::move(text);
        return Step::Continue;
    }

    const auto* point = std::get_if<Input::Point>(&in.v);
    // Enter is accepted at this question too, but without a point the command simply continues.
    if (point == nullptr) return Step::Continue;
    if (!session.has_document()) return fail(EngineError::no_document());
    // The height is looked up when the text is placed, so a TEXTSIZE changed during the questions
    // counts. The typed form makes a visible attribute, and an empty prompt stays empty, where
    // run_attdef fills a left-out one from the tag.
    auto added = session.add_entity(attdef_kind(session, *tag, *prompt_text, point->p.x, point->p.y,
                                                attdef_height(session), *default_value, false));
    if (!added) return fail(added.error());
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_attdef(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<AttdefM>());
}

} // namespace zendral_engine::cmd::blocks
