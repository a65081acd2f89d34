// Pattern files handed to HATCH: by its JSON arguments or typed at its
// pattern prompt. Both merge the file into the process's pattern list.
#include <algorithm>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/library_warnings.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/cmd/hatch/hatch_patfile.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::hatch::patfile {

using nlohmann::json;
using zendral_base::fail;
namespace utf8 = zendral_base::utf8;

namespace {

std::string joined_patload(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += sep;
        out += parts[i];
    }
    return out;
}

} // namespace

EngineResult<void> load_param(const json& args) {
    auto text = support_text("hatch", args, "patternFile", "patternText");
    if (!text) return fail(text.error());
    if (!*text) return {};
    Loaded loaded = load((*text)->text);
    if (!loaded.added.empty()) return {};
    const std::string& source = (*text)->source;
    UserText whole("no hatch pattern could be read from {source}: {warnings}",
                   {{"source", source},
                    {"warnings", joined_patload(library_warnings::texts(loaded.warnings), "; ")}});
    if (loaded.warnings.empty()) return fail(bad("hatch", std::move(whole)));
    // JSON callers read the warnings joined into the sentence; the command
    // line shows the sentence's lead, then each warning as a sentence of its
    // own in the interface's language.
    return fail(EngineError::invalid_params(
        "hatch", std::move(whole),
        EngineError::Listed{
            UserText("no hatch pattern could be read from {source}:", {{"source", source}}),
            std::move(loaded.warnings)}));
}

std::optional<std::string> typed_file(Session& session, std::string_view typed) {
    if (!utf8::ascii_lower(typed).ends_with(".pat")) return std::nullopt;
    auto text = support_text("hatch", json{{"file", std::string(typed)}}, "file", "text");
    if (!text) {
        session.echo_text(text.error());
        return std::string();
    }
    if (!*text) return std::string();
    const Loaded loaded = load((*text)->text);
    for (const UserText& warning : loaded.warnings) session.echo(warning);
    session.echo(UserText("{n} pattern(s) loaded from {file}: {names}",
                          {{"n", std::to_string(loaded.added.size())},
                           {"file", std::string(typed)},
                           {"names", joined_patload(loaded.added, ", ")}}));

    // The file's own pattern is the one named like the file.
    std::string_view stem = typed;
    if (const std::size_t slash = stem.find_last_of("/\\"); slash != std::string_view::npos)
        stem.remove_prefix(slash + 1);
    stem.remove_suffix(std::min<std::size_t>(4, stem.size()));
    for (const std::string& name : loaded.added)
        if (utf8::ascii_iequal(name, stem)) return name;
    return loaded.added.empty() ? std::string() : loaded.added.front();
}

} // namespace zendral_engine::cmd::hatch::patfile
