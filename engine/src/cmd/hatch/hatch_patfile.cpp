// Loading hatch patterns from pattern files into the process-wide list, the
// `hatch.patterns` command and the list of pattern choices.
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "../hatch_patfile_list.hpp"
#include "cmd/library_warnings.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/cmd/hatch/hatch_patfile.hpp"
#include "zendral_model/library.hpp"
#include "zendral_model/named_table.hpp"

namespace zendral_engine::cmd::hatch::patfile {

namespace {

using zendral_model::library::files::UserPattern;

constexpr std::string_view kPatternsCommand = "hatch.patterns";

} // namespace

Loaded load(std::string_view text) {
    auto parsed = zendral_model::library::files::parse_pat(text);
    Loaded out;
    out.warnings = library_warnings::said(parsed.warnings);

    zendral_model::FoldedSet built_in;
    for (const auto& p : zendral_model::library::standard_patterns()) built_in.insert(p.name);

    std::lock_guard lock(detail::list_mutex());
    std::vector<UserPattern>& list = detail::list();
    // Positions by name, so that a file of thousands of patterns merges in
    // linear time; names in the list are unique under the same folding.
    zendral_model::FoldedMap<std::size_t> at;
    for (std::size_t i = 0; i < list.size(); ++i) at.emplace(list[i].name, i);

    for (UserPattern& p : parsed.items) {
        if (built_in.contains(p.name)) {
            out.warnings.push_back(
                UserText("{name} is a built-in pattern; the built-in definition is kept",
                         {{"name", p.name}}));
            continue;
        }
        if (const auto found = at.find(p.name); found != at.end()) {
            out.added.push_back(p.name);
            list[found->second] = std::move(p);
            continue;
        }
        if (list.size() >= kMaxUserPatterns) {
            out.warnings.push_back(
                UserText("more than {most} user patterns; {name} not loaded",
                         {{"most", std::to_string(kMaxUserPatterns)}, {"name", p.name}}));
            continue;
        }
        out.added.push_back(p.name);
        at.emplace(p.name, list.size());
        list.push_back(std::move(p));
    }
    return out;
}

EngineResult<JsonValue> run_patterns(Session&, const nlohmann::json& args) {
    // The text is read before the list is emptied, so that a file that cannot
    // be read fails the command with the list as it was.
    auto given = support_text(kPatternsCommand, args, "file", "text");
    if (!given) return zendral_base::fail(given.error());

    const nlohmann::json* clear_arg = member(args, "clear");
    if (clear_arg != nullptr && clear_arg->is_boolean() && clear_arg->get<bool>()) clear();

    Loaded loaded;
    if (*given) loaded = load((*given)->text);

    nlohmann::json standard = nlohmann::json::array();
    for (const auto& p : zendral_model::library::standard_patterns()) standard.push_back(p.name);
    nlohmann::json user = nlohmann::json::array();
    {
        std::lock_guard lock(detail::list_mutex());
        for (const UserPattern& p : detail::list()) {
            user.push_back(nlohmann::json{
                {"name", p.name}, {"description", p.description}, {"families", p.lines.size()}});
        }
    }
    return JsonValue(nlohmann::json{{"standard", std::move(standard)},
                                    {"user", std::move(user)},
                                    {"added", std::move(loaded.added)},
                                    {"warnings", library_warnings::texts(loaded.warnings)}});
}

std::vector<PatternChoice> pattern_choices() {
    std::vector<PatternChoice> out;
    for (auto& p : zendral_model::library::standard_patterns())
        out.push_back(
            PatternChoice{std::move(p.name), std::move(p.description), std::move(p.lines)});
    std::lock_guard lock(detail::list_mutex());
    for (const UserPattern& p : detail::list())
        out.push_back(PatternChoice{p.name, p.description, p.lines});
    return out;
}

} // namespace zendral_engine::cmd::hatch::patfile
