// The command guard: every command's state machine runs wrapped in a
// `Guarded`, which forwards each operation and traps anything the machine
// throws. A failure in `prompt`, `preview`, `drag` or `editing_mtext` leaves
// the guard failed: from then on it shows the fallback prompt and answers the
// next input with the internal error. A failure in `begin` or `input` becomes
// the internal error at once. The guard also shows pending point modifiers in
// the prompt.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/input/point_modifier.hpp"

namespace zendral_engine {

// Where the guard reads the pending point modifiers, oldest first.
using ModifierSource = std::function<std::vector<PointModifier>(const Session&)>;

namespace guard {

// The text of a trapped failure: the exception's what(), a thrown text
// (std::string or C string), else "panic".
std::string message(std::exception_ptr failure);

// "Internal error; press Enter to end the command", taking text and Enter.
Prompt fallback_prompt();

// The prompt as the pending modifiers show it, each rewriting the result of
// the one before.
Prompt rewrite_prompt(Prompt prompt, std::span<const PointModifier> pending);

} // namespace guard

class Guarded final : public Interactive {
  public:
    explicit Guarded(std::unique_ptr<Interactive> inner, ModifierSource pending = {});

    std::string name() const override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    EngineResult<Step> begin(Session& session) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                             zendral_geom::Vec2 cursor) override;
    std::optional<Drag> drag(const Session& session, zendral_geom::Vec2 from,
                             zendral_geom::Vec2 cursor) override;
    std::optional<zendral_model::MText> editing_mtext() override;
    bool undo_on_cancel() const override { return inner_->undo_on_cancel(); }

    // "panic in prompt" or "panic in preview" once a failure was trapped there.
    std::optional<std::string_view> failure() const { return failure_; }

  private:
    EngineError internal(std::string message) const;

    std::unique_ptr<Interactive> inner_;
    std::optional<std::string_view> failure_;
    ModifierSource pending_;
};

} // namespace zendral_engine
