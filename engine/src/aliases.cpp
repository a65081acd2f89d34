/*
 * Turns a typed word into a command name, consulting the built-in command table and a process-wide
 * table of user aliases. The store functions each take the table's one mutex for their whole body,
 * and resolve_alias reaches the user table only through lookup.
 */
#include "zendral_engine/aliases.hpp"

#include <mutex>

#include "zendral_engine/command_table.hpp"

namespace zendral_engine {

namespace {

struct UserTable {
    std::mutex lock;
    pgp::store::AliasMap map;
};

// Built on first use, which the language makes safe when several threads arrive at once.
UserTable& user_table() {
    static UserTable table;
    return table;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

} // namespace

namespace pgp::store {

// Returns a copy, so the result stays valid after the lock is released and another thread changes
// the table.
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

} // namespace pgp::store

// Command names win over user aliases, and those over built-in aliases: a user alias "line" has no
// effect if a command is named "line". A user alias's text is returned as stored, without being
// resolved again; an unknown word comes back lowered.
std::string resolve_alias(std::string_view word) {
    std::string lowered(word);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    const std::span<const CommandSpec> table = command_specs();
    for (const CommandSpec& spec : table) {
        if (spec.name == lowered) return lowered;
    }
    if (auto user = pgp::store::lookup(lowered)) return *user;
    for (const CommandSpec& spec : table) {
        for (std::string_view alias : spec.aliases) {
            if (ascii_iequal(alias, lowered)) return std::string(spec.name);
        }
    }
    return lowered;
}

} // namespace zendral_engine
