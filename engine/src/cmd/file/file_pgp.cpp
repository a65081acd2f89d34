// Command alias files: the reader of the ".pgp" format, the name rules of
// aliases and commands, and ALIASEDIT and REINIT over the user's alias table.
#include "cmd/file/pgp.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::file::pgp {

namespace utf8 = zendral_base::utf8;
namespace store = zendral_engine::pgp::store;
using nlohmann::json;
using zendral_base::fail;

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Tests one character of a name that `alias_name` has already trimmed, so white space matters only
// inside it: "my line" is refused, " l " is not.
bool refused_in_alias(char32_t cp) {
    return utf8::is_white_space(cp) || cp < 32 || (cp >= 127 && cp <= 159) || cp == U'\'' ||
           cp == U'{';
}

// Why support text is no alias-file text: a NUL byte, which text never holds
// (binary data, or UTF-16). Loading it would replace every alias with none.
std::optional<std::string> binary_text(std::string_view text) {
    const std::size_t nul = text.find('\0');
    if (nul == std::string_view::npos) return std::nullopt;
    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n');
    return "line " + std::to_string(line) +
           " holds a NUL byte: binary or UTF-16 data, not alias-file text; nothing was loaded";
}

// The text named by `file` or given in `text`, loaded: none when the
// arguments give neither.
EngineResult<std::optional<Loaded>> load_support(std::string_view cmd, const json& args) {
    // Three outcomes: an error, an empty optional when no support text was given, or a `Loaded`
    // once the alias table has been replaced.
    auto support = support_text(cmd, args, "file", "text");
    if (!support) return fail(support.error());
    if (!*support) return std::optional<Loaded>{};
    const SupportText& given = **support;
    // Must come before `load`, which puts its result in the table whatever the text held.
    if (auto why = binary_text(given.text)) return fail(bad(cmd, given.source + ": " + *why));
    // Inline text is no file: the remembered file stays as it was.
    const bool inline_text = str_param(args, "text").has_value();
    return std::optional<Loaded>{
        load(given.text, inline_text ? std::nullopt : std::optional<std::string>(given.source))};
}

} // namespace

// Reads alias text into a map without touching the table. "L, *LINE ; draw" gives alias "l" for
// the command LINE; a line that can't be used becomes a warning and the reading goes on.
Parsed parse(std::string_view text) {
    while (text.starts_with(kBom)) text.remove_prefix(kBom.size());

    Parsed out;
    std::size_t number = 0;
    // `number` is captured by reference, so a message names the line being read. Past
    // `kMaxWarnings` messages are dropped, but the lines are still parsed.
    const auto warn = [&](std::string message) {
        if (out.warnings.size() < kMaxWarnings)
            out.warnings.push_back("line " + std::to_string(number) + ": " + std::move(message));
    };

    while (!text.empty()) {
        // Blank and comment lines count too, so that the numbers match those of a text editor.
        ++number;
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);

        // With no `;` the search gives npos and the whole line is kept. A line that is only a
        // comment becomes empty and passes without a warning.
        line = utf8::trim(line.substr(0, line.find(';'))); // the line's CR goes with the blanks
        if (line.empty()) continue;
        // Measured after the comment is cut off, so a long comment does not make a line too long.
        if (utf8::count(line) > kMaxLineChars) {
            warn("line too long; skipped");
            continue;
        }
        const std::size_t comma = line.find(',');
        if (comma == std::string_view::npos) {
            warn("`" + std::string(line) + "` is not ALIAS, *COMMAND; skipped");
            continue;
        }
        // Split at the first comma only: in "a,*line,x" the command part is "*line,x", which is
        // then looked up whole.
        const std::string_view alias_part = utf8::trim(line.substr(0, comma));
        const std::string_view command_part = utf8::trim(line.substr(comma + 1));
        if (!command_part.starts_with('*')) {
            warn(std::string(alias_part) +
                 " is an external command; Vantor CAD doesn't run programs from alias files");
            continue;
        }
        // The alias is checked before the command, so a line with both of them wrong gives one
        // warning, about the alias.
        auto alias = alias_name(alias_part);
        if (!alias) {
            warn(alias.error() + "; skipped");
            continue;
        }
        std::optional<std::string> command = command_id(command_part);
        if (!command) {
            warn(std::string(alias_part) + ": unknown command " + std::string(command_part) +
                 "; skipped");
            continue;
        }
        // Even a line that would only redefine an alias already read ends
        // the reading here.
        if (out.aliases.size() >= kMaxAliases) {
            warn("more than 10000 aliases; the rest are skipped");
            break;
        }
        // The last definition wins without a warning: two lines for "l" and "L" fill one entry, as
        // names are lowered first.
        out.aliases.insert_or_assign(std::move(*alias), std::move(*command));
    }
    return out;
}

Loaded load(std::string_view text, std::optional<std::string> path) {
    Parsed parsed = parse(text);
    // Counted before the map is moved away. It is the number of different aliases, not of lines
    // read.
    const std::size_t count = parsed.aliases.size();
    store::load(std::move(parsed.aliases), std::move(path));
    return Loaded{count, std::move(parsed.warnings)};
}

