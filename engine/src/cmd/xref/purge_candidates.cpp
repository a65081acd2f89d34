// What the purge commands may remove: definitions nothing refers to, found by
// sweeping every entity store and the data kept as read from another
// program, and entities of the drawn spaces that draw nothing. Reads the
// drawing only.
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/properties/props_styles.hpp"
#include "cmd/xref/purge.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/edit/qselect.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_model/dim_style.hpp"
#include "zendral_model/dynblock.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_model/entity/insert.hpp"
#include "zendral_model/entity/leader.hpp"
#include "zendral_model/entity/mline.hpp"
#include "zendral_model/entity/table.hpp"
#include "zendral_model/entity/text.hpp"
#include "zendral_model/entity/tolerance.hpp"
#include "zendral_model/kept_uses.hpp"
#include "zendral_model/table_style.hpp"

namespace zendral_engine::cmd::purge {

using zendral_base::utf8::ascii_iequal;
using zendral_base::utf8::ascii_lower;
using zendral_base::utf8::ascii_upper;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityStore;
using zendral_model::Handle;

namespace {

using NameSet = std::unordered_set<std::string>;

void add_folded(NameSet& set, std::string_view name) {
    set.insert(ascii_lower(name));
}

// Adds the names of one table that records kept as read use: a linetype
// that only another program's section view style points at is in use too.
void add_kept(NameSet& set, const zendral_model::KeptUses& kept, std::string_view table) {
    for (const std::string& name : kept.names(table)) add_folded(set, name);
}

// Entities of every store the sweep covers, without walking them.
std::size_t entity_total(const Drawing& d) {
    std::size_t total = d.model.size();
    for (const auto& layout : d.layouts) total += layout.entities.size();
    for (const auto& [key, block] : d.blocks) total += block->entities.size();
    return total;
}

// The definitions of one table that are neither fixed, nor current, nor in use.
template <class Table>
std::vector<std::string> unused(const Table& table, std::initializer_list<std::string_view> fixed,
                                const std::string& current, const NameSet& in_use) {
    std::vector<std::string> out;
    for (const auto& record : table) {
        const std::string& name = record.name;
        bool keep = ascii_iequal(name, current) || in_use.contains(ascii_lower(name));
        for (std::string_view f : fixed) keep = keep || ascii_iequal(name, f);
        if (!keep) out.push_back(name);
    }
    return out;
}

// The styles one kind of entity names, gathered over the whole sweep; none
// when the sweep could not see every entity.
std::optional<NameSet> styles_named(const Drawing& d,
                                    const std::function<void(const Entity&, NameSet&)>& collect) {
    NameSet names;
    if (!entities(d, [&](const Entity& e) { collect(e, names); })) return std::nullopt;
    return names;
}

// The blocks an arrowhead name may stand for: the block of that name, and
// the built-in arrowhead's block ("Open" is drawn by "_Open").
void arrow_blocks(std::string_view name, std::vector<std::string>& out) {
    if (name.empty()) return;
    out.emplace_back(name);
    if (name.front() != '_') out.push_back("_" + std::string(name));
}

// The block names one entity refers to: a block reference's block, a
// dimension's geometry block and the arrowheads its overrides name, a
// multileader's block content, the blocks a table's block cells show.
void block_refs(const Entity& e, std::vector<std::string>& out) {
    if (const auto* insert = e.kind.get<zendral_model::Insert>()) {
        out.push_back(insert->block);
    } else if (const auto* dim = e.kind.get<zendral_model::Dimension>()) {
        if (dim->block) out.push_back(*dim->block);
        if (const nlohmann::json& o = dim->overrides.get(); o.is_object())
            for (const char* key : {"arrowBlock", "arrowBlock1", "arrowBlock2", "leaderArrowBlock"})
                if (const auto it = o.find(key); it != o.end() && it->is_string())
                    arrow_blocks(it->get<std::string>(), out);
    } else if (const auto* ml = e.kind.get<zendral_model::MLeader>()) {
        if (ml->block) out.push_back(ml->block->block);
    } else if (const auto* t = e.kind.get<zendral_model::Table>()) {
        if (t->keptBlock) out.push_back(t->keptBlock->block);
        for (const auto& row : t->cells)
            for (const zendral_model::TableCell& cell : row)
                if (cell.kept && !cell.kept->block.empty()) out.push_back(cell.kept->block);
    }
}

// The folded names of the blocks reached from model space, the layouts and
// the data kept as read outside block definitions (an arc-length dimension
// of another program is drawn by the block it names), following references
// into definitions, representations into the dynamic blocks they represent
// and what the kept data under a definition names; none when the walk met
// its bound.
std::optional<NameSet> reached_blocks(const Drawing& d) {
    const zendral_model::KeptUses kept = zendral_model::kept_uses(d);
    std::vector<std::string> work(kept.blocks_outside.begin(), kept.blocks_outside.end());
    // The arrowheads of the dimension styles are in use while the style is.
    for (const zendral_model::DimStyle& style : d.dim_styles)
        for (const std::string* arrow : {&style.arrowBlock, &style.arrowBlock1, &style.arrowBlock2,
                                         &style.leaderArrowBlock})
            arrow_blocks(zendral_base::utf8::trim(*arrow), work);
    for (const auto& e : d.model) block_refs(*e, work);
    for (const auto& layout : d.layouts)
        for (const auto& e : layout.entities) block_refs(*e, work);
    NameSet seen;
    std::size_t taken = 0;
    while (!work.empty()) {
        if (++taken > kWalkBudget) return std::nullopt;
        const std::string name = std::move(work.back());
        work.pop_back();
        if (!seen.insert(ascii_lower(name)).second) continue;
        const auto* block = d.block(name);
        if (block == nullptr) continue;
        // An anonymous representation of a dynamic block draws a state of
        // that block: while it is used, so is the definition it came from.
        if (std::optional<std::string> source = zendral_model::dynblock::representation_source(d, name))
            work.push_back(std::move(*source));
        for (const auto& e : (*block)->entities) block_refs(*e, work);
        if (const auto inside = kept.blocks_inside.find(ascii_upper(name));
            inside != kept.blocks_inside.end())
            work.insert(work.end(), inside->second.begin(), inside->second.end());
    }
    return seen;
}

std::vector<std::string> unused_blocks(const Drawing& d) {
    const std::optional<NameSet> reached = reached_blocks(d);
    if (!reached) return {};
    std::vector<std::string> out;
    for (const auto& [key, block] : d.blocks)
        if (!reached->contains(ascii_lower(key))) out.push_back(key);
    return out;
}

std::vector<std::string> unused_groups(const Drawing& d) {
    std::vector<std::string> out;
    for (const auto& group : d.groups) {
        bool alive = false;
        for (Handle h : group.members) alive = alive || d.entity(h) != nullptr;
        if (!alive) out.push_back(group.name);
    }
    return out;
}

bool zero_length(const Entity& e) {
    if (const auto* line = e.kind.get<zendral_model::Line>()) return line->a == line->b;
    if (const auto* circle = e.kind.get<zendral_model::Circle>()) return circle->radius == 0.0;
    if (const auto* arc = e.kind.get<zendral_model::Arc>()) return arc->radius == 0.0;
    if (const auto* pl = e.kind.get<zendral_model::LwPolyline>()) {
        if (pl->vertices.empty()) return false;
        for (const auto& v : pl->vertices)
            if (!(v.p == pl->vertices.front().p)) return false;
        return true;
    }
    if (const auto* pl = e.kind.get<zendral_model::Polyline3d>()) {
        if (pl->points.empty()) return false;
        for (const auto& p : pl->points)
            if (!(p == pl->points.front())) return false;
        return true;
    }
    return false;
}

bool empty_text(const Entity& e) {
    if (const auto* text = e.kind.get<zendral_model::Text>())
        return zendral_base::utf8::trim(text->value).empty();
    if (const auto* mtext = e.kind.get<zendral_model::MText>())
        return zendral_base::utf8::trim(mtext->contents).empty();
    return false;
}

} // namespace

std::vector<std::string> patterns(std::string_view names) {
    return comma_pieces(names, kMostPatterns);
}

bool entities(const Drawing& d, const std::function<void(const Entity&)>& visit) {
    std::size_t left = kSweepBudget;
    auto store = [&](const EntityStore& s) {
        for (const auto& e : s) {
            if (left == 0) return false;
            --left;
            visit(*e);
        }
        return true;
    };
    if (!store(d.model)) return false;
    for (const auto& layout : d.layouts)
        if (!store(layout.entities)) return false;
    for (const auto& [key, block] : d.blocks)
        if (!store(block->entities)) return false;
    return true;
}

std::vector<std::string> candidates(const Drawing& d, Kind kind) {
    const auto& h = d.header;
    switch (kind) {
    case Kind::Blocks:
        return unused_blocks(d);
    case Kind::Groups:
        return unused_groups(d);
    case Kind::Layers: {
        // The set of used layers stops at the same bound as the sweep; past
        // it, a layer could be in use unseen, so nothing is offered.
        if (entity_total(d) > kSweepBudget) return {};
        NameSet used = layer::used_layers(d);
        add_kept(used, zendral_model::kept_uses(d), "LAYER");
        return unused(d.layers, {"0", "Defpoints"}, h.str("CLAYER", "0"), used);
    }
    case Kind::Linetypes: {
        auto used = styles_named(d, [](const Entity& e, NameSet& s) {
            add_folded(s, e.common.linetype);
            // An attribute's own linetype is a reference to the table too.
            if (const auto* insert = e.kind.get<zendral_model::Insert>())
                for (const auto& a : insert->attribs)
                    if (a.props.linetype) add_folded(s, *a.props.linetype);
            if (const auto* a = e.kind.get<zendral_model::Attrib>())
                if (a->props.linetype) add_folded(s, *a->props.linetype);
        });
        if (!used) return {};
        for (const auto& layer : d.layers) add_folded(*used, layer.linetype);
        // Dimension styles and multiline styles draw with linetypes of their
        // own; the table keeps those as long as the style exists.
        for (const auto& style : d.dim_styles)
            for (const std::string* lt :
                 {&style.dimLinetype, &style.extLinetype1, &style.extLinetype2})
                if (!lt->empty()) add_folded(*used, *lt);
        for (const auto& style : d.mline_styles)
            for (const auto& element : style.elements) add_folded(*used, element.linetype);
        add_kept(*used, zendral_model::kept_uses(d), "LTYPE");
        return unused(d.linetypes, {"ByLayer", "ByBlock", "Continuous"},
                      h.str("CELTYPE", "ByLayer"), *used);
    }
    case Kind::DimStyles: {
        auto used = styles_named(d, [](const Entity& e, NameSet& s) {
            if (const auto* dim = e.kind.get<zendral_model::Dimension>()) add_folded(s, dim->style);
            if (const auto* l = e.kind.get<zendral_model::Leader>()) add_folded(s, l->style);
            if (const auto* t = e.kind.get<zendral_model::Tolerance>()) add_folded(s, t->style);
        });
        if (!used) return {};
        add_kept(*used, zendral_model::kept_uses(d), "DIMSTYLE");
        return unused(d.dim_styles, {"Standard"}, h.str("DIMSTYLE", "Standard"), *used);
    }
    case Kind::MLeaderStyles: {
        auto used = styles_named(d, [](const Entity& e, NameSet& s) {
            if (const auto* ml = e.kind.get<zendral_model::MLeader>()) add_folded(s, ml->style);
        });
        if (!used) return {};
        add_kept(*used, zendral_model::kept_uses(d), "NOD/ACAD_MLEADERSTYLE");
        return unused(d.mleader_styles, {"Standard"}, h.str("CMLEADERSTYLE", "Standard"), *used);
    }
    case Kind::MLineStyles: {
        auto used = styles_named(d, [](const Entity& e, NameSet& s) {
            if (const auto* ml = e.kind.get<zendral_model::MLine>()) add_folded(s, ml->style);
        });
        if (!used) return {};
        add_kept(*used, zendral_model::kept_uses(d), "NOD/ACAD_MLINESTYLE");
        return unused(d.mline_styles, {"Standard"}, h.str("CMLSTYLE", "STANDARD"), *used);
    }
    case Kind::TableStyles: {
        auto used = styles_named(d, [](const Entity& e, NameSet& s) {
            if (const auto* t = e.kind.get<zendral_model::Table>()) add_folded(s, t->style);
        });
        if (!used) return {};
        add_kept(*used, zendral_model::kept_uses(d), "NOD/ACAD_TABLESTYLE");
        return unused(d.table_styles, {"Standard"}, h.str("CTABLESTYLE", "Standard"), *used);
    }
    case Kind::TextStyles: {
        NameSet used;
        for (const std::string& name : props::text_styles_in_use(d)) add_folded(used, name);
        // The cell styles of a table style name text styles too; dropping one
        // of those would leave the table style pointing at nothing.
        for (const auto& style : d.table_styles)
            for (const auto& cell : style.cellStyles) add_folded(used, cell.textStyle);
        // So do the texts embedded in linetypes, "Standard" when unnamed.
        for (const auto& linetype : d.linetypes)
            for (const auto& dash : linetype.elements)
                if (dash.text && dash.style) add_folded(used, *dash.style);
        add_kept(used, zendral_model::kept_uses(d), "STYLE");
        return unused(d.text_styles, {"Standard"}, h.str("TEXTSTYLE", "Standard"), used);
    }
    case Kind::ZeroLength:
    case Kind::EmptyText:
    case Kind::Unsupported:
    case Kind::All:
        break;
    }
    return {};
}

std::vector<std::string> matching(const Drawing& d, Kind kind, std::string_view names) {
    const std::vector<std::string> wanted = patterns(names);
    if (wanted.empty()) return {};
    std::vector<std::string> out;
    for (std::string& name : candidates(d, kind)) {
        for (const std::string& p : wanted) {
            if (qselect::wildcard(p, name)) {
                out.push_back(std::move(name));
                break;
            }
        }
    }
    return out;
}

std::vector<Handle> degenerate(const Drawing& d, Kind kind) {
    if (kind != Kind::ZeroLength && kind != Kind::EmptyText) return {};
    const auto test = kind == Kind::ZeroLength ? &zero_length : &empty_text;
    std::vector<Handle> out;
    auto sweep = [&](const EntityStore& s) {
        for (const auto& e : s)
            if (test(*e)) out.push_back(e->handle);
    };
    sweep(d.model);
    for (const auto& layout : d.layouts) sweep(layout.entities);
    return out;
}

} // namespace zendral_engine::cmd::purge
