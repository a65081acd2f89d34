// RENAME from JSON: the choice of the table, the records renamed here
// (linetypes, blocks, table and multileader styles, views, UCS records) with
// the references that follow them, and the hand-over of layers, text styles
// and dimension styles to the commands that own them.
//
// References are moved in two phases: the handles are collected with a test
// that only reads, then only those entities are changed, so chunks and block
// definitions without a reference stay shared with the undo snapshots.
// Every check comes before the first change.
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/properties/props_dimstyle.hpp"
#include "cmd/properties/rename.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/table.hpp"

namespace zendral_engine::cmd::props {

namespace rename {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_base::utf8::ascii_iequal;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::EntityStore;
using zendral_model::Handle;

constexpr std::string_view kRenameCommand = "rename";

using EntityTest = std::function<bool(const Entity&)>;
using EntityRewrite = std::function<void(Entity&)>;

std::vector<Handle> entities_passing(const EntityStore& store, const EntityTest& test) {
    std::vector<Handle> found;
    for (const zendral_model::EntityPtr& e : store.iter())
        if (test(*e)) found.push_back(e->handle);
    return found;
}

// The walk behind `repoint`, on whole entities so that the linetype rename
// (a common property) uses it too.
EngineResult<void> rewrite_entities(Drawing& d, const EntityTest& test,
                                    const EntityRewrite& rewrite) {
    std::vector<Handle> found = entities_passing(d.model, test);
    for (const zendral_model::Layout& layout : d.layouts) {
        std::vector<Handle> more = entities_passing(layout.entities, test);
        found.insert(found.end(), more.begin(), more.end());
    }
    for (Handle h : found) {
        auto changed = d.modify_entity(h, rewrite);
        if (!changed) return fail(EngineError(changed.error()));
    }
    for (auto& [name, block] : d.blocks) {
        const std::vector<Handle> inside = entities_passing(block->entities, test);
        if (inside.empty()) continue;
        zendral_model::Block& writable = zendral_model::make_mut(block);
        for (Handle h : inside) (void)writable.entities.modify(h, rewrite);
    }
    return {};
}

EngineResult<const Drawing*> rename_doc(const Session& session) {
    auto state = session.state();
    if (!state) return fail(state.error());
    return (*state)->drawing.get();
}

template <class Records>
const auto* first_named(const Records& records, std::string_view name) {
    for (const auto& r : records)
        if (ascii_iequal(r.name, name)) return &r;
    return static_cast<const typename Records::value_type*>(nullptr);
}

template <class Records>
std::optional<std::size_t> position_named(const Records& records, std::string_view name) {
    for (std::size_t i = 0; i < records.size(); ++i)
        if (ascii_iequal(records[i].name, name)) return i;
    return std::nullopt;
}

// The first stored block name, in name order, that matches without regard to
// ASCII case; empty when none does.
std::string first_block_matching(const Drawing& d, std::string_view name) {
    for (const auto& [stored, definition] : d.blocks)
        if (ascii_iequal(stored, name)) return stored;
    return {};
}

EngineResult<void> rename_linetype(Session& session, std::string_view from,
                                   std::string_view to_given) {
    auto doc = rename_doc(session);
    if (!doc) return fail(doc.error());
    const Drawing& seen = **doc;
    for (std::string_view fixed : {"ByBlock", "ByLayer", "Continuous"})
        if (ascii_iequal(from, fixed))
            return fail(
                bad(kRenameCommand, "the " + std::string(from) + " linetype cannot be renamed"));
    // A new name is trimmed and held to the layer-name rule like every name
    // a command gives: a line break in it would break the drawing file.
    const std::string to(zendral_base::utf8::trim(to_given));
    if (!valid_name(to)) return fail(bad(kRenameCommand, "invalid linetype name"));
    if (seen.linetype(to) != nullptr && !ascii_iequal(to, from))
        return fail(bad(kRenameCommand, "a linetype `" + to + "` already exists"));
    const auto index = seen.linetypes.index_of(from);
    if (!index) return fail(bad(kRenameCommand, "no such linetype"));

    auto writable = session.doc_mut();
    if (!writable) return fail(writable.error());
    Drawing& d = **writable;
    d.linetypes[*index].name = to;
    for (zendral_model::Layer& layer : d.layers.records_mut())
        if (ascii_iequal(layer.linetype, from)) layer.linetype = to;
    if (ascii_iequal(d.header.str("CELTYPE", "ByLayer"), from)) d.header.set_str("CELTYPE", to);
    const std::string old(from);
    return rewrite_entities(
        d, [&](const Entity& e) { return ascii_iequal(e.common.linetype, old); },
        [&](Entity& e) { e.common.linetype = to; });
}

// Layers and text styles belong to other command families, reached by name.
EngineResult<JsonValue> hand_over(Session& session, std::string_view command, json args) {
    const CommandSpec* spec = find_command(command);
    if (spec == nullptr || spec->run == nullptr)
        return fail(bad(kRenameCommand, "no " + std::string(command) + " command"));
    return spec->run(session, args);
}

} // namespace

bool valid_name(std::string_view name) {
    // The layer rule already refuses "*" anywhere, so a name never begins
    // with one.
    return layer::valid_name(name);
}

std::vector<Handle> users(const EntityStore& store, const KindTest& test) {
    return entities_passing(store, [&](const Entity& e) { return test(e.kind); });
}

EngineResult<void> repoint(Drawing& drawing, const KindTest& test, const KindRewrite& rewrite) {
    return rewrite_entities(
        drawing, [&](const Entity& e) { return test(e.kind); },
        [&](Entity& e) { rewrite(e.kind); });
}

EngineResult<void> simple(Session& session, std::string_view table, std::string_view from,
                          std::string_view to_given) {
    const std::string to(zendral_base::utf8::trim(to_given));
    if (!valid_name(to)) return fail(bad(kRenameCommand, "invalid name"));
    const bool style = table == "tablestyle" || table == "mleaderstyle";
    if (style && ascii_iequal(from, "Standard"))
        return fail(bad(kRenameCommand, "the Standard style cannot be renamed"));
    auto doc = rename_doc(session);
    if (!doc) return fail(doc.error());
    const Drawing& seen = **doc;

    // The checks, on the drawing as it is: the new name free, the record there.
    auto check = [&](const auto& records) -> EngineResult<std::size_t> {
        if (!ascii_iequal(to, from) && first_named(records, to) != nullptr)
            return fail(bad(kRenameCommand, "`" + to + "` already exists"));
        const auto i = position_named(records, from);
        if (!i)
            return fail(
                bad(kRenameCommand, "no " + std::string(table) + " `" + std::string(from) + "`"));
        return *i;
    };
    EngineResult<std::size_t> found = fail(bad(kRenameCommand, "unsupported table"));
    if (table == "ucs") {
        found = check(seen.ucs);
    } else if (table == "view") {
        found = check(seen.views);
    } else if (table == "tablestyle") {
        found = check(seen.table_styles.records());
    } else if (table == "mleaderstyle") {
        found = check(seen.mleader_styles.records());
    }
    if (!found) return fail(found.error());

    auto writable = session.doc_mut();
    if (!writable) return fail(writable.error());
    Drawing& d = **writable;
    if (table == "ucs") {
        d.ucs[*found].name = to;
        return {};
    }
    if (table == "view") {
        d.views[*found].name = to;
        return {};
    }
    if (table == "tablestyle") {
        const std::string previous = d.table_styles[*found].name;
        d.table_styles[*found].name = to;
        if (ascii_iequal(d.header.str("CTABLESTYLE", "Standard"), previous))
            d.header.set_str("CTABLESTYLE", to);
        return repoint(
            d,
            [&](const EntityKind& k) {
                const auto* t = k.get<zendral_model::Table>();
                return t != nullptr && ascii_iequal(t->style, previous);
            },
            [&](EntityKind& k) {
                if (auto* t = k.get<zendral_model::Table>()) t->style = to;
            });
    }
    const std::string previous = d.mleader_styles[*found].name;
    d.mleader_styles[*found].name = to;
    if (ascii_iequal(d.header.str("CMLEADERSTYLE", "Standard"), previous))
        d.header.set_str("CMLEADERSTYLE", to);
    return repoint(
        d,
        [&](const EntityKind& k) {
            const auto* m = k.get<zendral_model::MLeader>();
            return m != nullptr && ascii_iequal(m->style, previous);
        },
        [&](EntityKind& k) {
            if (auto* m = k.get<zendral_model::MLeader>()) m->style = to;
        });
}

EngineResult<void> block(Session& session, std::string_view from, std::string_view to_given) {
    const std::string to(zendral_base::utf8::trim(to_given));
    if (!valid_name(to)) return fail(bad(kRenameCommand, "invalid block name"));
    auto doc = rename_doc(session);
    if (!doc) return fail(doc.error());
    const Drawing& seen = **doc;

    // The definition the name reaches, as every reference reaches one: its
    // exact name first, then the first match in name order.
    const std::string old = seen.blocks.contains(std::string(from))
                                ? std::string(from)
                                : first_block_matching(seen, from);
    if (old.empty()) return fail(bad(kRenameCommand, "no such block"));
    if (old.starts_with('*') || seen.blocks.at(old)->anonymous)
        return fail(bad(kRenameCommand, "an anonymous block cannot be renamed"));
    // Definitions are kept under their exact names, so a change of letter
    // case must not land on another definition stored under the new name.
    if (ascii_iequal(to, old) ? (to != old && seen.blocks.contains(to)) : seen.block(to) != nullptr)
        return fail(bad(kRenameCommand, "a block `" + to + "` already exists"));

    // A reference follows when its name reaches the renamed definition: its
    // own exact name, or another spelling that no definition is stored under
    // while the renamed one is the first match. References to a definition
    // whose name differs only in case stay with it.
    std::set<std::string, std::less<>> spellings; // stored names matching old
    for (const auto& [name, definition] : seen.blocks)
        if (ascii_iequal(name, old)) spellings.insert(name);
    const bool first_match = first_block_matching(seen, old) == old;
    const auto names_old = [&](std::string_view name) {
        if (!ascii_iequal(name, old)) return false;
        return name == old || (first_match && !spellings.contains(name));
    };

    auto writable = session.doc_mut();
    if (!writable) return fail(writable.error());
    Drawing& d = **writable;
    auto node = d.blocks.extract(old);
    zendral_model::make_mut(node.mapped()).name = to;
    node.key() = to;
    d.blocks.insert(std::move(node));

    auto moved = repoint(
        d,
        [&](const EntityKind& k) {
            if (const auto* i = k.get<zendral_model::Insert>()) return names_old(i->block);
            if (const auto* t = k.get<zendral_model::Table>()) {
                for (const auto& row : t->cells)
                    for (const zendral_model::TableCell& c : row)
                        if (c.kept && !c.kept->block.empty() && names_old(c.kept->block))
                            return true;
                return false;
            }
            const auto* m = k.get<zendral_model::MLeader>();
            return m != nullptr && m->block && names_old(m->block->block);
        },
        [&](EntityKind& k) {
            if (auto* i = k.get<zendral_model::Insert>()) i->block = to;
            if (auto* m = k.get<zendral_model::MLeader>(); m != nullptr && m->block)
                m->block->block = to;
            // A block cell a file gave shows its block by name.
            if (auto* t = k.get<zendral_model::Table>()) {
                for (auto& row : t->cells) {
                    for (zendral_model::TableCell& c : row) {
                        if (!c.kept || c.kept->block.empty() || !names_old(c.kept->block)) continue;
                        auto renamed = std::make_shared<zendral_model::TableCellKept>(*c.kept);
                        renamed->block = to;
                        c.kept = std::move(renamed);
                    }
                }
            }
        });
    if (!moved) return moved;
    if (names_old(d.header.str("INSNAME", ""))) d.header.set_str("INSNAME", to);
    for (zendral_model::DimStyle& s : d.dim_styles.records_mut()) {
        for (std::string* arrow : {&s.arrowBlock, &s.arrowBlock1, &s.arrowBlock2})
            if (names_old(*arrow)) *arrow = to;
    }
    return {};
}

bool exists(const Drawing& d, std::string_view table, std::string_view name) {
    if (table == "ucs") return first_named(d.ucs, name) != nullptr;
    if (table == "view") return first_named(d.views, name) != nullptr;
    if (table == "block") return d.block(name) != nullptr;
    if (table == "layer") return d.layer(name) != nullptr;
    if (table == "style") return d.text_style(name) != nullptr;
    if (table == "linetype") return d.linetype(name) != nullptr;
    if (table == "dimstyle") return d.dim_style(name) != nullptr;
    if (table == "tablestyle") return d.table_styles.find(name) != nullptr;
    if (table == "mleaderstyle") return d.mleader_styles.find(name) != nullptr;
    return true;
}

} // namespace rename

