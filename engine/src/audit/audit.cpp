// The audit's findings and report, the machinery its checks share (locations,
// the walk over every entity, deferred entity changes) and the table checks
// that run first.
#include "audit/audit.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "audit_detail.hpp"
#include "zendral_model/tables.hpp"

namespace zendral_engine::audit {

using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityStore;
using zendral_model::Handle;

namespace {

// The most findings the report text lists one a line.
constexpr std::size_t kListedIssues = 100;

// The writable counterpart of store_of. Null when a layout index is out of range or a block name
// is not found.
EntityStore* store_mut(Drawing& d, const Loc& loc) {
    if (std::holds_alternative<Loc::Model>(loc.v)) return &d.model;
    if (const auto* l = std::get_if<Loc::Layout>(&loc.v))
        return l->index < d.layouts.size() ? &d.layouts[l->index].entities : nullptr;
    const auto& name = std::get<Loc::Block>(loc.v).name;
    const auto it = d.blocks.find(name);
    if (it == d.blocks.end()) return nullptr;
    // Copies a definition that undo snapshots or other copies still share.
    return &zendral_model::make_mut(it->second).entities;
}

// A new handle of the drawing (`Drawing::take_handle`); the largest one only
// when every other is held.
Handle take_handle(Drawing& d) {
    return d.take_handle().value_or(Handle{std::numeric_limits<std::uint64_t>::max()});
}

} // namespace

// For findings about one entity, whose handle is stored as hex text. The table checks below build
// Issue directly, with no handle, as they concern records and header variables.
Issue issue(std::string_view kind, std::string_view location, Handle handle, std::string message,
            std::string_view fix) {
    return Issue{std::string(kind), std::string(location), handle.hex(), std::move(message),
                 std::string(fix)};
}

std::string Loc::label(const std::vector<zendral_model::Layout>& layouts) const {
    if (std::holds_alternative<Model>(v)) return "Model";
    // An index past the end of the list gives "layout ?" instead of reading outside it.
    if (const auto* l = std::get_if<Layout>(&v))
        return "layout " + (l->index < layouts.size() ? layouts[l->index].name : std::string("?"));
    return "block " + std::get<Block>(v).name;
}

// Puts the findings first, then the totals. With 103 findings that are not fixed, the text has 100
// finding lines, a line for "3 more", the total of 103 errors with 0 fixed, and the hint to run
// the command again.
std::string Report::message() const {
    const std::size_t n = issues.size();
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < n && i < kListedIssues; ++i) {
        const Issue& f = issues[i];
        std::string line = f.handle ? f.location + ": object " + *f.handle + ": " + f.message
                                    : f.location + ": " + f.message;
        // The fix is worded as something done, so it is shown only when the report is of a fixing
        // run.
        if (fixed) line += " (" + f.fix + ")";
        lines.push_back(std::move(line));
    }
    // U+2026, the horizontal ellipsis.
    if (n > kListedIssues)
        lines.push_back("\xE2\x80\xA6 and " + std::to_string(n - kListedIssues) + " more");
    // The count always covers all findings, including those past the listing limit. Fixed is all
    // or nothing: either n or 0. Only a count of 1 takes the singular, so an empty report reads "0
    // errors".
    lines.push_back("Audit: " + std::to_string(n) + " error" + (n == 1 ? "" : "s") + " found, " +
                    std::to_string(fixed ? n : 0) + " fixed.");
    if (n != 0 && !fixed) lines.push_back("Run AUDIT and answer Yes to fix them.");

    std::string text;
    // Newlines go between lines only, so the text has none at its end.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i != 0) text += '\n';
        text += lines[i];
    }
    return text;
}

// Unlike the message text, the issues array holds every finding, without the limit of 100; the
// message is included as well, in its shortened form.
zendral_base::JsonBox Report::to_json() const {
    nlohmann::json list = nlohmann::json::array();
    for (const Issue& f : issues) {
        nlohmann::json one{{"kind", f.kind},
                           {"location", f.location},
                           {"message", f.message},
                           {"fix", f.fix}};
        // The key is left out, not set to null, for a finding that concerns no single entity.
        if (f.handle) one["handle"] = *f.handle;
        list.push_back(std::move(one));
    }
    const std::size_t n = issues.size();
    return zendral_base::JsonBox(nlohmann::json{{"errors", n},
                                                {"fixed", fixed ? n : 0},
                                                {"issues", std::move(list)},
                                                {"message", message()}});
}

