// The commands proposed while a command name is typed, and the Tab key.
#include <algorithm>
#include <unordered_set>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/aliases.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_ui/cmdline/cmdline.hpp"

namespace zendral_ui::cmdline {

namespace utf8 = zendral_base::utf8;
using zendral_engine::CommandSpec;

namespace {

bool is_sub_command(std::string_view name) {
    return name.find('.') != std::string_view::npos;
}

// Shorter first, then byte order.
bool shorter(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

} // namespace

std::vector<Suggestion> suggestions(std::string_view text) {
    std::vector<Suggestion> out;
    if (text.empty() || text.find(' ') != std::string_view::npos) return out;
    const std::string t = utf8::ascii_lower(text);
    std::unordered_set<std::string_view> taken;
    const auto add = [&](const CommandSpec& spec, std::string label) {
        out.push_back(
            Suggestion{utf8::ascii_upper(spec.name), std::move(label), std::string(spec.title)});
        taken.insert(spec.name);
    };

    // The word itself: a name, a user alias or a built-in alias.
    if (const CommandSpec* spec = zendral_engine::find_command(zendral_engine::resolve_alias(t));
        spec != nullptr && !is_sub_command(spec->name)) {
        if (t == spec->name) {
            add(*spec, utf8::ascii_upper(spec->name));
        } else {
            add(*spec, utf8::ascii_upper(t) + " (" + utf8::ascii_upper(spec->name) + ")");
        }
    }

    const std::span<const CommandSpec> table = zendral_engine::command_specs();

    std::vector<const CommandSpec*> named;
    for (const CommandSpec& spec : table) {
        if (is_sub_command(spec.name) || taken.contains(spec.name)) continue;
        if (spec.name.starts_with(t)) named.push_back(&spec);
    }
    std::stable_sort(named.begin(), named.end(), [](const CommandSpec* a, const CommandSpec* b) {
        return shorter(a->name, b->name);
    });
    for (const CommandSpec* spec : named) add(*spec, utf8::ascii_upper(spec->name));

    // Commands reached through a built-in alias, each by its best alias.
    std::vector<std::pair<std::string_view, const CommandSpec*>> aliased;
    for (const CommandSpec& spec : table) {
        if (is_sub_command(spec.name) || taken.contains(spec.name)) continue;
        std::optional<std::string_view> best;
        for (std::string_view alias : spec.aliases) {
            if (alias.starts_with(t) && (!best || shorter(alias, *best))) best = alias;
        }
        if (best) aliased.emplace_back(*best, &spec);
    }
    std::stable_sort(aliased.begin(), aliased.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return shorter(a.first, b.first);
        return a.second->name < b.second->name;
    });
    for (const auto& [alias, spec] : aliased) {
        if (taken.contains(spec->name)) continue;
        add(*spec, utf8::ascii_upper(alias) + " (" + utf8::ascii_upper(spec->name) + ")");
    }

    if (out.size() > kMaxSuggestions) out.resize(kMaxSuggestions);
    return out;
}

void tab(Env& env) {
    CmdLine& line = env.line;
    if (env.grip_tab && env.grip_tab()) return;
    if (line.buffer.empty() && env.snap_result) {
        if (env.cycle_snap) env.cycle_snap();
        return;
    }
    const std::optional<DynFrame> frame = dyn_frame(env);
    if (frame && env.dyn.first_only && env.dyn.first_only(line.buffer, *frame)) {
        // An angle follows a distance from the base point; otherwise x, y.
        line.buffer += frame->base && !frame->cartesian ? "<" : ",";
        return;
    }
    if (frame && env.dyn.can_lock_second && env.dyn.can_lock_second(line.buffer, *frame)) {
        line.locked_second = line.buffer;
        return;
    }
    const std::vector<Suggestion> found = suggestions(line.buffer);
    if (!found.empty()) line.buffer = found.front().name;
}

} // namespace zendral_ui::cmdline
