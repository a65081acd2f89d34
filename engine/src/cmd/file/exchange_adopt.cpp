#include "zendral_engine/cmd/file/exchange_adopt.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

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

namespace {

// A name read as a prefix without digits and the number after it, written
// without leading zeros, from 1 to kMostAnonymousNumber: the names the search
// for a free number spells.
struct Numbered {
    std::string_view prefix;
    std::uint64_t number = 0;
};
std::optional<Numbered> numbered(std::string_view name) {
    const std::size_t digit = name.find_first_of("0123456789");
    if (digit == std::string_view::npos || name[digit] == '0') return std::nullopt;
    const std::string_view digits = name.substr(digit);
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc{} || end != digits.data() + digits.size() || n > kMostAnonymousNumber)
        return std::nullopt;
    return Numbered{name.substr(0, digit), n};
}

// The numbers taken after each prefix searched so far, kept as names join
// `taken`, so that a search steps through sorted numbers rather than looking
// up a spelt name per number. The numbers there when a prefix is first
// searched are a sorted array (up to a million of them); the few that join
// later go in a set beside it.
class TakenNumbers {
  public:
    explicit TakenNumbers(std::set<std::string>& taken) : taken_(&taken) {}

    void insert(std::string name) {
        if (const auto n = numbered(name)) {
            if (const auto it = by_prefix_.find(n->prefix); it != by_prefix_.end())
                it->second.joined.insert(n->number);
        }
        taken_->insert(std::move(name));
    }

    // The smallest number from `from` on that no taken name has after
    // `prefix` (which holds no digit), or one past kMostAnonymousNumber.
    std::uint64_t first_free(const std::string& prefix, std::uint64_t from) {
        auto found = by_prefix_.find(prefix);
        if (found == by_prefix_.end()) {
            Numbers numbers;
            for (auto it = taken_->lower_bound(prefix);
                 it != taken_->end() && it->starts_with(prefix); ++it) {
                const auto n = numbered(*it);
                if (n && n->prefix.size() == prefix.size()) numbers.first.push_back(n->number);
            }
            std::sort(numbers.first.begin(), numbers.first.end());
            found = by_prefix_.emplace(prefix, std::move(numbers)).first;
        }
        const Numbers& numbers = found->second;
        std::uint64_t n = from;
        auto it = std::lower_bound(numbers.first.begin(), numbers.first.end(), n);
        while (n <= kMostAnonymousNumber) {
            while (it != numbers.first.end() && *it < n) ++it;
            if ((it != numbers.first.end() && *it == n) || numbers.joined.contains(n)) {
                ++n;
                continue;
            }
            break;
        }
        return n;
    }

  private:
    struct Numbers {
        std::vector<std::uint64_t> first;  // taken when the prefix was first searched
        std::set<std::uint64_t> joined;    // taken since
    };
    std::set<std::string>* taken_;
    std::map<std::string, Numbers, std::less<>> by_prefix_;
};

} // namespace

NameMap block_names(const Drawing& source, std::set<std::string> taken) {
    NameMap names;
    TakenNumbers numbers(taken);
    // The smallest number that may still be free for each prefix: names only
    // join `taken`, so the search for a prefix never needs to go back.
    std::map<std::string, std::uint64_t> next_number;
    for (const auto& [name, block] : source.blocks) {
        const std::string upper = utf8::ascii_upper(name);
        // Layout blocks belong to their own drawing.
        if (upper.starts_with("*MODEL_SPACE") || upper.starts_with("*PAPER_SPACE")) continue;
        if (!taken.contains(upper)) {
            numbers.insert(upper);
            names.add(name, name);
            continue;
        }
        const bool anonymous = block->anonymous || name.starts_with('*');
        if (!anonymous) continue;
        const std::string prefix = name.substr(0, name.find_first_of("0123456789"));
        const std::string upper_prefix = utf8::ascii_upper(prefix);
        std::uint64_t& n = next_number.try_emplace(upper_prefix, 1).first->second;
        // Up to a million numbers may be taken: the search steps through the
        // sorted numbers taken after the prefix (digits have no case).
        n = numbers.first_free(upper_prefix, n);
        if (n > kMostAnonymousNumber) continue;
        numbers.insert(upper_prefix + std::to_string(n));
        names.add(name, prefix + std::to_string(n));
        ++n;
    }
    return names;
}

EngineResult<Entity> adopt(Drawing& target, const Entity& entity, const NameMap& names) {
    // A handle of its own, as Drawing::add gives: a second entity under one
    // would replace the first in its store.
    const std::optional<zendral_model::Handle> handle = target.take_handle();
    if (!handle) return fail(EngineError::message(UserText("no handle is left for a new entity")));
    Entity copy = entity;
    copy.handle = *handle;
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
