// Command name resolution: a typed word becomes the name under which the
// command table is searched. Precedence: a command name, then the user's
// aliases, then the table's built-in aliases, then the word itself.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zendral_engine {

// The word lowered (ASCII letters only, nothing trimmed) and resolved in one
// step; a word that is neither a name nor an alias comes back lowered.
std::string resolve_alias(std::string_view word);

// The length of the longest command name, built-in alias or user's alias: a
// longer word resolves to itself lowered, so that it names no command of the
// table and can be refused before any copy of it is made.
std::size_t longest_alias_word();

// The user's alias table: one process-wide map from alias to command name,
// filled and changed by the alias commands, with the alias file loaded last.
// Every access holds its lock only for that access.
namespace pgp::store {

using AliasMap = std::map<std::string, std::string, std::less<>>;

// The whole table as one copy.
struct Aliases {
    AliasMap aliases;
    std::optional<std::string> file; // the alias file loaded last; none after a clear
};

// The command name stored under exactly this key.
std::optional<std::string> lookup(std::string_view alias);
// A copy of the whole table.
AliasMap snapshot();
// Replaces the whole table.
void replace(AliasMap aliases);
// The length of the longest alias in the table; 0 when it is empty.
std::size_t longest_key();
// Adds or changes one entry.
void set(std::string alias, std::string command);
// Removes one entry; whether it was there.
bool remove(std::string_view alias);

// A copy of the table with its remembered file.
Aliases table();
// Replaces every entry; a file given becomes the remembered one, none keeps it.
void load(AliasMap aliases, std::optional<std::string> file);
// Empties the table and forgets the remembered file.
void clear();
// Adds or changes one entry, unless the alias is new and the table already
// holds `limit` entries; whether it was stored.
bool set_within(std::string alias, std::string command, std::size_t limit);

} // namespace pgp::store

} // namespace zendral_engine