// Lists the model first, then the layouts, then the blocks. A layout is named by its index, so a
// location is valid only while the list of layouts keeps its order; a block is named by its key in
// the table.
std::vector<Loc> locations(const Drawing& d) {
    std::vector<Loc> out;
    out.reserve(1 + d.layouts.size() + d.blocks.size());
    out.push_back(Loc{Loc::Model{}});
    for (std::size_t i = 0; i < d.layouts.size(); ++i) out.push_back(Loc{Loc::Layout{i}});
    for (const auto& [name, block] : d.blocks) out.push_back(Loc{Loc::Block{name}});
    return out;
}

// The visitor runs inside the loops over the stores, so it must not add or remove entities;
// changes are collected as actions and made later through apply.
void each_entity(const Drawing& d, const std::function<void(const Entity&)>& visit) {
    for (const auto& e : d.model) visit(*e);
    for (const zendral_model::Layout& layout : d.layouts)
        for (const auto& e : layout.entities) visit(*e);
    for (const auto& [name, block] : d.blocks)
        for (const auto& e : block->entities) visit(*e);
}

// A handle held by two entities appears once, so the set can be smaller than the number of
// entities.
std::unordered_set<Handle> all_handles(const Drawing& d) {
    std::unordered_set<Handle> out;
    each_entity(d, [&](const Entity& e) { out.insert(e.handle); });
    return out;
}

// Carries out changes that were collected while the store was being read. All actions refer to the
// one location and run in the order given, so a later action sees the effect of an earlier one.
void apply(Drawing& d, const Loc& loc, const std::vector<Action>& actions) {
    if (actions.empty()) return;
    // One new handle per Rehandle, in the order of the actions. They are taken before the store is
    // looked up, so that the drawing is not asked for handles while its store is being edited.
    std::vector<Handle> fresh;
    for (const Action& a : actions)
        if (std::holds_alternative<Action::Rehandle>(a.v)) fresh.push_back(take_handle(d));

    EntityStore* store = store_mut(d, loc);
    if (store == nullptr) return;
    std::size_t next_fresh = 0;
    for (const Action& a : actions) {
        if (const auto* r = std::get_if<Action::Remove>(&a.v)) {
            store->remove(r->handle);
        } else if (const auto* p = std::get_if<Action::Replace>(&a.v)) {
            store->replace(p->entity);
        } else {
            const Handle old = std::get<Action::Rehandle>(a.v).handle;
            // The counter moves on even when the entity turns out to be gone, which keeps each
            // later Rehandle paired with the handle taken for it.
            const Handle h = fresh[next_fresh++];
            // The new handle is set on a copy, so the entity behind the returned pointer stays as
            // it was for anyone else who holds it. Removing first and pushing after files the
            // entity under its new handle.
            if (zendral_model::EntityPtr e = store->remove(old)) {
                Entity copy = *e;
                copy.handle = h;
                store->push(std::move(copy));
            }
        }
    }
}

// Finds and repairs in one pass, so the drawing given is changed even if the caller wants just the
// list. Tables go first, so the entity and link checks meet a drawing whose required records
// exist.
std::vector<Issue> repair(Drawing& d) {
    std::vector<Issue> out;
    detail::check_tables(d, out);
    detail::check_entities(d, out);
    detail::check_links(d, out);
    return out;
}

