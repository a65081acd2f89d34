// TEXTEDIT: the words of one annotation object replaced, by JSON or typed at
// the command line. Single-line texts, attribute definitions (their default
// value), multiline texts (each paragraph one line) and the text override of
// dimensions can be edited.
//
//   run_textedit(s, {{"handle", "1A"}, {"text", "first\nsecond"}});  // contents "first\\Psecond"
//
//   textedit
//   Select an annotation object or [Undo/Mode]: (pick)
//   Enter new text <old words>: new words
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::objectedit {

// The answer for an object whose kind has no editable words.
inline constexpr std::string_view kTexteditNotText =
    "Select a text, mtext, attribute definition or dimension.";
// The longest text the JSON form takes, in bytes.
inline constexpr std::size_t kTexteditMaxBytes = 1'000'000;

// The editable words of a kind: the text as stored, a multiline text with a
// line feed for each paragraph code, a dimension's override ("<>" when it has
// none); nothing for every other kind.
std::optional<std::string> text_of(const zendral_model::EntityKind& kind);

// Writes new words into the object: refused on a locked layer and for kinds
// without words; a dimension's drawn form is built anew.
EngineResult<void> set_text(Session& session, zendral_model::Handle handle, std::string_view text);

// {handle | handles, text}: edits the first target; {"handle": H}.
EngineResult<JsonValue> run_textedit(Session& session, const nlohmann::json& args);

class TextEditM final : public Interactive {
  public:
    // Each edited object with its geometry before the edit, newest last.
    std::vector<std::pair<zendral_model::Handle, zendral_model::EntityKind>> undo;
    zendral_model::Handle picked_handle;
    // Present while the new words of the picked object are asked for.
    std::optional<std::string> current_text;
    // The picked multiline text while its new words are asked for: the
    // interface edits it in place.
    std::optional<zendral_model::MText> picked_mtext;
    bool single = false; // the command ends after one edit
    bool choosing_mode = false;

    std::string name() const override { return "TEXTEDIT"; }
    // Escape takes back every change made since the command started.
    bool undo_on_cancel() const override { return true; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::optional<zendral_model::MText> editing_mtext() override;

  private:
    EngineResult<Step> new_text(Session& session, const Input& in);
    EngineResult<Step> pick(Session& session, const Input& in);
    // After the new words were written or skipped.
    Step next() const { return single ? Step::Done : Step::Continue; }
};

EngineResult<std::unique_ptr<Interactive>> start_textedit(const Session& session);

} // namespace zendral_engine::cmd::objectedit
