// MLSTYLE: the drawing's table of multiline styles listed, created, changed,
// deleted and renamed through JSON. A style that a multiline uses keeps its
// name and geometry; only its description may change.
#include <cmath>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/draw/mline.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_color/color_json.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity_json.hpp"

namespace zendral_engine::cmd::mline {

using nlohmann::json;
using zendral_base::fail;
namespace utf8 = zendral_base::utf8;
using zendral_model::Color;
using zendral_model::Drawing;
using zendral_model::MLineCaps;
using zendral_model::MLineElement;

namespace {

constexpr std::string_view kMlstyle = "mlstyle";
constexpr std::size_t kMaxNameChars = 31;
constexpr std::size_t kMaxElements = 16;
constexpr std::size_t kMaxDescriptionChars = 255;
constexpr double kMaxOffset = 1e12;
// Radians per degree: cap angles arrive in degrees and are stored in radians, so 90 becomes about
// 1.5708.
constexpr double kDegree = 0.017453292519943295;
// The characters a style name may not hold, in the order the message lists them.
constexpr std::string_view kForbidden = "<>/\\\":;?*|,=`";

// Gives STANDARD when the header holds no CMLSTYLE, so the delete and rename checks have a name to
// compare with.
std::string current_name(const Drawing& d) {
    return d.header.str("CMLSTYLE", "STANDARD");
}

EngineError not_found(std::string_view name) {
    return other(
        UserText("Cannot find multiline style \"{name}\".", {{"name", std::string(name)}}));
}

// The forbidden characters are all ASCII, so the byte-wise search cannot hit the inside of a
// multi-byte UTF-8 character. An empty name passes here; run_mlstyle sorts that case out before it
// calls.
bool valid_name(std::string_view name) {
    return utf8::count(name) <= kMaxNameChars &&
           name.find_first_of(kForbidden) == std::string_view::npos;
}

// Builds a complete element list or fails at the first bad entry, so a caller does not receive
// half a list. The result replaces a style's elements as a whole; it is not merged with the old
// ones.
EngineResult<std::vector<MLineElement>> parse_elements(const json& value) {
    if (!value.is_array()) return fail(bad(kMlstyle, "`elements` must be an array"));
    if (value.empty() || value.size() > kMaxElements)
        return fail(
            bad(kMlstyle, "a style has 1 to " + std::to_string(kMaxElements) + " elements"));
    std::vector<MLineElement> out;
    for (const json& entry : value) {
        const json* offset = member(entry, "offset");
        // Written as "not below the bound" so that NaN, which fails every comparison, is refused
        // together with infinity. The bound is exclusive: 1e12 itself is refused, and so is -1e12.
        if (!offset || !offset->is_number() || !(std::fabs(offset->get<double>()) < kMaxOffset))
            return fail(bad(kMlstyle, "each element needs a finite `offset`"));
        MLineElement e;
        e.offset = offset->get<double>();
        // A missing or null colour leaves the default of MLineElement in place; a colour that is
        // given but can't be read is an error.
        if (const json* c = member(entry, "color"); c && !c->is_null()) {
            const auto colour = color_value(*c);
            if (!colour) return fail(bad(kMlstyle, "unknown colour " + c->dump()));
            e.color = *colour;
        }
        // ByLayer stands unless a linetype with something other than blanks is given. The name is
        // not looked up in the drawing here.
        e.linetype = "ByLayer";
        if (const auto lt = str_param(entry, "linetype")) {
            const std::string_view t = utf8::trim(*lt);
            if (!t.empty()) e.linetype = std::string(t);
        }
        out.push_back(std::move(e));
    }
    return out;
}

EngineResult<JsonValue> list(const Session& session) {
    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    return JsonValue(styles_value(*(*state)->drawing));
}

// Checks run from the lookup to the usage scan and only then is the mutable document requested, so
// a refused deletion changes nothing. On success the reply is the whole remaining table.
EngineResult<JsonValue> remove_style(Session& session, std::string_view given) {
    const std::string_view name = utf8::trim(given);
    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    const Drawing& d = *(*state)->drawing;
    const MLineStyle* found = d.mline_style(name);
    if (!found) return fail(not_found(name));
    // A copy, not a reference: `found` points into the table, and erase_if moves records about
    // while its predicate still compares against this name.
    const std::string stored = found->name;
    if (utf8::ascii_iequal(stored, "STANDARD") || utf8::ascii_iequal(stored, current_name(d)))
        return fail(other(
            UserText("The STANDARD and the current multiline style can't be deleted ({name}).",
                     {{"name", stored}})));
    if (mline_in_use(d, stored))
        return fail(other(UserText("Multiline style {name} is in use and can't be deleted.",
                                   {{"name", stored}})));
    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    std::erase_if((*drawing)->mline_styles.records_mut(),
                  [&](const MLineStyle& s) { return utf8::ascii_iequal(s.name, stored); });
    return JsonValue(styles_value(**drawing));
}

// Renames one record in place, which keeps its position in the table. `name` arrives trimmed and
// checked by run_mlstyle, while the new name is trimmed here.
EngineResult<JsonValue> rename_style(Session& session, std::string_view name,
                                     std::string_view given) {
    const std::string_view renamed = utf8::trim(given);
    if (renamed.empty() || utf8::count(renamed) > kMaxNameChars)
        return fail(bad(kMlstyle, "`rename` needs a name of up to 31 characters"));
    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    const Drawing& d = *(*state)->drawing;
    const MLineStyle* found = d.mline_style(name);
    if (!found) return fail(not_found(name));
    const std::string stored = found->name;
    if (utf8::ascii_iequal(stored, "STANDARD"))
        return fail(other(UserText("The STANDARD multiline style can't be renamed.")));
    // Another letter case of its own name is allowed.
    if (const MLineStyle* taken = d.mline_style(renamed);
        taken && !utf8::ascii_iequal(taken->name, stored))
        return fail(other(UserText("A multiline style named {name} already exists.",
                                   {{"name", std::string(renamed)}})));
    // Multilines refer to their style by name, so renaming a style in use would leave them with a
    // name that the table no longer holds.
    if (mline_in_use(d, stored))
        return fail(other(UserText("Multiline style {name} is in use and can't be renamed.",
                                   {{"name", stored}})));
    const bool was_current = utf8::ascii_iequal(current_name(d), stored);
    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    for (MLineStyle& s : (*drawing)->mline_styles.records_mut()) {
        if (utf8::ascii_iequal(s.name, stored)) {
            s.name = std::string(renamed);
            break;
        }
    }
    // The header also refers to the style by name. Without this step CMLSTYLE would go on naming a
    // style that is gone.
    if (was_current) (*drawing)->header.set_str("CMLSTYLE", renamed);
    return JsonValue(styles_value(**drawing));
}

// Creates or changes a style by laying the given arguments over a starting copy, so whatever the
// request leaves out keeps its earlier value. The work is done on the local `style`, and the
// drawing is touched only after the arguments and the usage rule have passed; a failure on the way
// leaves the table as it was.
EngineResult<JsonValue> set_style(Session& session, const json& args, std::string_view name) {
    std::optional<std::vector<MLineElement>> elements;
    if (const json* e = member(args, "elements"); e && !e->is_null()) {
        auto parsed = parse_elements(*e);
        if (!parsed) return fail(parsed.error());
        elements = std::move(*parsed);
    }
    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    const Drawing& d = *(*state)->drawing;

    const MLineStyle* existing = d.mline_style(name);
    MLineStyle style;
    if (existing) {
        // The stored record supplies the name too, so the spelling already in the table is kept.
        // `copyFrom` is read only for a new style and has no effect on an existing one.
        style = *existing;
    } else {
        if (const auto from = str_param(args, "copyFrom")) {
            auto copied = style_named(session, *from);
            if (!copied) return fail(copied.error());
            style = std::move(*copied);
        } else {
            style = MLineStyle::default_style();
        }
        // Must follow the copy, which would otherwise leave the new style with the name of its
        // source.
        style.name = std::string(name);
    }
    if (const auto description = str_param(args, "description"))
        style.description = std::string(utf8::first_chars(*description, kMaxDescriptionChars));
    if (elements) style.elements = std::move(*elements);
    // Four cases: missing or null keeps the fill, false removes it, true keeps a fill colour
    // already set and otherwise uses ByLayer, and anything else must be readable as a colour.
    if (const json* fill = member(args, "fill"); fill && !fill->is_null()) {
        if (fill->is_boolean()) {
            if (!fill->get<bool>()) {
                style.fill.reset();
            } else if (!style.fill) {
                style.fill = Color{Color::ByLayer{}};
            }
        } else {
            const auto colour = color_value(*fill);
            if (!colour) return fail(bad(kMlstyle, "unknown fill colour " + fill->dump()));
            style.fill = *colour;
        }
    }
    if (const json* joints = member(args, "joints"); joints && joints->is_boolean())
        style.joints = joints->get<bool>();
    // The style's present caps go in as the base, so a request such as {"startCaps": {"line":
    // true}} changes that one flag and keeps the angle and the arcs.
    auto start = caps_param(args, "startCaps", style.startCaps);
    if (!start) return fail(start.error());
    style.startCaps = *start;
    auto end = caps_param(args, "endCaps", style.endCaps);
    if (!end) return fail(end.error());
    style.endCaps = *end;

    // Sanitized before the comparison below, so that what is compared with the existing style is
    // exactly what would be stored.
    MLineStyle cleaned = style.sanitized();
    if (existing) {
        // The description alone may change on a style in use.
        MLineStyle a = cleaned, b = *existing;
        // Blanking both descriptions takes them out of the comparison. The usage scan walks the
        // drawing's entities, so it runs only when something else differs.
        a.description.clear();
        b.description.clear();
        if (a != b && mline_in_use(d, existing->name))
            return fail(other(UserText(
                "Multiline style {name} is in use: its elements and properties can't be changed.",
                {{"name", existing->name}})));
    }
    // Defaults to true: a request that changes nothing but a description also makes the style
    // current, unless it passes `current` as false.
    const bool make_current = bool_or(args, "current", true);

    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    auto& styles = (*drawing)->mline_styles;
    bool replaced = false;
    // Overwriting the matching record keeps its place in the table; a style without a match goes
    // to the end.
    for (MLineStyle& s : styles.records_mut()) {
        if (utf8::ascii_iequal(s.name, cleaned.name)) {
            s = cleaned;
            replaced = true;
            break;
        }
    }
    if (!replaced) styles.push_back(cleaned);
    if (make_current) (*drawing)->header.set_str("CMLSTYLE", cleaned.name);
    return JsonValue(styles_value(**drawing));
}

} // namespace

// The reply shared by the listing and the three changing operations. CMLSTYLE counts only when it
// holds a string; if it is absent or of another type, STANDARD is reported.
json styles_value(const Drawing& drawing) {
    std::string current = "STANDARD";
    if (const zendral_model::HVal* v = drawing.header.get("CMLSTYLE")) {
        if (const auto* s = std::get_if<zendral_model::HVal::Str>(&v->value)) current = s->value;
    }
    json styles = json::array();
    for (const MLineStyle& s : drawing.mline_styles)
        styles.push_back(zendral_model::to_json_value(s));
    return json{{"current", std::move(current)}, {"styles", std::move(styles)}};
}

// Strings go to Color::parse as they are. Whole numbers from 0 to 65535 are turned into decimal
// text and take the same route, so 7 and "7" give the same result. Other JSON types yield nullopt,
// which callers report as an unknown colour.
std::optional<Color> color_value(const json& value) {
    if (value.is_string()) return Color::parse(value.get_ref<const std::string&>());
    // Whole numbers only: a number stored as a real (2.5, also 1.0) is no colour.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > 65535) return std::nullopt;
        return Color::parse(std::to_string(n));
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n < 0 || n > 65535) return std::nullopt;
        return Color::parse(std::to_string(n));
    }
    return std::nullopt;
}

