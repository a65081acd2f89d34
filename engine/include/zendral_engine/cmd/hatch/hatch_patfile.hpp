// The hatch patterns users load from .pat files: one list for the whole
// process, shared by every open drawing, kept until the program ends and
// never written to a drawing (a hatch that uses a user pattern carries the
// pattern's line families itself).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_model/library_files.hpp"

namespace zendral_engine::cmd::hatch::patfile {

// The list holds at most this many patterns.
inline constexpr std::size_t kMaxUserPatterns = 4096;

struct Loaded {
    std::vector<std::string> added; // names added or replaced, in file order
    // The reader's warnings, then the merge's own: the command line echoes
    // each in the interface's language, JSON callers read its English text.
    std::vector<UserText> warnings;
};

// Parses pattern-file text and merges it into the list: a name of a
// built-in pattern is refused, a name already loaded is replaced in place.
Loaded load(std::string_view text);

// HATCH's "patternText" (inline) or "patternFile" (a path): merges that text
// into the list; nothing to do when neither is given. Fails when the text
// cannot be read or holds no pattern that could be added.
EngineResult<void> load_param(const nlohmann::json& args);
// A name typed at HATCH's pattern prompt that ends in ".pat" (any case):
// loads that file, echoing its warnings and what it added, and gives the
// pattern to use (the one named like the file, else the first added; empty
// when nothing was added or the file could not be read). None for any other
// text, which is a pattern name.
std::optional<std::string> typed_file(Session& session, std::string_view typed);

// The `hatch.patterns` command: {clear?, file? | text?} → {standard, user,
// added, warnings}. Needs no drawing and changes none.
EngineResult<JsonValue> run_patterns(Session& session, const nlohmann::json& args);

// One entry of the pattern pickers: enough to draw a swatch.
struct PatternChoice {
    std::string name;
    std::string description;
    std::vector<zendral_model::PatternLine> lines; // none for the solid fill
    friend bool operator==(const PatternChoice&, const PatternChoice&) = default;
};

// Every built-in pattern in library order, then every loaded one.
std::vector<PatternChoice> pattern_choices();

// The loaded pattern of that name (ASCII case ignored), as a copy.
std::optional<zendral_model::library::files::UserPattern> user_pattern(std::string_view name);
// Every built-in pattern name in library order, then every loaded one.
std::vector<std::string> names();
// The line families a new hatch stores for the pattern: none for a built-in
// pattern (drawn from the library by name), the loaded pattern's otherwise,
// none when there is no pattern of that name. Not scaled for units.
std::vector<zendral_model::PatternLine> lines_for(std::string_view name);

// Whether a hatch can use the pattern: a built-in one (SOLID among them) or
// a loaded one, ASCII case ignored, nothing trimmed.
bool known(std::string_view name);
// Makes `known` the process's pattern lookup, which decides the names HPNAME
// accepts. Called once at start-up.
void install_lookup();

// Empties the list.
void clear();

} // namespace zendral_engine::cmd::hatch::patfile
