// The dimension style table and its current style: create or change a style
// by field or DIM* variable name, list, rename, delete and make current.
//
// Every runner makes all its checks on the drawing as it is and takes it for
// writing only once the command is sure to succeed, so a refusal leaves the
// drawing untouched (also when RENAME or a typed dialogue calls it directly).
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/properties/props_dimstyle.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/dim_style.hpp"
#include "zendral_model/dim_vars.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::props {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_base::utf8::ascii_iequal;
using zendral_model::Block;
using zendral_model::DimStyle;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::EntityStore;
using zendral_model::Handle;
using zendral_model::Space;

constexpr std::string_view kStandardStyle = "Standard";

// The dimension style an entity names: dimensions, leaders and tolerances
// carry one; null for every other kind.
const std::string* dimstyle_ref(const EntityKind& kind) {
    if (const auto* d = kind.get<zendral_model::Dimension>()) return &d->style;
    if (const auto* l = kind.get<zendral_model::Leader>()) return &l->style;
    if (const auto* t = kind.get<zendral_model::Tolerance>()) return &t->style;
    return nullptr;
}

void set_dimstyle_ref(EntityKind& kind, const std::string& name) {
    if (auto* d = kind.get<zendral_model::Dimension>()) d->style = name;
    if (auto* l = kind.get<zendral_model::Leader>()) l->style = name;
    if (auto* t = kind.get<zendral_model::Tolerance>()) t->style = name;
}

std::vector<Handle> dimstyle_users_in(const EntityStore& store, std::string_view style) {
    std::vector<Handle> found;
    for (const zendral_model::EntityPtr& e : store.iter()) {
        const std::string* named = dimstyle_ref(e->kind);
        if (named != nullptr && ascii_iequal(*named, style)) found.push_back(e->handle);
    }
    return found;
}

// The current style's name: DIMSTYLE when it is a text, else Standard.
std::string current_dimstyle(const Drawing& d) {
    return d.header.str("DIMSTYLE", kStandardStyle);
}

EngineResult<const Drawing*> dimstyle_doc(const Session& session) {
    auto state = session.state();
    if (!state) return fail(state.error());
    return (*state)->drawing.get();
}

// A text argument; a missing key or another JSON type is not given.
EngineResult<std::string> dimstyle_text_arg(std::string_view cmd, const nlohmann::json& args,
                                            std::string_view key) {
    const std::optional<std::string_view> text = str_param(args, key);
    if (!text) return fail(bad(cmd, "`" + std::string(key) + "` is required"));
    return std::string(*text);
}

// A name this family creates or renames to: trimmed, then held to the rule of
// layer names (no control characters, none of the reserved punctuation, at
// most 255 bytes).
std::optional<std::string> new_dimstyle_name(std::string_view given) {
    const std::string_view trimmed = zendral_base::utf8::trim(given);
    if (!layer::valid_name(trimmed)) return std::nullopt;
    return std::string(trimmed);
}

JsonValue listing(const Drawing& d) {
    return JsonValue(dimstyles_json(d));
}

} // namespace

nlohmann::json dimstyles_json(const Drawing& drawing) {
    json styles = json::array();
    for (const DimStyle& s : drawing.dim_styles) styles.push_back(s.name);
    return json{{"current", current_dimstyle(drawing)}, {"styles", std::move(styles)}};
}

std::vector<std::pair<Space, Handle>> dims_using(const Drawing& drawing, std::string_view style) {
    std::vector<std::pair<Space, Handle>> found;
    for (Handle h : dimstyle_users_in(drawing.model, style)) found.emplace_back(Space::model(), h);
    for (const zendral_model::Layout& layout : drawing.layouts)
        for (Handle h : dimstyle_users_in(layout.entities, style))
            found.emplace_back(Space::paper(layout.name), h);
    return found;
}

std::vector<std::pair<std::string, Handle>> block_dims_using(const Drawing& drawing,
                                                             std::string_view style) {
    std::vector<std::pair<std::string, Handle>> found;
    for (const auto& [name, block] : drawing.blocks)
        for (Handle h : dimstyle_users_in(block->entities, style)) found.emplace_back(name, h);
    return found;
}

EngineResult<JsonValue> run_dimstyle(Session& session, const nlohmann::json& args) {
    constexpr std::string_view cmd = "dimstyle";
    auto given = dimstyle_text_arg(cmd, args, "name");
    if (!given) return fail(given.error());
    const std::optional<std::string> name = new_dimstyle_name(*given);
    if (!name) return fail(bad(cmd, "bad style name"));
    auto doc = session.doc_mut();
    if (!doc) return fail(doc.error());
    Drawing& d = **doc;

    // The style to change: the one of that name, else a copy of the current
    // style (the default style when the current one is missing) appended.
    std::size_t index = 0;
    if (const auto found = d.dim_styles.index_of(*name)) {
        index = *found;
    } else {
        const DimStyle* current = d.dim_style(current_dimstyle(d));
        DimStyle seed = current != nullptr ? *current : DimStyle{};
        seed.name = *name;
        index = d.dim_styles.size();
        d.dim_styles.push_back(std::move(seed));
    }

    // Everything but the two command keys goes to the style; the JSON object
    // already walks its keys in byte order, so of two keys naming one field
    // the later one decides.
    json fields = json::object();
    for (auto it = args.begin(); it != args.end(); ++it)
        if (it.key() != "name" && it.key() != "current") fields[it.key()] = it.value();
    const std::vector<std::string> ignored = d.dim_styles[index].apply_fields(fields);

    if (bool_or(args, "current", true)) d.header.set_str("DIMSTYLE", *name);
    if (ascii_iequal(current_dimstyle(d), *name)) d.sync_dim_vars();

    json result = dimstyles_json(d);
    if (!ignored.empty()) result["ignored"] = ignored;
    return JsonValue(std::move(result));
}

