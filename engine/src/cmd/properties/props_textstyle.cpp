// STYLE and its sub-commands: the drawing's text styles created, changed,
// listed, renamed with every reference, deleted and made current.
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "../props_names.hpp"
#include "cmd/properties/props_styles.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_fonts/shaped.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::props {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Attrib;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityPtr;
using zendral_model::EntityStore;
using zendral_model::Handle;
using zendral_model::TextStyle;
namespace utf8 = zendral_base::utf8;

// Keeps the drawing's text styles and the names that point at them consistent. The runners check
// their arguments against a read-only drawing first and ask for the writable one once the checks
// have passed, so a refused command has written nothing. References are plain style names
// scattered over the header, other style tables and entities; `style_names_of` finds them for both
// deletion and renaming, and `repoint` rewrites them. Renaming can still fail while it rewrites
// entities, which is why it runs inside `all_or_nothing`.
constexpr std::string_view kStyle = "style";
constexpr std::string_view kStyleRename = "style.rename";
constexpr std::string_view kStyleDelete = "style.delete";
constexpr std::string_view kStyleCurrent = "style.current";
// Counted in bytes, not characters: a name of 200 two-byte UTF-8 letters is 400 bytes and is
// refused.
constexpr std::size_t kMaxNameBytes = 255;
constexpr double kMaxWidthFactor = 100.0;
// Compared with the argument in degrees, before the conversion to the radians that the style
// stores. It bounds both directions, and -85 and 85 are themselves accepted.
constexpr double kMaxObliqueDegrees = 85.0;

std::string current_style(const Drawing& d) {
    // The guards of delete and rename use the same fallback as the listing, so a drawing without
    // the variable counts "Standard" as current everywhere.
    return d.header.str("TEXTSTYLE", "Standard");
}

json finite_or_null(double v) {
    // JSON has no spelling for NaN or infinity, so such a stored value is listed as null.
    return std::isfinite(v) ? json(v) : json(nullptr);
}

// An attribute names a style through its text or through the multiline text
// that stands for it.
void attrib_repoint(Attrib& a, std::string_view from, const std::string& to) {
    // The two names are tested independently, since an attribute can hold both. Changing one alone
    // would leave the old name in use.
    if (utf8::ascii_iequal(a.text.style, from)) a.text.style = to;
    if (a.multiline && utf8::ascii_iequal(a.multiline->mtext.style, from))
        a.multiline->mtext.style = to;
}

// Calls `each` with every text style name the entity holds.
void style_names_of(const Entity& e, const std::function<void(const std::string&)>& each) {
    using namespace zendral_model;
    const auto attrib = [&](const Attrib& a) {
        each(a.text.style);
        if (a.multiline) each(a.multiline->mtext.style);
    };
    // The kinds listed here must match those in `repoint`. A kind missing here is never found, so
    // a rename skips it and a delete does not see it in use; a kind missing there is found but
    // keeps its old name.
    if (const auto* t = e.kind.get<Text>()) {
        each(t->style);
    } else if (const auto* m = e.kind.get<MText>()) {
        each(m->style);
    } else if (const auto* a = e.kind.get<Attrib>()) {
        attrib(*a);
    } else if (const auto* i = e.kind.get<Insert>()) {
        for (const Attrib& a : i->attribs) attrib(a);
    } else if (const auto* l = e.kind.get<MLeader>()) {
        // A multileader may have no text, and then it names no style.
        if (l->text) each(l->text->style);
    }
}

bool names_style(const Entity& e, std::string_view style) {
    bool found = false;
    // The callback cannot stop the walk, so a match sets the flag and the remaining names are
    // still visited.
    style_names_of(e, [&](const std::string& name) {
        if (utf8::ascii_iequal(name, style)) found = true;
    });
    return found;
}

void repoint(Entity& e, std::string_view from, const std::string& to) {
    using namespace zendral_model;
    if (auto* t = e.kind.get<Text>()) {
        if (utf8::ascii_iequal(t->style, from)) t->style = to;
    } else if (auto* m = e.kind.get<MText>()) {
        if (utf8::ascii_iequal(m->style, from)) m->style = to;
    } else if (auto* a = e.kind.get<Attrib>()) {
        attrib_repoint(*a, from, to);
    } else if (auto* i = e.kind.get<Insert>()) {
        // Attributes are handled one by one: in a block reference with attributes in "Notes" and
        // "Standard", renaming "Notes" touches just the first.
        for (Attrib& at : i->attribs) attrib_repoint(at, from, to);
    } else if (auto* l = e.kind.get<MLeader>()) {
        if (l->text && utf8::ascii_iequal(l->text->style, from)) l->text->style = to;
    }
}

