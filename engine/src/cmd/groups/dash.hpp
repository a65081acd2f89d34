// -GROUP: the groups of the current drawing managed by options typed at the
// command line or given as JSON. Create a group, list groups by name
// patterns, move members within a group, add or remove members, dissolve,
// rename, and switch whether picking one member selects the whole group.
//
// The group operations themselves are those of groups.hpp; their errors
// (which may name `group` or `groupedit`) pass through unchanged. The errors
// of this command name `-group`. While -GROUP runs, picks are not widened to
// whole groups, so single members can be picked.
//
//   dash::run(s, {{"option", "?"}, {"name", "A*, b"}});   // {"groups": [...]}
//   dash::run(s, {{"option", "order"}, {"name", "G"}, {"from", 1}, {"to", 3}});
//   dash::run(s, {{"option", "selectable"}, {"name", "G"}});  // {"selectable": false}
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::groups::dash {

// The most name patterns one listing reads; the rest of the text is ignored.
inline constexpr std::size_t kMaxPatterns = 256;

// The patterns of a comma-separated text, each trimmed, empty pieces dropped.
std::vector<std::string> patterns(std::string_view text);

// Whether a group name is listed: always for no patterns, else when at least
// one pattern matches the whole name ignoring case ("*" any run, "?" any one
// character, "#" one digit).
bool matching(const std::vector<std::string>& patterns, std::string_view name);

// The runner of `-group`. `option` (trimmed, lower-cased; "create" when it is
// not a text) chooses: "create", "?" or "list", "order", "add", "remove",
// "explode", "rename", "selectable". An unknown option fails with "unknown
// option `{}`". A failing run changes nothing.
EngineResult<JsonValue> run(Session& session, const nlohmann::json& args);

// The index of the group the `name` argument names (trimmed, ASCII case
// ignored): "`name` is required" when it is no text, "no group named "{}""
// when no group has it.
EngineResult<std::size_t> named(Session& session, const nlohmann::json& args);

// A position argument: none when the key is missing or null, the number for
// a JSON integer from 0 up, else "`{key}` must be a whole number from 0".
EngineResult<std::optional<std::size_t>> usize_param(const nlohmann::json& args,
                                                     std::string_view key);

// Moves the `count` members from `from` of the group at `index`, as one block
// in their order, to position `to` of the list without them (its end when
// `to` is past it). Fails with "positions must be within 0-{n - 1}" when the
// block leaves the list, `count` is 0 or `to` is not below the member count.
EngineResult<void> reorder(Session& session, std::size_t index, std::size_t from, std::size_t to,
                           std::size_t count);

// The typed -GROUP: an option, then a group name and what the option asks
// for. The machine keeps the group's name and looks the group up again each
// time it acts on it.
class DashGroupM final : public Interactive {
  public:
    enum class Option { Create, Order, Add, Remove, Explode, Rename, Selectable };
    enum class Stage {
        Choosing,
        Listing,
        Naming,
        Describing,
        Selecting,
        Renaming,
        Confirming,
        FirstPosition,
        TargetPosition,
        Count,
    };

    std::string description;
    machines::SelectPhase phase;
    std::optional<std::string> group; // the name of the group worked on
    std::size_t from = 0;
    std::size_t to = 0;
    Option option = Option::Create;
    Stage stage = Stage::Choosing;

    std::string name() const override { return "-GROUP"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

    // The index of the group the machine names.
    EngineResult<std::size_t> index(const Session& session) const;
    // Goes on after a group name was taken: to the option's next prompt, or,
    // for Explode, dissolves the group and ends.
    EngineResult<Step> named(Session& session);
    // Creates the group from the objects, or adds or removes them, echoes
    // what was done (or why not) and ends.
    Step selected(Session& session, const std::vector<zendral_model::Handle>& handles);

  private:
    EngineResult<Step> choose(Session& session, const Input& in);
    EngineResult<Step> list(Session& session, const Input& in);
    EngineResult<Step> name_given(Session& session, const Input& in);
    EngineResult<Step> describe(Session& session, const Input& in);
    EngineResult<Step> gather(Session& session, const Input& in);
    EngineResult<Step> new_name(Session& session, const Input& in);
    EngineResult<Step> confirm(Session& session, const Input& in);
    EngineResult<Step> position(Session& session, const Input& in);
    EngineResult<Step> count(Session& session, const Input& in);
    // The group's member count; 0 when it cannot be found.
    std::size_t members(const Session& session) const;
};

// The starter of the `-group` row: the machine at its first prompt.
EngineResult<std::unique_ptr<Interactive>> start(const Session& session);

} // namespace zendral_engine::cmd::groups::dash
