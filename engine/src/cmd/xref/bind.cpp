// Binding references: new names for the dependent symbols, table records
// renamed or merged into the host's, and the reference block and the bound
// blocks rebuilt to use the new names.
#include "cmd/xref/bind.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>
#include <memory>
#include <utility>

#include "zendral_base/utf8.hpp"
#include "zendral_model/block.hpp"

namespace zendral_engine::cmd::xref::bind {

using zendral_base::utf8::ascii_iequal;
using zendral_model::Block;
using zendral_model::Drawing;

namespace {

template <class Table>
bool in_table(const Table& table, std::string_view name) {
    return std::any_of(table.begin(), table.end(),
                       [name](const auto& record) { return ascii_iequal(record.name, name); });
}

template <class Table>
std::vector<std::string> table_names(const Table& table) {
    std::vector<std::string> out;
    out.reserve(table.size());
    for (const auto& record : table) out.push_back(record.name);
    return out;
}

template <class Table>
void rename_in(Table& table, std::string_view old_name, const std::string& new_name, bool clash) {
    if (clash) {
        std::erase_if(table.records_mut(),
                      [old_name](const auto& record) { return ascii_iequal(record.name, old_name); });
        return;
    }
    auto& records = table.records_mut();
    auto it = std::find_if(records.begin(), records.end(),
                           [old_name](const auto& record) { return ascii_iequal(record.name, old_name); });
    if (it != records.end()) it->name = new_name;
}

std::string key_of(Sym sym, std::string_view name) {
    std::string key(1, static_cast<char>('0' + static_cast<int>(sym)));
    key += zendral_base::utf8::ascii_upper(name);
    return key;
}

// The part of a dependent name after the owner's bar, each further bar of a
// nested reference written "$0$".
std::string rest_of(std::string_view name, std::size_t prefix) {
    std::string out;
    for (char c : name.substr(prefix)) {
        if (c == '|') out += "$0$";
        else out += c;
    }
    return out;
}

std::string bound_name(const Drawing& d, Sym sym, const std::string& owner, const std::string& rest) {
    for (int i = 0; i <= 9999; ++i) {
        std::string candidate = owner + "$" + std::to_string(i) + "$" + rest;
        if (!taken(d, sym, candidate)) return candidate;
    }
    return owner + "$$" + rest;
}

// The handles of what a save of the drawing writes, leaving out the blocks
// about to be rebuilt: model space, the layouts, and every block definition
// that is neither a reference nor dependent on one.
std::unordered_set<std::uint64_t> saved_handles(const Drawing& d, const std::vector<std::string>& rebuild) {
    std::unordered_set<std::uint64_t> out;
    const auto add = [&out](const zendral_model::EntityStore& store) {
        for (const zendral_model::EntityPtr& e : store.iter()) out.insert(e->handle.value);
    };
    add(d.model);
    for (const zendral_model::Layout& l : d.layouts) add(l.entities);
    for (const auto& [key, block] : d.blocks) {
        if (block->path || key.find('|') != std::string::npos) continue;
        if (std::find(rebuild.begin(), rebuild.end(), key) != rebuild.end()) continue;
        add(block->entities);
    }
    return out;
}

} // namespace

bool taken(const Drawing& d, Sym sym, std::string_view name) {
    switch (sym) {
    case Sym::Layer: return in_table(d.layers, name);
    case Sym::Linetype: return in_table(d.linetypes, name);
    case Sym::TextStyle: return in_table(d.text_styles, name);
    case Sym::DimStyle: return in_table(d.dim_styles, name);
    case Sym::Block: return d.block(name) != nullptr;
    case Sym::MLeaderStyle: return in_table(d.mleader_styles, name);
    case Sym::TableStyle: return in_table(d.table_styles, name);
    }
    return false;
}

std::vector<std::string> names(const Drawing& d, Sym sym) {
    switch (sym) {
    case Sym::Layer: return table_names(d.layers);
    case Sym::Linetype: return table_names(d.linetypes);
    case Sym::TextStyle: return table_names(d.text_styles);
    case Sym::DimStyle: return table_names(d.dim_styles);
    case Sym::Block: {
        std::vector<std::string> out;
        for (const auto& [key, block] : d.blocks) out.push_back(key);
        return out;
    }
    case Sym::MLeaderStyle: return table_names(d.mleader_styles);
    case Sym::TableStyle: return table_names(d.table_styles);
    }
    return {};
}

void RenameMap::record(Sym sym, std::string_view old_name, std::string new_name) {
    map_[key_of(sym, old_name)] = std::move(new_name);
}

std::optional<std::string> RenameMap::lookup(Sym sym, std::string_view name) const {
    auto it = map_.find(key_of(sym, name));
    if (it == map_.end()) return std::nullopt;
    return it->second;
}

void rename_symbol(Drawing& d, Sym sym, std::string_view old_name, const std::string& new_name,
                   bool clash) {
    switch (sym) {
    case Sym::Layer: rename_in(d.layers, old_name, new_name, clash); break;
    case Sym::Linetype: rename_in(d.linetypes, old_name, new_name, clash); break;
    case Sym::TextStyle: rename_in(d.text_styles, old_name, new_name, clash); break;
    case Sym::DimStyle: rename_in(d.dim_styles, old_name, new_name, clash); break;
    case Sym::MLeaderStyle: rename_in(d.mleader_styles, old_name, new_name, clash); break;
    case Sym::TableStyle: rename_in(d.table_styles, old_name, new_name, clash); break;
    case Sym::Block: break; // blocks move between keys of the map; see bind
    }
}

zendral_base::Result<void, std::string> bind(Drawing& d, std::string_view name, bool insert) {
    const std::string quoted = "\"" + std::string(name) + "\"";
    const std::shared_ptr<const Block>* found = d.block(name);
    if (found == nullptr) return zendral_base::fail("no xref " + quoted);
    if (!(*found)->path) return zendral_base::fail(quoted + " is not an xref");
    if ((*found)->xrefStatus != zendral_model::XrefStatus::loaded)
        return zendral_base::fail("xref " + quoted + " is not loaded");

    const std::string owner = (*found)->name;
    RenameMap renames;
    std::vector<std::string> rebuild{owner};

    for (Sym sym : {Sym::Linetype, Sym::TextStyle, Sym::Layer, Sym::DimStyle, Sym::MLeaderStyle,
                    Sym::TableStyle, Sym::Block}) {
        for (const std::string& n : names(d, sym)) {
            if (!load::has_dependent_prefix(n, owner)) continue;
            const std::string rest = rest_of(n, owner.size() + 1);
            // A symbol named by the bare prefix would get an empty name of
            // its own; it is bound under the owner's name instead.
            std::string m = insert && !rest.empty() ? rest : bound_name(d, sym, owner, rest);
            const bool was_taken = taken(d, sym, m);
            const bool clash = !ascii_iequal(m, n) && was_taken;
            if (sym == Sym::Block) {
                auto node = d.blocks.extract(n);
                if (!clash && node) {
                    Block copy = *node.mapped();
                    copy.name = m;
                    copy.anonymous = m.starts_with('*');
                    d.blocks[m] = std::make_shared<Block>(std::move(copy));
                }
                if (!was_taken) rebuild.push_back(m);
            } else {
                rename_symbol(d, sym, n, m, clash);
            }
            renames.record(sym, n, std::move(m));
        }
    }

    const load::Rename lookup = [&renames](Sym sym, std::string_view n) { return renames.lookup(sym, n); };

    // What the host's tables name among the renamed symbols.
    for (std::size_t i = 0; i < d.layers.size(); ++i)
        if (auto r = renames.lookup(Sym::Linetype, std::as_const(d.layers)[i].linetype))
            d.layers.records_mut()[i].linetype = *r;
    for (std::size_t i = 0; i < d.dim_styles.size(); ++i)
        if (auto r = renames.lookup(Sym::TextStyle, std::as_const(d.dim_styles)[i].textStyle))
            d.dim_styles.records_mut()[i].textStyle = *r;
    for (std::size_t i = 0; i < d.mleader_styles.size(); ++i)
        if (auto r = renames.lookup(Sym::TextStyle, std::as_const(d.mleader_styles)[i].textStyle))
            d.mleader_styles.records_mut()[i].textStyle = *r;

    // Entities keep their handles, but the contents the loader shared
    // between references repeat handles from block to block; what becomes
    // the host's own must not, so a handle already held by what the host
    // saves (or given earlier in this rebuild) is replaced by a new one.
    std::unordered_set<std::uint64_t> held = saved_handles(d, rebuild);
    for (const std::string& b : rebuild) {
        auto it = d.blocks.find(b);
        if (it == d.blocks.end()) continue;
        Block& own = zendral_model::make_mut(it->second);
        zendral_model::EntityStore rebuilt;
        rebuilt.reserve(own.entities.size());
        for (const zendral_model::EntityPtr& e : own.entities.iter()) {
            zendral_model::Entity copy = *e;
            if (!held.insert(copy.handle.value).second) {
                // A handle nothing of the drawing holds, and so none of
                // those kept.
                const std::optional<zendral_model::Handle> fresh = d.take_handle();
                if (!fresh) return zendral_base::fail(std::string("no handle is left for a new entity"));
                copy.handle = *fresh;
                held.insert(copy.handle.value);
            }
            load::rename_refs(copy, lookup);
            rebuilt.push(std::move(copy));
        }
        own.entities = std::move(rebuilt);
    }

    if (auto it = d.blocks.find(owner); it != d.blocks.end()) {
        Block& own = zendral_model::make_mut(it->second);
        own.path.reset();
        own.overlay = false;
        own.xrefStatus = zendral_model::XrefStatus::notLoaded;
    }
    return {};
}

} // namespace zendral_engine::cmd::xref::bind
