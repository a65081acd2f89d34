// Multiline text: the JSON runner that adds one multiline-text entity, and the
// typed MTEXT command that asks for the two corners of the text's frame (or
// opens option questions instead of the second one), then takes the text line
// by line, each line a paragraph, or from the in-place editor.
//
//   run_mtext(s, {{"at", {0, 0}}, {"text", "a\nb"}, {"width", 20}, {"justify", "MC"}});
//   // contents "a\\Pb", attachment 5
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cmd/draw/mtext_opts.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::draw {

// Multiline text keeps its paragraphs as "\P" codes: every line feed of
// plain text becomes one.
std::string mtext_paragraph_breaks(std::string_view text);

// {at, text, height?, width?, attach? | justify?, rotation? (degrees), style?,
// lineSpacing?, lineSpacingExact?, paragraph arguments, columns?}; leaves
// TEXTSIZE and TEXTSTYLE as they are.
EngineResult<JsonValue> run_mtext(Session& session, const nlohmann::json& args);

class MTextM final : public Interactive {
  public:
    std::optional<zendral_geom::Vec2> first;
    std::optional<zendral_geom::Vec2> opposite;
    mtext_opts::MTextOpts opts;
    std::vector<std::string> lines; // typed so far, each one paragraph
    std::optional<mtext_opts::MTextAsk> asking;
    // The Width question was answered with a width. The column questions
    // set a width too, but after them the opposite corner is asked again.
    bool width_answered = false;

    std::string name() const override { return "MTEXT"; }
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    // The frame from the first corner to the cursor, while the opposite
    // corner is asked for.
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;
    // The entity being written, with empty contents, once its frame is known.
    std::optional<zendral_model::MText> editing_mtext() override;

    // Both corners given, or the Width question answered: the text is asked for.
    bool text_phase() const { return first && (opposite || width_answered); }

  private:
    EngineResult<Step> finish(Session& session);
};

EngineResult<std::unique_ptr<Interactive>> start_mtext(const Session& session);

} // namespace zendral_engine::cmd::draw
