// Command alias files (".pgp"): lines "alias, *command" read into the user's
// alias table (aliases.hpp), and the commands that load and edit it,
// ALIASEDIT and REINIT. No alias file is read at start-up and the table is
// never written to disk.
//
//   load("L, *LINE ; draw lines\n", std::nullopt);   // {1 entry, no warnings}
//   run_aliasedit(session, {{"set", {{"zz", "zoom"}}}});
//   run_reinit(session, nullptr);                   // the file loaded last, again
//
// A bad line is skipped with a warning "line {n}: {why}" and costs nothing
// else; a load still replaces the whole table with the lines that passed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_base/result.hpp"
#include "zendral_engine/session/aliases.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"

namespace zendral_engine::cmd::file::pgp {

// The most aliases the table holds.
inline constexpr std::size_t kMaxAliases = 10000;
// The most warnings one load keeps; later ones are dropped.
inline constexpr std::size_t kMaxWarnings = 100;
// The longest alias-file line read, in characters, comment and blanks removed.
inline constexpr std::size_t kMaxLineChars = 4096;
// The longest alias, in characters.
inline constexpr std::size_t kMaxAliasChars = 64;

// An alias file read: its entries and what was skipped.
struct Parsed {
    zendral_engine::pgp::store::AliasMap aliases;
    std::vector<std::string> warnings; // "line 3: ..."; at most kMaxWarnings
};

// Reads alias-file text without touching the table.
Parsed parse(std::string_view text);

// The number of entries in the table after a load, and the load's warnings.
struct Loaded {
    std::size_t count = 0;
    std::vector<std::string> warnings;
};

// Reads the text and replaces the whole table with its entries; a path given
// becomes the remembered file.
Loaded load(std::string_view text, std::optional<std::string> path);

// The alias a text stands for (trimmed, ASCII letters lowered), or why it
// cannot be one: "`{}` can't be an alias" or "{} is a command name; it stays
// the command".
zendral_base::Result<std::string, std::string> alias_name(std::string_view text);

// The command-table row a command part names: "*LINE", "* _line" and
// "*._.Line" all give "line". None when no row has that name.
std::optional<std::string> command_id(std::string_view text);

// The result of ALIASEDIT and REINIT: {"aliases": the whole table, "file":
// the remembered file or null, "loaded": count, "warnings"}.
JsonValue listing(std::vector<std::string> warnings, std::size_t count);

// ALIASEDIT {"clear"?, "text"? | "file"?, "set"?: {alias: command}, "remove"?: [alias]}.
EngineResult<JsonValue> run_aliasedit(Session& session, const nlohmann::json& args);
// REINIT {"text"? | "file"?}: without either, the remembered file again.
EngineResult<JsonValue> run_reinit(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::file::pgp
