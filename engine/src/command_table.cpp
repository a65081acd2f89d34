/*
 * Keeps the program's one command table and answers questions about it. The table is built on
 * first use and never changed afterwards; name lookups go through a sorted index whose entries
 * point into it, so the index depends on the table staying in place. The other functions build on
 * this: they choose the word to show for a command, describe a command as JSON for a given
 * session, tell why a command cannot run, and split a reply's message into lines.
 */
#include "zendral_engine/command_table.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "zendral_base/utf8.hpp"
#include <nlohmann/json.hpp>

namespace zendral_engine {

// Defined with the table's rows (command_table_data.cpp).
std::vector<CommandSpec> build_command_table();

namespace {

// Starting from an explicit array makes an empty list come out as [] and not as null.
nlohmann::json string_array(const std::vector<std::string_view>& texts) {
    nlohmann::json out = nlohmann::json::array();
    for (std::string_view t : texts) out.push_back(std::string(t));
    return out;
}

} // namespace

std::span<const CommandSpec> command_specs() {
    // A function-local static: the first caller builds, concurrent callers wait.
    static const std::vector<CommandSpec> table = build_command_table();
    // The span views static storage, so callers may keep pointers to rows, as the name index does.
    return table;
}

namespace {

// The rows by their lowered names, the first row of a name alone, as a scan
// of the table in order would find it.
struct NameIndex {
    // Sorted by name without duplicates once name_index returns, which the binary search relies
    // on. The pointers do not own their rows.
    std::vector<std::pair<std::string, const CommandSpec*>> rows;
    std::size_t longest = 0;
};

// The specs must outlive the index, since it stores the addresses of the caller's rows.
NameIndex name_index(std::span<const CommandSpec> specs) {
    NameIndex index;
    for (const CommandSpec& spec : specs) {
        index.rows.emplace_back(zendral_base::utf8::ascii_lower(spec.name), &spec);
        index.longest = std::max(index.longest, spec.name.size());
    }
    // The sort has to be stable: rows of equal name keep their table order, so the unique step
    // below leaves the earliest of them.
    std::stable_sort(index.rows.begin(), index.rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto same = [](const auto& a, const auto& b) { return a.first == b.first; };
    index.rows.erase(std::unique(index.rows.begin(), index.rows.end(), same), index.rows.end());
    return index;
}

} // namespace

// Matches command names without regard to ASCII case and returns null for an unknown one. Aliases
// are not searched.
const CommandSpec* find_command(std::string_view name) {
    // The interface looks its buttons' commands up many times a frame: the
    // table is searched through an index made once.
    static const NameIndex index = name_index(command_specs());
    // A typed word may be millions of characters long: one longer than every
    // name is no copy's worth.
    if (name.size() > index.longest) return nullptr;
    const std::string lowered = zendral_base::utf8::ascii_lower(name);
    const auto it = std::lower_bound(
        index.rows.begin(), index.rows.end(), lowered,
        [](const auto& row, const std::string& wanted) { return row.first < wanted; });
    // The search stops at the first row not less than the wanted name, which may be another
    // command: with "line" in the table, "lin" can land there and must be turned down.
    if (it == index.rows.end() || it->first != lowered) return nullptr;
    return it->second;
}

// A name without a dot is simply put in capitals. A dotted one prefers the command's first alias
// that has no dot and no leading "-" or "_", then the part before the dot if that is itself a
// command, and otherwise stays whole.
std::string typed_word(std::string_view name) {
    using zendral_base::utf8::ascii_upper;
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return ascii_upper(name);
    if (const CommandSpec* spec = find_command(name)) {
        for (std::string_view alias : spec->aliases)
            if (!alias.empty() && alias.find('.') == std::string_view::npos &&
                alias.front() != '-' && alias.front() != '_')
                return ascii_upper(alias);
    }
    const std::string_view base = name.substr(0, dot);
    if (!base.empty() && find_command(base) != nullptr) return ascii_upper(base);
    return ascii_upper(name);
}

// The enabling check runs once, so "enabled" and "disabledReason" agree. The reason's key is left
// out for an enabled command, while "shortcut" is present even when null.
JsonValue CommandSpec::info(const SessionView& session) const {
    const std::optional<UserText> reason = enabled(session);
    nlohmann::json out = nlohmann::json::object();
    out["id"] = std::string(name);
    out["label"] = std::string(title);
    out["menu"] = string_array(menu);
    out["shortcut"] = shortcut ? nlohmann::json(std::string(*shortcut)) : nlohmann::json(nullptr);
    out["aliases"] = string_array(aliases);
    out["params"] = std::string(params);
    out["interactive"] = interactive;
    out["enabled"] = !reason.has_value();
    if (reason) out["disabledReason"] = reason->text();
    return JsonValue(std::move(out));
}

std::optional<UserText> has_doc(const SessionView& session) {
    if (!session.has_document()) return UserText("no drawing open");
    return std::nullopt;
}

// The document is tested first, so with no drawing open the user reads that reason and not the one
// about the selection.
std::optional<UserText> has_selection(const SessionView& session) {
    if (auto reason = has_doc(session)) return reason;
    if (session.selection_empty()) return UserText("nothing selected");
    return std::nullopt;
}

std::optional<UserText> always(const SessionView&) {
    return std::nullopt;
}

// A reply that is no object, or has no text under "message", gives no lines. Blank lines inside
// the text are kept, but a final line break adds none: "a\r\nb\n" gives "a" and "b".
std::vector<std::string> message_lines(const nlohmann::json& reply) {
    std::vector<std::string> lines;
    if (!reply.is_object()) return lines;
    const auto it = reply.find("message");
    if (it == reply.end() || !it->is_string()) return lines;
    const std::string& text = it->get_ref<const std::string&>();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (last) break;
        start = end + 1;
    }
    return lines;
}

} // namespace zendral_engine
