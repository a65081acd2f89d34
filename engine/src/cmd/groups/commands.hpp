// GROUP, UNGROUP, GROUPEDIT and the JSON listing of groups: the runners and
// the interactive machines of the group commands built on the operations of
// groups.hpp.
//
//   run_group(s, {{"name", "Doors"}, {"handles", {"2A", "2B"}}});
//   // {"members": 2, "name": "Doors"}
//   run_groupedit(s, {{"name", "doors"}, {"remove", {"2A"}}, {"rename", "Door"}});
//   // {"members": 1, "name": "Door"}
//   run_ungroup(s, {{"name", "Door,*A1"}}); // {"ungrouped": ["*A1", "Door"]}
//
//   group   Select objects or [Name/Description]: n
//   Enter a group name or [?]: Doors
//   Select objects or [Name/Description]: (picks, Enter)
//   Group "Doors" created with 2 object(s).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"

namespace zendral_engine::cmd::groups {

// {name?, description?, handles?, selectable?} → {name, members}.
EngineResult<JsonValue> run_group(Session& session, const nlohmann::json& args);
// {name?: "G1,G2" | [names]} | {handles?} → {ungrouped: [names]}.
EngineResult<JsonValue> run_ungroup(Session& session, const nlohmann::json& args);
// {name, add?, remove?, rename?} → {name, members} or {name, members: 0, deleted: true}.
EngineResult<JsonValue> run_groupedit(Session& session, const nlohmann::json& args);
// {} → {groups: [{name, description, selectable, unnamed, members}]}.
EngineResult<JsonValue> run_list(Session& session, const nlohmann::json& args);

// The typed GROUP: objects gathered, optionally a name and a description
// typed on the way, and the group made when the selection ends.
class GroupM final : public Interactive {
  public:
    enum class Stage { Selecting, Naming, Describing };

    std::string description;
    machines::SelectPhase select;
    std::optional<std::string> group_name;
    Stage stage = Stage::Selecting;

    std::string name() const override { return "GROUP"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    // With pick-first on, a selection becomes an unnamed group at once.
    EngineResult<Step> begin(Session& session) override;

    // Makes the group of the gathered objects and echoes how it went; the
    // command ends either way.
    void finish(Session& session, const std::vector<zendral_model::Handle>& handles);
};

// The typed UNGROUP: a pick or a name chooses the group to dissolve.
class UngroupM final : public Interactive {
  public:
    bool naming = false;

    std::string name() const override { return "UNGROUP"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    // With pick-first on, dissolves every group of the selected objects.
    EngineResult<Step> begin(Session& session) override;

    // Dissolves the groups at `indices`, echoing one line per group.
    EngineResult<Step> done(Session& session, const std::vector<std::size_t>& indices);
};

// The typed GROUPEDIT: a group chosen by a pick or a name, then objects
// added, objects removed or the group renamed.
class GroupEditM final : public Interactive {
  public:
    enum class Stage { Picking, Naming, Choosing, Adding, Removing, Renaming };

    std::string group; // the chosen group's name, looked up again before each change
    machines::SelectPhase select;
    Stage stage = Stage::Picking;

    std::string name() const override { return "GROUPEDIT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

    // Remembers the name of the group at `index` and asks for the option.
    void chosen(const Session& session, std::size_t index);
    // The index of the remembered group now.
    EngineResult<std::size_t> index(const Session& session) const;
};

EngineResult<std::unique_ptr<Interactive>> start_group(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_ungroup(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_groupedit(const Session& session);

} // namespace zendral_engine::cmd::groups
