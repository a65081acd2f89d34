// The block attribute manager (BATTMAN): the attribute definitions of one
// block listed, edited (tag, prompt, default, invisible and constant flags,
// height, layer), removed, moved up or down or put in a given order, and the
// block's references brought in line afterwards as ATTSYNC brings them.
//
// The JSON runner is the whole contract of the manager dialog: one call per
// user action, each answered with the block's fresh listing. Every change is
// made on a private copy of the definition, checked whole before it is
// stored back under the key the block was found under.
//
//   run(s, {{"name", "door"}, {"action", "edit"}, {"tag", "no"}, {"newTag", "number"}});
//   // {"attributes": [{"tag": "NUMBER", ...}], "block": "DOOR", "references": 2, "synced": 2}
//
//   battman   Enter name of block to manage or [?]: door
//   Block DOOR: 2 references in the drawing.
//     NO  prompt "Door number"  default "1"
//   Block DOOR: enter an option [Edit/Remove/moveUp/moveDown/Sync/List/eXit] <eXit>: e
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_model/entity/text.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Block;
}

namespace zendral_engine::cmd::blocks::battman {

// One attribute definition of a block: its entity's handle, its payload and
// the entity's layer.
struct Def {
    zendral_model::Handle handle;
    zendral_model::Attrib attrib;
    std::string layer;
};

// Every attribute definition of the block, constant ones too, in store order.
std::vector<Def> defs(const zendral_model::Block& block);

// What one edit changes; an absent field stays as it is.
struct Change {
    std::optional<double> height;
    std::optional<std::string> new_tag;
    std::optional<std::string> prompt;
    std::optional<std::string> default_;
    std::optional<std::string> layer;
    std::optional<bool> invisible;
    std::optional<bool> constant;
};

// {block, attributes: [{constant, default, height, invisible, layer, prompt,
// tag}], references}. Fails without a drawing or block.
EngineResult<JsonValue> listing(const Session& session, std::string_view block);

// The first definition whose tag equals `tag` trimmed, ASCII case ignored;
// else `Block "NAME" has no attribute tagged "TAG".`.
EngineResult<zendral_model::Handle> find(const zendral_model::Block& block, std::string_view tag);

// Edits the definition tagged `tag`; the tag it has afterwards. A new tag is
// trimmed, must hold no white space and is stored in ASCII capitals; a
// height must be positive; a layer must exist (its stored name is set); no
// other definition may carry the new tag.
EngineResult<std::string> edit(Session& session, std::string_view block, std::string_view tag,
                               const Change& change);
// Removes the definition tagged `tag`.
EngineResult<void> remove(Session& session, std::string_view block, std::string_view tag);
// Moves the definition one place up (-1) or down (+1) among the definitions;
// at either end nothing moves.
EngineResult<void> shift(Session& session, std::string_view block, std::string_view tag, int step);
// Puts the definitions in the order of the tags, which must name each once.
EngineResult<void> set_order(Session& session, std::string_view block,
                             std::span<const std::string> tags);
// Permutes the definitions into the places definitions held, in the given
// order of handles; every other entity keeps its place.
void reorder(zendral_model::Block& block, std::span<const zendral_model::Handle> handles);
// Renames the tag on the references when the pair differs (ASCII case
// ignored), then synchronises them; the number of references visited.
EngineResult<std::size_t> apply(Session& session, std::string_view block,
                                const std::optional<std::pair<std::string, std::string>>& rename);

// The `order` argument: an array of tags (strings).
EngineResult<std::vector<std::string>> order(const nlohmann::json& args);

// {name, action?, tag?, newTag?, prompt?, default?, invisible?, constant?,
// height?, layer?, order?, sync?} → the listing, with `synced` when the
// references were synchronised.
EngineResult<JsonValue> run(Session& session, const nlohmann::json& args);

// The typed BATTMAN.
class BattmanM final : public Interactive {
  public:
    std::string block; // the block being managed; empty until chosen
    std::string tag;   // the stored tag of the definition being edited
    // 0 block name, 1 option, 2 tag for an operation, 3 property, 4 value.
    int step = 0;
    // At step 2: 0 edit, 1 remove, 2 up, 3 down. At step 4: 0 tag, 1 prompt,
    // 2 default, 3 invisible, 4 constant, 5 height, 6 layer.
    int choice = 0;

    // Starts on the first selected reference of a block with non-constant
    // attribute definitions, else asks for a block name.
    static BattmanM make(const Session& session);

    std::string name() const override { return "BATTMAN"; }
    // Clears the selection and lists the block when one was taken from it.
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

    // Echoes the block's reference count and one line per definition.
    static EngineResult<void> list(Session& session, std::string_view block);
    // The definition being edited, as the drawing holds it now.
    std::optional<Def> current(const Session& session) const;

  private:
    EngineResult<Step> block_step(Session& session, const Input& in);
    EngineResult<Step> option_step(Session& session, const Input& in);
    EngineResult<Step> tag_step(Session& session, const Input& in);
    EngineResult<Step> property_step(const Input& in);
    EngineResult<Step> value_step(Session& session, const Input& in);
};

// A yes-or-no answer: the first character of the trimmed text, y or n in any
// ASCII case; none otherwise.
std::optional<bool> yes(const Input& input);

EngineResult<std::unique_ptr<Interactive>> start_battman(const Session& session);

} // namespace zendral_engine::cmd::blocks::battman
