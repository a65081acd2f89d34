// PICKSTYLE's runner and prompt, and the widening of picks to whole groups
// that the session applies to idle clicks and to picks at object prompts.
#include "cmd/groups/pick.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/store.hpp"

namespace zendral_engine::cmd::groups::pick {

using json = nlohmann::json;
using zendral_base::fail;
using zendral_model::Handle;

namespace {

constexpr std::string_view kBadValue = "`value` must be 0, 1, 2 or 3";

// A decimal text with an optional leading "+" and nothing else, surrounding
// white space aside; none when it is anything else or does not fit 64 bits.
std::optional<std::uint64_t> unsigned_text(std::string_view text) {
    text = zendral_base::utf8::trim(text);
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
        n = n * 10 + digit;
    }
    return n;
}

// The new pick style a `value` asks for; none when it is not one of 0 to 3.
// Reals are refused even when whole: 3.0 is no pick style.
std::optional<std::uint8_t> style_of(const json& value) {
    std::optional<std::uint64_t> n;
    if (value.is_number_unsigned()) {
        n = value.get<std::uint64_t>();
    } else if (value.is_number_integer()) {
        if (const auto i = value.get<std::int64_t>(); i >= 0) n = static_cast<std::uint64_t>(i);
    } else if (value.is_string()) {
        n = unsigned_text(value.get_ref<const std::string&>());
    }
    if (!n || *n > 3) return std::nullopt;
    return static_cast<std::uint8_t>(*n);
}

} // namespace

EngineResult<JsonValue> run(Session& session, const json& args) {
    std::uint8_t& style = session.settings.pickstyle;
    std::uint8_t next = static_cast<std::uint8_t>(style ^ kGroupSelection);
    if (const json* value = member(args, "value"); value != nullptr && !value->is_null()) {
        const std::optional<std::uint8_t> asked = style_of(*value);
        if (!asked) return fail(bad("pickstyle", kBadValue));
        next = *asked;
    }
    style = next;

    json out = json::object();
    out["value"] = style;
    out["message"] =
        (style & kGroupSelection) != 0 ? "<Group selection on>" : "<Group selection off>";
    return JsonValue(std::move(out));
}

std::vector<Handle> expand(const Session& session, std::vector<Handle> picks) {
    if ((session.settings.pickstyle & kGroupSelection) == 0 || picks.empty()) return picks;
    // These two edit group membership and need the single objects picked.
    if (session.running &&
        (session.running->name == "-group" || session.running->name == "groupedit"))
        return picks;
    const auto doc = session.state();
    if (!doc) return picks;
    const zendral_model::Drawing& drawing = *(*doc)->drawing;
    const std::vector<zendral_model::Group>& groups = drawing.groups;

    // Member handle to the selectable groups that list it, in table order.
    std::unordered_map<Handle, std::vector<std::size_t>> groups_of;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (!groups[g].selectable) continue;
        for (Handle member : groups[g].members) {
            std::vector<std::size_t>& list = groups_of[member];
            // A member listed twice in a group read from a file counts once.
            if (list.empty() || list.back() != g) list.push_back(g);
        }
    }
    if (groups_of.empty()) return picks;
    // A paper space whose layout the drawing lacks has nothing to add.
    const zendral_model::EntityStore* store = drawing.space(session.space());
    if (store == nullptr) return picks;

    std::unordered_set<Handle> seen(picks.begin(), picks.end());
    std::unordered_set<std::size_t> widened;
    const std::size_t picked = picks.size();
    for (std::size_t i = 0; i < picked; ++i) {
        const auto found = groups_of.find(picks[i]);
        if (found == groups_of.end()) continue;
        for (const std::size_t g : found->second) {
            if (!widened.insert(g).second) continue;
            for (Handle member : groups[g].members) {
                if (seen.contains(member)) continue;
                const zendral_model::EntityPtr* e = store->get(member);
                if (e == nullptr || !drawing.is_visible(**e)) continue;
                seen.insert(member);
                picks.push_back(member);
            }
        }
    }
    return picks;
}

Prompt PickstyleM::prompt(const Session&) {
    return Prompt::make("Enter new value for PICKSTYLE", {.number = true, .enter = true})
        .with_default(std::to_string(start_));
}

EngineResult<Step> PickstyleM::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
    const auto* typed = std::get_if<Input::Text>(&in.v);
    if (typed == nullptr) return Step::Continue; // points, keywords and selections
    json args = json::object();
    args["value"] = typed->text;
    if (!run(session, args)) {
        session.echo(UserText("Requires an integer between 0 and 3."));
        return Step::Continue;
    }
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start(const Session& session) {
    return std::unique_ptr<Interactive>(std::make_unique<PickstyleM>(session.settings.pickstyle));
}

} // namespace zendral_engine::cmd::groups::pick
