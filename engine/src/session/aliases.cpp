/*
 * Turns a typed word into a command name, from the built-in command table and one process-wide
 * table of the user's aliases. The pgp::store functions hold the table's mutex while they work and
 * hand out copies, so no caller keeps a reference into it. Two calls in a row are not one step:
 * whatever another thread sets between snapshot and replace is overwritten.
 */
#include "zendral_engine/session/aliases.hpp"

#include <algorithm>
#include <mutex>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/command_table.hpp"

namespace zendral_engine {

namespace {

struct UserTable {
    std::mutex lock;
    pgp::store::AliasMap map;
    std::optional<std::string> file;
};

// Built on first use, which the language makes safe when several threads arrive at once.
UserTable& user_table() {
    static UserTable table;
    return table;
}

} // namespace

namespace pgp::store {

std::optional<std::string> lookup(std::string_view alias) {
    UserTable& t = user_table();
    std::lock_guard guard(t.lock);
    auto it = t.map.find(alias);
    if (it == t.map.end()) return std::nullopt;
    return it->second;
}

AliasMap snapshot() {
    UserTable& t = user_table();
    std::lock_guard guard(t.lock);
    return t.map;
}

void replace(AliasMap aliases) {
    UserTable& t = user_table();
    std::lock_guard guard(t.lock);
    t.map = std::move(aliases);
}

void set(std::string alias, std::string command) {
    UserTable& t = user_table();
    std::lock_guard guard(t.lock);
    t.map.insert_or_assign(std::move(alias), std::move(command));
}

bool remove(std::string_view alias) {
    UserTable& t = user_table();
    std::lock_guard guard(t.lock);
    auto it = t.map.find(alias);
    if (it == t.map.end()) return false;
    t.map.erase(it);
    return true;
}

Aliases table() {
    UserTable& t = user_table();
    std::lock_guard guard(t.lock);
    return Aliases{t.map, t.file};
}

// Without a file the name remembered earlier stays; clear is what forgets it.
void load(AliasMap aliases, std::optional<std::string> file) {
    UserTable& t = user_table();
    std::lock_guard guard(t.lock);
    t.map = std::move(aliases);
    if (file) t.file = std::move(file);
}

void clear() {
    UserTable& t = user_table();
    std::lock_guard guard(t.lock);
    t.map.clear();
    t.file.reset();
}

// The limit holds back new aliases only. With a limit of 2 and two aliases stored, giving one of
// them another command succeeds, while a third alias returns false. Test and insertion share one
// lock, so two threads cannot both take the last place.
bool set_within(std::string alias, std::string command, std::size_t limit) {
    UserTable& t = user_table();
    std::lock_guard guard(t.lock);
    auto it = t.map.find(alias);
    if (it != t.map.end()) {
        it->second = std::move(command);
        return true;
    }
    if (t.map.size() >= limit) return false;
    t.map.emplace(std::move(alias), std::move(command));
    return true;
}

std::size_t longest_key() {
    UserTable& t = user_table();
    std::lock_guard guard(t.lock);
    std::size_t longest = 0;
    for (const auto& [alias, command] : t.map) longest = std::max(longest, alias.size());
    return longest;
}

} // namespace pgp::store

// Counted in bytes, over command names, built-in aliases and the user's aliases.
std::size_t longest_alias_word() {
    // The table never changes once built; the user's aliases may at any time.
    static const std::size_t table_longest = [] {
        std::size_t longest = 0;
        for (const CommandSpec& spec : command_specs()) {
            longest = std::max(longest, spec.name.size());
            for (std::string_view alias : spec.aliases) longest = std::max(longest, alias.size());
        }
        return longest;
    }();
    return std::max(table_longest, pgp::store::longest_key());
}

// Command names come first, then the user's aliases, then the built-in ones. So a user alias can
// take over a built-in alias but cannot hide a command's full name. A word found nowhere comes
// back in lower case.
std::string resolve_alias(std::string_view word) {
    const std::string lowered = zendral_base::utf8::ascii_lower(word);
    const std::span<const CommandSpec> table = command_specs();
    for (const CommandSpec& spec : table) {
        if (spec.name == lowered) return lowered;
    }
    // The stored command is returned as it is, without being resolved again, so aliases do not
    // chain.
    if (auto user = pgp::store::lookup(lowered)) return *user;
    for (const CommandSpec& spec : table) {
        for (std::string_view alias : spec.aliases) {
            if (zendral_base::utf8::ascii_iequal(alias, lowered)) return std::string(spec.name);
        }
    }
    return lowered;
}

} // namespace zendral_engine