EngineResult<JsonValue> run_dimstyle_list(Session& session, const nlohmann::json& args) {
    auto doc = dimstyle_doc(session);
    if (!doc) return fail(doc.error());
    const Drawing& d = **doc;
    json result = dimstyles_json(d);
    const std::optional<std::string_view> name = str_param(args, "name");
    if (!name) return JsonValue(std::move(result));

    const DimStyle* style = d.dim_style(*name);
    if (style == nullptr)
        return fail(bad("dimstyle.list", "no dimension style `" + std::string(*name) + "`"));
    json variables = json::object();
    for (const zendral_model::DimVar& row : zendral_model::kDimVars)
        if (auto value = zendral_model::field_json_value(*style, row.field))
            variables[std::string(row.var)] = std::move(*value);
    result["style"] = zendral_model::to_json_value(*style);
    result["variables"] = std::move(variables);
    return JsonValue(std::move(result));
}

EngineResult<JsonValue> run_dimstyle_rename(Session& session, const nlohmann::json& args) {
    constexpr std::string_view cmd = "dimstyle.rename";
    auto from = dimstyle_text_arg(cmd, args, "from");
    if (!from) return fail(from.error());
    const std::optional<std::string_view> to_given = str_param(args, "to");
    if (!to_given || zendral_base::utf8::trim(*to_given).empty())
        return fail(bad(cmd, "`to` is required"));
    const std::optional<std::string> to = new_dimstyle_name(*to_given);
    if (!to) return fail(bad(cmd, "bad style name"));

    auto doc = dimstyle_doc(session);
    if (!doc) return fail(doc.error());
    const Drawing& seen = **doc;
    if (ascii_iequal(*from, kStandardStyle))
        return fail(bad(cmd, "the Standard style cannot be renamed"));
    // Only a change of letter case may keep a name another style has: in an
    // ordered table nothing is dropped by it.
    if (seen.dim_style(*to) != nullptr && !ascii_iequal(*to, *from))
        return fail(bad(cmd, "a dimension style `" + *to + "` already exists"));
    const auto index = seen.dim_styles.index_of(*from);
    if (!index) return fail(bad(cmd, "no such dimension style"));

    // The users are collected before anything changes; the walk only visits
    // handles it has just found, so it cannot miss an entity.
    const auto users = dims_using(seen, *from);
    const auto block_users = block_dims_using(seen, *from);
    const bool was_current = ascii_iequal(current_dimstyle(seen), *from);

    auto writable = session.doc_mut();
    if (!writable) return fail(writable.error());
    Drawing& d = **writable;
    d.dim_styles[*index].name = *to;
    if (was_current) d.header.set_str("DIMSTYLE", *to);
    for (const auto& [space, handle] : users) {
        auto changed = d.modify_entity(
            handle, [&](zendral_model::Entity& e) { set_dimstyle_ref(e.kind, *to); });
        if (!changed) return fail(EngineError(changed.error()));
    }
    for (const auto& [block_name, handle] : block_users) {
        auto it = d.blocks.find(block_name);
        if (it == d.blocks.end()) continue;
        Block& block = zendral_model::make_mut(it->second);
        block.entities.modify(handle,
                              [&](zendral_model::Entity& e) { set_dimstyle_ref(e.kind, *to); });
    }
    return listing(d);
}

EngineResult<JsonValue> run_dimstyle_delete(Session& session, const nlohmann::json& args) {
    constexpr std::string_view cmd = "dimstyle.delete";
    auto name = dimstyle_text_arg(cmd, args, "name");
    if (!name) return fail(name.error());
    auto doc = dimstyle_doc(session);
    if (!doc) return fail(doc.error());
    const Drawing& seen = **doc;
    if (ascii_iequal(*name, kStandardStyle))
        return fail(bad(cmd, "the Standard style cannot be deleted"));
    if (ascii_iequal(*name, current_dimstyle(seen)))
        return fail(bad(cmd, "the current dimension style cannot be deleted"));
    // Entities that name a style the table lacks still count: deleting would
    // not help them, and the message tells why.
    if (!dims_using(seen, *name).empty() || !block_dims_using(seen, *name).empty())
        return fail(bad(cmd, "dimension style `" + *name + "` is in use"));
    if (seen.dim_style(*name) == nullptr)
        return fail(bad(cmd, "no dimension style `" + *name + "`"));

    auto writable = session.doc_mut();
    if (!writable) return fail(writable.error());
    Drawing& d = **writable;
    std::erase_if(d.dim_styles.records_mut(),
                  [&](const DimStyle& s) { return ascii_iequal(s.name, *name); });
    return listing(d);
}

EngineResult<JsonValue> run_dimstyle_current(Session& session, const nlohmann::json& args) {
    constexpr std::string_view cmd = "dimstyle.current";
    auto name = dimstyle_text_arg(cmd, args, "name");
    if (!name) return fail(name.error());
    auto doc = dimstyle_doc(session);
    if (!doc) return fail(doc.error());
    const DimStyle* style = (*doc)->dim_style(*name);
    if (style == nullptr) return fail(bad(cmd, "no dimension style `" + *name + "`"));
    const std::string stored = style->name;

    auto writable = session.doc_mut();
    if (!writable) return fail(writable.error());
    Drawing& d = **writable;
    d.header.set_str("DIMSTYLE", stored);
    d.sync_dim_vars();
    return listing(d);
}

} // namespace zendral_engine::cmd::props