std::vector<Handle> naming(const EntityStore& store, std::string_view style) {
    // Handles are collected rather than entities changed on the spot, so no store is modified
    // while it is being iterated.
    std::vector<Handle> out;
    for (const EntityPtr& e : store)
        if (names_style(*e, style)) out.push_back(e->handle);
    return out;
}

// Every reference to the style `from` made to name `to`: entities of model
// space and the layouts by handle, then those of each block definition, whose
// shared copy is only made private when it holds one.
EngineResult<void> repoint_entities(Drawing& d, std::string_view from, const std::string& to) {
    std::vector<Handle> handles = naming(d.model, from);
    for (const zendral_model::Layout& layout : d.layouts) {
        std::vector<Handle> more = naming(layout.entities, from);
        handles.insert(handles.end(), more.begin(), more.end());
    }
    for (Handle h : handles) {
        auto done = d.modify_entity(h, [&](Entity& e) { repoint(e, from, to); });
        // Entities before the failing one have already been changed, so the caller must undo the
        // whole rename.
        if (!done) return fail(EngineError(done.error()));
    }
    for (auto& [name, block] : d.blocks) {
        const std::vector<Handle> inside = naming(block->entities, from);
        if (inside.empty()) continue;
        zendral_model::Block& b = zendral_model::make_mut(block);
        // The handles were read from the shared copy and are applied to the private one, which
        // holds the same entities.
        for (Handle h : inside) b.entities.modify(h, [&](Entity& e) { repoint(e, from, to); });
    }
    return {};
}

const json* string_member(const json& args, std::string_view key) {
    // Missing and wrongly typed members both give null, so after a null check `get_ref` to a
    // string cannot throw a type error.
    const json* v = member(args, key);
    return v != nullptr && v->is_string() ? v : nullptr;
}

EngineResult<const Drawing*> current_drawing(const Session& session) {
    auto state = session.state();
    if (!state) return fail(state.error());
    // The pointer does not own the drawing. Callers take what they need from it, such as an index
    // or a copied name, before they call `doc_mut`, and do not use it afterwards.
    return (*state)->drawing.get();
}

// The optional fields of STYLE, each skipped when its value has the wrong
// type or lies out of range.
void apply_style_fields(TextStyle& style, const json& args) {
    if (const json* font = string_member(args, "font")) {
        const std::string_view trimmed = utf8::trim(font->get_ref<const std::string&>());
        // A blank font is ignored, so the style keeps the font it had.
        if (!trimmed.empty() && !has_control_character(trimmed)) style.font = std::string(trimmed);
    }
    if (const json* big = string_member(args, "bigFont")) {
        const auto& text = big->get_ref<const std::string&>();
        // Unlike the font, this is stored untrimmed and may be empty, which clears the field.
        if (!has_control_character(text)) style.bigFont = text;
    }
    if (const json* h = member(args, "height"); h && h->is_number()) {
        const double v = h->get<double>();
        if (std::isfinite(v) && v >= 0.0) style.height = v;
    }
    if (const json* w = member(args, "widthFactor"); w && w->is_number()) {
        const double v = w->get<double>();
        // No finiteness test is needed: NaN fails both comparisons and infinity exceeds the upper
        // limit. Exactly 100 is accepted, 0 is not.
        if (v > 0.0 && v <= kMaxWidthFactor) style.widthFactor = v;
    }
    if (const json* o = member(args, "oblique"); o && o->is_number()) {
        const double v = o->get<double>();
        // For example 15 is stored as 15 * pi / 180, about 0.2618, while 90 is skipped and the
        // previous angle stays.
        if (std::isfinite(v) && std::abs(v) <= kMaxObliqueDegrees)
            style.oblique = v * std::numbers::pi / 180.0;
    }
    // Pairs each argument key with the member it sets, so another on/off field needs just one more
    // row here, besides its line in `style_json`.
    const std::pair<std::string_view, bool TextStyle::*> flags[] = {
        {"backwards", &TextStyle::backwards},
        {"upsideDown", &TextStyle::upsideDown},
        {"vertical", &TextStyle::vertical},
        {"annotative", &TextStyle::annotative},
    };
    for (const auto& [key, field] : flags) {
        if (const json* f = member(args, key); f && f->is_boolean()) style.*field = f->get<bool>();
    }
}

} // namespace

