// ATTDEF: attribute definitions, the text-like objects that give each
// reference of a future block an attribute with a value for their tag.
//
//   run_attdef(s, {{"tag", "part_no"}, {"at", {0, 0}}});
//   // {"handle": "1F4"}: tag PART_NO, prompt "part_no", empty default,
//   // TEXTSIZE high in the TEXTSTYLE style
//
//   attdef          Enter attribute tag name: part_no
//   Enter attribute prompt: Part number
//   Enter default attribute value: A-1
//   Specify start point of text: 0,0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::cmd::blocks {

// A single-line attribute definition at (x, y) with that height, the default
// value as its text, the tag's ASCII letters upper-cased, rotation 0, left
// baseline alignment and the text style TEXTSTYLE names ("Standard" when it
// names none or no drawing is open). No own layer or colour, not constant,
// no modes.
zendral_model::EntityKind attdef_kind(const Session& session, std::string_view tag,
                                      std::string_view prompt, double x, double y, double height,
                                      std::string_view default_value, bool invisible);

// The height a new attribute definition takes: TEXTSIZE read as a number,
// 0.2 when it is missing, no number or not finite.
double attdef_height(const Session& session);

// {tag, prompt?, default?, at, height?, invisible?} → {handle}.
EngineResult<JsonValue> run_attdef(Session& session, const nlohmann::json& args);

// The typed ATTDEF: tag, prompt and default value, then the start point.
class AttdefM final : public Interactive {
  public:
    std::optional<std::string> tag;
    std::optional<std::string> prompt_text;
    std::optional<std::string> default_value;

    std::string name() const override { return "ATTDEF"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

EngineResult<std::unique_ptr<Interactive>> start_attdef(const Session& session);

} // namespace zendral_engine::cmd::blocks
