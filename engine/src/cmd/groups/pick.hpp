// PICKSTYLE and group-wide picking: the command that sets or toggles the
// session's pick style, its typed prompt, and the widening of a pick to every
// visible member of the selectable groups the picked objects belong to.
//
// Bit 1 of the pick style is group selection; bit 2 (associative hatch
// selection) is kept and reported but no picking rule reads it.
//
//   pick::run(s, {});                    // {"message": "<Group selection off>", "value": 0}
//   pick::run(s, {{"value", " +3 "}});   // {"message": "<Group selection on>", "value": 3}
//   pick::expand(s, {b});                // {b, a, c} when b's selectable group is a, b, c
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::groups::pick {

// The pick-style bit that turns group selection on.
inline constexpr std::uint8_t kGroupSelection = 1;

// The runner of `pickstyle`. `value` (0 to 3, a JSON integer or a decimal
// text with an optional "+") sets the pick style; a missing or null `value`
// flips group selection. Answers {"message": "<Group selection on|off>",
// "value": the new value}; a bad value fails with "`value` must be 0, 1, 2 or
// 3" and leaves the setting alone. Not an undo step.
EngineResult<JsonValue> run(Session& session, const nlohmann::json& args);

// The picks followed by every visible member, in the current space, of each
// selectable group that holds a pick, groups in table order, each handle
// added once and never a second copy of a pick. The picks themselves are
// never dropped or reordered. Unchanged while group selection is off, while
// `-group` or `groupedit` runs (they edit membership and need single
// objects), without a drawing or a selectable group, and in the paper space
// of a layout the drawing does not hold. One level deep: members added from
// one group do not bring in the other groups they belong to.
std::vector<zendral_model::Handle> expand(const Session& session,
                                          std::vector<zendral_model::Handle> picks);

// The typed PICKSTYLE: one prompt for the new value, the value at start as
// its default. Enter keeps the value; a value the runner refuses is answered
// with "Requires an integer between 0 and 3." and asked for again.
class PickstyleM final : public Interactive {
  public:
    explicit PickstyleM(std::uint8_t start) : start_(start) {}

    std::string name() const override { return "PICKSTYLE"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

  private:
    std::uint8_t start_;
};

// The starter of the `pickstyle` row: a machine holding the current value.
EngineResult<std::unique_ptr<Interactive>> start(const Session& session);

} // namespace zendral_engine::cmd::groups::pick
