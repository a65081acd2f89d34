// Attribute display (ATTDISP, the header variable ATTMODE) and keeping block
// references in line with the attribute definitions of their block (ATTSYNC),
// with the upkeep operations the block attribute manager shares: listing the
// blocks that have attributes, counting and visiting a block's references,
// renaming a tag on them and synchronising them.
//
// Only non-constant definitions take part: a constant one shows from the
// definition itself and is never copied to a reference. References are found
// in model space, in every layout and inside other block definitions.
//
//   run_attdisp(s, {{"mode", "on"}});      // {"attmode": 2}
//   run_attsync(s, {{"name", "door"}});    // {"block": "DOOR", "references": 3}
//
//   attsync   Enter an option [?/Name/Select] <Select>: n
//   Enter name of block to sync or [?]: door
//   ATTSYNC block DOOR: 3 references synchronized.
#pragma once

#include <cstddef>
#include <functional>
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

namespace zendral_model {
struct Attrib;
struct Block;
struct Drawing;
struct Entity;
struct Insert;
class EntityStore;
} // namespace zendral_model

namespace zendral_engine::cmd::blocks::attribs {

// --- Attribute display ---

// "normal" or "n" → 1, "on" → 2, "off" → 0, after trimming, in any ASCII
// case; none for anything else.
std::optional<int> attmode(std::string_view text);

// Sets ATTMODE of the current drawing to the integer mode → {"attmode"}.
EngineResult<JsonValue> set_attmode(Session& session, int mode);

// {mode: "normal" | "on" | "off"} → {attmode}.
EngineResult<JsonValue> run_attdisp(Session& session, const nlohmann::json& args);

// --- Blocks and their references ---

// Whether the block (found as Drawing::block finds it) exists and holds at
// least one non-constant attribute definition. False without a drawing.
bool has_attdefs(const Session& session, std::string_view block);

// The stored names, in the block map's order, of the blocks that are not
// anonymous, match at least one of the comma-separated wildcard patterns
// (each trimmed) and have attribute definitions (`has_attdefs`). Empty
// without a drawing.
std::vector<std::string> blocks_with_attdefs(const Session& session, std::string_view patterns);

// The block references of the store naming the block (ASCII case ignored),
// in store order.
std::vector<zendral_model::Handle> references(const zendral_model::EntityStore& store,
                                              std::string_view block);

// The references of the block in model space, in every layout and inside
// every other block definition (a definition's references to itself are not
// counted).
std::size_t reference_count(const zendral_model::Drawing& drawing, std::string_view block);

// Runs `change` on every reference `reference_count` counts: model space,
// each layout in order, then the other block definitions in map order (a
// definition is copied for writing only when it holds a reference). The
// number of references visited, changed or not.
std::size_t update_references(zendral_model::Drawing& drawing, std::string_view block,
                              const std::function<void(zendral_model::Entity&)>& change);

// Gives every attribute tagged `old_tag` (ASCII case ignored) on the block's
// references the tag `new_tag` as passed; the definitions are not touched
// and the block need not exist. The number of references visited.
EngineResult<std::size_t> rename_tag(Session& session, std::string_view block,
                                     std::string_view old_tag, std::string_view new_tag);

// --- Synchronisation ---

// The non-constant attribute definitions of the block, in store order.
std::vector<zendral_model::Attrib> definitions(const zendral_model::Block& block);

// The attribute list a reference of the block gets: one attribute per
// definition, in order, placed as a new reference's attributes are placed,
// its value that of the reference's first attribute with the same tag
// (ASCII case ignored), else the definition's default.
std::vector<zendral_model::Attrib> synced(const zendral_model::Insert& reference,
                                          const std::vector<zendral_model::Attrib>& defs,
                                          const zendral_model::Block& block);

struct SyncResult {
    std::string block; // the block's stored name
    std::size_t references = 0;
};

// Rebuilds the attributes of every reference of the block with `synced`.
// Fails without a drawing and with `Block "NAME" not found.`.
EngineResult<SyncResult> sync(Session& session, std::string_view block);
// What the command line says of a sync:
// "ATTSYNC block DOOR: 3 references synchronized."
UserText synchronized_text(const SyncResult& done);

// {name} or {handle} (a reference of the block) → {block, references}. A
// block without non-constant attribute definitions is refused: syncing it
// would strip every reference of its attribute values.
EngineResult<JsonValue> run_attsync(Session& session, const nlohmann::json& args);

// --- Typed commands ---

// ATTDISP: Normal, ON or OFF, offered with the current mode as default.
class AttdispM final : public Interactive {
  public:
    std::string name() const override { return "ATTDISP"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

// ATTSYNC: a block by name or by selecting a reference, with "?" to list
// the blocks that have attributes.
class AttsyncM final : public Interactive {
  public:
    // 0 option, 1 list pattern, 2 block name, 3 selecting, 4 confirm.
    machines::SelectPhase phase;
    std::string block;
    int state = 0;
    int back = 0; // the state a listing returns to

    std::string name() const override { return "ATTSYNC"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

    // Synchronises the named block and echoes the count; a missing block or
    // one without attribute definitions is refused and the question stays.
    EngineResult<Step> finish(Session& session, std::string_view name);

  private:
    EngineResult<Step> selected(Session& session, const std::vector<zendral_model::Handle>& picked);
};

EngineResult<std::unique_ptr<Interactive>> start_attdisp(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_attsync(const Session& session);

} // namespace zendral_engine::cmd::blocks::attribs
