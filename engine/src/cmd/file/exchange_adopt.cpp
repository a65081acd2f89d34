#include "zendral_engine/cmd/file/exchange_adopt.hpp"

#include <cstdint>
#include <limits>
#include <utility>

#include "zendral_base/utf8.hpp"

namespace zendral_engine::cmd::exchange {

using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Entity;
namespace utf8 = zendral_base::utf8;

void NameMap::add(const std::string& from, const std::string& to) {
    names.insert_or_assign(from, to);
    // Names are added in byte order, so the first spelling kept for a folded
    // name is the one the source's own block lookup would find.
    folded_.emplace(from, to);
}

const std::string* NameMap::find(std::string_view source_name) const {
    if (auto it = names.find(std::string(source_name)); it != names.end()) return &it->second;
    if (auto it = folded_.find(source_name); it != folded_.end()) return &it->second;
    return nullptr;
}

std::set<std::string> taken_block_names(const Drawing& target) {
    std::set<std::string> out;
    for (const auto& entry : target.blocks) out.insert(utf8::ascii_upper(entry.first));
    return out;
}

NameMap block_names(const Drawing& source, std::set<std::string> taken) {
    NameMap names;
    // The smallest number that may still be free for each prefix: names only
    // join `taken`, so the search for a prefix never needs to go back.
    std::map<std::string, std::uint64_t> next_number;
    for (const auto& [name, block] : source.blocks) {
        const std::string upper = utf8::ascii_upper(name);
        // Layout blocks belong to their own drawing.
        if (upper.starts_with("*MODEL_SPACE") || upper.starts_with("*PAPER_SPACE")) continue;
        if (!taken.contains(upper)) {
            taken.insert(upper);
            names.add(name, name);
            continue;
        }
        const bool anonymous = block->anonymous || name.starts_with('*');
        if (!anonymous) continue;
        const std::string prefix = name.substr(0, name.find_first_of("0123456789"));
        const std::string upper_prefix = utf8::ascii_upper(prefix);
        std::uint64_t& n = next_number.try_emplace(upper_prefix, 1).first->second;
        // The search may walk up to a million taken numbers: each step makes
        // only the upper-case key (digits have no case), and the name itself
        // is spelt once a free number is found.
        for (; n <= kMostAnonymousNumber; ++n) {
            std::string key = upper_prefix + std::to_string(n);
            if (taken.contains(key)) continue;
            taken.insert(std::move(key));
            names.add(name, prefix + std::to_string(n));
            break;
        }
    }
    return names;
}

EngineResult<Entity> adopt(Drawing& target, const Entity& entity, const NameMap& names) {
    // The largest handle is never handed out, as Drawing::add does not: a
    // second entity under it would replace the first in its store.
    if (target.next_handle == std::numeric_limits<std::uint64_t>::max())
        return fail(EngineError::message("no handle is left for a new entity"));
    Entity copy = entity;
    copy.handle = zendral_model::Handle{target.next_handle++};
    const auto rename = [&](std::string& block) {
        if (const std::string* to = names.find(block)) block = *to;
    };
    if (auto* ref = copy.kind.get<zendral_model::Insert>()) rename(ref->block);
    if (auto* dim = copy.kind.get<zendral_model::Dimension>()) {
        if (dim->block) rename(*dim->block);
        dim->assoc.clear();
    }
    // A multileader's block content names a block like a reference does.
    if (auto* ml = copy.kind.get<zendral_model::MLeader>(); ml && ml->block)
        rename(ml->block->block);
    // So does the kept block of a table whose cells could not be read.
    if (auto* t = copy.kind.get<zendral_model::Table>(); t && t->keptBlock)
        rename(t->keptBlock->block);
    return copy;
}

} // namespace zendral_engine::cmd::exchange