// Gives the name in the form the table uses, trimmed and lowered. Only ASCII letters are lowered;
// messages quote the name as it was written.
zendral_base::Result<std::string, std::string> alias_name(std::string_view text) {
    const std::string_view t = utf8::trim(text);
    const auto refuse = [&] { return fail("`" + std::string(t) + "` can't be an alias"); };
    if (t.empty() || utf8::count(t) > kMaxAliasChars) return refuse();
    // `decode` moves `pos` past the character it reads, which is why the loop has no step of its
    // own.
    for (std::size_t pos = 0; pos < t.size();) {
        if (refused_in_alias(utf8::decode(t, pos))) return refuse();
    }
    std::string lowered = utf8::ascii_lower(t);
    // Looked up in lower case, so no spelling of a command's name can become an alias and hide the
    // command.
    if (find_command(lowered) != nullptr)
        return fail(std::string(t) + " is a command name; it stays the command");
    return lowered;
}

// Accepts a command with or without its prefixes: "* _.LINE", "_line" and "line" all look up
// "line". The result is the command table's own spelling, not the caller's.
std::optional<std::string> command_id(std::string_view text) {
    std::string_view t = utf8::trim(text);
    // `find_first_not_of` gives npos for text made only of stars; `std::min` turns that into the
    // full length, as `remove_prefix` may not go past the end.
    t.remove_prefix(std::min(t.find_first_not_of('*'), t.size()));
    t = utf8::trim(t);
    t.remove_prefix(std::min(t.find_first_not_of("_."), t.size()));
    const CommandSpec* spec = find_command(utf8::ascii_lower(t));
    if (spec == nullptr) return std::nullopt;
    return std::string(spec->name);
}

// Lists the whole table as it stands now, while `count` tells only what the command loaded.
// Commands are moved out of the local `table`, not out of the store.
JsonValue listing(std::vector<std::string> warnings, std::size_t count) {
    store::Aliases table = store::table();
    json aliases = json::object();
    for (auto& [alias, command] : table.aliases) aliases[alias] = std::move(command);
    return JsonValue(json{{"aliases", std::move(aliases)},
                          {"file", table.file ? json(*table.file) : json(nullptr)},
                          {"loaded", count},
                          {"warnings", std::move(warnings)}});
}

EngineResult<JsonValue> run_aliasedit(Session&, const json& args) {
    constexpr std::string_view cmd = "aliasedit";
    // The steps run in a fixed order: clear, load, set, remove. Pairs in `set` therefore override
    // the file's, and a name in both `set` and `remove` ends up removed.
    if (const json* clear = member(args, "clear"); clear && clear->is_boolean() && clear->get<bool>())
        store::clear();

    std::size_t loaded = 0;
    std::vector<std::string> warnings;
    auto read = load_support(cmd, args);
    if (!read) return fail(read.error());
    if (*read) {
        loaded = (*read)->count;
        warnings = std::move((*read)->warnings);
    }

    if (const json* set = member(args, "set"); set && !set->is_null()) {
        if (!set->is_object()) return fail(bad(cmd, "`set` is an object {alias: command}"));
        // Added up front, but reported only if every pair is accepted, since a bad one returns an
        // error. A file of 3 aliases and a `set` of 2 give 5, even if they share a name.
        loaded += set->size();
        for (const auto& [key, value] : set->items()) {
            auto alias = alias_name(key);
            if (!alias) return fail(bad(cmd, alias.error()));
            if (!value.is_string()) return fail(bad(cmd, key + ": the command must be a name"));
            const auto& named = value.get_ref<const std::string&>();
            std::optional<std::string> command = command_id(named);
            if (!command) return fail(bad(cmd, key + ": unknown command " + named));
            if (!store::set_within(std::move(*alias), std::move(*command), kMaxAliases))
                return fail(bad(cmd, "more than 10000 aliases"));
        }
    }

    if (const json* remove = member(args, "remove"); remove && !remove->is_null()) {
        if (!remove->is_array()) return fail(bad(cmd, "`remove` is a list of aliases"));
        for (const json& element : *remove) {
            if (!element.is_string()) continue;
            // Trimmed and lowered like the stored names, so " L " removes "l".
            store::remove(utf8::ascii_lower(utf8::trim(element.get_ref<const std::string&>())));
        }
    }
    return listing(std::move(warnings), loaded);
}

EngineResult<JsonValue> run_reinit(Session& session, const json& args) {
    constexpr std::string_view cmd = "reinit";
    auto read = load_support(cmd, args);
    if (!read) return fail(read.error());
    // Support text given with the command is loaded instead of the remembered file.
    if (*read) {
        session.echo(
            UserText("{n} command alias(es) loaded.", {{"n", std::to_string((*read)->count)}}));
        return listing(std::move((*read)->warnings), (*read)->count);
    }

    // Copied out, because loading again replaces what the store holds while the name is still
    // needed for the message.
    const std::optional<std::string> file = store::table().file;
    if (!file) {
        session.echo(UserText("No command alias file is loaded; ALIASEDIT {file} loads one."));
        return listing({}, 0);
    }
    auto again = load_support(cmd, json{{"file", *file}});
    if (!again) return fail(again.error());
    // `load_support` is empty only when neither `file` nor `text` is given, so past the error test
    // there is a `Loaded` to refer to.
    const Loaded& done = **again;
    session.echo(UserText("{n} command alias(es) loaded from {file}.",
                          {{"n", std::to_string(done.count)}, {"file", *file}}));
    return listing(done.warnings, done.count);
}

} // namespace zendral_engine::cmd::file::pgp