EngineResult<JsonValue> run_rename(Session& session, const nlohmann::json& args) {
    using zendral_base::fail;
    const std::string_view cmd = "rename";
    const std::string table =
        zendral_base::utf8::ascii_lower(str_param(args, "table").value_or("layer"));
    const std::optional<std::string_view> from = str_param(args, "from");
    if (!from) return fail(bad(cmd, "`from` is required"));
    const std::optional<std::string_view> to = str_param(args, "to");
    if (!to) return fail(bad(cmd, "`to` is required"));

    // The owners' results are not RENAME's; their refusals keep their names.
    auto handed = [](EngineResult<JsonValue> r) -> EngineResult<JsonValue> {
        if (!r) return fail(r.error());
        return JsonValue();
    };
    auto done = [](EngineResult<void> r) -> EngineResult<JsonValue> {
        if (!r) return fail(r.error());
        return JsonValue();
    };
    if (table == "layer")
        return handed(rename::hand_over(session, "layer.set",
                                        nlohmann::json{{"name", *from}, {"newName", *to}}));
    if (table == "style" || table == "textstyle")
        return handed(rename::hand_over(session, "style.rename",
                                        nlohmann::json{{"from", *from}, {"to", *to}}));
    if (table == "dimstyle")
        return handed(run_dimstyle_rename(session, nlohmann::json{{"from", *from}, {"to", *to}}));
    if (table == "block") return done(rename::block(session, *from, *to));
    if (table == "linetype" || table == "ltype")
        return done(rename::rename_linetype(session, *from, *to));
    if (table == "ucs" || table == "view" || table == "tablestyle")
        return done(rename::simple(session, table, *from, *to));
    if (table == "mleaderstyle" || table == "multileaderstyle")
        return done(rename::simple(session, "mleaderstyle", *from, *to));
    return fail(bad(cmd, "unsupported table"));
}

} // namespace zendral_engine::cmd::props