// The angle is turned back into degrees here, so 15 given to STYLE is listed as about 15 again,
// within rounding. Several rows could be marked current if their names differed by letter case
// alone.
json style_json(const TextStyle& style, std::string_view current) {
    return json{
        {"name", style.name},
        {"font", style.font},
        {"bigFont", style.bigFont},
        {"height", finite_or_null(style.height)},
        {"widthFactor", finite_or_null(style.widthFactor)},
        {"oblique", finite_or_null(style.oblique * 180.0 / std::numbers::pi)},
        {"backwards", style.backwards},
        {"upsideDown", style.upsideDown},
        {"vertical", style.vertical},
        {"annotative", style.annotative},
        {"current", utf8::ascii_iequal(style.name, current)},
        {"trueType", !zendral_fonts::TextFont::resolve(style.font).is_stroke()},
    };
}

json styles_json(const Drawing& drawing) {
    const std::string current = current_style(drawing);
    json styles = json::array();
    for (const TextStyle& s : drawing.text_styles) styles.push_back(style_json(s, current));
    return json{{"current", current}, {"styles", std::move(styles)}};
}

// The header's TEXTSTYLE is not part of this list, so a caller that wants to know whether a style
// can go must check the current style as well, as `run_style_delete` does.
std::vector<std::string> text_styles_in_use(const Drawing& drawing) {
    std::vector<std::string> out;
    for (const zendral_model::DimStyle& s : drawing.dim_styles) out.push_back(s.textStyle);
    for (const zendral_model::MLeaderStyle& s : drawing.mleader_styles) out.push_back(s.textStyle);
    const auto add = [&](const std::string& name) { out.push_back(name); };
    const auto walk = [&](const EntityStore& store) {
        for (const EntityPtr& e : store) style_names_of(*e, add);
    };
    walk(drawing.model);
    for (const zendral_model::Layout& layout : drawing.layouts) walk(layout.entities);
    for (const auto& [name, block] : drawing.blocks) walk(block->entities);
    return out;
}

EngineResult<JsonValue> run_style(Session& session, const json& args) {
    const json* given = string_member(args, "name");
    if (given == nullptr) return fail(bad(kStyle, "`name` is required"));
    const std::string name(utf8::trim(given->get_ref<const std::string&>()));
    // The length limit applies to existing styles too, whereas the full name rule below is for new
    // ones.
    if (name.empty() || name.size() > kMaxNameBytes) return fail(bad(kStyle, "bad style name"));

    auto current = current_drawing(session);
    if (!current) return fail(current.error());
    // Kept as a plain bool because it is needed again after `doc_mut`, when the read-only pointer
    // is no longer used.
    const bool exists = (*current)->text_styles.find(name) != nullptr;
    // A new style's name goes into the drawing's symbol table.
    if (!exists && !layer::valid_name(name)) return fail(bad(kStyle, "bad style name"));

    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    Drawing& d = **drawing;
    if (!exists) {
        TextStyle fresh;
        fresh.name = name;
        d.text_styles.push_back(std::move(fresh));
    }
    // The record was either there before or has just been appended, so the lookup has something to
    // find and its result is used without a null check.
    apply_style_fields(*d.text_styles.find_mut(name), args);

    const json* make_current = member(args, "current");
    // Giving just a name both creates the style and makes it current; a JSON false for `current`
    // is what prevents that.
    if (!(make_current && make_current->is_boolean() && !make_current->get<bool>()))
        d.header.set_str("TEXTSTYLE", name);
    return JsonValue(styles_json(d));
}

EngineResult<JsonValue> run_style_list(Session& session, const json&) {
    auto current = current_drawing(session);
    if (!current) return fail(current.error());
    return JsonValue(styles_json(**current));
}