namespace detail {

// Read access only: a shared block definition is not copied here, as it is in store_mut. Use this
// one for looking, so that sharing lasts until something really changes.
const EntityStore* store_of(const Drawing& d, const Loc& loc) {
    if (std::holds_alternative<Loc::Model>(loc.v)) return &d.model;
    if (const auto* l = std::get_if<Loc::Layout>(&loc.v))
        return l->index < d.layouts.size() ? &d.layouts[l->index].entities : nullptr;
    const auto it = d.blocks.find(std::get<Loc::Block>(loc.v).name);
    return it == d.blocks.end() ? nullptr : &it->second->entities;
}

namespace {

constexpr std::string_view kTables = "tables";
constexpr std::string_view kHeader = "header";

// Records the finding only; the caller adds the missing record itself.
void missing_entry(std::vector<Issue>& out, std::string_view word, std::string_view name) {
    out.push_back(Issue{"missingTableEntry", std::string(kTables), std::nullopt,
                        "the " + std::string(word) + " \"" + std::string(name) + "\" is missing",
                        "recreated with default properties"});
}

// Fields other than the name and description keep the defaults of Linetype.
zendral_model::Linetype plain_linetype(std::string name, std::string description) {
    zendral_model::Linetype lt;
    lt.name = std::move(name);
    lt.description = std::move(description);
    return lt;
}

// Step 1: the records every drawing must have.
void required_entries(Drawing& d, std::vector<Issue>& out) {
    // The new record goes to the front of its table, as do the default styles below; missing
    // linetypes are appended at the end instead.
    if (!d.layers.find("0")) {
        missing_entry(out, "layer", "0");
        d.layers.insert(d.layers.cbegin(), zendral_model::Layer{});
    }
    // The later steps fall back on these: table_references sets layers to Continuous, and
    // current_settings sets CELTYPE to ByLayer. Both count on the records being there by then.
    const std::pair<std::string_view, std::string_view> linetypes[] = {
        {"ByBlock", ""}, {"ByLayer", ""}, {"Continuous", "Solid line"}};
    for (const auto& [name, description] : linetypes) {
        if (d.linetypes.find(name)) continue;
        missing_entry(out, "linetype", name);
        d.linetypes.push_back(plain_linetype(std::string(name), std::string(description)));
    }
    if (!d.text_styles.find("Standard")) {
        missing_entry(out, "text style", "Standard");
        d.text_styles.insert(d.text_styles.cbegin(), zendral_model::TextStyle{});
    }
    if (!d.dim_styles.find("Standard")) {
        missing_entry(out, "dimension style", "Standard");
        d.dim_styles.insert(d.dim_styles.cbegin(), zendral_model::DimStyle{});
    }
    if (!d.mleader_styles.find("Standard")) {
        missing_entry(out, "multileader style", "Standard");
        d.mleader_styles.insert(d.mleader_styles.cbegin(), zendral_model::MLeaderStyle{});
    }
    if (!d.table_styles.find("Standard")) {
        missing_entry(out, "table style", "Standard");
        d.table_styles.insert(d.table_styles.cbegin(), zendral_model::TableStyle{});
    }
}

// Step 2: layers name linetypes, dimension and multileader styles name text
// styles. Records are changed only when one needs it, so a sound table keeps
// its name index.
void table_references(Drawing& d, std::vector<Issue>& out) {
    for (std::size_t i = 0; i < d.layers.size(); ++i) {
        // Reads through the const table, because access through the plain one would count as a
        // change even when the layer is sound.
        const zendral_model::Layer& layer = std::as_const(d.layers)[i];
        if (d.linetypes.find(layer.linetype)) continue;
        // The finding is written before the repair, since layer refers to the record itself and
        // would show Continuous once the new name is set.
        out.push_back(Issue{"missingLinetype", std::string(kTables), std::nullopt,
                            "layer \"" + layer.name + "\" uses linetype \"" + layer.linetype +
                                "\", which doesn't exist",
                            "set to Continuous"});
        d.layers[i].linetype = "Continuous";
    }
    for (std::size_t i = 0; i < d.dim_styles.size(); ++i) {
        const zendral_model::DimStyle& style = std::as_const(d.dim_styles)[i];
        // The fallback Standard exists by now, as required_entries has run. A style that already
        // names it passes this test.
        if (d.text_styles.find(style.textStyle)) continue;
        out.push_back(Issue{"missingTextStyle", std::string(kTables), std::nullopt,
                            "dimension style \"" + style.name + "\" uses text style \"" +
                                style.textStyle + "\", which doesn't exist",
                            "set to Standard"});
        d.dim_styles[i].textStyle = "Standard";
    }
    // The same repair as for dimension styles, on its own table.
    for (std::size_t i = 0; i < d.mleader_styles.size(); ++i) {
        const zendral_model::MLeaderStyle& style = std::as_const(d.mleader_styles)[i];
        if (d.text_styles.find(style.textStyle)) continue;
        out.push_back(Issue{"missingTextStyle", std::string(kTables), std::nullopt,
                            "multileader style \"" + style.name + "\" uses text style \"" +
                                style.textStyle + "\", which doesn't exist",
                            "set to Standard"});
        d.mleader_styles[i].textStyle = "Standard";
    }
}

// Step 3: the header variables that name the current records.
void current_settings(Drawing& d, std::vector<Issue>& out) {
    struct Current {
        std::string_view var;
        std::string_view word;
        // A plain function pointer is enough, as the lambdas below capture nothing; it lets tables
        // of different record types share one loop.
        bool (*exists)(const Drawing&, std::string_view);
        std::string_view fallback;
    };
    // Each fallback is a record that required_entries guarantees, so a repaired variable never
    // names something missing. CELTYPE falls back to ByLayer, not to Continuous as a layer does.
    const Current currents[] = {
        {"CLAYER", "layer",
         [](const Drawing& dr, std::string_view n) { return dr.layers.find(n) != nullptr; }, "0"},
        {"CELTYPE", "linetype",
         [](const Drawing& dr, std::string_view n) { return dr.linetypes.find(n) != nullptr; },
         "ByLayer"},
        {"TEXTSTYLE", "text style",
         [](const Drawing& dr, std::string_view n) { return dr.text_styles.find(n) != nullptr; },
         "Standard"},
        {"DIMSTYLE", "dimension style",
         [](const Drawing& dr, std::string_view n) { return dr.dim_styles.find(n) != nullptr; },
         "Standard"},
        {"CMLEADERSTYLE", "multileader style",
         [](const Drawing& dr, std::string_view n) { return dr.mleader_styles.find(n) != nullptr; },
         "Standard"},
        {"CTABLESTYLE", "table style",
         [](const Drawing& dr, std::string_view n) { return dr.table_styles.find(n) != nullptr; },
         "Standard"},
    };
    for (const Current& c : currents) {
        const zendral_model::HVal* value = d.header.get(c.var);
        // A variable that is not set is no finding, and it is not added.
        if (value == nullptr) continue;
        // Null when the value holds another type, such as a number. That is reported too, with
        // other words in place of the quoted name.
        const auto* text = std::get_if<zendral_model::HVal::Str>(&value->value);
        if (text && c.exists(d, text->value)) continue;
        // Copies the old name into the message text before set_str replaces the value it comes
        // from.
        const std::string shown =
            text ? "\"" + text->value + "\"" : std::string("a value that is not a name");
        out.push_back(Issue{"missingCurrent", std::string(kHeader), std::nullopt,
                            "the current " + std::string(c.word) + " (" + std::string(c.var) +
                                ") is " + shown + ", which doesn't exist",
                            "set to " + std::string(c.fallback)});
        d.header.set_str(c.var, c.fallback);
    }
}

// Step 4: the next handle must lie above every handle in use.
void handle_seed(Drawing& d, std::vector<Issue>& out) {
    // Empty until an entity is seen, so a drawing without entities gives no finding, whatever its
    // next handle is.
    std::optional<std::uint64_t> largest;
    each_entity(d, [&](const Entity& e) {
        largest = std::max(largest.value_or(0), e.handle.value);
    });
    // Equal is not enough, since the next handle would then repeat one in use. With a largest
    // handle of 47, a next handle of 47 or 32 is reported and becomes 48, while 48 passes.
    if (!largest || d.next_handle > *largest) return;
    out.push_back(Issue{"handseed", std::string(kHeader), std::nullopt,
                        "the next handle (" + Handle{d.next_handle}.hex() +
                            ") is not above the largest one in use (" + Handle{*largest}.hex() +
                            ")",
                        "moved past it"});
    // Adding 1 to the largest 64-bit value would wrap round to 0, so the seed stops at that value.
    d.next_handle =
        *largest == std::numeric_limits<std::uint64_t>::max() ? *largest : *largest + 1;
}

} // namespace

// The order matters: required_entries creates the records that the next two steps fall back on.
// The handle check depends on none of them, as it looks only at entities and the seed.
void check_tables(Drawing& d, std::vector<Issue>& out) {
    required_entries(d, out);
    table_references(d, out);
    current_settings(d, out);
    handle_seed(d, out);
}

} // namespace detail

} // namespace zendral_engine::audit