// Overlays the given keys on `current` and returns the result; the caller's caps stay untouched on
// failure. A missing or null value means no change, while any other value that isn't an object is
// an error.
EngineResult<MLineCaps> caps_param(const json& args, std::string_view key,
                                   const MLineCaps& current) {
    const json* value = member(args, key);
    if (!value || value->is_null()) return current;
    if (!value->is_object())
        return fail(bad(kMlstyle, "`" + std::string(key) + "` must be an object"));
    MLineCaps caps = current;
    caps.line = bool_or(*value, "line", caps.line);
    caps.outerArc = bool_or(*value, "outerArc", caps.outerArc);
    caps.innerArcs = bool_or(*value, "innerArcs", caps.innerArcs);
    if (const json* angle = member(*value, "angle"); angle && angle->is_number()) {
        const double deg = angle->get<double>();
        // Both limits are allowed, and the negated test refuses NaN as well. An angle of 10 is
        // stored as about 0.1745 radians.
        if (!(deg >= 10.0 && deg <= 170.0))
            return fail(bad(kMlstyle, "cap angles must be 10..170 degrees"));
        caps.angle = deg * kDegree;
    }
    return caps;
}

// Looks in model space, then the layouts, then the block definitions, and stops at the first
// multiline whose style name matches regardless of ASCII letter case. A multiline inside a block
// counts even if that block is not inserted anywhere. The cost grows with the drawing, so callers
// do their cheaper checks first.
bool mline_in_use(const Drawing& drawing, std::string_view name) {
    const auto uses = [&](const zendral_model::EntityStore& store) {
        for (const zendral_model::EntityPtr& e : store) {
            if (const MLine* m = e->kind.get<MLine>(); m && utf8::ascii_iequal(m->style, name))
                return true;
        }
        return false;
    };
    if (uses(drawing.model)) return true;
    for (const zendral_model::Layout& l : drawing.layouts) {
        if (uses(l.entities)) return true;
    }
    for (const auto& [block_name, block] : drawing.blocks) {
        if (uses(block->entities)) return true;
    }
    return false;
}

// Picks the operation by the keys present, in a fixed order: `delete` wins over `name`, and
// `rename` wins over the property keys, which are then ignored. Arguments that aren't an object,
// or a name that is missing or blank, lead to the plain listing. The name rules are applied to
// `name` but not to `delete`, so a stored style with an unusual name can still be removed.
EngineResult<JsonValue> run_mlstyle(Session& session, const json& args) {
    if (!args.is_object()) return list(session);
    if (const auto gone = str_param(args, "delete")) return remove_style(session, *gone);
    if (const auto given = str_param(args, "name")) {
        const std::string_view name = utf8::trim(*given);
        if (!name.empty()) {
            if (!valid_name(name))
                return fail(bad(kMlstyle, "style names have up to 31 characters and none of " +
                                              std::string(kForbidden)));
            if (const auto renamed = str_param(args, "rename"))
                return rename_style(session, name, *renamed);
            return set_style(session, args, name);
        }
    }
    return list(session);
}

} // namespace zendral_engine::cmd::mline