EngineResult<JsonValue> run_style_delete(Session& session, const json& args) {
    const json* given = string_member(args, "name");
    if (given == nullptr) return fail(bad(kStyleDelete, "`name` is required"));
    // Compared as given, without the trimming that `run_style` applies.
    const std::string& name = given->get_ref<const std::string&>();

    auto current = current_drawing(session);
    if (!current) return fail(current.error());
    const Drawing& before = **current;
    if (utf8::ascii_iequal(name, "Standard"))
        return fail(bad(kStyleDelete, "the Standard style cannot be deleted"));
    if (utf8::ascii_iequal(name, current_style(before)))
        return fail(bad(kStyleDelete, "the current text style cannot be deleted"));
    // Use is tested before existence. A multileader style may name a text style that was never
    // created, and deleting that name reports it as in use rather than as unknown.
    for (const std::string& used : text_styles_in_use(before)) {
        if (utf8::ascii_iequal(used, name))
            return fail(bad(kStyleDelete, "text style `" + name + "` is in use"));
    }
    if (before.text_styles.find(name) == nullptr)
        return fail(bad(kStyleDelete, "no text style `" + name + "`"));

    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    Drawing& d = **drawing;
    // Removes every record whose name matches apart from letter case, not just the first.
    std::erase_if(d.text_styles.records_mut(),
                  [&](const TextStyle& s) { return utf8::ascii_iequal(s.name, name); });
    return JsonValue(styles_json(d));
}

EngineResult<JsonValue> run_style_current(Session& session, const json& args) {
    const json* given = string_member(args, "name");
    if (given == nullptr) return fail(bad(kStyleCurrent, "`name` is required"));
    const std::string& name = given->get_ref<const std::string&>();

    auto current = current_drawing(session);
    if (!current) return fail(current.error());
    const TextStyle* found = (*current)->text_styles.find(name);
    if (found == nullptr) return fail(bad(kStyleCurrent, "no text style `" + name + "`"));
    // Copied before the drawing is requested for writing, because `found` points into the one
    // obtained for reading.
    const std::string stored = found->name;

    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    (*drawing)->header.set_str("TEXTSTYLE", stored);
    return JsonValue(json(nullptr));
}

namespace {

EngineResult<JsonValue> rename_style(Session& session, const json& args) {
    const json* from_value = string_member(args, "from");
    if (from_value == nullptr) return fail(bad(kStyleRename, "`from` is required"));
    const std::string& from = from_value->get_ref<const std::string&>();
    const json* to_value = string_member(args, "to");
    // A missing or non-string `to` becomes empty text and so gets the same refusal as a blank one.
    const std::string to(to_value ? utf8::trim(to_value->get_ref<const std::string&>()) : "");
    if (to.empty()) return fail(bad(kStyleRename, "`to` is required"));
    if (!layer::valid_name(to)) return fail(bad(kStyleRename, "bad style name"));

    auto current = current_drawing(session);
    if (!current) return fail(current.error());
    const Drawing& before = **current;
    // This also refuses a mere change of letter case, such as "Standard" to "STANDARD".
    if (utf8::ascii_iequal(from, "Standard"))
        return fail(bad(kStyleRename, "the Standard style cannot be renamed"));
    // Another letter case of the same name is how a style's spelling changes.
    if (before.text_styles.find(to) != nullptr && !utf8::ascii_iequal(to, from))
        return fail(bad(kStyleRename, "a text style `" + to + "` already exists"));
    // A position rather than a pointer, so that it can be applied to the writable drawing obtained
    // next.
    const auto index = before.text_styles.index_of(from);
    if (!index) return fail(bad(kStyleRename, "no such style"));

    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    Drawing& d = **drawing;
    // `from` refers to the argument and not to this record, so it still holds the old name for the
    // comparisons below. Renaming "Notes" to "NOTES" therefore also respells references written as
    // "notes".
    d.text_styles[*index].name = to;
    // Without a TEXTSTYLE variable this reads "Standard", which `from` cannot be at this point, so
    // no variable is added.
    if (utf8::ascii_iequal(current_style(d), from)) d.header.set_str("TEXTSTYLE", to);
    for (zendral_model::DimStyle& s : d.dim_styles)
        if (utf8::ascii_iequal(s.textStyle, from)) s.textStyle = to;
    for (zendral_model::MLeaderStyle& s : d.mleader_styles)
        if (utf8::ascii_iequal(s.textStyle, from)) s.textStyle = to;
    // The styles and the header have already been changed when this fails, so the error must reach
    // `all_or_nothing` for them to be restored.
    if (auto done = repoint_entities(d, from, to); !done) return fail(done.error());
    return JsonValue(styles_json(d));
}

} // namespace

EngineResult<JsonValue> run_style_rename(Session& session, const json& args) {
    // Other commands call this runner directly; a failure part way through
    // must not leave half the references renamed.
    return all_or_nothing(session, [&] { return rename_style(session, args); });
}

} // namespace zendral_engine::cmd::props
