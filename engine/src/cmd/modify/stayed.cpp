// What an edit says about the kept records it could not carry along.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/modify/transform.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::modify {

namespace {

// Records named in the sentence for each reason; the answer lists them all.
constexpr std::size_t kNamedPerReason = 10;

// Each record once, in the order first met: a copy made several times, or a
// target listed twice, leaves the same record out each time.
std::vector<const Stayed*> distinct(std::span<const Stayed> stayed) {
    std::vector<const Stayed*> out;
    std::unordered_set<std::uint64_t> seen;
    for (const Stayed& s : stayed)
        if (seen.insert(s.handle.value).second) out.push_back(&s);
    return out;
}

// The records named for each reason, "LINE 2A (on a locked layer); ...": data.
std::string stayed_list(const std::vector<const Stayed*>& records) {
    std::string out;
    // One part for each reason, in the order the reasons are first met.
    std::vector<std::string> reasons;
    for (const Stayed* s : records)
        if (std::find(reasons.begin(), reasons.end(), s->reason) == reasons.end())
            reasons.push_back(s->reason);
    for (std::size_t r = 0; r < reasons.size(); ++r) {
        if (r > 0) out += "; ";
        std::size_t named = 0;
        std::size_t more = 0;
        for (const Stayed* s : records) {
            if (s->reason != reasons[r]) continue;
            if (named == kNamedPerReason) {
                ++more;
                continue;
            }
            if (named > 0) out += ", ";
            out += s->type + " " + s->handle.hex();
            ++named;
        }
        if (more > 0) out += " and " + std::to_string(more) + " more";
        out += " (" + reasons[r] + ")";
    }
    return out;
}

// The sentence whole for one object or several, copied or left in place,
// the list of records its value.
std::optional<UserText> stayed_said(std::span<const Stayed> stayed, bool copies) {
    const std::vector<const Stayed*> records = distinct(stayed);
    if (records.empty()) return std::nullopt;
    const std::size_t n = records.size();
    std::vector<UserText::Value> v{{"n", std::to_string(n)}, {"list", stayed_list(records)}};
    if (copies)
        return n == 1 ? UserText("1 object was not copied: {list}.", std::move(v))
                      : UserText("{n} objects were not copied: {list}.", std::move(v));
    return n == 1 ? UserText("1 object stayed where it was: {list}.", std::move(v))
                  : UserText("{n} objects stayed where they were: {list}.", std::move(v));
}

} // namespace

std::optional<std::string> stayed_message(std::span<const Stayed> stayed, bool copies) {
    if (std::optional<UserText> said = stayed_said(stayed, copies)) return said->text();
    return std::nullopt;
}

void echo_stayed(Session& session, std::span<const Stayed> stayed, bool copies) {
    if (std::optional<UserText> said = stayed_said(stayed, copies)) session.echo(*said);
}

void report_stayed(Session& session, nlohmann::json& answer, std::span<const Stayed> stayed,
                   bool copies) {
    std::optional<UserText> said = stayed_said(stayed, copies);
    if (!said) return;
    nlohmann::json list = nlohmann::json::array();
    for (const Stayed* s : distinct(stayed))
        list.push_back({{"handle", s->handle.hex()}, {"type", s->type}, {"reason", s->reason}});
    answer["stayed"] = std::move(list);
    answer["message"] = said->text();
    session.echo(*said);
}

} // namespace zendral_engine::cmd::modify
